// The operator table of the code generator: every tree operator is a small
// number 0-91, the index into this table. Codes 0-76 are the spellings of the
// intermediate code, sorted byte-wise so the reader can binary-search them;
// codes 77-91 are made only inside the code generator. Each row carries the
// flag word that the tree code, the simplifier and code selection read.
#pragma once
#include <cstdint>
#include <cstring>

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
inline const char* op_name(int op) { return op >= 0 && op < OP_COUNT ? op_table[op].spelling : "?"; }

// Code of an input spelling (0-76), or -1: a byte-wise binary search.
int op_lookup(const char* spelling);
