// Known constants across blocks: a constant stored in one block and read in
// the next, values that differ on the paths into a block, a loop that
// changes its own counter, a loop that never writes a constant, compound
// assignments from a known value, a branch that becomes constant, a
// variable whose address is taken, and what a refused statement keeps.
#include <gtest/gtest.h>

#include "coriant.h"
#include "tree_build.h"
#include "msg.h"
#include "xalloc.h"

namespace {
struct KnownValues : ::testing::Test {
  cg_symbol* fn = nullptr;
  void SetUp() override {
    fn = fresh_function();
  }
  void TearDown() override { blocks_free(fn->func); }
  cg_symbol* var(const char* name) {
    cg_symbol* s = variable_symbol(name, SC_AUTO, "i");
    s->owner = fn;
    vec_push(fn->autos, s);
    return s;
  }
  // A global: never followed, so its stores stay and show what they store.
  cg_symbol* global(const char* name) { return variable_symbol(name, SC_EXTERN, "i"); }
  // The n-th statement that stores into v (counted from 0), or null.
  node* store_into(cg_symbol* v, int n = 0) {
    for (uint32_t i = 0; i < vec_size(fn->func->stmts); i++) {
      node* s = at(i);
      if (s && op_is_binary(s->op) && s->left && s->left->op == OP_ID && s->left->sym == v && n-- == 0) return s;
    }
    return nullptr;
  }
  void add(node* s) { vec_push(fn->func->stmts, s); }
  node* at(uint32_t i) { return static_cast<node*>(vec_get(fn->func->stmts, i)); }
  uint32_t run(bool (*fits)(cg_func*, node*) = nullptr) {
    function_context c;
    c.func = fn->func;
    build_blocks(&c);
    return propagate_known_values(&c, fits);
  }
};

node* leaf(int32_t v) {
  node* c = const_node(v);
  c->type = type_parse("i");
  return c;
}

node* unary(int op, node* l) { return binary(op, l, nullptr); }
node* label(int32_t n) { return unary(OP_LABEL, leaf(n)); }
node* jump(int32_t n) { return unary(OP_GOTO, leaf(n)); }
node* branch(node* cond, int32_t n) { return binary(OP_CASE, cond, leaf(n)); }
node* store(cg_symbol* v, node* value) { return binary(OP_ASSIGN, id(v), value); }

bool is_const(const node* n, int32_t v) { return n && n->op == OP_CONST && n->value == v; }
bool never_fits(cg_func*, node*) { return false; }
}  // namespace

// x = 5 in block 0, read in block 1 only: the read becomes 5, and the store
// that nothing reads any more goes.
TEST_F(KnownValues, ConstantReadInTheNextBlock) {
  cg_symbol* x = var("_x");
  cg_symbol* c = var("_c");
  cg_symbol* y = global("_y");
  cg_symbol* z = global("_z");
  add(store(x, leaf(5)));
  add(branch(binary(OP_EQ, id(c), leaf(0)), 7));
  add(store(y, id(x)));
  add(label(7));
  add(store(z, id(x)));
  add(unary(OP_LABEL_END, leaf(9)));
  function_context run;
  run.func = fn->func;
  build_blocks(&run);
  fn_blocks* fb = static_cast<fn_blocks*>(fn->func->blocks);
  EXPECT_FALSE(block_at(fb, 0)->slots[x->slot_number - 1].flags_b & SB_DEAD_EXIT);
  EXPECT_EQ(propagate_known_values(&run, nullptr), 3u);
  EXPECT_TRUE(is_const(store_into(y)->right, 5));
  EXPECT_TRUE(is_const(store_into(z)->right, 5));   // both paths into the label hold 5
  EXPECT_EQ(store_into(x), nullptr);
  EXPECT_EQ(vec_size(fn->func->stmts), 5u);
}

// Another value on one path into a block: nothing is known there.
TEST_F(KnownValues, DifferentValuesOnThePathsIn) {
  cg_symbol* x = var("_x");
  cg_symbol* c = var("_c");
  cg_symbol* y = global("_y");
  add(store(x, leaf(5)));
  add(branch(binary(OP_EQ, id(c), leaf(0)), 7));
  add(store(x, leaf(6)));
  add(label(7));
  add(store(y, id(x)));
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(store_into(y)->right->op, OP_ID);
}

// A loop whose body decrements its own counter: the value before the loop
// never flows around it.
TEST_F(KnownValues, LoopChangingItsCounter) {
  cg_symbol* n = var("_n");
  cg_symbol* s = global("_s");
  add(store(n, leaf(3)));
  add(label(1));
  add(store(s, id(n)));
  add(binary(OP_ASSUB, id(n), leaf(1)));
  add(branch(binary(OP_NE, id(n), leaf(0)), 1));
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(store_into(s)->right->op, OP_ID);
  EXPECT_EQ(store_into(n, 1)->op, OP_ASSUB);
}

// A constant set before a loop that never writes it is known inside.
TEST_F(KnownValues, LoopThatNeverWritesTheConstant) {
  cg_symbol* k = var("_k");
  cg_symbol* i = var("_i");
  cg_symbol* s = global("_s");
  add(store(k, leaf(300)));
  add(label(1));
  add(binary(OP_ASADD, id(s), id(k)));
  add(binary(OP_ASSUB, id(i), leaf(1)));
  add(branch(binary(OP_NE, id(i), leaf(0)), 1));
  EXPECT_EQ(run(), 2u);   // the read, then the store nothing reads
  EXPECT_TRUE(is_const(store_into(s)->right, 300));
  EXPECT_EQ(store_into(k), nullptr);
}

// x = -7; x += 100; x <<= 2 in one block: each store becomes a constant,
// the reads after them (also past a label) become 372, and x's stores,
// which nothing reads any more, go.
TEST_F(KnownValues, CompoundAssignmentsFromAKnownValue) {
  cg_symbol* x = var("_x");
  cg_symbol* y = global("_y");
  add(store(x, leaf(-7)));
  add(binary(OP_ASADD, id(x), leaf(100)));
  add(binary(OP_ASSHL, id(x), leaf(2)));
  add(store(y, id(x)));
  add(label(3));
  add(binary(OP_ASADD, id(y), id(x)));
  EXPECT_EQ(run(), 7u);   // four reads, three stores
  EXPECT_TRUE(is_const(store_into(y)->right, 372));
  EXPECT_TRUE(is_const(store_into(y, 1)->right, 372));
  EXPECT_EQ(store_into(x), nullptr);
}

// A branch on a known value that is never taken goes, and the block it
// jumped to is reached only by falling through.
TEST_F(KnownValues, BranchThatBecomesConstant) {
  cg_symbol* f = var("_f");
  cg_symbol* r = global("_r");
  add(store(f, leaf(0)));
  add(branch(binary(OP_NE, id(f), leaf(0)), 4));
  add(store(r, leaf(1)));
  add(label(4));
  add(binary(OP_ASADD, id(r), id(f)));
  EXPECT_GE(run(), 3u);
  ASSERT_EQ(vec_size(fn->func->stmts), 3u);   // the branch and f's store are gone
  EXPECT_EQ(at(0)->op, OP_ASSIGN);
  EXPECT_EQ(at(1)->op, OP_LABEL);
}

// A variable whose address is taken may change through a pointer: it is
// never replaced; nor is a volatile one; their stores stay.
TEST_F(KnownValues, AddressTakenAndVolatileStay) {
  cg_symbol* x = var("_x");
  cg_symbol* v = var("_v");
  cg_symbol* y = global("_y");
  x->flags |= SF_ADDRESS_TAKEN;
  v->flags |= SF_VOLATILE;
  add(store(x, leaf(5)));
  add(store(v, leaf(6)));
  add(label(2));
  add(store(y, binary(OP_ADD, id(x), id(v))));
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(store_into(y)->right->op, OP_ADD);
  EXPECT_EQ(vec_size(fn->func->stmts), 4u);
}

// A statement that no longer fits code selection is kept as it was.
TEST_F(KnownValues, RefusedStatementIsKept) {
  cg_symbol* x = var("_x");
  cg_symbol* y = global("_y");
  add(store(x, leaf(5)));
  add(label(2));
  add(store(y, id(x)));
  EXPECT_EQ(run(never_fits), 0u);
  EXPECT_EQ(store_into(y)->right->op, OP_ID);
  EXPECT_EQ(store_into(y)->right->sym, x);
}

// A store whose value has an effect stays though nothing reads the
// variable; a store read later in its block stays too.
TEST_F(KnownValues, DeadStoresWithAnEffectStay) {
  cg_symbol* x = var("_x");
  cg_symbol* t = var("_t");
  cg_symbol* y = global("_y");
  add(store(x, binary(OP_CALL, id(sym_find_or_make("_g")), leaf(0))));
  add(store(t, id(y)));
  add(store(y, binary(OP_ADD, id(t), leaf(1))));
  add(store(t, leaf(2)));
  EXPECT_EQ(run(), 1u);   // only t = 2 goes
  EXPECT_NE(store_into(x), nullptr);
  EXPECT_NE(store_into(t), nullptr);
  EXPECT_EQ(store_into(t, 1), nullptr);
}

// substitute_known_value: a read becomes the constant, x += e becomes
// x = k + e, and an address is not a read.
TEST_F(KnownValues, SubstituteOneStatement) {
  cg_symbol* x = var("_x");
  cg_symbol* p = var("_p");
  node* s = binary(OP_ASADD, id(x), id(x));
  EXPECT_TRUE(substitute_known_value(s, x, 4));
  EXPECT_EQ(s->op, OP_ASSIGN);
  EXPECT_EQ(s->left->op, OP_ID);
  tree_free(s);
  node* a = store(p, unary(OP_ADDR, id(x)));
  EXPECT_FALSE(substitute_known_value(a, x, 4));
  tree_free(a);
}

// A store in a block that no path reaches spoils nothing.
TEST_F(KnownValues, UnreachableStoreSpoilsNothing) {
  cg_symbol* x = var("_x");
  cg_symbol* y = global("_y");
  add(store(x, leaf(4)));
  add(jump(3));
  add(label(2));
  add(store(x, leaf(9)));
  add(label(3));
  add(store(y, id(x)));
  run();
  EXPECT_TRUE(is_const(store_into(y)->right, 4));
}
