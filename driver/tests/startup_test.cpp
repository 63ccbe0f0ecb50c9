// The run-time start-up module from fixture symbol files, against golden
// files in tests/startup (UPDATE=1 in the environment rewrites them): the
// prelink, merged and split RAM clears of 6, 7 and 300 bytes, bit psects,
// copies of one and many bytes, the errata variants, the reset vector with
// powerup and interrupt code, the table pointer preset, and off-chip data.
// The script test startup_asm.sh assembles every golden file with asteron.
// The modules are in this tool chain's assembly, which gpasm does not read;
// what they do is checked in gpsim: every driver build of the end-to-end
// tests (E2E_DRIVER=1) starts with its start-up module, whose cleared RAM and
// copied initial values the kernels read, and startup_bits.sh watches the
// bit clears byte by byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "driver.h"
#include "msg.h"

namespace {

struct startup_case {
  const char* name;
  const char* chip;
  int32_t errata;
  int32_t runtime;
  const char* symbols;   // the prelink's symbol file
};

const startup_case CASES[] = {
    {"prelink", "18F452", 0, 0x10017, ""},
    {"bss_merge", "18F452", 0, 0x10017, "__Lbss 100 RAM\n__Hbss 106 RAM\n__Lbigbss 106 BIGRAM\n__Hbigbss 110 BIGRAM\n"},
    {"clear6", "18F452", 0, 0x10017, "__Lbss 1F0 RAM\n__Hbss 1F6 RAM\n__Lrbss 10 COMRAM\n__Hrbss 12 COMRAM\n"},
    {"clear7", "18F452", 0, 0x10017, "__Lbss 200 RAM\n__Hbss 207 RAM\n"},
    {"clear300", "18F452", 0, 0x10017, "__Lbss 100 RAM\n__Hbss 22C RAM\n"},
    {"crossing", "18F452", 0, 0x10017, "__Lbss FE RAM\n__Hbss 102 RAM\n__Lrbss 7E COMRAM\n__Hrbss 81 COMRAM\n"},
    {"bits", "18F452", 0, 0x10017, "__Lrbit 1F9 -E COMRAM\n__Hrbit 1FC -E COMRAM\n__Lnvbit 8 COMRAM\n__Hnvbit A COMRAM\n"},
    {"copy", "18F452", 0, 0x10017,
     "__Lbigdata 500 BIGRAM\n__Hbigdata 501 BIGRAM\n__Libigdata 7F00 CODE\n__Hibigdata 7F01 CODE\n"
     "__Ldata0 200 BANK2\n__Hdata0 210 BANK2\n__Ldata1 300 BANK3\n__Hdata1 302 BANK3\n"
     "__Lidata 7F10 CODE\n__Hidata 7F23 CODE\n"},
    {"errata", "18F452", 0x15, 0x10017,
     "__Lbss 100 RAM\n__Hbss 140 RAM\n__Lbigdata 500 BIGRAM\n__Hbigdata 508 BIGRAM\n__Libigdata 7F00 CODE\n"
     "__Hibigdata 7F08 CODE\n__Lfarbss 0 FARRAM\n"},
    {"errata_empty", "18F452", 0x10, 0x10017, ""},
    {"vectors", "18F4520", 0, 0x30017,
     "__Lpowerup 0 CODE\n__Hpowerup 6 CODE\n__Lintcode 8 CODE\n__Hintcode 20 CODE\n__activetblptr 1\n"},
    {"no_init", "18F452", 0, 0x10014,
     "__Lbss 100 RAM\n__Hbss 140 RAM\n__Lbigdata 500 BIGRAM\n__Hbigdata 508 BIGRAM\n"},
    {"far", "18F8722", 0, 0x10017,
     "__Lrbss 0 COMRAM\n__Hrbss 4 COMRAM\n__Lnvram 100 NVRAM\n__Hnvram 100 NVRAM\n__Lfardata 100000 FARRAM\n"
     "__Hfardata 100030 FARRAM\n__Lifardata 1F000 CODE\n__Hifardata 1F030 CODE\n__Lfarbss 100100 FARRAM\n"
     "__Hfarbss 100105 FARRAM\n"},
    {"far_blocks", "18F8722", 0, 0x10017,
     "__Lrbss 0 COMRAM\n__Hrbss 4 COMRAM\n__Lnvram 100 NVRAM\n__Lfardata 100000 FARRAM\n__Hfardata 100300 FARRAM\n"
     "__Lifardata 1F000 CODE\n__Lfarbss 100400 FARRAM\n__Hfarbss 102400 FARRAM\n"},
    {"far_no_gap", "18F8722", 0, 0x10017,
     "__Lfardata 100000 FARRAM\n__Hfardata 100010 FARRAM\n__Lifardata 1F000 CODE\n"},
};

std::string golden_path(const char* name) { return std::string(QUIL18_DRIVER_SOURCE "/tests/startup/") + name + ".as"; }

std::string generate(const startup_case& c) {
  std::string chip_file = std::string(getenv("QUIL18_STAGE")) + "/dat/quil-18.ini";
  dopt = driver_options();
  options_set_defaults();
  dopt.errata = c.errata;
  dopt.runtime = c.runtime;
  drv.spaces = nullptr;
  memory_reset();
  the_chip = chip_find(chip_file.c_str(), c.chip);
  memory_build();
  // One file per process: ctest runs the tests of this file side by side.
  std::string sym = testing::TempDir() + "startup_" + std::to_string(getpid()) + ".sym";
  std::ofstream(sym) << c.symbols;
  symt_reset();
  symt_read(sym.c_str(), "");
  std::remove(sym.c_str());
  std::string text = gen_startup();
  symt_release();
  return text;
}

TEST(Startup, Golden) {
  for (const startup_case& c : CASES) {
    std::string text = generate(c);
    if (getenv("UPDATE")) {
      std::ofstream(golden_path(c.name)) << text;
      continue;
    }
    std::ifstream in(golden_path(c.name));
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str()) << c.name;
  }
}

// What the goldens show, said once more in words.
TEST(Startup, Properties) {
  std::string bits = generate(CASES[6]);
  EXPECT_NE(bits.find("\tclrf\t63,c\n"), std::string::npos);    // bits 1F9-1FB live in byte 3Fh
  EXPECT_EQ(bits.find("\tclrf\t64,c\n"), std::string::npos);
  std::string errata = generate(CASES[8]);
  EXPECT_EQ(errata.find("lfsr"), std::string::npos);
  EXPECT_NE(errata.find("\tdw 0xffff\t; NOP required for 4000/FETCH errata workaround\n"), std::string::npos);
  std::string empty = generate(CASES[9]);
  EXPECT_NE(empty.find("\tnop\t; NOP for reset vector (precedes GOTO instruction)\n\tgoto\t_main"), std::string::npos);
  // 768 bytes through a 256-byte buffer: three blocks, each from its own place.
  std::string blocks = generate(CASES[13]);
  EXPECT_NE(blocks.find("movlw\tlow (__Lifardata+512)"), std::string::npos);
  EXPECT_NE(blocks.find("movlw\tlow (__Lfardata+512)"), std::string::npos);
  EXPECT_NE(blocks.find("far_copy_loop_2:"), std::string::npos);
  EXPECT_EQ(blocks.find("far_copy_loop_3:"), std::string::npos);
  // 8192 bytes cleared with 3936-byte loops: 320, then two whole loops.
  EXPECT_NE(blocks.find("\tlfsr\t2,2\t; loop variable\n\tlfsr\t1,320\t; loop variable\nfar_clear_loop:"),
            std::string::npos);
  EXPECT_NE(blocks.find("\tlfsr\t1,3936\t; loop variable\n\tmovf\tpostdec2,w"), std::string::npos);
  // Without nvram the buffer reaches the top of RAM.
  std::string no_gap = generate(CASES[14]);
  EXPECT_NE(no_gap.find("\tlfsr\t1,16\t; loop variable\n\tcall\tcopy_data\n"), std::string::npos);
}

}  // namespace
