// Object records: the unit of object files and object libraries.
//
// A record is a 16-bit little-endian body length n, a type byte 1..23 and n
// body bytes. Multi-byte values inside bodies follow the byte orders that the
// module's IDENT record declares (order4 for 4- and 3-byte values, order2 for
// 2-byte values); names are NUL-terminated. A module is the run of records
// from its IDENT up to and including its END.
//
// Reading: load the whole file (os_read_file), run an obj_reader over the
// bytes, and decode each body with the bounds-checked decoders below. Every
// decoder returns false (or sets the cursor's `bad`) when a field, a name or an
// entry would run past the body; nothing is ever read outside it.
//
// Writing: an obj_writer appends records in the byte orders it was given,
// either to a FILE or to a growing byte buffer. Records of the types that
// come in entries (PSECT, RELOC, SYM, XSYM, SEGMENT, SIGNAT, FNINFO) go
// through one buffered open record that is flushed when another type comes or
// when it would pass the body limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Record types.
namespace rec {
enum type : uint8_t {
  TEXT = 1, PSECT = 2, RELOC = 3, SYM = 4, START = 5, END = 6, IDENT = 7, XPSECT = 8,
  SEGMENT = 9, XSYM = 10, SIGNAT = 11, FNINFO = 12, FNCONF = 13, SEGSTART = 14,
  PSECTLIM = 15, LISTRELOC = 16, CONDEXPR = 17, LISTFIELD = 18, CONDITION = 19,
  SPACEUSED = 20, SPACELIMIT = 21, ALIGNGROUP = 22, PSECTBOUND = 23,
};
}  // namespace rec
constexpr int OBJ_TYPE_MAX = 23;
// Longest body the linker reads and any of our programs writes.
constexpr uint16_t OBJ_BODY_MAX = 509;
// Longest body the hex converter and the symbol stripper read.
constexpr uint16_t OBJ_BODY_MAX_TOOLS = 512;
constexpr int OBJ_HEADER_SIZE = 3;
// Offset of the psect name in a PSECTBOUND body: the fixed fields before it.
constexpr uint8_t OBJ_PSECTBOUND_NAME_OFFSET = 11;

// "TEXT", "PSECT", ... for types 1..23; "?" for any other.
const char* obj_type_name(int type);

// Symbol flags: the low four bits are the kind.
enum : uint16_t {
  SYM_KIND_MASK = 0x0F,
  SYM_GLOBAL = 0x10,
  SYM_LABEL = 0, SYM_STACK_LOCAL = 1, SYM_COMMON = 2, SYM_REGISTER = 3, SYM_LINE = 4,
  SYM_FILE = 5, SYM_EXTERN = 6, SYM_DEFINED_GLOBAL = 7, SYM_INDIRECT = 8, SYM_KIND_LAST = 8,
};
// Psect flags.
enum : uint16_t {
  PSECT_GLOBAL = 0x10, PSECT_ABS = 0x40, PSECT_ABS_ADDRESSES = 0x80, PSECT_ALIGN_64K = 0x100,
  PSECT_BIT = 0x400,
};

// ---- byte orders -----------------------------------------------------------

// The byte orders an IDENT declares: order4[k] is the position within a
// 4-byte field of the byte of significance k; order2 likewise for 2 bytes.
struct obj_order {
  uint8_t order4[4] = {0, 1, 2, 3};
  uint8_t order2[2] = {0, 1};
};
constexpr obj_order OBJ_LITTLE_ENDIAN = {{0, 1, 2, 3}, {0, 1}};
constexpr obj_order OBJ_BIG_ENDIAN = {{3, 2, 1, 0}, {1, 0}};
// True when the orders are usable: order4 and order2 are permutations and the
// three entries a 24-bit value uses name positions 0..2.
bool obj_order_valid(const obj_order* o);
// Value access in the declared orders, on a pointer to a field of 4, 3 or 2
// bytes. The caller has checked that the field lies inside its buffer.
uint32_t get_u32(const obj_order* o, const uint8_t* p);
void put_u32(const obj_order* o, uint8_t* p, uint32_t v);
uint32_t get_u24(const obj_order* o, const uint8_t* p);
void put_u24(const obj_order* o, uint8_t* p, uint32_t v);
uint16_t get_u16(const obj_order* o, const uint8_t* p);
void put_u16(const obj_order* o, uint8_t* p, uint16_t v);

// Object code version major.minor as one comparable number.
constexpr uint16_t obj_version(uint8_t major, uint8_t minor) { return static_cast<uint16_t>(major << 8 | minor); }

// ---- reading ---------------------------------------------------------------

// What reading one record found.
enum obj_status : uint8_t {
  OBJ_OK = 0,           // a whole record
  OBJ_NO_MORE,          // the module ended: its END was read, or reading failed before
  OBJ_NO_END,           // no byte left where a header would start, and no END read
  OBJ_SHORT_HEADER,     // one or two bytes left: no whole header
  OBJ_BAD_TYPE,         // type 0 or above 23
  OBJ_TOO_LONG,         // body length above the reader's limit
  OBJ_SHORT_BODY,       // fewer body bytes left than the header says
};

// One record as read: its body points into the reader's bytes.
struct obj_record {
  uint8_t type = 0;              // 1..23
  uint16_t length = 0;           // body length n
  const uint8_t* body = nullptr; // n bytes
  size_t offset = 0;             // offset of the header in the bytes read
  uint32_t number = 0;           // 1 for the first record of the reader
  obj_order order;               // the module's byte orders
  uint16_t version = 0;          // the module's object code version (obj_version)
};

// Reads records from a run of bytes (a whole object file, or one library
// member). The first good IDENT fixes the orders and the version that later
// records carry.
struct obj_reader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;                      // offset of the next header
  uint16_t body_max = OBJ_BODY_MAX;    // longest body accepted
  uint32_t count = 0;                  // records read
  obj_order order;                     // from the module's IDENT
  uint16_t version = 0;
  bool has_ident = false;              // an IDENT has set order and version
  bool ended = false;                  // the module's END was read
  bool failed = false;                 // reading stopped on a damaged or missing record
  uint8_t bad_type = 0;                // the type byte of an OBJ_BAD_TYPE header
  uint16_t bad_length = 0;             // the length of an OBJ_TOO_LONG or OBJ_SHORT_BODY header
};
void obj_reader_init(obj_reader* r, const uint8_t* data, size_t size, uint16_t body_max = OBJ_BODY_MAX);
// Reads the next record into *out. Reading of the module stops for good
// after END and after the first failure: later calls give OBJ_NO_MORE, so a
// damaged module is reported once (the position stays at the failure).
obj_status obj_read(obj_reader* r, obj_record* out);

// ---- body decoders ---------------------------------------------------------

// A bounds-checked cursor over one body. Every read past the end, and every
// name without its NUL inside the body, sets `bad` and yields 0 or "".
struct obj_cursor {
  const uint8_t* p = nullptr;     // next byte
  const uint8_t* end = nullptr;   // one past the body
  obj_order order;                // byte orders of the module
  bool bad = false;
};
obj_cursor obj_body(const obj_record* r);
inline size_t obj_left(const obj_cursor* c) { return static_cast<size_t>(c->end - c->p); }
inline bool obj_more(const obj_cursor* c) { return !c->bad && c->p < c->end; }
uint8_t cur_u8(obj_cursor* c);
uint16_t cur_u16(obj_cursor* c);
uint32_t cur_u24(obj_cursor* c);
uint32_t cur_u32(obj_cursor* c);
const char* cur_name(obj_cursor* c);
void cur_skip(obj_cursor* c, size_t n);

// IDENT: orders, machine name, optional version (absent: 0.0).
struct obj_ident {
  obj_order order;
  const char* machine = "";
  bool has_version = false;
  uint8_t major = 0, minor = 0;
};
bool obj_decode_ident(const obj_record* r, obj_ident* out);   // false also for unusable orders

// TEXT: address, psect, data bytes.
struct obj_text {
  uint32_t address = 0;
  const char* psect = "";
  const uint8_t* data = nullptr;
  uint16_t n_data = 0;
};
bool obj_decode_text(const obj_record* r, obj_text* out);

// PSECT: one entry per record as written by us; readers take every entry.
struct obj_psect {
  uint16_t flags = 0;
  const char* name = "";
};
bool obj_next_psect(obj_cursor* c, obj_psect* out);

// An expression of the linker's stack operators, ending in operator 0 or 18.
// Unknown operator codes are taken as single bytes; the first is kept.
struct obj_expr {
  const uint8_t* code = nullptr;   // first byte
  uint16_t length = 0;             // bytes, the ending operator included
  int unknown_op = -1;             // first unknown operator code, -1 when none
};
bool cur_expr(obj_cursor* c, obj_expr* out);
// Expression operators: a byte code evaluated on a stack (the linker's
// evaluator, relocate.cpp). Operators with operands: a 4-byte constant, or a
// NUL-terminated name of a psect, a symbol or a range-check text.
enum : uint8_t {
  EXPR_END = 0, EXPR_LOW = 1, EXPR_HIGH = 2, EXPR_CONST = 3, EXPR_ADD = 4, EXPR_SUB = 5, EXPR_MUL = 6,
  EXPR_DIV = 7, EXPR_SHL = 8, EXPR_SHR = 9, EXPR_AND = 10, EXPR_OR = 11, EXPR_XOR = 12, EXPR_NOT = 13,
  EXPR_NEG = 14, EXPR_BIT_CLEAR = 15, EXPR_PSECT = 16, EXPR_MOD = 17, EXPR_RANGE = 18, EXPR_TEXT = 19,
  EXPR_KNOWN = 20, EXPR_ROTATE = 21, EXPR_ASR = 22, EXPR_ABS = 23, EXPR_ACCESS = 24, EXPR_SYMBOL = 32,
  EXPR_PSECT_PCREL = 80, EXPR_SYMBOL_PCREL = 96, EXPR_PSECT_SEL = 144, EXPR_SYMBOL_SEL = 160,
};
// EXPR_ACCESS: T is a file address that an instruction reaches through the
// access bank (its a bit clear), B the access split (access RAM lies below
// it, the access special function registers from 0xF00 + B to 0xFFF); the
// two become T. An address outside both is an error that names the operand
// by the text of the EXPR_TEXT before it.
// Relocation kinds: the high nibble of a RELOC entry's type.
enum : uint8_t {
  RELOC_PSECT = 0x10, RELOC_SYMBOL = 0x20, RELOC_EXPR = 0x30, RELOC_PSECT_PCREL = 0x50,
  RELOC_SYMBOL_PCREL = 0x60, RELOC_EXPR_PCREL = 0x70, RELOC_PSECT_BITS = 0xD0, RELOC_EXPR_BITS = 0xF0,
};

// RELOC entry: a simple type names a psect or symbol, a complex one (high
// nibble 3 or 7, or 0xF0 and above) carries an expression.
struct obj_reloc {
  uint16_t offset = 0;
  uint8_t type = 0;
  const char* name = "";     // simple types
  obj_expr expr;             // complex types
};
bool obj_reloc_is_complex(uint8_t type);
bool obj_next_reloc(obj_cursor* c, obj_reloc* out);

// SYM and XSYM entry (the selector only in XSYM).
struct obj_sym {
  uint32_t value = 0;
  uint16_t flags = 0;
  uint16_t selector = 0;
  const char* psect = "";
  const char* name = "";
};
bool obj_next_sym(obj_cursor* c, obj_sym* out, bool xsym);

// START and SEGSTART: an address and a psect name (empty for none).
struct obj_start {
  uint32_t address = 0;
  const char* psect = "";
};
bool obj_decode_start(const obj_record* r, obj_start* out);
bool obj_decode_end(const obj_record* r, uint16_t* out);

// XPSECT: which fields are read depends on the module's version.
struct obj_xpsect {
  uint32_t max_size = 0;
  uint16_t alignment = 0;
  uint16_t selector = 0;     // from 1.0
  uint8_t space = 0;         // from 3.3
  uint8_t delta = 1;         // from 3.4 (0 read as 1)
  uint8_t psect_type = 0;    // from 1.1
  uint8_t spare = 0;         // byte 10, not interpreted
  const char* name = "";
  const char* class_name = nullptr;   // optional
  const char* with = nullptr;         // optional, from 3.5
};
constexpr uint16_t OBJ_XPSECT_NAME_OFFSET = 12;
bool obj_decode_xpsect(const obj_record* r, obj_xpsect* out);

// SEGMENT entry.
struct obj_segment {
  uint32_t length = 0;
  uint32_t load = 0;
  uint16_t selector = 0;
  uint16_t zero = 0;
  uint32_t link = 0;
  const char* name = "";
};
bool obj_next_segment(obj_cursor* c, obj_segment* out);

// SIGNAT entry.
struct obj_signat {
  uint16_t signature = 0;
  const char* name = "";
};
bool obj_next_signat(obj_cursor* c, obj_signat* out);

// FNINFO entry kinds and their fields.
enum : uint8_t {
  FN_CALL = 1, FN_CALL2 = 2, FN_INDIR = 3, FN_ADDR = 4, FN_SIZE = 5, FN_ROOT = 6, FN_INDIR2 = 7,
  FN_WORDS = 8, FN_BREAK = 9, FN_KIND_LAST = 9,
};
struct obj_fninfo {
  uint8_t kind = 0;
  const char* name1 = "";      // kinds 1-7, 9
  const char* name2 = "";      // kinds 1, 2, 9
  uint32_t value1 = 0;         // kinds 3, 7 (16-bit), 5, 8 (16-bit at entry offset 0)
  uint32_t value2 = 0;         // kinds 5, 8 (16-bit at entry offset 2)
};
// False at the end, for a malformed entry (cursor bad), or for an unknown
// kind (out->kind holds it, outside 1..9, and the cursor is bad).
bool obj_next_fninfo(obj_cursor* c, obj_fninfo* out);

// FNCONF: the psect of the argument and auto areas, the auto-area and the
// argument-area symbol prefixes, then (objects above version 3.3, when two
// more bytes follow) the hardware call-depth limit.
struct obj_fnconf {
  const char* psect = "";
  const char* auto_prefix = "";
  const char* arg_prefix = "";
  bool has_limit = false;
  uint16_t limit = 0;          // 0 = none
};
bool obj_decode_fnconf(const obj_record* r, obj_fnconf* out);

// Two names: LISTRELOC.
struct obj_names2 {
  const char* first = "";
  const char* second = "";
};
bool obj_decode_names2(const obj_record* r, obj_names2* out);

// PSECTLIM: limit, psect name at offset 16.
struct obj_psectlim {
  uint32_t limit = 0;
  const char* name = "";
};
constexpr uint16_t OBJ_PSECTLIM_NAME_OFFSET = 16;
bool obj_decode_psectlim(const obj_record* r, obj_psectlim* out);

// LISTFIELD: field contents, offset, relocation type, digits, expression.
struct obj_listfield {
  uint8_t contents[4] = {0, 0, 0, 0};
  uint8_t offset = 0;
  uint8_t type = 0;
  uint8_t digits = 0;
  obj_expr expr;
};
bool obj_decode_listfield(const obj_record* r, obj_listfield* out);
// CONDITION: one expression.
bool obj_decode_condition(const obj_record* r, obj_expr* out);

// SPACEUSED entry and SPACELIMIT.
struct obj_space {
  uint8_t space = 0;
  uint32_t start = 0;     // SPACEUSED start; SPACELIMIT limit
  uint32_t length = 0;    // SPACEUSED only
};
bool obj_next_spaceused(obj_cursor* c, obj_space* out);
bool obj_decode_spacelimit(const obj_record* r, obj_space* out);

// ALIGNGROUP: the group number; the function names follow (cur_name until
// the cursor is at the end).
bool obj_decode_aligngroup(const obj_record* r, uint16_t* group, obj_cursor* names);

// PSECTBOUND: high is one past the last address.
struct obj_psectbound {
  uint8_t name_offset = OBJ_PSECTBOUND_NAME_OFFSET;
  uint16_t flags = 0;
  uint32_t low = 0;
  uint32_t high = 0;
  const char* psect = "";
  const char* class_name = "";
};
bool obj_decode_psectbound(const obj_record* r, obj_psectbound* out);

// Walks every entry of a record of any type through the decoders above;
// false when the body is malformed. (The checks the tools and fuzzers share.)
bool obj_check_body(const obj_record* r);

// ---- messages --------------------------------------------------------------

// Reports a reading status as the linker and the driver do: 505 for a
// missing END (no header or part of one left), 380 (fatal) for a bad type, 506 for a body
// over the limit, 1044 for a short body. Nothing for OBJ_OK, nor for
// OBJ_NO_MORE after END or after a failure already returned.
void obj_report_status(const obj_reader* r, obj_status s);
// Reports a body that its decoder rejected: 382 with type and length.
void obj_report_malformed(const obj_record* r);

// ---- writing ---------------------------------------------------------------

// A growing run of bytes.
struct obj_bytes {
  uint8_t* data = nullptr;
  size_t n = 0;
  size_t cap = 0;
};
void obj_bytes_add(obj_bytes* b, const void* data, size_t n);
void obj_bytes_free(obj_bytes* b);

// A body being built in the writer's orders. Overflow past the limit sets
// `overflow` and drops the bytes that do not fit.
struct obj_body_buf {
  uint8_t bytes[OBJ_BODY_MAX_TOOLS] = {};
  uint16_t n = 0;
  uint16_t limit = OBJ_BODY_MAX;
  bool overflow = false;
  obj_order order;
};
void body_u8(obj_body_buf* b, uint8_t v);
void body_u16(obj_body_buf* b, uint16_t v);
void body_u24(obj_body_buf* b, uint32_t v);
void body_u32(obj_body_buf* b, uint32_t v);
void body_name(obj_body_buf* b, const char* name);         // with its NUL
void body_bytes(obj_body_buf* b, const void* data, size_t n);

// Appends records to `out` when set, else to `bytes`.
struct obj_writer {
  obj_order order;                 // orders of every value written
  FILE* out = nullptr;
  obj_bytes bytes;
  uint16_t body_max = OBJ_BODY_MAX;
  bool failed = false;             // a write to out fell short
  bool overflow = false;           // an entry or record did not fit in a body
  uint32_t count = 0;              // records written
  obj_body_buf open;               // the buffered open record
  uint8_t open_type = 0;           // its type, 0 when none is open
};
void obj_writer_init(obj_writer* w, const obj_order* order, FILE* out = nullptr);
void obj_body_init(obj_body_buf* b, const obj_writer* w);
// Writes one whole record (flushing the open record first).
void obj_write_record(obj_writer* w, uint8_t type, const uint8_t* body, uint16_t n);
void obj_write_body(obj_writer* w, uint8_t type, const obj_body_buf* b);
// Appends one entry to the open record of `type`, flushing first when the
// open record has another type or the entry would pass the body limit.
void obj_append_entry(obj_writer* w, uint8_t type, const obj_body_buf* entry);
void obj_flush(obj_writer* w);
// Flushes and frees the buffer; the bytes written so far stay in w->bytes
// until obj_bytes_free.
void obj_writer_finish(obj_writer* w);

// One function per record type.
void obj_write_ident(obj_writer* w, const char* machine, bool has_version, uint8_t major, uint8_t minor);
void obj_write_text(obj_writer* w, uint32_t address, const char* psect, const uint8_t* data, size_t n);
void obj_add_psect(obj_writer* w, uint16_t flags, const char* name);
void obj_add_reloc(obj_writer* w, uint16_t offset, uint8_t type, const char* name);
void obj_add_reloc_expr(obj_writer* w, uint16_t offset, uint8_t type, const uint8_t* code, size_t n);
void obj_add_sym(obj_writer* w, uint32_t value, uint16_t flags, const char* psect, const char* name);
void obj_add_xsym(obj_writer* w, uint32_t value, uint16_t flags, uint16_t selector, const char* psect,
                  const char* name);
void obj_write_start(obj_writer* w, uint32_t address, const char* psect);
void obj_write_end(obj_writer* w);
void obj_write_xpsect(obj_writer* w, const obj_xpsect* x);
void obj_add_segment(obj_writer* w, const obj_segment* s);
void obj_add_signat(obj_writer* w, uint16_t signature, const char* name);
void obj_add_fninfo(obj_writer* w, const obj_fninfo* f);
// The limit is written when has_limit is set (objects above version 3.3).
void obj_write_fnconf(obj_writer* w, const obj_fnconf* f);
void obj_write_segstart(obj_writer* w, uint32_t address, const char* psect);
void obj_write_psectlim(obj_writer* w, uint32_t limit, const char* name);
void obj_write_listreloc(obj_writer* w, const char* records_file, const char* listing_file);
void obj_write_condexpr(obj_writer* w, const char* text, size_t n);
void obj_write_listfield(obj_writer* w, const obj_listfield* f);
void obj_write_condition(obj_writer* w, const uint8_t* code, size_t n);
void obj_write_spaceused(obj_writer* w, const obj_space* entries, size_t n);
void obj_write_spacelimit(obj_writer* w, uint8_t space, uint32_t limit);
void obj_write_aligngroup(obj_writer* w, uint16_t group, const char* const* names, size_t n);
void obj_write_psectbound(obj_writer* w, uint16_t flags, uint32_t low, uint32_t high, const char* psect,
                          const char* class_name);
