// The Intel HEX records shared by purlow, ferrin and vantrel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../ihex.h"

namespace {

// Checks Intel HEX formatting and reading against fixed texts. The format helper builds a string
// from the length ihex_format returns, so the comparisons cover the closing newline too. The
// reading tests take a header before its body, with the reader keeping the place in the text
// between calls.
std::string format(uint8_t type, uint16_t address, const uint8_t* data, uint8_t count) {
  char line[IHEX_LINE_SIZE];
  int n = ihex_format(line, type, address, data, count);
  return std::string(line, static_cast<size_t>(n));
}

TEST(ihex, records_of_the_format) {
  const uint8_t three[] = {1, 2, 3};
  // The bytes 03 01 00 00 01 02 03 add up to 0A, and the sum byte is its two's complement, F6.
  EXPECT_EQ(":03010000010203F6\n", format(IHEX_DATA, 0x100, three, 3));
  EXPECT_EQ(":00123401B9\n", format(IHEX_END, 0x1234, nullptr, 0));
  const uint8_t seg[] = {0x10, 0x00}, lin1[] = {0x00, 0x01}, lin0[] = {0, 0};
  EXPECT_EQ(":020000021000EC\n", format(IHEX_SEGMENT, 0, seg, 2));
  EXPECT_EQ(":020000040001F9\n", format(IHEX_LINEAR, 0, lin1, 2));
  EXPECT_EQ(":020000040000FA\n", format(IHEX_LINEAR, 0, lin0, 2));
}

TEST(ihex, reading_either_case_and_skipping_to_the_colon) {
  const char* text = "junk\n:03010000010203f6\r\n:0000000\n";
  ihex_reader r;
  ihex_reader_init(&r, reinterpret_cast<const uint8_t*>(text), strlen(text));
  ihex_record rec;
  ASSERT_EQ(IHEX_OK, ihex_read_header(&r, &rec));
  EXPECT_EQ(3, rec.count);
  EXPECT_EQ(0x100, rec.address);
  ASSERT_EQ(IHEX_OK, ihex_read_body(&r, &rec));
  EXPECT_TRUE(rec.sum_ok);
  EXPECT_EQ(3, rec.data[2]);
  EXPECT_EQ(IHEX_BAD_DIGIT, ihex_read_header(&r, &rec));   // the input ends inside the record
  // The record that broke off is counted too.
  EXPECT_EQ(2u, r.records);
  EXPECT_EQ(IHEX_NO_RECORD, ihex_read_header(&r, &rec));
}

TEST(ihex, a_wrong_sum_and_a_bad_digit) {
  // The right sum for the first record is FF; the second has a good header and fails only at its
  // data digits.
  const char* text = ":0100000000FE\n:01000000zz00\n";
  ihex_reader r;
  ihex_reader_init(&r, reinterpret_cast<const uint8_t*>(text), strlen(text));
  ihex_record rec;
  ASSERT_EQ(IHEX_OK, ihex_read_header(&r, &rec));
  ASSERT_EQ(IHEX_OK, ihex_read_body(&r, &rec));
  EXPECT_FALSE(rec.sum_ok);
  ASSERT_EQ(IHEX_OK, ihex_read_header(&r, &rec));
  EXPECT_EQ(IHEX_BAD_DIGIT, ihex_read_body(&r, &rec));
}

}  // namespace
