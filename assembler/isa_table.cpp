// The PIC18 instruction set: one row per instruction form, with its operand
// form and its opcode words with every operand field zero. The rows follow the
// checked instruction table of the project's reference data (a unit test
// compares them with a copy of it); nop2 is ours: "bra $+2", one word that
// takes two cycles.
#include <cstring>

#include "asteron.h"

const isa_row isa_table[] = {
    // byte-oriented file register operations
    {"addwf", OF_FDA, 0x2400, 0, 1, false},   {"addwfc", OF_FDA, 0x2000, 0, 1, false},
    {"andwf", OF_FDA, 0x1400, 0, 1, false},   {"clrf", OF_FA, 0x6A00, 0, 1, false},
    {"comf", OF_FDA, 0x1C00, 0, 1, false},    {"cpfseq", OF_FA, 0x6200, 0, 1, true},
    {"cpfsgt", OF_FA, 0x6400, 0, 1, true},    {"cpfslt", OF_FA, 0x6000, 0, 1, true},
    {"decf", OF_FDA, 0x0400, 0, 1, false},    {"decfsz", OF_FDA, 0x2C00, 0, 1, true},
    {"dcfsnz", OF_FDA, 0x4C00, 0, 1, true},   {"incf", OF_FDA, 0x2800, 0, 1, false},
    {"incfsz", OF_FDA, 0x3C00, 0, 1, true},   {"infsnz", OF_FDA, 0x4800, 0, 1, true},
    {"iorwf", OF_FDA, 0x1000, 0, 1, false},   {"movf", OF_FDA, 0x5000, 0, 1, false},
    {"movff", OF_MOVFF, 0xC000, 0xF000, 2, false},
    {"movwf", OF_FA, 0x6E00, 0, 1, false},    {"mulwf", OF_FA, 0x0200, 0, 1, false},
    {"negf", OF_FA, 0x6C00, 0, 1, false},     {"rlcf", OF_FDA, 0x3400, 0, 1, false},
    {"rlncf", OF_FDA, 0x4400, 0, 1, false},   {"rrcf", OF_FDA, 0x3000, 0, 1, false},
    {"rrncf", OF_FDA, 0x4000, 0, 1, false},   {"setf", OF_FA, 0x6800, 0, 1, false},
    {"subfwb", OF_FDA, 0x5400, 0, 1, false},  {"subwf", OF_FDA, 0x5C00, 0, 1, false},
    {"subwfb", OF_FDA, 0x5800, 0, 1, false},  {"swapf", OF_FDA, 0x3800, 0, 1, false},
    {"tstfsz", OF_FA, 0x6600, 0, 1, true},    {"xorwf", OF_FDA, 0x1800, 0, 1, false},
    // bit-oriented file register operations
    {"bcf", OF_FBA, 0x9000, 0, 1, false},     {"bsf", OF_FBA, 0x8000, 0, 1, false},
    {"btfsc", OF_FBA, 0xB000, 0, 1, true},    {"btfss", OF_FBA, 0xA000, 0, 1, true},
    {"btg", OF_FBA, 0x7000, 0, 1, false},
    // control operations
    {"bc", OF_BR8, 0xE200, 0, 1, false},      {"bn", OF_BR8, 0xE600, 0, 1, false},
    {"bnc", OF_BR8, 0xE300, 0, 1, false},     {"bnn", OF_BR8, 0xE700, 0, 1, false},
    {"bnov", OF_BR8, 0xE500, 0, 1, false},    {"bnz", OF_BR8, 0xE100, 0, 1, false},
    {"bov", OF_BR8, 0xE400, 0, 1, false},     {"bra", OF_BR11, 0xD000, 0, 1, false},
    {"bz", OF_BR8, 0xE000, 0, 1, false},      {"call", OF_CALL, 0xEC00, 0xF000, 2, false},
    {"clrwdt", OF_NONE, 0x0004, 0, 1, false}, {"daw", OF_NONE, 0x0007, 0, 1, false},
    {"goto", OF_GOTO, 0xEF00, 0xF000, 2, false},
    {"nop", OF_NONE, 0x0000, 0, 1, false},    {"pop", OF_NONE, 0x0006, 0, 1, false},
    {"push", OF_NONE, 0x0005, 0, 1, false},   {"rcall", OF_BR11, 0xD800, 0, 1, false},
    {"reset", OF_NONE, 0x00FF, 0, 1, false},  {"retfie", OF_S, 0x0010, 0, 1, false},
    {"retlw", OF_LIT, 0x0C00, 0, 1, false},   {"return", OF_S, 0x0012, 0, 1, false},
    {"sleep", OF_NONE, 0x0003, 0, 1, false},
    // literal operations
    {"addlw", OF_LIT, 0x0F00, 0, 1, false},   {"andlw", OF_LIT, 0x0B00, 0, 1, false},
    {"iorlw", OF_LIT, 0x0900, 0, 1, false},   {"lfsr", OF_LFSR, 0xEE00, 0xF000, 2, false},
    {"movlb", OF_MOVLB, 0x0100, 0, 1, false}, {"movlw", OF_LIT, 0x0E00, 0, 1, false},
    {"mullw", OF_LIT, 0x0D00, 0, 1, false},   {"sublw", OF_LIT, 0x0800, 0, 1, false},
    {"xorlw", OF_LIT, 0x0A00, 0, 1, false},
    // table reads and writes
    {"tblrd*", OF_NONE, 0x0008, 0, 1, false},  {"tblrd*+", OF_NONE, 0x0009, 0, 1, false},
    {"tblrd*-", OF_NONE, 0x000A, 0, 1, false}, {"tblrd+*", OF_NONE, 0x000B, 0, 1, false},
    {"tblwt*", OF_NONE, 0x000C, 0, 1, false},  {"tblwt*+", OF_NONE, 0x000D, 0, 1, false},
    {"tblwt*-", OF_NONE, 0x000E, 0, 1, false}, {"tblwt+*", OF_NONE, 0x000F, 0, 1, false},
    // ours
    {"nop2", OF_NOP2, 0xD000, 0, 1, false},
};
const uint32_t isa_count = sizeof isa_table / sizeof isa_table[0];
static_assert(sizeof isa_table / sizeof isa_table[0] == 76, "75 standard forms and nop2");

namespace {

constexpr uint32_t SLOTS = 256;   // open addressing, more than three times the rows
const isa_row* slots[SLOTS];
bool is_built = false;

uint32_t slot_of(const char* lower, size_t len) {
  uint32_t h = 5381;
  for (size_t i = 0; i < len; i++) h = h * 33 + static_cast<unsigned char>(lower[i]);
  return h % SLOTS;
}

void build() {
  for (uint32_t i = 0; i < isa_count; i++) {
    const char* m = isa_table[i].mnemonic;
    uint32_t k = slot_of(m, strlen(m));
    while (slots[k]) k = (k + 1) % SLOTS;
    slots[k] = &isa_table[i];
  }
  is_built = true;
}

}  // namespace

const isa_row* isa_find(const char* word, size_t len) {
  char lower[16];
  if (len == 0 || len >= sizeof lower) return nullptr;
  for (size_t i = 0; i < len; i++) {
    char c = word[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[len] = '\0';
  if (!is_built) build();
  for (uint32_t k = slot_of(lower, len); slots[k]; k = (k + 1) % SLOTS)
    if (strcmp(slots[k]->mnemonic, lower) == 0) return slots[k];
  return nullptr;
}
