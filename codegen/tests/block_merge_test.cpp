// Identical tails kept once: each case is a tidied body and what it becomes.
// A tail never begins after a skip nor ends with one, stops at labels and at
// jumps, and goes only where the jump that replaces it costs less. The labels
// the pass adds are written lm_# here (their numbers run over the whole run).
// (The end-to-end kernels run the merged code in gpsim against host builds.)
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tidy_support.h"

namespace {

// lm_<digits> -> lm_#
std::string without_numbers(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    out += s[i];
    if (s.compare(i, 3, "lm_") == 0) {
      out += "m_#";
      i += 3;
      while (i < s.size() && isdigit((unsigned char)s[i])) i++;
      i--;
    }
  }
  return out;
}

std::string merged(const std::string& body, bool is_return_exit, bool may_add_jumps = true) {
  return without_numbers(
      list_pass_text(body, [&](asm_list* list) { merge_blocks(list, is_return_exit, may_add_jumps); }));
}

struct merge_case {
  const char* what;
  const char* body;
  const char* expected;   // null: the body as it was
  bool is_return_exit;
};

const merge_case cases[] = {
    {"two arms of an if/else ending alike: the jumping arm takes the falling arm's tail",
     "\tbtfss\t(f@a),0,c\n\tbra\tl1\n\tmovlw\t1\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\n\tbra\tl2\n"
     "l1:\n\tmovlw\t2\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\nl2:\n\tclrf\t(f@d),c\n",
     "\tbtfss\t(f@a),0,c\n\tbra\tl1\n\tmovlw\t1\n\tbra\tlm_#\n"
     "l1:\n\tmovlw\t2\nlm_#:\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\nl2:\n\tclrf\t(f@d),c\n",
     false},
    {"a goto's tail too, and labels standing together are one place",
     "\tmovf\t(f@a),c,w\n\tbz\tl1\n\tcall\t_g\n\tmovwf\t(f@b),c\n\tgoto\tl3\nl1:\n\tcall\t_h\n\tmovwf\t(f@b),c\nl2:\nl3:\n"
     "\tclrf\t(f@d),c\n",
     "\tmovf\t(f@a),c,w\n\tbz\tl1\n\tcall\t_g\n\tbra\tlm_#\nl1:\n\tcall\t_h\nlm_#:\n\tmovwf\t(f@b),c\nl2:\nl3:\n"
     "\tclrf\t(f@d),c\n",
     false},
    {"an instruction after a skip never begins a moved tail: the tail is one shorter",
     "\tbtfsc\t(f@a),1,c\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\n\tbra\tl2\n"
     "l1:\n\tmovlw\t2\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\nl2:\n\tclrf\t(f@d),c\n",
     "\tbtfsc\t(f@a),1,c\n\tmovwf\t(f@b),c\n\tbra\tlm_#\n"
     "l1:\n\tmovlw\t2\n\tmovwf\t(f@b),c\nlm_#:\n\tincf\t(f@c),c,f\nl2:\n\tclrf\t(f@d),c\n",
     false},
    {"an operand holding a $ within a name is compared like any other",
     "\tbtfss\t(f@a),0,c\n\tbra\tl1\n\tmovlw\t1\n\tmovwf\t(f$1058),c\n\tincf\t(__f@_f$1059)&0ffh,c,f\n\tbra\tl2\n"
     "l1:\n\tmovlw\t2\n\tmovwf\t(f$1058),c\n\tincf\t(__f@_f$1059)&0ffh,c,f\nl2:\n\tclrf\t(f@d),c\n",
     "\tbtfss\t(f@a),0,c\n\tbra\tl1\n\tmovlw\t1\n\tbra\tlm_#\n"
     "l1:\n\tmovlw\t2\nlm_#:\n\tmovwf\t(f$1058),c\n\tincf\t(__f@_f$1059)&0ffh,c,f\nl2:\n\tclrf\t(f@d),c\n",
     false},
    {"but one naming the location counter ends the tail alike",
     "\tbtfss\t(f@a),0,c\n\tbra\tl1\n\tmovlw\t1\n\tmovwf\t(f@b),c\n\tmovlw\tlow($)\n\tbra\tl2\n"
     "l1:\n\tmovlw\t2\n\tmovwf\t(f@b),c\n\tmovlw\tlow($)\nl2:\n\tclrf\t(f@d),c\n",
     nullptr, false},
    {"nor in the copy that stays (no label between a skip and what it skips)",
     "\tmovlw\t1\n\tmovwf\t(f@b),c\n\tbra\tl2\n"
     "l1:\n\tbtfsc\t(f@a),1,c\n\tmovwf\t(f@b),c\nl2:\n\tclrf\t(f@d),c\n",
     nullptr, false},
    {"a jump after a skip ends no tail, nor a skip before a label",
     "\tincf\t(f@c),c,f\n\tbtfss\t(f@a),0,c\n\tbra\tl2\n\tincf\t(f@c),c,f\n\tbtfss\t(f@a),0,c\nl2:\n\tclrf\t(f@d),c\n",
     nullptr, false},
    {"a tail stops at a label others jump to; the next round goes on before it",
     "\tmovlw\t1\n\tdecf\t(f@c),c,f\n\tincf\t(f@c),c,f\n\tbra\tl2\nl1:\n\tclrf\t(f@d),c\n\tdecf\t(f@c),c,f\nl5:\n"
     "\tincf\t(f@c),c,f\nl2:\n",
     "\tmovlw\t1\n\tbra\tlm_#\nl1:\n\tclrf\t(f@d),c\nlm_#:\n\tdecf\t(f@c),c,f\nl5:\n\tincf\t(f@c),c,f\nl2:\n", false},
    {"whole blocks alike: the first jumps to the second, which follows it (the jumps to the next label go)",
     "l1:\n\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\n\tbra\tl9\nl2:\n\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\n\tbra\tl9\n"
     "l9:\n\tclrf\t(f@d),c\n",
     "l1:\nl2:\n\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\nl9:\n\tclrf\t(f@d),c\n", false},
    {"blocks alike ending in returns alike",
     "l1:\n\tincf\t(f@a),c,f\n\tmovf\t(f@b),c,w\n\treturn\nl2:\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n"
     "\tmovf\t(f@b),c,w\n\treturn\n",
     "l1:\n\tbra\tlm_#\nl2:\n\tdecf\t(f@d),c,f\nlm_#:\n\tincf\t(f@a),c,f\n\tmovf\t(f@b),c,w\n\treturn\n", false},
    {"returns that differ are no place: retlw 1 and retlw 2",
     "l1:\n\tincf\t(f@a),c,f\n\tretlw\t1\nl2:\n\tincf\t(f@a),c,f\n\tretlw\t2\n", nullptr, false},
    {"a return alone saves nothing; nor does one word before a jump to the end, which may become retlw",
     "l1:\n\tincf\t(f@a),c,f\n\treturn\nl2:\n\tincf\t(f@b),c,f\n\treturn\n\tbnz\tl3\n\tmovlw\t5\n\tgoto\tl9\nl3:\n\tmovlw\t5\n"
     "\tgoto\tl9\nl9:\n",
     nullptr, true},
    {"two words before the jump to the end save one; the arms fall together",
     "\tbnz\tl3\n\tincf\t(f@a),c,f\n\tmovlw\t5\n\tgoto\tl9\nl3:\n\tincf\t(f@a),c,f\n\tmovlw\t5\n\tgoto\tl9\nl9:\n",
     "l3:\n\tincf\t(f@a),c,f\n\tmovlw\t5\nl9:\n", true},
    {"an operand naming the location counter stops a tail",
     "\tbra\t$+2\n\tbra\tl2\nl1:\n\tbra\t$+2\nl2:\n\tclrf\t(f@d),c\n", nullptr, false},
    {"a line it does not know leaves the body as it was",
     "\tincf\t(f@c),c,f\n\tbra\tl2\n\tdw\t1\nl1:\n\tincf\t(f@c),c,f\nl2:\n", nullptr, false},
    {"in-line assembly's column-0 lines leave it as it was",
     "\tincf\t(f@c),c,f\n\tbra\tl2\nfoo: nop\nl1:\n\tincf\t(f@c),c,f\nl2:\n", nullptr, false},
    {"skips inside a tail move with it",
     "\tbz\tl1\n\tmovlw\t3\n\tbtfsc\t(f@a),0,c\n\tincf\t(f@b),c,f\n\tmovwf\t(f@c),c\n\tbra\tl2\n"
     "l1:\n\tmovlw\t3\n\tbtfsc\t(f@a),0,c\n\tincf\t(f@b),c,f\n\tmovwf\t(f@c),c\nl2:\n",
     "l1:\n\tmovlw\t3\n\tbtfsc\t(f@a),0,c\n\tincf\t(f@b),c,f\n\tmovwf\t(f@c),c\nl2:\n", false},
};

}  // namespace

TEST(BlockMerge, Cases) {
  for (const merge_case& c : cases)
    EXPECT_EQ(merged(c.body, c.is_return_exit), c.expected ? c.expected : c.body) << c.what;
}

// A kept tail beyond a short jump's reach stays where it is, and so does the copy.
TEST(BlockMerge, BeyondReachStays) {
  std::string nops;
  for (int i = 0; i < 1100; i++) nops += "\tnop\n";
  std::string body = "\tmovlw\t1\n\tincf\t(f@c),c,f\n\tbra\tl2\n" + nops + "l1:\n\tmovlw\t2\n\tincf\t(f@c),c,f\nl2:\n";
  EXPECT_EQ(merged(body, false), body);
  // (the nops follow a label: after the jump alone no path would reach them, and they would go)
  std::string near = "\tmovlw\t1\n\tincf\t(f@c),c,f\n\tbra\tl2\nl0:\n" + nops.substr(0, 900 * 5) +
                     "l1:\n\tmovlw\t2\n\tincf\t(f@c),c,f\nl2:\n";
  EXPECT_EQ(merged(near, false), "\tmovlw\t1\n\tbra\tlm_#\nl0:\n" + nops.substr(0, 900 * 5) +
                                     "l1:\n\tmovlw\t2\nlm_#:\n\tincf\t(f@c),c,f\nl2:\n");
}

// Unless space is preferred no path takes a cycle more: returns alike and jumps alike keep their
// tails where each path would take one more jump; a tail that falls into its place is still kept once.
TEST(BlockMerge, NoPathTakesACycleMore) {
  const char* returns = "l1:\n\tincf\t(f@a),c,f\n\tmovf\t(f@b),c,w\n\treturn\nl2:\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n"
                        "\tmovf\t(f@b),c,w\n\treturn\n";
  EXPECT_EQ(merged(returns, false, false), returns);
  const char* jumps = "\tbz\tl1\n\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\n\tbra\tl9\nl1:\n\tdecf\t(f@d),c,f\n"
                      "\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\n\tbra\tl9\nl8:\n\tclrf\t(f@d),c\nl9:\n";
  EXPECT_EQ(merged(jumps, false, false), jumps);
  EXPECT_EQ(merged(jumps, false, true),   // where space is preferred the jumps alike merge though the falling tail differs
            "\tbz\tl1\n\tbra\tlm_#\nl1:\n\tdecf\t(f@d),c,f\nlm_#:\n\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\n\tbra\tl9\nl8:\n"
            "\tclrf\t(f@d),c\nl9:\n");
  EXPECT_EQ(merged(cases[0].body, false, false), cases[0].expected);
}

// The merges that cost no path a cycle: a body before and after, where space is not preferred.
const merge_case free_cases[] = {
    {"switch cases jumping alike to a join nothing falls into share one copy put before the join",
     "\tbra\tl4\nl1:\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl2:\n\tmovlw\t014h\n\taddwf\t(f@r),c,f\n"
     "\tbra\tl9\nl3:\n\tmovlw\t01Eh\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl4:\n\txorlw\t1\n\tbz\tl1\n\txorlw\t3\n"
     "\tbz\tl2\n\tbra\tl3\nl9:\n\tmovf\t(f@r),c,w\n",
     "\tbra\tl4\nl1:\n\tmovlw\t0Ah\n\tbra\tlm_#\nl2:\n\tmovlw\t014h\n\tbra\tlm_#\nl3:\n\tmovlw\t01Eh\n\tbra\tlm_#\n"
     "l4:\n\txorlw\t1\n\tbz\tl1\n\txorlw\t3\n\tbz\tl2\n\tbra\tl3\nlm_#:\n\taddwf\t(f@r),c,f\nl9:\n\tmovf\t(f@r),c,w\n",
     false},
    {"the copy is as long as the tails most of the jumps share; a shorter tail alike then takes part of it",
     "\tbra\tl4\nl1:\n\tclrf\t(f@d),c\n\tincf\t(f@a),c,f\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl2:\n"
     "\tsetf\t(f@d),c\n\tincf\t(f@a),c,f\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl3:\n\tmovlw\t01Eh\n"
     "\taddwf\t(f@r),c,f\n\tbra\tl9\nl4:\n\tbz\tl1\n\tbn\tl2\n\tbra\tl3\nl9:\n\tmovf\t(f@r),c,w\n",
     "\tbra\tl4\nl1:\n\tclrf\t(f@d),c\n\tbra\tlm_#\nl2:\n\tsetf\t(f@d),c\n\tbra\tlm_#\nl3:\n\tmovlw\t01Eh\n"
     "\tbra\tlm_#\nl4:\n\tbz\tl1\n\tbn\tl2\n\tbra\tl3\nlm_#:\n\tincf\t(f@a),c,f\n\tmovlw\t0Ah\nlm_#:\n"
     "\taddwf\t(f@r),c,f\nl9:\n\tmovf\t(f@r),c,w\n",
     false},
    {"a place something falls into gets no copy before it: the jumps alike keep their tails",
     "\tbz\tl1\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl1:\n\tmovlw\t014h\n\taddwf\t(f@r),c,f\n"
     "\tbra\tl9\nl2:\n\tclrf\t(f@d),c\nl9:\n\tmovf\t(f@r),c,w\n",
     nullptr, false},
    {"nor the body's end, where the jumps become returns",
     "\tbra\tl4\nl1:\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tgoto\tl9\nl2:\n\tmovlw\t014h\n\taddwf\t(f@r),c,f\n"
     "\tgoto\tl9\nl4:\n\tbz\tl1\n\tbra\tl2\nl9:\n",
     nullptr, true},
    {"a whole block alike that only jumps reach goes; its jumps, skipped or not, go to the copy that stays",
     "\tbtfsc\t(f@a),0,c\n\tbra\tl2\n\tbnz\tl3\n\tincf\t(f@b),c,f\n\treturn\nl2:\n\tclrf\t(f@d),c\n"
     "\tmovf\t(f@b),c,w\n\treturn\nl3:\n\tdecf\t(f@a),c,f\n\tbz\tl2\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n"
     "\treturn\n",
     "\tbtfsc\t(f@a),0,c\n\tbra\tlm_#\n\tbnz\tl3\n\tincf\t(f@b),c,f\n\treturn\nl2:\nl3:\n\tdecf\t(f@a),c,f\n"
     "lm_#:\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n",   // the bz to the next line went
     false},
    {"a block alike that a path falls into stays",
     "\tbtfsc\t(f@a),0,c\n\tbra\tl3\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\nl3:\n\tincf\t(f@b),c,f\n"
     "\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n",
     nullptr, false},
    {"so does one whose label is taken as an address",
     "\tmovlw\tlow(l2)\n\tbtfsc\t(f@a),0,c\n\tbra\tl2\n\tincf\t(f@b),c,f\n\treturn\nl2:\n\tclrf\t(f@d),c\n"
     "\tmovf\t(f@b),c,w\n\treturn\nl3:\n\tincf\t(f@a),c,f\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n",
     nullptr, false},
    {"a jump to the body's end, which becomes a return, takes no copy that falls into the end",
     "\tbnz\tl3\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\n\tgoto\tl9\nl3:\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n"
     "\tincf\t(f@b),c,f\nl9:\n",
     nullptr, true},
    {"where the end is no return, it does",
     "\tbnz\tl3\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\n\tgoto\tl9\nl3:\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n"
     "\tincf\t(f@b),c,f\nl9:\n",
     "\tbnz\tl3\n\tbra\tlm_#\nl3:\n\tdecf\t(f@d),c,f\nlm_#:\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\nl9:\n",
     false},
    {"a whole block that only jumps reach goes at the end that becomes a return too: its jumps return alike",
     "\tbnz\tl3\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\n\tgoto\tl9\nl4:\n\tincf\t(f@a),c,f\n"
     "\tincf\t(f@b),c,f\n\tgoto\tl9\nl3:\n\tclrf\t(f@d),c\n\tbz\tl4\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n"
     "\tincf\t(f@b),c,f\nl9:\n",
     "\tbnz\tl3\n\tdecf\t(f@d),c,f\nlm_#:\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\n\tgoto\tl9\nl4:\nl3:\n"
     "\tclrf\t(f@d),c\n\tbz\tlm_#\n\tdecf\t(f@d),c,f\n\tincf\t(f@a),c,f\n\tincf\t(f@b),c,f\nl9:\n",
     true},
    {"but not into the copy that falls into the end after movlw k, which would have returned as retlw k",
     "\tbnz\tl3\n\tmovlw\t5\n\tgoto\tl9\nl4:\n\tincf\t(f@a),c,f\n\tmovlw\t5\n\tgoto\tl9\nl3:\n\tbz\tl4\n"
     "\tincf\t(f@a),c,f\n\tmovlw\t5\nl9:\n",
     nullptr, true},
};

TEST(BlockMerge, FreeCases) {
  for (const merge_case& c : free_cases)
    EXPECT_EQ(merged(c.body, c.is_return_exit, false), c.expected ? c.expected : c.body) << c.what;
}

// A whole block alike goes only where every jump to it reaches the copy that stays: a conditional
// branch well within its reach, a bra within its own.
TEST(BlockMerge, WholeBlockBeyondABranchsReachStays) {
  std::string nops;
  for (int i = 0; i < 120; i++) nops += "\tnop\n";
  std::string body = "\tbz\tl2\n\tincf\t(f@b),c,f\n\treturn\nl2:\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\nl3:\n" +
                     nops + "\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n";
  EXPECT_EQ(merged(body, false, false), body);
  std::string near = "\tbz\tl2\n\tincf\t(f@b),c,f\n\treturn\nl2:\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\nl3:\n" +
                     nops.substr(0, 60 * 5) + "\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n";
  EXPECT_EQ(merged(near, false, false), "\tbz\tlm_#\n\tincf\t(f@b),c,f\n\treturn\nl2:\nl3:\n" + nops.substr(0, 60 * 5) +
                                            "lm_#:\n\tclrf\t(f@d),c\n\tmovf\t(f@b),c,w\n\treturn\n");
}

// A body the tidying does not fully understand (a computed jump, a line of in-line assembly it cannot
// read) is left as it was, tails alike and all.
TEST(BlockMerge, BodiesTheTidyingLeavesStay) {
  const char* const extras[] = {"\tmovwf\tpcl,c\n", "\taddwf\tpcl,f,c\n", "\tpush\n", "foo: nop\n"};
  for (const char* extra : extras) {
    std::string body = std::string("\tmovf\t(_a),c,w\n") + extra +
                       "\tbz\tl1\n\tcall\t_g\n\tmovwf\t(_b),c\n\tincf\t(_c),c,f\n\tbra\tl2\n"
                       "l1:\n\tcall\t_h\n\tmovwf\t(_b),c\n\tincf\t(_c),c,f\nl2:\n\tclrf\t(_d),c\n";
    tidy_setup setup = test_tidy_setup();
    setup.is_w_result = setup.is_flags_exit = false;
    EXPECT_EQ(tidy_text(body, setup), body) << extra;
  }
}

// The tidying runs the merge on an ordinary function, never on an interrupt function's body.
TEST(BlockMerge, NotInInterruptFunctions) {
  const std::string body =
      "\tmovf\t(_a),c,w\n\tbz\tl1\n\tcall\t_g\n\tmovwf\t(_b),c\n\tincf\t(_c),c,f\n\tbra\tl2\n"
      "l1:\n\tcall\t_h\n\tmovwf\t(_b),c\n\tincf\t(_c),c,f\nl2:\n\tclrf\t(_d),c\n";
  for (bool is_interrupt : {false, true}) {
    tidy_setup setup = test_tidy_setup();
    setup.is_w_result = setup.is_flags_exit = is_interrupt;
    std::string result = without_numbers(tidy_text(body, setup));
    if (is_interrupt)
      EXPECT_EQ(result, body) << "an interrupt function's tails stay";
    else
      EXPECT_EQ(result,
                "\tmovf\t(_a),c,w\n\tbz\tl1\n\tcall\t_g\n\tbra\tlm_#\n"
                "l1:\n\tcall\t_h\nlm_#:\n\tmovwf\t(_b),c\n\tincf\t(_c),c,f\nl2:\n\tclrf\t(_d),c\n");
  }
}

// Blocks no path reaches go: a run of the body's own labels that nothing names, after an unconditional
// jump or return no skip guards, and its instructions up to the next label.
TEST(BlockMerge, UnreachedBlocks) {
  struct dead_case {
    const char* what;
    const char* body;
    const char* expected;   // null: the body as it was
  };
  const dead_case cases[] = {
      {"after a return", "\tbz\tl6\n\tincf\t(f@a),c,f\n\treturn\nl5:\n\tbra\tl6\nl6:\n\tclrf\t(f@d),c\n",
       "\tbz\tl6\n\tincf\t(f@a),c,f\n\treturn\nl5:\nl6:\n\tclrf\t(f@d),c\n"},
      {"after a jump, and what the dropped jump alone reached next",
       "\tbra\tl7\nl5:\n\tincf\t(f@a),c,f\n\tbra\tl6\nl7:\n\treturn\nl6:\n\tclrf\t(f@d),c\n\treturn\n",
       "\tbra\tl7\nl5:\nl7:\n\treturn\nl6:\n"},
      {"a label a jump names stays", "\treturn\nl5:\n\tincf\t(f@a),c,f\n\tbnz\tl5\n\treturn\n", nullptr},
      {"so does one named as an address", "\tmovlw\tlow(l5)\n\treturn\nl5:\n\tincf\t(f@a),c,f\n\treturn\n", nullptr},
      {"and a name not made for the body", "\treturn\n_g:\n\tincf\t(f@a),c,f\n\treturn\n", nullptr},
      {"a jump a skip guards falls into the next line too",
       "\tbtfsc\t(f@a),0,c\n\tbra\tl6\nl5:\n\tincf\t(f@a),c,f\nl6:\n\treturn\n", nullptr},
      {"so does a conditional branch", "\tbz\tl6\nl5:\n\tincf\t(f@a),c,f\nl6:\n\treturn\n", nullptr},
      {"the body's first line is its entry", "l5:\n\tincf\t(f@a),c,f\n\treturn\n", nullptr},
      {"a body with an equate is left alone", "x\tequ\t5\n\treturn\nl5:\n\tincf\t(f@a),c,f\n\treturn\n", nullptr},
  };
  for (const dead_case& c : cases)
    EXPECT_EQ(list_pass_text(c.body, [](asm_list* list) { drop_unreached_blocks(list); }),
              c.expected ? c.expected : c.body)
        << c.what;
}

// A shared copy goes before a place only where every short branch whose span it lengthens stays well
// within reach (code the merges only removed could never push a branch out of it).
TEST(BlockMerge, SharedCopyKeepsBranchesInReach) {
  auto body = [](int n_nops) {
    std::string nops;
    for (int i = 0; i < n_nops; i++) nops += "\tnop\n";
    return "\tbz\tl9\n\tbra\tl4\nl1:\n\tmovlw\t0Ah\n\taddwf\t(f@r),c,f\n\tbra\tl9\nl2:\n\tmovlw\t014h\n\taddwf\t(f@r),c,f\n"
           "\tbra\tl9\nl4:\n" + nops + "\tbz\tl1\n\tbra\tl2\nl9:\n\tmovf\t(f@r),c,w\n";
  };
  EXPECT_EQ(merged(body(100), false, false), body(100));
  std::string nops;
  for (int i = 0; i < 60; i++) nops += "\tnop\n";
  EXPECT_EQ(merged(body(60), false, false),
            "\tbz\tl9\n\tbra\tl4\nl1:\n\tmovlw\t0Ah\n\tbra\tlm_#\nl2:\n\tmovlw\t014h\n\tbra\tlm_#\nl4:\n" + nops +
                "\tbz\tl1\n\tbra\tl2\nlm_#:\n\taddwf\t(f@r),c,f\nl9:\n\tmovf\t(f@r),c,w\n");
}

// A jump to a plain return becomes that return, guarded by a skip or not; the block it reached goes
// when nothing else reaches it. A jump to anything else stays.
TEST(BlockMerge, JumpsToReturns) {
  auto pass = [](const std::string& body) {
    return list_pass_text(body, [](asm_list* list) {
      jumps_to_returns(list);
      drop_unreached_blocks(list);
    });
  };
  EXPECT_EQ(pass("\tbtfsc\t(f@a),0,c\n\tbra\tl5\n\tincf\t(f@a),c,f\n\tgoto\tl6\n\tclrf\t(f@a),c\nl5:\n\tretlw\t0Ah\n"
                 "l6:\n\treturn\n"),
            "\tbtfsc\t(f@a),0,c\n\tretlw\t0Ah\n\tincf\t(f@a),c,f\n\treturn\n\tclrf\t(f@a),c\nl5:\n\tretlw\t0Ah\n"
            "l6:\n");
  const char* other = "\tbz\tl5\n\tbra\tl5\nl5:\n\tincf\t(f@a),c,f\n\treturn\n";
  EXPECT_EQ(pass(other), other);
}
