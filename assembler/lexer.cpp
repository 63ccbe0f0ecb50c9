// The lexical rules of assembly text: blanks, case-blind words, numbers in
// the radix forms the code generator and hand-written code use, and quoted
// strings with the usual escapes.
#include <cstring>

#include "asteron.h"
#include "msg_numbers.h"

const char* skip_blanks(const char* p) {
  while (is_blank(static_cast<unsigned char>(*p))) p++;
  return p;
}

bool word_is(const char* p, size_t len, const char* lower) {
  for (size_t i = 0; i < len; i++) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i] || lower[i] == '\0') return false;
  }
  return lower[len] == '\0';
}

static int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits [p, end) in radix r; false when one is out of range. Values wrap at 64 bits.
static bool digits_value(const char* p, const char* end, int r, int64_t* v) {
  uint64_t x = 0;
  if (p == end) return false;
  for (; p < end; p++) {
    int d = digit_value(*p);
    if (d >= r) return false;
    x = x * static_cast<uint64_t>(r) + static_cast<uint64_t>(d);
  }
  *v = static_cast<int64_t>(x);
  return true;
}

// A character constant 'c' (with the string escapes).
static bool char_constant(const char** p, int64_t* v) {
  byte_buf b;
  bool ok = parse_string(p, &b);
  if (ok && b.n != 1) {
    asm_error(MSG_CHAR_CONST_LONG);
    ok = false;
  }
  if (ok) *v = b.data[0];
  buf_free(&b);
  return ok;
}

// number = "0x" hex | digit {alnum} ["h" | "b" | "o" | "q" | "d"] | "'" char "'"
bool parse_number(const char** pp, int64_t* v) {
  const char* p = *pp;
  if (*p == '\'') return char_constant(pp, v);
  const char* end = p;
  while (is_ident_char(static_cast<unsigned char>(*end)) && *end != '$' && *end != '?' && *end != '@') end++;
  *pp = end;
  bool ok;
  char last = end[-1];
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    ok = digits_value(p + 2, end, 16, v);
  else if (last == 'h' || last == 'H')
    ok = digits_value(p, end - 1, 16, v);
  else if (digits_value(p, end, 10, v))
    ok = true;
  else if (last == 'b' || last == 'B')
    ok = digits_value(p, end - 1, 2, v);
  else if (last == 'o' || last == 'O' || last == 'q' || last == 'Q')
    ok = digits_value(p, end - 1, 8, v);
  else if (last == 'd' || last == 'D')
    ok = digits_value(p, end - 1, 10, v);
  else
    ok = false;
  if (!ok) asm_error(MSG_DIGIT_RANGE);
  return ok;
}

// One escape after a backslash at p; returns the byte and advances p.
static uint8_t escape(const char** pp) {
  const char* p = *pp;
  char c = *p++;
  uint8_t r;
  switch (c) {
    case 'n': r = '\n'; break;
    case 't': r = '\t'; break;
    case 'r': r = '\r'; break;
    case '0': r = 0; break;
    case 'x': {
      int n = 0, d;
      r = 0;
      while (n < 2 && (d = digit_value(*p)) < 16) r = static_cast<uint8_t>(r * 16 + d), p++, n++;
      break;
    }
    case '\0': p--; r = '\\'; break;
    default: r = static_cast<uint8_t>(c); break;
  }
  *pp = p;
  return r;
}

bool parse_string(const char** pp, byte_buf* out) {
  const char* p = *pp;
  char quote = *p++;
  while (*p != quote) {
    if (*p == '\0') {
      asm_error(MSG_UNTERMINATED_STRING);
      *pp = p;
      return false;
    }
    if (*p == '\\') {
      p++;
      buf_put(out, escape(&p));
    } else {
      buf_put(out, static_cast<uint8_t>(*p++));
    }
  }
  *pp = p + 1;
  return true;
}
