// Shared by the code generator's oracles: the target's integer types
// (type-string letter, bytes, signedness) and the seeded random numbers
// their programs are drawn from (the same numbers for the same seed).
#pragma once
#include <cstdint>

namespace {

struct int_type {
  const char* letter;   // type-string name
  uint32_t size;        // bytes
  bool is_signed;
};
const int_type types[] = {{"c", 1, true},  {"uc", 1, false}, {"i", 2, true},  {"ui", 2, false},
                          {"m", 3, true},  {"um", 3, false}, {"l", 4, true},  {"ul", 4, false}};
constexpr int N_TYPES = 8;

uint64_t state = 1;   // the seed sets it
inline uint32_t rnd() {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (uint32_t)(state >> 33);
}
inline uint32_t below(uint32_t n) { return rnd() % n; }

}  // namespace
