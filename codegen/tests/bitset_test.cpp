// Sparse bit sets: inline and large members, iteration order, the set
// algebra and the capped pool.
#include <gtest/gtest.h>

#include "bitset.h"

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
  bitset* d = bs_subtract_new(u, b);
  EXPECT_TRUE(bs_equal(d, set_of({1, 40})));
  bs_xor(d, set_of({1, 41}));
  EXPECT_TRUE(bs_equal(d, set_of({40, 41})));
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
  for (uint32_t i = 0; i < BITSET_POOL_MAX + 1 + before.free_count; i++) sets.push_back(bs_new());
  for (bitset* s : sets) bs_free(s);
  EXPECT_EQ(bs_pool_stats().free_count, BITSET_POOL_MAX);
}
