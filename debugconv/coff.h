// What the three COFF handlers share: the target table, the name field
// rule, the string table the writers build, the class texts of the dumps
// and a bounded view of an input for the readers.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "vantrel.h"

struct coff_target {
  const char* name;                    // "PIC18", ...
  uint16_t magic;                      // the first two bytes read big-endian
  uint16_t header_flags;
  uint8_t big_endian;
  char sizes;                          // basic-size table 'A', 'B' or 'C'
  uint32_t pointer_size;
  uint32_t line_size;                  // 6 or 8
  uint32_t data_unit;                  // bytes per section address unit (data blocks)
  uint32_t segment_unit;               // the same for sections made from segments
};
constexpr int COFF_TARGET_COUNT = 12;  // row 0 is no target
extern const coff_target coff_targets[COFF_TARGET_COUNT];
extern int coff_target_number;         // 0 until a COFF input or writer sets it
extern int icoff_target_number;        // the ICOFF one, kept apart

// Bytes of a basic type 0..15 in the table of a target.
uint32_t coff_basic_table(char sizes, uint32_t basic);

// The string table a writer builds: a long name is kept once.
struct coff_strings {
  std::string bytes;                   // the table after its 4-byte length (offsets count from that field)
  std::unordered_map<std::string, uint32_t> offsets;
  uint32_t base = 4;                   // offset of bytes[0]
  uint32_t add(const std::string& name);
};
// Writes an 8-byte name field: in place up to 8 characters, else 0 and the string offset.
void coff_name_field(coff_strings* strings, uint8_t* field, const std::string& name);

// A read-only view of an input whose every access is checked.
struct coff_view {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // The n bytes at offset, or none when the file does not hold them all.
  const uint8_t* at(uint64_t offset, uint64_t n) const {
    return offset <= size && n <= size - offset ? data + offset : nullptr;
  }
};
// The name of an 8-byte field (in place, or from the string table, which
// begins at strings and holds size bytes counted from its length field).
std::string coff_field_name(const uint8_t* field, const uint8_t* strings, size_t size);

// Class texts of the COFF dumps ("??Unknown (%u)" when none).
const char* coff_class_name(int cls, bool microchip);
extern const char* const coff_header_flag_names[13];

// The time stamp of a written file: SOURCE_DATE_EPOCH when set, else now.
uint32_t coff_time_stamp();
// The type word of a type chain, with the auxiliary entry's size and
// dimensions (generic COFF of a target row, or the PIC COFF).
struct coff_type {
  uint32_t word = 0;
  bool has_aux = false;
  uint16_t size = 0;
  uint16_t dims[4] = {0, 0, 0, 0};
};
coff_type coff_type_word(const type_chain* chain, bool microchip, int target);
// The common writer behind coff_write and mcoff_write.
bool coff_write_flavour(FILE* out, const char* path, bool microchip);
