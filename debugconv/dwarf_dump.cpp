// The DWARF dumper: at the end of an ELF dump, the DWARF sections the file
// holds in readable form: the string table, the abbreviations, the DIE
// tree of every compile unit, the line-number programs with the rows they
// make, and the name lookup and address range tables. Every read is checked
// against its section (or unit) end; a problem is a level-0 warning that
// ends the listing of that section. Also the call frame information, the
// macro information and the location lists of 32-bit files.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <map>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

namespace {

// One code and the bare name it prints as; name_of adds the "DW_" and the prefix. The pointers
// refer to string literals in the tables, so nothing here owns or frees them.
struct name_row {
  uint32_t value;
  const char* name;
};
// One family of constants. name_of searches rows from the front, so their order is free and the
// first match counts: {0x11, "compile_unit"} under the prefix "TAG" gives "DW_TAG_compile_unit".
struct name_table {
  const char* prefix;
  // Both ends belong to the range whose unnamed codes get the "(user-defined)" mark. A table
  // without such a range uses low 1 and high 0, which no value can satisfy.
  uint32_t user_low, user_high;
  std::vector<name_row> rows;
};

const name_table tags = {"TAG", 0x4080, 0xFFFF, {
    {0x01, "array_type"}, {0x02, "class_type"}, {0x03, "entry_point"}, {0x04, "enumeration_type"},
    {0x05, "formal_parameter"}, {0x08, "imported_declaration"}, {0x0a, "label"}, {0x0b, "lexical_block"},
    {0x0d, "member"}, {0x0f, "pointer_type"}, {0x10, "reference_type"}, {0x11, "compile_unit"},
    {0x12, "string_type"}, {0x13, "structure_type"}, {0x15, "subroutine_type"}, {0x16, "typedef"},
    {0x17, "union_type"}, {0x18, "unspecified_parameters"}, {0x19, "variant"}, {0x1a, "common_block"},
    {0x1b, "common_inclusion"}, {0x1c, "inheritance"}, {0x1d, "inlined_subroutine"}, {0x1e, "module"},
    {0x1f, "ptr_to_member_type"}, {0x20, "set_type"}, {0x21, "subrange_type"}, {0x22, "with_stmt"},
    {0x23, "access_declaration"}, {0x24, "base_type"}, {0x25, "catch_block"}, {0x26, "const_type"},
    {0x27, "constant"}, {0x28, "enumerator"}, {0x29, "file_type"}, {0x2a, "friend"}, {0x2b, "namelist"},
    {0x2c, "namelist_item"}, {0x2d, "packed_type"}, {0x2e, "subprogram"}, {0x2f, "template_type_param"},
    {0x30, "template_value_param"}, {0x31, "thrown_type"}, {0x32, "try_block"}, {0x33, "variant_part"},
    {0x34, "variable"}, {0x35, "volatile_type"}}};
const name_table attributes = {"AT", 0x2000, 0x3FFF, {
    {0x01, "sibling"}, {0x02, "location"}, {0x03, "name"}, {0x09, "ordering"}, {0x0b, "byte_size"},
    {0x0c, "bit_offset"}, {0x0d, "bit_size"}, {0x10, "stmt_list"}, {0x11, "low_pc"}, {0x12, "high_pc"},
    {0x13, "language"}, {0x15, "discr"}, {0x16, "discr_value"}, {0x17, "visibility"}, {0x18, "import"},
    {0x19, "string_length"}, {0x1a, "common_reference"}, {0x1b, "comp_dir"}, {0x1c, "const_value"},
    {0x1d, "containing_type"}, {0x1e, "default_value"}, {0x20, "inline"}, {0x21, "is_optional"},
    {0x22, "lower_bound"}, {0x25, "producer"}, {0x27, "prototyped"}, {0x2a, "return_addr"},
    {0x2c, "start_scope"}, {0x2e, "stride_size"}, {0x2f, "upper_bound"}, {0x31, "abstract_origin"},
    {0x32, "accessibility"}, {0x33, "address_class"}, {0x34, "artificial"}, {0x35, "base_types"},
    {0x36, "calling_convention"}, {0x37, "count"}, {0x38, "data_member_location"}, {0x39, "decl_column"},
    {0x3a, "decl_file"}, {0x3b, "decl_line"}, {0x3c, "declaration"}, {0x3d, "discr_list"}, {0x3e, "encoding"},
    {0x3f, "external"}, {0x40, "frame_base"}, {0x41, "friend"}, {0x42, "identifier_case"}, {0x43, "macro_info"},
    {0x44, "namelist_item"}, {0x45, "priority"}, {0x46, "segment"}, {0x47, "specification"},
    {0x48, "static_link"}, {0x49, "type"}, {0x4a, "use_location"}, {0x4b, "variable_parameter"},
    {0x4c, "virtuality"}, {0x4d, "vtable_elem_location"}}};
const name_table forms = {"FORM", 1, 0, {
    {0x01, "addr"}, {0x03, "block2"}, {0x04, "block4"}, {0x05, "data2"}, {0x06, "data4"}, {0x07, "data8"},
    {0x08, "string"}, {0x09, "block"}, {0x0a, "block1"}, {0x0b, "data1"}, {0x0c, "flag"}, {0x0d, "sdata"},
    {0x0e, "strp"}, {0x0f, "udata"}, {0x10, "ref_addr"}, {0x11, "ref1"}, {0x12, "ref2"}, {0x13, "ref4"},
    {0x14, "ref8"}, {0x15, "ref_udata"}, {0x16, "indirect"}}};
const name_table standard_opcodes = {"LNS", 1, 0, {
    {1, "copy"}, {2, "advance_pc"}, {3, "advance_line"}, {4, "set_file"}, {5, "set_column"}, {6, "negate_stmt"},
    {7, "set_basic_block"}, {8, "const_add_pc"}, {9, "fixed_advance_pc"}}};
const name_table extended_opcodes = {"LNE", 0x80, 0xFF, {{1, "end_sequence"}, {2, "set_address"}, {3, "define_file"}}};
// The rows 0x40, 0x80 and 0xc0 stand for opcodes that carry an operand in their low six bits.
// list_cfa splits those bits off and looks the name up by the bare top two bits.
const name_table call_frame_ops = {"CFA", 0x1c, 0x3f, {
    {0x00, "nop"}, {0x01, "set_loc"}, {0x02, "advance_loc1"}, {0x03, "advance_loc2"}, {0x04, "advance_loc4"},
    {0x05, "offset_extended"}, {0x06, "restore_extended"}, {0x07, "undefined"}, {0x08, "same_value"},
    {0x09, "register"}, {0x0a, "remember_state"}, {0x0b, "restore_state"}, {0x0c, "def_cfa"},
    {0x0d, "def_cfa_register"}, {0x0e, "def_cfa_offset"}, {0x40, "advance_loc"}, {0x80, "offset"}, {0xc0, "restore"}}};
const name_table macinfo_types = {"MACINFO", 1, 0, {{1, "define"}, {2, "undef"}, {3, "start_file"}, {4, "end_file"},
                                                   {255, "vendor_ext"}}};
// The operations 0x30 to 0x8f have no rows here, because op_name makes their names from the
// number.
const name_table location_ops = {"OP", 0xe0, 0xff, {
    {0x03, "addr"}, {0x06, "deref"}, {0x08, "const1u"}, {0x09, "const1s"}, {0x0a, "const2u"}, {0x0b, "const2s"},
    {0x0c, "const4u"}, {0x0d, "const4s"}, {0x0e, "const8u"}, {0x0f, "const8s"}, {0x10, "constu"}, {0x11, "consts"},
    {0x12, "dup"}, {0x13, "drop"}, {0x14, "over"}, {0x15, "pick"}, {0x16, "swap"}, {0x17, "rot"}, {0x18, "xderef"},
    {0x19, "abs"}, {0x1a, "and"}, {0x1b, "div"}, {0x1c, "minus"}, {0x1d, "mod"}, {0x1e, "mul"}, {0x1f, "neg"},
    {0x20, "not"}, {0x21, "or"}, {0x22, "plus"}, {0x23, "plus_uconst"}, {0x24, "shl"}, {0x25, "shr"},
    {0x26, "shra"}, {0x27, "xor"}, {0x28, "bra"}, {0x29, "eq"}, {0x2a, "ge"}, {0x2b, "gt"}, {0x2c, "le"},
    {0x2d, "lt"}, {0x2e, "ne"}, {0x2f, "skip"}, {0x90, "regx"}, {0x91, "fbreg"}, {0x92, "bregx"}, {0x93, "piece"},
    {0x94, "deref_size"}, {0x95, "xderef_size"}, {0x96, "nop"}}};
// The attributes whose values have names.
const std::map<uint32_t, name_table> named_values = {
    {0x13, {"LANG", 0x8000, 0xFFFF, {{1, "C89"}, {2, "C"}, {3, "Ada83"}, {4, "C_plus_plus"}, {5, "Cobol74"},
                                      {6, "Cobol85"}, {7, "Fortran77"}, {8, "Fortran90"}, {9, "Pascal83"},
                                      {10, "Modula2"}, {0x8001, "Mips_Assembler"}}}},
    {0x3e, {"ATE", 0x80, 0xFF, {{1, "address"}, {2, "boolean"}, {3, "complex_float"}, {4, "float"}, {5, "signed"},
                                 {6, "signed_char"}, {7, "unsigned"}, {8, "unsigned_char"}}}},
    {0x32, {"ACCESS", 1, 0, {{1, "public"}, {2, "protected"}, {3, "private"}}}},
    {0x17, {"VIS", 1, 0, {{1, "local"}, {2, "exported"}, {3, "qualified"}}}},
    {0x4c, {"VIRTUALITY", 1, 0, {{0, "none"}, {1, "virtual"}, {2, "pure_virtual"}}}},
    {0x36, {"CC", 0x40, 0xFF, {{1, "normal"}, {2, "program"}, {3, "nocall"}}}},
    {0x20, {"INL", 1, 0, {{0, "not_inlined"}, {1, "inlined"}, {2, "declared_not_inlined"}, {3, "declared_inlined"}}}},
    {0x09, {"ORD", 1, 0, {{0, "row_major"}, {1, "col_major"}}}},
    {0x42, {"ID", 1, 0, {{0, "case_sensitive"}, {1, "up_case"}, {2, "down_case"}, {3, "case_insensitive"}}}},
    {0x3c, {"DECL", 1, 0, {{0, "false"}, {1, "true"}}}},
};

// "DW_<prefix>_<name>", the bare name with blanks for underscores, or "?? 0x...".
std::string name_of(const name_table& t, uint64_t v, bool with_prefix) {
  for (const name_row& r : t.rows)
    if (r.value == v) {
      if (with_prefix) return std::string("DW_") + t.prefix + "_" + r.name;
      std::string n = r.name;
      std::replace(n.begin(), n.end(), '_', ' ');
      return n;
    }
  char text[64];
  snprintf(text, sizeof text, "?? 0x%08lX%s", static_cast<unsigned long>(v),
           v >= t.user_low && v <= t.user_high ? " (user-defined)" : "");
  return text;
}

// A bounded reader over one section or unit.
struct cursor {
  // The next byte to read. It must not pass end, because has takes the difference as an unsigned
  // count.
  const uint8_t* p;
  const uint8_t* end;
  // Set by the first read that doesn't fit and not cleared again, so a caller may make several
  // reads in a row and test once afterwards. Values read after a failure mean nothing.
  bool bad = false;
  // Compares the bytes left with n instead of computing p + n, so a huge length from the file
  // can't carry a pointer past the end. A cursor that is already bad has room for nothing.
  bool has(size_t n) const { return !bad && static_cast<size_t>(end - p) >= n; }
  // n must be 1, 2, 4 or 8, since another size would fall through to the eight-byte read after a
  // check for n bytes. Sizes taken from the file therefore go through valid_address_size first. On
  // failure p stays put and the result is 0, so a caller that uses zero as an end mark must also
  // test bad.
  uint64_t fixed(int n) {
    if (!has(static_cast<size_t>(n))) {
      bad = true;
      return 0;
    }
    uint64_t v = n == 1 ? *p : n == 2 ? get_u16(p) : n == 4 ? get_u32(p) : get_u64(p);
    p += n;
    return v;
  }
  uint64_t uleb() {
    bool ok = false;
    uint64_t v = get_uleb128(&p, end, &ok);
    if (!ok) bad = true;
    return v;
  }
  int64_t sleb() {
    bool ok = false;
    int64_t v = get_sleb128(&p, end, &ok);
    if (!ok) bad = true;
    return v;
  }
  // Looks for the terminator before handing the text out, so the result is a complete C string
  // inside the section's own bytes. If there is none before end, the cursor goes bad and the
  // result is "", just as for a real empty string; loops that end on an empty string must test bad
  // first.
  const char* string() {
    const void* z = has(1) ? memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
    if (!z) {
      bad = true;
      return "";
    }
    const char* s = reinterpret_cast<const char*>(p);
    p = static_cast<const uint8_t*>(z) + 1;
    return s;
  }
  // All or nothing: when fewer than n bytes are left, p stays put and the cursor goes bad.
  void skip(uint64_t n) {
    if (!has(n)) bad = true;
    else p += n;
  }
};

struct section_slot {
  const char* name;
  const char* description;
  // Points into the file image of the caller, which must outlive the dump. While it is null, size
  // is 0, so a check of an offset against size rejects a section that couldn't be taken in as
  // well.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  // The file names such a section. This can be true with bytes still null, when the section
  // reaches past the end of the file.
  bool found = false;
};

struct abbrev {
  uint64_t tag = 0;
  // list_dies takes any nonzero value to mean that children follow, while list_abbrevs shows Y for
  // 1, N for 0 and a question mark for the rest.
  uint8_t children = 0;
  // Pairs of attribute and form in table order. A DIE stores its values in this order with no tags
  // of their own, so a lost or moved pair would shift the values after it.
  std::vector<std::pair<uint64_t, uint64_t>> attributes;
};

// The state that the listings of one dump share: the output, the sections found, and the line
// program offsets that pass from the DIE trees to the line listing.
struct dumper {
  FILE* out;
  section_slot slots[11] = {
      {".debug_str", "string table"}, {".debug_abbrev", "abbreviation table"}, {".debug_info", "debug contributions"},
      {".debug_line", "line number information"}, {".debug_frame", "call frame information"},
      {".debug_pubnames", "name lookup table"}, {".debug_pubtypes", "name lookup table"},
      {".debug_aranges", "address range table"}, {".debug_macinfo", "macro information"},
      {".debug_loc", "location lists"}, {".debug_ranges", "address ranges"}};
  // print_value adds the value of a stmt_list attribute (0x10) here, in DIE order and with
  // duplicates. list_lines visits just these offsets, so .debug_info has to be listed before
  // .debug_line.
  std::vector<uint64_t> statement_lists;
};

// Indices into dumper::slots, so the order must match that array. dwarf_dump also lists S_FRAME to
// S_RANGES in one loop and needs them consecutive and last.
enum { S_STR, S_ABBREV, S_INFO, S_LINE, S_FRAME, S_PUBNAMES, S_PUBTYPES, S_ARANGES, S_MACINFO, S_LOC, S_RANGES };

bool valid_address_size(uint64_t n) { return n == 1 || n == 2 || n == 4 || n == 8; }

// ---- listings -----------------------------------------------------------------------

void list_strings(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  while (c.has(1)) {
    // Taken before the read, because the start of a string is what a strp value holds: with "ab"
    // at offset 0, the next string is listed at 0x00000003.
    size_t at = static_cast<size_t>(c.p - s.bytes);
    const char* text = c.string();
    if (c.bad) break;
    fprintf(d->out, "0x%08lX: \"%s\"\n", static_cast<unsigned long>(at), text);
  }
}

// The abbreviations at an offset of the table, by code.
std::map<uint64_t, abbrev> read_abbrevs(const section_slot& s, uint64_t offset) {
  std::map<uint64_t, abbrev> out;
  // Gives an empty map for an offset outside the table. Without this test the cursor would start
  // past its own end.
  if (offset >= s.size) return out;
  cursor c{s.bytes + offset, s.bytes + s.size};
  for (;;) {
    uint64_t code = c.uleb();
    // Code 0 ends the set that starts at this offset. What follows belongs to other sets, which
    // may use the same codes again.
    if (c.bad || code == 0) break;
    abbrev a;
    a.tag = c.uleb();
    a.children = static_cast<uint8_t>(c.fixed(1));
    for (;;) {
      // The parts of one declaration are evaluated from left to right, so the attribute is read
      // before its form. As two arguments of one call their order would be open.
      uint64_t at = c.uleb(), form = c.uleb();
      // The list ends on a pair of zeros; a zero in just one of the two is kept as an ordinary
      // pair.
      if (c.bad || (at == 0 && form == 0)) break;
      a.attributes.push_back({at, form});
    }
    // An entry cut off by the end of the section is dropped, and the entries before it are still
    // returned.
    if (c.bad) break;
    // When a code occurs twice in a set, emplace keeps the first entry.
    out.emplace(code, a);
  }
  return out;
}

void list_abbrevs(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  while (c.has(1)) {
    size_t at = static_cast<size_t>(c.p - s.bytes);
    uint64_t code = c.uleb();
    if (c.bad) break;
    // Here a zero code just separates two sets. Going on past it makes this listing cover the
    // whole section, where read_abbrevs stops at the same mark.
    if (code == 0) continue;
    uint64_t tag = c.uleb();
    uint64_t children = c.fixed(1);
    if (c.bad) break;
    fprintf(d->out, "\n@ 0x%08lX\n%5.5lu(%c): %s\n", static_cast<unsigned long>(at), static_cast<unsigned long>(code),
            children == 1 ? 'Y' : children == 0 ? 'N' : '?', name_of(tags, tag, true).c_str());
    for (;;) {
      uint64_t a = c.uleb(), form = c.uleb();
      if (c.bad || (a == 0 && form == 0)) break;
      fprintf(d->out, "          %-30s %s\n", name_of(attributes, a, true).c_str(), name_of(forms, form, true).c_str());
    }
  }
}

// One attribute value by its form; false when it runs past the unit.
bool print_value(dumper* d, cursor* c, uint64_t at, uint64_t form, uint32_t address_size, int depth) {
  FILE* out = d->out;
  uint64_t v = 0;
  // Attributes with named values print the name first and the number in brackets: attribute 0x13
  // with a data1 value of 4 gives "DW_LANG_C_plus_plus (0x04)". For other attributes both lambdas
  // print nothing, so the cases below can call them without a test.
  auto named = named_values.find(at);
  auto open_name = [&](uint64_t value) {
    if (named != named_values.end()) fprintf(out, "%s (", name_of(named->second, value, true).c_str());
  };
  auto close_name = [&]() {
    if (named != named_values.end()) fputc(')', out);
  };
  switch (form) {
    // ref_addr (0x10) is read with the width of an address, like addr itself, which is why the
    // unit's address size is passed down to here.
    case 0x01: case 0x10:
      v = c->fixed(static_cast<int>(address_size));
      if (address_size == 1) fprintf(out, "0x%02X", static_cast<unsigned>(v));
      else if (address_size == 2) fprintf(out, "0x%04X", static_cast<unsigned>(v));
      else if (address_size == 4) fprintf(out, "0x%08lX", static_cast<unsigned long>(v));
      else fprintf(out, "0x%08llX", static_cast<unsigned long long>(v));
      break;
    case 0x0b: case 0x11: v = c->fixed(1); open_name(v); fprintf(out, "0x%02X", static_cast<unsigned>(v)); close_name(); break;
    case 0x05: case 0x12: v = c->fixed(2); open_name(v); fprintf(out, "0x%04X", static_cast<unsigned>(v)); close_name(); break;
    case 0x06: case 0x13: v = c->fixed(4); open_name(v); fprintf(out, "0x%08lX", static_cast<unsigned long>(v)); close_name(); break;
    case 0x07: case 0x14: v = c->fixed(8); fprintf(out, "0x%08llX", static_cast<unsigned long long>(v)); break;
    // This block form and the three after it differ in how the length is stored: one byte, two
    // bytes, a LEB128 number or four bytes. The length is printed and the contents are stepped
    // over, so that the next attribute is read from the right place.
    case 0x0a: v = c->fixed(1); fprintf(out, "0x%02llX", static_cast<unsigned long long>(v)); c->skip(v); break;
    case 0x03: v = c->fixed(2); fprintf(out, "0x%04llX", static_cast<unsigned long long>(v)); c->skip(v); break;
    case 0x09: v = c->uleb(); fprintf(out, "0x%04llX", static_cast<unsigned long long>(v)); c->skip(v); break;
    case 0x04: v = c->fixed(4); fprintf(out, "0x%08llX", static_cast<unsigned long long>(v)); c->skip(v); break;
    case 0x08: fprintf(out, "\"%s\"", c->string()); break;
    case 0x0c: fputs(c->fixed(1) ? "true" : "false", out); break;
    case 0x0d: fprintf(out, "%lld", static_cast<long long>(c->sleb())); break;
    case 0x0f: v = c->uleb(); open_name(v); fprintf(out, "%llu", static_cast<unsigned long long>(v)); close_name(); break;
    case 0x15: fprintf(out, "0x%08llX", static_cast<unsigned long long>(c->uleb())); break;
    case 0x0e: {
      v = c->fixed(4);
      const section_slot& s = d->slots[S_STR];
      // The value is an offset into .debug_str, which the unit's cursor doesn't bound, so it needs
      // its own checks: the section is there, the offset lies inside it, and a terminator follows.
      // A bad offset becomes text in the listing and doesn't stop the unit, because the value's
      // own four bytes were read whole.
      if (s.bytes && v < s.size && memchr(s.bytes + v, 0, s.size - v))
        fprintf(out, "\"%s\"", reinterpret_cast<const char*>(s.bytes + v));
      else fprintf(out, "?? Invalid string table offset: 0x%08lX", static_cast<unsigned long>(v));
      break;
    }
    case 0x16: {
      uint64_t f = c->uleb();
      // An indirect form that names itself is refused, which keeps the recursion to one level.
      if (c->bad || f == 0x16) return false;
      fprintf(out, "%s: ", name_of(forms, f, false).c_str());
      // Returning the inner result directly keeps a stmt_list value from being recorded twice,
      // since the inner call has already done it.
      return print_value(d, c, at, f, address_size, depth);
    }
    // The length of an unknown form can't be known, so the next attribute can't be found either
    // and the unit's listing ends.
    default: fprintf(out, "?? Unknown form 0x%lX", static_cast<unsigned long>(form)); return false;
  }
  if (at == 0x10 && !c->bad) d->statement_lists.push_back(v);
  return !c->bad;
}

// The DIE tree of one unit.
void list_dies(dumper* d, cursor* c, const uint8_t* unit_start, const uint8_t* section_start,
               const std::map<uint64_t, abbrev>& abbrevs, uint32_t address_size) {
  // The number of child lists open at this point. An entry with children opens one, a zero code
  // closes one, and each level indents by two blanks.
  int depth = 0;
  while (c->has(1)) {
    // The first offset counts from the unit's length field, as the ref1 to ref8 values do, and the
    // second from the start of the section, as ref_addr values do. Either kind of reference can
    // thus be found in the listing.
    size_t at = static_cast<size_t>(c->p - unit_start), at_section = static_cast<size_t>(c->p - section_start);
    uint64_t code = c->uleb();
    if (c->bad) return;
    if (code == 0) {
      // A zero code with no list open means that the tree is complete, and the rest of the unit is
      // taken as padding. The first nonzero byte in it gives the warning, and the break keeps it
      // to one.
      if (depth == 0) {
        for (const uint8_t* p = c->p; p < c->end; p++)
          if (*p) {
            msg_report(MSG_DWARF_GARBAGE);
            break;
          }
        return;
      }
      if (run.verbose >= 4) fprintf(d->out, "%*s+<NULL ENTRY>\n", 2 * depth, "");
      depth--;
      continue;
    }
    auto it = abbrevs.find(code);
    // Without its abbreviation the size of an entry is unknown, so nothing after it in this unit
    // can be decoded. list_info still goes on to the next unit.
    if (it == abbrevs.end()) {
      msg_report(MSG_DWARF_ABBREV_INDEX);
      return;
    }
    fprintf(d->out, "%*s+%s (%lu) @ 0x%lX (0x%lX)\n", 2 * depth, "", name_of(tags, it->second.tag, false).c_str(),
            static_cast<unsigned long>(code), static_cast<unsigned long>(at), static_cast<unsigned long>(at_section));
    for (auto [a, form] : it->second.attributes) {
      fprintf(d->out, "%*s %s", 2 * depth, "", name_of(attributes, a, false).c_str());
      fprintf(d->out, "[%s] = ", name_of(forms, form, false).c_str());
      bool ok = print_value(d, c, a, form, address_size, depth);
      // Comes before the test of ok, so that a failed value still leaves the output at the start
      // of a line.
      fputc('\n', d->out);
      if (!ok) return;
    }
    if (it->second.children && depth < 1000) depth++;
  }
}

void list_info(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  const section_slot& abbrev_slot = d->slots[S_ABBREV];
  for (int unit = 1; c.has(4); unit++) {
    const uint8_t* start = c.p;
    uint64_t length = c.fixed(4);
    // The length doesn't count its own four bytes. Seven is the size of the header fields after
    // it: version 2, abbreviation offset 4, address size 1.
    if (length < 7) {
      msg_report(MSG_DWARF_LENGTH_7, static_cast<unsigned long>(length));
      return;
    }
    // Without a usable length the start of the next unit can't be found, so this ends the whole
    // section and not just the unit.
    if (!c.has(length)) {
      msg_report(MSG_DWARF_LENGTH_7, static_cast<unsigned long>(length));
      return;
    }
    // The unit gets a cursor of its own and the outer one moves on at once. A unit whose tree
    // breaks off therefore neither runs into its neighbour nor changes where that one starts.
    cursor u{c.p, c.p + length};
    c.p += length;
    uint64_t version = u.fixed(2), abbrev_offset = u.fixed(4), address_size = u.fixed(1);
    fprintf(d->out, "\nCompilation Unit %d @ 0x%08lX\n", unit, static_cast<unsigned long>(start - s.bytes));
    fprintf(d->out, "size=%lu ver=0x%04X abbrev offset=0x%08lX, addrsize=%u\n\n", static_cast<unsigned long>(length),
            static_cast<unsigned>(version), static_cast<unsigned long>(abbrev_offset), static_cast<unsigned>(address_size));
    // This also covers an abbreviation section that couldn't be taken in: its size is 0, so every
    // offset fails here.
    if (abbrev_offset >= abbrev_slot.size) {
      msg_report(MSG_DWARF_ABBREV_OFFSET, static_cast<unsigned long>(abbrev_slot.size));
      return;
    }
    if (!valid_address_size(address_size)) {
      msg_report(MSG_DWARF_ADDRESS_SIZE, static_cast<unsigned>(address_size));
      return;
    }
    list_dies(d, &u, start, s.bytes, read_abbrevs(abbrev_slot, abbrev_offset), static_cast<uint32_t>(address_size));
  }
}

// ---- line programs -------------------------------------------------------------------

struct line_row {
  // The registers at the start of a sequence: file and line count from 1, address and column from
  // 0.
  uint64_t address = 0, file = 1, column = 0;
  int64_t line = 1;
  // The true for is_stmt is replaced by the header's default before the first opcode and after an
  // end_sequence.
  bool is_stmt = true, basic_block = false;
};

// Serves the header's file table and also define_file, which passes number 0. The time is shown in
// UTC; if gmtime_r can't convert it, the text stays empty and the hexadecimal number still shows
// it.
void print_file_entry(FILE* out, long number, const char* name, uint64_t dir, uint64_t time_value, uint64_t length) {
  time_t t = static_cast<time_t>(time_value);
  char when[64] = "";
  struct tm tm_value {};
  if (gmtime_r(&t, &tm_value)) strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &tm_value);
  fprintf(out, "%5ld.  \"%s\"\n           dir: %5lu, time: %s (0x%08lX), %lu %s\n", number, name,
          static_cast<unsigned long>(dir), when, static_cast<unsigned long>(time_value),
          static_cast<unsigned long>(length), length == 1 ? "byte" : "bytes");
}

void print_rows(FILE* out, const std::vector<line_row>& rows, long sequence) {
  fprintf(out, "\n\nStatement program sequence %ld\n\n", sequence);
  fputs("\nGenerated line number matrix:\n\nstmt    address   file        line        column      is_stmt      basic_block\n", out);
  for (size_t i = 0; i < rows.size(); i++)
    fprintf(out, "%5.5lu:  %016llX  %-10lu  %-10lld  %-10ld  %-5s        %-5s\n", static_cast<unsigned long>(i),
            static_cast<unsigned long long>(rows[i].address), static_cast<unsigned long>(rows[i].file),
            static_cast<long long>(rows[i].line), static_cast<long>(rows[i].column), rows[i].is_stmt ? "true" : "false",
            rows[i].basic_block ? "true" : "false");
}

// One extended opcode; false ends the program.
bool extended_opcode(dumper* d, cursor* c, line_row* reg, std::vector<line_row>* rows, long* sequence, bool default_stmt) {
  // The length covers the opcode byte and its operands, but not the length itself.
  uint64_t length = c->uleb();
  if (c->bad) return false;
  if (length == 0) {
    msg_report(MSG_DWARF_EXT_ZERO);
    return false;
  }
  if (!c->has(length)) {
    msg_report(MSG_DWARF_EXT_SHORT);
    return false;
  }
  // The instruction is read through a cursor limited to its own length, while c already moves to
  // the next one. An opcode without a case below is thereby stepped over whole, and spare bytes
  // after known operands do no harm.
  cursor e{c->p, c->p + length};
  c->p += length;
  uint64_t op = e.fixed(1);
  if (run.verbose) fprintf(d->out, "%-24s", name_of(extended_opcodes, op, true).c_str());
  switch (op) {
    case 1:
      // The end of a sequence is itself a row, so it is added before the matrix is printed. Rows
      // and registers then start afresh, because the next sequence doesn't continue from this one.
      rows->push_back(*reg);
      print_rows(d->out, *rows, ++*sequence);
      rows->clear();
      *reg = line_row();
      // A new line_row has is_stmt set to true, so the header's default has to be put back.
      reg->is_stmt = default_stmt;
      break;
    case 2: {
      // The address fills whatever the opcode byte leaves: a length of 5 gives a four-byte
      // address, and a length of 1 gives size 0, which is refused.
      uint64_t size = length - 1;
      if (!valid_address_size(size)) {
        msg_report(MSG_DWARF_EXT_ADDRESS, static_cast<long>(size));
        return false;
      }
      reg->address = e.fixed(static_cast<int>(size));
      if (run.verbose) fprintf(d->out, ": 0x%016llX", static_cast<unsigned long long>(reg->address));
      break;
    }
    case 3: {
      const char* name = e.string();
      uint64_t dir = e.uleb(), t = e.uleb(), len = e.uleb();
      // One test covers the name and the three numbers, because a failure in an earlier read keeps
      // e bad.
      if (e.bad) {
        msg_report(MSG_DWARF_EXT_BAD);
        return false;
      }
      if (run.verbose) print_file_entry(d->out, 0, name, dir, t, len);
      break;
    }
    default: break;
  }
  if (run.verbose) fputc('\n', d->out);
  return true;
}

// The fields of a line program's header that its opcodes use.
struct line_header {
  // Address steps of advance_pc, const_add_pc and the special opcodes are multiplied by min_len.
  // opcode_base is the first special opcode, so 1 to opcode_base - 1 are the standard ones.
  uint64_t min_len = 0, default_stmt = 0, line_range = 0, opcode_base = 0;
  // Signed, so that a special opcode can also step back: the byte 0xFB means -5.
  int8_t line_base = 0;
  std::vector<uint64_t> lengths;       // operands of each standard opcode
};

// The opcode lengths after the fixed fields; each of the first seven not of its standard length is marked.
void list_opcode_lengths(FILE* out, cursor* c, line_header* h) {
  // Operand counts of opcodes 1 to 7, so opcode i compares with entry i - 1. A mismatch is just
  // marked: standard_opcode reads the opcodes it knows by its own rules and uses the header's
  // counts for the others.
  static const uint64_t standard_lengths[] = {0, 1, 1, 1, 1, 0, 0};
  // Entry 0 stays unused, so that an opcode number is its own index; standard_opcode relies on
  // this for any opcode below opcode_base.
  h->lengths.assign(h->opcode_base, 0);
  fputs("opcode lengths:", out);
  for (uint64_t i = 1; i < h->opcode_base; i++) {
    // An overrun gives no message here. The cursor stays bad, so the first string read in
    // list_includes fails and the warning comes from there.
    h->lengths[i] = c->uleb();
    fprintf(out, " %u", static_cast<unsigned>(h->lengths[i]));
    if (i <= 7 && h->lengths[i] != standard_lengths[i - 1]) fputs("(?)", out);
  }
}

// The include directories; false after the message.
bool list_includes(FILE* out, cursor* c) {
  fputs("\nIncludes:", out);
  long n = 0;
  for (;;) {
    const char* dir = c->string();
    // Tested before the empty string, because a failed read also gives "" and would pass for the
    // end of the list.
    if (c->bad) {
      msg_report(MSG_DWARF_INCLUDES);
      return false;
    }
    if (!*dir) break;
    if (!n) fputc('\n', out);
    fprintf(out, "%5ld.  \"%s\"\n", ++n, dir);
  }
  if (!n) fputs("        None\n", out);
  return true;
}

// The file entries; false after the message.
bool list_files(FILE* out, cursor* c) {
  fputs("Files:", out);
  long n = 0;
  for (;;) {
    const char* name = c->string();
    if (c->bad) {
      msg_report(MSG_DWARF_INCLUDES);
      return false;
    }
    // An empty name ends the table and has no numbers after it, so this test must come before dir,
    // time and length are read.
    if (!*name) break;
    uint64_t dir = c->uleb(), t = c->uleb(), len = c->uleb();
    if (c->bad) {
      msg_report(MSG_DWARF_INCLUDES);
      return false;
    }
    if (!n) fputc('\n', out);
    print_file_entry(out, ++n, name, dir, t, len);
  }
  if (!n) fputs("        None\n", out);
  return true;
}

// The header of a line program up to its first opcode; false after the message.
bool list_line_header(FILE* out, cursor* c, line_header* h) {
  uint64_t length = c->fixed(4);
  uint64_t version = c->fixed(2);
  uint64_t prolog = c->fixed(4);
  fprintf(out, "size=%lu ver=%u prolog=%lu\n", static_cast<unsigned long>(length), static_cast<unsigned>(version),
          static_cast<unsigned long>(prolog));
  // Besides refusing a header that is too short, this keeps length - 11 below from wrapping round
  // to a huge number.
  if (length <= 13) {
    msg_report(MSG_DWARF_LINE_LENGTH, static_cast<unsigned long>(length));
    return false;
  }
  // prolog counts from the byte after its own field, so this position is kept for the comparison
  // at the end.
  const uint8_t* tables_start = c->p;
  h->min_len = c->fixed(1), h->default_stmt = c->fixed(1);
  h->line_base = static_cast<int8_t>(c->fixed(1));
  h->line_range = c->fixed(1), h->opcode_base = c->fixed(1);
  fprintf(out, "min_len=%u def_stmt=%s line_base=%d line_range=%u opcode_base=%u\n", static_cast<unsigned>(h->min_len),
          h->default_stmt ? "true" : "false", h->line_base, static_cast<unsigned>(h->line_range),
          static_cast<unsigned>(h->opcode_base));
  // Eleven bytes of length are used up by now: version 2, prolog 4 and five one-byte fields. What
  // is left limits opcode_base: a length of 30 allows at most 19. line_range is a divisor in the
  // opcode functions and must not be 0, and with opcode_base 0 even opcode 0 would count as
  // special.
  if (h->opcode_base > length - 11 || h->opcode_base == 0 || h->line_range == 0) {
    msg_report(MSG_DWARF_OP_BASE);
    return false;
  }
  list_opcode_lengths(out, c, h);
  if (!list_includes(out, c) || !list_files(out, c)) return false;
  // The tables must end exactly where the header says the opcodes begin. With opcode_base 10,
  // one-byte operand counts and no directories or files, that is 5 + 9 + 1 + 1 = 16 bytes.
  if (static_cast<uint64_t>(c->p - tables_start) != prolog) {
    msg_report(MSG_DWARF_PROLOG, static_cast<int>(prolog), static_cast<int>(c->p - tables_start));
    return false;
  }
  return true;
}

// A standard opcode (1 to opcode_base - 1) and its operands.
void standard_opcode(FILE* out, cursor* c, const line_header& h, uint64_t op, line_row* reg, std::vector<line_row>* rows) {
  const bool v = run.verbose != 0;
  switch (op) {
    // basic_block applies to one row, so it is cleared once a row has been added; special_opcode
    // does the same.
    case 1: rows->push_back(*reg); reg->basic_block = false; break;
    case 2: { uint64_t a = c->uleb() * h.min_len; reg->address += a; if (v) fprintf(out, ": %llu", static_cast<unsigned long long>(a)); break; }
    case 3: { int64_t l = c->sleb(); reg->line += l; if (v) fprintf(out, ": %lld", static_cast<long long>(l)); break; }
    case 4: reg->file = c->uleb(); if (v) fprintf(out, ": %llu", static_cast<unsigned long long>(reg->file)); break;
    case 5: reg->column = c->uleb(); if (v) fprintf(out, ": %llu", static_cast<unsigned long long>(reg->column)); break;
    case 6: reg->is_stmt = !reg->is_stmt; break;
    case 7: reg->basic_block = true; break;
    // The address step of special opcode 255, without its line step or row. With opcode_base 10,
    // line_range 14 and min_len 1 it is 245 / 14 = 17. The division must come before the
    // multiplication: with min_len 4 the step is 68, not 70.
    case 8: reg->address += (255 - h.opcode_base) / h.line_range * h.min_len; break;
    // Unlike the operand of advance_pc, this one is a plain two-byte number and isn't multiplied
    // by min_len.
    case 9: reg->address += c->fixed(2); break;
    default:
      if (v) fprintf(out, ": %llu args", static_cast<unsigned long long>(h.lengths[op]));
      // An opcode beyond the nine known ones is skipped by reading as many LEB128 operands as the
      // header gives for it.
      for (uint64_t k = 0; k < h.lengths[op]; k++) c->uleb();
      break;
  }
}

// A special opcode: a row after the address and line steps it encodes.
void special_opcode(FILE* out, const line_header& h, uint64_t op, line_row* reg, std::vector<line_row>* rows) {
  // With opcode_base 10, line_base -5, line_range 14 and min_len 1, opcode 75 gives adjusted 65.
  // The remainder 65 % 14 = 9 makes a line step of 4, and the quotient 65 / 14 = 4 an address step
  // of 4.
  uint64_t adjusted = op - h.opcode_base;
  int64_t dl = h.line_base + static_cast<int64_t>(adjusted % h.line_range);
  uint64_t da = adjusted / h.line_range * h.min_len;
  if (run.verbose) fprintf(out, "SPECIAL(line=%lld, addr=%lld)\n", static_cast<long long>(dl), static_cast<long long>(da));
  reg->address += da;
  reg->line += dl;
  rows->push_back(*reg);
  reg->basic_block = false;
}

void list_program(dumper* d, const uint8_t* start, size_t size) {
  FILE* out = d->out;
  // size includes the four bytes of the length field, which list_line_header reads again as its
  // first field.
  cursor c{start, start + size};
  line_header h;
  if (!list_line_header(out, &c, &h)) return;
  line_row reg;
  reg.is_stmt = h.default_stmt != 0;
  std::vector<line_row> rows;
  long sequence = 0;
  for (unsigned long count = 0; c.has(1); count++) {
    uint64_t op = c.fixed(1);
    if (run.verbose) fprintf(out, "%5.5lu:  ", count);
    // Tested first, because a small opcode_base turns numbers that are otherwise standard opcodes
    // into special ones. It also guarantees that standard_opcode gets an opcode below opcode_base.
    if (op >= h.opcode_base) {
      special_opcode(out, h, op, &reg, &rows);
      continue;
    }
    if (op == 0) {
      if (!extended_opcode(d, &c, &reg, &rows, &sequence, h.default_stmt != 0)) return;
      continue;
    }
    if (run.verbose) fprintf(out, "%-24s", name_of(standard_opcodes, op, true).c_str());
    standard_opcode(out, &c, h, op, &reg, &rows);
    if (run.verbose) fputc('\n', out);
    // An operand ran past the program, so the registers can't be relied on and the rows still
    // waiting aren't printed.
    if (c.bad) return;
  }
  // Prints the rows of a last sequence that has no end_sequence, which is where rows are printed
  // otherwise.
  if (!rows.empty()) print_rows(out, rows, ++sequence);
}

void list_lines(dumper* d, const section_slot& s) {
  // A sorted copy without duplicates: units may share a line program, and this lists it once and
  // in section order.
  std::vector<uint64_t> offsets = d->statement_lists;
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  unsigned group = 0;
  for (uint64_t at : offsets) {
    // The length field itself must fit before it is read. A bad offset skips just this program,
    // since the others come from attributes of their own.
    if (at + 4 > s.size) {
      msg_report(MSG_DWARF_STMT_OFFSET, static_cast<unsigned long>(at));
      continue;
    }
    uint64_t length = get_u32(s.bytes + at);
    if (at + 4 + length > s.size) {
      msg_report(MSG_DWARF_STMT_SIZE, static_cast<unsigned long>(length));
      continue;
    }
    fprintf(d->out, "\nGroup %u @ 0x%08lX\n\n", ++group, static_cast<unsigned long>(at));
    list_program(d, s.bytes + at, static_cast<size_t>(length + 4));
  }
}

// ---- lookup and range tables -----------------------------------------------------------

void list_pubnames(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  for (int set = 1; c.has(4); set++) {
    size_t at = static_cast<size_t>(c.p - s.bytes);
    uint64_t length = c.fixed(4);
    if (length < 20 || !c.has(length)) {
      msg_report(MSG_DWARF_LENGTH_20, static_cast<unsigned long>(length));
      return;
    }
    cursor u{c.p, c.p + length};
    // The next set is found by this set's length alone, so padding after the end mark or a broken
    // entry doesn't move it.
    c.p += length;
    uint64_t version = u.fixed(2), offset = u.fixed(4), info_size = u.fixed(4);
    fprintf(d->out, "\nSet %d @ 0x%08lX\n", set, static_cast<unsigned long>(at));
    fprintf(d->out, "size=%lu, ver=%u, offs=0x%08lX, debug size=%lu\n", static_cast<unsigned long>(length),
            static_cast<unsigned>(version), static_cast<unsigned long>(offset), static_cast<unsigned long>(info_size));
    for (;;) {
      uint64_t die = u.fixed(4);
      // A DIE offset of 0 ends the set and has no name after it. It can't be a real entry, because
      // offset 0 in a unit is its header.
      if (u.bad || die == 0) break;
      const char* name = u.string();
      if (u.bad) break;
      fprintf(d->out, "  0x%08lX: \"%s\"\n", static_cast<unsigned long>(die), name);
    }
  }
}

void list_aranges(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  for (int set = 1; c.has(4); set++) {
    size_t at = static_cast<size_t>(c.p - s.bytes);
    uint64_t length = c.fixed(4);
    if (length < 10 || !c.has(length)) {
      msg_report(MSG_DWARF_LENGTH_10, static_cast<unsigned long>(length));
      return;
    }
    cursor u{c.p, c.p + length};
    c.p += length;
    uint64_t version = u.fixed(2), offset = u.fixed(4), address_size = u.fixed(1), segment_size = u.fixed(1);
    fprintf(d->out, "\nSet %d @ 0x%08lX\n", set, static_cast<unsigned long>(at));
    fprintf(d->out, "size=%lu, ver=%u, offs=0x%08lX", static_cast<unsigned long>(length), static_cast<unsigned>(version),
            static_cast<unsigned long>(offset));
    fprintf(d->out, " addrsize=%u, segsize=%u%s\n", static_cast<unsigned>(address_size), static_cast<unsigned>(segment_size),
            segment_size ? "" : " (flat)");
    // The size goes into fixed and into the tuple size below, where 0 would mean a remainder by
    // zero.
    if (!valid_address_size(address_size)) {
      msg_report(MSG_DWARF_ADDRESS_SIZE, static_cast<unsigned>(address_size));
      return;
    }
    size_t tuple = 2 * address_size;
    size_t from = static_cast<size_t>(u.p - s.bytes);
    // The first pair starts at a section offset that is a multiple of the pair's size. For a set
    // at offset 0 with four-byte addresses the header ends at 12 and a pair takes 8 bytes, so 4
    // bytes are skipped to reach 16. The outer remainder turns a full tuple into 0 when the
    // position is already aligned.
    u.skip((tuple - from % tuple) % tuple);
    for (;;) {
      uint64_t start = u.fixed(static_cast<int>(address_size)), size = u.fixed(static_cast<int>(address_size));
      // Both numbers must be zero to end the set; a range that starts at address 0 but has a size
      // is still listed.
      if (u.bad || (start == 0 && size == 0)) break;
      // The second address is the first one after the range.
      fprintf(d->out, "  0x%08llX..0x%08llX\n", static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(start + size));
    }
  }
}

// ---- call frames, macros, location lists ------------------------------------------------

// The name of a location operation, the numbered ones (lit, reg, breg) included.
std::string op_name(uint64_t op) {
  char text[32];
  // These three runs of 32 opcodes hold their number in the opcode itself: 0x31 is lit1, 0x51 is
  // reg1 and 0x75 is breg5.
  if (op >= 0x30 && op <= 0x4f) snprintf(text, sizeof text, "DW_OP_lit%u", static_cast<unsigned>(op - 0x30));
  else if (op >= 0x50 && op <= 0x6f) snprintf(text, sizeof text, "DW_OP_reg%u", static_cast<unsigned>(op - 0x50));
  else if (op >= 0x70 && op <= 0x8f) snprintf(text, sizeof text, "DW_OP_breg%u", static_cast<unsigned>(op - 0x70));
  else return name_of(location_ops, op, true);
  return text;
}

// The operations of one expression; false when one runs past it.
bool list_expression(FILE* out, cursor* c, uint32_t address_size) {
  while (c->has(1)) {
    uint64_t op = c->fixed(1);
    fprintf(out, "  %s", op_name(op).c_str());
    // The cases group the operations by the operand they read, and one without a case is taken to
    // have none. An operand that fails is printed all the same, and the test after the newline
    // then ends the listing.
    switch (op) {
      case 0x03: fprintf(out, "(0x%08llX)", static_cast<unsigned long long>(c->fixed(static_cast<int>(address_size)))); break;
      case 0x08: case 0x15: case 0x94: case 0x95: fprintf(out, "(%u)", static_cast<unsigned>(c->fixed(1))); break;
      // The cast brings back the sign that fixed drops: the byte 0xFF prints as -1. The two-byte
      // and four-byte signed operands below work the same way.
      case 0x09: fprintf(out, "(%d)", static_cast<int8_t>(c->fixed(1))); break;
      case 0x0a: fprintf(out, "(%u)", static_cast<unsigned>(c->fixed(2))); break;
      case 0x0b: case 0x28: case 0x2f: fprintf(out, "(%d)", static_cast<int16_t>(c->fixed(2))); break;
      case 0x0c: fprintf(out, "(%lu)", static_cast<unsigned long>(c->fixed(4))); break;
      case 0x0d: fprintf(out, "(%ld)", static_cast<long>(static_cast<int32_t>(c->fixed(4)))); break;
      case 0x0e: case 0x0f: fprintf(out, "(0x%08llX)", static_cast<unsigned long long>(c->fixed(8))); break;
      case 0x10: case 0x23: case 0x90: case 0x93: fprintf(out, "(%llu)", static_cast<unsigned long long>(c->uleb())); break;
      case 0x11: case 0x91: fprintf(out, "(%lld)", static_cast<long long>(c->sleb())); break;
      case 0x92: {
        // Read in a statement of its own, because the order in which a call's arguments are
        // evaluated is open and the register stands before the offset.
        unsigned long long r = c->uleb();
        fprintf(out, "(%llu, %lld)", r, static_cast<long long>(c->sleb()));
        break;
      }
      default:
        if (op >= 0x70 && op <= 0x8f) fprintf(out, "(%lld)", static_cast<long long>(c->sleb()));
        break;
    }
    fputc('\n', out);
    if (c->bad) return false;
  }
  return true;
}

struct cie_info {
  // The factors by which list_cfa multiplies code steps and register offsets. data_align is
  // signed, since registers are often saved below the frame address.
  uint64_t code_align = 1;
  int64_t data_align = 1;
};

// The instructions of a CIE or FDE; loc is the running location.
bool list_cfa(FILE* out, cursor* c, const cie_info& cie, uint64_t loc, uint32_t address_size) {
  while (c->has(1)) {
    uint64_t op = c->fixed(1);
    // The top two bits select one of three short opcodes, whose operand is in the low six. When
    // they are zero, the whole byte is the opcode.
    uint64_t primary = op & 0xc0, low = op & 0x3f;
    fputs("        ", out);
    if (primary == 0x40) {
      // With code_align 1, the opcode 0x44 moves loc forward by 4; it has no operand bytes that
      // could run past the end.
      loc += low * cie.code_align;
      fprintf(out, "%s(%llu, loc -> 0x%08llX)\n", name_of(call_frame_ops, 0x40, true).c_str(),
              static_cast<unsigned long long>(low * cie.code_align), static_cast<unsigned long long>(loc));
      continue;
    }
    if (primary == 0x80) {
      // The stored offset is in units of data_align: opcode 0x88 with operand 1 and data_align -4
      // prints register 8 at -4.
      int64_t off = static_cast<int64_t>(c->uleb()) * cie.data_align;
      fprintf(out, "%s(r%llu, %lld)\n", name_of(call_frame_ops, 0x80, true).c_str(), static_cast<unsigned long long>(low),
              static_cast<long long>(off));
      if (c->bad) return false;
      continue;
    }
    if (primary == 0xc0) {
      fprintf(out, "%s(r%llu)\n", name_of(call_frame_ops, 0xc0, true).c_str(), static_cast<unsigned long long>(low));
      continue;
    }
    // The operands of a higher opcode aren't known here, so the instruction after it can't be
    // found.
    if (op > 14) {
      fputc('\n', out);
      msg_report(MSG_DWARF_CFA_OP, static_cast<unsigned long>(op));
      return false;
    }
    fputs(name_of(call_frame_ops, op, true).c_str(), out);
    switch (op) {
      case 0x01: loc = c->fixed(static_cast<int>(address_size)); fprintf(out, "(0x%08llX", static_cast<unsigned long long>(loc)); break;
      case 0x02: case 0x03: case 0x04: {
        // The opcode sets the operand's width to one, two or four bytes, and the number counts
        // units of code_align.
        uint64_t delta = c->fixed(op == 0x02 ? 1 : op == 0x03 ? 2 : 4) * cie.code_align;
        loc += delta;
        fprintf(out, "(%llu, loc -> 0x%08llX", static_cast<unsigned long long>(delta), static_cast<unsigned long long>(loc));
        break;
      }
      case 0x05: {
        unsigned long long r = c->uleb();
        // Multiplied by data_align as in the short form, whereas the offsets of def_cfa and
        // def_cfa_offset below are printed as stored.
        fprintf(out, "(r%llu, %lld", r, static_cast<long long>(static_cast<int64_t>(c->uleb()) * cie.data_align));
        break;
      }
      case 0x06: case 0x07: case 0x08: case 0x0d: fprintf(out, "(r%llu", static_cast<unsigned long long>(c->uleb())); break;
      case 0x09: {
        unsigned long long r = c->uleb();
        fprintf(out, "(r%llu, r%llu", r, static_cast<unsigned long long>(c->uleb()));
        break;
      }
      case 0x0c: {
        unsigned long long r = c->uleb();
        fprintf(out, "(r%llu, %lld", r, static_cast<long long>(c->uleb()));
        break;
      }
      case 0x0e: fprintf(out, "(%lld", static_cast<long long>(c->uleb())); break;
      // Opcodes without operands open the bracket as well, because the closing one is printed
      // after the switch in every case: "DW_CFA_nop()".
      default: fputc('(', out); break;
    }
    fputs(")\n", out);
    if (c->bad) return false;
  }
  return true;
}

void list_frames(dumper* d, const section_slot& s) {
  FILE* out = d->out;
  const uint32_t address_size = 4;
  // Keyed by the section offset of a CIE's length field, which is what the CIE pointer of an FDE
  // holds. An FDE can be decoded only if its CIE stands earlier in the section.
  std::map<size_t, cie_info> cies;
  cursor c{s.bytes, s.bytes + s.size};
  while (c.has(4)) {
    size_t at = static_cast<size_t>(c.p - s.bytes);
    uint64_t length = c.fixed(4);
    if (!c.has(length)) {
      msg_report(MSG_DWARF_ENTRY_SIZE, static_cast<unsigned long>(length));
      return;
    }
    cursor e{c.p, c.p + length};
    c.p += length;
    uint64_t id = e.fixed(4);
    // The first four bytes of an entry are all ones in a CIE; in an FDE they are the offset of its
    // CIE.
    if (id == 0xFFFFFFFF) {
      fprintf(out, "\nCommon Information Entry @ 0x%08lX\n", static_cast<unsigned long>(at));
      uint64_t version = e.fixed(1);
      fprintf(out, "size=%lu ver=%u\nAugmentation: ", static_cast<unsigned long>(length), static_cast<unsigned>(version));
      // The id, the version and an empty augmentation string already take 4 + 1 + 1 = 6 bytes.
      if (length <= 6) {
        msg_report(MSG_DWARF_CIE_LENGTH, static_cast<unsigned long>(length));
        return;
      }
      const char* augmentation = e.string();
      // An augmentation can change the layout of what follows, so the rest of the entry is
      // skipped. It isn't entered in cies either, and an FDE that points to it ends the listing at
      // the lookup below.
      if (*augmentation) {
        fprintf(out, "\"%s\" (unknown)\n", augmentation);
        continue;
      }
      fputs("None\n", out);
      cie_info cie;
      cie.code_align = e.uleb();
      cie.data_align = e.sleb();
      uint64_t return_column = e.fixed(1);
      fprintf(out, "code align=%llu, data align=%lld, return col=%d\n", static_cast<unsigned long long>(cie.code_align),
              static_cast<long long>(cie.data_align), static_cast<int>(return_column));
      // The test of e.bad covers the augmentation string, both factors and the return column
      // together. A CIE has no address range, so its instructions start from location 0.
      if (e.bad || !list_cfa(out, &e, cie, 0, address_size)) {
        msg_report(MSG_DWARF_CIE_PAST);
        return;
      }
      cies[at] = cie;
      continue;
    }
    fprintf(out, "\nFrame Description Entry @ 0x%08lX\n", static_cast<unsigned long>(at));
    fprintf(out, "size=%lu CIE_pointer=0x%08lX", static_cast<unsigned long>(length), static_cast<unsigned long>(id));
    if (length <= 8) {
      msg_report(MSG_DWARF_FDE_LENGTH, static_cast<unsigned long>(length));
      return;
    }
    if (id + 4 > s.size) {
      fputc('\n', out);
      msg_report(MSG_DWARF_CIE_OFFSET, static_cast<unsigned long>(id));
      return;
    }
    auto cie = cies.find(static_cast<size_t>(id));
    if (cie == cies.end()) {
      fputc('\n', out);
      msg_report(MSG_DWARF_CIE_ID, 0xFFFFFFFFul);
      return;
    }
    // range is a byte count, so the end printed below is start + range, the first address after
    // the function's code.
    uint64_t start = e.fixed(static_cast<int>(address_size)), range = e.fixed(static_cast<int>(address_size));
    fprintf(out, " location range=0x%08llX..0x%08llX\n", static_cast<unsigned long long>(start),
            static_cast<unsigned long long>(start + range));
    if (e.bad || !list_cfa(out, &e, cie->second, start, address_size)) {
      msg_report(MSG_DWARF_FDE_PAST);
      return;
    }
  }
}

void list_macros(dumper* d, const section_slot& s) {
  cursor c{s.bytes, s.bytes + s.size};
  // Delays a set's heading until another byte is there, so the zero that ends the last set doesn't
  // bring up an empty one.
  bool set_open = false;
  for (int set = 0; c.has(1);) {
    if (!set_open) {
      fprintf(d->out, "\nSet %d @ 0x%08lX\n", ++set, static_cast<unsigned long>(c.p - s.bytes));
      set_open = true;
    }
    uint64_t type = c.fixed(1);
    if (type == 0) {
      set_open = false;
      continue;
    }
    fprintf(d->out, "  %s", name_of(macinfo_types, type, true).c_str());
    if (type == 1 || type == 2 || type == 255) {
      // Read before the printing call, since the order of evaluation among its arguments is open
      // and the number comes first in the section.
      long long line = static_cast<long long>(c.uleb());
      fprintf(d->out, "(%lld, \"%s\")", line, c.string());
    } else if (type == 3) {
      long long line = static_cast<long long>(c.uleb());
      fprintf(d->out, "(%lld, %lld)", line, static_cast<long long>(c.uleb()));
    }
    fputc('\n', d->out);
    if (c.bad) return;
  }
}

void list_locations(dumper* d, const section_slot& s) {
  const uint32_t address_size = 4;
  cursor c{s.bytes, s.bytes + s.size};
  for (int set = 1; c.has(1); set++) {
    fprintf(d->out, "\nSet %d @ 0x%08lX\n", set, static_cast<unsigned long>(c.p - s.bytes));
    for (;;) {
      uint64_t low = c.fixed(4), high = c.fixed(4);
      // Two zeros end the set. If the section stops without them, the cursor is bad and the test
      // after this loop ends the listing.
      if (c.bad || (low == 0 && high == 0)) break;
      uint64_t size = c.fixed(2);
      fprintf(d->out, "range=0x%08lX..0x%08lX size=%u\n", static_cast<unsigned long>(low), static_cast<unsigned long>(high),
              static_cast<unsigned>(size));
      // Must come before the expression's cursor is made, whose end would otherwise lie outside
      // the section.
      if (!c.has(size)) {
        msg_report(MSG_DWARF_LOC_PAST);
        return;
      }
      cursor e{c.p, c.p + size};
      c.p += size;
      if (!list_expression(d->out, &e, address_size)) {
        msg_report(MSG_DWARF_LOC_PAST);
        return;
      }
    }
    if (c.bad) return;
  }
}

void list_slot(dumper* d, int k) {
  section_slot& s = d->slots[k];
  fputc('\n', d->out);
  // A section that the file names but whose bytes don't fit in the file is reported here like an
  // absent one.
  if (!s.found || !s.bytes) {
    fprintf(d->out, "No %s (from %s)\n", s.description, s.name);
    return;
  }
  std::string heading = s.description;
  heading[0] = static_cast<char>(toupper(static_cast<unsigned char>(heading[0])));
  fprintf(d->out, "%s (%s):\n", heading.c_str(), s.name);
  switch (k) {
    case S_STR: list_strings(d, s); break;
    case S_ABBREV: list_abbrevs(d, s); break;
    case S_INFO: list_info(d, s); break;
    case S_LINE: list_lines(d, s); break;
    case S_PUBNAMES: list_pubnames(d, s); break;
    case S_ARANGES: list_aranges(d, s); break;
    case S_FRAME: list_frames(d, s); break;
    case S_MACINFO: list_macros(d, s); break;
    case S_LOC: list_locations(d, s); break;
    default: break;
  }
}

}  // namespace

void dwarf_dump(const elf_dump_state* e, FILE* out) {
  dumper d;
  d.out = out;
  for (uint32_t i = 0; i < e->shnum; i++) {
    const uint8_t* sh = e->sections + static_cast<size_t>(i) * e->shentsize;
    // In the 32-bit section header the first word is the offset of the name, and the words at 16
    // and 20 are the file offset and size.
    const char* name = elf_section_name(e, get_u32(sh));
    if (strcmp(name, "(unknown)") == 0) {
      msg_report(MSG_ELF_SECTION_HEADER);
      continue;
    }
    for (section_slot& s : d.slots) {
      if (strcmp(s.name, name) != 0) continue;
      uint32_t offset = get_u32(sh + 16), size = get_u32(sh + 20);
      s.found = true;
      // Added in 64 bits, because a 32-bit sum could wrap and pass: 0xFFFFFFF0 + 0x20 would become
      // 0x10. When the test fails, the slot stays marked as found but gets no bytes from this
      // section.
      if (static_cast<uint64_t>(offset) + size > e->size) {
        msg_report(MSG_DWARF_SHORT_READ, s.name, s.description);
        continue;
      }
      s.bytes = e->data + offset;
      s.size = size;
    }
  }
  if (!d.slots[S_INFO].found) {
    fputs("\n\nNo DWARF found", out);
    return;
  }
  fputs("\n\nDWARF:", out);
  // Without abbreviations no DIE can be decoded, so the dump ends here before any section is
  // listed.
  if (!d.slots[S_ABBREV].found) {
    msg_report(MSG_DWARF_NO_ABBREV);
    return;
  }
  // Listed on request only, but strp values in the DIE trees find their text through this slot
  // either way.
  if (run.verbose >= 1) list_slot(&d, S_STR);
  list_slot(&d, S_ABBREV);
  // Must come before the line listing, because walking the DIEs is what fills statement_lists.
  list_slot(&d, S_INFO);
  if (!d.statement_lists.empty()) list_slot(&d, S_LINE);
  else fputs("\nNo references to line number information", out);
  for (int k = S_FRAME; k <= S_RANGES; k++) list_slot(&d, k);
}
