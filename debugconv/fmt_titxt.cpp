// TI-TXT ("TI-.TXT", key titxt): a memory image of address lines "@addr",
// lines of at most 16 hexadecimal bytes each followed by a blank, and a
// closing "q". The converter writes and dumps it; reading adds nothing.
#include <cstring>

#include "vantrel.h"

namespace {
constexpr size_t LINE_SIZE = 128;
constexpr uint32_t LINE_BYTES = 16;

bool is_hex(char c) { return hex_digit(&c) <= 15; }
}  // namespace

bool titxt_check(src_file* in) {
  char line[LINE_SIZE];
  bool complete;
  if (!src_line(in, line, sizeof line, &complete)) return false;
  if (line[0] == '@') {
    for (int i = 1; i <= 4; i++)
      if (!is_hex(line[i])) return false;
    return true;
  }
  if (line[0] == 'q') return line[1] == '\n' || line[1] == 0;
  if (!is_hex(line[0])) return false;
  for (size_t p = 0; line[p] && line[p] != '\n'; p++) {
    if (p % 3 == 2 ? line[p] != ' ' : !is_hex(line[p])) return false;
  }
  return true;
}

bool titxt_write(FILE* out, const char*) {
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    if (!d->length) continue;
    fprintf(out, "@%04lX\n", static_cast<unsigned long>(d->address));
    for (uint32_t i = 0; i < d->length; i++) {
      fprintf(out, "%2.2X ", d->bytes[i]);
      if (i % LINE_BYTES == LINE_BYTES - 1 || i + 1 == d->length) fputc('\n', out);
    }
  }
  fputs("q\n\n", out);
  return true;
}

// A line longer than the line buffer is read on in pieces, each taken as a
// line of its own.
bool titxt_dump(src_file* in, FILE* out) {
  fputs("TI-.txt file dump:\n\n", out);
  uint32_t address = 0;
  char line[LINE_SIZE];
  bool complete;
  while (src_line(in, line, sizeof line, &complete)) {
    if (line[0] == '@') {
      address = hex_word(line + 1);
    } else if (line[0] == 'q') {
      break;
    } else if (is_hex(line[0])) {
      fprintf(out, " %04lX : ", static_cast<unsigned long>(address));
      uint32_t n = 0;
      size_t len = strlen(line);
      for (size_t p = 0; n < LINE_BYTES && p + 1 < len; p += 3, n++) {
        uint32_t b = hex_byte(line + p);
        if (b > 0xFF) break;
        fprintf(out, " %02X", b);
      }
      fputc('\n', out);
      address += n;
    }
  }
  return true;
}
