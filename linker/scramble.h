// The scrambling of p-code library modules. A module body in a .lpp archive
// is an intermediate-code file whose first line (the version line, through
// its line feed) is plain; every later byte k (k = 1, 2, ... counted modulo
// 256) is stored as plain ^ k ^ PCODE_KEY[k % 32]. The operation is its own
// inverse: the librarian scrambles with it, the code generator unscrambles.
#pragma once
#include <cstddef>
#include <cstdint>

extern const uint8_t PCODE_KEY[32];

// One byte: advances the counter, then combines.
inline uint8_t pcode_scramble_byte(uint8_t b, uint8_t* counter) {
  *counter = static_cast<uint8_t>(*counter + 1);
  return static_cast<uint8_t>(b ^ *counter ^ PCODE_KEY[*counter & 31]);
}
// Length of the version line with its line feed (n when there is none).
size_t pcode_version_line_length(const uint8_t* body, size_t n);
// Scrambles, or unscrambles, a whole module body in place.
void pcode_scramble_module(uint8_t* body, size_t n);
