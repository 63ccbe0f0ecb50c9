// Unit tests of parsel's tables: the operators against the code generator's
// reader, the printf format analyser, the qualifier table, type strings, and
// the intermediate-code checker itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "icode_check.h"
#include "op_table.h"
#include "parsel.h"

TEST(OpTable, EveryWrittenOperatorIsReadWithTheSameArity) {
  for (const op_row& r : op_rows) {
    if (r.arity == 0 || r.code == T_LBRACK || r.code == T_ARROW) continue;   // never written
    // The reader answers -1 for a text it does not know, so an operator missing from its table
    // fails here just as a wrong operand count does.
    EXPECT_EQ(icode_reader_arity(r.text), r.arity) << r.text;
  }
}

struct format_case {
  const char* format;
  std::vector<int> kinds;   // FA_END last
  uint32_t features;
};

// Each star in a format takes an int of its own before the converted value, hence two FA_INT for
// "%*d". The feature mask is compared for rejected formats too: "%lf" ends in FA_ERROR yet still
// expects 0x10.
TEST(FormatCheck, ConversionsAndFeatures) {
  const format_case cases[] = {
      {"%5.2f", {FA_DOUBLE, FA_END}, 0x8000 | 0x10000 | 0x2000},
      {"x=%d s=%s", {FA_INT, FA_PCHAR, FA_END}, 0x80 | 0x40000},
      {"%ld %lu", {FA_LONG, FA_LONG, FA_END}, 0x10 | 0x80 | 0x400},
      {"%*d", {FA_INT, FA_INT, FA_END}, 0x28000 | 0x80},
      {"%.*x", {FA_INT, FA_INT, FA_END}, 0x30000 | 0x400000},
      {"%hd %hhd", {FA_SHORT, FA_CHAR, FA_END}, 0x80},
      {"%p %d", {FA_POINTER, FA_INT, FA_END}, 0x4000 | 0x80},
      {"100%%", {FA_END}, 0x100000},
      {"%-+ 0#X", {FA_INT, FA_END}, 0x8 | 0x2 | 0x1 | 0x4 | 0x20 | 0x200000},
      {"%n %ln", {FA_PINT, FA_PLONG, FA_END}, 0x10 | 0x200},
      {"%q", {FA_ERROR}, 0},
      {"%", {FA_ERROR}, 0},
      {"%lf", {FA_ERROR}, 0x10},
      {"%hs", {FA_ERROR}, 0},
      {"%lhd", {FA_ERROR}, 0x10},
  };
  for (const format_case& c : cases) {
    uint32_t mask = 0;
    // The length passed counts the terminating NUL, so "%" goes in as 2.
    fmt_start(c.format, (int)strlen(c.format) + 1, &mask);
    // The last kind is FA_END or FA_ERROR, and fmt_next is not called again after it. "100%%"
    // expects FA_END at once, since "%%" takes no argument.
    for (int want : c.kinds) EXPECT_EQ(fmt_next(), want) << c.format;
    EXPECT_EQ(mask, c.features) << c.format;
  }
}

class Qualifiers : public ::testing::Test {
 protected:
  // The options and the qualifier table are globals that outlive a test, so strict or other_f set
  // by one test would otherwise reach the next. The bits are cleared before qual_init so that
  // whatever it assigns stays.
  void SetUp() override {
    g_opt = options();
    for (uint32_t& b : g_qual_bit) b = 0;
    qual_init();
  }
};

TEST_F(Qualifiers, BitsLettersAndSharing) {
  qual_define("N,near");
  qual_define("Fu,far");
  EXPECT_EQ(qual_lookup("near"), 4u);
  EXPECT_EQ(qual_lookup("far"), 8u);
  // qual_letter takes a bit number, not a mask: near has mask 4, which is bit 2.
  EXPECT_EQ(qual_letter(2), 'N');
  qual_define("X,a");
  qual_define("X,b");
  // Without this check the next one would also pass if both names were unknown, as both lookups
  // would then give 0.
  EXPECT_NE(qual_lookup("a"), 0u);
  EXPECT_EQ(qual_lookup("a"), qual_lookup("b"));
  EXPECT_EQ(qual_lookup("nothing"), 0u);
}

// The new definition carries only the flag u, yet const must keep mask 1 and its QF_M flag.
TEST_F(Qualifiers, ConstStaysReadOnlyWhenRedefined) {
  qual_define("Cu,const");
  EXPECT_EQ(qual_lookup("const"), 1u);
  EXPECT_TRUE(qual_flags_of_mask(1) & QF_M);
}

TEST_F(Qualifiers, StrictNeedsUnderscores) {
  g_opt.strict = true;
  qual_define("S,persistent");
  EXPECT_EQ(qual_lookup("persistent"), 0u);
  EXPECT_NE(qual_lookup("__persistent"), 0u);
  // const was set up by qual_init before strict was switched on, and it must still be found
  // without underscores.
  EXPECT_EQ(qual_lookup("const"), 1u);
}

TEST_F(Qualifiers, PersistentWithTheOtherFFlagIsFar) {
  qual_define("F,far");
  qual_define("S,persistent");
  // The flag is set after both definitions, so the far bit has to be added when the name is looked
  // up, not when it is defined.
  g_opt.other_f = true;
  EXPECT_EQ(qual_lookup("persistent"), g_qual_bit[RQ_PERSISTENT] | g_qual_bit[RQ_FAR]);
}

// type_string hands over a heap string that the caller must free; it is copied first so the
// expectations can use a plain value.
static std::string ts(const type_desc& t) {
  char* s = type_string(&t);
  std::string r(s);
  free(s);
  return r;
}

// Type strings run from the outermost level inwards: "`*(i" is a pointer to a function returning
// int, while "`(*i" is a function returning a pointer to int.
TEST(TypeStrings, PointersFunctionsAndQualifiers) {
  g_opt = options();
  qual_init();
  type_desc i = type_simple(B_INT);
  type_desc fn;
  fn.deriv = D_FUNCTION;
  type_push_level(&fn, &i);
  EXPECT_EQ(ts(fn), "`(i");
  type_desc pfn = fn;
  type_add_pointer(&pfn);
  EXPECT_EQ(ts(pfn), "`*(i");
  type_desc pi = i;
  type_add_pointer(&pi);
  type_desc fpi;
  fpi.deriv = D_FUNCTION;
  type_push_level(&fpi, &pi);
  EXPECT_EQ(ts(fpi), "`(*i");
  type_desc cc = type_simple(B_CHAR + 1);
  // The qualifier is set before the pointer is added, so it belongs to the char and C follows the
  // star in "`*Cuc".
  cc.quals = 1;
  type_add_pointer(&cc);
  EXPECT_EQ(ts(cc), "`*Cuc");
  EXPECT_EQ(type_size(&cc), 2);
}

// One function type has a parameter list and the other has none. Only the loose comparison, chosen
// by the last argument, accepts them as equal.
TEST(TypeEquality, LooseParameterLists) {
  type_desc i = type_simple(B_INT);
  param_list p;
  p.count = 1;
  p.types = &i;
  type_desc with, without;
  with.deriv = without.deriv = D_FUNCTION;
  with.kind = without.kind = B_INT;
  with.params = &p;
  EXPECT_FALSE(type_equal(&with, &without, false));
  EXPECT_TRUE(type_equal(&with, &without, true));
}

TEST(Checker, RejectsMalformedFiles) {
  const char* header = "Version 3.2 MOR-VEL Software Intermediate Code\n";
  const struct { const char* body; bool ok; } cases[] = {
      {"[v _x `i 1 e ]\n", true},
      {"\"3 a.c\n[v _x `*CVi -> 3 `x s name ]\n", true},
      {"[v _x `i 1 e name ]\n", false},          // extra token for a non-static
      {"[v _x `q 1 e ]\n", false},               // bad type string
      {"[v _x `i 1 k ]\n", false},               // bad class
      {"[e = _x -> 1 `i ]\n", false},            // statement outside a function
      {"{\n[e = _x -> 1 `i ]\n}\n", true},
      {"{\n[e = _x ]\n}\n", false},              // operator short of an operand
      {"{\n[e ?? _x ]\n}\n", false},             // unknown operator
      {"{\n", false},                            // unbalanced scopes
      {"[a 1 104 105 0 ]\n[v _x `i 1 e ]\n", false},   // record after the strings
      {"[a 1C 300 ]\n", false},                  // byte out of range
      {"[p q ]\n", false},                       // unknown pragma letter
      {"[s S1 :3 `uc 1 `i -> 2 `x ]\n", true},
      {"[c E1 0 1 -5 .. ]\n", true},
  };
  for (const auto& c : cases) {
    std::string text = std::string(header) + c.body;
    std::string error;
    EXPECT_EQ(icode_check(text.data(), text.size(), &error), c.ok) << c.body << error;
  }
  std::string error;
  // The length 14 covers the whole text with its newline; the major number 4 is what gets it
  // rejected.
  EXPECT_FALSE(icode_check("Version 4.0 x\n", 14, &error));
}

// The usual arithmetic conversions with a 2-byte int and a 4-byte long.
TEST(TypeRules, CommonTypeOfOperands) {
  // Adding 1 to a kind gives its unsigned form. Unsigned int with long gives long, because 4 bytes
  // hold every 2-byte unsigned value, but unsigned short with int gives unsigned int.
  struct { int a, b, common; } const cases[] = {
      {B_CHAR, B_CHAR, B_INT},          {B_CHAR + 1, B_INT, B_INT},       {B_SHORT + 1, B_INT, B_INT + 1},
      {B_INT, B_INT + 1, B_INT + 1},    {B_INT + 1, B_LONG, B_LONG},      {B_LONG, B_LONG + 1, B_LONG + 1},
      {B_ENUM, B_CHAR, B_INT},          {B_BIT, B_BIT, B_INT},            {B_FLOAT, B_LONG + 1, B_FLOAT},
      {B_DOUBLE, B_FLOAT, B_DOUBLE},    {B_INT24 + 1, B_INT, B_INT24 + 1},
  };
  for (const auto& c : cases) {
    type_desc a = type_simple(c.a), b = type_simple(c.b);
    EXPECT_EQ(expr_common_type(&a, &b).kind, c.common) << c.a << " " << c.b;
  }
}

// A negated truth value: comparisons inverted, && and || exchanged.
TEST(TypeRules, NegationInvertsComparisons) {
  const int pairs[][2] = {{T_LT, T_GE}, {T_GT, T_LE}, {T_EQ, T_NE}, {T_GE, T_LT}};
  for (const auto& p : pairs) {
    node* c = node_binary(p[0], node_leaf_int(1, B_INT), node_leaf_int(2, B_INT));
    c->type = type_simple(B_BIT);
    c = expr_negate(c);
    EXPECT_EQ(c->op, p[1]);
    tree_free(c);
  }
  node* a = node_binary(T_LT, node_leaf_int(1, B_INT), node_leaf_int(2, B_INT));
  node* b = node_binary(T_EQ, node_leaf_int(1, B_INT), node_leaf_int(2, B_INT));
  a->type = b->type = type_simple(B_BIT);
  // Negation must reach both operands: !(1 < 2 && 1 == 2) becomes 1 >= 2 || 1 != 2.
  node* both = node_binary(T_ANDAND, a, b);
  both->type = type_simple(B_BIT);
  both = expr_negate(both);
  EXPECT_EQ(both->op, T_OROR);
  EXPECT_EQ(both->left->op, T_GE);
  EXPECT_EQ(both->right->op, T_NE);
  tree_free(both);
}
