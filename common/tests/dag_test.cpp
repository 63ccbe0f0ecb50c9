// Dependency graphs: longest-path depths, cycle flags, arc masks, duplicate
// arcs, removed arcs, the reach cache and its invalidation, mixed universes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dag.h"
#include "msg.h"

namespace {

// A universe of nodes named by letters, with arcs given as "ab bc ac".
struct graph {
  dag_universe* u = dag_new();
  std::vector<dag_node*> nodes;

  ~graph() { dag_free(u); }
  explicit graph(int n) {
    for (int i = 0; i < n; i++) nodes.push_back(dag_node_new(u, reinterpret_cast<void*>(static_cast<intptr_t>('a' + i))));
  }
  dag_node* operator[](char name) { return nodes[name - 'a']; }
  void arcs(const char* list, uint32_t mask = 0) {
    for (const char* p = list; p[0] && p[1]; p += p[2] ? 3 : 2) dag_add_arc((*this)[p[0]], (*this)[p[1]], 0, mask);
  }
};

char name_of(const dag_node* nd) { return static_cast<char>(reinterpret_cast<intptr_t>(nd->value)); }

// The result as "a1 b2 c3", a "*" after the depth of a node on a cycle.
std::string described(vec* result) {
  std::string s;
  for (uint32_t i = 0; i < vec_size(result); i++) {
    auto* nd = static_cast<dag_node*>(vec_get(result, i));
    s += std::string(s.empty() ? "" : " ") + name_of(nd) + std::to_string(nd->depth) + ((nd->flags & DAG_CYCLE) ? "*" : "");
  }
  vec_free(result);
  return s;
}

TEST(Dag, DepthIsTheLongestPathFromTheStart) {
  struct {
    const char* arcs;
    int order;
    const char* result;
  } cases[] = {
      {"ab bc ac", 1, "a1 b2 c3"},
      {"ac ab bc", 1, "a1 b2 c3"},
      {"ab bc ac", 0, "c3 b2 a1"},
      {"ab ba", 1, "a1* b2*"},
      {"ab bc cb", 1, "a1 b2* c3*"},
      {"ab cd", 1, "a1 b2"},
      {"aa", 1, "a1*"},
  };
  for (auto& c : cases) {
    graph g(4);
    g.arcs(c.arcs);
    EXPECT_EQ(described(dag_reachable(g['a'], c.order, 0)), c.result) << c.arcs;
  }
}

TEST(Dag, WalksFollowArcsWhoseMaskCoversTheWalksMask) {
  struct {
    uint32_t arc_mask, walk_mask;
    bool followed;
  } cases[] = {
      {1, 1, true}, {1, 0, true}, {1, 2, false}, {3, 0, true}, {3, 1, true}, {3, 2, true}, {3, 3, true}, {2, 3, false},
  };
  for (auto& c : cases) {
    graph g(2);
    g.arcs("ab", c.arc_mask);
    vec* result = dag_reachable(g['a'], 1, c.walk_mask);
    EXPECT_EQ(vec_size(result) == 2, c.followed) << c.arc_mask << " under " << c.walk_mask;
    vec_free(result);
  }
}

TEST(Dag, CycleFlagsIgnoreTheMask) {
  graph g(2);
  g.arcs("ab", 1);
  g.arcs("ba", 2);
  EXPECT_EQ(described(dag_reachable(g['a'], 1, 1)), "a1* b2*");
}

TEST(Dag, TheSameArcIsAddedOnce) {
  graph g(2);
  EXPECT_EQ(dag_add_arc(g['a'], g['b'], 5, 1), 1);
  EXPECT_EQ(dag_add_arc(g['a'], g['b'], 5, 1), 0);
  EXPECT_EQ(dag_add_arc(g['a'], g['b'], 6, 1), 1);
  EXPECT_EQ(dag_add_arc(g['a'], g['b'], 5, 2), 1);
  EXPECT_EQ(g['b']->in_degree, 3u);
  EXPECT_EQ(vec_size(g['a']->arcs), 3u);
}

TEST(Dag, AddingAnArcDropsTheReachCaches) {
  graph g(3);
  g.arcs("ab", 1);
  EXPECT_FALSE(dag_reaches(g['a'], g['c'], 1));
  vec* cache = g['a']->reach;
  EXPECT_TRUE(dag_reaches(g['a'], g['a'], 1));
  EXPECT_EQ(g['a']->reach, cache);  // answered from the cache
  g.arcs("bc", 1);
  EXPECT_EQ(g['a']->reach, nullptr);
  EXPECT_TRUE(dag_reaches(g['a'], g['c'], 1));
  EXPECT_FALSE(dag_reaches(g['a'], g['c'], 2));  // another mask remakes the cache
  EXPECT_EQ(g['a']->reach_mask, 2u);
}

// Removing takes the arcs of one mask to one target (whatever their keys),
// leaves the others, counts the in-degree down and drops the reach caches.
TEST(Dag, RemovingArcsOfOneMaskToOneTarget) {
  graph g(4);
  dag_add_arc(g['a'], g['b'], 5, 1);
  dag_add_arc(g['a'], g['b'], 6, 1);
  dag_add_arc(g['a'], g['b'], 5, 2);
  dag_add_arc(g['a'], g['c'], 0, 1);
  dag_add_arc(g['b'], g['d'], 0, 1);
  EXPECT_TRUE(dag_reaches(g['a'], g['d'], 1));
  EXPECT_EQ(dag_remove_arcs(g['a'], g['b'], 1), 2);
  EXPECT_EQ(g['a']->reach, nullptr);
  EXPECT_EQ(g['b']->in_degree, 1u);
  EXPECT_EQ(vec_size(g['a']->arcs), 2u);
  EXPECT_FALSE(dag_reaches(g['a'], g['d'], 1));
  EXPECT_TRUE(dag_reaches(g['a'], g['c'], 1));
  EXPECT_EQ(described(dag_reachable(g['a'], 1, 1)), "a1 c2");
  EXPECT_EQ(described(dag_reachable(g['a'], 1, 2)), "a1 b2");
  EXPECT_EQ(dag_remove_arcs(g['a'], g['b'], 1), 0);
  EXPECT_EQ(dag_remove_arcs(g['a'], g['d'], 1), 0);
}

// Layers of diamonds double the number of paths with every layer; walking
// and flagging must not follow each path on its own.
TEST(Dag, ManyPathsStayCheap) {
  const int layers = 40;
  dag_universe* u = dag_new();
  dag_node* top = dag_node_new(u, nullptr);
  dag_node* join = top;
  for (int i = 0; i < layers; i++) {
    dag_node* left = dag_node_new(u, nullptr);
    dag_node* right = dag_node_new(u, nullptr);
    dag_node* next = dag_node_new(u, nullptr);
    dag_add_arc(join, left, 0, 0);
    dag_add_arc(join, right, 0, 0);
    dag_add_arc(left, next, 0, 0);
    dag_add_arc(right, next, 0, 0);
    join = next;
  }
  vec* result = dag_reachable(top, 1, 0);
  EXPECT_EQ(vec_size(result), 3u * layers + 1);
  EXPECT_EQ(join->depth, 2u * layers + 1);
  for (uint32_t i = 0; i < vec_size(result); i++) EXPECT_FALSE(static_cast<dag_node*>(vec_get(result, i))->flags & DAG_CYCLE);
  vec_free(result);
  dag_free(u);
}

std::string printed;
void capture(const char* line) { printed += line; }

TEST(Dag, MixingUniversesIsReportedButDone) {
  graph g(1), h(1);
  msg_set_sink(capture);
  printed.clear();
  EXPECT_EQ(dag_add_arc(g['a'], h['a'], 0, 0), 1);
  msg_set_sink(nullptr);
  EXPECT_EQ(printed, "attempt to mix DAG universes\n");
  EXPECT_EQ(h['a']->in_degree, 1u);
}

}  // namespace
