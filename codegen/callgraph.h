// The call graph of the whole program: one node per function and per
// function pointer in one dependency-graph universe, arcs for calls (mask 1)
// and argument conflicts (mask 2), the interrupt-level groups, callers and
// use counting, and the whole-program analysis that completes the graph from
// _main and the level groups and reports what is never called or never used.
#pragma once
#include <cstdint>
#include <cstdio>

#include "dag.h"
#include "reader.h"
#include "symtab.h"

enum : uint16_t { GK_POINTER = 2, GK_FUNCTION = 4, GK_CALLED_PTR = 0x80 };
enum : uint32_t { ARC_CALL = 1, ARC_CONFLICT = 2 };

struct cg_graph {
  cg_symbol* sym = nullptr;        // the function or pointer
  dag_node* node = nullptr;        // its node in the universe (shared by symbols of one assembler name)
  uint16_t kind = 0;               // GK_*
  uint32_t base = 0;               // offset of its block in the compiled stack
  vec* same_name = nullptr;        // other symbols of its assembler name (on the representative)
};

struct level_group {
  vec* members = nullptr;          // functions entered at this level (cg_symbol*)
  int level = 0;                   // 1 and 2 interrupts, 3 entered from outside C
  char* text = nullptr;            // "i" and the walk level mask when made
  uint32_t depth = 0;              // greatest call depth of the level
};

struct program_graph {
  dag_universe* universe = nullptr;
  vec* groups = nullptr;           // level_group*, in order of creation
  vec* bodiless = nullptr;         // called functions without a body
  vec* conflicts = nullptr;        // functions with argument-conflict partners
  vec* overlaps = nullptr;         // pairs found to overlap (cg_symbol* a, b, ...)
  vec* records = nullptr;          // every graph record
  hash_table* by_asm_name = nullptr;
  bool is_complete = false;
  uint32_t walk_mask = 1;          // bit n while visiting for level n
  int phase = 0;
  cg_symbol* root = nullptr;       // _main with a body
  uint32_t main_depth = 0;         // greatest main-line call depth
  uint32_t level_depth = 0;        // greatest interrupt-level depth
  cg_func* current = nullptr;      // function whose body is walked
};
extern program_graph pg;

cg_graph* graph_record(cg_symbol* s);
void new_func(cg_func* f);
uint16_t add_to_level_group(cg_symbol* f);
bool add_call_arc(cg_symbol* caller, cg_symbol* callee, bool through_pointer);
void register_caller(cg_symbol* callee, cg_symbol* caller);
void scan_arcs(cg_func* f);
void count_uses(cg_func* f);
void record_arg_conflict(cg_symbol* a, cg_symbol* b);
bool arg_blocks_overlap(cg_symbol* a, cg_symbol* b, uint32_t offset);
bool has_no_root();
bool match_reentrancy();   // a pointer and its targets made all reentrant when one is; true on a change

// Visits the functions reachable from _main, then those of each level group;
// the walk level mask is set for each part. order 1: ascending depth.
typedef void (*graph_visitor)(cg_symbol* s, uint32_t depth, void* context);
void walk_call_graph(graph_visitor visit, int order, bool pointers_too, void* context);

// The call-graph part of the whole-program phase; false in a feature-list
// run once the never-called warnings are given.
bool program_analyse();

// Function-pointer targets share the layout of their parameter blocks: the
// "FNALIGN" lines of every target group of a used pointer (and of the
// functions whose address is taken, when a call may reach any of them).
void write_alignment_groups(FILE* out);
void fnalign_chain(FILE* out, vec* names);          // the lines of one group's names
uint32_t parameter_block_size(const cg_symbol* f);  // parameters, or a wider result returned there
void program_reset();
void dump_call_graph(FILE* out);
