// Constant folding and fitting: values cut to the width of their type,
// constant conversions, multiplication by powers of two as shifts, and the
// folding of operators over constants. Folding never executes undefined
// behaviour on the host: every operation is done in 32 or 64 bits with
// explicit wrap-around, the quotient of the smallest value by -1 wraps,
// a quotient by zero is all ones and a remainder by zero the dividend, as
// the run-time routines give them,
// shifts by the width or more give what the target's bit-by-bit shift gives
// (zeros, or copies of the sign), and right shifts of signed values are
// arithmetic.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

using namespace simp;

// ---- widths and fitting ----------------------------------------------------------------

int32_t fit_value(int64_t v, cg_type* t) {
  uint32_t size = type_size(t);
  arith_kind a = type_arith(t);
  if (a == AK_BIT) return (int32_t)(v & 1);
  if (size == 0 || size >= 4 || (a != AK_SIGNED && a != AK_UNSIGNED)) return (int32_t)(uint32_t)(uint64_t)v;
  uint32_t bits = 8 * size;
  uint32_t u = (uint32_t)(uint64_t)v & ((1u << bits) - 1);
  if (a == AK_SIGNED && (u >> (bits - 1))) u |= ~((1u << bits) - 1);
  return (int32_t)u;
}

uint32_t width_mask(const node* n) {
  if (n && n->op == OP_BITFIELD && n->member)
    return n->member->width >= 32 ? 0xFFFFFFFFu : (1u << n->member->width) - 1;
  uint32_t size = size_of(n);
  if (size == 0) return cls(n) == AK_BIT ? 1 : 0;
  if (size >= 4) return 0xFFFFFFFFu;
  return (1u << (8 * size)) - 1;
}

// A constant given the type t, cut to its width; a value that does not fit
// warns 751 unless it may wrap: a cast asks for the narrowing (as the front
// end folds a cast of a literal without a word), unsigned arithmetic wraps.
node* const_fit(cg_type* t, node* c, bool may_wrap) {
  uint32_t size = type_size(t);
  arith_kind a = type_arith(t);
  if (a == AK_BIT) {
    c->value &= 1;
  } else if (size >= 1 && size <= 3 && a != AK_FLOAT && !type_is_pointer(t)) {
    int64_t limit = a == AK_UNSIGNED ? (int64_t)1 << (8 * size) : (int64_t)1 << (8 * size - 1);
    int64_t v = c->value;
    if (!may_wrap && type_strip(t) != base.x && (v > limit - 1 || v < -limit)) warn_now(MSG_ARITH_OVERFLOW);
    c->value = fit_value(v, t);
  }
  c->type = t;
  return c;
}

// Truncation toward zero of a floating value into 32 bits, wrapping beyond.
static int32_t float_to_int(double d, bool is_unsigned) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  double m = std::fmod(d, 4294967296.0);
  if (m < 0) m += 4294967296.0;
  uint32_t u = (uint32_t)m;
  (void)is_unsigned;
  return (int32_t)u;
}

static node* const_convert(node* n) {
  node* c = n->left;
  cg_type* t = n->right->type;
  arith_kind to = type_arith(t);
  const bool is_cast = (n->marks & NM_CAST) != 0;
  n->left = nullptr;
  if (c->source_text == nullptr) {
    c->source_text = n->source_text;
    n->source_text = nullptr;
  }
  c->marks |= n->marks & NM_COMPILER_CONST;
  tree_free(n);
  changed();
  if (c->op == OP_CONST && to == AK_FLOAT) {
    bool wide_unsigned = cls(c) == AK_UNSIGNED && size_of(c) >= 4;
    c->fvalue = wide_unsigned ? (double)(uint32_t)c->value : (double)c->value;
    c->op = OP_FCONST;
    c->value = 0;
    c->type = t;
    return c;
  }
  if (c->op == OP_FCONST && to != AK_FLOAT) {
    c->value = float_to_int(c->fvalue, to == AK_UNSIGNED);
    c->fvalue = 0;
    c->op = OP_CONST;
    c->type = base.l;
    c->value = fit_value(c->value, t);
    c->type = t;
    return c;
  }
  if (c->op == OP_FCONST) {
    c->type = t;
    return c;
  }
  // A value converted to a bit is a truth test, as the parser folds it: 2 gives 1.
  if (to == AK_BIT && cls(c) != AK_BIT) c->value = value_of(c, c->type) != 0;
  return const_fit(t, c, is_cast);
}

node* convert_to(node* tree, cg_type* t) {
  arith_kind want = type_arith(t);
  while (is_conv(tree) && cls(tree) == cls(tree->left) && cls(tree) == want && !type_is_pointer(tree->type) &&
         size_of(tree->left) <= size_of(tree)) {
    node* inner = tree->left;
    tree = keep(tree, inner);
  }
  if (size_of(tree) == type_size(t) && cls(tree) == want && type_is_pointer(tree->type) == type_is_pointer(t))
    return tree;
  if (tree->op == OP_CONST && want != AK_FLOAT) return const_fit(t, tree);
  return tree_make(OP_CONV, tree, type_node(t));
}

// ---- multiplication by powers of two ----------------------------------------------------------------

node* mul_to_shift(node* n) {
  if (!n || !is_const(n->right) || is_float(n)) return n;
  cg_type* t = is_assignment(n->op) ? n->left->type : n->type;
  int64_t v = value_of(n->right, t);
  uint32_t size = type_size(t);
  uint32_t bits = size >= 4 ? 32 : 8 * size;
  int log = 0;
  bool is_sign_bit = bits > 0 && (uint32_t)v == (1u << (bits - 1)) && fit_value(v, t) == (int32_t)v;
  if (is_sign_bit) log = (int)bits - 1;
  else if (!power_of_two(v, &log)) return n;
  bool is_unsigned = type_arith(t) == AK_UNSIGNED;
  bool is_x = type_strip(t) == base.x;
  switch (n->op) {
    case OP_MUL:
    case OP_ASMUL: {
      bool narrow = size == 1 || (size == 2 && is_conv(n->left) && size_of(n->left->left) == 1);
      if (narrow && v != 256 && v != 65536) return n;
      n->op = n->op == OP_MUL ? OP_SHL : OP_ASSHL;
      break;
    }
    case OP_MOD:
    case OP_ASMOD:
      // x % 2^k is x & (2^k - 1) only for values that cannot be negative.
      if (!is_unsigned || is_sign_bit) return n;
      n->op = n->op == OP_MOD ? OP_AND : OP_ASAND;
      n->right->value = fit_value(v - 1, t);
      n->right->type = t;
      changed();
      return n;
    case OP_DIV:
      if (!(is_unsigned || is_x) || (is_sign_bit && !is_unsigned)) return n;
      n->op = OP_SHR;
      break;
    case OP_ASDIV:
      if (!is_unsigned) return n;
      n->op = OP_ASSHR;
      break;
    default: return n;
  }
  n->right->value = log;
  n->right->type = type_by_size(1, is_unsigned ? AK_UNSIGNED : AK_SIGNED);
  changed();
  return n;
}

namespace simp {

// ---- folding ----------------------------------------------------------------

namespace {
// Shifts as the target does them: bit by bit, so a count of the width or
// more leaves zeros (or copies of the sign for a signed right shift).
int32_t shift_left(int32_t a, uint32_t count) { return count >= 32 ? 0 : (int32_t)((uint32_t)a << count); }
int32_t shift_right_signed(int32_t a, uint32_t count) {
  if (count >= 32) return a < 0 ? -1 : 0;
  return a < 0 ? (int32_t)~(~(uint32_t)a >> count) : (int32_t)((uint32_t)a >> count);
}
uint32_t shift_count(const node* c) {
  // A count is read in its own type; a negative count is as wide as any.
  if (cls(c) == AK_SIGNED && c->value < 0) return 0xFFFFFFFFu;
  return (uint32_t)c->value;
}

bool fold_unsigned(int op, uint32_t a, uint32_t b, node* n, int32_t* out) {
  switch (op) {
    case OP_MOD: *out = b ? (int32_t)(a % b) : (int32_t)a; return true;
    case OP_DIV: *out = b ? (int32_t)(a / b) : -1; return true;   // all ones, as the routines give
    case OP_LT: *out = a < b; return true;
    case OP_LE: *out = a <= b; return true;
    case OP_GT: *out = a > b; return true;
    case OP_GE: *out = a >= b; return true;
    case OP_SHR: {
      uint32_t count = shift_count(n->right);
      uint32_t size = size_of(n->left);
      uint32_t bits = size >= 4 || size == 0 ? 32 : 8 * size;
      uint32_t cut = bits >= 32 ? a : a & ((1u << bits) - 1);
      bool top = (cut >> (bits - 1)) & 1;
      if (cls(n) == AK_SIGNED && count != 0 && top) {
        int32_t extended = fit_value((int64_t)cut | (bits < 32 ? ~(((int64_t)1 << bits) - 1) : 0), n->type);
        *out = shift_right_signed(extended, count);
      } else {
        *out = count >= 32 ? 0 : (int32_t)(cut >> count);
      }
      return true;
    }
    default: return false;
  }
}

bool fold_signed(int op, int32_t a, int32_t b, node* n, int32_t* out) {
  uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
  switch (op) {
    case OP_NOT: *out = a == 0; return true;
    case OP_NE: *out = a != b; return true;
    case OP_EQ: *out = a == b; return true;
    case OP_LT: *out = a < b; return true;
    case OP_LE: *out = a <= b; return true;
    case OP_GT: *out = a > b; return true;
    case OP_GE: *out = a >= b; return true;
    case OP_MOD: *out = b == 0 ? a : (b == -1 ? 0 : a % b); return true;
    case OP_DIV: *out = b == 0 ? -1 : (b == -1 ? (int32_t)(0u - ua) : a / b); return true;
    case OP_AND: *out = a & b; return true;
    case OP_OR: *out = a | b; return true;
    case OP_XOR: *out = a ^ b; return true;
    case OP_LAND: *out = a && b; return true;
    case OP_LOR: *out = a || b; return true;
    case OP_MUL: *out = (int32_t)(ua * ub); return true;
    case OP_ADD: *out = (int32_t)(ua + ub); return true;
    case OP_SUB: *out = (int32_t)(ua - ub); return true;
    case OP_SHL: *out = shift_left(a, shift_count(n->right)); return true;
    case OP_SHR: *out = shift_right_signed(a, shift_count(n->right)); return true;
    case OP_NEG: *out = (int32_t)(0u - ua); return true;
    case OP_COMPL: *out = ~a; return true;
    default: return false;
  }
}

bool fold_float(int op, double a, double b, node* n, bool* is_int, int32_t* iv, double* fv) {
  *is_int = is_comparison(op);
  switch (op) {
    case OP_NE: *iv = a != b; return true;
    case OP_EQ: *iv = a == b; return true;
    case OP_LT: *iv = a < b; return true;
    case OP_LE: *iv = a <= b; return true;
    case OP_GT: *iv = a > b; return true;
    case OP_GE: *iv = a >= b; return true;
    case OP_MUL: *fv = a * b; return true;
    case OP_ADD: *fv = a + b; return true;
    case OP_SUB: *fv = a - b; return true;
    case OP_DIV:
      if (b == 0) return false;   // left to the routine: an infinity or NaN has no constant form
      *fv = a / b;
      return true;
    case OP_NEG: *fv = -a; return true;
    default: (void)n; return false;
  }
}

bool divides_by_zero(const node* n) {
  if (n->op != OP_DIV && n->op != OP_MOD) return false;
  return (is_const(n->right) && n->right->value == 0) || (is_fconst(n->right) && n->right->fvalue == 0.0);
}

// The result: the left constant, typed by the rules of pointer arithmetic,
// else fitted to the node's type.
node* fold_result(node* n, int32_t v, double fv, bool is_int) {
  node* c = n->left;
  n->left = nullptr;
  bool left_pointer = type_is_pointer(c->type);
  bool right_pointer = op_is_binary(n->op) && n->right && type_is_pointer(n->right->type);
  cg_type* pointer_type = right_pointer && !left_pointer ? n->right->type : nullptr;
  c->op = is_int ? OP_CONST : OP_FCONST;
  c->value = is_int ? v : 0;
  c->fvalue = is_int ? 0 : fv;
  c->marks |= n->marks & NM_COMPILER_CONST;
  if (!c->source_text) {
    c->source_text = n->source_text;
    n->source_text = nullptr;
  }
  cg_type* t = n->type;
  bool binary = op_is_binary(n->op);
  // Sums, differences, products and negations of unsigned values wrap by the
  // rules of C: no overflow to warn of (the normalisation writes a - b as
  // a + -b, so 5u - 1 is folded as 5 + 65535).
  bool wraps = type_arith(t) == AK_UNSIGNED &&
               (n->op == OP_ADD || n->op == OP_SUB || n->op == OP_MUL || n->op == OP_NEG);
  tree_free(n);
  changed();
  if (pointer_type) {
    c->type = pointer_type;
  } else if (left_pointer && binary) {
  } else if (is_int) {
    const_fit(t, c, wraps);
  } else {
    c->type = t;
  }
  return c;
}
}  // namespace

node* fold_node(node* n) {
  if (n->op == OP_CONV) return is_num(n->left) && n->right ? const_convert(n) : n;
  bool unary = op_is_unary(n->op);
  if (!(unary ? is_num(n->left) : op_is_binary(n->op) && is_num(n->left) && is_num(n->right))) return n;
  if (!unary && n->left->op != n->right->op && !(op_flags(n->op) & OPF_SHIFT)) return n;
  if (is_comparison(n->op) && !(n->marks & NM_COMPILER_CONST)) pend(MSG_CONST_RELATIONAL);
  if (divides_by_zero(n) && !current_lowering().is_relowering) msg_report(MSG_DIVIDE_BY_ZERO_ERROR);
  if (n->left->op == OP_FCONST) {
    bool is_int = false;
    int32_t iv = 0;
    double fv = 0;
    double b = unary ? 0 : n->right->fvalue;
    if (!fold_float(n->op, n->left->fvalue, b, n, &is_int, &iv, &fv)) return n;
    return fold_result(n, iv, fv, is_int);
  }
  int32_t a = n->left->value, b = unary ? 0 : n->right->value, v = 0;
  bool done = cls(n->left) == AK_UNSIGNED && fold_unsigned(n->op, (uint32_t)a, (uint32_t)b, n, &v);
  if (!done && !fold_signed(n->op, a, b, n, &v)) return n;
  return fold_result(n, v, 0, true);
}

// p + -y and p - y differ for a pointer p and an unsigned y narrower than
// it: y is zero-extended, so -y is 2^8 - y and not the negative offset
// (an index into a whole object is narrowed so, tree_make.cpp).
static bool negation_moves(const node* n, const node* y) {
  return !(type_is_pointer(n->type) && cls(y) == AK_UNSIGNED && size_of(y) < size_of(n));
}

// Folding callback: a few sign rewrites, then constants.
node* fold_constants(void*, node* n, bool, bool, bool) {
  if (n->op == OP_ADD && n->right && n->right->op == OP_NEG && !type_is_pointer(n->right->type) &&
      negation_moves(n, n->right)) {
    n->op = OP_SUB;
    n->right = keep_left(n->right);
  } else if (n->op == OP_ADD && n->left && n->left->op == OP_NEG && !type_is_pointer(n->type)) {
    node* y = keep_left(n->left);
    n->left = n->right;
    n->right = y;
    n->op = OP_SUB;
  }
  return fold_node(n);
}

// ---- normalisation before the rounds ----------------------------------------------------------------

node* simplify_prepare(void*, node* n, bool, bool, bool) {
  if ((op_flags(n->op) & OPF_SHIFT) && n->right && size_of(n->right) != 1) {
    cg_type* t = type_by_size(1, cls(n->right) == AK_SIGNED ? AK_SIGNED : AK_UNSIGNED);
    if (is_const(n->right)) {   // a count that does not fit a byte is as wide as any
      int64_t v = value_of(n->right, n->right->type);
      if (v > type_max(t)) n->right->value = (int32_t)type_max(t);
      if (v < type_min(t)) n->right->value = (int32_t)type_min(t);
      n->right->type = t;
    } else {
      n->right = conv(n->right, t);   // the compiler's own narrowing: no shorter-type warning
      if (n->right->op == OP_CONV) n->right->marks |= NM_COMPILER_CONST;
    }
  }
  if (n->op == OP_SUB && n->right && !type_is_pointer(n->right->type) && !is_float(n) && negation_moves(n, n->right)) {
    n->op = OP_ADD;
    n->right = tree_make(OP_NEG, n->right, nullptr);
  }
  if (n->op == OP_NEG && n->left && n->left->op == OP_NEG) return keep_left(keep_left(n));
  if (n->op == OP_NEG && is_fconst(n->left)) {
    n->left->fvalue = -n->left->fvalue;
    return keep_left(n);
  }
  bool id_target = n->left && n->left->op == OP_ID && !(type_quals(n->left->type) & Q_VOLATILE);
  if (n->op == OP_ASXOR && id_target && is_const(n->right) && n->right->value == 0) return keep_left(n);
  if ((n->op == OP_ASAND || n->op == OP_ASOR || n->op == OP_ASXOR) && id_target && tree_equal(n->left, n->right)) {
    if (n->op != OP_ASXOR) return keep_left(n);
    n->op = OP_ASSIGN;
    tree_free(n->right);
    n->right = const_node(0);
    n->right->type = n->left->type;
  }
  if ((n->op == OP_ASAND || n->op == OP_ASOR || n->op == OP_ASXOR) && n->left && n->left->op == OP_BITFIELD &&
      is_const(n->right) && ((uint32_t)n->right->value & ~width_mask(n->left))) {
    n->right->value &= (int32_t)width_mask(n->left);
    pend(MSG_CONST_TO_BITFIELD);
  }
  return n;
}

}  // namespace simp
