// The linker's symbol file and map file as the driver reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver.h"
#include "msg.h"

namespace {

// Small symbol and map files are written to the test folder, read by symt_read or map_read, and
// the tables they fill are then queried. The symbol tests call symt_reset before reading and
// symt_release once the queries are done. The map tests need memory classes to exist first, so
// their fixture builds a few by hand. Symbol complaints are captured from stdout and map
// complaints from stderr.
std::string write_temp(const char* name, const std::string& text) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Values are hexadecimal. A __L and __H pair bounds a psect, in either order, and __end_offoo
// closes foo, so its size is 120h-100h=20h. Names under %locals are not entered as symbols.
TEST(SymbolFile, PsectsSymbolsAndFunctions) {
  std::string sym = write_temp("r.sym",
                               "__Hbss 110 RAM\n__Lbss 100 RAM\nx 100 -10 CODE\ny 200 CODE\nfoo 100 CODE\n"
                               "__end_offoo 120 CODE\n__Ltext 100 CODE\n__Htext 180 CODE\nvector_8 8 CODE\n"
                               "%segments\ntext 100 17F CODE 100\n%locals\nignored 5\n");
  std::string list = testing::TempDir() + "r.fnl";
  symt_reset();
  // Complaints go to stdout, so the empty capture shows that every line was accepted, including
  // the one with a negative second number.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(symt_read(sym.c_str(), list));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(symt_psect_low("bss"), 0x100u);
  EXPECT_EQ(symt_psect_size("bss"), 0x10u);     // __H before __L
  EXPECT_EQ(symt_psect_size("text"), 0x80u);
  EXPECT_TRUE(symt_has_symbol("x"));
  EXPECT_EQ(symt_value("y"), 0x200u);
  EXPECT_FALSE(symt_has_symbol("ignored"));
  EXPECT_TRUE(symt_has_vector(8));
  EXPECT_FALSE(symt_has_vector(0x18));
  EXPECT_EQ(symt_function_total(), 0x20u);
  // The list file is in decimal: 100h becomes 256 and 20h becomes 32, with no line end after the
  // total.
  EXPECT_EQ(read_file(list), "foo: CODE, 256 0 32\nTotal: 32");
  symt_release();
}

// A repeated name brings a complaint, but the first value stays, so z is 1, and the read still
// succeeds. Only a file that can't be opened returns false.
TEST(SymbolFile, Complaints) {
  std::string sym = write_temp("d.sym", "__Lbss 100 RAM\n__Lbss 200 RAM\nz 1\nz 2\n__Ldata 10\n__Hdata 20\n__Hdata 30\n");
  symt_reset();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(symt_read(sym.c_str(), ""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error (process_line): symbol (__Lbss) redefined in file\n"
                                                    "Error (process_line): symbol (z) redefined in file\n"
                                                    "Error (process_line): symbol (__Hdata) redefined in file\n");
  EXPECT_EQ(symt_value("z"), 1u);
  EXPECT_FALSE(symt_read((testing::TempDir() + "none.sym").c_str(), ""));
  symt_release();
}

class MapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options, spaces and classes are global, so each test starts from fresh ones; otherwise
    // psects read by an earlier test could still be listed.
    dopt = driver_options();
    drv.spaces = nullptr;
    memory_reset();
    ms_class(space_code(), "CODE", UNIT_BYTE, -1, 0);
    mem_class* com = ms_class(space_data(), "COMRAM", UNIT_BYTE, -1, 0);
    // rbit is registered in bits before the map is read, inside a class counted in bytes. That
    // difference is what makes its length of 9 come out as 2.
    psect_set(com, "rbit", UNIT_BIT, "Bit variables", 0, 0, 0);
  }
};

// The columns are name, link, load, length and selector, in hexadecimal, so a length of 20 is 32
// bytes.
TEST_F(MapFile, ColumnsClassesAndUnits) {
  std::string map = write_temp("a.map",
                               "header\n\nTOTAL           Name          Link     Load   Length Selector\n"
                               "        CLASS   CODE\n                text   100   100   20   0\n\n"
                               "        CLASS   COMRAM\n                rbit   10   2   9   0\n\n"
                               "        CLASS   FOO\n                odd    400   400   3   0\n\n"
                               "SEGMENTS  Name\n");
  ASSERT_TRUE(map_read(map.c_str()));
  mem_class* code = class_named("CODE");
  ASSERT_TRUE(code->psects);
  EXPECT_STREQ(code->psects->name, "text");
  EXPECT_EQ(code->psects->length, 0x20u);
  mem_class* com = class_named("COMRAM");
  EXPECT_EQ(com->psects->length, 2u);           // 9 bits in a byte class: 2 bytes
  // FOO was not set up by the fixture; a class met first in the map is placed in the space OTHER.
  mem_space* other = ms_find(drv.spaces, "OTHER");
  ASSERT_TRUE(other);
  EXPECT_STREQ(other->classes->name, "FOO");
}

// Bad lines bring messages, yet map_read still returns true. The junk comes before any CLASS line,
// and "text 100" stops at its second column, so the load address in the third is absent. The
// well-formed line after it is not taken either.
TEST_F(MapFile, MalformedLines) {
  std::string map = write_temp("m.map",
                               "TOTAL Name Link Load Length\n  junk here\n        CLASS   CODE\n"
                               "                text   100\n                ok   200   200   4\n\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(map_read(map.c_str()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(162) #warning:   junk here"), std::string::npos) << err;
  EXPECT_NE(err.find("(1284) malformed mapfile while generating summary: CLASS expected but not found"),
            std::string::npos);
  EXPECT_NE(err.find("(1287) malformed mapfile while generating summary: no load address at position 3"),
            std::string::npos);
  EXPECT_EQ(class_named("CODE")->psects, nullptr);   // the block ended at the short line
}

}  // namespace
