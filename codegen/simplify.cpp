// The tree simplifier. Before code is selected every expression is brought
// to a canonical, smaller form: constants are folded in the width of their
// type, conversions are pushed down or removed, comparisons that cannot
// match are decided, sums are re-collected, and products and quotients by
// powers of two become shifts. This file holds the driver (rounds to a fixed
// point, the warnings given once per expression), the helpers the rule files
// share, the general rules tried on every node and the table of the rules of
// single operators; const_fold.cpp and simplify_*.cpp hold the rest.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

bool simplify_silent = false;

namespace simp {
static int pending_warning = 0;     // one warning reported at the end of simplify_expression
static long pending_argument = 0;   // its argument, where its text takes one

static int warning_threshold() {
  int level = msg_set_warn_level(0);
  msg_set_warn_level(level);
  return level;
}

void pend(int number, long argument) {
  if ((number == MSG_CONST_TO_BITFIELD || number == MSG_CONST_RELATIONAL) && warning_threshold() >= 0) return;
  if (number == MSG_BITFIELD_ASSIGN_TRUNCATED && warning_threshold() > 0) return;
  pending_warning = number;
  pending_argument = argument;
}

void warn_now(int number) {
  if (!simplify_silent) msg_report(number);
}

void changed() { tree_note_change(); }

// ---- node helpers ----------------------------------------------------------------

bool is_const(const node* n) { return n && n->op == OP_CONST; }
bool is_fconst(const node* n) { return n && n->op == OP_FCONST; }
bool is_num(const node* n) { return is_const(n) || is_fconst(n); }
arith_kind cls(const node* n) { return n ? type_arith(n->type) : AK_VOID; }
uint32_t size_of(const node* n) { return n ? type_size(n->type) : 0; }
bool is_float(const node* n) { return cls(n) == AK_FLOAT; }
bool is_integer(const node* n) {
  return n && !type_is_pointer(n->type) && (cls(n) == AK_SIGNED || cls(n) == AK_UNSIGNED);
}
bool is_conv(const node* n) { return n && n->op == OP_CONV && n->left && n->right; }
bool is_comparison(int op) {
  uint32_t f = op_flags(op);
  return (f & OPF_TRUTH) && !(f & (OPF_CONST_LEAF | OPF_OTHER_TYPE));
}
bool is_assignment(int op) { return (op_flags(op) & 0xC00C) == 0x8008; }
bool has_effect(const node* n) { return tree_has_side_effects(n); }

// The value of a constant as its type reads it (unsigned 4-byte values above 2^31 stay positive).
int64_t value_of(const node* c, cg_type* t) {
  if (type_arith(t) == AK_UNSIGNED && type_size(t) >= 4) return (int64_t)(uint32_t)c->value;
  return c->value;
}

int64_t type_min(cg_type* t) {
  uint32_t s = type_size(t);
  if (type_arith(t) != AK_SIGNED || s == 0) return 0;
  return s >= 4 ? INT32_MIN : -((int64_t)1 << (8 * s - 1));
}

int64_t type_max(cg_type* t) {
  uint32_t s = type_size(t);
  if (s == 0) return 1;
  if (s >= 4) return type_arith(t) == AK_SIGNED ? INT32_MAX : (int64_t)UINT32_MAX;
  return type_arith(t) == AK_SIGNED ? ((int64_t)1 << (8 * s - 1)) - 1 : ((int64_t)1 << (8 * s)) - 1;
}

// The node without the given child: the child stands in its place, keeping
// the node's source text.
node* keep(node* n, node* child) {
  if (n->left == child) n->left = nullptr;
  else if (n->right == child) n->right = nullptr;
  if (!child->source_text) {
    child->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return child;
}

node* keep_left(node* n) { return keep(n, n->left); }

// A constant of the node's type in place of the node; side effects of the
// node's operands are kept in front of it.
node* decide(node* n, int32_t value, bool keep_effects) {
  node* c = const_node(value);
  c->type = n->type;
  c->marks |= NM_COMPILER_CONST;
  if (keep_effects && has_effect(n)) {
    node* effects = nullptr;
    node* parts[2] = {n->left, op_is_binary(n->op) ? n->right : nullptr};
    n->left = n->right = nullptr;
    for (node* p : parts) {
      if (p && has_effect(p)) effects = effects ? tree_make(OP_SEQ, effects, p) : p;
      else tree_free(p);
    }
    tree_free(n);
    node* seq = tree_make(OP_SEQ, effects, c);
    seq->marks |= NM_COMPILER_CONST;
    return seq;
  }
  if (n->source_text) {
    c->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return c;
}

node* conv(node* tree, cg_type* t) { return convert_to(tree, t); }

bool power_of_two(int64_t v, int* log) {
  if (v <= 0 || (v & (v - 1))) return false;
  int k = 0;
  while (((int64_t)1 << k) != v) k++;
  *log = k;
  return true;
}
}  // namespace simp


// ---- the rewrite rules ----------------------------------------------------------------

namespace simp {
// *U of a constant: an object placed at that address.
static node* absolute_object(node* n) {
  char name[32];
  snprintf(name, sizeof name, "sp_%8.8lX", (unsigned long)(uint32_t)n->left->value);
  cg_symbol* s = sym_find(name);
  if (!s) {
    s = sym_new_unlinked(name);
    s->kind = 'F';
    s->storage = SC_EXTERN;
    s->flags |= SF_ABSOLUTE | SF_MADE | SF_HIDDEN;
    s->abs_addr = (uint32_t)n->left->value;
    s->type = n->type;
    check_data_address(s);
    sym_link(s);
    // Listed with the uninitialised data so placement keeps its bytes free and
    // its equate is written with the other absolute objects' (`*(char *)0 = 0`).
    vec_push(rd.classes[DC_BSS], s);
  }
  node* id = id_node(s);
  id->type = n->type;
  if (n->source_text) {
    id->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  changed();
  return id;
}

static bool hoistable(int op) {
  switch (op) {
    case OP_COLON:
    case OP_SEQ:
    case OP_SEQ_CALL:
    case OP_COMMA:
    case OP_ABS:
    case OP_CALLARGS:
    case OP_CALLZAP: return false;
    default: return true;
  }
}

// (s ; v) op r becomes s ; (v op r); l op (s ; v) becomes s ; (l op v).
static node* hoist_sequence(node* n) {
  if (op_is_leaf(n->op) || !hoistable(n->op)) return nullptr;
  if (n->left && n->left->op == OP_SEQ) {
    node* seq = n->left;
    n->left = seq->right;
    seq->right = n;
    seq->type = n->type;
    changed();
    return seq;
  }
  if (op_is_binary(n->op) && !(op_flags(n->op) & OPF_LEFT_FIRST) && n->right && n->right->op == OP_SEQ &&
      n->op != OP_CALL) {
    node* seq = n->right;
    n->right = seq->right;
    seq->right = n;
    seq->type = n->type;
    changed();
    return seq;
  }
  return nullptr;
}

bool same_kind(const node* a, const node* b) {
  return size_of(a) == size_of(b) && cls(a) == cls(b) && type_is_pointer(a->type) == type_is_pointer(b->type);
}

// Canonical order of commutative operators, and constants gathered in
// associative chains of one integer type.
static node* reorder(node* n) {
  if (!(op_flags(n->op) & OPF_COMMUTATIVE) || !n->left || !n->right) return nullptr;
  if (size_of(n->left) == size_of(n->right) && !type_is_pointer(n->left->type) &&
      (type_is_pointer(n->right->type) || addressing_kind(n->right) > addressing_kind(n->left)) &&
      !is_const(n->right)) {
    node* l = n->left;
    n->left = n->right;
    n->right = l;
    changed();
  }
  if (!(op_flags(n->op) & OPF_ASSOCIATIVE) || is_float(n)) return nullptr;
  node* in = n->left;
  if (in->op == n->op && same_kind(in, n) && is_const(in->right) && is_const(n->right)) {
    // (x op y) op z with constants y and z: x op (y op z)
    node* x = in->left;
    in->left = in->right;
    in->right = n->right;
    in->type = n->type;
    n->left = x;
    // The constants gathered here are the compiler's own: their sum may pass
    // the type's range where the source's never did ('A' + d - 10 of
    // unsigned ints adds 65 and 65526); it wraps as the arithmetic does,
    // with no overflow warning.
    {
      simplify_silence quiet;
      n->right = fold_node(in);
    }
    changed();
  }
  return nullptr;
}


static node* question_rules(node* n) {
  node* arms = n->right;
  if (!arms || arms->op != OP_COLON) return nullptr;
  if (is_const(n->left)) {
    if (!(n->marks & NM_COMPILER_CONST)) pend(MSG_CONST_QUESTION);
    node* chosen = n->left->value ? arms->left : arms->right;
    if (chosen == arms->left) arms->left = nullptr;
    else arms->right = nullptr;
    if (!chosen->source_text) {
      chosen->source_text = n->source_text;
      n->source_text = nullptr;
    }
    tree_free(n);
    changed();
    return chosen;
  }
  if (is_const(arms->left) && is_const(arms->right) && is_integer(n)) {
    int32_t a = arms->left->value, b = arms->right->value;
    if ((a == 1 && b == 0) || (a == 0 && b == 1)) {
      node* c = n->left;
      n->left = nullptr;
      cg_type* t = n->type;
      tree_free(n);
      changed();
      if (a == 0) c = tree_make(OP_NOT, c, nullptr);
      return conv(c, t);
    }
  }
  return nullptr;
}

// ---- per operator ----------------------------------------------------------------

// The rules of single operators, one function each, found through a table
// indexed by operator code.

static node* deref_rule(node* n) {
  if (is_const(n->left)) return absolute_object(n);
  node* x = n->left->op == OP_ADDR ? n->left->left : nullptr;
  if (x && type_equal(x->type, n->type) && !(x->op == OP_ID && is_reached_by_address(x->sym)))
    return keep_left(keep_left(n));
  return nullptr;
}

static node* address_rule(node* n) {
  if (n->left->op != OP_DEREF) return nullptr;
  cg_type* t = n->type;
  node* x = keep_left(keep_left(n));
  x->type = t;
  return x;
}

// An operator on bit values becomes its truth-valued counterpart.
static node* as_truth_op(node* n, int op) {
  n->op = op;
  changed();
  return n;
}

static node* complement_rule(node* n) { return cls(n) == AK_BIT ? as_truth_op(n, OP_NOT) : nullptr; }

static node* xor_rule(node* n) { return cls(n) == AK_BIT ? as_truth_op(n, OP_NE) : constant_right(n); }

static node* or_rule(node* n) {
  if (size_of(n) == 0 && cls(n) == AK_BIT && !has_effect(n->right)) return as_truth_op(n, OP_LOR);
  return constant_right(n);
}

static node* and_rule(node* n) {
  if (size_of(n) != 0 || cls(n) != AK_BIT || has_effect(n->right)) return constant_right(n);
  n->marks |= NM_COMPILER_CONST;
  return as_truth_op(n, OP_LAND);
}

static node* sequence_rule(node* n) {
  if (!has_effect(n->left) && !(n->left->marks & NM_EFFECT)) return keep(n, n->right);
  if (n->left->op == OP_INC || n->left->op == OP_DEC) {
    n->left->op = n->left->op == OP_INC ? OP_ASADD : OP_ASSUB;
    changed();
  }
  return nullptr;
}

static node* argument_count_rule(node* n) { return n->left && n->left->op == OP_LIST_END ? keep_left(n) : nullptr; }

typedef node* (*operator_rule)(node* n);

struct operator_rule_row {
  int op;                 // operator code
  operator_rule rule;     // its rule: the node's replacement, or null
};

constexpr operator_rule_row operator_rules[] = {
    {OP_DEREF, deref_rule},         {OP_ADDR, address_rule},       {OP_UPLUS, keep_left},
    {OP_LAND, logical_constant},    {OP_LOR, logical_constant},    {OP_NOT, invert_comparison},
    {OP_COMPL, complement_rule},    {OP_XOR, xor_rule},            {OP_OR, or_rule},
    {OP_AND, and_rule},             {OP_MUL, constant_right},      {OP_DIV, constant_right},
    {OP_MOD, constant_right},       {OP_SHL, constant_right},      {OP_SHR, constant_right},
    {OP_ADD, additive_rules},       {OP_SUB, additive_rules},      {OP_CONV, conversion_rules},
    {OP_QUEST, question_rules},     {OP_SEQ, sequence_rule},       {OP_SEQ_CALL, sequence_rule},
    {OP_ARGC0, argument_count_rule}, {OP_ARGC1, argument_count_rule}, {OP_ARGC2, argument_count_rule},
    {OP_ARGC3, argument_count_rule}, {OP_ARGC4, argument_count_rule},
};

struct operator_rule_index {
  operator_rule by_op[OP_COUNT] = {};
};

constexpr operator_rule_index make_rule_index() {
  operator_rule_index index;
  for (const operator_rule_row& row : operator_rules) index.by_op[row.op] = row.rule;
  return index;
}
constexpr operator_rule_index rule_index = make_rule_index();

// The operator's own rule; else the rules of assignments and comparisons.
static node* per_operator(node* n) {
  if (operator_rule rule = rule_index.by_op[n->op]) return rule(n);
  if (is_assignment(n->op) && n->left && n->right) return assignment_rules(n);
  if (is_comparison(n->op) && n->left && n->right) return compare_rules(n);
  return nullptr;
}
}  // namespace simp

using namespace simp;

// A call's bit result arrives in wreg as a byte 0 or 1: used as an operand it
// is that byte tested against zero.
static node* bit_call_operand(node* c) {
  if (!c || c->op != OP_CALL || cls(c) != AK_BIT) return c;
  c->type = unsigned_of_size(1);
  node* zero = const_node(0);
  zero->type = c->type;
  changed();
  return tree_make(OP_NE, c, zero);
}

// One node, its children already done. Rules are tried in order; the first
// that applies gives the node's replacement.
static node* tree_simplify(void*, node* n, bool, bool, bool) {
  node_drop_chain(n);
  if (op_is_leaf(n->op) || !n->left) return n;
  if (op_is_binary(n->op) && !n->right) return n;
  if (n->op != OP_SEQ && n->op != OP_COMMA) {
    n->left = bit_call_operand(n->left);
    if (op_is_binary(n->op)) n->right = bit_call_operand(n->right);
  }
  node* r = nullptr;
  if (n->op == OP_DEREF && is_const(n->left)) return absolute_object(n);
  if ((r = hoist_sequence(n))) return r;
  if ((r = reorder(n))) return r;
  if ((r = shift_too_wide(n))) return r;
  if ((r = narrow(n))) return r;
  if ((r = drop_same_size(n))) return r;
  if ((r = shifts_in_row(n))) return r;
  if ((r = narrow_and(n))) return r;
  if ((r = narrow_hidden(n))) return r;
  if ((r = float_against_zero(n))) return r;
  if ((r = compare_widened(n))) return r;
  if ((r = signed_in_unsigned_compare(n))) return r;
  if ((r = masked_compare(n))) return r;
  if ((r = narrow_float_compare(n))) return r;
  if (n->op == OP_GT && cls(n->left) == AK_UNSIGNED && is_const(n->right) && n->right->value == 0) {
    n->op = OP_NE;
    changed();
    return n;
  }
  if ((r = post_increment_compare(n))) return r;
  if ((r = compare_conversions(n))) return r;
  if ((r = per_operator(n))) return r;
  return n;
}

node* simplify_expression(node* tree) {
  if (!tree) return nullptr;
  pending_warning = 0;
  tree = tree_walk(WALK_RLN, nullptr, tree, simplify_prepare, false, false, false);
  // Messages name the statement's line through a copy: a round may free the
  // tree it started from, and the position outlives this call.
  static int line;
  {
    // The rounds' own changed flag; the one before comes back, set when a round changed the tree.
    tree_change_scope rounds;
    for (int round = 0; round < 9; round++) {
      line = tree->line;
      msg_set_position(tree->file ? tree->file : "", &line, nullptr, nullptr);
      rounds.clear();
      tree = tree_walk(WALK_RLN, nullptr, tree, fold_constants);
      tree = tree_walk(WALK_RLN, nullptr, tree, tree_simplify);
      if (!rounds.is_changed()) break;
      rounds.note_changed();
    }
  }
  if (pending_warning && !simplify_silent) {
    if (pending_warning == MSG_UNDEFINED_SHIFT) msg_report(pending_warning, pending_argument);
    else msg_report(pending_warning);
  }
  pending_warning = 0;
  if (tree->op == OP_CASE && is_const(tree->left)) {
    if (!(tree->marks & NM_COMPILER_CONST) && !simplify_silent) msg_report(MSG_CONST_BRANCH);
    if (tree->left->value == 0) {
      node* c = tree->left;
      tree->left = nullptr;
      tree_free(tree);
      return c;
    }
    tree_free(tree->left);
    tree->left = tree->right;
    tree->right = nullptr;
    tree->op = OP_GOTO;
  }
  if (tree->op == OP_ASSIGN && tree->left && tree->left->op == OP_BITFIELD && is_const(tree->right)) {
    if (tree->right->value == 0) tree->op = OP_ASAND;
    else if ((uint32_t)tree->right->value == width_mask(tree->left)) tree->op = OP_ASOR;
  }
  return tree;
}

node* fold_tree(node* raw) {
  if (!raw) return nullptr;
  node* built = tree_lower(raw);
  tree_free(raw);
  simplify_silence quiet;
  return simplify_expression(built);
}
