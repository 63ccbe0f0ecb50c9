// The variable store and its expansion, the "%InstDir%" marks, version
// comparison, the space estimate and the argument splitter.
#include <gtest/gtest.h>

#include "installer.h"

namespace {

// Tests that use this fixture start from a reset variable store and a default installer_state,
// because both are global and would otherwise carry values from one test into the next. They fill
// the store with var_set, or S directly, and then check what lookups, expansion, key builders and
// the space estimate make of it. The version_compare and split_arguments tests need no fixture,
// since their whole input is in the arguments.
struct fresh_store : ::testing::Test {
  void SetUp() override {
    var_reset_for_tests();
    S = installer_state();
  }
};

TEST_F(fresh_store, ExpansionFollowsItsRules) {
  var_set("Version", "9.63");
  var_set("PatchLevel", "PL2");
  var_set("Holder", "[X]");
  // An unset name expands to nothing, an unclosed bracket ends the output ("a[bc d" gives "a"),
  // and brackets inside a value are not expanded again: Holder stays "[X]".
  struct { const char* templ; const char* want; } rows[] = {
      {"[Version][PatchLevel]", "9.63PL2"}, {"[Nothing]x", "x"}, {"a[bc d", "a"},
      {"<[holder]>", "<[X]>"}, {"[VERSION]", "9.63"}, {"no refs", "no refs"},
  };
  for (const auto& r : rows) EXPECT_EQ(var_expand(r.templ), r.want) << r.templ;
  EXPECT_STREQ(var_get("FullVersion"), "9.63PL2");
  // FullVersion follows a later change of PatchLevel and leaves out level zero in either case.
  var_set("PatchLevel", "pl0");
  EXPECT_STREQ(var_get("FullVersion"), "9.63");
}

TEST_F(fresh_store, NamesAndFlagsIgnoreCase) {
  var_set("InstDir", "/opt/q");
  EXPECT_STREQ(var_get("instdir"), "/opt/q");
  EXPECT_STREQ(var_get("INSTDIR"), "/opt/q");
  var_set("A", "TRUE");
  var_set("B", "Yes");
  var_set("C", "1");
  EXPECT_TRUE(var_is_true("a"));
  EXPECT_TRUE(var_is_true("b"));
  // Only words count as true here: "1" is false, just like an undefined name.
  EXPECT_FALSE(var_is_true("c"));
  EXPECT_FALSE(var_is_true("undefined"));
  var_set_flag("D", false);
  EXPECT_STREQ(var_get("d"), "no");
  var_remove("D");
  EXPECT_EQ(var_get("D"), nullptr);
}

TEST_F(fresh_store, KeysWithAndWithoutEdition) {
  var_set("Manufacturer", "MOR-VEL Software");
  var_set("Product", "QUIL-18");
  var_set("Version", "9.63");
  EXPECT_EQ(key_product(), "SOFTWARE\\MOR-VEL Software\\QUIL-18\\9.63");
  // An unset PatchLevel counts as PL0 in the key, while an unset Edition adds no path level.
  EXPECT_EQ(key_release(), "SOFTWARE\\MOR-VEL Software\\QUIL-18\\9.63\\PL0");
  var_reset_for_tests();
  var_set("Manufacturer", "MOR-VEL Software");
  var_set("Product", "QUIL-18");
  var_set("Edition", "pro");
  var_set("Version", "9.63");
  var_set("PatchLevel", "PL2");
  EXPECT_EQ(key_release(), "SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2");
  // The uninstall key leaves the edition out even though it is set.
  EXPECT_EQ(key_uninstall(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QUIL-18 9.63PL2");
}

TEST_F(fresh_store, InstDirMarksBothWays) {
  // With InstDir unset the mark stays in place instead of expanding to nothing.
  EXPECT_EQ(var_expand_instdir_mark("%InstDir%/bin"), "%InstDir%/bin");
  var_set("InstDir", "/opt/Q");
  EXPECT_EQ(var_expand_instdir_mark("%instdir%/bin:%INSTDIR%"), "/opt/Q/bin:/opt/Q");
  // The way back ignores case too, and replaces the folder anywhere in the text, not just at its
  // start.
  EXPECT_EQ(var_mark_instdir("/opt/q/bin/x"), "%InstDir%/bin/x");
  EXPECT_EQ(var_mark_instdir("x/opt/Q"), "x%InstDir%");
}

TEST(version_compare, ByNumericComponents) {
  // Components compare as numbers, so 9.7 is below 9.63 because 7 < 63, and 09 equals 9. A missing
  // component ranks lower.
  struct { const char* a; const char* b; int want; } rows[] = {
      {"10.0", "9.63", 1}, {"9.63", "9.63", 0}, {"9.7", "9.63", -1}, {"1.6.0_10", "1.6.0_07", 1},
      {"9.63", "9.63.1", -1}, {"", "1", -1}, {"09.1", "9.1", 0}, {"9.63b", "9.63a", 1},
  };
  for (const auto& r : rows) EXPECT_EQ(version_compare(r.a, r.b), r.want) << r.a << " " << r.b;
}

TEST_F(fresh_store, SpaceRoundsToClustersThenKilobytes) {
  S.components.push_back(component());
  // The 0 is an index into S.features, meaning the feature added next.
  S.components[0].features.push_back(0);
  S.features.push_back(feature());
  S.features[0].folders.push_back(folder_entry());
  auto sizes = [](std::initializer_list<uint32_t> list) {
    S.features[0].folders[0].files.clear();
    for (uint32_t s : list) {
      file_entry e;
      e.size = s;
      S.features[0].folders[0].files.push_back(e);
    }
    return required_space_kb();
  };
  S.cluster = 4096;
  EXPECT_EQ(sizes({1}), 4u);
  S.cluster = 1;
  // The sum is rounded to kilobytes, not each file: 1000 + 23 = 1023 gives 1, where separate
  // rounding would give 2.
  EXPECT_EQ(sizes({1000, 23}), 1u);
  EXPECT_EQ(sizes({1024}), 1u);
  EXPECT_EQ(sizes({1025}), 2u);
  // The estimate also sets progress_unit, a hundredth rounded up; after the last call it is 9316 /
  // 100 = 93.
  EXPECT_EQ(S.progress_unit, (99u + 1025 + 8192) / 100);
}

TEST(split_arguments, BlanksSeparateQuotesGroup) {
  // Quotes may open inside a word, and an empty pair still makes a word.
  std::vector<std::string> w = split_arguments("--target \"/opt/a b\"  x\"y z\" \"\"");
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], "--target");
  EXPECT_EQ(w[1], "/opt/a b");
  EXPECT_EQ(w[2], "xy z");
  EXPECT_EQ(w[3], "");
}

TEST(split_arguments, OverlongWordsAndLinesEndTheRun) {
  // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program. 255
  // characters is the longest word accepted.
  EXPECT_EXIT(split_arguments(std::string(256, 'w')), ::testing::ExitedWithCode(1), "Fatal error: Error 917");
  EXPECT_EXIT(split_arguments(std::string(8191, ' ')), ::testing::ExitedWithCode(1), "Fatal error: Error 337");
  EXPECT_EQ(split_arguments(std::string(255, 'w')).size(), 1u);
}

}  // namespace
