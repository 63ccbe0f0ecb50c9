// Simplifier rules on assignments: rotates recognised, compound
// assignments formed, stores split where the value's shape allows it.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

namespace simp {

// The operand and count of a shift by a constant.
static bool shift_of(const node* s, int op, const node* x, int64_t* count) {
  if (!s || s->op != op || !is_const(s->right) || !tree_equal(s->left, x) || size_of(s) != size_of(x)) return false;
  *count = value_of(s->right, s->right->type);
  return true;
}

static bool reads_parameter(void*, node* n) { return n->op == OP_ID && n->sym && n->sym->storage == SC_PARAM; }

// Whether z may read x: through its name, or (x's address being taken)
// through a pointer or a call. A function's result block (?f) holds its
// parameters too, so a result stored there may overwrite a parameter z reads.
static bool may_read(const node* z, const node* x) {
  if (tree_uses_symbol(z, x->sym)) return true;
  const char* name = x->sym->asm_name ? x->sym->asm_name : x->sym->name;
  if ((x->sym->flags & SF_MADE) && name && name[0] == '?' && tree_find(const_cast<node*>(z), nullptr, reads_parameter))
    return true;
  if (!(x->sym->flags & SF_ADDRESS_TAKEN) && x->sym->storage != SC_EXTERN && x->sym->storage != SC_STATIC)
    return false;
  struct finder {
    static bool indirect(void*, node* n) { return n->op == OP_DEREF || n->op == OP_CALL; }
  };
  return tree_find(const_cast<node*>(z), nullptr, finder::indirect) != nullptr;
}

// Whether a rotate can be done in place on x: a named object, or a part of
// one at a constant address (a member, an element by a constant index) of
// an object no larger than a bank, which placement keeps within one (a
// part of a larger one may lie across banks, where no rotate reaches it).
// Through a pointer or by a variable index there is no such form; the
// shifts and their sum stay as written.
static bool rotates_in_place(const node* x) {
  if (x->op == OP_ID) return true;
  if (x->op != OP_DEREF || !x->left) return false;
  const node* a = x->left;
  while (a->op == OP_CONV && a->left) a = a->left;
  if (a->op == OP_ADD && a->right && a->right->op == OP_CONST) a = a->left;
  while (a && a->op == OP_CONV && a->left) a = a->left;
  if (!a || a->op != OP_ADDR || !a->left || a->left->op != OP_ID || !a->left->sym) return false;
  const cg_symbol* s = a->left->sym;
  return s->type && type_size(s->type) <= 256;
}

// v = (y << n) op (y >> m), op one of + ^ |, n + m the width of an unsigned
// y: a rotate of y, its operator (OP_SHL_GE by n when n < m, else OP_SHR_LE
// by m) and count; 0 when v is none.
static int rotate_of(const node* v, const node* y, int32_t* count) {
  if ((v->op != OP_ADD && v->op != OP_XOR && v->op != OP_OR) || cls(y) != AK_UNSIGNED || !is_integer(y) ||
      size_of(v) != size_of(y))
    return 0;
  uint32_t bits = size_of(y) >= 4 ? 32 : 8 * size_of(y);
  int64_t a = 0, b = 0;
  const node* left = v->left;
  const node* right = v->right;
  if (left->op == OP_SHR) std::swap(left, right);
  if (!shift_of(left, OP_SHL, y, &a) || !shift_of(right, OP_SHR, y, &b) || a <= 0 || b <= 0 || a + b != bits)
    return 0;
  *count = (int32_t)(a < b ? a : b);
  return a < b ? OP_SHL_GE : OP_SHR_LE;
}

// The object an operand that rotates_in_place names.
static const cg_symbol* named_object(const node* x) {
  if (x->op == OP_ID) return x->sym;
  const node* a = x->left;
  while (a->op == OP_CONV || a->op == OP_ADD) a = a->left;
  return a->left->sym;
}

// Whether storing into x may change y before y is read whole: two named
// objects (or their parts) are apart, but a function's result block (?f)
// holds its parameters too.
static bool may_overlap(const node* x, const node* y) {
  if (x->op == OP_ID && y->op == OP_ID) return may_read(y, x);
  const cg_symbol* s = named_object(x);
  const char* name = s->asm_name ? s->asm_name : s->name;
  return (s->flags & SF_MADE) && name && name[0] == '?' && tree_find(const_cast<node*>(y), nullptr, reads_parameter);
}

// x = rotate of y, both named (or parts of named objects at constant
// addresses), y another object than x of static storage, nothing volatile:
// (x = y) ; x rotated in place, where the shifts and their sum would be
// computed in temporaries. y is read whole before x is written, so x and y
// being one object's different parts (a union) is left alone. An auto or a
// parameter may have a value the known values make constant or narrow later
// (a byte widened: (a << 8) | (a >> 8) is a << 8), which the rotate would hide.
static node* rotate_copy(node* n, node* y, int op, int32_t count) {
  node* x = n->left;
  if (!rotates_in_place(y) || has_effect(y) || (type_quals(y->type) & Q_VOLATILE) || !is_integer(x) ||
      named_object(y)->storage == SC_AUTO || named_object(y)->storage == SC_PARAM ||
      named_object(y)->storage == SC_REGISTER ||
      size_of(x) != size_of(y) || named_object(x) == named_object(y) || may_overlap(x, y))
    return nullptr;
  node* value = tree_copy(y);
  tree_free(n->right);
  n->right = value;
  if (!type_equal(n->right->type, x->type)) n->right = conv(n->right, x->type);
  node* r = tree_make(op, tree_copy(x), const_node(count));
  r->right->type = base.uc;
  r->type = x->type;
  changed();
  return tree_make(OP_SEQ, n, r);
}

// x = (x << n) op (x >> m), op one of + ^ |, n + m the width of an unsigned
// x: a rotate; x = the rotate of another named object: a copy rotated. x = y
// op z, where z does not read x and the value's shape allows it: (x = y) ;
// (x op= z).
static node* rotate_or_split(node* n) {
  node* x = n->left;
  node* v = n->right;
  if (n->op != OP_ASSIGN || !v || !op_is_binary(v->op) || !v->left || !v->right || has_effect(x)) return nullptr;
  if (type_quals(x->type) & Q_VOLATILE) return nullptr;
  int32_t count = 0;
  if (rotates_in_place(x)) {
    if (int op = rotate_of(v, x, &count)) {
      node* c = const_node(count);
      c->type = base.uc;
      tree_free(v);
      n->right = c;
      n->op = op;
      changed();
      return n;
    }
    node* y = v->left->op == OP_SHR ? v->right->left : v->left->left;
    int op = y ? rotate_of(v, y, &count) : 0;
    if (node* r = op ? rotate_copy(n, y, op, count) : nullptr) return r;
  }
  if (x->op != OP_ID || !x->sym || !(op_flags(v->op) & OPF_COMPOUNDABLE) || !is_integer(x) ||
      !type_equal(v->type, x->type) || is_const(v->left) || tree_equal(v->left, x) || may_read(v->right, x) ||
      !operand_chain(v))
    return nullptr;
  int compound = op_compound_of(v->op);
  if (!compound) return nullptr;
  node* y = v->left;
  node* z = v->right;
  v->left = v->right = nullptr;
  tree_free(v);
  n->right = y;
  node* second = tree_make(compound, tree_copy(x), z);
  second->type = x->type;
  node* seq = tree_make(OP_SEQ, n, second);
  changed();
  return seq;
}

// x /= y and x %= y where y is wider than x, or of the other signedness:
// the quotient is that of x converted to y's type (the type the operation is
// done in), x = (T)((W)x op y); in x's own width it would be wrong (an
// unsigned char divided by a negative short).
static node* widen_quotient(node* n) {
  node* x = n->left;
  node* y = n->right;
  if ((n->op != OP_ASDIV && n->op != OP_ASMOD) || !is_integer(x) || !is_integer(y) || x->op == OP_BITFIELD ||
      has_effect(x))
    return nullptr;
  if (size_of(y) < size_of(x) || (size_of(y) == size_of(x) && cls(y) == cls(x))) return nullptr;
  cg_type* t = x->type;
  cg_type* w = y->type;
  node* q = tree_make(n->op == OP_ASDIV ? OP_DIV : OP_MOD, conv(tree_copy(x), w), y);
  q->type = w;
  node* back = conv(q, t);
  back->marks |= NM_COMPILER_CONST;   // the narrowing is the assignment's own: no shorter-type warning
  n->right = back;
  n->op = OP_ASSIGN;
  changed();
  return n;
}

// A compound assignment to a bit-field that no pattern takes in place (a
// value that is not a constant; a constant with <<=, >>=, *=, /= or %=,
// which the description has no in-place form of): bf = bf op v, whose store keeps
// the field's bits of the result. The field's value is below 256 and
// unsigned, so the operation in its byte gives the low bits C's int would;
// a quotient or remainder needs a divisor of one unsigned byte for that.
// A volatile field's byte is read for the value and again by the store (a
// field is stored by reading its byte and writing it back); the place must
// be named without an effect of its own (a call, a step of the pointer).
static bool field_place_has_effect(const node* x) {
  const node* place = x->left;
  if (place && (place->op == OP_ID || place->op == OP_REG)) return false;
  if (place && place->op == OP_DEREF) return has_effect(place->left);
  return has_effect(x);
}

// The operators the description takes with a constant in place (bits.md).
static bool has_constant_pattern(int op) {
  return op == OP_AND || op == OP_OR || op == OP_XOR || op == OP_ADD || op == OP_SUB;
}

// A divisor that gives the low bits C's int would in the field's byte: an
// unsigned byte, or a constant of 1 to 255.
static bool byte_divisor(const node* v) {
  if (is_const(v)) return v->value >= 1 && v->value <= 255;
  return size_of(v) == 1 && cls(v) == AK_UNSIGNED;
}

static node* bitfield_compound(node* n) {
  node* x = n->left;
  node* v = n->right;
  if (x->op != OP_BITFIELD || field_place_has_effect(x) || !is_integer(v)) return nullptr;
  int op = op_compound_base(n->op);
  if (!op || (is_const(v) && has_constant_pattern(op))) return nullptr;
  bool is_shift = op == OP_SHL || op == OP_SHR;
  // A quotient or remainder calls a routine; on a volatile field (its byte
  // read twice) it stays as it is.
  if ((op == OP_DIV || op == OP_MOD) && (!byte_divisor(v) || has_effect(x))) return nullptr;
  if (!is_shift && size_of(v) != size_of(x)) v = conv(v, x->type);
  node* value = tree_make(op, tree_copy(x), v);
  value->type = x->type;
  n->right = value;
  n->op = OP_ASSIGN;
  changed();
  return n;
}

// A constant into a bit variable by &=, |= or ^=: x &= 0 and x |= 1 store the
// constant, x &= 1, x |= 0 and x ^= 0 leave x as it is (x = x, which goes,
// or for a volatile x stays: read and written); x ^= 1 stays, a toggle.
static node* bit_compound_constant(node* n) {
  node* x = n->left;
  node* v = n->right;
  if ((n->op != OP_ASAND && n->op != OP_ASOR && n->op != OP_ASXOR) || x->op != OP_ID || cls(x) != AK_BIT ||
      !is_const(v))
    return nullptr;
  bool one = v->value != 0;
  if (n->op == OP_ASXOR && one) return nullptr;
  bool stores = (n->op == OP_ASAND && !one) || (n->op == OP_ASOR && one);
  n->op = OP_ASSIGN;
  if (!stores) {
    tree_free(v);
    n->right = tree_copy(x);
  } else {
    v->value = one;
    v->type = x->type;
  }
  changed();
  return n;
}

// ---- compound assignments of a constant -------------------------------------------------------
// x op= k: one rule per operator, given the constant k; null where the statement stays.

static uint32_t bits_of(const node* x) { return size_of(x) >= 4 ? 32 : 8 * size_of(x); }

// x op= k that leaves x as it is (x += 0, x &= all ones, x *= 1): x. A
// volatile x is still read and written once, as C has it: x = x when its
// address reads and changes nothing (a volatile pointer is read once), the
// statement as written when it does.
static node* unchanged(node* n) {
  node* x = n->left;
  if (!(type_quals(x->type) & Q_VOLATILE)) return keep_left(n);
  if (x->op != OP_ID && (x->op != OP_DEREF || has_effect(x->left))) return nullptr;
  if (n->op == OP_ASSIGN) return nullptr;
  tree_free(n->right);
  n->right = tree_copy(x);
  n->op = OP_ASSIGN;
  changed();
  return n;
}

// x <<= 0 is x; a count of the width or more (or below 0) leaves 0, or the sign for a signed >>=.
static node* shift_by_constant(node* n, int64_t k) {
  node* x = n->left;
  node* v = n->right;
  if (k == 0) return unchanged(n);
  if (k >= 0 && k < bits_of(x)) return nullptr;
  if (n->op == OP_ASSHR && cls(x) == AK_SIGNED) {
    v->value = (int32_t)bits_of(x) - 1;
  } else {
    n->op = OP_ASSIGN;
    v->value = 0;
    v->type = x->type;
  }
  changed();
  return n;
}

// x *= 1 and x /= 1 are x; a power of two becomes a shift where it can.
static node* product_by_constant(node* n, int64_t k) {
  if (k == 1 && n->op != OP_ASMOD) return unchanged(n);
  int before = n->op;
  mul_to_shift(n);
  return n->op != before ? n : nullptr;
}

// x += 0 (-=, |=, ^=) is x; x |= all ones is the store of all ones.
static node* sum_with_constant(node* n, int64_t k) {
  if (k == 0) return unchanged(n);
  if (n->op == OP_ASOR && (uint32_t)k == width_mask(n->left)) {
    n->op = OP_ASSIGN;
    changed();
    return n;
  }
  return nullptr;
}

// x &= all ones is x; x &= 0 is the store of 0.
static node* and_with_constant(node* n, int64_t k) {
  if ((uint32_t)k == width_mask(n->left)) return unchanged(n);
  if (k != 0) return nullptr;
  n->op = OP_ASSIGN;
  changed();
  return n;
}

struct constant_rule {
  int op;
  node* (*apply)(node* n, int64_t k);
};

constexpr constant_rule constant_rules[] = {
    {OP_ASSHL, shift_by_constant},   {OP_ASSHR, shift_by_constant},   {OP_ASDIV, product_by_constant},
    {OP_ASMUL, product_by_constant}, {OP_ASMOD, product_by_constant}, {OP_ASADD, sum_with_constant},
    {OP_ASSUB, sum_with_constant},   {OP_ASOR, sum_with_constant},    {OP_ASXOR, sum_with_constant},
    {OP_ASAND, and_with_constant},
};

node* assignment_rules(node* n) {
  node* x = n->left;
  node* v = n->right;
  if (node* r = bit_compound_constant(n)) return r;
  if (node* r = widen_quotient(n)) return r;
  if (node* r = bitfield_compound(n)) return r;
  if (n->op == OP_ASSIGN && tree_equal(x, v) && !has_effect(x)) return keep_left(n);
  if (n->op == OP_ASSIGN && x->op == OP_ID && !(type_quals(x->type) & Q_VOLATILE) && v &&
      (op_flags(v->op) & OPF_COMPOUNDABLE) && op_is_binary(v->op) && type_equal(v->type, x->type) && !is_float(v)) {
    int compound = op_compound_of(v->op);
    if (compound && tree_equal(v->left, x)) {
      n->right = keep(v, v->right);
      n->op = compound;
      return n;
    }
    if (compound && (op_flags(v->op) & OPF_COMMUTATIVE) && tree_equal(v->right, x)) {
      n->right = keep(v, v->left);
      n->op = compound;
      return n;
    }
  }
  if (n->op == OP_ASSIGN && v && v->op == OP_COMPL && tree_equal(v->left, x) && !has_effect(x) && is_integer(x)) {
    n->op = OP_ASXOR;
    tree_free(v);
    n->right = const_node(-1);
    n->right->type = x->type;
    changed();
    return n;
  }
  if (node* r = rotate_or_split(n)) return r;
  if (n->op == OP_ASSIGN && x->op == OP_BITFIELD && is_const(v) && ((uint32_t)v->value & ~width_mask(x))) {
    v->value &= (int32_t)width_mask(x);
    pend(MSG_BITFIELD_ASSIGN_TRUNCATED);
    changed();
  }
  if (x->op == OP_BITFIELD && is_const(v) && ((uint32_t)v->value & ~width_mask(x)) &&
      (n->op == OP_ASAND || n->op == OP_ASMUL || n->op == OP_ASADD || n->op == OP_ASSUB || n->op == OP_ASXOR ||
       n->op == OP_ASOR)) {
    v->value = (int32_t)((uint32_t)v->value & width_mask(x));   // only the field's bits of the result remain
    changed();
    return n;
  }
  if (!is_const(v) || !is_integer(x)) return nullptr;
  for (const constant_rule& rule : constant_rules)
    if (rule.op == n->op) return rule.apply(n, value_of(v, v->type));
  return nullptr;
}

}  // namespace simp

// A rotate of y as v's form (x = v): its operator and count, 0 when v is none.
int rotate_form(const node* v, const node* y, int32_t* count) {
  return v && op_is_binary(v->op) && v->left && v->right && y ? simp::rotate_of(v, y, count) : 0;
}
