// The stack of input streams and the character reader. A file is read whole
// into 16-bit characters (CR LF becomes LF, trigraphs are replaced, a missing
// last newline is added); macro expansions, their arguments and pushed-back
// text are streams of their own. in_rd hands out one character at a time,
// giving one separator at the end of every expansion, so that no token joins
// across it, and stopping at the end of an argument being expanded.
// in_gc adds line splicing and comments on top. The reader also feeds the
// message system with the current file, line and an 8-bit copy of the line.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "premac.h"
#include "xalloc.h"

pp_input pp_in;

// ---- loading a file -------------------------------------------------------------

// ??x trigraphs: the third character and its replacement.
static const char TRIGRAPHS[][2] = {{'!', '|'}, {'\'', '^'}, {'(', '['}, {')', ']'}, {'-', '~'},
                                    {'/', '\\'}, {'<', '{'}, {'=', '#'}, {'>', '}'}};

static int trigraph(unsigned char c) {
  for (const auto& t : TRIGRAPHS)
    if (t[0] == (char)c) return t[1];
  return 0;
}

// A file without CR, "??" and NUL bytes: each byte is one character.
static bool plain_bytes(const unsigned char* b, size_t n) {
  if (memchr(b, '\r', n) || memchr(b, 0, n)) return false;
  const unsigned char* end = b + n;
  for (const unsigned char* q = b; (q = static_cast<const unsigned char*>(memchr(q, '?', end - q))); q++)
    if (q + 1 < end && q[1] == '?') return false;
  return true;
}

// Bytes to characters: CR LF to LF, trigraphs, NUL to a blank, last newline.
static pp_char* decode_file(const unsigned char* b, size_t n, uint32_t* len) {
  pp_char* out = static_cast<pp_char*>(xalloc((n + 2) * sizeof(pp_char)));
  uint32_t k = 0;
  if (plain_bytes(b, n)) {
    for (size_t i = 0; i < n; i++) out[i] = b[i];
    k = (uint32_t)n;
    n = 0;
  }
  for (size_t i = 0; i < n; i++) {
    unsigned char c = b[i];
    if (c == '\r' && i + 1 < n && b[i + 1] == '\n') continue;
    if (c == '?' && i + 2 < n && b[i + 1] == '?' && trigraph(b[i + 2])) {
      out[k++] = (pp_char)trigraph(b[i + 2]);
      i += 2;
      continue;
    }
    out[k++] = c ? c : ' ';
  }
  if (k > 0 && out[k - 1] != '\n') out[k++] = '\n';
  out[k] = 0;   // the end of every stream's text (see in_push_text)
  *len = k;
  return out;
}

namespace {
pp_stream* spare = nullptr;   // popped stream records, their text buffers kept for reuse
}

static pp_stream* new_stream(pp_stream_kind kind) {
  pp_stream* s = spare;
  if (s) {
    spare = s->prev;
    pp_char* own = s->own;
    uint32_t cap = s->cap;
    *s = pp_stream();
    s->own = own;
    s->cap = cap;
  } else {
    s = xnew<pp_stream>();
    *s = pp_stream();
  }
  s->kind = kind;
  s->prev = pp_in.top;
  pp_in.top = s;
  return s;
}

// A NUL byte is no C source character: the file is reported at the line
// that holds the first one (it is read on, the NUL as white space).
static void check_nul(const char* name, const unsigned char* bytes, size_t size) {
  const void* nul = memchr(bytes, 0, size);
  if (!nul) return;
  uint32_t line = 1;
  for (const unsigned char* p = bytes; p != nul; p++) line += *p == '\n';
  msg_report(MSG_NUL_IN_LINE, static_cast<unsigned>(line), name);
}

void in_push_file(const char* path, const char* name, const unsigned char* bytes, size_t size) {
  if (size) check_nul(name, bytes, size);
  pp_stream* s = new_stream(SK_FILE);
  free(s->own);
  s->own = decode_file(bytes, size, &s->len);
  s->buf = s->own;
  s->cap = 0;
  s->path = xstrdup(path);
  s->name = xstrdup(name);
  s->line = 1;
  pp_in.file = s;
  pp_in.include_depth++;
  pp_in.need_marker = true;
}

static void count_open(pp_stream_kind kind, pp_macro* mac) {
  if (kind == SK_MACRO || kind == SK_ARG) pp_in.macro_depth++;
  if (kind == SK_MACRO && mac) mac->active++;
}

void in_push_text(pp_stream_kind kind, const pp_char* text, uint32_t len, pp_macro* mac) {
  pp_stream* s = new_stream(kind);
  if (len + 1 > s->cap) {
    free(s->own);
    s->cap = len + 1 > 64 ? len + 1 : 64;
    s->own = static_cast<pp_char*>(xalloc(s->cap * sizeof(pp_char)));
  }
  if (len) memcpy(s->own, text, len * sizeof(pp_char));
  s->own[len] = 0;   // every stream's text ends in a NUL, so that a run of characters stops there
  s->buf = s->own;
  s->len = len;
  s->mac = mac;
  count_open(kind, mac);
}

// Text read where it lies (a macro body, an argument of an open call),
// followed by a NUL: the caller keeps it unchanged until the stream is popped.
void in_push_view(pp_stream_kind kind, const pp_char* text, uint32_t len, pp_macro* mac) {
  pp_stream* s = new_stream(kind);
  s->buf = text ? text : u"";   // an empty body has no storage
  s->len = len;
  s->mac = mac;
  count_open(kind, mac);
}

// A finished expansion: its storage becomes the stream's and the stream's
// old storage goes back to the buffer, so that neither is copied.
void in_push_buf(pp_stream_kind kind, pp_buf* b, pp_macro* mac) {
  pp_stream* s = new_stream(kind);
  pp_char* own = s->own;
  uint32_t cap = s->cap;
  s->own = b->s;
  s->cap = b->cap;
  s->buf = s->own ? s->own : u"";
  s->len = b->len;
  b->s = own;
  b->cap = cap;
  b->len = 0;
  if (b->s) b->s[0] = 0;
  s->mac = mac;
  count_open(kind, mac);
}

static pp_stream* innermost_file(pp_stream* s) {
  while (s && s->kind != SK_FILE) s = s->prev;
  return s;
}

void in_pop() {
  pp_stream* s = pp_in.top;
  if (!s) return;
  pp_in.top = s->prev;
  if (s->kind == SK_MACRO || s->kind == SK_ARG) pp_in.macro_depth--;
  if (s->kind == SK_MACRO && s->mac) s->mac->active--;
  if (s->kind == SK_FILE) {
    pp_in.file = innermost_file(pp_in.top);
    pp_in.include_depth--;
    pp_in.need_marker = true;
    free(s->path);
    free(s->name);
  }
  if (s->kind == SK_FILE) {
    free(s->own);
    s->own = nullptr;
    s->cap = 0;
  }
  s->buf = nullptr;
  s->prev = spare;
  spare = s;
}

// Too deep: the expansions are given up. The streams go up to the innermost
// argument being expanded, whose reader sees its end and gives up in turn
// (see in_rd), or else up to the file.
void in_drop_to_file() {
  while (pp_in.top && pp_in.top->kind != SK_FILE && pp_in.top->kind != SK_ARG) in_pop();
  pp_in.unwinding = pp_in.top && pp_in.top->kind == SK_ARG;
  if (pp_in.unwinding) pp_in.top->pos = pp_in.top->len;
}

// ---- reading characters -----------------------------------------------------------

int in_rd_slow() {
  for (;;) {
    pp_stream* s = pp_in.top;
    if (!s) return CH_EOF;
    if (s->pos < s->len) {
      int c = s->buf[s->pos++];
      if (c == '\n') {
        if (s->kind == SK_FILE) {
          s->line++;
          s->line_start = s->pos;
        }
        return c;
      }
      return c;
    }
    if (s->kind == SK_ARG) return CH_AEND;   // popped by the argument's reader
    if (!s->end_seen && s->kind != SK_TEXT) {
      s->end_seen = true;
      return s->kind == SK_FILE ? CH_FEND : PP_SEP;
    }
    in_pop();
  }
}

void in_unget(int c) {
  pp_stream* s = pp_in.top;
  if (c == CH_EOF || c == CH_AEND) return;
  if (!s) msg_report(MSG_TOO_MANY_UNGETS);
  if (s->end_seen && s->pos == s->len && (c == CH_FEND || c == PP_SEP)) {
    s->end_seen = false;
    return;
  }
  if (s->pos == 0) msg_report(MSG_TOO_MANY_UNGETS);
  s->pos--;
  if (c == '\n' && s->kind == SK_FILE) {
    s->line--;
    s->line_start = s->pos;
    while (s->line_start > 0 && s->buf[s->line_start - 1] != '\n') s->line_start--;
  }
}


// ---- comments and continued lines -------------------------------------------------------

// With -C a comment goes to the output as it is, outside directives.
static bool copy_comments() {
  return pp_in.keep_comments && !pp_in.in_directive && !pp_dir.skipping && !pp_out.suppressed;
}

static void comment_char(int c) {
  if (c == '\n') {
    out_char('\n');
    pp_out.next_line++;
  } else {
    out_char(c);
  }
}

// After "/*": up to "*/" or the end of the file.
static void block_comment() {
  bool copy = copy_comments();
  if (copy) {
    out_begin_line(in_line());
    if (pp_out.last_char != '\n' && pp_out.last_char != ' ') out_char(' ');
    out_raw("/*");
  }
  for (;;) {
    int c = in_rd();
    if (c == CH_EOF || c == CH_FEND) {
      msg_report(MSG_EOF_IN_COMMENT);
      in_unget(c);
      return;
    }
    if (c == '*' && in_peek_raw() == '/') {
      in_rd();
      if (copy) out_raw("*/");
      return;
    }
    if (c == '/' && in_peek_raw() == '*') msg_report(MSG_NESTED_COMMENT);
    if (c == '\n' && !copy) pp_in.need_marker = true;
    if (copy) comment_char(c);
  }
}

// After "//": up to the newline, which stays to be read.
static void line_comment() {
  bool copy = copy_comments();
  if (copy) {
    out_begin_line(in_line());
    if (pp_out.last_char != '\n' && pp_out.last_char != ' ') out_char(' ');
    out_raw("//");
  }
  for (;;) {
    int c = in_rd();
    if (c == '\n' || c == CH_EOF || c == CH_FEND) {
      in_unget(c);
      return;
    }
    if (copy) out_char(c);
  }
}

// A backslash: true when it began a continued line, which is then joined.
static bool splice() {
  pp_stream* s = pp_in.top;
  if (!s) return false;
  uint32_t p = s->pos;
  while (p < s->len && (s->buf[p] == ' ' || s->buf[p] == '\t')) p++;
  if (p >= s->len || s->buf[p] != '\n') return false;
  if (p > s->pos) msg_report(MSG_BLANK_AFTER_BACKSLASH);
  s->pos = p;
  in_rd();
  pp_in.need_marker = true;
  return true;
}

int in_rd_spliced() {
  for (;;) {
    int c = in_rd();
    if (c != '\\' || !splice()) return c;
  }
}

int in_gc_slow() {
  pp_in.gc_synth = false;
  if (pp_in.pending_blank) {
    pp_in.pending_blank = false;
    pp_in.gc_synth = true;
    return ' ';
  }
  for (;;) {
    int c = in_rd();
    if (c == '\\') {
      if (splice()) continue;
      return c;
    }
    if (c != '/') return c;
    int d = in_peek_raw();
    if (d == '*') {
      in_rd();
      block_comment();
      pp_in.gc_synth = true;
      return ' ';
    }
    if (d == '/') {
      in_rd();
      line_comment();
      pp_in.gc_synth = true;
      return ' ';
    }
    return c;
  }
}

void in_ungc_slow(int c) {
  if (pp_in.gc_synth) {
    pp_in.gc_synth = false;
    pp_in.pending_blank = true;
    return;
  }
  in_unget(c);
}

// ---- the current position for messages ---------------------------------------------

const char* in_file_name() { return pp_in.file ? pp_in.file->name : ""; }

namespace {
char* shadow_name = nullptr;      // 8-bit name of the current file
int shadow_line = 0;
char* shadow_text = nullptr;      // 8-bit copy of the current line
const char* shadow_start = nullptr;
const char* shadow_pos = nullptr;
char* last_echo_name = nullptr;   // the file of the last echo (mode 2)
}  // namespace

// Position of the innermost file: just after a newline it is the end of the
// line before, so a message about a finished line names that line.
static void take_position(int) {
  pp_stream* s = pp_in.file;
  free(shadow_name);
  free(shadow_text);
  shadow_name = nullptr;
  shadow_text = nullptr;
  shadow_start = shadow_pos = nullptr;
  if (!s) {
    msg_set_position(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  uint32_t pos = s->pos < s->len ? s->pos : s->len;
  shadow_line = s->line;
  if (pos > 0 && pos == s->line_start && s->buf[pos - 1] == '\n') {
    shadow_line--;
    pos--;
  }
  uint32_t start = pos;
  while (start > 0 && s->buf[start - 1] != '\n') start--;
  uint32_t end = pos;
  while (end < s->len && s->buf[end] != '\n') end++;
  shadow_text = pp_narrow(s->buf + start, end - start);
  shadow_start = shadow_text;
  shadow_pos = shadow_text + (pos - start);
  shadow_name = xstrdup(s->name);
  msg_set_position(shadow_name, &shadow_line, &shadow_start, &shadow_pos);
}

// The source line above a message, in the form -E<digit> chose.
static void echo_line() {
  if (!shadow_text) return;
  if (pp_in.echo_mode == 0) {
    msg_print("%6d:\t%s\n", shadow_line, shadow_text);
  } else if (pp_in.echo_mode == 1) {
    msg_print("%d:%s\n", shadow_line, shadow_text);
  } else {
    if (!last_echo_name || strcmp(last_echo_name, shadow_name) != 0) {
      msg_print("F%s:\n", shadow_name);
      free(last_echo_name);
      last_echo_name = xstrdup(shadow_name);
    }
    msg_print("L%d:%s\n", shadow_line, shadow_text);
  }
}

void in_install_messages() {
  msg_set_hook(take_position);
  msg_set_echo(echo_line);
}
