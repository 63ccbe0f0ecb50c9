// Statements labelled by the matcher with the test description and written
// by the emission walk: the whole path from a tree to instruction text, and
// the rewrite pass with the description's rewrite patterns.
#include <gtest/gtest.h>

#include <string>

#include "coriant.h"
#include "expand.h"
#include "md_test_tables.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

namespace {

struct EmitMd : ::testing::Test {
  std::string out;
  bitset* allowed = nullptr;
  expand_state xs;   // the expander under test
  static void put_line(void* context, const char* text, uint32_t length) {
    static_cast<EmitMd*>(context)->out.append(text, length);
  }
  static int bank_of(const cg_symbol* s) { return s->name[0] == 'b' ? 2 : -1; }   // b...: bank 2

  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
    msg_reset_for_test();
    kb_reset();
    opt.mode = 1u << 2;
    pred_env = pred_setup{};
    pred_env.symbol_bank = bank_of;
    allowed = bs_copy(reg_cell_set(reg_table[REG_ALLREG].cells));
    expand_setup s;
    s.md = &md_test::tables;
    s.sink.context = this;
    s.sink.put_line = put_line;
    cg_symbol* f = sym_find_or_make("main");
    sym_rename(f, &cg_symbol::asm_name, xstrdup("_main"));
    s.func = f;
    s.allowed = allowed;
    xp_begin_run(&xs, s, 40000);
  }
  void TearDown() override {
    xp_end_run(&xs);
    bs_free(allowed);
  }
  static node* var(const char* name, const char* type) {
    cg_symbol* s = sym_find_or_make(name);
    s->kind = 'F';
    s->storage = SC_EXTERN;
    s->type = type_parse(type);
    sym_rename(s, &cg_symbol::asm_name, xsprintf("_%s", name));
    return id_node(s);
  }
  static node* constant(int32_t v, const char* type) {
    node* c = const_node(v);
    c->type = type_parse(type);
    return c;
  }
  std::string emit(node* stmt) {
    out.clear();
    emit_statement(&xs, stmt, 1);
    return out;
  }
};

}  // namespace

TEST_F(EmitMd, AddAConstantToABankedByte) {
  node* s = tree_make(OP_ASADD, var("bx", "uc"), constant(5, "uc"));
  EXPECT_EQ(emit(s), "\tmovlw\t05h\n\tmovlb\t2\t; (_main) banked\n\taddwf\t(_bx)&0ffh,f\n");
  node* t = tree_make(OP_ASSUB, var("bx", "uc"), constant(1, "uc"));
  EXPECT_EQ(emit(t), "\tdecf\t(_bx)&0ffh,f\n");   // the direct goal @con1; the bank is known already
}

TEST_F(EmitMd, CopyAWordWithAndWithoutOverlap) {
  node* s = tree_make(OP_ASSIGN, var("a", "ui"), var("c", "ui"));
  EXPECT_EQ(emit(s), "\tmovff\t_c,_a\n\tmovff\t_c+1,_a+1\n");
}

TEST_F(EmitMd, ThroughAnAddressAndAChain) {
  // *(&buf + 2) += y: a byte through a constant address
  node* addr = node_new(OP_ADD);
  addr->left = node_new(OP_ADDR);
  addr->left->left = var("buf", "uc");
  addr->left->type = type_derive(TK_POINTER, type_parse("uc"));
  addr->right = constant(2, "i");
  addr->type = addr->left->type;
  node* target = node_new(OP_DEREF);
  target->left = addr;
  target->type = type_parse("uc");
  node* s = tree_make(OP_ASADD, target, var("y", "uc"));
  // The byte is reached through fsr0. Its fixed text through wreg would
  // destroy y, which waits in wreg, so only lfsr (mode LFSROK) fits.
  node* copy = tree_copy(s);
  EXPECT_EQ(emit(copy), "");
  uint32_t mode = opt.mode;
  opt.mode |= 1u << MODE_LFSROK;
  EXPECT_EQ(emit(s), "\tmovf\t(_y),c,w\n\tlfsr\t0,_buf+2\n\taddwf\t(indf0),c,f\n");
  opt.mode = mode;
}

TEST_F(EmitMd, AForcedCatchAllIsFatal) {
  node* s = tree_make(OP_ASMUL, var("a", "ui"), var("c", "ui"));
  s->op = OP_ASMUL;
  EXPECT_EXIT(emit(s), ::testing::ExitedWithCode(1), "match\\(\\) error");
}

TEST_F(EmitMd, RewritesCallRoutinesNamedByType) {
  node* m = node_new(OP_DIV);
  m->left = var("a", "i");
  m->right = var("c", "i");
  m->type = type_parse("i");
  node* s = tree_make(OP_ASSIGN, var("r", "i"), m);
  s = rewrite_statement(&xs, s);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->op, OP_ASSIGN);
  node* call = s->right;
  while (call && call->op == OP_CONV) call = call->left;
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->op, OP_CALL);
  EXPECT_STREQ(call->left->sym->name, "___awdiv");
  EXPECT_NE(sym_find("___awdiv"), nullptr);
}

static bool holds_call(const node* n) {
  if (!n) return false;
  if (n->op == OP_CALL) return true;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (holds_call(static_cast<const node*>(vec_get(n->operands, i)))) return true;
  return holds_call(n->left) || (op_is_binary(n->op) && holds_call(n->right));
}

// (a * b) * c: the rewrite makes ___wmul(___wmul(a, b), c). Both calls store
// into the one parameter block, so the inner call must run before any
// argument of the outer call is stored: its argument comes first.
TEST_F(EmitMd, NestedRoutineCallRunsBeforeTheOuterArguments) {
  node* ab = tree_make(OP_MUL, var("a", "ui"), var("b", "ui"));
  node* s = tree_make(OP_ASSIGN, var("r", "ui"), tree_make(OP_MUL, ab, var("c", "ui")));
  s = rewrite_statement(&xs, s);
  ASSERT_EQ(s->op, OP_ASSIGN);
  node* call = s->right;
  while (call && call->op == OP_CONV) call = call->left;
  ASSERT_TRUE(call && call->op == OP_CALL && call->right && call->right->op == OP_CALLARGS);
  vec* args = call->right->operands;
  ASSERT_EQ(vec_size(args), 2u);
  for (uint32_t i = 0; i < vec_size(args); i++)
    EXPECT_EQ(holds_call(static_cast<node*>(vec_get(args, i))), i == 0) << "argument " << i;
}

// (a * b) * (c * d): both arguments of the outer call hold calls. The first
// goes in front; the other is computed into a temporary by a statement
// before, since no order of the two could keep one inner call's arguments
// from overwriting the other's result.
TEST_F(EmitMd, SecondNestedRoutineCallGoesIntoATemporaryBefore) {
  cg_func* f = xnew<cg_func>();
  *f = cg_func{};
  f->sym = sym_find("main");
  f->sym->type = type_parse("(v");
  f->stmts = vec_new();
  node* ab = tree_make(OP_MUL, var("a", "ui"), var("b", "ui"));
  node* cd = tree_make(OP_MUL, var("c", "ui"), var("d", "ui"));
  vec_push(f->stmts, tree_make(OP_ASSIGN, var("r", "ui"), tree_make(OP_MUL, ab, cd)));
  lowering_context lowering(f, 1);
  rewrite_function(&xs, &lowering);
  ASSERT_EQ(vec_size(f->stmts), 2u);
  node* first = static_cast<node*>(vec_get(f->stmts, 0));
  ASSERT_EQ(first->op, OP_ASSIGN);
  EXPECT_EQ(first->left->op, OP_ID);
  EXPECT_TRUE(holds_call(first->right));
  node* last = static_cast<node*>(vec_get(f->stmts, 1));
  node* call = last->right;
  while (call && call->op == OP_CONV) call = call->left;
  ASSERT_TRUE(call && call->op == OP_CALL && call->right && call->right->op == OP_CALLARGS);
  vec* args = call->right->operands;
  ASSERT_EQ(vec_size(args), 2u);
  EXPECT_TRUE(holds_call(static_cast<node*>(vec_get(args, 0))));
  EXPECT_FALSE(holds_call(static_cast<node*>(vec_get(args, 1))));
  vec_free(f->stmts);
  free(f);
}

// A statement with a sequence in it keeps the sequence: the rewrite pass
// orders the arguments of calls and nothing else.
TEST_F(EmitMd, RewriteKeepsASequenceWhileOrderingNestedCalls) {
  node* ab = tree_make(OP_MUL, var("a", "ui"), var("b", "ui"));
  node* first = tree_make(OP_ASSIGN, var("t", "ui"), constant(1, "ui"));
  node* seq = tree_make(OP_SEQ, first, tree_make(OP_MUL, ab, var("c", "ui")));
  node* s = rewrite_statement(&xs, tree_make(OP_ASSIGN, var("r", "ui"), seq));
  ASSERT_NE(s, nullptr);
  struct finder {
    static bool is_seq(void*, node* x) { return x->op == OP_SEQ; }
  };
  EXPECT_NE(tree_find(s, nullptr, finder::is_seq), nullptr);
  EXPECT_TRUE(holds_call(s));
}
