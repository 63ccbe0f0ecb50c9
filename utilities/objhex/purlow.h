// purlow: turns an absolute object file into a programming or executable
// file: Intel HEX by default, Motorola S-records, Tektronix and extended
// Tektronix, binary images with or without a header, and the executable and
// debug layouts. The object is loaded into a paged byte image first; the
// writer of the chosen layout then reads the image in address order.
//
// The records below are the whole state of a run; each concern lives in the
// file named for it (options.cpp, image.cpp, object_reader.cpp,
// checksum_list.cpp, layout_table.cpp and one write_*.cpp per family).
#pragma once
#include <cstdint>
#include <cstdio>

#include "objrec.h"

// ---- the image -------------------------------------------------------------

constexpr uint32_t PAGE_SIZE = 1024;     // bytes of target memory per page
constexpr uint32_t MAX_PAGES = 4000;     // pages an image may hold

// One page: its bytes and which of them an object record or a checksum wrote.
struct page {
  uint32_t number = 0;               // address >> 10
  uint32_t low = 0;                  // lowest written address (page end while none)
  uint32_t high = 0;                 // one past the highest written address (page start while none)
  uint8_t data[PAGE_SIZE] = {};      // the bytes, the fill pattern where unwritten
  uint8_t written[PAGE_SIZE] = {};   // 1 where written
};

// The image: pages in creation order, found by number through a two-level
// index (bits 10-19 of the page number select a table, bits 0-9 the entry).
struct image {
  page* pages[MAX_PAGES] = {};       // every page, sorted by number once loading is done
  uint32_t n_pages = 0;
  uint16_t* index[4096] = {};        // page number -> 1 + place in pages, 0 for none
  uint64_t top = 0;                  // highest written address + 1
};

// ---- settings --------------------------------------------------------------

// Output layouts, in the order the options are tested.
enum layout : uint8_t {
  LAYOUT_INTEL, LAYOUT_MOTOROLA, LAYOUT_TEKTRONIX, LAYOUT_TEK_EXTENDED, LAYOUT_UBROF, LAYOUT_BINARY,
  LAYOUT_HL_HEADER, LAYOUT_601A, LAYOUT_HEADER32, LAYOUT_MZ, LAYOUT_GROUP, LAYOUT_COFF, LAYOUT_SEGMENTED,
  LAYOUT_X_SEGMENTED, LAYOUT_DEBUG,
};

struct settings {
  // layout flags, as the options set them
  bool binary = false;          // -B
  bool motorola = false;        // -M
  bool motorola_symbols = false;// -MA
  bool tektronix = false;       // -T
  bool tek_extended = false;    // -TE
  bool ubrof = false;           // -UB
  bool coff = false;            // -U
  bool segmented = false;       // -A
  bool group = false;           // -8
  bool mz = false;              // -E<addr>
  bool header32 = false;        // -N
  bool header601a = false;      // -P
  bool hl_header = false;       // -H
  bool debug = false;           // -D
  const char* x_machine = nullptr;  // -x<name>
  bool linear = false;          // -I: type 04 address records
  bool reverse = false;         // -V: numbers in the reverse of the object's order
  bool has_fill = false;        // -F
  uint32_t fill = 0;            // fill value (0 without -F)
  bool has_fill_end = false;
  uint32_t fill_end = 0;        // binary output is padded up to here
  bool has_base = false;
  uint32_t base = 0;            // load base of -A, -E, -N, -P
  bool has_binary_base = false;
  uint32_t binary_base = 0;     // -B<addr>: address of the file's first byte
  int max_record = 0;           // -<n>; 0: the layout's own
  int rounding = 1;             // -<n>,<m>
  bool has_checksums = false;   // -C
  const char* checksum_file = nullptr;   // -C<file>; standard input when null
  const char* symbol_file = nullptr;     // -S<file>
  bool relocate = false;        // -R or -L
  bool long_relocs = false;     // -L (or -P with -R)
  const char* reloc_symbol = "__Lbss";   // -R<sym> / -L<sym>
  bool keep_segments = false;   // -g, -A, -x
  uint32_t coff_magic = 0x150;  // -U<n>, -Ut
  bool coff_t = false;          // -Ut
  const char* object = "l.obj"; // first operand
  const char* output = nullptr; // second operand; "l.hex" ("l.com" with -B)
};

// Well-known symbols whose values the executable headers use.
enum : int {
  WK_HTEXT, WK_HDATA, WK_HBSS, WK_LDATA, WK_HSTACK, WK_BSTACK, WK_BDATA, WK_H_TEXT, WK_BBSS, WK_LTEXT,
  WK_LBSS, WK_BTEXT, WK_LARGE_CODE, WK_LARGE_DATA, WK_IS386, WK_ATXSEGADR, WK_L_TEXT, WK_B_TEXT, N_WELL_KNOWN
};
extern const char* const WELL_KNOWN_NAMES[N_WELL_KNOWN];

// A symbol kept for the layouts that carry symbols.
struct symbol {
  uint32_t value = 0;
  uint16_t flags = 0;
  uint16_t selector = 0;
  char* psect = nullptr;
  char* name = nullptr;
};

// Symbols in the order read.
struct symbol_list {
  symbol* items = nullptr;
  uint32_t n = 0, cap = 0;
};

// A segment of the segment table (-A, -x, -g).
struct segment {
  uint32_t size = 0;
  uint32_t address = 0;
  uint16_t value16 = 0;        // the selector of the SEGMENT entry
  uint32_t value32 = 0;        // its link address
  uint8_t kind = 2;            // 1 code, 2 other, 3 partly beyond the image
  uint16_t flags = 0;
  uint32_t* relocs = nullptr;  // offsets within the segment
  uint32_t n_relocs = 0, cap_relocs = 0;
};
constexpr int MAX_SEGMENTS = 128;

// Everything a run works with.
struct purlow_run {
  settings set;
  image img;
  obj_order order;             // the object's byte orders (from IDENT)
  obj_order out_order;         // orders of numbers written (reversed with -V)
  char machine[80] = "";       // IDENT's machine name
  uint32_t start = 0xFFFFFFFF; // START address; all ones: none
  uint32_t start_segment = 0;  // SEGSTART
  uint32_t well_known[N_WELL_KNOWN] = {};
  bool reloc_placed = false;   // the -R symbol's value was seen
  uint32_t reloc_place = 0;    // where the relocation table goes
  uint32_t* relocs = nullptr;  // relocation items (addresses)
  uint16_t* reloc_groups = nullptr;  // -8 with -L: 1 code, 2 data per item
  uint32_t n_relocs = 0, cap_relocs = 0;
  symbol_list symbols;         // SYM entries: -U, -UB and -P -S carry them
  symbol_list xsymbols;        // XSYM entries: the -A and -x layouts carry them
  segment segments[MAX_SEGMENTS];
  int n_segments = 0;
  char* text_lines = nullptr;  // -MA symbol lines, written before the records
  size_t n_text_lines = 0;
  FILE* out = nullptr;         // the output being written
  FILE* symfile = nullptr;     // the -S file being written
};
extern purlow_run P;

// ---- options.cpp -----------------------------------------------------------
bool parse_number(const char** cursor, uint32_t* value);
void parse_arguments(int argc, char** argv);
layout chosen_layout();

// ---- image.cpp -------------------------------------------------------------
void image_reset(image* img);
page* find_page(const image* img, uint32_t number);
void store_bytes(const uint8_t* data, uint32_t address, uint32_t count);
uint8_t fill_byte(uint32_t address);      // the fill pattern at an address
uint8_t image_byte(uint32_t address);     // the byte at an address (fill pattern where unwritten)
void sort_pages(image* img);
uint32_t lowest_written();                // low-water mark of the lowest page
void put_word(uint8_t* p, uint16_t v);    // numbers in the output's order
void put_long(uint8_t* p, uint32_t v);
uint32_t start_address();                 // START's address, else the lowest written address

// ---- object_reader.cpp, checksum_list.cpp ----------------------------------
void read_object(const char* path);
void read_checksum_list();
void apply_checksum_list();
bool symbols_needed();

// ---- writers ---------------------------------------------------------------
// A span of bytes to write: a run of written bytes, with the rounding pads.
struct span {
  uint32_t address = 0;
  uint32_t count = 0;
  const uint8_t* data = nullptr;
};
// Calls emit for each record-sized span of the image in address order.
void walk_records(uint32_t max_length, void (*emit)(const span* s));
void write_intel();
void write_motorola();
void write_tektronix();
void write_tek_extended();
void write_binary(int64_t base, bool pad_to_fill_end);
uint64_t write_binary_from(int64_t base, uint64_t from, bool pad_to_fill_end);
void write_hl_header();
void write_ubrof();
void write_601a();
void write_header32();
void write_mz();
bool dos_header_table();                   // -E -LDos_hdr: the relocations go into the header
void write_group();
void write_coff();
void write_segmented();
void write_x_segmented();
void write_debug();
bool layout_is_binary(layout l);
void write_layout(layout l);
void out_bytes(const void* data, size_t n);
[[noreturn]] void write_failed();
void out_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
