// The register model: cell sets, picking from classes, register lists.
#include <gtest/gtest.h>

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
  EXPECT_EQ(reg_cells(REG_ALLREG), 0x0BFC03FFu);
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
