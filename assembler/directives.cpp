// The directives, one table row each: name, whether a label before it is the
// name it defines, and its handler. Directive names are case-blind.
//
// fcf writes a floating constant in the width in force: 3 bytes (IEEE binary32
// without its low mantissa byte, rounded to nearest even) unless
// "opt double=32" has chosen 4 bytes (binary32); "opt double=24" goes back.
// Every other opt line is accepted and has no effect.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "asteron.h"
#include "msg_numbers.h"
#include "xalloc.h"

namespace {

// Looks a directive word up in a table and runs its handler, which works on the shared state S,
// the current psect and the image asm_img. The handlers run again in every pass: psect flags are
// taken in pass 1, while records for the object file are added only while S.is_emitting is set.
// Sizes go through known_value, because the places of later code depend on them; data bytes gather
// in a unit that unit_flush places. Some directives act on later lines: psect selects where code
// goes, opt sets the width of fcf, and a line number counts only after a file name.
typedef void (*directive_fn)(const char* word, const char* name, size_t name_len, const char* rest);

struct directive_row {
  const char* name;        // lower case
  bool takes_name;         // the label is the name it defines (equ, set)
  directive_fn run;
};

// ---------------------------------------------------------------- helpers

// An absolute value that pass 1 already knows (sizes and places); false after a message.
bool known_value(const char* word, const char* text, int64_t* v) {
  expr* e = operand_expr(text);
  if (!e) return false;
  value x = expr_eval(e);
  if (x.kind != VK_ABS || x.is_unknown) {
    // Both message calls are made because each filters by pass: asm_error speaks in pass 1,
    // asm_value_error in emitting passes. A forward reference is refused in pass 1, since the size
    // it gives would be needed before the symbol has a value.
    if (S.pass == 1 || x.kind != VK_ABS) {
      asm_error(MSG_NOT_ABSOLUTE, word);
      asm_value_error(MSG_NOT_ABSOLUTE, word);
    }
    return false;
  }
  *v = x.off;
  return true;
}

// The operands, at least lo and at most hi of them; null after a message.
char** operands_of(const char* word, const char* rest, int lo, int hi, int* n) {
  // The count in *n is set even when null is returned, so callers test the pointer before looping
  // up to n. The array belongs to operand_list and is overwritten by its next call.
  char** ops = operand_list(rest, n);
  if (*n < lo) asm_error(MSG_MISSING_OPERAND, word);
  else if (*n > hi) asm_error(MSG_TOO_MANY_OPERANDS, word);
  return (*n < lo || *n > hi) ? nullptr : ops;
}

bool is_name(const char* text) {
  // This first test also rejects an empty operand, whose first character is the terminating zero.
  if (!is_ident_start(static_cast<unsigned char>(*text))) return false;
  while (is_ident_char(static_cast<unsigned char>(*text))) text++;
  return *text == '\0';
}

// A symbol named by an operand of a function directive (a reference).
symbol* name_operand(const char* word, const char* text) {
  if (!is_name(text)) {
    asm_error(MSG_BAD_OPERAND, text);
    return nullptr;
  }
  (void)word;
  // The lookup enters a symbol that has not been seen yet, so a function may be named here before
  // its label.
  symbol* s = sym_lookup(text, strlen(text));
  s->is_referenced = true;
  return s;
}

// Makes room for one more item when n has reached the capacity: 0 becomes 16, then 32, 64 and so
// on. The array may move, so pointers to earlier items must not be held across a call.
template <typename T> void grow(T** items, uint32_t n, uint32_t* cap) {
  if (n < *cap) return;
  *cap = *cap ? *cap * 2 : 16;
  *items = static_cast<T*>(xrealloc(*items, sizeof(T) * *cap));
}

void add_fn(uint8_t kind, symbol* a, symbol* b, uint32_t n1, uint32_t n2) {
  // Earlier passes still check the operands in the handlers, but recording there too would enter
  // each function record more than once.
  if (!S.is_emitting) return;
  grow(&asm_img.fns, asm_img.n_fns, &asm_img.cap_fns);
  fn_entry& f = asm_img.fns[asm_img.n_fns++];
  f = fn_entry();
  f.kind = kind;
  f.a = a;
  f.b = b;
  f.n1 = n1;
  f.n2 = n2;
}

// ---------------------------------------------------------------- symbols

void define_value(const char* word, const char* name, size_t len, const char* rest, sym_kind kind) {
  if (!name) {
    asm_error(MSG_NEEDS_NAME, word);
    return;
  }
  symbol* s = sym_lookup(name, len);
  // A definition left by an earlier pass has another def_pass and may be replaced. Within one pass
  // only a set over a set is allowed; equ over set, set over equ and either over a label are
  // errors.
  if (s->kind != SK_UNDEF && s->def_pass == S.pass && (kind != SK_SET || s->kind != SK_SET)) {
    asm_error(MSG_MULTIPLE_DEF, s->name);
    return;
  }
  expr* e = operand_expr(rest);
  if (!e) return;
  value v = expr_eval(e);
  // An equ whose value differs from the one the previous pass left means that pass used a stale
  // value, so another is needed. A set symbol is exempt: with x set to 1 and later to 2, each pass
  // would start from 2, meet 1 and never settle.
  if (kind == SK_EQU && s->def_pass && (s->val.is_unknown != v.is_unknown || s->val.kind != v.kind || s->val.off != v.off ||
                      s->val.ps != v.ps || s->val.ext != v.ext))
    S.is_moved = true;
  s->kind = kind;
  s->def_pass = S.pass;
  s->ps = v.kind == VK_REL ? v.ps : nullptr;
  s->val = v;
  expr_free(s->tree);
  // The line's trees last only until expr_reset, so an expression left to the linker is copied for
  // good. Other kinds are complete in s->val and need no tree.
  s->tree = v.kind == VK_COMPLEX ? expr_keep(e) : nullptr;
}

void do_equ(const char* w, const char* name, size_t len, const char* rest) { define_value(w, name, len, rest, SK_EQU); }
void do_set(const char* w, const char* name, size_t len, const char* rest) { define_value(w, name, len, rest, SK_SET); }

void do_global(const char* w, const char*, size_t, const char* rest) {
  int n;
  // The upper bound of 1 << 30 means no practical limit on the number of names.
  char** ops = operands_of(w, rest, 1, 1 << 30, &n);
  for (int i = 0; ops && i < n; i++) {
    if (!is_name(ops[i])) {
      asm_error(MSG_BAD_OPERAND, ops[i]);
      continue;
    }
    sym_lookup(ops[i], strlen(ops[i]))->is_global = true;
  }
}

// ---------------------------------------------------------------- psects

struct psect_flag {
  const char* name;
  bool has_value;
};

// One flag of a psect line; false after a message.
bool psect_flag_set(psect* ps, const char* text) {
  // Splits the flag at its first '=' and trims blanks around it: "class = CODE" gives the five
  // letters of class and the argument "CODE". A bare word leaves arg null and is handled before
  // arg is used.
  const char* eq = strchr(text, '=');
  size_t len = eq ? static_cast<size_t>(eq - text) : strlen(text);
  while (len && is_blank(static_cast<unsigned char>(text[len - 1]))) len--;
  const char* arg = eq ? skip_blanks(eq + 1) : nullptr;
  if (!eq) {
    if (word_is(text, len, "global")) ps->flags |= PF_GLOBAL, ps->is_local = false;
    else if (word_is(text, len, "local")) ps->flags &= static_cast<uint16_t>(~PF_GLOBAL), ps->is_local = true;
    else if (word_is(text, len, "abs")) ps->flags |= PF_OVERLAID | PF_ABSOLUTE;
    else if (word_is(text, len, "ovrld")) ps->flags |= PF_OVERLAID;
    else if (word_is(text, len, "bit")) ps->flags |= PF_BIT;
    else if (word_is(text, len, "common") || word_is(text, len, "pure")) {
    } else return false;
    return true;
  }
  if (word_is(text, len, "class") || word_is(text, len, "with")) {
    if (!is_name(arg)) return false;
    char** slot = word_is(text, len, "class") ? &ps->class_name : &ps->with;
    // The first value given stays. Naming the same one again is fine, a different one is a
    // conflict. That case returns true because its message is already out, and false would make
    // do_psect add a second one.
    if (*slot && strcmp(*slot, arg) != 0) {
      asm_error(MSG_PSECT_CONFLICT, ps->name, word_is(text, len, "class") ? "class" : "with");
      return true;
    }
    if (!*slot) *slot = xstrdup(arg);
    return true;
  }
  static const char* const numeric[] = {"space", "delta", "reloc", "limit", "size"};
  bool is_numeric = false;
  // The name is checked before its argument is evaluated, so an unknown flag gives one message
  // about the flag and none about its value.
  for (const char* n : numeric) is_numeric = is_numeric || word_is(text, len, n);
  if (!is_numeric) return false;
  int64_t v;
  if (!known_value(text, arg, &v)) return true;
  if (v < 0 || v > 0xFFFFFFFFll) return false;
  // A value outside its flag's range fails that test, matches no later name and reaches the final
  // else. For example delta=0 returns false and is reported as a bad flag.
  if (word_is(text, len, "space") && v <= 255) ps->space = static_cast<uint8_t>(v);
  else if (word_is(text, len, "delta") && v >= 1 && v <= 255) ps->delta = static_cast<uint8_t>(v);
  else if (word_is(text, len, "reloc") && v >= 1) ps->align = static_cast<uint32_t>(v);
  else if (word_is(text, len, "limit")) ps->limit = static_cast<uint32_t>(v);
  else if (word_is(text, len, "size")) ps->max_size = static_cast<uint32_t>(v);
  else return false;
  return true;
}

// psect name {, flag}
void do_psect(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 1, 64, &n);
  if (!ops) return;
  if (!is_name(ops[0])) {
    asm_error(MSG_BAD_OPERAND, ops[0]);
    return;
  }
  psect* ps = psect_lookup(ops[0], strlen(ops[0]));
  // Flags are read in pass 1 only and stay in the psect record, so later passes just switch to it.
  // Numeric flags therefore need values known by then.
  if (S.pass == 1 && n > 1) {
    uint16_t before = ps->flags;
    for (int i = 1; i < n; i++)
      if (!psect_flag_set(ps, ops[i])) asm_error(MSG_BAD_PSECT_FLAG, ops[i]);
    uint16_t kinds = PF_ABSOLUTE | PF_BIT;
    // The kind conflicts only if an earlier declaration had flags and this line changed the
    // absolute or bit flag. Since flags add these bits and never clear them, a later line that
    // leaves out abs is accepted.
    if (ps->has_flags && (before & kinds) != (ps->flags & kinds)) asm_error(MSG_PSECT_CONFLICT, ps->name, "kind");
    ps->has_flags = true;
  }
  S.cur = ps;
  // assemble_line took $ from the psect that was current before this line, so it is set again for
  // the new one.
  S.line_loc = ps->loc;
  // A line entry belongs to the code of its own psect: a "line" that no code
  // of that psect follows (a function's closing line) names no other code.
  S.pending_line = nullptr;
}

// ---------------------------------------------------------------- places and sizes

void do_org(const char* w, const char*, size_t, const char* rest) {
  expr* e = operand_expr(rest);
  if (!e) return;
  psect* ps = cur_psect();
  value v = expr_eval(e);
  // An address in the current psect counts as its plain offset, so org can move relative to $ or
  // to a label here. An address in another psect is refused.
  if (v.kind == VK_REL && v.ps == ps) v.kind = VK_ABS;
  if (v.kind != VK_ABS || v.off < 0) {
    asm_error(MSG_NOT_ABSOLUTE, w);
    asm_value_error(MSG_NOT_ABSOLUTE, w);
    return;
  }
  // Only the location moves; the psect's extent grows when something is placed there. Bytes that
  // do not continue the last chunk start a new one.
  ps->loc = v.off;
}

void do_ds(const char* w, const char*, size_t, const char* rest) {
  int64_t n;
  if (!known_value(w, rest, &n)) return;
  if (n < 0) {
    asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(n), 0LL, 0x7FFFFFFFLL);
    return;
  }
  // The listing is told before advance, while loc is still the start of the reserved space. There
  // is no unit because ds emits no bytes.
  if (S.is_emitting && asm_opt.listing) listing_unit(nullptr, cur_psect(), cur_psect()->loc);
  advance(n);
}

void do_align(const char* w, const char*, size_t, const char* rest) {
  int64_t n;
  if (!known_value(w, rest, &n)) return;
  if (n < 1 || n > 0x10000) {
    asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(n), 1LL, 0x10000LL);
    return;
  }
  psect* ps = cur_psect();
  // With loc 13 and n 8 the remainder is 5, so 3 units are reserved and loc becomes 16. The
  // alignment counts from the psect's own start, and the range test above keeps n from being zero.
  int64_t r = ps->loc % n;
  if (r) advance(n - r);
}

// ---------------------------------------------------------------- data

// db and dw: numbers, addresses and strings, one or two bytes each.
void data(const char* w, const char* rest, int size) {
  int n;
  char** ops = operands_of(w, rest, 1, 1 << 30, &n);
  unit* u = unit_begin();
  for (int i = 0; ops && i < n; i++) {
    const char* t = ops[i];
    if (*t == '"') {
      byte_buf str;
      const char* p = t;
      if (parse_string(&p, &str) && *skip_blanks(p)) asm_error(MSG_BAD_OPERAND, t);
      // Each character takes a whole item, so dw "AB" emits two words, not one.
      for (uint32_t k = 0; k < str.n; k++) size == 1 ? unit_put(u, str.data[k]) : unit_put_word(u, str.data[k]);
      buf_free(&str);
      continue;
    }
    uint8_t at = static_cast<uint8_t>(u->bytes.n < 250 ? u->bytes.n : 0);
    // The zero item is put first to give the field a place to be stored, and so that an operand
    // that fails to parse still takes up its size and later labels do not shift.
    size == 1 ? unit_put(u, 0) : unit_put_word(u, 0);
    expr* e = operand_expr(t);
    if (!e) continue;
    // A field's offset has to fit the 8-bit byte member of field_desc. For db with 250 bytes
    // gathered, the placeholder makes 251: it is taken back, the 250 bytes are placed, and the
    // item starts a new unit at offset 0.
    if (u->bytes.n > 250) {     // fields beyond the first bytes: place what we have first
      u->bytes.n -= size;
      unit_flush(u);
      u = unit_begin();
      size == 1 ? unit_put(u, 0) : unit_put_word(u, 0);
      at = 0;
    }
    // The bounds cover signed and unsigned readings, so both -1 and 255 are accepted for a byte
    // and give FFh.
    if (size == 1) field_store(u, {at, 0, 8}, e, expr_eval(e), -128, 255);
    else field_store(u, {at, 0, 16}, e, expr_eval(e), -32768, 65535);
  }
  unit_flush(u);
}

void do_db(const char* w, const char*, size_t, const char* rest) { data(w, rest, 1); }
void do_dw(const char* w, const char*, size_t, const char* rest) { data(w, rest, 2); }

// binary32 of x, then without its low byte rounded to nearest even for 3 bytes.
uint32_t float_bits(double x, int bytes) {
  float f = static_cast<float>(x);
  uint32_t b;
  memcpy(&b, &f, 4);
  if (bytes == 4) return b;
  uint32_t low = b & 0xFF, r = b >> 8;
  // A dropped byte above 80h rounds up, and exactly 80h does so only when r is odd. For 0.1,
  // 3DCCCCCDh drops CDh and becomes 3DCCCDh. A carry out of the mantissa correctly raises the
  // exponent: 3FFFFFFFh becomes 400000h, which is 2.0.
  if (low > 0x80 || (low == 0x80 && (r & 1))) r++;
  return r;
}

void do_fcf(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 1, 1 << 30, &n);
  unit* u = unit_begin();
  for (int i = 0; ops && i < n; i++) {
    char* end;
    double x = strtod(ops[i], &end);
    if (end == ops[i] || *skip_blanks(end) || std::isnan(x)) {
      asm_error(MSG_BAD_NUMBER, ops[i]);
      // Zero stands in for the bad number so that the constant keeps its width and the code behind
      // it its place.
      x = 0;
    }
    uint32_t b = float_bits(x, S.fcf_bytes);
    // The low byte goes first: 1.0 in three bytes is 3F8000h and is emitted as 00, 80, 3F.
    for (int k = 0; k < S.fcf_bytes; k++) unit_put(u, static_cast<uint8_t>(b >> (8 * k)));
  }
  unit_flush(u);
}

// ---------------------------------------------------------------- control

void do_end(const char* w, const char*, size_t, const char* rest) {
  // Set before the operand is looked at, so a faulty start address still ends the source.
  S.is_ended = true;
  if (!*skip_blanks(rest)) return;
  expr* e = operand_expr(rest);
  if (!e || !S.is_emitting) return;
  value v = expr_eval(e);
  symbol* s = e->op == X_SYM ? e->sym : nullptr;
  if (v.kind == VK_REL) {
    asm_img.start_ps = v.ps;
  } else if (v.kind == VK_ABS && !v.is_unknown) {
    // The value of a label in an absolute psect carries no psect, so it is taken from the symbol.
    // This works only when the operand is the bare label; a number or a sum leaves the start psect
    // null.
    asm_img.start_ps = s && s->kind == SK_LABEL ? s->ps : nullptr;
  } else {
    asm_value_error(MSG_NOT_A_LABEL, s ? s->name : w);
    return;
  }
  asm_img.has_start = true;
  asm_img.start_addr = v.off;
}

void do_opt(const char*, const char*, size_t, const char* rest) {
  const char* p = skip_blanks(rest);
  if (word_is(p, 6, "double") && p[6] == '=') {
    int n = atoi(p + 7);
    if (n == 24 || n == 32) S.fcf_bytes = n / 8;
  }
}

void do_processor(const char*, const char*, size_t, const char*) {}

void do_file(const char* w, const char*, size_t, const char* rest) {
  const char* p = skip_blanks(rest);
  byte_buf name;
  if (*p != '"') {
    asm_error(MSG_BAD_OPERAND, p);
    return;
  }
  if (!parse_string(&p, &name)) return;
  buf_put(&name, 0);
  (void)w;
  // The terminating zero is already counted, so an empty name has n equal to 1 and turns line
  // entries off.
  S.has_file = name.n > 1;
  if (S.is_emitting && S.has_file) {
    grow(&asm_img.lines, asm_img.n_lines, &asm_img.cap_lines);
    line_entry& e = asm_img.lines[asm_img.n_lines++];
    e = line_entry();
    e.is_file = true;
    // The entry takes over the buffer, which is why this path returns without freeing it.
    e.text = reinterpret_cast<char*>(name.data);
    return;
  }
  buf_free(&name);
}

void do_line(const char* w, const char*, size_t, const char* rest) {
  // Static because S.pending_line points at it until a later line's unit_flush copies the text. A
  // second line directive before any code overwrites the first.
  static char number[24];
  int64_t n;
  if (!known_value(w, rest, &n)) return;
  snprintf(number, sizeof number, "%lld", static_cast<long long>(n));
  S.pending_line = S.has_file ? number : nullptr;
}

// ---------------------------------------------------------------- function records

void do_signat(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 2, 2, &n);
  if (!ops || !is_name(ops[0])) return (void)(ops && asm_error(MSG_BAD_OPERAND, ops[0]));
  symbol* s = sym_lookup(ops[0], strlen(ops[0]));
  int64_t v;
  if (!known_value(w, ops[1], &v) || !S.is_emitting) return;
  if (v < 0 || v > 0xFFFF) {
    asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(v), 0LL, 0xFFFFLL);
    return;
  }
  grow(&asm_img.signat_syms, asm_img.n_signats, &asm_img.cap_signats);
  uint32_t cap = asm_img.cap_signats;
  // Both arrays share one capacity, and grow has already updated it for the symbols. The values
  // are therefore resized to that capacity each time, which changes nothing when it has not grown.
  asm_img.signat_vals = static_cast<uint16_t*>(xrealloc(asm_img.signat_vals, sizeof(uint16_t) * cap));
  asm_img.signat_syms[asm_img.n_signats] = s;
  asm_img.signat_vals[asm_img.n_signats++] = static_cast<uint16_t>(v);
}

// FNCALL caller,callee   FNBREAK function,root
void do_fn2(const char* w, uint8_t kind, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 2, 2, &n);
  if (!ops) return;
  symbol* a = name_operand(w, ops[0]);
  symbol* b = name_operand(w, ops[1]);
  // Both names are looked up before this test, so two bad operands give two messages.
  if (a && b) add_fn(kind, a, b, 0, 0);
}
void do_fncall(const char* w, const char*, size_t, const char* rest) { do_fn2(w, 1, rest); }
void do_fnbreak(const char* w, const char*, size_t, const char* rest) { do_fn2(w, 9, rest); }

void do_fnroot(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 1, 1, &n);
  symbol* a = ops ? name_operand(w, ops[0]) : nullptr;
  if (a) add_fn(6, a, nullptr, 0, 0);
}

// FNSIZE function,autos,arguments
void do_fnsize(const char* w, const char*, size_t, const char* rest) {
  int n;
  int64_t autos, args;
  char** ops = operands_of(w, rest, 3, 3, &n);
  symbol* a = ops ? name_operand(w, ops[0]) : nullptr;
  if (!a || !known_value(w, ops[1], &autos) || !known_value(w, ops[2], &args)) return;
  if (autos < 0 || args < 0 || autos > 0xFFFFFFFFll || args > 0xFFFFFFFFll) {
    asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(autos < 0 ? autos : args), 0LL, 0xFFFFFFFFLL);
    return;
  }
  add_fn(5, a, nullptr, static_cast<uint32_t>(autos), static_cast<uint32_t>(args));
}

// FNCONF psect,auto prefix,argument prefix
void do_fnconf(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 3, 3, &n);
  if (!ops) return;
  for (int i = 0; i < 3; i++) {
    // All three names are checked before any is stored, so a bad line leaves the earlier settings
    // whole. Of several good lines the last one wins.
    if (!is_name(ops[i])) return (void)asm_error(MSG_BAD_OPERAND, ops[i]);
  }
  if (!S.is_emitting) return;
  for (int i = 0; i < 3; i++) {
    free(asm_img.fnconf[i]);
    asm_img.fnconf[i] = xstrdup(ops[i]);
  }
}

// FNALIGN f1,f2,...: one alignment group per line.
void do_fnalign(const char* w, const char*, size_t, const char* rest) {
  int n;
  char** ops = operands_of(w, rest, 2, 1 << 30, &n);
  if (!ops) return;
  byte_buf body;
  buf_put_u16(&body, ++asm_img.n_align_groups);
  for (int i = 0; i < n; i++) {
    if (!name_operand(w, ops[i])) return buf_free(&body);
    buf_put_str(&body, ops[i]);
  }
  // The body holds the group number and the zero-ended names: f1 and f2 make 2 + 3 + 3 = 8 bytes,
  // written after a length of 8. A body over 509 bytes is left out and reported.
  if (S.is_emitting && body.n <= 509) {
    buf_put_u16(&asm_img.align_groups, body.n);
    buf_put_bytes(&asm_img.align_groups, body.data, body.n);
  } else if (body.n > 509) {
    asm_value_error(MSG_TOO_MANY_OPERANDS, w);
  }
  buf_free(&body);
}

// DABS space,address,size: absolute memory this module uses.
void do_dabs(const char* w, const char*, size_t, const char* rest) {
  int n;
  int64_t v[3];
  char** ops = operands_of(w, rest, 3, 3, &n);
  for (int i = 0; ops && i < 3; i++)
    if (!known_value(w, ops[i], &v[i])) return;
  if (!ops || !S.is_emitting) return;
  if (v[0] < 0 || v[0] > 255 || v[1] < 0 || v[1] > 0xFFFFFFFFll || v[2] < 0 || v[2] > 0xFFFFFFFFll) {
    asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(v[0]), 0LL, 255LL);
    return;
  }
  // Each entry is nine bytes: one for the space, then four each for address and size. The checks
  // come first so that no partial entry is written.
  buf_put(&asm_img.space_used, static_cast<uint8_t>(v[0]));
  buf_put_u32(&asm_img.space_used, static_cast<uint32_t>(v[1]));
  buf_put_u32(&asm_img.space_used, static_cast<uint32_t>(v[2]));
}

// Names must be in lower case, as word_is compares against a lower-case word. The search is
// linear, so the order of the rows is free.
const directive_row directives[] = {
    {"align", false, do_align},       {"dabs", false, do_dabs},         {"db", false, do_db},
    {"ds", false, do_ds},             {"dw", false, do_dw},             {"end", false, do_end},
    {"equ", true, do_equ},            {"fcf", false, do_fcf},           {"file", false, do_file},
    {"fnalign", false, do_fnalign},   {"fnbreak", false, do_fnbreak},   {"fncall", false, do_fncall},
    {"fnconf", false, do_fnconf},     {"fnroot", false, do_fnroot},     {"fnsize", false, do_fnsize},
    {"global", false, do_global},     {"line", false, do_line},         {"opt", false, do_opt},
    {"org", false, do_org},           {"processor", false, do_processor}, {"psect", false, do_psect},
    {"set", true, do_set},            {"signat", false, do_signat},
};
constexpr uint32_t n_directives = sizeof directives / sizeof directives[0];

const directive_row* find(const char* word, size_t len) {
  // The bounds are the lengths of the shortest and longest names, db and processor. A new row
  // outside them would not be found until they are widened.
  if (len < 2 || len > 9) return nullptr;
  for (uint32_t i = 0; i < n_directives; i++)
    if (word_is(word, len, directives[i].name)) return &directives[i];
  return nullptr;
}

}  // namespace

bool directive_is(const char* word, size_t len) { return find(word, len) != nullptr; }

bool directive_takes_name(const char* word, size_t len) {
  const directive_row* d = find(word, len);
  return d && d->takes_name;
}

bool directive_run(const char* word, size_t len, const char* label, size_t label_len, const char* rest) {
  const directive_row* d = find(word, len);
  if (!d) return false;
  // The handler gets the table's spelling of the name, so messages show it in lower case whatever
  // the source wrote. The result tells only whether the word is a directive, not whether its
  // handler succeeded.
  d->run(d->name, label, label_len, rest);
  return true;
}

// For the table test: every row's name.
const char* directive_name(uint32_t i) { return i < n_directives ? directives[i].name : nullptr; }
