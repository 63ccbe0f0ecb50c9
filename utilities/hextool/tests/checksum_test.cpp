// The checksum algorithms of -CK against values worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "../checksum_algorithms.h"

namespace {

// The finished value of an algorithm over bytes placed from address 0.
uint32_t run(int algorithm, uint32_t offset, const std::vector<uint8_t>& bytes) {
  ck_state st;
  ck_begin(&st, algorithm, offset);
  for (size_t i = 0; i < bytes.size(); i++) ck_update(&st, bytes[i], static_cast<uint32_t>(i));
  return ck_finish(&st);
}

struct vector_case {
  const char* what;
  int algorithm;
  uint32_t offset;
  std::vector<uint8_t> bytes;
  uint32_t expected;
};

TEST(ferrin_checksum, hand_computed_vectors) {
  const std::vector<uint8_t> k256_ones(256, 1);
  const std::vector<uint8_t> k512_ff(512, 0xFF);
  const vector_case cases[] = {
      {"byte sum onto the offset", 1, 0x1234, {1, 2, 3}, 0x123A},
      {"negative byte sum", -1, 0, {1, 1, 1, 1, 1}, 0xFFFFFFFB},
      {"sum of 16-bit words", 2, 0, {1, 2, 3, 4}, 0x0604},
      {"sum of 24-bit words", 3, 0, {1, 2, 3, 4}, 0x030205},
      {"sum of 32-bit words", 4, 0, {1, 2, 3, 4, 5}, 0x04030206},
      {"negative word sum", -2, 0x10000, {1, 2}, 0xFDFF},
      {"-5: one XOR in the last steps", -5, 0xA001, {1}, 0x0140},
      {"5: bit 24 comes back as bit 0", 5, 0x10000, {0x80}, 0x00400000},
      {"5: XOR when the low bit is set", 5, 0x0003, {1}, 0x00010000},
      {"6: a polynomial above 0xFFFF only rotates", 6, 0x10000, {0x12, 0x34}, 0x091A0000},
      {"-6: shifted out entirely", -6, 0x10000, {0x12, 0x34}, 0},
      {"7: folded at 256 bytes", 7, 0, k256_ones, 0x0101},
      {"-7: never folded", -7, 0, k256_ones, 0x808000},
      {"7: the offset plays no part", 7, 0x5555, {1}, 0x0101},
      {"8: words and their running sum", 8, 0, {1, 2, 3, 4}, 0x08050604},
      {"8: folded at 256 words", 8, 0, k512_ff, 0xFFFFFFFF},
      {"-8: never folded", -8, 0, k512_ff, 0x7F80FF00},
      {"an unknown algorithm keeps the offset", 9, 0x77, {1, 2}, 0x77},
  };
  for (const vector_case& c : cases) EXPECT_EQ(c.expected, run(c.algorithm, c.offset, c.bytes)) << c.what;
}

// The word sums take each byte at its place in a word of the address.
TEST(ferrin_checksum, position_comes_from_the_address) {
  ck_state st;
  ck_begin(&st, 2, 0);
  ck_update(&st, 0x12, 0x1001);   // odd address: the high byte
  ck_update(&st, 0x34, 0x2000);   // even address: the low byte
  EXPECT_EQ(0x1234u, ck_finish(&st));
}

}  // namespace
