// Lowering of expression trees: the node builder tree_make that types every
// node and lowers calls, members and built-ins; the statement rewriter that
// turns "&&", "||" and "?:" into branches and runs the simplifier to a fixed
// point; the simplifier with constant folding; and the small shape tests on
// trees and variables that these and the register allocation share.
#pragma once
#include <cstdint>

#include "reader.h"
#include "symtab.h"
#include "tree.h"
#include "vec.h"

// ---- compiler-made labels ----------------------------------------------------------

// A label is a CONST whose value is a base plus a label number from one
// counter for the whole run. The counter is 32-bit and never wraps; numbers
// stay below the distance between two bases, so labels of different bases
// never meet.
enum : int32_t {
  LB_LOGIC_L1 = 100000000, LB_LOGIC_L2 = 200000000, LB_LOGIC_SIMPLE = 300000000, LB_COND_VALUE = 400000000,
  LB_COND_SIMPLE = 500000000, LB_AND_BRANCH = 600000000, LB_AND_STMT = 700000000, LB_OR_STMT = 800000000,
  LB_COND_STMT = 900000000,
};
constexpr uint32_t LABEL_NUMBER_LIMIT = 100000000;   // numbers stay below the gap between bases

uint32_t label_next();                     // the next label number (from 1)
node* label_node(int32_t base, uint32_t number);
void label_reset();

// ---- the function being lowered ----------------------------------------------------------

struct lower_context {
  cg_func* func = nullptr;               // the function whose statements are lowered
  char* pending_text = nullptr;          // source text for the next statement appended
  bool is_second_changed = false;        // set by the call-argument rules
  uint32_t temp_count = 0;               // temporaries made for the function
  bool uses_known = false;               // use counts of the whole program are settled
  bool is_relowering = false;            // lowered before: its messages were given then
};
extern lower_context lc;

cg_symbol* lower_temp(cg_type* t);         // a new auto of the current function

// ---- tree construction ----------------------------------------------------------

node* tree_make(int op, node* l, node* r);
node* id_node(cg_symbol* s);
node* reg_node(cg_symbol* s, int reg);
node* member_to_address(node* n);
node* tree_from_sequence(vec* nodes);
node* tree_lower(const node* raw);         // a tree as read, rebuilt through tree_make
void lower_function(cg_func* f);           // the statements as read, lowered into f->stmts
bool tree_rewrite(node* stmt, vec* list);
cg_type* lc_return_type();                 // result type of the function being lowered
node* keep_operand(node* n);               // a unary node's operand in its place
node* return_store(cg_func* f, node* ret); // a return as the store of the function's result
cg_symbol* parameter_block(cg_symbol* f, bool is_pointer);   // "?f", or "sp_p" of a pointer

// Function-pointer targets: a pointer's possible targets are functions, and
// pointers flow into pointers; the closure completes the sets.
void pointer_flow(cg_symbol* to, cg_symbol* from);
void pointer_target(cg_symbol* pointer, cg_symbol* function);
bool pointer_closure();                    // true when a set grew
cg_symbol* pointer_base(node* n);          // the pointer or function a callee expression names
void pointer_reset();

// ---- the simplifier ----------------------------------------------------------

extern bool simplify_silent;               // the current function silences the simplifier's warnings
node* simplify_expression(node* tree);
node* const_fit(cg_type* t, node* c);
node* convert_to(node* tree, cg_type* t);
node* const_convert(node* conversion);
node* mul_to_shift(node* n);
uint32_t width_mask(const node* n);
int32_t fit_value(int64_t v, cg_type* t);   // cut to the type's width, sign-extended when signed
// A tree folded as far as constants go (declaration counts, enumerators,
// initialiser items): built through tree_make, then simplified.
node* fold_tree(node* raw);

// ---- shape tests ----------------------------------------------------------

node* comparison_swap(node* n);
bool operand_chain(const node* n);
bool constant_address(const node* n);
int addressing_kind(const node* n);
bool increment_by_one(const node* n);
int register_candidate(const cg_symbol* s, int position);
int variable_register_class(const cg_symbol* s);
bool type_is_pointer(cg_type* t);
bool type_is_struct(cg_type* t);
