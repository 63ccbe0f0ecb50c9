// Growable vectors of untyped pointers. A vector holds no array until its
// first item; it then takes its initial capacity and doubles whenever it is
// full. Two independent cursors walk it; the first one is kept on the same
// item across insertions and removals.
#include "vec.h"

#include <cstdlib>
#include <cstring>

#include "os.h"
#include "xalloc.h"

vec* vec_new() { return vec_new_sized(10); }

// A capacity of 0 could never grow, so it is taken as 1.
vec* vec_new_sized(uint32_t initial) {
  vec* v = xnew<vec>();
  v->initial = initial ? initial : 1;
  return v;
}

void vec_free(vec* v) {
  if (!v) return;
  free(v->items);
  free(v);
}

vec* vec_copy(const vec* v) {
  if (!v) return nullptr;
  vec* c = xnew<vec>();
  *c = *v;
  c->items = nullptr;
  if (v->capacity) {
    c->items = xnew_array<void*>(v->capacity);
    memcpy(c->items, v->items, sizeof(void*) * v->count);
  }
  return c;
}

// Makes room for one more item: twice the capacity, or the initial capacity
// for a vector without an array (a zero-filled record counts as initial 10).
static void grow_if_full(vec* v) {
  if (v->count < v->capacity) return;
  uint32_t first = v->initial ? v->initial : 10;
  uint32_t capacity = v->capacity ? v->capacity * 2 : first;
  void** items = xnew_array<void*>(capacity);
  if (v->count) memcpy(items, v->items, sizeof(void*) * v->count);
  free(v->items);
  v->items = items;
  v->capacity = capacity;
}

int vec_push(vec* p, void* x) {
  QASSERT(p);
  grow_if_full(p);
  p->items[p->count] = x;
  return (int)p->count++;
}

void* vec_top(const vec* p) {
  QASSERT(p->count != 0);
  return p->items[p->count - 1];
}

void* vec_pop(vec* p) {
  QASSERT(p->count != 0);
  void* x = p->items[--p->count];
  p->items[p->count] = nullptr;
  return x;
}

uint32_t vec_size(const vec* v) { return v ? v->count : 0; }

void* vec_get(const vec* v, uint32_t i) { return v && i < v->count ? v->items[i] : nullptr; }

int vec_find(const vec* v, const void* x) {
  for (uint32_t i = 0; i < v->count; i++)
    if (v->items[i] == x) return (int)i;
  return -1;
}

int vec_push_unique(vec* v, void* x) {
  int i = vec_find(v, x);
  return i >= 0 ? i : vec_push(v, x);
}

// The first cursor moves along with the item it stands on.
int vec_insert(vec* v, void* x, uint32_t i) {
  if (i > v->count) i = v->count;
  grow_if_full(v);
  memmove(v->items + i + 1, v->items + i, sizeof(void*) * (v->count - i));
  v->items[i] = x;
  v->count++;
  if (v->cursor >= i) v->cursor++;
  return (int)i;
}

void vec_move(vec* v, uint32_t from, uint32_t to) {
  if (from >= v->count || to >= v->count || from == to) return;
  void* x = v->items[from];
  if (from < to)
    memmove(v->items + from, v->items + from + 1, sizeof(void*) * (to - from));
  else
    memmove(v->items + to + 1, v->items + to, sizeof(void*) * (from - to));
  v->items[to] = x;
}

void* vec_set(vec* v, void* x, uint32_t i) {
  while (v->count <= i) vec_push(v, nullptr);
  v->items[i] = x;
  return x;
}

// Removing the item under the first cursor leaves the cursor on the next one.
int vec_remove_at(vec* v, uint32_t i) {
  if (i >= v->count) return 0;
  memmove(v->items + i, v->items + i + 1, sizeof(void*) * (v->count - i - 1));
  v->items[--v->count] = nullptr;
  if (i < v->cursor) v->cursor--;
  return 1;
}

int vec_remove(vec* v, const void* x) {
  int i = vec_find(v, x);
  return i >= 0 ? vec_remove_at(v, (uint32_t)i) : 0;
}

void vec_clear(vec* v) { v->count = 0; }

// Both walk n with its first cursor, up to the size n had at the start, so
// that a vector can be appended to itself.
uint32_t vec_append(vec* p, vec* n) {
  QASSERT(p);
  QASSERT(n);
  uint32_t total = n->count;
  for (n->cursor = 0; n->cursor < total;) vec_push(p, n->items[n->cursor++]);
  return total;
}

uint32_t vec_merge(vec* p, vec* n) {
  QASSERT(p);
  QASSERT(n);
  uint32_t total = n->count;
  for (n->cursor = 0; n->cursor < total;) vec_push_unique(p, n->items[n->cursor++]);
  return total;
}

void vec_sort(vec* v, int (*cmp)(const void*, const void*)) {
  if (v->count == 0) return;
  os_qsort(v->items, v->count, sizeof(void*), cmp);
}

void vec_rewind(vec* v) { v->cursor = 0; }

bool vec_more(const vec* v) { return v->cursor < v->count; }

void* vec_next(vec* v) { return v->cursor < v->count ? v->items[v->cursor++] : nullptr; }

void* vec_current(const vec* v) { return v->cursor < v->count ? v->items[v->cursor] : nullptr; }

void* vec_first(vec* v) {
  if (!v) return nullptr;
  v->cursor = 0;
  return vec_next(v);
}

void* vec_first2(vec* v) {
  if (!v) return nullptr;
  v->cursor2 = 0;
  return vec_next2(v);
}

void* vec_next2(vec* v) { return v->cursor2 < v->count ? v->items[v->cursor2++] : nullptr; }

void* vec_current2(const vec* v) { return v->cursor2 < v->count ? v->items[v->cursor2] : nullptr; }
