// Small expression trees for the code generator's unit tests: a variable's
// leaf and a binary node typed as its left operand.
#pragma once

#include "coriant.h"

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
