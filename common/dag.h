// A small directed graph for graphs that should be acyclic but may not be:
// the driver orders object modules by their dependencies, the code generator
// asks which functions reach which. Walks follow only arcs whose mask covers
// the walk's mask, record each node's greatest depth and flag cycles.
#pragma once
#include <cstdint>
#include "vec.h"

struct dag_node;
struct dag_universe {
  vec* nodes = nullptr;          // every node made in it
};
struct dag_arc {
  dag_node* target = nullptr;
  uint32_t mask = 0;
  uint32_t key = 0;
};
enum : uint32_t { DAG_CYCLE = 0x8000, DAG_ON_PATH = 0x8000 };
struct dag_node {
  void* value = nullptr;
  vec* arcs = nullptr;           // dag_arc*, in the order added
  uint32_t depth = 0;            // set by walks: longest path from the start (start = 1)
  uint32_t flags = 0;            // DAG_CYCLE when on a cycle
  uint32_t in_degree = 0;
  dag_universe* universe = nullptr;
  uint32_t walk_flags = 0;       // DAG_ON_PATH while on the current walk path
  vec* reach = nullptr;          // reach cache
  uint32_t reach_mask = 0;
};

dag_universe* dag_new();
dag_node* dag_node_new(dag_universe* u, void* value);
// Frees the universe with its nodes, arcs and reach caches (not the values).
void dag_free(dag_universe* u);
int dag_add_arc(dag_node* from, dag_node* to, uint32_t key, uint32_t mask);
int dag_remove_arcs(dag_node* from, dag_node* to, uint32_t mask);
vec* dag_reachable(dag_node* node, int order, uint32_t mask);
bool dag_reaches(dag_node* node, dag_node* target, uint32_t mask);
