// bindle: the linker. This header holds its central records: the options,
// the inputs and modules, the table entries for symbols, psects and classes,
// address ranges and segments, and the functions each pass calls.
//
// A link is three passes over the same inputs. Pass 0 learns every name, the
// psect attributes and which library modules are needed; pass 1 measures each
// module's part of each psect, and its end places every psect in memory;
// pass 2 relocates the text and writes the output object, the symbol file and
// the map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libarchive.h"
#include "objrec.h"

struct entry;
struct psect_attr;

// ---------------------------------------------------------------- options

enum callgraph_mode : uint8_t { CG_SHORT, CG_NONE, CG_FULL, CG_CRITICAL };
enum map_order : uint8_t { MO_NAME, MO_VALUE, MO_CLASS, MO_SPACE };

struct bindle_options {
  bool map_selector = false;       // -8: selector:offset in the map's symbol table
  bool is_binary = false;          // -C<address>: raw binary output
  uint32_t binary_base = 0;        // its base address
  int debug = 0;                   // -Debug count
  const char* plain_sym = nullptr; // -D<file>: plain symbol file
  const char* sym_file = nullptr;  // -H[+][<file>]: full symbol file
  bool sym_classes = false;        // -H+
  bool symbols_only = false;       // -F
  const char* selector_spec = nullptr;   // -G<spec>
  bool undefined_warn = false;     // -I
  bool no_calls = false;           // -K
  bool keep_relocs = false;        // -L
  bool keep_relocs_high = false;   // -LM
  bool has_map = false;            // -M
  const char* map_file = nullptr;  // -M<file> (null: standard output)
  map_order order = MO_NAME;       // -N, -Nc, -Ns
  const char* output = nullptr;    // -O<file>
  std::vector<const char*> positions;    // -P<spec>, in order
  const char* machine = nullptr;   // -Q<machine>
  bool relocatable = false;        // -R
  bool no_symbols = false;         // -S
  std::vector<const char*> undefines;    // -U<symbol>
  const char* avmap = nullptr;     // -V<file>
  char language[16] = "";          // -VER= parts
  char edition[16] = "";
  char version[16] = "";
  bool has_language = false, has_edition = false, has_version = false;
  int width = 80;                  // -W<n>, n >= 10: map page width
  bool no_locals = false;          // -X
  bool no_generated = false;       // -Z (and -X)
  bool norlf = false;              // --norlf
  callgraph_mode callgraph = CG_SHORT;   // -Cs -Cn -Cf -Cc
  bool delta_flag = false;         // some -D<class>=<delta> was given
  int n_args = 0;                  // the command line, for the map
  char** args = nullptr;
};
extern bindle_options opt;

// Reads the options (argv[1..]) and returns the index of the first input.
int options_read(int argc, char** argv);
// Numbers in options: "0x" prefix, or H / O / Q / D suffix, else decimal.
// False for a malformed number (target unchanged); the cursor does not move
// when no digit follows.
bool number_read(const char** cursor, uint32_t* value);

// ---------------------------------------------------------------- entries

// Entry flags: the object format's symbol and psect flags, and the linker's own.
enum : uint32_t {
  EF_KIND = SYM_KIND_MASK,
  EF_GLOBAL = SYM_GLOBAL,
  EF_ABS = PSECT_ABS,                // psect: overlaid, no module offset is added (each module starts at 0)
  EF_ABS_ADDR = PSECT_ABS_ADDRESSES, // psect: addresses already absolute, never placed (with 0x40: "abs")
  EF_ALIGN64K = PSECT_ALIGN_64K,     // psect: alignment counted in units of 0x10000
  EF_BYTE_WRAP = 0x200,    // psect: 1-byte fields wrap
  EF_BIT = PSECT_BIT,      // psect: bit-addressed
  EF_SIGNAT = 0x800,       // symbol: signature set; psect: selector used
  EF_RANGES = 0x1000,      // class: has address ranges (-A)
  EF_CLASS = 0x4000,       // class name space
  EF_PSECT = 0x8000,       // psect name space
  EF_BOUNDED = 0x10000,    // psect: has PSECTBOUND bounds
  EF_SPACE_MASK = 0xC000,
};
// Symbol kinds (the low four bits).
enum : uint8_t {
  K_LABEL = SYM_LABEL, K_STACK = SYM_STACK_LOCAL, K_COMMON = SYM_COMMON, K_REGISTER = SYM_REGISTER,
  K_LINE = SYM_LINE, K_FILE = SYM_FILE, K_UNDEF = SYM_EXTERN, K_DEFINED_GLOBAL = SYM_DEFINED_GLOBAL,
  K_INDIRECT = SYM_INDIRECT,
};
// Entry state bits.
enum : uint8_t { ST_FNINFO = 1, ST_DEFINED_1 = 2, ST_FAILED = 4, ST_CALLGRAPH = 8 };

// One name of the symbol, psect or class name space.
struct entry {
  char* name = nullptr;
  uint32_t value = 0;            // symbol value (common: its size)
  entry* psect = nullptr;        // a symbol's psect
  psect_attr* attr = nullptr;    // a psect's or class's attributes
  entry* alias = nullptr;        // merged-into psect; target of an indirect symbol
  uint32_t flags = 0;
  uint16_t signature = 0;
  int32_t input = -1;            // defining input
  int32_t module = -1;           // defining module (index into the module list)
  uint8_t state = 0;
  bool is_claimed = false;       // a library module was taken for it, or defines it
  bool is_load_given = false;    // -P gave its psect a load address
  bool is_local = false;         // lives in a module table
};
inline uint8_t entry_kind(const entry* e) { return static_cast<uint8_t>(e->flags & EF_KIND); }
inline bool is_psect(const entry* e) { return (e->flags & EF_SPACE_MASK) == EF_PSECT; }
inline bool is_class(const entry* e) { return (e->flags & EF_CLASS) != 0; }
inline bool is_symbol(const entry* e) { return (e->flags & EF_SPACE_MASK) == 0; }

enum place_state : uint8_t { PS_UNPLACED = 0, PS_PLACED = 1, PS_TENTATIVE = 2, PS_FINAL = 3 };

struct range;

// Attributes of a psect or a class.
struct psect_attr {
  entry* sym = nullptr;          // the psect's or class's entry
  uint32_t link = 0;             // link address
  uint32_t load = 0;             // load address
  uint32_t max_size = 0;         // 0 = none
  uint32_t limit = 0;            // address limit, 0 = none
  uint32_t align = 0;            // alignment (class: boundary), 0 = none
  uint32_t extent = 0;           // extent of the current module
  uint32_t offset = 0;           // module offset; the size after each pass
  uint32_t size = 0;             // size as pass 1 measured it (common area included)
  uint32_t selector = 0;
  entry* cls = nullptr;          // class entry
  std::vector<entry*> with;      // psects placed "with" this one (chain members)
  uint32_t low = 1, high = 0;    // PSECTBOUND bounds, or a class's placed span; low > high = empty
  uint8_t space = 0;
  bool has_space = false;
  uint8_t type = 0;
  uint8_t delta = 1;             // addresses per unit
  uint8_t scale = 1;             // 8 for bit psects
  // placement
  uint8_t state = PS_UNPLACED;
  bool is_member = false;        // a chain member
  bool is_failed = false;        // allocation failed
  bool is_joined = false;        // joined to another psect by -P '+'
  uint32_t placed_words = 0;
  uint32_t chain_total = 0;
  uint32_t link_offset = 0;      // offset inside the psect it is an alias of
  uint32_t common = 0;           // area added for common symbols and the call graph
  int32_t first_module = -1;     // first module that named it
  uint32_t list_index = 0;       // its place in the psect list
  entry* whole = nullptr;        // a module's piece of a global psect: that psect
  // class only
  std::vector<range>* ranges = nullptr;   // address ranges in -A order
  uint32_t class_limit = 0;      // -S limit
};

uint32_t psect_size(const psect_attr* p);       // size in addresses
uint32_t psect_units(const psect_attr* p);      // size / scale rounded up

// ---------------------------------------------------------------- inputs and modules

enum input_kind : uint8_t { IN_OBJECT, IN_LIBRARY, IN_SYMBOLS };

struct input_rec {
  const char* path = nullptr;
  input_kind kind = IN_OBJECT;
  uint8_t* data = nullptr;       // the whole file
  size_t size = 0;
  lib_archive lib;               // a library's directory
  std::vector<uint8_t> taken;    // per library module: taken in pass 0
  bool has_data = false;
};

// A module: an object file or a library member, with its local tables.
struct module_rec {
  int32_t input = -1;
  int32_t member = -1;           // library member index, -1 for an object
  const char* name = nullptr;    // input path, or the member's module name
  std::vector<entry*> psects;    // local psects
  std::vector<entry*> symbols;   // local symbols, in the order entered
  // Global psects this module declares with an alignment above one unit, and
  // that alignment in addresses: its part of each starts on it.
  std::vector<std::pair<entry*, uint32_t>> aligned;
  std::unordered_map<std::string_view, entry*> psect_index;    // the two lists by name
  std::unordered_map<std::string_view, entry*> symbol_index;
  uint16_t version = 0;
};

// The state of the run.
struct link_state {
  int pass = 0;
  std::vector<input_rec> inputs;
  std::vector<module_rec*> modules;   // in reading order (the same in every pass)
  int32_t n_module = 0;          // modules read in this pass
  module_rec* module = nullptr;  // current module
  int32_t cur_input = -1;
  int record_number = 0;         // records read in the current module
  char position[512] = "";       // message file position
  bool has_ident = false;
  obj_order order;               // from the first IDENT
  uint8_t ident_body[OBJ_BODY_MAX] = {};
  uint16_t ident_length = 0;
  char machine[80] = "";         // the last IDENT's machine name
  bool skip_module = false;      // a CONDITION was false
  bool is_suppressed = false;    // a psect exceeded its maximum size: no more output records
  uint32_t n_undefined = 0;
  std::vector<entry*> psect_list;      // every psect and class attribute owner, in creation order
  std::vector<entry*> extended;        // psects with an extent in the current module
  std::vector<entry*> classes_ranged;  // classes with ranges, in order of their first -A
  entry* abs_psect = nullptr;    // the unnamed absolute psect
  bool seen_start = false;
  bool has_fninfo = false;
};
extern link_state& L;   // lives as long as the program (never destroyed)

// ---------------------------------------------------------------- symbol table

constexpr uint32_t SYMTAB_SLOTS = 60493;
uint32_t symtab_hash(const char* name);
entry* sym_enter(const char* name, uint32_t flags);
entry* sym_find(const char* name, uint32_t flags);
entry* sym_lookup_symbol(const char* name);      // a symbol, module table first; null if unknown
entry* sym_define(const char* name, entry* psect, uint32_t value, uint32_t flags);
entry* sym_define_if_undefined(const char* name, entry* psect, uint32_t value, uint32_t flags);
void sym_resolve_indirect_all();                  // every indirect symbol, in table order
const char* module_name(const entry* e);
bool is_generated_label(const char* name);
entry* psect_global(const char* name);            // a global psect, or null
entry* class_global(const char* name);            // a class, or null
entry* psect_new_local(const char* name, const entry* global);
entry* psect_local(const char* name);             // the current module's local psect, or null
// Every global entry in slot order.
extern entry** symtab_slots;
const std::vector<uint32_t>& symtab_used_slots();   // the slots in use, ascending
template <typename F> void symtab_each(F fn) {
  const std::vector<uint32_t> slots = symtab_used_slots();   // a copy: fn may enter names
  for (uint32_t i : slots) fn(symtab_slots[i]);
}
void symtab_init();

// ---------------------------------------------------------------- ranges and classes

struct range {
  uint32_t low = 0;              // first link address
  uint32_t length = 0;           // addresses
  uint32_t load = 0;             // load address of low
  uint32_t overrun = 0;          // further addresses a psect may reach
  entry* cls = nullptr;
  bool is_top = false;           // allocate from the top end
};
// The free ranges: a list in first-fit order (a split range's upper part goes
// before its lower part), kept as links between ranges that never move, with
// an interval index of the ranges that still have room, one per space and
// delta, so that taking a span out looks only at the ranges it meets.
struct range_list {
  static constexpr uint32_t NONE = UINT32_MAX;
  std::vector<range> items;                  // by id
  std::vector<uint32_t> next, prev;          // the list order
  uint32_t head = NONE, tail = NONE;
  struct node {                              // index entry of a range: a treap keyed by (low, id)
    uint64_t low = 0, high = 0, max_high = 0;   // load, load + length + overrun
    uint32_t left = NONE, right = NONE, group = NONE;
    bool indexed = false;
  };
  std::vector<node> nodes;                   // by id
  struct group { uint8_t space; uint32_t delta; uint32_t root; };
  std::vector<group> groups;
  bool empty() const { return head == NONE; }
  uint32_t first() const { return head; }
};
extern range_list free_ranges;

void class_option_a(const char* text);   // -A<class>=<ranges>
void class_option_s(const char* text);   // -S<class>=...
void class_option_d(const char* text);   // -D<class>=<delta>
void class_option_c(const char* text);   // -C<psect>=<class>
const char* class_for_psect(const char* psect);   // the -C pairing, or null
void add_range(std::vector<range>* list, entry* cls, uint32_t low, uint32_t length, uint32_t overrun,
               uint32_t load, bool insert_before, size_t after);
void subtract_range(std::vector<range>* list, uint32_t start, uint32_t end, uint8_t space);
void subtract_range(range_list* list, uint32_t start, uint32_t end, uint8_t space);   // the same result
void range_list_assign(range_list* list, const std::vector<range>& ranges);
void subtract_psect(const psect_attr* p);
// Sets is_top on each range that the load end of another range of its space
// lies strictly inside.
void mark_top_ranges(std::vector<range>* master);
void build_master_list();
uint32_t space_limit(uint8_t space);
void space_limit_add(uint8_t space, uint32_t limit);
struct space_used { uint8_t space; uint32_t start, length; };
extern std::vector<space_used> spaces_used;
entry* class_enter(const char* name);

// ---------------------------------------------------------------- placement

struct segment {
  uint32_t length = 0;
  uint32_t load = 0;
  uint32_t link = 0;
  const char* name = "";
  uint32_t selector = 0;
  uint8_t space = 0;
  uint8_t delta = 1;
  const char* cls = "";
};
extern std::vector<segment> segments;

struct place_position {
  uint32_t link = 0, load = 0;   // running link and load positions
  uint8_t scale = 1;
  uint32_t high_link = 0;        // highest link end
};
extern place_position pos;

void positions_apply();                       // the -P options
bool place_in_class(entry* cls, entry* ps, uint32_t lower, bool forced, uint32_t* link, uint32_t* load);
void default_catenate(entry* ps);
uint32_t selector_for(size_t segment_index, const psect_attr* p, uint32_t load, uint32_t link);
void end_of_pass_1();
void chains_check();                          // end of pass 0: "with" chains placement can walk
const char* psect_label(const entry* ps);     // "(abs)" for the unnamed psect

// ---------------------------------------------------------------- passes and records

typedef void (*record_handler)(const obj_record* r);
void passes_run();
void inputs_load(int first, int argc, char** argv);
void library_select(input_rec* in);
void set_position();
void report_malformed(const obj_record* r);

void rec_ident(const obj_record* r);
void rec_psect(const obj_record* r);
void rec_xpsect(const obj_record* r);
void rec_psectlim(const obj_record* r);
void rec_psectbound(const obj_record* r);
void rec_spaceused(const obj_record* r);
void rec_spacelimit(const obj_record* r);
void rec_signat(const obj_record* r);
void rec_sym_0(const obj_record* r);
void rec_sym_1(const obj_record* r);
void rec_sym_2(const obj_record* r);
void rec_end_1(const obj_record* r);
void rec_end_2(const obj_record* r);
void module_start_2();
void rec_fninfo(const obj_record* r);
void rec_fnconf(const obj_record* r);
void rec_aligngroup(const obj_record* r);

void rec_text_1(const obj_record* r);
void rec_text_2(const obj_record* r);
void rec_reloc_2(const obj_record* r);
void rec_start_2(const obj_record* r);
void rec_segstart_2(const obj_record* r);
void rec_condition(const obj_record* r);
void rec_listreloc(const obj_record* r);
void end_of_pass_2();

// The evaluator: one expression of the stack operators. `offset` is the
// relocation offset used by PC-relative operands. False when nothing is to be
// stored (a failed range check or a malformed expression).
bool evaluate(const uint8_t* code, uint16_t length, uint32_t offset, uint32_t* value, bool* range_failed);
// Relocation of a field held in 4 bytes (final listings).
bool field_relocate(uint8_t* bytes, uint8_t offset, uint8_t type, const uint8_t* code, uint16_t length,
                    uint32_t location);
void flush_text();
uint32_t text_location();                      // the current TEXT's location for PC-relative values
uint32_t psect_base(const entry* ps);          // (link + module offset unless absolute) / delta

// ---------------------------------------------------------------- message positions

// A line-number entry read in pass 1: line is its name (decimal), file the
// source file named before it.
void lines_add(entry* ps, uint32_t value, const char* line, const char* file);
void lines_finish();                           // end of pass 1: link addresses added, sorted
// The message position for a field at address in psect ps of the current
// module: its source file and line, else "module(psect)".
void lines_position(const entry* ps, uint32_t address);

// ---------------------------------------------------------------- output

void output_open();
void output_ident();
void out_write_record(uint8_t type, const uint8_t* body, uint16_t n);
uint8_t* out_open_record(uint8_t type, uint16_t room);   // where to append; commit with out_advance
void out_advance(uint16_t n);
void out_flush_open();
void out_raw(uint32_t address, const uint8_t* data, size_t n);
void write_symbol(const char* name, uint32_t value, uint32_t flags, entry* ps);
void symfile_module_line();
void write_global_symbols();                   // end of pass 1: PSECT records and globals
void write_signatures();
void symfile_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool symfile_full();
bool symfile_space_form();
void outputs_commit();
void outputs_abandon();
extern FILE* map_out;                          // null without -M
void map_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- map, avmap, call graph

void map_banner();
void map_module_header();
void map_module(const module_rec* m);
void map_common();
void map_tables();
void avmap_read(const char* machine, const char* path);
const char* space_of(const char* name);
void callgraph_layout();
void callgraph_write_relocatable();

// Every piece of state back to the start of a run (the fuzz target links
// many inputs in one process).
void link_reset();
void symtab_reset();
void entry_free(entry* e);   // its name and attributes too
void ranges_reset();
void output_reset();
void records_reset();
void placement_reset();
void relocate_reset();
void callgraph_reset();
void lines_reset();

// Traces with -Debug.
void trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
