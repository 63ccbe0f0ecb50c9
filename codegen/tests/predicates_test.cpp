// The predicates of code selection as a table of cases: a predicate, a
// tree made by the tree builder, and whether it holds. Every row of the
// predicate table is also run on a spread of trees (no crash, no message),
// and an unknown predicate number is fatal 689 naming the number.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "coriant.h"
#include "md_test_tables.h"
#include "msg.h"
#include "regs.h"
#include "select_trees.h"

namespace {

// Each TEST_F gets a new fixture object and runs SetUp first, so no tree in this suite is built
// before reset_for_selection() has run. The table test at the end only reads md_preds, so it uses
// plain TEST without this fixture.
struct Predicates : ::testing::Test {
  void SetUp() override { reset_for_selection(); }
};

// Puts the call together by hand: the routine's variable on the left, its single argument, an
// unsigned long constant, on the right. The call node's own type stays as node_new left it. The
// cases pass "___delay", with one underscore more than the routine's name in the case label.
node* delay_call(const char* routine, int32_t count) {
  node* f = var(routine, "(v");
  node* c = node_new(OP_CALL);
  c->left = f;
  c->right = con(count, "ul");
  return c;
}

// One row of the table. The label is printed when the row fails, since the loop over the rows goes
// on after a failure and the predicate's number alone would say little.
struct pred_case {
  const char* what;
  int predicate;
  // A function rather than a finished node, so filling the array builds no trees; each one is made
  // when the loop reaches its row.
  std::function<node*()> tree;
  bool holds;
};

}  // namespace

TEST_F(Predicates, TableOfCases) {
  // Many rows come in pairs where only the type or one bit differs. 255 is all ones in a byte but
  // 0x000000FF in a long, so MINUS_ONE holds for the first only. 0xFE has a single zero bit as a
  // byte but nine as a word. The address rows depend on size too: ints at 0x100 and 0x101 share
  // byte 0x101 and so overlap, and a word at 0x1FF also takes 0x200, past the 256-byte boundary.
  // STARINC adds 2 because that is the size of the int pointed to.
  const pred_case cases[] = {
      {"MINUS_ONE on a byte 255", PRED_MINUS_ONE, [] { return con(255, "uc"); }, true},
      {"MINUS_ONE on a long 255", PRED_MINUS_ONE, [] { return con(255, "ul"); }, false},
      {"MINUS_ONE on a long -1", PRED_MINUS_ONE, [] { return con(-1, "l"); }, true},
      {"ONEBITCOMP on a byte 0xFE", PRED_ONEBITCOMP, [] { return con(0xFE, "uc"); }, true},
      {"ONEBITCOMP on a word 0xFE", PRED_ONEBITCOMP, [] { return con(0xFE, "ui"); }, false},
      {"NOLOOP with 7", PRED_NOLOOP, [] { return delay_call("___delay", 7); }, false},
      {"ONELOOP with 7", PRED_ONELOOP, [] { return delay_call("___delay", 7); }, true},
      {"TWOLOOP with 197377", PRED_TWOLOOP, [] { return delay_call("___delay", 197377); }, false},
      {"DELAY names __delay", PRED_DELAY, [] { return delay_call("___delay", 7); }, true},
      {"DELAY3 is another routine", PRED_DELAY3, [] { return delay_call("___delay", 7); }, false},
      {"ONEBIT on 0x80000000", PRED_ONEBIT, [] { return con((int32_t)0x80000000u, "ul"); }, true},
      {"ONEBIT on -2", PRED_ONEBIT, [] { return con(-2, "l"); }, false},
      {"ONEBIT_8 on 0x100", PRED_ONEBIT_8, [] { return con(0x100, "ui"); }, true},
      {"ONEBIT_16 on 0x100", PRED_ONEBIT_16, [] { return con(0x100, "ui"); }, false},
      {"POWER_OF_TWO on 1", PRED_POWER_OF_TWO, [] { return con(1, "uc"); }, true},
      {"POWER_OF_TWO on 0", PRED_POWER_OF_TWO, [] { return con(0, "uc"); }, false},
      {"ONE_LESS_POWER_OF_TWO on 127", PRED_ONE_LESS_POWER_OF_TWO, [] { return con(127, "uc"); }, true},
      {"SECONDBYTE on 0x1200", PRED_SECONDBYTE, [] { return con(0x1200, "ui"); }, true},
      {"SECONDBYTE on 0x1201", PRED_SECONDBYTE, [] { return con(0x1201, "ui"); }, false},
      {"SMALLNEG on -256", PRED_SMALLNEG, [] { return con(-256, "i"); }, true},
      {"ISZERO on a float 0.0", PRED_ISZERO,
       [] {
         // No value is stored in the node, so this row relies on node_new leaving the constant at
         // 0.0.
         node* f = node_new(OP_FCONST);
         f->type = type_parse("d");
         return f;
       },
       true},
      {"ISBYTE on an unsigned char", PRED_ISBYTE, [] { return var("_c", "uc"); }, true},
      {"LONG on a long", PRED_LONG, [] { return var("_l", "l"); }, true},
      {"LONG on a float", PRED_LONG, [] { return var("_f", "f"); }, false},
      {"SIGNWORD on an int", PRED_SIGNWORD, [] { return var("_i", "i"); }, true},
      {"UNSWORD on an int", PRED_UNSWORD, [] { return var("_i", "i"); }, false},
      {"LUNSBYTE of c + 1", PRED_LUNSBYTE, [] { return tree_make(OP_ASADD, var("_c", "uc"), con(1, "uc")); }, true},
      {"SAME_SUBTREES of x = x", PRED_SAME_SUBTREES, [] { return tree_make(OP_ASSIGN, var("_x", "i"), var("_x", "i")); }, true},
      {"OVERLAP of x = x", PRED_OVERLAP, [] { return tree_make(OP_ASSIGN, var("_x", "i"), var("_x", "i")); }, true},
      {"OVERLAP of x = y", PRED_OVERLAP, [] { return tree_make(OP_ASSIGN, var("_x", "i"), var("_y", "i")); }, false},
      {"OVERLAP of absolute ranges", PRED_OVERLAP,
       [] { return tree_make(OP_ASSIGN, absolute("_a", "i", 0x100), absolute("_b", "i", 0x101)); }, true},
      {"SAMEID of x = x + 1", PRED_SAMEID,
       [] { return tree_make(OP_ASSIGN, var("_x", "i"), tree_make(OP_ADD, var("_x", "i"), con(1, "i"))); }, true},
      {"X_EQ_CONST_OP_X of x = 3 | x", PRED_X_EQ_CONST_OP_X,
       [] { return tree_make(OP_ASSIGN, var("_x", "i"), tree_make(OP_OR, con(3, "i"), var("_x", "i"))); }, true},
      {"HASWREG of a variable in wreg", PRED_HASWREG, [] { return held("_w", "uc", REG_WREG); }, true},
      {"HASBYTEREG of a variable in fsr2l", PRED_HASBYTEREG, [] { return held("_r", "uc", REG_FSR2L); }, true},
      {"ISFSR of a pointer in fsr1", PRED_ISFSR, [] { return held("_p", "*uc", REG_FSR1); }, true},
      {"NOT_REG_ON_LEFT of r = 1", PRED_NOT_REG_ON_LEFT,
       [] { return tree_make(OP_ASSIGN, held("_r", "uc", REG_FSR2L), con(1, "uc")); }, false},
      {"COMMON_ID of an absolute byte at 0x20", PRED_COMMON_ID, [] { return absolute("_a", "uc", 0x20); }, true},
      {"INTRABANK_ID of an absolute byte at 0x120", PRED_INTRABANK_ID, [] { return absolute("_a", "uc", 0x120); }, true},
      {"TRANSBANK_ID of a word at 0x1FF", PRED_TRANSBANK_ID, [] { return absolute("_a", "ui", 0x1FF); }, true},
      {"COMMON_HI_ID of an SFR", PRED_COMMON_HI_ID, [] { return absolute("_PORTB", "uc", 0xF81); }, true},
      {"ISRAM of a variable", PRED_ISRAM, [] { return var("_x", "i"); }, true},
      {"ISRAM of a constant", PRED_ISRAM, [] { return con(1, "i"); }, false},
      {"ISWREG of _WREG", PRED_ISWREG, [] { return var("_WREG", "uc"); }, true},
      {"STARINC of p + 2 (int pointer)", PRED_STARINC, [] { return tree_make(OP_ADD, var("_p", "*i"), con(2, "i")); }, true},
      {"ISONE on 1 of any type", PRED_ISONE, [] { return con(1, "l"); }, true},
      {"ALWAYS", PRED_ALWAYS, [] { return con(0, "uc"); }, true},
  };
  for (const pred_case& c : cases) EXPECT_EQ(pred_eval(c.predicate, c.tree()), c.holds) << c.what;
  // A predicate may return the right answer and still report an error; this catches that for the
  // table as a whole, without telling which row did it.
  EXPECT_EQ(msg_error_count(), 0u);
}

// Both predicate words of a pattern, the second negated.
TEST_F(Predicates, PatternCheckHonoursTheNegationBit) {
  // Three constants separate the two predicates of pat_wv_con: 7 as a byte passes both, 0 as a
  // byte passes ISBYTE but fails the negated ISZERO, and 7 as a word is nonzero but fails ISBYTE.
  const md_table_set* t = &md_test::tables;
  EXPECT_TRUE(pred_pattern_ok(t, md_test::pat_wv_con, con(7, "uc")));
  EXPECT_FALSE(pred_pattern_ok(t, md_test::pat_wv_con, con(0, "uc")));   // !ISZERO
  EXPECT_FALSE(pred_pattern_ok(t, md_test::pat_wv_con, con(7, "ui")));   // ISBYTE
  EXPECT_TRUE(pred_pattern_ok(t, md_test::pat_sym, var("_x", "i")));     // no predicates
}

// Every row on every kind of tree: no crash and no message.
TEST_F(Predicates, EveryRowRunsOnAnyTree) {
  // The shapes differ in which children exist: leaves, an assignment with both sides, a negation
  // with a null right side, and a bare OP_ASM node given no operands. A predicate that looks into
  // a child has to cope with its absence.
  std::function<node*()> trees[] = {
      [] { return con(5, "uc"); },
      [] { return var("_x", "l"); },
      [] { return tree_make(OP_ASSIGN, var("_p", "*uc"), var("_q", "*uc")); },
      [] { return tree_make(OP_NEG, var("_i", "i"), nullptr); },
      [] { return node_new(OP_ASM); },
  };
  // Rows start at 1, as 0 is not a valid number. make() runs anew for each pair, so a predicate
  // that altered its tree could not affect the next one. The results are ignored, because many
  // predicates have no meaningful answer here.
  for (int p = 1; p <= MD_PRED_COUNT; p++)
    for (auto& make : trees) pred_eval(p, make());
  EXPECT_EQ(msg_error_count(), 0u);
}

// EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test run. It
// passes only if the child exits with code 1 and its stderr matches the text. The numbers lie on
// either side of the valid range, 1 to 210.
TEST_F(Predicates, UnknownNumberIsFatalNamingTheNumber) {
  EXPECT_EXIT(pred_eval(300, con(1, "uc")), ::testing::ExitedWithCode(1), "unknown predicate \"300\"");
  EXPECT_EXIT(pred_eval(0, con(1, "uc")), ::testing::ExitedWithCode(1), "unknown predicate \"0\"");
}

// The one table of predicate_table.h: every row a unique name and a meaning, the numbers the rows of
// the tests the matcher calls (an unknown name or number stops the build or the run).
TEST(PredicateTable, EveryRowHasAUniqueNameAndAMeaning) {
  std::set<std::string> names;
  for (int p = 1; p <= MD_PRED_COUNT; p++) {
    // Lookups index md_preds directly by predicate number, so each row must sit at the position it
    // names.
    EXPECT_EQ(md_preds[p].number, p);
    // insert() returns false in second when the name is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(names.insert(md_preds[p].name).second) << md_preds[p].name << " twice";
    EXPECT_GT(strlen(md_preds[p].meaning), 3u) << md_preds[p].name;
  }
  // Adding or removing a row means changing this count as well.
  EXPECT_EQ(MD_PRED_COUNT, 210);
  // These spot checks tie PRED_ constants to row names, so they fail if rows shift while the
  // constants keep their old numbers.
  EXPECT_STREQ(md_preds[PRED_ISRAM].name, "ISRAM");
  EXPECT_STREQ(md_preds[PRED_INDEX_TYPE].name, "INDEX_TYPE");
  EXPECT_STREQ(md_preds[PRED_ONEBANK].name, "ONEBANK");
}
