// The checksum algorithms of -CK, one byte at a time, for the passes in
// checksums.cpp and for the tests that check them against known values.
#pragma once
#include <cstdint>

// The running state of one checksum.
struct ck_state {
  int algorithm = 1;      // -8..-1, 1..8
  uint32_t g = 0;         // the running value
  uint32_t s = 0;         // second sum of the Fletcher forms
  uint32_t n = 0;         // bytes (7) or words (8) since the last fold
  uint32_t poly = 0;      // polynomial of the CRC forms
};

// Starts a checksum: offset is the initial value, or the polynomial of ±5, ±6.
void ck_begin(ck_state* st, int algorithm, uint32_t offset);
// Adds byte b found at address a.
void ck_update(ck_state* st, uint8_t b, uint32_t a);
// The finished value, before it is cut to the result width.
uint32_t ck_finish(ck_state* st);
