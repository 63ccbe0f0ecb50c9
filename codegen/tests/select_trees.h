// Small trees for the tests of code selection (the matcher and the
// predicates): a fresh symbol table with the base types and no messages, and
// the leaves those tests build on: external variables (held in a register,
// at an absolute address, volatile) and typed constants.
#pragma once

#include "coriant.h"
#include "msg.h"

// A fresh symbol table with the base types, no messages, and the predicates' environment as a run starts.
inline void reset_for_selection() {
  sym_reset();
  sym_install_base_types(false);
  msg_reset_for_test();
  pred_env = pred_setup{};
}

// An external variable of the type string given.
inline node* var(const char* name, const char* type) {
  cg_symbol* s = sym_find_or_make(name);
  s->kind = 'F';
  s->storage = SC_EXTERN;
  s->type = type_parse(type);
  return id_node(s);
}

inline node* con(int32_t v, const char* type = "ul") {
  node* c = const_node(v);
  c->type = type_parse(type);
  return c;
}

// A variable held in register reg.
inline node* held(const char* name, const char* type, int reg) {
  node* n = var(name, type);
  n->sym->flags |= SF_REG_RESIDENT;
  n->sym->reg = (uint8_t)reg;
  return n;
}

inline node* absolute(const char* name, const char* type, uint32_t address) {
  node* n = var(name, type);
  n->sym->flags |= SF_ABSOLUTE;
  n->sym->abs_addr = address;
  return n;
}

inline node* volatile_var(const char* name, const char* type) {
  node* n = var(name, type);
  n->sym->flags |= SF_VOLATILE;
  return n;
}
