// Unit tables of the OMF-51 records and the UBROF CRC: the CRC's edge
// values, a CRC record that restarts the count, records whose length or
// checksum do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg.h"
#include "omf.h"
#include "test_support.h"

namespace {

uint16_t crc_of(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) crc = ubrof_crc_update(crc, b);
  return crc;
}

TEST(UbrofCrc, EdgeValues) {
  EXPECT_EQ(crc_of({0x80}), 0x8005);
  EXPECT_EQ(crc_of({0x01}), 0x8303);
  EXPECT_EQ(crc_of({'a', 'b', 'c'}), 0x1CE9);
  EXPECT_EQ(crc_of({}), 0);
  EXPECT_EQ(crc_of({0x00, 0x00}), 0);
}

struct OmfRecordTest : ::testing::Test {
  void SetUp() override {
    msg_init();
    msg_set_sink(capture);
    messages.clear();
  }
  void TearDown() override { msg_set_sink(nullptr); }
};

TEST_F(OmfRecordTest, LengthsAndChecksums) {
  struct row {
    std::vector<uint8_t> bytes;
    bool ok;
    const char* message;   // the number expected, or none
  };
  const row rows[] = {
      {{0x02, 0x01, 0x00, 0xFD}, true, nullptr},                  // empty body, checksum only
      {{0x02, 0x02, 0x00, 0x41, 0xBB}, true, nullptr},
      {{0x02, 0x02, 0x00, 0x41, 0xBC}, false, "(1040)"},
      {{0x02, 0x05, 0x00, 0x41, 0xBB}, false, "(1041)"},          // longer than the file
      {{0x02, 0xFF, 0xFF}, false, "(1041)"},
      {{0x02, 0x01}, false, "(1041)"},
      {{}, false, nullptr},                                      // end of the file: no message
  };
  for (const row& r : rows) {
    messages.clear();
    src_file in;
    src_init(&in, "x", r.bytes.data(), r.bytes.size());
    omf_record rec;
    EXPECT_EQ(omf_read_record(&in, &rec, true), r.ok) << r.bytes.size();
    if (r.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(r.message), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST(OmfCursor, NamesStayInsideTheBody) {
  const uint8_t body[] = {3, 'A', 'B', 'C', 5, 'D'};
  omf_cursor c{body, 0, sizeof body};
  std::string name;
  EXPECT_TRUE(omf_name(&c, &name));
  EXPECT_EQ(name, "ABC");
  EXPECT_FALSE(omf_name(&c, &name));   // 5 characters announced, 1 left
  EXPECT_EQ(c.at, 4u);
  const uint8_t* p;
  EXPECT_TRUE(omf_bytes(&c, 2, &p));
  EXPECT_FALSE(omf_bytes(&c, 1, &p));
}

}  // namespace
