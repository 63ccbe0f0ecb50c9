// Doubly linked lists of untyped pointers. The list record keeps its size,
// head and tail; every operation keeps the three consistent. Walks treat the
// list as a ring, so a walk may start anywhere and wrap past either end.
#include <cstdlib>

#include "vec.h"
#include "xalloc.h"

llist* llist_new() { return xnew<llist>(); }

void llist_clear(llist* l) {
  llist_node* nd = l->head;
  while (nd) {
    llist_node* next = nd->next;
    free(nd);
    nd = next;
  }
  l->head = l->tail = nullptr;
  l->l_size = 0;
}

void llist_free(llist* l) {
  if (!l) return;
  llist_clear(l);
  free(l);
}

llist* llist_copy(const llist* l) {
  llist* c = llist_new();
  for (llist_node* nd = l->head; nd; nd = nd->next) llist_append(c, nd->value);
  return c;
}

llist_node* llist_head(const llist* l) { return l->head; }
llist_node* llist_tail(const llist* l) { return l->tail; }
uint32_t llist_size(const llist* l) { return l->l_size; }
bool llist_is_empty(const llist* l) { return l->l_size == 0; }
llist_node* llist_prev(const llist_node* nd) { return nd->prev; }
llist_node* llist_next(const llist_node* nd) { return nd->next; }
void* llist_value(const llist_node* nd) { return nd->value; }
void llist_set_value(llist_node* nd, void* x) { nd->value = x; }

static llist_node* node_new(void* x) {
  llist_node* nd = xnew<llist_node>();
  nd->value = x;
  return nd;
}

llist_node* llist_append(llist* l, void* x) {
  if (!l->tail) {
    llist_node* nd = node_new(x);
    l->head = l->tail = nd;
    l->l_size = 1;
    return nd;
  }
  return llist_insert_after(l, l->tail, x);
}

llist_node* llist_insert_before(llist* l, llist_node* nd, void* x) {
  llist_node* n = node_new(x);
  n->next = nd;
  n->prev = nd->prev;
  if (nd->prev)
    nd->prev->next = n;
  else
    l->head = n;
  nd->prev = n;
  l->l_size++;
  return n;
}

llist_node* llist_insert_after(llist* l, llist_node* nd, void* x) {
  llist_node* n = node_new(x);
  n->prev = nd;
  n->next = nd->next;
  if (nd->next)
    nd->next->prev = n;
  else
    l->tail = n;
  nd->next = n;
  l->l_size++;
  return n;
}

void* llist_remove(llist* l, llist_node* nd) {
  if (nd->prev)
    nd->prev->next = nd->next;
  else
    l->head = nd->next;
  if (nd->next)
    nd->next->prev = nd->prev;
  else
    l->tail = nd->prev;
  l->l_size--;
  void* x = nd->value;
  free(nd);
  return x;
}

// Links the nodes of `second` after those of `first` into `to`; either may be
// empty. The record of the list that gave up its nodes is freed by the caller.
static void join(llist* to, llist* first, llist* second) {
  llist_node* head = first->head ? first->head : second->head;
  llist_node* tail = second->tail ? second->tail : first->tail;
  if (first->tail && second->head) {
    first->tail->next = second->head;
    second->head->prev = first->tail;
  }
  to->l_size = first->l_size + second->l_size;
  to->head = head;
  to->tail = tail;
}

void llist_concat(llist* a, llist* b) {
  QASSERT(a != b);
  join(a, a, b);
  free(b);
}

void llist_prepend_list(llist* a, llist* b) {
  QASSERT(a != b);
  join(a, b, a);
  free(b);
}

static uint32_t count_from(const llist_node* nd) {
  uint32_t n = 0;
  for (; nd; nd = nd->next) n++;
  return n;
}

llist* llist_split_before(llist* l, llist_node* nd) {
  llist* front = llist_new();
  if (!nd->prev) return front;
  front->head = l->head;
  front->tail = nd->prev;
  front->tail->next = nullptr;
  nd->prev = nullptr;
  l->head = nd;
  front->l_size = count_from(front->head);
  l->l_size -= front->l_size;
  return front;
}

llist* llist_split_after(llist* l, llist_node* nd) {
  llist* back = llist_new();
  if (!nd->next) return back;
  back->head = nd->next;
  back->tail = l->tail;
  back->head->prev = nullptr;
  nd->next = nullptr;
  l->tail = nd;
  back->l_size = count_from(back->head);
  l->l_size -= back->l_size;
  return back;
}

// The node after nd in the walk's direction, wrapping past either end.
static llist_node* ring_step(const llist* l, const llist_node* nd, bool backwards) {
  if (backwards) return nd->prev ? nd->prev : l->tail;
  return nd->next ? nd->next : l->head;
}

int llist_walk(llist* l, llist_node* from, llist_node* to, void* ctx, llist_fn fn, unsigned flags) {
  bool backwards = flags & LLIST_BACKWARDS;
  for (llist_node* nd = from; nd; nd = ring_step(l, nd, backwards)) {
    int r = fn(ctx, (flags & LLIST_NODES) ? (void*)nd : nd->value);
    if (r) return r;
    if (nd == to) break;
  }
  return 0;
}

int llist_walk_from(llist* l, llist_node* nd, void* ctx, llist_fn fn) {
  return llist_walk(l, nd, l->tail, ctx, fn, 0);
}

int llist_walk_back_from(llist* l, llist_node* nd, void* ctx, llist_fn fn) {
  return llist_walk(l, nd, l->head, ctx, fn, LLIST_BACKWARDS);
}

int llist_foreach(llist* l, void* ctx, llist_fn fn) { return llist_walk(l, l->head, l->tail, ctx, fn, 0); }

int llist_foreach_back(llist* l, void* ctx, llist_fn fn) {
  return llist_walk(l, l->tail, l->head, ctx, fn, LLIST_BACKWARDS);
}

// Both lists are sorted; b's values go before the first node of a that sorts
// after them. Merging a list into itself merges a copy of it.
void llist_merge(llist* a, const llist* b, llist_cmp cmp) {
  if (a == b) {
    llist* c = llist_copy(b);
    llist_merge(a, c, cmp);
    llist_free(c);
    return;
  }
  const llist_node* bn = b->head;
  for (llist_node* an = a->head; an; an = an->next) {
    for (; bn && cmp(bn, an) < 0; bn = bn->next) llist_insert_before(a, an, bn->value);
  }
  for (; bn; bn = bn->next) llist_append(a, bn->value);
}

vec* llist_to_vector(const llist* l) {
  vec* v = vec_new();
  for (llist_node* nd = l->head; nd; nd = nd->next) vec_push(v, nd->value);
  return v;
}

// The values are sorted in a vector and written back into the same nodes.
void llist_sort(llist* l, int (*cmp)(const void*, const void*)) {
  if (l->l_size < 2) return;
  vec* v = llist_to_vector(l);
  QASSERT(vec_size(v) == l->l_size);
  vec_sort(v, cmp);
  uint32_t i = 0;
  for (llist_node* nd = l->head; nd; nd = nd->next) nd->value = vec_get(v, i++);
  vec_free(v);
}
