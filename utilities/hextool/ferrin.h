// ferrin: the Intel HEX editing program. It merges up to five hex files into
// one sparse byte image, masks, finds and replaces, stores serial numbers,
// strings, fills and checksums, and writes one hex file and a log.
//
// The records below are the whole state of a run; each concern lives in the
// file named for it (image.cpp, options.cpp, hex_input.cpp, edits.cpp,
// checksums.cpp, hex_output.cpp, log_file.cpp, option_table.cpp).
#pragma once
#include <cstdint>
#include <cstdio>

// ---- the image -------------------------------------------------------------

// Cell attributes: the low four bits are the kind; the high bits are flags.
enum : uint8_t {
  KIND_UNUSED = 0,        // "Unused memory"
  KIND_FILL = 1,          // "Filled ROM"
  KIND_SERIAL = 2,        // "Stored serial code"
  KIND_STRING = 3,        // "Stored ASCII string"
  KIND_RESERVED = 4,      // "Reserved for checksum"
  KIND_CHECKSUM = 5,      // "Stored checksum result"
  KIND_TRAILING = 6,      // "Trailing code"
  KIND_REPLACED = 7,      // "Find & replace opcode"
  KIND_DELETED = 8,       // "Find & delete opcode"
  KIND_INPUT = 9,         // first input; input i has kind 9 + i
  KIND_MASK = 0x0F,
  ATTR_PACKED = 0x40,     // a cell of a packed string (no further effect)
  ATTR_FORCED = 0x80,     // forced storage: overwrites what is there
};
constexpr int MAX_INPUTS = 5;
constexpr int N_KINDS = KIND_INPUT + MAX_INPUTS;   // one row per input

// One byte of target memory.
struct cell {
  uint8_t data = 0;       // the byte
  uint8_t attr = 0;       // kind and flags
};

// 64 consecutive cells whose first address is a multiple of 64.
constexpr uint32_t BLOCK_SIZE = 64;
struct block {
  uint32_t base = 0;             // address of cells[0]
  cell cells[BLOCK_SIZE] = {};   // the cells
};

// The sparse image: blocks reached through a two-level table indexed by
// address (bits 16-31 select a chunk of 1024 block slots, bits 6-15 the
// slot), so a store finds its block at once and a walk meets blocks in
// address order. The block of base 0 always exists.
constexpr uint32_t CHUNK_BLOCKS = 1024;
struct block_chunk {
  block* slots[CHUNK_BLOCKS] = {};
};
struct image {
  block_chunk** chunks = nullptr;    // 65536 chunk pointers, allocated on demand
  uint32_t n_blocks = 0;             // blocks allocated
  uint32_t last_base = 0;            // base of the highest block
};

// Rows of the kind table: map character and text (inputs' texts are set when
// they are opened; a row without text ends the legend).
struct kind_row {
  char map_char = 0;             // character in the log's map
  const char* text = nullptr;    // legend and conflict-message text
};

// ---- option records --------------------------------------------------------

struct hex_input {
  const char* argument = nullptr;  // the argument as given, less a leading '+'
  const char* path = nullptr;      // file name: the text after the first ',', else the argument
  uint8_t* data = nullptr;         // the whole file
  size_t size = 0;                 // its length
  uint8_t forced = 0;              // ATTR_FORCED when the argument began with '+'
  uint32_t offset = 0;             // added to every address stored
  uint32_t start = 0;              // input range: records outside it are dropped
  uint32_t end = 0xFFFFFFFF;
};

constexpr int MAX_PATTERN = 8;
// -MASK and -FILL: a repeating byte pattern over an address range.
struct pattern_range {
  uint32_t start = 0;              // first address
  uint32_t end = 0;                // last address
  int length = 0;                  // pattern bytes, 1-8
  uint8_t bytes[MAX_PATTERN] = {}; // the pattern, first byte first
  bool data_only = false;          // -FILL ...,data: only chunks that hold data
};

// -FIND with an optional ,REPLACE or ,DELETE.
struct find_spec {
  int width = 0;                   // code width in bytes, 1-8 (compared in 32 bits)
  uint32_t code = 0;               // find code
  uint32_t mask = 0xFFFFFFFF;      // find mask (all ones unless M gives one)
  uint32_t hits = 0;               // matches found
  uint32_t start = 0, end = 0;     // search range
  bool warn = false;               // 'w': a warning per hit
  uint32_t align = 1;              // step between tries
  bool is_delete = false;          // ,DELETE
  uint32_t replace = 0;            // ,REPLACE code
  uint32_t replace_mask = 0;       // ,REPLACE mask; 0 = no replace
  char title[16] = "OPCode";       // title of warnings and log lines
};

// -SERIAL.
struct serial_spec {
  uint32_t address = 0;            // first byte
  uint64_t value = 0;              // first value
  int width = 0;                   // bytes, 1-8, most significant first
  int64_t increment = 0;           // added per repetition
  uint32_t repetitions = 1;        // copies stored
  int64_t interval = 0;            // address step between copies
  uint8_t forced = 0;              // ATTR_FORCED with '+'
};

// -STRING and -STRPACK.
struct string_spec {
  uint32_t address = 0;            // first byte
  const char* text = nullptr;      // the characters (the NUL is stored too)
  uint32_t trailing = 0;           // -STRING 't': code following each byte
  int n_trailing = 0;              // its byte count
  uint8_t flags = 0;               // ATTR_FORCED, ATTR_PACKED for -STRPACK
};

// -CK.
struct checksum_spec {
  uint32_t dest = 0;               // first result byte
  uint32_t start = 0, end = 0;     // range summed
  uint32_t offset = 0;             // initial value; the polynomial of the CRCs
  uint32_t result = 0;             // the value computed
  bool big_endian = false;         // most significant byte first
  int state = 1;                   // 1 pending, 3 stored
  uint8_t forced = 0;              // ATTR_FORCED with '+'
  bool skip_odd = false;           // 'v': odd addresses take no part
  int width = 2;                   // result bytes, 1-4
  int algorithm = 1;               // -8..-1, 1..8
  uint32_t trailing = 0;           // code following each result byte
  int n_trailing = 0;              // its byte count
};

enum hex_format : uint8_t { FORMAT_INHX32 = 0, FORMAT_INHX8M, FORMAT_INHX032 };

constexpr int MAX_MASKS = 6, MAX_FILLS = 6, MAX_FINDS = 3, MAX_SERIALS = 4, MAX_STRINGS = 4,
              MAX_CHECKSUMS = 3, MAX_BREAKS = 10;

// Everything a run works with.
struct ferrin_run {
  uint32_t unit = 1;                        // -ADDRESSING: bytes per address
  hex_input inputs[MAX_INPUTS];
  int n_inputs = 0;
  pattern_range masks[MAX_MASKS];
  int n_masks = 0;
  pattern_range fills[MAX_FILLS];
  int n_fills = 0;
  find_spec finds[MAX_FINDS];
  int n_finds = 0;
  serial_spec serials[MAX_SERIALS];
  int n_serials = 0;
  string_spec strings[MAX_STRINGS];
  int n_strings = 0;
  checksum_spec checksums[MAX_CHECKSUMS];
  int n_checksums = 0;
  uint32_t breaks[MAX_BREAKS] = {};         // -BREAK: addresses that end a record
  int n_breaks = 0;
  hex_format format = FORMAT_INHX32;        // -FORMAT
  int record_length = 16;                   // -FORMAT ...,n
  const char* output = nullptr;             // -O<path>; standard output when absent
  bool no_output = false;                   // bare -O
  const char* log_path = nullptr;           // -LOGFILE=
  bool size = false;                        // -SIZE
  int n_arguments = 0;                      // arguments given (the program name excluded)
  const char* invocation = "ferrin";        // the name the program was started by
  image img;                                // the merged image
  kind_row kinds[N_KINDS];                  // the kind table
};

extern ferrin_run R;

// ---- option_table.cpp ------------------------------------------------------
enum : int {
  ROW_INPUT = 0, ROW_ADDRESSING, ROW_BREAK, ROW_CK, ROW_DELETE, ROW_FILL, ROW_FIND, ROW_FORMAT,
  ROW_HELP, ROW_LOGFILE, ROW_MASK, ROW_O, ROW_SERIAL, ROW_SIZE, ROW_STRING, ROW_STRPACK,
  ROW_REPLACE, ROW_W, ROW_FORCE, N_ROWS
};
struct option_row {
  const char* name;      // "-CK"
  const char* syntax;    // "=start-end@dest..."
  const char* help;      // help text
  const char* example;   // "=0-1FFF@5FFC..."
};
extern const option_row OPTION_ROWS[N_ROWS];
[[noreturn]] void usage_error(int row);
void print_banner();
[[noreturn]] void help_option(const char* arg);

// ---- options.cpp -----------------------------------------------------------
void parse_arguments(int argc, char** argv);
// Hex text: an optional "0x", then hex digits into 32 bits; *digits counts them.
uint32_t scan_hex(const char** cursor, int* digits);
int count_hex_digits(const char* text);
const char* find_char_nocase(const char* text, char c);
uint32_t unit_address(uint32_t a);   // a x unit
uint32_t unit_end(uint32_t e);       // e x unit + unit - 1

// ---- image.cpp -------------------------------------------------------------
void image_init(image* img);
void image_free(image* img);
cell* find_cell(const image* img, uint32_t address);
block* image_block(const image* img, uint32_t base);
// The first block at or above base (null when none).
block* image_next_block(const image* img, uint32_t base);
// The block after b in address order (null after the last).
block* image_after(const image* img, const block* b);
void store_byte(uint8_t data, uint32_t address, uint8_t attr);
const char* kind_text(uint8_t attr);
uint32_t count_data_cells(const image* img);

// ---- hex_input.cpp, edits.cpp, checksums.cpp -------------------------------
void open_input(const char* argument, uint8_t forced);
void read_inputs();
void run_finds(FILE* log);
void run_serials();
void run_strings();
void run_fills();
bool parse_checksum_option(const char* text, uint8_t forced);
void reserve_checksums();
void run_checksums();

// ---- hex_output.cpp, log_file.cpp ------------------------------------------
bool write_hex(FILE* out);
void log_create();
FILE* log_append();
void log_finish(FILE* log, uint32_t total);
