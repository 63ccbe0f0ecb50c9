// The manifest reader on good manifests: the shapes of folder, file, registry,
// shortcut and variable lines, components and their selection, and the
// registry checks that decide whether a feature counts as installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "installer.h"
#include "registry.h"

namespace {

// Feeds small manifest texts to the reader and checks what it leaves in the global S: features
// with their folders and files, shortcuts, registry lines and components. SetUp clears the
// variables and replaces S before each test, so nothing carries over from one text to the next.
// The last two tests skip the reader; they write keys into the registry store, ask
// feature_check_installed and java_compatible about them, and delete the keys at the end.
struct manifest : ::testing::Test {
  void SetUp() override {
    var_reset_for_tests();
    S = installer_state();
    setenv("XDG_DATA_HOME", "/nonexistent-menu", 1);
  }
  // The newline in front puts the text's first section header at the start of a line, and the
  // closing [Run] header ends its last section, so the texts need no final newline.
  void read(const std::string& text) { manifest_read("\n" + text + "\n[Run]\n"); }
};

TEST_F(manifest, FolderAndFileLines) {
  // A file line is name, size and octal mode, split by tabs. A bare name such as b gets size 8192
  // and mode 0. Naming bin again opens a new folder entry instead of joining the earlier one, so b
  // lands in folders[1].
  read("[Features]\nFeature=F\n  ; a comment\n   \nbin/\na\t5\t755\nbin\\\nb\nbin///\ninclude\\sub/\nc\t0");
  const feature& f = S.features[0];
  ASSERT_EQ(f.folders.size(), 4u);
  EXPECT_EQ(f.folders[0].path, "bin");
  EXPECT_EQ(f.folders[1].path, "bin");
  EXPECT_EQ(f.folders[2].path, "bin");
  EXPECT_EQ(f.folders[3].path, "include/sub");
  EXPECT_EQ(f.folders[0].files[0].size, 5u);
  EXPECT_EQ(f.folders[0].files[0].mode, 0755u);
  EXPECT_EQ(f.folders[1].files[0].size, 8192u);
  EXPECT_EQ(f.folders[1].files[0].mode, 0u);
  EXPECT_EQ(f.description, "F");
}

TEST_F(manifest, ValuesKeepTheirEqualsSigns) {
  // Only the first equals sign splits name from value. Empty= still defines a variable, holding an
  // empty text rather than null, and so counts among the three names.
  read("[Variables]\nVersion=1\nGreeting=a=b=c\nEmpty=\n[Shortcuts]\nRun=bin/x>--opt=1,ICON");
  EXPECT_STREQ(var_get("Greeting"), "a=b=c");
  EXPECT_STREQ(var_get("Empty"), "");
  ASSERT_EQ(S.shortcuts.size(), 1u);
  EXPECT_EQ(S.shortcuts[0].arguments, "--opt=1");
  EXPECT_EQ(S.variable_names.size(), 3u);
}

TEST_F(manifest, ShortcutParts) {
  // Arguments after > and the icon after the comma are both optional; backslashes in the target
  // become slashes.
  read("[Shortcuts]\nUninstall=resources\\setup.exe>--remove,ICONUN\nDocs=help/index.html,ICON\nPlain=bin/x");
  ASSERT_EQ(S.shortcuts.size(), 3u);
  EXPECT_EQ(S.shortcuts[0].target, "resources/setup.exe");
  EXPECT_EQ(S.shortcuts[0].arguments, "--remove");
  EXPECT_EQ(S.shortcuts[0].icon, "ICONUN");
  EXPECT_EQ(S.shortcuts[1].target, "help/index.html");
  EXPECT_EQ(S.shortcuts[1].icon, "ICON");
  EXPECT_EQ(S.shortcuts[2].icon, "");
}

TEST_F(manifest, RegistryLines) {
  // The last backslash parts key from value name. Unquoted data is a hexadecimal number with or
  // without 0x, so ff gives 255; quoted data loses only its outer quotes. A root name that isn't
  // known, XX, keeps its line with root 0.
  read("[Registry]\nHKLM\\Software\\Q\\A=0x1\nhkcu\\Software\\Q\\B=1\nHKPP\\K\\C=\"say \"hi\" now\"\nXX\\K\\D=ff");
  ASSERT_EQ(S.registry.size(), 4u);
  EXPECT_EQ(S.registry[0].root, 4);
  EXPECT_TRUE(S.registry[0].is_dword);
  EXPECT_EQ(S.registry[0].dword, 1u);
  EXPECT_EQ(S.registry[0].key, "Software\\Q");
  EXPECT_EQ(S.registry[0].name, "A");
  EXPECT_EQ(S.registry[1].root, 3);
  EXPECT_EQ(S.registry[1].dword, 1u);
  EXPECT_EQ(S.registry[2].root, 5);
  EXPECT_EQ(S.registry[2].text, "say \"hi\" now");
  EXPECT_EQ(S.registry[3].root, 0);
  EXPECT_EQ(S.registry[3].dword, 255u);
}

TEST_F(manifest, ComponentsSelectionAndAlternates) {
  S.dropped.push_back("DROPPED");
  // Six components go in and five come out, because Dropped matches the dropped list whatever its
  // case. Nothing has no files, so it isn't available: Needs loses its required mark, which passes
  // to Alt and selects it despite Selected=no.
  read("[Features]\nFeature=Files\nbin/\nx\t1\nFeature=Nothing\nErrmess=" + std::string(70, 'a') +
       " b c\n[Components]\nComponent=A\nSelected=YES\nFiles\nComponent=B\nSelected=true\nFiles\n"
       "Component=Dropped\nFiles\nComponent=Needs\nRequired=yes\nAlternate=Alt\nNothing\n"
       "Component=Alt\nSelected=no\nFiles\nComponent=Optional\nNothing");
  ASSERT_EQ(S.components.size(), 5u);
  EXPECT_TRUE(S.components[0].selected);
  // Only yes, in any case, selects here; true does not.
  EXPECT_FALSE(S.components[1].selected);
  EXPECT_EQ(S.components[2].name, "Needs");
  EXPECT_FALSE(S.components[2].required);
  EXPECT_FALSE(S.components[2].selected);
  EXPECT_TRUE(S.components[3].required);
  EXPECT_TRUE(S.components[3].selected);
  EXPECT_FALSE(S.components[4].selected);
  EXPECT_FALSE(S.features[1].available);
  // The long message is wrapped: the first blank after the 70 letters turns into a line break, the
  // next one stays.
  EXPECT_EQ(S.features[1].errmess, std::string(70, 'a') + "\nb c");
}

TEST_F(manifest, RequiresNamesEveryFeatureOfThatName) {
  // Names match without regard to case and may refer to later features: b finds indexes 1 and 2,
  // while none adds no entry.
  read("[Features]\nFeature=A\nRequires=b\nRequires=none\nFeature=B\nFeature=b");
  ASSERT_EQ(S.features[0].prerequisites.size(), 2u);
  EXPECT_EQ(S.features[0].prerequisites[0], 1);
  EXPECT_EQ(S.features[0].prerequisites[1], 2);
}

TEST_F(manifest, InstalledByRegkeyVersion) {
  const char* key = "SOFTWARE\\wininst-test\\Product";
  char folder[] = "/tmp/wininst-testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  reg_set_string(REG_HKLM, key, "InstallLocation", (std::string(folder) + "/").c_str());
  reg_set_string(REG_HKLM, key, "UninstallString", "remove-it");
  // The major version sits in the top byte and the minor in the next. The second row is therefore
  // 8.255, below the wanted 9.0: not installed, but upgradable.
  struct { uint32_t version; bool installed, upgradable; } rows[] = {
      {9u << 24, true, false}, {(8u << 24) | (255u << 16), false, true}, {10u << 24, true, false}};
  for (const auto& r : rows) {
    reg_set_dword(REG_HKLM, key, "Version", r.version);
    feature f;
    f.regkey = key;
    f.minversion = "9.0";
    EXPECT_EQ(feature_check_installed(f), r.installed) << std::hex << r.version;
    EXPECT_EQ(f.upgradable, r.upgradable);
    EXPECT_EQ(f.uninstall, "remove-it");
  }
  reg_delete_tree(REG_HKLM, "SOFTWARE\\wininst-test");
  rmdir(folder);
}

TEST_F(manifest, JavaCompatibilityPicksAMatchingRuntime) {
  const char* key = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
  reg_set_string(REG_HKLM, (std::string(key) + "\\1.6.0_07").c_str(), "JavaHome", "/opt/j7");
  reg_set_string(REG_HKLM, (std::string(key) + "\\1.6.0_10").c_str(), "JavaHome", "/opt/j10");
  // This runtime has no JavaHome, so the list 1.7, 1.8 finds no match below.
  reg_set_string(REG_HKLM, (std::string(key) + "\\1.8.0").c_str(), "Other", "x");
  char path[] = "/tmp/wininst-jcompatXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Comment and blank lines are passed over, and a line without a match (1.5) doesn't stop later
  // ones from being tried.
  struct { const char* list; bool want; } rows[] = {
      {"# runtimes\n\n1.6\n", true}, {"1.7\r\n1.8\n", false}, {"1.5\n1.6.0_1\n", true}, {"", false}};
  for (const auto& r : rows) {
    FILE* f = fopen(path, "w");
    fputs(r.list, f);
    fclose(f);
    var_set("JCOMPAT", path);
    EXPECT_EQ(java_compatible(), r.want) << r.list;
  }
  var_remove("JCOMPAT");
  EXPECT_FALSE(java_compatible());
  unlink(path);
  reg_delete_tree(REG_HKLM, "SOFTWARE\\JavaSoft");
}

}  // namespace
