// Expression trees: walk orders, copies, equality, the shape tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "coriant.h"
#include "xalloc.h"

namespace {
struct Trees : ::testing::Test {
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
  }
};

node* leaf(int32_t v) { return const_node(v); }
node* variable_leaf() {
  cg_symbol* s = sym_find_or_make("_x");
  s->kind = 'F';
  s->storage = SC_EXTERN;
  s->type = base.uc;
  return id_node(s);
}
node* binary(int op, node* l, node* r) {
  node* n = node_new(op);
  n->left = l;
  n->right = r;
  return n;
}

node* record(void* ctx, node* n, bool, bool, bool) {
  std::string* s = static_cast<std::string*>(ctx);
  *s += n->op == OP_CONST ? std::to_string(n->value) : op_name(n->op);
  *s += ' ';
  return n;
}

node* stop_at_add(void* ctx, node* n, bool a, bool b, bool c) {
  record(ctx, n, a, b, c);
  return n->op == OP_ADD ? nullptr : n;
}
}  // namespace

TEST_F(Trees, OperatorTableLookup) {
  for (int op = 1; op < OP_INPUT_COUNT; op++) EXPECT_EQ(op_lookup(op_table[op].spelling), op);
  EXPECT_EQ(op_lookup("()"), -1);
  EXPECT_EQ(op_lookup("ID"), -1);
}

// The flags of C's integer operators say what the operators do: each flag is
// checked against the operator computed on the host (16-bit unsigned values,
// shift counts below 16). Commutative: a op b == b op a; associative:
// (a op b) op c == a op (b op c); low bits: the low byte of the result does
// not change with the high bytes of the operands (of the left one for a
// shift); truth: every result is 0 or 1. Every other operator of the table
// that computes nothing (an assignment, a control record) has none of them.
namespace {
struct host_op {
  int op;
  uint32_t (*eval)(uint32_t a, uint32_t b);
};
const host_op host_ops[] = {
    {OP_ADD, [](uint32_t a, uint32_t b) { return (a + b) & 0xFFFF; }},
    {OP_SUB, [](uint32_t a, uint32_t b) { return (a - b) & 0xFFFF; }},
    {OP_MUL, [](uint32_t a, uint32_t b) { return (a * b) & 0xFFFF; }},
    {OP_DIV, [](uint32_t a, uint32_t b) { return b ? a / b : 0xFFFFu; }},
    {OP_MOD, [](uint32_t a, uint32_t b) { return b ? a % b : a; }},
    {OP_AND, [](uint32_t a, uint32_t b) { return a & b; }},
    {OP_OR, [](uint32_t a, uint32_t b) { return a | b; }},
    {OP_XOR, [](uint32_t a, uint32_t b) { return a ^ b; }},
    {OP_SHL, [](uint32_t a, uint32_t b) { return (a << (b & 15)) & 0xFFFF; }},
    {OP_SHR, [](uint32_t a, uint32_t b) { return a >> (b & 15); }},
    {OP_EQ, [](uint32_t a, uint32_t b) { return uint32_t{a == b}; }},
    {OP_NE, [](uint32_t a, uint32_t b) { return uint32_t{a != b}; }},
    {OP_LT, [](uint32_t a, uint32_t b) { return uint32_t{a < b}; }},
    {OP_LE, [](uint32_t a, uint32_t b) { return uint32_t{a <= b}; }},
    {OP_GT, [](uint32_t a, uint32_t b) { return uint32_t{a > b}; }},
    {OP_GE, [](uint32_t a, uint32_t b) { return uint32_t{a >= b}; }},
};
const uint32_t samples[] = {0, 1, 2, 3, 5, 7, 0x80, 0xFF, 0x100, 0x1234, 0x7FFF, 0x8000, 0xFFFF};

struct found_meaning {
  bool commutative = true, associative = true, low_bits = true, truth = true;
};

found_meaning meaning_of(const host_op& h) {
  found_meaning m;
  bool shift = h.op == OP_SHL || h.op == OP_SHR;
  for (uint32_t a : samples)
    for (uint32_t b : samples) {
      uint32_t r = h.eval(a, b);
      m.truth = m.truth && r <= 1;
      m.commutative = m.commutative && r == h.eval(b, a);
      for (uint32_t c : samples) m.associative = m.associative && h.eval(r, c) == h.eval(a, h.eval(b, c));
      for (uint32_t high : {0x100u, 0x8000u, 0xFF00u}) {
        uint32_t other = h.eval(a ^ high, shift ? b : b ^ high);
        m.low_bits = m.low_bits && (other & 0xFF) == (r & 0xFF);
      }
    }
  return m;
}
}  // namespace

TEST_F(Trees, IntegerOperatorFlagsMatchWhatTheOperatorsCompute) {
  for (const host_op& h : host_ops) {
    uint32_t f = op_flags(h.op);
    found_meaning m = meaning_of(h);
    SCOPED_TRACE(op_name(h.op));
    EXPECT_TRUE(op_is_binary(h.op));
    EXPECT_EQ((f & OPF_COMMUTATIVE) != 0, m.commutative);
    EXPECT_EQ((f & OPF_TRUTH) != 0, m.truth);
    EXPECT_EQ((f & OPF_SHIFT) != 0, h.op == OP_SHL || h.op == OP_SHR);
    EXPECT_EQ(f & (OPF_EFFECT | OPF_CONTROL | OPF_CONST_LEAF), 0u);
    // Only operators that are not comparisons may be regrouped or narrowed.
    if (!m.truth) {
      EXPECT_EQ((f & OPF_ASSOCIATIVE) != 0, m.associative);
      EXPECT_EQ((f & OPF_LOW_BITS) != 0, m.low_bits);
    } else {
      EXPECT_EQ(f & (OPF_ASSOCIATIVE | OPF_LOW_BITS), 0u);
    }
  }
}

// An operator marked compoundable has a compound assignment that applies it
// (x = x + y may become x += y); every compound assignment, the plain one and
// the in-place rotates x = (x << n) | (x >> m) becomes are stores of their
// left operand, with a side effect, and are no shift of their own.
TEST_F(Trees, CompoundAndStoringOperatorsAreAssignments) {
  for (int op = 1; op < OP_COUNT; op++) {
    if (!(op_flags(op) & OPF_COMPOUNDABLE)) continue;
    bool has_compound = false;
    for (int as = 1; as < OP_COUNT; as++) has_compound = has_compound || op_compound_base(as) == op;
    EXPECT_TRUE(has_compound) << op_name(op);
    EXPECT_EQ(op_compound_base(op_compound_of(op)), op) << op_name(op);
  }
  for (const op_compound_row& r : op_compound_rows) {   // each row read both ways, and the spellings agree
    EXPECT_EQ(op_compound_of(r.base), r.compound);
    EXPECT_EQ(std::string(op_name(r.compound)), std::string("=") + op_name(r.base));
  }
  EXPECT_EQ(op_compound_of(OP_ASSIGN), 0);
  EXPECT_EQ(op_compound_base(OP_ADD), 0);
  std::vector<int> stores = {OP_ASSIGN, OP_SHL_GE, OP_SHR_LE};
  for (int op = 1; op < OP_COUNT; op++)
    if (op_compound_base(op)) stores.push_back(op);
  for (int op : stores) {
    SCOPED_TRACE(op_name(op));
    EXPECT_TRUE(simp::is_assignment(op));
    EXPECT_TRUE(op_is_binary(op));
    EXPECT_TRUE(op_flags(op) & OPF_EFFECT);
    EXPECT_FALSE(op_flags(op) & OPF_CONTROL);
    node* n = binary(op, variable_leaf(), leaf(1));
    EXPECT_TRUE(tree_has_side_effects(n));
  }
  for (const host_op& h : host_ops) EXPECT_FALSE(simp::is_assignment(h.op)) << op_name(h.op);
}

TEST_F(Trees, SequenceIsWalkedInExecutionOrder) {
  std::string s;
  tree_walk(WALK_RLN, &s, binary(OP_SEQ, leaf(1), leaf(2)), record);
  EXPECT_EQ(s, "1 2 ; ");
  s.clear();
  tree_walk(WALK_RLN, &s, binary(OP_ADD, leaf(1), leaf(2)), record);
  EXPECT_EQ(s, "2 1 + ");
}

// Only the sequence's own parts change order: below them the caller's order
// holds again (a right-first visitor that stops at a store sees its value
// before it, inside a sequence as outside one), at every depth.
TEST_F(Trees, BelowASequenceTheCallersOrderHolds) {
  struct row {
    unsigned order;
    const char* want;
  } rows[] = {
      {WALK_RLN, "2 1 + 4 3 - ; 6 5 * ; "},
      {WALK_RNL, "2 + 1 ; 4 - 3 ; 6 * 5 "},
      {WALK_NRL, "; ; + 2 1 - 4 3 * 6 5 "},
      {WALK_LRN, "1 2 + 3 4 - ; 5 6 * ; "},
  };
  for (const row& r : rows) {
    std::string s;
    node* inner = binary(OP_SEQ, binary(OP_ADD, leaf(1), leaf(2)), binary(OP_SUB, leaf(3), leaf(4)));
    tree_walk(r.order, &s, binary(OP_SEQ, inner, binary(OP_MUL, leaf(5), leaf(6))), record);
    EXPECT_EQ(s, r.want) << r.order;
  }
}

TEST_F(Trees, NullFromTheCallbackEndsThatNode) {
  std::string s;
  node* t = binary(OP_MUL, binary(OP_ADD, leaf(1), leaf(2)), leaf(3));
  node* r = tree_walk(WALK_NLR, &s, t, stop_at_add);
  EXPECT_EQ(r, t);
  EXPECT_EQ(s, "* + 3 ");
}

TEST_F(Trees, EqualityOfConstants) {
  node* f1 = node_new(OP_FCONST);
  node* f2 = node_new(OP_FCONST);
  f1->fvalue = f2->fvalue = 1.0;
  EXPECT_FALSE(tree_equal(f1, f2));
  node* c1 = leaf(1);
  node* c2 = leaf(1);
  c2->type = base.uc;
  EXPECT_TRUE(tree_equal(c1, c2));
}

TEST_F(Trees, CopiesOwnTheirText) {
  node* a = node_new(OP_ASM);
  a->text = strdup("movlw 1");
  node* b = tree_copy(a);
  tree_free(a);
  EXPECT_STREQ(b->text, "movlw 1");
}

TEST_F(Trees, OverlapOfOperands) {
  cg_symbol* x = sym_find_or_make("_x");
  auto id = [](cg_symbol* s) {
    node* n = node_new(OP_ID);
    n->sym = s;
    return n;
  };
  EXPECT_TRUE(tree_operands_overlap(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1)))));
  node* wide = leaf(0);
  for (int i = 0; i < 50; i++) wide = binary(OP_ADD, wide, id(sym_find_or_make(("_v" + std::to_string(i)).c_str())));
  EXPECT_TRUE(tree_operands_overlap(binary(OP_ASSIGN, id(x), wide)));
  EXPECT_FALSE(tree_operands_overlap(binary(OP_ASSIGN, id(x), leaf(2))));
}

namespace {
uint32_t sets_in_use() { return bs_pool_stats().in_use; }

// Every node of the tree (operands included) without sets and chains.
bool is_unlabelled(const node* n) {
  if (!n) return true;
  for (int i = 0; i < NS_COUNT; i++)
    if (n->sets[i]) return false;
  if (n->chain) return false;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (!is_unlabelled(static_cast<const node*>(vec_get(n->operands, i)))) return false;
  return (op_is_leaf(n->op) || is_unlabelled(n->left)) && (!op_is_binary(n->op) || is_unlabelled(n->right));
}
}  // namespace

// A node's sets are made on first need; releasing a tree's labels gives
// every set (of its operands too) back and frees the chains; a freed node
// gives its sets back, and a node taken again from the pool has none.
TEST_F(Trees, SetsAreMadeOnNeedAndReleasedWithTheLabels) {
  uint32_t before = sets_in_use();
  node* args = node_new(OP_CALLARGS);
  args->operands = vec_new();
  vec_push(args->operands, leaf(7));
  node* t = binary(OP_ADD, leaf(1), args);
  EXPECT_TRUE(is_unlabelled(t));
  EXPECT_TRUE(bs_is_empty(t->sets[NS_NEED]));
  bs_add(node_set(t, NS_NEED), 3);
  bs_add(node_set(t, NS_USED), 200);   // a member beyond the inline words
  bs_add(node_set(static_cast<node*>(vec_get(args->operands, 0)), NS_VALUE), 5);
  t->left->chain = static_cast<node_chain*>(calloc(1, sizeof(node_chain)));
  EXPECT_EQ(node_set(t, NS_NEED), t->sets[NS_NEED]);   // made once
  EXPECT_TRUE(bs_member(t->sets[NS_NEED], 3));
  EXPECT_EQ(sets_in_use(), before + 3);
  tree_release_labels(t);
  EXPECT_TRUE(is_unlabelled(t));
  EXPECT_EQ(sets_in_use(), before);
  bs_add(node_set(t->left, NS_BUSY), 9);
  EXPECT_EQ(sets_in_use(), before + 1);
  tree_free(t);
  EXPECT_EQ(sets_in_use(), before);
  node* again = node_new(OP_ADD);   // from the free list
  EXPECT_TRUE(is_unlabelled(again));
  node_free(again);
}

// The pool hands out records from slabs and takes them back: many nodes
// made, freed and made again leave the live count where it was.
TEST_F(Trees, NodePoolReusesFreedRecords) {
  uint32_t live = node_pool_live();
  std::vector<node*> made;
  for (int i = 0; i < 1000; i++) made.push_back(leaf(i));
  EXPECT_EQ(node_pool_live(), live + 1000);
  for (int i = 0; i < 1000; i++) EXPECT_EQ(made[i]->value, i);
  for (node* n : made) node_free(n);
  EXPECT_EQ(node_pool_live(), live);
  node* n = leaf(5);
  EXPECT_EQ(n->value, 5);
  EXPECT_EQ(n->sets, node_no_sets);
  node_free(n);
}

// Trimming gives back the slabs none of whose nodes is live and keeps those
// with a live node: the nodes still held keep their values, and the free
// nodes of the kept slabs are handed out again before a new slab is made.
TEST_F(Trees, NodePoolTrimKeepsOnlySlabsWithLiveNodes) {
  node_pool_trim();
  uint32_t live = node_pool_live(), slabs = node_pool_slabs();
  std::vector<node*> made;
  for (int i = 0; i < 3000; i++) made.push_back(leaf(i));
  uint32_t grown = node_pool_slabs();
  EXPECT_GE(grown, slabs + 10);
  node* kept = made[1500];   // one live node holds its slab
  for (node* n : made)
    if (n != kept) node_free(n);
  node_pool_trim();
  EXPECT_EQ(node_pool_live(), live + 1);
  EXPECT_LE(node_pool_slabs(), slabs + 2);
  EXPECT_EQ(kept->value, 1500);
  uint32_t after = node_pool_slabs();
  std::vector<node*> again;
  for (int i = 0; i < 200; i++) again.push_back(leaf(i));   // the kept slab's free nodes
  EXPECT_EQ(node_pool_slabs(), after);
  for (int i = 0; i < 200; i++) EXPECT_EQ(again[i]->value, i);
  EXPECT_EQ(kept->value, 1500);
  for (node* n : again) node_free(n);
  node_free(kept);
  node_pool_trim();
  EXPECT_EQ(node_pool_live(), live);
  EXPECT_LE(node_pool_slabs(), slabs);
}

namespace {
// Every field a packed tree keeps, compared node by node.
void expect_same_tree(const node* a, const node* b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (!a) return;
  EXPECT_NE(a, b);
  EXPECT_EQ(a->op, b->op);
  EXPECT_EQ(a->marks, b->marks);
  EXPECT_EQ(a->value, b->value);
  EXPECT_EQ(a->line, b->line);
  EXPECT_EQ(a->file, b->file);
  EXPECT_EQ(a->type, b->type);
  EXPECT_EQ(a->sym, b->sym);
  EXPECT_EQ(a->height, b->height);
  EXPECT_EQ(a->switch_value, b->switch_value);
  EXPECT_EQ(a->call_word, b->call_word);
  EXPECT_EQ(a->extra, b->extra);
  EXPECT_EQ(a->fvalue, b->fvalue);
  EXPECT_EQ(a->text == nullptr, b->text == nullptr);
  if (a->text && b->text) { EXPECT_STREQ(a->text, b->text); }
  EXPECT_EQ(a->source_text == nullptr, b->source_text == nullptr);
  if (a->source_text && b->source_text) { EXPECT_STREQ(a->source_text, b->source_text); }
  EXPECT_EQ(a->member == nullptr, b->member == nullptr);
  if (a->member && b->member) { EXPECT_EQ(a->member->width, b->member->width); }
  ASSERT_EQ(vec_size(a->operands), vec_size(b->operands));
  for (uint32_t i = 0; i < vec_size(a->operands); i++)
    expect_same_tree(static_cast<node*>(vec_get(a->operands, i)), static_cast<node*>(vec_get(b->operands, i)));
  if (!op_is_leaf(a->op)) expect_same_tree(a->left, b->left);
  if (op_is_binary(a->op)) expect_same_tree(a->right, b->right);
}
}  // namespace

// Trees packed and made again have every field, text, member record,
// operand and child they had, in new records; a labelled tree is not packed.
TEST_F(Trees, PackedTreesComeBackWhole) {
  uint32_t start = node_pool_live();
  tree_file = "k.c";
  tree_line = 12;
  node* args = node_new(OP_CALLARGS);
  args->operands = vec_new();
  vec_push(args->operands, leaf(-7));
  vec_push(args->operands, nullptr);
  node* f = node_new(OP_FCONST);
  f->fvalue = 2.5;
  node* bits = node_new(OP_BITFIELD);
  bits->member = xnew<bit_member>();
  bits->member->offset = 3;
  bits->member->width = 2;
  bits->left = variable_leaf();
  node* sum = binary(OP_ADD, bits, f);
  sum->source_text = xstrdup("x = y + 2.5;");
  sum->marks |= NM_CAST;
  sum->extra = 99;
  node* text = node_new(OP_ASM);
  text->text = xstrdup("\tnop");
  node* sw = binary(OP_ADD, args, leaf(4));
  sw->switch_value = 3;
  sw->call_word = 0x10002;
  tree_file = nullptr;
  tree_line = 0;
  vec* trees = vec_new();
  for (node* t : {sum, text, sw}) vec_push(trees, t);
  vec_push(trees, nullptr);
  packed_trees* p = trees_pack(trees);
  ASSERT_NE(p, nullptr);
  uint32_t made = node_pool_live() - start;
  vec* back = trees_unpack(p);
  EXPECT_EQ(node_pool_live(), start + 2 * made);   // every node made again
  ASSERT_EQ(vec_size(back), 4u);
  for (uint32_t i = 0; i < 4; i++) expect_same_tree(static_cast<node*>(vec_get(trees, i)), static_cast<node*>(vec_get(back, i)));
  for (vec* v : {trees, back}) {
    for (uint32_t i = 0; i < vec_size(v); i++) tree_free(static_cast<node*>(vec_get(v, i)));
    vec_free(v);
  }
  trees_pack_free(p);
  node* labelled = binary(OP_ADD, leaf(1), leaf(2));
  bs_add(node_set(labelled->right, NS_NEED), 4);
  vec* one = vec_new();
  vec_push(one, labelled);
  EXPECT_EQ(trees_pack(one), nullptr);
  tree_free(labelled);
  vec_free(one);
}

// Numbers at their limits and of either sign, lines and pointers that go
// down as well as up, and the linked arms of a ":" come back as they were
// (numbers take as few bytes as they need, lines and pointers are packed as
// differences); an arm linked to a node other than its sibling is not packed.
TEST_F(Trees, PackedNumbersAndLinkedArmsComeBack) {
  static const char* const files[2] = {"b.c", "a.c"};
  vec* trees = vec_new();
  const int32_t values[] = {INT32_MIN, INT32_MAX, -1, 0, 127, 128, -64, -65};
  for (int i = 0; i < 8; i++) {
    tree_file = files[i & 1];
    tree_line = i & 1 ? 100000 - i : 3 + i;
    node* n = binary(OP_ADD, leaf(values[i]), variable_leaf());
    n->goal = values[(i + 3) & 7];
    n->call_word = 0xFFFFFFFFu - (uint32_t)i;
    n->marks |= 0x80000000u;
    n->extra = i & 1 ? INTPTR_MIN + i : INTPTR_MAX - i;
    n->indirection = values[7 - i];
    vec_push(trees, n);
  }
  node* colon = node_new(OP_COLON);
  colon->left = leaf(1);
  colon->right = leaf(2);
  colon->left->pair = colon->right;
  colon->right->pair = colon->left;
  vec_push(trees, binary(OP_QUEST, leaf(0), colon));
  tree_file = nullptr;
  tree_line = 0;
  packed_trees* p = trees_pack(trees);
  ASSERT_NE(p, nullptr);
  vec* back = trees_unpack(p);
  ASSERT_EQ(vec_size(back), vec_size(trees));
  for (uint32_t i = 0; i < vec_size(trees); i++) {
    const node* a = static_cast<node*>(vec_get(trees, i));
    const node* b = static_cast<node*>(vec_get(back, i));
    expect_same_tree(a, b);
    EXPECT_EQ(a->goal, b->goal);
    EXPECT_EQ(a->indirection, b->indirection);
  }
  const node* arms = static_cast<node*>(vec_get(back, vec_size(back) - 1))->right;
  EXPECT_EQ(arms->left->pair, arms->right);
  EXPECT_EQ(arms->right->pair, arms->left);
  for (vec* v : {trees, back}) {
    for (uint32_t i = 0; i < vec_size(v); i++) tree_free(static_cast<node*>(vec_get(v, i)));
    vec_free(v);
  }
  trees_pack_free(p);
  node* a = leaf(1);
  node* elsewhere = binary(OP_COLON, leaf(2), leaf(3));
  elsewhere->left->pair = a;
  vec* one = vec_new();
  vec_push(one, elsewhere);
  EXPECT_EQ(trees_pack(one), nullptr);
  tree_free(elsewhere);
  tree_free(a);
  vec_free(one);
}

// A function's lowered statements pack although the lowering left links
// behind from former arms of a ":" (one arm standing alone, one linked to a
// node of another statement): those links are cut, the arms of a ":" still
// whole keep theirs, and the statements come back as they were otherwise.
TEST_F(Trees, StatementsWithStaleArmLinksArePacked) {
  uint32_t start = node_pool_live();
  cg_func f{};
  f.stmts = vec_new();
  node* whole = node_new(OP_COLON);
  whole->left = leaf(1);
  whole->right = leaf(2);
  whole->left->pair = whole->right;
  whole->right->pair = whole->left;
  node* alone = binary(OP_ADD, leaf(5), variable_leaf());   // an arm whose ":" is gone
  alone->pair = whole->left;
  node* inner = leaf(7);
  inner->pair = alone;                                       // a link into another statement
  node* stmts[] = {binary(OP_QUEST, leaf(0), whole), alone, binary(OP_ASSIGN, variable_leaf(), inner)};
  vec* copies = vec_new();
  for (node* s : stmts) {
    vec_push(f.stmts, s);
    vec_push(copies, tree_copy(s));
  }
  ASSERT_TRUE(func_pack_stmts(&f));
  EXPECT_EQ(vec_size(f.stmts), 0u);
  EXPECT_EQ(f.stmts->capacity, 0u);   // the vector's array goes while they are packed
  func_open_stmts(&f);
  ASSERT_EQ(vec_size(f.stmts), 3u);
  for (uint32_t i = 0; i < 3; i++)
    expect_same_tree(static_cast<node*>(vec_get(copies, i)), static_cast<node*>(vec_get(f.stmts, i)));
  const node* arms = static_cast<node*>(vec_get(f.stmts, 0))->right;
  EXPECT_EQ(arms->left->pair, arms->right);
  EXPECT_EQ(arms->right->pair, arms->left);
  EXPECT_EQ(static_cast<node*>(vec_get(f.stmts, 1))->pair, nullptr);
  EXPECT_EQ(static_cast<node*>(vec_get(f.stmts, 2))->right->pair, nullptr);
  func_unpack_stmts(&f);
  for (vec* v : {f.stmts, copies}) {
    for (uint32_t i = 0; i < vec_size(v); i++) tree_free(static_cast<node*>(vec_get(v, i)));
    vec_free(v);
  }
  EXPECT_EQ(node_pool_live(), start);
}

// Pattern chains come from a pool: a node has one chain however often it is
// asked for, a dropped chain comes back empty to the next node that needs
// one, freeing a node or releasing a tree's labels (operands included) gives
// its chains back, and the pool keeps no more than its cap.
TEST_F(Trees, PatternChainsAreReusedAndThePoolIsCapped) {
  node* a = leaf(1);
  node_chain* c = node_chain_of(a);
  EXPECT_EQ(node_chain_of(a), c);
  EXPECT_EQ(c->count, 0);
  c->count = 3;
  c->elements[2].pattern = 77;
  c->elements[7].scratch = 5;
  node_drop_chain(a);
  EXPECT_EQ(a->chain, nullptr);
  node_drop_chain(a);   // none: nothing happens
  node* b = leaf(2);
  node_chain* again = node_chain_of(b);
  EXPECT_EQ(again, c);   // the same record, emptied
  EXPECT_EQ(again->count, 0);
  EXPECT_EQ(again->elements[2].pattern, 0);
  EXPECT_EQ(again->elements[7].scratch, 0);
  uint32_t kept = node_chain_pool_free();
  node* args = node_new(OP_CALLARGS);
  args->operands = vec_new();
  vec_push(args->operands, leaf(3));
  node* sum = binary(OP_ADD, args, b);
  node_chain_of(args);
  node_chain_of(static_cast<node*>(vec_get(args->operands, 0)));
  EXPECT_EQ(node_chain_pool_free(), kept > 2 ? kept - 2 : 0u);
  tree_release_labels(sum);
  EXPECT_EQ(node_chain_pool_free(), (kept > 2 ? kept - 2 : 0u) + 3);
  EXPECT_EQ(b->chain, nullptr);
  node_chain_of(sum);
  tree_free(sum);   // the node's chain goes back with it
  EXPECT_EQ(node_chain_pool_free(), (kept > 2 ? kept - 2 : 0u) + 3);
  std::vector<node*> many;
  for (int i = 0; i < 5000; i++) {
    many.push_back(leaf(i));
    node_chain_of(many.back())->count = 1;
  }
  for (node* n : many) tree_free(n);
  EXPECT_EQ(node_chain_pool_free(), 4096u);
  tree_free(a);
}

// A step's own position, changed flag, silence and lowering end with it, inner ones first, and what
// was before comes back: nodes made after a nested step are stamped with the outer step's position.
TEST_F(Trees, ScopedStateComesBackWhenTheStepEnds) {
  tree_file = "outer.c";
  tree_line = 5;
  tree_changed = false;
  simplify_silent = false;
  lowering_context first(nullptr, 1), second(nullptr, 2);
  {
    tree_position_scope outer("a.c", 10);
    lowering_scope lowering(&first);
    {
      tree_position_scope inner("b.c", 20);
      inner.set("b.c", 21);
      simplify_silence quiet;
      lowering_scope relowering(&second);
      node* n = leaf(1);
      EXPECT_STREQ(n->file, "b.c");
      EXPECT_EQ(n->line, 21);
      EXPECT_TRUE(simplify_silent);
      EXPECT_TRUE(current_lowering().is_relowering && current_lowering().uses_known);
      tree_free(n);
    }
    node* n = leaf(2);
    EXPECT_STREQ(n->file, "a.c");
    EXPECT_EQ(n->line, 10);
    EXPECT_FALSE(simplify_silent);
    EXPECT_EQ(&current_lowering(), &first);
    EXPECT_FALSE(current_lowering().is_relowering);
    tree_free(n);
  }
  EXPECT_STREQ(tree_file, "outer.c");
  EXPECT_EQ(tree_line, 5);
  EXPECT_EQ(current_lowering().lowering, 0);   // the idle lowering
  EXPECT_EQ(current_lowering().func, nullptr);
  tree_changed = false;
  {
    tree_change_scope keep;
    tree_free(leaf(3));
    EXPECT_TRUE(tree_changed);
  }
  EXPECT_FALSE(tree_changed);   // nodes made and freed for nothing the simplifier looks at
  {
    tree_change_scope keep;
    tree_free(leaf(4));
    keep.note_changed();
  }
  EXPECT_TRUE(tree_changed);    // the step changed the tree after all
  tree_changed = false;
  {
    tree_change_scope rounds;
    tree_free(leaf(5));
    rounds.clear();   // a round of its own from here on
    EXPECT_FALSE(rounds.is_changed());
    tree_free(leaf(6));
    EXPECT_TRUE(rounds.is_changed());
  }
  EXPECT_FALSE(tree_changed);
  tree_file = nullptr;
  tree_line = 0;
  tree_changed = false;
}
