// The text layouts: Intel HEX, Motorola S-records, Tektronix and extended
// Tektronix. Each writes records of consecutive written bytes, page by page
// from the page's lowest to its highest written byte; a record never crosses
// a page and ends at the first unwritten byte (with -F every byte between
// counts as written, holding the fill pattern). With
// -<n>,<m> records start at multiples of m and their length is rounded up to
// a multiple of m: bytes the rounding adds take the fill pattern with -F,
// else 0xFF (erased flash).
#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "ihex.h"
#include "msg.h"
#include "msg_numbers.h"
#include "purlow.h"

static uint32_t round_down(uint32_t a, uint32_t m) { return a / m * m; }

// One record from a run that begins at first (a written byte) and may start earlier at s.
static uint32_t record_end(const page* p, uint32_t s, uint32_t first, uint32_t to, uint32_t max) {
  uint32_t base = p->number * PAGE_SIZE, m = static_cast<uint32_t>(P.set.rounding);
  uint32_t e = first;
  while (e < to && e - s < max && (P.set.has_fill || p->written[e - base])) e++;
  uint32_t rounded = (e + m - 1) / m * m;
  if (rounded - s > max && rounded - m > first) rounded -= m;
  return rounded;
}

void walk_records(uint32_t max_length, void (*emit)(const span* s)) {
  uint32_t m = static_cast<uint32_t>(P.set.rounding);
  uint8_t buf[512];
  for (uint32_t i = 0; i < P.img.n_pages; i++) {
    const page* p = P.img.pages[i];
    uint32_t base = p->number * PAGE_SIZE;
    uint32_t to = p->high;
    uint32_t cursor = round_down(p->low, m);
    while (cursor < to) {
      uint32_t first = cursor;
      while (first < to && !P.set.has_fill && !p->written[first - base]) first++;
      if (first >= to) break;
      uint32_t s = round_down(first, m);
      uint32_t e = record_end(p, s, first, to, max_length);
      for (uint32_t a = s; a < e; a++)
        buf[a - s] = P.set.has_fill || p->written[a - base] ? p->data[a - base] : 0xFF;
      span sp;
      sp.address = s;
      sp.count = e - s;
      sp.data = buf;
      emit(&sp);
      cursor = e;
    }
  }
}

void write_failed() {
  msg_report(MSG_WRITE_ERROR, P.set.output);
  msg_exit(1);
}

void out_bytes(const void* data, size_t n) {
  if (n && fwrite(data, 1, n, P.out) != n) write_failed();
}

void out_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vfprintf(P.out, format, args);
  va_end(args);
  if (n < 0) write_failed();
}

// The record length of a layout: its own maximum, capped by -<n>.
static uint32_t max_length(uint32_t own, uint32_t limit) {
  uint32_t n = P.set.max_record ? static_cast<uint32_t>(P.set.max_record) : own;
  return n < limit ? n : limit;
}

// ---- Intel HEX -------------------------------------------------------------

namespace intel {
uint32_t upper = 0;          // base set by the last address record
uint8_t upper_type = 0;      // its type

// Addresses of 1 MB and more cannot be reached by 02 records: 04 there.
void address_record(uint32_t address) {
  uint32_t want = address & 0xFFFF0000;
  if (want == upper) return;
  bool linear = P.set.linear || want >= 0x100000;
  bool ok = linear ? ihex_write_linear(P.out, static_cast<uint16_t>(want >> 16))
                   : ihex_write_segment(P.out, static_cast<uint16_t>(want >> 4));
  if (!ok) write_failed();
  upper = want;
  upper_type = linear ? IHEX_LINEAR : IHEX_SEGMENT;
}

void emit(const span* s) {
  address_record(s->address);
  if (!ihex_write(P.out, IHEX_DATA, static_cast<uint16_t>(s->address), s->data, static_cast<uint8_t>(s->count)))
    write_failed();
}
}  // namespace intel

void write_intel() {
  out_bytes(P.text_lines, P.n_text_lines);
  walk_records(max_length(32, 255), intel::emit);
  uint32_t segment = P.start_segment;
  bool ok = true;
  if (segment * 16 != intel::upper) {
    if (segment == 0 && (P.set.linear || intel::upper_type == IHEX_LINEAR))
      ok = ihex_write_linear(P.out, 0);
    else
      ok = ihex_write_segment(P.out, static_cast<uint16_t>(segment));
  }
  if (!ok || !ihex_write(P.out, IHEX_END, static_cast<uint16_t>(start_address()), nullptr, 0)) write_failed();
  out_text("\n");
}

// ---- Motorola S-records ----------------------------------------------------

static void s_record(char type, int address_bytes, uint32_t address, const uint8_t* data, uint32_t n) {
  uint32_t count = n + static_cast<uint32_t>(address_bytes) + 1;
  uint32_t sum = count;
  out_text("S%c%02X", type, count);
  for (int i = address_bytes - 1; i >= 0; i--) {
    uint8_t b = static_cast<uint8_t>(address >> (8 * i));
    sum += b;
    out_text("%02X", b);
  }
  for (uint32_t i = 0; i < n; i++) {
    sum += data[i];
    out_text("%02X", data[i]);
  }
  out_text("%02X\n", ~sum & 0xFF);
}

static int address_bytes(uint32_t a) { return a < 0x10000 ? 2 : a < 0x1000000 ? 3 : 4; }

static void motorola_emit(const span* s) {
  int n = address_bytes(s->address);
  s_record(static_cast<char>('1' + n - 2), n, s->address, s->data, s->count);
}

void write_motorola() {
  out_bytes(P.text_lines, P.n_text_lines);
  size_t name_length = strlen(P.set.object);
  if (name_length > 252) name_length = 252;
  s_record('0', 2, 0, reinterpret_cast<const uint8_t*>(P.set.object), static_cast<uint32_t>(name_length));
  walk_records(max_length(32, 250), motorola_emit);
  uint32_t start = start_address();
  int n = address_bytes(start);
  s_record(static_cast<char>('9' - (n - 2)), n, start, nullptr, 0);
  out_text("\n");
}

// ---- Tektronix -------------------------------------------------------------

static uint32_t digit_sum(uint32_t v, int digits) {
  uint32_t sum = 0;
  for (int i = 0; i < digits; i++, v >>= 4) sum += v & 0xF;
  return sum;
}

// Tektronix addresses have 16 bits: data above them do not fit the format.
static void tektronix_emit(const span* s) {
  if (s->address + s->count > 0x10000) {
    msg_report(MSG_IMAGE_TOO_BIG);
    msg_exit(1);
  }
  out_text("/%04X%02X%02X", s->address, s->count, (digit_sum(s->address, 4) + digit_sum(s->count, 2)) & 0xFF);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < s->count; i++) {
    out_text("%02X", s->data[i]);
    sum += digit_sum(s->data[i], 2);
  }
  out_text("%02X\n", sum & 0xFF);
}

void write_tektronix() {
  walk_records(max_length(30, 255), tektronix_emit);
  uint32_t start = start_address() & 0xFFFF;
  out_text("/%04X00%02X\n", start, digit_sum(start, 4) & 0xFF);
  out_text("\n");
}

// ---- extended Tektronix ----------------------------------------------------

static int tek_char_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 40;
  switch (c) {
    case '$': return 36;
    case '%': return 37;
    case '.': return 38;
    case '_': return 39;
    default: return -1;
  }
}

// "%", length, type, checksum, body: the checksum sums the values of the
// length digits, the type and the body characters.
static void tek_line(char type, const char* body) {
  size_t length = strlen(body) + 5;
  char head[4];
  snprintf(head, sizeof head, "%02X%c", static_cast<unsigned>(length), type);
  uint32_t sum = 0;
  for (const char* t : {static_cast<const char*>(head), body})
    for (const char* c = t; *c; c++) {
      int v = tek_char_value(*c);
      if (v < 0) {
        msg_report(MSG_BAD_TEKHEX_CHAR, *c);
        msg_exit(1);
      }
      sum += static_cast<uint32_t>(v);
    }
  out_text("%%%s%02X%s\n", head, sum & 0xFF, body);
}

static int tek_address(char* p, uint32_t a) {
  return a < 0x10000 ? sprintf(p, "4%4.4lX", static_cast<unsigned long>(a)) : sprintf(p, "8%8.8lX", static_cast<unsigned long>(a));
}

static void tek_extended_emit(const span* s) {
  char body[300];
  int n = tek_address(body, s->address);
  for (uint32_t i = 0; i < s->count; i++) n += sprintf(body + n, "%2.2X", s->data[i]);
  tek_line('6', body);
}

void write_tek_extended() {
  walk_records(max_length(32, 120), tek_extended_emit);
  char body[16];
  tek_address(body, start_address());
  tek_line('8', body);
  out_text("\n");
}
