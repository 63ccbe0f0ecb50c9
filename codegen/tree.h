// Expression trees: every expression and statement of a function body is a
// binary tree of nodes. This file holds the node record (with the words that
// code selection labels it with), the node pool, copying, freeing,
// structural equality, the generic walkers and the name map that numbers
// functions and objects.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "ops.h"
#include "symtab.h"
#include "vec.h"

struct cg_func;

// One element of a node's pattern chain, pushed by the matcher.
struct chain_element {
  int16_t pattern = 0;       // pattern number
  uint8_t result = 0;        // result register
  uint8_t location = 0;      // location register
  uint8_t scratch = 0;       // scratch register
};

constexpr int CHAIN_MAX = 8;   // pattern elements a node can carry

struct node_chain {
  int32_t count = 0;                       // elements in use
  chain_element elements[CHAIN_MAX] = {};  // in the order pushed
};

// Node marks.
enum : uint32_t {
  NM_COMPILER_CONST = 0x40,   // constant or conversion made by the compiler itself (silences constant-condition and shorter-type warnings)
  NM_LIVE = 0x2000,           // set on creation, cleared on free
  NM_EFFECT = 0x4000,         // subtree reads a volatile object or has an effect
  NM_LEFT_FIRST = 0x8000,     // code selection evaluates the left child first
};

// The six register/variable sets of a node.
enum : int { NS_USED = 0, NS_VALUE = 1, NS_BUSY = 2, NS_NEED = 3, NS_VARS = 4, NS_REQUIRE = 5, NS_COUNT = 6 };

struct bit_member {            // member record of a BITFIELD node
  uint8_t offset = 0;          // bit offset in the storage unit
  uint8_t width = 0;           // width in bits
};

struct node {
  int32_t op = 0;                      // operator code (ops.h)
  int32_t goal = 0;                    // goal the matcher labelled it for
  node_chain* chain = nullptr;         // pattern chain (cleared by the simplifier on every visit)
  uint32_t marks = 0;                  // NM_*
  bitset* sets[NS_COUNT] = {};         // used, value, busy, need, variables read, requirement (union of children's)
  uint8_t pinned = 0;                  // pinned register
  uint16_t need_number = 0;            // need number of the matcher's need pass
  cg_type* type = nullptr;             // the node's type; for TYPE the carried type
  int16_t switch_value = 0;            // set on switch nodes by the sequence reader
  uint32_t call_word = 0;              // callee's number * 65536 + argument offset
  uint16_t height = 1;                 // 1 for a leaf, else 1 + the larger child height
  int32_t value = 0;                   // CONST integer, REG register, label numbers
  const char* file = nullptr;          // source file current when made
  int32_t line = 0;                    // source line current when made
  char* source_text = nullptr;         // source text attached to a statement
  vec* operands = nullptr;             // operand vector (CALLARGS, calls being lowered)
  cg_func* func = nullptr;             // function record of a call
  void* points_to = nullptr;           // points-to node
  int32_t indirection = 0;             // indirection level of the points-to node
  node* left = nullptr;
  node* right = nullptr;
  cg_symbol* sym = nullptr;            // symbol of an ID
  double fvalue = 0;                   // FCONST value
  char* text = nullptr;                // text of a "[;" node (owned)
  bit_member* member = nullptr;        // BITFIELD member record
  node* pair = nullptr;                // link from each arm of a ":" node to the other arm
  intptr_t extra = 0;                  // one further word copied with the node
};

// The walk orders of tree_walk (three bits per step, read from the low end).
enum : unsigned {
  WALK_LNR = 161, WALK_NLR = 140, WALK_LRN = 273, WALK_RLN = 266, WALK_RNL = 98, WALK_NRL = 84,
};

typedef node* (*walk_fn)(void* context, node* n, bool is_conditional, bool is_control, bool is_used);

extern bool tree_changed;       // set by node_new and node_free (the simplifier's changed flag)
extern const char* tree_file;   // reader's current position, stamped on new nodes
extern int32_t tree_line;

node* node_new(int op);
void node_free(node* n);
void tree_free(node* n);
node* const_node(int32_t v);
node* type_node(cg_type* t);
node* node_copy(const node* n);
node* tree_copy(const node* n);
void node_pool_release();
bool tree_equal(const node* a, const node* b);
node* tree_walk(unsigned order, void* context, node* tree, walk_fn fn, bool is_conditional = false,
                bool is_control = false, bool is_used = true);
node* tree_find(node* tree, void* context, bool (*predicate)(void* context, node* n));
bool tree_has_side_effects(const node* tree);
bool tree_uses_symbol(const node* tree, const cg_symbol* s);
bool tree_is_constant(const node* n);
uint32_t pointee_size(const node* n);
bool tree_is_zero(const node* n);
bool tree_operands_overlap(const node* n);
uint16_t tree_height(const node* n);
uint32_t node_pool_live();     // nodes handed out and not freed (tests)

// The name map: every function and object name gets a small number and back.
uint32_t name_number(cg_symbol* s);
cg_symbol* number_symbol(uint32_t n);
void name_map_reset();
