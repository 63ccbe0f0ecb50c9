// Reads through a data pointer that may hold a function's address. A
// function's address kept in a data pointer (`void *p = (void *)f`, a common
// extension) takes a function pointer's class and size, so it can be
// compared with the function and converted back to call it; but code
// addresses and data addresses share their values, and reading through such
// a pointer would read data memory at the code address. Such a read stops
// with 712 at its statement's line rather than read the wrong memory.
#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

// A data pointer (not a function pointer) whose class takes in functions.
bool may_hold_code(const node* n) {
  cg_type* t = n ? type_strip(n->type) : nullptr;
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && (t->ptr_word & PC_FUNCTION) &&
         !type_is_function_pointer(t);
}

bool reads_code(void*, node* n) { return n->op == OP_DEREF && may_hold_code(n->left); }

}  // namespace

node* refuse_code_read(node* s) {
  if (!s || !tree_find(s, nullptr, reads_code)) return s;
  int32_t line = s->line;
  msg_set_position(s->file ? s->file : rd.file, &line, nullptr, nullptr);
  msg_report(MSG_CANT_GENERATE);
  msg_set_position(rd.file, &rd.line, nullptr, nullptr);
  return s;
}
