// Vectors: growth, padding, cursor upkeep across insertions and removals,
// moves, copies, appends and merges, sorting, and the misuse assertions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vec.h"

namespace {

// Items are letters cast to pointers, so a vector reads as a word.
void* item(char c) { return reinterpret_cast<void*>(static_cast<intptr_t>(c)); }

// The items as letters, "." for a null item.
std::string letters(const vec* v) {
  std::string s;
  for (uint32_t i = 0; i < vec_size(v); i++) {
    void* x = vec_get(v, i);
    s += x ? static_cast<char>(reinterpret_cast<intptr_t>(x)) : '.';
  }
  return s;
}

// The caller frees the vector. The items are letters and not memory, so nothing else needs
// freeing.
vec* vec_of(const char* word) {
  vec* v = vec_new();
  for (; *word; word++) vec_push(v, item(*word));
  return v;
}

TEST(Vec, GrowsFromItsInitialCapacityByDoubling) {
  // The array is only made at the first push, so without one the capacity is 0. From 3 the fourth
  // push gives 6, and from 1 five pushes go through 2 and 4 to 8.
  struct {
    uint32_t initial, pushes, capacity;
  } cases[] = {
      {10, 0, 0}, {10, 1, 10}, {10, 10, 10}, {10, 11, 20}, {10, 20, 20}, {10, 21, 40}, {3, 4, 6}, {1, 5, 8},
  };
  for (auto& c : cases) {
    vec* v = c.initial == 10 ? vec_new() : vec_new_sized(c.initial);
    // vec_push returns the index of the new item.
    for (uint32_t i = 0; i < c.pushes; i++) EXPECT_EQ(vec_push(v, item('a')), (int)i);
    EXPECT_EQ(v->capacity, c.capacity) << c.initial << " " << c.pushes;
    EXPECT_EQ(v->items == nullptr, c.pushes == 0);
    vec_free(v);
  }
}

TEST(Vec, ZeroFilledRecordAndSizeZeroStillGrow) {
  // Doubling a capacity of zero would stay at zero, so the size needs a replacement before the
  // first push.
  vec* v = vec_new_sized(0);
  for (int i = 0; i < 3; i++) vec_push(v, item('x'));
  EXPECT_EQ(letters(v), "xxx");
  vec_free(v);
  // A record that was only zero-filled, as when it is part of another record, must work as an
  // empty vector and start at capacity 10.
  vec blank{};
  blank.initial = 0;
  vec_push(&blank, item('y'));
  EXPECT_EQ(blank.capacity, 10u);
  // Only the array came from the heap; the record is a local.
  free(blank.items);
}

TEST(Vec, GetBeyondCountIsNull) {
  vec* v = vec_of("ab");
  EXPECT_EQ(vec_get(v, 1), item('b'));
  // Index 2 equals the count and lies inside the capacity of 10, so the limit is the count.
  EXPECT_EQ(vec_get(v, 2), nullptr);
  EXPECT_EQ(vec_top(v), item('b'));
  EXPECT_EQ(vec_pop(v), item('b'));
  EXPECT_EQ(letters(v), "a");
  vec_free(v);
}

TEST(Vec, SetPadsWithNullItems) {
  vec* v = vec_new();
  // Slots 0 to 4 are filled with null and the count becomes 6. The later set at 2 replaces one of
  // them and leaves the count alone.
  EXPECT_EQ(vec_set(v, item('x'), 5), item('x'));
  EXPECT_EQ(letters(v), ".....x");
  vec_set(v, item('y'), 2);
  EXPECT_EQ(letters(v), "..y..x");
  vec_free(v);
}

TEST(Vec, InsertClampsTheIndexAndKeepsTheCursorOnItsItem) {
  vec* v = vec_of("abcd");
  v->cursor = 2;
  v->cursor2 = 2;
  // The new item goes in at the cursor's own index, so c moves up to 3 and the cursor follows it.
  // The next insert, at 3, moves both to 4.
  EXPECT_EQ(vec_insert(v, item('X'), 2), 2);
  EXPECT_EQ(v->cursor, 3u);
  EXPECT_EQ(vec_current(v), item('c'));
  EXPECT_EQ(vec_current2(v), item('X'));  // the second cursor is not adjusted
  EXPECT_EQ(vec_insert(v, item('Y'), 3), 3);
  EXPECT_EQ(vec_current(v), item('c'));
  // An index past the end is cut to the count, 6 at this point, and the item is appended.
  EXPECT_EQ(vec_insert(v, item('Z'), 99), 6);
  EXPECT_EQ(vec_current(v), item('c'));
  EXPECT_EQ(letters(v), "abXYcdZ");
  vec_free(v);
}

TEST(Vec, RemoveAtKeepsTheCursorOnTheNextItem) {
  struct {
    uint32_t index;
    int result;
    const char* left;
    char current;
  } cases[] = {
      {2, 1, "abde", 'd'},  // the item under the cursor: the cursor stays, on the next item
      {0, 1, "bcde", 'c'},  // before the cursor: the cursor moves back with its item
      {4, 1, "abcd", 'c'},  // after the cursor: nothing moves
      {5, 0, "abcde", 'c'},
  };
  for (auto& c : cases) {
    vec* v = vec_of("abcde");
    // On c, between the indexes the rows remove before and after it.
    v->cursor = 2;
    EXPECT_EQ(vec_remove_at(v, c.index), c.result);
    EXPECT_EQ(letters(v), c.left);
    EXPECT_EQ(vec_current(v), item(c.current)) << c.index;
    if (c.result) {
      // Read straight from the array, since vec_get answers null beyond the count whatever the
      // slot holds.
      EXPECT_EQ(v->items[vec_size(v)], nullptr);  // the vacated slot is cleared
    }
    vec_free(v);
  }
}

TEST(Vec, MoveShiftsTheItemsBetween) {
  struct {
    uint32_t from, to;
    const char* result;
  } cases[] = {
      {0, 3, "BCDA"}, {3, 0, "DABC"}, {1, 2, "ACBD"}, {2, 2, "ABCD"}, {0, 4, "ABCD"}, {4, 0, "ABCD"},
  };
  for (auto& c : cases) {
    vec* v = vec_of("ABCD");
    vec_move(v, c.from, c.to);
    EXPECT_EQ(letters(v), c.result) << c.from << "->" << c.to;
    vec_free(v);
  }
}

TEST(Vec, FindRemoveAndPushUniqueCompareByPointer) {
  vec* v = vec_of("abca");
  EXPECT_EQ(vec_find(v, item('a')), 0);
  EXPECT_EQ(vec_find(v, item('z')), -1);
  // For an item already present the index of the old one is returned, and nothing is added.
  EXPECT_EQ(vec_push_unique(v, item('c')), 2);
  EXPECT_EQ(vec_push_unique(v, item('d')), 4);
  // Only the first match goes, so the second a of "abcad" is still there afterwards.
  EXPECT_EQ(vec_remove(v, item('a')), 1);
  EXPECT_EQ(vec_remove(v, item('z')), 0);
  EXPECT_EQ(letters(v), "bcad");
  vec_clear(v);
  EXPECT_EQ(vec_size(v), 0u);
  // Clearing keeps the array for reuse.
  EXPECT_EQ(v->capacity, 10u);
  vec_free(v);
}

TEST(Vec, CopySharesTheItemsButNotTheArray) {
  vec* v = vec_of("abc");
  v->cursor = 1;
  v->cursor2 = 2;
  vec* c = vec_copy(v);
  EXPECT_EQ(letters(c), "abc");
  EXPECT_EQ(c->capacity, v->capacity);
  EXPECT_EQ(c->cursor, 1u);
  EXPECT_EQ(c->cursor2, 2u);
  // With separate arrays a push to the copy cannot show up in the original, which the next lines
  // check.
  EXPECT_NE(c->items, v->items);
  vec_push(c, item('d'));
  EXPECT_EQ(letters(v), "abc");
  vec_free(c);
  vec_free(v);
  EXPECT_EQ(vec_copy(nullptr), nullptr);
  vec_free(nullptr);
}

TEST(Vec, AppendAndMergeWalkTheSecondVectorWithItsCursor) {
  vec* p = vec_of("ab");
  vec* n = vec_of("bcb");
  // Set in the middle and then left at the end by vec_merge; vec_append still copies all of "bcb",
  // so it has to start from the first item by itself. Callers must not rely on the second vector's
  // cursor after either call.
  n->cursor = 1;
  // Returns 3 although only c is new.
  EXPECT_EQ(vec_merge(p, n), 3u);
  EXPECT_EQ(letters(p), "abc");
  EXPECT_FALSE(vec_more(n));
  EXPECT_EQ(vec_append(p, n), 3u);
  EXPECT_EQ(letters(p), "abcbcb");
  EXPECT_EQ(n->cursor, 3u);
  vec_free(n);
  vec_free(p);
}

TEST(Vec, AppendToItselfDoublesOnce) {
  vec* v = vec_of("xy");
  // The number of items has to be fixed before the first push, or the loop would chase the end it
  // keeps moving.
  EXPECT_EQ(vec_append(v, v), 2u);
  EXPECT_EQ(letters(v), "xyxy");
  vec_free(v);
}

TEST(Vec, CursorsWalkIndependently) {
  vec* v = vec_of("ab");
  // vec_first returns item 0 and leaves the cursor on item 1. That is why vec_current gives b
  // further down, and why vec_next then returns b before it steps on.
  EXPECT_EQ(vec_first(v), item('a'));
  EXPECT_EQ(vec_first2(v), item('a'));
  EXPECT_EQ(vec_next2(v), item('b'));
  EXPECT_EQ(vec_next2(v), nullptr);
  EXPECT_EQ(vec_current2(v), nullptr);
  EXPECT_TRUE(vec_more(v));
  EXPECT_EQ(vec_current(v), item('b'));
  EXPECT_EQ(vec_next(v), item('b'));
  EXPECT_EQ(vec_next(v), nullptr);
  vec_rewind(v);
  EXPECT_EQ(vec_current(v), item('a'));
  EXPECT_EQ(vec_first(nullptr), nullptr);
  EXPECT_EQ(vec_first2(nullptr), nullptr);
  vec_free(v);
}

int by_letter(const void* a, const void* b) {
  // The sort passes addresses of slots, so one dereference gives the item itself.
  auto x = reinterpret_cast<intptr_t>(*static_cast<void* const*>(a));
  auto y = reinterpret_cast<intptr_t>(*static_cast<void* const*>(b));
  // Comparing twice gives -1, 0 or 1; the plain difference of two intptr_t values might not fit an
  // int.
  return (x > y) - (x < y);
}

TEST(Vec, SortOrdersTheItemSlots) {
  vec* v = vec_of("dbeac");
  vec_sort(v, by_letter);
  EXPECT_EQ(letters(v), "abcde");
  vec* empty = vec_new();
  // An empty vector has no array yet, so the sort must cope with a null base and a count of 0.
  vec_sort(empty, by_letter);
  EXPECT_EQ(vec_size(empty), 0u);
  vec_free(empty);
  vec_free(v);
}

TEST(VecDeathTest, MisuseStopsWithTheCondition) {
  vec* v = vec_new();
  // Each statement runs in a child process, so v is unharmed here and can be used again and freed
  // at the end.
  EXPECT_DEATH(vec_top(v), "Assertion failed: p->count != 0");
  EXPECT_DEATH(vec_pop(v), "Assertion failed: p->count != 0");
  // The comma belongs to the match: it tells the check of the pointer p from the one on p->count.
  EXPECT_DEATH(vec_push(nullptr, nullptr), "Assertion failed: p,");
  EXPECT_DEATH(vec_append(v, nullptr), "Assertion failed: n,");
  EXPECT_DEATH(vec_merge(nullptr, v), "Assertion failed: p,");
  vec_free(v);
}

}  // namespace

// Counting and reading an absent vector is answered, not a crash: records
// often hold a vector only once they have items.
TEST(Vec, AbsentVectorHasNoItems) {
  EXPECT_EQ(vec_size(nullptr), 0u);
  EXPECT_EQ(vec_get(nullptr, 0), nullptr);
}
