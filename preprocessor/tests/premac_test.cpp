// Unit tests of the #if evaluator, the sizeof table, the token helpers and
// the input streams: each row is fed to the library as the rest of a
// directive line or as the text of an expansion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "premac.h"

namespace {

struct eval_result {
  uint32_t value;
  bool ok;
  uint32_t warnings;
};

eval_result eval(const char* text, const char* sizes = nullptr) {
  msg_set_emax(1 << 30);
  pp_reset();
  if (sizes) cond_sizes_option(sizes);
  mac_define_text("ONE=1");
  mac_define_text("EMPTY");
  in_push_file("t.c", "t.c", reinterpret_cast<const unsigned char*>(text), strlen(text));
  pp_in.in_directive = true;
  uint32_t before = msg_warning_count();
  bool ok = false, empty = false;
  uint32_t v = cond_eval_line(&ok, &empty);
  pp_in.in_directive = false;
  return {v, ok && !empty, msg_warning_count() - before};
}

struct expr_row {
  const char* text;
  uint32_t value;
  uint32_t warnings;
};

const expr_row EXPRESSIONS[] = {
    {"-1 > 0u", 1, 0},
    {"-1 > 0", 0, 0},
    {"0x80000000 > 0", 1, 0},
    {"1 || 1/0", 1, 0},
    {"0 && 1/0", 0, 0},
    {"1 ? 2 : 1/0", 2, 0},
    {"0 ? 1/0 : 3", 3, 0},
    {"1/0", 0, 1},
    {"5 % 0", 0, 1},
    {"1 | 1 ^ 1", 1, 0},
    {"'ab'", 0x6162, 1},
    {"'\\377'", 0xFFFFFFFFu, 0},
    {"defined ONE + defined(EMPTY) + defined NONE", 2, 0},
    {"ONE + NONE", 1, 0},
    {"(1 << 33) + (0x80000000 >> 31)", 3, 0},
    {"(-2147483647 - 1) / -1", 0x80000000u, 0},
    {"-0x80000000 / -1", 0, 0},
    {"1, 2, 3", 3, 0},
    {"0 ? 1 : 0 ? 2 : 3", 3, 0},
    {"1 ? 0 ? 4 : 5 : 6", 5, 0},
    {"~0u == 0xFFFFFFFF && !0 == 1", 1, 0},
    {"010 + 0x10 + 10", 34, 0},
    {"sizeof(char *) + sizeof(long) + sizeof(unsigned) + sizeof(int (*)())", 4 + 4 + 2 + 4, 0},
    {"4294967296 + 1", 1, 0},
    {"-1 << 3U > 0", 0, 0},
    {"-1 >> 31U", 1, 0},
};

TEST(cond_expr, table_of_expressions) {
  for (const auto& row : EXPRESSIONS) {
    eval_result r = eval(row.text);
    EXPECT_TRUE(r.ok) << row.text;
    EXPECT_EQ(r.value, row.value) << row.text;
    EXPECT_EQ(r.warnings, row.warnings) << row.text;
  }
}

// The number of the last message printed ("(%u) " prefix of the fixed form).
int last_number = 0;
void keep_number(const char* line) {
  const char* p = strchr(line, '(');
  if (p) last_number = atoi(p + 1);
}

struct error_row {
  const char* text;
  int number;
};

const error_row ERRORS[] = {
    {"1 +", 120},          {"1 ~ 2", 120},        {"(1", 122},          {"1)", 122},
    {"1 2", 117},          {"\"s\"", 126},        {"1 = 1", 128},       {"1 >>= 1", 128},
    {"1 \\ 2", 129},       {"1 @ 2", 124},        {"1 \x01 2", 125},    {"defined", 127},
    {"defined(", 127},     {"defined(X", 127},    {"defined 1", 127},   {"sizeof(int", 134},
    {"sizeof int", 134},   {"sizeof(int *", 134}, {"sizeof(x)", 130},   {"sizeof(char int)", 131},
    {"sizeof(signed unsigned)", 131},             {"sizeof()", 132},    {"sizeof(long double)", 133},
    {"1 : 2", 123},        {"1 ? 2", 135},        {"09", 119},          {"1.5", 119},
};

TEST(cond_expr, errors_give_false_with_their_number) {
  msg_set_sink(keep_number);
  for (const auto& row : ERRORS) {
    last_number = 0;
    EXPECT_FALSE(eval(row.text).ok) << row.text;
    EXPECT_EQ(last_number, row.number) << row.text;
  }
  msg_set_sink(nullptr);
}

TEST(cond_expr, deep_nesting_is_an_error_not_a_crash) {
  msg_set_sink(keep_number);
  std::string deep(200, '(');
  deep += "1";
  deep += std::string(200, ')');
  EXPECT_FALSE(eval(deep.c_str()).ok);
  EXPECT_EQ(last_number, 121);
  std::string unary(300, '~');
  unary += "1";
  EXPECT_FALSE(eval(unary.c_str()).ok);
  EXPECT_EQ(last_number, 121);
  msg_set_sink(nullptr);
}

TEST(cond_expr, sizes_option_rows) {
  EXPECT_EQ(eval("sizeof(short long)", "-S1,2,2,3,4,3,3").value, 3u);
  EXPECT_EQ(eval("sizeof(double)", "-S1,2,2,3,4,3,3").value, 3u);
  EXPECT_EQ(eval("sizeof(double)", "-S1,2,2,4,4,8").value, 8u);      // six values: no short long
  EXPECT_EQ(eval("sizeof(short long)", "-S1,2,2,4,4,8").value, 4u);
  EXPECT_EQ(eval("sizeof(int *)", "-SP1,1,3,1,1,1,1").value, 3u);
  EXPECT_EQ(eval("sizeof(int *)", "-S*2,2,2,2,2,2,2").value, 2u);
}

// The tokens of a text pushed as an expansion, up to its end.
std::string expansion_tokens() {
  std::string got;
  pp_token t;
  for (tok_next(&t); t.kind >= TK_WS; tok_next(&t)) {
    for (uint32_t i = 0; i < t.len; i++) got += (char)t.text[i];
    got += '|';
  }
  return got;
}

// A text is read alike whether it is copied into the stream, read where it
// lies or handed over with its buffer; a run of name characters stops at the
// text's end, not in what an earlier, longer text left in a reused buffer.
TEST(streams, copied_viewed_and_handed_over_text_read_alike) {
  const char16_t longer[] = u"abcdef ghijkl";
  const char16_t text[] = u"ab+12 cd";
  const uint32_t n = 8;
  for (int how = 0; how < 3; how++) {
    pp_reset();
    in_push_text(SK_MACRO, longer, 13, nullptr);
    in_pop();   // its record and buffer are reused below
    pp_buf b;
    buf_put_n(&b, text, n);
    if (how == 0) in_push_text(SK_MACRO, text, n, nullptr);
    if (how == 1) in_push_view(SK_MACRO, text, n, nullptr);
    if (how == 2) in_push_buf(SK_MACRO, &b, nullptr);
    EXPECT_EQ(expansion_tokens(), "ab|+|12| |cd|") << how;
    EXPECT_EQ(b.len, how == 2 ? 0u : n);   // handed over: left empty
    pp_reset();
    free(b.s);
  }
}

// An expansion with no storage at all (an empty body read where it lies, a
// finished call whose buffer was never grown) and one of separators only end
// at once; the text below is read on.
TEST(streams, empty_and_separator_only_expansions_end_at_once) {
  const char16_t below[] = u"x+y";
  const char16_t seps[] = {PP_SEP, PP_SEP, 0};
  const char16_t seps_then[] = {PP_SEP, PP_SEP, 'a', 'b', 0};
  for (int how = 0; how < 4; how++) {
    pp_reset();
    in_push_text(SK_MACRO, below, 3, nullptr);
    pp_buf none;
    if (how == 0) in_push_view(SK_MACRO, nullptr, 0, nullptr);
    if (how == 1) in_push_buf(SK_MACRO, &none, nullptr);
    if (how == 2) in_push_view(SK_MACRO, seps, 2, nullptr);
    if (how == 3) in_push_view(SK_MACRO, seps_then, 4, nullptr);
    EXPECT_EQ(expansion_tokens(), how == 3 ? "ab|x|+|y|" : "x|+|y|") << how;
    pp_reset();
    free(none.s);
  }
}

TEST(tokens, single_tokens_and_joins) {
  struct row {
    const char16_t* text;
    bool single;
  };
  const row rows[] = {{u"x1", true}, {u"1x", true}, {u"1e+5", true}, {u"<<=", true}, {u"+=", true},
                      {u"x+", false}, {u"+-", false}, {u"\"a\"x", false}, {u"..", false}};
  for (const auto& r : rows) {
    uint32_t n = 0;
    while (r.text[n]) n++;
    EXPECT_EQ(tok_is_single(r.text, n), r.single);
  }
  EXPECT_TRUE(tok_would_join(TK_PUNCT, '-', '-'));
  EXPECT_TRUE(tok_would_join(TK_IDENT, 'x', '1'));
  EXPECT_TRUE(tok_would_join(TK_NUMBER, '1', '.'));
  EXPECT_FALSE(tok_would_join(TK_IDENT, '2', '.'));
  EXPECT_FALSE(tok_would_join(TK_PUNCT, ')', '('));
}

}  // namespace
