// The tidying of a function's instructions: each case is a body as code
// selection writes it and what must remain. What may go goes only when no
// path still reads it; labels, skips, calls and stores that might reach a
// byte stop what wreg is known to hold. (The end-to-end kernels run the
// tidied code in gpsim against host builds.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tidy_support.h"

namespace {
const char* const own_names[] = {"f@n", "f@a", "f@b", "f@t"};
const uint32_t own_sizes[] = {1, 2, 2, 2};

std::string tidied(const std::string& body, bool with_autos = false, bool has_volatile_own = false) {
  tidy_setup setup = test_tidy_setup();
  if (with_autos) {
    setup.own_names = own_names;
    setup.own_sizes = own_sizes;
    setup.n_own = 4;
    setup.is_w_result = setup.is_flags_exit = false;
  }
  setup.has_volatile_own = has_volatile_own;
  return tidy_text(body, setup);
}

struct tidy_case {
  const char* what;
  const char* body;
  const char* expected;
};

const tidy_case cases[] = {
    {"a reload of what wreg holds goes when the flags already describe it",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tmovf\t(f@a),c,w\n\tbz\tl1\n\tincf\t(f@a),c,f\nl1:\n",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tbz\tl1\n\tincf\t(f@a),c,f\nl1:\n"},
    {"a reload stays when its flags are read and wreg's are not in them",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\n\tmovf\t(f@a),c,w\n\tbz\tl1\n\tincf\t(f@a),c,f\nl1:\n",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tincf\t(f@c),c,f\n\tmovf\t(f@a),c,w\n\tbz\tl1\n\tincf\t(f@a),c,f\nl1:\n"},
    {"a label forgets what wreg holds",
     "\tmovlw\t05h\n\tmovwf\t(f@a),c\nl2:\n\tmovlw\t05h\n\tmovwf\t(f@b),c\n\tgoto\tl2\n",
     "\tmovlw\t05h\n\tmovwf\t(f@a),c\nl2:\n\tmovlw\t05h\n\tmovwf\t(f@b),c\n\tbra\tl2\n"},
    {"a constant already in wreg is not loaded again",
     "\tmovlw\t05h\n\tmovwf\t(f@a),c\n\tmovlw\t05h\n\tmovwf\t(f@a+1),c\n",
     "\tmovlw\t05h\n\tmovwf\t(f@a),c\n\tmovwf\t(f@a+1),c\n"},
    {"a call leaves wreg unknown",
     "\tmovlw\t01h\n\tcall\t_g\n\tmovlw\t01h\n\tcall\t_g\n",
     "\tmovlw\t01h\n\tcall\t_g\n\tmovlw\t01h\n\tcall\t_g\n"},
    {"a store through a pointer may change the byte wreg copied",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(indf0),c\n\tmovf\t(f@b),c,w\n\tmovwf\t(postinc0),c\n\tmovf\t(f@b),c,w\n\tmovwf\t(f@c),c\n",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(indf0),c\n\tmovf\t(f@b),c,w\n\tmovwf\t(postinc0),c\n\tmovf\t(f@b),c,w\n\tmovwf\t(f@c),c\n"},
    {"a skipped instruction is never taken out, and a skip stops what wreg holds",
     "\tmovf\t(f@a),c,w\n\tbtfsc\t(f@c),0,c\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@d),c\n",
     "\tmovf\t(f@a),c,w\n\tbtfsc\t(f@c),0,c\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@d),c\n"},
    {"a temporary no path reads is not written, and a copy through it is stored from wreg",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\tmovff\t??_f+2,f@b\n",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n"},
    {"a product moved through temporaries into its target is copied once",
     "\tmulwf\t(f@b),c\n\tmovff\tprodl,??_f+2\n\tmovff\tprodh,??_f+3\n\tmovff\t??_f+2,_w\n\tmovff\t??_f+3,_w+1\n",
     "\tmulwf\t(f@b),c\n\tmovff\tprodl,_w\n\tmovff\tprodh,_w+1\n"},
    {"a temporary read again later keeps its copy",
     "\tmovff\t_v,??_f+2\n\tmovff\t??_f+2,_w\n\tmovf\t(??_f+2),c,w\n\tmovwf\t_y\n",
     "\tmovff\t_v,??_f+2\n\tmovff\t??_f+2,_w\n\tmovf\t(??_f+2),c,w\n\tmovwf\t_y\n"},
    {"a product's bytes copied into temporaries are read where they lie, and the copies go",
     "\tmulwf\t(f@b),c\n\tmovff\tprodl,??_f+2\n\tmovff\tprodh,??_f+3\n\tmovf\t(??_f+2),c,w\n"
     "\taddwf\t(f@t),c,f\n\tmovf\t(??_f+3),c,w\n\taddwfc\t(f@t+1),c,f\n",
     "\tmulwf\t(f@b),c\n\tmovf\tprodl,w,c\n\taddwf\t(f@t),c,f\n\tmovf\tprodh,w,c\n\taddwfc\t(f@t+1),c,f\n"},
    {"not after another product, a store into the temporary or a label",
     "\tmovff\tprodl,??_f+2\n\tmullw\t03h\n\tmovf\t(??_f+2),c,w\n\tmovwf\t(f@t),c\n"
     "\tmovff\tprodh,??_f+3\n\tincf\t(??_f+3),c,f\n\tmovf\t(??_f+3),c,w\n\tmovwf\t(f@t),c\n"
     "\tmovff\tprodl,??_f+4\nl1:\n\tmovf\t(??_f+4),c,w\n\tmovwf\t(f@t),c\n\tbra\tl1\n",
     "\tmovff\tprodl,??_f+2\n\tmullw\t03h\n\tmovf\t(??_f+2),c,w\n\tmovwf\t(f@t),c\n"
     "\tmovff\tprodh,??_f+3\n\tincf\t(??_f+3),c,f\n\tmovf\t(??_f+3),c,w\n\tmovwf\t(f@t),c\n"
     "\tmovff\tprodl,??_f+4\nl1:\n\tmovf\t(??_f+4),c,w\n\tmovwf\t(f@t),c\n\tbra\tl1\n"},
    {"a copy between that reads the target keeps both copies",
     "\tmovff\tprodl,??_f+2\n\tmovff\t_w,??_f+3\n\tmovff\t??_f+2,_w\n\tmovff\t??_f+3,_v\n",
     "\tmovff\tprodl,??_f+2\n\tmovff\t_w,??_f+3\n\tmovff\t??_f+2,_w\n\tmovff\t??_f+3,_v\n"},
    {"a byte loaded into wreg and stored through a temporary elsewhere is one copy when wreg is dead",
     "\tmovf\tprodl,w\n\tmovwf\t(??_f+2),c\n\tmovff\t??_f+2,_c\n\tmovf\t(f@b),c,w\n\tmovwf\t(f@t),c\n",
     "\tmovff\tprodl,_c\n\tmovf\t(f@b),c,w\n\tmovwf\t(f@t),c\n"},
    {"a cleared or set temporary copied on is a clrf or setf of the target, and its own store goes",
     "\tclrf\t(??_f+2),c\n\tmovff\t??_f+2,?_g\n\tsetf\t(??_f+3),c\n\tmovff\t??_f+3,?_g+1\n\tcall\t_g\n",
     "\tclrf\t?_g,c\n\tsetf\t?_g+1,c\n\tcall\t_g\n"},
    {"not a clrf where Z is read after the copy and may be clear",
     "\tclrf\t(??_f+2),c\n\tincf\t(f@a),c,f\n\tmovff\t??_f+2,?_g\n\tbz\tl1\n\tcall\t_g\nl1:\n",
     "\tclrf\t(??_f+2),c\n\tincf\t(f@a),c,f\n\tmovff\t??_f+2,?_g\n\tbz\tl1\n\tcall\t_g\nl1:\n"},
    {"a branch to a branch on the same condition, or to a jump, goes to its target; not after a skip",
     "\tbnz\tl1\n\tincf\t(f@a),c,f\nl1:\n\tbnz\tl2\n\tincf\t(f@b),c,f\nl2:\n\tbz\tl3\n\tbtfsc\t(f@n),0,c\n"
     "\tbra\tl3\n\treturn\nl3:\n\tbra\tl1\n",
     "\tbnz\tl2\n\tincf\t(f@a),c,f\nl1:\n\tbnz\tl2\n\tincf\t(f@b),c,f\nl2:\n\tbz\tl1\n\tbtfsc\t(f@n),0,c\n"
     "\tbra\tl3\n\treturn\nl3:\n\tbra\tl1\n"},
    {"a byte known to hold a constant is loaded as a literal, and its clearing goes",
     "\tclrf\t(??_f+3),c\n\tmovf\t(f@a),c,w\n\taddwf\t(_p),c,w\n\tmovwf\t(f@b),c\n\tmovf\t(??_f+3),c,w\n"
     "\taddwfc\t(_p+1),c,w\n\tmovwf\t(f@b+1),c\n",
     "\tmovf\t(f@a),c,w\n\taddwf\t(_p),c,w\n\tmovwf\t(f@b),c\n\tmovlw\t0\n"
     "\taddwfc\t(_p+1),c,w\n\tmovwf\t(f@b+1),c\n"},
    {"a temporary copied onto itself goes",
     "\tmovff\t??_f+2,??_f+2\n\tmovf\t(??_f+2),c,w\n",
     "\tmovf\t(??_f+2),c,w\n"},
    {"a temporary read after a label is kept",
     "\tmovwf\t(??_f+2),c\n\tbnz\tl3\n\treturn\nl3:\n\tmovf\t(??_f+2),c,w\n",
     "\tmovwf\t(??_f+2),c\n\tbnz\tl3\n\treturn\nl3:\n\tmovf\t(??_f+2),c,w\n"},
    {"a jump to the next label goes, unless a skip guards it",
     "\tgoto\tl1\nl1:\n\tbtfss\t(f@a),0,c\n\tgoto\tl2\nl2:\n\tmovf\t(f@a),c,w\n",
     "l1:\n\tbtfss\t(f@a),0,c\n\tbra\tl2\nl2:\n\tmovf\t(f@a),c,w\n"},
    {"subtracting a loaded 1 is a decrement when wreg is not read afterwards",
     "l2:\n\tmovlw\t01h\n\tsubwf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\tbnz\tl2\n",
     "l2:\n\tdecf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\tbnz\tl2\n"},
    {"but not when wreg's 1 is read",
     "\tmovlw\t01h\n\tsubwf\t(f@n),c,f\n\tmovwf\t(f@m),c\n",
     "\tmovlw\t01h\n\tsubwf\t(f@n),c,f\n\tmovwf\t(f@m),c\n"},
    {"a copy worked on in a temporary and stored back is worked on in place",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\tbcf\tstatus,0\n\trlcf\t(??_f+2),c,f\n\tmovf\t(??_f+2),c,w\n"
     "\txorlw\t07h\n\tmovwf\t(f@a),c\n",
     "\tbcf\tstatus,0\n\trlcf\t(f@a),c,f\n\tmovf\t(f@a),c,w\n\txorlw\t07h\n\tmovwf\t(f@a),c\n"},
    {"not when the byte is read on the way",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\trlcf\t(??_f+2),c,f\n\tmovlw\t03h\n\taddwf\t(f@a),c,w\n"
     "\taddwf\t(??_f+2),c,w\n\tmovwf\t(f@a),c\n",
     "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\trlcf\t(??_f+2),c,f\n\tmovlw\t03h\n\taddwf\t(f@a),c,w\n"
     "\taddwf\t(??_f+2),c,w\n\tmovwf\t(f@a),c\n"},
    {"a store into another byte keeps what wreg copied; a store into the copied byte does not",
     "\tmovf\t(f@a),c,w\n\tclrf\t(??_f+3),c\n\tincf\t(_g),c,f\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@b),c\n"
     "\tincf\t(f@a),c,f\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@c),c\n\tincf\t(??_f+3),c,f\n",
     "\tmovf\t(f@a),c,w\n\tclrf\t(??_f+3),c\n\tincf\t(_g),c,f\n\tmovwf\t(f@b),c\n"
     "\tincf\t(f@a),c,f\n\tmovf\t(f@a),c,w\n\tmovwf\t(f@c),c\n\tincf\t(??_f+3),c,f\n"},
    {"counting down past zero branches on the carry when wreg and Z are not read afterwards",
     "l2:\n\tdecf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\txorlw\t0FFh\n\tbnz\tl2\n\tmovlw\t05h\n\taddlw\t01h\n",
     "l2:\n\tdecf\t(f@n),c,f\n\tbc\tl2\n\tmovlw\t05h\n\taddlw\t01h\n"},
    {"not when the branch leaves wreg to be read",
     "l2:\n\tdecf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\txorlw\t0FFh\n\tbnz\tl2\n\tmovwf\t(f@m),c\n",
     "l2:\n\tdecf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\txorlw\t0FFh\n\tbnz\tl2\n\tmovwf\t(f@m),c\n"},
    {"a loop test on a counter just cleared is decided; what follows the jump is never reached",
     "\tclrf\t(f@i),c\n\tmovlw\t08h\n\tsubwf\t(f@i),c,w\n\tbnc\tl5\n\tgoto\tl2\nl5:\n\tmovlw\t01h\n"
     "\taddlw\t02h\nl2:\n\tincf\t(f@i),c,f\n",
     "\tclrf\t(f@i),c\nl5:\n\tmovlw\t01h\n\taddlw\t02h\nl2:\n\tincf\t(f@i),c,f\n"},
    {"exclusive or with a cleared temporary changes nothing",
     "\tclrf\t(??_f+3),c\n\tmovf\t(??_f+3),c,w\n\txorwf\t(f@c),c,f\n\tmovf\t(f@d),c,w\n\txorwf\t(f@c+1),c,f\n",
     "\tmovf\t(f@d),c,w\n\txorwf\t(f@c+1),c,f\n"},
    {"an operation into wreg stored back into its operand is done in place when wreg is not read",
     "\tmovlw\t021h\n\txorwf\t(f@c),c,w\n\tmovwf\t(f@c),c\n\tmovlw\t010h\n\taddlw\t01h\n",
     "\tmovlw\t021h\n\txorwf\t(f@c),c,f\n\tmovlw\t010h\n\taddlw\t01h\n"},
    {"a byte named with its offsets summed is the same byte",
     "\tmovf\t(((f@a+1)&4095)+1),c,w\n\tmovwf\t(f@b),c\n\tmovf\t(f@a+2),c,w\n\tbz\tl1\n\tclrf\t(f@b),c\nl1:\n",
     "\tmovf\t(((f@a+1)&4095)+1),c,w\n\tmovwf\t(f@b),c\n\tbz\tl1\n\tclrf\t(f@b),c\nl1:\n"},
    {"a cleared carry before the first addition with carry is an addition",
     "\tbcf\tstatus,0,c\n\tmovlw\t01h\n\taddwfc\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tmovlw\t0\n\taddwfc\t(f@a+1),c,w\n"
     "\tmovwf\t(f@b+1),c\n\tbcf\tstatus,0,c\n\tmovf\t(postinc0),c,w\n\taddwfc\t(postinc1),c,w\n",
     "\tmovlw\t01h\n\taddwf\t(f@a),c,w\n\tmovwf\t(f@b),c\n\tmovlw\t0\n\taddwfc\t(f@a+1),c,w\n"
     "\tmovwf\t(f@b+1),c\n\tbcf\tstatus,0,c\n\tmovf\t(postinc0),c,w\n\taddwfc\t(postinc1),c,w\n"},
    {"a bank already selected on every path to a label is not selected again; a call forgets it",
     "\tmovlb\t2\n\tclrf\t(_x)&0ffh\nl1:\n\tmovlb\t2\n\tincf\t(_x)&0ffh,f\n\tbnz\tl1\n\tcall\t_g\n"
     "\tmovlb\t2\n\tclrf\t(_x)&0ffh\n",
     "\tmovlb\t2\n\tclrf\t(_x)&0ffh\nl1:\n\tincf\t(_x)&0ffh,f\n\tbnz\tl1\n\tcall\t_g\n"
     "\tmovlb\t2\n\tclrf\t(_x)&0ffh\n"},
    {"a label reached with another bank selects its bank",
     "\tmovlb\t1\n\tbz\tl1\n\tmovlb\t2\nl1:\n\tmovlb\t2\n\tclrf\t(_x)&0ffh\n",
     "\tmovlb\t1\n\tbz\tl1\n\tmovlb\t2\nl1:\n\tmovlb\t2\n\tclrf\t(_x)&0ffh\n"},
    {"a byte an operation just wrote is not read back for its flags",
     "l1:\n\tdecf\t(f@n),c,f\n\tmovf\t(f@n),c,w\n\tbnz\tl1\n\tmovlw\t01h\n",
     "l1:\n\tdecf\t(f@n),c,f\n\tbnz\tl1\n\tmovlw\t01h\n"},
    {"zero and all-ones bytes stored through a file-select pair are cleared and set, their loads gone",
     "\tmovlw\t0\n\tmovwf\t(postinc0),c\n\tmovlw\t012h\n\tmovwf\t(postinc0),c\n\tmovlw\t0ffh\n"
     "\tmovwf\t(postinc0),c\n\tmovlw\t0\n\tmovwf\t(postinc0),c\n\tmovwf\t(postinc0),c\n\tmovlw\t01h\n"
     "\tmovf\t(??_f+2),c,f\n",
     "\tclrf\t(postinc0),c\n\tmovlw\t012h\n\tmovwf\t(postinc0),c\n\tsetf\t(postinc0),c\n"
     "\tclrf\t(postinc0),c\n\tclrf\t(postinc0),c\n\tmovlw\t01h\n\tmovf\t(??_f+2),c,f\n"},
    {"a zero store stays movwf where Z is read after it, and a plain byte keeps its store",
     "\tmovlw\t0\n\tmovwf\t(postinc0),c\n\tbz\tl1\n\tmovwf\t_x\nl1:\n\tmovlw\t01h\n",
     "\tmovlw\t0\n\tmovwf\t(postinc0),c\n\tbz\tl1\n\tmovwf\t_x\nl1:\n\tmovlw\t01h\n"},
    {"an unknown line leaves the whole body as it was",
     "\tmovlw\t01h\n\tmovlw\t01h\n\tdw\t1234h\n",
     "\tmovlw\t01h\n\tmovlw\t01h\n\tdw\t1234h\n"},
    {"a computed jump leaves the whole body as it was",
     "\tmovlw\t01h\n\tmovlw\t01h\n\taddwf\tpcl,f,c\n",
     "\tmovlw\t01h\n\tmovlw\t01h\n\taddwf\tpcl,f,c\n"},
    {"a held pair stepped after its target was reached steps as it reaches it, across other pairs' steps",
     "l1:\n\tmovff\tindf1,indf2\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n\tinfsnz\t(f@a),c,f\n"
     "\tincf\t(f@a+1),c,f\n\tinfsnz\t(fsr2l),c,f\n\tincf\t(fsr2l+1),c,f\n\tbcf\tstatus,0,c\n"
     "\taddwfc\t(indf1),c,f\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n\tbra\tl1\n",
     "l1:\n\tmovff\tpostinc1,postinc2\n\tinfsnz\t(f@a),c,f\n\tincf\t(f@a+1),c,f\n\tbcf\tstatus,0,c\n"
     "\taddwfc\t(postinc1),c,f\n\tbra\tl1\n"},
    {"a held 1-byte pointer's step takes postinc where its flags are read nowhere; a carry read after it keeps it",
     "\tmovff\tindf2,indf1\n\tincf\t(fsr2l),c,f\n\tincf\t(fsr1l),c,f\n\tmovf\t(indf0),c,w\n\tincf\tfsr0l,f,c\n"
     "\tmovlw\t0\n\taddwfc\tfsr0h,f,c\n\tmovwf\t(indf0),c\n",
     "\tmovff\tpostinc2,postinc1\n\tmovf\t(indf0),c,w\n\tincf\tfsr0l,f,c\n"
     "\tmovlw\t0\n\taddwfc\tfsr0h,f,c\n\tmovwf\t(indf0),c\n"},
    {"a pair's high byte cleared before the pair is loaded whole goes; before a call or another use it stays",
     "\tclrf\tfsr2l+1,c\n\tmovlw\t01h\n\tlfsr\t2,f@a\n\tclrf\tfsr1h,c\n\tmovff\tf@b,fsr1l\n\tlfsr\t1,f@a\n"
     "\tclrf\tfsr0l+1,c\n\tcall\t_g\n\tlfsr\t0,f@a\nl1:\n\tmovwf\t(indf2),c\n",
     "\tmovlw\t01h\n\tlfsr\t2,f@a\n\tclrf\tfsr1h,c\n\tmovff\tf@b,fsr1l\n\tlfsr\t1,f@a\n"
     "\tclrf\tfsr0l+1,c\n\tcall\t_g\n\tlfsr\t0,f@a\nl1:\n\tmovwf\t(indf2),c\n"},
    {"a step stays where the pair is read or named between, after a label, for addwf, a skipped access "
     "or one reaching the pair twice",
     "\tmovf\t(indf1),c,w\n\tmovff\tfsr1l,_x\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tmovf\t(indf1),c,w\nl1:\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\taddwf\t(indf1),c,f\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tbtfsc\t_x,0,c\n\tclrf\t(indf1),c\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tmovff\tindf1,plusw1\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n\tbra\tl1\n",
     "\tmovf\t(indf1),c,w\n\tmovff\tfsr1l,_x\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tmovf\t(indf1),c,w\nl1:\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\taddwf\t(indf1),c,f\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tbtfsc\t_x,0,c\n\tclrf\t(indf1),c\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n"
     "\tmovff\tindf1,plusw1\n\tinfsnz\t(fsr1l),c,f\n\tincf\t(fsr1l+1),c,f\n\tbra\tl1\n"},
};
}  // namespace

TEST(CodeTidy, Cases) {
  for (const tidy_case& c : cases) EXPECT_EQ(tidied(c.body), c.expected) << c.what;
}

// A bit given as an expression is kept as written when the tidying moves the instruction onto an auto
// (it was read as bit 0), and a carry set that way is not taken for bit 0 of the flags.
TEST(CodeTidy, BitExpressionsKeepTheirText) {
  std::string out = tidied("\tmovf\t(f@n),c,w\n\tmovwf\t(??_f+2),c\n\tbsf\t(??_f+2),(7)&7,c\n"
                           "\tmovf\t(??_f+2),c,w\n\tmovwf\t(f@n),c\n");
  EXPECT_NE(out.find("(7)&7"), std::string::npos) << out;
  EXPECT_EQ(out.find(",0,c"), std::string::npos) << out;
  out = tidied("\tbsf\tstatus,(0)&7,c\n\taddwfc\t(f@a),c,w\n\tmovwf\t(f@b),c\n");
  EXPECT_NE(out.find("addwfc"), std::string::npos) << out;
}

// Stores into the function's own autos that no path reads go, but not one a later trip round a loop
// reads (an iterative Fibonacci step: a, b = b, a + b).
TEST(CodeTidy, OwnAutosDeadStores) {
  const char* body =
      "\tgoto\tl2\nl3:\n\tbcf\tstatus,0,c\n\tmovf\t(f@b),c,w\n\taddwfc\t(f@a),c,w\n\tmovwf\t(f@t),c\n"
      "\tmovf\t(f@b+1),c,w\n\taddwfc\t(f@a+1),c,w\n\tmovwf\t(f@t+1),c\n\tmovff\tf@b,f@a\n"
      "\tmovff\tf@b+1,f@a+1\n\tmovff\tf@t,f@b\n\tmovff\tf@t+1,f@b+1\nl2:\n\tdecf\t(f@n),c,f\n\tbc\tl3\n"
      "\tmovff\tf@a,?_f\n\tmovff\tf@a+1,?_f+1\n";
  EXPECT_EQ(tidied(body, true),
            "\tbra\tl2\nl3:\n\tmovf\t(f@b),c,w\n\taddwf\t(f@a),c,w\n\tmovwf\t(f@t),c\n"
            "\tmovf\t(f@b+1),c,w\n\taddwfc\t(f@a+1),c,w\n\tmovff\tf@b,f@a\n"
            "\tmovff\tf@b+1,f@a+1\n\tmovff\tf@t,f@b\n\tmovwf\t(f@b+1),c\nl2:\n\tdecf\t(f@n),c,f\n\tbc\tl3\n"
            "\tmovff\tf@a,?_f\n\tmovff\tf@a+1,?_f+1\n");
}

// A copy of a byte onto itself goes: a temporary's, and a parameter's onto the same byte of the
// parameter block (a first parameter returned as the result it lies under). The parameter under the
// result is read at the exit, so the store into it stays; a store into one beside it that nothing
// reads goes.
TEST(CodeTidy, CopiesOntoThemselves) {
  const char* const names[] = {"f@b"};
  const uint32_t sizes[] = {2};
  const char* const params[] = {"f@a", "f@b"};
  const uint32_t offsets[] = {0, 2};
  const uint32_t param_sizes[] = {2, 2};
  tidy_setup setup = test_tidy_setup();
  setup.is_w_result = setup.is_flags_exit = false;
  setup.own_names = names;
  setup.own_sizes = sizes;
  setup.n_own = 1;
  setup.param_block = "?_f";
  setup.param_names = params;
  setup.param_offsets = offsets;
  setup.param_sizes = param_sizes;
  setup.n_params = 2;
  const char* body =
      "\tmovlw\t080h\n\txorwf\t(f@a+1),c,f\n\tincf\t(f@b),c,f\n\tclrf\t(f@b+1),c\n\tmovff\t??_f+2,??_f+2\n"
      "\tmovff\tf@a,?_f\n\tmovff\tf@a+1,?_f+1\n\tmovff\tf@b,?_f+1\n";
  EXPECT_EQ(tidy_text(body, setup), "\tmovlw\t080h\n\txorwf\t(f@a+1),c,f\n\tincf\t(f@b),c,f\n\tmovff\tf@b,?_f+1\n");
}

// A callee's result copied through temporaries into the function's own parameter (the float
// routines' result built in their first argument's bytes) is copied once: the compiled stack never
// lays a callee's block over its caller's own. A block of a function the body does not call may be
// any byte, so its copy keeps its temporaries.
TEST(CodeTidy, CalleeResultCopiedOnce) {
  const char* const params[] = {"f@a"};
  const uint32_t offsets[] = {0};
  const uint32_t param_sizes[] = {3};
  tidy_setup setup = test_tidy_setup();
  setup.is_w_result = setup.is_flags_exit = false;
  setup.param_block = "?_f";
  setup.param_names = params;
  setup.param_offsets = offsets;
  setup.param_sizes = param_sizes;
  setup.n_params = 1;
  auto body = [](const char* block) {
    return std::string("\tcall\t_g\n\tmovff\t(") + block + ")+1,??_f+2\n\tmovff\t(" + block +
           ")+2,??_f+3\n\tmovff\t(" + block + ")+3,??_f+4\n\tmovff\t??_f+2,(f@a)\n\tmovff\t??_f+3,(f@a)+1\n"
           "\tmovff\t??_f+4,(f@a)+2\n";
  };
  EXPECT_EQ(tidy_text(body("?_g"), setup),
            "\tcall\t_g\n\tmovff\t(?_g)+1,(f@a)\n\tmovff\t(?_g)+2,(f@a)+1\n\tmovff\t(?_g)+3,(f@a)+2\n");
  EXPECT_EQ(tidy_text(body("?_h"), setup), body("?_h"));
  setup.param_block = "?_g";   // a body calling itself: its own block is no callee's
  EXPECT_EQ(tidy_text(body("?_g"), setup), body("?_g"));
}

// Jumps made short (relax_branches): within reach of a branch, the skip and goto of a compare chain
// become one conditional branch, a goto a bra; a jump to the body's end takes the exit's return.
namespace {
std::string relaxed(const std::string& body, bool is_return_exit) {
  return list_pass_text(body, [&](asm_list* list) { relax_branches(list->recs, list->n, is_return_exit); });
}

std::string nops(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "\tnop\n";
  return s;
}
}  // namespace

TEST(CodeRelax, Cases) {
  struct relax_case {
    const char* what;
    std::string body, expected;
    bool is_return_exit;
  } cases[] = {
      {"a compare chain within reach branches on Z; a goto within reach is a bra",
       "l1:\n\txorlw\t5 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\tbtfss\tstatus,0,c\n\tgoto\tl1\n\tgoto\tl1\n",
       "l1:\n\txorlw\t5 ^ 0\n\tbz\tl1\n\tbnc\tl1\n\tbra\tl1\n", false},
      {"a skip before the skip keeps the goto guarded (a bra still)",
       "l1:\n\tbtfsc\t(f@a),0,c\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n",
       "l1:\n\tbtfsc\t(f@a),0,c\n\tbtfsc\tstatus,2,c\n\tbra\tl1\n", false},
      {"beyond a branch's reach the goto stays; a label outside the body too",
       "l1:\n" + nops(130) + "\tbtfsc\tstatus,2,c\n\tgoto\tl1\n" + nops(1000) + "\tgoto\tl1\n\tgoto\tstart\n",
       "l1:\n" + nops(130) + "\tbtfsc\tstatus,2,c\n\tbra\tl1\n" + nops(1000) + "\tgoto\tl1\n\tgoto\tstart\n",
       false},
      {"a jump to the end takes the plain return of the exit; a constant before it is retlw",
       "\tbnz\tl2\n\tmovlw\t03h\n\tgoto\tl9\nl2:\n\tbtfsc\tstatus,0,c\n\tgoto\tl9\n"
       "\tbtfsc\tstatus,2,c\n\tmovlw\t04h\n\tgoto\tl9\n\tmovlw\t05h\nl9:\n",
       "\tbnz\tl2\n\tretlw\t03h\nl2:\n\tbtfsc\tstatus,0,c\n\treturn\n"
       "\tbtfsc\tstatus,2,c\n\tmovlw\t04h\n\treturn\n\tmovlw\t05h\nl9:\n",
       true},
      {"a bra to the end takes it too (one the tidying or the tail merges wrote)",
       "\tbnz\tl2\n\tmovlw\t03h\n\tbra\tl9\nl2:\n\tbtfsc\tstatus,0,c\n\tbra\tl9\n\tincf\t(f@a),c,f\nl9:\n",
       "\tbnz\tl2\n\tretlw\t03h\nl2:\n\tbtfsc\tstatus,0,c\n\treturn\n\tincf\t(f@a),c,f\nl9:\n", true},
      {"without a plain return at the exit the jump to the end stays a jump",
       "\tmovlw\t03h\n\tgoto\tl9\nl9:\n", "\tmovlw\t03h\n\tbra\tl9\nl9:\n", false},
      {"a line of unknown size leaves the body as it was",
       "l1:\n\tgoto\tl1\n\tpsect\tother\n", "l1:\n\tgoto\tl1\n\tpsect\tother\n", false},
  };
  for (const relax_case& c : cases) EXPECT_EQ(relaxed(c.body, c.is_return_exit), c.expected) << c.what;
}

// The instructions of the instruction table whose effects the tidying does not follow (the return stack,
// program memory's write latches, the processor's state, the digit carry, nop2) leave the whole body as it
// was; those it follows let it drop a repeated load around them.
TEST(CodeTidy, InstructionsItDoesNotFollowLeaveTheBody) {
  const char* const opaque[] = {"push", "pop", "clrwdt", "sleep", "reset", "daw", "nop2",
                                "tblwt*", "tblwt*+", "tblwt*-", "tblwt+*"};
  for (const char* m : opaque) {
    std::string body = std::string("\tmovlw\t01h\n\t") + m + "\n\tmovlw\t01h\n\tmovwf\t_x\n";
    EXPECT_EQ(tidied(body), body) << m;
  }
  const char* const followed[] = {"nop", "tblrd*", "tblrd*+", "tblrd*-", "tblrd+*"};
  for (const char* m : followed)
    EXPECT_EQ(tidied(std::string("\tmovlw\t01h\n\t") + m + "\n\tmovlw\t01h\n\tmovwf\t_x\n"),
              std::string("\tmovlw\t01h\n\t") + m + "\n\tmovwf\t_x\n")
        << m;
}

// An operand naming the location counter (in-line assembly's "bra $+2": a jump to the next line, which
// the tidying would take for the end of a path) leaves the body as it was; a $ inside a name does not.
TEST(CodeTidy, LocationCounterLeavesTheBody) {
  const char* const counters[] = {"$+2", "$", "($-2)"};
  for (const char* c : counters) {
    std::string body = std::string("\tmovlw\t01h\n\tbra\t") + c + "\n\tincf\t(f@a),c,f\n\tmovlw\t01h\n\tmovwf\t_x\n";
    EXPECT_EQ(tidied(body), body) << c;
  }
  EXPECT_EQ(tidied("\tmovlw\t01h\n\tmovwf\t(f@t$1058),c\n\tmovlw\t01h\n\tmovwf\t_x\n"),
            "\tmovlw\t01h\n\tmovwf\t(f@t$1058),c\n\tmovwf\t_x\n");
}

// Names longer than the tidying's operand keys: two that begin alike are never taken for one byte
// (the second load stays); the body is left as it was.
TEST(CodeTidy, LongNamesLeaveTheBody) {
  std::string stem(100, 'v');
  std::string body = "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(_x),c\n\tmovf\t(f@" + stem + "b),w,c\n\tmovwf\t(_y),c\n";
  EXPECT_EQ(tidied(body), body);
  std::string shorter = "\tmovf\t(f@a),w,c\n\tmovwf\t(_x),c\n\tmovf\t(f@a),w,c\n\tmovwf\t(_y),c\n";
  EXPECT_EQ(tidied(shorter), "\tmovf\t(f@a),w,c\n\tmovwf\t(_x),c\n\tmovwf\t(_y),c\n");
}

// A function with a volatile auto or parameter keeps every access as written: the second read of the
// volatile byte (an interrupt may change it through a pointer between the two) and a store nothing
// reads stay; only the jumps are made short.
TEST(CodeTidy, VolatileOwnObjectsKeepEveryAccess) {
  const std::string body = "\tmovf\t(f@a),c,w\n\tmovwf\t(f@t),c\n\tmovf\t(f@a),c,w\n\taddwf\t(f@t),c,f\n"
                           "\tclrf\t(f@b),c\n\tclrf\t(f@b),c\n\tgoto\tl1\nl1:\n";
  EXPECT_EQ(tidied(body, true, true), "\tmovf\t(f@a),c,w\n\tmovwf\t(f@t),c\n\tmovf\t(f@a),c,w\n\taddwf\t(f@t),c,f\n"
                                      "\tclrf\t(f@b),c\n\tclrf\t(f@b),c\n\tbra\tl1\nl1:\n");
  // Without the volatile object the second read goes.
  std::string plain = tidied(body, true);
  EXPECT_EQ(plain.find("\tmovf\t(f@a),c,w\n\tmovwf\t(f@t),c\n\tmovf"), std::string::npos) << plain;
}

// In such a function a movlw of the constant wreg already holds still goes (it reaches no memory); what
// wreg holds is forgotten wherever it may change or another path joins.
TEST(CodeTidy, VolatileOwnObjectsDropKnownLoads) {
  struct load_case {
    const char* what;
    const char* between;   // the lines between movlw 0 / movwf (f@b),c and a second movlw 0
    bool goes;
  };
  const load_case cases[] = {
      {"a store of wreg and a volatile byte cleared", "\tclrf\t(f@a),c\n", true},
      {"an operation into the file", "\taddwf\t(f@a),c,f\n", true},
      {"a skip that guards something else", "\tbtfsc\t(f@a),0,c\n\tincf\t(f@a),c,f\n", true},
      {"a branch's fall-through", "\tbz\tl2\n", true},
      {"a label", "l2:\n", false},
      {"a call", "\tcall\t_g\n", false},
      {"a load into wreg", "\tmovf\t(f@a),c,w\n", false},
      {"an operation into wreg", "\taddwf\t(f@a),c,w\n", false},
      {"a destination not written out", "\tincf\t(f@a)\n", false},
      {"another constant", "\tmovlw\t1\n", false},
      {"a store into wreg by name", "\tmovff\t(f@a),wreg\n", false},
      {"a store through a file-select pair", "\tclrf\tpostinc0,c\n", false},
      {"a register cleared by its address", "\tclrf\t0FE8h,c\n", false},
      {"a copy into a register by its address", "\tmovff\t(f@a),(0FE8h)\n", false},
      {"a skipped movlw", "\tbtfsc\t(f@a),0,c\n\tmovlw\t1\n", false},
  };
  for (const load_case& c : cases) {
    std::string body = std::string("\tmovlw\t0\n\tmovwf\t(f@b),c\n") + c.between + "\tmovlw\t0\n\tmovwf\t(f@b+1),c\nl1:\n";
    std::string expected = std::string("\tmovlw\t0\n\tmovwf\t(f@b),c\n") + c.between +
                           (c.goes ? "" : "\tmovlw\t0\n") + "\tmovwf\t(f@b+1),c\nl1:\n";
    EXPECT_EQ(tidied(body, true, true), expected) << c.what;
  }
  // A movlw a skip guards stays though wreg holds its constant.
  std::string guarded = "\tmovlw\t0\n\tbtfsc\t(f@a),0,c\n\tmovlw\t0\n\tmovwf\t(f@b),c\n";
  EXPECT_EQ(tidied(guarded, true, true), guarded);
}

// Names of any length are compared whole: a reload of the same long name goes like a short one's, and
// two long names that differ only past the hundredth character stay two bytes.
TEST(CodeTidy, LongNamesAreComparedWhole) {
  for (size_t length : {95, 96, 200, 5000}) {
    std::string stem(length, 'v');
    std::string same = "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(_x),c\n\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(_y),c\n";
    EXPECT_EQ(tidied(same), "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(_x),c\n\tmovwf\t(_y),c\n") << length;
    std::string two = "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(_x),c\n\tmovf\t(f@" + stem + "b),w,c\n\tmovwf\t(_y),c\n";
    EXPECT_EQ(tidied(two), two) << length;
    // A store into one of two long autos that begin alike leaves wreg's copy of the other.
    std::string stores = "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(f@" + stem + "b),c\n\tmovf\t(f@" + stem +
                         "a),w,c\n\tmovwf\t(_y),c\n";
    EXPECT_EQ(tidied(stores), "\tmovf\t(f@" + stem + "a),w,c\n\tmovwf\t(f@" + stem + "b),c\n\tmovwf\t(_y),c\n")
        << length;
  }
}

// An auto moved out of the compiled stack (its function's autos pass a bank) is an object of its own
// anywhere in RAM, though its name has the autos' form: the rewrites that reach a stack byte by ",c"
// leave it alone (csmith seed 30055: a copy out of a temporary became "movwf (f@l),c" of a long at
// 9Ch). Each body is tidied with f@m an auto of the stack, where the rewrite acts, and moved out.
TEST(CodeTidy, MovedAutosKeepTheirBank) {
  struct moved_case {
    const char* what;
    const char* body;
    const char* in_stack;   // what remains with f@m in the access bank
    const char* moved;      // what remains with f@m moved out
  } cases[] = {
      {"a copy of what wreg holds, and of a cleared temporary",
       "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\tclrf\t(??_f+3),c\n\tmovff\t??_f+2,f@m\n\tmovff\t??_f+3,f@m+1\n",
       "\tmovf\t(f@a),c,w\n\tmovwf\t(f@m),c\n\tclrf\tf@m+1,c\n",
       "\tmovf\t(f@a),c,w\n\tmovwf\t(??_f+2),c\n\tclrf\t(??_f+3),c\n\tmovff\t??_f+2,f@m\n\tmovff\t??_f+3,f@m+1\n"},
      {"work on a temporary that wreg copied from the auto and stores back into it",
       "\tmovlb\t0\n\tmovf\t(f@m)&0ffh,w\n\tmovwf\t(??_f+2),c\n\trlcf\t(??_f+2),c,f\n\tmovf\t(??_f+2),c,w\n"
       "\tmovwf\t(f@m)&0ffh\n",
       "\tmovlb\t0\n\trlcf\t(f@m),c,f\n\tmovf\t(f@m),c,w\n",
       "\tmovlb\t0\n\tmovf\t(f@m)&0ffh,w\n\tmovwf\t(??_f+2),c\n\trlcf\t(??_f+2),c,f\n\tmovf\t(??_f+2),c,w\n"
       "\tmovwf\t(f@m)&0ffh\n"},
  };
  const char* const moved[] = {"f@m"};
  for (const moved_case& c : cases) {
    tidy_setup setup = test_tidy_setup();
    EXPECT_EQ(tidy_text(c.body, setup), c.in_stack) << c.what;
    setup.moved_names = moved;
    setup.n_moved = 1;
    EXPECT_EQ(tidy_text(c.body, setup), c.moved) << c.what;
  }
}
