// The fixed tables of code selection, shared by the machine-description
// generator mdgen (a host program) and the code generator: the operators with
// their flag words, the registers with their cells and parts, the register
// classes, the mode names, the predicate names and numbers, the layout of a
// pattern record, and md_table_set, the one record through which the matcher,
// the expander and the tests reach a generated table set. Everything here is
// constexpr and needs nothing but <cstdint>, so a generated table set can be
// checked at compile time (md_layout_ok).
#pragma once
#include <cstdint>

// ---- operators ----------------------------------------------------------------
// Every tree operator is a small number 0-91, the index into this table.
// Codes 0-76 are the spellings of the intermediate code, sorted byte-wise so
// the reader can binary-search them; codes 77-91 are made only inside the
// code generator. A machine description names an operator by its spelling in
// double quotes ("=+", "*U"); the internal ones whose spelling is a word
// (ID, CONST, REG, BITFIELD, CALLARGS, ...) also bare.

struct op_row {
  const char* spelling;   // intermediate-code text (or internal name)
  uint32_t flags;         // OPF_* bits
};

// Bits of an operator's flag word.
enum : uint32_t {
  OPF_ARITY = 0xC,          // 0 leaf, 4 unary, 8 binary, 0xC record keyword
  OPF_UNARY = 0x4,
  OPF_BINARY = 0x8,
  OPF_CONST_LEAF = 0x10,    // constant leaf
  OPF_TRUTH = 0x20,         // truth-valued result
  OPF_COMMUTATIVE = 0x40,
  OPF_SHIFT = 0x80,         // right operand is a count with its own type
  OPF_LEFT_FIRST = 0x100,   // left operand evaluated completely first
  OPF_OTHER_TYPE = 0x200,   // operand not of the result type
  OPF_NARROWABLE = 0x400,
  OPF_LOW_BITS = 0x800,     // low bits of the result depend only on low bits
  OPF_ASSOCIATIVE = 0x2000,
  OPF_CONTROL = 0x4000,     // control transfer, label or call machinery
  OPF_EFFECT = 0x8000,      // stores or has another side effect
  OPF_COMPOUNDABLE = 0x10000,
};

enum op_code : int {
  OP_EMPTY = 0, OP_NOT = 1, OP_NE = 2, OP_SIZEOF = 3, OP_BITTYPE = 4, OP_CASE = 5, OP_GOTO = 6, OP_GOTO_END = 7,
  OP_MOD = 8, OP_AND = 9, OP_LAND = 10, OP_ADDR = 11, OP_CALL = 12, OP_ARGC0 = 13, OP_ARGC1 = 14, OP_ARGC2 = 15,
  OP_ARGC3 = 16, OP_ARGC4 = 17, OP_RETURN = 18, OP_MUL = 19, OP_DEREF = 20, OP_ADD = 21, OP_INC = 22, OP_UPLUS = 23,
  OP_COMMA = 24, OP_SUB = 25, OP_DEC = 26, OP_CONV = 27, OP_NEG = 28, OP_MEMBER = 29, OP_LIST_END = 30, OP_DIV = 31,
  OP_COLON = 32, OP_INIT_ASSIGN = 33, OP_LABEL = 34, OP_LABEL_END = 35, OP_STRING = 36, OP_SEQ = 37, OP_SEQ2 = 38,
  OP_LT = 39, OP_SHL = 40, OP_LE = 41, OP_ASSIGN = 42, OP_ASMOD = 43, OP_ASAND = 44, OP_ASMUL = 45, OP_ASADD = 46,
  OP_ASSUB = 47, OP_ASDIV = 48, OP_ASSHL = 49, OP_EQ = 50, OP_ASSHR = 51, OP_ASXOR = 52, OP_ASOR = 53, OP_GT = 54,
  OP_GE = 55, OP_SHR = 56, OP_QUEST = 57, OP_ABS = 58, OP_ASM = 59, OP_SWITCH = 60, OP_REC_A = 61, OP_REC_C = 62,
  OP_REC_E = 63, OP_REC_F = 64, OP_REC_I = 65, OP_REC_N = 66, OP_REC_P = 67, OP_REC_S = 68, OP_REC_U = 69,
  OP_REC_V = 70, OP_XOR = 71, OP_LBRACE = 72, OP_OR = 73, OP_LOR = 74, OP_RBRACE = 75, OP_COMPL = 76,
  OP_RECIP = 77, OP_TYPE = 78, OP_ID = 79, OP_CONST = 80, OP_FCONST = 81, OP_REG = 82, OP_INAREG = 83,
  OP_BITFIELD = 84, OP_CALLARGS = 85, OP_CALLZAP = 86, OP_CALLRESULT = 87, OP_SEQ_CALL = 88, OP_LITERAL = 89,
  OP_SHL_GE = 90, OP_SHR_LE = 91,
};

constexpr int OP_COUNT = 92;        // operators 0-91
constexpr int OP_FLAG_WORDS = 96;   // the flag table is 96 words; 92-95 are zero
constexpr int OP_INPUT_COUNT = 77;  // spellings the reader searches

inline constexpr op_row op_table[OP_COUNT] = {
    {"", 0xC},          {"!", 0x627},       {"!=", 0x68},       {"#", 0x14},        {"#T", 0x14},
    {"$", 0x4308},      {"$U", 0x4004},     {"$UE", 0x4004},    {"%", 0x408},       {"&", 0x12C48},
    {"&&", 0x4328},     {"&U", 0x4},        {"(", 0xC008},      {"(.", 0x4004},     {"(1", 0x4004},
    {"(2", 0x4004},     {"(3", 0x4004},     {"(4", 0x4004},     {")", 0x4004},      {"*", 0x12848},
    {"*U", 0x4},        {"+", 0x12849},     {"++", 0x8008},     {"+U", 0x4},        {",", 0xC008},
    {"-", 0x10808},     {"--", 0x8008},     {"->", 0x208},      {"-U", 0x807},      {".", 0x8},
    {"..", 0x30},       {"/", 0x10408},     {":", 0x4008},      {":=", 0x8008},     {":U", 0x4004},
    {":UE", 0x4004},    {":s", 0x4004},     {";", 0x108},       {";;", 0xC},        {"<", 0x28},
    {"<<", 0x10888},    {"<=", 0x28},       {"=", 0x8008},      {"=%", 0x8008},     {"=&", 0x8808},
    {"=*", 0x8808},     {"=+", 0x8808},     {"=-", 0x8808},     {"=/", 0x8008},     {"=<<", 0x8888},
    {"==", 0x68},       {"=>>", 0x8088},    {"=^", 0x8808},     {"=|", 0x8808},     {">", 0x28},
    {">=", 0x28},       {">>", 0x10488},    {"?", 0x4308},      {"@", 0xC004},      {"[;", 0x8030},
    {"[\\", 0x4008},    {"[a", 0xC},        {"[c", 0xC},        {"[e", 0xC},        {"[f", 0xC},
    {"[i", 0xC},        {"[n", 0xC},        {"[p", 0xC},        {"[s", 0xC},        {"[u", 0xC},
    {"[v", 0xC},        {"^", 0x12C48},     {"{", 0xC},         {"|", 0x12C48},     {"||", 0x4328},
    {"}", 0xC},         {"~", 0x807},       {"RECIP", 0x4},     {"TYPE", 0x0},      {"ID", 0x2},
    {"CONST", 0x10},    {"FCONST", 0x10},   {"REG", 0x2},       {"INAREG", 0x4004}, {"BITFIELD", 0x4},
    {"CALLARGS", 0xC004}, {"CALLZAP", 0xC004}, {"CALLRESULT", 0x4000}, {";(", 0x4108}, {"Literal", 0x0},
    {"<<>=", 0x8008},   {">><=", 0x8008},
};

static_assert(OP_SHR_LE == OP_COUNT - 1 && OP_COMPL == OP_INPUT_COUNT - 1);

constexpr bool op_input_sorted() {
  for (int i = 1; i < OP_INPUT_COUNT; i++) {
    const char* a = op_table[i - 1].spelling;
    const char* b = op_table[i].spelling;
    int k = 0;
    while (a[k] && a[k] == b[k]) k++;
    if ((unsigned char)a[k] >= (unsigned char)b[k]) return false;
  }
  return true;
}
static_assert(op_input_sorted(), "input spellings must be sorted for the binary search");

constexpr uint32_t op_flags(int op) { return op >= 0 && op < OP_COUNT ? op_table[op].flags : 0; }
constexpr int op_arity(int op) { return (int)(op_flags(op) & OPF_ARITY); }
constexpr bool op_is_leaf(int op) { return op_arity(op) == 0; }
constexpr bool op_is_unary(int op) { return op_arity(op) == OPF_UNARY; }
constexpr bool op_is_binary(int op) { return op_arity(op) == OPF_BINARY; }
constexpr bool op_is_record(int op) { return op_arity(op) == OPF_ARITY; }
// The compound assignments and the operator each applies (OP_ASADD applies OP_ADD).
struct op_compound_row {
  int compound;
  int base;
};
inline constexpr op_compound_row op_compound_rows[] = {
    {OP_ASMOD, OP_MOD}, {OP_ASAND, OP_AND}, {OP_ASMUL, OP_MUL}, {OP_ASADD, OP_ADD}, {OP_ASSUB, OP_SUB},
    {OP_ASDIV, OP_DIV}, {OP_ASSHL, OP_SHL}, {OP_ASSHR, OP_SHR}, {OP_ASXOR, OP_XOR}, {OP_ASOR, OP_OR},
};
// The operator a compound assignment applies, 0 for any other.
constexpr int op_compound_base(int op) {
  for (const op_compound_row& r : op_compound_rows)
    if (r.compound == op) return r.base;
  return 0;
}
// The compound assignment that applies op (OP_ASADD for OP_ADD), 0 for none.
constexpr int op_compound_of(int op) {
  for (const op_compound_row& r : op_compound_rows)
    if (r.base == op) return r.compound;
  return 0;
}
constexpr const char* op_name(int op) { return op >= 0 && op < OP_COUNT ? op_table[op].spelling : "?"; }


// Code selection may evaluate the two children of a binary operator with this
// flag in either order (the matcher tries the other order on a conflict).
constexpr uint32_t OPF_EITHER_ORDER = OPF_COMMUTATIVE;

// ---- registers ----------------------------------------------------------------
// The PIC18 registers that code selection works with: the working register,
// the file-select pairs, the table pointer, the product register, eight bytes
// of compiler temporaries and the wider registers built from them. A
// description names registers by these names, except that "status,2" and
// "status,0" are written status_z and status_c.

// Register numbers: 0 none; 1-28 single cells; 29-46 made of several cells;
// 48-58 register classes; 59 + n the memory temporary at offset n.
enum : int {
  REG_NONE = 0, REG_WREG = 1, REG_FSR0L = 2, REG_FSR0H = 3, REG_FSR1L = 4, REG_FSR1H = 5, REG_FSR2L = 6,
  REG_FSR2H = 7, REG_STATUS_Z = 8, REG_STATUS_C = 9, REG_PCLAT = 10, REG_BTEMP = 11, REG_TOSL = 19,
  REG_STRUCTRET = 20, REG_TBLPTRL = 21, REG_TBLPTRH = 22, REG_TBLPTRU = 23, REG_PRODL = 24, REG_PRODH = 25,
  REG_BSR = 26, REG_XBTEMP = 27, REG_CSTACK = 28, REG_STATUS = 29, REG_FSR0 = 30, REG_FSR1 = 31, REG_FSR2 = 32,
  REG_TBLPTR = 33, REG_PROD = 34, REG_WTEMP0 = 35, REG_WTEMP1 = 36, REG_WTEMP2 = 37, REG_WTEMP3 = 38,
  REG_LTEMP0 = 39, REG_LTEMP1 = 40, REG_TTEMP0 = 41, REG_TTEMP1 = 42, REG_W_STAT = 43, REG_STRUCTREG = 44,
  REG_CPSTRUCT = 45, REG_ALLREG = 46,
  REG_LAST = 46,          // last register of the table
  REG_LAST_CELL = 28,     // last single-cell register
  REG_CLASS_FIRST = 48, REG_CLASS_LAST = 58,
  REG_MEMORY = 59,        // memory temporary at offset 0; 59 + n at offset n
};

struct reg_row {
  const char* name;       // assembler name
  uint8_t cost;           // width in bytes for data registers; 0 for flags and special registers
  bool is_no_name;        // cannot be named in a register list
  uint32_t cells;         // one bit per machine cell it occupies
  uint8_t parts[12];      // registers it is made of, in order (0 ends; none for a single cell)
};

struct reg_class_row {
  uint32_t cells;         // cells any member may occupy
  uint8_t members[10];    // member registers in order of preference; 59 = a memory temporary (0 ends)
};

constexpr uint32_t md_cell(int n) { return 1u << n; }
constexpr uint32_t md_cells(int lo, int hi) {
  return (uint32_t)((((uint64_t)1 << (hi + 1)) - 1) & ~((1ull << lo) - 1));
}

inline constexpr reg_row reg_table[REG_LAST + 1] = {
    {"", 0, false, 0, {}},
    {"wreg", 1, false, md_cell(0), {}},
    {"fsr0l", 1, false, md_cell(1), {}},
    {"fsr0h", 1, false, md_cell(2), {}},
    {"fsr1l", 1, false, md_cell(3), {}},
    {"fsr1h", 1, false, md_cell(4), {}},
    {"fsr2l", 1, false, md_cell(5), {}},
    {"fsr2h", 1, false, md_cell(6), {}},
    {"status,2", 0, false, md_cell(7), {}},
    {"status,0", 0, false, md_cell(8), {}},
    {"pclat", 0, false, md_cell(9), {}},
    {"btemp", 1, false, md_cell(10), {}},
    {"btemp+1", 1, false, md_cell(11), {}},
    {"btemp+2", 1, false, md_cell(12), {}},
    {"btemp+3", 1, false, md_cell(13), {}},
    {"btemp+4", 1, false, md_cell(14), {}},
    {"btemp+5", 1, false, md_cell(15), {}},
    {"btemp+6", 1, false, md_cell(16), {}},
    {"btemp+7", 1, false, md_cell(17), {}},
    {"tosl", 1, false, md_cell(18), {}},
    {"structret", 0, false, md_cell(19), {}},
    {"tblptrl", 1, false, md_cell(20), {}},
    {"tblptrh", 1, false, md_cell(21), {}},
    {"tblptru", 1, false, md_cell(22), {}},
    {"prodl", 1, false, md_cell(23), {}},
    {"prodh", 1, false, md_cell(24), {}},
    {"bsr", 0, true, md_cell(25), {}},
    {"xbtemp", 0, false, md_cell(26), {}},
    {"cstack", 0, true, md_cell(27), {}},
    {"status", 0, false, md_cells(7, 8), {REG_STATUS_Z, REG_STATUS_C}},
    {"fsr0", 2, false, md_cells(1, 2), {REG_FSR0L, REG_FSR0H}},
    {"fsr1", 2, false, md_cells(3, 4), {REG_FSR1L, REG_FSR1H}},
    {"fsr2", 2, false, md_cells(5, 6), {REG_FSR2L, REG_FSR2H}},
    {"tblptr", 3, false, md_cells(20, 22), {REG_TBLPTRL, REG_TBLPTRH, REG_TBLPTRU}},
    {"prod", 2, false, md_cells(23, 24), {REG_PRODL, REG_PRODH}},
    {"wtemp0", 2, true, md_cells(10, 11), {11, 12}},
    {"wtemp1", 2, true, md_cells(12, 13), {13, 14}},
    {"wtemp2", 2, true, md_cells(14, 15), {15, 16}},
    {"wtemp3", 2, true, md_cells(16, 17), {17, 18}},
    {"ltemp0", 4, true, md_cells(10, 13), {REG_WTEMP0, REG_WTEMP1}},
    {"ltemp1", 4, true, md_cells(14, 17), {REG_WTEMP2, REG_WTEMP3}},
    {"ttemp0", 3, true, md_cells(10, 12), {11, 12, 13}},
    {"ttemp1", 3, true, md_cells(13, 15), {14, 15, 16}},
    {"w_stat", 1, true, md_cell(0) | md_cells(7, 8), {REG_WREG, REG_STATUS}},
    {"structreg", 3, true, md_cell(0) | md_cells(3, 4) | md_cell(19), {REG_STRUCTRET, REG_FSR1, REG_WREG}},
    {"cpstruct", 1, true, md_cell(0) | md_cell(19), {REG_STRUCTRET, REG_WREG}},
    {"allreg", 13, false, md_cells(0, 9) | md_cells(18, 25) | md_cell(27),
     {REG_WREG, REG_FSR0, REG_FSR1, REG_FSR2, REG_STATUS, REG_STRUCTRET, REG_BSR, REG_PROD, REG_TBLPTR, REG_PCLAT,
      REG_TOSL, REG_CSTACK}},
};

inline constexpr reg_class_row reg_class_table[REG_CLASS_LAST - REG_CLASS_FIRST + 1] = {
    {md_cells(10, 13), {11, 12, 13, 14, REG_MEMORY}},                                  // 48
    {md_cells(10, 13), {11, 12, 13, 14}},                                              // 49
    {md_cells(10, 13) | md_cells(20, 22), {REG_WTEMP0, REG_WTEMP1, REG_TBLPTR, REG_MEMORY}},  // 50
    {md_cells(10, 13) | md_cells(20, 22), {REG_WTEMP0, REG_WTEMP1, REG_TBLPTR}},          // 51
    {md_cells(10, 15), {REG_TTEMP0, REG_TTEMP1}},                                      // 52
    {md_cells(10, 17), {REG_LTEMP0, REG_LTEMP1, REG_MEMORY}},                          // 53
    {md_cells(10, 17), {REG_LTEMP0, REG_LTEMP1}},                                      // 54
    {md_cells(1, 6), {REG_FSR0, REG_FSR1, REG_FSR2}},                                  // 55
    {md_cells(10, 13) | md_cells(20, 24), {REG_PROD, REG_TBLPTR, REG_WTEMP0, REG_WTEMP1}},  // 56
    {md_cells(10, 13), {REG_LTEMP0}},                                                  // 57
    {md_cell(1) | md_cell(3) | md_cell(5) | md_cells(10, 13) | md_cells(23, 24),
     {REG_FSR2L, REG_FSR1L, REG_FSR0L, REG_PRODL, REG_PRODH, 11, 12, 13, 14}},      // 58
};


// Name of a register (1-46) in a machine description.
constexpr const char* md_reg_name(int r) {
  return r == REG_STATUS_Z ? "status_z" : r == REG_STATUS_C ? "status_c" : r >= 1 && r <= REG_LAST ? reg_table[r].name : "";
}

// Names of the register classes 48-58 and of the memory class 59 in a description.
inline constexpr const char* md_class_names[REG_MEMORY - REG_CLASS_FIRST + 1] = {
    "temp_bytes_m", "temp_bytes", "temp_words_m", "temp_words", "temp_tris", "temp_longs_m",
    "temp_longs",   "fsr_pairs",  "word_regs",    "long_regs",  "byte_regs", "mem",
};

// ---- modes ----------------------------------------------------------------
// The mode word: bit i set when mode name i is on. Bits 0 and 1 have no name.
constexpr int MD_MODE_COUNT = 18;
inline constexpr const char* md_mode_names[MD_MODE_COUNT] = {
    "",          "",           "PRO_MODE", "AVOCET",   "NOTREGPAR",      "HARDFLOAT",
    "GLOBOPT",   "AUTOSTATIC", "FAST_DBL", "IEEE_DBL", "LFSROK",         "ERRATA_FXX2_B3",
    "ERRATA_FXX8_B4", "ERRATA_4000_BOUNDARY", "FAST_INTS", "FORCEBANK", "SPEEDOPT", "SPACEOPT",
};

// ---- predicates ----------------------------------------------------------------
// Tests on a tree node that a pattern may require, declared once in
// predicate_table.h (their tests are made in predicates.cpp). Number 0 is no
// predicate; in a pattern word bit 15 negates the test.

constexpr uint32_t MD_PRED_NEGATE = 0x8000;

enum md_pred : int {
#define PRED(name, number, meaning, test) PRED_##name = number,
#include "predicate_table.h"
};

// A predicate's number, name and meaning; row i is predicate i (row 0 none).
struct md_pred_info {
  int number;
  const char* name;
  const char* meaning;
};

inline constexpr md_pred_info md_preds[] = {
    {0, "", "no predicate"},
#define PRED(name, number, meaning, test) {number, #name, meaning},
#include "predicate_table.h"
};

constexpr int MD_PRED_COUNT = (int)(sizeof md_preds / sizeof md_preds[0]) - 1;   // numbers 1 to the count

constexpr bool md_preds_in_order() {
  for (int i = 0; i <= MD_PRED_COUNT; i++)
    if (md_preds[i].number != i) return false;
  return true;
}
static_assert(md_preds_in_order(), "predicate_table.h: one row per number, in number order");

// ---- the pattern record ----------------------------------------------------------------
// Sixteen 32-bit words per pattern; record 0 is all zero and never a candidate.

enum md_word : int {
  MDW_MODES = 0,         // required modes: every bit here must be set in the mode word
  MDW_PRED1 = 1,         // first predicate (| MD_PRED_NEGATE), 0 none
  MDW_PRED2 = 2,         // second predicate, the same form
  MDW_LEFT_CLASS = 3,    // register or class the left child delivers in (0 any, 59 memory)
  MDW_RIGHT_CLASS = 4,   // the same for the right child
  MDW_RESULT_CLASS = 5,  // register or class of the pattern's own result (0 none, 59+ no register)
  MDW_SCRATCH_CLASS = 6, // register or class of a scratch register (0 none)
  MDW_CLOBBER = 7,       // cell mask of the registers the code destroys
  MDW_OP = 8,            // operator 0-91, or the source goal (92+) of a chain pattern
  MDW_LEFT_GOAL = 9,     // goal of the left child (0 none, 344 + n: pattern n directly)
  MDW_RIGHT_GOAL = 10,   // goal of the right child
  MDW_TEMPLATE = 11,     // offset of the instruction template in the text pool (0 none)
  MDW_TRAIL = 12,        // offset of the trailing template (0 none)
  MDW_N_STRINGS = 13,    // operand-string count 0-3
  MDW_STRING = 14,       // one string: its text offset; two or three: index of a string list
  MDW_FLAGS = 15,        // result kind (low three bits) | MDF_* flags
  MDW_COUNT = 16,
};

// Result kinds: where a pattern's result lies.
enum md_kind : uint32_t {
  MDK_NAMED = 0,         // the register its operand string names
  MDK_LEFT = 1,          // where the left operand (or the previous chain element) lies
  MDK_RIGHT = 2,         // where the right child's value lies
  MDK_OWN = 3,           // in the pattern's own result register
  MDK_NAMED_TOO = 4,     // as 0
  MDK_REG = 5,           // the register of a REG node or register-held ID
  MDK_NONE = 6,          // no location
  MDK_INVALID = 7,       // never valid
  MDK_MASK = 7,
};

// Flags of word 15 above the result kind.
enum : uint32_t {
  MDF_PASS_RIGHT = 0x8,         // the right child's location is passed on; empty child sets share
  MDF_REUSE_LEFT = 0x10,        // reuses the left operand's own register
  MDF_SHARE_LEFT = 0x20,        // result and scratch are not withheld from the left child
  MDF_SHARE_RIGHT = 0x40,       // the same for the right child
  MDF_SCRATCH_BUSY = 0x80,      // the scratch register joins the busy set
  MDF_NAMED_VALUE = 0x100,      // registers the operand string names join the value set
  MDF_LEFT_VALUE = 0x200,       // previous element's value and busy sets join; preference to the left
  MDF_RIGHT_VALUE = 0x400,      // right child's value and busy sets join; preference to the right
  MDF_PREV_LOC_VALUE = 0x800,   // previous element's location joins the value set
  MDF_RIGHT_LOC_VALUE = 0x1000, // right child's location joins the value set
  MDF_OWN_VALUE = 0x2000,       // own result register joins the value set
  MDF_LEAF_VALUE = 0x4000,      // register of a REG leaf or register-held ID joins the value set
  MDF_ALL = 0x7FF8,
};

struct md_name_value {
  const char* name;
  uint32_t value;
};

// Names of the kinds and flags in a description ("kind own", "flags own_value").
inline constexpr md_name_value md_kind_names[] = {
    {"named", MDK_NAMED}, {"left", MDK_LEFT}, {"right", MDK_RIGHT},
    {"own", MDK_OWN},     {"reg", MDK_REG},   {"none", MDK_NONE},
};
inline constexpr md_name_value md_flag_names[] = {
    {"pass_right", MDF_PASS_RIGHT},         {"reuse_left", MDF_REUSE_LEFT},
    {"share_left", MDF_SHARE_LEFT},         {"share_right", MDF_SHARE_RIGHT},
    {"scratch_busy", MDF_SCRATCH_BUSY},     {"named_value", MDF_NAMED_VALUE},
    {"left_value", MDF_LEFT_VALUE},         {"right_value", MDF_RIGHT_VALUE},
    {"prev_loc_value", MDF_PREV_LOC_VALUE}, {"right_loc_value", MDF_RIGHT_LOC_VALUE},
    {"own_value", MDF_OWN_VALUE},           {"leaf_value", MDF_LEAF_VALUE},
};

// ---- goals and the transition table ----------------------------------------------------------------

enum : int {
  MD_GOAL_NONE = 0,
  MD_GOAL_FIRST = 92,     // nonterminal goals 92-343
  MD_GOAL_STMT = 92,      // every statement is labelled for it
  MD_GOAL_REWRITE = 197,  // the rewrite pass labels for it
  MD_GOAL_LAST = 343,
  MD_DIRECT_BASE = 344,   // goal 344 + n names pattern n alone
};
constexpr uint32_t MD_TRANS_SIZE = 9130;     // transition entries {goal, operator, result}
constexpr uint32_t MD_PATTERNS_MAX = 32767;  // capacity of pattern numbers and candidate entries
constexpr int MD_STRINGS_MAX = 3;            // operand strings per pattern

// ---- one generated table set ----------------------------------------------------------------

struct md_source_line {
  uint16_t file;          // index into md_table_set::files
  uint32_t line;          // line of the pattern's head
};

struct md_goal_row {
  int16_t number;         // 92-343
  const char* name;       // as declared
};

struct md_label_row {
  const char* name;       // the [label] of a pattern
  uint16_t pattern;       // its number
};

// Everything the matcher, the expander, the trace and the tests read of one
// generated table set (mdgen writes one constexpr md_table_set per description).
struct md_table_set {
  const char* name;                            // the set's name ("pic18", "test")
  const int16_t (*trans)[3];                   // MD_TRANS_SIZE entries {goal, operator, result}
  const int16_t* cands;                        // candidate lists; [0] = 0, each list ends at its negative entry
  uint32_t n_cands;
  const uint32_t (*patterns)[MDW_COUNT];       // pattern records; row 0 all zero
  uint32_t n_patterns;
  const char* text;                            // text pool of NUL-ended strings; offset 0 is ""
  uint32_t n_text;
  const uint32_t* strlists;                    // string lists: text offsets, MDW_N_STRINGS of them per list
  uint32_t n_strlists;
  const md_source_line* source;                // per pattern: where its head stands (row 0: line 0)
  const char* const* files;                    // description files, as given to mdgen
  uint32_t n_files;
  const md_goal_row* goals;                    // declared goals, ascending
  uint32_t n_goals;
  const md_label_row* labels;                  // labelled patterns, in pattern order
  uint32_t n_labels;
};

// ---- access ----------------------------------------------------------------

constexpr const uint32_t* md_pattern(const md_table_set* t, uint32_t p) {
  return t->patterns[p < t->n_patterns ? p : 0];
}

constexpr const char* md_text_at(const md_table_set* t, uint32_t offset) {
  return offset < t->n_text ? t->text + offset : "";
}

// Operand string i of pattern p: string i when i < count, else the last one;
// the empty string when the pattern has none.
constexpr const char* md_operand_string(const md_table_set* t, uint32_t p, uint32_t i) {
  const uint32_t* w = md_pattern(t, p);
  uint32_t count = w[MDW_N_STRINGS];
  if (count == 0) return "";
  if (count == 1) return md_text_at(t, w[MDW_STRING]);
  if (i >= count) i = count - 1;
  uint32_t at = w[MDW_STRING] + i;
  return at < t->n_strlists ? md_text_at(t, t->strlists[at]) : "";
}

constexpr const char* md_template(const md_table_set* t, uint32_t p) {
  return md_text_at(t, md_pattern(t, p)[MDW_TEMPLATE]);
}

constexpr const char* md_trail(const md_table_set* t, uint32_t p) {
  return md_text_at(t, md_pattern(t, p)[MDW_TRAIL]);
}

constexpr const char* md_goal_name(const md_table_set* t, int goal) {
  for (uint32_t i = 0; i < t->n_goals; i++)
    if (t->goals[i].number == goal) return t->goals[i].name;
  return "";
}

// Number of the pattern labelled name, or 0.
constexpr uint32_t md_label_pattern(const md_table_set* t, const char* name) {
  for (uint32_t i = 0; i < t->n_labels; i++) {
    const char* a = t->labels[i].name;
    const char* b = name;
    while (*a && *a == *b) a++, b++;
    if (*a == *b) return t->labels[i].pattern;
  }
  return 0;
}

constexpr bool md_is_chain(const uint32_t* w) { return w[MDW_OP] >= (uint32_t)OP_COUNT; }

// The transition: 0 when no pattern produces goal g from operator op, a
// positive candidate-list index, or -n when pattern n is the only one. A
// direct goal names its pattern without a probe: it fits a node of its
// operator, and any node when it is a chain pattern.
constexpr int32_t md_transition(const md_table_set* t, int g, int op) {
  if (g >= MD_DIRECT_BASE) {
    uint32_t p = (uint32_t)(g - MD_DIRECT_BASE);
    if (p == 0 || p >= t->n_patterns) return 0;
    const uint32_t* w = t->patterns[p];
    return md_is_chain(w) || w[MDW_OP] == (uint32_t)op ? -(int32_t)p : 0;
  }
  if (g < MD_GOAL_FIRST || g > MD_GOAL_LAST) return 0;
  uint32_t slot = ((uint32_t)g * (uint32_t)op) % MD_TRANS_SIZE;
  for (uint32_t probes = 0; probes < MD_TRANS_SIZE; probes++) {
    const int16_t* e = t->trans[slot];
    if (e[2] == 0) return 0;
    if (e[0] == g && e[1] == op) return e[2];
    slot = slot + 1 == MD_TRANS_SIZE ? 0 : slot + 1;
  }
  return 0;
}

// A register word of a pattern: 0, a register 1-46, a class 48-58 or memory 59+.
constexpr bool md_register_ok(uint32_t r) { return r != 47; }

// A consteval-friendly check of a generated table set: every key is found
// from its home slot, every positive result starts a list that ends negative
// inside the array, every pattern number and register word is in range,
// entry [0] and row 0 are zero, every string offset lies in the pool.
constexpr bool md_layout_ok(const md_table_set* t) {
  if (t->n_cands == 0 || t->cands[0] != 0 || t->n_patterns == 0 || t->n_patterns > MD_PATTERNS_MAX) return false;
  if (t->n_text == 0 || t->text[0] != 0) return false;
  for (int i = 0; i < MDW_COUNT; i++)
    if (t->patterns[0][i] != 0) return false;
  for (uint32_t s = 0; s < MD_TRANS_SIZE; s++) {
    const int16_t* e = t->trans[s];
    if (e[2] == 0) continue;
    if (e[0] < MD_GOAL_FIRST || e[0] > MD_GOAL_LAST || e[1] < 0 || e[1] >= OP_COUNT) return false;
    if (md_transition(t, e[0], e[1]) != e[2]) return false;
    if (e[2] < 0 && (uint32_t)-e[2] >= t->n_patterns) return false;
    if (e[2] > 0) {
      uint32_t i = (uint32_t)e[2];
      while (i < t->n_cands && t->cands[i] > 0) {
        if ((uint32_t)t->cands[i] >= t->n_patterns) return false;
        i++;
      }
      if (i >= t->n_cands || (uint32_t)-t->cands[i] >= t->n_patterns) return false;
    }
  }
  for (uint32_t p = 1; p < t->n_patterns; p++) {
    const uint32_t* w = t->patterns[p];
    if (w[MDW_OP] > (uint32_t)MD_GOAL_LAST || w[MDW_N_STRINGS] > (uint32_t)MD_STRINGS_MAX) return false;
    if (!md_register_ok(w[MDW_LEFT_CLASS]) || !md_register_ok(w[MDW_RIGHT_CLASS])) return false;
    if (!md_register_ok(w[MDW_RESULT_CLASS]) || !md_register_ok(w[MDW_SCRATCH_CLASS])) return false;
    if ((w[MDW_PRED1] & ~MD_PRED_NEGATE) > (uint32_t)MD_PRED_COUNT) return false;
    if ((w[MDW_PRED2] & ~MD_PRED_NEGATE) > (uint32_t)MD_PRED_COUNT) return false;
    if (w[MDW_TEMPLATE] >= t->n_text || w[MDW_TRAIL] >= t->n_text) return false;
    if (w[MDW_N_STRINGS] == 1 && w[MDW_STRING] >= t->n_text) return false;
    if (w[MDW_N_STRINGS] > 1 && w[MDW_STRING] + w[MDW_N_STRINGS] > t->n_strlists) return false;
  }
  for (uint32_t i = 0; i < t->n_strlists; i++)
    if (t->strlists[i] >= t->n_text) return false;
  return true;
}
