// Instructions: their operands, their encoding, and the fields the linker
// finishes. A field whose value is a number is filled here; one that names a
// psect offset is a plain relocation when its offset fits the field as the
// linker's signed addend, and an expression relocation otherwise.
//
// Defaults and choices:
// - f,d,a forms take the destination and the RAM select in either order
//   ("movf x,w,c", "movf (x),c,w"); w/f or 0/1 is the destination, c (or a)/b
//   the RAM select; a lone number after f is the destination.
// - Without a RAM select, an absolute address in the access bank gets a=0;
//   every other address, a relocatable one or one masked with "&0ffh", a=1.
// - An f operand is the low 8 bits of its address, for relocatable addresses
//   too (the hardware's meaning; the bank is the code's business).
// - Branches: a conditional branch, bra or rcall whose target lies in the same
//   psect and out of reach is lengthened: bra becomes goto, rcall call, and a
//   conditional branch the inverted branch over a goto. After a skip
//   instruction nothing is lengthened (the skip would then skip only part of
//   it): that is an error. A target in another psect or module is left to the
//   linker with a range check that names the branch when it fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "msg_numbers.h"
#include "xalloc.h"

// ---------------------------------------------------------------- units

unit* unit_begin() {
  static unit the_unit;
  for (uint32_t i = 0; i < the_unit.n_relocs; i++) free(the_unit.relocs[i].code);
  the_unit.bytes.n = 0;
  the_unit.n_relocs = 0;
  return &the_unit;
}

void unit_put(unit* u, uint8_t b) { buf_put(&u->bytes, b); }

void unit_put_word(unit* u, uint16_t w) {
  buf_put(&u->bytes, static_cast<uint8_t>(w));
  buf_put(&u->bytes, static_cast<uint8_t>(w >> 8));
}

void unit_add_reloc(unit* u, const reloc& r) {
  if (u->n_relocs == u->cap_relocs) {
    u->cap_relocs = u->cap_relocs ? u->cap_relocs * 2 : 8;
    u->relocs = static_cast<reloc*>(xrealloc(u->relocs, sizeof(reloc) * u->cap_relocs));
  }
  u->relocs[u->n_relocs++] = r;
}

// ORs x (width bits) into the unit's bytes at byte, shifted by shift, low byte first.
static void put_bits(unit* u, uint32_t byte, int shift, int width, int64_t x) {
  uint64_t bits = (static_cast<uint64_t>(x) & ((1ull << width) - 1)) << shift;
  for (int i = 0; i < (shift + width + 7) / 8; i++)
    if (byte + i < u->bytes.n) u->bytes.data[byte + i] |= static_cast<uint8_t>(bits >> (8 * i));
}

void field_store(unit* u, const field_desc& f, const expr* e, value v, int64_t lo, int64_t hi) {
  if (v.kind == VK_ABS) {
    int64_t x = v.off;
    if (!v.is_unknown && (x < lo || x > hi)) {
      asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(x), static_cast<long long>(lo),
                      static_cast<long long>(hi));
      x = 0;
    }
    return put_bits(u, f.byte, f.shift, f.width, x);
  }
  if (!S.is_emitting) return;
  int bits = f.shift + f.width;
  int64_t half = int64_t(1) << (bits - 1);
  reloc r;
  r.offset = static_cast<uint16_t>(f.byte);
  r.width = static_cast<uint8_t>((bits + 7) / 8);
  bool whole_bytes = bits % 8 == 0;
  if (f.shift == 0 && v.kind == VK_REL && v.off >= -half && v.off < half) {
    r.type = static_cast<uint8_t>(whole_bytes ? RK_PSECT | bits / 8 : RK_PSECT_BITS | bits);
    r.name = v.ps->name;
    put_bits(u, f.byte, 0, bits, v.off);
  } else {
    const expr* t = e;
    if (f.shift) t = expr_node(X_SHL, 0, const_cast<expr*>(e), expr_node(X_NUM, f.shift, nullptr, nullptr));
    byte_buf code;
    expr_code(&code, t);
    buf_put(&code, EC_END);
    r.type = static_cast<uint8_t>(whole_bytes ? RK_EXPR | bits / 8 : RK_EXPR_BITS | bits);
    r.code = code.data;
    r.code_len = code.n;
  }
  unit_add_reloc(u, r);
}

// ---------------------------------------------------------------- operands

namespace {

constexpr int MAX_OPERANDS = 3;

struct operands {
  int n = 0;
  char** text = nullptr;   // trimmed, NUL-terminated
};

}  // namespace

// ---------------------------------------------------------------- operand lists

namespace {
byte_buf list_text;            // the operands' text, cut at the commas
char** list = nullptr;         // where each operand starts
int list_cap = 0;
}  // namespace

// Splits at commas outside parentheses and quotes, trimming blanks.
char** operand_list(const char* rest, int* n) {
  list_text.n = 0;
  buf_put_str(&list_text, rest);
  char* p = const_cast<char*>(skip_blanks(reinterpret_cast<char*>(list_text.data)));
  *n = 0;
  if (*p == '\0') return list;
  int depth = 0;
  char* start = p;
  for (;; p++) {
    char c = *p;
    if (c == '"' || c == '\'') {
      char* q = p + 1;
      while (*q && *q != c) q += (*q == '\\' && q[1]) ? 2 : 1;
      p = *q ? q : q - 1;
      continue;
    }
    depth += (c == '(') - (c == ')');
    if ((c != ',' || depth > 0) && c != '\0') continue;
    char* end = p;
    while (end > start && is_blank(static_cast<unsigned char>(end[-1]))) end--;
    *end = '\0';
    if (*n == list_cap) {
      list_cap = list_cap ? list_cap * 2 : 16;
      list = static_cast<char**>(xrealloc(list, sizeof(char*) * list_cap));
    }
    list[(*n)++] = start;
    if (c == '\0') return list;
    start = const_cast<char*>(skip_blanks(p + 1));
    p = start - 1;
  }
}

expr* operand_expr(const char* text) {
  const char* p = text;
  expr* e = expr_parse(&p);
  if (e && *skip_blanks(p) != '\0') {
    asm_error(MSG_BAD_OPERAND, text);
    return nullptr;
  }
  return e;
}

namespace {

// A single-letter word operand (w, f, c, a, b), or 0 when it is not one.
char letter_operand(const char* text) {
  if (text[0] == '\0' || text[1] != '\0') return 0;
  char c = text[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return strchr("wfcab", c) ? c : 0;
}

// A 0/1 operand given as a number; -1 after a message.
int bit_operand(const char* text) {
  expr* e = operand_expr(text);
  if (!e) return -1;
  value v = expr_eval(e);
  if (v.kind == VK_ABS && v.is_unknown) return 0;
  if (v.kind != VK_ABS || v.off < 0 || v.off > 1) {
    asm_value_error(MSG_BAD_OPERAND, text);
    return -1;
  }
  return static_cast<int>(v.off);
}

bool in_access_bank(int64_t addr) {
  return (addr >= 0 && addr < S.access_split) || (addr >= 0xF00 + S.access_split && addr <= 0xFFF);
}

// The f operand: low 8 bits of the address; returns the default RAM select.
// *linked is the operand when the linker finishes the field (a relocatable
// address not masked with "&0ffh").
int file_operand(unit* u, const char* text, expr** linked) {
  *linked = nullptr;
  expr* e = operand_expr(text);
  if (!e) return 1;
  value v = expr_eval(e);
  bool masked = expr_is_masked(e);
  if (v.kind == VK_ABS) {
    field_store(u, {0, 0, 8}, e, v, 0, 0xFFF);
    return (!masked && in_access_bank(v.off)) ? 0 : 1;
  }
  expr* t = expr_node(X_LOW, 0, e, nullptr);
  field_store(u, {0, 0, 8}, t, expr_eval(t), 0, 0xFF);
  if (!masked) *linked = e;
  return 1;
}

// A relocatable f operand written with the access bank (",c"): the field's
// expression asks the linker to check that the address lies in the access
// bank, where the instruction reaches it; elsewhere it would reach the byte
// of the access bank with the same low 8 bits.
void access_checked(unit* u, const expr* e, const char* text) {
  for (uint32_t i = 0; i < u->n_relocs; i++) {
    reloc* r = &u->relocs[i];
    if (r->offset != 0 || !r->code) continue;
    char name[120];
    snprintf(name, sizeof name, "%s", text);
    byte_buf code;
    expr_code_access(&code, e, name, S.access_split);
    free(r->code);
    r->code = code.data;
    r->code_len = code.n;
  }
}

// The operands after f of the f,d,a / f,a / f,b,a forms: destination and RAM
// select; returns the RAM select written, -1 after a message.
int file_options(unit* u, const operands& ops, int first, bool has_d, int access) {
  int d = -1, a = -1;
  for (int i = first; i < ops.n; i++) {
    char c = letter_operand(ops.text[i]);
    bool is_bad;
    if (c == 'w' || c == 'f') {
      is_bad = !has_d || d >= 0;
      d = c == 'f';
    } else if (c == 'c' || c == 'a' || c == 'b') {
      is_bad = a >= 0;
      a = c == 'b';
    } else {
      int bit = bit_operand(ops.text[i]);
      if (bit < 0) return -1;
      is_bad = false;
      if (has_d && d < 0 && i == first) d = bit;
      else if (a < 0) a = bit;
      else is_bad = true;
    }
    if (is_bad) {
      asm_error(MSG_BAD_OPERAND, ops.text[i]);
      return -1;
    }
  }
  if (has_d) put_bits(u, 1, 1, 1, d < 0 ? 1 : d);
  put_bits(u, 1, 0, 1, a < 0 ? access : a);
  return a < 0 ? access : a;
}

// call/goto target: k<7:0> of the word address in the first word, k<19:8> in the second.
void store_target(unit* u, uint32_t byte, expr* e) {
  value v = expr_eval(e);
  if (v.kind == VK_ABS) {
    if (!v.is_unknown && (v.off < 0 || v.off > 0x1FFFFF)) {
      asm_value_error(MSG_OUT_OF_RANGE, static_cast<long long>(v.off), 0LL, 0x1FFFFFLL);
      return;
    }
    put_bits(u, byte, 0, 8, v.off >> 1);
    put_bits(u, byte + 2, 0, 12, v.off >> 9);
    return;
  }
  expr* one = expr_node(X_NUM, 1, nullptr, nullptr);
  expr* lo = expr_node(X_LOW, 0, expr_node(X_SHR, 0, e, one), nullptr);
  expr* hi = expr_node(X_SHR, 0, e, expr_node(X_NUM, 9, nullptr, nullptr));
  field_store(u, {static_cast<uint8_t>(byte), 0, 8}, lo, expr_eval(lo), 0, 0xFF);
  field_store(u, {static_cast<uint8_t>(byte + 2), 0, 12}, hi, expr_eval(hi), 0, 0xFFF);
}

// ---------------------------------------------------------------- branches

void long_branch(unit* u, const isa_row* row, expr* target) {
  if (row->form == OF_BR8) {
    unit_put_word(u, static_cast<uint16_t>((row->word1 ^ 0x0100) | 2));   // inverted, over the goto
  }
  unit_put_word(u, strcmp(row->mnemonic, "rcall") == 0 ? 0xEC00 : 0xEF00);
  unit_put_word(u, 0xF000);
  store_target(u, u->bytes.n - 4, target);
}

// The linker checks the reach: ((target - (here + 2)) >> 1) + bias, cleared of
// its sign bit, must not pass 2 * bias - 1; the field's addend takes the bias off.
void branch_reloc(unit* u, int bits, expr* target, const char* text) {
  int64_t bias = bits == 8 ? 128 : 1024;
  put_bits(u, 0, 0, bits, -bias);
  if (!S.is_emitting) return;
  expr* here = expr_node(X_HERE, S.line_loc + 2, nullptr, nullptr);
  here->ps = S.cur;
  expr* d = expr_node(X_ASR, 0, expr_node(X_SUB, 0, target, here), expr_node(X_NUM, 1, nullptr, nullptr));
  expr* w = expr_node(X_AND, 0, expr_node(X_ADD, 0, d, expr_node(X_NUM, bias, nullptr, nullptr)),
                      expr_node(X_NUM, 0x7FFFFFFF, nullptr, nullptr));
  byte_buf code;
  buf_put(&code, EC_TEXT);
  char note[200];
  snprintf(note, sizeof note, "%.190s", text);
  buf_put_str(&code, note);
  expr_code(&code, w);
  buf_put(&code, EC_CONST);
  buf_put_u32(&code, static_cast<uint32_t>(2 * bias - 1));
  buf_put(&code, EC_RANGE);
  reloc r;
  r.type = static_cast<uint8_t>(bits == 8 ? RK_EXPR | 1 : RK_EXPR_BITS | 11);
  r.width = static_cast<uint8_t>(bits == 8 ? 1 : 2);
  r.code = code.data;
  r.code_len = code.n;
  unit_add_reloc(u, r);
}

void branch(unit* u, const isa_row* row, expr* target, const char* text) {
  int bits = row->form == OF_BR8 ? 8 : 11;
  int64_t reach = int64_t(1) << (bits - 1);
  value v = expr_eval(target);
  psect* here = cur_psect();
  bool is_known = !v.is_unknown && ((v.kind == VK_ABS && psect_is_abs(here)) || (v.kind == VK_REL && v.ps == here));
  int64_t n = (v.off - (S.line_loc + 2)) >> 1;
  uint8_t* is_long = &S.is_long[S.line_index];
  if (is_known && !*is_long && (n < -reach || n >= reach)) {
    if (S.after_skip)
      asm_value_error(MSG_BRANCH_RANGE, static_cast<long long>(n));
    else
      *is_long = 1, S.is_moved = true;
  }
  if (*is_long) return long_branch(u, row, target);
  unit_put_word(u, row->word1);
  if (v.is_unknown) return;
  if (is_known) return put_bits(u, 0, 0, bits, n);
  branch_reloc(u, bits, target, text);
}

}  // namespace

// ---------------------------------------------------------------- instructions

static bool count_ok(const isa_row* row, const operands& ops, int lo, int hi) {
  if (ops.n < lo) asm_error(MSG_MISSING_OPERAND, row->mnemonic);
  else if (ops.n > hi) asm_error(MSG_TOO_MANY_OPERANDS, row->mnemonic);
  return ops.n >= lo && ops.n <= hi;
}

// An operand stored in a field of the first word.
static void literal(unit* u, const char* text, const field_desc& f, int64_t lo, int64_t hi) {
  expr* e = operand_expr(text);
  if (e) field_store(u, f, e, expr_eval(e), lo, hi);
}

static void s_operand(unit* u, const operands& ops, uint32_t byte) {
  if (ops.n == 0) return;
  char c = letter_operand(ops.text[0]);
  int s = c == 'f' ? 1 : bit_operand(ops.text[0]);
  if (s > 0) put_bits(u, byte, 0, 1, 1);
}

static void encode(unit* u, const isa_row* row, const operands& ops, const char* rest) {
  switch (row->form) {
    case OF_NONE: case OF_NOP2:
      if (count_ok(row, ops, 0, 0)) unit_put_word(u, row->word1);
      return;
    case OF_S:
      unit_put_word(u, row->word1);
      if (count_ok(row, ops, 0, 1)) s_operand(u, ops, 0);
      return;
    case OF_LIT: case OF_MOVLB:
      unit_put_word(u, row->word1);
      if (count_ok(row, ops, 1, 1))
        row->form == OF_LIT ? literal(u, ops.text[0], {0, 0, 8}, -128, 255) : literal(u, ops.text[0], {0, 0, 4}, 0, 15);
      return;
    case OF_FDA: case OF_FA: case OF_FBA: {
      unit_put_word(u, row->word1);
      int least = 0, most = 0;
      isa_operand_counts(row->form, &least, &most);
      if (!count_ok(row, ops, least, most)) return;
      expr* linked = nullptr;
      int access = file_operand(u, ops.text[0], &linked);
      if (row->form == OF_FBA) literal(u, ops.text[1], {1, 1, 3}, 0, 7);
      int a = file_options(u, ops, row->form == OF_FBA ? 2 : 1, row->form == OF_FDA, access);
      if (a == 0 && linked) access_checked(u, linked, ops.text[0]);
      return;
    }
    case OF_MOVFF:
      unit_put_word(u, row->word1);
      unit_put_word(u, row->word2);
      if (!count_ok(row, ops, 2, 2)) return;
      literal(u, ops.text[0], {0, 0, 12}, 0, 0xFFF);
      return literal(u, ops.text[1], {2, 0, 12}, 0, 0xFFF);
    case OF_LFSR: {
      unit_put_word(u, row->word1);
      unit_put_word(u, row->word2);
      if (!count_ok(row, ops, 2, 2)) return;
      literal(u, ops.text[0], {0, 4, 2}, 0, 2);
      expr* k = operand_expr(ops.text[1]);
      if (!k) return;
      value v = expr_eval(k);
      if (v.kind == VK_ABS) {
        field_store(u, {0, 0, 4}, k, v, 0, 0xFFF);       // range check and the upper 4 bits
        u->bytes.data[0] &= 0xF0;
        put_bits(u, 0, 0, 4, v.off >> 8);
        return put_bits(u, 2, 0, 8, v.off);
      }
      expr* hi = expr_node(X_SHR, 0, k, expr_node(X_NUM, 8, nullptr, nullptr));
      expr* lo = expr_node(X_LOW, 0, k, nullptr);
      field_store(u, {0, 0, 4}, hi, expr_eval(hi), 0, 15);
      return field_store(u, {2, 0, 8}, lo, expr_eval(lo), 0, 255);
    }
    case OF_CALL: case OF_GOTO: {
      unit_put_word(u, row->word1);
      unit_put_word(u, row->word2);
      if (!count_ok(row, ops, 1, row->form == OF_CALL ? 2 : 1)) return;
      expr* k = operand_expr(ops.text[0]);
      if (k) store_target(u, 0, k);
      if (ops.n == 2) {
        operands s;
        s.n = 1;
        s.text = &ops.text[1];
        s_operand(u, s, 1);
      }
      return;
    }
    case OF_BR8: case OF_BR11: {
      if (!count_ok(row, ops, 1, 1)) return unit_put_word(u, row->word1);
      expr* t = operand_expr(ops.text[0]);
      if (!t) return unit_put_word(u, row->word1);
      char text[200];
      snprintf(text, sizeof text, "%s %.150s", row->mnemonic, skip_blanks(rest));
      return branch(u, row, t, text);
    }
  }
}

void instruction_run(const isa_row* row, const char* rest) {
  operands ops;
  unit* u = unit_begin();
  ops.text = operand_list(rest, &ops.n);
  if (ops.n > MAX_OPERANDS) {
    asm_error(MSG_TOO_MANY_OPERANDS, row->mnemonic);
    ops.n = 0;
  }
  encode(u, row, ops, rest);
  // Keep the size of a form whose operands were wrong, so that labels do not move.
  while (u->bytes.n < 2u * row->words) unit_put(u, 0);
  unit_flush(u);
  S.after_skip = row->is_skip;
}
