// Intel HEX ("Intel HEX", key ihex): reading fills the model's data blocks
// and its start address; writing emits every data block in records of at
// most 16 bytes, with an extended linear address record (04) whenever the
// upper 16 bits change, and the end record.
//
// Reading follows the published layout: 02 and 04 carry one 16-bit base
// (segment << 4, upper << 16); 03 carries CS:IP (start CS*16 + IP) and 05 a
// 32-bit start, four bytes each; the end record's address field plus the
// latest 02/04 base is the start unless a 03 or 05 came first. Every field
// is checked against its line: a line over 511 characters, a character that
// is no hex digit, a count that runs past the line or a base record of the
// wrong length is warning 635; a wrong checksum warning 636. Both end the
// read; the blocks read before stay.
#include <cstring>

#include "ihex.h"
#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

namespace {

constexpr size_t LINE_SIZE = 512;
constexpr uint32_t RECORD_BYTES = 16;

// Reader state of one file.
struct reader {
  uint32_t data_base = 0;        // from 02 or 04
  bool start_given = false;      // a 03 or 05 set the start
};

// One decoded record: bytes[0] count, [1..2] address, [3] type, data, checksum.
bool apply_record(reader* r, const uint8_t* b) {
  uint8_t count = b[0], type = b[3];
  uint16_t address = static_cast<uint16_t>(b[1] << 8 | b[2]);
  const uint8_t* data = b + 4;
  uint32_t word = static_cast<uint32_t>(data[0]) << 8 | data[1];
  switch (type) {
    case IHEX_DATA: model_add_data(address + r->data_base, count, data, 0); return true;
    case IHEX_END:
      if (!r->start_given) {
        model.start_address = address + r->data_base;
        model.has_start = true;
      }
      return true;
    case IHEX_SEGMENT: r->data_base = word << 4; return true;
    case IHEX_LINEAR: r->data_base = word << 16; return true;
    case IHEX_START_SEGMENT:
    case IHEX_START_LINEAR: {
      uint32_t low = static_cast<uint32_t>(data[2]) << 8 | data[3];
      model.start_address = type == IHEX_START_LINEAR ? (word << 16 | low) : (word << 4) + low;
      model.has_start = r->start_given = true;
      return true;
    }
    default: return true;
  }
}

// The data length each base and start record must have.
bool count_fits_type(uint8_t count, uint8_t type) {
  if (type == IHEX_SEGMENT || type == IHEX_LINEAR) return count == 2;
  if (type == IHEX_START_SEGMENT || type == IHEX_START_LINEAR) return count == 4;
  return true;
}

}  // namespace

bool ihex_check(src_file* in) {
  char line[LINE_SIZE];
  bool complete;
  if (!src_line(in, line, sizeof line, &complete) || line[0] != ':') return false;
  size_t n = trimmed_length(line) - 1;
  if (n % 2) return false;
  uint8_t bytes[LINE_SIZE / 2];
  if (!hex_pairs(line + 1, n / 2, bytes)) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i < n / 2; i++) sum += bytes[i];
  return (sum & 0xFF) == 0;
}

bool ihex_read(src_file* in) {
  reader r;
  char line[LINE_SIZE];
  bool complete;
  for (int number = 1; src_line(in, line, sizeof line, &complete); number++) {
    bool fits = complete || in->pos >= in->size;
    size_t n = trimmed_length(line);
    uint8_t b[LINE_SIZE / 2];
    if (!fits || line[0] != ':' || n < 11 || (n - 1) % 2 || !hex_pairs(line + 1, (n - 1) / 2, b) ||
        n != 11 + 2 * static_cast<size_t>(b[0]) || !count_fits_type(b[0], b[3])) {
      msg_report(MSG_BAD_HEX, in->path, number);
      return false;
    }
    uint32_t sum = 0;
    for (size_t i = 0; i < (n - 1) / 2; i++) sum += b[i];
    if (sum & 0xFF) {
      msg_report(MSG_HEX_CHECKSUM, in->path, number);
      return false;
    }
    apply_record(&r, b);
    if (b[3] == IHEX_END) return true;
  }
  return true;
}

bool ihex_write_model(FILE* out, const char*) {
  uint32_t upper = 0;
  model_data_pieces(RECORD_BYTES, [out, &upper](uint32_t address, const uint8_t* bytes, uint32_t n) {
    if ((address & 0xFFFF0000u) != upper) {
      upper = address & 0xFFFF0000u;
      ihex_write_linear(out, static_cast<uint16_t>(upper >> 16));
    }
    ihex_write(out, IHEX_DATA, static_cast<uint16_t>(address), bytes, static_cast<uint8_t>(n));
  });
  fputs(":00000001FF\n", out);
  return true;
}
