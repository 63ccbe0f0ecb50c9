// The executable layouts: the 28-byte header beginning 0x601A (-P), the
// 32-byte header (-N), the "MZ" executable (-E) and the 128-byte group
// header (-8). Each writes its header and then the image at file offset
// address + header size; numbers go out in the object's byte order (the
// reverse with -V). Their sizes come from the well-known symbols.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"
#include "xalloc.h"

uint64_t write_binary_from(int64_t base, uint64_t from, bool pad_to_fill_end);

static uint32_t wk(int i) { return P.well_known[i]; }

// Executables whose text must begin at address 0.
static void text_at_zero() {
  if (P.img.n_pages && lowest_written() != 0) {
    msg_report(MSG_TEXT_NOT_AT_0);
    msg_exit(1);
  }
}

// ---- -P: the 28-byte header beginning 0x601A -------------------------------

static int by_address(const void* a, const void* b) {
  uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
  return x < y ? -1 : x > y;
}

// The relocation list after the symbols: the first address, then the
// distances as bytes (1 for each 254 skipped), a 0 byte, padded to even.
// Distances only go upward, so the addresses are taken in ascending order,
// each once (a 0 distance would end the list). No relocations: a zero long.
static void relocation_bytes() {
  if (P.n_relocs == 0) {
    uint8_t zero[4] = {};
    out_bytes(zero, 4);
    return;
  }
  os_qsort(P.relocs, P.n_relocs, sizeof P.relocs[0], by_address);
  uint8_t first[4];
  put_long(first, P.relocs[0]);
  out_bytes(first, 4);
  size_t n = 4;
  for (uint32_t i = 1; i < P.n_relocs; i++) {
    uint32_t d = P.relocs[i] - P.relocs[i - 1];
    if (d == 0) continue;
    for (; d > 254; d -= 254, n++) out_bytes("\1", 1);
    uint8_t b = static_cast<uint8_t>(d);
    out_bytes(&b, 1);
    n++;
  }
  out_bytes("\0", 1);
  if (++n % 2) out_bytes("\0", 1);
}

static uint16_t p_symbol_type(const char* psect) {
  switch (psect[0]) {
    case '_': case 't': return 0xA200;
    case 'b': return 0xA100;
    case 'd': return 0xA400;
    default: return 0;
  }
}

void write_601a() {
  text_at_zero();
  if (P.set.has_base) {
    uint8_t b[4];
    put_long(b, P.set.base);
    store_bytes(b, 2, 4);
    sort_pages(&P.img);
  }
  bool with_symbols = P.set.symbol_file != nullptr;
  uint8_t h[28] = {};
  put_word(h, 0x601A);
  put_long(h + 2, wk(WK_HTEXT));
  put_long(h + 6, wk(WK_LBSS) - wk(WK_HTEXT));
  put_long(h + 10, wk(WK_HBSS) - wk(WK_LBSS));
  put_long(h + 14, with_symbols ? 14 * P.symbols.n : 0);
  out_bytes(h, sizeof h);
  write_binary_from(-28, 28, false);
  if (!with_symbols) return;
  for (uint32_t i = 0; i < P.symbols.n; i++) {
    const symbol* s = &P.symbols.items[i];
    uint8_t e[14] = {};
    strncpy(reinterpret_cast<char*>(e), s->name, 8);
    put_long(e + 8, s->value);
    put_word(e + 12, p_symbol_type(s->psect));
    out_bytes(e, sizeof e);
  }
  relocation_bytes();
}

// ---- -N: the 32-byte header ------------------------------------------------

void write_header32() {
  text_at_zero();
  uint32_t hbss = wk(WK_HBSS) ? wk(WK_HBSS) : wk(WK_HDATA);
  uint8_t h[32] = {};
  put_long(h, 0x04100301);
  put_long(h + 4, 32);
  put_long(h + 8, wk(WK_HTEXT));
  put_long(h + 12, wk(WK_HDATA) - wk(WK_LDATA));
  put_long(h + 16, hbss - wk(WK_HDATA));
  put_long(h + 24, (P.set.has_base ? P.set.base : 0x10000) + wk(WK_HBSS));
  out_bytes(h, sizeof h);
  write_binary_from(-32, 32, false);
}

// ---- load size and memory of -E and -8 -------------------------------------

struct load_sizes {
  uint16_t max_extra = 0;     // maximum extra memory in 16-byte units
  uint16_t min_extra = 0;     // minimum extra memory
  uint32_t load_size = 0;     // bytes of the file, header included
};

static load_sizes sizes(uint32_t header) {
  uint32_t base = P.set.has_base ? P.set.base + wk(WK_HBSS) : 0x10000;
  if (base > 0xFFFF0) base = 0xFFFF0;
  load_sizes s;
  s.max_extra = static_cast<uint16_t>((base - wk(WK_HDATA) + 15) / 16 + 2);
  int32_t min = static_cast<int32_t>(wk(WK_HBSS) - wk(WK_HDATA) + 0x1000) / 16;
  s.min_extra = static_cast<uint16_t>(min < s.max_extra ? min : s.max_extra);
  uint32_t data = wk(WK_BDATA) + wk(WK_HDATA) - wk(WK_LDATA);
  uint32_t text = wk(WK_BTEXT) + wk(WK_HTEXT) - wk(WK_LTEXT);
  s.load_size = (data > text ? data : text) + header;
  return s;
}

// ---- -E: the "MZ" executable -----------------------------------------------

bool dos_header_table() {
  return P.set.relocate && P.set.long_relocs && !P.reloc_placed && strcmp(P.set.reloc_symbol, "Dos_hdr") == 0;
}

void write_mz() {
  text_at_zero();
  bool table = dos_header_table();
  uint32_t header = 256;
  if (table && (P.n_relocs + 3) / 4 * 16 + 64 > 255) header = (P.n_relocs + 3) / 4 * 16 + 64;
  load_sizes s = sizes(header);
  uint8_t* h = static_cast<uint8_t*>(xalloc(header));
  put_word(h, 0x5A4D);
  put_word(h + 2, static_cast<uint16_t>(s.load_size & 0x1FF));
  put_word(h + 4, static_cast<uint16_t>((s.load_size + 511) / 512));
  put_word(h + 6, static_cast<uint16_t>(table ? P.n_relocs : 0));
  put_word(h + 8, static_cast<uint16_t>(header / 16));
  put_word(h + 10, s.min_extra);
  put_word(h + 12, s.max_extra);
  put_word(h + 14, static_cast<uint16_t>((wk(WK_BSTACK) ? wk(WK_BSTACK) : wk(WK_BDATA)) / 16));
  put_word(h + 16, static_cast<uint16_t>(wk(WK_BSTACK) ? wk(WK_HSTACK) : wk(WK_HBSS) + 0x800));
  put_word(h + 20, static_cast<uint16_t>(start_address()));
  put_word(h + 24, table ? 64 : 0);
  for (uint32_t i = 0; table && i < P.n_relocs; i++) {
    put_word(h + 64 + 4 * i, static_cast<uint16_t>(P.relocs[i] & 0xF));
    put_word(h + 66 + 4 * i, static_cast<uint16_t>(P.relocs[i] >> 4));
  }
  out_bytes(h, header);
  free(h);
  uint64_t end = write_binary_from(-static_cast<int64_t>(header), header, false);
  for (; end < s.load_size; end++) out_bytes("", 1);
}

// ---- -8: the 128-byte group header -----------------------------------------

static void group_descriptor(uint8_t* d, uint8_t form, uint16_t length, uint16_t min, uint16_t max) {
  d[0] = form;
  put_word(d + 1, length);
  put_word(d + 3, 0);
  put_word(d + 5, min);
  put_word(d + 7, max);
}

// -L: the relocations by group (code, then data) at the -R symbol's place.
static void group_fixups(uint8_t* table, size_t* n) {
  if (P.n_relocs > 7500) {
    msg_report(MSG_TOO_MANY_FIXUPS);
    msg_exit(1);
  }
  size_t at = 0;
  for (uint16_t group = 1; group <= 2; group++) {
    uint32_t count = 0;
    size_t count_at = at;
    at += 2;
    for (uint32_t i = 0; i < P.n_relocs; i++) {
      if (P.reloc_groups[i] != group) continue;
      put_word(table + at, static_cast<uint16_t>(P.relocs[i] & 0xF));
      put_word(table + at + 2, static_cast<uint16_t>(P.relocs[i] >> 4));
      at += 4;
      count++;
    }
    put_word(table + count_at, static_cast<uint16_t>(count));
  }
  for (uint32_t i = 0; i < P.n_relocs; i++)
    if (P.reloc_groups[i] != 1 && P.reloc_groups[i] != 2) {
      msg_report(MSG_BAD_FIXUPS);
      msg_exit(1);
    }
  *n = at;
}

void write_group() {
  text_at_zero();
  load_sizes s = sizes(128);
  uint8_t h[128] = {};
  uint16_t code = static_cast<uint16_t>((wk(WK_BDATA) + 15) / 16);
  uint16_t data = static_cast<uint16_t>((wk(WK_BBSS) + 4 * P.n_relocs - wk(WK_BDATA) + 19) / 16);
  group_descriptor(h, 1, code, code, code);
  group_descriptor(h + 9, 2, data, static_cast<uint16_t>(data + s.min_extra), static_cast<uint16_t>(data + s.max_extra));
  if (P.set.relocate && P.set.long_relocs) {
    uint8_t* table = static_cast<uint8_t*>(xalloc(4 + 4 * P.n_relocs + 4));
    size_t n = 0;
    group_fixups(table, &n);
    store_bytes(table, P.reloc_place, static_cast<uint32_t>(n));
    free(table);
    sort_pages(&P.img);
  }
  out_bytes(h, sizeof h);
  write_binary_from(-128, 128, false);
}
