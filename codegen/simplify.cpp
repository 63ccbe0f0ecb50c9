// The tree simplifier. Before code is selected every expression is brought
// to a canonical, smaller form: constants are folded in the width of their
// type, conversions are pushed down or removed, comparisons that cannot
// match are decided, sums are re-collected, and products and quotients by
// powers of two become shifts.
//
// Folding never executes undefined behaviour on the host: every operation is
// done in 32 or 64 bits with explicit wrap-around, the quotient of the
// smallest value by -1 wraps, shifts by the width or more give what the
// target's bit-by-bit shift gives (zeros, or copies of the sign), and right
// shifts of signed values are arithmetic.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lower.h"
#include "msg.h"
#include "msg_numbers.h"
#include "options.h"
#include "xalloc.h"

bool simplify_silent = false;

namespace {
int pending_warning = 0;     // one warning reported at the end of simplify_expression
long pending_argument = 0;   // its argument, where its text takes one

int warning_threshold() {
  int level = msg_set_warn_level(0);
  msg_set_warn_level(level);
  return level;
}

void pend(int number, long argument = 0) {
  if ((number == MSG_CONST_TO_BITFIELD || number == MSG_CONST_RELATIONAL) && warning_threshold() >= 0) return;
  if (number == MSG_BITFIELD_ASSIGN_TRUNCATED && warning_threshold() > 0) return;
  pending_warning = number;
  pending_argument = argument;
}

void warn_now(int number) {
  if (!simplify_silent) msg_report(number);
}

void changed() { tree_changed = true; }

// ---- node helpers ----------------------------------------------------------------

bool is_const(const node* n) { return n && n->op == OP_CONST; }
bool is_fconst(const node* n) { return n && n->op == OP_FCONST; }
bool is_num(const node* n) { return is_const(n) || is_fconst(n); }
arith_kind cls(const node* n) { return n ? type_arith(n->type) : AK_VOID; }
uint32_t size_of(const node* n) { return n ? type_size(n->type) : 0; }
bool is_float(const node* n) { return cls(n) == AK_FLOAT; }
bool is_integer(const node* n) {
  return n && !type_is_pointer(n->type) && (cls(n) == AK_SIGNED || cls(n) == AK_UNSIGNED);
}
bool is_conv(const node* n) { return n && n->op == OP_CONV && n->left && n->right; }
bool is_comparison(int op) {
  uint32_t f = op_flags(op);
  return (f & OPF_TRUTH) && !(f & (OPF_CONST_LEAF | OPF_OTHER_TYPE));
}
bool is_assignment(int op) { return (op_flags(op) & 0xC00C) == 0x8008; }
bool has_effect(const node* n) { return tree_has_side_effects(n); }

// The value of a constant as its type reads it (unsigned 4-byte values above 2^31 stay positive).
int64_t value_of(const node* c, cg_type* t) {
  if (type_arith(t) == AK_UNSIGNED && type_size(t) >= 4) return (int64_t)(uint32_t)c->value;
  return c->value;
}

int64_t type_min(cg_type* t) {
  uint32_t s = type_size(t);
  if (type_arith(t) != AK_SIGNED || s == 0) return 0;
  return s >= 4 ? INT32_MIN : -((int64_t)1 << (8 * s - 1));
}

int64_t type_max(cg_type* t) {
  uint32_t s = type_size(t);
  if (s == 0) return 1;
  if (s >= 4) return type_arith(t) == AK_SIGNED ? INT32_MAX : (int64_t)UINT32_MAX;
  return type_arith(t) == AK_SIGNED ? ((int64_t)1 << (8 * s - 1)) - 1 : ((int64_t)1 << (8 * s)) - 1;
}

// The node without the given child: the child stands in its place, keeping
// the node's source text.
node* keep(node* n, node* child) {
  if (n->left == child) n->left = nullptr;
  else if (n->right == child) n->right = nullptr;
  if (!child->source_text) {
    child->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return child;
}

node* keep_left(node* n) { return keep(n, n->left); }

// A constant of the node's type in place of the node; side effects of the
// node's operands are kept in front of it.
node* decide(node* n, int32_t value, bool keep_effects = true) {
  node* c = const_node(value);
  c->type = n->type;
  c->marks |= NM_COMPILER_CONST;
  if (keep_effects && has_effect(n)) {
    node* effects = nullptr;
    node* parts[2] = {n->left, op_is_binary(n->op) ? n->right : nullptr};
    n->left = n->right = nullptr;
    for (node* p : parts) {
      if (p && has_effect(p)) effects = effects ? tree_make(OP_SEQ, effects, p) : p;
      else tree_free(p);
    }
    tree_free(n);
    node* seq = tree_make(OP_SEQ, effects, c);
    seq->marks |= NM_COMPILER_CONST;
    return seq;
  }
  if (n->source_text) {
    c->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return c;
}

node* conv(node* tree, cg_type* t) { return convert_to(tree, t); }

bool power_of_two(int64_t v, int* log) {
  if (v <= 0 || (v & (v - 1))) return false;
  int k = 0;
  while (((int64_t)1 << k) != v) k++;
  *log = k;
  return true;
}
}  // namespace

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

node* const_fit(cg_type* t, node* c) {
  uint32_t size = type_size(t);
  arith_kind a = type_arith(t);
  if (a == AK_BIT) {
    c->value &= 1;
  } else if (size >= 1 && size <= 3 && a != AK_FLOAT && !type_is_pointer(t)) {
    int64_t limit = a == AK_UNSIGNED ? (int64_t)1 << (8 * size) : (int64_t)1 << (8 * size - 1);
    int64_t v = c->value;
    if (type_strip(t) != base.x && (v > limit - 1 || v < -limit)) warn_now(MSG_ARITH_OVERFLOW);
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

node* const_convert(node* n) {
  node* c = n->left;
  cg_type* t = n->right->type;
  arith_kind to = type_arith(t);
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
  return const_fit(t, c);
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
    case OP_DIV: *out = b ? (int32_t)(a / b) : (int32_t)a; return true;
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
    case OP_DIV: *out = b == 0 ? a : (b == -1 ? (int32_t)(0u - ua) : a / b); return true;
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
    case OP_DIV: *fv = b == 0 ? a : a / b; return true;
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
  tree_free(n);
  changed();
  if (pointer_type) {
    c->type = pointer_type;
  } else if (left_pointer && binary) {
  } else if (is_int) {
    const_fit(t, c);
  } else {
    c->type = t;
  }
  return c;
}
}  // namespace

static node* fold_node(node* n) {
  if (n->op == OP_CONV) return is_num(n->left) && n->right ? const_convert(n) : n;
  bool unary = op_is_unary(n->op);
  if (!(unary ? is_num(n->left) : op_is_binary(n->op) && is_num(n->left) && is_num(n->right))) return n;
  if (!unary && n->left->op != n->right->op && !(op_flags(n->op) & OPF_SHIFT)) return n;
  if (is_comparison(n->op) && !(n->marks & NM_COMPILER_CONST)) pend(MSG_CONST_RELATIONAL);
  if (divides_by_zero(n) && !lc.is_relowering) msg_report(MSG_DIVIDE_BY_ZERO_ERROR);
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

// Folding callback: a few sign rewrites, then constants.
static node* fold_constants(void*, node* n, bool, bool, bool) {
  if (n->op == OP_ADD && n->right && n->right->op == OP_NEG && !type_is_pointer(n->right->type)) {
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

static node* simplify_prepare(void*, node* n, bool, bool, bool) {
  if ((op_flags(n->op) & OPF_SHIFT) && n->right && size_of(n->right) != 1) {
    cg_type* t = type_by_size(1, cls(n->right) == AK_SIGNED ? AK_SIGNED : AK_UNSIGNED);
    if (is_const(n->right)) {   // a count that does not fit a byte is as wide as any
      int64_t v = value_of(n->right, n->right->type);
      if (v > type_max(t)) n->right->value = (int32_t)type_max(t);
      if (v < type_min(t)) n->right->value = (int32_t)type_min(t);
      n->right->type = t;
    } else {
      n->right = conv(n->right, t);
    }
  }
  if (n->op == OP_SUB && n->right && !type_is_pointer(n->right->type) && !is_float(n)) {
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

// ---- the rewrite rules ----------------------------------------------------------------

namespace {
// *U of a constant: an object placed at that address.
node* absolute_object(node* n) {
  char name[32];
  snprintf(name, sizeof name, "sp_%8.8lX", (unsigned long)(uint32_t)n->left->value);
  cg_symbol* s = sym_find(name);
  if (!s) {
    s = sym_new_unlinked(name);
    s->kind = 'F';
    s->storage = SC_EXTERN;
    s->flags |= SF_ABSOLUTE | SF_MADE | SF_HIDDEN;
    s->abs_addr = (uint32_t)n->left->value;
    s->type = n->type;
    sym_link(s);
  }
  node* id = id_node(s);
  id->type = n->type;
  if (n->source_text) {
    id->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return id;
}

bool hoistable(int op) {
  switch (op) {
    case OP_COLON:
    case OP_SEQ:
    case OP_SEQ_CALL:
    case OP_COMMA:
    case OP_ABS:
    case OP_CALLARGS:
    case OP_CALLZAP: return false;
    default: return true;
  }
}

// (s ; v) op r becomes s ; (v op r); l op (s ; v) becomes s ; (l op v).
node* hoist_sequence(node* n) {
  if (op_is_leaf(n->op) || !hoistable(n->op)) return nullptr;
  if (n->left && n->left->op == OP_SEQ) {
    node* seq = n->left;
    n->left = seq->right;
    seq->right = n;
    seq->type = n->type;
    changed();
    return seq;
  }
  if (op_is_binary(n->op) && !(op_flags(n->op) & OPF_LEFT_FIRST) && n->right && n->right->op == OP_SEQ &&
      n->op != OP_CALL) {
    node* seq = n->right;
    n->right = seq->right;
    seq->right = n;
    seq->type = n->type;
    changed();
    return seq;
  }
  return nullptr;
}

bool same_kind(const node* a, const node* b) {
  return size_of(a) == size_of(b) && cls(a) == cls(b) && type_is_pointer(a->type) == type_is_pointer(b->type);
}

// Canonical order of commutative operators, and constants gathered in
// associative chains of one integer type.
node* reorder(node* n) {
  if (!(op_flags(n->op) & OPF_COMMUTATIVE) || !n->left || !n->right) return nullptr;
  if (size_of(n->left) == size_of(n->right) && !type_is_pointer(n->left->type) &&
      (type_is_pointer(n->right->type) || addressing_kind(n->right) > addressing_kind(n->left)) &&
      !is_const(n->right)) {
    node* l = n->left;
    n->left = n->right;
    n->right = l;
    changed();
  }
  if (!(op_flags(n->op) & OPF_ASSOCIATIVE) || is_float(n)) return nullptr;
  node* in = n->left;
  if (in->op == n->op && same_kind(in, n) && is_const(in->right) && is_const(n->right)) {
    // (x op y) op z with constants y and z: x op (y op z)
    node* x = in->left;
    in->left = in->right;
    in->right = n->right;
    in->type = n->type;
    n->left = x;
    n->right = fold_node(in);
    changed();
  }
  return nullptr;
}

node* shift_too_wide(node* n) {
  if ((n->op != OP_SHL && n->op != OP_SHR) || !is_const(n->right)) return nullptr;
  uint32_t size = size_of(n);
  if (size < 2) return nullptr;
  uint32_t bits = size >= 4 ? 32 : 8 * size;
  int64_t count = value_of(n->right, n->right->type);
  if (count >= 0 && count < bits) return nullptr;
  if (!simplify_silent) pend(MSG_UNDEFINED_SHIFT, (long)count);
  // What the target's shift gives: zeros, or copies of the sign bit.
  if (n->op == OP_SHR && cls(n) == AK_SIGNED) {
    n->right->value = (int32_t)bits - 1;
    changed();
    return n;
  }
  return decide(n, 0);
}

bool narrower_conv(const node* c, const node* n) {
  return is_conv(c) && size_of(c->left) > 0 && size_of(c->left) < size_of(n) && !is_float(c->left) && !is_float(c) &&
         !type_is_pointer(c->left->type);
}

// (T)a op (T)b becomes (T)((W)a op (W)b) when that cannot change the value.
node* narrow(node* n) {
  if (!(op_flags(n->op) & OPF_NARROWABLE) || is_float(n) || is_assignment(n->op)) return nullptr;
  if (n->op == OP_NOT || !narrower_conv(n->left, n)) return nullptr;
  bool shift = op_flags(n->op) & OPF_SHIFT;
  node* a = n->left->left;
  cg_type* w = a->type;
  if (!shift) {
    if (!narrower_conv(n->right, n)) return nullptr;
    node* b = n->right->left;
    if (cls(a) != cls(b)) return nullptr;
    if (size_of(b) > size_of(a)) w = b->type;
  }
  if ((n->op == OP_DIV || n->op == OP_MOD) && type_arith(w) != AK_UNSIGNED) return nullptr;
  if (cls(n->left) != cls(a) && type_arith(w) != AK_UNSIGNED) return nullptr;
  cg_type* t = n->type;
  n->left = conv(keep_left(n->left), w);
  if (!shift) n->right = conv(keep_left(n->right), w);
  n->type = w;
  changed();
  return conv(n, t);
}

bool same_int_size_conv(const node* c) {
  return is_conv(c) && size_of(c) == size_of(c->left) && is_integer(c) && is_integer(c->left);
}

node* drop_same_size(node* n) {
  if (!(op_flags(n->op) & OPF_LOW_BITS)) return nullptr;
  bool any = false;
  if (!is_assignment(n->op) && same_int_size_conv(n->left) && is_integer(n)) {
    n->left = keep_left(n->left);
    any = true;
  }
  if (op_is_binary(n->op) && same_int_size_conv(n->right) && is_integer(n)) {
    n->right = keep_left(n->right);
    any = true;
  }
  return any ? n : nullptr;
}

node* shifts_in_row(node* n) {
  if ((n->op != OP_SHL && n->op != OP_SHR) || n->left->op != n->op || !is_const(n->right) ||
      !is_const(n->left->right) || !same_kind(n, n->left))
    return nullptr;
  int64_t a = value_of(n->right, n->right->type), b = value_of(n->left->right, n->left->right->type);
  if (a < 0 || b < 0) return nullptr;
  n->right->value = (int32_t)(a + b > 255 ? 255 : a + b);
  n->left = keep_left(n->left);
  return n;
}

// The operand of a widening conversion that keeps its value.
node* value_keeping_source(const node* c) {
  if (!is_conv(c) || is_float(c) || type_is_pointer(c->type) || type_is_pointer(c->left->type)) return nullptr;
  const node* a = c->left;
  if (size_of(a) == 0 || size_of(a) >= size_of(c) || is_float(a)) return nullptr;
  if (cls(a) == AK_UNSIGNED || cls(a) == AK_BIT || (cls(a) == AK_SIGNED && cls(c) == AK_SIGNED)) return c->left;
  return nullptr;
}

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
  int64_t step = value_of(p->right, p->right->type);
  p->op = p->op == OP_INC ? OP_ASADD : OP_ASSUB;
  n->right->value = fit_value(p->op == OP_ASADD ? r + step : r - step, t);
  n->right->type = t;
  changed();
  return n;
}

// ---- narrower operations ----------------------------------------------------------------

// A constant given a type without the overflow warning: the value is cut to
// the type's width on purpose.
node* quiet_conv(node* tree, cg_type* t) {
  if (is_const(tree)) {
    tree->value = fit_value(value_of(tree, tree->type), t);
    tree->type = t;
    return tree;
  }
  return conv(tree, t);
}

uint32_t mask_of_size(uint32_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

cg_type* unsigned_of_size(uint32_t size) { return type_by_size(size, AK_UNSIGNED); }

// The unsigned value u that v hides: v is a widening conversion of u (u
// unsigned and narrower), or an operation with a constant right operand
// over such a value that keeps the result within u's range (so the bits
// above u's width are zero).
const node* hidden_unsigned(const node* v) {
  for (int depth = 0; v && depth < 64; depth++) {
    if (!is_integer(v)) return nullptr;
    if (is_conv(v)) {
      const node* u = v->left;
      if (cls(u) != AK_UNSIGNED || type_is_pointer(u->type) || size_of(u) == 0 || size_of(u) >= size_of(v))
        return nullptr;
      return u;
    }
    if (!(op_flags(v->op) & OPF_NARROWABLE) || !op_is_binary(v->op) || !is_const(v->right) || !v->left ||
        size_of(v->left) != size_of(v) || cls(v->left) != cls(v))
      return nullptr;
    const node* u = hidden_unsigned(v->left);
    if (!u) return nullptr;
    int64_t k = value_of(v->right, v->right->type);
    switch (v->op) {
      case OP_AND:
      case OP_MOD: return u;
      case OP_SHR:
        return k >= 0 ? u : nullptr;
      case OP_DIV: return k > 0 ? u : nullptr;
      case OP_OR:
      case OP_XOR: return k >= 0 && k <= (int64_t)mask_of_size(size_of(u)) ? u : nullptr;
      default: return nullptr;
    }
  }
  return nullptr;
}

// The operation done in type u and the result widened back to the node's type.
node* operate_in(node* n, cg_type* u, bool convert_right) {
  cg_type* t = n->type;
  n->left = quiet_conv(n->left, u);
  if (convert_right) n->right = quiet_conv(n->right, u);
  n->type = u;
  changed();
  return conv(n, t);
}

// "&" over values whose high bits cannot matter is done in the narrower type.
node* narrow_and(node* n) {
  if (n->op != OP_AND || !is_integer(n) || !is_integer(n->left) || !is_integer(n->right)) return nullptr;
  if (size_of(n->left) != size_of(n) || size_of(n->right) != size_of(n)) return nullptr;
  if (const node* u = hidden_unsigned(n->left)) return operate_in(n, u->type, true);
  if (!is_const(n->right) || !is_conv(n->left)) return nullptr;
  node* w = n->left->left;
  int64_t c = value_of(n->right, n->right->type);
  if (is_integer(w) && size_of(w) > 0 && size_of(w) < size_of(n) && c >= type_min(w->type) && c <= type_max(w->type))
    return operate_in(n, w->type, true);
  // (T)(y >> k) & c, where c clears the k high bits: ((T)y >> k) & c.
  uint32_t bits = size_of(n) >= 4 ? 32 : 8 * size_of(n);
  if (w->op == OP_SHR && is_const(w->right) && is_integer(w->left) && size_of(w->left) < size_of(n) &&
      size_of(w) == size_of(w->left)) {
    int64_t k = value_of(w->right, w->right->type);
    if (k >= 0 && k < bits && c >= 0 && c < ((int64_t)1 << (bits - k))) {
      node* cv = n->left;
      node* y = w->left;
      w->left = nullptr;
      node* shifted = tree_make(OP_SHR, conv(y, n->type), w->right);
      w->right = nullptr;
      shifted->type = n->type;
      cv->left = nullptr;
      tree_free(cv);
      tree_free(w);
      n->left = shifted;
      changed();
      return n;
    }
  }
  return nullptr;
}

// An operation whose left operand hides a narrower unsigned value, with a
// right operand that fits it, is done in the narrower type.
node* narrow_hidden(node* n) {
  if (!(op_flags(n->op) & OPF_NARROWABLE) || !op_is_binary(n->op) || n->op == OP_AND || !is_integer(n) ||
      is_assignment(n->op) || is_comparison(n->op) || size_of(n->left) != size_of(n))
    return nullptr;
  const node* u = hidden_unsigned(n->left);
  if (!u) return nullptr;
  uint32_t usize = size_of(u);
  bool shift = op_flags(n->op) & OPF_SHIFT;
  if (shift) {
    if (!is_const(n->right)) return nullptr;
    int64_t k = value_of(n->right, n->right->type);
    if (k < 0 || k >= (int64_t)(usize >= 4 ? 32 : 8 * usize)) return nullptr;
    return operate_in(n, u->type, false);
  }
  if (is_const(n->right)) {
    int64_t c = value_of(n->right, n->right->type);
    if (c < 0 || c > (int64_t)mask_of_size(usize)) return nullptr;
    if (c == 0 && (n->op == OP_DIV || n->op == OP_MOD)) return nullptr;
    return operate_in(n, u->type, true);
  }
  if (size_of(n->right) != size_of(n)) return nullptr;
  const node* v = hidden_unsigned(n->right);
  if (!v || size_of(v) > usize) return nullptr;
  return operate_in(n, u->type, true);
}

// ---- more comparisons ----------------------------------------------------------------

bool is_zero_number(const node* n) { return (is_fconst(n) && n->fvalue == 0) || (is_const(n) && n->value == 0); }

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
bool float_survives(double k, uint32_t size) {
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
cg_type* common_narrow_type(cg_type* a, cg_type* b, uint32_t limit) {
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

// ---- sums ----------------------------------------------------------------

struct term {
  node* tree;          // the term, or null for a constant
  int64_t coefficient;
};

bool collectable(const node* n, const node* root) { return n && is_integer(n) && same_kind(n, root); }

void flatten(node* n, int64_t coefficient, const node* root, vec* terms, int depth) {
  if (depth < 64 && collectable(n, root)) {
    switch (n->op) {
      case OP_ADD:
        flatten(n->left, coefficient, root, terms, depth + 1);
        flatten(n->right, coefficient, root, terms, depth + 1);
        return;
      case OP_SUB:
        flatten(n->left, coefficient, root, terms, depth + 1);
        flatten(n->right, -coefficient, root, terms, depth + 1);
        return;
      case OP_NEG: flatten(n->left, -coefficient, root, terms, depth + 1); return;
      case OP_MUL:
        if (is_const(n->right)) {
          flatten(n->left, coefficient * (int64_t)n->right->value, root, terms, depth + 1);
          return;
        }
        break;
      case OP_SHL:
        if (is_const(n->right) && n->right->value >= 0 && n->right->value < 32) {
          flatten(n->left, coefficient * ((int64_t)1 << n->right->value), root, terms, depth + 1);
          return;
        }
        break;
      case OP_CONST: {
        term* t = xnew<term>();
        t->tree = nullptr;
        t->coefficient = (int64_t)(int32_t)(uint32_t)(uint64_t)(coefficient * (int64_t)n->value);
        vec_push(terms, t);
        return;
      }
      default: break;
    }
  }
  term* t = xnew<term>();
  t->tree = n;
  t->coefficient = (int64_t)(int32_t)(uint32_t)(uint64_t)coefficient;
  vec_push(terms, t);
}

// Merges equal terms and constants; returns how many terms went away.
uint32_t merge_terms(vec* terms, cg_type* type) {
  uint32_t gone = 0;
  term* constant = nullptr;
  for (uint32_t i = 0; i < vec_size(terms); i++) {
    term* t = static_cast<term*>(vec_get(terms, i));
    if (!t->tree) {
      if (constant) {
        constant->coefficient = fit_value(constant->coefficient + t->coefficient, type);
        t->coefficient = 0;
        gone++;
      } else {
        constant = t;
      }
      continue;
    }
    if (t->coefficient == 0 || has_effect(t->tree)) continue;
    for (uint32_t k = i + 1; k < vec_size(terms); k++) {
      term* u = static_cast<term*>(vec_get(terms, k));
      if (u->tree && u->coefficient && tree_equal(t->tree, u->tree)) {
        t->coefficient = fit_value(t->coefficient + u->coefficient, type);
        u->coefficient = 0;
        gone++;
      }
    }
  }
  for (uint32_t i = 0; i < vec_size(terms); i++) {
    term* t = static_cast<term*>(vec_get(terms, i));
    if (t->tree && fit_value(t->coefficient, type) == 0 && !has_effect(t->tree)) gone++;
  }
  return gone;
}

node* build_term(term* t, cg_type* type) {
  node* tree = tree_copy(t->tree);
  int32_t k = fit_value(t->coefficient, type);
  if (k == 1) return tree;
  if (k == -1 && type_arith(type) != AK_UNSIGNED) {
    node* neg = tree_make(OP_NEG, tree, nullptr);
    neg->type = type;
    return neg;
  }
  node* c = const_node(k);
  c->type = type;
  node* m = tree_make(OP_MUL, tree, c);
  m->type = type;
  return m;
}

node* collect_sum(node* n) {
  if ((n->op != OP_ADD && n->op != OP_SUB) || !is_integer(n)) return nullptr;
  vec* terms = vec_new();
  flatten(n, 1, n, terms, 0);
  bool saved = tree_changed;
  node* result = nullptr;
  if (vec_size(terms) > 2 && merge_terms(terms, n->type) > 0) {
    cg_type* type = n->type;
    term* constant = nullptr;
    for (uint32_t i = 0; i < vec_size(terms); i++) {
      term* t = static_cast<term*>(vec_get(terms, i));
      if (!t->tree) {
        if (!constant) constant = t;
        continue;
      }
      if (fit_value(t->coefficient, type) == 0 && !has_effect(t->tree)) continue;
      node* b = build_term(t, type);
      result = result ? tree_make(OP_ADD, result, b) : b;
      if (result) result->type = type;
    }
    int32_t k = constant ? fit_value(constant->coefficient, type) : 0;
    node* c = const_node(k);
    c->type = type;
    result = result ? (k ? tree_make(OP_ADD, result, c) : (tree_free(c), result)) : c;
    result->type = type;
    if (n->source_text && !result->source_text) {
      result->source_text = n->source_text;
      n->source_text = nullptr;
    }
    tree_free(n);
    saved = true;
  }
  for (uint32_t i = 0; i < vec_size(terms); i++) free(vec_get(terms, i));
  vec_free(terms);
  tree_changed = saved;
  return result;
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
node* compare_range(node* n) {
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

// Equality against a constant: ~x == c is x == ~c; a one-bit field against
// a constant it cannot hold is decided, against 1 it is a test against 0;
// (x & b) == b for a single bit b is (x & b) != 0.
node* equality_rules(node* n) {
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

node* compare_rules(node* n) {
  if (is_const(n->left) && !is_const(n->right) && (n->op == OP_GT || n->op == OP_LE || n->op == OP_LT || n->op == OP_GE)) {
    // c < x is x > c, c >= x is x <= c, and so on.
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

// The operand and count of a shift by a constant.
bool shift_of(const node* s, int op, const node* x, int64_t* count) {
  if (!s || s->op != op || !is_const(s->right) || !tree_equal(s->left, x) || size_of(s) != size_of(x)) return false;
  *count = value_of(s->right, s->right->type);
  return true;
}

// Whether z may read x: through its name, or (x's address being taken)
// through a pointer or a call.
bool may_read(const node* z, const node* x) {
  if (tree_uses_symbol(z, x->sym)) return true;
  if (!(x->sym->flags & SF_ADDRESS_TAKEN) && x->sym->storage != SC_EXTERN && x->sym->storage != SC_STATIC)
    return false;
  struct finder {
    static bool indirect(void*, node* n) { return n->op == OP_DEREF || n->op == OP_CALL; }
  };
  return tree_find(const_cast<node*>(z), nullptr, finder::indirect) != nullptr;
}

// x = (x << n) op (x >> m), op one of + ^ |, n + m the width of an unsigned
// x: a rotate. x = y op z, where z does not read x and the value's shape
// allows it: (x = y) ; (x op= z).
node* rotate_or_split(node* n) {
  node* x = n->left;
  node* v = n->right;
  if (n->op != OP_ASSIGN || !v || !op_is_binary(v->op) || !v->left || !v->right || has_effect(x)) return nullptr;
  if (type_quals(x->type) & Q_VOLATILE) return nullptr;
  if ((v->op == OP_ADD || v->op == OP_XOR || v->op == OP_OR) && cls(x) == AK_UNSIGNED && is_integer(x) &&
      size_of(v) == size_of(x)) {
    uint32_t bits = size_of(x) >= 4 ? 32 : 8 * size_of(x);
    int64_t a = 0, b = 0;
    node* left = v->left;
    node* right = v->right;
    if (left->op == OP_SHR) std::swap(left, right);
    if (shift_of(left, OP_SHL, x, &a) && shift_of(right, OP_SHR, x, &b) && a > 0 && b > 0 && a + b == bits) {
      bool by_left = a < b;
      node* count = const_node((int32_t)(by_left ? a : b));
      count->type = base.uc;
      tree_free(v);
      n->right = count;
      n->op = by_left ? OP_SHL_GE : OP_SHR_LE;
      changed();
      return n;
    }
  }
  if (x->op != OP_ID || !x->sym || !(op_flags(v->op) & OPF_COMPOUNDABLE) || !is_integer(x) ||
      !type_equal(v->type, x->type) || is_const(v->left) || tree_equal(v->left, x) || may_read(v->right, x) ||
      !operand_chain(v))
    return nullptr;
  static const struct { int op, compound; } forms[] = {
      {OP_AND, OP_ASAND}, {OP_MUL, OP_ASMUL}, {OP_ADD, OP_ASADD}, {OP_SUB, OP_ASSUB}, {OP_DIV, OP_ASDIV},
      {OP_MOD, OP_ASMOD}, {OP_SHL, OP_ASSHL}, {OP_SHR, OP_ASSHR}, {OP_XOR, OP_ASXOR}, {OP_OR, OP_ASOR}};
  int compound = 0;
  for (const auto& f : forms)
    if (f.op == v->op) compound = f.compound;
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

node* assignment_rules(node* n) {
  node* x = n->left;
  node* v = n->right;
  if (n->op == OP_ASSIGN && tree_equal(x, v) && !has_effect(x)) return keep_left(n);
  if (n->op == OP_ASSIGN && x->op == OP_ID && !(type_quals(x->type) & Q_VOLATILE) && v &&
      (op_flags(v->op) & OPF_COMPOUNDABLE) && op_is_binary(v->op) && type_equal(v->type, x->type) && !is_float(v)) {
    static const struct { int op, compound; } forms[] = {
        {OP_AND, OP_ASAND}, {OP_MUL, OP_ASMUL}, {OP_ADD, OP_ASADD}, {OP_SUB, OP_ASSUB}, {OP_DIV, OP_ASDIV},
        {OP_SHL, OP_ASSHL}, {OP_SHR, OP_ASSHR}, {OP_XOR, OP_ASXOR}, {OP_OR, OP_ASOR}};
    int compound = 0;
    for (const auto& f : forms)
      if (f.op == v->op) compound = f.compound;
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
  uint32_t size = size_of(x);
  uint32_t bits = size >= 4 ? 32 : 8 * size;
  int64_t k = value_of(v, v->type);
  switch (n->op) {
    case OP_ASSHL:
    case OP_ASSHR:
      if (k == 0) return keep_left(n);
      if (k < 0 || k >= bits) {
        if (n->op == OP_ASSHR && cls(x) == AK_SIGNED) {
          v->value = (int32_t)bits - 1;
        } else {
          n->op = OP_ASSIGN;
          v->value = 0;
          v->type = x->type;
        }
        changed();
        return n;
      }
      return nullptr;
    case OP_ASDIV:
    case OP_ASMUL:
    case OP_ASMOD: {
      if (k == 1 && n->op != OP_ASMOD) return keep_left(n);
      int before = n->op;
      mul_to_shift(n);
      return n->op != before ? n : nullptr;
    }
    case OP_ASADD:
    case OP_ASSUB:
    case OP_ASOR:
    case OP_ASXOR:
      if (k == 0) return keep_left(n);
      if (n->op == OP_ASOR && (uint32_t)k == width_mask(x)) {
        n->op = OP_ASSIGN;
        changed();
        return n;
      }
      return nullptr;
    case OP_ASAND:
      if ((uint32_t)k == width_mask(x)) return keep_left(n);
      if (k == 0) {
        n->op = OP_ASSIGN;
        changed();
        return n;
      }
      return nullptr;
    default: return nullptr;
  }
}

// Constant right operands of the arithmetic and bitwise operators.
node* constant_right(node* n) {
  node* c = n->right;
  if (!is_const(c) || !is_integer(n)) return nullptr;
  int64_t k = value_of(c, n->type);
  uint32_t mask = width_mask(n);
  switch (n->op) {
    case OP_DIV:
    case OP_MOD:
      if (k == 0) {
        pend(MSG_DIVIDE_BY_ZERO);
        return nullptr;
      }
      if (n->op == OP_DIV && k == 1) return conv(keep_left(n), n->type);
      return mul_to_shift(n);
    case OP_MUL: {
      if (k == 0) return decide(n, 0);
      if (k == 1) return conv(keep_left(n), n->type);
      int log = 0;
      if (cls(n) == AK_SIGNED && k < 0 && k != type_min(n->type) && power_of_two(-k, &log)) {
        c->value = (int32_t)-k;
        mul_to_shift(n);
        if (n->op != OP_SHL) {
          c->value = (int32_t)k;
          return nullptr;
        }
        node* neg = tree_make(OP_NEG, n, nullptr);
        neg->type = n->type;
        return neg;
      }
      node* m = mul_to_shift(n);
      return m->op != OP_MUL ? m : nullptr;
    }
    case OP_AND:
      if (k == 0) return decide(n, 0);
      if (((uint32_t)k & mask) == mask) return conv(keep_left(n), n->type);
      return nullptr;
    case OP_OR:
    case OP_XOR:
      if (k == 0) return conv(keep_left(n), n->type);
      if (((uint32_t)k & mask) == mask) {
        if (n->op == OP_XOR) {
          n->op = OP_COMPL;
          tree_free(n->right);
          n->right = nullptr;
          changed();
          return n;
        }
        return decide(n, c->value);
      }
      return nullptr;
    case OP_SHL:
    case OP_SHR:
      if (k == 0) return conv(keep_left(n), n->type);
      return nullptr;
    default: return nullptr;
  }
}

node* additive_rules(node* n) {
  if (cls(n) == AK_BIT && (n->op == OP_ADD || n->op == OP_SUB)) {
    n->op = OP_XOR;
    changed();
    return n;
  }
  if (n->op == OP_ADD && is_const(n->right) && n->right->value == 0 && !type_is_pointer(n->right->type))
    return conv(keep_left(n), n->type);
  if (n->op == OP_ADD && n->left->op == OP_COMPL && is_const(n->right) && n->right->value == 1 && is_integer(n)) {
    tree_free(n->right);
    n->right = nullptr;
    n->op = OP_NEG;
    n->left = keep_left(n->left);
    return n;
  }
  if (n->op == OP_SUB && n->right->op == OP_NEG) {
    n->op = OP_ADD;
    n->right = keep_left(n->right);
    return n;
  }
  if (n->op == OP_SUB && is_const(n->left) && is_integer(n) && cls(n) == AK_UNSIGNED &&
      (uint32_t)n->left->value == width_mask(n)) {
    n->op = OP_COMPL;
    tree_free(n->left);
    n->left = n->right;
    n->right = nullptr;
    changed();
    return n;
  }
  if (n->op == OP_SUB && is_const(n->right) && cls(n) == AK_SIGNED && is_integer(n)) {
    n->op = OP_ADD;
    n->right->value = fit_value(-(int64_t)n->right->value, n->right->type);
    changed();
    return n;
  }
  return collect_sum(n);
}

// Narrowing conversions move into operators whose low result bits depend
// only on the low bits of their operands.
bool narrow_into(int op) {
  switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_NEG:
    case OP_COMPL: return true;
    default: return false;
  }
}

node* conversion_rules(node* n) {
  node* a = n->left;
  cg_type* t = n->right->type;
  if (type_is_pointer(t) || type_is_pointer(a->type) || is_float(a) || type_arith(t) == AK_FLOAT) {
    if (type_equal(t, a->type)) return keep_left(n);
    return nullptr;
  }
  if (type_equal(t, a->type) || (size_of(a) == type_size(t) && cls(a) == type_arith(t) && cls(a) != AK_VOID)) {
    node* k = keep_left(n);
    k->type = t;
    return k;
  }
  if (a->op == OP_SEQ) {
    node* v = a->right;
    a->right = nullptr;
    n->left = v;
    a->right = n;
    a->type = t;
    changed();
    return a;
  }
  bool narrowing = type_size(t) < size_of(a) && type_size(t) > 0 && is_integer(a) &&
                   (type_arith(t) == AK_SIGNED || type_arith(t) == AK_UNSIGNED);
  // (T2)(T1)u of a narrower value that the first conversion keeps.
  if (is_conv(a) && !narrowing && value_keeping_source(a) && type_arith(t) != AK_VOID &&
      (cls(a->left) == AK_UNSIGNED || cls(a->left) == AK_BIT) && type_size(t) >= size_of(a)) {
    n->left = keep_left(a);
    return n;
  }
  if (!narrowing) return nullptr;
  if (is_conv(a) && is_integer(a->left) && size_of(a->left) >= type_size(t)) {
    n->left = keep_left(a);   // (char)(int)l is (char)l
    return n;
  }
  if (narrow_into(a->op) && !is_assignment(a->op) && !has_effect(a)) {
    a->left = conv(a->left, t);
    if (op_is_binary(a->op) && a->op != OP_SHL) a->right = conv(a->right, t);
    a->type = t;
    return keep_left(n);
  }
  if ((a->op == OP_ID && !(a->sym && (a->sym->flags & SF_REG_RESIDENT))) || a->op == OP_DEREF) {
    if (!(n->marks & NM_COMPILER_CONST)) pend(MSG_SHORTER_TYPE);   // the compiler's own narrowing is silent
    node* k = keep_left(n);
    k->type = t;
    return k;
  }
  return nullptr;
}

node* question_rules(node* n) {
  node* arms = n->right;
  if (!arms || arms->op != OP_COLON) return nullptr;
  if (is_const(n->left)) {
    if (!(n->marks & NM_COMPILER_CONST)) pend(MSG_CONST_QUESTION);
    node* chosen = n->left->value ? arms->left : arms->right;
    if (chosen == arms->left) arms->left = nullptr;
    else arms->right = nullptr;
    if (!chosen->source_text) {
      chosen->source_text = n->source_text;
      n->source_text = nullptr;
    }
    tree_free(n);
    changed();
    return chosen;
  }
  if (is_const(arms->left) && is_const(arms->right) && is_integer(n)) {
    int32_t a = arms->left->value, b = arms->right->value;
    if ((a == 1 && b == 0) || (a == 0 && b == 1)) {
      node* c = n->left;
      n->left = nullptr;
      cg_type* t = n->type;
      tree_free(n);
      changed();
      if (a == 0) c = tree_make(OP_NOT, c, nullptr);
      return conv(c, t);
    }
  }
  return nullptr;
}

node* per_operator(node* n) {
  switch (n->op) {
    case OP_DEREF:
      if (is_const(n->left)) return absolute_object(n);
      if (n->left->op == OP_ADDR && n->left->left && type_equal(n->left->left->type, n->type)) {
        node* x = keep_left(keep_left(n));
        return x;
      }
      return nullptr;
    case OP_ADDR:
      if (n->left->op == OP_DEREF) {
        cg_type* t = n->type;
        node* x = keep_left(keep_left(n));
        x->type = t;
        return x;
      }
      return nullptr;
    case OP_UPLUS: return keep_left(n);
    case OP_LAND:
    case OP_LOR: return logical_constant(n);
    case OP_NOT: return invert_comparison(n);
    case OP_COMPL:
      if (cls(n) == AK_BIT) {
        n->op = OP_NOT;
        changed();
        return n;
      }
      return nullptr;
    case OP_XOR:
      if (cls(n) == AK_BIT) {
        n->op = OP_NE;
        changed();
        return n;
      }
      return constant_right(n);
    case OP_OR:
      if (size_of(n) == 0 && cls(n) == AK_BIT && !has_effect(n->right)) {
        n->op = OP_LOR;
        changed();
        return n;
      }
      return constant_right(n);
    case OP_AND:
      if (size_of(n) == 0 && cls(n) == AK_BIT && !has_effect(n->right)) {
        n->op = OP_LAND;
        n->marks |= NM_COMPILER_CONST;
        changed();
        return n;
      }
      return constant_right(n);
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SHL:
    case OP_SHR: return constant_right(n);
    case OP_ADD:
    case OP_SUB: return additive_rules(n);
    case OP_CONV: return conversion_rules(n);
    case OP_QUEST: return question_rules(n);
    case OP_SEQ:
    case OP_SEQ_CALL:
      if (!has_effect(n->left) && !(n->left->marks & NM_EFFECT)) return keep(n, n->right);
      if (n->left->op == OP_INC || n->left->op == OP_DEC) {
        n->left->op = n->left->op == OP_INC ? OP_ASADD : OP_ASSUB;
        changed();
      }
      return nullptr;
    case OP_ARGC0:
    case OP_ARGC1:
    case OP_ARGC2:
    case OP_ARGC3:
    case OP_ARGC4:
      if (n->left && n->left->op == OP_LIST_END) return keep_left(n);
      return nullptr;
    default: break;
  }
  if (is_assignment(n->op) && n->left && n->right) return assignment_rules(n);
  if (is_comparison(n->op) && n->left && n->right) return compare_rules(n);
  return nullptr;
}
}  // namespace

// One node, its children already done. Rules are tried in order; the first
// that applies gives the node's replacement.
static node* tree_simplify(void*, node* n, bool, bool, bool) {
  n->chain = (free(n->chain), nullptr);
  if (op_is_leaf(n->op) || !n->left) return n;
  if (op_is_binary(n->op) && !n->right) return n;
  node* r = nullptr;
  if (n->op == OP_DEREF && is_const(n->left)) return absolute_object(n);
  if ((r = hoist_sequence(n))) return r;
  if ((r = reorder(n))) return r;
  if ((r = shift_too_wide(n))) return r;
  if ((r = narrow(n))) return r;
  if ((r = drop_same_size(n))) return r;
  if ((r = shifts_in_row(n))) return r;
  if ((r = narrow_and(n))) return r;
  if ((r = narrow_hidden(n))) return r;
  if ((r = float_against_zero(n))) return r;
  if ((r = compare_widened(n))) return r;
  if ((r = signed_in_unsigned_compare(n))) return r;
  if ((r = masked_compare(n))) return r;
  if ((r = narrow_float_compare(n))) return r;
  if (n->op == OP_GT && cls(n->left) == AK_UNSIGNED && is_const(n->right) && n->right->value == 0) {
    n->op = OP_NE;
    changed();
    return n;
  }
  if ((r = post_increment_compare(n))) return r;
  if ((r = compare_conversions(n))) return r;
  if ((r = per_operator(n))) return r;
  return n;
}

node* simplify_expression(node* tree) {
  if (!tree) return nullptr;
  pending_warning = 0;
  tree = tree_walk(WALK_RLN, nullptr, tree, simplify_prepare, false, false, false);
  for (int round = 0; round < 9; round++) {
    msg_set_position(tree->file ? tree->file : "", &tree->line, nullptr, nullptr);
    tree_changed = false;
    tree = tree_walk(WALK_RLN, nullptr, tree, fold_constants);
    tree = tree_walk(WALK_RLN, nullptr, tree, tree_simplify);
    if (!tree_changed) break;
  }
  if (pending_warning && !simplify_silent) {
    if (pending_warning == MSG_UNDEFINED_SHIFT) msg_report(pending_warning, pending_argument);
    else msg_report(pending_warning);
  }
  pending_warning = 0;
  if (tree->op == OP_CASE && is_const(tree->left)) {
    if (!(tree->marks & NM_COMPILER_CONST) && !simplify_silent) msg_report(MSG_CONST_BRANCH);
    if (tree->left->value == 0) {
      node* c = tree->left;
      tree->left = nullptr;
      tree_free(tree);
      return c;
    }
    tree_free(tree->left);
    tree->left = tree->right;
    tree->right = nullptr;
    tree->op = OP_GOTO;
  }
  if (tree->op == OP_ASSIGN && tree->left && tree->left->op == OP_BITFIELD && is_const(tree->right)) {
    if (tree->right->value == 0) tree->op = OP_ASAND;
    else if ((uint32_t)tree->right->value == width_mask(tree->left)) tree->op = OP_ASOR;
  }
  return tree;
}

node* fold_tree(node* raw) {
  if (!raw) return nullptr;
  node* built = tree_lower(raw);
  tree_free(raw);
  bool was = simplify_silent;
  simplify_silent = true;
  built = simplify_expression(built);
  simplify_silent = was;
  return built;
}
