// The listing-record file (-l): the listing's text with every relocatable
// field left open. The linker reads it when every address is final, fills each
// field with its value in hexadecimal and writes the listing the LISTRELOC
// record names.
//
// A listing line is the address (6 digits), the code (up to four words, 4
// digits each, or bytes of an odd-sized line), the source line number and
// the source text. A word whose bytes hold two fields is shown as two bytes.
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "asteron.h"
#include "objrec.h"
#include "xalloc.h"

namespace {

obj_writer records;            // the records of the current pass
bool has_unit = false;         // the current line placed something
byte_buf unit_bytes;           // a copy of what it placed
reloc unit_relocs[16];
uint32_t n_unit_relocs = 0;
const psect* unit_ps = nullptr;
int64_t unit_loc = 0;
bool has_code = false;         // a unit with bytes (else only an address)
int line_number = 0;

byte_buf pending;              // text not yet in a record

void flush_text() {
  if (pending.n) obj_write_condexpr(&records, reinterpret_cast<const char*>(pending.data), pending.n);
  pending.n = 0;
}

// Text joins the pending record; a record holds at most the body limit.
void text(const char* s) {
  for (size_t n = strlen(s); n;) {
    if (pending.n == OBJ_BODY_MAX) flush_text();
    size_t k = n < OBJ_BODY_MAX - pending.n ? n : OBJ_BODY_MAX - pending.n;
    buf_put_bytes(&pending, s, static_cast<uint32_t>(k));
    s += k;
    n -= k;
  }
}

// A field of digits hexadecimal digits that the linker computes from contents.
void field(const uint8_t contents[4], uint8_t offset, uint8_t type, uint8_t digits, const uint8_t* code,
           uint32_t code_len) {
  flush_text();
  obj_listfield f;
  memcpy(f.contents, contents, 4);
  f.offset = offset;
  f.type = type;
  f.digits = digits;
  f.expr.code = code;
  f.expr.length = static_cast<uint16_t>(code_len);
  obj_write_listfield(&records, &f);
}

// A relocation as an expression field (plain kinds become a psect expression).
void reloc_field(const uint8_t contents[4], uint8_t offset, const reloc& r, uint8_t digits) {
  if (r.code) return field(contents, offset, r.type, digits, r.code, r.code_len);
  byte_buf code;
  buf_put(&code, EC_PSECT);
  buf_put_str(&code, r.name);
  buf_put(&code, EC_END);
  uint8_t kind = (r.type & 0xF0) == RK_PSECT ? RK_EXPR : RK_EXPR_BITS;
  field(contents, offset, static_cast<uint8_t>(kind | (r.type & 0x0F)), digits, code.data, code.n);
  buf_free(&code);
}

void address_field() {
  char buf[16];
  if (!unit_ps || psect_is_abs(unit_ps)) {
    snprintf(buf, sizeof buf, "%06llX ", static_cast<unsigned long long>(unit_loc & 0xFFFFFF));
    return text(buf);
  }
  uint8_t zero[4] = {0, 0, 0, 0};
  byte_buf code;
  buf_put(&code, EC_CONST);
  buf_put_u32(&code, static_cast<uint32_t>(unit_loc));
  buf_put(&code, EC_PSECT);
  buf_put_str(&code, unit_ps->name);
  buf_put(&code, EC_ADD);
  buf_put(&code, EC_END);
  field(zero, 0, RK_EXPR | 4, 6, code.data, code.n);
  buf_free(&code);
  text(" ");
}

// The relocations inside bytes [at, at + n) of the unit.
uint32_t relocs_in(uint32_t at, uint32_t n, const reloc** found) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < n_unit_relocs && k < 2; i++)
    if (unit_relocs[i].offset >= at && unit_relocs[i].offset < at + n) found[k++] = &unit_relocs[i];
  return k;
}

// One byte (2 digits) or word (4 digits) of code.
void code_piece(uint32_t at, uint32_t n) {
  const reloc* found[2];
  uint32_t k = relocs_in(at, n, found);
  uint8_t contents[4] = {0, 0, 0, 0};
  memcpy(contents, unit_bytes.data + at, n);
  char buf[8];
  if (k == 0) {
    snprintf(buf, sizeof buf, n == 2 ? "%04X" : "%02X", n == 2 ? contents[0] | contents[1] << 8 : contents[0]);
    return text(buf);
  }
  if (k == 1 && (n == 2 || found[0]->width == 1) && found[0]->offset + found[0]->width <= at + n)
    return reloc_field(contents, static_cast<uint8_t>(found[0]->offset - at), *found[0], static_cast<uint8_t>(2 * n));
  code_piece(at + 1, 1);     // two fields in a word: its high byte, then its low byte
  code_piece(at, 1);
}

void code_field() {
  uint32_t shown = 0, n = unit_bytes.n < 8 ? unit_bytes.n : 8;
  uint32_t step = unit_bytes.n % 2 ? 1 : 2;
  for (uint32_t at = 0; at < n; at += step) {
    code_piece(at, step);
    text(" ");
    shown += step == 2 ? 5 : 3;
  }
  char pad[24];
  snprintf(pad, sizeof pad, "%*s", static_cast<int>(shown < 20 ? 20 - shown : 0), "");
  text(pad);
}

}  // namespace

void listing_begin() {
  obj_writer_finish(&records);
  obj_bytes_free(&records.bytes);
  obj_writer_init(&records, &OBJ_LITTLE_ENDIAN, nullptr);
  pending.n = 0;
  obj_write_ident(&records, "PIC18", true, 3, 5);
  line_number = 0;
  char* head = xsprintf("asteron %s  %s\n\n", asm_opt.version ? asm_opt.version : "", asm_opt.input);
  text(head);
  free(head);
}

void listing_unit(const unit* u, const psect* ps, int64_t loc) {
  has_unit = true;
  has_code = u && u->bytes.n;
  unit_ps = ps;
  unit_loc = loc;
  unit_bytes.n = 0;
  for (uint32_t i = 0; i < n_unit_relocs; i++) free(unit_relocs[i].code);
  n_unit_relocs = 0;
  if (!u) return;
  buf_put_bytes(&unit_bytes, u->bytes.data, u->bytes.n);
  for (uint32_t i = 0; i < u->n_relocs && n_unit_relocs < 16; i++) {
    reloc r = u->relocs[i];
    if (r.code) {
      r.code = static_cast<uint8_t*>(xalloc(r.code_len));
      memcpy(r.code, u->relocs[i].code, r.code_len);
    }
    unit_relocs[n_unit_relocs++] = r;
  }
}

void listing_text(const char* source) {
  line_number++;
  if (has_unit) {
    address_field();
    if (has_code) code_field();
    else text("                    ");
  } else {
    text("                            ");
  }
  char* line = xsprintf("%6d  %s\n", line_number, source);
  text(line);
  free(line);
  has_unit = false;
}

const uint8_t* listing_records(size_t* n) {
  flush_text();
  obj_write_end(&records);
  obj_flush(&records);
  *n = records.bytes.n;
  return records.bytes.data;
}
