// Intel HEX records: the tool chain's programming file, written by purlow and
// ferrin and read by ferrin and vantrel. One record a line:
//
//   ':'  count(2)  address(4)  type(2)  data(2 x count)  checksum(2)
//
// all digits upper case on output, either case on input. The checksum is the
// two's complement of the sum of the record's bytes from count to the last
// data byte, so that a correct line sums to 0 modulo 256.
//
// The writer formats single records; the programs decide where records begin
// and end and when an address record is due. The reader decodes one record
// at a time from a file held in memory and leaves the meaning of each record
// type, and what bad input costs, to the program that reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Record types.
enum : uint8_t {
  IHEX_DATA = 0x00,             // data bytes
  IHEX_END = 0x01,              // end of file; the address field carries a start address
  IHEX_SEGMENT = 0x02,          // extended segment address: later addresses add segment x 16
  IHEX_START_SEGMENT = 0x03,    // start segment address (CS:IP)
  IHEX_LINEAR = 0x04,           // extended linear address: bits 16-31 of later addresses
  IHEX_START_LINEAR = 0x05,     // start linear address
};

constexpr int IHEX_MAX_DATA = 255;
// Longest line the writer produces: ':' + 2 + 4 + 2 + 2 x 255 + 2, a line end, a NUL.
constexpr int IHEX_LINE_SIZE = 1 + 2 + 4 + 2 + 2 * IHEX_MAX_DATA + 2 + 2;

// The checksum byte of a record.
uint8_t ihex_checksum(uint8_t count, uint16_t address, uint8_t type, const uint8_t* data);
// Formats one record and its "\n" into line (IHEX_LINE_SIZE bytes); returns its length.
int ihex_format(char* line, uint8_t type, uint16_t address, const uint8_t* data, uint8_t count);
// Writes one record; false when the stream reports an error.
bool ihex_write(FILE* out, uint8_t type, uint16_t address, const uint8_t* data, uint8_t count);
// The two address records: type 02 with a segment value, type 04 with bits 16-31.
bool ihex_write_segment(FILE* out, uint16_t segment);
bool ihex_write_linear(FILE* out, uint16_t upper);

// ---- reading ---------------------------------------------------------------

// A reader over a whole file in memory. The caller owns the bytes.
struct ihex_reader {
  const uint8_t* data = nullptr;   // the file
  size_t size = 0;                 // its length
  size_t pos = 0;                  // next character to read
  uint32_t records = 0;            // records begun so far (the "line" of messages)
};

// One record as read. The body is filled by ihex_read_body.
struct ihex_record {
  uint8_t count = 0;                // data bytes
  uint16_t address = 0;             // address field
  uint8_t type = 0;                 // record type
  uint8_t data[IHEX_MAX_DATA] = {}; // data bytes
  uint8_t checksum = 0;             // checksum byte as read
  bool sum_ok = false;              // the record's bytes sum to 0 modulo 256
};

enum ihex_status : uint8_t {
  IHEX_OK = 0,          // a record (or its body) was read
  IHEX_NO_RECORD,       // the input ended before the next ':'
  IHEX_BAD_DIGIT,       // a character that is not a hex digit, or the input ended inside a record
};

void ihex_reader_init(ihex_reader* r, const uint8_t* data, size_t size);
// Skips to the next ':' and reads count, address and type.
ihex_status ihex_read_header(ihex_reader* r, ihex_record* rec);
// Reads the data bytes and the checksum of the record whose header was read last.
ihex_status ihex_read_body(ihex_reader* r, ihex_record* rec);
// Value of a hex digit of either case, or -1.
int ihex_digit_value(int c);
