// The debug layouts: the debug file of 512-byte blocks (-D), covering
// addresses 0x0000-0xFFFF, and the binary record format (-UB), whose
// records are covered by a CRC-16.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"
#include "xalloc.h"

uint32_t run_time();

static const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static struct tm run_date() {
  time_t t = static_cast<time_t>(run_time());
  struct tm d;
  gmtime_r(&t, &d);
  return d;
}

// ---- -D: the debug file ----------------------------------------------------

namespace {
constexpr uint32_t UNIT = 512;
constexpr uint32_t UNITS = 128;   // 0x0000-0xFFFF

struct debug_file {
  uint8_t header[UNIT] = {};
  uint8_t index[2 * UNIT] = {};
  uint16_t blocks = 0;            // data blocks written
};

// Page 3, half 1 is unit 7 (addresses 0xE00-0xFFF), with its block number at header offset 14 and
// its range at index offset 28. The range is inclusive; the whole 512 bytes go out even when it is
// shorter.
void data_block(debug_file* d, const page* p, uint32_t half, uint32_t first, uint32_t last) {
  uint32_t unit = 2 * p->number + half;
  // Counting before storing numbers the blocks from 1, so zero in the header marks a unit with no
  // block.
  d->blocks++;
  put_word(d->header + 2 * unit, d->blocks);
  put_word(d->index + 4 * unit, static_cast<uint16_t>(first));
  put_word(d->index + 4 * unit + 2, static_cast<uint16_t>(last));
  out_bytes(p->data + half * UNIT, UNIT);
}

void debug_header_texts(debug_file* d) {
  uint8_t* h = d->header;
  size_t n = strlen(P.set.object);
  if (n > 63) n = 63;
  h[256] = static_cast<uint8_t>(n);
  memcpy(h + 257, P.set.object, n);
  struct tm t = run_date();
  char date[8];
  // Seven characters plus the terminator fill the buffer exactly; the remainders keep the numbers
  // to two digits.
  snprintf(date, sizeof date, "%2d%s%02d", t.tm_mday % 100, MONTHS[t.tm_mon % 12], t.tm_year % 100);
  h[320] = 7;
  memcpy(h + 321, date, 7);
  // Hours and minutes as one decimal number: 14:05 is stored as 1405.
  put_word(h + 328, static_cast<uint16_t>(t.tm_hour * 100 + t.tm_min));
  h[350] = 11;
  memcpy(h + 351, "MOR-VEL PIC", 11);
  static const char second[] = "QUIL-18 debug file";
  h[362] = sizeof second - 1;
  memcpy(h + 363, second, sizeof second - 1);
  size_t m = strlen(P.machine);
  if (m > 8) m = 8;
  h[453] = static_cast<uint8_t>(m);
  memcpy(h + 454, P.machine, m);
}
}  // namespace

void write_debug() {
  debug_file* d = xnew<debug_file>();
  out_bytes(d->header, UNIT);   // rewritten below once the blocks are known
  // Relies on the pages being sorted by number, so the loop can end at page 64, the first one past
  // 0xFFFF.
  for (uint32_t i = 0; i < P.img.n_pages && P.img.pages[i]->number < UNITS / 2; i++) {
    const page* p = P.img.pages[i];
    uint32_t base = p->number * 1024;
    // high is exclusive, hence the - 1. A page written from 0x1F0 to 0x20F gives two blocks, with
    // ranges 0x1F0-0x1FF and 0x200-0x20F.
    if (p->low < base + UNIT)
      data_block(d, p, 0, p->low, (p->high - 1 < base + UNIT - 1) ? p->high - 1 : base + UNIT - 1);
    if (p->high - 1 >= base + UNIT)
      data_block(d, p, 1, p->low > base + UNIT ? p->low : base + UNIT, p->high - 1);
  }
  debug_header_texts(d);
  // The index takes the two blocks after the data: with 3 data blocks it is blocks 4 and 5, the
  // header being block 0.
  put_word(d->header + 443, static_cast<uint16_t>(d->blocks + 1));
  put_word(d->header + 445, static_cast<uint16_t>(d->blocks + 2));
  put_word(d->header + 451, 1);
  out_bytes(d->index, sizeof d->index);
  if (fseek(P.out, 0, SEEK_SET) != 0) write_failed();
  out_bytes(d->header, UNIT);
  free(d);
}

// ---- -UB: the binary record format -----------------------------------------

namespace {
uint16_t crc = 0;

// CRC-16, polynomial 0x8005, data bits least significant first into a
// register shifted left.
void crc_byte(uint8_t b) {
  for (int i = 0; i < 8; i++) {
    bool bit = ((crc >> 15) ^ (b >> i)) & 1;
    crc = static_cast<uint16_t>(crc << 1);
    if (bit) crc ^= 0x8005;
  }
}

void ub_bytes(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; i++) crc_byte(p[i]);
  out_bytes(data, n);
}

void ub_byte(uint8_t b) { ub_bytes(&b, 1); }

void ub_long(uint32_t v) {
  uint8_t b[4];
  put_long(b, v);
  ub_bytes(b, 4);
}

void ub_word(uint16_t v) {
  uint8_t b[2];
  put_word(b, v);
  ub_bytes(b, 2);
}

void ub_crc() {
  uint8_t b[2];
  put_word(b, crc);
  // Goes around ub_bytes so that the sum does not feed into itself.
  out_bytes(b, 2);
}

// The class of a psect name, and the kind of a symbol.
uint8_t psect_class(const char* psect) {
  static const struct { const char* name; uint8_t cls; } classes[] = {
      {"data", 3}, {"bss", 3}, {"rbss", 2}, {"rdata", 2}, {"strings", 2}, {"rbit", 5}, {"text", 1}, {"code", 1}};
  for (const auto& c : classes)
    if (strcmp(psect, c.name) == 0) return c.cls;
  return 0;
}

uint8_t symbol_kind(const symbol* s, uint8_t cls) {
  bool global = s->flags & SYM_GLOBAL;
  if (global && (s->flags & SYM_KIND_MASK) == SYM_EXTERN) return 5;
  if (global) return cls ? 2 : 1;
  return cls ? 4 : 3;
}

void ub_symbol(const symbol* s) {
  uint8_t cls = psect_class(s->psect);
  ub_byte('L');
  ub_byte(symbol_kind(s, cls));
  ub_word(cls);
  ub_long(s->value);
  // The cut at 254 leaves room for the # put before a leading digit, so the length fits its one
  // byte.
  char* name = xsprintf("%s%.254s", s->name[0] >= '0' && s->name[0] <= '9' ? "#" : "", s->name);
  size_t n = strlen(name);
  ub_byte(static_cast<uint8_t>(n));
  ub_bytes(name, n);
  free(name);
  ub_bytes("\0\0\0", 3);
}

void ub_data(const span* s) {
  ub_byte('Q');
  ub_byte(1);
  ub_long(s->address);
  ub_byte('9');
  ub_byte(static_cast<uint8_t>(s->count));
  ub_bytes(s->data, s->count);
}

// The output name without folder or extension.
void ub_module_name() {
  const char* base = os_basename(P.set.output);
  const char* dot = strrchr(base, '.');
  size_t n = dot ? static_cast<size_t>(dot - base) : strlen(base);
  if (n > 255) n = 255;
  ub_byte(static_cast<uint8_t>(n));
  ub_bytes(base, n);
}
}  // namespace

void write_ubrof() {
  crc = 0;
  struct tm t = run_date();
  uint8_t day = static_cast<uint8_t>(t.tm_mday), month = static_cast<uint8_t>(t.tm_mon + 1);
  uint8_t year = static_cast<uint8_t>(t.tm_year % 100);
  ub_byte('M');
  ub_byte(day), ub_byte(month), ub_byte(year);
  ub_byte('?');
  ub_crc();
  // Starts a second sum, which covers everything from the module record to the start address.
  crc = 0;
  uint8_t module[] = {1, 4, static_cast<uint8_t>(P.order.order2[0] == 0 ? 3 : 2), 16, day, month, year};
  ub_bytes(module, sizeof module);
  ub_module_name();
  for (uint32_t i = 0; i < P.symbols.n; i++) ub_symbol(&P.symbols.items[i]);
  // The count in a data record is one byte, so 255 is the limit; length_option accepts no more
  // either.
  uint32_t max = P.set.max_record ? static_cast<uint32_t>(P.set.max_record) : 255;
  walk_records(max, ub_data);
  ub_byte('=');
  ub_byte(0), ub_byte(0);
  ub_long(start_address());
  ub_crc();
  out_bytes("\xFF", 1);
}
