// Growable vectors and doubly linked lists of untyped pointers. Neither owns
// the values it holds: freeing a container frees its own storage only.
#pragma once
#include <cstdint>

struct vec {
  uint32_t count = 0;        // items in use
  uint32_t capacity = 0;     // slots in items (0 until the first item)
  uint32_t initial = 10;     // capacity taken at the first growth
  uint32_t cursor = 0;       // first iteration cursor
  uint32_t cursor2 = 0;      // second, independent cursor
  void** items = nullptr;    // the items
};

vec* vec_new();
vec* vec_new_sized(uint32_t initial);
void vec_free(vec* v);
vec* vec_copy(const vec* v);
int vec_push(vec* v, void* x);
void* vec_top(const vec* v);
void* vec_pop(vec* v);
uint32_t vec_size(const vec* v);                 // 0 for no vector
void* vec_get(const vec* v, uint32_t i);         // null for no vector
int vec_find(const vec* v, const void* x);
int vec_push_unique(vec* v, void* x);
int vec_insert(vec* v, void* x, uint32_t i);
void vec_move(vec* v, uint32_t from, uint32_t to);
void* vec_set(vec* v, void* x, uint32_t i);
int vec_remove_at(vec* v, uint32_t i);
int vec_remove(vec* v, const void* x);
void vec_clear(vec* v);
uint32_t vec_append(vec* p, vec* n);
uint32_t vec_merge(vec* p, vec* n);
// cmp receives the addresses of two item slots, as qsort does.
void vec_sort(vec* v, int (*cmp)(const void*, const void*));
void vec_rewind(vec* v);
bool vec_more(const vec* v);
void* vec_next(vec* v);
void* vec_current(const vec* v);
void* vec_first(vec* v);
void* vec_first2(vec* v);
void* vec_next2(vec* v);
void* vec_current2(const vec* v);

struct llist_node {
  void* value = nullptr;
  llist_node* prev = nullptr;
  llist_node* next = nullptr;
};

struct llist {
  uint32_t l_size = 0;        // number of nodes
  llist_node* head = nullptr;
  llist_node* tail = nullptr;
};

// llist_walk flags
enum : unsigned { LLIST_BACKWARDS = 1, LLIST_NODES = 2 };
typedef int (*llist_fn)(void* ctx, void* value_or_node);
typedef int (*llist_cmp)(const llist_node* a, const llist_node* b);

llist* llist_new();
void llist_clear(llist* l);
void llist_free(llist* l);
llist* llist_copy(const llist* l);
llist_node* llist_head(const llist* l);
llist_node* llist_tail(const llist* l);
uint32_t llist_size(const llist* l);
bool llist_is_empty(const llist* l);
llist_node* llist_prev(const llist_node* nd);
llist_node* llist_next(const llist_node* nd);
void* llist_value(const llist_node* nd);
void llist_set_value(llist_node* nd, void* x);
llist_node* llist_append(llist* l, void* x);
llist_node* llist_insert_before(llist* l, llist_node* nd, void* x);
llist_node* llist_insert_after(llist* l, llist_node* nd, void* x);
void* llist_remove(llist* l, llist_node* nd);
void llist_concat(llist* a, llist* b);
void llist_prepend_list(llist* a, llist* b);
llist* llist_split_before(llist* l, llist_node* nd);
llist* llist_split_after(llist* l, llist_node* nd);
int llist_walk(llist* l, llist_node* from, llist_node* to, void* ctx, llist_fn fn, unsigned flags);
int llist_walk_from(llist* l, llist_node* nd, void* ctx, llist_fn fn);
int llist_walk_back_from(llist* l, llist_node* nd, void* ctx, llist_fn fn);
int llist_foreach(llist* l, void* ctx, llist_fn fn);
int llist_foreach_back(llist* l, void* ctx, llist_fn fn);
void llist_merge(llist* a, const llist* b, llist_cmp cmp);
vec* llist_to_vector(const llist* l);
// cmp receives the addresses of two value slots, as vec_sort's does.
void llist_sort(llist* l, int (*cmp)(const void*, const void*));
