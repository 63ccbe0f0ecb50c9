// The lexer: preprocessed C text to tokens. It reads a line at a time,
// follows the line markers the preprocessor leaves (file and line for messages
// and position records), copies #asm blocks into the intermediate code, hands
// #pragma lines and _Pragma strings to the pragma handler, records source
// lines for the echo (-S) and the listing (-L), and writes a cross-reference
// line for every identifier it reads.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

token_value g_tok;
int g_tok_type = 0;
int g_line = 0;
const char* g_file = "";
int g_lookup_mode = L_ORDINARY;
bool g_in_attribute = false;
uint32_t g_string_quals = 0;

int attr_index(const char* word);
symbol* sym_find_or_enter(const char* name, int mode, bool xref);

namespace {

FILE* in = nullptr;
const char* input_name = "";  // the input as named on the command line
std::vector<char*> file_names;  // of line markers, for the whole run (lex_reset frees them)
char* buf = nullptr;          // the current line, always ending in '\n' (or empty at EOF)
size_t cap = 0;
size_t len = 0;               // bytes in buf
size_t pos = 0;               // read position
bool at_eof = false;
bool in_asm = false;          // copying an #asm block
bool bad_char_reported = false;   // message 228 for character 127, once per line
const char* line_start_ptr = nullptr;
const char* position_ptr = nullptr;

// Echo list (-S).
struct echo_line { char* text; const char* base; int line; };
echo_line* echoes = nullptr;
int n_echoes = 0, cap_echoes = 0;

// Pushed-back token.
int back_token = 0;
token_value back_value;
int back_type = 0;
char* back_name = nullptr;

char* ident = nullptr;       // the last identifier (significant characters only)

// Character classes for the codes 0-127.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_upper(int c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_ident(int c) { return is_digit(c) || is_upper(c) || is_lower(c); }
bool is_hex_letter(int c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(int c) { return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

const char* base_name(const char* path) {
  const char* b = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}

void record_echo() {
  if (!g_opt.echo || in_asm || len == 0) return;
  const char* p = buf;
  while (p < buf + len && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\f')) p++;
  if (p == buf + len || *p == '\n' || *p == '#') return;
  if (n_echoes == cap_echoes) {
    cap_echoes = cap_echoes ? cap_echoes * 2 : 16;
    echoes = static_cast<echo_line*>(xrealloc(echoes, sizeof(echo_line) * cap_echoes));
  }
  echoes[n_echoes++] = {xstrndup(buf, len), base_name(g_file), g_line};
}

// Reads the next line into buf; false at the end of input.
bool read_line() {
  record_echo();
  len = pos = 0;
  bad_char_reported = false;
  int c = EOF;
  while ((c = getc(in)) != EOF) {
    if (len + 2 >= cap) {
      cap = cap ? cap * 2 : 10240;
      buf = static_cast<char*>(xrealloc(buf, cap));
    }
    if (c == '\n') break;
    buf[len++] = (char)c;
  }
  if (c == EOF && len == 0) {
    at_eof = true;
    return false;
  }
  if (len && buf[len - 1] == '\r') len--;
  buf[len++] = '\n';
  buf[len] = 0;
  g_line++;
  if (g_opt.listing) {
    if (g_opt.error_format >= 1) fprintf(stderr, "%s%d:%.*s", g_opt.error_format > 1 ? "L" : "", g_line, (int)len, buf);
    else fprintf(stderr, "%6d:\t%.*s", g_line, (int)len, buf);
  }
  return true;
}

// Next character; '\n' ends every line; -1 at the end of input.
int ch() {
  if (pos >= len && (at_eof || !read_line())) return -1;
  return (unsigned char)buf[pos++];
}

void unch(int c) {
  if (c != -1 && pos > 0) pos--;
}

int peekc() {
  int c = ch();
  unch(c);
  return c;
}

// Skips to the end of the current line.
void skip_line() { pos = len; }

// ---- numbers ---------------------------------------------------------------------

int digit_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The type of an integer constant from its value, radix and suffixes.
int integer_type(uint32_t v, bool decimal, bool u, int l) {
  uint32_t int_max = (uint32_t)type_max_of_kind(B_INT), long_max = (uint32_t)type_max_of_kind(B_LONG);
  if (u && l) return l == 2 ? B_LLONG + 1 : B_LONG + 1;
  if (u) return (v >> 1) > int_max ? B_LONG + 1 : B_INT + 1;
  if (l) return l == 2 ? B_LLONG : (v > long_max ? B_LONG + 1 : B_LONG);
  if (v <= int_max) return B_INT;
  if (!decimal && (v >> 1) <= int_max) return B_INT + 1;
  return v > long_max ? B_LONG + 1 : B_LONG;
}

// A floating constant whose integer part stands in buf from start to pos.
int float_constant(size_t start) {
  size_t n = pos - start;
  size_t cap_t = n + 64, k = n;
  char* text = static_cast<char*>(xalloc(cap_t));
  memcpy(text, buf + start, n);
  auto put = [&](int c) {
    if (k + 2 >= cap_t) { cap_t *= 2; text = static_cast<char*>(xrealloc(text, cap_t)); }
    text[k++] = (char)c;
  };
  if (k == 0) put('0');
  int c = ch();
  if (c == '.') {
    put(c);
    while (is_digit(c = ch())) put(c);
  }
  if (c == 'e' || c == 'E') {
    put(c);
    c = ch();
    if (c == '+' || c == '-') { put(c); c = ch(); }
    if (!is_digit(c)) msg_report(MSG_EXPONENT_EXPECTED);
    while (is_digit(c)) { put(c); c = ch(); }
  }
  g_tok_type = B_DOUBLE;
  if (c == 'f' || c == 'F') g_tok_type = B_FLOAT;
  else if (c != 'l' && c != 'L') unch(c);
  text[k] = 0;
  g_tok.str.bytes = text;
  g_tok.str.length = (int32_t)k;
  return T_FCONST;
}

// Digits of a radix; returns the value in 32 bits. A value that does not
// fit is reported once and keeps its low 32 bits.
uint32_t radix_digits(int radix, int* count) {
  uint32_t v = 0;
  bool stopped = false, overflow = false;
  *count = 0;
  for (int c = ch();; c = ch()) {
    bool take = radix == 16 ? (is_digit(c) || is_hex_letter(c)) : is_digit(c);
    if (!take) { unch(c); break; }
    (*count)++;
    int d = digit_value(c);
    if (stopped) continue;
    if (d >= radix) { msg_report(MSG_DIGIT_RANGE); stopped = true; continue; }
    uint64_t next = (uint64_t)v * (uint32_t)radix + (uint32_t)d;
    if (next > 0xFFFFFFFFu && !overflow) {
      msg_report(MSG_CONST_OVERFLOW);
      overflow = true;
    }
    v = (uint32_t)next;
  }
  return v;
}

int number(int first) {
  int n = 0;
  int c = first;
  size_t start = pos - 1;
  while (is_digit(c)) {
    n++;
    c = ch();
  }
  if (c == '.' || c == 'e' || c == 'E' || c == 'f' || c == 'F') {
    unch(c);
    return float_constant(start);
  }
  int radix = 10, count = 0;
  uint32_t v = 0;
  bool zero = n == 1 && buf[start] == '0';
  if (zero && (c == 'x' || c == 'X')) {
    radix = 16;
    v = radix_digits(16, &count);
    if (!count) msg_report(MSG_HEX_DIGIT_EXPECTED);
  } else if (zero && (c == 'b' || c == 'B')) {
    radix = 2;
    v = radix_digits(2, &count);
    if (!count) msg_report(MSG_BIN_DIGIT_EXPECTED);
  } else {
    unch(c);
    radix = buf[start] == '0' ? 8 : 10;
    pos = start;   // convert the digits again in their radix
    v = radix_digits(radix, &count);
  }
  bool u = false;
  int l = 0;
  for (c = ch();; c = ch()) {
    if ((c == 'u' || c == 'U') && !u) { u = true; continue; }
    if ((c == 'l' || c == 'L') && !l) {
      l = 1;
      int d = peekc();
      if (d == c) {
        ch();
        l = g_opt.long_long ? 2 : 1;
        if (l == 1) msg_report_once(MSG_LONG_LONG_NARROWED);   // 1LL is a 32-bit long here
      }
      continue;
    }
    unch(c);
    break;
  }
  g_tok.u = v;
  g_tok_type = integer_type(v, radix == 10, u, l);
  return T_ICONST;
}

// ---- characters and strings --------------------------------------------------------

// One escape after the backslash; its value is kept within mask (a byte, or
// a wchar_t unit in a wide character constant).
int escape(int mask = 0xFF) {
  int c = ch();
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
      int v = 0;
      for (c = ch(); is_digit(c) || is_hex_letter(c); c = ch()) v = (v * 16 + digit_value(c)) & mask;
      unch(c);
      return v;
    }
    default:
      if (c >= '0' && c <= '7') {
        int v = c - '0';
        for (int i = 0; i < 2 && (c = ch()) >= '0' && c <= '7'; i++) v = v * 8 + c - '0';
        if (!(c >= '0' && c <= '7')) unch(c);
        return v & mask;
      }
      return c;
  }
}

int char_constant(bool wide = false) {
  int c = ch();
  int v = 0;
  if (c == '\'') {
    msg_report(MSG_EMPTY_CHAR);
  } else if (c == '\n' || c == -1) {
    msg_report(MSG_CLOSING_QUOTE);
    unch(c);
  } else {
    v = c == '\\' ? escape(wide ? 0xFFFF : 0xFF) : c & 0xFF;
    c = ch();
    if (c != '\'') {
      if (c == '\n' || c == -1) {
        msg_report(MSG_CLOSING_QUOTE);
        unch(c);
      } else {
        msg_report(MSG_CHAR_TOO_LONG);
        while (c != '\'' && c != '\n' && c != ';' && c != -1) c = ch();
        if (c != '\'') unch(c);
      }
    }
  }
  if (wide) {
    g_tok.i = v;
    g_tok_type = B_INT + 1;
  } else if (g_opt.unsigned_char) {
    g_tok.i = v & 0xFF;
    g_tok_type = B_INT + 1;
  } else {
    g_tok.i = (int8_t)(v & 0xFF);
    g_tok_type = B_INT;
  }
  return T_ICONST;
}

// L'c': a wide character constant, of wchar_t (unsigned short, the size of
// an int here, so unsigned int); the character set is bytes, so a written
// character's value is its byte, never sign-extended, while an escape keeps
// its whole value up to 16 bits (L'\400' is 256, as the preprocessor's #if
// gives it).
int wide_char_constant() { return char_constant(true); }

// The bytes of a literal: kept up to what an object can hold (and one more,
// to know it is too long), counted all the same, so a literal of any length
// costs bounded memory.
struct byte_buffer {
  char* data = nullptr;
  int32_t n = 0, cap = 0;
  int64_t total = 0;   // bytes read, kept or not
  void put(int c) {
    total++;
    if (n > MAX_OBJECT_BYTES) return;
    if (n + 1 >= cap) {
      cap = cap ? cap * 2 : 64;
      data = static_cast<char*>(xrealloc(data, (size_t)cap));
    }
    data[n++] = (char)c;
  }
};

bool line_marker();

// The bytes of one quoted part, after its opening quote.
void string_part(byte_buffer* b) {
  for (;;) {
    int c = ch();
    if (c == '"') return;
    if (c == '\n' || c == -1) {
      msg_report(MSG_CLOSING_QUOTE);
      unch(c);
      return;
    }
    if (c == '\\') {
      int d = peekc();
      if (d == '\n') { ch(); continue; }   // continued on the next line
      b->put(escape());
      continue;
    }
    if (g_jis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF))) {
      b->put(c);
      int d = ch();
      if (d == '\n' || d == -1) { unch(d); continue; }
      b->put(d);
      continue;
    }
    if (c == 127 && !g_jis && !bad_char_reported) {
      bad_char_reported = true;
      msg_report(MSG_ILLEGAL_CHAR, 127u);
    }
    b->put(c);
  }
}

// After a closing quote: white space, line ends and line markers are skipped;
// true when another literal follows (its quote consumed; *wide set when it
// is a wide one, L"...").
bool next_string_part(bool* crossed, bool* wide) {
  for (;;) {
    int c = ch();
    if (c == '\n') { *crossed = true; continue; }
    if (is_space(c)) continue;
    if (c == '"') return true;
    if (c == 'L' && peekc() == '"') {
      ch();
      *wide = true;
      return true;
    }
    if (c == '#') {
      size_t save = pos;
      if (line_marker()) { *crossed = true; continue; }
      pos = save;
    }
    unch(c);
    return false;
  }
}

void widen_string();

// The literal being read, held here so that a fatal message inside it
// leaves nothing unreachable (freed by the next literal or lex_reset).
byte_buffer literal_bytes;

// A string literal and the literals joined to it; wide when any of them is.
int string_literal(bool wide) {
  byte_buffer& b = literal_bytes;
  free(b.data);
  b = byte_buffer{};
  bool crossed = false, warned = false;
  for (;;) {
    string_part(&b);
    bool was_crossed = crossed;
    if (!next_string_part(&crossed, &wide)) break;
    if (crossed && !was_crossed && !warned) { msg_report(MSG_STRING_ACROSS_LINES); warned = true; }
    crossed = false;
  }
  b.put(0);
  int64_t bytes = wide ? 2 * b.total : b.total;
  if (bytes > MAX_OBJECT_BYTES) {   // reported; an empty literal goes on
    msg_report(MSG_STRING_TOO_LONG, (unsigned long)bytes, (unsigned long)MAX_OBJECT_BYTES);
    b.n = 0;
    b.put(0);
  }
  g_tok.str.bytes = b.data;
  g_tok.str.length = b.n;
  b = byte_buffer{};   // the token owns the bytes now
  g_tok_type = B_CHAR;
  if (wide) widen_string();
  return T_STRING;
}

// L"...": the characters as wchar_t units (unsigned short, low byte first),
// each the character's byte, with a zero unit at the end; the token's kind
// is the element type.
void widen_string() {
  int32_t n = g_tok.str.length;
  char* wide = static_cast<char*>(xalloc((size_t)n * 2));
  for (int32_t i = 0; i < n; i++) wide[2 * i] = g_tok.str.bytes[i];
  free(g_tok.str.bytes);
  g_tok.str.bytes = wide;
  g_tok.str.length = 2 * n;
  g_tok_type = B_SHORT + 1;
}

// ---- directives ---------------------------------------------------------------------

// A line marker after '#': a line number and an optional quoted file name.
bool line_marker() {
  size_t save = pos;
  int c;
  while ((c = ch()) == ' ' || c == '\t') {}
  if (!is_digit(c)) { pos = save; return false; }
  int32_t n = 0;
  for (; is_digit(c); c = ch())
    if (n < 100000000) n = n * 10 + (c - '0');
  while (c == ' ' || c == '\t') c = ch();
  if (c == '"') {
    size_t from = pos;
    while ((c = ch()) != '"' && c != '\n' && c != -1) {}
    size_t to = c == '"' ? pos - 1 : pos;
    char* name = to > from ? xstrndup(buf + from, to - from) : xstrdup(input_name);
    if (strcmp(name, g_file) == 0) free(name);
    else g_file = name, file_names.push_back(name);   // kept for the whole run: symbols and positions refer to it
    xref_line("~%s\n", g_file);
  }
  skip_line();
  g_line = n - 1;
  return true;
}

void asm_block() {
  skip_line();
  in_asm = true;
  for (;;) {
    if (!read_line()) {
      in_asm = false;
      msg_report(MSG_EOF_IN_ASM);   // fatal
      return;
    }
    const char* p = buf;
    while (*p == ' ' || *p == '\t') p++;
    if (strncmp(p, "#endasm", 7) == 0) break;
    ic_asm_line(buf, (int)len - 1);
  }
  skip_line();
  in_asm = false;
}

void directive() {
  if (line_marker()) return;
  int c;
  while ((c = ch()) == ' ' || c == '\t') {}
  size_t from = pos - 1;
  while (is_ident(c)) c = ch();
  unch(c);
  size_t n = pos - from;
  if (n == 3 && strncmp(buf + from, "asm", 3) == 0) {
    asm_block();
  } else if (n == 6 && strncmp(buf + from, "pragma", 6) == 0) {
    char* text = xstrndup(buf + pos, len - pos - 1);
    skip_line();
    pragma_line(text);
    free(text);
  } else {
    msg_report(MSG_BAD_DIRECTIVE);
    skip_line();
  }
}

// _Pragma ( "string" )
void pragma_operator() {
  if (!lex_next_is(T_LPAREN)) { msg_report(MSG_PAREN_EXPECTED); return; }
  int t = lex_next();
  if (t != T_STRING) {
    msg_report(MSG_STRING_EXPECTED);
    while (t != T_RPAREN && t != T_SEMI && t != T_EOF) t = lex_next();
    if (t != T_RPAREN) lex_push_back(t);
    return;
  }
  char* text = lex_take_text();
  if (!lex_next_is(T_RPAREN)) msg_report(MSG_RPAREN_EXPECTED);
  pragma_line(text);
  free(text);
}

// ---- words ------------------------------------------------------------------------

struct keyword_row { const char* text; int token; int code; };
constexpr keyword_row keywords[] = {
    {"asm", T_ASM, 0}, {"auto", T_SCLASS, K_AUTO}, {"bit", T_TYPE, K_BIT}, {"break", T_BREAK, 0},
    {"case", T_CASE, 0}, {"char", T_TYPE, K_CHAR}, {"continue", T_CONTINUE, 0}, {"default", T_DEFAULT, 0},
    {"do", T_DO, 0}, {"double", T_TYPE, K_DOUBLE}, {"else", T_ELSE, 0}, {"enum", T_TYPE, K_ENUM},
    {"extern", T_SCLASS, K_EXTERN}, {"float", T_TYPE, K_FLOAT}, {"for", T_FOR, 0}, {"goto", T_GOTO, 0},
    {"if", T_IF, 0}, {"int", T_TYPE, K_INT}, {"long", T_TYPE, K_LONG}, {"register", T_SCLASS, K_REGISTER},
    {"return", T_RETURN, 0}, {"sbit", T_SBIT, 0}, {"sfr", T_SFR, 0}, {"sfr16", T_SFR16, 0},
    {"short", T_TYPE, K_SHORT}, {"signed", T_TYPE, K_SIGNED}, {"sizeof", T_SIZEOF, 0},
    {"static", T_SCLASS, K_STATIC}, {"struct", T_TYPE, K_STRUCT}, {"switch", T_SWITCH, 0},
    {"typedef", T_SCLASS, K_TYPEDEF}, {"union", T_TYPE, K_UNION}, {"unsigned", T_TYPE, K_UNSIGNED},
    {"void", T_TYPE, K_VOID}, {"while", T_WHILE, 0},
};

int keyword_token(const char* w) {
  for (const keyword_row& k : keywords) {
    if (strcmp(k.text, w) != 0) continue;
    if (k.code == K_BIT && !g_opt.bit_keyword) return 0;
    if ((k.token == T_SBIT || k.token == T_SFR || k.token == T_SFR16) && !g_qual_bit[RQ_SFR]) return 0;
    g_tok.i = k.code;
    return k.token;
  }
  return 0;
}

int underscore_word(const char* w) {
  if (strcmp(w, "_Pragma") == 0) {
    pragma_operator();
    return 0;
  }
  if (strcmp(w, "_at_") == 0) return T_AT;
  if (g_opt.builtins) {
    if (strcmp(w, "__builtin_ittype") == 0) return T_ITTYPE;
    if (strcmp(w, "__builtin_unique_id") == 0) return T_UNIQUE_ID;
    if (strcmp(w, "__builtin_enum_label") == 0) return T_ENUM_LABEL;
  }
  if (strcmp(w, "__attribute__") == 0) {
    g_tok.u = attr_parse_list();
    return T_ATTRIBUTE;
  }
  return -1;
}

// A word: keyword, qualifier, attribute or identifier; 0 when it was consumed
// as a _Pragma.
int word(int first) {
  int n = 0, c = first;
  for (; is_ident(c); c = ch())
    if (n < g_opt.ident_length) ident[n++] = (char)c;
  unch(c);
  ident[n] = 0;
  if (n >= 2 && is_lower((unsigned char)ident[0]) && is_lower((unsigned char)ident[1])) {
    int t = keyword_token(ident);
    if (t) return t;
  }
  if (ident[0] == '_') {
    int t = underscore_word(ident);
    if (t >= 0) return t;
  }
  if (g_in_attribute) {
    int a = attr_index(ident);
    if (a >= 0) { g_tok.i = a; return T_ATTRIBUTE; }
  }
  uint32_t q = qual_lookup(ident);
  if (q) { g_tok.u = q; return T_QUAL; }
  g_tok.sym = sym_find_or_enter(ident, g_lookup_mode, true);
  return T_IDENT;
}

// ---- punctuation ---------------------------------------------------------------------

// A following '=' after optional blanks (not line ends).
bool equals_follows() {
  size_t save = pos;
  int c;
  while ((c = ch()) == ' ' || c == '\t') {}
  if (c == '=') return true;
  pos = save;
  return false;
}

int with_assign(int plain, int assign) { return equals_follows() ? assign : plain; }

int punctuation(int c) {
  switch (c) {
    case ';': return T_SEMI;
    case '{': return T_LBRACE;
    case '}': return T_RBRACE;
    case '(': return T_LPAREN;
    case ')': return T_RPAREN;
    case '[': return T_LBRACK;
    case ']': return T_RBRACK;
    case ',': return T_COMMA;
    case '?': return T_QUEST;
    case ':': return T_COLON;
    case '~': return T_TILDE;
    case '@': return T_AT;
    case '!': if (peekc() == '=') { ch(); return T_NE; } return T_NOT;
    case '=': if (peekc() == '=') { ch(); return T_EQ; } return T_ASSIGN;
    case '*': return with_assign(T_STAR, T_MUL_ASSIGN);
    case '/': return with_assign(T_DIV, T_DIV_ASSIGN);
    case '%': return with_assign(T_MOD, T_MOD_ASSIGN);
    case '^': return with_assign(T_XOR, T_XOR_ASSIGN);
    case '&': if (peekc() == '&') { ch(); return T_ANDAND; } return with_assign(T_AMP, T_AND_ASSIGN);
    case '|': if (peekc() == '|') { ch(); return T_OROR; } return with_assign(T_OR, T_OR_ASSIGN);
    case '+': if (peekc() == '+') { ch(); return T_INC; } return with_assign(T_PLUS, T_ADD_ASSIGN);
    case '-':
      if (peekc() == '-') { ch(); return T_DEC; }
      if (peekc() == '>') { ch(); return T_ARROW; }
      return with_assign(T_MINUS, T_SUB_ASSIGN);
    case '<':
      if (peekc() == '<') { ch(); return with_assign(T_SHL, T_SHL_ASSIGN); }
      if (peekc() == '=') { ch(); return T_LE; }
      return T_LT;
    case '>':
      if (peekc() == '>') { ch(); return with_assign(T_SHR, T_SHR_ASSIGN); }
      if (peekc() == '=') { ch(); return T_GE; }
      return T_GT;
    case '.':
      if (is_digit(peekc())) { unch(c); return float_constant(pos); }
      if (peekc() == '.') {
        ch();
        if (peekc() == '.') ch();
        else msg_report(MSG_DOT_EXPECTED);
        return T_ELLIPSIS;
      }
      return T_DOT;
    default:
      msg_report(MSG_ILLEGAL_CHAR, (unsigned)c);
      return 0;
  }
}

int read_token() {
  for (;;) {
    int c = ch();
    while (c != -1 && c < 128 && is_space(c)) c = ch();
    if (c == -1) return T_EOF;
    if (is_digit(c)) return number(c);
    if (c == 'L' && peekc() == '\'') {
      ch();
      return wide_char_constant();
    }
    if (c == 'L' && peekc() == '"') {
      ch();
      return string_literal(true);
    }
    if (c < 128 && (is_upper(c) || is_lower(c))) {
      int t = word(c);
      if (t) return t;
      continue;
    }
    if (c == '#') { directive(); continue; }
    if (c == '\'') return char_constant();
    if (c == '"') return string_literal(false);
    int t = punctuation(c);
    if (t) return t;
  }
}

}  // namespace

void lex_init(FILE* input, const char* name) {
  in = input;
  input_name = name;
  g_file = name;
  free(ident);                    // a second run in one process (the fuzz target) reuses nothing
  free(buf);
  ident = static_cast<char*>(xalloc((size_t)g_opt.ident_length + 1));
  cap = 10240;
  buf = static_cast<char*>(xalloc(cap));
}

bool lex_at_eof() { return at_eof; }

// The text of the string or float token lex_next gave last: the lexer frees
// it when the next token is read, unless a reader took it (lex_take_text)
// or pushed the token back. No path that reads a token and drops it can
// lose the text.
char* current_text = nullptr;

char* lex_take_text() {
  char* t = current_text;
  current_text = nullptr;
  return t;
}

void lex_reset() {
  if (back_token == T_STRING || back_token == T_FCONST) free(back_value.str.bytes);   // pushed back when a fatal message came
  free(literal_bytes.data);
  literal_bytes = byte_buffer{};
  free(current_text);
  current_text = nullptr;
  for (char* name : file_names) free(name);
  file_names.clear();
  len = pos = 0;
  at_eof = in_asm = false;
  for (int i = 0; i < n_echoes; i++) free(echoes[i].text);
  n_echoes = 0;
  back_token = 0;
  free(back_name);
  back_name = nullptr;
  g_line = 0;
  g_lookup_mode = L_ORDINARY;
  g_in_attribute = false;
  g_string_quals = 0;
}

bool lex_word_follows() {
  if (back_token) return false;
  size_t p = pos;
  while (p < len && (buf[p] == ' ' || buf[p] == '\t')) p++;
  return p < len && (unsigned char)buf[p] < 128 && (is_upper(buf[p]) || is_lower(buf[p]));
}

bool lex_colon_follows() {
  if (back_token) return back_token == T_COLON;
  size_t p = pos;
  while (p < len && (buf[p] == ' ' || buf[p] == '\t')) p++;
  return p < len && buf[p] == ':';
}

int lex_next() {
  free(current_text);
  current_text = nullptr;
  int t;
  if (back_token) {
    t = back_token;
    back_token = 0;
    g_tok = back_value;
    g_tok_type = back_type;
    if (t == T_IDENT && back_name) {
      g_tok.sym = sym_find_or_enter(back_name, g_lookup_mode, false);
      free(back_name);
      back_name = nullptr;
    }
  } else {
    t = read_token();
  }
  if (t == T_STRING || t == T_FCONST) current_text = g_tok.str.bytes;
  return t;
}

void lex_push_back(int t) {
  // A token pushed back and not read again is dropped by a push-back of
  // another token: its text goes with it.
  bool dropped_text = (back_token == T_STRING || back_token == T_FCONST) &&
                      !((t == T_STRING || t == T_FCONST) && back_value.str.bytes == g_tok.str.bytes);
  if (dropped_text) free(back_value.str.bytes);
  if ((t == T_STRING || t == T_FCONST) && g_tok.str.bytes == current_text) current_text = nullptr;   // the back slot has it
  back_token = t;
  back_value = g_tok;
  back_type = g_tok_type;
  free(back_name);
  back_name = t == T_IDENT && g_tok.sym && g_tok.sym->name ? xstrdup(g_tok.sym->name) : nullptr;
}

bool lex_next_is(int want) {
  int t = lex_next();
  return t == want;   // any other token is dropped, its text with it
}

int lex_peek() {
  token_value save = g_tok;
  int save_type = g_tok_type;
  char* save_text = lex_take_text();   // the current token's text stays its reader's
  int t = lex_next();
  lex_push_back(t);
  g_tok = save;
  g_tok_type = save_type;
  current_text = save_text;
  return t;
}

bool lex_expect(int t, const char* text) {
  int got = lex_next();
  if (got == t) return true;
  msg_report(MSG_EXPECTED, text);
  lex_push_back(got);
  lex_skip();
  return false;
}

void lex_skip_statement() {
  int t;
  while ((t = lex_next()) != T_SEMI && t != T_EOF) continue;
  lex_push_back(T_SEMI);
}

void lex_skip() {
  int t;
  while ((t = lex_next()) > T_LBRACE || t < T_EOF) continue;
  lex_push_back(t);
  if (t == T_EOF) msg_report(MSG_UNEXPECTED_EOF);
}

// Writes the recorded source lines up to the current line (-S).
void lex_flush_echo() {
  int kept = 0;
  for (int i = 0; i < n_echoes; i++) {
    if (echoes[i].line <= g_line) {
      ic_echo(echoes[i].base, echoes[i].line, echoes[i].text);
      free(echoes[i].text);
    } else {
      echoes[kept++] = echoes[i];
    }
  }
  n_echoes = kept;
}

// Before each message: where it points.
void lex_hook(int) {
  line_start_ptr = buf;
  position_ptr = buf && pos <= len ? buf + pos : nullptr;
  msg_set_position(g_file, &g_line, &line_start_ptr, &position_ptr);
}

// The echo of the current line before a caret line.
void lex_echo_line() {
  if (buf && len) fprintf(stderr, "%.*s", (int)len, buf);
}

const char* token_text(int t) {
  static const char* const texts[] = {"_Pragma", "asm", "auto", "break", "case", "char", "continue",
      "default", "do", "double", "else", "enum", "extern", "float", "for", "goto", "if", "int", "long",
      "register", "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef",
      "union", "unsigned", "void", "while"};
  if (t >= 19 && t <= 50) return texts[t - 19];
  return op_text(t);
}
