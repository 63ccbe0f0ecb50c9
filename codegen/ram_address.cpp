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

// A 1-byte pointer that only ever holds null: sized and read as an access
// pointer, and widened as one (null staying 0).
bool is_null_8(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 1 && t->ptr_word == PC_NULL;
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

// A 3-byte pointer to program memory, or to RAM and program memory.
bool is_data_24(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER && (t->flags & TF_CLASSED) && t->ptr_size == 3 && (t->ptr_word & PC_CONST) &&
         !(t->ptr_word & (PC_FAR | PC_FUNCTION));
}

// An address the assembler computes: a named object's, plus or less
// constants.
bool is_constant_address(const node* n) {
  for (int guard = 0; n && guard < 16; guard++) {
    if (n->op == OP_ADDR) return n->left && n->left->op == OP_ID;
    if ((n->op != OP_ADD && n->op != OP_SUB) || !n->right) return false;
    const node* r = n->right;
    while (r->op == OP_CONV && r->left) r = r->left;
    if (r->op != OP_CONST) return false;
    n = n->left;
  }
  return false;
}

// A 3-byte pointer compared with a computed RAM address, or with a pointer
// to RAM of 1 or 2 bytes (or a 1-byte one only ever null): the pointer goes to the left (mirroring the
// comparison), and
// the RAM operand is converted to the pointer's type, which sets bit 23
// (m24_from_ram, m24_from_fsr), so a RAM address never equals a program-
// memory address that shares its low bytes, and RAM addresses keep their
// order. A computed program-memory address (t1 + i) takes the pointer's
// type, its own value there. A constant address stays as it is: cc_eq_ram24,
// cc_eq_rom24 and their kin compare with it, bit 23 set for RAM. Null and
// other 3-byte pointers are compared as they are.
void compare_with_data_24(node* n) {
  if (!simp::is_comparison(n->op) || !n->left || !n->right) return;
  bool left = is_data_24(n->left->type), right = is_data_24(n->right->type);
  if (left == right) return;
  node* other = left ? n->right : n->left;
  while (other->op == OP_CONV && other->left && type_is_pointer(other->type)) other = other->left;
  bool constant = other->op == OP_CONST || is_constant_address(other);
  // A constant address on the left stays there in an order < or >= (the
  // simplifier writes p > &x as &x < p; cc_lt_ram24_r and cc_lt_rom24_r).
  if (right && !(constant && (n->op == OP_LT || n->op == OP_GE))) {
    node* t = n->left;
    n->left = n->right;
    n->right = t;
    n->op = mirrored(n->op);
  }
  if (constant) return;
  cg_type* to = n->left->type;
  node** at = &n->right;
  node* inner = *at;
  while (inner->op == OP_CONV && inner->left && type_is_pointer(inner->type)) inner = inner->left;
  cg_type* it = type_strip(inner->type);
  where w = unclassed_address(inner);
  if (w == NOWHERE && !is_ram_class(it) && !is_null_8(it)) return;
  // The operand without the conversions above it.
  if (inner != *at) {
    node* c = *at;
    while (c->left != inner) c = c->left;
    c->left = nullptr;
    tree_free(*at);
  }
  if (w == IN_ROM) {
    // Its own value in the pointer's type (r24 in md/ptr_const.md).
    inner->type = to;
    *at = inner;
    return;
  }
  if (w == IN_RAM) inner->type = ram_pointer(to);
  else if (it->ptr_size == 1) inner = tree_make(OP_CONV, inner, type_node(ram_pointer(to)));
  *at = tree_make(OP_CONV, inner, type_node(to));
}

}  // namespace

// The nodes and child places of the lowering steps' walker (outermost first,
// each child's place before the walk goes into it).
void ram_address_node(node* n) {
  store_into_mixed_24(n);
  compare_with_data_24(n);
}

void ram_address_child(node** at) { drop_conversion(at); }

void ram_compare_node(node* n) { compare_with_data_24(n); }

// A pointer type with a class for an address the front end computed: its own
// when it has one, a 2-byte RAM pointer's for a RAM object, a const pointer's
// for an object in program memory; null when it cannot tell.
cg_type* classed_address_type(const node* n) {
  cg_type* t = n ? type_strip(n->type) : nullptr;
  if (!t || t->kind != TK_POINTER) return nullptr;
  if (t->flags & TF_CLASSED) return n->type;
  where w = unclassed_address(n);
  if (w == IN_RAM) return ram_pointer(n->type);
  if (w != IN_ROM || !sym_pointer_analysis_done) return nullptr;
  cg_type* p = pointer_to(t->sub);
  p->flags |= TF_CLASSED;
  p->ptr_word = PC_CONST;
  p->ptr_size = pt_class_size(PC_CONST);
  return p;
}
