// Blocks and variable slots: cutting at labels and branches, jumps to a
// label that only precedes another label, removing unreachable blocks, the
// slot flags of plain, compound and conditional stores, what a removed
// assignment keeps, and the bounds of allocation candidates.
#include <gtest/gtest.h>

#include "coriant.h"
#include "tree_build.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

namespace {
struct Blocks : ::testing::Test {
  cg_func* f = nullptr;
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
    msg_reset_for_test();
    f = xnew<cg_func>();
    *f = cg_func{};
    f->stmts = vec_new();
    f->sym = sym_find_or_make("_fn");
  }
  void TearDown() override { blocks_free(f); }
  fn_blocks* build() {
    function_context c;
    c.func = f;
    build_blocks(&c);
    return static_cast<fn_blocks*>(f->blocks);
  }
};

node* leaf(int32_t v) {
  node* c = const_node(v);
  c->type = type_parse("i");
  return c;
}

cg_symbol* auto_var(const char* name) { return variable_symbol(name, SC_AUTO, "i"); }

node* unary(int op, node* l) { return binary(op, l, nullptr); }
node* label(int32_t n) { return unary(OP_LABEL, leaf(n)); }
node* jump(int32_t n) { return unary(OP_GOTO, leaf(n)); }
node* branch(node* cond, int32_t n) { return binary(OP_CASE, cond, leaf(n)); }

void add(cg_func* f, node* s) { vec_push(f->stmts, s); }

uint32_t successor(fn_blocks* fb, uint32_t b, uint32_t i) { return (uint32_t)(uintptr_t)vec_get(block_at(fb, b)->succ, i); }

var_slot* slot(fn_blocks* fb, uint32_t b, cg_symbol* v) { return &block_at(fb, b)->slots[v->slot_number - 1]; }
}  // namespace

TEST_F(Blocks, CutAtBranchesAndLabels) {
  cg_symbol* x = auto_var("_x");
  add(f, binary(OP_ASSIGN, id(x), leaf(1)));
  add(f, branch(binary(OP_EQ, id(x), leaf(0)), 7));
  add(f, binary(OP_ASSIGN, id(x), leaf(2)));
  add(f, label(7));
  add(f, unary(OP_LABEL_END, leaf(9)));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 4u);   // x=1 $ | x=2 | :U 7 | :UE
  EXPECT_EQ(vec_size(block_at(fb, 0)->succ), 2u);
  EXPECT_EQ(successor(fb, 0, 0), 1u);
  EXPECT_EQ(successor(fb, 0, 1), 2u);
  EXPECT_EQ(vec_size(block_at(fb, 3)->succ), 0u);
  EXPECT_EQ(vec_size(block_at(fb, 2)->pred), 2u);
}

// A jump to a label whose block holds only that label, followed by a block
// that begins with another label and has statements, goes to that label.
TEST_F(Blocks, JumpToALabelAloneGoesToTheNextLabelWithStatements) {
  cg_symbol* x = auto_var("_x");
  add(f, jump(5));
  add(f, label(5));
  add(f, label(6));
  add(f, binary(OP_ASSIGN, id(x), leaf(1)));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 3u);
  EXPECT_EQ(successor(fb, 0, 0), 2u);
  node* j = static_cast<block_stmt*>(vec_get(block_at(fb, 0)->stmts, 0))->tree;
  EXPECT_EQ(j->left->value, 6);
}

// A block that only jumps to itself and is reached from nowhere else goes;
// block 0 stays although nothing jumps to it.
TEST_F(Blocks, UnreachableSelfLoopIsRemoved) {
  add(f, jump(3));
  add(f, label(2));
  add(f, jump(2));
  add(f, label(3));
  add(f, unary(OP_LABEL_END, leaf(4)));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 4u);
  EXPECT_FALSE(block_at(fb, 0)->is_removed);
  EXPECT_TRUE(block_at(fb, 1)->is_removed);
  EXPECT_EQ(vec_size(block_at(fb, 1)->stmts), 0u);
  EXPECT_EQ(vec_size(block_at(fb, 2)->pred), 1u);
}

// x += 1 counts two references, reads and writes x and knows no value;
// x = 5 first is dead on entry and known at exit; inside the right of &&
// it is a conditional write with no known value.
TEST_F(Blocks, SlotFlagsOfStores) {
  cg_symbol* x = auto_var("_x");
  cg_symbol* y = auto_var("_y");
  cg_symbol* z = auto_var("_z");
  add(f, binary(OP_ASADD, id(x), leaf(1)));
  add(f, binary(OP_ASSIGN, id(y), leaf(5)));
  add(f, binary(OP_LAND, id(x), binary(OP_ASSIGN, id(z), leaf(5))));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 1u);
  var_slot* sx = slot(fb, 0, x);
  EXPECT_EQ(sx->refs, 3u);   // two for x += 1, one read in the && test
  EXPECT_EQ(sx->flags_a & (SA_READ | SA_WRITTEN), SA_READ | SA_WRITTEN);
  EXPECT_FALSE(sx->flags_b & SB_KNOWN_EXIT);
  var_slot* sy = slot(fb, 0, y);
  EXPECT_EQ(sy->flags_a, SA_DEAD_ENTRY | SA_WRITTEN);
  EXPECT_EQ(sy->flags_b & SB_KNOWN_EXIT, SB_KNOWN_EXIT);
  EXPECT_EQ(sy->exit_value, 5);
  var_slot* sz = slot(fb, 0, z);
  EXPECT_EQ(sz->flags_a & (SA_COND_WRITTEN | SA_WRITTEN), SA_COND_WRITTEN);
  EXPECT_FALSE(sz->flags_b & SB_KNOWN_EXIT);
  EXPECT_EQ(sz->flags_b & SB_DEAD_EXIT, SB_DEAD_EXIT);   // an auto is dead after its block until liveness says otherwise
}

// Liveness: x stored in block 0 and read after the label is live through
// block 1, which never names it; y stored and never read is dead
// everywhere; w read only in a call's argument list is live on entry.
TEST_F(Blocks, LivenessOverTheFlowGraph) {
  cg_symbol* x = auto_var("_x");
  cg_symbol* y = auto_var("_y");
  cg_symbol* c = auto_var("_c");
  cg_symbol* w = auto_var("_w");
  add(f, binary(OP_ASSIGN, id(x), leaf(1)));
  add(f, branch(binary(OP_EQ, id(c), leaf(0)), 7));
  add(f, binary(OP_ASSIGN, id(y), leaf(2)));
  add(f, label(7));
  node* call = binary(OP_CALL, id(sym_find_or_make("_g")), node_new(OP_CALLARGS));
  call->right->operands = vec_new();
  vec_push(call->right->operands, binary(OP_ASSIGN, id(sym_find_or_make("?_g")), id(w)));
  add(f, call);
  add(f, binary(OP_ASSIGN, id(c), id(x)));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 3u);
  EXPECT_TRUE(slot(fb, 0, x)->flags_a & SA_DEAD_ENTRY);
  EXPECT_FALSE(slot(fb, 0, x)->flags_b & SB_DEAD_EXIT);
  EXPECT_FALSE(slot(fb, 1, x)->flags_a & SA_DEAD_ENTRY);
  EXPECT_FALSE(slot(fb, 1, x)->flags_b & SB_DEAD_EXIT);
  EXPECT_TRUE(slot(fb, 2, x)->flags_b & SB_DEAD_EXIT);
  EXPECT_TRUE(slot(fb, 1, y)->flags_a & SA_DEAD_ENTRY);
  EXPECT_TRUE(slot(fb, 1, y)->flags_b & SB_DEAD_EXIT);
  EXPECT_TRUE(slot(fb, 0, y)->flags_a & SA_DEAD_ENTRY);
  EXPECT_TRUE(slot(fb, 2, w)->flags_a & SA_READ);
  EXPECT_FALSE(slot(fb, 0, w)->flags_a & SA_DEAD_ENTRY);
  EXPECT_FALSE(slot(fb, 1, w)->flags_b & SB_DEAD_EXIT);
}

// What must still run of a dropped source: the call, not the variable read.
TEST_F(Blocks, StripAssignmentKeepsEffects) {
  cg_symbol* x = auto_var("_x");
  node* call = binary(OP_CALL, id(sym_find_or_make("_g")), leaf(0));
  node* kept = strip_assignment(binary(OP_ADD, id(x), call), nullptr, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->op, OP_CALL);
  tree_free(kept);
  EXPECT_EQ(strip_assignment(binary(OP_ADD, id(x), leaf(3)), nullptr, 0), nullptr);
}

TEST_F(Blocks, CandidateBoundsFollowItsBlocks) {
  for (int i = 0; i < 5; i++) add(f, label(10 + i));
  cg_symbol* x = auto_var("_x");
  add(f, binary(OP_ASSIGN, id(x), leaf(1)));
  fn_blocks* fb = build();
  ASSERT_EQ(block_count(fb), 5u);
  alloc_candidate* c = new_candidate(fb, 0);
  EXPECT_EQ(c->first_block, 5u);
  candidate_add_block(c, 3);
  candidate_add_block(c, 1);
  candidate_add_block(c, 4);
  EXPECT_EQ(c->n_blocks, 3);
  EXPECT_EQ(c->first_block, 1u);
  EXPECT_EQ(c->last_block, 4u);
  candidate_remove_block(c, 1);
  EXPECT_EQ(c->first_block, 3u);
  candidate_remove_block(c, 4);
  EXPECT_EQ(c->last_block, 3u);
  candidate_remove_block(c, 3);
  EXPECT_EQ(c->n_blocks, 0);
  EXPECT_EQ(c->first_block, 5u);
  EXPECT_EQ(c->last_block, 0u);
}

// A function of more than 65 535 blocks: a jump from the first block to a
// label past block 65 536 reaches that label's block, not one 65 536 earlier
// (block numbers were once 16-bit and the code of half such a function went).
TEST_F(Blocks, AJumpReachesALabelPastBlock65536) {
  cg_symbol* x = auto_var("_x");
  const int32_t n = 70000;
  add(f, branch(binary(OP_EQ, id(x), leaf(0)), n));
  for (int32_t k = 1; k <= n; k++) {
    add(f, label(k));
    add(f, binary(OP_ASSIGN, id(x), leaf(k & 0x7F)));
  }
  fn_blocks* fb = build();
  ASSERT_GT(block_count(fb), 65536u + 4u);
  uint32_t target = 0;
  for (uint32_t b = 0; b < block_count(fb); b++) {
    cg_block* blk = block_at(fb, b);
    if (vec_size(blk->stmts) == 0) continue;
    node* s = static_cast<block_stmt*>(vec_get(blk->stmts, 0))->tree;
    if (s->op == OP_LABEL && s->left->value == n) target = b;
  }
  ASSERT_GT(target, 65536u);
  EXPECT_NE(vec_find(block_at(fb, 0)->succ, (void*)(uintptr_t)target), -1);
  EXPECT_EQ(vec_find(block_at(fb, 0)->succ, (void*)(uintptr_t)(target - 65536)), -1);
}

// Straight code longer than a block holds goes on in the next block, each
// block's statement indexes within what the slots keep.
TEST_F(Blocks, LongStraightCodeGoesOnInTheNextBlock) {
  cg_symbol* x = auto_var("_x");
  for (int32_t k = 0; k < 40000; k++) add(f, binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1))));
  fn_blocks* fb = build();
  ASSERT_GE(block_count(fb), 5u);
  uint32_t total = 0;
  for (uint32_t b = 0; b < block_count(fb); b++) {
    uint32_t n = vec_size(block_at(fb, b)->stmts);
    EXPECT_LE(n, 32767u);
    total += n;
    if (b + 1 < block_count(fb) && n) {
      EXPECT_EQ(slot(fb, b, x)->last_ref, (int16_t)(n - 1));
    }
  }
  EXPECT_EQ(total, 40000u);
}
