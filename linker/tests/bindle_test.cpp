// Unit tests of the linker's tables and primitives: the number syntax of
// options, -A range lists, range subtraction, the expression evaluator and
// the symbol table's hash and generated-label rule.
#include <gtest/gtest.h>

#include <vector>

#include "bindle.h"
#include "msg.h"

namespace {

struct number_case {
  const char* text;
  bool ok;
  uint32_t value;
  size_t used;
};

TEST(BindleNumbers, Syntax) {
  const number_case cases[] = {
      {"0x1F", true, 0x1F, 4}, {"1Fh", true, 0x1F, 3}, {"0FFH,", true, 0xFF, 4}, {"17o", true, 15, 3},
      {"17Q", true, 15, 3},    {"19o", false, 0, 3},    {"10d", true, 10, 3},     {"123", true, 123, 3},
      {"12A", false, 0, 3},    {"-1", false, 0, 0},     {"", false, 0, 0},        {"7FFFh-", true, 0x7FFF, 5},
  };
  for (const number_case& c : cases) {
    const char* p = c.text;
    uint32_t v = 0;
    EXPECT_EQ(number_read(&p, &v), c.ok) << c.text;
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.used) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

std::vector<range> ranges_of(const char* spec, const char* cls) {
  link_reset();
  class_option_a(spec);
  return *class_global(cls)->attr->ranges;
}

TEST(BindleRanges, Specs) {
  std::vector<range> r = ranges_of("CODE=0-7FFFh", "CODE");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].low, 0u);
  EXPECT_EQ(r[0].length, 0x8000u);
  EXPECT_EQ(r[0].overrun, 0u);
  r = ranges_of("BANK=0-FFh*4", "BANK");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[3].low, 0x300u);
  EXPECT_EQ(r[3].load, 0x300u);
  EXPECT_EQ(r[3].length, 0x100u);
  r = ranges_of("BANK=0-FFh/1000hx2", "BANK");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].low, 0u);
  EXPECT_EQ(r[1].load, 0x1100u);
  r = ranges_of("X=0-7FFFh-80FFh", "X");
  EXPECT_EQ(r[0].length, 0x8000u);
  EXPECT_EQ(r[0].overrun, 0x100u);
  r = ranges_of("X=0-FFh,0-FFh", "X");
  EXPECT_EQ(r.size(), 1u);     // the same range twice is kept once
  link_reset();
  class_option_a("Y=0-FFh*0");
  EXPECT_TRUE(class_global("Y")->flags & EF_RANGES);
}

TEST(BindleRanges, SubtractMiddleKeepsOffset) {
  std::vector<range> r = ranges_of("R=100h-1FFh/2100h", "R");
  subtract_range(&r, 0x2140, 0x2150, 0);
  ASSERT_EQ(r.size(), 2u);
  // The upper remainder comes first, so that first fit meets it first.
  EXPECT_EQ(r[0].load, 0x2150u);
  EXPECT_EQ(r[0].low, 0x150u);
  EXPECT_EQ(r[0].length, 0xB0u);
  EXPECT_EQ(r[1].load, 0x2100u);
  EXPECT_EQ(r[1].low, 0x100u);
  EXPECT_EQ(r[1].length, 0x40u);
}

// The free-range list, which looks up the ranges a span meets through its
// index, gives the same ranges in the same order as the plain walk over a
// vector, for random spans (reversed and empty ones too) over classes that
// share addresses, with overruns, two spaces and a class delta.
void expect_same(const range_list& l, const std::vector<range>& v, int step) {
  std::vector<range> got;
  for (uint32_t id = l.first(); id != range_list::NONE; id = l.next[id]) got.push_back(l.items[id]);
  ASSERT_EQ(got.size(), v.size()) << "step " << step;
  for (size_t i = 0; i < v.size(); i++) {
    EXPECT_EQ(got[i].low, v[i].low) << "step " << step << " range " << i;
    EXPECT_EQ(got[i].load, v[i].load) << "step " << step << " range " << i;
    EXPECT_EQ(got[i].length, v[i].length) << "step " << step << " range " << i;
    EXPECT_EQ(got[i].overrun, v[i].overrun) << "step " << step << " range " << i;
    EXPECT_EQ(got[i].cls, v[i].cls) << "step " << step << " range " << i;
    EXPECT_EQ(got[i].is_top, v[i].is_top) << "step " << step << " range " << i;
  }
}

TEST(BindleRanges, IndexedListMatchesWalk) {
  for (int with_delta = 0; with_delta < 2; with_delta++) {
    link_reset();
    class_option_a("CODE=0-3FFh-4FFh,400h-7FFh,1000h-10FFh/800h");
    class_option_a("CONST=200h-5FFh,700h-8FFh-9FFh");
    class_option_a("BANK=0-FFh*4");
    class_option_a("OTHER=0-7FFh");
    class_global("OTHER")->attr->space = 1;
    if (with_delta) class_option_d("CONST=2");
    std::vector<range> v;
    for (const char* c : {"CODE", "CONST", "BANK", "OTHER"})
      for (const range& r : *class_global(c)->attr->ranges)
        add_range(&v, r.cls, r.low, r.length, r.overrun, r.load, false, 0);
    v[1].is_top = true;
    const std::vector<range> fresh = v;
    range_list l;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; step++) {
      if (step % 150 == 0) v = fresh, range_list_assign(&l, v);   // a fresh list now and then
      uint32_t start = next(0xA00), len = next(8) ? next(24) : next(0x200);
      uint32_t end = next(40) ? start + len : start - len;   // sometimes reversed
      uint8_t space = next(5) ? 0 : 1;
      subtract_range(&v, start, end, space);
      subtract_range(&l, start, end, space);
      expect_same(l, v, step);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// TOP marking through sorted ends sets the same marks as comparing every
// pair of ranges: random ranges of three classes in two spaces, small enough to share
// ends and loads, empty ones and ones reaching the top of the address space.
TEST(BindleRanges, TopMarksMatchPairs) {
  link_reset();
  class_option_a("A=0-1");
  class_option_a("B=0-1");
  class_option_a("C=0-1");
  class_global("C")->attr->space = 1;
  entry* classes[] = {class_global("A"), class_global("B"), class_global("C")};
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 2000; round++) {
    std::vector<range> v(next(12));
    uint32_t span = next(3) ? 64 : 8;
    for (range& r : v) {
      r.cls = classes[next(3)];
      r.load = next(4) ? next(span) : 0xFFFFFFF0u + next(16);
      r.length = next(8) ? next(span) : 0xFFFFFFFFu - next(4);
      r.low = r.load;
    }
    std::vector<bool> want(v.size(), false);   // each pair once, as the linker once did
    for (size_t i = 0; i < v.size(); i++)
      for (size_t j = i + 1; j < v.size(); j++) {
        const range& p = v[i];
        const range& q = v[j];
        if (p.cls->attr->space != q.cls->attr->space) continue;
        uint64_t pe = static_cast<uint64_t>(p.load) + p.length, qe = static_cast<uint64_t>(q.load) + q.length;
        if (q.load < pe && pe < qe) want[j] = true;
        else if (p.load < qe && qe < pe) want[i] = true;
      }
    mark_top_ranges(&v);
    for (size_t i = 0; i < v.size(); i++) ASSERT_EQ(v[i].is_top, want[i]) << "round " << round << " range " << i;
  }
}

uint32_t eval(std::vector<uint8_t> code, bool* ok) {
  bool failed;
  uint32_t v = 0;
  *ok = evaluate(code.data(), static_cast<uint16_t>(code.size()), 0, &v, &failed);
  return v;
}

TEST(BindleEvaluator, Operators) {
  link_reset();
  bool ok;
  // 10 pushed first, 3 last: operator 5 gives 3 - 10.
  EXPECT_EQ(eval({3, 10, 0, 0, 0, 3, 3, 0, 0, 0, 5, 0}, &ok), static_cast<uint32_t>(3 - 10));
  EXPECT_TRUE(ok);
  EXPECT_EQ(eval({3, 0x34, 0x12, 0, 0, 2, 0}, &ok), 0x12u);                 // high byte
  EXPECT_EQ(eval({3, 5, 0, 0, 0, 3, 9, 0, 0, 0, 18}, &ok), 5u);              // 5 within limit 9
  EXPECT_TRUE(ok);
  eval({3, 5, 0, 0, 0, 3, 4, 0, 0, 0, 18}, &ok);                            // 5 > limit 4
  EXPECT_FALSE(ok);
  eval({4, 0}, &ok);                                                         // nothing to add
  EXPECT_FALSE(ok);
  std::vector<uint8_t> deep;
  for (int k = 0; k < 43; k++) deep.insert(deep.end(), {3, 1, 0, 0, 0});
  deep.push_back(0);
  eval(deep, &ok);                                                           // deeper than 42
  EXPECT_FALSE(ok);
  EXPECT_EQ(eval({3, 0, 1, 0, 0, 21, 0}, &ok), 0xC01u);                     // 0x100: 1 rotated by 12
}

// Every arithmetic operator of the object format on T = 0x87654321 (pushed
// last) and B = 5, with the values C gives on 32-bit unsigned numbers.
TEST(BindleEvaluator, EveryArithmeticOperator) {
  link_reset();
  const uint32_t t = 0x87654321u, b = 5;
  struct {
    uint8_t op;
    uint32_t want;
  } cases[] = {
      {EXPR_LOW, 0x21}, {EXPR_HIGH, 0x43}, {EXPR_ADD, t + b}, {EXPR_SUB, t - b}, {EXPR_MUL, t * b},
      {EXPR_DIV, t / b}, {EXPR_SHL, t << b}, {EXPR_SHR, t >> b}, {EXPR_AND, t & b}, {EXPR_OR, t | b},
      {EXPR_XOR, t ^ b}, {EXPR_NOT, ~t}, {EXPR_NEG, 0u - t}, {EXPR_BIT_CLEAR, (t >> 5) & ~1u},
      {EXPR_MOD, t % b}, {EXPR_ASR, static_cast<uint32_t>(static_cast<int32_t>(t) >> 5)},
      {EXPR_ABS, 0u - t},
  };
  for (const auto& c : cases) {
    bool unary = c.op == EXPR_LOW || c.op == EXPR_HIGH || c.op == EXPR_NOT || c.op == EXPR_NEG || c.op == EXPR_ABS;
    std::vector<uint8_t> code;
    if (!unary) code.insert(code.end(), {EXPR_CONST, static_cast<uint8_t>(b), 0, 0, 0});
    code.insert(code.end(), {EXPR_CONST, 0x21, 0x43, 0x65, 0x87, c.op, EXPR_END});
    bool ok;
    EXPECT_EQ(eval(code, &ok), c.want) << "operator " << int(c.op);
    EXPECT_TRUE(ok) << "operator " << int(c.op);
  }
  bool ok;
  eval({EXPR_CONST, 1, 0, 0, 0, 99, EXPR_END}, &ok);                         // no such operator
  EXPECT_FALSE(ok);
  EXPECT_EQ(eval({EXPR_CONST, 0, 0, 0, 0, EXPR_DIV, EXPR_END}, &ok), 0u);   // one value: malformed
  EXPECT_FALSE(ok);
}

// The access-bank check (split B pushed first, address T last): an address
// below the split or from 0xF00 + split to 0xFFF passes, and stays on the
// stack; any other is an error. Split 0x80 as on the 18F452, 0x60 as on most
// parts.
TEST(BindleEvaluator, AccessCheck) {
  link_reset();
  struct {
    uint32_t split, address;
    bool passes;
  } cases[] = {
      {0x80, 0x00, true},   {0x80, 0x7F, true},   {0x80, 0x80, false},  {0x80, 0x100, false},
      {0x80, 0xF7F, false}, {0x80, 0xF80, true},  {0x80, 0xFFF, true},  {0x80, 0x1000, false},
      {0x60, 0x5F, true},   {0x60, 0x60, false},  {0x60, 0xF5F, false}, {0x60, 0xF60, true},
      {0x80, 0x1F80, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> code = {EXPR_TEXT, 'x', 0, EXPR_CONST, static_cast<uint8_t>(c.split), 0, 0, 0, EXPR_CONST,
                                 static_cast<uint8_t>(c.address), static_cast<uint8_t>(c.address >> 8), 0, 0,
                                 EXPR_ACCESS, EXPR_LOW, EXPR_END};
    uint32_t errors = msg_error_count();
    bool ok;
    EXPECT_EQ(eval(code, &ok), c.address & 0xFF) << std::hex << c.address;
    EXPECT_TRUE(ok);
    EXPECT_EQ(msg_error_count() == errors, c.passes) << std::hex << c.split << " " << c.address;
  }
  bool ok;
  eval({EXPR_CONST, 1, 0, 0, 0, EXPR_ACCESS, EXPR_END}, &ok);               // one value: malformed
  EXPECT_FALSE(ok);
}

// Every row of the option-letter table, written in lower case where the
// letter is case-blind: the option takes effect and no error is counted.
TEST(BindleOptions, EveryLetter) {
  struct {
    const char* word;
    bool (*took)();
  } cases[] = {
      {"-8", [] { return opt.map_selector; }},
      {"-aCODE=0-FFh", [] { return true; }},
      {"-cf", [] { return opt.callgraph == CG_FULL; }},
      {"-debug", [] { return opt.debug == 1; }},
      {"-dplain.sym", [] { return opt.plain_sym != nullptr; }},
      {"-e1", [] { return true; }},
      {"-f", [] { return opt.symbols_only; }},
      {"-gx", [] { return opt.selector_spec != nullptr; }},
      {"-h+", [] { return opt.sym_file != nullptr && opt.sym_classes; }},
      {"-i", [] { return opt.undefined_warn; }},
      {"-j7", [] { return true; }},
      {"-k", [] { return opt.no_calls; }},
      {"-lm", [] { return opt.keep_relocs_high; }},
      {"-mout.map", [] { return opt.has_map && opt.map_file != nullptr; }},
      {"-nc", [] { return opt.order == MO_CLASS; }},
      {"-oout.obj", [] { return opt.output != nullptr; }},
      {"-ptext=100h", [] { return opt.positions.size() == 1; }},
      {"-qPIC18", [] { return opt.machine != nullptr; }},
      {"-r", [] { return opt.relocatable; }},
      {"-s", [] { return opt.no_symbols; }},
      {"-uname", [] { return opt.undefines.size() == 1; }},
      {"-vspaces.map", [] { return opt.avmap != nullptr; }},
      {"-w132", [] { return opt.width == 132; }},
      {"-x", [] { return opt.no_locals && opt.no_generated; }},
      {"-z", [] { return opt.no_generated; }},
      {"-Bignored", [] { return true; }},
  };
  for (const auto& c : cases) {
    link_reset();
    uint32_t errors = msg_error_count();
    char* argv[] = {const_cast<char*>("bindle"), const_cast<char*>(c.word), const_cast<char*>("a.obj"), nullptr};
    EXPECT_EQ(options_read(3, argv), 2) << c.word;
    EXPECT_TRUE(c.took()) << c.word;
    EXPECT_EQ(msg_error_count(), errors) << c.word;
  }
}

TEST(BindleSymbols, GeneratedLabels) {
  EXPECT_TRUE(is_generated_label("k12"));
  EXPECT_TRUE(is_generated_label("L7"));
  EXPECT_TRUE(is_generated_label("u"));
  EXPECT_FALSE(is_generated_label("k1a"));
  EXPECT_FALSE(is_generated_label("x12"));
}

TEST(BindleSymbols, Hash) {
  EXPECT_EQ(symtab_hash("a"), 97u);
  EXPECT_EQ(symtab_hash("ab"), (97u + (98u << 1)) % SYMTAB_SLOTS);
}

}  // namespace
