// Argument texts and argument input: words, quotes, long words, and reading
// from a file, a pipe and a terminal (through a pseudo-terminal).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "getargs.h"
#include "msg.h"
#include "os.h"

namespace {

// Starts at args + 1 because split shows slot 0 to hold an empty string, and stops at the null
// pointer that ends the array. The words are copied, so the result stays usable after
// getargs_free.
std::vector<std::string> words_of(char** args) {
  std::vector<std::string> w;
  for (char** p = args + 1; *p; p++) w.push_back(*p);
  return w;
}

std::vector<std::string> split(const char* text) {
  char** a = getargs(text, "t");
  EXPECT_STREQ(a[0], "");
  std::vector<std::string> w = words_of(a);
  // The count takes in slot 0, so a text of three words gives 4 and an empty text gives 1.
  EXPECT_EQ(getargs_count, (int)w.size() + 1);
  getargs_free(a);
  return w;
}

typedef std::vector<std::string> words;

TEST(Getargs, SplitsWordsAndQuotes) {
  // A quote inside a word joins instead of ending it, so x"y z"w is the single word "xy zw". The
  // other kind of quote is plain text within a quoted part, and an unclosed quote runs to the end
  // of the text. In a text argument a backslash is an ordinary character.
  struct { const char* text; words expected; } cases[] = {
      {"a 'b c' \"d'e\"", {"a", "b c", "d'e"}},
      {"x\"y z\"w", {"xy zw"}},
      {"", {}},
      {"   lead and trail  \r", {"lead", "and", "trail"}},
      {"tab\tand\nnewline", {"tab", "and", "newline"}},
      {"open 'quote runs on", {"open", "quote runs on"}},
      {"back\\slash", {"back\\slash"}},
  };
  for (auto& c : cases) EXPECT_EQ(split(c.text), c.expected) << c.text;
}

TEST(Getargs, ManyWords) {
  std::string text;
  for (int i = 0; i < 150; i++) text += "w" + std::to_string(i) + " ";
  char** a = getargs(text.c_str(), "t");
  EXPECT_EQ(getargs_count, 151);
  EXPECT_STREQ(a[150], "w149");
  EXPECT_EQ(a[151], nullptr);
  getargs_free(a);
}

TEST(Getargs, OverLongWordIsReportedOnceAndCut) {
  msg_reset_for_test();
  // Of the 300 letters 255 are kept and 45 dropped, and the word after them must still arrive
  // whole.
  std::string text(300, 'a');
  testing::internal::CaptureStderr();
  char** a = getargs((text + " next").c_str(), "t");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(a[1]), std::string(255, 'a'));
  EXPECT_STREQ(a[2], "next");
  EXPECT_NE(err.find("(917) argument too long"), std::string::npos);
  // The second search starts one character past the first hit, so finding nothing proves a single
  // report.
  EXPECT_EQ(err.find("917", err.find("917") + 1), std::string::npos);
  getargs_free(a);
}

// Runs getargs on standard input fed from a file holding text.
words from_file(const std::string& text) {
  char* path = os_temp_name();
  FILE* f = fopen(path, "w");
  fputs(text.c_str(), f);
  fclose(f);
  // Keeps the real standard input under another descriptor, so that it can be put back after the
  // file has taken its place.
  int saved = dup(0);
  int fd = open(path, O_RDONLY);
  dup2(fd, 0);
  close(fd);
  // The end-of-file mark belongs to the stream and outlives the change of descriptor. Left set by
  // an earlier call, it could make the next read end at once.
  clearerr(stdin);
  char** a = getargs(nullptr, "prog");
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  words w = words_of(a);
  getargs_free(a);
  free(path);
  return w;
}

TEST(Getargs, FileInputReadsEveryLine) {
  EXPECT_EQ(from_file("-a -b\n-c\r\n'd e' \\\n-f\n"), (words{"-a", "-b", "-c", "d e", "-f"}));
  EXPECT_EQ(from_file(""), words{});
}

// From a terminal: the prompt before each line; a backslash continues.
TEST(Getargs, TerminalPromptsAndContinues) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char** a = getargs(nullptr, "prog");
    std::string out = "[";
    for (char** p = a + 1; *p; p++) out += std::string(*p) + "|";
    fprintf(stdout, "%s]count=%d\n", out.c_str(), getargs_count);
    fflush(stdout);
    // Leaves without running the exit handlers the child inherited from the test program.
    _exit(0);
  }
  std::string seen;
  char buf[256];
  auto read_until = [&](const std::string& what) {
    while (seen.find(what) == std::string::npos) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, (size_t)n);
    }
  };
  read_until("prog> ");
  ASSERT_NE(write(master, "-a \\\n", 5), -1);
  // The terminal echoes the typed line and turns its "\n" into "\r\n". Waiting for the echo and
  // the second prompt keeps the next line from being typed early.
  read_until("prog> -a \\\r\nprog> ");
  ASSERT_NE(write(master, "-b\n", 3), -1);
  read_until("count=");
  read_until("\n");
  int status;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_NE(seen.find("[-a|-b|]count=3"), std::string::npos) << seen;
  size_t first = seen.find("prog> ");
  EXPECT_NE(seen.find("prog> ", first + 1), std::string::npos) << seen;
}

}  // namespace
