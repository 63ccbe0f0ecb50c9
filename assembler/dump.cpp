// Developer views of the assembler's work: --dump prints the psects and the
// symbols after the last pass, and --hex=<file> writes the absolute psects'
// bytes as Intel HEX (tests compare that image with other assemblers').
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

// The kind's numeric value indexes the table, so the names must stay in the order of the VK_
// enumerators, and a new kind needs an entry here.
static const char* kind_name(const value& v) {
  static const char* const names[] = {"abs", "rel", "ext", "complex"};
  return names[v.kind];
}

void dump_tables() {
  uint32_t n;
  psect** ps = psect_all(&n);
  for (uint32_t i = 0; i < n; i++)
    printf("psect %-16s flags %04X class %-12s space %u delta %u reloc %u size %lld\n", ps[i]->name, ps[i]->flags,
           ps[i]->class_name ? ps[i]->class_name : "-", ps[i]->space, ps[i]->delta, ps[i]->align,
           static_cast<long long>(ps[i]->high));
  symbol** s = sym_all(&n);
  for (uint32_t i = 0; i < n; i++) {
    const symbol* y = s[i];
    // The psect's name and the offset are printed without a separator: offset 18 in a psect named
    // code shows as code18. A value without a psect shows the number alone.
    printf("symbol %-24s %-7s %-6s %s%lld%s%s\n", y->name, y->kind == SK_UNDEF ? "extern" : y->kind == SK_LABEL ? "label" : "equ",
           kind_name(y->val), y->val.ps ? y->val.ps->name : "", static_cast<long long>(y->val.off),
           y->is_global ? " global" : "", y->is_referenced ? " used" : "");
  }
}

// One Intel HEX record.
static void hex_record(FILE* f, uint8_t type, uint16_t addr, const uint8_t* data, uint32_t n) {
  // The casts to 8 bits drop the carries, so adding addr adds just its low byte. The final byte is
  // the negated sum, which makes all bytes of a record add up to 0 modulo 256. The end record has
  // sum 1 and so closes with FF.
  uint8_t sum = static_cast<uint8_t>(n + (addr >> 8) + addr + type);
  fprintf(f, ":%02X%04X%02X", n, addr, type);
  for (uint32_t i = 0; i < n; i++) {
    fprintf(f, "%02X", data[i]);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  fprintf(f, "%02X\n", static_cast<uint8_t>(-sum));
}

// The array holds chunk pointers and the sort passes pointers to its elements, hence the double
// indirection.
static int by_start(const void* a, const void* b) {
  const chunk* x = *static_cast<const chunk* const*>(a);
  const chunk* y = *static_cast<const chunk* const*>(b);
  return x->start < y->start ? -1 : x->start > y->start;
}

void hex_write(const char* path) {
  os_out_file f;
  if (!os_out_open(&f, path, false)) {
    msg_report(MSG_CANT_CREATE, "hex", path);
    return;
  }
  uint32_t n, upper = 0, count = 0;
  psect** ps = psect_all(&n);
  for (uint32_t i = 0; i < n; i++) count += psect_is_abs(ps[i]) ? ps[i]->n_chunks : 0;
  // The extra slot keeps the request above zero bytes when no absolute psect has a chunk. The
  // count and the fill below must apply the same psect_is_abs test, or the array would overflow.
  const chunk** all = static_cast<const chunk**>(xalloc(sizeof(chunk*) * (count + 1)));
  count = 0;
  for (uint32_t i = 0; i < n; i++)
    for (uint32_t k = 0; psect_is_abs(ps[i]) && k < ps[i]->n_chunks; k++) all[count++] = ps[i]->chunks[k];
  os_qsort(all, count, sizeof(chunk*), by_start);
  for (uint32_t k = 0; k < count; k++) {
    const chunk* c = all[k];
    for (uint32_t at = 0; at < c->bytes.n;) {
      uint32_t addr = static_cast<uint32_t>(c->start + at);
      uint32_t len = c->bytes.n - at < 16 ? c->bytes.n - at : 16;
      // A record's address has 16 bits, so a record may not cross a 64K boundary. With addr 0xFFF8
      // and 16 bytes left, len becomes 8, and the next round starts at 0x10000.
      if ((addr & 0xFFFF) + len > 0x10000) len = 0x10000 - (addr & 0xFFFF);
      // A type 4 record sets the upper 16 address bits for the data records after it, so one is
      // written just when they change. Because upper starts at 0, an image below 64K has none.
      if (addr >> 16 != upper) {
        upper = addr >> 16;
        uint8_t u[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        hex_record(f.stream, 4, 0, u, 2);
      }
      hex_record(f.stream, 0, static_cast<uint16_t>(addr), c->bytes.data + at, len);
      at += len;
    }
  }
  free(all);
  hex_record(f.stream, 1, 0, nullptr, 0);
  if (!os_out_commit(&f)) msg_report(MSG_WRITE_ERROR, path);
}
