// x = (x << n) | (x >> m) of an unsigned x that no rotate reaches in place:
// an object through a pointer, an element by a variable index, a part of an
// object larger than a bank (which may lie across banks). The simplifier
// leaves the shifts as written there (computing both and their sum in
// temporaries); instead the value is read once into a temporary, rotated
// there and stored back:
//   t = x;  t rotated in place;  x = t.
// Only where x has no effect and is not volatile (read once and written once
// either way); the rotate's operands are the target itself, so nothing else
// is read.
#include "coriant.h"

node* lower_rotate_through(node* s, vec* before) {
  if (!s || !before || s->op != OP_ASSIGN || !s->left || !s->right) return s;
  node* x = s->left;
  if (x->op != OP_DEREF || tree_has_side_effects(x) || (type_quals(x->type) & (Q_VOLATILE | Q_FAR))) return s;
  int32_t count = 0;
  int op = rotate_form(s->right, x, &count);
  if (!op) return s;
  cg_symbol* t = lower_temp(x->type);
  vec_push(before, tree_make(OP_ASSIGN, id_node(t), tree_copy(x)));
  node* c = const_node(count);
  c->type = base.uc;
  node* r = tree_make(op, id_node(t), c);
  r->type = x->type;
  vec_push(before, r);
  tree_free(s->right);
  s->right = id_node(t);
  return s;
}
