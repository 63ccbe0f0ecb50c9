// Types of freshly read operator nodes and the folding of constant subtrees.
// Declarations need their element counts and enumerator values as
// constants, and initialisers need to know which items are zero; the full
// simplifier and tree construction of code generation build on these.
#include <cstring>

#include "decls.h"

// Reads the types of the operands, so they must be typed before their parent. OP_ADDR and OP_DEREF
// need a left operand; the other cases cope without one.
void node_set_type(node* n) {
  switch (n->op) {
    case OP_CONV: n->type = n->right ? n->right->type : base.v; return;
    case OP_ADDR: n->type = type_derive(TK_POINTER, n->left->type); return;
    case OP_DEREF: {
      cg_type* t = type_strip(n->left->type);
      // Arrays count as pointers here, so both give their element type; dereferencing anything
      // else gives base.v.
      n->type = t && (t->kind == TK_POINTER || t->kind == TK_ARRAY) ? t->sub : base.v;
      return;
    }
    case OP_SIZEOF:
    case OP_BITTYPE: n->type = base.ux; return;
    default: break;
  }
  // Only the left operand decides the type of an ordinary operator; the right one is not
  // consulted.
  if (op_flags(n->op) & OPF_TRUTH)
    n->type = base.b;
  else
    n->type = n->left ? n->left->type : base.v;
}

// The value converted to an integer type of that size and sign.
static int32_t convert(int32_t v, cg_type* t) {
  uint32_t size = type_size(t);
  arith_kind a = type_arith(t);
  // Non-integer types and sizes of 0 or of 4 and more keep the value, which also keeps the shifts
  // below under 32 bits.
  if (size == 0 || size >= 4 || (a != AK_SIGNED && a != AK_UNSIGNED)) return v;
  uint32_t bits = 8 * size;
  uint32_t u = (uint32_t)v & ((1u << bits) - 1);
  // Sign extension: 200 converted to a signed byte has bit 7 set, so it becomes -56; to an
  // unsigned byte it stays 200, while 300 becomes 44.
  if (a == AK_SIGNED && (u >> (bits - 1))) u |= ~((1u << bits) - 1);
  return (int32_t)u;
}

static bool both_const(const node* n) {
  return n->left && n->right && n->left->op == OP_CONST && n->right->op == OP_CONST;
}

// Returns false, leaving *out alone, when the operation has to stay in the tree.
static bool fold_binary(int op, int32_t a, int32_t b, int32_t* out) {
  // Unsigned copies let add, subtract, multiply and left shift wrap at 32 bits, where signed
  // overflow would be undefined.
  uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
  switch (op) {
    case OP_ADD: *out = (int32_t)(ua + ub); return true;
    case OP_SUB: *out = (int32_t)(ua - ub); return true;
    case OP_MUL: *out = (int32_t)(ua * ub); return true;
    // Both refused cases are undefined in C++: a zero divisor, and INT32_MIN by -1, whose quotient
    // does not fit.
    case OP_DIV: if (b == 0 || (a == INT32_MIN && b == -1)) return false; *out = a / b; return true;
    case OP_MOD: if (b == 0 || (a == INT32_MIN && b == -1)) return false; *out = a % b; return true;
    case OP_AND: *out = a & b; return true;
    case OP_OR: *out = a | b; return true;
    case OP_XOR: *out = a ^ b; return true;
    // A negative count is huge as unsigned, so it takes the same path as counts of 32 and more.
    case OP_SHL: *out = ub < 32 ? (int32_t)(ua << ub) : 0; return true;
    case OP_SHR: *out = ub < 32 ? a >> ub : (a < 0 ? -1 : 0); return true;
    default: return false;
  }
}

// A node replaced by a constant keeps the compiler-constant mark.
static node* replace_by_const(node* n, int32_t v, cg_type* t) {
  node* c = const_node(v);
  c->type = t;
  c->marks |= NM_COMPILER_CONST & n->marks;
  c->source_text = n->source_text;
  // The text now belongs to the new node, so it is detached before the old tree is freed.
  n->source_text = nullptr;
  tree_free(n);
  return c;
}

// Operands are folded first, so (2 + 3) * 4 becomes 5 * 4 and then 20. The node passed in may be
// freed, so callers must continue with the returned one.
node* fold_constants(node* n) {
  if (!n) return n;
  if (!op_is_leaf(n->op)) n->left = fold_constants(n->left);
  if (op_is_binary(n->op)) n->right = fold_constants(n->right);
  if (n->op == OP_CONV && n->left && n->left->op == OP_CONST && n->right && n->right->op == OP_TYPE) {
    cg_type* t = n->right->type;
    return replace_by_const(n, convert(n->left->value, t), t);
  }
  if (n->op == OP_NEG && n->left && n->left->op == OP_CONST)
    return replace_by_const(n, (int32_t)(0u - (uint32_t)n->left->value), n->left->type);
  if (n->op == OP_COMPL && n->left && n->left->op == OP_CONST)
    return replace_by_const(n, ~n->left->value, n->left->type);
  if (n->op == OP_SIZEOF && n->left)
    return replace_by_const(n, (int32_t)type_size(n->left->op == OP_TYPE ? n->left->type : n->left->type), base.ux);
  // An enumerator named through its enum type, its right side already a constant, becomes that
  // value with the enum's type.
  if (n->op == OP_MEMBER && n->left && n->left->op == OP_TYPE && n->right && n->right->op == OP_CONST &&
      type_strip(n->left->type) && type_strip(n->left->type)->kind == TK_ENUM)
    return replace_by_const(n, n->right->value, n->left->type);
  int32_t v = 0;
  if (op_is_binary(n->op) && both_const(n) && fold_binary(n->op, n->left->value, n->right->value, &v))
    return replace_by_const(n, v, n->left->type);
  return n;
}
