// Comparisons and differences of pointers of two sizes. A 1-byte pointer to
// the small constants holds its target's offset from the small-constant
// psect's start, not its address, so comparing it byte for byte with a
// 2-byte pointer (one that may reach RAM or program memory, or one to RAM
// alone) compares unlike things: the low bytes agree only when the psect
// starts on a 256-byte boundary, and the high byte is the psect's, not 0.
// Before selection the narrower operand is converted to the address it
// stands for, null staying 0 (m16_from_c8 in md/ptr_mixed.md), and the two
// are compared or subtracted at the wider size.
#include "coriant.h"

namespace {

cg_type* classed_pointer(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) ? t : nullptr;
}

// A 1-byte pointer to the small constants alone.
bool is_small_const(cg_type* t) {
  return t->ptr_size == 1 && (t->ptr_word & PC_CONST) &&
         !(t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN | PC_FAR | PC_FUNCTION));
}

// A 2-byte pointer whose values are data or program-memory addresses below
// 64 KiB (RAM, program memory or both; not far data, not functions).
bool is_address_16(cg_type* t) {
  return t->ptr_size == 2 && !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// The operand converted to a 2-byte pointer that may reach RAM and program
// memory, of the same target type.
node* widened(node* operand, cg_type* from) {
  cg_type* p = pointer_to(from->sub);
  p->flags |= TF_CLASSED;
  p->ptr_word = PC_CONST | PC_BANKED;
  p->ptr_size = 2;
  return tree_make(OP_CONV, operand, type_node(p));
}

bool is_pointer_pair(int op) { return simp::is_comparison(op) || op == OP_SUB; }

// The operand's place that holds the pointer: the operand itself, or (a
// difference is written so) the pointer an integer conversion converts.
node** pointer_place(node** operand) {
  node* n = *operand;
  if (n->op == OP_CONV && n->left && !classed_pointer(n->type) && type_arith(n->type) != AK_FLOAT)
    return &n->left;
  return operand;
}

// A 1-byte pointer to RAM (access RAM, or the compiled stack there).
bool is_ram_8(cg_type* t) {
  return t->ptr_size == 1 && (t->ptr_word & (PC_ACCESS | PC_UNKNOWN | PC_NULL)) &&
         !(t->ptr_word & ~(PC_ACCESS | PC_UNKNOWN | PC_NULL));
}

// A 1-byte RAM pointer (one that only ever holds null among them) paired
// with a 2-byte pointer: the comparison or difference is as wide as its
// left operand, so the narrower one, left as it is, had a second byte read
// from whatever follows it in memory. It becomes the address it stands for,
// as a store into a 2-byte pointer widens it.
node* widened_ram(node* operand, cg_type* to) { return tree_make(OP_CONV, operand, type_node(to)); }

void widen_pair(node** left, node** right) {
  if ((*left)->op == OP_CONST || (*right)->op == OP_CONST) return;
  cg_type* a = classed_pointer((*left)->type);
  cg_type* b = classed_pointer((*right)->type);
  if (!a || !b) return;
  if (is_small_const(a) && is_address_16(b)) *left = widened(*left, a);
  else if (is_small_const(b) && is_address_16(a)) *right = widened(*right, b);
  else if (is_ram_8(a) && is_address_16(b)) *left = widened_ram(*left, b);
  else if (is_ram_8(b) && is_address_16(a)) *right = widened_ram(*right, a);
}

// A 3-byte pointer to program memory, or to RAM and program memory (bit 23
// marking RAM); not far data, not functions.
bool is_data_24(cg_type* t) {
  return t->ptr_size == 3 && (t->ptr_word & PC_CONST) && !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// A 2-byte pointer to banked RAM reaching what t reaches.
cg_type* ram_16(cg_type* t) {
  cg_type* p = pointer_to(t->sub);
  p->flags |= TF_CLASSED;
  p->ptr_word = PC_BANKED;
  p->ptr_size = 2;
  return p;
}

// A 1-byte RAM pointer stored into a 2- or 3-byte one (an assignment, an
// argument): the conversion takes the target's type, so the value is
// widened to the whole address instead of being stored as two or three bytes
// of which only the first was ever written. A 3-byte target takes it as
// a 2-byte RAM address first, which then gains bit 23 (null staying 0; a
// target that reaches program memory alone can only be given null).
void widen_store(node* n) {
  if (n->op != OP_ASSIGN || !n->left || !n->right || n->right->op == OP_CONST) return;
  cg_type* t = classed_pointer(n->left->type);
  cg_type* v = classed_pointer(n->right->type);
  if (!t || !v || !(is_address_16(t) || is_data_24(t)) || !is_ram_8(v)) return;
  if (n->right->op == OP_CONV && n->right->left) {
    // The conversion's type is its own and its type operand's.
    node* conv = n->right;
    n->right = conv->left;
    conv->left = nullptr;
    tree_free(conv);
  }
  if (is_data_24(t)) n->right = tree_make(OP_CONV, n->right, type_node(ram_16(t)));
  n->right = tree_make(OP_CONV, n->right, type_node(n->left->type));
}

// A 2-byte pointer stored into a 1-byte pointer to the small constants (the
// analysis found that it holds only their addresses, or null): the value
// becomes the offset from the psect's start (c8_from_16), not its low byte.
void narrow_store(node* n) {
  if (n->op != OP_ASSIGN || !n->left || !n->right || n->right->op == OP_CONST) return;
  cg_type* t = classed_pointer(n->left->type);
  if (!t || !is_small_const(t)) return;
  node** place = &n->right;
  if ((*place)->op == OP_CONV && (*place)->left && classed_pointer((*place)->type) &&
      classed_pointer((*place)->type)->ptr_size == 1)
    place = &(*place)->left;   // a conversion to the 1-byte type already there: from what it converts
  cg_type* v = classed_pointer((*place)->type);
  if (!v || !is_address_16(v)) return;
  node* value = *place;
  *place = nullptr;
  if (n->right != nullptr) tree_free(n->right);   // the old conversion (its operand taken)
  n->right = tree_make(OP_CONV, value, type_node(n->left->type));
}

}  // namespace

// One node (the lowering steps' walker reaches every inner node, outermost first).
void pointer_widen_node(node* n) {
  widen_store(n);
  narrow_store(n);
  if (is_pointer_pair(n->op) && n->left && n->right) {
    widen_pair(&n->left, &n->right);
    if (n->op == OP_SUB) widen_pair(pointer_place(&n->left), pointer_place(&n->right));
  }
}
