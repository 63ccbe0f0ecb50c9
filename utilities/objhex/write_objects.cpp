// The layouts that carry sections or segments with their symbols: the
// COFF-like file (-U), the segmented executable with relocations (-A) and
// the segmented executable of the -x kind. Numbers go out in the object's
// byte order (the reverse with -V).
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"
#include "xalloc.h"

// Lays out three binary files from the well-known symbols, the segment table and the symbol lists.
// Each writer works out its offsets and totals first, writes headers holding them, then writes the
// bodies in the same order. All output goes through put, which counts the bytes in written_at;
// pad_to relies on that count, so each writer resets it before anything else. The size helpers
// serve both the headers and the later offsets, so they must agree byte for byte with what the
// body loops write.
static uint32_t wk(int i) { return P.well_known[i]; }
static uint32_t round4(uint32_t v) { return (v + 3) & ~3u; }
static uint32_t round16(uint32_t v) { return (v + 15) & ~15u; }

// A time stamp: SOURCE_DATE_EPOCH when set, so that outputs can be reproduced.
uint32_t run_time() {
  // An empty variable counts as unset, and text that does not start with a number gives a stamp of
  // 0.
  const char* epoch = os_getenv("SOURCE_DATE_EPOCH");
  return epoch && *epoch ? static_cast<uint32_t>(strtoul(epoch, nullptr, 10)) : static_cast<uint32_t>(os_time());
}

static uint64_t written_at = 0;   // bytes of the output so far

static void put(const void* data, size_t n) {
  out_bytes(data, n);
  written_at += n;
}

// Writes zero bytes, each being the terminator of the empty string. When the output is already at
// or past offset, nothing is written.
static void pad_to(uint64_t offset) {
  while (written_at < offset) put("", 1);
}

// Image bytes [from, from + n) as they stand (the fill pattern where unwritten).
static void image_bytes(uint32_t from, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    uint8_t b = image_byte(from + i);
    put(&b, 1);
  }
}

// ---- -U: the COFF-like file ------------------------------------------------

static int16_t coff_section(const symbol* s) {
  switch (s->psect[0]) {
    case 'd': return 2;
    case 't': case '_': return 1;
    case 'b': return 3;
    case '\0': return (s->flags & 6) ? 0 : -1;
    default: return -1;
  }
}

// The address goes in twice, as COFF's physical and virtual address. A name of 8 characters fills
// its field with no NUL.
static void section_header(const char* name, uint32_t address, uint32_t size, uint32_t offset, uint32_t flags) {
  uint8_t h[40] = {};
  strncpy(reinterpret_cast<char*>(h), name, 8);
  put_long(h + 8, address);
  put_long(h + 12, address);
  put_long(h + 16, size);
  put_long(h + 20, offset);
  put_long(h + 36, flags);
  put(h, sizeof h);
}

void write_coff() {
  written_at = 0;
  // Data is placed in the file at text_offset + WK_BDATA, so a zero there would put it at the
  // start of the text. The new value stays in P after this call.
  if (P.set.coff_t && wk(WK_BDATA) == 0) P.well_known[WK_BDATA] = wk(WK_HTEXT);
  // 168 is the space the headers take: 20 + 28 + 3 * 40. A smaller offset would put the text
  // inside them.
  uint32_t text_offset = wk(WK_BTEXT) ? wk(WK_BTEXT) : 168;
  if (text_offset < 168) {
    msg_report(MSG_COFF_TEXT_OFFSET);
    msg_exit(1);
  }
  uint32_t text = round4(wk(WK_HTEXT) - wk(WK_LTEXT)), data = round4(wk(WK_HDATA) - wk(WK_LDATA));
  uint32_t bss = round4(wk(WK_HBSS) - wk(WK_LBSS));
  // With text_offset 168, WK_BDATA 0x100 and 0x20 bytes of data, the symbols start at 168 + 256 +
  // 32 = 456.
  uint32_t symtab = text_offset + wk(WK_BDATA) + data;
  uint8_t f[20] = {}, o[28] = {};
  put_word(f, static_cast<uint16_t>(P.set.coff_magic));
  put_word(f + 2, 3);
  put_long(f + 4, run_time());
  put_long(f + 8, symtab);
  put_long(f + 12, P.symbols.n);
  put_word(f + 16, 28);
  put_word(f + 18, 0x207);
  put(f, sizeof f);
  put_word(o, P.set.coff_t ? 0x107 : 0x10B);
  put_long(o + 4, text);
  put_long(o + 8, data);
  put_long(o + 12, bss);
  put_long(o + 16, start_address());
  put_long(o + 20, wk(WK_LTEXT));
  put_long(o + 24, wk(WK_LDATA));
  put(o, sizeof o);
  section_header(".text", wk(WK_LTEXT), text, text_offset, 0x20);
  section_header(".data", wk(WK_LDATA), data, text_offset + wk(WK_BDATA), 0x40);
  section_header(".bss", wk(WK_LBSS), bss, 0, 0x80);
  pad_to(text_offset);
  image_bytes(wk(WK_LTEXT), text);
  pad_to(text_offset + wk(WK_BDATA));
  image_bytes(wk(WK_LDATA), data);
  pad_to(symtab);
  // String offsets count from the start of the table, whose own 4-byte length comes first. Names
  // "ab" and "c" get offsets 4 and 7, and the total is 9.
  uint32_t strings = 4;
  for (uint32_t i = 0; i < P.symbols.n; i++) {
    const symbol* s = &P.symbols.items[i];
    uint8_t e[18] = {};
    // The first four bytes of the entry stay zero, which tells a COFF reader that the name is in
    // the string table, even when it is short.
    put_long(e + 4, strings);
    put_long(e + 8, s->value);
    put_word(e + 12, static_cast<uint16_t>(coff_section(s)));
    e[16] = 2;
    put(e, sizeof e);
    strings += static_cast<uint32_t>(strlen(s->name)) + 1;
  }
  uint8_t total[4];
  put_long(total, strings);
  put(total, 4);
  // The names must go out in the order of the loop above, which fixed their offsets.
  for (uint32_t i = 0; i < P.symbols.n; i++) put(P.symbols.items[i].name, strlen(P.symbols.items[i].name) + 1);
}

// ---- the segmented executables ---------------------------------------------

// Bytes of a segment that the image holds.
static uint32_t present(const segment* s) {
  if (P.img.top <= s->address) return 0;
  uint64_t n = P.img.top - s->address;
  return n < s->size ? static_cast<uint32_t>(n) : s->size;
}

static uint16_t first_code_value() {
  for (int i = 0; i < P.n_segments; i++)
    if (P.segments[i].kind == 1) return P.segments[i].value16;
  return static_cast<uint16_t>(start_address() >> 16);
}

// The symbols of the -A and -x layouts (from XSYM): an 8-byte entry {value,
// flags, selector} and the name with its NUL, one after another.
static uint32_t symbol_bytes() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < P.xsymbols.n; i++) n += 8 + static_cast<uint32_t>(strlen(P.xsymbols.items[i].name)) + 1;
  return n;
}

static void put_symbols() {
  for (uint32_t i = 0; i < P.xsymbols.n; i++) {
    const symbol* s = &P.xsymbols.items[i];
    uint8_t e[8];
    put_long(e, s->value);
    put_word(e + 4, s->flags);
    put_word(e + 6, s->selector);
    put(e, sizeof e);
    put(s->name, strlen(s->name) + 1);
  }
}

static uint32_t reloc_size(const segment* s) { return s->n_relocs * (wk(WK_IS386) ? 4 : 2); }

void write_segmented() {
  written_at = 0;
  // Rounded before any size is used, since present and the table entries depend on it. The
  // segments in P keep the rounded sizes.
  for (int i = 0; i < P.n_segments; i++) P.segments[i].size = round16(P.segments[i].size);
  uint32_t header = 32 * static_cast<uint32_t>(P.n_segments) + 32;
  uint32_t offset = header, length = header;
  for (int i = 0; i < P.n_segments; i++) length += present(&P.segments[i]) + reloc_size(&P.segments[i]);
  length += symbol_bytes();
  uint8_t h[32] = {'Q', '8'};
  put_word(h + 2, static_cast<uint16_t>(header));
  put_word(h + 4, static_cast<uint16_t>(P.n_segments));
  put_word(h + 8, static_cast<uint16_t>(start_address()));
  put_word(h + 10, first_code_value());
  put_word(h + 12, static_cast<uint16_t>((wk(WK_IS386) ? 8 : 4) | (wk(WK_LARGE_CODE) ? 2 : 0) | (wk(WK_LARGE_DATA) ? 1 : 0)));
  put_word(h + 14, static_cast<uint16_t>(P.set.base));
  put_long(h + 16, length);
  put_long(h + 20, P.xsymbols.n);
  put(h, sizeof h);
  for (int i = 0; i < P.n_segments; i++) {
    const segment* s = &P.segments[i];
    uint8_t e[32] = {};
    // A segment that the image holds only in part is written as kind 3, whatever its own kind.
    put_word(e, present(s) < s->size ? 3 : s->kind);
    put_word(e + 2, s->value16);
    put_long(e + 4, offset);
    put_long(e + 8, present(s));
    put_long(e + 12, s->size);
    put_long(e + 16, reloc_size(s));
    put_long(e + 20, s->n_relocs);
    put(e, sizeof e);
    // Each segment's relocations directly follow its bytes, so both advance the offset, just as
    // the body loop below writes them.
    offset += present(s) + reloc_size(s);
  }
  for (int i = 0; i < P.n_segments; i++) {
    const segment* s = &P.segments[i];
    image_bytes(s->address, present(s));
    for (uint32_t r = 0; r < s->n_relocs; r++) {
      uint8_t b[4];
      if (wk(WK_IS386)) put_long(b, s->relocs[r]); else put_word(b, static_cast<uint16_t>(s->relocs[r]));
      put(b, wk(WK_IS386) ? 4 : 2);
    }
  }
  put_symbols();
}

// -x<name>: a 76-byte header, 32-byte segment entries from offset 96, a
// closing entry for the symbols, then the segments' bytes and the symbols.
void write_x_segmented() {
  written_at = 0;
  const char* m = P.set.x_machine;
  uint32_t code = 0, other = 0, beyond = 0;
  for (int i = 0; i < P.n_segments; i++) {
    const segment* s = &P.segments[i];
    if (s->kind == 1) code += s->size;
    else other += present(s), beyond += s->size - present(s);
  }
  uint8_t h[96] = {};
  put_word(h, 0x206);
  put_word(h + 2, 44);
  put_long(h + 4, code);
  put_long(h + 8, other);
  put_long(h + 12, beyond);
  put_long(h + 16, symbol_bytes());
  h[28] = m[0] == '3' ? 'J' : 'i';
  h[29] = 'd';
  // "ll" must be tested before a single leading 'l', which it would also match. "sl" gives 0x20,
  // so the word becomes 0xD827. Testing m[0] first avoids reading past the end of an empty name.
  uint16_t model = strncmp(m, "ll", 2) == 0 ? 0x60 : m[0] == 'l' ? 0x40 : (m[0] && m[1] == 'l') ? 0x20 : 0;
  put_word(h + 30, static_cast<uint16_t>(0xD807 + model));
  put_long(h + 52, 96);
  put_long(h + 56, 32 * static_cast<uint32_t>(P.n_segments) + 32);
  h[60] = 1;
  h[61] = 2;
  put_word(h + 62, first_code_value());
  put(h, sizeof h);
  // The table has one entry more than there are segments, for the closing one: two segments put
  // the first bytes at 96 + 96 = 192.
  uint32_t offset = 96 + 32 * static_cast<uint32_t>(P.n_segments + 1);
  for (int i = 0; i < P.n_segments; i++) {
    const segment* s = &P.segments[i];
    uint8_t e[32] = {};
    put_word(e, s->kind);
    put_word(e + 2, static_cast<uint16_t>(s->flags | (present(s) < s->size ? 4 : 0)));
    put_word(e + 4, s->value16);
    put_long(e + 8, offset);
    put_long(e + 12, present(s));
    put_long(e + 16, s->size);
    put_long(e + 20, s->value32);
    put(e, sizeof e);
    offset += present(s);
  }
  uint8_t last[32] = {};
  put_word(last, 3);
  put_word(last + 2, 1);
  // After the loop, offset is the end of the last segment's bytes, which is where put_symbols
  // starts writing.
  put_long(last + 8, offset);
  put_long(last + 12, symbol_bytes());
  put(last, sizeof last);
  for (int i = 0; i < P.n_segments; i++) image_bytes(P.segments[i].address, present(&P.segments[i]));
  put_symbols();
}
