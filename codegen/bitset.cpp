// Sparse bit sets and their pool. Large members are kept in a hash table keyed
// by the member itself; an iteration hands out the inline members first, then
// the large ones sorted ascending. Freed records go to a capped free list and
// keep their (emptied) hash for the next user.
#include "bitset.h"

#include <cstdlib>

#include "xalloc.h"

namespace {
bitset* free_list = nullptr;
bitset_pool_stats stats = {0, 0, 0};

const void* key_of(uint32_t n) { return (const void*)(uintptr_t)n; }
uint32_t member_of(const void* key) { return (uint32_t)(uintptr_t)key; }

int compare_members(const void* a, const void* b) {
  uintptr_t x = *(const uintptr_t*)a, y = *(const uintptr_t*)b;
  return x < y ? -1 : x > y;
}

// Sorted vector of the large members of a (empty when none).
vec* large_sorted(const bitset* a) {
  vec* v = a->large ? hash_keys(a->large) : vec_new();
  vec_sort(v, compare_members);
  return v;
}

void drop_iter(bitset* a) {
  if (a->iter) vec_free(a->iter);
  a->iter = nullptr;
}
}  // namespace

bitset* bs_new() {
  bitset* a = free_list;
  if (a) {
    free_list = a->next_free;
    stats.free_count--;
    a->iter = nullptr;
    a->word = 0;
    a->cursor = 0;
  } else {
    a = xnew<bitset>();
  }
  stats.in_use++;
  if (stats.in_use > stats.max_in_use) stats.max_in_use = stats.in_use;
  return a;
}

bitset* bs_copy(const bitset* a) {
  bitset* c = bs_new();
  if (a) bs_assign(c, a);
  return c;
}

void bs_assign(bitset* a, const bitset* b) {
  if (a == b) return;
  bs_clear(a);
  if (b) bs_union(a, b);
}

void bs_add(bitset* a, uint32_t n) {
  if (n < 32) {
    a->word |= 1u << n;
    return;
  }
  if (!a->large) a->large = hash_new(13, nullptr, nullptr);
  hash_insert(a->large, key_of(n), (void*)key_of(n));
}

bool bs_remove(bitset* a, uint32_t n) {
  if (n < 32) {
    bool had = (a->word >> n) & 1;
    a->word &= ~(1u << n);
    return had;
  }
  return a->large && hash_remove(a->large, key_of(n)) != nullptr;
}

void bs_reset_iteration(bitset* a) {
  drop_iter(a);
  a->cursor = 0;
}

void bs_free(bitset* a) {
  if (!a) return;
  bs_reset_iteration(a);
  stats.in_use--;
  if (stats.free_count >= BITSET_POOL_MAX) {
    if (a->large) hash_free(a->large);
    free(a);
    return;
  }
  if (a->large) hash_clear(a->large);
  a->word = 0;
  a->next_free = free_list;
  free_list = a;
  stats.free_count++;
}

void bs_union(bitset* a, const bitset* b) {
  if (!b || a == b) return;
  a->word |= b->word;
  if (!b->large || b->large->count == 0) return;
  vec* keys = hash_keys(b->large);
  for (uint32_t i = 0; i < keys->count; i++) bs_add(a, member_of(keys->items[i]));
  vec_free(keys);
}

bitset* bs_union_new(const bitset* a, const bitset* b) {
  bitset* c = bs_copy(a);
  bs_union(c, b);
  return c;
}

void bs_intersect(bitset* a, const bitset* b) {
  if (a == b) return;
  a->word &= b ? b->word : 0;
  if (!a->large) return;
  if (!b || !b->large || b->large->count == 0) {
    hash_free(a->large);
    a->large = nullptr;
    return;
  }
  vec* keys = hash_keys(a->large);
  for (uint32_t i = 0; i < keys->count; i++)
    if (!hash_lookup(b->large, keys->items[i])) hash_remove(a->large, keys->items[i]);
  vec_free(keys);
}

bitset* bs_intersect_new(const bitset* a, const bitset* b) {
  bitset* c = bs_copy(a);
  bs_intersect(c, b);
  return c;
}

void bs_subtract(bitset* a, const bitset* b) {
  if (!b) return;
  if (a == b) {
    bs_clear(a);
    return;
  }
  a->word &= ~b->word;
  if (!a->large || !b->large) return;
  vec* keys = hash_keys(b->large);
  for (uint32_t i = 0; i < keys->count; i++) hash_remove(a->large, keys->items[i]);
  vec_free(keys);
}

bitset* bs_subtract_new(const bitset* a, const bitset* b) {
  bitset* c = bs_copy(a);
  bs_subtract(c, b);
  return c;
}

void bs_xor(bitset* a, const bitset* b) {
  if (!b) return;
  if (a == b) {
    bs_clear(a);
    return;
  }
  a->word ^= b->word;
  if (!b->large) return;
  vec* keys = hash_keys(b->large);
  for (uint32_t i = 0; i < keys->count; i++) {
    uint32_t n = member_of(keys->items[i]);
    if (!bs_remove(a, n)) bs_add(a, n);
  }
  vec_free(keys);
}

bool bs_member(const bitset* a, uint32_t n) {
  if (!a) return false;
  if (n < 32) return (a->word >> n) & 1;
  return a->large && hash_lookup(a->large, key_of(n)) != nullptr;
}

bool bs_not_subset(const bitset* a, const bitset* b) {
  if (bs_is_empty(a)) return false;
  if (a->word & ~(b ? b->word : 0)) return true;
  if (!a->large || a->large->count == 0) return false;
  vec* keys = hash_keys(a->large);
  bool missing = false;
  for (uint32_t i = 0; i < keys->count && !missing; i++) missing = !bs_member(b, member_of(keys->items[i]));
  vec_free(keys);
  return missing;
}

bool bs_subset(const bitset* a, const bitset* b) { return !bs_not_subset(b, a); }

bool bs_intersects(const bitset* a, const bitset* b) {
  if (!a || !b) return false;
  if (a->word & b->word) return true;
  if (!a->large || !b->large) return false;
  const bitset* small = a->large->count <= b->large->count ? a : b;
  const bitset* other = small == a ? b : a;
  vec* keys = hash_keys(small->large);
  bool shared = false;
  for (uint32_t i = 0; i < keys->count && !shared; i++) shared = hash_lookup(other->large, keys->items[i]) != nullptr;
  vec_free(keys);
  return shared;
}

bool bs_equal(const bitset* a, const bitset* b) {
  if ((a ? a->word : 0) != (b ? b->word : 0)) return false;
  uint32_t na = a && a->large ? a->large->count : 0, nb = b && b->large ? b->large->count : 0;
  if (na != nb) return false;
  if (na == 0) return true;
  vec* x = large_sorted(a);
  vec* y = large_sorted(b);
  bool same = true;
  for (uint32_t i = 0; i < x->count && same; i++) same = x->items[i] == y->items[i];
  vec_free(x);
  vec_free(y);
  return same;
}

bool bs_is_empty(const bitset* a) { return !a || (a->word == 0 && (!a->large || a->large->count == 0)); }

uint32_t bs_count(const bitset* a) {
  if (!a) return 0;
  return (uint32_t)__builtin_popcount(a->word) + (a->large ? a->large->count : 0);
}

void bs_clear(bitset* a) {
  a->word = 0;
  if (a->large) hash_free(a->large);
  a->large = nullptr;
  bs_reset_iteration(a);
}

vec* bs_members(const bitset* a) {
  vec* v = vec_new();
  if (!a) return v;
  for (uint32_t n = 0; n < 32; n++)
    if ((a->word >> n) & 1) vec_push(v, (void*)(uintptr_t)n);
  vec* large = large_sorted(a);
  vec_append(v, large);
  vec_free(large);
  return v;
}

uint32_t bs_first(bitset* a) {
  bs_reset_iteration(a);
  return bs_next(a);
}

uint32_t bs_current(bitset* a) {
  while (a->cursor < 32 && !((a->word >> a->cursor) & 1)) a->cursor++;
  if (a->cursor < 32) return a->cursor;
  if (!a->iter) {
    a->iter = large_sorted(a);
    vec_rewind(a->iter);
  }
  return vec_more(a->iter) ? member_of(vec_current(a->iter)) : 0;
}

uint32_t bs_next(bitset* a) {
  uint32_t n = bs_current(a);
  if (a->cursor < 32)
    a->cursor++;
  else if (vec_more(a->iter))
    vec_next(a->iter);
  return n;
}

bool bs_has_more(bitset* a) {
  bs_current(a);
  return a->cursor < 32 || vec_more(a->iter);
}

bitset_pool_stats bs_pool_stats() { return stats; }
