// Linked lists: head, tail and size upkeep, ring walks, merging, splitting,
// joining, sorting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vec.h"

namespace {

// The letter itself is stored as the pointer value, so list values own no memory and freeing a
// list is enough.
void* item(char c) { return reinterpret_cast<void*>(static_cast<intptr_t>(c)); }
char letter(const void* x) { return static_cast<char>(reinterpret_cast<intptr_t>(x)); }

llist* list_of(const char* word) {
  llist* l = llist_new();
  for (; *word; word++) llist_append(l, item(*word));
  return l;
}

// The values head to tail as letters, after checking that the links agree
// both ways and with the size.
std::string letters(const llist* l) {
  std::string s;
  const llist_node* prev = nullptr;
  for (const llist_node* nd = llist_head(l); nd; nd = llist_next(nd)) {
    EXPECT_EQ(llist_prev(nd), prev);
    s += letter(llist_value(nd));
    prev = nd;
  }
  // After the loop prev is the last node reached, or null for an empty list, so this also checks
  // that an empty list has no tail.
  EXPECT_EQ(llist_tail(l), prev);
  EXPECT_EQ(llist_size(l), s.size());
  EXPECT_EQ(llist_is_empty(l), s.empty());
  return s;
}

// Counts from 0 at the head and does not check the range: n must be below the list's size for the
// result to be a node.
llist_node* nth(const llist* l, int n) {
  llist_node* nd = llist_head(l);
  while (n-- > 0) nd = llist_next(nd);
  return nd;
}

TEST(Llist, InsertAndRemoveKeepHeadAndTail) {
  llist* l = llist_new();
  llist_node* b = llist_append(l, item('b'));
  EXPECT_EQ(letters(l), "b");
  // Inserting before the only node must move the head, and the next insertion must move the tail.
  // The third one lands between b and d, so the tail has to stay.
  llist_insert_before(l, b, item('a'));
  llist_insert_after(l, b, item('d'));
  llist_insert_after(l, b, item('c'));
  EXPECT_EQ(letters(l), "abcd");
  EXPECT_EQ(llist_remove(l, llist_head(l)), item('a'));
  EXPECT_EQ(llist_remove(l, llist_tail(l)), item('d'));
  EXPECT_EQ(letters(l), "bc");
  llist_set_value(b, item('x'));
  // The node is still valid after both its neighbours were removed, and removal returns the value
  // set last.
  EXPECT_EQ(llist_remove(l, b), item('x'));
  EXPECT_EQ(llist_remove(l, llist_head(l)), item('c'));
  EXPECT_EQ(letters(l), "");
  llist_free(l);
}

TEST(Llist, CopyClearAndVector) {
  llist* l = list_of("abc");
  llist* c = llist_copy(l);
  // The copy has nodes of its own, so clearing the source below does not touch it.
  EXPECT_NE(llist_head(c), llist_head(l));
  EXPECT_EQ(letters(c), "abc");
  vec* v = llist_to_vector(l);
  EXPECT_EQ(vec_size(v), 3u);
  EXPECT_EQ(vec_get(v, 2), item('c'));
  llist_clear(l);
  EXPECT_EQ(letters(l), "");
  vec_free(v);
  llist_free(c);
  llist_free(l);
}

std::string visited;
char stop_at = 0;
int record(void*, void* value) {
  // The text gathers over successive walks, so a test clears it before a walk it wants to see
  // alone.
  visited += letter(value);
  // The value is recorded before the test, so the stopping letter is part of the visits. With
  // stop_at at 0 no letter matches and the walk runs its full length.
  return letter(value) == stop_at ? 7 : 0;
}
// With LLIST_NODES the walk hands over the node instead of its value, so the value is fetched here
// and the rest is left to record.
int record_node(void*, void* node) { return record(nullptr, llist_value(static_cast<llist_node*>(node))); }

TEST(Llist, WalksGoRoundTheRingAndStopOnAResult) {
  // Both ends are included and the walk wraps: from index 2 to index 1 it takes c, d, e, then a
  // and b. Backwards from 1 to 2 it takes b, a, e, d, c. Equal ends visit one node and do not go
  // round the ring.
  struct {
    int from, to;
    unsigned flags;
    char stop;
    int result;
    const char* visits;
  } cases[] = {
      {2, 1, 0, 0, 0, "cdeab"},
      {1, 2, LLIST_BACKWARDS, 0, 0, "baedc"},
      {2, 1, 0, 'd', 7, "cd"},
      {0, 4, 0, 0, 0, "abcde"},
      {3, 3, 0, 0, 0, "d"},
      {2, 1, LLIST_NODES, 0, 0, "cdeab"},
      {4, 0, LLIST_NODES | LLIST_BACKWARDS, 'b', 7, "edcb"},
  };
  llist* l = list_of("abcde");
  for (auto& c : cases) {
    visited.clear();
    stop_at = c.stop;
    // The callback must suit the flag, since the same pointer argument is a node in one case and a
    // letter in the other.
    llist_fn fn = (c.flags & LLIST_NODES) ? record_node : record;
    EXPECT_EQ(llist_walk(l, nth(l, c.from), nth(l, c.to), nullptr, fn, c.flags), c.result);
    EXPECT_EQ(visited, c.visits) << c.from << "->" << c.to << " flags " << c.flags;
  }
  stop_at = 0;
  llist_free(l);
}

TEST(Llist, WalksToTheEnds) {
  llist* l = list_of("abcde");
  struct {
    int (*walk)(llist*, llist_node*, void*, llist_fn);
    const char* visits;
  } from_c[] = {{llist_walk_from, "cde"}, {llist_walk_back_from, "cba"}};
  for (auto& c : from_c) {
    visited.clear();
    EXPECT_EQ(c.walk(l, nth(l, 2), nullptr, record), 0);
    EXPECT_EQ(visited, c.visits);
  }
  visited.clear();
  llist_foreach(l, nullptr, record);
  llist_foreach_back(l, nullptr, record);
  // There is no clearing between the two walks, so the string shows the forward visits followed by
  // the backward ones.
  EXPECT_EQ(visited, "abcdeedcba");
  llist* empty = llist_new();
  EXPECT_EQ(llist_foreach(empty, nullptr, record), 0);
  llist_free(empty);
  llist_free(l);
}

// Merging compares nodes, unlike sorting, which uses by_letter. A negative result places a before
// b.
int compare_nodes(const llist_node* a, const llist_node* b) { return letter(llist_value(a)) - letter(llist_value(b)); }

TEST(Llist, MergeInsertsTheSecondSortedListIntoTheFirst) {
  struct {
    const char* a;
    const char* b;
    const char* merged;
  } cases[] = {
      {"14", "235", "12345"}, {"", "ab", "ab"}, {"ab", "", "ab"}, {"bd", "a", "abd"}, {"ac", "bb", "abbc"},
  };
  for (auto& c : cases) {
    llist* a = list_of(c.a);
    llist* b = list_of(c.b);
    llist_merge(a, b, compare_nodes);
    EXPECT_EQ(letters(a), c.merged);
    // The second list keeps its letters and is freed on its own, so the merged list cannot hold
    // its nodes.
    EXPECT_EQ(letters(b), c.b);
    llist_free(a);
    llist_free(b);
  }
}

TEST(Llist, MergeWithItselfDoublesEachValue) {
  llist* l = list_of("abc");
  // Source and target are one list here, so inserted nodes must not be taken as input again. Each
  // value appears twice, no more.
  llist_merge(l, l, compare_nodes);
  EXPECT_EQ(letters(l), "aabbcc");
  llist_free(l);
}

TEST(Llist, SplitsCountTheMovedNodes) {
  // The given node stays in the original list in both directions. Splitting before index 3 of
  // "abcd" moves a, b and c, while splitting after index 0 moves b, c and d. At an end the moved
  // list is empty, not null.
  struct {
    bool before;
    int at;
    const char* kept;
    const char* moved;
  } cases[] = {
      {true, 0, "abcd", ""}, {true, 1, "bcd", "a"}, {true, 3, "d", "abc"},
      {false, 3, "abcd", ""}, {false, 0, "a", "bcd"}, {false, 2, "abc", "d"},
  };
  for (auto& c : cases) {
    llist* l = list_of("abcd");
    llist_node* nd = nth(l, c.at);
    llist* m = c.before ? llist_split_before(l, nd) : llist_split_after(l, nd);
    // letters also compares the size with the nodes found, so both halves must have their counts
    // corrected by the split.
    EXPECT_EQ(letters(l), c.kept) << (c.before ? "before " : "after ") << c.at;
    EXPECT_EQ(letters(m), c.moved);
    llist_free(m);
    llist_free(l);
  }
}

TEST(Llist, ConcatAndPrependJoinAcrossEmptyLists) {
  struct {
    const char* a;
    const char* b;
    const char* concat;
    const char* prepend;
  } cases[] = {
      {"ab", "cd", "abcd", "cdab"}, {"", "cd", "cd", "cd"}, {"ab", "", "ab", "ab"}, {"", "", "", ""},
  };
  for (auto& c : cases) {
    llist* a = list_of(c.a);
    llist_concat(a, list_of(c.b));
    EXPECT_EQ(letters(a), c.concat);
    llist_free(a);
    // The first list is built again because the concatenation has changed it. Prepending keeps the
    // order inside the second list, so "ab" and "cd" give "cdab".
    a = list_of(c.a);
    llist_prepend_list(a, list_of(c.b));
    EXPECT_EQ(letters(a), c.prepend);
    llist_free(a);
  }
}

// The arguments point to the slots that hold the values, as with qsort, so each needs one more
// dereference before letter can read it.
int by_letter(const void* a, const void* b) {
  return letter(*static_cast<void* const*>(a)) - letter(*static_cast<void* const*>(b));
}

TEST(Llist, SortRewritesTheValuesInPlace) {
  llist* l = list_of("dacb");
  llist_node* head = llist_head(l);
  llist_sort(l, by_letter);
  EXPECT_EQ(letters(l), "abcd");
  // The head node held d and now holds a. A node pointer kept across a sort stays valid, but the
  // value behind it may be another one.
  EXPECT_EQ(llist_head(l), head);  // the nodes are not relinked
  llist_free(l);
}

}  // namespace
