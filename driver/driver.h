// The driver quil18: its shared records and the functions its units offer
// each other. The option table engine (option_engine.cpp) applies the rows of
// the driver's option table (option_table.cpp); the chip configuration file
// (chip_ini.cpp) gives the chip record; the memory model and the linker's
// placement options (memory_model.cpp), the pass option strings and library
// names (pass_options.cpp) and the file-name helpers (file_names.cpp) build
// what each pass is given.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mem_range.h"

// ---------------------------------------------------------------- option rows

enum opt_kind : uint32_t {
  OK_HANDLER = 0,    // the handler gets the argument (hidden rows: nothing)
  OK_BITSET = 1,     // a list of sub-option names, "+"/"-" add or remove
  OK_ONE_OF = 2,     // one sub-option name; its value is stored
  OK_BITSET_2 = 3,   // as OK_BITSET, help without "all" and "none"
  OK_BY_NAME = 4,    // the first sub-option whose names contain the argument
  OK_BOOLEAN = 5,    // the variable becomes 1
  OK_COUNTER = 6,    // the variable is incremented
  OK_INTEGER = 7,    // a decimal integer
  OK_VALUE = 8,      // a number handed to the value handler
  OK_RANGES = 9,     // each lo-hi of a comma list handed to the range handler
  OK_SPEC = 10,      // a list the handler parses itself
};

enum : uint32_t {
  OF_REQUIRED = 0x1,   // argument required
  OF_OPTIONAL = 0x2,   // argument optional
  OF_ONCE = 0x4,       // may be given only once
  OF_STOP = 0x100,     // the run stops after this option
};

struct sub_option {
  int32_t value = 0;                 // the value the entry stands for
  const char* names = nullptr;       // one or more names separated by ";" (null ends a list)
  const char* description = nullptr;
  std::string* argument = nullptr;   // receives the text after ":" (none: the text is ignored)
  uint32_t marks = 0;                // bit 0: a default value ("*")
};

struct option_row;
using opt_handler = void (*)(option_row* row, const char* argument);
using opt_value_handler = void (*)(option_row* row, uint32_t value);
using opt_range_handler = void (*)(option_row* row, uint32_t lo, uint32_t hi);
using opt_spec_handler = bool (*)(option_row* row, const char* text);   // false: bad text

struct option_row {
  int32_t id = 0;                    // handlers and the driver find the row by it
  const char* name = nullptr;        // without dashes; none: a hidden row
  int32_t priority = 0;              // compared unsigned, larger first
  uint32_t flags = 0;                // OF_*
  uint32_t kind = 0;                 // opt_kind
  opt_handler handle = nullptr;      // OK_HANDLER
  int32_t* variable = nullptr;       // OK_BITSET ... OK_INTEGER
  opt_value_handler value = nullptr; // OK_VALUE
  opt_range_handler range = nullptr; // OK_RANGES
  opt_spec_handler spec = nullptr;   // OK_SPEC
  sub_option* subs = nullptr;        // OK_BITSET ... OK_BY_NAME
  const char* title = nullptr;       // help title (none: not listed)
  const char* help = nullptr;        // help text
  uint32_t uses = 0;                 // times applied in this run
};

// How the engine is set up for one program.
struct opt_program {
  const char* name = "QUIL18";             // in capitals: QUIL18_OPTIONS, .QUIL18_OPTIONS
  void (*banner)() = nullptr;              // printed before every help text
  void (*file)(const char* name) = nullptr;   // each file name, after all options
};

// option_engine.cpp
int opt_parse(option_row* table, const opt_program* program, int argc, char** argv);
option_row* opt_find_id(option_row* table, int32_t id);
option_row* opt_find_name(option_row* table, const char* name);
void opt_set_value(option_row* row, int32_t value);   // value and default marks
void opt_set_default(option_row* row);                 // OR of the marked sub-options
std::string opt_text(const option_row* row);          // "--name" or "-N"
void opt_help(option_row* table, const opt_program* program, const char* name);
void opt_reset(option_row* table);                     // uses = 0, for tests

// ---------------------------------------------------------------- passes

enum pass_id : int {
  PASS_LISKER = 0, PASS_PREMAC, PASS_PARSEL, PASS_CORIANT, PASS_ASTERON, PASS_BINDLE,
  PASS_PURLOW, PASS_FERRIN, PASS_VANTREL, PASS_SHELVAN, PASS_SCRIVET, N_PASSES
};
struct pass_info {
  const char* program;   // file name in the installation's bin folder
  const char* stage;     // for --time; null: the current stage continues
};
extern const pass_info PASSES[N_PASSES];

// One argument of a pass: the configurable ones are those --getoption lists
// and --setoption replaces.
struct pass_arg {
  std::string text;
  bool is_configurable = false;
};
struct pass_command {
  int pass = 0;
  std::vector<pass_arg> args;
};
void pass_add(pass_command* c, const std::string& text);
void pass_add_config(pass_command* c, const std::string& text);

// ---------------------------------------------------------------- driver state

// --checksum=start-end@dest[,width=w][,algorithm=a][,offset=o]
struct checksum_spec {
  bool is_given = false;
  uint32_t start = 0, end = 0, dest = 0, offset = 0;
  int32_t width = -2;
  int32_t algorithm = 1;
};

// One --rom or --ram text, kept until the chip's memory is set up.
struct range_spec {
  bool is_rom = false;
  std::string text;       // the option's argument, whole
};

// The settings the option table writes. Option variables are 32-bit words.
struct driver_options {
  int32_t summary = 0, ide = 0, warn = 0, opt = 0, output = 0, chr = 0, callgraph = 0, dbl = 0;
  int32_t errata = 0, runtime = 0, debugger = 0, emi = 0, memory_model = 0, cp = 0;
  int32_t errors = 0, ident_length = 31;
  int32_t quiet = 0, compile_only = 0, noexec = 0, echo = 0, nodel = 0, asmlist = 0, time = 0;
  int32_t proto = 0, scandep = 0, asm_pp = 0, strip_locals = 0, asm_only = 0, forcebank = 0;
  int32_t dump = 0;
  int verbose = 0;                    // -V count
  bool is_ide = false;                // any of -E, --errformat, --warnformat, --msgformat, --ide
  bool is_strict = false, is_pre = false, is_pass1 = false, is_debug = false;
  bool has_cr = false, has_symbols = false, has_map = false, is_obsolete = false;
  bool has_output_name = false;
  std::string cr_file, sym_file, map_file;
  std::string err_file;               // -E file (standard error is joined to it)
  std::string memmap;                 // --memmap file
  std::string msgdisable, err_format, warn_format, msg_format;
  std::string fill;                   // --fill text ("off": none)
  std::string serial;                 // --serial text
  uint32_t serial_address = 0, serial_bytes = 0;
  bool has_serial_address = false;
  checksum_spec checksum;
  bool has_codeoffset = false;
  uint32_t codeoffset = 0;
  std::vector<std::string> linker_options;   // -L words beginning with "-"
  std::vector<std::string> libraries;        // -L names (an empty word counts)
  std::vector<range_spec> ranges;            // --rom and --ram in order
  std::string getoption[N_PASSES], setoption[N_PASSES];
  bool has_getoption = false, has_setoption = false;
  std::string chip_name;                     // --chip as given
  bool has_errors = false;                   // --errors was given
  uint32_t startup_int_bits = 0;             // 1 intcode, 2 intcodelo: set by the start-up generator
  bool is_fast_lookup = false;               // the double word's fast-lookup bit (no option sets it)
};

struct driver_state {
  std::vector<std::string> args;           // every command-line word, program path first
  std::vector<std::string> files;          // file names in collection order
  std::vector<std::string> sources, intermediates, objects, lpps, hexes;
  std::vector<std::string> pp_options;     // "-D", "-U", "-I" words and the driver's own
  uint32_t file_count = 0;
  std::string output_name;                 // base without folder, ending in "." + extension
  std::string output_dir, object_dir;      // full paths
  std::string chip_file;                   // dat/quil-18.ini of the installation
  std::string include_option;              // "-I" + the installation's include folder
  std::string version;                     // "9.63PL2"
  mem_space* spaces = nullptr;             // code, data, eedata, idloc, config
  bool has_code_ranges = false;            // after the chip, --rom and the reserves
  bool has_data_ranges = false;            // after the chip, --ram and the reserves
  std::string temp_names[3];               // assembly of the code generator, descriptor C file, parser spool
  std::string xref_temp;                   // the raw cross-reference file
  std::string link_object;                 // the final link's object (a temporary in the object folder)
  std::string function_list;               // the prelink's function sizes (a temporary)
  std::string sym_file, map_file;          // of the link
  std::vector<std::string> called_from_assembly;   // globals the objects reference, defined nowhere yet
  std::vector<std::string> function_calls;         // "caller:callee" from the objects' function facts
  std::vector<std::string> function_sizes;         // "name:value:value" likewise
};

extern driver_options dopt;
extern driver_state drv;

// option_table.cpp
extern option_row DRIVER_OPTIONS[];
void options_set_defaults();              // the marked defaults, then the driver's own
void driver_banner();                     // the two banner lines, once per run
extern const opt_program DRIVER_PROGRAM_INFO;

// ---------------------------------------------------------------- chip record

enum chip_key : int {
  CK_SFRFILE, CK_MODULE, CK_JARS, CK_MANUFACTURER, CK_COMPILER, CK_DEBUGGER, CK_DEFAULTMEM,
  CK_DEFAULTREG, CK_ARCHCLASS, CK_MAKE, CK_ROMSIZE, CK_RAMSIZE, CK_EXTMEM, CK_EEPROMSIZE, CK_COMMON,
  CK_ICD2RAM, CK_ICD2ROM, CK_PROCID, CK_START, CK_LIB, CK_ERRATA, CK_FAMILY, CK_INSTR, CK_FLASH_EW,
  CK_PERIPH, CK_ARCH, N_CHIP_KEYS
};
extern const char* const CHIP_KEY_NAMES[N_CHIP_KEYS];

struct chip_value {
  std::string text;
  int line = 0;
};
using chip_values = std::vector<chip_value>[N_CHIP_KEYS];

struct chip_range {
  uint32_t lo = 0, hi = 0;
};
struct chip_periph {
  std::string name;
  uint32_t lo = 0, hi = 0;
};

struct chip_record {
  std::string name;                  // the section name as written
  int architecture = 0;              // 1: PIC18
  int line = 0;                      // of the section header
  chip_values defaults;              // the lines before the first section
  chip_values section;               // the chip's section
  std::string procid, errata, family;
  uint32_t rom_size = 0, ram_size = 0, eeprom_size = 0;
  bool has_common = false;
  chip_range common;
  std::vector<chip_range> icd_ram, icd_rom;   // at most 4 each
  std::vector<chip_periph> periph;            // at most 4
  uint32_t flash_erase = 0, flash_write = 0;  // 0 unless a power of two
  bool has_extmem = false;
  uint32_t bank_count = 0;                    // set by the memory model
};

// chip_ini.cpp
chip_record* chip_find(const char* file, const char* name);
void chip_reset();   // frees what a chip_find that a fatal message ended had read
void chip_enumerate(const char* file, int (*callback)(chip_record* chip, void* context), void* context);
const char* chip_get(const chip_record* chip, int key);
const std::vector<chip_value>& chip_list(const chip_record* chip, int key);
const char* chip_arch_name(int architecture);
bool chip_is_j(const chip_record* chip);     // a chip whose name contains 'J'
extern chip_record* the_chip;                 // the selected chip

// ---------------------------------------------------------------- memory model

mem_space* space_code();
mem_space* space_data();
mem_class* class_named(const char* name);
void memory_reset();
bool space_has_ranges(const mem_space* s);                             // fresh code, data and eedata spaces
bool memory_parse_range_spec(const range_spec& spec, std::string* bad_tag);   // syntax only
void memory_build();                             // the chip, --rom/--ram, reserves, classes
void memory_class_options(pass_command* c);      // -A for code, then data
// What the final stage knows from the prelink's symbol file.
struct link_facts {
  uint32_t (*psect_size)(const char* psect);               // 0 when absent
  bool (*symbol)(const char* name, uint32_t* value);       // false when absent
};
void memory_placement_options(pass_command* c, const link_facts* final_stage);   // null: prelink
uint32_t memory_flash_end(const chip_record* chip);        // last address of a J part's flash
bool memory_is_access(uint32_t address);
uint32_t memory_ram_top();                       // the -pramtop address
int chip_info_line(chip_record* chip, void* context);   // --chipinfo

// ---------------------------------------------------------------- pass options

void pass_premac_predefines(pass_command* c);
void pass_parsel_options(pass_command* c);
void pass_coriant_chip_options(pass_command* c);
void pass_asteron_chip_options(pass_command* c);
void pass_ferrin_errata_options(pass_command* c);
void pass_purlow_fill_option(pass_command* c, int32_t bit);
void pass_vantrel_first_options(pass_command* c, int32_t bit);
std::string library_prefix();
std::string library_object_name(const std::string& name);
void libraries_pcode(std::vector<std::string>* first, std::vector<std::string>* second);
void libraries_object(std::vector<std::string>* libs);
void rewrite_old_options(std::vector<std::string>* args);

// ---------------------------------------------------------------- file names

std::string strf(const char* format, ...) __attribute__((format(printf, 1, 2)));   // a formatted text
// A text file's lines without their line ends (CR LF or LF); false when it cannot be read.
bool read_text_lines(const std::string& path, std::vector<std::string>* lines);

bool has_suffix(const std::string& name, const char* suffix);
bool is_assembly_file(const std::string& name);
std::string replace_extension(const std::string& name, const std::string& extension);
std::string name_in_dir(const std::string& name, const std::string& extension, const std::string& dir);
std::string name_in_output_dir(const std::string& extension);
std::string name_in_object_dir(const std::string& file, const std::string& extension);
void delete_file(const std::string& name);
// An output a later pass writes again (the prelink's symbol file, the hex
// file before the merge): removed when the run ends before that pass has made
// it whole (a signal, a failed pass); kept once whole. A name that is no
// regular file (a device, a link) is never removed.
void hold_output(const std::string& name);
void release_output(const std::string& name);
void add_placement_option(pass_command* c, const std::string& option);

// sym_table.cpp: the prelink's symbol file
void symt_reset();
void symt_release();
bool symt_read(const char* path, const std::string& list_file);
bool symt_has_symbol(const char* name);
uint32_t symt_value(const char* name);
bool symt_has_psect(const char* name);
uint32_t symt_psect_low(const char* name);
uint32_t symt_psect_size(const char* name);
bool symt_has_vector(uint32_t n);
uint32_t symt_function_total();

// startup_code.cpp
std::string gen_startup();

// runners.cpp
extern int n_failed_passes;
bool run_pass(pass_command* c);
bool run_listing(const std::string& file, const std::string& base);
bool run_preprocess(const std::string& file, const std::string& base, bool is_asm);
bool run_parse(const std::string& base);
bool run_assemble(const std::string& input, const std::string& base, const std::string& output, bool user);
bool run_link_stage(bool prelink, const std::string& startup_base);
bool run_two_stage_link();
bool run_convert(const std::string& output, int32_t bit);
bool run_merge_hex(const std::string& hex);
bool run_library(bool is_pcode);
bool run_xref();
void rewrite_prototypes(const std::string& base);
void stage_enter(const char* stage);
std::string object_temp(const char* suffix);   // unique to the run, in the object folder, removed at exit
void roads_start_clock();
void run_roads();
void stage_report();

// mapinfo.cpp: the memory-usage summaries
bool map_read(const char* path);
void map_reset();   // forgets the index of the classes' psects (before the spaces are freed)
void print_summaries(bool failed);

// objects.cpp
void objects_read();
void objects_reset();   // frees what the last objects_read built

// dump.cpp
void dump_driver(FILE* out);
