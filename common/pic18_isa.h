// The PIC18 instruction set: one row per instruction form with everything the
// tool chain needs to know about it. The assembler encodes from it, the code
// generator's tidying reads what each instruction reads and writes, its branch
// relaxation counts words with it, and mdgen checks every mnemonic and operand
// count of every instruction template against it. The rows follow the checked
// instruction table of the project's reference data (the assembler's unit test
// compares every column with a copy of it, gpasm_compare.sh every encoding
// with gpasm); nop2 is ours: "bra $+2", one word that takes two cycles.
#pragma once
#include <cstdint>

// The operands an instruction form takes.
enum operand_form : uint8_t {
  OF_FDA,      // f,d,a
  OF_FA,       // f,a
  OF_FBA,      // f,b,a
  OF_MOVFF,    // fs,fd
  OF_BR8,      // n: conditional branch
  OF_BR11,     // n: bra, rcall
  OF_CALL,     // k,s
  OF_GOTO,     // k
  OF_NONE,     // no operand
  OF_S,        // [s]: return, retfie
  OF_LIT,      // k: 8-bit literal
  OF_LFSR,     // f,k
  OF_MOVLB,    // k: 4-bit bank
  OF_NOP2,     // nop2: one word, two cycles (bra $+2)
};

// Where execution goes after an instruction.
enum isa_flow : uint8_t {
  FLOW_NEXT,     // the next instruction
  FLOW_SKIP,     // the next, or the one after it on a condition
  FLOW_BRANCH,   // the next, or the target on a condition
  FLOW_JUMP,     // the target (bra, goto)
  FLOW_CALL,     // the target, back after it returns (call, rcall)
  FLOW_RETURN,   // back to the caller (return, retfie, retlw)
};

// Status bits an instruction reads or writes (bits 0-4 of STATUS).
constexpr uint8_t ISA_C = 1, ISA_DC = 2, ISA_Z = 4, ISA_OV = 8, ISA_N = 16;
constexpr uint8_t ISA_ZN = ISA_Z | ISA_N, ISA_CZN = ISA_C | ISA_ZN, ISA_STATUS = 31;

// Everything else an instruction reads or writes.
enum : uint16_t {
  ISA_W = 0x1,          // wreg
  ISA_FILE = 0x2,       // the file register operand (movff: the source read, the destination written)
  ISA_DEST = 0x4,       // written: the file register operand or wreg, as d chooses
  ISA_FSR = 0x8,        // a file-select pair (lfsr)
  ISA_TBLPTR = 0x10,    // the table pointer
  ISA_TABLAT = 0x20,    // the table latch
  ISA_PROD = 0x40,      // prodh:prodl
  ISA_BSR = 0x80,       // the bank select register
  ISA_STACK = 0x100,    // the return stack
  ISA_PROGRAM = 0x200,  // program memory (tblrd) and its write latches (tblwt)
  ISA_DEVICE = 0x400,   // the watchdog, TO and PD, the processor's state (clrwdt, sleep, reset)
  ISA_INTCON = 0x800,   // the interrupt enables (retfie)
  ISA_ALL = 0xFFF,
};

struct isa_row {
  const char* mnemonic;    // lower case, as written
  operand_form form;
  uint16_t word1;          // first word, operand fields zero
  uint16_t word2;          // second word of two-word forms (0 when one word)
  uint8_t words;
  uint8_t cycles;          // as it runs when it does not skip or branch
  uint8_t cycles_taken;    // when it skips (3 over a two-word instruction) or branches; 0 when it never does
  isa_flow flow;
  uint16_t reads, writes;  // ISA_W ... ISA_INTCON
  uint8_t status_read, status_written;   // ISA_C ... ISA_N
  bool is_skip;            // skips the next instruction on a condition (flow FLOW_SKIP)
};

namespace isa_rows {
constexpr isa_row file_op(const char* m, uint16_t w1, uint16_t reads, uint8_t st_read, uint8_t st_written) {
  return {m, OF_FDA, w1, 0, 1, 1, 0, FLOW_NEXT, reads, ISA_DEST, st_read, st_written, false};
}
constexpr isa_row file_skip(const char* m, operand_form f, uint16_t w1, uint16_t reads, uint16_t writes) {
  return {m, f, w1, 0, 1, 1, 2, FLOW_SKIP, reads, writes, 0, 0, true};
}
constexpr isa_row file_set(const char* m, uint16_t w1, uint16_t reads, uint16_t writes, uint8_t st_written) {
  return {m, OF_FA, w1, 0, 1, 1, 0, FLOW_NEXT, reads, writes, 0, st_written, false};
}
constexpr isa_row bit_op(const char* m, uint16_t w1, bool is_skip) {
  return {m, OF_FBA, w1, 0, 1, 1, uint8_t(is_skip ? 2 : 0), is_skip ? FLOW_SKIP : FLOW_NEXT, ISA_FILE,
          uint16_t(is_skip ? 0 : ISA_FILE), 0, 0, is_skip};
}
constexpr isa_row branch(const char* m, uint16_t w1, uint8_t st_read) {
  return {m, OF_BR8, w1, 0, 1, 1, 2, FLOW_BRANCH, 0, 0, st_read, 0, false};
}
constexpr isa_row literal(const char* m, uint16_t w1, uint16_t reads, uint16_t writes, uint8_t st_written) {
  return {m, OF_LIT, w1, 0, 1, 1, 0, FLOW_NEXT, reads, writes, 0, st_written, false};
}
constexpr isa_row plain(const char* m, uint16_t w1, uint16_t reads, uint16_t writes, uint8_t st_read,
                        uint8_t st_written) {
  return {m, OF_NONE, w1, 0, 1, 1, 0, FLOW_NEXT, reads, writes, st_read, st_written, false};
}
// tblrd and tblwt: two cycles; the forms that step the pointer write it.
constexpr isa_row table(const char* m, uint16_t w1, bool is_write, bool steps) {
  uint16_t moved = steps ? ISA_TBLPTR : 0;
  return {m, OF_NONE, w1, 0, 1, 2, 0, FLOW_NEXT,
          uint16_t(ISA_TBLPTR | (is_write ? ISA_TABLAT : ISA_PROGRAM)),
          uint16_t(moved | (is_write ? ISA_PROGRAM : ISA_TABLAT)), 0, 0, false};
}
constexpr uint16_t WF = ISA_W | ISA_FILE;
}  // namespace isa_rows

inline constexpr isa_row isa_table[] = {
    // byte-oriented file register operations
    isa_rows::file_op("addwf", 0x2400, isa_rows::WF, 0, ISA_STATUS),
    isa_rows::file_op("addwfc", 0x2000, isa_rows::WF, ISA_C, ISA_STATUS),
    isa_rows::file_op("andwf", 0x1400, isa_rows::WF, 0, ISA_ZN),
    isa_rows::file_set("clrf", 0x6A00, 0, ISA_FILE, ISA_Z),
    isa_rows::file_op("comf", 0x1C00, ISA_FILE, 0, ISA_ZN),
    isa_rows::file_skip("cpfseq", OF_FA, 0x6200, isa_rows::WF, 0),
    isa_rows::file_skip("cpfsgt", OF_FA, 0x6400, isa_rows::WF, 0),
    isa_rows::file_skip("cpfslt", OF_FA, 0x6000, isa_rows::WF, 0),
    isa_rows::file_op("decf", 0x0400, ISA_FILE, 0, ISA_STATUS),
    isa_rows::file_skip("decfsz", OF_FDA, 0x2C00, ISA_FILE, ISA_DEST),
    isa_rows::file_skip("dcfsnz", OF_FDA, 0x4C00, ISA_FILE, ISA_DEST),
    isa_rows::file_op("incf", 0x2800, ISA_FILE, 0, ISA_STATUS),
    isa_rows::file_skip("incfsz", OF_FDA, 0x3C00, ISA_FILE, ISA_DEST),
    isa_rows::file_skip("infsnz", OF_FDA, 0x4800, ISA_FILE, ISA_DEST),
    isa_rows::file_op("iorwf", 0x1000, isa_rows::WF, 0, ISA_ZN),
    isa_rows::file_op("movf", 0x5000, ISA_FILE, 0, ISA_ZN),
    {"movff", OF_MOVFF, 0xC000, 0xF000, 2, 2, 0, FLOW_NEXT, ISA_FILE, ISA_FILE, 0, 0, false},
    isa_rows::file_set("movwf", 0x6E00, ISA_W, ISA_FILE, 0),
    isa_rows::file_set("mulwf", 0x0200, isa_rows::WF, ISA_PROD, 0),
    isa_rows::file_set("negf", 0x6C00, ISA_FILE, ISA_FILE, ISA_STATUS),
    isa_rows::file_op("rlcf", 0x3400, ISA_FILE, ISA_C, ISA_CZN),
    isa_rows::file_op("rlncf", 0x4400, ISA_FILE, 0, ISA_ZN),
    isa_rows::file_op("rrcf", 0x3000, ISA_FILE, ISA_C, ISA_CZN),
    isa_rows::file_op("rrncf", 0x4000, ISA_FILE, 0, ISA_ZN),
    isa_rows::file_set("setf", 0x6800, 0, ISA_FILE, 0),
    isa_rows::file_op("subfwb", 0x5400, isa_rows::WF, ISA_C, ISA_STATUS),
    isa_rows::file_op("subwf", 0x5C00, isa_rows::WF, 0, ISA_STATUS),
    isa_rows::file_op("subwfb", 0x5800, isa_rows::WF, ISA_C, ISA_STATUS),
    isa_rows::file_op("swapf", 0x3800, ISA_FILE, 0, 0),
    isa_rows::file_skip("tstfsz", OF_FA, 0x6600, ISA_FILE, 0),
    isa_rows::file_op("xorwf", 0x1800, isa_rows::WF, 0, ISA_ZN),
    // bit-oriented file register operations
    isa_rows::bit_op("bcf", 0x9000, false),
    isa_rows::bit_op("bsf", 0x8000, false),
    isa_rows::bit_op("btfsc", 0xB000, true),
    isa_rows::bit_op("btfss", 0xA000, true),
    isa_rows::bit_op("btg", 0x7000, false),
    // control operations
    isa_rows::branch("bc", 0xE200, ISA_C),
    isa_rows::branch("bn", 0xE600, ISA_N),
    isa_rows::branch("bnc", 0xE300, ISA_C),
    isa_rows::branch("bnn", 0xE700, ISA_N),
    isa_rows::branch("bnov", 0xE500, ISA_OV),
    isa_rows::branch("bnz", 0xE100, ISA_Z),
    isa_rows::branch("bov", 0xE400, ISA_OV),
    {"bra", OF_BR11, 0xD000, 0, 1, 2, 0, FLOW_JUMP, 0, 0, 0, 0, false},
    isa_rows::branch("bz", 0xE000, ISA_Z),
    {"call", OF_CALL, 0xEC00, 0xF000, 2, 2, 0, FLOW_CALL, 0, ISA_STACK, 0, 0, false},
    isa_rows::plain("clrwdt", 0x0004, 0, ISA_DEVICE, 0, 0),
    isa_rows::plain("daw", 0x0007, ISA_W, ISA_W, ISA_C | ISA_DC, ISA_C),
    {"goto", OF_GOTO, 0xEF00, 0xF000, 2, 2, 0, FLOW_JUMP, 0, 0, 0, 0, false},
    isa_rows::plain("nop", 0x0000, 0, 0, 0, 0),
    isa_rows::plain("pop", 0x0006, ISA_STACK, ISA_STACK, 0, 0),
    isa_rows::plain("push", 0x0005, ISA_STACK, ISA_STACK, 0, 0),
    {"rcall", OF_BR11, 0xD800, 0, 1, 2, 0, FLOW_CALL, 0, ISA_STACK, 0, 0, false},
    isa_rows::plain("reset", 0x00FF, 0, ISA_ALL, 0, ISA_STATUS),
    // with s = 1 both returns restore wreg, STATUS and BSR from the shadow registers
    {"retfie", OF_S, 0x0010, 0, 1, 2, 0, FLOW_RETURN, ISA_STACK, ISA_STACK | ISA_INTCON, 0, 0, false},
    {"retlw", OF_LIT, 0x0C00, 0, 1, 2, 0, FLOW_RETURN, ISA_STACK, ISA_STACK | ISA_W, 0, 0, false},
    {"return", OF_S, 0x0012, 0, 1, 2, 0, FLOW_RETURN, ISA_STACK, ISA_STACK, 0, 0, false},
    isa_rows::plain("sleep", 0x0003, 0, ISA_DEVICE, 0, 0),
    // literal operations
    isa_rows::literal("addlw", 0x0F00, ISA_W, ISA_W, ISA_STATUS),
    isa_rows::literal("andlw", 0x0B00, ISA_W, ISA_W, ISA_ZN),
    isa_rows::literal("iorlw", 0x0900, ISA_W, ISA_W, ISA_ZN),
    {"lfsr", OF_LFSR, 0xEE00, 0xF000, 2, 2, 0, FLOW_NEXT, 0, ISA_FSR, 0, 0, false},
    {"movlb", OF_MOVLB, 0x0100, 0, 1, 1, 0, FLOW_NEXT, 0, ISA_BSR, 0, 0, false},
    isa_rows::literal("movlw", 0x0E00, 0, ISA_W, 0),
    isa_rows::literal("mullw", 0x0D00, ISA_W, ISA_PROD, 0),
    isa_rows::literal("sublw", 0x0800, ISA_W, ISA_W, ISA_STATUS),
    isa_rows::literal("xorlw", 0x0A00, ISA_W, ISA_W, ISA_ZN),
    // table reads and writes
    isa_rows::table("tblrd*", 0x0008, false, false),
    isa_rows::table("tblrd*+", 0x0009, false, true),
    isa_rows::table("tblrd*-", 0x000A, false, true),
    isa_rows::table("tblrd+*", 0x000B, false, true),
    isa_rows::table("tblwt*", 0x000C, true, false),
    isa_rows::table("tblwt*+", 0x000D, true, true),
    isa_rows::table("tblwt*-", 0x000E, true, true),
    isa_rows::table("tblwt+*", 0x000F, true, true),
    // ours
    {"nop2", OF_NOP2, 0xD000, 0, 1, 2, 0, FLOW_NEXT, 0, 0, 0, 0, false},
};
inline constexpr uint32_t isa_count = sizeof isa_table / sizeof isa_table[0];
static_assert(isa_count == 76, "75 standard forms and nop2");

constexpr bool isa_same(const char* a, const char* b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}

// The row of a mnemonic written in lower case, or nullptr (a linear search:
// the assembler, which reads any case, has its own hashed look-up).
constexpr const isa_row* isa_row_of(const char* lower) {
  for (const isa_row& r : isa_table)
    if (isa_same(r.mnemonic, lower)) return &r;
  return nullptr;
}

// How many operands a form may be written with: f alone stands for f,f,access
// (or banked), a return without s for s = 0, call k for call k,0.
constexpr void isa_operand_counts(operand_form f, int* least, int* most) {
  switch (f) {
    case OF_FDA: *least = 1, *most = 3; return;
    case OF_FA: *least = 1, *most = 2; return;
    case OF_FBA: *least = 2, *most = 3; return;
    case OF_MOVFF: case OF_LFSR: *least = 2, *most = 2; return;
    case OF_CALL: *least = 1, *most = 2; return;
    case OF_S: *least = 0, *most = 1; return;
    case OF_NONE: case OF_NOP2: *least = 0, *most = 0; return;
    case OF_BR8: case OF_BR11: case OF_GOTO: case OF_LIT: case OF_MOVLB: *least = 1, *most = 1; return;
  }
  *least = *most = 0;
}
