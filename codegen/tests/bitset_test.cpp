// Sparse bit sets: inline and large members, iteration order, the set
// algebra and the capped pool.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bitset.h"

// Checks the sparse bit set by building small sets, applying one operation and comparing the
// result with a known answer. The early tests use hand-worked sets; the last two make repeatable
// pseudo-random sets and keep a std::set beside each bitset as the model. A walk goes bs_first,
// then bs_next until 0, so sets that may hold member 0 are read through bs_members instead. The
// sets come from bs_new and go back through bs_free to a shared pool, so one test can receive
// records another has freed.
static bitset* set_of(std::initializer_list<uint32_t> members) {
  bitset* s = bs_new();
  for (uint32_t m : members) bs_add(s, m);
  return s;
}

TEST(Bitset, InlineAndLargeMembersIterateInOrder) {
  bitset* s = set_of({32, 31, 100, 3});
  EXPECT_EQ(bs_count(s), 4u);
  uint32_t expect[] = {3, 31, 32, 100};
  uint32_t i = 0;
  // bs_next is given only the set, so the walk's position is kept between calls and bs_first has
  // to start it. The result 0 ends the loop, which is why this set has no member 0.
  for (uint32_t m = bs_first(s); m; m = bs_next(s)) EXPECT_EQ(m, expect[i++]);
  EXPECT_EQ(i, 4u);
  EXPECT_FALSE(bs_has_more(s));
  bs_free(s);
}

TEST(Bitset, RemoveAbsentMemberChangesNothing) {
  bitset* s = set_of({5, 40});
  EXPECT_FALSE(bs_remove(s, 6));
  EXPECT_FALSE(bs_remove(s, 41));
  EXPECT_TRUE(bs_remove(s, 40));
  EXPECT_EQ(bs_count(s), 1u);
  bs_free(s);
}

TEST(Bitset, EqualityIgnoresInsertionOrder) {
  bitset* a = set_of({40, 33});
  bitset* b = set_of({33, 40});
  EXPECT_TRUE(bs_equal(a, b));
  bs_add(b, 34);
  EXPECT_FALSE(bs_equal(a, b));
  bs_free(a);
  bs_free(b);
}

TEST(Bitset, IntersectWithoutLargeMembersDropsThem) {
  bitset* a = set_of({1, 2, 40, 50});
  bitset* b = set_of({2, 3});
  // The result replaces a: {1, 2, 40, 50} and {2, 3} share only 2.
  bs_intersect(a, b);
  EXPECT_EQ(bs_count(a), 1u);
  EXPECT_TRUE(bs_member(a, 2));
  bs_free(a);
  bs_free(b);
}

TEST(Bitset, Algebra) {
  bitset* a = set_of({1, 2, 40});
  bitset* b = set_of({2, 41});
  bitset* u = bs_union_new(a, b);
  EXPECT_EQ(bs_count(u), 4u);
  // u is {1, 2, 40, 41}; taking away {2, 41} leaves {1, 40}. The xor below then cancels the shared
  // 1 and brings in 41, giving {40, 41}.
  bitset* d = bs_subtract_new(u, b);
  EXPECT_TRUE(bs_equal(d, set_of({1, 40})));
  bs_xor(d, set_of({1, 41}));
  EXPECT_TRUE(bs_equal(d, set_of({40, 41})));
  // The first argument is the containing set: u holds all of a. bs_not_subset reads the other way,
  // asking whether u has a member outside a, here 41, so both calls are true for the same pair.
  EXPECT_TRUE(bs_subset(u, a));
  EXPECT_TRUE(bs_not_subset(u, a));
  EXPECT_TRUE(bs_intersects(a, b));
  EXPECT_FALSE(bs_intersects(set_of({7}), set_of({8, 70})));
  EXPECT_TRUE(bs_is_empty(nullptr));
  vec* m = bs_members(u);
  EXPECT_EQ(vec_size(m), 4u);
  EXPECT_EQ((uintptr_t)vec_get(m, 3), 41u);
}

TEST(Bitset, PoolIsCapped) {
  bitset_pool_stats before = bs_pool_stats();
  std::vector<bitset*> sets;
  // The first free_count calls can be met from the pool, so the extra BITSET_POOL_MAX + 1 sets
  // ensure that more records are freed than the pool may keep, whatever earlier tests left in it.
  for (uint32_t i = 0; i < BITSET_POOL_MAX + 1 + before.free_count; i++) sets.push_back(bs_new());
  for (bitset* s : sets) bs_free(s);
  EXPECT_EQ(bs_pool_stats().free_count, BITSET_POOL_MAX);
}

// Every operation beside std::set over members that cross the edges of the
// inline words (63/64, 127/128) and reach the hashed ones, recycled records
// included (a freed record comes back empty, whatever it held).
TEST(Bitset, AlgebraAgreesWithStdSetAcrossTheWordEdges) {
  uint32_t seed = 12345;
  // The comma expression first advances the seed, wrapping modulo 2^32, then returns 15 of its
  // upper bits, 0 to 32767. The fixed seed makes a failing round repeatable.
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const uint32_t picks[] = {1, 31, 32, 62, 63, 64, 65, 100, 126, 127, 128, 129, 200, 300};
  auto random_set = [&](std::set<uint32_t>* model) {
    bitset* s = bs_new();
    for (uint32_t k = next() % 9; k; k--) {
      // About half the draws come from the edge values, the rest from 1 to 300. Repeats can occur,
      // and both the bitset and the model must count them once.
      uint32_t m = next() % 2 ? picks[next() % 14] : 1 + next() % 300;
      bs_add(s, m);
      model->insert(m);
    }
    return s;
  };
  auto same = [](bitset* s, const std::set<uint32_t>& model) {
    std::vector<uint32_t> got;
    for (uint32_t m = bs_first(s); m; m = bs_next(s)) got.push_back(m);   // members are never 0 here
    vec* members = bs_members(s);
    bool ok = got == std::vector<uint32_t>(model.begin(), model.end()) && bs_count(s) == model.size() &&
              vec_size(members) == model.size() && bs_is_empty(s) == model.empty();
    uint32_t i = 0;
    // If the sizes differ, ok is already false and the && skips vec_get, so the index never runs
    // past the vector.
    for (uint32_t m : model) ok = ok && (uint32_t)(uintptr_t)vec_get(members, i++) == m && bs_member(s, m);
    vec_free(members);
    return ok;
  };
  for (int round = 0; round < 2000; round++) {
    std::set<uint32_t> ma, mb;
    bitset* a = random_set(&ma);
    bitset* b = random_set(&mb);
    ASSERT_TRUE(same(a, ma)) << round;
    std::set<uint32_t> mu = ma, mi, md, mx;
    mu.insert(mb.begin(), mb.end());
    // Each member of a goes to the intersection if b has it, otherwise to the difference; the xor
    // model is that difference plus what only b holds.
    for (uint32_t m : ma) (mb.count(m) ? mi : md).insert(m);
    mx = md;
    for (uint32_t m : mb)
      if (!ma.count(m)) mx.insert(m);
    bitset* u = bs_union_new(a, b);
    bitset* i = bs_intersect_new(a, b);
    bitset* d = bs_subtract_new(a, b);
    // bs_xor changes its first argument, so it works on a copy: a is still compared with b below.
    bitset* x = bs_copy(a);
    bs_xor(x, b);
    EXPECT_TRUE(same(u, mu)) << round;
    EXPECT_TRUE(same(i, mi)) << round;
    EXPECT_TRUE(same(d, md)) << round;
    EXPECT_TRUE(same(x, mx)) << round;
    EXPECT_EQ(bs_intersects(a, b), !mi.empty()) << round;
    EXPECT_EQ(bs_not_subset(a, b), !md.empty()) << round;
    EXPECT_EQ(bs_equal(a, b), ma == mb) << round;
    // Union and xor differ by exactly the common members, so they are equal only when the
    // intersection is empty.
    EXPECT_TRUE(bs_equal(u, x) == (mi.empty())) << round;
    for (bitset* s : {a, b, u, i, d, x}) bs_free(s);
  }
}

// The members of a range added to another set, beside std::set: ranges that
// start and end on either side of the word edges, the register range and the
// memory temporaries' open range, an empty range; the target keeps its own.
TEST(Bitset, UnionOfARangeAgreesWithStdSet) {
  struct range_row {
    uint32_t lo, hi;
  };
  // Both ends are inclusive: {5, 5} can add only member 5, while {200, 150} adds nothing.
  const range_row ranges[] = {{0, 0},     {1, 58},    {59, UINT32_MAX}, {63, 64},   {64, 127}, {0, 63},
                              {127, 128}, {128, 200}, {129, 129},       {200, 150}, {5, 5},    {0, UINT32_MAX}};
  uint32_t seed = 777;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 500; round++) {
    for (const range_row& r : ranges) {
      std::set<uint32_t> from, to;
      bitset* a = bs_new();
      bitset* b = bs_new();
      // Members here run from 0 to 259, so 0 is tested as an ordinary member.
      for (uint32_t k = next() % 12; k; k--) from.insert(next() % 260);
      for (uint32_t k = next() % 4; k; k--) to.insert(next() % 260);
      for (uint32_t m : from) bs_add(b, m);
      for (uint32_t m : to) bs_add(a, m);
      for (uint32_t m : from)
        if (m >= r.lo && m <= r.hi) to.insert(m);
      bs_union_range(a, b, r.lo, r.hi);
      vec* members = bs_members(a);
      std::vector<uint32_t> got;
      for (uint32_t i = 0; i < vec_size(members); i++) got.push_back((uint32_t)(uintptr_t)vec_get(members, i));
      vec_free(members);
      EXPECT_EQ(got, std::vector<uint32_t>(to.begin(), to.end())) << round << " " << r.lo << ".." << r.hi;
      EXPECT_EQ(bs_count(b), from.size());   // the source is left alone
      bs_free(a);
      bs_free(b);
    }
  }
}
