// The registry store and what is read from it: typed values with case-blind
// names, sub-keys, delete-tree, the installation folder (from the store and
// from the program's own location), languages and the --ver block.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os.h"
#include "prog.h"
#include "registry.h"
#include "xalloc.h"

namespace {

// Tests the registry functions on a store of their own and then what other code reads from it.
// SetUp makes a new folder and points QUIL18_REGISTRY at it, and TearDown deletes the folder, so
// no test sees the keys of another. Most tests write under one spelling of a key and read under
// another, or change the store and look at the effect. The language and version tests use no store
// of their own and stand outside the fixture.
class Registry : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    char dir[] = "/tmp/q18regXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    // The last argument replaces a value that is already there, such as the one set when the test
    // program started.
    setenv("QUIL18_REGISTRY", dir, 1);
  }
  void TearDown() override {
    ASSERT_EQ(system(("rm -rf " + folder).c_str()), 0);
  }
};

std::string take(char* s) {
  std::string r = s ? s : "(none)";
  free(s);
  return r;
}

TEST_F(Registry, TypedValuesWithCaseBlindNames) {
  // The tab, the newline and the percent sign must come back exactly as written.
  EXPECT_EQ(reg_set_string(REG_HKLM, "Software\\A\\B", "Name", "va\tlue\n%x"), REG_OK);
  EXPECT_EQ(reg_set_dword(REG_HKLM, "software\\a\\b", "Count", 0xDEADBEEF), REG_OK);
  // The zero at the front shows that the length is kept apart from the bytes and not found by a
  // terminator.
  unsigned char bin[] = {0, 1, 0xFF};
  EXPECT_EQ(reg_set_binary(REG_HKLM, "SOFTWARE\\A\\B", "Bytes", bin, 3), REG_OK);
  reg_value v = reg_get_string(REG_HKLM, "Software\\a\\B", "NAME");
  ASSERT_EQ(v.error, REG_OK);
  EXPECT_STREQ(v.data, "va\tlue\n%x");
  // Nine characters and the terminating null.
  EXPECT_EQ(v.size, 10u);
  free(v.data);
  uint32_t d = 0;
  EXPECT_EQ(reg_get_dword(REG_HKLM, "Software\\A\\B", "count", &d), REG_OK);
  EXPECT_EQ(d, 0xDEADBEEFu);
  // A string is not converted to a number: asking for the wrong type is an error of its own.
  EXPECT_EQ(reg_get_dword(REG_HKLM, "Software\\A\\B", "Name", &d), REG_E_TYPE);
  reg_value b = reg_get_binary(REG_HKLM, "Software\\A\\B", "bytes");
  ASSERT_EQ(b.size, 3u);
  EXPECT_EQ((unsigned char)b.data[2], 0xFF);
  free(b.data);
  EXPECT_EQ(reg_get_string(REG_HKCU, "Software\\A\\B", "Name").error, REG_E_NOT_FOUND);
  vec* values = vec_new();
  EXPECT_EQ(reg_enum_values(values, REG_HKLM, "Software\\A\\B"), REG_OK);
  // Three values in one key, although each was written under a different spelling of the path.
  EXPECT_EQ(vec_size(values), 3u);
}

TEST_F(Registry, ExpandStringsTakeTheEnvironment) {
  setenv("Q18_TEST_VAR", "/opt/x", 1);
  // A variable that is not set stays in the text as written, percent signs included.
  reg_set_expand_string(REG_HKLM, "K", "p", "%Q18_TEST_VAR%/bin;%NOT_SET_Q18%");
  reg_value v = reg_get_string(REG_HKLM, "K", "p");
  EXPECT_STREQ(v.data, "/opt/x/bin;%NOT_SET_Q18%");
  free(v.data);
  std::string big(5000, 'y');
  // The stored value is not touched, so the new result shows that expansion happens at each read.
  // 5000 characters are more than it accepts, and the read reports that instead of cutting the
  // text.
  setenv("Q18_TEST_VAR", big.c_str(), 1);
  EXPECT_EQ(reg_get_string(REG_HKLM, "K", "p").error, REG_E_MORE_DATA);
}

TEST_F(Registry, SubkeysAndDeleteTree) {
  reg_set_dword(REG_HKCU, "Root\\One", "v", 1);
  reg_set_dword(REG_HKCU, "Root\\Two\\Deep", "v", 2);
  // Begins with the same letters as Root but is a key beside it, so the delete below must leave it
  // alone.
  reg_set_dword(REG_HKCU, "Rooted", "v", 3);
  vec* names = reg_subkeys(REG_HKCU, "root");
  ASSERT_EQ(vec_size(names), 2u);
  EXPECT_STREQ((char*)vec_get(names, 0), "One");
  // Two is listed although only its sub-key Deep was written, and Deep itself is not, as it lies
  // one level further down.
  EXPECT_STREQ((char*)vec_get(names, 1), "Two");
  reg_key_list l = reg_enum_keys(REG_HKCU, "Missing");
  EXPECT_EQ(l.error, REG_E_NOT_FOUND);
  EXPECT_EQ(reg_delete_tree(REG_HKCU, "ROOT"), REG_OK);
  uint32_t d;
  EXPECT_NE(reg_get_dword(REG_HKCU, "Root\\Two\\Deep", "v", &d), REG_OK);
  EXPECT_EQ(reg_get_dword(REG_HKCU, "Rooted", "v", &d), REG_OK);
  EXPECT_EQ(reg_delete_value(REG_HKCU, "Rooted", "V"), REG_OK);
  EXPECT_EQ(reg_delete_value(REG_HKCU, "Rooted", "v"), REG_E_NOT_FOUND);
}

TEST_F(Registry, InstallDirFromTheStore) {
  // The slash at the end must not be doubled when a sub-folder is added, yet it stays when the
  // folder itself is asked for.
  reg_set_string(REG_HKLM, REG_RELEASE_KEY, "instdir", "/opt/q18/");
  EXPECT_EQ(take(reg_install_dir(DIR_DAT)), "/opt/q18/dat");
  EXPECT_EQ(take(reg_install_dir(DIR_BIN)), "/opt/q18/bin");
  EXPECT_EQ(take(reg_install_dir(DIR_INST)), "/opt/q18/");
  EXPECT_EQ(take(reg_install_path(DIR_LIB, "x.lib")), "/opt/q18/lib/x.lib");
  // An absolute name is returned as it is, without the library folder.
  EXPECT_EQ(take(reg_install_path(DIR_LIB, "/abs/x.lib")), "/abs/x.lib");
  // Written by the installer under other case: one key all the same.
  reg_set_string(REG_HKLM, "SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2", "InstDir", "/other");
  EXPECT_EQ(take(reg_install_dir(DIR_INST)), "/other");
}

TEST_F(Registry, InstallDirFromTheProgramsLocation) {
  // The new store holds no folder, so the answer has to come from the program's place: for a
  // program in /b/tests it is /b/dat.
  char* program = os_program_path();
  char* bin = os_dirname(program);
  char* top = os_dirname(bin);
  EXPECT_EQ(take(reg_install_dir(DIR_DAT)), std::string(top) + "/dat");
  free(program);
  free(bin);
  free(top);
}

TEST_F(Registry, EnvironmentListsAreAppendedOnce) {
  const char* key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  reg_set_string(REG_HKLM, key, "PATH", "C:\\A;C:\\B");
  // Matches C:\B without regard to case. The call still reports success, and the list must stay as
  // it was.
  EXPECT_EQ(reg_env_add(0, "PATH", "c:\\b"), 1);
  reg_value v = reg_get_string(REG_HKLM, key, "PATH");
  EXPECT_STREQ(v.data, "C:\\A;C:\\B");
  free(v.data);
  EXPECT_EQ(reg_env_add(0, "PATH", "/q/bin"), 1);
  v = reg_get_string(REG_HKLM, key, "PATH");
  EXPECT_STREQ(v.data, "C:\\A;C:\\B;/q/bin");
  free(v.data);
  EXPECT_EQ(reg_env_add(1, "QHOME", "/q"), 1);
  // A first argument of 2 is refused, while 0 and 1 are accepted above.
  EXPECT_EQ(reg_env_add(2, "QHOME", "/q"), 0);
}

// Programs changing the store at once (installations side by side) keep each
// other's values and list entries: each change reads and rewrites the whole
// root file, so without the store's lock one program's write undid another's.
TEST_F(Registry, ChangesFromManyProcessesAtOnceAreAllKept) {
  const char* env = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  // Eight processes with 25 writes each make 200 values, so a single lost update shows up as a
  // missing name.
  const int procs = 8, writes = 25;
  std::vector<pid_t> pids;
  for (int p = 0; p < procs; p++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int w = 0; w < writes; w++) {
        std::string name = "v" + std::to_string(p) + "_" + std::to_string(w);
        // w stays below 100, so each value belongs to one name only: v3_7 holds 307.
        ok &= reg_set_dword(REG_HKLM, "Software\\Many", name.c_str(), (uint32_t)(p * 100 + w)) == REG_OK;
      }
      ok &= reg_env_add(0, "PATH", ("/p" + std::to_string(p)).c_str()) == 1;
      // _exit skips the exit handlers and stream buffers copied from the parent, which would
      // otherwise be run and flushed once more by each child.
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  // All writers must have ended before the store is read.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < procs; p++) {
    for (int w = 0; w < writes; w++) {
      uint32_t v = 0;
      std::string name = "v" + std::to_string(p) + "_" + std::to_string(w);
      ASSERT_EQ(reg_get_dword(REG_HKLM, "Software\\Many", name.c_str(), &v), REG_OK) << name;
      EXPECT_EQ(v, (uint32_t)(p * 100 + w));
    }
  }
  reg_value path = reg_get_string(REG_HKLM, env, "PATH");
  ASSERT_EQ(path.error, REG_OK);
  // With single-digit numbers no entry is the beginning of another, so finding the text proves the
  // entry is there.
  for (int p = 0; p < procs; p++)
    EXPECT_NE(strstr(path.data, ("/p" + std::to_string(p)).c_str()), nullptr) << path.data;
  free(path.data);
}

TEST(Languages, ByNameAndCode) {
  EXPECT_EQ(lang_by_name("FR"), 12);
  EXPECT_EQ(lang_by_name("Deutsch"), 7);
  EXPECT_EQ(lang_by_name("english"), 9);
  // The literal is split because the a after \xC7 is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(lang_by_name("fran\xC7" "ais"), 255);   // only the Latin-1 lower-case form is stored
  EXPECT_EQ(lang_by_name("Fran\xE7" "ais"), 12);
  EXPECT_EQ(lang_by_name("xx"), 255);
  // 1033 is 0x409; its low ten bits are 9, the number that "english" gives above.
  EXPECT_STREQ(lang_code(1033), "en");
  EXPECT_STREQ(lang_code(7), "de");
  EXPECT_EQ(lang_default(), 9);
}

TEST(Version, BlockLines) {
  int argc = 1;
  char name[] = "t";
  char* args[] = {name, nullptr};
  // prog_start takes the address of argv, so it has to be a pointer variable; the array args would
  // not do.
  char** argv = args;
  prog_start(&argc, &argv, "purlow", "purlow", 0);
  // Started after prog_start, so only the output of print_version is compared.
  testing::internal::CaptureStdout();
  print_version();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nProduct:\tQUIL-18\nEdition:\tPRO\nComponent:\tpurlow\nVersion:\t9.63\n"
            "Build date:\tFeb  3 2009\nRelease:\tPL2\nBuild number:\t4044\n");
}

}  // namespace
