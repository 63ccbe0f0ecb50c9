// The tokenizer: identifiers, numbers, string and character literals,
// punctuators and runs of white space, read from the characters of in_gc.
// Marker codes are taken care of here: the do-not-expand mark is stripped
// from identifiers (and remembered), separators are skipped, and a token
// followed by the paste marker is joined with the next token, the result
// being pushed back and read again. Macro expansion sits on top (tok_expanded).
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "premac.h"
#include "xalloc.h"

// ---- growable text ---------------------------------------------------------------

void buf_grow(pp_buf* b, uint32_t n) {
  if (b->len + n < b->cap) return;
  uint32_t cap = b->cap ? b->cap : 64;
  while (b->len + n >= cap) cap *= 2;
  b->cap = cap;
  b->s = static_cast<pp_char*>(xrealloc(b->s, b->cap * sizeof(pp_char)));
}

void buf_put_str(pp_buf* b, const char* s) {
  while (*s) buf_put(b, (unsigned char)*s++);
}

namespace {
pp_buf text;   // the current token's characters
}  // namespace

// Multi-character punctuators, longest first.
static const char* const PUNCTUATORS[] = {"<<=", ">>=", "...", "->", "++", "--", "<<", ">>",
                                          "<=", ">=", "==", "!=", "&&", "||", "*=", "/=",
                                          "%=", "+=", "-=", "&=", "^=", "|=", "##"};

// ---- literals --------------------------------------------------------------------------

// The rest of a literal after its opening quote: escapes are copied as they
// stand (a backslash and the next character), continued lines are joined;
// an unescaped newline ends an unterminated literal and stays to be read.
bool tok_read_literal(int quote, pp_buf* b) {
  buf_put(b, quote);
  for (;;) {
    int c = in_rd_spliced();
    if (c == quote) {
      buf_put(b, c);
      return true;
    }
    if (c == '\n' || c < 0 || c == PP_SEP) {
      in_unget(c);
      return false;
    }
    buf_put(b, c);
    if (c == '\\') {
      int d = in_rd_spliced();
      if (d < 0 || d == PP_SEP) {
        in_unget(d);
        return false;
      }
      buf_put(b, d);
    }
  }
}

// ---- single tokens -----------------------------------------------------------------

// A '/' ends a word or a number without being read: a comment after it is
// read with the next token, so that -C writes it after the word ("a/* c */b"
// stays in that order).
static bool slash_follows() { return in_peek_raw() == '/'; }

// Character classes of the fast runs below, for every 16-bit character
// (only plain 8-bit characters have any), and the kind of token each
// character below 128 begins on the fast path.
enum : uint8_t { CC_WORD = 1, CC_NUMBER = 2, CC_BLANK = 4, CC_PUNCT = 8, CC_SINGLE = 16 };
enum : uint8_t { FS_NONE, FS_DIGIT, FS_PUNCT, FS_WORD, FS_BLANK, FS_SINGLE };
static const struct char_classes {
  uint8_t c[65536] = {};
  uint8_t start[128] = {};
  constexpr char_classes() {
    for (int i = 0; i < 256; i++) {
      bool word = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9') || i == '_';
      c[i] = (word ? CC_WORD | CC_NUMBER : 0) | (i == '.' ? CC_NUMBER : 0) |
             (i == ' ' || i == '\t' || i == '\f' || i == '\v' || i == '\r' ? CC_BLANK : 0);
    }
    for (const char* p = "<>.-+&|=!*/%^#"; *p; p++) c[(unsigned char)*p] |= CC_PUNCT;   // first characters of PUNCTUATORS
    for (const char* p = "()[]{},;?:~@$`"; *p; p++) c[(unsigned char)*p] |= CC_SINGLE;   // punctuators of one character only
    for (int i = 0; i < 128; i++)   // in the order fast_token tests them
      start[i] = pp_is_digit(i) ? FS_DIGIT : c[i] & CC_PUNCT ? FS_PUNCT : c[i] & CC_WORD ? FS_WORD
               : c[i] & CC_BLANK ? FS_BLANK : c[i] & CC_SINGLE ? FS_SINGLE : FS_NONE;
  }
} CLASSES;

// Takes the run of characters of class `cls` that follows in the innermost
// stream, as in_gc would give them one by one (none of them can begin a
// comment, a continued line or a newline), into `into` when given. Returns
// the number taken.
static uint32_t take_run(uint8_t cls, pp_buf* into) {
  pp_stream* s = pp_in.top;
  if (!s || pp_in.pending_blank) return 0;
  uint32_t p = s->pos;
  while (p < s->len && (CLASSES.c[s->buf[p]] & cls)) p++;
  uint32_t n = p - s->pos;
  if (n) {
    if (into) buf_put_n(into, s->buf + s->pos, n);
    s->pos = p;
    pp_in.gc_synth = false;
  }
  return n;
}

static void read_identifier(pp_token* t, int c) {
  bool lead = true;
  for (;;) {
    if (c == PP_NOEXPAND) {
      if (lead) t->no_expand = true;
    } else {
      lead = false;
      buf_put(&text, c);
    }
    if (take_run(CC_WORD, &text)) lead = false;
    if (slash_follows()) break;
    c = in_gc();
    if (!pp_is_ident_char(c)) {
      in_ungc(c);
      break;
    }
  }
  t->kind = text.len && pp_is_digit(text.s[0]) ? TK_NUMBER : TK_IDENT;
}

static bool number_char(int c, int prev) {
  if (pp_is_ident_char(c) && c != PP_NOEXPAND) return true;
  if (c == '.') return true;
  return (c == '+' || c == '-') && (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P');
}

static void read_number(pp_token* t, int c) {
  int prev = 0;
  bool at_slash = false;
  while (number_char(c, prev)) {
    buf_put(&text, c);
    if (take_run(CC_NUMBER, &text)) c = text.s[text.len - 1];
    prev = c;
    if ((at_slash = slash_follows())) break;
    c = in_gc();
  }
  if (!at_slash) in_ungc(c);
  t->kind = TK_NUMBER;
}

// The punctuators of each first character, in the order of PUNCTUATORS.
static const struct puncts_by_first {
  const char* by_first[256][4] = {};
  puncts_by_first() {
    for (const char* p : PUNCTUATORS) {
      int k = 0;
      while (by_first[(unsigned char)p[0]][k]) k++;
      by_first[(unsigned char)p[0]][k] = p;
    }
  }
} PUNCTS_BY_FIRST;

static void read_punctuator(pp_token* t, int c) {
  t->kind = TK_PUNCT;
  buf_put(&text, c);
  if (c >= 65536 || !(CLASSES.c[c] & CC_PUNCT)) return;
  for (const char* p : PUNCTS_BY_FIRST.by_first[c]) {
    if (!p) break;
    uint32_t n = 1;
    bool match = true;
    for (; p[n] && match; n++) match = in_peek_raw(n - 1) == p[n];
    if (!match) continue;
    for (uint32_t k = 1; k < n; k++) buf_put(&text, in_rd());
    return;
  }
}

static void read_blanks(pp_token* t) {
  int c;
  do take_run(CC_BLANK, nullptr), c = in_gc();
  while (pp_is_blank(c));
  in_ungc(c);
  t->kind = TK_WS;
  buf_put(&text, ' ');
}

// ---- pasting ------------------------------------------------------------------------------

static bool all_match(const pp_char* s, uint32_t len, bool number) {
  for (uint32_t i = 1; i < len; i++)
    if (!(number ? number_char(s[i], s[i - 1]) : pp_is_ident_char(s[i]) && s[i] != PP_NOEXPAND)) return false;
  return true;
}

bool tok_is_single(const pp_char* s, uint32_t len) {
  if (len == 0) return false;
  if (pp_is_ident_start(s[0]) && s[0] != PP_NOEXPAND) return all_match(s, len, false);
  if (pp_is_digit(s[0]) || (s[0] == '.' && len > 1 && pp_is_digit(s[1]))) return all_match(s, len, true);
  if (len == 1) return true;
  for (const char* p : PUNCTUATORS) {
    if (strlen(p) != len) continue;
    uint32_t k = 0;
    while (k < len && s[k] == (unsigned char)p[k]) k++;
    if (k == len) return true;
  }
  return false;
}

// The current token is followed by the paste marker: join it with the next
// token and push the result back to be read again. An empty argument on the
// right stands as a separator; the do-not-expand mark leads a non-empty one,
// whose first token is joined as written. Any other right operand that names
// a macro is expanded first and joined with the first token of its expansion.
static void paste(const pp_token* left) {
  pp_buf joined;
  buf_put_n(&joined, left->text, left->len);
  for (;;) {
    in_rd();   // the marker
    int c = in_rd();
    bool as_written = false;
    while (c == PP_NOEXPAND) c = in_rd(), as_written = true;
    if (c == PP_SEP && in_peek_raw() == PP_PASTE) continue;   // a ## <empty> ## b
    if (c != PP_SEP) in_unget(c);
    if (c == PP_SEP || c == PP_PASTE || pp_is_blank(c) || c == '\n' || c < 0) break;
    pp_token right;
    as_written ? tok_next(&right) : tok_expanded(&right);
    if (right.kind < TK_IDENT) {   // a macro that expanded to nothing: the left stands alone
      if (right.kind == TK_WS) in_push_text(SK_TEXT, u" ", 1, nullptr);
      else tok_unget_end(&right);
      break;
    }
    uint32_t keep = joined.len;
    buf_put_n(&joined, right.text, right.len);
    if (!tok_is_single(joined.s, joined.len)) {
      msg_report(MSG_BAD_PASTE, right.c);
      joined.len = keep;
    }
    break;
  }
  if (joined.len > PP_PASTE_SIZE) msg_report(MSG_PASTE_OVERFLOW, pp_narrow(joined.s, 40));
  in_push_text(SK_TEXT, joined.s, joined.len, nullptr);
  free(joined.s);
}

// The common case of tok_next, read straight from the innermost stream: a
// name, a run of blanks or a one-character punctuator that lies whole in it,
// followed there by a character that can neither continue the token nor
// begin a comment or a continued line. Anything else is left to the
// character reader (false).
static inline bool runs_on(const pp_stream* s) { return s->kind == SK_TEXT; }

[[gnu::always_inline]] static inline bool fast_token(pp_token* t) {
  pp_stream* s = pp_in.top;
  if (!s || pp_in.pending_blank) return false;
  // The text is followed by a NUL (see in_push_text) and holds none: a NUL
  // read is the end of the text, and it ends every run below.
  const pp_char* b = s->buf;
  uint32_t p = s->pos;
  if (b[p] == PP_SEP) {   // separators inside the text: skipped, remembered (the NUL ends them)
    do p++;
    while (b[p] == PP_SEP);
    s->pos = p;
    pp_in.gc_synth = false;
    t->sep_before = true;
  }
  pp_char c = b[p];   // the NUL at the end begins no token here
  if (c >= 128) return false;
  uint32_t e = p + 1;
  // Reading past the end of an expansion, an argument or a file gives an
  // end marker that is given back as it was; pushed-back text runs on into
  // the stream below it (runs_on).
  pp_tok_kind kind;
  switch (CLASSES.start[c]) {
    case FS_DIGIT:
      while (CLASSES.c[b[e]] & CC_NUMBER) e++;
      if (b[e] == 0 ? runs_on(s) : b[e] == '\\' || number_char(b[e], b[e - 1])) return false;
      kind = TK_NUMBER;
      break;
    case FS_PUNCT:
      if (c == '/' || (c == '.' && pp_is_digit(b[e]))) return false;
      for (const char* q : PUNCTS_BY_FIRST.by_first[c]) {
        if (!q) break;
        uint32_t k = 1;
        while (q[k] && b[p + k] == (unsigned char)q[k]) k++;   // the NUL matches none
        if (!q[k]) {
          e = p + k;
          break;
        }
      }
      kind = TK_PUNCT;
      break;
    case FS_WORD:
      while (CLASSES.c[b[e]] & CC_WORD) e++;
      if (b[e] == 0 ? runs_on(s) : b[e] == '\\' || b[e] == PP_NOEXPAND) return false;
      if (e == p + 1 && c == 'L' && (b[e] == '\'' || b[e] == '"')) return false;   // L'x', L"x"
      kind = TK_IDENT;
      break;
    case FS_BLANK:
      while (CLASSES.c[b[e]] & CC_BLANK) e++;
      if (b[e] == 0 ? runs_on(s) : b[e] == '\\' || b[e] == '/') return false;
      kind = TK_WS;
      break;
    case FS_SINGLE: kind = TK_PUNCT; break;
    default: return false;
  }
  s->pos = e;
  pp_in.gc_synth = false;
  t->no_expand = false;
  t->from = s->kind;
  t->line = in_line();
  t->kind = kind;
  t->text = kind == TK_WS ? u" " : b + p;   // in the stream: see tok_keep_text
  t->len = kind == TK_WS ? 1 : e - p;
  t->c = kind == TK_WS ? ' ' : c;
  return true;
}

// A token read by fast_token points into its stream, which reading on may
// pop and reuse: before a look beyond the token (a macro name looking for
// its '('), its text is copied to the token buffer.
void tok_keep_text(pp_token* t) {
  if (t->text == text.s) return;
  text.len = 0;
  buf_put_n(&text, t->text, t->len);
  t->text = text.s;
}

// tok_next past its fast case: after a token to paste (paste_first), or
// from a character that needs the full reader.
[[gnu::noinline]] static void tok_next_rest(pp_token* t, bool paste_first) {
  if (paste_first) paste(t);
  for (;;) {
    if (fast_token(t)) {
      if (t->kind >= TK_IDENT && in_peek_raw() == PP_PASTE && !pp_in.pending_blank) {
        paste(t);
        continue;
      }
      return;
    }
    if (!text.s) buf_grow(&text, 1);
    text.len = 0;
    text.s[0] = 0;
    t->no_expand = false;
    int c = in_gc();
    pp_stream* s = pp_in.top;
    t->from = s ? s->kind : SK_FILE;
    t->line = in_line();
    t->c = c;
    if (c == PP_SEP) {
      t->sep_before = true;
      continue;
    }
    if (c == PP_PASTE) {   // no left operand: the right one stands alone
      while (in_peek_raw() == PP_NOEXPAND) in_rd();
      continue;
    }
    if (c < 0 || c == '\n') {
      t->kind = c == '\n' ? TK_NL : c == CH_EOF ? TK_EOF : c == CH_FEND ? TK_FEND : TK_AEND;
    } else if (pp_is_blank(c)) {
      read_blanks(t);
    } else if (pp_is_ident_start(c)) {
      read_identifier(t, c);
      if (!text.len) continue;   // a lone do-not-expand mark
      // L'x' and L"x" are wide literals, one token each: a macro or
      // parameter named L is not replaced there.
      if (text.len == 1 && text.s[0] == 'L' && !t->no_expand && (in_peek_raw() == '\'' || in_peek_raw() == '"')) {
        int q = in_gc();
        tok_read_literal(q, &text);
        t->kind = q == '"' ? TK_STRING : TK_CHAR;
      }
    } else if (pp_is_digit(c) || (c == '.' && pp_is_digit(in_peek_raw()))) {
      read_number(t, c);
    } else if (c == '"' || c == '\'') {
      tok_read_literal(c, &text);
      t->kind = c == '"' ? TK_STRING : TK_CHAR;
    } else {
      read_punctuator(t, c);
    }
    t->text = text.s;
    t->len = text.len;
    t->c = text.len ? text.s[0] : c;
    if (t->kind >= TK_IDENT && in_peek_raw() == PP_PASTE && !pp_in.pending_blank) {
      paste(t);
      continue;
    }
    return;
  }
}

// tok_next, inlined where tokens are read most. After fast_token the
// innermost stream is the one it read from and no comment's blank waits.
[[gnu::always_inline]] static inline void next_token(pp_token* t) {
  t->sep_before = false;
  if (!fast_token(t)) return tok_next_rest(t, false);
  if (t->kind >= TK_IDENT && pp_in.top->buf[pp_in.top->pos] == PP_PASTE) tok_next_rest(t, true);
}

void tok_next(pp_token* t) { next_token(t); }

// The token after an expansion counts as coming from another place.
void tok_expanded(pp_token* t) {
  bool expanded = false;
  for (;;) {
    next_token(t);
    if (expanded) t->sep_before = true;
    if (t->kind == TK_IDENT && !t->no_expand && mac_try_expand(t)) {
      expanded = true;
      continue;
    }
    return;
  }
}

void tok_unget_end(const pp_token* t) {
  if (t->kind == TK_NL) in_ungc('\n');
  else if (t->kind == TK_FEND) in_unget(CH_FEND);
}

// Skips the rest of a line, literals and comments included.
void tok_skip_line() {
  pp_buf scratch;
  for (;;) {
    int c = in_gc();
    if (c == '\n') break;
    if (c == CH_EOF || c == CH_FEND) {
      in_unget(c);
      break;
    }
    if (c == '"' || c == '\'') {
      scratch.len = 0;
      tok_read_literal(c, &scratch);
    }
  }
  free(scratch.s);
}

// The two-character punctuators (and comment openers) that two single
// characters would make when written together.
static const struct joining_pairs {
  bool joins[128][128] = {};
  constexpr joining_pairs() {
    const char* pairs[] = {"++", "--", "->", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "*=",
                           "/=", "%=", "+=", "-=", "&=", "^=", "|=", "##", "/*", "//"};
    for (const char* p : pairs) joins[(int)p[0]][(int)p[1]] = true;
  }
} JOINING_PAIRS;

// Two tokens from different places (an expansion and what follows it) must
// not run together when that would read as one token: prev_kind and prev are
// the kind and last character of the first, c the first character of the second.
bool tok_would_join(int prev_kind, int prev, int c) {
  bool word = prev_kind == TK_IDENT || prev_kind == TK_NUMBER;
  if (word && pp_is_ident_char(c)) return true;
  if (prev_kind == TK_NUMBER && (c == '.' || ((c == '+' || c == '-') && (prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P'))))
    return true;
  if (prev == '.' && (pp_is_digit(c) || c == '.')) return true;
  if (prev_kind == TK_IDENT && (c == '"' || c == '\'')) return true;
  if (prev_kind != TK_PUNCT || prev >= 128 || c >= 128 || c < 0) return false;
  return JOINING_PAIRS.joins[prev][c];
}
