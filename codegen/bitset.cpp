// Sparse bit sets and their pool. Members 0-127 (every register and the
// memory temporaries of all but the largest functions) are bits of the inline
// words; larger members are kept in
// a hash table keyed by the member itself; an iteration hands out the inline members first, then
// the large ones sorted ascending. Freed records go to a capped free list and
// keep their (emptied) hash for the next user.
#include "bitset.h"

#include <cstdlib>

#include "xalloc.h"

namespace {
// Records waiting for reuse, linked through next_free. That field shares its storage with iter, so
// a record is either on this list or able to iterate, not both.
bitset* free_list = nullptr;
bitset_pool_stats stats = {0, 0, 0};

// A member travels as a pointer value that is never dereferenced. Hashed members are 128 or more,
// so their keys are not null.
const void* key_of(uint32_t n) { return (const void*)(uintptr_t)n; }
uint32_t member_of(const void* key) { return (uint32_t)(uintptr_t)key; }

// Compares rather than subtracts, because a difference of two uintptr_t values could wrap or be
// cut when narrowed to int.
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

// Only for n below INLINE_BITS; a larger n would index past the words.
bool inline_bit(const bitset* a, uint32_t n) { return (a->word[n / 64] >> (n % 64)) & 1; }

void clear_words(bitset* a) {
  for (uint32_t i = 0; i < INLINE_WORDS; i++) a->word[i] = 0;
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
    // The union still holds the free-list link here, which would otherwise be taken for an
    // iteration's vector. It is read into free_list first.
    a->iter = nullptr;
    clear_words(a);
    a->cursor = 0;
  } else {
    a = xnew<bitset>();
  }
  stats.in_use++;
  if (stats.in_use > stats.max_in_use) stats.max_in_use = stats.in_use;
  return a;
}

// A null source gives an empty set. The copy starts without an iteration, whatever state the
// source's is in.
bitset* bs_copy(const bitset* a) {
  bitset* c = bs_new();
  if (a) bs_assign(c, a);
  return c;
}

void bs_assign(bitset* a, const bitset* b) {
  // Without this, clearing a would lose the members about to be copied.
  if (a == b) return;
  bs_clear(a);
  if (b) bs_union(a, b);
}

void bs_add(bitset* a, uint32_t n) {
  if (n < INLINE_BITS) {
    // Member 70, for example, is bit 6 of word 1.
    a->word[n / 64] |= uint64_t{1} << (n % 64);
    return;
  }
  if (!a->large) a->large = hash_new(13, nullptr, nullptr);
  // The key doubles as the value, so a lookup that finds a member returns something other than
  // null.
  hash_insert(a->large, key_of(n), (void*)key_of(n));
}

// Returns whether n was a member, which bs_xor relies on.
bool bs_remove(bitset* a, uint32_t n) {
  if (n < INLINE_BITS) {
    bool had = inline_bit(a, n);
    a->word[n / 64] &= ~(uint64_t{1} << (n % 64));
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
  // Must come before the record is linked into the pool: next_free overwrites iter, and the vector
  // would leak.
  bs_reset_iteration(a);
  stats.in_use--;
  // With the pool full, the record and its hash go back to the heap instead.
  if (stats.free_count >= BITSET_POOL_MAX) {
    if (a->large) hash_free(a->large);
    free(a);
    return;
  }
  // A pooled record keeps its emptied hash: one already empty is not walked again.
  if (a->large && a->large->count) hash_clear(a->large);
  clear_words(a);
  a->next_free = free_list;
  free_list = a;
  stats.free_count++;
}

void bs_union(bitset* a, const bitset* b) {
  if (!b || a == b) return;
  for (uint32_t i = 0; i < INLINE_WORDS; i++) a->word[i] |= b->word[i];
  // A hash can be present but empty, since pooled records keep theirs, so the count is tested as
  // well as the pointer.
  if (!b->large || b->large->count == 0) return;
  vec* keys = hash_keys(b->large);
  for (uint32_t i = 0; i < keys->count; i++) bs_add(a, member_of(keys->items[i]));
  vec_free(keys);
}

// The members of b from lo to hi, added to a: the inline words masked, no
// vector made unless b has large members in the range.
void bs_union_range(bitset* a, const bitset* b, uint32_t lo, uint32_t hi) {
  if (!b || lo > hi) return;
  for (uint32_t i = 0; i < INLINE_WORDS; i++) {
    uint32_t first = 64 * i, last = first + 63;
    if (hi < first || lo > last) continue;
    // Each shift is below 64. For lo 60 and hi 70, word 0 keeps bits 60 to 63, and word 1 is
    // shifted right by 57 and keeps bits 0 to 6, which are members 64 to 70.
    uint64_t mask = ~uint64_t{0};
    if (lo > first) mask &= ~uint64_t{0} << (lo - first);
    if (hi < last) mask &= ~uint64_t{0} >> (last - hi);
    a->word[i] |= b->word[i] & mask;
  }
  // A range that ends among the inline members needs nothing from the hash.
  if (hi < INLINE_BITS || !b->large || b->large->count == 0) return;
  vec* large = large_sorted(b);   // ascending, as bs_members gives them
  for (uint32_t i = 0; i < large->count; i++) {
    uint32_t n = member_of(large->items[i]);
    if (n >= lo && n <= hi) bs_add(a, n);
  }
  vec_free(large);
}

bitset* bs_union_new(const bitset* a, const bitset* b) {
  bitset* c = bs_copy(a);
  bs_union(c, b);
  return c;
}

void bs_intersect(bitset* a, const bitset* b) {
  if (a == b) return;
  // A null b counts as the empty set and clears every word.
  for (uint32_t i = 0; i < INLINE_WORDS; i++) a->word[i] &= b ? b->word[i] : 0;
  if (!a->large) return;
  if (!b || !b->large || b->large->count == 0) {
    hash_free(a->large);
    a->large = nullptr;
    return;
  }
  // The keys are taken out first, so removals do not disturb a walk over the hash itself.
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
  // A set minus itself is empty, so it is cleared outright rather than key by key.
  if (a == b) {
    bs_clear(a);
    return;
  }
  for (uint32_t i = 0; i < INLINE_WORDS; i++) a->word[i] &= ~b->word[i];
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
  for (uint32_t i = 0; i < INLINE_WORDS; i++) a->word[i] ^= b->word[i];
  if (!b->large) return;
  vec* keys = hash_keys(b->large);
  for (uint32_t i = 0; i < keys->count; i++) {
    uint32_t n = member_of(keys->items[i]);
    // Toggles the member: if it was there it is now gone, else it is added. {1, 200} xor {200,
    // 300} gives {1, 300}.
    if (!bs_remove(a, n)) bs_add(a, n);
  }
  vec_free(keys);
}

bool bs_member(const bitset* a, uint32_t n) {
  if (!a) return false;
  if (n < INLINE_BITS) return inline_bit(a, n);
  return a->large && hash_lookup(a->large, key_of(n)) != nullptr;
}

bool bs_not_subset(const bitset* a, const bitset* b) {
  // Also deals with a null a, so the code below can read its words. A null b is treated as empty.
  if (bs_is_empty(a)) return false;
  for (uint32_t i = 0; i < INLINE_WORDS; i++)
    if (a->word[i] & ~(b ? b->word[i] : 0)) return true;
  if (!a->large || a->large->count == 0) return false;
  vec* keys = hash_keys(a->large);
  bool missing = false;
  for (uint32_t i = 0; i < keys->count && !missing; i++) missing = !bs_member(b, member_of(keys->items[i]));
  vec_free(keys);
  return missing;
}

// The operands are swapped on purpose: the question is whether b has a member that a lacks.
bool bs_subset(const bitset* a, const bitset* b) { return !bs_not_subset(b, a); }

bool bs_intersects(const bitset* a, const bitset* b) {
  if (!a || !b) return false;
  for (uint32_t i = 0; i < INLINE_WORDS; i++)
    if (a->word[i] & b->word[i]) return true;
  if (!a->large || !b->large) return false;
  // Walks the keys of the smaller hash and probes the larger, which keeps the number of lookups
  // low.
  const bitset* small = a->large->count <= b->large->count ? a : b;
  const bitset* other = small == a ? b : a;
  vec* keys = hash_keys(small->large);
  bool shared = false;
  for (uint32_t i = 0; i < keys->count && !shared; i++) shared = hash_lookup(other->large, keys->items[i]) != nullptr;
  vec_free(keys);
  return shared;
}

bool bs_equal(const bitset* a, const bitset* b) {
  for (uint32_t i = 0; i < INLINE_WORDS; i++)
    if ((a ? a->word[i] : 0) != (b ? b->word[i] : 0)) return false;
  // Null, no hash and an emptied hash all count as 0 large members, so sets that differ only in
  // that way are equal.
  uint32_t na = a && a->large ? a->large->count : 0, nb = b && b->large ? b->large->count : 0;
  if (na != nb) return false;
  if (na == 0) return true;
  // Both sides are sorted so that equal sets line up item by item. The counts already match, so
  // one index serves both vectors.
  vec* x = large_sorted(a);
  vec* y = large_sorted(b);
  bool same = true;
  for (uint32_t i = 0; i < x->count && same; i++) same = x->items[i] == y->items[i];
  vec_free(x);
  vec_free(y);
  return same;
}

bool bs_is_empty(const bitset* a) {
  if (!a) return true;
  for (uint32_t i = 0; i < INLINE_WORDS; i++)
    if (a->word[i]) return false;
  return !a->large || a->large->count == 0;
}

uint32_t bs_count(const bitset* a) {
  if (!a) return 0;
  uint32_t n = a->large ? a->large->count : 0;
  for (uint32_t i = 0; i < INLINE_WORDS; i++) n += (uint32_t)__builtin_popcountll(a->word[i]);
  return n;
}

// Unlike bs_free, this gives the hash back to the heap. It also ends an iteration in progress.
void bs_clear(bitset* a) {
  clear_words(a);
  if (a->large) hash_free(a->large);
  a->large = nullptr;
  bs_reset_iteration(a);
}

vec* bs_members(const bitset* a) {
  vec* v = vec_new();
  if (!a) return v;
  // Each round takes the lowest set bit and then clears it, so members come out ascending. The
  // large ones are all above them and can simply be appended.
  for (uint32_t i = 0; i < INLINE_WORDS; i++)
    for (uint64_t w = a->word[i]; w; w &= w - 1) vec_push(v, (void*)(uintptr_t)(64 * i + (uint32_t)__builtin_ctzll(w)));
  vec* large = large_sorted(a);
  vec_append(v, large);
  vec_free(large);
  return v;
}

// Returns the first member and moves past it, so the following bs_next gives the second. An empty
// set gives 0, as does a set whose first member is 0.
uint32_t bs_first(bitset* a) {
  bs_reset_iteration(a);
  return bs_next(a);
}

uint32_t bs_current(bitset* a) {
  while (a->cursor < INLINE_BITS) {   // the lowest set bit at or above the cursor, word by word
    // Bits below the cursor are masked off. With members 5 and 100 and the cursor at 70, word 1
    // leaves bit 36, and the cursor becomes 64 + 36 = 100.
    uint64_t w = a->word[a->cursor / 64] & (~uint64_t{0} << (a->cursor % 64));
    if (w) {
      a->cursor = a->cursor / 64 * 64 + (uint32_t)__builtin_ctzll(w);
      break;
    }
    // Nothing is left in this word, so go to the start of the next; after the last word the cursor
    // is 128 and the loop ends.
    a->cursor = (a->cursor / 64 + 1) * 64;
  }
  if (a->cursor < INLINE_BITS) return a->cursor;
  // The vector is made once, when the inline members run out. It is a snapshot: large members
  // added or removed later do not show in this iteration.
  if (!a->iter) {
    a->iter = large_sorted(a);
    vec_rewind(a->iter);
  }
  return vec_more(a->iter) ? member_of(vec_current(a->iter)) : 0;
}

uint32_t bs_next(bitset* a) {
  // Also prepares the step below: it leaves the cursor on the returned inline member, or at 128
  // with iter set.
  uint32_t n = bs_current(a);
  if (a->cursor < INLINE_BITS)
    a->cursor++;
  else if (vec_more(a->iter))
    vec_next(a->iter);
  return n;
}

bool bs_has_more(bitset* a) {
  // Called for its effect on the cursor, which may stand on a clear bit; only after this does a
  // cursor below 128 mean that a member is there.
  bs_current(a);
  return a->cursor < INLINE_BITS || vec_more(a->iter);
}

bitset_pool_stats bs_pool_stats() { return stats; }
