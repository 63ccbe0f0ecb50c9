// The message system: loading message files, filtering, the fixed form and
// the shapes, counting and the error limit, the report-once set, the caret
// echo, and the English stand-in for a replaced text that does not fit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "msg.h"
#include "os.h"

namespace {

// Writes small message files, loads them and compares the reports that come out with fixed text.
// SetUp clears the shape variables, the message module's state and this vector before each test;
// load then opens a file of its own and makes capture the sink, so reports land here as whole
// strings. Position, counters and limits live in the module and not in an object, which is why a
// test that loops must call SetUp itself. Tests that end the program remove the sink and match
// standard error in a child process.
std::vector<std::string> lines;
void capture(const char* line) { lines.push_back(line); }

class Msg : public ::testing::Test {
 protected:
  void SetUp() override {
    // A shape left in the caller's environment would win over the arguments of msg_set_formats and
    // change the expected text.
    unsetenv("MVC_ERR_FORMAT");
    unsetenv("MVC_WARN_FORMAT");
    unsetenv("MVC_MSG_FORMAT");
    msg_reset_for_test();
    lines.clear();
  }
  // Loads a message file of the given lines (CR LF line ends).
  void load(const std::string& body) {
    char* path = os_temp_name();
    // Binary mode writes the CR LF pairs as they stand on any platform.
    FILE* f = fopen(path, "wb");
    fputs(body.c_str(), f);
    fclose(f);
    // A failed ASSERT returns from load alone; the calling test goes on, with no sink set.
    ASSERT_TRUE(msg_open(path));
    msg_init();
    // Set after msg_open, so complaints about the file itself do not reach lines.
    msg_set_sink(capture);
    free(path);
  }
  // Levels 0 and -1 lie on either side of the default threshold. 9374 is given twice with the same
  // text and still has to act as one message.
  void load_standard() {
    load("# test messages\r\n"
         "9374\tE\tbad thing\r\n"
         "9375\t0\tlevel zero warning\r\n"
         "9376\t-1\tquiet warning\r\n"
         "9377\tM\tadvice %s\r\n"
         "9378\tF\tfatal %d\r\n"
         "141\tF\tcan't open %s file \"%s\": %m\r\n"
         "9374\tE\tbad thing\r\n");
  }
};

TEST_F(Msg, LoadsKindsAndReportsMalformedLines) {
  load("9374\tE\tan error\r\n"
       "9375\t-3\ta warning\r\n"
       "9376\tQ\tstrange kind\r\n"
       "9377\tE\r\n"
       "\r\n"
       "-5\tE\tnegative\r\n"
       "10001\tE\ttoo big\r\n"
       "9375\t2\treplaced warning\r\n");
  int kind, level;
  const char* text;
  ASSERT_TRUE(msg_lookup(9374, &kind, &level, &text));
  EXPECT_EQ(kind, MK_ERROR);
  ASSERT_TRUE(msg_lookup(9375, &kind, &level, &text));
  EXPECT_EQ(kind, MK_WARNING);
  EXPECT_EQ(level, 2);
  EXPECT_STREQ(text, "replaced warning");
  // An unknown kind letter is complained about but still leaves an entry, of kind MK_NONE; a line
  // without text leaves none.
  ASSERT_TRUE(msg_lookup(9376, &kind, &level, &text));
  EXPECT_EQ(kind, MK_NONE);
  EXPECT_FALSE(msg_lookup(9377, &kind, &level, &text));
  // Malformed lines were reported before the sink was set: reload with it set.
  msg_open(msg_file_name());
  ASSERT_EQ(lines.size(), 5u);   // Q, no text, empty line, -5, 10001
  EXPECT_NE(lines[0].find("Malformed error information on line 3, in file"), std::string::npos);
  EXPECT_EQ(lines[0].find("(3)"), std::string::npos);   // an advisory carries no number
}

TEST_F(Msg, LineLongerThanAnyBufferIsReadWhole) {
  std::string text(1000, 'x');
  load("500\tE\t" + text + "\r\n");
  int kind, level;
  const char* t;
  ASSERT_TRUE(msg_lookup(500, &kind, &level, &t));
  EXPECT_EQ(std::string(t), text);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Msg, FixedFormCarriesPositionNumberAndWarningSuffix) {
  load_standard();
  int line = 12;
  // The line number is passed by address, so the variable must live as long as reports are made.
  // Null column pointers leave the column out.
  msg_set_position("a.c", &line, nullptr, nullptr);
  msg_report(9374);
  msg_report(9375);
  msg_report(9377, "here");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "a.c: 12: (9374) bad thing\n");
  EXPECT_EQ(lines[1], "a.c: 12: (9375) level zero warning (warning)\n");
  EXPECT_EQ(lines[2], "a.c: 12: advice here\n");
  EXPECT_EQ(msg_error_count(), 1u);
  EXPECT_EQ(msg_warning_count(), 1u);
  // The one error decides this; a warning alone does not count as failure by default.
  EXPECT_TRUE(msg_failed());
}

TEST_F(Msg, WarningThreshold) {
  load_standard();
  msg_report(9376);                 // level -1 below the default 0
  msg_report(9375);
  EXPECT_EQ(lines.size(), 1u);
  // With the threshold at -9 the level -1 is no longer below it, so the same message now appears.
  msg_set_warn_level(-9);
  msg_report(9376);
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(Msg, ShapesExpandEveryPlaceholder) {
  load_standard();
  msg_set_component("linker");
  // The shapes serve errors, warnings and advisories, in that order. Three odd cases are covered:
  // %% gives a percent sign, the unknown %q gives a plain q, and the lone percent at the end of
  // the third shape gives nothing.
  msg_set_formats("%a|%f|%l|%c|%n|%s|%%|%q|", "W %n %s", "A %s%");
  msg_use_formats(true);
  int line = 7;
  const char* text = "abcdef";
  const char* start = text;
  // %c prints the distance from start to pos, here 4, without adding one.
  const char* pos = text + 4;
  msg_set_position("b.as", &line, &start, &pos);
  msg_report(9374);
  msg_report(9375);
  msg_report(9377, "x");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "linker|b.as|7|4|9374|bad thing|%|q|\n");
  EXPECT_EQ(lines[1], "W 9375 level zero warning\n");
  EXPECT_EQ(lines[2], "A advice x\n");
}

TEST_F(Msg, EnvironmentShapesWinOverArguments) {
  // Must come after SetUp, which removes the variable, and it is set before load_standard runs
  // msg_init.
  setenv("MVC_ERR_FORMAT", "E:%n:%s", 1);
  load_standard();
  msg_set_formats("ignored %s", nullptr, nullptr);
  msg_use_formats(true);
  msg_report(9374);
  unsetenv("MVC_ERR_FORMAT");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "E:9374:bad thing\n");
}

TEST_F(Msg, MsgDisableLists) {
  // A bare number silences a warning but not an error, so 9374 still shows in the first row. With
  // :OFF, in either case, the error goes too. 0 silences the warning without naming it, and an
  // empty list changes nothing.
  struct { const char* list; bool error_shown, warning_shown; } cases[] = {
      {"9374,9375", true, false},
      {"9374:OFF,9375:off", false, false},
      {"0", true, false},
      {"", true, true},
  };
  for (auto& c : cases) {
    // Numbers disabled by one row would stay disabled in the next without a fresh start.
    SetUp();
    load_standard();
    msg_disable(c.list);
    msg_report(9374);
    msg_report(9375);
    size_t expected = (c.error_shown ? 1 : 0) + (c.warning_shown ? 1 : 0);
    EXPECT_EQ(lines.size(), expected) << c.list;
  }
}

TEST_F(Msg, ControlsTurnKindsAndStack) {
  load_standard();
  msg_control(9374, MC_AS_WARNING);
  msg_report(9374);
  EXPECT_EQ(lines.back(), "(9374) bad thing (warning)\n");
  // The change of 9375 to an error lasts until the pop, after which the warning suffix is back.
  msg_control(0, MC_PUSH);
  msg_control(9375, MC_AS_ERROR);
  msg_report(9375);
  EXPECT_EQ(lines.back(), "(9375) level zero warning\n");
  msg_control(0, MC_POP);
  msg_report(9375);
  EXPECT_EQ(lines.back(), "(9375) level zero warning (warning)\n");
  // Of the three reports only the middle one counted as an error: 9374 had been turned into a
  // warning, and the pop came before the third.
  EXPECT_EQ(msg_error_count(), 1u);
}

TEST_F(Msg, ErrorLimitByNumberPrintsOneMoreThenStops) {
  // The statement runs in a child process, so the limit and the counts set there do not reach the
  // other tests. Without a sink the reports go to standard error, which is what the pattern is
  // matched against.
  EXPECT_EXIT(
      {
        load_standard();
        msg_set_sink(nullptr);
        msg_set_emax(2);
        msg_report(9374);
        msg_report(9374);
        msg_report(9374);
        msg_report(9374);
      },
      testing::ExitedWithCode(1), "\\(9374\\) bad thing\n\\(9374\\) bad thing\n\\(9374\\) bad thing\ntoo many errors \\(3\\)\n$");
}

TEST_F(Msg, ErrorLimitByTextStopsBeforePrinting) {
  // Here the third error is counted but its text is not printed, unlike a report by number. The
  // lower-case kind counts as an error as well.
  EXPECT_EXIT(
      {
        load_standard();
        msg_set_sink(nullptr);
        msg_set_emax(2);
        msg_report_text(900, "E", "one");
        msg_report_text(900, "e", "two");
        msg_report_text(900, "E", "three");
      },
      testing::ExitedWithCode(1), "one\n\\(900\\) two\ntoo many errors \\(3\\)\n$");
}

TEST_F(Msg, FatalEndsTheProgram) {
  // The pattern is anchored at the end, so the extra line would break the match if the fatal
  // report returned.
  EXPECT_EXIT(
      {
        load_standard();
        msg_set_sink(nullptr);
        msg_report(9378, 5);
        fprintf(stderr, "not reached\n");
      },
      testing::ExitedWithCode(1), "\\(9378\\) fatal 5\n$");
}

TEST_F(Msg, SystemErrorText) {
  load_standard();
  // Cleared after loading, because the file calls in there may set errno. With errno 0 the %m
  // expands to nothing.
  errno = 0;
  msg_set_sink(capture);
  msg_report_text(0, "M", "none:%m.");
  EXPECT_EQ(lines.back(), "none:.\n");
  errno = ENOENT;
  msg_report_text(0, "M", "%m");
  EXPECT_EQ(lines.back(), std::string(strerror(ENOENT)) + "\n");
}

TEST_F(Msg, ReportOncePerNumberFileAndLine) {
  load_standard();
  int line = 3;
  msg_set_position("x.c", &line, nullptr, nullptr);
  EXPECT_EQ(msg_report_once(9375), 1);
  EXPECT_EQ(msg_report_once(9375), 0);
  // Changing the variable is enough to make a new place, as the position holds its address.
  line = 4;
  EXPECT_EQ(msg_report_once(9375), 1);
  msg_set_position("y.c", &line, nullptr, nullptr);
  EXPECT_EQ(msg_report_once(9375), 1);
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(Msg, UnknownNumberHasAFixedText) {
  load_standard();
  msg_report(9999);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "(9999) An error, warning or message was generated, but no description is available\n");
  EXPECT_EQ(msg_error_count(), 1u);
}

// A replaced text whose conversions do not fit the arguments would read them
// as the wrong types: the English text stands in for it.
TEST_F(Msg, ReplacedTextWithOtherConversionsFallsBackToEnglish) {
  load("141\tF\t%d %n %s\r\n"
       "1001\tE\t%s\r\n");
  msg_set_sink(capture);
  // Message 141 is fatal, hence the exit test. The pattern stops at the quoted name and leaves
  // open what follows it.
  EXPECT_EXIT({ msg_set_sink(nullptr); msg_report(141, "input", "x.c"); },
              testing::ExitedWithCode(1), "can't open input file \"x.c\"");
}

TEST_F(Msg, CaretUnderTheColumn) {
  load_standard();
  // Static, because a lambda passed as a plain function pointer cannot capture a local. It is
  // reset by hand since it keeps its value if the test is repeated.
  static bool echoed;
  echoed = false;
  msg_set_echo([] { echoed = true; });
  // With tab stops of eight the x stands in column 8 and the semicolon, seven characters on, in
  // column 15, counted from 0.
  const char* text = "\tx = 1 +;";
  const char* start = text;
  const char* pos = text + 9;     // just after the semicolon
  int line = 1;
  msg_set_position("p.c", &line, &start, &pos);
  msg_report(9374);
  EXPECT_TRUE(echoed);
  ASSERT_EQ(lines.size(), 1u);
  // "(9374) bad thing" is 15 characters, not shorter than col 15: caret first.
  EXPECT_EQ(lines[0], "\t" + std::string(15, ' ') + "^ (9374) bad thing\n");
  msg_report_text(7, "E", "x");
  // The five characters of the message fit before the caret: nine blanks, the text and one more
  // blank make 15.
  EXPECT_EQ(lines[1], "\t" + std::string(9, ' ') + "(7) x ^\n");
}

TEST_F(Msg, AppendLineBuildsOneTabbedLine) {
  load_standard();
  msg_append_line(0, "a=%d", 1);
  msg_append_line(0, ", b");
  EXPECT_TRUE(lines.empty());
  // The first argument 1 ends the line: only now does the gathered text reach the sink, with its
  // tab and newline.
  msg_append_line(1, ".");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\ta=1, b.\n");
}

TEST_F(Msg, WarningsFailOnlyWhenAsked) {
  load_standard();
  msg_report(9375);
  EXPECT_FALSE(msg_failed());
  // The switch is set after the warning was reported and still changes the answer, so msg_failed
  // has to work from the count.
  msg_set_warnings_fail(true);
  EXPECT_TRUE(msg_failed());
}

}  // namespace
