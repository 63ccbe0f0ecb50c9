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
    free(f->asm_name);
    f->asm_name = xstrdup("_main");
    s.func = f;
    s.allowed = allowed;
    xp_begin_run(s, 40000);
  }
  void TearDown() override {
    xp_end_run();
    bs_free(allowed);
  }
  static node* var(const char* name, const char* type) {
    cg_symbol* s = sym_find_or_make(name);
    s->kind = 'F';
    s->storage = SC_EXTERN;
    s->type = type_parse(type);
    free(s->asm_name);
    s->asm_name = xsprintf("_%s", name);
    return id_node(s);
  }
  static node* constant(int32_t v, const char* type) {
    node* c = const_node(v);
    c->type = type_parse(type);
    return c;
  }
  std::string emit(node* stmt) {
    out.clear();
    emit_statement(stmt, 1);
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
  s = rewrite_statement(s);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->op, OP_ASSIGN);
  node* call = s->right;
  while (call && call->op == OP_CONV) call = call->left;
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->op, OP_CALL);
  EXPECT_STREQ(call->left->sym->name, "___awdiv");
  EXPECT_NE(sym_find("___awdiv"), nullptr);
}
