// Simplifier rules on sums and constant right operands: sums of integer
// terms are flattened, equal terms merged and the sum rebuilt; products,
// quotients and bitwise operations with a constant are reduced.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

namespace simp {

// ---- sums ----------------------------------------------------------------

struct term {
  node* tree;          // the term, or null for a constant
  // For a constant term this is the constant's own value; otherwise it multiplies the tree. It
  // starts out wrapped to 32 bits and is cut to the sum's width when terms merge.
  int64_t coefficient;
};

// An operand of another kind than the root is not opened up, since its own arithmetic may wrap at
// a different width; it goes in whole as one term.
static bool collectable(const node* n, const node* root) { return n && is_integer(n) && same_kind(n, root); }

// Walks down with a running multiplier and pushes one term per leaf. For a - (b + 3) * 2 the right
// side starts at -1, the product makes it -2, and the terms are a with 1, b with -2 and the
// constant -6. The terms point into the tree and do not own their nodes.
static void flatten(node* n, int64_t coefficient, const node* root, vec* terms, int depth) {
  // Past 64 levels a subtree becomes a single term, which limits the recursion and loses only
  // chances to merge.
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
        // A left shift by a constant counts as a product: x << 3 multiplies the coefficient by 8.
        // Other counts leave the shift whole, as a term.
        if (is_const(n->right) && n->right->value >= 0 && n->right->value < 32) {
          flatten(n->left, coefficient * ((int64_t)1 << n->right->value), root, terms, depth + 1);
          return;
        }
        break;
      case OP_CONST: {
        term* t = xnew<term>();
        t->tree = nullptr;
        // The casts keep the low 32 bits and read them as signed, so 0xFFFFFFFF becomes -1.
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
static uint32_t merge_terms(vec* terms, cg_type* type) {
  uint32_t gone = 0;
  // The first constant absorbs the later ones, which stay in the vector as zeros. collect_sum
  // relies on this when it takes the first constant it meets and skips the rest.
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
    // In f() + f() both calls must run, so a term with an effect is not merged.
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
  // Catches terms that cancelled, such as x in x - x. A term already merged into another is also
  // zero and is counted again here; the caller only tests whether the count is above zero.
  for (uint32_t i = 0; i < vec_size(terms); i++) {
    term* t = static_cast<term*>(vec_get(terms, i));
    if (t->tree && fit_value(t->coefficient, type) == 0 && !has_effect(t->tree)) gone++;
  }
  return gone;
}

// A term keeps its own type (a signed quotient in an unsigned sum stays a
// signed quotient): it is converted to the sum's type, never retyped.
static node* build_term(term* t, cg_type* type) {
  // A copy is needed because collect_sum frees the whole original sum once the new one is built.
  node* tree = tree_copy(t->tree);
  if (!type_equal(tree->type, type)) tree = conv(tree, type);
  int32_t k = fit_value(t->coefficient, type);
  if (k == 1) return tree;
  if (k == -1 && type_arith(type) != AK_UNSIGNED) {
    node* neg = tree_make(OP_NEG, tree, nullptr);
    neg->type = type;
    return neg;
  }
  // A term with an effect may arrive with coefficient 0; multiplying it by 0 keeps the effect in
  // the tree.
  node* c = const_node(k);
  c->type = type;
  node* m = tree_make(OP_MUL, tree, c);
  m->type = type;
  return m;
}

// Turns a + 3 + b - a + 4 into b + 7: a's coefficients 1 and -1 cancel, and 3 and 4 merge. On
// success n is freed and the new root returned; on null the tree is untouched.
static node* collect_sum(node* n) {
  if ((n->op != OP_ADD && n->op != OP_SUB) || !is_integer(n)) return nullptr;
  vec* terms = vec_new();
  flatten(n, 1, n, terms, 0);
  tree_change_scope keep;
  node* result = nullptr;
  // Without a merge there is nothing to gain, and rebuilding would report a change for a sum
  // already in collected form.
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
    // The constant goes last, as the right operand, where the other rules look for it. A zero is
    // dropped unless no term is left, when it is the whole result.
    result = result ? (k ? tree_make(OP_ADD, result, c) : (tree_free(c), result)) : c;
    result->type = type;
    if (n->source_text && !result->source_text) {
      result->source_text = n->source_text;
      n->source_text = nullptr;
    }
    tree_free(n);
    keep.note_changed();
  }
  // Frees the term records only; their trees went with n or still belong to it.
  for (uint32_t i = 0; i < vec_size(terms); i++) free(vec_get(terms, i));
  vec_free(terms);
  return result;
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
      // x * -8 is tried as x * 8, which mul_to_shift can make x << 3, and is then negated. The
      // type's minimum is excluded because its negation does not fit the type.
      if (cls(n) == AK_SIGNED && k < 0 && k != type_min(n->type) && power_of_two(-k, &log)) {
        c->value = (int32_t)-k;
        mul_to_shift(n);
        if (n->op != OP_SHL) {
          // No shift was made, so the original negative constant must go back before the node is
          // left alone.
          c->value = (int32_t)k;
          return nullptr;
        }
        node* neg = tree_make(OP_NEG, n, nullptr);
        neg->type = n->type;
        return neg;
      }
      node* m = mul_to_shift(n);
      // A node that is still a product counts as no change.
      return m->op != OP_MUL ? m : nullptr;
    }
    case OP_AND:
      if (k == 0) return decide(n, 0);
      if (((uint32_t)k & mask) == mask) return conv(keep_left(n), n->type);
      return nullptr;
    case OP_OR:
    case OP_XOR:
      if (k == 0) return conv(keep_left(n), n->type);
      // With every bit of the width set, XOR flips all of x and becomes a complement, while OR
      // gives the constant whatever x is.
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

// The object and byte offset of an operand of a difference of addresses:
// &x plus or minus constants, converted to an integer at least as wide as
// the pointer (a difference converts both pointers so), or null.
static const cg_symbol* object_offset(const node* n, int64_t* offset) {
  *offset = 0;
  if (!n || n->op != OP_CONV || !is_integer(n) || !n->left || !type_is_pointer(n->left->type) ||
      size_of(n) < size_of(n->left))
    return nullptr;
  n = n->left;
  // Steps through pointer conversions and constant additions, summing the offsets; a chain not at
  // its &object after 16 steps gives null below.
  for (int guard = 0; n && guard < 16; guard++) {
    if (n->op == OP_CONV && n->left && type_is_pointer(n->type) && type_is_pointer(n->left->type)) {
      n = n->left;
    } else if ((n->op == OP_ADD || n->op == OP_SUB) && is_const(n->right) && n->left && type_is_pointer(n->left->type)) {
      *offset += n->op == OP_ADD ? (int64_t)n->right->value : -(int64_t)n->right->value;
      n = n->left;
    } else {
      break;
    }
  }
  if (!n || n->op != OP_ADDR || !n->left || n->left->op != OP_ID || !n->left->sym) return nullptr;
  return n->left->sym;
}

// &a[3] - &a[1]: two constant addresses within one object lie a constant
// apart, whatever the pointers' size (the element size is in the offsets).
static node* address_difference(node* n) {
  if (n->op != OP_SUB || !is_integer(n)) return nullptr;
  int64_t a = 0, b = 0;
  const cg_symbol* x = object_offset(n->left, &a);
  // Both sides must name the same symbol. With two-byte elements, &a[3] - &a[1] has offsets 6 and
  // 2 and gives 4, in bytes.
  if (!x || x != object_offset(n->right, &b)) return nullptr;
  return decide(n, fit_value(a - b, n->type));
}

node* additive_rules(node* n) {
  if (node* d = address_difference(n)) return d;
  // Arithmetic on one bit is modulo 2: 1 + 1 is 0 and 0 - 1 is 1, both the same as XOR.
  if (cls(n) == AK_BIT && (n->op == OP_ADD || n->op == OP_SUB)) {
    n->op = OP_XOR;
    changed();
    return n;
  }
  if (n->op == OP_ADD && is_const(n->right) && n->right->value == 0 && !type_is_pointer(n->right->type))
    return conv(keep_left(n), n->type);
  // In two's complement ~x + 1 is -x.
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
  // Subtracting from all ones never borrows, so in a byte 255 - x is ~x: 0xFF - 0x0F is 0xF0.
  if (n->op == OP_SUB && is_const(n->left) && is_integer(n) && cls(n) == AK_UNSIGNED &&
      (uint32_t)n->left->value == width_mask(n)) {
    n->op = OP_COMPL;
    tree_free(n->left);
    n->left = n->right;
    n->right = nullptr;
    changed();
    return n;
  }
  // Signed x - 5 becomes x + -5, so later rules meet a single form.
  if (n->op == OP_SUB && is_const(n->right) && cls(n) == AK_SIGNED && is_integer(n)) {
    n->op = OP_ADD;
    n->right->value = fit_value(-(int64_t)n->right->value, n->right->type);
    changed();
    return n;
  }
  // Tried last, after the local rewrites. It may free n, so the caller must go on with the
  // returned node.
  return collect_sum(n);
}

}  // namespace simp
