// The node builder: every operator's type rules. Operands become values
// (arrays and functions decay to pointers), the usual conversions bring
// arithmetic operands to their common type with "->" nodes, pointer
// arithmetic is scaled by size-of nodes of the element type (so the code
// generator scales by the target's sizes), truth values are of the bit kind,
// and every rule that does not hold is reported while the node is built all
// the same, so that parsing goes on.
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "msg_numbers.h"
#include "op_table.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

bool plain(const type_desc* r) { return r->deriv == D_NONE && r->ptr_mask == 0; }

bool is_signed_integral(const type_desc* t) {
  type_desc r = type_resolve(t);
  if (!type_is_integral(&r) || r.kind == B_BIT) return false;
  return r.kind == B_ENUM || !(r.kind & 1);
}

bool is_unsigned_integral(const type_desc* t) {
  type_desc r = type_resolve(t);
  return type_is_integral(&r) && r.kind != B_ENUM && ((r.kind & 1) || r.kind == B_BIT);
}

bool is_float(const type_desc* t) {
  type_desc r = type_resolve(t);
  return plain(&r) && (r.kind == B_FLOAT || r.kind == B_DOUBLE);
}

// The qualifiers of the object a type describes (not those of a pointee).
uint32_t object_quals(const type_desc* t) {
  uint32_t q = 0;
  type_desc cur = *t;
  for (int guard = 0; guard < 1000 && cur.kind == B_DERIVED && plain(&cur) && cur.ref; guard++) {
    q |= cur.quals;
    cur = cur.ref->type;
  }
  return plain(&cur) ? q | cur.quals : q;
}

// A canonical text of a type: levels, pointers, qualifiers (when asked) and
// base, with typedef and derived references expanded; parameter lists are
// left out, so function types agree whenever their results do.
void canon(std::string* s, const type_desc* t, bool quals, int depth) {
  if (depth > 100) return;
  if (t->deriv == D_FUNCTION) *s += '(';
  if (t->deriv == D_ARRAY) *s += "[" + std::to_string(t->count) + "]";
  for (int i = pointer_levels(t->ptr_mask); i > 0; i--) *s += '*';
  if (quals && t->quals) *s += "Q" + std::to_string(t->quals);
  if (t->kind == B_DERIVED && t->ref) {
    canon(s, &t->ref->type, quals, depth + 1);
    return;
  }
  *s += "k" + std::to_string(t->kind);
  if (t->ref && (t->kind == B_STRUCT || t->kind == B_UNION || t->kind == B_ENUM))
    *s += "#" + std::to_string((uintptr_t)t->ref);
}

std::string canon_of(const type_desc* t, bool quals) {
  std::string s;
  type_desc r = type_resolve(t);
  if (plain(&r)) r.quals = 0;   // the qualifiers of a value are not part of its type
  canon(&s, &r, quals, 0);
  return s;
}

bool same_type(const type_desc* a, const type_desc* b) { return canon_of(a, true) == canon_of(b, true); }

bool pointee_is_void(const type_desc* p) {
  type_desc e = type_resolve(p);
  if (!type_remove_level(&e)) return false;
  e = type_resolve(&e);
  return plain(&e) && e.kind == B_VOID;
}

// Pointers whose targets agree apart from qualifiers, or one of them void.
bool pointers_compatible(const type_desc* a, const type_desc* b) {
  if (pointee_is_void(a) || pointee_is_void(b)) return true;
  type_desc ea = type_resolve(a), eb = type_resolve(b);
  type_remove_level(&ea);
  type_remove_level(&eb);
  return canon_of(&ea, false) == canon_of(&eb, false);
}

int pointer_size_of(const type_desc* p) {
  type_desc e = type_resolve(p);
  int size = 0;
  if (type_remove_level(&e)) size = qual_pointer_size(object_quals(&e) | e.quals);
  if (!size) size = g_pointer_size ? g_pointer_size : type_size_of_kind(B_INDEX);
  return size;
}

int warn_level() {
  int level = msg_set_warn_level(0);
  msg_set_warn_level(level);
  return level;
}

// Under a negative warning level, the types behind a message.
void describe(const type_desc* a, const type_desc* b, const char* separator) {
  if (warn_level() >= 0) return;
  if (b) type_describe_pair(a, b, separator);
  else {
    char* s = type_english(a);
    fprintf(stderr, "%s\n", s);
    free(s);
  }
}

void report_types(int number, const type_desc* a, const type_desc* b) {
  msg_report(number);
  describe(a, b, nullptr);
}

void report_op(int number, int op, const type_desc* a, const type_desc* b) {
  msg_report(number, op_text(op));
  describe(a, b, nullptr);
}

// The signed integer kind of a size, for widening before a sign change.
int signed_kind_of_size(int size) {
  static const int kinds[] = {B_CHAR, B_INT, B_SHORT, B_INT24, B_LONG};
  for (int k : kinds)
    if (type_size_of_kind(k) == size) return k;
  return B_LONG;
}

node* conversion_node(node* n, const type_desc* t, bool is_explicit) {
  node* c = node_binary(O_CONV, n, node_leaf_type(t));
  c->type = *t;
  c->is_explicit = is_explicit;
  return c;
}

// Constants are converted in place: an integer constant to an integer or
// pointer type, a floating constant to another floating type.
node* fold_constant(node* n, const type_desc* t) {
  type_desc r = type_resolve(t);
  if (n->op == T_ICONST && (type_is_integral(&r) || type_is_pointer(&r))) {
    int32_t v = n->value;
    if (type_is_integral(&r)) {
      int32_t c = v;
      node* leaf = node_leaf_int(v, B_INT);
      leaf->type = n->type;
      node* probe = conversion_node(leaf, t, true);
      tree_const_value(probe, &c);
      tree_free(probe);
      v = c;
    }
    n->value = v;
    n->type = *t;
    return n;
  }
  if (n->op == T_FCONST && is_float(&r)) {
    n->type = *t;
    return n;
  }
  if (n->op == T_ICONST && is_float(&r)) {   // an integer constant becomes a floating one
    type_desc from = type_resolve(&n->type);
    char* text = (from.kind & 1) ? xsprintf("%u", (uint32_t)n->value) : xsprintf("%d", n->value);
    n->op = T_FCONST;
    n->text = text;
    n->type = *t;
    return n;
  }
  return nullptr;
}

// An integer constant that does not fit the object it is converted to, as
// signed or unsigned (300 into an unsigned char, 70000 into an int): the
// folded value differs, which an implicit conversion must not do silently.
void constant_change_warning(const node* n, const type_desc* from, const type_desc* to) {
  if (n->op != T_ICONST || !type_is_integral(to) || (to->kind & ~1) == B_BIT) return;
  int bits = 8 * type_size_of_kind(to->kind);
  if (bits <= 0 || bits >= 32) return;
  int64_t v = (from->kind & 1) ? static_cast<int64_t>(static_cast<uint32_t>(n->value)) : n->value;
  if (v >= -(int64_t{1} << (bits - 1)) && v < (int64_t{1} << bits)) return;
  int64_t mask = (int64_t{1} << bits) - 1, low = v & mask;
  if (!(to->kind & 1) && low >= (int64_t{1} << (bits - 1))) low -= int64_t{1} << bits;
  msg_report(MSG_CONSTANT_CHANGED, static_cast<long>(v), static_cast<long>(low));
}

// A value known to fit an unsigned target: a constant, or a conditional
// whose every branch is a constant from 0 to the target's largest value
// (`x = c ? 1 : 2;` with x an unsigned char).
bool fits_unsigned(const node* n, const type_desc* to, int depth = 0) {
  int32_t v = 0;
  if (!n || depth > 64) return false;
  if (tree_const_value(n, &v)) return true;
  if (n->op != T_QUEST || !n->right || n->right->op != T_COLON) return false;
  int bits = 8 * type_size_of_kind(to->kind);
  for (const node* b : {n->right->left, n->right->right}) {
    if (!b || !tree_const_value(b, &v)) {
      if (!b || b->op != T_QUEST || !fits_unsigned(b, to, depth + 1)) return false;
      continue;
    }
    if (v < 0 || (bits < 32 && v >= (int32_t{1} << (bits - 1)) * 2)) return false;
  }
  return true;
}

// A signed value whose sign the usual conversions gave it: unsigned (or bit)
// values promoted to int, non-negative constants, and arithmetic over
// nothing else (`c + 1` with c an unsigned char). Made unsigned again, such
// a value is what the same arithmetic in the unsigned type gives.
bool from_unsigned(const node* n, int depth = 0) {
  if (!n || depth > 64) return false;
  switch (n->op) {
    case T_ICONST: return n->value >= 0;
    case O_CONV: {
      if (!n->left) return false;
      if (is_unsigned_integral(&n->left->type)) return true;
      return is_signed_integral(&n->left->type) && is_signed_integral(&n->type) &&
             type_size(&n->type) >= type_size(&n->left->type) && from_unsigned(n->left, depth + 1);
    }
    case T_PLUS: case T_MINUS: case T_STAR: case T_DIV: case T_MOD: case T_AMP: case T_OR: case T_XOR:
      return from_unsigned(n->left, depth + 1) && from_unsigned(n->right, depth + 1);
    case T_SHL: case T_SHR: case T_TILDE: case T_NEG: return from_unsigned(n->left, depth + 1);
    default: return false;   // a conditional's constants must fit (fits_unsigned)
  }
}

// The warnings of a conversion between two scalar types.
void conversion_warnings(node* n, const type_desc* from, const type_desc* to, int mode) {
  bool from_ptr = type_is_pointer(from), to_ptr = type_is_pointer(to);
  if (from_ptr && to_ptr) {
    if (pointer_size_of(to) < pointer_size_of(from)) msg_report(MSG_POINTER_TRUNCATION);
    if (mode == CV_ASSIGN && !expr_is_null(n) && !pointers_compatible(from, to)) {
      msg_report(MSG_POINTER_TYPES);
      describe(from, to, " -> ");
    }
    return;
  }
  if (mode == CV_EXPLICIT) return;
  if (to_ptr && type_is_integral(from)) {
    type_desc r = type_resolve(from);
    if (mode == CV_ASSIGN && !expr_is_null(n) && (r.kind & ~1) != B_INDEX) {
      msg_report(MSG_INT_TO_POINTER);
      describe(from, to, " -> ");
    }
    return;
  }
  if (from_ptr && type_is_integral(to)) {
    if (mode == CV_ASSIGN) {
      msg_report(MSG_POINTER_TO_INT);
      describe(from, to, " -> ");
    }
    return;
  }
  if (mode == CV_ASSIGN && is_float(from) && type_is_integral(to)) msg_report(MSG_FLOAT_TO_INT);
  if (is_signed_integral(from) && is_unsigned_integral(to) && type_resolve(to).kind != B_BIT) {
    if (!fits_unsigned(n, to) && !from_unsigned(n))
      msg_report(mode == CV_USUAL ? MSG_USUAL_SIGNED_UNSIGNED : MSG_SIGNED_TO_UNSIGNED);
  }
}

type_desc with_pointer(const type_desc* t) {
  type_desc p = *t;
  type_add_pointer(&p);
  return p;
}

}  // namespace

bool expr_is_truth(const node* n) {
  type_desc r = type_resolve(&n->type);
  return plain(&r) && r.kind == B_BIT;
}

// A truth value made by an operator (a comparison, &&, ||, !), also as the
// value of a comma or of a conditional arm, or &, | or ^ of such a value
// with another truth value: an int 0 or 1 in C, which the bit type only
// carries, unlike the value of a bit variable (or of bit variables alone).
bool expr_is_truth_operator(const node* n) {
  if (!n || !expr_is_truth(n)) return false;
  if (op_flags(n->op) & (OF_LOGICAL | OF_COMPARE)) return true;
  if (n->op == T_COMMA) return expr_is_truth_operator(n->right);
  if ((n->op == T_AMP || n->op == T_OR || n->op == T_XOR) && n->left && n->right)
    return expr_is_truth_operator(n->left) || expr_is_truth_operator(n->right);
  if (n->op == T_QUEST && n->right && n->right->op == T_COLON)
    return expr_is_truth_operator(n->right->left) || expr_is_truth_operator(n->right->right);
  return false;
}

// A null pointer constant: an integral constant 0, or one cast to a pointer.
bool expr_is_null(const node* n) {
  int32_t v = 1;
  if (n->op == O_CONV && type_is_pointer(&n->type) && n->left) return expr_is_null(n->left);
  if (n->op == T_ICONST) return n->value == 0;
  return type_is_integral(&n->type) && tree_const_value(n, &v) && v == 0 && !type_is_pointer(&n->type);
}

bool expr_same_type(const type_desc* a, const type_desc* b) { return same_type(a, b); }

// Arrays and function designators become pointers.
node* expr_value(node* n) {
  if (!n) return n;
  type_desc r = type_resolve(&n->type);
  if (r.deriv == D_ARRAY) {
    type_desc e = type_element(&r);
    node* a = node_unary(T_ADDR, n);
    a->type = with_pointer(&e);
    return a;
  }
  if (r.deriv == D_FUNCTION) {
    node* a = node_unary(T_ADDR, n);
    a->type = with_pointer(&n->type);
    return a;
  }
  return n;
}

// A conversion as by assignment (CV_ASSIGN), cast (CV_EXPLICIT) or the usual
// arithmetic conversions (CV_USUAL).
node* expr_convert_mode(node* n, const type_desc* target, int mode) {
  if (!n) return n;
  n = expr_value(n);
  // A value has no qualifiers of its own: those of a target object go.
  type_desc value_type = type_resolve(target);
  if (plain(&value_type)) value_type.quals = 0;
  else value_type = *target;
  const type_desc* t = &value_type;
  type_desc from = type_resolve(&n->type), to = type_resolve(t);
  if (type_is_void(&to)) return type_is_void(&from) ? n : conversion_node(n, t, mode == CV_EXPLICIT);
  if (same_type(&from, &to)) return n;
  if (!type_is_scalar(&from)) {
    msg_report(type_is_void(&from) ? MSG_VOID_USE : MSG_NON_SCALAR_CONV);
    return conversion_node(n, t, mode == CV_EXPLICIT);
  }
  bool ok = type_is_scalar(&to) && !(type_is_pointer(&from) && is_float(&to)) &&
            !(type_is_pointer(&to) && is_float(&from));
  if (!ok) {
    msg_report(MSG_ILLEGAL_CONV);
    describe(&from, &to, " -> ");
    return conversion_node(n, t, mode == CV_EXPLICIT);
  }
  conversion_warnings(n, &from, &to, mode);
  if (mode != CV_EXPLICIT) constant_change_warning(n, &from, &to);
  if (node* f = fold_constant(n, t)) return f;
  // A narrower signed operand is widened with its sign before it becomes unsigned.
  if (is_signed_integral(&from) && is_unsigned_integral(&to) && to.kind != B_BIT &&
      type_size_of_kind(from.kind) < type_size_of_kind(to.kind)) {
    type_desc wide = type_simple(signed_kind_of_size(type_size_of_kind(to.kind)));
    n = conversion_node(n, &wide, mode == CV_EXPLICIT);
  }
  return conversion_node(n, t, mode == CV_EXPLICIT);
}

node* expr_convert(node* n, const type_desc* t, bool is_explicit) {
  return expr_convert_mode(n, t, is_explicit ? CV_EXPLICIT : CV_ASSIGN);
}

// The rank an operand of an arithmetic operator is promoted to.
int expr_promoted_kind(int kind) {
  int even = kind & ~1;
  if (kind == B_ENUM || kind == B_BIT || even == B_CHAR || even == B_SHORT || even == B_INDEX) {
    if ((kind & 1) && kind != B_BIT && type_size_of_kind(kind) >= type_size_of_kind(B_INT)) return B_INT + 1;
    return B_INT;
  }
  return kind;
}

type_desc expr_common_type(const type_desc* a, const type_desc* b) {
  type_desc ra = type_resolve(a), rb = type_resolve(b);
  if (ra.kind == B_DOUBLE || rb.kind == B_DOUBLE) return type_simple(B_DOUBLE);
  if (ra.kind == B_FLOAT || rb.kind == B_FLOAT) return type_simple(B_FLOAT);
  int ka = expr_promoted_kind(ra.kind), kb = expr_promoted_kind(rb.kind);
  return type_simple(ka > kb ? ka : kb);
}

// The integer type of pointer arithmetic: that of the target's pointer size
// when its qualifiers give one, else the index type.
type_desc expr_arith_type(const type_desc* ptr) {
  type_desc e = type_resolve(ptr);
  int size = 0;
  if (type_remove_level(&e)) size = qual_pointer_size(object_quals(&e) | e.quals);
  if (!size) return type_simple(B_INDEX);
  static const int kinds[] = {B_CHAR, B_SHORT, B_INT, B_LONG};
  for (int k : kinds)
    if (type_size_of_kind(k) == size) return type_simple(k);
  msg_report(MSG_BAD_INDEX_SIZE);   // fatal
  return type_simple(B_INDEX);
}

// Whether a pointer to t steps by single bytes: a char, or void, whose
// pointers step by bytes as a char's do (the code generator would take the
// size of void as 0, and p + 1 would be p).
static bool steps_by_byte(const type_desc* t) {
  type_desc r = type_resolve(t);
  if (plain(&r) && (r.kind & ~1) == B_CHAR && type_size_of_kind(B_CHAR) == 1) return true;
  return type_is_void(&r);
}

// i scaled by the size of what ptr points to, in the pointer-arithmetic type.
node* expr_scale(node* i, const type_desc* ptr) {
  type_desc at = expr_arith_type(ptr);
  i = expr_convert_mode(i, &at, CV_EXPLICIT);
  type_desc e = type_element(ptr);
  if (steps_by_byte(&e)) return i;
  if (i->op == T_ICONST && i->value == 1) {   // one element: its size alone
    tree_free(i);
    return expr_sizeof_type(&e, &at);
  }
  node* m = node_binary(T_STAR, i, expr_sizeof_type(&e, &at));
  m->type = at;
  return m;
}

// ---- operators ------------------------------------------------------------------------

bool expr_is_lvalue(const node* n) {
  switch (n->op) {
    case T_IDENT: return n->sym && n->sym->kind != S_ENUMCONST && !type_is_function(&n->type);
    case T_DEREF: return !type_is_function(&n->type);
    case T_DOT: return true;
    default: return false;
  }
}

// The qualifiers of an lvalue's object.
static uint32_t lvalue_quals(const node* n) {
  uint32_t q = object_quals(&n->type);
  if (n->op == T_DOT && n->left) q |= lvalue_quals(n->left);
  return q;
}

static bool is_bit(const node* n) {
  type_desc r = type_resolve(&n->type);
  return plain(&r) && r.kind == B_BIT;
}

// The checks on an assigned or modified operand.
static void check_modified(node* l, int op) {
  if (!expr_is_lvalue(l) || type_is_array(&l->type)) {
    msg_report(MSG_LVALUE_REQUIRED);
    return;
  }
  uint32_t q = lvalue_quals(l);
  for (int i = 0; i < 32; i++)
    if ((q & (1u << i)) && (qual_flags_of_mask(1u << i) & QF_M)) {
      msg_report(MSG_MODIFY_QUALIFIED, qual_name(i));
      break;
    }
  if (is_bit(l) && !(op_flags(op) & OF_BIT_OK)) msg_report(MSG_BIT_OPERATION);
}

// A bit operand of an operator not legal on bits becomes an int.
static node* unbit(node* n) {
  if (!is_bit(n)) return n;
  type_desc i = type_simple(B_INT);
  return expr_convert_mode(n, &i, CV_EXPLICIT);
}

static node* typed(node* n, const type_desc* t) {
  n->type = *t;
  return n;
}

static node* promote(node* n) {
  n = unbit(expr_value(n));
  type_desc r = type_resolve(&n->type);
  if (!type_is_integral(&r)) return n;
  type_desc p = type_simple(expr_promoted_kind(r.kind));
  return expr_convert_mode(n, &p, CV_USUAL);
}

// The usual conversions of both operands; false when they are not arithmetic.
static bool usual(node** l, node** r, int op, type_desc* ct) {
  type_desc a = type_resolve(&(*l)->type), b = type_resolve(&(*r)->type);
  if (type_is_void(&a) || type_is_void(&b)) {
    msg_report(MSG_VOID_USE);
    return false;
  }
  if (!type_is_arith(&a) || !type_is_arith(&b)) {
    report_types(MSG_TYPE_CONFLICT, &a, &b);
    return false;
  }
  if ((op_flags(op) & OF_INTEGRAL) && (!type_is_integral(&a) || !type_is_integral(&b))) {
    report_types(MSG_INTEGRAL_REQUIRED, &a, &b);
    return false;
  }
  *ct = expr_common_type(&a, &b);
  *l = expr_convert_mode(*l, ct, CV_USUAL);
  *r = expr_convert_mode(*r, ct, CV_USUAL);
  return true;
}

// pointer + integer, integer + pointer, pointer - integer, pointer - pointer.
static node* pointer_arith(int op, node* l, node* r) {
  bool lp = type_is_pointer(&l->type), rp = type_is_pointer(&r->type);
  if (op == T_PLUS && rp && !lp) {
    node* t = l;
    l = r;
    r = t;
    lp = true;
    rp = false;
  }
  if (lp && !rp) {
    if (!type_is_integral(&r->type)) {
      report_types(MSG_TYPE_CONFLICT, &l->type, &r->type);
      return typed(node_binary(op, l, r), &l->type);
    }
    type_desc pt = l->type;
    return typed(node_binary(op, l, expr_scale(unbit(r), &pt)), &pt);
  }
  if (op != T_MINUS || !lp) {
    report_types(MSG_TYPE_CONFLICT, &l->type, &r->type);
    return typed(node_binary(op, l, r), &l->type);
  }
  if (!pointers_compatible(&l->type, &r->type)) report_op(MSG_NOT_SAME_POINTER, op, &l->type, &r->type);
  type_desc x = type_simple(B_INDEX), pt = l->type;
  node* d = typed(node_binary(T_MINUS, expr_convert_mode(l, &x, CV_EXPLICIT), expr_convert_mode(r, &x, CV_EXPLICIT)), &x);
  type_desc e = type_element(&pt);
  if (steps_by_byte(&e)) return d;
  return typed(node_binary(T_DIV, d, expr_sizeof_type(&e, &x)), &x);
}

static node* arithmetic(int op, node* l, node* r) {
  l = expr_value(l);
  r = expr_value(r);
  if ((op == T_PLUS || op == T_MINUS) && (type_is_pointer(&l->type) || type_is_pointer(&r->type)))
    return pointer_arith(op, l, r);
  bool bit_ok = (op_flags(op) & OF_BIT_OK) && is_bit(l) && is_bit(r);
  if (bit_ok) return typed(node_binary(op, l, r), &l->type);
  l = unbit(l);
  r = unbit(r);
  if (op_flags(op) & OF_SHIFT) {
    if (!type_is_integral(&l->type) || !type_is_integral(&r->type)) {
      report_types(MSG_INTEGRAL_REQUIRED, &l->type, &r->type);
      return typed(node_binary(op, l, r), &l->type);
    }
    l = promote(l);
    r = promote(r);
    return typed(node_binary(op, l, r), &l->type);
  }
  type_desc ct = type_simple(B_INT);
  usual(&l, &r, op, &ct);
  return typed(node_binary(op, l, r), &ct);
}

static bool is_simple(const type_desc* t) { return type_is_scalar(t); }

static node* comparison(int op, node* l, node* r) {
  l = expr_value(l);
  r = expr_value(r);
  type_desc b = type_simple(B_BIT);
  if (is_bit(l) && is_bit(r) && (op_flags(op) & OF_BIT_OK)) return typed(node_binary(op, l, r), &b);
  l = unbit(l);
  r = unbit(r);
  if (type_is_void(&l->type) || type_is_void(&r->type)) {
    msg_report(MSG_VOID_USE);
    return typed(node_binary(op, l, r), &b);
  }
  if (!is_simple(&l->type) || !is_simple(&r->type)) {
    report_op(MSG_SIMPLE_REQUIRED, op, &l->type, &r->type);
    return typed(node_binary(op, l, r), &b);
  }
  bool lp = type_is_pointer(&l->type), rp = type_is_pointer(&r->type);
  if (lp && rp) {
    if (!pointers_compatible(&l->type, &r->type)) report_op(MSG_NOT_SAME_POINTER, op, &l->type, &r->type);
  } else if (lp || rp) {
    node** z = lp ? &r : &l;
    const type_desc* pt = lp ? &l->type : &r->type;
    if (expr_is_null(*z)) *z = expr_convert_mode(*z, pt, CV_EXPLICIT);
    else report_op(MSG_NOT_SAME_TYPE, op, &l->type, &r->type);
  } else {
    type_desc ct;
    usual(&l, &r, op, &ct);
  }
  return typed(node_binary(op, l, r), &b);
}

// The logical rule: a scalar operand; a value that is not a truth value is
// compared with zero.
node* expr_condition(node* n) {
  n = expr_value(n);
  if (expr_is_truth(n)) return n;
  type_desc r = type_resolve(&n->type);
  if (!type_is_scalar(&r)) {
    msg_report(type_is_void(&r) ? MSG_VOID_USE : MSG_LOGICAL_REQUIRED);
    describe(&r, nullptr, nullptr);
    type_desc b = type_simple(B_BIT);
    return typed(node_binary(T_NE, n, node_leaf_int(0, B_INT)), &b);
  }
  node* zero;
  if (is_float(&r)) {
    zero = node_new(T_FCONST);
    zero->text = xstrdup("0");
    zero->type = r;
  } else {
    zero = node_leaf_int(0, type_is_pointer(&r) ? (int)B_INT : r.kind);
    if (type_is_pointer(&r)) zero->type = n->type;
  }
  type_desc b = type_simple(B_BIT);
  return typed(node_binary(T_NE, n, zero), &b);
}

// The negation of a truth value: comparisons are inverted, "!" removed,
// "&&" and "||" exchanged over negated operands.
node* expr_negate(node* c) {
  static const int pairs[][2] = {{T_LT, T_GE}, {T_GT, T_LE}, {T_EQ, T_NE}};
  for (const auto& p : pairs) {
    if (c->op == p[0]) { c->op = p[1]; return c; }
    if (c->op == p[1]) { c->op = p[0]; return c; }
  }
  if (c->op == T_NOT && c->left && expr_is_truth(c->left)) {
    node* inner = c->left;
    c->left = nullptr;
    tree_free(c);
    return inner;
  }
  if ((c->op == T_ANDAND || c->op == T_OROR) && c->left && c->right) {
    c->op = c->op == T_ANDAND ? T_OROR : T_ANDAND;
    c->left = expr_negate(c->left);
    c->right = expr_negate(c->right);
    return c;
  }
  type_desc b = type_simple(B_BIT);
  return typed(node_unary(T_NOT, c), &b);
}

static node* logical(int op, node* l, node* r) {
  type_desc b = type_simple(B_BIT);
  return typed(node_binary(op, expr_condition(l), expr_condition(r)), &b);
}

static node* assignment(int op, node* l, node* r) {
  check_modified(l, op);
  r = expr_value(r);
  type_desc lt = l->type;
  if (op == T_ASSIGN) {
    if (type_is_struct(&lt) && !same_type(&lt, &r->type)) {
      msg_report(MSG_ILLEGAL_CONV);
      describe(&r->type, &lt, " -> ");
      return typed(node_binary(op, l, r), &lt);
    }
    return typed(node_binary(op, l, expr_convert_mode(r, &lt, CV_ASSIGN)), &lt);
  }
  if ((op == T_ADD_ASSIGN || op == T_SUB_ASSIGN) && type_is_pointer(&lt)) {
    if (!type_is_integral(&r->type)) report_types(MSG_TYPE_CONFLICT, &lt, &r->type);
    return typed(node_binary(op, l, expr_scale(unbit(r), &lt)), &lt);
  }
  r = unbit(r);
  type_desc a = type_resolve(&lt), b = type_resolve(&r->type);
  bool bit_target = is_bit(l);
  if (!bit_target && (!type_is_arith(&a) || !type_is_arith(&b))) {
    report_types(MSG_TYPE_CONFLICT, &a, &b);
    return typed(node_binary(op, l, r), &lt);
  }
  if ((op_flags(op) & OF_INTEGRAL) && (!type_is_integral(&a) || !type_is_integral(&b))) {
    report_types(MSG_INTEGRAL_REQUIRED, &a, &b);
    return typed(node_binary(op, l, r), &lt);
  }
  if (op_flags(op) & OF_SHIFT) return typed(node_binary(op, l, promote(r)), &lt);
  if (op == T_DIV_ASSIGN || op == T_MOD_ASSIGN) {
    type_desc ct = expr_common_type(&a, &b);
    return typed(node_binary(op, l, expr_convert_mode(r, &ct, CV_USUAL)), &lt);
  }
  return typed(node_binary(op, l, expr_convert_mode(r, &lt, CV_EXPLICIT)), &lt);
}

// A node for a binary operator, assignment, comparison or logical operator.
node* expr_make(int op, node* l, node* r) {
  unsigned f = op_flags(op);
  if (f & OF_ASSIGN) return assignment(op, l, r);
  if (f & OF_COMPARE) return comparison(op, l, r);
  if (op == T_ANDAND || op == T_OROR) return logical(op, l, r);
  if (op == T_COMMA) return expr_comma(l, r);
  return arithmetic(op, l, r);
}

node* expr_comma(node* a, node* b) {
  b = expr_value(b);
  return typed(node_binary(T_COMMA, a, b), &b->type);
}

// Unary "-", "+", "~", "!", "*" and "&".
node* expr_unary(int op, node* e) {
  switch (op) {
    case T_NOT: {
      if (is_bit(e)) return expr_negate(e);
      node* c = expr_condition(e);
      if (c->op == T_NE && !expr_is_truth(c->left)) return expr_negate(c);   // !x is x == 0
      type_desc b = type_simple(B_BIT);
      return typed(node_unary(T_NOT, c), &b);
    }
    case T_DEREF: {
      if (e->op == T_IDENT && type_is_function(&e->type)) msg_report(MSG_REDUNDANT_AMP_FUNC);
      e = expr_value(e);
      type_desc t = type_element(&e->type);
      if (e->op == T_ADDR && e->left && type_is_function(&e->left->type) && !type_is_pointer(&e->left->type)) {
        node* f = e->left;   // *&f is f
        e->left = nullptr;
        tree_free(e);
        return f;
      }
      return typed(node_unary(T_DEREF, e), &t);
    }
    case T_ADDR: {
      if (type_is_function(&e->type) && e->op == T_IDENT) {
        msg_report(MSG_REDUNDANT_AMP_FUNC);
      } else if (type_is_array(&e->type) && e->op == T_IDENT) {
        msg_report(MSG_REDUNDANT_AMP_ARRAY);
      } else if (!expr_is_lvalue(e) || is_bit(e) || (e->op == T_DOT && e->right && e->right->sym &&
                                                      e->right->sym->bit_width >= 0)) {
        msg_report(MSG_ADDR_ILLEGAL);
      } else if (e->op == T_IDENT && e->sym && (e->sym->flags & SF_REGISTER)) {
        msg_report(MSG_ADDR_REGISTER);
      }
      if (e->op == T_DEREF && e->left) {   // &*p is p
        node* p = e->left;
        e->left = nullptr;
        tree_free(e);
        return p;
      }
      type_desc t = with_pointer(&e->type);
      return typed(node_unary(T_ADDR, e), &t);
    }
    case T_TILDE:
      // ~ of a bit variable is its negation; a truth value (a comparison,
      // &&, ||, !, also as a comma's value or a conditional's arm) is an int
      // 0 or 1 in C, so ~(a && b) and ~(f(), a == b) are -1 or -2.
      if (is_bit(e) && g_opt.bit_keyword && !expr_is_truth_operator(e)) return expr_negate(e);
      [[fallthrough]];
    default: {
      e = unbit(expr_value(e));
      type_desc r = type_resolve(&e->type);
      if (type_is_void(&r)) msg_report(MSG_VOID_USE);
      else if (op == T_TILDE && !type_is_integral(&r)) report_types(MSG_INTEGRAL_REQUIRED, &r, nullptr);
      else if (!type_is_arith(&r)) report_types(MSG_TYPE_CONFLICT, &r, nullptr);
      else e = promote(e);
      if (e->op == T_ICONST && (op == T_NEG || op == T_TILDE || op == T_UPLUS)) {   // a constant at once
        int32_t v = op == T_NEG ? (int32_t)(0u - (uint32_t)e->value) : op == T_TILDE ? ~e->value : e->value;
        node* c = node_leaf_int(v, B_INT);
        c->type = e->type;
        tree_free(e);
        int32_t folded = v;
        tree_const_value(c, &folded);
        c->value = folded;
        return c;
      }
      return typed(node_unary(op, e), &e->type);
    }
  }
}

// The amount ++ and -- add: 1 of the operand's type, the element size for a pointer.
static node* step_of(const type_desc* t) {
  if (type_is_pointer(t)) return expr_scale(node_leaf_int(1, B_INT), t);
  type_desc r = type_resolve(t);
  if (is_float(&r)) {
    node* one = node_new(T_FCONST);
    one->text = xstrdup("1");
    one->type = r;
    return one;
  }
  node* one = node_leaf_int(1, B_INT);
  return expr_convert_mode(one, &r, CV_EXPLICIT);
}

// Prefix ++x is x =+ 1, postfix x++ the operator "++" with 1.
node* expr_incdec(int op, node* e) {
  bool prefix = op == T_INC || op == T_DEC;
  bool up = op == T_INC || op == T_POSTINC;
  int code = prefix ? (up ? T_INC : T_DEC) : (up ? T_POSTINC : T_POSTDEC);
  check_modified(e, T_ADD_ASSIGN);
  type_desc r = type_resolve(&e->type);
  if (!type_is_scalar(&r)) report_types(MSG_TYPE_CONFLICT, &r, nullptr);
  return typed(node_binary(code, e, step_of(&e->type)), &e->type);
}

// a ? b : c: a truth value and two arms of one type.
node* expr_conditional(node* c, node* a, node* b) {
  c = expr_condition(c);
  a = expr_value(a);
  b = expr_value(b);
  type_desc t = a->type;
  type_desc ra = type_resolve(&a->type), rb = type_resolve(&b->type);
  if (type_is_arith(&ra) && type_is_arith(&rb)) {
    if (!(is_bit(a) && is_bit(b))) {
      a = unbit(a);
      b = unbit(b);
      t = expr_common_type(&a->type, &b->type);
      a = expr_convert_mode(a, &t, CV_USUAL);
      b = expr_convert_mode(b, &t, CV_USUAL);
    }
  } else if (type_is_pointer(&ra) && type_is_pointer(&rb)) {
    if (!pointers_compatible(&ra, &rb)) report_op(MSG_NOT_SAME_POINTER, T_COLON, &ra, &rb);
    if (pointee_is_void(&ra)) t = b->type;
    b = expr_convert_mode(b, &t, CV_EXPLICIT);
    a = expr_convert_mode(a, &t, CV_EXPLICIT);
  } else if (type_is_pointer(&ra) && expr_is_null(b)) {
    b = expr_convert_mode(b, &a->type, CV_EXPLICIT);
  } else if (type_is_pointer(&rb) && expr_is_null(a)) {
    t = b->type;
    a = expr_convert_mode(a, &t, CV_EXPLICIT);
  } else if (!(type_is_void(&ra) && type_is_void(&rb)) && !(type_is_struct(&ra) && same_type(&ra, &rb))) {
    report_types(MSG_TYPE_CONFLICT, &ra, &rb);
  }
  node* arms = typed(node_binary(T_COLON, a, b), &t);
  return typed(node_binary(T_QUEST, c, arms), &t);
}

// a[i]: *(a + i), the index in the pointer-arithmetic type.
node* expr_subscript(node* a, node* i, bool under_amp) {
  if (!type_is_pointer(&a->type) && !type_is_array(&a->type) &&
      (type_is_pointer(&i->type) || type_is_array(&i->type))) {
    node* t = a;
    a = i;
    i = t;
  }
  type_desc ar = type_resolve(&a->type);
  int32_t v = 0;
  if (ar.deriv == D_ARRAY && ar.count > 0 && type_is_integral(&i->type) && tree_const_value(i, &v)) {
    if (v < 0 || v > ar.count || (v == ar.count && !under_amp)) msg_report(MSG_INDEX_BOUNDS);
  }
  a = expr_value(a);
  if (!type_is_pointer(&a->type)) {
    msg_report(MSG_POINTER_REQUIRED);
    tree_free(i);
    return a;
  }
  if (!type_is_integral(&i->type)) {
    report_types(MSG_BAD_INDEX_TYPE, &i->type, nullptr);
    tree_free(i);
    i = node_leaf_int(0, B_INT);
  }
  type_desc pt = a->type;
  node* sum = typed(node_binary(T_PLUS, a, expr_scale(unbit(expr_value(i)), &pt)), &pt);
  type_desc e = type_element(&pt);
  return typed(node_unary(T_DEREF, sum), &e);
}

// s.m: the member leaf of m in the structure or union of s.
node* expr_member(node* s, const char* name) {
  type_desc r = type_resolve(&s->type);
  if (!type_is_struct(&r)) {
    msg_report(MSG_STRUCT_REQUIRED);
    return s;
  }
  if (!name) {
    msg_report(MSG_MEMBER_EXPECTED);
    tree_free(s);
    return node_leaf_int(0, B_INT);
  }
  symbol* tag = r.ref;
  if (!tag || !(tag->flags & SF_DEFINED)) {
    msg_report(MSG_UNDEFINED_STRUCT, tag && tag->name ? tag->name : "");
    tree_free(s);
    return node_leaf_int(0, B_INT);
  }
  symbol* m = sym_member(tag, name, true);
  if (!m) {
    tree_free(s);
    return node_leaf_int(0, B_INT);
  }
  m->flags |= SF_USED;
  if (m->via) {   // a member of an unnamed member: through it
    node* outer = node_new(T_MEMBER);
    outer->sym = m->via;
    outer->type = m->via->type;
    s = typed(node_binary(T_DOT, s, outer), &m->via->type);
  }
  node* leaf = node_new(T_MEMBER);
  leaf->sym = m;
  leaf->type = m->type;
  type_desc t = m->type;
  uint32_t q = object_quals(&s->type) | r.quals;
  if (q && !type_is_pointer(&t) && t.deriv == D_NONE) t.quals |= q;
  return typed(node_binary(T_DOT, s, leaf), &t);
}
