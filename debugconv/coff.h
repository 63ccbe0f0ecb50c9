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

// What the generic COFF (key coff) and the PIC debuggers' COFF (key mcoff)
// differ in: one row each, read by the shared reader, dump and writer.
struct coff_flavour {
  // The file.
  uint16_t magic;                      // the file's magic; 0: the target's (a form with its own has no target)
  uint16_t header_flags;               // file header flags written; 0: the target's, with "Stripped" and "Executable"
  uint32_t optional_size;              // bytes of the processor's optional header (ROM and RAM widths), 0: none
  bool is_little_endian;               // always little-endian (else the target's byte order)
  bool has_segment_header_room;        // the writer leaves room for one section header per segment
  // Sections.
  bool has_abs_section;                // section 1 is "ABS": the segments' sections count from 2
  bool has_long_section_names;         // longer names go to the string table (else cut to 8 characters)
  bool is_virtual_physical;            // the virtual address equals the physical one (else 0)
  int top_section_flag;                // the highest section flag bit the dump names
  // Symbols and type words.
  uint32_t symbol_size;                // bytes of a symbol or auxiliary entry
  uint32_t class_at;                   // offset of the storage class, the auxiliary count after it
  uint32_t type_bytes;                 // bytes of the type word at offset 14
  uint32_t basic_shift, derived_bits;  // bits of the basic type and of each derivation
  uint32_t basic_names;                // basic types the dump names
  uint32_t pointer_size;               // bytes of a pointer; 0: the target's
  char basic_sizes;                    // the writer's basic-size table; 0: the target's
  uint8_t signed_codes[5];             // the basic type of a signed integer of 1..4 bytes; 0xFF: short or int by the target
  uint8_t unsigned_codes[5];           // the same for unsigned integers
  uint8_t one_byte_enum;               // the basic type of a typed 1-byte enum
  bool is_class_unsigned;              // the dump reads the class byte unsigned (-1 is 255)
  int last_high_class;                 // classes 100 to this one have names in the dump
  bool has_own_list_classes;           // classes 107-109 (end of file, list toggle, section) are the form's own
  bool has_dumped_sections;            // the dump gives each symbol's section number
  bool is_underscore_stripped;         // -m strips a leading '_' of the names written
  int16_t debug_section;               // section of tags, members and other debug entries
  int16_t label_section;               // section of the model's symbols not described by the scope tree
  bool has_file_name_offset;           // a ".file" auxiliary entry holds the name's string-table offset and the
                                       // including line (else the name)
  bool has_dos_paths;                  // file names with path substitution and '\' (else the target decides)
  bool has_bit_groups;                 // bit variables are grouped into tags, one per byte
  bool has_sized_arrays_only;          // an array of unknown size gets no entry
  bool has_static_locals;              // locals are static symbols in their sections (else autos and arguments)
  bool has_float_by_size;              // a local of the machine's float size is a float (else by the basic type)
  bool has_function_at_body;           // a function's symbol is written at its body, with C_EXT
  bool has_body_block;                 // .bf, the parameters, a .bb-.eb around the body, .ef at the last byte
  bool has_ends_past_close;            // a .bb's or .bf's end index is past its .eb or .ef (else the next one's)
  bool has_eof_entries;                // ".eof" after each file, and the assembler files' ".file" entries
  // Line entries.
  uint32_t line_size;                  // bytes of a line entry; 0: the target's
  bool has_line_source;                // source index, line (2 bytes), address, flags, function index (else address, line)
};
extern const coff_flavour coff_generic_flavour, coff_pic_flavour;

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

// The file header of the COFF forms and of ICOFF: the magic (its first two
// bytes read big-endian) and the fields after it in the run's byte order.
struct coff_header {
  uint16_t magic = 0, nsec = 0, opt = 0, flags = 0;
  uint32_t stamp = 0, symptr = 0, nsyms = 0;
};
coff_header coff_read_header(const uint8_t* h);   // h holds the header's 20 bytes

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

// Class texts of the COFF dumps ("??Unknown (%u)" when none); classes from
// 100 are named up to last_high.
const char* coff_class_name(int cls, int last_high);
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
bool coff_write_flavour(FILE* out, const char* path, const coff_flavour& fl);
