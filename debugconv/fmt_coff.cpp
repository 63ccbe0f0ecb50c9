// The COFF files: the generic form (key coff, eleven targets) and the PIC
// debuggers' form (key mcoff). Both are recognised by their magic, read
// into the model (sections as segments and data blocks, symbols, line
// entries) and dumped as text; the writer is in coff_writer.cpp. Every
// count, index and offset read is checked against the file: what the file
// does not hold is error 1037 and the reading stops.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "coff.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

namespace {
// The classes of lines PIC30 and PIC24 leave without entries.
const char* const pic30_left_out[] = {"idata", "nearidata", "yidata", "nearyidata", "ctext", nullptr};
}  // namespace

// name, magic, flags, big-endian, sizes, pointer, line entry, data unit, segment unit, a.out header, "___FP",
// DOS paths, one line entry a number, classes without lines
const coff_target coff_targets[COFF_TARGET_COUNT] = {
    {"", 0, 0, 0, 'A', 0, 6, 1, 1, false, false, false, false, nullptr},
    {"Motorola 68K", 0x0150, 0x200, 1, 'B', 4, 6, 1, 1, false, false, false, false, nullptr},
    {"Tower", 0x0198, 0x200, 1, 'B', 4, 6, 1, 1, false, false, false, false, nullptr},
    {"Hitachi H8/300", 0x8300, 0x200, 1, 'C', 2, 8, 1, 1, false, false, false, false, nullptr},
    {"Hitachi H8/300H", 0x8301, 0x200, 1, 'B', 4, 8, 1, 1, false, false, false, false, nullptr},
    {"Hitachi SH", 0x0500, 0x200, 1, 'B', 4, 8, 1, 1, false, false, false, false, nullptr},
    {"PIC30", 0x3612, 0x100, 0, 'B', 4, 8, 2, 1, true, true, true, true, pic30_left_out},
    {"PIC24", 0x3612, 0x100, 0, 'B', 4, 8, 2, 1, true, true, true, true, pic30_left_out},
    {"PIC12", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1, true, false, false, false, nullptr},
    {"PIC14", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1, true, false, false, false, nullptr},
    {"PIC16", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1, true, false, false, false, nullptr},
    {"PIC18", 0x3412, 0x100, 0, 'A', 4, 8, 1, 1, true, false, false, false, nullptr},   // byte addresses, as in the PIC18's own COFF
};
// Index into coff_targets for the generic form; 0 means that no target is chosen yet. coff_check
// sets it, and coff_read and coff_dump fill it from the magic when it is still 0. Once non-zero,
// it takes precedence over the file's magic in target_for and decides the line entry size in
// line_size_of.
int coff_target_number = 0;
int icoff_target_number = 0;

namespace {

// What each storage class does for the readers (any other class: warning 633).
const coff_class_run generic_read_classes[] = {
    {2, 3, COFF_SYMBOL}, {5, 6, COFF_SYMBOL}, {103, 103, COFF_FILE}, {0, 1, COFF_QUIET}, {4, 4, COFF_QUIET},
    {8, 13, COFF_QUIET}, {15, 19, COFF_QUIET}, {100, 102, COFF_QUIET}, {1, 0, 0}};
// The generic runs plus 107 to 109, which PIC files use for their own marks: here they pass
// quietly, while in a generic file they give warning 633.
const coff_class_run pic_read_classes[] = {
    {2, 3, COFF_SYMBOL}, {5, 6, COFF_SYMBOL}, {103, 103, COFF_FILE}, {0, 1, COFF_QUIET}, {4, 4, COFF_QUIET},
    {8, 13, COFF_QUIET}, {15, 19, COFF_QUIET}, {100, 102, COFF_QUIET}, {107, 109, COFF_QUIET}, {1, 0, 0}};
// These classes are compared unsigned (is_read_class_signed is false in the ICOFF form), so a
// class byte above 127 stays positive.
const coff_class_run icoff_read_classes[] = {
    {1, 3, COFF_SYMBOL}, {55, 55, COFF_FILE}, {4, 9, COFF_QUIET}, {20, 31, COFF_QUIET}, {50, 54, COFF_QUIET},
    {1, 0, 0}};

// How the dumps show each class (any other class: its name alone).
#define COFF_SHARED_LAYOUTS                                                                                        \
  {1, 1, COFF_TYPED}, {4, 4, COFF_TYPED}, {8, 9, COFF_TYPED}, {11, 11, COFF_TYPED}, {13, 13, COFF_TYPED},          \
      {16, 17, COFF_TYPED}, {19, 19, COFF_TYPED}, {2, 3, COFF_PLACED}, {6, 6, COFF_PLACED}, {127, 127, COFF_PLACED}, \
      {10, 10, COFF_TAG}, {12, 12, COFF_TAG}, {15, 15, COFF_TAG}, {102, 102, COFF_TAG}, {18, 18, COFF_FIELD},        \
      {100, 101, COFF_BLOCK}
// The last run has low 1 above high 0; coff_class_what stops at such a run, so a table without it
// would be read past its end.
const coff_class_run generic_dump_classes[] = {COFF_SHARED_LAYOUTS, {103, 103, COFF_FILE_NAME}, {1, 0, 0}};
// Differs from the generic table in the file entries, which also show an index, and in the layouts
// for classes 108 and 109.
const coff_class_run pic_dump_classes[] = {COFF_SHARED_LAYOUTS, {103, 103, COFF_FILE_INDEXED},
                                           {108, 108, COFF_LIST_TOGGLE}, {109, 109, COFF_SECTION_SYMBOL}, {1, 0, 0}};
#undef COFF_SHARED_LAYOUTS

}  // namespace

// The three forms side by side (the field comments are in coff.h).
const coff_flavour coff_generic_flavour = {
    .magic = 0, .header_flags = 0, .optional_size = 0, .byte_order = -1, .has_segment_header_room = true,
    .has_abs_section = false, .has_long_section_names = false, .is_virtual_physical = false, .top_section_flag = 7,
    .symbol_size = 18, .class_at = 16, .value_at = 8, .section_bytes = 2, .has_aux_count = true,
    .has_plain_string_table = false, .is_read_class_signed = true, .type_bytes = 2, .type_at = 14, .basic_shift = 4,
    .derived_bits = 2, .basic_names = 16, .pointer_size = 0, .basic_sizes = 0, .signed_codes = {0, 2, 0xFF, 0, 5},
    .unsigned_codes = {0, 12, 0xFF, 0, 15}, .one_byte_enum = 3, .is_class_unsigned = false,
    .read_classes = generic_read_classes, .dump_classes = generic_dump_classes, .dump = &coff_generic_dump,
    .last_high_class = 106,
    .has_dumped_sections = true, .is_underscore_stripped = false, .debug_section = -2, .label_section = -1,
    .has_file_name_offset = false, .has_dos_paths = false, .has_bit_groups = false, .has_sized_arrays_only = false,
    .has_static_locals = false, .has_float_by_size = false, .has_function_at_body = false, .has_body_block = false,
    .has_ends_past_close = false, .has_eof_entries = false,
    .line_size = 0, .has_line_source = false,
};
// The type word takes four bytes here, at 14 to 17, which moves the class to 18 and the auxiliary
// count to 19 and makes an entry 20 bytes. Its low 5 bits are the basic type, enough for 19 names,
// and the levels above it take 3 bits each. A change to one of these numbers has to be followed by
// the others.
const coff_flavour coff_pic_flavour = {
    .magic = 0x4012, .header_flags = 2, .optional_size = 18, .byte_order = 0, .has_segment_header_room = false,
    .has_abs_section = true, .has_long_section_names = true, .is_virtual_physical = true, .top_section_flag = 16,
    .symbol_size = 20, .class_at = 18, .value_at = 8, .section_bytes = 2, .has_aux_count = true,
    .has_plain_string_table = false, .is_read_class_signed = true, .type_bytes = 4, .type_at = 14, .basic_shift = 5,
    .derived_bits = 3, .basic_names = 19, .pointer_size = 2, .basic_sizes = 'P', .signed_codes = {0, 2, 4, 17, 5},
    .unsigned_codes = {0, 12, 14, 18, 15}, .one_byte_enum = 4, .is_class_unsigned = true,
    .read_classes = pic_read_classes, .dump_classes = pic_dump_classes, .dump = &coff_generic_dump,
    .last_high_class = 109,
    .has_dumped_sections = false, .is_underscore_stripped = true, .debug_section = 0, .label_section = 0,
    .has_file_name_offset = true, .has_dos_paths = true, .has_bit_groups = true, .has_sized_arrays_only = true,
    .has_static_locals = true, .has_float_by_size = true, .has_function_at_body = true, .has_body_block = true,
    .has_ends_past_close = true, .has_eof_entries = true,
    .line_size = 16, .has_line_source = true,
};
// ICOFF: read and dumped by the shared code (the dump's texts and the writer's
// segments and symbols are in fmt_icoff.cpp).
const coff_flavour coff_icoff_flavour = {
    .magic = 0x0181, .header_flags = 0x1003, .optional_size = 0, .byte_order = 1, .has_segment_header_room = false,
    .has_abs_section = false, .has_long_section_names = false, .is_virtual_physical = true, .top_section_flag = 0,
    .symbol_size = 18, .class_at = 16, .value_at = 4, .section_bytes = 4, .has_aux_count = false,
    .has_plain_string_table = true, .is_read_class_signed = false, .type_bytes = 1, .type_at = 17, .basic_shift = 4,
    .derived_bits = 0, .basic_names = 0, .pointer_size = 0, .basic_sizes = 0, .signed_codes = {0, 0, 0, 0, 0},
    .unsigned_codes = {0, 0, 0, 0, 0}, .one_byte_enum = 0, .is_class_unsigned = true,
    .read_classes = icoff_read_classes, .dump_classes = nullptr, .dump = &coff_icoff_dump, .last_high_class = 0,
    .has_dumped_sections = false, .is_underscore_stripped = false, .debug_section = 0, .label_section = 0,
    .has_file_name_offset = false, .has_dos_paths = false, .has_bit_groups = false, .has_sized_arrays_only = false,
    .has_static_locals = false, .has_float_by_size = false, .has_function_at_body = false, .has_body_block = false,
    .has_ends_past_close = false, .has_eof_entries = false,
    .line_size = 6, .has_line_source = false,
};

// The first run that holds the class wins, so the order of overlapping runs would matter. A null
// table gives dflt, as does a class in a gap: class 14 lies between the generic runs 8 to 13 and
// 15 to 19 and so gets the warning. A class read as -1 matches no run of these tables.
uint8_t coff_class_what(const coff_class_run* runs, int cls, uint8_t dflt) {
  for (const coff_class_run* r = runs; r && r->low <= r->high; r++)
    if (cls >= r->low && cls <= r->high) return r->what;
  return dflt;
}

// Bytes of a basic type, indexed by the same numbers as basic_names. Type 4 (int) is 2 bytes under
// 'A' and 'C' but 4 under 'B'; type 6 (float) is 3 under 'A' and 4 under 'B'. Struct, union and
// enum give 0, as do numbers past the table, so a caller that divides by the result must test it
// first.
uint32_t coff_basic_table(char sizes, uint32_t basic) {
  static const uint8_t a[16] = {0, 0, 1, 2, 2, 4, 3, 4, 0, 0, 0, 0, 1, 2, 2, 4};
  static const uint8_t b[16] = {0, 0, 1, 2, 4, 4, 4, 8, 0, 0, 0, 0, 1, 2, 4, 4};
  static const uint8_t c[16] = {0, 0, 1, 2, 2, 4, 4, 4, 0, 0, 0, 0, 1, 2, 2, 4};
  static const uint8_t p[19] = {0, 0, 1, 2, 2, 4, 3, 4, 0, 0, 0, 0, 1, 2, 2, 4, 8, 3, 3};   // the PIC COFF's, with
                                                                                            // long double and the 3-byte integers
  if (sizes == 'P') return basic < 19 ? p[basic] : 0;
  if (basic > 15) return 0;
  // Any letter other than 'P', 'B' and 'C' falls back to the 'A' sizes.
  return sizes == 'B' ? b[basic] : sizes == 'C' ? c[basic] : a[basic];
}

// Returns the offset of the name, adding it on first use. Equal names share one copy, since the
// map remembers the offset given out. The offset includes base: with a base of 4, a first name of
// 11 characters gets 4 and the next one 16, as the terminating zero is counted too.
uint32_t coff_strings::add(const std::string& name) {
  auto it = offsets.find(name);
  if (it != offsets.end()) return it->second;
  uint32_t at = base + static_cast<uint32_t>(bytes.size());
  bytes.append(name);
  bytes.push_back('\0');
  offsets.emplace(name, at);
  return at;
}

// Fills an 8-byte name field, the inverse of coff_field_name. Up to 8 characters go in place,
// padded with zeros, and a name of exactly 8 has no terminator. A longer one goes to the string
// table and the field holds its offset. The offset is written in the current byte_order, so that
// must be set before.
void coff_name_field(coff_strings* strings, uint8_t* field, const std::string& name) {
  memset(field, 0, 8);
  if (name.size() <= 8) {
    memcpy(field, name.data(), name.size());
    return;
  }
  // Four zero bytes in front tell a reader that an offset follows instead of characters.
  put_u32(field, 0);
  put_u32(field + 4, strings->add(name));
}

// Reads a name field either way. The result is empty when there is no string table or the offset
// lies outside it, so a bad offset costs the name but does not stop the reading.
std::string coff_field_name(const uint8_t* field, const uint8_t* strings, size_t size) {
  // One non-zero byte among the first four is enough to mean a name in place.
  if (field[0] || field[1] || field[2] || field[3]) {
    size_t n = 0;
    while (n < 8 && field[n]) n++;
    // The length is passed explicitly because a name that fills all 8 bytes has no terminating
    // zero.
    return std::string(reinterpret_cast<const char*>(field), n);
  }
  uint32_t offset = get_u32(field + 4);
  if (!strings || offset >= size) return "";
  // The search is bounded by the table, so a last string without its zero ends where the table
  // ends.
  const void* end = memchr(strings + offset, 0, size - offset);
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (strings + offset)) : size - offset;
  return std::string(reinterpret_cast<const char*>(strings + offset), n);
}

// Indexed by bit number: entry 0 names flag 0x1 and entry 12 names flag 0x1000.
const char* const coff_header_flag_names[13] = {
    "Stripped", "Executable", "No lines", "No locals", "0x10", "0x20", "0x40", "16 bit little endian",
    "32 bit little endian", "32 bit big endian", "0x400", "0x800", "New style syms"};

// Returns null for a class without a name, which dump_symbol turns into a text with the number.
// last_high cuts the names from 100 upwards: the generic form passes 106, so 107 to 109 stay
// unnamed there, while the PIC form passes 109.
const char* coff_class_name(int cls, int last_high) {
  static const char* const low[21] = {
      "null class", "automatic variable", "external symbol", "static", "register variable", "external definition",
      "label", "undefined label", "member of structure", "function argument", "structure tag", "member of union",
      "union tag", "type definition", "undefined static", "enumeration tag", "member of enumeration",
      "register parameter", "bit field", "auto argument", "dummy entry (end of block)"};
  static const char* const high[10] = {
      ".bb or .eb", ".bf or .ef", "end of structure", "file name", "line # reformatted as symbol table entry",
      "duplicate tag", "ext symbol in dmert public lib", "end of file", "absolute listing toggle", "section"};
  // The same byte 0xFF arrives as -1 from a form with signed classes and as 255 from one with
  // unsigned classes.
  if (cls == -1 || cls == 255) return "physical end of function";
  if (cls >= 0 && cls <= 20) return low[cls];
  // The test against 109 keeps the index inside the ten names whatever last_high a form passes.
  if (cls >= 100 && cls <= last_high && cls <= 109) return high[cls - 100];
  if (cls == 127) return "weak symbol (GNU)";
  return nullptr;
}

// The text ends with a newline, as ctime's does, also when the conversion fails. dump_file_header
// counts on it: its format goes on with the next field directly after the date. The time shown is
// local time.
std::string coff_date_text(uint32_t stamp) {
  time_t t = stamp;
  char date[64];
  struct tm tm {};
  if (!localtime_r(&t, &tm) || !strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &tm)) snprintf(date, sizeof date, "?\n");
  return date;
}

// Prints the names of the low 13 bits; higher bits give no text here. The blank line that follows
// closes the header part of the dump.
void coff_dump_flag_names(FILE* out, uint32_t flags) {
  for (int b = 0; b < 13; b++)
    if (flags & (1u << b)) fprintf(out, " %s", coff_header_flag_names[b]);
  fputs("\n\n", out);
}

// The fields after the magic are taken in the current byte_order, so the caller must have set it
// first, as coff_open does.
coff_header coff_read_header(const uint8_t* h) {
  coff_header r;
  // The magic is put together first byte high whatever the byte order, because it is what the byte
  // order is found by. A file that starts with the bytes 0x36 0x12 gives 0x3612 and matches PIC30,
  // although that target is little-endian.
  r.magic = static_cast<uint16_t>(h[0] << 8 | h[1]);
  r.nsec = get_u16(h + 2);
  r.stamp = get_u32(h + 4);
  r.symptr = get_u32(h + 8);
  r.nsyms = get_u32(h + 12);
  r.opt = get_u16(h + 16);
  r.flags = get_u16(h + 18);
  return r;
}

// SOURCE_DATE_EPOCH, when set and not empty, replaces the clock so that repeated runs can give
// identical files. The value is read as decimal and cut to the 32 bits of the header field.
uint32_t coff_time_stamp() {
  const char* epoch = os_getenv("SOURCE_DATE_EPOCH");
  if (epoch && *epoch) return static_cast<uint32_t>(strtoull(epoch, nullptr, 10));
  return static_cast<uint32_t>(os_time());
}

namespace {

// Largest data block read_sections hands to the model. A section of 0x9000 bytes becomes blocks of
// 0x4000, 0x4000 and 0x1000.
constexpr uint32_t PIECE = 0x4000;

using flavour = coff_flavour;

// Declared here because target_for, just below, falls back on it.
int target_of(uint16_t magic);

// The target of a generic file: the one chosen, else the one of its magic.
int target_for(uint16_t magic) { return coff_target_number ? coff_target_number : target_of(magic); }

// Bytes of a line entry (a generic file's are its target's, PIC18 unless chosen).
uint32_t line_size_of(const flavour& fl) {
  return fl.line_size ? fl.line_size : coff_targets[coff_target_number ? coff_target_number : 11].line_size;
}

// A line entry: its line number, address and source index (0 when the form has none).
struct line_fields {
  uint32_t line, address, source;
};
// Decodes an entry that line_at has already found to lie in the file. size matters just for the
// forms without a source index.
line_fields line_entry(const flavour& fl, const uint8_t* l, uint32_t size) {
  // With a source index the entry starts with it; the 16-bit line number follows at 4 and the
  // address at 6.
  if (fl.has_line_source) return {get_u16(l + 4), get_u32(l + 6), get_u32(l)};
  // Here the address comes first. The line number fills the rest of the entry: two bytes in an
  // entry of 6, four in one of 8.
  return {size == 6 ? get_u16(l + 4) : get_u32(l + 4), get_u32(l), 0};
}


// The header of section i (from 0), or none when the file does not hold it.
const uint8_t* section_header(const coff_file& f, uint32_t i) {
  // Section headers of 40 bytes follow the 20-byte file header and the optional header. With an
  // optional header of 18 bytes, section 2 starts at 20 + 18 + 80 = 118. The sum is made in 64
  // bits so that it cannot wrap before it is checked.
  return f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
}

// Entry j of a section's line entries at offset at, or none after the message.
const uint8_t* line_at(const coff_file& f, uint32_t at, uint32_t size, uint32_t j) {
  // The product is taken in 64 bits: wrapped to 32, a bad offset could land inside the file again
  // and pass the check.
  const uint8_t* l = f.v.at(at + static_cast<uint64_t>(size) * j, size);
  if (!l) msg_report(MSG_SHORT_READ, "COFF line number");
  return l;
}

// The test behind the recognition of a file: at most 1000 sections, and a symbol table offset and
// symbol count that are not negative as signed numbers. It needs 20 bytes at h and byte_order
// already set, since the same bytes in the wrong order give other counts.
bool header_ok(const uint8_t* h, uint16_t* magic) {
  *magic = static_cast<uint16_t>(h[0] << 8 | h[1]);
  return get_u16(h + 2) <= 1000 && static_cast<int32_t>(get_u32(h + 8)) >= 0 &&
         static_cast<int32_t>(get_u32(h + 12)) >= 0;
}

// Finds the first target with this magic, or 0. Targets that share a magic cannot be told apart
// this way: 0x3612 gives PIC30 and not PIC24, and 0x3412 gives PIC12, so the others have to be
// chosen explicitly. The search starts at 1 because entry 0 stands for no target.
int target_of(uint16_t magic) {
  for (int k = 1; k < COFF_TARGET_COUNT; k++)
    if (coff_targets[k].magic == magic) return k;
  return 0;
}

// A string table without length field: the rest of the file; false after the message.
bool open_plain_strings(coff_file* f) {
  // A table that starts exactly at the end of the file is accepted and is empty.
  if (f->strings_at > f->v.size) {
    msg_report(MSG_SHORT_READ, "COFF string table");
    return false;
  }
  f->strings = f->v.data + f->strings_at;
  f->strings_size = f->v.size - f->strings_at;
  return true;
}

}  // namespace

// The header and the string table; false after the message.
bool coff_open(src_file* in, const coff_flavour& fl, coff_file* f, bool string_table_needed) {
  // The order of the steps matters here: the magic gives the byte order, the byte order lets the
  // header be read, and the header gives the place of the string table.
  f->v = {in->data, in->size};
  const uint8_t* h = f->v.at(0, 20);
  if (!h) {
    msg_report(MSG_SHORT_READ, "COFF header");
    return false;
  }
  f->magic = static_cast<uint16_t>(h[0] << 8 | h[1]);
  if (fl.byte_order >= 0) {
    byte_order = fl.byte_order;
  } else {
    // With no target chosen and an unknown magic, byte_order stays as it was before the call.
    int t = target_for(f->magic);
    if (t) byte_order = coff_targets[t].big_endian;
  }
  static_cast<coff_header&>(*f) = coff_read_header(h);   // in the byte order just chosen
  // The string table has no pointer of its own; it follows the last symbol entry. With the symbols
  // at 0x200 and ten entries of 18 bytes it starts at 0x2B4. The sum is 64 bits wide, since the
  // count comes from the file and the product can exceed 32.
  f->strings_at = f->symptr + static_cast<uint64_t>(fl.symbol_size) * f->nsyms;
  if (fl.has_plain_string_table) return open_plain_strings(f);
  // A file that ends right after its symbols is accepted unless the caller needs the table. Names
  // kept as offsets then come out empty, as coff_field_name tests for a missing table.
  if (f->strings_at == f->v.size && !string_table_needed) return true;   // no string table at all
  const uint8_t* len = f->v.at(f->strings_at, 4);
  if (!len) {
    msg_report(MSG_SHORT_READ, "COFF string table size");
    return false;
  }
  // The length counts its own four bytes, so 4 is an empty table and anything less is an error.
  uint32_t n = get_u32(len);
  if (n < 4) {
    msg_report(1038);
    return false;
  }
  // The pointer stays on the length field and not on the first string, because name offsets count
  // from there: the first string has offset 4.
  f->strings = f->v.at(f->strings_at, n);
  if (!f->strings) {
    msg_report(MSG_SHORT_READ, "COFF string table");
    return false;
  }
  f->strings_size = n;
  return true;
}

// Builds a name field in its offset form and lets coff_field_name do the lookup and its bounds
// checks. The offset is written and read back in the same byte_order, so it survives whichever
// order is set.
std::string coff_string_at(const coff_file& f, uint32_t offset) {
  uint8_t field[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  put_u32(field + 4, offset);
  return coff_field_name(field, f.strings, f.strings_size);
}

namespace {

// The name of an auxiliary file entry.
std::string aux_file_name(const flavour& fl, const coff_file& f, const uint8_t* aux) {
  // In this form the first four bytes are an offset and no name is kept in place.
  if (fl.has_file_name_offset) return coff_string_at(f, get_u32(aux));
  // In place the name may take 14 bytes here, against 8 in a symbol's own name field.
  if (aux[0] || aux[1] || aux[2] || aux[3]) {
    size_t n = 0;
    while (n < 14 && aux[n]) n++;
    return std::string(reinterpret_cast<const char*>(aux), n);
  }
  // The first four bytes are zero at this point, so this takes the offset in the next four.
  return coff_field_name(aux, f.strings, f.strings_size);
}

// Units: from the processor's optional header (every section in ROM units),
// else from the target (sections without data in segment units). False
// when the file is cut in the header.
bool read_units(const coff_file& f, const flavour& fl, uint32_t* unit, uint32_t* segment_unit) {
  *unit = 1, *segment_unit = 1;
  if (!fl.optional_size && fl.magic) return true;   // a form of its own without optional header: unit 1
  if (!fl.optional_size) {
    // Target 0, for an unknown magic, is usable here: its entry in coff_targets has both units 1.
    int t = target_for(f.magic);
    *unit = coff_targets[t].data_unit;
    *segment_unit = coff_targets[t].segment_unit;
    return true;
  }
  // An optional header of another size is reported, and the reading goes on with units of 1 byte.
  if (f.opt == fl.optional_size) {
    const uint8_t* o = f.v.at(20, fl.optional_size);
    if (!o) {
      msg_report(MSG_SHORT_READ, "Microchip optional header");
      return false;
    }
    // The widths are in bits and are rounded up to whole bytes: a 14-bit ROM gives (14 + 7) / 8 =
    // 2 and an 8-bit one gives 1. A width of 0 gives warning 639, and a ROM width of 0 leaves the
    // unit at 1. The RAM width is tested but does not enter the unit.
    uint32_t rom = get_u32(o + 10), ram = get_u32(o + 14);
    if (!rom || !ram) msg_report(639);
    *unit = rom ? (rom + 7) / 8 : 1;
  } else {
    msg_report(1043);
  }
  *segment_unit = *unit;
  return true;
}

// A section's name: in place, or where the form has them, in the string table.
std::string section_field_name(const coff_file& f, const flavour& fl, const uint8_t* s) {
  // Without a string table to look in, a field that starts with four zero bytes gives an empty
  // name instead of an offset lookup.
  return coff_field_name(s, fl.has_plain_string_table ? nullptr : f.strings, f.strings_size);
}

// Each section as a segment, its raw data as data blocks.
bool read_sections(const coff_file& f, const flavour& fl) {
  // The units must be known before the first section, because they turn the addresses in the
  // headers into byte addresses.
  uint32_t unit = 1, segment_unit = 1;
  if (!read_units(f, fl, &unit, &segment_unit)) return false;
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = section_header(f, i);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    std::string name = section_field_name(f, fl, s);
    // A section without data stands for a segment: its address counts in segment units.
    bool no_data = (get_u32(s + 36) & 0x80) != 0;
    // For PIC30, with a data unit of 2 and a segment unit of 1, address 0x100 becomes 0x200 in a
    // section with data and stays 0x100 in one without.
    uint32_t address = get_u32(s + 8) * (no_data ? segment_unit : unit);
    uint32_t size = get_u32(s + 16), raw = get_u32(s + 20);
    // The segment is added before the test for data, so empty and uninitialised sections reach the
    // model too. It is passed the section's index from 0, while the data blocks below get the
    // number from 1.
    model_add_segment(name.c_str(), address, size, address, i);
    if (no_data || !size) continue;
    // The whole section is checked once, so the pieces cut from it below need no check of their
    // own.
    const uint8_t* data = f.v.at(raw, size);
    if (!data) {
      msg_report(MSG_SHORT_READ, "COFF data");
      return false;
    }
    for (uint32_t done = 0; done < size; done += PIECE)
      model_add_data(address + done, std::min(PIECE, size - done), data + done, i + 1);
  }
  return true;
}

// The fields of symbol entry e the reader takes.
struct read_entry {
  // Negative when the form reads its classes signed and the byte is above 127: 0xFF becomes -1.
  int cls;
  uint32_t n_aux, value;
  int32_t section;
  std::string name;
};
// Decodes an entry that must already lie in the file. The form supplies the places and widths; the
// reader and the dump share this, so a change to a field reaches both.
read_entry entry_fields(const coff_file& f, const flavour& fl, const uint8_t* e) {
  read_entry r;
  uint8_t c = e[fl.class_at];
  r.cls = fl.is_read_class_signed ? static_cast<int8_t>(c) : c;
  r.n_aux = fl.has_aux_count ? e[fl.class_at + 1] : 0;
  r.value = get_u32(e + fl.value_at);
  // The 16-bit number is sign-extended so that the special sections stay negative: 0xFFFF becomes
  // -1 and 0xFFFE becomes -2.
  r.section = fl.section_bytes == 4 ? static_cast<int32_t>(get_u32(e + 12)) : static_cast<int16_t>(get_u16(e + 12));
  // With a plain string table the first four bytes are an offset and a name is not kept in place.
  r.name = fl.has_plain_string_table ? coff_string_at(f, get_u32(e)) : coff_field_name(e, f.strings, f.strings_size);
  return r;
}

// A ".file" entry k: its file becomes the current one.
uint32_t read_file_entry(const coff_file& f, const flavour& fl, uint32_t k, const read_entry& r,
                         std::unordered_map<uint32_t, uint32_t>* file_entries) {
  // The file's name is in the auxiliary entry right after this one. Without such an entry, or when
  // it lies past the end of the file, the symbol's own name serves instead of stopping the
  // reading.
  const uint8_t* aux = r.n_aux ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * (k + 1), fl.symbol_size) : nullptr;
  std::string file = aux ? aux_file_name(fl, f, aux) : r.name;
  uint32_t current = model_add_file(file.empty() ? r.name.c_str() : file.c_str());
  // The key is the entry's index in the symbol table, which is what the line entries refer to;
  // read_lines uses the map to switch files.
  file_entries->emplace(k, current);
  return current;
}

// The symbols of the classes that name addresses, in the file of the last
// ".file" entry (own before any); file_entries maps each entry's index to its file.
bool read_symbols(const coff_file& f, const flavour& fl, uint32_t own, std::unordered_map<uint32_t, uint32_t>* file_entries) {
  // Each file entry applies to the symbols after it, so the entries have to be taken in table
  // order.
  uint32_t current = own;
  for (uint32_t k = 0; k < f.nsyms; k++) {
    const uint8_t* e = f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * k, fl.symbol_size);
    if (!e) {
      msg_report(MSG_SHORT_READ, "COFF symbol table");
      return false;
    }
    read_entry r = entry_fields(f, fl, e);
    switch (coff_class_what(fl.read_classes, r.cls, COFF_WARN)) {
      case COFF_SYMBOL:
        // Negative section numbers are passed to the model as 0, since its argument is unsigned
        // here.
        model_add_symbol(r.name.c_str(), r.value, r.section < 0 ? 0 : static_cast<uint32_t>(r.section), current, 0);
        break;
      case COFF_FILE: current = read_file_entry(f, fl, k, r, file_entries); break;
      case COFF_WARN: msg_report(633, r.cls); break;
      default: break;
    }
    // Auxiliary entries have no class of their own and must be stepped over, or their bytes would
    // be taken for symbols. Together with the loop's own step, entry 5 with two auxiliary entries
    // leads to entry 8.
    k += r.n_aux;
  }
  return true;
}

// Each section's line entries. The file of a line: its source index where
// the form has one, and the file entry a line 0 names (its address field is
// a symbol index); own at the start of each section.
bool read_lines(const coff_file& f, const flavour& fl, uint32_t own, const std::unordered_map<uint32_t, uint32_t>& file_entries) {
  // Runs after read_sections and read_symbols and depends on both: the one has found every section
  // header in the file, the other has filled file_entries.
  const uint32_t line_size = line_size_of(fl);
  for (uint32_t i = 0; i < f.nsec; i++) {
    // Not tested for null, because read_sections fetched the same headers and would have stopped
    // the reading at a missing one.
    const uint8_t* s = section_header(f, i);
    uint32_t at = get_u32(s + 28), count = get_u16(s + 34);
    uint32_t current = own;
    for (uint32_t j = 0; j < count; j++) {
      const uint8_t* l = line_at(f, at, line_size, j);
      if (!l) return false;
      line_fields e = line_entry(fl, l, line_size);
      // A source index that is not a file entry leaves the current file as it is.
      auto by_source = fl.has_line_source ? file_entries.find(e.source) : file_entries.end();
      if (by_source != file_entries.end()) current = by_source->second;
      if (e.line) {
        model_add_line(e.line, e.address, 0, current, 0);
      } else {
        auto it = file_entries.find(e.address);
        if (it != file_entries.end()) current = it->second;
      }
    }
  }
  return true;
}

}  // namespace

bool coff_read_flavour(src_file* in, const coff_flavour& fl) {
  coff_file f;
  // A failure ends the reading at once, but what was already added to the model stays there.
  if (!coff_open(in, fl, &f, false) || !read_sections(f, fl)) return false;
  std::unordered_map<uint32_t, uint32_t> file_entries;   // symbol index -> model file
  // Added before the symbols are read, so the input's own path comes ahead of the files that its
  // ".file" entries add.
  const uint32_t own = model_add_file(in->path);          // symbols and lines before any file entry
  // The symbols must come first: the line entries find their files through the map that
  // read_symbols fills.
  return read_symbols(f, fl, own, &file_entries) && read_lines(f, fl, own, file_entries);
}

namespace {

// ---- the dump --------------------------------------------------------------------------

const char* const basic_names[19] = {"null",  "void", "char",  "short", "int",   "long",   "float",
                                     "double", "struct", "union", "enum", "moe", "uchar", "ushort",
                                     "uint",  "ulong", "lngdbl", "slong", "uslong"};

// Writes the type in words, from the lowest level up to the basic type. The same word reads
// differently by form: 0x24 is "function returning int" with 4 and 2 bits, and "pointer to int"
// with the PIC form's 5 and 3. derived_bits must not be 0, since the loop advances by it.
void type_text(FILE* out, const flavour& fl, uint32_t type, const uint8_t* aux) {
  uint32_t shift = fl.basic_shift, bits = fl.derived_bits, width = 8 * fl.type_bytes;
  uint32_t basic = type & ((1u << shift) - 1);
  uint32_t dim = 0;
  // The loop takes whole levels only: six in the 16-bit word of the generic form and nine in the
  // 32-bit word of the PIC form. A level of 0 prints nothing and does not end the loop.
  for (uint32_t at = shift; at + bits <= width; at += bits) {
    uint32_t d = (type >> at) & ((1u << bits) - 1);
    if (d == 1) fputs("pointer to ", out);
    else if (d == 2) {
      fputs("function ", out);
      if (aux) fprintf(out, "[lineptr %lX, endndx %ld] ", static_cast<unsigned long>(get_u32(aux + 4)),
                       static_cast<long>(get_u32(aux + 12)));
      fputs("returning ", out);
    } else if (d == 3) {
      fputs("array", out);
      // The auxiliary entry has room for four 16-bit dimensions from offset 8; dim counts those
      // used, so further arrays, and arrays without an auxiliary entry, print empty brackets.
      if (!aux) fputs("[] of ", out);
      else if (dim < 4) fprintf(out, "[%u] of ", get_u16(aux + 8 + 2 * dim++));
      else fputs("[] of ", out);
    }
  }
  // A basic type without a name is shown as the whole type word, so its levels can still be read
  // from the number.
  if (basic < fl.basic_names) fputs(basic_names[basic], out);
  else fprintf(out, "type 0x%lX", static_cast<unsigned long>(type));
  // For struct, union and enum the first four bytes of the auxiliary entry are printed as well,
  // the same field that show_tag calls the tag.
  if ((basic == 8 || basic == 9 || basic == 10) && aux) fprintf(out, " [%lu]", static_cast<unsigned long>(get_u32(aux)));
}

void dump_file_header(FILE* out, const coff_file& f, int t) {
  fprintf(out, "COFF header:\n\tMagic:\t\t0x%X", f.magic);
  if (t) fprintf(out, " (%s)", coff_targets[t].name);
  // The date brings its own newline, which is why the format has none between the date and
  // "Symptr".
  std::string date = coff_date_text(f.stamp);
  fprintf(out, "\n\tSections:\t%u\n\tDated:\t\t%s\tSymptr:\t\t0x%lX\n\tNsyms:\t\t%ld\n\tOpthdr:\t\t%u\n\tFlags:\t\t0x%X", f.nsec,
          date.c_str(), static_cast<unsigned long>(f.symptr), static_cast<long>(f.nsyms), f.opt, f.flags);
  coff_dump_flag_names(out, f.flags);
}

// The processor's optional header of the form; false when the file is cut in it.
bool dump_processor_header(FILE* out, const coff_file& f, const flavour& fl) {
  // A header of another size is reported and left out, and the dump goes on; false is kept for a
  // file that ends inside the header.
  if (f.opt != fl.optional_size) {
    msg_report(1036, "optional", fl.optional_size);
    return true;
  }
  const uint8_t* o = f.v.at(20, fl.optional_size);
  if (!o) {
    msg_report(MSG_SHORT_READ, "optional header");
    return false;
  }
  uint16_t magic = get_u16(o);
  fprintf(out, "Optional header:\n\tMagic:\t\t0x%X", magic);
  if (magic >= 5000 && magic <= 5999) fputs(" (MOR-VEL Software)", out);
  fprintf(out, "\n\tVersion:\t%ld\n\tProcessor:\t0x%lX\n\tROM width:\t%lu\n\tRAM width:\t%lu\n",
          static_cast<long>(get_u32(o + 2)), static_cast<unsigned long>(get_u32(o + 6)),
          static_cast<unsigned long>(get_u32(o + 10)), static_cast<unsigned long>(get_u32(o + 14)));
  // Another version is reported after its fields have been printed, and the dump goes on.
  if (get_u32(o + 2) != 96302) msg_report(638, 96302);
  return true;
}

// The a.out optional header a generic PIC file may carry; false when the file is cut in it.
bool dump_aout_header(FILE* out, const coff_file& f) {
  if (f.opt != 28) {
    msg_report(1036, "AOUT", 28);
    return true;
  }
  const uint8_t* o = f.v.at(20, 28);
  if (!o) {
    msg_report(MSG_SHORT_READ, "AOUT optional header");
    return false;
  }
  fprintf(out, "AOUT optional header:\n\tMagic:\t\t0x%X", get_u16(o));
  fprintf(out, "\n\tVersion:\t0x%X\n\tText size:\t0x%lX\n\tInit. data:\t0x%lX\n\tUninit. data:\t0x%lX\n\tEntry point:\t0x%lX\n"
               "\tText base:\t0x%lX\n\tData base:\t0x%lX\n",
          get_u16(o + 2), static_cast<unsigned long>(get_u32(o + 4)), static_cast<unsigned long>(get_u32(o + 8)),
          static_cast<unsigned long>(get_u32(o + 12)), static_cast<unsigned long>(get_u32(o + 16)),
          static_cast<unsigned long>(get_u32(o + 20)), static_cast<unsigned long>(get_u32(o + 24)));
  return true;
}

// The processor's optional header of the form, or the a.out header of a generic file's target.
bool dump_optional_header(FILE* out, const coff_file& f, const flavour& fl) {
  if (fl.optional_size) return dump_processor_header(out, f, fl);
  // The target comes from the file's magic even when another was chosen, so the choice does not
  // decide whether this header is shown. An unknown magic gives entry 0, which has none.
  if (!fl.magic && f.opt && coff_targets[target_of(f.magic)].has_aout_header) return dump_aout_header(out, f);
  return true;
}

// A section header's line (sections counted from 1).
void dump_section(FILE* out, const coff_file& f, const flavour& fl, uint32_t i, const uint8_t* s) {
  // Indexed by bit number. Bit 0 has a text but is not printed, as the loop below ends at bit 1.
  static const char* const section_flags[17] = {
      "dummy", "noload", "group", "padding", "group end", "text", "data", "bss", "romdata", "0x200", "0x400",
      "0x800", "absolute", "shared", "overlaid", "access bank", "activation record"};
  uint32_t flags = get_u32(s + 36);
  // The address is shown as the header holds it, without the conversion to bytes that
  // read_sections makes.
  fprintf(out, "Section %u: %s: @%lX", i + 1, section_field_name(f, fl, s).c_str(),
          static_cast<unsigned long>(get_u32(s + 8)));
  if (run.verbose >= 2)
    fprintf(out, " scnptr 0x%lX relptr 0x%lX lnnoptr 0x%lX", static_cast<unsigned long>(get_u32(s + 20)),
            static_cast<unsigned long>(get_u32(s + 24)), static_cast<unsigned long>(get_u32(s + 28)));
  fprintf(out, " size 0x%lX lines %u relocs %u flags 0x%lX", static_cast<unsigned long>(get_u32(s + 16)), get_u16(s + 34),
          get_u16(s + 32), static_cast<unsigned long>(flags));
  if (run.verbose >= 2) {
    // sep also records whether a flag was printed: it starts as the opening bracket and becomes a
    // comma after the first one. The test after the loop therefore closes the bracket only if it
    // was opened.
    const char* sep = " ( ";
    for (int b = fl.top_section_flag; b >= 1; b--)
      if (flags & (1u << b)) {
        fprintf(out, "%s%s", sep, section_flags[b]);
        sep = ", ";
      }
    if (*sep == ',') fputs(" )", out);
  }
  fputc('\n', out);
}

// The section lines; false after the message when the file does not hold a header.
bool dump_sections(FILE* out, const coff_file& f, const flavour& fl) {
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = section_header(f, i);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    // The line itself comes from the form's row of printers, so a form can have its own text while
    // the check of the headers stays shared.
    fl.dump->section(out, f, fl, i, s);
  }
  return true;
}

void dump_strings_heading(FILE* out, const coff_file& f) {
  fprintf(out, "\nString table: %ld bytes, file offset 0x%lX\n", static_cast<long>(f.strings_size),
          static_cast<unsigned long>(f.strings_at));
}

// The heading, and under -vv each string with its offset (from the first after the length field).
void dump_strings(FILE* out, const coff_file& f, const flavour& fl) {
  fl.dump->strings_heading(out, f);
  if (run.verbose < 2) return;
  // The first string is at 4 after a length field and at 0 in a table without one.
  for (size_t at = fl.has_plain_string_table ? 0 : 4; at < f.strings_size;) {
    const void* end = memchr(f.strings + at, 0, f.strings_size - at);
    size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (f.strings + at)) : f.strings_size - at;
    fprintf(out, "%5d:\t%.*s\n", static_cast<int>(at), static_cast<int>(n), f.strings + at);
    // The step past the terminating zero moves on even over an empty string, so the loop ends on
    // any content.
    at += n + 1;
  }
  if (fl.dump->has_strings_end) fputc('\n', out);
}

using dumped_symbol = coff_dumped_symbol;

// The bytes of one element and of the whole, from the auxiliary entry or the type word.
void symbol_sizes(const dumped_symbol& d, const flavour& fl, int t, uint32_t* size, uint32_t* element) {
  // The size comes from the auxiliary entry if there is one, else it is the pointer size for a
  // pointer and the basic type's size for the rest. Target 0, which forms with their own magic
  // get, uses the 'A' sizes.
  uint32_t basic = d.type & ((1u << fl.basic_shift) - 1), outer = (d.type >> fl.basic_shift) & ((1u << fl.derived_bits) - 1);
  uint32_t pointer = fl.pointer_size ? fl.pointer_size : coff_targets[t].pointer_size;
  *size = d.aux ? get_u16(d.aux + 6) : outer == 1 ? pointer : coff_basic_table(t ? coff_targets[t].sizes : 'A', basic);
  *element = 1;
  // For an array the size covers the whole and is divided by that of the basic type, so *element
  // ends up as the number of elements. 20 bytes of int under 'B' give 20 / 4 = 5, shown as 20[5].
  // A basic type of size 0 keeps 1 and avoids a division by zero.
  if (outer == 3 && d.aux) {
    uint32_t inner = coff_basic_table(t ? coff_targets[t].sizes : 'A', basic);
    *element = inner ? *size / inner : 1;
  }
}

// What follows a symbol's class: its name and what its class gives, one
// printer a layout of the class table.
void show_name(FILE* out, const coff_file&, const flavour&, const dumped_symbol& d) { fputs(d.name.c_str(), out); }
void show_typed(FILE* out, const coff_file&, const flavour& fl, const dumped_symbol& d) {
  fprintf(out, "%s = %lX: ", d.name.c_str(), static_cast<unsigned long>(d.value));
  type_text(out, fl, d.type, d.aux);
}
// Prints the section by name, which show_typed leaves out; coff_section_name gives "(abs)" for
// numbers that are not a section.
void show_placed(FILE* out, const coff_file& f, const flavour& fl, const dumped_symbol& d) {
  fprintf(out, "%s = %lX: %s ", d.name.c_str(), static_cast<unsigned long>(d.value), coff_section_name(f, fl, d.section).c_str());
  type_text(out, fl, d.type, d.aux);
}
void show_tag(FILE* out, const coff_file&, const flavour&, const dumped_symbol& d) {
  fputs(d.name.c_str(), out);
  if (d.aux) fprintf(out, ": tag %lu, size %u, index %lu", static_cast<unsigned long>(get_u32(d.aux)), get_u16(d.aux + 6),
                     static_cast<unsigned long>(get_u32(d.aux + 12)));
}
void show_field(FILE* out, const coff_file&, const flavour&, const dumped_symbol& d) {
  fprintf(out, "%s = %lX", d.name.c_str(), static_cast<unsigned long>(d.value));
  if (d.aux) fprintf(out, ": size %u", get_u16(d.aux + 6));
}
void show_block(FILE* out, const coff_file& f, const flavour& fl, const dumped_symbol& d) {
  fprintf(out, "%s = %lX: %s", d.name.c_str(), static_cast<unsigned long>(d.value), coff_section_name(f, fl, d.section).c_str());
  if (d.aux) fprintf(out, ": line %u, index %lu", get_u16(d.aux + 4), static_cast<unsigned long>(get_u32(d.aux + 12)));
}
void show_file_name(FILE* out, const coff_file& f, const flavour& fl, const dumped_symbol& d) {
  fputs(d.aux ? aux_file_name(fl, f, d.aux).c_str() : d.name.c_str(), out);
}
void show_file_indexed(FILE* out, const coff_file& f, const flavour& fl, const dumped_symbol& d) {
  // The index is the 16-bit field at 4 of the auxiliary entry, or 0 without one. That place is
  // free because this form keeps just an offset to the name in the first four bytes.
  fprintf(out, "%s [%u]", d.aux ? aux_file_name(fl, f, d.aux).c_str() : d.name.c_str(), d.aux ? get_u16(d.aux + 4) : 0);
}
void show_list_toggle(FILE* out, const coff_file&, const flavour&, const dumped_symbol& d) {
  // Names other than these two are printed unchanged.
  const char* name = d.name == ".list" ? "ON" : d.name == ".nolist" ? "OFF" : d.name.c_str();
  fprintf(out, "%s: %lX", name, static_cast<unsigned long>(d.value));
}
void show_section_symbol(FILE* out, const coff_file&, const flavour&, const dumped_symbol& d) {
  fprintf(out, "%s = %lX", d.name.c_str(), static_cast<unsigned long>(d.value));
  if (d.aux) fprintf(out, ": size %lX, relocs %d, lines %d", static_cast<unsigned long>(get_u32(d.aux)), get_u16(d.aux + 4),
                     get_u16(d.aux + 6));
}

using symbol_printer = void (*)(FILE*, const coff_file&, const flavour&, const dumped_symbol&);
// By coff_class_layout.
const symbol_printer symbol_printers[] = {show_name,  show_typed,     show_placed,       show_tag,
                                          show_field, show_block,     show_file_name,    show_file_indexed,
                                          show_list_toggle, show_section_symbol};

void dump_symbol_body(FILE* out, const coff_file& f, const flavour& fl, const dumped_symbol& d) {
  // The layout found for the class is the index into symbol_printers, so that array must follow
  // the order of the layouts. A class in no run gets COFF_NAME, which prints the name alone.
  symbol_printers[coff_class_what(fl.dump_classes, d.cls, COFF_NAME)](out, f, fl, d);
  fputc('\n', out);
}

void dump_symbol(FILE* out, const coff_file& f, const flavour& fl, int t, const dumped_symbol& d) {
  uint32_t size = 0, element = 1;
  symbol_sizes(d, fl, t, &size, &element);
  const char* text = coff_class_name(d.cls, fl.last_high_class);
  // Declared outside the branch because text may point to it until the line has been printed.
  char unknown[32];
  if (!text) {
    // The mask turns a class read as negative back into its byte: -2 is shown as 254.
    snprintf(unknown, sizeof unknown, "??Unknown (%u)", static_cast<unsigned>(d.cls & 0xFF));
    text = unknown;
  }
  if (!fl.has_dumped_sections) fprintf(out, "%5u:\t%24.24s %u %lu[%lu]\t", d.index, text, d.n_aux, static_cast<unsigned long>(size), static_cast<unsigned long>(element));
  else fprintf(out, "%5u: (%ld)\t%24.24s %u %lu[%lu]\t", d.index, static_cast<long>(d.section), text, d.n_aux,
               static_cast<unsigned long>(size), static_cast<unsigned long>(element));
  dump_symbol_body(out, f, fl, d);
}

// Symbol k and its auxiliary entry; false after the message when the file does not hold them.
bool read_dumped_symbol(const coff_file& f, const flavour& fl, uint32_t k, dumped_symbol* d) {
  const uint8_t* e = f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * k, fl.symbol_size);
  if (!e) {
    msg_report(MSG_SHORT_READ, "COFF symbol table");
    return false;
  }
  d->index = k;
  d->entry = e;
  // The dump has its own rule for the sign of a class: in the PIC form byte 0xFF is 255 here,
  // while entry_fields makes it -1 for the reader. That is why r.cls is not used below.
  d->cls = fl.is_class_unsigned ? e[fl.class_at] : static_cast<int8_t>(e[fl.class_at]);
  d->n_aux = fl.has_aux_count ? e[fl.class_at + 1] : 0;
  // The auxiliary entries must lie inside the symbol table and not merely inside the file: with 10
  // symbols, entry 9 with one auxiliary entry gives 11 and error 1039.
  if (static_cast<uint64_t>(k) + 1 + d->n_aux > f.nsyms) {
    msg_report(1039);
    return false;
  }
  // Points to the first auxiliary entry; further ones are counted in n_aux and skipped by
  // dump_symbols, but not decoded.
  d->aux = d->n_aux ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * (k + 1), fl.symbol_size) : nullptr;
  if (d->n_aux && !d->aux) {
    msg_report(MSG_SHORT_READ, "COFF symbol table");
    return false;
  }
  d->type = fl.type_bytes == 4 ? get_u32(e + fl.type_at) : fl.type_bytes == 2 ? get_u16(e + fl.type_at) : e[fl.type_at];
  read_entry r = entry_fields(f, fl, e);
  d->section = r.section;
  d->value = r.value;
  d->name = r.name;
  return true;
}

bool dump_symbols(FILE* out, const coff_file& f, const flavour& fl, int t) {
  fputs(fl.dump->symbols_heading, out);
  uint32_t files = 0;
  for (uint32_t k = 0; k < f.nsyms;) {
    dumped_symbol d;
    if (!read_dumped_symbol(f, fl, k, &d)) return false;
    // Counted before the symbol is printed, so a file entry already carries its own number. An
    // unknown class is not reported here, unlike in read_symbols.
    if (coff_class_what(fl.read_classes, d.cls, COFF_WARN) == COFF_FILE) files++;
    d.files = files;
    fl.dump->symbol(out, f, fl, t, d);
    k += 1 + d.n_aux;
  }
  return true;
}

void dump_line(FILE* out, const coff_file& f, const flavour& fl, const uint8_t* l, uint32_t line_size) {
  line_fields le = line_entry(fl, l, line_size);
  if (!le.line) {
    uint32_t index = fl.has_line_source ? le.source : le.address;
    const uint8_t* e = index < f.nsyms ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * index, fl.symbol_size) : nullptr;
    fprintf(out, "Symbol: %s (%lu)\n", e ? coff_field_name(e, f.strings, f.strings_size).c_str() : "??",
            static_cast<unsigned long>(index));
  } else if (fl.has_line_source) {
    fprintf(out, "%5.5ld:\tsrcndx: %lu, paddr: 0x%lX, flags 0x%X, fcnndx: %lu\n", static_cast<long>(le.line),
            static_cast<unsigned long>(le.source), static_cast<unsigned long>(le.address), get_u16(l + 10),
            static_cast<unsigned long>(get_u32(l + 12)));
  } else {
    fprintf(out, "%5.5ld:\t%lX\n", static_cast<long>(le.line), static_cast<unsigned long>(le.address));
  }
}

void dump_lines_heading(FILE* out, uint32_t i, uint32_t count, uint32_t at) {
  fprintf(out, "Section %u line numbers: %lu, file offset 0x%lX\n", i, static_cast<unsigned long>(count),
          static_cast<unsigned long>(at));
}

bool dump_lines(FILE* out, const coff_file& f, const flavour& fl) {
  const uint32_t line_size = line_size_of(fl);
  for (uint32_t i = 0; i < f.nsec; i++) {
    // Not tested for null: dump_sections has fetched the same headers before and stops the dump at
    // a missing one.
    const uint8_t* s = section_header(f, i);
    uint32_t at = get_u32(s + 28), count = get_u16(s + 34);
    if (!count) continue;
    fl.dump->lines_heading(out, i, count, at);
    // A form whose row has no line entries gets the headings alone.
    for (uint32_t j = 0; j < count && fl.dump->has_line_entries; j++) {
      const uint8_t* l = line_at(f, at, line_size, j);
      if (!l) return false;
      dump_line(out, f, fl, l, line_size);
    }
  }
  return true;
}

bool dump_flavour(src_file* in, FILE* out, const flavour& fl) {
  coff_file f;
  if (!coff_open(in, fl, &f, false)) return false;
  // A form with a magic of its own is not looked up among the generic targets; 0 then leaves the
  // target's name out of the header.
  int t = fl.magic ? 0 : target_for(f.magic);
  fl.dump->header(out, f, t);
  // dump_sections must succeed before dump_lines runs, since that one takes the section headers as
  // present.
  if (!dump_optional_header(out, f, fl) || !dump_sections(out, f, fl)) return false;
  dump_strings(out, f, fl);
  // Symbols and lines need at least -v; the header, the sections and the string table heading are
  // printed without it.
  if (run.verbose < 1) return true;
  return dump_symbols(out, f, fl, t) && dump_lines(out, f, fl);
}

}  // namespace

// Shared by the generic and the PIC form. The entries are given by position, so they must keep the
// order of the fields in coff_dump_row.
const coff_dump_row coff_generic_dump = {dump_file_header, dump_section, dump_strings_heading, false, "Symbol table:\n",
                                         dump_symbol, dump_lines_heading, true};

// Sections count from 1 in symbol entries. Zero, negative numbers and numbers past the last
// section give "(abs)", so callers may pass the field as read.
std::string coff_section_name(const coff_file& f, const coff_flavour& fl, int section) {
  if (section < 1 || section > f.nsec) return "(abs)";
  const uint8_t* s = section_header(f, static_cast<uint32_t>(section - 1));
  return s ? section_field_name(f, fl, s) : "(abs)";
}

bool icoff_dump(src_file* in, FILE* out) { return dump_flavour(in, out, coff_icoff_flavour); }

// ---- the format table's entries ----------------------------------------------------------

bool coff_check(src_file* in) {
  // The magic and the later tests read from the header, so a file shorter than 20 bytes is turned
  // down before any of it is read.
  const uint8_t* h = in->size >= 20 ? in->data : nullptr;
  uint16_t magic;
  if (!h) return false;
  int t = target_of(static_cast<uint16_t>(h[0] << 8 | h[1]));
  if (!t) return false;
  // Must come before header_ok, which reads the counts in this order. It stays changed even if the
  // header is then turned down.
  byte_order = coff_targets[t].big_endian;
  if (!header_ok(h, &magic)) return false;
  // Set only when the whole check has passed, so a rejected file does not change the target.
  coff_target_number = t;
  return true;
}

bool coff_read(src_file* in) {
  // Needed when no target is set yet: line_size_of looks at this number alone and would take
  // PIC18's 8 bytes, although a 68K file has entries of 6. The size test protects the two bytes
  // read.
  if (!coff_target_number && in->size >= 2) coff_target_number = target_of(static_cast<uint16_t>(in->data[0] << 8 | in->data[1]));
  return coff_read_flavour(in, coff_generic_flavour);
}
bool coff_write(FILE* out, const char* path) { return coff_write_flavour(out, path, coff_generic_flavour); }
bool coff_dump(src_file* in, FILE* out) {
  // Set for the same reason as in coff_read, here for the line entries that dump_lines prints.
  if (!coff_target_number && in->size >= 2) coff_target_number = target_of(static_cast<uint16_t>(in->data[0] << 8 | in->data[1]));
  return dump_flavour(in, out, coff_generic_flavour);
}

bool mcoff_check(src_file* in) {
  if (in->size < 20 || in->data[0] != 0x40 || in->data[1] != 0x12) return false;
  // This form is little-endian, and header_ok reads the counts in the current byte order, so it is
  // set first.
  byte_order = 0;
  uint16_t magic;
  return header_ok(in->data, &magic);
}
bool mcoff_read(src_file* in) { return coff_read_flavour(in, coff_pic_flavour); }
bool mcoff_write(FILE* out, const char* path) { return coff_write_flavour(out, path, coff_pic_flavour); }
bool mcoff_dump(src_file* in, FILE* out) { return dump_flavour(in, out, coff_pic_flavour); }
