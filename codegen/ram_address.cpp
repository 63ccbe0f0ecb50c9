// Computed RAM addresses given a pointer class. The front end writes
// ram + i and &ram[i] in its own pointer type, and a conversion where the
// value takes a pointer type of another qualification or target type
// (const u8 *cp = ram + i, a const u8 * parameter given &loc[i]); the
// points-to analysis classes that conversion as a pointer to RAM of 1 or 2
// bytes, while the sum it converts keeps the front end's unclassed type,
// which no pattern takes as a pointer to RAM. A data address is the same
// value in both types, so before selection the conversion goes and the sum
// takes its class (a 2-byte RAM pointer's, converted to a 2-byte pointer
// that may reach RAM and program memory): the forms that compute an address
// in a file-select pair then serve. Such an address stored into a 3-byte pointer that may reach
// RAM and program memory is a 2-byte RAM pointer converted to it, which sets
// bit 23 (m24_from_fsr in md/ptr_mixed.md).
#include "coriant.h"

namespace {

// A pointer to RAM of 1 or 2 bytes: objects in access or banked RAM, the
// compiled stack, null; never constants, far data or functions.
bool is_ram_class(cg_type* t) {
  t = type_strip(t);
  if (!t || t->kind != TK_POINTER || !(t->flags & TF_CLASSED) || t->ptr_size < 1 || t->ptr_size > 2) return false;
  uint32_t w = t->ptr_word;
  return (w & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) && !(w & (PC_CONST | PC_FAR | PC_FUNCTION));
}

// Where an address computed from a named object in the front end's own
// pointer type lies (&x plus or minus integers, the pointer on the left):
// autos and parameters in RAM, const objects elsewhere in program memory.
enum where { NOWHERE, IN_RAM, IN_ROM };

where unclassed_address(const node* n) {
  cg_type* t = n ? type_strip(n->type) : nullptr;
  if (!t || t->kind != TK_POINTER || (t->flags & TF_CLASSED)) return NOWHERE;
  if (n->op != OP_ADD && n->op != OP_SUB) return NOWHERE;
  for (int guard = 0; n && guard < 16; guard++) {
    if (n->op == OP_ADDR) {
      const node* o = n->left;
      if (!o || o->op != OP_ID || !o->sym || !o->type || (type_quals(o->type) & Q_FAR)) return NOWHERE;
      if (o->sym->storage == SC_AUTO || o->sym->storage == SC_PARAM) return IN_RAM;
      bool rom = (type_quals(o->type) & Q_CONST) || (type_strip(o->type)->flags & TF_PROGMEM);
      return rom ? IN_ROM : IN_RAM;
    }
    if ((n->op != OP_ADD && n->op != OP_SUB) || !n->left || !type_is_pointer(n->left->type)) return NOWHERE;
    n = n->left;
  }
  return NOWHERE;
}

bool is_unclassed_address(const node* n) { return unclassed_address(n) == IN_RAM; }

// A pointer to program memory alone, or one that may reach it and RAM, of
// 1 to 3 bytes (not far data): an address in program memory is its own
// value there.
bool is_const_class(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size >= 1 && t->ptr_size <= 3 &&
         (t->ptr_word & PC_CONST) && !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// A 2-byte pointer that may reach RAM and program memory: a RAM address is
// its own value there.
bool is_mixed_16(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 2 && (t->ptr_word & PC_CONST) &&
         (t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) && !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// A 2-byte pointer to banked RAM reaching what t reaches.
cg_type* ram_pointer(cg_type* t) {
  cg_type* p = pointer_to(type_strip(t)->sub);
  p->flags |= TF_CLASSED;
  p->ptr_word = PC_BANKED;
  p->ptr_size = 2;
  return p;
}

// The conversion at *at, when it gives such an address a RAM class (or a
// 2-byte RAM/ROM one), or an address in program memory a class that reaches
// program memory: the address in its place, of the conversion's type (of a
// 2-byte RAM pointer's for a RAM address given a RAM/ROM one).
void drop_conversion(node** at) {
  node* n = *at;
  if (!n || n->op != OP_CONV || !n->left) return;
  where w = unclassed_address(n->left);
  bool mixed = w == IN_RAM && is_mixed_16(n->type);
  if (!(w == IN_RAM && (mixed || is_ram_class(n->type))) && !(w == IN_ROM && is_const_class(n->type))) return;
  node* sum = n->left;
  sum->type = mixed ? ram_pointer(n->type) : n->type;
  n->left = nullptr;
  tree_free(n);
  *at = sum;
}

// A 3-byte pointer that may reach RAM and program memory.
bool is_mixed_24(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 3 && (t->ptr_word & PC_CONST) &&
         (t->ptr_word & (PC_ACCESS | PC_BANKED | PC_UNKNOWN)) && !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// A RAM address stored into a 3-byte mixed pointer (an assignment, an
// argument): the sum as a 2-byte RAM pointer, converted to the target's type.
void store_into_mixed_24(node* n) {
  if (n->op != OP_ASSIGN || !n->left || !n->right || !is_mixed_24(n->left->type)) return;
  node* v = n->right;
  node* sum = nullptr;
  if (v->op == OP_CONV && v->left && is_ram_class(v->type) && is_unclassed_address(v->left)) {
    sum = v->left;
    v->left = nullptr;
    tree_free(v);
  } else if (is_unclassed_address(v)) {
    sum = v;
  } else {
    return;
  }
  sum->type = ram_pointer(n->left->type);
  n->right = tree_make(OP_CONV, sum, type_node(n->left->type));
}

void lower(node* n) {
  if (!n || op_is_leaf(n->op)) return;
  store_into_mixed_24(n);
  drop_conversion(&n->left);
  lower(n->left);
  if (op_is_binary(n->op)) {
    drop_conversion(&n->right);
    lower(n->right);
  }
  for (uint32_t i = 0; i < vec_size(n->operands); i++) {
    node* o = static_cast<node*>(vec_get(n->operands, i));
    drop_conversion(&o);
    vec_set(n->operands, o, i);
    lower(o);
  }
}

}  // namespace

void classify_ram_addresses(node* s) {
  if (sym_pointer_analysis_done) lower(s);
}
