// Motorola S-records ("Motorola HEX", key s19): S1, S2 and S3 records give
// data blocks and S7, S8 and S9 the start address; writing emits every data
// block in records of at most 16 bytes, each record of the shortest type
// its address fits (S1, S2 or S3), without header or termination record.
//
// Reading checks every record against its line: the byte count must cover
// the address and the checksum and match the line, every pair must be hex
// and the checksum must be right; a bad line is warning 635 and ends the
// read. S0 (header) and the record counts S5 and S6 are skipped, so the
// start address of a termination record after them is kept; S4 or a line
// that does not begin with 'S' ends the read.
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

namespace {

constexpr size_t LINE_SIZE = 512;
constexpr uint32_t RECORD_BYTES = 16;

// Address bytes of a record type, 0 for one that carries no address we read.
int address_bytes(char type) {
  switch (type) {
    case '1': case '9': case '5': return 2;
    case '2': case '8': case '6': return 3;
    case '3': case '7': return 4;
    case '0': return 2;
    default: return 0;
  }
}

// Decodes the record after "Sx": count, address, data and checksum bytes.
bool decode_record(const char* line, size_t n, uint8_t* b, size_t* count) {
  if (n < 4 || (n - 2) % 2) return false;
  *count = (n - 2) / 2;
  if (!hex_pairs(line + 2, *count, b) || b[0] != *count - 1) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i < *count; i++) sum += b[i];
  return (sum & 0xFF) == 0xFF;
}

uint32_t address_of(const uint8_t* b, int width) {
  uint32_t a = 0;
  for (int i = 0; i < width; i++) a = a << 8 | b[1 + i];
  return a;
}

}  // namespace

bool srec_check(src_file* in) {
  char line[LINE_SIZE];
  bool complete;
  if (!src_line(in, line, sizeof line, &complete)) return false;
  if (line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  size_t n = trimmed_length(line);
  if (n % 2) return false;
  for (size_t i = 1; i < n; i++)
    if (hex_digit(line + i) > 15) return false;
  return true;
}

bool srec_read(src_file* in) {
  char line[LINE_SIZE];
  bool complete;
  for (int number = 1; src_line(in, line, sizeof line, &complete); number++) {
    if (line[0] != 'S') return false;
    char type = line[1];
    int width = address_bytes(type);
    if (type == '4' || !width) return true;
    size_t n = trimmed_length(line), count = 0;
    uint8_t b[LINE_SIZE / 2];
    if ((!complete && in->pos < in->size) || !decode_record(line, n, b, &count) ||
        count < static_cast<size_t>(width) + 2) {
      msg_report(MSG_BAD_HEX, in->path, number);
      return false;
    }
    uint32_t address = address_of(b, width);
    if (type >= '1' && type <= '3') {
      model_add_data(address, static_cast<uint32_t>(count - 2 - width), b + 1 + width, 0);
    } else if (type >= '7') {
      model.start_address = address;
      model.has_start = true;
      return true;
    }
  }
  return true;
}

bool srec_write(FILE* out, const char*) {
  model_data_pieces(RECORD_BYTES, [out](uint32_t a, const uint8_t* bytes, uint32_t n) {
    int width = a > 0xFFFFFF ? 4 : a <= 0xFFFF ? 2 : 3;
    uint32_t count = n + static_cast<uint32_t>(width) + 1;
    if (width == 4) fprintf(out, "S3%2.2X%8.8lX", count, static_cast<unsigned long>(a));
    else if (width == 2) fprintf(out, "S1%2.2X%4.4lX", count, static_cast<unsigned long>(a));
    else fprintf(out, "S2%2.2X%6.6lX", count, static_cast<unsigned long>(a));
    uint32_t sum = count;
    for (int i = 0; i < width; i++) sum += (a >> (8 * i)) & 0xFF;
    for (uint32_t i = 0; i < n; i++) {
      fprintf(out, "%2.2X", bytes[i]);
      sum += bytes[i];
    }
    fprintf(out, "%2.2X\n", ~sum & 0xFF);
  });
  return true;
}
