// Expressions: parsing and precedence, values for the pass, and the byte code
// the linker evaluates. The byte code is run here by a small evaluator that
// follows the linker's rules (a binary operator computes "T op B", T pushed
// last), so every case checks that the assembler writes its operands in the
// order that rule needs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "asteron.h"

namespace {

// With this base, lab at offset 10 links to 0x10A, so its low byte (0x0A) and high byte (0x01)
// differ and swapping them would show.
constexpr uint32_t TEXT_BASE = 0x100;   // where the "linker" puts psect text
// The bits above 16 are needed by the highword cases: 0x12345 >> 16 is 1, where a 16-bit value
// would give 0.
constexpr uint32_t EXT_VALUE = 0x12345; // the value of the external "ext"

// Little-endian. The top byte is widened before the shift because 0x80 or more shifted by 24 does
// not fit a signed int.
uint32_t u32_at(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The linker's evaluator for the operators the assembler writes.
bool run(const uint8_t* code, uint32_t n, uint32_t* result) {
  std::vector<uint32_t> st;
  for (uint32_t i = 0; i < n;) {
    uint8_t op = code[i++];
    if (op == EC_END) break;
    if (op == EC_CONST) { st.push_back(u32_at(code + i)); i += 4; continue; }
    // Names are stored inline and end in NUL, hence the step of size + 1. An unknown name counts
    // as 0, and EC_TEXT pushes nothing.
    if (op == EC_PSECT || op == EC_SYM || op == EC_TEXT) {
      std::string name(reinterpret_cast<const char*>(code + i));
      i += static_cast<uint32_t>(name.size()) + 1;
      if (op == EC_PSECT) st.push_back(name == "text" ? TEXT_BASE : 0);
      if (op == EC_SYM) st.push_back(name == "ext" ? EXT_VALUE : 0);
      continue;
    }
    if (st.empty()) return false;
    uint32_t t = st.back();
    st.pop_back();
    // Unary operators replace the top value and go on at once; falling through would pop a second
    // operand they do not have.
    if (op == EC_LOW) { st.push_back(t & 0xFF); continue; }
    if (op == EC_HIGH) { st.push_back((t >> 8) & 0xFF); continue; }
    if (op == EC_NOT) { st.push_back(~t); continue; }
    if (op == EC_NEG) { st.push_back(0u - t); continue; }
    if (st.empty()) return false;
    uint32_t b = st.back();
    st.pop_back();
    uint32_t r;
    switch (op) {
      case EC_ADD: r = t + b; break;
      case EC_SUB: r = t - b; break;
      case EC_MUL: r = t * b; break;
      case EC_DIV: r = b ? t / b : 0; break;
      case EC_MOD: r = b ? t % b : 0; break;
      // Shift counts are cut to 0..31, since shifting a 32-bit value by 32 or more is undefined in
      // C++.
      case EC_SHL: r = t << (b & 31); break;
      case EC_SHR: r = t >> (b & 31); break;
      case EC_ASR: r = static_cast<uint32_t>(static_cast<int32_t>(t) >> (b & 31)); break;
      case EC_AND: r = t & b; break;
      case EC_OR: r = t | b; break;
      case EC_XOR: r = t ^ b; break;
      // A range check ends the run: signed t must be at least b, and b is the result, provided
      // nothing else is left on the stack.
      case EC_RANGE:
        if (static_cast<int32_t>(t) < static_cast<int32_t>(b)) return false;
        *result = b;
        return st.empty();
      default: return false;
    }
    st.push_back(r);
  }
  // A leftover operand is as much an error as a missing one.
  if (st.size() != 1) return false;
  *result = st[0];
  return true;
}

class Expr : public ::testing::Test {
 protected:
  // The symbol tables are global and outlive a test, so each run finds the same records and sets
  // the same fields again. "ext" gets no definition here, which is what makes it external.
  void SetUp() override {
    S.pass = 2;
    S.is_emitting = true;
    psect* text = psect_lookup("text", 4);
    symbol* lab = sym_lookup("lab", 3);
    lab->kind = SK_LABEL;
    lab->val.kind = VK_REL;
    lab->val.ps = text;
    lab->val.off = 10;
    lab->ps = text;
    symbol* k = sym_lookup("k", 1);
    k->kind = SK_EQU;
    k->val.off = 6;
  }
  // The byte code of text, run by the evaluator above.
  uint32_t linked(const char* text) {
    expr_reset();
    const char* p = text;
    expr* e = expr_parse(&p);
    EXPECT_NE(e, nullptr) << text;
    if (!e) return 0;
    // Without this check a parse that stopped early would pass on the value of a prefix.
    EXPECT_EQ(*skip_blanks(p), '\0') << text;
    byte_buf code;
    expr_code(&code, e);
    buf_put(&code, EC_END);
    uint32_t r = 0;
    EXPECT_TRUE(run(code.data, code.n, &r)) << text;
    buf_free(&code);
    return r;
  }
  // Returns the offset still relative to its psect or external, with no linking. A failed parse is
  // recorded and yields a default value, as ASSERT_NE cannot be used in a function that returns
  // one.
  value eval(const char* text) {
    expr_reset();
    const char* p = text;
    expr* e = expr_parse(&p);
    EXPECT_NE(e, nullptr) << text;
    return e ? expr_eval(e) : value();
  }
};

// Operators that do not commute show a swapped operand. "lab - 2 - k" also checks grouping from
// the left: 0x10A - 2 - 6 is 0x102, while lab - (2 - k) would be 0x10E.
TEST_F(Expr, ByteCodeAgreesWithTheLinkersOperandOrder) {
  const uint32_t lab = TEXT_BASE + 10;
  struct { const char* text; uint32_t want; } cases[] = {
      {"ext - 5", EXT_VALUE - 5},
      {"5 - ext", 5 - EXT_VALUE},
      {"lab - ext", lab - EXT_VALUE},
      {"ext / 3", EXT_VALUE / 3},
      {"1000000 / lab", 1000000 / lab},
      {"ext % 7", EXT_VALUE % 7},
      {"lab << 3", lab << 3},
      {"1 << k", 1u << 6},
      {"ext >> 9", EXT_VALUE >> 9},
      {"(lab >> 1) & 0xFF", (lab >> 1) & 0xFF},
      {"low highword(ext)", (EXT_VALUE >> 16) & 0xFF},
      {"highword(ext + 0x30000)", (EXT_VALUE + 0x30000) >> 16},
      {"high lab", (lab >> 8) & 0xFF},
      {"low (lab+k)", (lab + 6) & 0xFF},
      {"-lab", 0u - lab},
      {"~ext", ~EXT_VALUE},
      {"ext ^ 0ffh | 1", (EXT_VALUE ^ 0xFF) | 1},
      {"2 + 3 * ext", 2 + 3 * EXT_VALUE},
      {"(2 + 3) * ext", 5 * EXT_VALUE},
      {"ext - lab - 1", EXT_VALUE - lab - 1},
      {"lab - 2 - k", lab - 8},
  };
  for (auto& c : cases) EXPECT_EQ(linked(c.text), c.want) << c.text;
}

// Constants fold into the offset (10 + 4 is 14, with the base left out), and a difference within
// one psect is absolute. A byte of an address, or a mix of external and label, has to wait for the
// linker.
TEST_F(Expr, ValuesKeepPsectsAndExternals) {
  value v = eval("lab + 4");
  EXPECT_EQ(v.kind, VK_REL);
  EXPECT_EQ(v.off, 14);
  v = eval("lab - lab");
  EXPECT_EQ(v.kind, VK_ABS);
  EXPECT_EQ(v.off, 0);
  v = eval("ext + 2 - 1");
  EXPECT_EQ(v.kind, VK_EXT);
  EXPECT_EQ(v.off, 1);
  EXPECT_EQ(eval("low lab").kind, VK_COMPLEX);
  EXPECT_EQ(eval("ext - lab").kind, VK_COMPLEX);
}

// The mixed cases fail under another precedence: "1 << 2 + 1" is 1 << 3 = 8, not 4 + 1 = 5, and "5
// ^ 1 & 3" is 5 ^ 1 = 4, not 4 & 3 = 0.
TEST_F(Expr, NumbersAndPrecedence) {
  struct { const char* text; int64_t want; } cases[] = {
      {"0FFh", 255}, {"0x1F", 31}, {"1010b", 10}, {"17o", 15}, {"12", 12}, {"10d", 10},
      {"'A'", 65}, {"-1", -1}, {"1 + 2 * 3", 7}, {"1 << 2 + 1", 8}, {"6 & 3 | 8", 10},
      {"5 ^ 1 & 3", 4}, {"low 1234h", 0x34}, {"high(1234h)", 0x12}, {"low highword(123456h)", 0x12},
      {"highword 12345678h", 0x1234}, {"-(3)", -3}, {"~0", -1}, {"k*k", 36}, {"7 % 4", 3},
  };
  for (auto& c : cases) {
    value v = eval(c.text);
    EXPECT_EQ(v.kind, VK_ABS) << c.text;
    EXPECT_EQ(v.off, c.want) << c.text;
  }
}

}  // namespace
