// Bits of known value in the tidying: each case is a body and what remains.
// A bcf or bsf of a bit already so goes; a btfsc or btfss on a known bit goes
// or goes with the line it skips. Only bits of stack bytes, temporaries and
// wreg are followed, never a C global's, a special register's or a volatile
// auto's; labels, calls and stores that may reach a byte forget what was
// known. (The end-to-end kernels run the tidied code in gpsim against host builds.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tidy_support.h"

namespace {

std::string tidied(const std::string& body, bool has_volatile_own) {
  tidy_setup setup = test_tidy_setup();
  setup.has_volatile_own = has_volatile_own;
  return tidy_text(body, setup);
}

struct bits_case {
  const char* what;
  const char* body;
  const char* expected;   // null: the body as it was
};

const bits_case cases[] = {
    {"a bit cleared is not cleared again",
     "\tbcf\t(f@a),3,c\n\tmovf\t(_x),c,w\n\tbcf\t(f@a),3,c\n\tmovwf\t(_y),c\n",
     "\tbcf\t(f@a),3,c\n\tmovf\t(_x),c,w\n\tmovwf\t(_y),c\n"},
    {"a bit setf set is not set again, and a test of it always skips the line after it",
     "\tsetf\t(f@a),c\n\tbsf\t(f@a),0,c\n\tbtfss\t(f@a),0,c\n\tincf\t(f@b),c,f\n\tmovff\tf@a,_x\n",
     "\tsetf\t(f@a),c\n\tmovff\tf@a,_x\n"},
    {"a test that always skips a jump goes with it (the bit written as an expression)",
     "\tclrf\t(f@a),c\n\tbtfsc\t(f@a)&0ffh,(2)&7,c\n\tbra\tl1\n\tincf\t(f@b),c,f\nl1:\n\tmovff\tf@a,_x\n",
     "\tclrf\t(f@a),c\n\tincf\t(f@b),c,f\nl1:\n\tmovff\tf@a,_x\n"},
    {"a test that never skips goes, and its jump is taken always",
     "\tclrf\t(f@a),c\n\tbtfss\t(f@a),2,c\n\tbra\tl1\n\tincf\t(f@b),c,f\nl1:\n\tmovff\tf@a,_x\n",
     "\tclrf\t(f@a),c\nl1:\n\tmovff\tf@a,_x\n"},
    {"wreg's bits: andlw clears the sign, so its sign extension goes",
     "\tmovf\t(_x),c,w\n\tandlw\t07Fh\n\tbtfsc\twreg,7,c\n\tdecf\tfsr0h,f,c\n\tmovwf\t(_y),c\n",
     "\tmovf\t(_x),c,w\n\tandlw\t07Fh\n\tmovwf\t(_y),c\n"},
    {"a byte stored from wreg has wreg's bits, and iorwf sets them",
     "\tmovlw\t80h\n\tmovwf\t(f@a),c\n\tmovlw\t01h\n\tiorwf\t(f@a),c,f\n\tbtfss\t(f@a),0,c\n\tbsf\t(_g),1,c\n"
     "\tbsf\t(f@a),7,c\n\tmovff\tf@a,_x\n",
     "\tmovlw\t80h\n\tmovwf\t(f@a),c\n\tmovlw\t01h\n\tiorwf\t(f@a),c,f\n\tmovff\tf@a,_x\n"},
    {"past a jump a bit test skipped, the bit is known",
     "\tbtfss\t(f@a),1,c\n\tbra\tl1\n\tbsf\t(f@a),1,c\n\tmovff\tf@a,_x\nl1:\n\tmovff\tf@a,_y\n",
     "\tbtfss\t(f@a),1,c\n\tbra\tl1\n\tmovff\tf@a,_x\nl1:\n\tmovff\tf@a,_y\n"},
    {"a C global's bits are never followed", "\tbcf\t(_g),3,c\n\tbcf\t(_g),3,c\n\tbtfsc\t(_g),3,c\n\tincf\t(_h),c,f\n",
     nullptr},
    {"nor a special register's", "\tbcf\tlatb,3,c\n\tbcf\tlatb,3,c\n\tbtfss\tlatb,3,c\n\tincf\t(_h),c,f\n", nullptr},
    {"a label forgets what was known", "\tbcf\t(f@a),3,c\nl1:\n\tbcf\t(f@a),3,c\n\tbra\tl1\n", nullptr},
    {"a store through a pointer forgets the stack's bits",
     "\tbcf\t(f@a),3,c\n\tmovwf\t(indf0),c\n\tbcf\t(f@a),3,c\n\tmovff\tf@a,_x\n", nullptr},
    {"a store by the block symbol forgets an auto's bits",
     "\tbcf\t(f@a),3,c\n\tclrf\t(?_f+1),c\n\tbcf\t(f@a),3,c\n\tmovff\tf@a,_x\n", nullptr},
    {"a call forgets", "\tbcf\t(f@a),3,c\n\tcall\t_g\n\tbcf\t(f@a),3,c\n\tmovff\tf@a,_x\n", nullptr},
    {"a line after a skip is never removed, and what it writes is no longer known",
     "\tbcf\t(f@a),3,c\n\tbtfsc\t(_x),0,c\n\tbcf\t(f@a),3,c\n\tbtfsc\t(_x),1,c\n\tbsf\t(f@a),3,c\n\tbcf\t(f@a),3,c\n"
     "\tmovff\tf@a,_y\n",
     nullptr},
    {"a bit toggled or changed by arithmetic is no longer known",
     "\tbcf\t(f@a),3,c\n\tincf\t(f@a),c,f\n\tbcf\t(f@a),3,c\n\tmovff\tf@a,_y\n", nullptr},
};

}  // namespace

TEST(TidyBits, Cases) {
  for (const bits_case& c : cases) EXPECT_EQ(tidied(c.body, false), c.expected ? c.expected : c.body) << c.what;
}

// A function with a volatile auto or parameter follows no bit of its stack bytes.
TEST(TidyBits, VolatileAutosAreNotFollowed) {
  const std::string body = "\tbcf\t(f@a),3,c\n\tbcf\t(f@a),3,c\n\tmovff\tf@a,_x\n";
  EXPECT_EQ(tidied(body, true), body);
  EXPECT_EQ(tidied(body, false), "\tbcf\t(f@a),3,c\n\tmovff\tf@a,_x\n");
}

TEST(TidyBits, BitNumbers) {
  const struct {
    const char* op;
    int bit;
  } rows[] = {{"0", 0}, {"7", 7}, {"(3)&7", 3}, {"8", -1}, {"(b)&7", -1}, {"(9)&7", -1}, {"3+1", -1}, {"", -1}};
  for (const auto& r : rows) EXPECT_EQ(tb_bit_number(r.op), r.bit) << r.op;
}
