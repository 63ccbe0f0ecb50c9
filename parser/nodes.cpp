// Expression trees: the operator table (texts as the intermediate code spells
// them, arity, precedence and flags), nodes recycled through a free list,
// copying and freeing, and the evaluation of integer constant expressions.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "op_table.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

// Builds, copies and recycles expression trees, and folds constant ones to 32-bit integers.
// Operator facts come from a table indexed by operator code and filled on the first lookup. Nodes
// are handed out by node_new and return through tree_free to a free list, while all_nodes keeps
// hold of them until node_reset. Folding starts at tree_const_value: eval walks the tree, leaves
// plain binary operators to eval_binary and narrows results with convert_value.
op_row table[O_LAST];
bool table_ready = false;
node* free_nodes = nullptr;
std::vector<node*> all_nodes;   // every node made, on the free list or in use (node_reset frees them)

void fill_table() {
  for (const op_row& r : op_rows) table[r.code] = r;
  table_ready = true;
}

// A code outside the table, or one whose slot has no text, gives null, which the op_ functions
// turn into "?" or 0.
const op_row* row(int op) {
  if (!table_ready) fill_table();
  return op > 0 && op < O_LAST && table[op].text ? &table[op] : nullptr;
}

// Pointers and derived types count as unsigned; among the kinds below B_FLOAT the low bit marks
// the unsigned one, as in B_INT + 1.
bool is_unsigned(const type_desc* t) {
  type_desc r = type_resolve(t);
  return r.ptr_mask || r.deriv != D_NONE || ((r.kind & 1) && r.kind < B_FLOAT);
}

bool eval(const node* n, int32_t* v, int depth);

// Sums, products and left shifts are done in uint32_t, where overflow wraps instead of being
// undefined. One unsigned operand makes division and ordering unsigned, so -1 < 1u gives 0.
bool eval_binary(const node* n, int32_t a, int32_t b, int32_t* v) {
  bool u = is_unsigned(&n->left->type) || is_unsigned(&n->right->type);
  uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
  switch (n->op) {
    case T_STAR: *v = (int32_t)(ua * ub); return true;
    case T_PLUS: *v = (int32_t)(ua + ub); return true;
    case T_MINUS: *v = (int32_t)(ua - ub); return true;
    case T_AMP: *v = a & b; return true;
    case T_OR: *v = a | b; return true;
    case T_XOR: *v = a ^ b; return true;
    case T_SHL: *v = (int32_t)(ua << (ub & 31)); return true;
    // Only the left operand's type chooses between a logical and an arithmetic shift; the count is
    // taken modulo 32.
    case T_SHR: *v = is_unsigned(&n->left->type) ? (int32_t)(ua >> (ub & 31)) : a >> (ub & 31); return true;
    case T_DIV:
    case T_MOD:
      if (b == 0) return false;
      // INT32_MIN / -1 does not fit in int32_t and could trap on the host, so the signed branch
      // answers INT32_MIN, or 0 for the remainder, without dividing.
      if (u) *v = (int32_t)(n->op == T_DIV ? ua / ub : ua % ub);
      else if (a == INT32_MIN && b == -1) *v = n->op == T_DIV ? a : 0;
      else *v = n->op == T_DIV ? a / b : a % b;
      return true;
    case T_LT: *v = u ? ua < ub : a < b; return true;
    case T_GT: *v = u ? ua > ub : a > b; return true;
    case T_LE: *v = u ? ua <= ub : a <= b; return true;
    case T_GE: *v = u ? ua >= ub : a >= b; return true;
    case T_EQ: *v = a == b; return true;
    case T_NE: *v = a != b; return true;
    case T_ANDAND: *v = a && b; return true;
    case T_OROR: *v = a || b; return true;
    default: return false;
  }
}

// The value of a conversion to an integer type of the target's size.
int32_t convert_value(int32_t v, const type_desc* t) {
  type_desc r = type_resolve(t);
  if (r.ptr_mask || r.deriv != D_NONE || !type_is_integral(&r)) return v;
  int size = type_size_of_kind(r.kind);
  if ((r.kind & ~1) == B_BIT) return v != 0;
  // This also keeps the shifts below under 32 bits.
  if (size >= 4 || size <= 0) return v;
  // For a one-byte signed kind, 200 is masked to 0xC8, its bit 7 is set, and the upper bits are
  // filled to give -56; the unsigned kind stays 200.
  uint32_t mask = (1u << (8 * size)) - 1, u = (uint32_t)v & mask;
  if (!(r.kind & 1) && (u & (1u << (8 * size - 1)))) u |= ~mask;
  return (int32_t)u;
}

// A floating constant, possibly negated: the operand of a cast to an integer.
bool float_value(const node* n, double* d) {
  if (!n) return false;
  if (n->op == T_FCONST && n->text) { *d = strtod(n->text, nullptr); return true; }
  if ((n->op == T_NEG || n->op == T_UPLUS) && float_value(n->left, d)) {
    if (n->op == T_NEG) *d = -*d;
    return true;
  }
  return false;
}

bool eval(const node* n, int32_t* v, int depth) {
  // False means "not a constant"; the depth limit bounds the recursion on deeply nested
  // expressions.
  if (!n || depth > 500) return false;
  int32_t a = 0, b = 0;
  switch (n->op) {
    case T_ICONST: *v = convert_value(n->value, &n->type); return true;
    case T_IDENT:
      if (n->sym && n->sym->kind == S_ENUMCONST) { *v = n->sym->value; return true; }
      return false;
    case O_CONV:
      if (!type_is_integral(&n->type) && !type_is_pointer(&n->type)) return false;
      if (double d = 0; type_is_integral(&n->type) && float_value(n->left, &d)) {
        // Written as a negated test so that NaN is refused too. Negative values then convert
        // through int32_t and the others through uint32_t, so 3000000000.0 keeps its bit pattern.
        if (!(d > -2147483649.0 && d < 4294967296.0)) return false;
        *v = convert_value(d < 0 ? (int32_t)d : (int32_t)(uint32_t)d, &n->type);
        return true;
      }
      if (!eval(n->left, &a, depth + 1)) return false;
      *v = convert_value(a, &n->type);
      return true;
    case T_SIZEOF:
      if (n->left) { *v = type_size(&n->left->type); return true; }   // a type, a name, an operand without effect
      return false;
    case T_ADDR:
      if (n->left && n->left->op == T_IDENT && n->left->sym && (n->left->sym->flags & SF_ADDRESS)) {
        *v = n->left->sym->value;
        return true;
      }
      return false;
    case T_NEG: if (!eval(n->left, &a, depth + 1)) return false; *v = convert_value((int32_t)(0u - (uint32_t)a), &n->type); return true;
    case T_UPLUS: return eval(n->left, v, depth + 1);
    case T_TILDE: if (!eval(n->left, &a, depth + 1)) return false; *v = convert_value(~a, &n->type); return true;
    case T_NOT: if (!eval(n->left, &a, depth + 1)) return false; *v = !a; return true;
    case T_QUEST:
      // Only the chosen arm is evaluated, so 1 ? 2 : 1 / 0 still folds to 2.
      if (!n->right || n->right->op != T_COLON || !eval(n->left, &a, depth + 1)) return false;
      return eval(a ? n->right->left : n->right->right, v, depth + 1);
    case T_ANDAND:
    case T_OROR:
      // The right operand counts only when the left does not decide.
      if (!eval(n->left, &a, depth + 1)) return false;
      // The deciding value is 0 for && and 1 for ||, even if the right operand is not constant.
      if (n->op == T_ANDAND ? !a : a) { *v = n->op == T_OROR; return true; }
      if (!eval(n->right, &b, depth + 1)) return false;
      *v = b != 0;
      return true;
    case T_COMMA:
      return false;
    default: break;
  }
  if (op_arity(n->op) != 2 || !(op_flags(n->op) & OF_CONST) || !eval(n->left, &a, depth + 1) ||
      !eval(n->right, &b, depth + 1))
    return false;
  if (!eval_binary(n, a, b, v)) return false;
  *v = convert_value(*v, &n->type);
  return true;
}

}  // namespace

const char* op_text(int op) {
  const op_row* r = row(op);
  return r ? r->text : "?";
}

int op_arity(int op) {
  const op_row* r = row(op);
  return r ? r->arity : 0;
}

int op_precedence(int op) {
  const op_row* r = row(op);
  return r ? r->prec : 0;
}

unsigned op_flags(int op) {
  const op_row* r = row(op);
  return r ? r->flags : 0;
}

node* node_new(int op) {
  node* n = free_nodes;
  if (n) {
    // The link must be read before the node is cleared. Recycled nodes are already in all_nodes;
    // adding them again would make node_reset free them twice.
    free_nodes = n->free_next;
    *n = node();
  } else {
    n = xnew<node>();
    all_nodes.push_back(n);
  }
  n->op = op;
  n->type.kind = B_VOID;
  return n;
}

node* node_leaf_int(int32_t v, int kind) {
  node* n = node_new(T_ICONST);
  n->value = v;
  n->type = type_simple(kind);
  return n;
}

node* node_leaf_type(const type_desc* t) {
  node* n = node_new(O_TYPE);
  n->type = *t;
  return n;
}

node* node_unary(int op, node* l) {
  node* n = node_new(op);
  n->left = l;
  return n;
}

node* node_binary(int op, node* l, node* r) {
  node* n = node_new(op);
  n->left = l;
  n->right = r;
  return n;
}

node* tree_copy(const node* n) {
  if (!n) return nullptr;
  node* c = node_new(n->op);
  *c = *n;
  // The assignment above also copied the source's pointers. Text and children are replaced by
  // copies of their own, since tree_free releases them per tree; the symbol stays shared.
  c->free_next = nullptr;
  if (n->text) c->text = xstrdup(n->text);
  c->left = tree_copy(n->left);
  c->right = tree_copy(n->right);
  return c;
}

// Frees nodes still in use as well, so no tree may be used afterwards.
void node_reset() {
  for (node* n : all_nodes) {
    free(n->text);
    free(n);
  }
  all_nodes.clear();
  free_nodes = nullptr;
}

// Recurses to the right but loops to the left, so a long chain such as a + b + c + ... needs
// little stack. Clearing text keeps node_reset from freeing it again.
void tree_free(node* n) {
  while (n) {
    tree_free(n->right);
    node* left = n->left;
    free(n->text);
    n->text = nullptr;
    n->free_next = free_nodes;
    free_nodes = n;
    n = left;
  }
}

// On failure *value is left untouched.
bool tree_const_value(const node* n, int32_t* value) {
  int32_t v = 0;
  if (!eval(n, &v, 0)) return false;
  *value = v;
  return true;
}
