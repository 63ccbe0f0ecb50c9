// Module dependency graphs. Each universe lists its nodes; arcs carry a mask
// and a key. A walk from a node follows the arcs whose mask covers the walk's
// mask and gives every node it reaches the length of the longest path from the
// start (the start has depth 1); nodes that lie on a cycle are flagged. Each
// node caches the set it reaches under one mask until an arc is added or removed.
#include "dag.h"

#include <cstdlib>

#include "msg.h"
#include "xalloc.h"

// walk_flags bit marking nodes already seen by one cycle search.
static const uint32_t DAG_SEEN = 0x4000;

dag_universe* dag_new() {
  dag_universe* u = xnew<dag_universe>();
  u->nodes = vec_new();
  return u;
}

dag_node* dag_node_new(dag_universe* u, void* value) {
  dag_node* nd = xnew<dag_node>();
  nd->value = value;
  nd->arcs = vec_new();
  nd->universe = u;
  vec_push(u->nodes, nd);
  return nd;
}

void dag_free(dag_universe* u) {
  if (!u) return;
  for (uint32_t i = 0; i < vec_size(u->nodes); i++) {
    auto* nd = static_cast<dag_node*>(vec_get(u->nodes, i));
    for (uint32_t j = 0; j < vec_size(nd->arcs); j++) free(vec_get(nd->arcs, j));
    vec_free(nd->arcs);
    vec_free(nd->reach);
    free(nd);
  }
  vec_free(u->nodes);
  free(u);
}

static bool has_arc(const dag_node* from, const dag_node* to, uint32_t key, uint32_t mask) {
  for (uint32_t i = 0; i < vec_size(from->arcs); i++) {
    auto* a = static_cast<const dag_arc*>(vec_get(from->arcs, i));
    if (a->target == to && a->key == key && a->mask == mask) return true;
  }
  return false;
}

static void drop_reach_caches(dag_universe* u) {
  for (uint32_t i = 0; i < vec_size(u->nodes); i++) {
    auto* nd = static_cast<dag_node*>(vec_get(u->nodes, i));
    vec_free(nd->reach);
    nd->reach = nullptr;
  }
}

int dag_add_arc(dag_node* from, dag_node* to, uint32_t key, uint32_t mask) {
  if (has_arc(from, to, key, mask)) return 0;
  if (from->universe != to->universe) msg_print("attempt to mix DAG universes\n");
  dag_arc* a = xnew<dag_arc>();
  a->target = to;
  a->key = key;
  a->mask = mask;
  vec_push(from->arcs, a);
  to->in_degree++;
  drop_reach_caches(from->universe);
  if (to->universe != from->universe) drop_reach_caches(to->universe);
  return 1;
}

// Removes the arcs from `from` to `to` whose mask is `mask`; returns how many went.
int dag_remove_arcs(dag_node* from, dag_node* to, uint32_t mask) {
  int removed = 0;
  for (uint32_t i = 0; i < vec_size(from->arcs);) {
    auto* a = static_cast<dag_arc*>(vec_get(from->arcs, i));
    if (a->target != to || a->mask != mask) {
      i++;
      continue;
    }
    vec_remove_at(from->arcs, i);
    if (to->in_degree) to->in_degree--;
    free(a);
    removed++;
  }
  if (removed) drop_reach_caches(from->universe);
  return removed;
}

// Enters a node unless it is on the current path or already has a depth of
// at least d, so a node is entered again whenever a longer path reaches it.
// A depth of 0 means the node is not in the result yet.
static void dag_walk(dag_node* nd, uint32_t d, uint32_t mask, vec* result) {
  if ((nd->walk_flags & DAG_ON_PATH) || nd->depth >= d) return;
  if (nd->depth == 0) vec_push(result, nd);
  nd->walk_flags |= DAG_ON_PATH;
  nd->depth = d;
  for (uint32_t i = 0; i < vec_size(nd->arcs); i++) {
    auto* a = static_cast<dag_arc*>(vec_get(nd->arcs, i));
    if ((mask & a->mask) == mask) dag_walk(a->target, d + 1, mask, result);
  }
  nd->walk_flags &= ~DAG_ON_PATH;
}

static void push_targets(const dag_node* nd, vec* stack) {
  for (uint32_t i = 0; i < vec_size(nd->arcs); i++)
    vec_push(stack, static_cast<dag_arc*>(vec_get(nd->arcs, i))->target);
}

// Whether some arc path, under any mask, leads from the node back to itself.
// Each node is searched at most once, so a graph with many paths between two
// nodes costs no more than one with a single path.
static bool on_cycle(dag_node* start) {
  vec* stack = vec_new();
  vec* seen = vec_new();
  bool found = false;
  push_targets(start, stack);
  while (!found && vec_size(stack)) {
    auto* nd = static_cast<dag_node*>(vec_pop(stack));
    found = nd == start;
    if (found || (nd->walk_flags & DAG_SEEN)) continue;
    nd->walk_flags |= DAG_SEEN;
    vec_push(seen, nd);
    push_targets(nd, stack);
  }
  for (uint32_t i = 0; i < vec_size(seen); i++) static_cast<dag_node*>(vec_get(seen, i))->walk_flags &= ~DAG_SEEN;
  vec_free(seen);
  vec_free(stack);
  return found;
}

static void dag_mark_cycles(vec* nodes) {
  for (uint32_t i = 0; i < vec_size(nodes); i++) {
    auto* nd = static_cast<dag_node*>(vec_get(nodes, i));
    if (!(nd->flags & DAG_CYCLE) && on_cycle(nd)) nd->flags |= DAG_CYCLE;
  }
}

static void reset_walk(dag_universe* u) {
  for (uint32_t i = 0; i < vec_size(u->nodes); i++) {
    auto* nd = static_cast<dag_node*>(vec_get(u->nodes, i));
    nd->depth = 0;
    nd->walk_flags &= ~DAG_ON_PATH;
  }
}

static int by_depth_up(const void* a, const void* b) {
  uint32_t da = (*static_cast<dag_node* const*>(a))->depth;
  uint32_t db = (*static_cast<dag_node* const*>(b))->depth;
  return da < db ? -1 : da > db;
}

static int by_depth_down(const void* a, const void* b) { return by_depth_up(b, a); }

vec* dag_reachable(dag_node* node, int order, uint32_t mask) {
  reset_walk(node->universe);
  vec* result = vec_new();
  dag_walk(node, 1, mask, result);
  vec_sort(result, order == 1 ? by_depth_up : by_depth_down);
  dag_mark_cycles(result);
  return result;
}

bool dag_reaches(dag_node* node, dag_node* target, uint32_t mask) {
  if (!node->reach || node->reach_mask != mask) {
    vec_free(node->reach);
    node->reach = dag_reachable(node, 1, mask);
    node->reach_mask = mask;
  }
  return vec_find(node->reach, target) >= 0;
}
