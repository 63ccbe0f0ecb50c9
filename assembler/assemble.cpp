// One source line: its comment, its label and its instruction or directive,
// and where what it emits goes (the current psect at its location). Also the
// source position of messages and the two message kinds of a pass.
//
// A line is [label[:]] [operation [operands]] [; comment]. A word in column 0
// is a label unless it is an instruction or directive; an indented word is a
// label when it ends in ':' or when the next word is an instruction or
// directive. A label before equ or set is the name it defines.
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

asm_options asm_opt;
asm_state S;
asm_image asm_img;

// ---------------------------------------------------------------- positions and messages

namespace {
const char* pos_file = nullptr;
int pos_line = 0;
}  // namespace

void pos_set(const char* file, int line) {
  if (file != pos_file) msg_set_position(file, &pos_line, nullptr, nullptr);
  pos_file = file;
  pos_line = line;
}

int asm_error(int number, ...) {
  if (S.pass != 1) return 0;
  va_list ap;
  va_start(ap, number);
  int r = msg_vreport(number, ap);
  va_end(ap);
  return r;
}

int asm_value_error(int number, ...) {
  if (!S.is_emitting) return 0;
  va_list ap;
  va_start(ap, number);
  int r = msg_vreport(number, ap);
  va_end(ap);
  return r;
}

// ---------------------------------------------------------------- placing

psect* cur_psect() {
  if (!S.cur) {
    S.cur = psect_lookup("", 0);
    if (!S.cur->has_flags) {
      S.cur->flags = PF_OVERLAID | PF_ABSOLUTE;
      S.cur->has_flags = true;
    }
  }
  return S.cur;
}

static void note_extent(psect* ps, int64_t from, int64_t to) {
  if (!ps->is_used || from < ps->low) ps->low = from;
  if (!ps->is_used || to > ps->high) ps->high = to;
  ps->is_used = true;
}

static chunk* chunk_at(psect* ps, int64_t loc) {
  chunk* c = ps->n_chunks ? ps->chunks[ps->n_chunks - 1] : nullptr;
  if (c && c->start + c->bytes.n == loc) return c;
  if (ps->n_chunks == ps->cap_chunks) {
    ps->cap_chunks = ps->cap_chunks ? ps->cap_chunks * 2 : 4;
    ps->chunks = static_cast<chunk**>(xrealloc(ps->chunks, sizeof(chunk*) * ps->cap_chunks));
  }
  c = xnew<chunk>();
  *c = chunk();
  c->start = loc;
  ps->chunks[ps->n_chunks++] = c;
  return c;
}

static void chunk_add_reloc(chunk* c, const reloc& r) {
  if (c->n_relocs == c->cap_relocs) {
    c->cap_relocs = c->cap_relocs ? c->cap_relocs * 2 : 16;
    c->relocs = static_cast<reloc*>(xrealloc(c->relocs, sizeof(reloc) * c->cap_relocs));
  }
  c->relocs[c->n_relocs++] = r;
}

void unit_flush(unit* u) {
  psect* ps = cur_psect();
  if (S.is_emitting && asm_opt.listing) listing_unit(u, ps, ps->loc);
  if (u->bytes.n == 0) return;
  if (S.is_emitting) {
    chunk* c = chunk_at(ps, ps->loc);
    uint32_t base = c->bytes.n;
    buf_put_bytes(&c->bytes, u->bytes.data, u->bytes.n);
    for (uint32_t i = 0; i < u->n_relocs; i++) {
      reloc r = u->relocs[i];
      r.offset += base;
      chunk_add_reloc(c, r);
      u->relocs[i].code = nullptr;   // the chunk owns it now
    }
  }
  note_extent(ps, ps->loc, ps->loc + u->bytes.n);
  ps->loc += u->bytes.n;
  if (S.is_emitting && S.pending_line) {
    line_entry e;
    e.text = xstrdup(S.pending_line);
    e.ps = ps;
    e.addr = ps->loc - u->bytes.n;
    if (asm_img.n_lines == asm_img.cap_lines) {
      asm_img.cap_lines = asm_img.cap_lines ? asm_img.cap_lines * 2 : 64;
      asm_img.lines = static_cast<line_entry*>(xrealloc(asm_img.lines, sizeof(line_entry) * asm_img.cap_lines));
    }
    asm_img.lines[asm_img.n_lines++] = e;
  }
  S.pending_line = nullptr;
}

void advance(int64_t n) {
  psect* ps = cur_psect();
  note_extent(ps, ps->loc, ps->loc + n);
  ps->loc += n;
}

// ---------------------------------------------------------------- labels

void label_define(const char* name, size_t len) {
  symbol* s = sym_lookup(name, len);
  psect* ps = cur_psect();
  if (s->kind != SK_UNDEF && s->def_pass == S.pass) {
    asm_error(MSG_MULTIPLE_DEF, s->name);
    return;
  }
  value v;
  v.kind = psect_is_abs(ps) ? VK_ABS : VK_REL;
  v.ps = psect_is_abs(ps) ? nullptr : ps;
  v.off = ps->loc;
  if (s->kind != SK_LABEL || s->val.kind != v.kind || s->val.ps != v.ps || s->val.off != v.off || s->ps != ps)
    S.is_moved = true;
  s->kind = SK_LABEL;
  s->def_pass = S.pass;
  s->val = v;
  s->ps = ps;
}

// ---------------------------------------------------------------- the line

// The first ';' outside quotes, or the end of the line.
static char* comment_start(char* p) {
  for (; *p && *p != ';'; p++) {
    if (*p != '"' && *p != '\'') continue;
    char q = *p;
    char* s = p + 1;
    while (*s && *s != q) s += (*s == '\\' && s[1]) ? 2 : 1;
    if (!*s) return s;     // an unterminated string runs to the end of the line
    p = s;
  }
  return p;
}

// The word at p (identifier characters); its length.
static size_t word_at(const char* p) {
  size_t n = 0;
  while (is_ident_char(static_cast<unsigned char>(p[n]))) n++;
  return n;
}

// tblrd and tblwt take their "*", "*+", "*-" or "+*" as part of the mnemonic,
// with or without blanks before it.
static const isa_row* table_form(const char* word, size_t len, const char** rest) {
  if (!word_is(word, len, "tblrd") && !word_is(word, len, "tblwt")) return nullptr;
  char name[12];
  memcpy(name, word, 5);
  size_t n = 5;
  const char* p = skip_blanks(word + len);
  while (n < 7 && (*p == '*' || *p == '+' || *p == '-')) name[n++] = *p++;
  *rest = p;
  return isa_find(name, n);
}

static bool is_operation(const char* word, size_t len) {
  return isa_find(word, len) || directive_is(word, len) || word_is(word, len, "tblrd") || word_is(word, len, "tblwt");
}

static void run_operation(const char* word, size_t len, const char* label, size_t label_len) {
  const char* rest = word + len;
  if (directive_is(word, len)) {
    if (label && !directive_takes_name(word, len)) label_define(label, label_len);
    directive_run(word, len, label, label_len, rest);
    return;
  }
  if (label) label_define(label, label_len);
  const isa_row* row = table_form(word, len, &rest);
  if (!row) row = isa_find(word, len);
  if (!row) {
    char name[64];
    snprintf(name, sizeof name, "%.*s", static_cast<int>(len < 60 ? len : 60), word);
    asm_error(MSG_UNKNOWN_OP, name);
    return;
  }
  instruction_run(row, rest);
}

static void split_line(char* text) {
  const char* p = skip_blanks(text);
  bool in_column0 = p == text;
  size_t len = word_at(p);
  if (len == 0) {
    if (*p) asm_error(MSG_ILLEGAL_CHAR, static_cast<unsigned>(static_cast<unsigned char>(*p)));
    return;
  }
  const char* q = p + len;
  const char* next = skip_blanks(*q == ':' ? q + 1 : q);
  size_t next_len = word_at(next);
  bool next_is_name_op = next_len && directive_is(next, next_len) && directive_takes_name(next, next_len);
  if (*q == ':' || (!is_operation(p, len) && (in_column0 || is_operation(next, next_len))) || next_is_name_op) {
    if (*q == ':' && q[1] == ':') next = skip_blanks(q + 2);
    next_len = word_at(next);
    if (next_len == 0) {
      if (*next) asm_error(MSG_ILLEGAL_CHAR, static_cast<unsigned>(static_cast<unsigned char>(*next)));
      label_define(p, len);
      return;
    }
    return run_operation(next, next_len, p, len);
  }
  run_operation(p, len, nullptr, 0);
}

void assemble_line(char* text) {
  expr_reset();
  S.line_loc = S.cur ? S.cur->loc : 0;
  S.line_text = text;
  char* end = comment_start(text);
  char saved = *end;
  *end = '\0';
  split_line(text);
  *end = saved;
  if (S.is_emitting && asm_opt.listing) listing_text(text);
}
