// Where the installer may write: paths below a folder, links on the way,
// protected folders; and the store journal that puts back what a failed run
// wrote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "installer.h"
#include "registry.h"

namespace {

// Checks the path rules on small trees in temporary folders, then the store journal on a registry
// store that QUIL18_REGISTRY places in such a folder. The journal tests set up values with plain
// reg_ calls, which leave no notes, then begin a run, write through the jreg_ calls, roll back and
// look at what the store holds. Each test that calls temp_folder gets a folder of its own and
// removes it as its last step.
std::string temp_folder() {
  char pattern[] = "/tmp/paths_testXXXXXX";
  return mkdtemp(pattern);
}

TEST(install_paths, BelowIsByWholeComponents) {
  EXPECT_TRUE(path_below("/a/b", "/a/b/c"));
  EXPECT_TRUE(path_below("/a/b/", "/a/b/c/d"));
  // A folder isn't below itself, and /a/bc only shares letters with /a/b, not a whole component.
  EXPECT_FALSE(path_below("/a/b", "/a/b"));
  EXPECT_FALSE(path_below("/a/b", "/a/bc"));
  EXPECT_FALSE(path_below("/a/b", "/a/b/../c"));
  EXPECT_TRUE(path_below("/", "/x"));
}

TEST(install_paths, LinksOnTheWayAreRefused) {
  std::string t = temp_folder();
  ASSERT_EQ(mkdir((t + "/real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((t + "/outside").c_str(), 0700), 0);
  ASSERT_EQ(symlink((t + "/outside").c_str(), (t + "/real/link").c_str()), 0);
  FILE* f = fopen((t + "/real/file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Parts that don't exist yet are accepted, since they can still be made as folders. The last
  // argument says whether the final component is checked too, or just those leading to it.
  EXPECT_TRUE(path_components_are_folders(t, t + "/real/new/deeper", true));
  EXPECT_FALSE(path_components_are_folders(t, t + "/real/link/x", false));
  EXPECT_FALSE(path_components_are_folders(t, t + "/real/link", true));
  EXPECT_TRUE(path_components_are_folders(t, t + "/real/link", false));   // the link itself may be unlinked
  EXPECT_FALSE(path_components_are_folders(t, t + "/real/file/x", false));
  // A path outside the starting folder is refused even where no link is involved.
  EXPECT_FALSE(path_components_are_folders(t + "/real", t + "/outside/x", false));
  // The part that exists is resolved through the link and the missing rest is appended. The
  // expected side goes through path_real as well, because the temporary folder may itself be
  // reached by a link.
  EXPECT_EQ(path_real(t + "/real/link/not/yet"), path_real(t + "/outside") + "/not/yet");
  EXPECT_EQ(system(("rm -rf " + t).c_str()), 0);
}

TEST(install_paths, ProtectedFolders) {
  std::string t = temp_folder();
  std::string home = t + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  // HOME must be set before the checks, as the home folder, those above it and its .local are
  // protected along with the system folders.
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(symlink("/usr", (t + "/usr-link").c_str()), 0);
  for (const char* f : {"/", "/usr", "/usr/", "/bin", "/etc", "/lib", "/usr/local/bin", "/usr/local/../lib", "/var"})
    EXPECT_TRUE(folder_is_protected(f)) << f;
  EXPECT_TRUE(folder_is_protected(home));
  EXPECT_TRUE(folder_is_protected(t));                 // above the home folder
  // This folder was never made, so the answer rests on the path and not on what is on disk.
  EXPECT_TRUE(folder_is_protected(home + "/.local"));
  EXPECT_TRUE(folder_is_protected(t + "/usr-link"));
  EXPECT_FALSE(folder_is_protected(home + "/quil18"));
  // Protection of /usr and /usr/local/bin doesn't spread to a new folder beside them in
  // /usr/local.
  EXPECT_FALSE(folder_is_protected("/usr/local/quil18"));
  EXPECT_FALSE(folder_is_protected("/opt/quil18"));
  EXPECT_EQ(system(("rm -rf " + t).c_str()), 0);
}

// Joins the raw bytes of both store files in a fixed order, so two results can be compared for an
// exact restore. A file that can't be opened adds nothing.
std::string store_text(const std::string& folder) {
  std::string all;
  for (const char* root : {"/HKLM.reg", "/HKCU.reg"}) {
    FILE* f = fopen((folder + root).c_str(), "rb");
    if (!f) continue;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    fclose(f);
  }
  return all;
}

TEST(store_journal, RollbackPutsTheStoreBack) {
  std::string t = temp_folder();
  setenv("QUIL18_REGISTRY", t.c_str(), 1);
  ASSERT_EQ(reg_set_string(REG_HKLM, "Software\\Kept", "Text", "before"), REG_OK);
  ASSERT_EQ(reg_set_dword(REG_HKLM, "Software\\Kept", "Number", 7), REG_OK);
  std::string before = store_text(t);
  journal_begin();
  jreg_set_string(REG_HKLM, "Software\\Kept", "Text", "after");
  jreg_set_string(REG_HKLM, "Software\\Kept", "Text", "again");   // the first note wins
  jreg_set_dword(REG_HKLM, "Software\\Kept", "Number", 9);
  // Number goes 7, 9, absent. Its note keeps 7 as the old value and absent as the last write;
  // rollback finds it still absent and so writes 7 back.
  jreg_delete_value(REG_HKLM, "Software\\Kept", "Number");
  // Neither New nor Deeper existed, so rollback must remove both, Deeper first: New counts as
  // empty only once its subkey is gone.
  jreg_set_dword(REG_HKLM, "Software\\New\\Deeper", "N", 1);
  jreg_set_string(REG_HKCU, "Software\\User", "U", "x");
  EXPECT_NE(store_text(t), before);
  journal_rollback();
  EXPECT_EQ(store_text(t), before);
  uint32_t n = 0;
  EXPECT_EQ(reg_get_dword(REG_HKLM, "Software\\Kept", "Number", &n), REG_OK);
  EXPECT_EQ(n, 7u);
  // Ended runs put nothing back.
  journal_begin();
  jreg_set_string(REG_HKLM, "Software\\Kept", "Text", "kept now");
  journal_end();
  // journal_end has switched the journal off and dropped its notes, so this call returns at once.
  journal_rollback();
  EXPECT_NE(store_text(t), before);
  EXPECT_EQ(system(("rm -rf " + t).c_str()), 0);
}

// An installation beside this one (a program writing the store at the same
// time) changed values this run had written: a failed run leaves them as that
// program wrote them and puts back only what still holds this run's writes.
TEST(store_journal, RollbackKeepsWhatAnotherProgramWroteSince) {
  std::string t = temp_folder();
  setenv("QUIL18_REGISTRY", t.c_str(), 1);
  ASSERT_EQ(reg_set_string(REG_HKLM, "Software\\Kept", "Mine", "before"), REG_OK);
  journal_begin();
  jreg_set_string(REG_HKLM, "Software\\Rel", "InstDir", "/opt/a");
  jreg_set_string(REG_HKLM, "Software\\Kept", "Mine", "during");
  jreg_set_string(REG_HKLM, "Software\\Kept", "Theirs", "mine too");
  // The plain call bypasses the journal, whose note still says /opt/a. Rollback compares that with
  // /opt/b and leaves the value alone; the Rel key stays too, as it isn't empty.
  ASSERT_EQ(reg_set_string(REG_HKLM, "Software\\Rel", "InstDir", "/opt/b"), REG_OK);   // the other program
  // Deleting counts as a change as well: the note says the value was left present, and it is now
  // absent.
  ASSERT_EQ(reg_delete_value(REG_HKLM, "Software\\Kept", "Theirs"), REG_OK);
  journal_rollback();
  reg_value v = reg_get_string(REG_HKLM, "Software\\Rel", "InstDir");
  EXPECT_STREQ(v.data, "/opt/b");
  free(v.data);
  v = reg_get_string(REG_HKLM, "Software\\Kept", "Mine");
  EXPECT_STREQ(v.data, "before");
  free(v.data);
  v = reg_get_string(REG_HKLM, "Software\\Kept", "Theirs");
  EXPECT_EQ(v.error, REG_E_NOT_FOUND);
  free(v.data);
  EXPECT_EQ(system(("rm -rf " + t).c_str()), 0);
}

}  // namespace
