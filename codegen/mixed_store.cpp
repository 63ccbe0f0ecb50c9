// Stores through pointers that may reach RAM and program memory (2-byte
// mixed pointers). A store can change only the RAM half: program memory is
// written by erasing and programming whole blocks, never by a store, and an
// object there is a constant the program may not change. So the address of
// every store target reached through such a pointer is converted to a RAM
// pointer before selection, and that conversion (md/ptr_mixed.md,
// fsr_mx_store) puts a RAM address into a file-select pair as it is and any
// program-memory address as the address of __mxsink, a few bytes of RAM
// that take the write. Compound assignments read and write the sink alike;
// every store pattern through a pair serves, of every width. A store through
// a pointer to program memory alone (a cast took a constant's address)
// writes the sink too (fsr_rom_store).
#include "coriant.h"

uint32_t mixed_sink_size = 0;

namespace {

// A 2-byte pointer to RAM and program memory, or one to program memory
// alone (a cast took a constant's address; its stores write the sink).
// (Autos and parameters, whose class is not known yet, lie in RAM: a
// pointer that may reach them and constants is a mixed one. One that may be
// null and point to constants is one to program memory.)
bool is_mixed_16(cg_type* t) {
  t = type_strip(t);
  if (!t || t->kind != TK_POINTER) return false;
  uint32_t w = t->ptr_word;
  if (!(w & PC_CONST) || (w & PC_FAR)) return false;
  return !(w & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) || t->ptr_size == 2 || t->ptr_size == 3;
}

bool is_store_op(int op) { return simp::is_assignment(op) || op == OP_INC || op == OP_DEC; }

// The address converted to a RAM pointer of the same target type.
node* to_ram_pointer(node* address, cg_type* target) {
  cg_type* p = pointer_to(target);
  p->flags |= TF_CLASSED;
  p->ptr_word = PC_BANKED;
  p->ptr_size = 2;
  uint32_t size = type_size(target);
  if (size > mixed_sink_size) mixed_sink_size = size;
  return tree_make(OP_CONV, address, type_node(p));
}

bool is_mixed_24(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && t->ptr_size == 3 && (t->ptr_word & PC_CONST) &&
         (t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) && !(t->ptr_word & PC_FAR);
}

bool is_ram_16(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && t->ptr_size == 2 && (t->ptr_word & (PC_ACCESS | PC_BANKED)) &&
         !(t->ptr_word & (PC_CONST | PC_FAR));
}

bool is_mixed_16_ptr(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && t->ptr_size == 2 && (t->ptr_word & PC_CONST) &&
         (t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) && !(t->ptr_word & PC_FAR);
}

bool is_code_16_ptr(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 2 && (t->ptr_word & PC_CONST) &&
         !(t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN | PC_FAR | PC_FUNCTION));
}

bool is_code_8(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 1 && (t->ptr_word & PC_CONST) &&
         !(t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN | PC_FAR | PC_FUNCTION));
}

}  // namespace

// One node (the lowering steps' walker reaches every inner node, outermost first).
void mixed_store_node(node* n) {
  // A 2-byte RAM pointer stored into a 3-byte mixed one (an argument, an
  // assignment): the conversion takes the target's class, so that it sets
  // bit 23 (m24_from_ram).
  if (n->op == OP_ASSIGN && n->left && n->right && is_mixed_24(n->left->type)) {
    if (n->right->op == OP_CONV && n->right->left && is_ram_16(n->right->left->type))
      n->right->type = n->left->type;
    else if (n->right->op != OP_CONV && is_ram_16(n->right->type))
      n->right = tree_make(OP_CONV, n->right, type_node(n->left->type));
  }
  // A 1-byte pointer to the small constants stored into a 2-byte mixed one,
  // or into a 2-byte one to program memory: the conversion makes the whole
  // address of it (m16_from_c8, c16_from_c8).
  if (n->op == OP_ASSIGN && n->left && n->right && (is_mixed_16_ptr(n->left->type) || is_code_16_ptr(n->left->type)) &&
      is_code_8(n->right->type)) {
    if (n->right->op == OP_CONV) n->right->type = n->left->type;
    else n->right = tree_make(OP_CONV, n->right, type_node(n->left->type));
  }
  if (is_store_op(n->op) && n->left && n->left->op == OP_DEREF && n->left->left && is_mixed_16(n->left->left->type))
    n->left->left = to_ram_pointer(n->left->left, n->left->type);
}
