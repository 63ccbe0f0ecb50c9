// The instruction table against the project's checked PIC18 instruction
// table (a copy in this folder): every row there is here with the same
// operand form, word count and fixed opcode bits, and nothing else is here
// but nop2.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asteron.h"

namespace {

struct tsv_row {
  std::string mnemonic, operands, word1, word2;
  int words = 0;
  std::string cycles, cycles_alt, status;
};

std::vector<tsv_row> read_tsv() {
  std::ifstream in(std::string(ASTERON_TESTS_DIR) + "/pic18-isa.tsv");
  std::vector<tsv_row> rows;
  std::string line;
  std::getline(in, line);   // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 10) continue;
    rows.push_back({f[0], f[2], f[6], f[7], std::stoi(f[3]), f[4], f[5], f[9]});
  }
  return rows;
}

// The fixed bits of a pattern such as "0010 01da ffff ffff" (fields as 0).
uint16_t fixed_bits(const std::string& pattern) {
  uint16_t v = 0;
  for (char c : pattern.substr(0, pattern.find(" |"))) {
    if (c == ' ') continue;
    v = static_cast<uint16_t>(v << 1 | (c == '1'));
  }
  return v;
}

const char* form_operands(operand_form f) {
  switch (f) {
    case OF_FDA: return "f,d,a";
    case OF_FA: return "f,a";
    case OF_FBA: return "f,b,a";
    case OF_MOVFF: return "fs,fd";
    case OF_BR8: case OF_BR11: return "n";
    case OF_CALL: return "k,s";
    case OF_GOTO: case OF_LIT: case OF_MOVLB: return "k";
    case OF_NONE: case OF_NOP2: return "-";
    case OF_S: return "s";
    case OF_LFSR: return "f,k";
  }
  return "?";
}

TEST(IsaTable, EveryReferenceRowIsHere) {
  std::vector<tsv_row> rows = read_tsv();
  ASSERT_EQ(rows.size(), 75u);
  for (const tsv_row& r : rows) {
    const isa_row* row = isa_find(r.mnemonic.c_str(), r.mnemonic.size());
    ASSERT_NE(row, nullptr) << r.mnemonic;
    EXPECT_STREQ(form_operands(row->form), r.operands.c_str()) << r.mnemonic;
    EXPECT_EQ(row->words, r.words) << r.mnemonic;
    EXPECT_EQ(row->word1, fixed_bits(r.word1)) << r.mnemonic;
    if (r.words == 2) {
      EXPECT_EQ(row->word2, fixed_bits(r.word2)) << r.mnemonic;
    }
  }
}

// The status bits a row of the reference writes ("C,DC,Z,OV,N", "none", "all"); other names (TO,PD
// and the interrupt enables) are no STATUS bits of C to N.
uint8_t status_bits(const std::string& list) {
  if (list == "all") return ISA_STATUS;
  uint8_t bits = 0;
  std::stringstream ss(list);
  std::string name;
  const char* const names[] = {"C", "DC", "Z", "OV", "N"};
  while (std::getline(ss, name, ','))
    for (int b = 0; b < 5; b++)
      if (name == names[b]) bits |= static_cast<uint8_t>(1 << b);
  return bits;
}

// Cycles, the cycles of a skip or a taken branch ("2/3": two, three over a
// two-word instruction), and the status bits written, as the reference has them.
TEST(IsaTable, CyclesAndStatusAsTheReference) {
  for (const tsv_row& r : read_tsv()) {
    const isa_row* row = isa_find(r.mnemonic.c_str(), r.mnemonic.size());
    ASSERT_NE(row, nullptr) << r.mnemonic;
    EXPECT_EQ(std::to_string(row->cycles), r.cycles) << r.mnemonic;
    std::string taken = row->cycles_taken == 0 ? "-" : row->is_skip ? "2/3" : std::to_string(row->cycles_taken);
    EXPECT_EQ(taken, r.cycles_alt) << r.mnemonic;
    EXPECT_EQ(row->is_skip, r.cycles_alt == "2/3") << r.mnemonic;
    EXPECT_EQ(row->is_skip, row->flow == FLOW_SKIP) << r.mnemonic;
    EXPECT_EQ(row->flow == FLOW_BRANCH, row->form == OF_BR8) << r.mnemonic;
    EXPECT_EQ(row->status_written, status_bits(r.status)) << r.mnemonic;
    if (r.status.find("TO") != std::string::npos) { EXPECT_TRUE(row->writes & ISA_DEVICE) << r.mnemonic; }
    if (r.status.find("GIE") != std::string::npos) { EXPECT_TRUE(row->writes & ISA_INTCON) << r.mnemonic; }
  }
}

// A skip or a conditional branch reads what it tests; an operation on f
// through d writes the destination; the shared name look-up agrees with isa_find.
TEST(IsaTable, EffectsFollowTheForm) {
  for (const isa_row& r : isa_table) {
    if (r.flow == FLOW_BRANCH) { EXPECT_NE(r.status_read, 0) << r.mnemonic; }
    if (r.form == OF_FDA) { EXPECT_TRUE(r.writes & ISA_DEST) << r.mnemonic; }
    if (r.form == OF_FDA || r.form == OF_FBA) { EXPECT_TRUE(r.reads & ISA_FILE) << r.mnemonic; }
    EXPECT_EQ(isa_row_of(r.mnemonic), isa_find(r.mnemonic, strlen(r.mnemonic))) << r.mnemonic;
  }
  EXPECT_EQ(isa_row_of("MOVFF"), nullptr);   // the shared look-up takes lower case only
}

TEST(IsaTable, NothingElseButNop2) {
  std::vector<tsv_row> rows = read_tsv();
  for (uint32_t i = 0; i < isa_count; i++) {
    bool found = strcmp(isa_table[i].mnemonic, "nop2") == 0;
    for (const tsv_row& r : rows) found = found || r.mnemonic == isa_table[i].mnemonic;
    EXPECT_TRUE(found) << isa_table[i].mnemonic;
  }
  const isa_row* nop2 = isa_find("NOP2", 4);
  ASSERT_NE(nop2, nullptr);
  EXPECT_EQ(nop2->word1, 0xD000);   // bra $+2
}

TEST(IsaTable, LookupIsCaseBlind) {
  EXPECT_EQ(isa_find("MoVfF", 5), isa_find("movff", 5));
  EXPECT_EQ(isa_find("movff2", 6), nullptr);
  EXPECT_EQ(isa_find("", 0), nullptr);
  EXPECT_EQ(isa_find("averyveryverylongword", 21), nullptr);
}

}  // namespace
