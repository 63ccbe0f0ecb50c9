// Sparse bit sets over small non-negative numbers: register numbers 1-58,
// memory temporaries from 59, block and variable numbers. Members 0-127 live
// in two inline words (so a set of registers and memory temporaries rarely
// needs a hash: copies, unions and frees of the matcher's working sets stay
// inline); larger members go to a small hash set made on first need.
// Records come from a program-wide pool, because sets are made and dropped
// for every tree node and statement.
#pragma once
#include <cstdint>

#include "hash.h"
#include "vec.h"

constexpr uint32_t INLINE_WORDS = 2;
constexpr uint32_t INLINE_BITS = 64 * INLINE_WORDS;   // members below this are bits of the inline words

struct bitset {
  uint64_t word[INLINE_WORDS] = {};  // members 0-127, bit n % 64 of word n / 64 for member n
  hash_table* large = nullptr;    // members 128 and above (13 buckets), made on first need
  uint32_t cursor = 0;            // next inline bit an iteration looks at; 128 when exhausted
  union {
    vec* iter;                    // large members sorted ascending, during an iteration
    bitset* next_free;            // link while the record sits on the pool's free list
  };
};

constexpr uint32_t BITSET_POOL_MAX = 8192;   // records kept on the free list at most

struct bitset_pool_stats {
  uint32_t free_count;    // records on the free list
  uint32_t in_use;        // records handed out and not freed
  uint32_t max_in_use;    // greatest in_use so far
};

bitset* bs_new();
bitset* bs_copy(const bitset* a);
void bs_assign(bitset* a, const bitset* b);
void bs_add(bitset* a, uint32_t n);
bool bs_remove(bitset* a, uint32_t n);
void bs_reset_iteration(bitset* a);
void bs_free(bitset* a);
void bs_union(bitset* a, const bitset* b);
void bs_union_range(bitset* a, const bitset* b, uint32_t lo, uint32_t hi);   // b's members lo..hi, added to a
bitset* bs_union_new(const bitset* a, const bitset* b);
void bs_intersect(bitset* a, const bitset* b);
bitset* bs_intersect_new(const bitset* a, const bitset* b);
void bs_subtract(bitset* a, const bitset* b);
bitset* bs_subtract_new(const bitset* a, const bitset* b);
void bs_xor(bitset* a, const bitset* b);
bool bs_member(const bitset* a, uint32_t n);
bool bs_not_subset(const bitset* a, const bitset* b);   // a has a member that b lacks
bool bs_subset(const bitset* a, const bitset* b);       // every member of b is in a
bool bs_intersects(const bitset* a, const bitset* b);
bool bs_equal(const bitset* a, const bitset* b);
bool bs_is_empty(const bitset* a);
uint32_t bs_count(const bitset* a);
void bs_clear(bitset* a);
vec* bs_members(const bitset* a);                       // new vector, ascending, members as uintptr_t
uint32_t bs_first(bitset* a);
uint32_t bs_next(bitset* a);                            // 0 at the end
uint32_t bs_current(bitset* a);
bool bs_has_more(bitset* a);
bitset_pool_stats bs_pool_stats();
