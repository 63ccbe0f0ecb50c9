// Intel HEX record writer and reader shared by purlow, ferrin and vantrel.
#include "ihex.h"

// Formats record fields as hex text and parses them back, with one checksum routine serving both
// directions. Output is built in a line buffer and written in one call. Input is walked in memory:
// ihex_read_header must succeed before ihex_read_body, because the body takes its length from the
// record's count and starts where the header left the reader's position.
static const char HEX_DIGITS[] = "0123456789ABCDEF";

uint8_t ihex_checksum(uint8_t count, uint16_t address, uint8_t type, const uint8_t* data) {
  uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
  for (int i = 0; i < count; i++) sum += data[i];
  // Count 1, address 0x0100, type 0 and data 0x7F sum to 0x81, giving 0x7F. A sum ending in 00
  // gives 0x100, which the cast turns into 0.
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

static char* put_byte(char* p, uint8_t b) {
  p[0] = HEX_DIGITS[b >> 4];
  p[1] = HEX_DIGITS[b & 0xF];
  return p + 2;
}

int ihex_format(char* line, uint8_t type, uint16_t address, const uint8_t* data, uint8_t count) {
  char* p = line;
  *p++ = ':';
  p = put_byte(p, count);
  p = put_byte(p, static_cast<uint8_t>(address >> 8));
  p = put_byte(p, static_cast<uint8_t>(address));
  p = put_byte(p, type);
  for (int i = 0; i < count; i++) p = put_byte(p, data[i]);
  p = put_byte(p, ihex_checksum(count, address, type, data));
  *p++ = '\n';
  *p = '\0';
  return static_cast<int>(p - line);
}

bool ihex_write(FILE* out, uint8_t type, uint16_t address, const uint8_t* data, uint8_t count) {
  char line[IHEX_LINE_SIZE];
  int n = ihex_format(line, type, address, data, count);
  // The stream may buffer, so true means the line was accepted; a disk error can still surface at
  // a later flush or close.
  return fwrite(line, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
}

bool ihex_write_segment(FILE* out, uint16_t segment) {
  uint8_t d[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
  return ihex_write(out, IHEX_SEGMENT, 0, d, 2);
}

bool ihex_write_linear(FILE* out, uint16_t upper) {
  uint8_t d[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
  return ihex_write(out, IHEX_LINEAR, 0, d, 2);
}

// ---- reading ---------------------------------------------------------------

int ihex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void ihex_reader_init(ihex_reader* r, const uint8_t* data, size_t size) {
  r->data = data;
  r->size = size;
  r->pos = 0;
  r->records = 0;
}

// Two hex digits, the first the high nibble.
static bool read_byte(ihex_reader* r, uint8_t* out) {
  // pos never passes size, so the subtraction cannot wrap.
  if (r->size - r->pos < 2) return false;
  int hi = ihex_digit_value(r->data[r->pos]);
  int lo = ihex_digit_value(r->data[r->pos + 1]);
  if (hi < 0 || lo < 0) return false;
  // The position moves only after both digits prove valid, so after a failure the next header
  // search resumes at the bad pair.
  r->pos += 2;
  *out = static_cast<uint8_t>(hi << 4 | lo);
  return true;
}

ihex_status ihex_read_header(ihex_reader* r, ihex_record* rec) {
  while (r->pos < r->size && r->data[r->pos] != ':') r->pos++;
  if (r->pos >= r->size) return IHEX_NO_RECORD;
  r->pos++;
  // Counted before the fields are read, so a malformed record already has its own number.
  r->records++;
  uint8_t hi = 0, lo = 0;
  if (!read_byte(r, &rec->count) || !read_byte(r, &hi) || !read_byte(r, &lo) || !read_byte(r, &rec->type))
    return IHEX_BAD_DIGIT;
  rec->address = static_cast<uint16_t>(hi << 8 | lo);
  rec->sum_ok = false;
  return IHEX_OK;
}

ihex_status ihex_read_body(ihex_reader* r, ihex_record* rec) {
  // No bound check is needed: count is 8 bits wide and data holds 255 bytes.
  for (int i = 0; i < rec->count; i++)
    if (!read_byte(r, &rec->data[i])) return IHEX_BAD_DIGIT;
  if (!read_byte(r, &rec->checksum)) return IHEX_BAD_DIGIT;
  // A wrong checksum still returns IHEX_OK; the caller has to test sum_ok.
  rec->sum_ok = ihex_checksum(rec->count, rec->address, rec->type, rec->data) == rec->checksum;
  return IHEX_OK;
}
