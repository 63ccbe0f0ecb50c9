// vantrel, the debug file converter: the records and functions its parts
// share. Every reader fills the one model of symbols, lines, segments,
// classes and data blocks; after all inputs are read the model is
// post-processed once and every writer reads it. The SDB reader builds the
// scope tree of types and variables; the machine description chosen with the
// first SDB file says where variables live and how big types are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vec.h"

// ---- run settings (options.cpp) ---------------------------------------------

constexpr int MAX_INPUTS = 127;        // the 128th input is fatal 611
constexpr int MAX_OUTPUTS = 127;       // the 128th output format is fatal 612
constexpr int MAX_CLASSES = 64;        // program classes of -n
constexpr int PROCESSOR_SIZE = 128;    // characters of the processor name kept

struct output_request {
  int format = 0;                      // format number 1..15
  const char* name = nullptr;          // the name given for it, or none
};

struct run_settings {
  int verbose = 0;                     // -v (and -c): 1 summaries, 2 details
  bool identify_only = false;          // -c
  bool dump = false;                   // -d
  bool fake_locals = false;            // -f
  bool fake_blocks = false;            // -k: inner blocks for variable redefinitions
  bool strip_underscore = false;       // -m
  bool strip_extensions = false;       // -e
  char processor[PROCESSOR_SIZE + 1] = "";   // -p name
  std::vector<std::string> processor_tokens; // -p words after the name
  std::vector<std::string> classes;    // -n program classes
  int input_format = 0;                // -i (0 = detect)
  output_request outputs[MAX_OUTPUTS] = {};
  int n_outputs = 0;
  const char* inputs[MAX_INPUTS] = {};
  int n_inputs = 0;
  const char* path_from = nullptr;     // --pathspec=<from>,<to>
  const char* path_to = nullptr;
};
extern run_settings run;

// Reads the command line into run; -l, -h and --ver end the program here.
void options_read(int argc, char** argv);
// "==> text\n" on the standard error stream at verbose level 1 or more.
void verbose_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- inputs: a whole file in memory with a read cursor ------------------------

struct src_file {
  const char* path = "";               // as named on the command line (for messages)
  const uint8_t* data = nullptr;       // the file's bytes
  size_t size = 0;                     // their count
  size_t pos = 0;                      // the next byte to read
};

void src_init(src_file* f, const char* path, const uint8_t* data, size_t size);
// Reads the next text line into line (at most size - 1 characters, line end
// included, then a NUL); a CR before the LF is dropped. Returns false at the
// end of the file. *complete is false when the line did not fit (the rest of
// it stays unread) or when it is the last line and has no line end.
bool src_line(src_file* f, char* line, size_t size, bool* complete);
// Reads n bytes; false (and nothing read) when fewer remain.
bool src_bytes(src_file* f, void* out, size_t n);

// ---- the format table (format_table.cpp) --------------------------------------

struct format_desc {
  bool (*check)(src_file* in);                  // does the input hold this format
  bool (*read)(src_file* in);                   // read into the model
  bool (*write)(FILE* out, const char* path);   // write the model
  bool (*dump)(src_file* in, FILE* out);        // print the contents; false = failure
  const char* name;                             // "Intel HEX", ...
  const char* key;                              // "ihex", ...
  const char* ext;                              // output extension
  bool is_binary;                               // opened "rb"/"wb" rather than "r"/"w"
};
constexpr int FORMAT_COUNT = 15;
extern const format_desc format_table[FORMAT_COUNT];
// The row of a format number 1..15.
const format_desc* format_get(int number);
// Format number of a key or of its unique prefix (fatal 602, 603, 604).
int format_lookup(const char* key);
// The texts of -l and -h.
void format_print_list(FILE* out);

// ---- the debug model (model.cpp) ----------------------------------------------

enum : uint32_t { MS_ABSOLUTE = 1, MS_LOCAL = 2 };   // model_symbol flags
enum : uint32_t { LINE_KIND_COFF = 0, LINE_KIND_SYMFILE = 2 };

struct model_symbol;
struct model_line;
struct model_class;

struct model_file {
  char* name = nullptr;                // own copy (cut under -e)
  model_symbol** symbols = nullptr;    // this file's symbols (post-processing)
  uint32_t n_symbols = 0;              // counted by model_add_symbol
  model_line** lines = nullptr;        // this file's lines, by number (post-processing)
  uint32_t n_lines = 0;                // counted by model_add_line
  uint32_t index = 0;                  // own 1-based position
};

struct model_symbol {
  uint32_t file = 0;                   // 1-based file index, 0 = global
  uint32_t value = 0;                  // address
  model_class* cls = nullptr;          // the class whose bounds hold the value
  uint32_t segment = 0;                // 1-based segment index, 0 = none
  uint32_t flags = 0;                  // MS_ABSOLUTE, MS_LOCAL, a reader's own bits above
  char* name = nullptr;                // own copy
};

struct model_line {
  uint32_t file = 0;                   // 1-based file index, 0 = none
  uint32_t start = 0;                  // first address
  uint32_t end = 0;                    // last address (post-processing)
  uint32_t segment = 0;                // 1-based segment index
  uint32_t kind = 0;                   // LINE_KIND_*
  uint32_t number = 0;                 // source line number
};

struct model_segment {
  uint32_t group = 0;                  // index of the segment standing for its class
  uint32_t start = 0;                  // link address
  uint32_t load = 0;                   // load address
  uint32_t length = 0;                 // address units, 0 = not known
  char* name = nullptr;                // own copy
};

struct model_class {
  uint32_t low = 0;                    // __L<name>
  uint32_t high = 0;                   // __H<name>
  uint32_t b = 0;                      // __B<name>
  uint32_t i = 0;                      // __I<name>
  char* name = nullptr;                // own copy
};

struct model_data {
  uint32_t address = 0;                // first byte's address
  uint32_t length = 0;                 // bytes
  uint8_t* bytes = nullptr;            // own copy
  uint32_t segment = 0;                // 1-based segment index, 0 = not yet placed
};

// Hashes and comparisons of the name tables.
struct name_key_hash { size_t operator()(std::string_view s) const; };
struct file_key_hash { size_t operator()(std::string_view s) const; };
struct file_key_equal { bool operator()(std::string_view a, std::string_view b) const; };

struct sym_model {
  vec* files = nullptr;                // model_file
  vec* symbols = nullptr;              // model_symbol
  vec* classes = nullptr;              // model_class
  vec* segments = nullptr;             // model_segment
  vec* data = nullptr;                 // model_data
  vec* lines = nullptr;                // model_line
  // The first record of each name or value (later ones stay in the vectors).
  std::unordered_map<std::string_view, model_symbol*, name_key_hash> by_name;
  std::unordered_map<uint32_t, model_symbol*> by_value;
  std::unordered_map<std::string_view, model_file*, file_key_hash, file_key_equal> files_by_name;
  std::unordered_map<std::string_view, model_segment*, name_key_hash> segments_by_name;
  std::unordered_map<std::string_view, model_class*, name_key_hash> classes_by_name;
  uint32_t start_address = 0;          // entry point (hex end record, S7/S8/S9)
  bool has_start = false;
};
extern sym_model model;

uint32_t name_hash(const char* name);
uint32_t file_name_hash(const char* name);
void model_init();
void model_reset();
// Copy of a file name with everything from the last '.' of its last path
// component on cut off (the -e rule and the output naming share it).
char* path_cut_extension(const char* path);
uint32_t model_add_file(const char* name);
model_file* model_find_file(const char* name);
model_file* model_find_file_raw(const char* name);
model_file* model_file_at(uint32_t index);          // 1-based; none when out of range
void model_add_symbol(const char* name, uint32_t value, uint32_t segment, uint32_t file, uint32_t flags);
model_symbol* model_find_symbol(const char* name);
model_symbol* model_find_symbol_by_value(uint32_t value);
model_symbol* model_find_local(const char* file, const char* name);
bool model_global_value(const char* name, uint32_t* value, uint32_t* segment);
bool model_local_value(const char* file, const char* name, uint32_t* value, uint32_t* segment);
void model_add_line(uint32_t number, uint32_t start, uint32_t segment, uint32_t file, uint32_t kind);
uint32_t model_add_segment(const char* name, uint32_t start, uint32_t length, uint32_t load, uint32_t group);
model_segment* model_find_segment(const char* name);
model_segment* model_segment_get(uint32_t index);   // 1-based; none when out of range
uint32_t model_segment_at(uint32_t value, uint32_t group, uint32_t unit);
model_class* model_add_class(const char* name, uint32_t low, uint32_t high, uint32_t b, uint32_t i);
model_class* model_find_class(const char* name);
void model_add_data(uint32_t address, uint32_t length, const uint8_t* bytes, uint32_t segment);
// The six post-processing steps, with their verbose summaries.
void model_finish();

// ---- byte order and text utilities (byte_order.cpp, text_utils.cpp) ----------

extern int byte_order;                 // 0 little-endian, 1 big-endian
uint8_t get_u8(const uint8_t* p);
uint8_t* put_u8(uint8_t* p, uint32_t v);
uint16_t get_u16(const uint8_t* p);
uint32_t get_u32(const uint8_t* p);
uint64_t get_u64(const uint8_t* p);
uint8_t* put_u16(uint8_t* p, uint32_t v);
uint8_t* put_u32(uint8_t* p, uint32_t v);
uint8_t* put_u64(uint8_t* p, uint64_t v);
int put_uleb128(uint8_t** cursor, uint64_t v);
int put_sleb128(uint8_t** cursor, int64_t v);
// LEB128 readers stop at end (never read past it); *ok false when the number ran past end.
uint64_t get_uleb128(const uint8_t** cursor, const uint8_t* end, bool* ok);
int64_t get_sleb128(const uint8_t** cursor, const uint8_t* end, bool* ok);
uint32_t hex_digit(const char* p);
uint32_t hex_byte(const char* p);
uint32_t hex_word(const char* p);
// The line without its trailing line ends and blanks (cut in place); its length.
size_t trimmed_length(char* line);
// The n bytes that the 2n hex digits of text spell; false when a pair is no hex byte.
bool hex_pairs(const char* text, size_t n, uint8_t* bytes);
// Each data block of the model in pieces of at most piece bytes, in order: emit(address, bytes, count).
template <typename Emit>
void model_data_pieces(uint32_t piece, Emit emit);
const char* strchr_nocase(const char* text, int c);
const char* strstr_nocase(const char* text, const char* pattern);
char* path_subst(const char* path);
char* str_lower(char* text);
char* str_upper(char* text);
void hex_dump(FILE* out, uint32_t address, int per_line, const uint8_t* bytes, size_t count,
              const char* address_format, bool with_text);

// ---- type chains (type_chain.cpp) -----------------------------------------------

enum type_kind : uint8_t {
  TK_NONE = 0, TK_BASIC = 1, TK_FUNCTION = 2, TK_POINTER = 3, TK_ENUM = 4, TK_STRUCT = 5,
  TK_ARRAY = 6, TK_QUALIFIER = 7,
};
enum basic_class : uint8_t { BC_VOID = 0, BC_SIGNED = 1, BC_UNSIGNED = 2, BC_FLOAT = 3, BC_BIT = 4 };

struct scope_node;

struct type_elem {
  uint8_t kind = TK_NONE;              // type_kind
  char text[16] = "";                  // "i", "(", "*", "*.c", "[4]", qualifier letters, tag
  uint32_t value = 0;                  // basic class, '.' of "*.x", dimension, qualifier bits
  uint32_t size = 0;                   // size in bytes of a basic type
  scope_node* node = nullptr;          // the tag node of an enum or structure
};

struct type_chain {
  uint32_t count = 0;                  // elements in use; element 0 is the base
  uint32_t capacity = 0;
  type_elem* elems = nullptr;
};

type_chain* type_chain_grow(type_chain* chain);
type_chain* type_chain_copy(const type_chain* chain);
type_elem* type_last(type_chain* chain);            // the outermost derivation, or none
uint32_t type_hash(const type_chain* chain);
bool type_chain_equal(const type_chain* a, const type_chain* b);
bool struct_equal(const scope_node* a, const scope_node* b);
int type_equal(const type_chain* a, const type_chain* b);   // 0 when equal
bool type_is_function(const type_chain* chain);
bool type_is_bit(const type_chain* chain);
void type_print(FILE* out, const type_chain* chain);
struct hash_table;
hash_table* type_table_new();
void type_table_add(hash_table* table, const type_chain* key, uint32_t value);
const uint32_t* type_table_find(const hash_table* table, const type_chain* key);
hash_table* type_table_copy(const hash_table* table);
void type_table_clear(hash_table* table);
void type_table_free(hash_table* table);

// ---- the scope tree (sdb_reader.cpp, scope_tree.cpp) ------------------------------

enum scope_kind : uint8_t {
  SK_NULL = 0, SK_EXTERN = 1, SK_GLOBAL = 2, SK_STATIC = 3, SK_AUTO = 4, SK_PARAM = 5,
  SK_TYPEDEF = 6, SK_MODULE = 7, SK_LINE = 8, SK_BLOCK = 9, SK_FUNC = 10, SK_REG = 11,
  SK_STRUCT = 12, SK_ENUM = 13, SK_FILENAME = 14, SK_NO_SDB = 15,
};
enum : uint32_t { SN_RESOLVED = 1, SN_FAKED = 2, SN_REG_PARAM = 4 };   // SN_REG_PARAM: a parameter the SDB file puts in a register

struct struct_member {
  char* name = nullptr;                // none for "."
  type_chain* type = nullptr;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint32_t bits[2] = {0, 0};           // the two bit-field numbers as written
};

struct enum_member {
  char* name = nullptr;
  int32_t value = 0;
};

struct scope_node {
  char* name = nullptr;                // own copy
  uint32_t flags = 0;                  // SN_RESOLVED, SN_FAKED
  uint32_t line = 0;                   // current line when made
  uint8_t kind = SK_NULL;              // scope_kind
  // containers
  uint32_t first_line = 0;
  uint32_t last_line = 0;
  char* file = nullptr;                // source file current when made
  std::vector<scope_node*> children;
  // name -> first and last child of that name
  std::unordered_map<std::string_view, std::pair<scope_node*, scope_node*>, name_key_hash> index;
  uint32_t block_numbers[4] = {0, 0, 0, 0};
  scope_node* function = nullptr;      // a function body's variable
  // variables and typedefs
  uint32_t size = 0;                   // the size field of the record
  char* declared = nullptr;            // the symbol holding a function-local static
  type_chain* type = nullptr;
  int32_t location = 0;                // register number, address or offset
  uint32_t cached_value = 0;           // mach_locate's answer (SN_RESOLVED)
  uint32_t cached_segment = 0;
  // structures and unions
  bool is_union = false;
  uint32_t struct_size = 0;
  char* tag_text = nullptr;            // none for "."
  std::vector<struct_member> members;
  bool has_members = false;            // the record with the members was read
  // enums
  uint32_t enum_size = 0;
  uint32_t enum_class = 0;
  char* second_name = nullptr;
  std::vector<enum_member> enum_members;
  // the tree
  scope_node* parent = nullptr;
  uint32_t position = 0;               // index in the parent's children when made
};

extern scope_node* scope_root;         // the global root (made with the machine)
scope_node* scope_new(const char* name, uint8_t kind, uint32_t line);
void scope_add(scope_node* scope, scope_node* node);
bool scope_is_container(const scope_node* node);
scope_node* scope_lookup(const char* name, scope_node* scope, uint32_t visible);
scope_node* scope_find(const char* name);
scope_node* sdb_read(const char* module_path);
const char* sdb_define(const char* name);
void scope_print(FILE* out);
// Forget every scope, define and the machine (tests and fuzz targets).
void sdb_reset();

// ---- machine descriptions (machine_table.cpp) ----------------------------------

struct register_row {
  const char* name;
  uint16_t size;                       // low byte: bytes; high byte: component count
  uint8_t parts[4];                    // component register numbers
};
struct basic_type_row {
  const char* name;
  uint32_t size;
  uint8_t cls;                         // basic_class
};
struct qualifier_row {
  const char* name;
  char letter;                         // 0 ends the table
  uint32_t bit;
};
struct locate_result {
  uint32_t value = 0;
  uint32_t segment = 0;
};

enum machine_family : uint8_t { MF_PIC, MF_PIC18, MF_DSPIC, MF_PIC32, MF_8051, MF_ARM, MF_HOLTEK };

struct machine_desc {
  const char* family;                              // "PIC18", ...
  machine_family id;
  uint32_t (*elem_unit)(const type_elem* e);
  const register_row* registers;
  uint32_t n_registers;
  const char* const* flag_names;                   // null-terminated
  bool (*match)(const char* processor);
  const basic_type_row* basic_types;               // ended by a null name
  bool (*locate)(scope_node* var, scope_node* scope, locate_result* out);
  uint32_t (*type_size)(const type_chain* chain, uint32_t last);
  void (*enum_layout)(scope_node* e);
  const char* (*location_text)(const scope_node* var);
  const qualifier_row* qualifiers;                 // ended by letter 0
  uint32_t line_step;
  uint32_t function_span;
};
constexpr int MACHINE_COUNT = 7;
extern const machine_desc machine_table[MACHINE_COUNT];
extern const machine_desc* current_machine;

bool machine_select(const char* prefix_list, const char* processor);
bool machine_has_flag(const machine_desc* m, const char* word);
uint32_t register_number(const char* name);
const char* register_name(uint32_t number);
uint32_t qualifier_bits(char letter);
uint32_t type_size(const type_chain* chain);        // size of the whole chain
bool mach_block_address(scope_node* body, bool autos, uint32_t* value);
uint32_t mach_frame_register();
bool mach_register_slot(scope_node* var, scope_node* body, uint32_t* value);

// The ELF extension rows the ELF writer picks from by e_machine.
struct elf_state;
struct elf_extension {
  bool (*accepts)(uint32_t e_machine);
  void (*adjust_header)(uint32_t* flags);
  uint32_t (*section_flags)(const model_segment* s, uint32_t data_length);
  uint32_t (*symbol_other)(const model_symbol* s);
  uint32_t (*address_divisor)(const model_segment* s);
  uint32_t debug_section_type;
};
extern const elf_extension elf_extensions[3];
const elf_extension* elf_extension_for(uint32_t e_machine);

// ---- format handlers ---------------------------------------------------------------

bool symfile_check(src_file* in);
bool symfile_read(src_file* in);
bool symfile_write(FILE* out, const char* path);
bool ihex_check(src_file* in);
bool ihex_read(src_file* in);
bool ihex_write_model(FILE* out, const char* path);
bool srec_check(src_file* in);
bool srec_read(src_file* in);
bool srec_write(FILE* out, const char* path);
bool titxt_check(src_file* in);
bool titxt_write(FILE* out, const char* path);
bool titxt_dump(src_file* in, FILE* out);
bool cod_check(src_file* in);
bool cod_write(FILE* out, const char* path);
bool cod_dump(src_file* in, FILE* out);
uint8_t cod_type_code(const type_chain* chain);
uint32_t cod_line_address(const model_file* f, uint32_t number);
std::string cod_processor_name(const char* processor);   // "18F452" -> "18f452"
bool elf_check(src_file* in);
bool elf_write(FILE* out, const char* path);
struct dwarf_section {
  const char* name;                    // ".debug_abbrev", ...
  std::vector<uint8_t> bytes;
};
std::vector<dwarf_section> dwarf_write();
// What the ELF dump has read, for the DWARF dumper.
struct elf_dump_state {
  const uint8_t* data = nullptr;       // the file
  size_t size = 0;
  const uint8_t* sections = nullptr;   // section headers
  uint32_t shnum = 0, shentsize = 0;
  const uint8_t* programs = nullptr;   // program headers
  uint32_t phnum = 0, phentsize = 0;
  const uint8_t* shstr = nullptr;      // section names
  size_t shstr_size = 0;
  const uint8_t* str = nullptr;        // symbol names
  size_t str_size = 0;
};
bool elf_dump(src_file* in, FILE* out);
const char* elf_machine_text(uint16_t code);
const char* elf_section_name(const elf_dump_state* e, uint32_t offset);
void dwarf_dump(const elf_dump_state* e, FILE* out);
bool coff_check(src_file* in);
bool coff_read(src_file* in);
bool coff_write(FILE* out, const char* path);
bool coff_dump(src_file* in, FILE* out);
bool mcoff_check(src_file* in);
bool mcoff_read(src_file* in);
bool mcoff_write(FILE* out, const char* path);
bool mcoff_dump(src_file* in, FILE* out);
bool icoff_check(src_file* in);
bool icoff_read(src_file* in);
bool icoff_write(FILE* out, const char* path);
bool icoff_dump(src_file* in, FILE* out);
bool holtek_dbg_check(src_file* in);
bool holtek_dbg_read(src_file* in);
bool holtek_dbg_write(FILE* out, const char* path);
bool holtek_dbg_dump(src_file* in, FILE* out);
bool holtek_tsk_check(src_file* in);
bool holtek_tsk_read(src_file* in);
bool holtek_tsk_write(FILE* out, const char* path);
bool holtek_tsk_dump(src_file* in, FILE* out);
bool eomf51_check(src_file* in);
bool eomf51_read(src_file* in);
bool eomf51_write(FILE* out, const char* path);
bool eomf51_dump(src_file* in, FILE* out);
bool omf51_check(src_file* in);
bool omf51_read(src_file* in);
bool omf51_write(FILE* out, const char* path);
bool omf51_dump(src_file* in, FILE* out);
bool ubrof_check(src_file* in);
bool ubrof_read(src_file* in);
bool ubrof_write(FILE* out, const char* path);
bool ubrof_dump(src_file* in, FILE* out);
uint16_t ubrof_crc_update(uint16_t crc, uint8_t byte);
bool pe_check(src_file* in);
bool pe_read(src_file* in);
bool pe_write(FILE* out, const char* path);

template <typename Emit>
void model_data_pieces(uint32_t piece, Emit emit) {
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    for (uint32_t off = 0; off < d->length; off += piece)
      emit(d->address + off, d->bytes + off, d->length - off < piece ? d->length - off : piece);
  }
}
