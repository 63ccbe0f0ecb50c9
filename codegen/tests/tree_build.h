// Small expression trees for the code generator's unit tests: a variable's
// leaf and a binary node typed as its left operand; a variable's symbol; an
// empty function "_fn" in a fresh symbol table.
#pragma once

#include "coriant.h"
#include "msg.h"
#include "xalloc.h"

inline node* id(cg_symbol* s) {
  node* n = node_new(OP_ID);
  n->sym = s;
  n->type = s->type;
  return n;
}

inline node* binary(int op, node* l, node* r) {
  node* n = node_new(op);
  n->left = l;
  n->right = r;
  n->type = l ? l->type : nullptr;
  return n;
}

// The variable (kind 'F') of that name, made or found, given a storage class
// (SC_*) and a type word.
inline cg_symbol* variable_symbol(const char* name, uint8_t storage, const char* type) {
  cg_symbol* s = sym_find_or_make(name);
  s->kind = 'F';
  s->storage = storage;
  s->type = type_parse(type);
  return s;
}

// A fresh symbol table with the base types, no messages, and "_fn" with an
// empty function record, no autos and no parameters.
inline cg_symbol* fresh_function() {
  sym_reset();
  sym_install_base_types(false);
  msg_reset_for_test();
  cg_symbol* fn = sym_find_or_make("_fn");
  fn->func = xnew<cg_func>();
  *fn->func = cg_func{};
  fn->func->stmts = vec_new();
  fn->func->sym = fn;
  fn->autos = vec_new();
  fn->params = vec_new();
  return fn;
}
