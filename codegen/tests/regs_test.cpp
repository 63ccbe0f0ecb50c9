// The register model: cell sets, picking from classes, register lists.
#include <gtest/gtest.h>

#include <cstring>

#include "msg.h"
#include "regs.h"

static bitset* cells_of(std::initializer_list<int> regs) {
  bitset* s = bs_new();
  for (int r : regs) bs_union(s, reg_set(r));
  return s;
}

TEST(Regs, EveryCompositeCoversExactlyItsParts) {
  for (int r = REG_STATUS; r <= REG_LAST; r++) {
    uint32_t cells = 0;
    for (uint8_t p : reg_table[r].parts) cells |= p ? reg_table[p].cells : 0;
    EXPECT_EQ(cells, reg_table[r].cells) << reg_table[r].name;
  }
}

// allreg, what a function may change unless it says less, is every machine
// register and special cell, and none of the compiler's temporaries (btemp
// and the registers made of it, xbtemp), which live in memory the frames own.
TEST(Regs, AllregIsEveryCellButTheTemporaries) {
  uint32_t temporaries = reg_cells(REG_XBTEMP);
  for (int r = REG_BTEMP; r < REG_BTEMP + 8; r++) temporaries |= reg_cells(r);
  for (int r : {REG_WTEMP0, REG_WTEMP3, REG_LTEMP0, REG_LTEMP1, REG_TTEMP0, REG_TTEMP1})
    EXPECT_EQ(reg_cells(r) & ~temporaries, 0u) << reg_table[r].name;
  for (int r = 1; r <= REG_LAST_CELL; r++) {
    bool is_temporary = (reg_cells(r) & temporaries) != 0;
    EXPECT_EQ((reg_cells(REG_ALLREG) & reg_cells(r)) != 0, !is_temporary) << reg_table[r].name;
  }
  // The PIC18's own registers among them, by their assembler names.
  for (const char* sfr : {"wreg", "fsr0l", "fsr0h", "fsr1l", "fsr1h", "fsr2l", "fsr2h", "tblptrl", "tblptrh",
                          "tblptru", "prodl", "prodh", "bsr", "tosl"}) {
    int r = 0;
    for (int k = 1; k <= REG_LAST_CELL; k++)
      if (strcmp(reg_table[k].name, sfr) == 0) r = k;
    ASSERT_NE(r, 0) << sfr;
    EXPECT_NE(reg_cells(REG_ALLREG) & reg_cells(r), 0u) << sfr;
  }
}

TEST(Regs, MemoryTemporaryWhenEveryBtempIsTaken) {
  bitset* avail = bs_new();
  bs_add(avail, REG_MEMORY);
  EXPECT_EQ(reg_pick(avail, 48), REG_MEMORY);
  EXPECT_EQ(reg_pick(avail, 49), 0);
}

TEST(Regs, CheaperMemberThenPreferredOne) {
  bitset* avail = cells_of({REG_WTEMP0, REG_WTEMP1, REG_TBLPTR});
  reg_begin_function();
  EXPECT_EQ(reg_pick(avail, 50), REG_WTEMP0);
  reg_function_preferred = cells_of({REG_WTEMP1});
  EXPECT_EQ(reg_pick(avail, 50), REG_WTEMP1);
  reg_function_preferred = nullptr;
}

TEST(Regs, ParseListGivesCellsAndWarnsOnNoNameRegisters) {
  bitset* s = reg_parse_list("fsr0, WREG");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(bs_equal(s, cells_of({REG_FSR0L, REG_FSR0H, REG_WREG})));
  uint32_t warnings = msg_warning_count();
  EXPECT_EQ(reg_parse_list("bsr"), nullptr);
  EXPECT_EQ(msg_warning_count(), warnings + 1);
}

TEST(Regs, PickOverlappingAndTemporaries) {
  bitset* avail = cells_of({REG_FSR0, REG_FSR1, REG_FSR2});
  EXPECT_EQ(reg_pick_overlapping(avail, 55, cells_of({REG_FSR1H})), REG_FSR1);
  reg_begin_function();
  EXPECT_EQ(reg_memory_temp(2), REG_MEMORY);
  EXPECT_EQ(reg_memory_temp(1), REG_MEMORY + 2);
  EXPECT_EQ(reg_temp_size(), 3u);
}
