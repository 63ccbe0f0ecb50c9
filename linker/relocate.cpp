// Relocation: in pass 1 each TEXT record widens its psect's extent in the
// module; in pass 2 it moves to its final address, the RELOC record after it
// patches its fields with psect and symbol values, and the bytes go out. The
// stack evaluator of expressions serves complex relocations, CONDITION
// records and the fields of final listings.
#include <algorithm>
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"

namespace {

// The TEXT record being relocated.
struct text_state {
  uint8_t body[OBJ_BODY_MAX] = {};
  uint16_t n = 0;                // body length
  uint8_t* data = nullptr;       // the data bytes inside body
  uint16_t count = 0;            // data bytes
  uint16_t start = 0;            // first byte not written yet
  uint16_t written = 0;          // bytes written so far
  uint32_t address = 0;          // output address of data[start]
  uint32_t location = 0;         // link address of data[0] for PC-relative values
  entry* ps = nullptr;
  const char* psect_name = "";
  bool is_set = false;
};
text_state cur;

constexpr int STACK_MAX = 42;
char range_text[256] = "";       // the text of operator 19
uint32_t expr_location = 0;      // location for PC-relative operands

uint32_t delta_of(const entry* ps) { return (ps && ps->attr && ps->attr->delta) ? ps->attr->delta : 1; }

entry* psect_lookup(const char* name) {
  entry* e = sym_find(name, EF_PSECT);
  return (e && e->attr) ? e : nullptr;
}

// The psect's extent in this module grows to cover the TEXT record.
void text_extent(const obj_text& t, entry* ps) {
  if (!ps) return;
  psect_attr* a = ps->attr;
  uint64_t end = static_cast<uint64_t>(t.address) + t.n_data;
  if (ps->flags & EF_ABS_ADDR) end -= std::min<uint64_t>(end, a->link);
  if (end > a->extent) {
    if (!a->extent) L.extended.push_back(ps);
    a->extent = static_cast<uint32_t>(end);
  }
}

}  // namespace

void relocate_reset() { cur = text_state{}; }

uint32_t text_location() { return cur.location; }

uint32_t psect_base(const entry* ps) {
  const psect_attr* a = ps->attr;
  uint32_t v = a->link + ((ps->flags & EF_ABS) ? 0 : a->offset);
  return v / delta_of(ps);
}

void rec_text_1(const obj_record* r) {
  obj_text t;
  obj_decode_text(r, &t);
  text_extent(t, *t.psect ? sym_enter(t.psect, EF_PSECT | EF_GLOBAL) : nullptr);
}

void rec_text_2(const obj_record* r) {
  flush_text();
  out_flush_open();
  obj_text t;
  obj_decode_text(r, &t);
  entry* ps = *t.psect ? psect_lookup(t.psect) : nullptr;
  if (!ps) ps = L.abs_psect;
  text_extent(t, ps);
  memcpy(cur.body, r->body, r->length);
  cur.n = r->length;
  cur.data = cur.body + (t.data - r->body);
  cur.count = t.n_data;
  cur.start = cur.written = 0;
  cur.ps = ps;
  cur.psect_name = reinterpret_cast<const char*>(cur.body + 4);
  cur.is_set = true;
  psect_attr* a = ps->attr;
  bool bounded = (ps->flags & EF_BOUNDED) != 0;
  uint32_t address = t.address + ((ps->flags & EF_ABS) ? 0 : a->offset);
  cur.location = address + ((opt.relocatable || bounded) ? 0 : a->link);
  if (!opt.relocatable && !bounded) address += a->load;
  cur.address = address;
  put_u32(&L.order, cur.body, address);
}

void flush_text() {
  if (!cur.is_set || opt.symbols_only || L.is_suppressed || cur.start >= cur.count) return;
  uint16_t n = static_cast<uint16_t>(cur.count - cur.start);
  if (opt.is_binary) {
    if (cur.address < opt.binary_base) {
      lines_position(cur.ps, cur.location + cur.start);
      msg_report(MSG_BELOW_BASE, static_cast<unsigned long>(opt.binary_base));
    }
    out_raw(cur.address - opt.binary_base, cur.data + cur.start, n);
  } else {
    uint8_t body[OBJ_BODY_MAX];
    size_t name_len = strlen(cur.psect_name) + 1;
    put_u32(&L.order, body, cur.address);
    memcpy(body + 4, cur.psect_name, name_len);
    memcpy(body + 4 + name_len, cur.data + cur.start, n);
    out_write_record(rec::TEXT, body, static_cast<uint16_t>(4 + name_len + n));
  }
  cur.address += n;
  cur.written = static_cast<uint16_t>(cur.written + n);
  cur.start = cur.count;
}

// ---------------------------------------------------------------- fields

namespace {

struct field_shape {
  uint32_t mask = 0;
  int bytes = 0;
};

field_shape shape_of(uint8_t type) {
  field_shape f;
  uint8_t w = type & 0x0F;
  if ((type & 0xF0) >= 0xC0) {
    f.bytes = (w + 7) / 8;
    f.mask = w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1;
  } else {
    f.bytes = w;
    f.mask = w >= 4 ? 0xFFFFFFFFu : (1u << (8 * w)) - 1;
  }
  return f;
}

uint32_t field_read(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return get_u16(&L.order, p);
    case 3: return get_u24(&L.order, p);
    default: return get_u32(&L.order, p);
  }
}

void field_write(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: put_u16(&L.order, p, static_cast<uint16_t>(v)); break;
    case 3: put_u24(&L.order, p, v); break;
    default: put_u32(&L.order, p, v); break;
  }
}

// What a fixup message says about where the field is.
struct place_text {
  const char* lib = "";
  const char* open = "";
  char input[300] = "";
};

place_text place_of() {
  place_text t;
  if (L.cur_input < 0) return t;
  const input_rec& in = L.inputs[static_cast<size_t>(L.cur_input)];
  if (L.module && L.module->member >= 0) {
    t.lib = in.path;
    t.open = "(";
    snprintf(t.input, sizeof t.input, "%s)", L.module->name);
  } else {
    snprintf(t.input, sizeof t.input, "%s", in.path);
  }
  return t;
}

// Adds value to the field at pos of data (count bytes). `name` is the psect
// or symbol of a named relocation (null for an expression).
void store_into(uint8_t* data, uint16_t count, uint32_t location, uint16_t pos, uint8_t type, uint32_t value,
                uint32_t psect_flags, const char* kind_word, const char* name, bool quiet) {
  field_shape f = shape_of(type);
  if (f.bytes < 1 || f.bytes > 4) {
    msg_report(MSG_RELOC_SIZE, static_cast<unsigned>(type));
    return;
  }
  if (static_cast<uint32_t>(pos) + f.bytes > count) {
    msg_report(MSG_RELOC_OFFSET, static_cast<int>(pos), static_cast<int>(count), f.bytes);
    return;
  }
  uint8_t* p = data + pos;
  uint32_t contents = field_read(p, f.bytes);
  uint32_t addend = contents & f.mask;
  uint32_t high_bit = (f.mask >> 1) + 1;
  if (addend & high_bit) addend |= ~f.mask;
  uint32_t sum = value + addend;
  if (f.bytes == 1 && (psect_flags & (EF_BYTE_WRAP | EF_BIT))) sum &= 0xFF;
  field_write(p, f.bytes, (contents & ~f.mask) | (sum & f.mask));
  if (!(sum & ~f.mask) || (sum | f.mask) == 0xFFFFFFFFu || quiet) return;
  place_text t = place_of();
  unsigned long at = static_cast<unsigned long>(location) + pos;
  if (name)
    msg_report(MSG_FIXUP_SYMBOL, kind_word, name, static_cast<unsigned long>(sum), f.bytes, f.bytes == 1 ? "" : "s",
               at, t.lib, t.open, t.input, L.record_number, static_cast<unsigned>(pos));
  else
    msg_report(MSG_FIXUP_EXPR, static_cast<unsigned long>(sum), f.bytes, f.bytes == 1 ? "" : "s", at, t.lib, t.open,
               t.input, L.record_number, static_cast<unsigned>(pos));
}

}  // namespace

// ---------------------------------------------------------------- the evaluator

namespace {

// A name operand at *p (inside the code); null when the code ends first.
const char* code_name(const uint8_t** p, const uint8_t* end) {
  const uint8_t* s = *p;
  const uint8_t* z = static_cast<const uint8_t*>(memchr(s, 0, static_cast<size_t>(end - s)));
  if (!z) return nullptr;
  *p = z + 1;
  return reinterpret_cast<const char*>(s);
}

uint32_t symbol_value(const char* name, bool* has_psect) {
  entry* e = sym_lookup_symbol(name);
  if (!e) e = sym_enter(name, EF_GLOBAL);
  *has_psect = e->psect && e->psect->attr;
  return *has_psect ? e->value / delta_of(e->psect) : e->value;
}

uint32_t rotate_encode(uint32_t t) {
  if (t < 256) return t;
  int s = 0;
  while (s < 32 && !((t >> s) & 1)) s++;
  if (t & ~(0xFFu << s)) return 0xFFFF;
  uint32_t v = t >> s, rot;
  if (s & 1) {
    v <<= 1;
    if (v > 0xFF) return 0xFFFFFFFF;
    rot = static_cast<uint32_t>(33 - s) / 2;
  } else {
    rot = static_cast<uint32_t>(32 - s) / 2;
  }
  return v | rot << 8;
}

}  // namespace

namespace {

// The evaluator's operators as a table: how each takes its operands, and
// for the arithmetic ones the function of the top of the stack T and the
// item below it B. The stack holds at most STACK_MAX values.
enum op_kind : uint8_t {
  OP_UNARY,    // T := f(T)
  OP_BINARY,   // B, T := f(T, B)
  OP_CONST,    // a 4-byte constant follows
  OP_PSECT,    // a psect name follows: its base, pc-relative base or selector
  OP_SYMBOL,   // a symbol name follows: its value, pc-relative value or selector
  OP_TEXT,     // a text follows: the name of the next range check
  OP_KNOWN,    // a symbol name follows: 1 when it is defined
  OP_RANGE,    // the range check of the two values left; ends the expression
  OP_ACCESS,   // the check that an address lies in the access bank
};
enum op_form : uint8_t { FORM_VALUE, FORM_PCREL, FORM_SELECTOR };

struct op_row {
  uint8_t op;                              // the operator byte
  op_kind kind;
  op_form form;                            // OP_PSECT, OP_SYMBOL
  uint32_t (*apply)(uint32_t t, uint32_t b);   // OP_UNARY, OP_BINARY
};

uint32_t shift_count(uint32_t b) { return b & 31; }

constexpr op_row OP_TABLE[] = {
    {EXPR_LOW, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return t & 0xFF; }},
    {EXPR_HIGH, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return (t >> 8) & 0xFF; }},
    {EXPR_CONST, OP_CONST, FORM_VALUE, nullptr},
    {EXPR_ADD, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t + b; }},
    {EXPR_SUB, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t - b; }},
    {EXPR_MUL, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t * b; }},
    {EXPR_DIV, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return b ? t / b : 0; }},
    {EXPR_SHL, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t << shift_count(b); }},
    {EXPR_SHR, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t >> shift_count(b); }},
    {EXPR_AND, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t & b; }},
    {EXPR_OR, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t | b; }},
    {EXPR_XOR, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return t ^ b; }},
    {EXPR_NOT, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return ~t; }},
    {EXPR_NEG, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return 0u - t; }},
    {EXPR_BIT_CLEAR, OP_BINARY, FORM_VALUE,
     [](uint32_t t, uint32_t b) { return (t >> shift_count(b)) & ~(1u << ((b >> 16) & 31)); }},
    {EXPR_PSECT, OP_PSECT, FORM_VALUE, nullptr},
    {EXPR_MOD, OP_BINARY, FORM_VALUE, [](uint32_t t, uint32_t b) { return b ? t % b : 0; }},
    {EXPR_RANGE, OP_RANGE, FORM_VALUE, nullptr},
    {EXPR_TEXT, OP_TEXT, FORM_VALUE, nullptr},
    {EXPR_KNOWN, OP_KNOWN, FORM_VALUE, nullptr},
    {EXPR_ROTATE, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return rotate_encode(t); }},
    {EXPR_ASR, OP_BINARY, FORM_VALUE,
     [](uint32_t t, uint32_t b) { return static_cast<uint32_t>(static_cast<int32_t>(t) >> shift_count(b)); }},
    {EXPR_ABS, OP_UNARY, FORM_VALUE, [](uint32_t t, uint32_t) { return static_cast<int32_t>(t) < 0 ? 0u - t : t; }},
    {EXPR_ACCESS, OP_ACCESS, FORM_VALUE, nullptr},
    {EXPR_SYMBOL, OP_SYMBOL, FORM_VALUE, nullptr},
    {EXPR_PSECT_PCREL, OP_PSECT, FORM_PCREL, nullptr},
    {EXPR_SYMBOL_PCREL, OP_SYMBOL, FORM_PCREL, nullptr},
    {EXPR_PSECT_SEL, OP_PSECT, FORM_SELECTOR, nullptr},
    {EXPR_SYMBOL_SEL, OP_SYMBOL, FORM_SELECTOR, nullptr},
};

const op_row* op_find(uint8_t op) {
  for (const op_row& r : OP_TABLE)
    if (r.op == op) return &r;
  return nullptr;
}

// A psect operand: its base, the base less the field's place, or its selector.
uint32_t psect_operand(const char* name, op_form form, uint32_t offset) {
  entry* ps = psect_lookup(name);
  if (!ps) ps = sym_enter(name, EF_PSECT | EF_GLOBAL);
  if (form == FORM_SELECTOR) {
    ps->flags |= EF_SIGNAT;
    return ps->attr->selector;
  }
  uint32_t v = psect_base(ps);
  return form == FORM_PCREL ? v - expr_location - offset : v;
}

// A symbol operand: its value, the value less the field's place, or its psect's selector.
uint32_t symbol_operand(const char* name, op_form form, uint32_t offset) {
  bool has_psect;
  uint32_t v = symbol_value(name, &has_psect);   // enters a symbol met for the first time
  if (form == FORM_SELECTOR) {
    entry* e = sym_lookup_symbol(name);
    if (e && e->psect) e->psect->flags |= EF_SIGNAT;
    return (e && e->psect && e->psect->attr) ? e->psect->attr->selector : 0;
  }
  return form == FORM_PCREL ? v - expr_location - offset : v;
}

// The evaluation of one expression: its stack and where it reads.
struct eval_state {
  uint32_t stack[STACK_MAX];
  int n = 0;
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint32_t offset = 0;     // the field's offset from the expression's location
};

bool eval_push(eval_state* s, uint32_t v) {
  if (s->n >= STACK_MAX) return false;
  s->stack[s->n++] = v;
  return true;
}

// An operator with an operand in the code: false when the code is malformed.
bool eval_operand(eval_state* s, const op_row* row) {
  if (row->kind == OP_CONST) {
    if (s->end - s->p < 4) return false;
    uint32_t v = get_u32(&L.order, s->p);
    s->p += 4;
    return eval_push(s, v);
  }
  const char* name = code_name(&s->p, s->end);
  if (!name) return false;
  switch (row->kind) {
    case OP_TEXT: snprintf(range_text, sizeof range_text, "%s", name); return true;
    case OP_KNOWN: return eval_push(s, sym_lookup_symbol(name) ? 1 : 0);
    case OP_PSECT: return eval_push(s, psect_operand(name, row->form, s->offset));
    default: return eval_push(s, symbol_operand(name, row->form, s->offset));
  }
}

// An arithmetic operator on the top of the stack: false when too few values.
bool eval_apply(eval_state* s, const op_row* row) {
  bool is_binary = row->kind == OP_BINARY;
  if (s->n < (is_binary ? 2 : 1)) return false;
  uint32_t t = s->stack[s->n - 1], b = is_binary ? s->stack[s->n - 2] : 0;
  if (is_binary) s->n--;
  s->stack[s->n - 1] = row->apply(t, b);
  return true;
}

// The range check that ends an expression: the value B must not pass the limit T.
bool eval_range(eval_state* s, uint32_t* value, bool* range_failed) {
  if (s->n != 2) {
    msg_report(MSG_BAD_RANGE_CHECK);
    return false;
  }
  uint32_t t = s->stack[1], b = s->stack[0];
  if (static_cast<int32_t>(t) < static_cast<int32_t>(b)) {
    msg_report(MSG_RANGE_CHECK, range_text, static_cast<unsigned long>(expr_location + s->offset),
               static_cast<unsigned long>(expr_location), static_cast<int>(s->offset), static_cast<unsigned long>(b),
               static_cast<unsigned long>(t));
    *range_failed = true;
    return false;
  }
  *value = b;
  return true;
}

// The access-bank check: the address T, reached with the a bit clear, must lie
// in access RAM (below the split B) or among the access SFRs (0xF00 + B to
// 0xFFF); anywhere else the instruction reaches another byte. T stays.
bool eval_access(eval_state* s) {
  if (s->n < 2) return false;
  uint32_t t = s->stack[s->n - 1], split = s->stack[s->n - 2];
  s->n--;
  s->stack[s->n - 1] = t;
  if (split > 0x100 || t < split || (t >= 0xF00 + split && t <= 0xFFF)) return true;
  place_text p = place_of();
  msg_report(MSG_OUTSIDE_ACCESS_BANK, range_text, static_cast<unsigned long>(t),
             static_cast<unsigned long>(split), static_cast<unsigned long>(0xF00 + split),
             static_cast<unsigned long>(expr_location + s->offset), p.lib, p.open, p.input);
  return true;
}

}  // namespace

bool evaluate(const uint8_t* code, uint16_t length, uint32_t offset, uint32_t* value, bool* range_failed) {
  if (opt.relocatable || opt.keep_relocs || opt.keep_relocs_high) msg_report(MSG_COMPLEX_RELOCATABLE);
  eval_state s;
  s.p = code;
  s.end = code + length;
  s.offset = offset;
  *range_failed = false;
  range_text[0] = '\0';   // a text names the checks of its own expression only
  while (s.p < s.end) {
    uint8_t op = *s.p++;
    if (op == EXPR_END) break;
    const op_row* row = op_find(op);
    if (!row) {
      msg_report(MSG_COMPLEX_OPERATOR, static_cast<unsigned>(op));
      return false;
    }
    if (row->kind == OP_RANGE) return eval_range(&s, value, range_failed);
    bool ok = (row->kind == OP_UNARY || row->kind == OP_BINARY) ? eval_apply(&s, row)
              : row->kind == OP_ACCESS                            ? eval_access(&s)
                                                                  : eval_operand(&s, row);
    if (!ok) {
      msg_report(MSG_BAD_COMPLEX);
      return false;
    }
  }
  if (s.n != 1) {
    msg_report(MSG_BAD_COMPLEX);
    return false;
  }
  *value = s.stack[0];
  return true;
}

bool field_relocate(uint8_t* bytes, uint8_t offset, uint8_t type, const uint8_t* code, uint16_t length,
                    uint32_t location) {
  expr_location = location;
  uint32_t v;
  bool failed;
  if (!evaluate(code, length, offset, &v, &failed)) return false;
  uint8_t kind = type & 0xF0;
  if (kind == 0x70) v = v - location - offset;
  store_into(bytes, 4, location, offset, type, v, 0, "", nullptr, false);
  return true;
}

// ---------------------------------------------------------------- RELOC

namespace {

// The psect a simple relocation involves: the psect named, or the symbol's.
void reloc_copy(uint16_t pos, uint8_t type, const char* name) {
  size_t n = strlen(name);
  uint8_t* p = out_open_record(rec::RELOC, static_cast<uint16_t>(4 + n));
  if (!p) return;
  put_u16(&L.order, p, pos);
  p[2] = type;
  memcpy(p + 3, name, n + 1);
  out_advance(static_cast<uint16_t>(4 + n));
}

void reloc_absolute(const obj_reloc& e) {
  uint8_t kind = e.type & 0xF0;
  uint16_t pos = static_cast<uint16_t>(e.offset - cur.written);
  uint32_t value = 0;
  entry* ps = nullptr;
  entry* sym = nullptr;
  const char* kind_word = (kind & 0x20) ? "symbol" : "psect";
  switch (kind) {
    case 0x00: case 0x80: break;
    case 0x10: case 0xD0: case 0x40: case 0x50: case 0x90:
      ps = psect_lookup(e.name);
      if (!ps) ps = sym_enter(e.name, EF_PSECT | EF_GLOBAL);
      value = kind == 0x90 ? ps->attr->selector : psect_base(ps);
      if (kind == 0x40 || kind == 0x50) value = value - cur.location - pos;
      if (kind == 0x90) ps->flags |= EF_SIGNAT;
      break;
    case 0x20: case 0xE0: case 0x60: case 0xA0:
      sym = sym_lookup_symbol(e.name);
      if (!sym) sym = sym_enter(e.name, EF_GLOBAL);
      ps = (sym->psect && sym->psect->attr) ? sym->psect : nullptr;
      if (!ps && kind != 0x60) return;
      if (kind == 0xA0) {
        value = ps->attr->selector;
        ps->flags |= EF_SIGNAT;
      } else {
        value = ps ? sym->value / delta_of(ps) : sym->value;
        if (kind == 0x60) value = value - cur.location - pos;
      }
      break;
    case 0x30: case 0xF0: case 0x70: {
      bool failed;
      expr_location = cur.location;
      if (!evaluate(e.expr.code, e.expr.length, pos, &value, &failed)) return;
      if (kind == 0x70) value = value - cur.location - e.offset;
      break;
    }
    default: msg_report(MSG_RELOC_TYPE, static_cast<unsigned>(e.type)); return;
  }
  uint32_t flags = ps ? ps->flags : 0;
  bool quiet = ps && ps->attr && ps->attr->is_failed;
  bool complex = obj_reloc_is_complex(e.type);
  store_into(cur.data, cur.count, cur.location, pos, e.type, value, flags, kind_word, complex ? nullptr : e.name, quiet);
  bool keep = (e.type < 0x80) ? opt.keep_relocs : opt.keep_relocs_high;
  if (keep && !complex && ps && !(ps->flags & EF_ABS_ADDR) && kind != 0x00 && kind != 0x80)
    reloc_copy(pos, static_cast<uint8_t>(e.type & ~0x70), ps->name);
}

void reloc_relocatable(const obj_reloc& e) {
  uint8_t type = e.type;
  uint16_t pos = static_cast<uint16_t>(e.offset - cur.written);
  const char* name = e.name;
  uint32_t value = 0;
  if (obj_reloc_is_complex(type)) {
    bool failed;
    expr_location = cur.location;
    if (evaluate(e.expr.code, e.expr.length, pos, &value, &failed))
      store_into(cur.data, cur.count, cur.location, pos, type, value, 0, "", nullptr, false);
    return;
  }
  if ((type & 0x30) == 0x20) {
    entry* sym = sym_lookup_symbol(name);
    if (sym && entry_kind(sym) != K_UNDEF && sym->psect && sym->psect->attr) {
      entry* ps = sym->psect;
      type = static_cast<uint8_t>(type & ~0x30);
      if (!(ps->flags & EF_ABS_ADDR)) type |= 0x10;
      name = ps->name;
      value = sym->value - ((ps->flags & EF_ABS) ? 0 : ps->attr->offset);
      store_into(cur.data, cur.count, cur.location, pos, type, value, ps->flags, "", nullptr, true);
    }
  }
  if (type > 0x0F) reloc_copy(pos, type, name);
  uint8_t kind = type & 0xF0;
  entry* ps = (kind == 0x10 || kind == 0x40 || kind == 0x50) ? psect_lookup(name) : nullptr;
  if (ps && ps->attr && !(ps->flags & EF_ABS))
    store_into(cur.data, cur.count, cur.location, pos, type, ps->attr->offset, ps->flags, "", nullptr, true);
  if (kind == 0x30 || kind == 0x70 || kind >= 0xB0) msg_report(MSG_RELOC_TYPE, static_cast<unsigned>(type));
}

}  // namespace

void rec_reloc_2(const obj_record* r) {
  if (!cur.is_set) return;
  obj_cursor c = obj_body(r);
  obj_reloc e;
  while (obj_next_reloc(&c, &e)) {
    lines_position(cur.ps, cur.location + e.offset);   // messages name the field's source line
    if (opt.relocatable) reloc_relocatable(e);
    else reloc_absolute(e);
  }
  set_position();
}

// ---------------------------------------------------------------- START, SEGSTART, CONDITION

// A START or SEGSTART record of the output: the pending text first, then
// the address and the psect name.
static void write_start(uint8_t type, uint32_t address, const char* psect) {
  flush_text();
  uint8_t body[OBJ_BODY_MAX];
  size_t n = strlen(psect);
  put_u32(&L.order, body, address);
  memcpy(body + 4, psect, n + 1);
  out_write_record(type, body, static_cast<uint16_t>(5 + n));
}

void rec_start_2(const obj_record* r) {
  obj_start s;
  obj_decode_start(r, &s);
  if (L.seen_start) msg_report(MSG_START_TWICE);
  L.seen_start = true;
  if (opt.is_binary) return;
  entry* ps = *s.psect ? psect_lookup(s.psect) : nullptr;
  uint32_t address = s.address;
  if (ps) {
    uint32_t d = delta_of(ps);
    address += ((ps->flags & EF_ABS) ? 0 : ps->attr->offset) / d;
    if (!opt.relocatable) address += ps->attr->link / d;
  }
  write_start(rec::START, address, s.psect);
}

void rec_segstart_2(const obj_record* r) {
  obj_start s;
  obj_decode_start(r, &s);
  if (L.seen_start) msg_report(MSG_START_TWICE);
  L.seen_start = true;
  if (opt.is_binary) return;
  entry* ps = *s.psect ? psect_lookup(s.psect) : nullptr;
  uint32_t address = s.address;
  if (ps && !opt.relocatable) {
    address += ps->attr->selector;
    ps->flags |= EF_SIGNAT;
  }
  write_start(rec::SEGSTART, address, s.psect);
}

void rec_condition(const obj_record* r) {
  obj_expr e;
  obj_decode_condition(r, &e);
  bool save_r = opt.relocatable, save_l = opt.keep_relocs, save_lm = opt.keep_relocs_high;
  opt.relocatable = opt.keep_relocs = opt.keep_relocs_high = false;
  uint32_t v = 0;
  bool failed;
  expr_location = 0;
  bool ok = evaluate(e.code, e.length, 0, &v, &failed);
  opt.relocatable = save_r, opt.keep_relocs = save_l, opt.keep_relocs_high = save_lm;
  if (!ok || v == 0) L.skip_module = true;
}

void end_of_pass_2() {
  flush_text();
  out_flush_open();
  if (!L.seen_start && !opt.relocatable && !opt.is_binary && !opt.symbols_only) {
    msg_report(MSG_NO_START);
    uint8_t body[5] = {0, 0, 0, 0, 0};
    out_write_record(rec::START, body, 5);
  }
  if (!opt.is_binary) {
    uint8_t body[2] = {0, 0};
    out_write_record(rec::END, body, 2);
  }
  if (map_out) {
    map_common();
    map_tables();
  }
}
