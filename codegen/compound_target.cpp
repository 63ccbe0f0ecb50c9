// Compound assignments into a target with an effect. x /= y, x %= y and a
// 3-byte x *= y call a run-time routine, and a 1- or 2-byte x *= y has no
// compound form through a pointer; written x = x op y they would evaluate x
// twice. So when x has an effect (*p++ /= 3, a[i()] %= 5, an object reached
// through a volatile pointer) the target's address is computed once into a
// temporary pointer by a statement before, and the statement works through
// it: t = &x; *t op= y (*t = *t op y for word products and volatile targets);
// a volatile variable named directly becomes x = x op y. 4-byte products into
// such a target call ___aslmul with the address, floats their ___as routines.
// A shift of two to four bytes through a pointer is *t = *t << n too, by a count or a constant.
#include "coriant.h"

namespace {

bool needs_routine(const node* s) {
  arith_kind k = s->left && s->left->type ? type_arith(s->left->type) : AK_VOID;
  if (k != AK_SIGNED && k != AK_UNSIGNED) return false;
  if (s->op == OP_ASDIV || s->op == OP_ASMOD) return true;
  return s->op == OP_ASMUL && type_size(s->left->type) <= 3;
}

// A shift of two to four bytes has a compound form for a named target only
// (its code shifts each byte in place by name): through a pointer, *p <<= n
// and *p <<= 3 are *p = *p << n and *p = *p << 3.
bool needs_plain_shift(const node* s) {
  if ((s->op != OP_ASSHL && s->op != OP_ASSHR) || !s->left || s->left->op != OP_DEREF || !s->right) return false;
  if (!s->left->type) return false;
  // A member of a named object (u.l >>= n) is reached at a constant address: a named target.
  const node* a = s->left->left;
  while (a && a->op == OP_ADD && a->right && a->right->op == OP_CONST) a = a->left;
  if (a && a->op == OP_ADDR && a->left && a->left->op == OP_ID) return false;
  uint32_t size = type_size(s->left->type);
  return size >= 2 && size <= 4;
}

// x op= y as x = x op y (x without an effect other than a volatile read).
node* plain_store(node* s) {
  int op = op_compound_base(s->op);
  node* value = tree_make(op, tree_copy(s->left), s->right);
  s->right = nullptr;
  node* store = tree_make(OP_ASSIGN, s->left, value);
  s->left = nullptr;
  node_free(s);
  return store;
}

}  // namespace

namespace {

// The statement's form of one compound assignment that needs it (see the
// head of the file), or s as it was.
node* through_temporary(node* s, vec* list) {
  bool is_shift = needs_plain_shift(s);
  if (is_shift && !tree_has_side_effects(s->left)) return plain_store(s);
  if ((!needs_routine(s) && !is_shift) || !tree_has_side_effects(s->left)) return s;
  node* x = s->left;
  if (x->op == OP_ID) return plain_store(s);   // a volatile variable: x = x op y reads and writes it once
  if (x->op != OP_DEREF) return s;
  node* address = x->left;
  cg_type* target_type = x->type;
  x->left = nullptr;
  node_free(x);
  cg_symbol* t = lower_temp(address->type);
  t->flags |= SF_WARNED;   // it holds what the address gives; the analysis of pointer targets never sees it
  tree_rewrite(tree_make(OP_ASSIGN, id_node(t), address), list);
  // The target keeps its type: the first member of a record (vr->a of a
  // T *volatile vr) is read at the record's own address.
  s->left = tree_make(OP_DEREF, id_node(t), nullptr);
  s->left->type = target_type;
  bool is_volatile = type_quals(s->left->type) & Q_VOLATILE;
  if (!is_volatile && !is_shift && (s->op != OP_ASMUL || type_size(s->left->type) != 2)) return s;
  // A word product and a wide shift by a count have no compound form through
  // a pointer, and a volatile target is read once and written once either
  // way: *t = *t op y.
  return plain_store(s);
}

bool is_conditional(int op) { return op == OP_LAND || op == OP_LOR || op == OP_QUEST || op == OP_COLON; }

// A nested compound assignment is changed only when its target has an effect
// (the others are the spills' and the patterns').
node* through_temporary_nested(node* n, vec* list) {
  if (!n || op_is_leaf(n->op) || !op_compound_base(n->op) || !n->left || !tree_has_side_effects(n->left)) return n;
  return through_temporary(n, list);
}

// Such compound assignments whose value an expression reads (r = (*vp /= y),
// f(a[vi] %= 3), x = 1 + (*p++ *= k)): the same form, the address computed
// into its temporary before the statement (C leaves it unordered against the
// rest). Not inside parts that run on a condition, nor after a sequence's
// effects; inside call arguments too, whose values are computed before the
// call.
void nested_targets(node* n, vec* list) {
  if (!n || op_is_leaf(n->op) || is_conditional(n->op)) return;
  if (n->op == OP_CALL) {
    node* args = n->right;
    for (uint32_t i = 0; args && args->op == OP_CALLARGS && i < vec_size(args->operands); i++) {
      node* a = static_cast<node*>(vec_get(args->operands, i));
      if (a && a->op == OP_ASSIGN && a->right) {
        a->right = through_temporary_nested(a->right, list);
        nested_targets(a->right, list);
      }
    }
    return;
  }
  n->left = through_temporary_nested(n->left, list);
  nested_targets(n->left, list);
  if (n->op == OP_SEQ && tree_has_side_effects(n->left)) return;
  if (op_is_binary(n->op)) {
    n->right = through_temporary_nested(n->right, list);
    nested_targets(n->right, list);
  }
}

}  // namespace

node* lower_compound_target(node* s, vec* list) {
  if (!s || !list) return s;
  s = through_temporary(s, list);
  nested_targets(s, list);
  return s;
}
