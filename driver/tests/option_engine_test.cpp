// The option table engine on a table of its own: the order rows are applied
// in, sub-option lists, every kind, where the words come from, the checks of
// one option word, and the help layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver.h"
#include "msg.h"

namespace {

// A private option table is parsed here, and its handlers record what the engine calls. Every
// run() clears the recorders, restores the defaults and parses one list of words; the tests then
// compare the event text, the file names and the stored values. The recorders are shared globals,
// so results must be read before the next run(). The fixture gives each test an empty working
// folder and a clean environment, since words can also come from there.
std::vector<std::string> events;
std::vector<std::string> files;
int32_t v_bits, v_one, v_bool, v_count, v_int, v_name, v_once;
std::string c_argument;

// A null argument logs the bare option, so "--late" and "--late=1" can be told apart in the event
// text.
void h_log(option_row* r, const char* a) { events.push_back(opt_text(r) + (a ? "=" + std::string(a) : "")); }
// Its row has no name, so no word can select it; it still runs once in each parse and shows up in
// nearly every expected string.
void h_hidden(option_row*, const char*) { events.push_back("hidden"); }
void h_value(option_row*, uint32_t v) { events.push_back("value " + std::to_string(v)); }
void h_range(option_row*, uint32_t lo, uint32_t hi) {
  events.push_back("range " + std::to_string(lo) + "-" + std::to_string(hi));
}
// Returning false is how a handler rejects its text; FatalWords uses "!" to reach message 930 this
// way.
bool h_spec(option_row*, const char* text) {
  events.push_back(std::string("spec ") + text);
  return text[0] != '!';
}
void h_file(const char* name) { files.push_back(name); }

// The number is the bit to set and the trailing 1 marks a default. "c;see" is one entry with two
// spellings, and text after a colon goes to c_argument. An empty entry ends the list.
sub_option BITS[] = {{1, "a", "first", nullptr, 1}, {2, "b", "second"}, {4, "c;see", "third", &c_argument}, {}};
// The name "-3" begins with a sign on purpose: in a one-of list it must be read as a name, not as
// a removal.
sub_option ONE[] = {{-3, "-3", "minus three"}, {1, "x", "ex", nullptr, 1}, {2, "y", "why"}, {}};
sub_option NAMES[] = {{1, "talora", "T"}, {2, "mplab", "M"}, {}};

// The third field is the priority, and higher ones are applied first. run() picks the rows at
// index 2 and 6 for their defaults, so a row inserted above them shifts the wrong ones into place.
// An empty row ends the table.
option_row TABLE[] = {
    {1, "first", -1, OF_OPTIONAL, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "First", "f\n"},
    {0, nullptr, 5000, 0, OK_HANDLER, h_hidden},
    {2, "bits", 100, OF_OPTIONAL, OK_BITSET, nullptr, &v_bits, nullptr, nullptr, nullptr, BITS, "Bits", "b\n"},
    {3, "D", 50, OF_REQUIRED, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "Define", "d\n"},
    {4, "I", 50, OF_REQUIRED, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "Include", "i\n"},
    {5, "late", 10, OF_OPTIONAL, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "Late", "l\n"},
    {6, "one", 100, OF_OPTIONAL, OK_ONE_OF, nullptr, &v_one, nullptr, nullptr, nullptr, ONE, "One", "o\n"},
    {7, "x", 200, 0, OK_BOOLEAN, nullptr, &v_bool, nullptr, nullptr, nullptr, nullptr, "Boolean", "x\n"},
    {8, "v", 200, 0, OK_COUNTER, nullptr, &v_count, nullptr, nullptr, nullptr, nullptr, "Counter", "v\n"},
    {9, "n", 200, OF_REQUIRED, OK_INTEGER, nullptr, &v_int, nullptr, nullptr, nullptr, nullptr, "Integer", "n\n"},
    {10, "val", 200, OF_REQUIRED, OK_VALUE, nullptr, nullptr, h_value, nullptr, nullptr, nullptr, "Value", "v\n"},
    {11, "rng", 200, OF_REQUIRED, OK_RANGES, nullptr, nullptr, nullptr, h_range, nullptr, nullptr, "Ranges", "r\n"},
    {12, "spec", 200, OF_REQUIRED, OK_SPEC, nullptr, nullptr, nullptr, nullptr, h_spec, nullptr, "Spec", "s\n"},
    {13, "once", 200, OF_ONCE, OK_BOOLEAN, nullptr, &v_once, nullptr, nullptr, nullptr, nullptr, "Once", "o\n"},
    {14, "stop", 300, OF_STOP, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "Stop", "s\n"},
    {15, "name", 100, OF_REQUIRED, OK_BY_NAME, nullptr, &v_name, nullptr, nullptr, nullptr, NAMES, "Name", "n\n"},
    {16, "help", 400, OF_OPTIONAL | OF_STOP, OK_HANDLER, h_log, nullptr, nullptr, nullptr, nullptr, nullptr, "Help",
     "h\n"},
    {17, "quiet", 150, 0, OK_BOOLEAN, nullptr, &v_once},   // no help: not listed
    {},
};

// The name also forms the variable ENGTEST_OPTIONS and the file .ENGTEST_OPTIONS that WordSources
// fills; words that are not options go to h_file.
const opt_program PROGRAM = {"ENGTEST", nullptr, h_file};

// A fresh run in a folder of its own; returns the parse result.
int run(std::vector<std::string> args) {
  events.clear();
  files.clear();
  // The zeros must come before opt_set_default, which then puts 1 into both v_bits and v_one.
  v_bits = v_one = v_bool = v_count = v_int = v_name = v_once = 0;
  c_argument.clear();
  opt_reset(TABLE);
  opt_set_default(&TABLE[2]);
  opt_set_default(&TABLE[6]);
  args.insert(args.begin(), "engtest");
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so the program name is inserted before they are
  // taken, and args must not change until the parse returns. The closing null is not counted in
  // the argument count.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return opt_parse(TABLE, &PROGRAM, (int)args.size(), argv.data());
}

std::string joined() {
  std::string s;
  for (const std::string& e : events) s += (s.empty() ? "" : " ") + e;
  return s;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/engtestXXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    folder = mkdtemp(tmpl);
    // With a null buffer getcwd allocates the result, which TearDown frees.
    old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // A variable inherited from the caller's shell would add words to every run.
    unsetenv("ENGTEST_OPTIONS");
  }
  void TearDown() override {
    // Go back before deleting the folder, or the process would be left in a directory that no
    // longer exists and the next getcwd would fail.
    ASSERT_EQ(chdir(old), 0);
    free(old);
    std::string cmd = "rm -rf " + folder;
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string folder;
  char* old = nullptr;
};

struct order_case {
  std::vector<std::string> args;
  const char* events;
};

// Priorities decide the order (negative ones first, as unsigned numbers);
// rows of one priority take their words in command-line order.
TEST_F(EngineTest, OrderOfRows) {
  // In the first row --first has -1, which is 4294967295 unsigned, then come the hidden row with
  // 5000, -D with 50 and --late with 10. Option names match in any case, lone dashes are passed
  // over, and --stop at 300 ends the run before -D is reached.
  const order_case cases[] = {
      {{"--late", "-Dx", "--first"}, "--first hidden -D=x --late"},
      {{"-Ione", "-Dtwo", "-ithree", "-dfour"}, "hidden -I=one -D=two -I=three -D=four"},
      {{"--LATE=1", "--late=2"}, "hidden --late=1 --late=2"},
      {{"-", "--", "-Da"}, "hidden -D=a"},
      {{"--stop", "-Dx"}, "hidden --stop"},
  };
  for (const order_case& c : cases) {
    run(c.args);
    EXPECT_EQ(joined(), c.events) << c.args[0];
  }
}

// After a stop the parse returns 1 and no file name is handed over, even one already on the
// command line.
TEST_F(EngineTest, StopReturnsOne) {
  EXPECT_EQ(run({"--stop", "a.c"}), 1);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(run({"-Dx", "a.c", "dir/b.c"}), 0);
  EXPECT_EQ(files, (std::vector<std::string>{"a.c", "dir/b.c"}));
}

struct sub_case {
  std::vector<std::string> args;
  int32_t bits, one;
};

// The first use replaces the defaults unless it begins with a sign or a
// comma; later uses adjust; one-of stores one value.
TEST_F(EngineTest, SubOptionLists) {
  // The default is bit 1. "+b" gives 1+2=3 and "-a" gives 0, while a plain "b" gives 2. In a
  // second use a plain "c" adds, 2+4=6, and "-b,+a" takes 2 to 0 and then to 1. A bare --bits
  // clears the set. For one-of, the first name in "y,x" decides.
  const sub_case cases[] = {
      {{}, 1, 1},
      {{"--bits=b"}, 2, 1},
      {{"--bits=+b"}, 3, 1},
      {{"--bits=-a"}, 0, 1},
      {{"--bits=,b"}, 3, 1},
      {{"--bits=b", "--bits=c"}, 6, 1},
      {{"--bits=b", "--bits=-b,+a"}, 1, 1},
      {{"--bits=all"}, -1, 1},
      {{"--bits=b", "--bits=none"}, 0, 1},
      {{"--bits=b", "--bits=+default"}, 3, 1},
      {{"--bits"}, 0, 1},
      {{"--bits=SEE"}, 4, 1},
      {{"--one=y"}, 1, 2},
      {{"--one=-3"}, 1, -3},
      {{"--one"}, 1, 0},
      {{"--one=y,x"}, 1, 2},
      {{"--one=default"}, 1, 1},
  };
  for (const sub_case& c : cases) {
    run(c.args);
    EXPECT_EQ(v_bits, c.bits) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(v_one, c.one) << (c.args.empty() ? "" : c.args[0]);
  }
  run({"--bits=c:text"});
  EXPECT_EQ(c_argument, "text");
}

TEST_F(EngineTest, Kinds) {
  // -n is decimal, but --val and --rng are hexadecimal with or without 0x: 1F is 31. The range
  // handler runs once for each pair, and "mpl" is enough to select mplab.
  run({"-x", "-v", "-V", "-n42", "--val=1F", "--rng=10-1F,20-2F", "--spec=+1-2", "--name=mpl"});
  EXPECT_EQ(v_bool, 1);
  EXPECT_EQ(v_count, 2);
  EXPECT_EQ(v_int, 42);
  EXPECT_EQ(v_name, 2);
  EXPECT_EQ(joined(), "hidden value 31 range 16-31 range 32-47 spec +1-2");
  run({"--val=0x10"});
  EXPECT_EQ(joined(), "hidden value 16");
}

// Words come from the environment, the option file, then the command line.
TEST_F(EngineTest, WordSources) {
  // The \r of the first line must not become part of the argument. All the -D words share one
  // priority, so the event order shows the order of the sources.
  std::ofstream(".ENGTEST_OPTIONS") << "-Dfile1\r\n-Dfile2\nopt.c\n";
  setenv("ENGTEST_OPTIONS", "-Denv env.c", 1);
  run({"-Dcmd", "cmd.c"});
  unsetenv("ENGTEST_OPTIONS");
  EXPECT_EQ(joined(), "hidden -D=env -D=file1 -D=file2 -D=cmd");
  EXPECT_EQ(files, (std::vector<std::string>{"env.c", "opt.c", "cmd.c"}));
}

// "@file" replaces the whole command line.
TEST_F(EngineTest, CommandFile) {
  // Quotes keep the blank inside one word.
  std::ofstream("args.txt") << "-Dfrom_file\n\"-Dtwo words\"\n";
  run({"-Dignored", "@args.txt"});
  EXPECT_EQ(joined(), "hidden -D=from_file -D=two words");
}

TEST_F(EngineTest, LongWordsStayWhole) {
  std::string long_text(5000, 'q');
  run({"-D" + long_text});
  EXPECT_EQ(joined(), "hidden -D=" + long_text);
}

struct fatal_case {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(EngineTest, FatalWords) {
  // The messages are regular expressions, hence the escaped brackets. A range list fails as a
  // whole: 30 has no upper end, and 20-10 runs backwards. Source files clash by base name even in
  // different folders.
  const fatal_case cases[] = {
      {{"-n"}, "\\(924\\) missing argument to \"-n\" option"},
      {{"-xyz"}, "\\(925\\) extraneous argument to \"-x\" option"},
      {{"--once", "--once"}, "\\(926\\) duplicate \"--once\" option"},
      {{"--bits=zz"}, "\\(923\\) unknown suboption \"zz\""},
      {{"--name=ide"}, "\\(923\\) unknown suboption \"ide\""},
      {{"--val=xyz"}, "\\(928\\) bad \"--val\" option value"},
      {{"-nabc"}, "\\(928\\) bad \"-n\" option value"},
      {{"--rng=10-1F,30"}, "\\(929\\) bad \"--rng\" option ranges"},
      {{"--rng=20-10"}, "\\(929\\) bad \"--rng\" option ranges"},
      {{"--spec=!"}, "\\(930\\) bad \"--spec\" option specification"},
      {{"@"}, "\\(931\\) command file not specified"},
      {{"@missing.txt"}, "\\(141\\) can't open command file \"missing.txt\""},
      {{"a/x.c", "b/x.c"}, "source file with duplicate base name encountered: \"b/x.c\" and \"a/x.c\""},
  };
  // Each run happens in a child process, so the exit that a fatal message causes leaves the test
  // program alive.
  for (const fatal_case& c : cases) EXPECT_EXIT(run(c.args), ::testing::ExitedWithCode(1), c.message) << c.args[0];
}

// An unknown word is reported on stderr but does not stop the parse: -Dx between the two is still
// applied and the result is 0.
TEST_F(EngineTest, UnknownWordsAreErrors) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--nothing", "-Dx", "-Z"}), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(168) unknown option \"--nothing\""), std::string::npos);
  EXPECT_NE(err.find("(168) unknown option \"-Z\""), std::string::npos);
  EXPECT_EQ(joined(), "hidden -D=x");
}

// The help layouts, byte for byte.
TEST_F(EngineTest, HelpOfOneOption) {
  testing::internal::CaptureStdout();
  // The argument "help" prints the option's own page and stops the run like an OF_STOP row. The
  // star marks default entries.
  EXPECT_EQ(run({"--bits=help"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--bits: Bits\n\nb\nThis option may have any of the following arguments:\n"
            " *  a                    first\n"
            "    b                    second\n"
            "    c;see:argument       third\n"
            "    all                  All of the above\n"
            "    none                 None of the above\n"
            "    default              Default values (*)\n\n");
  testing::internal::CaptureStdout();
  opt_help(TABLE, &PROGRAM, "--one");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--one: One\n\no\nThis option may have one of the following arguments:\n"
            "    -3                   minus three\n"
            " *  x                    ex\n"
            "    y                    why\n"
            "    default              Default value (*)\n\n");
  testing::internal::CaptureStdout();
  // The option can be named with or without its dashes. A by-name list shows neither a star nor a
  // default line.
  opt_help(TABLE, &PROGRAM, "name");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "--name: Name\n\nn\nThe argument to this option must be one of the following:\n"
            "    talora               T\n"
            "    mplab                M\n");
}

TEST_F(EngineTest, HelpList) {
  testing::internal::CaptureStdout();
  // An unknown name prints a complaint and then the full list.
  opt_help(TABLE, &PROGRAM, "nosuch");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Bad option: nosuch\n\nCompiler Options:\n\n", 0), 0u) << out;
  for (const char* line : {" %-2s   %-30s %s\n"}) {
    // Builds a list line with the same column widths as the help output, so the padding is checked
    // along with the words. The synopsis follows the kind and flags: an optional argument appears
    // in angle brackets, a required one without.
    auto row = [&](const char* mark, const char* synopsis, const char* title) {
      char buf[200];
      snprintf(buf, sizeof buf, line, mark, synopsis, title);
      return std::string(buf);
    };
    EXPECT_NE(out.find(row("", "-Dargument", "Define")), std::string::npos) << out;
    EXPECT_NE(out.find(row("", "--bits<=argument>", "Bits")), std::string::npos);
    EXPECT_NE(out.find(row("!", "--stop", "Stop")), std::string::npos);
    EXPECT_NE(out.find(row("", "-nnumber", "Integer")), std::string::npos);
    EXPECT_NE(out.find(row("", "--val=value", "Value")), std::string::npos);
    EXPECT_NE(out.find(row("", "--rng=lo-hi<,lo-hi,...>", "Ranges")), std::string::npos);
    EXPECT_NE(out.find(row("", "--spec=<+|->lo-hi<,...>", "Spec")), std::string::npos);
  }
  EXPECT_EQ(out.find("quiet"), std::string::npos);
  EXPECT_LT(out.find("-Dargument"), out.find("--bits"));   // byte order: capitals first
  EXPECT_NE(out.find(" ! Compilation stops after processing this option\n\n"
                     "Help for a specific option can be obtained by specifying an argument to --help.\n\n"),
            std::string::npos);
}

}  // namespace
