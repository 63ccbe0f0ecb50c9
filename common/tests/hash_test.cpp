// Hash tables: the string hash, insertion that never replaces, chain order,
// the default pointer functions, copies, and the shared entry free list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hash.h"

namespace {

// Small integers travel as pointer values, so nothing is allocated or freed for them. Values
// should not be 0, since a null result from a lookup or removal means that the key is absent.
void* value(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
const void* key(int n) { return reinterpret_cast<const void*>(static_cast<intptr_t>(n)); }

// Each byte is added to twice the sum so far, and the end doubles once more: "abc" gives 97, 292,
// 683 and then 1366. Bytes count as signed, so "\xFF" is -1 and ends as -2, which is 4294967294 in
// 32 bits.
TEST(Hash, StringHashDoublesPerByteAndOnceForTheEnd) {
  struct {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0}, {"a", 194}, {"abc", 1366}, {"\xFF", 4294967294u}, {"\x80", 4294967040u}, {"a\xFF", 386},
  };
  for (auto& c : cases) EXPECT_EQ(hash_string(c.text), c.hash) << c.text;
  EXPECT_EQ(hash_string_key("abc"), 1366u);
  EXPECT_EQ(hash_strcmp_key("abc", "abd"), strcmp("abc", "abd"));
}

TEST(Hash, InsertKeepsTheFirstValueOfAKey) {
  hash_table* t = hash_new(7, hash_string_key, hash_strcmp_key);
  // Two arrays with the same text have different addresses, so a match between them shows that the
  // text is compared and not the pointer.
  char first[] = "name", second[] = "name";
  EXPECT_EQ(hash_insert(t, first, value(1)), 1);
  EXPECT_EQ(hash_insert(t, second, value(2)), 0);
  EXPECT_EQ(hash_lookup(t, second), value(1));
  EXPECT_EQ(hash_count(t), 1u);
  EXPECT_EQ(hash_lookup(t, "other"), nullptr);
  EXPECT_EQ(hash_remove(t, second), value(1));
  EXPECT_EQ(hash_remove(t, second), nullptr);
  EXPECT_EQ(hash_count(t), 0u);
  hash_free(t);
}

TEST(Hash, DefaultFunctionsCompareKeyPointers) {
  hash_table* t = hash_new(7, nullptr, nullptr);
  char first[] = "name", second[] = "name";
  EXPECT_EQ(hash_insert(t, first, value(1)), 1);
  // With null for both functions the address is the key, so the same text in another array is a
  // new entry.
  EXPECT_EQ(hash_insert(t, second, value(2)), 1);
  EXPECT_EQ(hash_lookup(t, second), value(2));
  EXPECT_EQ(hash_count(t), 2u);
  hash_free(t);
}

// Appends "key:value " for each entry; stops with the key when it is `stop`.
int stop_key = -1;
int record(void* ctx, const void* k, void* v) {
  *static_cast<std::string*>(ctx) += std::to_string(reinterpret_cast<intptr_t>(k)) + ":" +
                                     std::to_string(reinterpret_cast<intptr_t>(v)) + " ";
  // A result other than 0 ends the walk and comes back from hash_foreach. The entry that stops it
  // has already been written to the string.
  return reinterpret_cast<intptr_t>(k) == stop_key ? 99 : 0;
}

std::string walk(const hash_table* t) {
  std::string s;
  hash_foreach(t, &s, record);
  return s;
}

// Keys 1..n with values ten times the key, into a table of `size` buckets.
hash_table* numbered(uint32_t size, int n) {
  hash_table* t = hash_new(size, nullptr, nullptr);
  for (int i = 1; i <= n; i++) hash_insert(t, key(i), value(10 * i));
  return t;
}

TEST(Hash, WalksBucketsInOrderAndChainsInInsertionOrder) {
  hash_table* t = hash_new(3, nullptr, nullptr);
  // The expected order fits the key modulo 3: 3 and 6 share the first bucket, 4 and 1 the second,
  // 5 and 2 the third. Within a bucket the earlier insertion comes first.
  for (int k : {5, 3, 2, 6, 4, 1}) hash_insert(t, key(k), value(k));
  EXPECT_EQ(walk(t), "3:3 6:6 4:4 1:1 5:5 2:2 ");
  hash_remove(t, key(6));
  EXPECT_EQ(walk(t), "3:3 4:4 1:1 5:5 2:2 ");
  stop_key = 1;
  std::string s;
  EXPECT_EQ(hash_foreach(t, &s, record), 99);
  EXPECT_EQ(s, "3:3 4:4 1:1 ");
  // stop_key is shared by every walk in the file; -1 matches none of the keys used, so later walks
  // run to the end.
  stop_key = -1;
  vec* keys = hash_keys(t);
  vec* values = hash_values(t);
  // Each value equals its key in this table, so comparing index by index shows that both vectors
  // follow the same order.
  for (uint32_t i = 0; i < vec_size(keys); i++) EXPECT_EQ(vec_get(keys, i), vec_get(values, i));
  EXPECT_EQ(vec_get(keys, 0), key(3));
  vec_free(keys);
  vec_free(values);
  hash_free(t);
}

TEST(Hash, CopiesKeepTheChainOrder) {
  hash_table* t = numbered(2, 5);
  std::string expected = walk(t);
  hash_table* d = hash_dup(t);
  EXPECT_EQ(walk(d), expected);
  // The targets have the same bucket count as the source, more buckets, and fewer with no entries.
  // Each must end with the source's 2 buckets and 5 entries, its old contents gone.
  struct {
    uint32_t size;
    int n;
  } targets[] = {{2, 1}, {5, 3}, {1, 0}};
  for (auto& target : targets) {
    hash_table* a = numbered(target.size, target.n);
    EXPECT_EQ(hash_assign(a, t), a);
    EXPECT_EQ(a->size, 2u);
    EXPECT_EQ(hash_count(a), 5u);
    EXPECT_EQ(walk(a), expected);
    hash_free(a);
  }
  hash_table* fresh = hash_assign(nullptr, t);
  EXPECT_EQ(walk(fresh), expected);
  EXPECT_EQ(hash_assign(fresh, nullptr), nullptr);
  // Assigning a table to itself must leave it whole, not clear it before reading from it.
  EXPECT_EQ(hash_assign(d, d), d);
  EXPECT_EQ(walk(d), expected);
  hash_clear(t);
  EXPECT_EQ(hash_count(t), 0u);
  EXPECT_EQ(walk(t), "");
  // Clearing the source leaves the copy as it was, so the two share no entries.
  EXPECT_EQ(walk(d), expected);
  hash_free(d);
  hash_free(t);
  hash_free(nullptr);
}

TEST(Hash, ReleasedEntriesAreReusedFirst) {
  hash_table* a = hash_new(1, nullptr, nullptr);
  hash_table* b = hash_new(1, nullptr, nullptr);
  hash_insert(a, key(1), value(1));
  hash_insert(a, key(2), value(2));
  // One bucket puts both keys in one chain. The addresses are kept to recognise the entries when
  // the other table receives them.
  hash_entry* one = a->buckets[0];
  hash_entry* two = one->next;
  hash_remove(a, key(1));
  hash_remove(a, key(2));
  hash_insert(b, key(3), value(3));
  hash_insert(b, key(4), value(4));
  EXPECT_EQ(b->buckets[0], two);  // the last released goes out first
  EXPECT_EQ(b->buckets[0]->next, one);
  // A reused entry must have its link reset, or the chain would run on into whatever the entry
  // pointed to before.
  EXPECT_EQ(one->next, nullptr);
  hash_free(b);
  hash_free(a);
}

TEST(HashDeathTest, NoBucketsIsAProgrammingError) {
  // The call runs in a child process, so the abort does not end the test run, and the text is
  // matched against what the child writes to standard error.
  EXPECT_DEATH(hash_new(0, nullptr, nullptr), "Assertion failed: size != 0");
}

}  // namespace
