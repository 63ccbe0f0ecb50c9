// What the three COFF handlers share: the target table, the name field
// rule, the rows of differences, what the writers build (the string table,
// the section headers, symbol and line entries), the class texts of the
// dumps and a bounded view of an input for the readers and dumps.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
  bool has_aout_header;                // an optional header of a file with this magic is a.out's
  bool has_frame_pointer;              // a function's body begins with "___FP" (register 15)
  bool has_dos_paths;                  // file names with path substitution and '\'
  bool has_line_per_number;            // a function keeps one line entry for each line number
  const char* const* left_out_classes; // lines in these classes get no entry (none: nullptr)
};
constexpr int COFF_TARGET_COUNT = 12;  // row 0 is no target
extern const coff_target coff_targets[COFF_TARGET_COUNT];
extern int coff_target_number;         // 0 until a COFF input or writer sets it
extern int icoff_target_number;        // the ICOFF one, kept apart

// What a storage class does for the reader and how the dump shows it.
enum coff_class_role : uint8_t { COFF_WARN, COFF_SYMBOL, COFF_FILE, COFF_QUIET };
enum coff_class_layout : uint8_t {
  COFF_NAME,                           // the name alone
  COFF_TYPED,                          // name = value: type
  COFF_PLACED,                         // name = value: section type
  COFF_TAG,                            // name: tag, size, end index
  COFF_FIELD,                          // name = bit offset: size in bits
  COFF_BLOCK,                          // name = value: section: line, end index
  COFF_FILE_NAME,                      // the file name of the auxiliary entry
  COFF_FILE_INDEXED,                   // the file name and its including line
  COFF_LIST_TOGGLE,                    // ON or OFF for ".list" and ".nolist": value
  COFF_SECTION_SYMBOL,                 // name = value: size, relocations, lines
};
// A run of storage classes low..high sharing a role or layout; a list ends with low > high.
struct coff_class_run {
  int16_t low, high;
  uint8_t what;                        // a coff_class_role or a coff_class_layout
};

struct coff_dump_row;

// What the generic COFF (key coff), the PIC debuggers' COFF (key mcoff) and
// ICOFF (key icoff) differ in: one row each, read by the shared reader, dump
// and the writers' shared parts (headers, symbol and line entries, strings).
struct coff_flavour {
  // The file.
  uint16_t magic;                      // the file's magic; 0: the target's (a form with its own has no target)
  uint16_t header_flags;               // file header flags written; 0: the target's, with "Stripped" and "Executable"
  uint32_t optional_size;              // bytes of the processor's optional header (ROM and RAM widths), 0: none
  int8_t byte_order;                   // 0 little-endian, 1 big-endian, -1 the target's
  bool has_segment_header_room;        // the writer leaves room for one section header per segment
  // Sections.
  bool has_abs_section;                // section 1 is "ABS": the segments' sections count from 2
  bool has_long_section_names;         // longer names go to the string table (else cut to 8 characters)
  bool is_virtual_physical;            // the virtual address equals the physical one (else 0)
  int top_section_flag;                // the highest section flag bit the dump names
  // Symbols and type words.
  uint32_t symbol_size;                // bytes of a symbol or auxiliary entry
  uint32_t class_at;                   // offset of the storage class, the auxiliary count after it
  uint32_t value_at;                   // offset of the symbol's value
  uint32_t section_bytes;              // bytes of the section number at offset 12 (signed)
  bool has_aux_count;                  // the byte after the class counts auxiliary entries
  bool has_plain_string_table;         // the string table has no length field and runs to the end of
                                       // the file; a symbol's name is a 4-byte offset into it at offset
                                       // 0, section names stand in place
  bool is_read_class_signed;           // the reader takes the class byte as signed
  uint32_t type_bytes;                 // bytes of the type word
  uint32_t type_at;                    // its offset in the symbol entry
  uint32_t basic_shift, derived_bits;  // bits of the basic type and of each derivation
  uint32_t basic_names;                // basic types the dump names
  uint32_t pointer_size;               // bytes of a pointer; 0: the target's
  char basic_sizes;                    // the writer's basic-size table; 0: the target's
  uint8_t signed_codes[5];             // the basic type of a signed integer of 1..4 bytes; 0xFF: short or int by the target
  uint8_t unsigned_codes[5];           // the same for unsigned integers
  uint8_t one_byte_enum;               // the basic type of a typed 1-byte enum
  bool is_class_unsigned;              // the dump reads the class byte unsigned (-1 is 255)
  const coff_class_run* read_classes;  // what each class does for the reader (others: warning 633)
  const coff_class_run* dump_classes;  // how the dump shows each class (others: the name alone)
  const coff_dump_row* dump;           // the texts of the dump
  int last_high_class;                 // classes 100 to this one have names in the dump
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
extern const coff_flavour coff_generic_flavour, coff_pic_flavour, coff_icoff_flavour;
// What the run list gives a class (dflt where no run holds it).
uint8_t coff_class_what(const coff_class_run* runs, int cls, uint8_t dflt);
// The flavour's reader: sections, symbols and line entries into the model.
bool coff_read_flavour(src_file* in, const coff_flavour& fl);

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
// The parts of the header the readers and the dumps take.
struct coff_file : coff_header {
  coff_view v;
  const uint8_t* strings = nullptr;    // from its length field (or the plain table's first byte)
  size_t strings_size = 0;
  uint64_t strings_at = 0;
};
// The header, in the form's byte order, and the string table; false after the message
// (1037 where the file does not hold them, 1038 for a length below 4).
bool coff_open(src_file* in, const coff_flavour& fl, coff_file* f, bool string_table_needed);
// The name at offset of the string table (empty outside it).
std::string coff_string_at(const coff_file& f, uint32_t offset);

// The name of an 8-byte field (in place, or from the string table, which
// begins at strings and holds size bytes counted from its length field).
std::string coff_field_name(const uint8_t* field, const uint8_t* strings, size_t size);

// Class texts of the COFF dumps ("??Unknown (%u)" when none); classes from
// 100 are named up to last_high.
const char* coff_class_name(int cls, int last_high);
extern const char* const coff_header_flag_names[13];
// A file header's time stamp as the dumps show it (local time, with a line end; "?" when it has none).
std::string coff_date_text(uint32_t stamp);
// The names of the file header flags set, and the blank line that ends the header.
void coff_dump_flag_names(FILE* out, uint32_t flags);

// The time stamp of a written file: SOURCE_DATE_EPOCH when set, else now.
uint32_t coff_time_stamp();

// ---- what the writers share ----------------------------------------------------------------

// The file a writer builds in memory, grown (with zeros) as its parts are placed.
struct coff_bytes {
  std::vector<uint8_t> b;
  uint8_t* at(size_t offset, size_t n) {
    if (b.size() < offset + n) b.resize(offset + n, 0);
    return b.data() + offset;
  }
  size_t size() const { return b.size(); }
};

// A section header as a writer fills it (a data block's section names its block).
struct coff_section {
  std::string name;
  uint32_t paddr = 0, size = 0, scnptr = 0, lnnoptr = 0, flags = 0;
  uint32_t nlnno = 0;
  const model_data* block = nullptr;
};

// The fields of a symbol entry (its auxiliary entry apart).
struct coff_symbol {
  std::string name;
  uint32_t value = 0;
  int32_t section = 0;
  uint32_t type = 0;
  uint8_t cls = 0;
  bool has_aux = false;
};
// The entry at p in the form's layout; a name that does not stand in place goes to strings.
void coff_put_symbol(const coff_flavour& fl, coff_strings* strings, uint8_t* p, const coff_symbol& e);

// A section's line entries in the form's layout from *offset on, at most 65535 (n counts them).
struct coff_line_writer {
  const coff_flavour* fl;
  coff_bytes* o;
  size_t* offset;
  uint32_t size;                       // bytes of an entry
  uint32_t n = 0;
  void put(uint32_t source, uint32_t line, uint32_t address, uint32_t function);
};

// The section name fields (long names go to strings, so before the table is
// final), then the string table at offset: its length and strings, or, for a
// plain table, a zero byte and the strings.
std::vector<std::array<uint8_t, 8>> coff_place_strings(const coff_flavour& fl, coff_strings* strings,
                                                       const std::vector<coff_section>& sections, coff_bytes* o,
                                                       size_t offset);
// The file header and the section headers (after the optional header's room).
void coff_place_headers(const coff_flavour& fl, coff_bytes* o, uint16_t magic, uint16_t flags, uint32_t symptr,
                        uint32_t count, const std::vector<coff_section>& sections,
                        const std::vector<std::array<uint8_t, 8>>& names);

// ---- what the dumps share ------------------------------------------------------------------

// One symbol entry as the dump reads it.
struct coff_dumped_symbol {
  uint32_t index = 0;
  int cls = 0;
  uint32_t n_aux = 0, type = 0, value = 0;
  int32_t section = 0;
  uint32_t files = 0;                  // file entries (read role COFF_FILE) up to this one
  std::string name;
  const uint8_t* entry = nullptr;
  const uint8_t* aux = nullptr;
};
// The texts a form's dump prints where the dump's walk through the file is
// shared: the file header (target: the generic form's target row, else 0),
// a section header (i from 0), the string table's heading, its strings from
// the first after the length field, a symbol entry, a section's line heading.
struct coff_dump_row {
  void (*header)(FILE* out, const coff_file& f, int target);
  void (*section)(FILE* out, const coff_file& f, const coff_flavour& fl, uint32_t i, const uint8_t* s);
  void (*strings_heading)(FILE* out, const coff_file& f);
  bool has_strings_end;                // a blank line after the strings
  const char* symbols_heading;
  void (*symbol)(FILE* out, const coff_file& f, const coff_flavour& fl, int target, const coff_dumped_symbol& d);
  void (*lines_heading)(FILE* out, uint32_t i, uint32_t count, uint32_t at);
  bool has_line_entries;               // the section's line entries follow its heading
};
extern const coff_dump_row coff_generic_dump, coff_icoff_dump;
// The name of a section by its 1-based number ("(abs)" outside the file's sections).
std::string coff_section_name(const coff_file& f, const coff_flavour& fl, int section);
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
