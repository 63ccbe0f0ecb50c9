// Stores into far objects (external memory in the program space) wider than
// a byte, and compound assignments to far objects. The table pointer writes
// one byte at a time, and a byte store keeps the other byte of its word
// (md/ptr_far.md, st_far_byte); so such a statement becomes byte stores:
//   t = &x;  v = value (x op y for a compound assignment, read through t);
//   *(char far *)t = (char)v;  *((char far *)t + 1) = (char)(v >> 8); ...
// The address is computed once: an address without an effect is written
// again for each byte, p++ becomes t = p; p += step, any other one goes into
// a temporary first. A byte target takes the value at once. A float's bytes
// are read from its temporary through the temporary's address.
#include "coriant.h"

namespace {

bool is_far_target(const node* x) { return x && x->op == OP_DEREF && x->left && (type_quals(x->type) & Q_FAR); }

// An address without an effect is written again for every byte (a sum
// with the byte's offset, which the table-pointer forms take).
bool is_simple_address(const node* a) { return !tree_has_side_effects(a); }

// The byte at offset k from the address a (a copy is used).
node* byte_at(const node* a, uint32_t k) {
  node* address = tree_copy(a);
  if (k) {
    cg_type* t = address->type;
    node* c = const_node((int32_t)k);
    c->type = base.ux;
    address = tree_make(OP_ADD, address, c);
    address->type = t;
  }
  node* d = tree_make(OP_DEREF, address, nullptr);
  d->type = type_qualify(base.uc, Q_FAR);
  return d;
}

// Byte k of a float held in the temporary v: read through v's address.
node* float_byte(cg_symbol* v, uint32_t k) {
  cg_type* pc = pointer_to(base.uc);
  node* a = tree_make(OP_ADDR, id_node(v), nullptr);
  a->type = pc;
  if (k) {
    node* c = const_node((int32_t)k);
    c->type = base.ux;
    a = tree_make(OP_ADD, a, c);
    a->type = pc;
  }
  node* d = tree_make(OP_DEREF, a, nullptr);
  d->type = base.uc;
  return d;
}

}  // namespace

node* lower_far_store(node* s, vec* before) {
  if (!s || !before) return s;
  int op = s->op;
  bool is_compound = op != OP_ASSIGN && op_compound_base(op);
  if ((op != OP_ASSIGN && !is_compound) || !is_far_target(s->left)) return s;
  uint32_t size = type_size(s->left->type);
  if (size <= 1 && !is_compound) return s;
  arith_kind kind = type_arith(s->left->type);
  if (size == 0 || size > 4 || (kind != AK_SIGNED && kind != AK_UNSIGNED && kind != AK_FLOAT)) return s;
  bool is_float = kind == AK_FLOAT;
  node* x = s->left;
  node* address = x->left;
  x->left = nullptr;
  if ((address->op == OP_INC || address->op == OP_DEC) && address->left && address->left->op == OP_ID &&
      !tree_has_side_effects(address->left)) {
    // p++ as the address: t = p; p += step.
    cg_symbol* t = lower_temp(address->type);
    t->flags |= SF_WARNED;
    vec_push(before, tree_make(OP_ASSIGN, id_node(t), tree_copy(address->left)));
    address->op = address->op == OP_INC ? OP_ASADD : OP_ASSUB;
    vec_push(before, address);
    address = id_node(t);
  } else if (!is_simple_address(address)) {
    cg_symbol* t = lower_temp(address->type);
    t->flags |= SF_WARNED;   // it holds what the address gives; the analysis of pointer targets never sees it
    vec_push(before, tree_make(OP_ASSIGN, id_node(t), address));
    address = id_node(t);
  }
  cg_type* type = is_float ? type_strip(x->type) : type_by_size(size, kind);
  node* value = s->right;
  s->right = nullptr;
  if (is_compound) {
    node* old = tree_make(OP_DEREF, tree_copy(address), nullptr);
    old->type = x->type;
    value = tree_make(op_compound_base(op), old, value);
  }
  node_free(x);
  node_free(s);
  if (size == 1) {
    node* d = byte_at(address, 0);
    node* store = tree_make(OP_ASSIGN, d, convert_to(value, base.uc));
    tree_free(address);
    return store;
  }
  cg_symbol* v = lower_temp(type);
  vec_push(before, tree_make(OP_ASSIGN, id_node(v), value));
  node* last = nullptr;
  for (uint32_t k = 0; k < size; k++) {
    node* part = is_float ? float_byte(v, k) : id_node(v);
    if (k && !is_float) {
      node* c = const_node((int32_t)(8 * k));
      part = tree_make(OP_SHR, part, c);
    }
    node* store = tree_make(OP_ASSIGN, byte_at(address, k), convert_to(part, base.uc));
    if (last) vec_push(before, last);
    last = store;
  }
  tree_free(address);
  return last;
}
