// Simplifier rules on widths: shifts wider than their operand, conversions
// around operators that can be done in the narrower type, and narrowing
// conversions moved into operators whose low bits depend only on the low
// bits of their operands.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

namespace simp {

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

static bool narrower_conv(const node* c, const node* n) {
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

static bool same_int_size_conv(const node* c) {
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

// ---- narrower operations ----------------------------------------------------------------

// A constant given a type without the overflow warning: the value is cut to
// the type's width on purpose; so is any other value (no shorter-type warning).
node* quiet_conv(node* tree, cg_type* t) {
  if (is_const(tree)) {
    tree->value = fit_value(value_of(tree, tree->type), t);
    tree->type = t;
    return tree;
  }
  node* c = conv(tree, t);
  if (c && c->op == OP_CONV) c->marks |= NM_COMPILER_CONST;
  return c;
}

uint32_t mask_of_size(uint32_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

cg_type* unsigned_of_size(uint32_t size) { return type_by_size(size, AK_UNSIGNED); }

// The operations with a constant k over an unsigned value u whose result stays within u's range,
// each with what k must be for that.
struct range_keeping_row {
  int op;
  bool (*keeps)(int64_t k, const node* u);
};

constexpr range_keeping_row range_keeping_rows[] = {
    {OP_AND, [](int64_t, const node*) { return true; }},
    {OP_MOD, [](int64_t, const node*) { return true; }},
    {OP_SHR, [](int64_t k, const node*) { return k >= 0; }},
    {OP_DIV, [](int64_t k, const node*) { return k > 0; }},
    {OP_OR, [](int64_t k, const node* u) { return k >= 0 && k <= (int64_t)mask_of_size(size_of(u)); }},
    {OP_XOR, [](int64_t k, const node* u) { return k >= 0 && k <= (int64_t)mask_of_size(size_of(u)); }},
};

static bool keeps_range(int op, int64_t k, const node* u) {
  for (const range_keeping_row& row : range_keeping_rows)
    if (row.op == op) return row.keeps(k, u);
  return false;
}

// The unsigned value u that v hides: v is a widening conversion of u (u
// unsigned and narrower), or an operation with a constant right operand
// over such a value that keeps the result within u's range (so the bits
// above u's width are zero).
static const node* hidden_unsigned(const node* v) {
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
    if (!keeps_range(v->op, value_of(v->right, v->right->type), u)) return nullptr;
    return u;
  }
  return nullptr;
}

// The operation done in type u and the result widened back to the node's type.
static node* operate_in(node* n, cg_type* u, bool convert_right) {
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

// A conversion moved out of a cast is still the cast's (or the compiler's).
static node* cast_like(node* c, const node* from) {
  if (c && c->op == OP_CONV) c->marks |= from->marks & (NM_CAST | NM_COMPILER_CONST);
  return c;
}

static bool is_kept_effect(void* width, node* n) {
  if (op_flags(n->op) & OPF_EFFECT) return true;
  return (n->op == OP_ID || n->op == OP_DEREF) && (type_quals(n->type) & Q_VOLATILE) &&
         size_of(n) > *static_cast<uint32_t*>(width);
}

// Whether a tree stores, calls or reads a volatile object wider than width
// bytes (one read already as narrow is read so either way).
static bool has_kept_effect(node* n, uint32_t width) { return tree_find(n, &width, is_kept_effect); }

// The converted object read in the type t (its low bytes). An object in
// program memory stays there: the read keeps the qualifiers that place it,
// so a const long read as a byte or as an unsigned long is a table read. A
// volatile object stays volatile (read once: x[vi] *= 3 takes the element's
// address once, vi read in it).
static node* read_as(node* n, cg_type* t) {
  node* a = n->left;
  uint32_t keep = (a->op == OP_ID ? type_quals(a->type) & (Q_CONST | Q_FAR) : 0) | (type_quals(a->type) & Q_VOLATILE);
  node* k = keep_left(n);
  k->type = keep ? type_qualify(t, keep) : t;
  return k;
}

// ---- pointer conversions that change the value's form --------------------------------------
// One row per conversion between pointer classes that keeps its conversion node even between equal
// types (mixed_store.cpp and the patterns write the new form); ts is the target's pointer type, as
// the operand's, a the operand.

constexpr uint32_t PC_RAM_CLASSES = PC_ACCESS | PC_BANKED;

// A mixed pointer's store target as a RAM pointer.
static bool to_ram_store(const cg_type* ts, const cg_type* as, const node*) {
  return !(ts->ptr_word & PC_CONST) && (as->ptr_word & PC_CONST);
}

// A 2-byte RAM pointer converted to a 3-byte mixed one sets bit 23.
static bool to_mixed_24(const cg_type* ts, const cg_type* as, const node*) {
  return ts->ptr_size == 3 && (ts->ptr_word & PC_CONST) && (ts->ptr_word & PC_RAM_CLASSES) &&
         !(ts->ptr_word & PC_FAR) && as->ptr_size == 2 && !(as->ptr_word & (PC_CONST | PC_FAR)) &&
         (as->ptr_word & PC_RAM_CLASSES);
}

// A 1-byte pointer to the small constants converted to a 2-byte mixed one, or to a 2-byte one to
// program memory alone (a library routine's `const char *` given a string and other constants),
// becomes a whole address (null stays 0).
static bool to_mixed_16(const cg_type* ts, const cg_type* as, const node*) {
  return ts->ptr_size == 2 && (ts->ptr_word & PC_CONST) && !(ts->ptr_word & PC_FAR) && as->ptr_size == 1 &&
         (as->ptr_word & PC_CONST) && !(as->ptr_word & (PC_RAM_CLASSES | PC_UNKNOWN | PC_FAR));
}

// A 1-byte pointer to access RAM (or one only ever null) held in memory and converted to a 2-byte
// pointer becomes the address it stands for (m16_from_a8); taken for the same type, its one byte was
// read as two (the second whatever followed it), once the known values simplified the statement
// again. An address computed from an object (&loc[i]) is computed whole where the conversion goes.
static bool from_ram_8(const cg_type* ts, const cg_type* as, const node* a) {
  return (a->op == OP_ID || a->op == OP_DEREF) && (as->flags & TF_CLASSED) && ts->ptr_size == 2 &&
         !(ts->ptr_word & (PC_FAR | PC_FUNCTION)) && as->ptr_size == 1 &&
         (as->ptr_word & (PC_ACCESS | PC_UNKNOWN | PC_NULL)) && !(as->ptr_word & ~(PC_ACCESS | PC_UNKNOWN | PC_NULL));
}

constexpr bool (*const form_changes[])(const cg_type* ts, const cg_type* as, const node* a) = {
    to_ram_store, to_mixed_24, to_mixed_16, from_ram_8,
};

// Whether converting a to the type t changes the value's form: both pointers, the target classed.
static bool changes_form(const node* a, cg_type* t) {
  cg_type* ts = type_strip(t);
  cg_type* as = type_strip(a->type);
  if (!ts || !as || ts->kind != TK_POINTER || as->kind != TK_POINTER || !(ts->flags & TF_CLASSED)) return false;
  for (auto changes : form_changes)
    if (changes(ts, as, a)) return true;
  return false;
}

// A bit-typed value that is 0 or 1 as a byte (a bit variable, its negation,
// a call's bit result); a comparison has patterns of every width of its own.
static bool is_bit_value(const node* a) {
  return cls(a) == AK_BIT && size_of(a) == 0 && !is_comparison(a->op) && a->op != OP_LAND && a->op != OP_LOR &&
         a->op != OP_QUEST && a->op != OP_SEQ && !is_const(a);
}

static bool is_integer_type(cg_type* t) {
  return !type_is_pointer(t) && (type_arith(t) == AK_SIGNED || type_arith(t) == AK_UNSIGNED);
}

// Conversions to and from bits. A value stored as a bit is tested against
// zero, as the parser folds a constant (2 gives 1); a bit's value is the
// same in every integer type, so (T2)(T1)b is (T2)b; a bit variable widened
// beyond a byte is widened through a byte (0 or 1 by its bit instructions),
// which the byte patterns then widen with zeros. Null when none applies;
// *done tells that the node keeps its form on purpose.
static node* bit_conversions(node* n, bool* done) {
  node* a = n->left;
  cg_type* t = n->right->type;
  if (type_arith(t) == AK_BIT && cls(a) != AK_BIT && size_of(a) > 0 &&
      (is_integer(a) || is_float(a) || type_is_pointer(a->type))) {
    node* zero = const_node(0);
    if (is_float(a)) {
      zero->op = OP_FCONST;
      zero->fvalue = 0;
    }
    zero->type = a->type;
    node* v = keep_left(n);
    return tree_make(OP_NE, v, zero);
  }
  bool through_byte = is_conv(a) && is_bit_value(a->left) && type_size(a->type) == 1 &&
                      type_arith(a->type) == AK_UNSIGNED && is_integer_type(t) && type_size(t) >= 2;
  if (through_byte) {
    *done = true;
    return nullptr;
  }
  if (is_conv(a) && is_bit_value(a->left) && is_integer(a) && (is_integer_type(t) || type_arith(t) == AK_BIT)) {
    n->left = keep_left(a);
    return n;
  }
  if (is_bit_value(a) && is_integer_type(t) && type_size(t) >= 2) {
    n->left = conv(a, unsigned_of_size(1));
    changed();
    return n;
  }
  return nullptr;
}

node* conversion_rules(node* n) {
  node* a = n->left;
  cg_type* t = n->right->type;
  bool done = false;
  if (node* r = bit_conversions(n, &done)) return r;
  if (done) return nullptr;
  if (type_is_pointer(t) || type_is_pointer(a->type) || is_float(a) || type_arith(t) == AK_FLOAT) {
    // A constant given a pointer type of another size (a null reached through a comma keeps the
    // 2-byte type it had before the pointer classes were known) takes the target's size.
    if (type_is_pointer(t) && size_of(a) != type_size(t) && is_conv(a) && is_num(a->left)) n->left = a = fold_node(a);
    if (type_is_pointer(t) && size_of(a) != type_size(t) && is_num(a)) return fold_node(n);
    if (type_equal(t, a->type) && !changes_form(a, t)) return keep_left(n);
    // A 2-byte RAM pointer read from memory as an integer of its size is
    // that integer read from there (`(u8)(c->ep - c->bp)` narrows two
    // members' low bytes); other classes change form when converted.
    cg_type* as = type_strip(a->type);
    bool ram_word = as && as->kind == TK_POINTER && (as->flags & TF_CLASSED) && as->ptr_size == 2 &&
                    (as->ptr_word & PC_RAM_CLASSES) && !(as->ptr_word & (PC_CONST | PC_FAR | PC_UNKNOWN));
    if (ram_word && a->op == OP_DEREF && (type_arith(t) == AK_SIGNED || type_arith(t) == AK_UNSIGNED) &&
        type_size(t) == 2 && size_of(a) == 2) {
      node* k = keep_left(n);
      k->type = t;
      return k;
    }
    return nullptr;
  }
  if (type_equal(t, a->type) || (size_of(a) == type_size(t) && cls(a) == type_arith(t) && cls(a) != AK_VOID)) {
    return read_as(n, t);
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
  // Narrowing conversions move into operators whose low result bits depend only on the low bits of
  // their operands (a volatile operand already read in the narrow type is still read once).
  if ((op_flags(a->op) & OPF_LOW_BITS) && !is_assignment(a->op) && !has_kept_effect(a, type_size(t))) {
    a->left = cast_like(conv(a->left, t), n);
    if (op_is_binary(a->op) && a->op != OP_SHL) a->right = cast_like(conv(a->right, t), n);
    a->type = t;
    return keep_left(n);
  }
  if ((a->op == OP_ID && !(a->sym && (a->sym->flags & SF_REG_RESIDENT))) || a->op == OP_DEREF) {
    // The compiler's own narrowing, and a cast's, are silent.
    if (!(n->marks & (NM_COMPILER_CONST | NM_CAST))) pend(MSG_SHORTER_TYPE);
    return read_as(n, t);
  }
  return nullptr;
}

}  // namespace simp
