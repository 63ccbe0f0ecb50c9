// Bits of known value in a function's instructions, as the tidying's forward
// walk meets them: of wreg and of a few bytes of the compiled stack and of
// the memory temporaries (bytes whose reads and writes no device sees).
//   bcf x,3 / clrf x / setf x / movwf x / movff a,x      what x's bits are
//   movlw k / andlw k / iorlw k / xorlw k / movf x,w      what wreg's bits are
//   andwf x,d / iorwf x,d / xorwf x,d                     bit by bit from both
//   btfss x,3 / bra l / ...                               x's bit 3 is set after the jump it did not take
// What a store may reach is forgotten (an auto's name and every block-symbol
// spelling of the stack may name one byte; a store through a pointer may
// reach any stack byte; a store into a name the walk cannot place, any
// byte); a label, call, return or jump forgets everything. The tidying then
// drops a bcf or bsf of a bit already so, and a btfsc or btfss on a known bit
// goes (it never skips) or goes with the line it always skips.
#include <cstdio>
#include <cstring>

#include "coriant.h"

namespace {

// The entry for key, or -1.
int find(const tb_state* s, const char* key) {
  for (int i = 0; i < s->n; i++)
    if (strcmp(s->keys[i], key) == 0) return i;
  return -1;
}

void remove_at(tb_state* s, int i) {
  s->n--;
  if (i == s->n) return;
  memcpy(s->keys[i], s->keys[s->n], sizeof s->keys[0]);
  s->classes[i] = s->classes[s->n];
  s->known[i] = s->known[s->n];
  s->values[i] = s->values[s->n];
}

bool is_tracked(const tb_operand& o) { return o.is_followed && (o.cls == TB_STACK || o.cls == TB_BLOCK || o.cls == TB_TEMP); }

// Whether a store into (key, cls) may change the byte held (as the tidying's copies are forgotten).
bool may_reach(const char* key, tb_class cls, const char* held, tb_class held_cls) {
  switch (cls) {
    case TB_NONE: case TB_W: return false;
    case TB_TEMP: return strcmp(held, key) == 0;
    case TB_STACK: return strcmp(held, key) == 0 || held_cls == TB_BLOCK;
    case TB_BLOCK: case TB_INDIRECT: return held_cls == TB_STACK || held_cls == TB_BLOCK;
    default: return true;
  }
}

void forget_stored(tb_state* s, const char* key, tb_class cls) {
  if (cls == TB_W) s->w_known = 0;
  for (int i = s->n - 1; i >= 0; i--)
    if (may_reach(key, cls, s->keys[i], s->classes[i])) remove_at(s, i);
  if (s->pending.bit >= 0 && (cls == TB_W ? s->pending.cls == TB_W : may_reach(key, cls, s->pending.key, s->pending.cls)))
    s->pending.bit = -1;
}

// Known bits of a byte after a store: (known, values) for a tracked key; nothing for another.
void set_bits(tb_state* s, const tb_operand& to, uint8_t known, uint8_t values) {
  if (to.cls == TB_W) {
    s->w_known = known;
    s->w_values = values & known;
    return;
  }
  forget_stored(s, to.key, to.cls);
  if (!is_tracked(to) || !known || strlen(to.key) >= sizeof s->keys[0]) return;
  if (s->n == TB_MAX_BYTES) remove_at(s, 0);
  snprintf(s->keys[s->n], sizeof s->keys[0], "%s", to.key);
  s->classes[s->n] = to.cls;
  s->known[s->n] = known;
  s->values[s->n++] = values & known;
}

// What is known of a byte: (known, values).
void get_bits(const tb_state* s, const tb_operand& from, uint8_t* known, uint8_t* values) {
  *known = *values = 0;
  if (from.cls == TB_W) {
    *known = s->w_known;
    *values = s->w_values;
    return;
  }
  if (!is_tracked(from)) return;
  int i = find(s, from.key);
  if (i >= 0) *known = s->known[i], *values = s->values[i];
}

bool is(const tb_insn& x, const char* mnemonic) { return strcmp(x.mnemonic, mnemonic) == 0; }

// The literal operations on wreg: andlw, iorlw, xorlw, movlw keep what they make known.
bool step_literal(tb_state* s, const tb_insn& x) {
  uint8_t k = (uint8_t)x.literal;
  if (x.literal < 0) return false;
  if (is(x, "movlw")) s->w_known = 0xFF, s->w_values = k;
  else if (is(x, "andlw")) s->w_values &= k, s->w_known |= (uint8_t)~k;
  else if (is(x, "iorlw")) s->w_values |= k, s->w_known |= k;
  else if (is(x, "xorlw")) s->w_values ^= k & s->w_known;
  else return false;
  s->w_values &= s->w_known;
  return true;
}

// The bit operations and the plain stores, whose results are known bit by bit.
bool step_known(tb_state* s, const tb_insn& x) {
  uint8_t known, values, mask = x.bit >= 0 ? (uint8_t)(1u << x.bit) : 0;
  if ((is(x, "bcf") || is(x, "bsf")) && mask) {
    get_bits(s, x.file, &known, &values);
    set_bits(s, x.file, known | mask, is(x, "bsf") ? values | mask : values & ~mask);
    return true;
  }
  if (is(x, "clrf") || is(x, "setf")) {
    set_bits(s, x.file, 0xFF, is(x, "setf") ? 0xFF : 0);
    return true;
  }
  if (is(x, "movwf")) {
    set_bits(s, x.file, s->w_known, s->w_values);
    return true;
  }
  if (is(x, "movff")) {
    get_bits(s, x.file, &known, &values);
    set_bits(s, x.dest, known, values);
    return true;
  }
  if (is(x, "andwf") || is(x, "iorwf") || is(x, "xorwf")) {   // bit by bit from the byte's bits and wreg's
    get_bits(s, x.file, &known, &values);
    uint8_t wk = s->w_known, wv = s->w_values, k, v;
    if (is(x, "andwf")) k = (uint8_t)((known & wk) | (known & ~values) | (wk & ~wv)), v = values & wv;
    else if (is(x, "iorwf")) k = (uint8_t)((known & wk) | (known & values) | (wk & wv)), v = values | wv;
    else k = known & wk, v = values ^ wv;
    set_bits(s, x.to_w ? tb_operand{"wreg", TB_W, true} : x.file, k, v & k);
    return true;
  }
  if (is(x, "movf") && x.to_w) {
    get_bits(s, x.file, &known, &values);
    set_bits(s, tb_operand{"wreg", TB_W, true}, known, values);
    return true;
  }
  return false;
}

}  // namespace

int tb_bit_number(const char* op) {
  if (op[0] >= '0' && op[0] <= '7' && op[1] == 0) return op[0] - '0';
  if (op[0] == '(' && op[1] >= '0' && op[1] <= '7' && strcmp(op + 2, ")&7") == 0) return op[1] - '0';
  return -1;
}

int tb_bit(const tb_state* s, const tb_operand& byte, int bit) {
  uint8_t known, values;
  if (bit < 0 || bit > 7) return -1;
  get_bits(s, byte, &known, &values);
  return (known >> bit) & 1 ? (values >> bit) & 1 : -1;
}

void tb_step(tb_state* s, const tb_insn& x) {
  tb_fact pending = s->pending;
  s->pending.bit = -1;
  if (x.is_conditional && x.is_jump) {   // not taken: the skip skipped it, so its bit is known
    if (pending.bit >= 0) {
      tb_operand byte{pending.key, pending.cls, true};
      uint8_t known, values, mask = (uint8_t)(1u << pending.bit);
      get_bits(s, byte, &known, &values);
      set_bits(s, byte, known | mask, pending.value ? values | mask : values & ~mask);
    }
    return;
  }
  if (x.is_flow || x.is_jump) {
    *s = tb_state{};
    return;
  }
  if (x.is_skip) {   // btfsc x,b skips when the bit is clear: after the line it skips, the bit was clear
    if ((is(x, "btfsc") || is(x, "btfss")) && x.bit >= 0 && (is_tracked(x.file) || x.file.cls == TB_W) &&
        strlen(x.file.key) < sizeof s->pending.key) {
      snprintf(s->pending.key, sizeof s->pending.key, "%s", x.file.key);
      s->pending.cls = x.file.cls;
      s->pending.bit = x.bit;
      s->pending.value = is(x, "btfss");
    }
    if (x.writes_file) forget_stored(s, x.file.key, x.file.cls);
    if (x.writes_w) s->w_known = 0;
    return;
  }
  if (!x.is_conditional && (step_literal(s, x) || step_known(s, x))) return;
  // Anything else: what it writes is no longer known.
  if (x.writes_file) forget_stored(s, x.file.key, x.file.cls);
  if (x.writes_dest) forget_stored(s, x.dest.key, x.dest.cls);
  if (x.writes_w) s->w_known = 0;
}
