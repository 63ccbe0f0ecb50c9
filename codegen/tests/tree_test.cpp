// Expression trees: walk orders, copies, equality, the shape tests.
#include <gtest/gtest.h>

#include <string>

#include "coriant.h"

namespace {
struct Trees : ::testing::Test {
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
  }
};

node* leaf(int32_t v) { return const_node(v); }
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
  EXPECT_EQ(op_flags(OP_ADD), 0x12849u);
  EXPECT_EQ(op_flags(OP_SHR_LE), 0x8008u);
}

TEST_F(Trees, SequenceIsWalkedInExecutionOrder) {
  std::string s;
  tree_walk(WALK_RLN, &s, binary(OP_SEQ, leaf(1), leaf(2)), record);
  EXPECT_EQ(s, "1 2 ; ");
  s.clear();
  tree_walk(WALK_RLN, &s, binary(OP_ADD, leaf(1), leaf(2)), record);
  EXPECT_EQ(s, "2 1 + ");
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
