// Simplifier rules on comparisons and truth values: comparisons decided by
// the range of their operands, compared in a narrower type, mirrored,
// inverted, or turned into tests against zero; && and || with a constant.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

// c op x is x op' c.
int mirrored(int op) {
  switch (op) {
    case OP_LT: return OP_GT;
    case OP_GT: return OP_LT;
    case OP_LE: return OP_GE;
    case OP_GE: return OP_LE;
    default: return op;
  }
}

namespace simp {

// The operand of a widening conversion that keeps its value.
node* value_keeping_source(const node* c) {
  if (!is_conv(c) || is_float(c) || type_is_pointer(c->type) || type_is_pointer(c->left->type)) return nullptr;
  const node* a = c->left;
  // A bit variable (its negation, a call's bit result) is 0 or 1; a
  // comparison keeps its own patterns of every width.
  if (cls(a) == AK_BIT && size_of(a) == 0)
    return size_of(c) > 0 && is_integer(c) && !is_comparison(a->op) && !is_const(a) ? c->left : nullptr;
  if (size_of(a) == 0 || size_of(a) >= size_of(c) || is_float(a)) return nullptr;
  if (cls(a) == AK_UNSIGNED || cls(a) == AK_BIT || (cls(a) == AK_SIGNED && cls(c) == AK_SIGNED)) return c->left;
  return nullptr;
}

// A constant compared with a widened operand: decided when it lies outside
// the operand's range, else compared in the operand's type.
node* compare_widened(node* n) {
  if (!is_comparison(n->op)) return nullptr;
  bool const_left = is_const(n->left);
  node* c = const_left ? n->left : n->right;
  node* w = const_left ? n->right : n->left;
  if (!is_const(c)) return nullptr;
  node* a = value_keeping_source(w);
  if (!a) return nullptr;
  int64_t v = value_of(c, w->type);
  int64_t lo = cls(a) == AK_BIT ? 0 : type_min(a->type), hi = cls(a) == AK_BIT ? 1 : type_max(a->type);
  if (v >= lo && v <= hi) {
    if (const_left) n->right = keep_left(n->right);
    else n->left = keep_left(n->left);
    c->value = fit_value(v, a->type);
    c->type = a->type;
    changed();
    return n;
  }
  pend(MSG_MISMATCHED_COMPARISON);
  bool above = v > hi;
  int op = const_left ? mirrored(n->op) : n->op;   // as if the operand stood on the left
  int32_t r = 0;
  switch (op) {
    case OP_NE: r = 1; break;
    case OP_EQ: r = 0; break;
    case OP_LT:
    case OP_LE: r = above; break;
    case OP_GT:
    case OP_GE: r = !above; break;
    default: return nullptr;
  }
  node* operand = w;
  if (const_left) n->right = nullptr;
  else n->left = nullptr;
  cg_type* t = n->type;
  tree_free(n);
  changed();
  node* k = const_node(r);
  k->type = t;
  k->marks |= NM_COMPILER_CONST;
  if (!has_effect(operand)) {
    tree_free(operand);
    return k;
  }
  return tree_make(OP_SEQ, operand, k);
}

// x++ == r becomes (x += 1) == r + 1; only for equality, and only when r
// lies in x's range, so that the comparison in x's width is exact.
node* post_increment_compare(node* n) {
  if ((n->op != OP_EQ && n->op != OP_NE) || !n->left || !is_const(n->right)) return nullptr;
  node* p = n->left;
  if ((p->op != OP_INC && p->op != OP_DEC) || !is_const(p->right) || !is_integer(p->left)) return nullptr;
  if (!same_kind(p, n->right) && !is_integer(n->right)) return nullptr;
  cg_type* t = p->left->type;
  int64_t r = value_of(n->right, n->right->type);
  if (r < type_min(t) || r > type_max(t) || size_of(n->right) != size_of(p)) return nullptr;
  // A bit-field holds its own width: r must lie within it, and the stored
  // value wraps there (b-- of a 1-bit field from 0 leaves 1, not 255).
  int64_t field_mask = -1;
  if (p->left->op == OP_BITFIELD && p->left->member && p->left->member->width < 32) {
    field_mask = ((int64_t)1 << p->left->member->width) - 1;
    if (r < 0 || r > field_mask) return nullptr;
  }
  int64_t step = value_of(p->right, p->right->type);
  p->op = p->op == OP_INC ? OP_ASADD : OP_ASSUB;
  int64_t after = p->op == OP_ASADD ? r + step : r - step;
  if (field_mask >= 0) after &= field_mask;
  n->right->value = fit_value(after, t);
  n->right->type = t;
  changed();
  return n;
}

// ---- more comparisons ----------------------------------------------------------------

static bool is_zero_number(const node* n) { return (is_fconst(n) && n->fvalue == 0) || (is_const(n) && n->value == 0); }

// (F)f against zero, for a conversion that keeps every value of f: f against zero.
node* float_against_zero(node* n) {
  if (!is_comparison(n->op) || !is_conv(n->left) || !is_float(n->left) || !is_float(n->left->left) ||
      size_of(n->left->left) > size_of(n->left) || !is_zero_number(n->right))
    return nullptr;
  n->left = keep_left(n->left);
  n->right->type = n->left->type;
  return n;
}

// A narrower float holds the constant exactly.
static bool float_survives(double k, uint32_t size) {
  float f = (float)k;
  if (!std::isfinite(f) && std::isfinite(k)) return false;
  if ((double)f != k && !std::isnan(k)) return false;
  if (size >= 4) return true;
  uint32_t bits = 0;
  memcpy(&bits, &f, sizeof bits);
  return (bits & 0xFF) == 0;
}

node* narrow_float_compare(node* n) {
  if (!is_comparison(n->op) || !is_conv(n->left) || !is_float(n->left) || !is_fconst(n->right)) return nullptr;
  node* f = n->left->left;
  if (!is_float(f) || size_of(f) >= size_of(n->left)) return nullptr;
  if (float_survives(n->right->fvalue, size_of(f))) {
    n->left = keep_left(n->left);
    n->right->type = f->type;
    return n;
  }
  if (n->op != OP_EQ && n->op != OP_NE) return nullptr;
  pend(MSG_MISMATCHED_COMPARISON);
  return decide(n, n->op == OP_NE);
}

// An unsigned comparison of a widened signed value with a small constant:
// negative values read as large in either width.
node* signed_in_unsigned_compare(node* n) {
  if (!is_comparison(n->op) || !is_conv(n->left) || !is_const(n->right) || cls(n->left) != AK_UNSIGNED ||
      !is_integer(n->left))
    return nullptr;
  node* s = n->left->left;
  if (cls(s) != AK_SIGNED || !is_integer(s) || size_of(s) == 0 || size_of(s) >= size_of(n->left)) return nullptr;
  int64_t c = value_of(n->right, n->left->type);
  if (c < 0 || c > (int64_t)(mask_of_size(size_of(s)) / 2)) return nullptr;
  cg_type* u = unsigned_of_size(size_of(s));
  n->left->right->type = u;
  n->left->type = u;
  n->right->value = (int32_t)c;
  n->right->type = u;
  changed();
  return n;
}

// (x & m) against a constant, both within half the width: compared in the
// unsigned type of half the size.
node* masked_compare(node* n) {
  if (!is_comparison(n->op) || n->left->op != OP_AND || !is_const(n->left->right) || !is_const(n->right) ||
      !is_integer(n->left))
    return nullptr;
  uint32_t half = size_of(n->left) / 2;
  if (half == 0) return nullptr;
  int64_t top = mask_of_size(half);
  int64_t m = value_of(n->left->right, n->left->type), c = value_of(n->right, n->left->type);
  if (m <= 0 || m > top || c < 0 || c > top) return nullptr;
  cg_type* h = unsigned_of_size(half);
  n->left = quiet_conv(n->left, h);
  n->right->value = (int32_t)c;
  n->right->type = h;
  changed();
  return n;
}

// The usual arithmetic type of two integer types (a wider signed type
// for mixed signedness), or null when it would not be narrower than limit.
static cg_type* common_narrow_type(cg_type* a, cg_type* b, uint32_t limit) {
  uint32_t sa = type_size(a), sb = type_size(b);
  arith_kind ka = type_arith(a), kb = type_arith(b);
  if (ka == AK_BIT) ka = AK_UNSIGNED;
  if (kb == AK_BIT) kb = AK_UNSIGNED;
  uint32_t size = sa > sb ? sa : sb;
  arith_kind k = sa > sb ? ka : sb > sa ? kb : ka;
  if (sa == sb && ka != kb) k = AK_SIGNED, size = 2 * size;
  else if ((ka == AK_SIGNED && kb == AK_UNSIGNED && sa < sb) || (kb == AK_SIGNED && ka == AK_UNSIGNED && sb < sa))
    k = AK_SIGNED, size = 2 * size;
  if (size == 0) size = 1;
  if (size > 4) size = 4;
  if (size >= limit) return nullptr;
  return type_by_size(size, k);
}

// Two widened values compared: compared in their own common type.
node* compare_conversions(node* n) {
  if (!is_comparison(n->op) || !is_integer(n->left) || !is_integer(n->right)) return nullptr;
  node* a = value_keeping_source(n->left);
  node* b = value_keeping_source(n->right);
  if (!a || !b || size_of(n->left) != size_of(n->right)) return nullptr;
  cg_type* t = common_narrow_type(a->type, b->type, size_of(n->left));
  if (!t) return nullptr;
  n->left = conv(keep_left(n->left), t);
  n->right = conv(keep_left(n->right), t);
  return n;
}

// ---- per operator ----------------------------------------------------------------

node* logical_constant(node* n) {
  bool is_and = n->op == OP_LAND;
  bool warn = !(n->marks & NM_COMPILER_CONST);
  if (is_const(n->left)) {
    if (warn && !simplify_silent) msg_report(MSG_CONST_LOGICAL);
    bool decides = is_and ? n->left->value == 0 : n->left->value != 0;
    if (decides) return decide(n, is_and ? 0 : 1, false);
    return keep(n, n->right);
  }
  if (is_const(n->right)) {
    if (warn && !simplify_silent) msg_report(MSG_CONST_LOGICAL);
    bool decides = is_and ? n->right->value == 0 : n->right->value != 0;
    if (!decides) return keep(n, n->left);
    return decide(n, is_and ? 0 : 1);
  }
  return nullptr;
}

node* invert_comparison(node* n) {
  node* c = n->left;
  if (is_comparison(c->op) && !is_float(c->left)) {
    switch (c->op) {
      case OP_EQ: c->op = OP_NE; break;
      case OP_NE: c->op = OP_EQ; break;
      case OP_LT: c->op = OP_GE; break;
      case OP_GE: c->op = OP_LT; break;
      case OP_LE: c->op = OP_GT; break;
      case OP_GT: c->op = OP_LE; break;
      default: break;
    }
    return keep_left(n);
  }
  if (c->op == OP_NOT && (cls(c->left) == AK_BIT || is_comparison(c->left->op))) return keep_left(keep_left(n));
  if (c->op == OP_LAND || c->op == OP_LOR) {
    c->op = c->op == OP_LAND ? OP_LOR : OP_LAND;
    c->left = tree_make(OP_NOT, c->left, nullptr);
    c->right = tree_make(OP_NOT, c->right, nullptr);
    return keep_left(n);
  }
  return nullptr;
}

// Comparisons against a constant on the right: the ends of the range.
static node* compare_range(node* n) {
  if (!is_const(n->right) || is_const(n->left) || !n->left) return nullptr;
  cg_type* t = n->left->type;
  if (!is_integer(n->left) && cls(n->left) != AK_BIT) return nullptr;
  int64_t v = value_of(n->right, t);
  bool is_unsigned = cls(n->left) != AK_SIGNED;
  int64_t lo = cls(n->left) == AK_BIT ? 0 : type_min(t), hi = cls(n->left) == AK_BIT ? 1 : type_max(t);
  bool same_type = n->right->type && type_equal(n->right->type, t);
  int degenerate = is_unsigned ? MSG_DEGENERATE_UNSIGNED : MSG_DEGENERATE_SIGNED;
  switch (n->op) {
    case OP_LT:
    case OP_GE:
      if (v == lo) {
        if (same_type || !is_unsigned) pend(degenerate);
        return decide(n, n->op == OP_GE);
      }
      if (v == hi) {
        n->op = n->op == OP_GE ? OP_EQ : OP_NE;
        changed();
        return n;
      }
      return nullptr;
    case OP_LE:
    case OP_GT:
      if (v == hi) {
        pend(degenerate);
        return decide(n, n->op == OP_LE);
      }
      if (v == lo) {
        n->op = n->op == OP_LE ? OP_EQ : OP_NE;
        changed();
        return n;
      }
      if (v > lo && v < hi) {   // x > c is x >= c + 1, x <= c is x < c + 1
        n->right->value = fit_value(v + 1, t);
        n->op = n->op == OP_GT ? OP_GE : OP_LT;
        changed();
        return n;
      }
      return nullptr;
    default: return nullptr;
  }
}

// The address of a named object, and the offset added to it (null for none).
// A constant offset may carry the sum's pointer type (&a[3][4] of a 2-D
// array, its two offsets folded into one).
static node* named_base(node* p, node** offset) {
  if (p->op == OP_ADD && p->left && p->left->op == OP_ADDR && p->right && type_is_pointer(p->type) &&
      (!type_is_pointer(p->right->type) || p->right->op == OP_CONST) && !has_effect(p->right)) {
    *offset = p->right;
    return p->left;
  }
  *offset = nullptr;
  return p->op == OP_ADDR ? p : nullptr;
}

// Equality against a constant: ~x == c is x == ~c; a one-bit field against
// a constant it cannot hold is decided, against 1 it is a test against 0;
// (x & b) == b for a single bit b is (x & b) != 0.
static node* equality_rules(node* n) {
  node* l = n->left;
  node* c = n->right;
  if (l->op == OP_COMPL && is_integer(l) && type_equal(l->type, l->left->type)) {
    c->value = fit_value(~(int64_t)c->value, l->type);
    c->type = l->type;
    n->left = keep_left(l);
    return n;
  }
  if (l->op == OP_BITFIELD && l->member && l->member->width == 1 && cls(l) != AK_SIGNED) {
    int64_t v = value_of(c, c->type);
    if (v < 0 || v > 1) {
      pend(MSG_BITFIELD_COMPARE);
      return decide(n, n->op == OP_NE);
    }
    if (v == 1) {
      c->value = 0;
      n->op = n->op == OP_EQ ? OP_NE : OP_EQ;
      changed();
      return n;
    }
    return nullptr;
  }
  // The address of an object the program defines is never null, nor is an
  // address within it: &x == 0 is false, &a[2] != 0 and &a[i] != 0 true (an
  // object placed at an absolute address is left).
  node* offset = nullptr;
  node* base = named_base(l, &offset);
  if (base && base->left && base->left->op == OP_ID && base->left->sym && c->value == 0 &&
      !(base->left->sym->flags & SF_ABSOLUTE))
    return decide(n, n->op == OP_NE);
  if (l->op == OP_AND && is_const(l->right) && is_integer(l)) {
    int64_t b = value_of(l->right, l->type);
    int log = 0;
    if (power_of_two(b, &log) && value_of(c, l->type) == b) {
      c->value = 0;
      n->op = n->op == OP_EQ ? OP_NE : OP_EQ;
      changed();
      return n;
    }
  }
  return nullptr;
}

// A constant offset (or none) that stays inside the named object s, short of
// its end: the address of a byte of it. Objects at absolute addresses and
// those without a size are left.
static bool inside(const cg_symbol* s, const node* offset) {
  if ((s->flags & SF_ABSOLUTE) || !s->type || type_strip(s->type)->kind == TK_FUNCTION) return false;
  uint32_t size = type_size(s->type);
  if (size == 0) return false;
  if (!offset) return true;
  if (!is_const(offset)) return false;
  int64_t v = (int64_t)offset->value;
  return v >= 0 && v < (int64_t)size;
}

// Two addresses within two different named objects, each short of its
// object's end, are never equal: &g == &h + 1 is false, &x != &p true
// (every object the statement names is alive, so none shares its bytes with
// another). An address one past an object's end may equal the next
// object's and is left.
// Two addresses within one named object are equal when their offsets are:
// &a + x == &a + y is x == y, and &a == &a + y is 0 == y, each offset
// widened as the pointer sum widens it, in the pointer's width.
static node* same_base_compare(node* n) {
  if ((n->op != OP_EQ && n->op != OP_NE) || !type_is_pointer(n->left->type) || !type_is_pointer(n->right->type))
    return nullptr;
  node *x = nullptr, *y = nullptr;
  node* a = named_base(n->left, &x);
  node* b = named_base(n->right, &y);
  if (!a || !b || !a->left || !b->left || a->left->op != OP_ID || b->left->op != OP_ID || !a->left->sym ||
      !b->left->sym)
    return nullptr;
  if (a->left->sym != b->left->sym)
    return inside(a->left->sym, x) && inside(b->left->sym, y) ? decide(n, n->op == OP_NE) : nullptr;
  uint32_t width = size_of(n->left);
  if (width == 0 || width > 4 || width != size_of(n->right)) return nullptr;
  if (!x && !y) return decide(n, n->op == OP_EQ);
  cg_type* t = type_by_size(width, AK_UNSIGNED);
  node* l = n->left;
  node* r = n->right;
  if (x) l->right = nullptr;
  if (y) r->right = nullptr;
  n->left = x ? conv(x, t) : conv(const_node(0), t);
  n->right = y ? conv(y, t) : conv(const_node(0), t);
  tree_free(l);
  tree_free(r);
  changed();
  return n;
}

// Two truth values compared, other than two bit variables (which their own
// pattern compares): each as a byte 0 or 1.
static node* truths_compared(node* n) {
  node* a = n->left;
  node* b = n->right;
  if (cls(a) != AK_BIT || cls(b) != AK_BIT || size_of(a) != 0 || size_of(b) != 0 || is_const(a) || is_const(b))
    return nullptr;
  if (a->op == OP_ID && b->op == OP_ID) return nullptr;
  n->left = conv(a, unsigned_of_size(1));
  n->right = conv(b, unsigned_of_size(1));
  changed();
  return n;
}

node* compare_rules(node* n) {
  if (node* r = same_base_compare(n)) return r;
  if (node* r = truths_compared(n)) return r;
  if (is_const(n->left) && !is_const(n->right) && (n->op == OP_GT || n->op == OP_LE || n->op == OP_LT || n->op == OP_GE ||
                                                    n->op == OP_EQ || n->op == OP_NE)) {
    // c < x is x > c, c >= x is x <= c, c == x is x == c (0 == p of every pointer class), and so on.
    node* l = n->left;
    n->left = n->right;
    n->right = l;
    switch (n->op) {
      case OP_LT: n->op = OP_GT; break;
      case OP_GE: n->op = OP_LE; break;
      case OP_GT: n->op = OP_LT; break;
      case OP_LE: n->op = OP_GE; break;
      default: break;
    }
    changed();
    return n;
  }
  if ((n->op == OP_GT || n->op == OP_LE) && !is_const(n->right) && !is_float(n->left)) {
    changed();
    return comparison_swap(n);
  }
  if ((n->op == OP_EQ || n->op == OP_NE) && is_const(n->right)) {
    if (node* r = equality_rules(n)) return r;
  }
  if ((n->op == OP_EQ || n->op == OP_NE) && cls(n->left) == AK_BIT && is_const(n->right)) {
    int32_t v = n->right->value;
    if (v == 0 || v == 1) {
      bool keep_as_is = (n->op == OP_NE) == (v == 0);
      node* l = keep_left(n);
      return keep_as_is ? l : tree_make(OP_NOT, l, nullptr);
    }
    pend(MSG_DEGENERATE_UNSIGNED);
    return decide(n, n->op == OP_NE);
  }
  if (is_float(n->left)) return nullptr;
  return compare_range(n);
}

}  // namespace simp
