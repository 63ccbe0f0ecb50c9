// The matcher and its tables, with the test description (tests/md/*.md):
// transition lookups (probe wrap, singletons, direct goals), operand
// strings, and trees built by the tree builder and labelled for goals, with
// the chosen pattern chains and registers checked.
#include <gtest/gtest.h>

#include <string>

#include "coriant.h"
#include "md_test_tables.h"
#include "msg.h"
#include "regs.h"
#include "select_trees.h"

namespace {

const md_table_set* T = &md_test::tables;

struct Matcher : ::testing::Test {
  void SetUp() override {
    reset_for_selection();
    opt.mode = 1u << 2;
    match_counters = match_stats{};
  }
};

// Every cell of allreg, less the registers named.
bitset* allowed_without(std::initializer_list<int> regs = {}) {
  bitset* a = bs_copy(reg_cell_set(reg_table[REG_ALLREG].cells));
  for (int r : regs) bs_subtract(a, reg_set(r));
  return a;
}

// The node's chain as pattern labels, "a+b" from first to last.
std::string chain(const node* n) {
  std::string s;
  for (int i = 0; n && n->chain && i < n->chain->count; i++) {
    uint32_t p = (uint32_t)n->chain->elements[i].pattern;
    const char* name = "?";
    for (uint32_t k = 0; k < T->n_labels; k++)
      if (T->labels[k].pattern == p) name = T->labels[k].name;
    s += (i ? "+" : "") + std::string(name);
  }
  return s;
}

int last_location(const node* n) { return n->chain->elements[n->chain->count - 1].location; }
int last_result(const node* n) { return n->chain->elements[n->chain->count - 1].result; }

}  // namespace

// ---- the tables ----------------------------------------------------------------

TEST_F(Matcher, ProbeWrapsFromTheLastEntryToTheFirst) {
  // (163, 56) and (326, 28) and (334, 82) share the home slot 9128; (179, 51) has 9129.
  EXPECT_EQ(T->trans[9128][0], 163);
  EXPECT_EQ(T->trans[9129][0], 179);
  EXPECT_EQ(T->trans[0][0], 326);
  EXPECT_EQ(T->trans[1][0], 334);
  EXPECT_EQ(md_transition(T, 326, OP_NEG), -(int32_t)md_test::pat_wrap_c);
  EXPECT_EQ(md_transition(T, 334, OP_REG), -(int32_t)md_test::pat_wrap_d);
  EXPECT_EQ(md_transition(T, 334, OP_ID), 0);
}

TEST_F(Matcher, SingletonsAreNegativeAndListsEndNegative) {
  EXPECT_EQ(md_transition(T, md_test::goal_sym, OP_ID), -(int32_t)md_test::pat_sym);
  int32_t list = md_transition(T, md_test::goal_wv, OP_CONST);
  ASSERT_GT(list, 0);
  EXPECT_EQ(T->cands[list], (int16_t)md_test::pat_wv_con);
  EXPECT_EQ(T->cands[list + 1], -(int16_t)md_test::pat_wv_zero);
  EXPECT_EQ(md_transition(T, md_test::goal_wv, OP_LABEL), 0);
}

TEST_F(Matcher, ChainsJoinTheListsOfTheirSourceGoal) {
  // wv <- mem joins (wv, ID) and (wv, "*U") in pattern order; stmt <- wv follows.
  int32_t list = md_transition(T, md_test::goal_wv, OP_ID);
  ASSERT_GT(list, 0);
  EXPECT_EQ(T->cands[list], (int16_t)md_test::pat_wv_mem);
  EXPECT_EQ(T->cands[list + 1], -(int16_t)md_test::pat_wv_mem2);
  EXPECT_EQ(md_transition(T, md_test::goal_stmt, OP_CONST), -(int32_t)md_test::pat_value_stmt);
}

TEST_F(Matcher, DirectGoalsNameOnePatternOfItsOperator) {
  int con1 = MD_DIRECT_BASE + (int)md_test::pat_con1;
  EXPECT_EQ(md_transition(T, con1, OP_CONST), -(int32_t)md_test::pat_con1);
  EXPECT_EQ(md_transition(T, con1, OP_ID), 0);
  int chain = MD_DIRECT_BASE + (int)md_test::pat_wv_mem;   // a chain pattern fits any node
  EXPECT_EQ(md_transition(T, chain, OP_ID), -(int32_t)md_test::pat_wv_mem);
  EXPECT_EQ(md_transition(T, chain, OP_DEREF), -(int32_t)md_test::pat_wv_mem);
}

TEST_F(Matcher, OperandStringPastTheCountIsTheLast) {
  EXPECT_STREQ(md_operand_string(T, md_test::pat_con_wide, 0), "low(SN)");
  EXPECT_STREQ(md_operand_string(T, md_test::pat_con_wide, 1), "high(SN)");
  EXPECT_STREQ(md_operand_string(T, md_test::pat_con_wide, 7), "low highword(SN)");
  EXPECT_STREQ(md_operand_string(T, md_test::pat_sym, 3), "SN");
  EXPECT_STREQ(md_operand_string(T, md_test::pat_add_con, 0), "");
  EXPECT_STREQ(md_template(T, md_test::pat_force), "#error - force word should have been rewritten");
}

TEST_F(Matcher, TablesKeepTheirLayout) {
  EXPECT_TRUE(md_layout_ok(T));
  EXPECT_EQ(md_test::goal_stmt, MD_GOAL_STMT);
  EXPECT_EQ(md_test::goal_rewrite, MD_GOAL_REWRITE);
  EXPECT_STREQ(md_goal_name(T, md_test::goal_wv), "wv");
  // Each pattern's source line is where its head stands.
  EXPECT_STREQ(T->files[T->source[md_test::pat_sym].file], "leaves.md");
  EXPECT_EQ(T->source[md_test::pat_sym].line, 3u);
}

// ---- labelling trees ----------------------------------------------------------------

TEST_F(Matcher, ByteAddOfAConstant) {
  node* t = tree_make(OP_ASADD, var("_x", "uc"), con(5, "uc"));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(t), "add_con");
  EXPECT_EQ(chain(t->left), "mem_id");
  EXPECT_EQ(chain(t->right), "con");
  EXPECT_EQ(t->goal, MD_GOAL_STMT);
  // The clobbers (wreg, status) are in the node's used set.
  EXPECT_TRUE(bs_member(t->sets[NS_USED], REG_WREG));
  EXPECT_TRUE(bs_member(t->sets[NS_USED], REG_STATUS_Z));
}

TEST_F(Matcher, ClobberOutsideTheAllowedSetIsAConflict) {
  node* t = tree_make(OP_ASADD, var("_x", "uc"), con(5, "uc"));
  int st = match_statement(T, t, MD_GOAL_STMT, allowed_without({REG_WREG}));
  EXPECT_NE(st, 0);
  EXPECT_TRUE(st & MS_CONFLICT);
  EXPECT_TRUE(bs_member(reg_conflicts, REG_WREG));
}

TEST_F(Matcher, DirectGoalChildNeedsItsPatternsPredicates) {
  node* one = tree_make(OP_ASSUB, var("_x", "uc"), con(1, "uc"));
  ASSERT_EQ(match_statement(T, one, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(one), "dec_one");
  EXPECT_EQ(chain(one->right), "con1");
  node* two = tree_make(OP_ASSUB, var("_y", "uc"), con(2, "uc"));
  ASSERT_EQ(match_statement(T, two, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(two), "sub_con");
}

TEST_F(Matcher, LfsrokSelectsBetweenTheTwoAddressLoads) {
  node* a = tree_make(OP_ADDR, var("_buf", "uc"), nullptr);
  opt.mode |= 1u << 10;
  ASSERT_EQ(match_statement(T, a, md_test::goal_fsr, allowed_without()), 0);
  EXPECT_EQ(chain(a), "cadr_addr+lfsr");
  EXPECT_EQ(last_result(a), REG_FSR0);
  EXPECT_EQ(last_location(a), REG_FSR0);
  opt.mode &= ~(1u << 10);
  ASSERT_EQ(match_statement(T, a, md_test::goal_fsr, allowed_without()), 0);
  EXPECT_EQ(chain(a), "cadr_addr+lfsr_plain");
  // fsr0 taken: the next pair of the class.
  ASSERT_EQ(match_statement(T, a, md_test::goal_fsr, allowed_without({REG_FSR0})), 0);
  EXPECT_EQ(last_result(a), REG_FSR1);
}

TEST_F(Matcher, NegatedSecondPredicateRejectsWhereItHolds) {
  node* zero = con(0, "uc");
  ASSERT_EQ(match_statement(T, zero, md_test::goal_wv, allowed_without()), 0);
  EXPECT_EQ(chain(zero), "wv_zero");
  node* seven = con(7, "uc");
  ASSERT_EQ(match_statement(T, seven, md_test::goal_wv, allowed_without()), 0);
  EXPECT_EQ(chain(seven), "wv_con");
  EXPECT_EQ(last_result(seven), REG_WREG);
}

TEST_F(Matcher, ChainPatternsStackOnOneNode) {
  node* x = var("_x", "uc");
  ASSERT_EQ(match_statement(T, x, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(x), "mem_id+wv_mem+value_stmt");
  EXPECT_EQ(x->chain->elements[1].result, REG_WREG);
  EXPECT_EQ(x->chain->elements[1].location, REG_WREG);
  EXPECT_TRUE(bs_member(x->sets[NS_USED], REG_STATUS_Z));
}

TEST_F(Matcher, AFailedChainSkipsItsTwin) {
  // The variable lies across banks: mem fails, so wv_mem fails and its twin
  // wv_mem2 (same source goal and result class) is not tried.
  pred_env.symbol_bank = [](const cg_symbol*) { return -2; };
  node* x = var("_x", "uc");
  EXPECT_NE(match_statement(T, x, md_test::goal_wv, allowed_without()), 0);
  EXPECT_EQ(match_counters.chain_skips, 1u);
}

TEST_F(Matcher, AnEmptyStatementSucceedsWithoutLabelling) {
  node* s = node_new(OP_ASM);
  EXPECT_EQ(match_statement(T, s, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(s), "");
  EXPECT_EQ(match_counters.labels, 0u);
}

TEST_F(Matcher, ClassPicksTheCheapestFreeMember) {
  node* t = tree_make(OP_ASSIGN, var("_y", "ui"), tree_make(OP_ADD, var("_a", "ui"), var("_b", "ui")));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(t), "store_word");
  EXPECT_EQ(chain(t->right), "wordv_add");
  EXPECT_EQ(last_result(t->right), REG_PROD);
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without({REG_PROD})), 0);
  EXPECT_EQ(last_result(t->right), REG_TBLPTR);
}

TEST_F(Matcher, ReuseOfTheLeftRegister) {
  node* t = tree_make(OP_ASADD, held("_r", "uc", REG_FSR2L), con(3, "uc"));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without({REG_WREG})), 0);
  EXPECT_EQ(chain(t), "add_reg");
  EXPECT_EQ(chain(t->left), "rv_id");
  EXPECT_EQ(last_location(t->left), REG_FSR2L);
  int st = match_statement(T, t, MD_GOAL_STMT, allowed_without({REG_WREG, REG_FSR2L}));
  EXPECT_NE(st, 0);
  EXPECT_NE(st & MS_REUSE_LEFT, 0);
  EXPECT_TRUE(bs_member(reg_conflicts, REG_FSR2L));
}

TEST_F(Matcher, NamedLocationComesFromTheOperandString) {
  node* t = tree_make(OP_AND, var("_x", "uc"), con(3, "uc"));
  ASSERT_EQ(match_statement(T, t, md_test::goal_wv, allowed_without()), 0);
  EXPECT_EQ(chain(t), "wv_and");
  EXPECT_EQ(last_location(t), REG_WREG);
  EXPECT_TRUE(bs_member(t->sets[NS_VALUE], REG_WREG));
}

TEST_F(Matcher, ScratchRegisterComesFromItsClass) {
  node* t = tree_make(OP_MUL, var("_x", "uc"), con(3, "uc"));
  // temp_bytes_m: no btemp byte is allowed (allreg), and no memory: no scratch register.
  EXPECT_EQ(match_statement(T, t, md_test::goal_wv, allowed_without()), MS_NOT_APPLICABLE);
  bitset* with_memory = allowed_without();
  bs_add(with_memory, REG_MEMORY);
  ASSERT_EQ(match_statement(T, t, md_test::goal_wv, with_memory), 0);
  EXPECT_EQ(chain(t), "wv_mul");
  EXPECT_EQ(t->chain->elements[0].scratch, REG_MEMORY);
  bitset* with_btemp = allowed_without();
  bs_add(with_btemp, REG_BTEMP);
  ASSERT_EQ(match_statement(T, t, md_test::goal_wv, with_btemp), 0);
  EXPECT_EQ(t->chain->elements[0].scratch, REG_BTEMP);
  EXPECT_TRUE(bs_member(t->sets[NS_BUSY], REG_BTEMP));
}

TEST_F(Matcher, TraceListsEachNodesChainWithSourceLines) {
  node* t = tree_make(OP_ASADD, var("_x", "uc"), con(5, "uc"));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  match_trace(out, T, t);
  fclose(out);
  std::string expected = "=+ for stmt\n"
                         "  " + std::to_string(md_test::pat_add_con) + " [add_con] stmt.md:3 result - location - scratch -\n"
                         "  ID for mem\n"
                         "    " + std::to_string(md_test::pat_mem_id) + " [mem_id] leaves.md:25 result - location - scratch -\n"
                         "  CONST for con\n"
                         "    " + std::to_string(md_test::pat_con) + " [con] leaves.md:17 result - location - scratch -\n";
  EXPECT_EQ(std::string(text), expected);
  free(text);
}

TEST_F(Matcher, SecondChildChoosesApartFromTheFirstChildsValue) {
  node* sum1 = tree_make(OP_ADD, var("_a", "ui"), var("_b", "ui"));
  node* sum2 = tree_make(OP_ADD, var("_c", "ui"), var("_d", "ui"));
  node* t = tree_make(OP_ASSIGN, var("_y", "ui"), tree_make(OP_XOR, sum1, sum2));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  node* x = t->right;
  EXPECT_EQ(chain(x), "wordv_xor");
  // The right child is labelled first and takes prod; the left one then takes tblptr.
  EXPECT_EQ(last_result(x->right), REG_PROD);
  EXPECT_EQ(last_result(x->left), REG_TBLPTR);
  EXPECT_EQ(last_location(x), REG_TBLPTR);
  // Only one pair free: the two values cannot both be held.
  EXPECT_NE(match_statement(T, t, MD_GOAL_STMT, allowed_without({REG_TBLPTR})), 0);
}

TEST_F(Matcher, CallArgumentsAreLabelledAsStatements) {
  node* arg = tree_make(OP_ASSIGN, var("_f_a", "uc"), con(5, "uc"));
  node* args = node_new(OP_CALLARGS);
  args->operands = vec_new();
  vec_push(args->operands, arg);
  node* call = node_new(OP_CALL);
  call->left = var("_f", "(v");
  call->right = args;
  call->type = type_parse("v");
  ASSERT_EQ(match_statement(T, call, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(call), "call");
  EXPECT_EQ(chain(args), "args");
  EXPECT_EQ(chain(arg), "store_byte");
  EXPECT_EQ(chain(arg->right), "wv_con");
  // The argument's registers are part of what the call uses.
  EXPECT_TRUE(bs_member(args->sets[NS_USED], REG_WREG));
  // A call destroys every register: it needs all of them allowed.
  EXPECT_NE(match_statement(T, call, MD_GOAL_STMT, allowed_without({REG_PRODL})), 0);
  EXPECT_TRUE(bs_member(reg_conflicts, REG_PRODL));
}

TEST_F(Matcher, ModeNamesAreTheFixedTables) {
  for (int i = 0; i < MD_MODE_COUNT; i++) EXPECT_STREQ(mode_names[i], md_mode_names[i]);
}

TEST_F(Matcher, MatchingDeeperThanAThousandIsFatal) {
  node* t = var("_x", "uc");
  for (int i = 0; i < 1200; i++) t = tree_make(OP_NEG, t, nullptr);
  EXPECT_EXIT(match_statement(T, t, md_test::goal_wv, allowed_without()), ::testing::ExitedWithCode(1),
              "unreasonable matching depth");
  node* shallow = var("_y", "uc");
  for (int i = 0; i < 900; i++) shallow = tree_make(OP_NEG, shallow, nullptr);
  EXPECT_EQ(match_statement(T, shallow, md_test::goal_wv, allowed_without()), 0);
  EXPECT_EQ(chain(shallow), "wv_neg");
}

TEST_F(Matcher, TrailingTemplateOfAPostIncrement) {
  node* t = tree_make(OP_ASSIGN, var("_y", "uc"), tree_make(OP_INC, var("_x", "uc"), con(1, "uc")));
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(t), "store_byte");
  EXPECT_EQ(chain(t->right), "wv_postinc");
  EXPECT_EQ(chain(t->right->right), "con1");
  EXPECT_STREQ(md_trail(T, md_test::pat_wv_postinc), "E1Lincf\t(L)E2L,f");
  EXPECT_EQ(md_pattern(T, md_test::pat_add_con)[MDW_LEFT_CLASS], (uint32_t)REG_MEMORY);
}

TEST_F(Matcher, EitherOrderOperatorTriesTheLeftChildFirstAfterAConflict) {
  // The left operand lives in prod; labelled first, the right sum would take
  // prod too. The children of "^" may be evaluated in either order, so the
  // left one is labelled first and the sum takes tblptr.
  node* sum = tree_make(OP_ADD, var("_a", "ui"), var("_b", "ui"));
  node* x = tree_make(OP_XOR, held("_r", "ui", REG_PROD), sum);
  node* t = tree_make(OP_ASSIGN, var("_y", "ui"), x);
  ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, allowed_without()), 0);
  EXPECT_EQ(chain(x), "wordv_xor");
  EXPECT_EQ(chain(x->left), "wordv_reg");
  EXPECT_EQ(last_location(x->left), REG_PROD);
  EXPECT_EQ(last_result(x->right), REG_TBLPTR);
  EXPECT_TRUE(x->marks & NM_LEFT_FIRST);
  EXPECT_EQ(match_counters.swaps, 1u);
  // "=" keeps its order: a store is not tried the other way round.
  EXPECT_FALSE(t->marks & NM_LEFT_FIRST);
}

// The compile-time layout check refuses tables that break the layout.
TEST_F(Matcher, LayoutCheckRefusesBrokenTables) {
  static int16_t trans[MD_TRANS_SIZE][3];
  static int16_t cands[4] = {0, 1, 2, -1};
  static uint32_t patterns[3][MDW_COUNT] = {{}, {}, {}};
  patterns[1][MDW_OP] = OP_ID;
  patterns[2][MDW_OP] = OP_ID;
  static const char text[] = "";
  md_table_set t{"broken", trans, cands, 4, patterns, 3, text, 1, nullptr, 0, nullptr, nullptr, 0, nullptr, 0,
                 nullptr, 0};
  uint32_t home = (92u * OP_ID) % MD_TRANS_SIZE;
  trans[home][0] = 92, trans[home][1] = OP_ID, trans[home][2] = 1;
  EXPECT_TRUE(md_layout_ok(&t));
  cands[3] = 1;   // the list runs off the end without a negative entry
  EXPECT_FALSE(md_layout_ok(&t));
  cands[3] = -1;
  trans[home + 1][0] = 92, trans[home + 1][1] = OP_ID, trans[home + 1][2] = -2;   // a key twice: the second is never found
  EXPECT_FALSE(md_layout_ok(&t));
  trans[home + 1][2] = 0;
  trans[home][2] = -3;   // a pattern number past the records
  EXPECT_FALSE(md_layout_ok(&t));
  trans[home][2] = 1;
  patterns[2][MDW_PRED1] = MD_PRED_COUNT + 1;   // no such predicate
  EXPECT_FALSE(md_layout_ok(&t));
}

// The working sets of a statement are kept for the next one: a statement
// labelled after one that failed (its sets full of registers and conflicts)
// gets what it gets from a fresh matcher, and labelling many statements
// keeps the number of sets in use where one statement left it.
TEST_F(Matcher, WorkingSetsOfOneStatementLeaveNothingToTheNext) {
  auto statement = [] {
    node* sum1 = tree_make(OP_ADD, var("_a", "ui"), var("_b", "ui"));
    node* sum2 = tree_make(OP_ADD, var("_c", "ui"), var("_d", "ui"));
    return tree_make(OP_ASSIGN, var("_y", "ui"), tree_make(OP_XOR, sum1, sum2));
  };
  node* failed = statement();
  bitset* narrow = allowed_without({REG_TBLPTR});
  EXPECT_NE(match_statement(T, failed, MD_GOAL_STMT, narrow), 0);
  bs_free(narrow);
  uint32_t in_use = 0;
  for (int round = 0; round < 50; round++) {
    node* t = statement();
    bitset* all = allowed_without();
    ASSERT_EQ(match_statement(T, t, MD_GOAL_STMT, all), 0) << round;
    EXPECT_EQ(chain(t->right), "wordv_xor");
    EXPECT_EQ(last_result(t->right->right), REG_PROD);
    EXPECT_EQ(last_result(t->right->left), REG_TBLPTR);
    bs_free(all);
    tree_free(t);
    if (round == 0) in_use = bs_pool_stats().in_use;
    EXPECT_EQ(bs_pool_stats().in_use, in_use) << round;
  }
  tree_free(failed);
}
