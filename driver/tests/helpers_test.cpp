// Tables of the driver's small helpers: file kinds and names, placement
// options trimmed by the user's own -L options, and old option forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"

namespace {

// Tables pair an input with the exact text or word list a helper must give back, and a loop runs
// each row. The helpers read and write the globals dopt and drv, so a test stores what a call
// needs there first and resets what the next row must not inherit. The suffix checks ignore letter
// case but need the dot.
TEST(FileNames, Kinds) {
  EXPECT_TRUE(has_suffix("x.C", ".c"));
  EXPECT_TRUE(is_assembly_file("x.ASM"));
  EXPECT_TRUE(is_assembly_file("dir/x.as"));
  EXPECT_FALSE(is_assembly_file("x.asx"));
  EXPECT_FALSE(has_suffix("c", ".c"));
}

// The new extension replaces what follows the last dot, and the dot stays even when the extension
// is empty: "x.c" with "" gives "x.", while "abc" gains a dot.
TEST(FileNames, ReplaceExtension) {
  const char* const cases[][3] = {
      {"a.b.c", "obj", "a.b.obj"}, {"abc", "obj", "abc.obj"}, {"abc.", "", "abc."}, {"x.c", "", "x."},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_extension(c[0], c[1]), c[2]) << c[0];
}

// Either slash ends the directory part that is dropped, and an empty target directory adds no
// slash. The last two calls take their directories from drv.
TEST(FileNames, InDirectory) {
  EXPECT_EQ(name_in_dir("src/x.c", "parsel", "/tmp/out"), "/tmp/out/x.parsel");
  EXPECT_EQ(name_in_dir("src\\x.c", "obj", ""), "x.obj");
  drv.output_name = "prog.hex";
  drv.output_dir = "/o";
  drv.object_dir = "/b";
  EXPECT_EQ(name_in_output_dir("map"), "/o/prog.map");
  EXPECT_EQ(name_in_object_dir("a/y.c", "lst"), "/b/y.lst");
}

struct placement_case {
  std::vector<std::string> user;   // the -L words beginning with "-"
  const char* option;              // what the driver would add
  const char* added;               // what it adds ("" nothing)
};

// Names match whole and in any case. A match drops that item and those after it: mytext set by the
// user leaves "-pinit=0", because end_init is placed behind mytext. If the first item matches,
// nothing is added.
TEST(Placement, UserOptionsWin) {
  const placement_case cases[] = {
      {{}, "-pinit=0,mytext=200h,end_init", "-pinit=0,mytext=200h,end_init"},
      {{"-pmytext=1000h"}, "-pinit=0,mytext=200h,end_init", "-pinit=0"},
      {{"-pMYTEXT=1000h"}, "-pinit=0,mytext=200h,end_init", "-pinit=0"},
      {{"-pinit=10h"}, "-pinit=0,mytext=200h", ""},
      {{"-pother=1,mytext"}, "-pa=1,mytext=2", "-pa=1"},
      {{"-pmytex=1"}, "-pa=1,mytext=2", "-pa=1,mytext=2"},
      {{"-ACODE=0-FFF"}, "-ACODE=00h-07FFFh", ""},
      {{"-ACODE=0-FFF"}, "-ACONST=00h-07FFFh", "-ACONST=00h-07FFFh"},
      {{"-ACODE=0-FFF"}, "-pcode=CODE", "-pcode=CODE"},
      {{"-pramtop=0800h"}, "-pramtop=0600h", ""},
      {{"-preset_vec=100h"}, "-preset_vec=00h,intcode,init", ""},
      {{"-pjunk"}, "-AFARRAM", "-AFARRAM"},
  };
  for (const placement_case& c : cases) {
    dopt.linker_options = c.user;
    pass_command cmd;
    add_placement_option(&cmd, c.option);
    std::string got = cmd.args.empty() ? "" : cmd.args[0].text;
    EXPECT_EQ(got, c.added) << c.option;
    if (!cmd.args.empty()) {
      EXPECT_TRUE(cmd.args[0].is_configurable);
    }
  }
  dopt.linker_options.clear();
}

struct rewrite_case {
  std::vector<std::string> given, becomes;
};

// An old "-Oout.cof" becomes ".hex" only beside -MPLAB; the last row keeps it.
TEST(OldOptions, Rewrite) {
  const rewrite_case cases[] = {
      {{"-MPLAB", "-Oout.obj", "-Oout.cof", "-Oout", "-Odir.d/out"},
       {"--ide=mplab", "-Oout.obj", "-Oout.hex", "-Oout", "-Odir.d/out"}},
      {{"-aahex", "-A1ff", "-A-x", "-cp24", "-CP16", "-icd"},
       {"--output=aahex", "--codeoffset=1FF", "-A-x", "--cp=24", "--cp=16", "--debugger=icd2"}},
      {{"-NOERRATA", "-nfi", "-NODEL", "-XBYTE", "-XDATA100-1FF"},
       {"--errata=none", "--errata=+fastints", "--nodel", "--emi=bytewrite", "--ram=default,+100-1FF"}},
      {{"-18F452", "-Oout.cof"}, {"--chip=18F452", "-Oout.cof"}},
  };
  for (const rewrite_case& c : cases) {
    std::vector<std::string> args = c.given;
    // The rewrite works on a whole argument vector, so a program name stands in front during the
    // call.
    args.insert(args.begin(), "quil18");
    // Cleared for each row, so that the flag seen afterwards comes from this call.
    dopt.is_obsolete = false;
    rewrite_old_options(&args);
    args.erase(args.begin());
    EXPECT_EQ(args, c.becomes) << c.given[0];
    EXPECT_TRUE(dopt.is_obsolete);
  }
  std::vector<std::string> plain = {"quil18", "--chip=18F452", "-Dx", "x.c"};
  dopt.is_obsolete = false;
  rewrite_old_options(&plain);
  EXPECT_FALSE(dopt.is_obsolete);
  // A word of 303 characters must come through uncut.
  std::string long_chip = "-18" + std::string(300, 'F');
  std::vector<std::string> long_args = {"quil18", long_chip};
  rewrite_old_options(&long_args);
  EXPECT_EQ(long_args[1], "--chip=" + long_chip.substr(1));
}

}  // namespace
