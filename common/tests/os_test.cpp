// Operating-system services: temporary files, spawning, paths, the sort and
// search, and files written through a temporary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os.h"
#include "xalloc.h"

namespace {

// Runs the os_ functions against the real file system, real processes and real signals. What is
// removed at exit can only be seen from outside, so those tests fork: the child makes its files
// and ends, and the parent waits for it and then tries rmdir, which works only on an empty folder.
// Paths and quoted arguments come back as heap strings, which this helper copies and frees,
// showing a null as "(none)". The sort tests share by_key, which compares tens only and counts its
// calls in a global.
std::string str(char* s) {
  std::string r = s ? s : "(none)";
  free(s);
  return r;
}

TEST(OsTemp, NamesInTheTemporaryFolderRemovedAtExit) {
  char dir[] = "/tmp/q18testXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Set in the child, so the parent's environment stays as it was.
    setenv("TEMP", dir, 1);
    char* a = os_temp_name();
    char* b = os_temp_name();
    // Both files must exist already: a name is handed out together with its file, so that a second
    // call cannot return the same one.
    bool ok = strncmp(a, dir, strlen(dir)) == 0 && a[strlen(dir)] == '/' && strcmp(a, b) != 0 &&
              os_file_exists(a) && os_file_exists(b);
    unlink(b);   // already gone at exit: ignored
    // exit runs the exit handlers, which is where the files are removed. The result travels as the
    // status, because a failed expectation in the child would not count in the parent.
    exit(ok ? 0 : 3);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(rmdir(dir), 0) << "temporaries were left behind";
}

TEST(OsTemp, EmptyTempMeansTheCurrentFolder) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TEMP", "", 1);
    // TMP names a usable folder, yet the name must start with "./q18": a TEMP that is set but
    // empty is taken as it is, and TMP is not tried in its place.
    setenv("TMP", "/tmp", 1);
    char* a = os_temp_name();
    exit(strncmp(a, "./q18", 5) == 0 ? 0 : 3);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OsTemp, KeptWhenAsked) {
  char dir[] = "/tmp/q18keepXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TEMP", dir, 1);
    os_temp_name();
    // Called after the file was made, so the choice has to be looked at when the program ends and
    // not when the name is given out.
    os_keep_temps(true);
    exit(0);
  }
  int status;
  waitpid(pid, &status, 0);
  // Here rmdir has to fail, since the kept file is still in the folder; the shell command then
  // clears both away.
  EXPECT_NE(rmdir(dir), 0);
  EXPECT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
}

TEST(OsTemp, NamesInAFolderAreUniqueAndRemovedAtExit) {
  char dir[] = "/tmp/q18inXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    char* a = os_temp_name_in(dir);
    char* b = os_temp_name_in(dir);
    bool ok = strncmp(a, dir, strlen(dir)) == 0 && a[strlen(dir)] == '/' && strcmp(a, b) != 0 &&
              os_file_exists(a) && os_file_exists(b);
    exit(ok ? 0 : 3);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(rmdir(dir), 0) << "temporaries were left behind";
}

// An output registered before the pass that writes it and forgotten once it
// is whole stays at exit; one still registered (named twice) goes; a link
// (to /dev/full, say) is never registered.
TEST(OsTemp, AForgottenFileStays) {
  char dir[] = "/tmp/q18forgetXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string kept = std::string(dir) + "/kept.hex", step = std::string(dir) + "/step.sym";
  std::string link = std::string(dir) + "/full.hex";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // kept is registered twice but forgotten once below, so one os_forget_temp has to undo both.
    // None of the regular files exists yet at this point.
    for (const std::string& f : {kept, step, kept, link}) os_register_output(f.c_str());
    for (const std::string& f : {kept, step}) fclose(fopen(f.c_str(), "w"));
    os_forget_temp(kept.c_str());
    // Forgetting a name that was never registered must do no harm to the others.
    os_forget_temp((std::string(dir) + "/never.registered").c_str());
    exit(0);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(os_file_exists(kept.c_str()));
  EXPECT_FALSE(os_file_exists(step.c_str()));
  struct stat st;
  // lstat asks about the link itself, where stat would follow it to the device.
  EXPECT_EQ(lstat(link.c_str(), &st), 0) << "the link was removed";
  unlink(kept.c_str());
  unlink(link.c_str());
  EXPECT_EQ(rmdir(dir), 0);
}

// A program ended by a termination signal while it waits for a child: the
// child is ended with the same signal and waited for, the temporaries go, and
// the program ends by the signal (an interrupt: with the status it chose).
TEST(OsSignals, EndTheChildAndRemoveTheTemporaries) {
  for (int sig : {SIGTERM, SIGHUP, SIGPIPE, SIGINT}) {
    char dir[] = "/tmp/q18sigXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string pid_file = std::string(dir) + "/child";
    pid_t pid = fork();
    if (pid == 0) {
      for (int s : {SIGTERM, SIGHUP, SIGPIPE, SIGINT}) signal(s, SIG_DFL);   // whatever the runner ignores
      // 7 is the status the program is to end with on an interrupt; the other three signals end it
      // by the signal itself.
      os_catch_signals(7);
      os_temp_name_in(dir);
      // The shell writes its own process number and then becomes sleep through exec, which keeps
      // the number. The file therefore names the very process os_spawn waits for.
      std::string cmd = "echo $$ >" + pid_file + "; exec sleep 30";
      char sh[] = "/bin/sh", c[] = "-c";
      char* argv[] = {sh, c, cmd.data(), nullptr};
      os_spawn("/bin/sh", argv);
      // Reached only if os_spawn returns, and then status 5 fails both checks in the parent.
      exit(5);
    }
    std::string child;
    // Waits up to five seconds, 500 steps of 10 ms, for the child to have started. The newline is
    // required so that a half-written number is not taken for the whole.
    for (int i = 0; i < 500 && child.empty(); i++) {
      usleep(10000);
      FILE* f = fopen(pid_file.c_str(), "r");
      char line[32] = "";
      if (f && fgets(line, sizeof line, f) && strchr(line, '\n')) child = line;
      if (f) fclose(f);
    }
    ASSERT_FALSE(child.empty());
    kill(pid, sig);
    int status;
    waitpid(pid, &status, 0);
    if (sig == SIGINT) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    else EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // waited for would still answer, so this shows that it was waited for too.
    EXPECT_NE(kill(atoi(child.c_str()), 0), 0) << "the child still runs";
    // The shell made this file, not os_temp_name_in, so the test has to remove it before rmdir can
    // work.
    unlink(pid_file.c_str());
    EXPECT_EQ(rmdir(dir), 0) << "temporaries were left behind";
  }
}

TEST(OsSpawn, ReturnsTheExitStatusOrMinusOne) {
  char sh[] = "/bin/sh", c[] = "-c", cmd[] = "exit 3";
  char* argv[] = {sh, c, cmd, nullptr};
  // The plain exit status is returned, not the packed form of waitpid, in which 3 would read 768.
  EXPECT_EQ(os_spawn("/bin/sh", argv), 3);
  char missing[] = "/no/such/program";
  char* argv2[] = {missing, nullptr};
  // A program that cannot be started gives -1, which no exit status can be, as those run from 0 to
  // 255.
  EXPECT_EQ(os_spawn(missing, argv2), -1);
}

TEST(OsQuote, QuotesOnlyTextWithBlanks) {
  EXPECT_EQ(str(os_quote_arg("a b")), "\"a b\"");
  EXPECT_EQ(str(os_quote_arg("a\tb")), "\"a\tb\"");
  EXPECT_EQ(str(os_quote_arg("ab")), "ab");
  EXPECT_EQ(str(os_quote_arg("")), "");
}

TEST(OsPath, JoinNormaliseBaseAndDir) {
  // One separator is dropped on each side of the joint and a slash put there; the backslash inside
  // the folder stays.
  EXPECT_EQ(str(os_path_join("C:\\a\\", "\\b")), "C:\\a/b");
  EXPECT_EQ(str(os_path_join("/opt/q", "bin")), "/opt/q/bin");
  EXPECT_EQ(str(os_path_join("", "x")), "(none)");
  // The separator style of the input is kept, and a separator at the end goes unless it is the
  // root itself. In a/../../b the first .. cancels a and the second has nothing left to cancel, so
  // it stays; below the root it is dropped instead.
  struct { const char* in; const char* out; } norm[] = {
      {"C:\\a\\\\b\\.\\c\\..\\d\\", "C:\\a\\b\\d"},
      {"/a//b/./c/../d/", "/a/b/d"},
      {"C:\\", "C:\\"},
      {"/", "/"},
      {"a/../../b", "../b"},
      {"/../x", "/x"},
  };
  for (auto& n : norm) EXPECT_EQ(str(os_path_normalise(n.in)), n.out) << n.in;
  EXPECT_STREQ(os_basename("C:\\a/b"), "b");
  EXPECT_STREQ(os_basename("C:x"), "x");
  EXPECT_STREQ(os_basename("plain"), "plain");
  EXPECT_EQ(str(os_dirname("/q/bin/x")), "/q/bin");
  EXPECT_EQ(str(os_dirname("plain")), "(none)");
  EXPECT_TRUE(os_path_is_absolute("/x"));
  EXPECT_TRUE(os_path_is_absolute("C:\\x"));
  EXPECT_FALSE(os_path_is_absolute("x/y"));
}

TEST(OsPath, RelativeToTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(str(os_path_relative((std::string(cwd) + "/sub/f.c").c_str())), "sub/f.c");
  EXPECT_EQ(str(os_path_relative(cwd)), ".");
  // A path outside the current folder comes back unchanged and is not written with ".." steps.
  EXPECT_EQ(str(os_path_relative("/elsewhere/f")), "/elsewhere/f");
}

int calls = 0;
// Items with the same tens are equal here, 30 and 32 for example, which makes their final order
// visible to the tests.
int by_key(const void* a, const void* b) {
  calls++;
  int x = *static_cast<const int*>(a) / 10, y = *static_cast<const int*>(b) / 10;
  return x < y ? -1 : x > y;
}

TEST(OsQsort, SortsAndNeverComparesFewerThanTwo) {
  int one[] = {5};
  calls = 0;
  os_qsort(one, 1, sizeof(int), by_key);
  os_qsort(nullptr, 0, sizeof(int), by_key);
  EXPECT_EQ(calls, 0);
  std::vector<int> v;
  // 7919 shares no factor with 1000, so the values are 0 to 999, each once, in mixed order.
  for (int i = 0; i < 1000; i++) v.push_back((i * 7919) % 1000);
  os_qsort(v.data(), v.size(), sizeof(int), by_key);
  for (size_t i = 1; i < v.size(); i++) EXPECT_LE(v[i - 1] / 10, v[i] / 10);
  // Ten items, 420 to 429, match this key, and the search may return any of them; hence the check
  // on the tens.
  int found_key = 420;
  int* hit = static_cast<int*>(os_bsearch(&found_key, v.data(), v.size(), sizeof(int), by_key));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(*hit / 10, 42);
}

// The order of equal keys is the order this quicksort gives; programs' output
// order depends on it, so it must not change.
TEST(OsQsort, OrderOfEqualKeysIsFixed) {
  int v[] = {31, 10, 30, 11, 32, 12, 20};
  os_qsort(v, 7, sizeof(int), by_key);
  std::vector<int> got(v, v + 7);
  // A stable sort would give 10, 11, 12 at the front. Putting another sort in place of os_qsort
  // fails here even if its result is properly ordered.
  EXPECT_EQ(got, (std::vector<int>{11, 12, 10, 20, 31, 30, 32}));
}

TEST(OsQsort, LargeElements) {
  struct big { int key; char pad[1000]; };
  std::vector<big> v(50);
  // 31 and 50 share no factor, so each key from 0 to 49 occurs once and item i must end up with
  // key i.
  for (int i = 0; i < 50; i++) v[i].key = (i * 31) % 50;
  os_qsort(v.data(), v.size(), sizeof(big), [](const void* a, const void* b) {
    return static_cast<const big*>(a)->key - static_cast<const big*>(b)->key;
  });
  for (int i = 0; i < 50; i++) EXPECT_EQ(v[i].key, i);
}

TEST(OsStrings, CaseAndWide) {
  char s[] = "MiXeD1";
  EXPECT_STREQ(os_strlwr(s), "mixed1");
  EXPECT_STREQ(os_strupr(s), "MIXED1");
  const char16_t a[] = u"abc", b[] = u"abd";
  char16_t* d = os_wcsdup(a);
  EXPECT_EQ(os_wcslen(d), 3u);
  EXPECT_EQ(os_wcscmp(d, a), 0);
  // Exactly -1 and 1 are expected, not just a negative or positive number.
  EXPECT_EQ(os_wcscmp(a, b), -1);
  EXPECT_EQ(os_wcscmp(b, a), 1);
  free(d);
}

TEST(OsOutFile, CommitReplacesAbandonKeepsTheOldFile) {
  char* path = os_temp_name();
  FILE* f = fopen(path, "w");
  fputs("old", f);
  fclose(f);
  os_out_file out;
  ASSERT_TRUE(os_out_open(&out, path, true));
  // The text goes to the stream of the record, and the file at path must still hold "old" after
  // the abandon.
  fputs("half", out.stream);
  os_out_abandon(&out);
  unsigned char* data;
  size_t size;
  ASSERT_TRUE(os_read_file(path, &data, &size));
  EXPECT_EQ(std::string((char*)data, size), "old");
  free(data);
  ASSERT_TRUE(os_out_open(&out, path, true));
  fputs("new", out.stream);
  ASSERT_TRUE(os_out_commit(&out));
  ASSERT_TRUE(os_read_file(path, &data, &size));
  EXPECT_EQ(std::string((char*)data, size), "new");
  free(data);
  free(path);
}

// A device named as the output is written, never replaced by a file: /dev/null
// stays a character device, and /dev/full reports the failed write.
TEST(OsOutFile, ADeviceIsWrittenInPlace) {
  struct stat before;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  os_out_file out;
  ASSERT_TRUE(os_out_open(&out, "/dev/null", true));
  // A null temp shows that the stream writes to the device directly, so there is nothing to rename
  // over it at commit.
  EXPECT_EQ(out.temp, nullptr);
  fputs("data", out.stream);
  EXPECT_TRUE(os_out_commit(&out));
  struct stat after;
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  ASSERT_TRUE(os_out_open(&out, "/dev/full", true));
  fputs("data", out.stream);
  // Four bytes normally sit in the stream's buffer until it is flushed, so the full device shows
  // up only at commit, which has to report it.
  EXPECT_FALSE(os_out_commit(&out));
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
}

TEST(OsTime, SourceDateEpochWins) {
  setenv("SOURCE_DATE_EPOCH", "1234567890", 1);
  EXPECT_EQ(os_time(), (time_t)1234567890);
  unsetenv("SOURCE_DATE_EPOCH");
  // Without the variable the real clock is used, and that is long past this value.
  EXPECT_GT(os_time(), (time_t)1234567890);
}

}  // namespace
