// The p-code scrambling key and the module-body scrambler. The key is fixed
// for good once a library has been shipped: changing it makes every existing
// .lpp unreadable.
#include "scramble.h"

#include <cstring>

const uint8_t PCODE_KEY[32] = {
    0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x72, 0x2B, 0xC8, 0x4D, 0x19, 0xA7, 0x6E, 0xF3, 0x08, 0x91, 0x3F,
    0xB4, 0x57, 0x26, 0xDA, 0x0C, 0x8B, 0x65, 0xE9, 0x33, 0xC1, 0x7D, 0x14, 0xAE, 0x48, 0xF0, 0x9B,
};

size_t pcode_version_line_length(const uint8_t* body, size_t n) {
  if (n == 0) return 0;                    // an empty body may have no storage at all
  const void* lf = memchr(body, '\n', n);
  return lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - body) + 1 : n;
}

void pcode_scramble_module(uint8_t* body, size_t n) {
  uint8_t counter = 0;
  for (size_t i = pcode_version_line_length(body, n); i < n; i++) body[i] = pcode_scramble_byte(body[i], &counter);
}
