// Function-pointer targets: the functions a pointer may hold, with pointers
// flowing into pointers; the closure completes the sets.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

// ---- function-pointer targets ----------------------------------------------------------------

namespace {
vec* pointers = nullptr;    // every pointer symbol that has targets or flows
}

void pointer_target(cg_symbol* p, cg_symbol* f) {
  if (!p || !f) return;
  if (!p->targets) {
    p->targets = vec_new();
    if (!pointers) pointers = vec_new();
    if (vec_find(pointers, p) < 0) vec_push(pointers, p);
  }
  vec_push_unique(p->targets, f);
}

void pointer_flow(cg_symbol* to, cg_symbol* from) {
  if (!to || !from || to == from) return;
  if (type_is_function(from->type)) {
    pointer_target(to, from);
    return;
  }
  if (!to->flows_from) to->flows_from = vec_new();
  vec_push_unique(to->flows_from, from);
  if (!pointers) pointers = vec_new();
  if (vec_find(pointers, to) < 0) vec_push(pointers, to);
}

bool pointer_closure() {
  bool grew = false;
  for (bool again = true; again;) {
    again = false;
    for (uint32_t i = 0; pointers && i < vec_size(pointers); i++) {
      cg_symbol* p = static_cast<cg_symbol*>(vec_get(pointers, i));
      for (uint32_t k = 0; p->flows_from && k < vec_size(p->flows_from); k++) {
        cg_symbol* q = static_cast<cg_symbol*>(vec_get(p->flows_from, k));
        for (uint32_t j = 0; q->targets && j < vec_size(q->targets); j++) {
          cg_symbol* f = static_cast<cg_symbol*>(vec_get(q->targets, j));
          if (!p->targets || vec_find(p->targets, f) < 0) {
            pointer_target(p, f);
            again = grew = true;
          }
        }
      }
    }
  }
  return grew;
}

// The symbol that a callee or pointer value names: a function, a pointer
// variable (through dereferences, conversions and indexing of a table of
// pointers), the block a called function returns a pointer in, or null.
cg_symbol* pointer_base(node* n) {
  for (int guard = 0; n && guard < 1000; guard++) {
    switch (n->op) {
      case OP_ID: return n->sym;
      case OP_ADDR:
      case OP_DEREF:
      case OP_CONV:
      case OP_ADD:
      case OP_SUB: n = n->left; continue;
      case OP_SEQ:
      case OP_ASSIGN: n = n->op == OP_SEQ ? n->right : n->left; continue;
      case OP_CALL:   // a function's pointer result: the start of its parameter block, where it is returned
        if (n->left && n->left->op == OP_ID && n->left->sym && type_is_function(n->left->sym->type) &&
            type_is_pointer(n->type))
          return parameter_block(n->left->sym, false);
        return nullptr;
      default: return nullptr;
    }
  }
  return nullptr;
}

void pointer_reset() {
  if (pointers) vec_clear(pointers);
}
