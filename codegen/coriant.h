// The code generator's shared records and functions, one section per
// subsystem: the command line, symbols and types, expression trees, known
// bits, the intermediate-code reader, declarations, lowering and the
// simplifier, points-to analysis, the call graph, the p-code library reader
// and the dump. The fixed tables (operators, registers) and the sparse bit
// sets have headers of their own, because the build-time generator and the
// unit tests use them alone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "asm_records.h"
#include "bitset.h"
#include "dag.h"
#include "hash.h"
#include "mem_range.h"
#include "ops.h"
#include "os.h"
#include "vec.h"

// ==== options ====================================================================================
// The command line of the code generator: the option table, the 18-bit mode
// word with its names, and the settings the options leave for the run.

// Mode bits (names in mode_names, in this order).
enum : int {
  MODE_PRO = 2, MODE_AVOCET = 3, MODE_NOTREGPAR = 4, MODE_HARDFLOAT = 5, MODE_GLOBOPT = 6, MODE_AUTOSTATIC = 7,
  MODE_FAST_DBL = 8, MODE_IEEE_DBL = 9, MODE_LFSROK = 10, MODE_ERRATA_FXX2_B3 = 11, MODE_ERRATA_FXX8_B4 = 12,
  MODE_ERRATA_4000_BOUNDARY = 13, MODE_FAST_INTS = 14, MODE_FORCEBANK = 15, MODE_SPEEDOPT = 16,
  MODE_SPACEOPT = 17, MODE_COUNT = 18,
};
extern const char* const mode_names[MODE_COUNT];

struct root_option {       // -B name[:n]
  char* name;
  uint32_t count;
};
struct call_size_option {  // -N name[:a[:b]]
  char* name;
  uint32_t sizes[2];
};
struct edge_option {       // -Q a[:b]
  char* caller;
  char* callee;
};

struct cg_options {
  uint32_t mode = 0;                  // the mode word, bit i = mode_names[i]
  bool is_feature_run = false;        // -F: list printf features only
  bool is_multi_file = false;         // -A: every argument after the options is an input
  const char* output_name = nullptr;  // -A file: the assembly output
  const char* sdb_name = nullptr;     // -D file
  os_out_file sdb_out;                // the SDB file, written beside its name
  FILE* sdb = nullptr;                // its stream while it is written
  char* chip_info = nullptr;          // -C text or CHIPINFO
  char* chip_line = nullptr;          // -P text
  char* chip_name = nullptr;          // the chip of the -P line ("18F452")
  uint32_t code_top = 0;              // highest program-memory address of the -P line
  bool is_bare_p = false;             // -P alone
  bool is_r_flag = false;             // -R (other than -RD)
  bool is_decimal = false;            // -RD: constants in decimal
  bool is_source_comments = false;    // -S
  int32_t u_number = 0;               // -U n
  int32_t global_opt = 0;             // global optimisation level (G, U letters)
  bool is_k_flag = false;             // K letter
  int32_t l_count = 0;                // L letters
  int32_t v_value = -1;               // V letter
  vec* roots = nullptr;               // -B (root_option*)
  vec* call_sizes = nullptr;          // -N (call_size_option*)
  vec* edges = nullptr;               // -Q (edge_option*)
  hash_table* wanted = nullptr;       // names that pull library modules (128 buckets)
  bool is_dump = false;               // --dump: print symbols, types and trees of the run
  bool is_dump_types = false;         // --dump=types: lowered nodes also show their types
  bool is_md_trace = false;           // --md-trace: each labelled statement's pattern chains on standard error
};

extern cg_options opt;

// Reads the options from argv[1...]; returns the index of the first non-option.
int options_read(int argc, char** argv);
bool option_is_wanted(const char* name);
bool mode_is_set(int bit);

// ==== symtab =====================================================================================
// Symbols and types of the code generator. Every name of the whole program
// (variables, functions, parameters, typedefs, structure and enumeration
// tags, base types, labels, objects the code generator makes) lives in one
// symbol table; every type is a small graph of type records built from the
// type strings of the intermediate code.

struct cg_symbol;
struct cg_func;

struct node;

// ---- types ---------------------------------------------------------------------

enum type_kind : uint8_t {
  TK_NONE = 0, TK_POINTER = 1, TK_FUNCTION = 2, TK_ARRAY = 3, TK_QUALIFIED = 4, TK_BASE = 5, TK_STRUCT = 6,
  TK_ENUM = 7,
};

// Arithmetic kind of a base type.
enum arith_kind : uint8_t { AK_VOID = 0, AK_SIGNED = 1, AK_UNSIGNED = 2, AK_FLOAT = 3, AK_BIT = 4 };

// Qualifier flags of a qualified type.
enum : uint32_t {
  Q_VOLATILE = 0x2, Q_FAR = 0x4, Q_NEAR = 0x8, Q_INTERRUPT = 0x10, Q_PERSISTENT = 0x20, Q_CONTROL = 0x100,
  Q_FASTCALL = 0x1000, Q_LOW_PRIORITY = 0x20000, Q_BDATA = 0x40000, Q_CONST = 0x80000,
};

struct qualifier_row {
  char letter;
  const char* name;
  uint32_t flag;
};
extern const qualifier_row qualifier_table[11];

// Flags word of a type record.
enum : uint32_t {
  TF_FPTR_KNOWN = 0x1,    // the function-pointer answer below is cached
  TF_IS_FPTR = 0x2,       // the type is a pointer to a function
  TF_PROGMEM = 0x4,       // objects of this type live in program memory
  TF_UNION = 0x8,         // a structure record that is a union
  TF_COMPARING = 0x10,    // a structure being compared (recursive types end as equal)
  TF_CLASSED = 0x20,      // a pointer given a class word by the points-to analysis
};

struct cg_struct;         // member list and layout of a structure or union
struct cg_enum;           // enumerators of an enumeration

struct cg_type {
  type_kind kind = TK_NONE;
  uint16_t align = 1;                // alignment in bytes
  uint32_t flags = 0;                // TF_*
  cg_type* sub = nullptr;            // pointer target, function result, array element, unqualified type
  uint8_t ptr_class = 0;             // pointer: 1, 2 or 3
  uint8_t ptr_size = 0;              // pointer: size in bytes
  uint32_t ptr_word = 0;             // pointer: class word of its possible targets
  vec* params = nullptr;             // function: parameter types (cg_type*)
  uint32_t count = 0;                // array: element count
  uint32_t quals = 0;                // qualified: Q_* flags
  const char* name = nullptr;        // base: type-string name ("i", "uc", ...)
  uint32_t size = 0;                 // base and enumeration: size in bytes
  arith_kind arith = AK_VOID;        // base and enumeration: arithmetic kind
  cg_struct* st = nullptr;           // structure or union
  cg_enum* en = nullptr;             // enumeration
  cg_symbol* tag = nullptr;          // structure, union or enumeration: its tag symbol
};

struct cg_struct {
  vec* members = nullptr;            // member symbols in order
  uint32_t size = 0;                 // laid-out size
  bool is_laid_out = false;
  bool is_union = false;
  uint32_t packing = 0;              // packing value at declaration (0: byte alignment)
};

struct cg_enum {
  vec* values = nullptr;             // enumerator values (int32_t stored in the pointer)
  vec* names = nullptr;              // enumerator names (char*), once the [n record came
  int32_t min = 32767;               // smallest value seen
  int32_t max = -32768;              // largest value seen
  const char* int_name = nullptr;    // base type of the same size ("c", "s", "i", "l")
  bool is_closed = false;            // the ".." of its [c record was read
};

// ---- symbols -------------------------------------------------------------------

// Storage classes.
// Bank markers of a placed object (otherwise the address divided by 256).
enum : int32_t { BANK_ACCESS = -1, BANK_SPANS = -2, BANK_UNPLACED = -3, BANK_FAR = 252, BANK_BIT = 255 };
enum : uint8_t { SC_TYPENAME = 0, SC_PARAM = 1, SC_AUTO = 2, SC_REGISTER = 3, SC_EXTERN = 4, SC_STATIC = 5 };

// Symbol flags.
enum : uint32_t {
  SF_ABSOLUTE = 0x1,         // placed at abs_addr
  SF_NO_STORAGE = 0x2,       // declared without storage in the modules read so far
  SF_OWN_NAME = 0x4,         // module-level name of its own
  SF_MADE = 0x8,             // made by the code generator
  SF_USED = 0x10,            // referenced
  SF_BASE_TYPE = 0x20,       // one of the installed base types
  SF_VOLATILE = 0x40,        // of volatile-qualified type
  SF_INCOMPLETE = 0x80,      // no element count yet
  SF_WRITTEN = 0x100,        // its SDB record was written
  SF_ADDRESS_TAKEN = 0x200,
  SF_REG_RESIDENT = 0x400,   // lives in a register
  SF_LOADED = 0x800,         // loaded into its register
  SF_INTERRUPT = 0x1000,     // an interrupt function, or an auto of one
  SF_REG_PARAM = 0x2000,     // parameter declared register
  SF_UNION = 0x4000,         // a structure tag that is a union
  SF_INLINE = 0x8000,        // function marked inline
  SF_HIDDEN = 0x10000,       // never written to the SDB file
  SF_HAS_BODY = 0x20000,     // a function whose body was read
  SF_MEMBER = 0x40000,       // a structure or union member
  SF_BITFIELD = 0x80000,     // a bit-field member
  SF_KEEP_NAME = 0x100000,   // keeps its name on every interrupt level
  SF_CALLED_PTR = 0x200000,  // called through a pointer
  SF_REENTRANT = 0x400000,   // a function whose autos and parameters live on a stack
  SF_NO_WARNING = 0x800000,  // read from a library: never-called and simplifier warnings are silenced
  SF_ASSIGNED = 0x1000000,   // given a value somewhere in the program
  SF_KEPT = 0x2000000,       // never swept as unused
  SF_FROM_ASM = 0x4000000,   // named from assembly text
  SF_REPORTED = 0x8000000,   // its recursion warning was given
  SF_UNUSED = 0x10000000,    // swept as unused
  SF_NEVER_READ = 0x20000000,  // assigned but never read: stores to it are dropped
  SF_EXEMPT = 0x40000000,    // takes no part in pointer-call marking
  SF_WARNED = 0x80000000u,   // its uninitialised-use or uninitialised-pointer warning was given
};

// Declaration flags: the marks of the [v class token.
enum : uint32_t {
  DF_F_MARK = 0x1,           // "f" was given
  DF_VARARGS = 0x2,          // "v" was given
  DF_NUMBERED = 0x4,         // a function number was given
  DF_UPPER_CASE = 0x20,      // the class letter was upper case
  DF_READ = 0x40,            // read by a statement as written (before any value of it is folded)
};

struct cg_symbol {
  uint32_t number = 0;               // running, from 1, unique in the run
  char kind = 0;                     // 'F' object or function, 'N' type name, 'D' structure tag, '>' enum tag
  uint8_t storage = 0;               // SC_*
  uint16_t module = 0;               // index of its module
  char* name = nullptr;              // as read
  char* c_name = nullptr;            // C name
  char* asm_name = nullptr;          // assembler name
  cg_type* type = nullptr;           // default: the void type
  const char* file = nullptr;        // file of the declaration
  int32_t line = 0;                  // line of the declaration
  int32_t depth = 0;                 // scope depth of the declaration
  int32_t depth_line = 0;            // line at which that scope opened
  uint32_t flags = 0;                // SF_*
  uint32_t decl_flags = 0;           // DF_*
  uint32_t abs_addr = 0;             // absolute address
  int32_t param_index = 0;           // parameter position
  int32_t label = 0;                 // label number
  cg_symbol* owner = nullptr;        // owning function of a parameter or auto
  vec* params = nullptr;             // function: parameter symbols
  vec* autos = nullptr;              // function: automatic symbols
  vec* moved_autos = nullptr;        // function: autos moved out of the compiled stack, objects of their own
  vec* reg_vars = nullptr;           // function: register-resident variables
  cg_func* func = nullptr;           // function record, once its body is read
  void* graph = nullptr;             // call-graph record
  cg_symbol* def = nullptr;          // structure tag: the definition it aliases
  int32_t frame_offset = 0;          // parameter or auto: offset in its block
  uint8_t reg = 0;                   // register it lives in
  uint8_t bit_width = 0;             // bit-field member: width
  uint8_t bit_offset = 0;            // bit-field member: bit offset
  uint8_t arrival_reg = 0;           // parameter: the register it arrives in (0: memory)
  uint32_t small_size = 0;           // its type's size when at most 3 bytes, else 0
  uint32_t printf_mask = 0;          // printf features its function uses
  int32_t func_number = 0;           // the digits after "f"
  uint16_t level_masks[2] = {0, 0};  // interrupt-level masks
  uint32_t call_sizes[2] = {0, 0};   // raised by the callsizes pragma and -N
  char* call_name = nullptr;         // callname pragma
  bitset* regs_used = nullptr;       // regsused pragma
  uint32_t param_size = 0;           // function: size of its argument block
  uint32_t va_read_word = 0;         // parameter block: class word of the pointers va_arg reads from it
  uint32_t member_offset = 0;        // member: byte offset
  uint32_t use_count = 0;
  int32_t end_line = 0;              // function: line of its closing brace
  uint32_t init_size = 0;            // bytes the initialiser lays out
  node* init = nullptr;              // initialiser items (a list tree), or null
  vec* init_items = nullptr;         // initialiser items in order (node*)
  vec* init_layout = nullptr;        // laid-out data items (init_datum*)
  vec* targets = nullptr;            // pointer: functions it may point to (cg_symbol*)
  vec* flows_from = nullptr;         // pointer: pointers whose targets flow into it
  void* points_to = nullptr;         // node of the data points-to analysis
  vec* callers = nullptr;            // functions registered as calling or referencing it
  vec* arg_partners = nullptr;       // functions whose arguments conflict with its own
  uint16_t call_count = 0;           // calls counted by the call graph
  uint16_t level_mask = 0;           // walk level mask when its function record was made
  uint32_t main_depth = 0;           // call depth on the main line
  uint32_t level_depth = 0;          // call depth on its interrupt level
  // Placement and frames (placement.cpp, program.cpp, offsets.cpp).
  int32_t bank = BANK_UNPLACED;      // placed object: its 256-byte bank or a BANK_* marker
  uint32_t address = 0;              // placed object: its address (a bit: its bit address)
  bool is_placed = false;            // placed object: has an address
  bool is_in_memory = false;         // auto or parameter: has a slot in its block
  bool is_pending = false;           // function: its code is still to be written
  bool is_in_area = false;           // placement lays it out in the area this pass
  uint8_t shared_on = 0;             // moved auto: 1 + the walk level of its shared area (share_offset)
  uint32_t auto_size = 0;            // function: bytes of its autos
  uint32_t temp_sizes[3] = {0, 0, 0};   // function: its three temporary areas
  uint32_t extra_size = 0;           // function: parameter-side area beyond its parameters
  uint16_t emitted_levels = 0;       // function: walk masks its code was written for
  uint16_t offset_levels = 0;        // function: walk masks its offsets were written for
  uint16_t reached_levels = 0;       // function: walk masks from which the frame layout reached it
  // Local allocation (blocks.cpp).
  uint16_t reg_flags = 0;            // RF_*
  int32_t slot_number = 0;           // its slot in the function's variable table (0: none yet)
  // An auto moved out of the stack (below) shares its bytes with the objects
  // of functions never live with its own: 1 + the walk level it is laid out
  // on (shared_on above, 0: placed alone), and its offset in their area.
  uint32_t share_offset = 0;
  // An auto moved out of the stack from a function reached from several
  // roots: the objects of the interrupt levels' copies (1-3), "i<n>" names.
  cg_symbol* level_objects[4] = {};
  cg_symbol* next = nullptr;         // next symbol of its hash chain
};

// ---- the table -----------------------------------------------------------------

constexpr uint32_t SYM_BUCKETS = 101;

struct base_types {               // the base types remembered at installation
  cg_type* v;
  cg_type* d;
  cg_type* b;
  cg_type* uc;
  cg_type* x;
  cg_type* ux;
  cg_type* i;
  cg_type* l;
};
extern base_types base;

extern cg_symbol* sym_buckets[SYM_BUCKETS];
extern int32_t sym_depth;                 // current scope depth
extern int32_t sym_depth_line;            // line at which the current scope opened
extern bool sym_pointer_analysis_done;    // pointers made from now on get class 1
extern uint32_t sym_code_width;           // code-address width: 2, or 3 above 64 KiB

uint32_t sym_hash(const char* name);
void sym_install_base_types(bool ieee_double);
cg_symbol* sym_find(const char* name);              // null when absent
cg_symbol* sym_find_or_make(const char* name);
cg_symbol* sym_declare(const char* name);           // new unless found at the current depth
cg_symbol* sym_new_unlinked(const char* name);      // a fresh record, not in the table
// The name a message gives: the C name the user wrote, not the "_" form the
// intermediate code gives globals and autos (a static local's own C name).
const char* sym_user_name(const cg_symbol* s);
void sym_link(cg_symbol* s);                        // put at the head of its bucket
cg_symbol* sym_make_temp();
cg_symbol* sym_string_label(int32_t label);         // "STR_%ld", made on first need
void sym_free(cg_symbol* s);
void sym_rename(cg_symbol* s, char* cg_symbol::*field, char* text);   // name, c_name or asm_name; text is taken
void sym_close_scope(int32_t new_depth);
uint32_t sym_count();                               // symbols made so far
vec* sym_all();                                     // every symbol made, in number order
void sym_reset();                                   // forget every symbol (tests, fuzzing)

// ---- type operations -----------------------------------------------------------

cg_type* type_alloc();                              // a cleared record, released by sym_reset
uint32_t type_records();                            // records handed out since the last sym_reset (tests)
cg_type* type_parse(const char* text);              // type token without its back-quote
cg_type* type_derive(int kind, cg_type* t);         // TK_POINTER, TK_FUNCTION, TK_ARRAY, TK_QUALIFIED
cg_type* type_array(cg_type* element, uint32_t count);
cg_type* type_qualify(cg_type* t, uint32_t flags);
cg_type* type_unqualify(cg_type* t, uint32_t flags);   // remove flags
cg_type* type_strip(cg_type* t);                    // the unqualified type
uint32_t type_quals(const cg_type* t);              // qualifier flags at the top level
// Qualifiers of a function: those of its type and those written on its
// result type (where type strings put "interrupt" and "low_priority").
uint32_t function_quals(const cg_type* t);
cg_type* type_target(cg_type* t);
uint32_t type_size(cg_type* t);
cg_type* type_by_size(uint32_t size, arith_kind arith);
uint32_t type_smallest_int_size(int64_t value, bool is_signed);
arith_kind type_arith(cg_type* t);                  // of the unqualified type; enums by their sign
bool type_is_function_pointer(cg_type* t);
bool type_equal(cg_type* a, cg_type* b);
void struct_layout(cg_type* t);
void settle_wide_fields(cg_type* t);   // laid out again with member names (null: every one left)
uint32_t qualifier_flag(char letter);               // 0 for a letter not in the table
void type_text(char* out, uint32_t size, cg_type* t);   // text form for messages and dumps

// ==== tree =======================================================================================
// Expression trees: every expression and statement of a function body is a
// binary tree of nodes. This file holds the node record (with the words that
// code selection labels it with), the node pool, copying, freeing,
// structural equality, the generic walkers and the name map that numbers
// functions and objects.

struct cg_func;

// One element of a node's pattern chain, pushed by the matcher.
struct chain_element {
  int16_t pattern = 0;       // pattern number
  uint8_t result = 0;        // result register
  uint8_t location = 0;      // location register
  uint8_t scratch = 0;       // scratch register
};

constexpr int CHAIN_MAX = 8;   // pattern elements a node can carry

struct node_chain {
  int32_t count = 0;                       // elements in use
  chain_element elements[CHAIN_MAX] = {};  // in the order pushed
};

// Node marks.
enum : uint32_t {
  NM_COMPILER_CONST = 0x40,   // constant or conversion made by the compiler itself (silences constant-condition and shorter-type warnings)
  NM_LIVE = 0x2000,           // set on creation, cleared on free
  NM_EFFECT = 0x4000,         // subtree reads a volatile object or has an effect
  NM_LEFT_FIRST = 0x8000,     // code selection evaluates the left child first
  NM_CALL_LEFT = 0x80,        // the path to the statement's first call runs through the left child
  NM_CALL_RIGHT = 0x100,      // ... through the right child
  NM_CAST = 0x10000,          // conversion written as a cast (its type read with an apostrophe): no shorter-type warning
  NM_VA_STEP = 0x20000,       // va_arg's step over its argument: the read of the argument is the macro's own
};

// The six register/variable sets of a node. They are made on first need
// (node_set) and a null one is empty: most nodes are never labelled, and a
// labelled statement's sets (and pattern chains) go again once its
// function's code is written (tree_release_labels), so that the trees of
// every function, kept for the whole program, do not each hold six sets.
enum : int { NS_USED = 0, NS_VALUE = 1, NS_BUSY = 2, NS_NEED = 3, NS_VARS = 4, NS_REQUIRE = 5, NS_COUNT = 6 };

struct bit_member {            // member record of a BITFIELD node
  uint8_t offset = 0;          // bit offset in the storage unit
  uint8_t width = 0;           // width in bits
};

// Every set pointer of a node without sets: all null (node_set gives it its own).
extern bitset* node_no_sets[NS_COUNT];

// The fields are ordered by width, so that no padding lies between them: a
// program keeps every function's trees until its code is written.
struct node {
  int32_t op = 0;                      // operator code (ops.h)
  int32_t goal = 0;                    // goal the matcher labelled it for
  uint32_t marks = 0;                  // NM_*
  uint32_t call_word = 0;              // callee's number * 65536 + argument offset
  int32_t value = 0;                   // CONST integer, REG register, label numbers
  int32_t line = 0;                    // source line current when made
  int32_t indirection = 0;             // indirection level of the points-to node
  uint16_t need_number = 0;            // need number of the matcher's need pass
  uint16_t height = 1;                 // 1 for a leaf, else 1 + the larger child height
  int16_t switch_value = 0;            // set on switch nodes by the sequence reader
  uint8_t pinned = 0;                  // pinned register
  node_chain* chain = nullptr;         // pattern chain (cleared by the simplifier on every visit)
  bitset** sets = node_no_sets;        // used, value, busy, need, variables read, requirement (union of children's); null: empty
  cg_type* type = nullptr;             // the node's type; for TYPE the carried type
  const char* file = nullptr;          // source file current when made
  char* source_text = nullptr;         // source text attached to a statement
  vec* operands = nullptr;             // operand vector (CALLARGS, calls being lowered)
  cg_func* func = nullptr;             // function record of a call
  void* points_to = nullptr;           // points-to node
  node* left = nullptr;
  node* right = nullptr;
  cg_symbol* sym = nullptr;            // symbol of an ID
  double fvalue = 0;                   // FCONST value
  char* text = nullptr;                // text of a "[;" node (owned)
  bit_member* member = nullptr;        // BITFIELD member record
  node* pair = nullptr;                // link from each arm of a ":" node to the other arm
  intptr_t extra = 0;                  // one further word copied with the node
};

// The walk orders of tree_walk (three bits per step, read from the low end).
enum : unsigned {
  WALK_LNR = 161, WALK_NLR = 140, WALK_LRN = 273, WALK_RLN = 266, WALK_RNL = 98, WALK_NRL = 84,
};

typedef node* (*walk_fn)(void* context, node* n, bool is_conditional, bool is_control, bool is_used);

extern bool tree_changed;       // set by node_new and node_free (the simplifier's changed flag)
extern const char* tree_file;   // reader's current position, stamped on new nodes
extern int32_t tree_line;
// node_new, node_free and their hundreds of callers share the two above; a step that stamps what it
// makes with another position, or makes nodes that change no tree the simplifier looks at, sets
// them for its own time with one of these, and the values before come back when it ends. The
// reader's position is one such scope that lasts the whole run (nodes made outside every step
// carry the position the reader reached); the simplifier's rounds are a change scope of their own.
// Nothing else sets them: a change is noted through tree_note_change.
void tree_note_change();        // a tree changed (node_new, node_free, a rule that changes a node in place)
class tree_position_scope {
 public:
  tree_position_scope() : file(tree_file), line(tree_line) {}
  tree_position_scope(const char* f, int32_t l) : tree_position_scope() { set(f, l); }
  ~tree_position_scope() { restore(); }
  tree_position_scope(const tree_position_scope&) = delete;
  tree_position_scope& operator=(const tree_position_scope&) = delete;
  void set(const char* f, int32_t l) { tree_file = f, tree_line = l; }   // new nodes from here on
  void restore() { tree_file = file, tree_line = line; }                  // the position before, again

 private:
  const char* file;
  int32_t line;
};
class tree_change_scope {
 public:
  tree_change_scope() : was(tree_changed) {}
  ~tree_change_scope() { tree_changed = was; }
  tree_change_scope(const tree_change_scope&) = delete;
  tree_change_scope& operator=(const tree_change_scope&) = delete;
  void note_changed() { was = true; }   // the work changed the tree after all: the flag ends set
  void clear() { tree_changed = false; }               // the work's own changes are noted from here on
  bool is_changed() const { return tree_changed; }     // ... and whether there were any since

 private:
  bool was;
};

node* node_new(int op);
bitset* node_set(node* n, int which);   // the node's set, made when it has none yet
node_chain* node_chain_of(node* n);     // the node's pattern chain, made empty when it has none yet
void node_drop_chain(node* n);          // its pattern chain (if any) back to the pool
void tree_release_labels(node* n);      // the tree's sets back to the pool and its pattern chains freed
void node_free(node* n);
void tree_free(node* n);
node* const_node(int32_t v);
node* type_node(cg_type* t);
node* node_copy(const node* n);
node* tree_copy(const node* n);
// A sequence whose second part put statements in front (later): its first part, then those, go into list, and
// the sequence becomes its second part; without such statements it stays. Frees later.
node* sequence_in_front(node* seq, vec* list, vec* later);
void node_pool_release();
void node_pool_trim();       // slabs without a live node given back
bool tree_equal(const node* a, const node* b);
node* tree_walk(unsigned order, void* context, node* tree, walk_fn fn, bool is_conditional = false,
                bool is_control = false, bool is_used = true);
node* tree_find(node* tree, void* context, bool (*predicate)(void* context, node* n));
bool tree_has_side_effects(const node* tree);
bool tree_names_array(const node* n);   // an array named stands for its address (not read)
bool tree_uses_symbol(const node* tree, const cg_symbol* s);
bool tree_is_constant(const node* n);
uint32_t pointee_size(const node* n);
bool tree_is_zero(const node* n);
bool tree_operands_overlap(const node* n);
uint16_t tree_height(const node* n);
uint32_t node_pool_live();     // nodes handed out and not freed (tests)
uint32_t node_pool_slabs();    // slabs the pool holds (tests)
uint32_t node_chain_pool_free();   // pattern chains kept for reuse (tests)

struct packed_trees;

// Trees packed into bytes and made again (tree_pack.cpp); null when a tree
// carries what packing does not keep (labels, sets, links between nodes).
packed_trees* trees_pack(const vec* trees);
vec* trees_unpack(const packed_trees* p);
void trees_pack_free(packed_trees* p);
// A function's trees as read, packed between their uses (as_read null then).
void func_pack_as_read(cg_func* f);
void func_unpack_as_read(cg_func* f);   // as_read made from the packed form
void func_drop_unpacked(cg_func* f);    // those nodes gone again
void func_forget_as_read(cg_func* f);   // the packed form gone, once nothing reads it again
// A function's lowered statements, packed between the passes that read them
// (f->stmts empty while they are).
bool func_pack_stmts(cg_func* f);   // false when they stay nodes
void func_open_stmts(cg_func* f);     // f->stmts made from the packed form, which stays
void func_close_stmts(cg_func* f);    // those nodes gone again
void func_unpack_stmts(cg_func* f);   // f->stmts made from the packed form, which goes

// The name map: every function and object name gets a small number and back.
uint32_t name_number(cg_symbol* s);
cg_symbol* number_symbol(uint32_t n);
void name_map_reset();

// ==== knownbits ==================================================================================
// Known-bit tracking: which bits of a 32-bit word of machine state (bits 0-3
// the bank-select register) have a known value while code is generated, so
// that an instruction that would only set what is already there can be left
// out. Knowledge flows along a function's statements, between its blocks,
// and between functions through their entry and exit states.

struct kb_state {
  uint32_t mask = 0;        // bits whose value is known
  uint32_t values = 0;      // their values (other bits mean nothing)
};

constexpr uint32_t KB_BANK = 0xF;   // the bank-select register

struct kb_block {
  kb_state in;              // what is known on entry
  kb_state gen;             // what the block's own code leaves known at its end
  uint32_t preserved = 0;   // bits the block does not change
  kb_state out;             // what is known at its end
  vec* preds = nullptr;     // predecessor block numbers (uintptr_t)
};

struct kb_function {
  kb_state entry;                   // what every caller leaves known
  bool has_entry = false;           // the entry state was set
  kb_state exit;                    // what is known when it returns
  uint32_t unchanged = 0xFFFFFFFFu; // bits no path through it changes
  vec* blocks = nullptr;            // kb_block*, at least one once generated
};

// What is known while a function's code is written: the expander holds it (expand_state::known)
// and hands it to the escapes, which ask and tell it.
struct kb_tracker {
  kb_state now;                 // the current state
  uint32_t changed = 0;         // bits made unknown since the block began
};
// What the tracking keeps over the whole program.
struct kb_program {
  uint32_t touched = 0;         // every bit asked about or changed
  bool is_used = false;         // set by every operation
  bool is_program_changed = false;   // an iteration changed some block's out-state
  bool is_recording = false;    // silent passes of the block emission: incoming states are recorded
  int phase = 0;                // whole-program phase (incoming states recorded above 4)
};
extern kb_program kb_whole;

void kb_reset();                // the program's part (tests)
void kb_forget(kb_tracker* k, uint32_t mask);
void kb_set(kb_tracker* k, uint32_t mask, uint32_t values);   // an instruction set these bits
void kb_set_entry(kb_function* f, kb_state s);
void kb_set_exit(kb_function* f, kb_state s);
bool kb_all_known(kb_tracker* k, uint32_t mask);
uint32_t kb_known_value(kb_tracker* k, uint32_t mask);
kb_state kb_merge(kb_state a, kb_state b);
kb_state kb_apply(kb_state a, kb_state g);
// Before a call: the current state becomes an incoming state of each callee.
void kb_note_call(const kb_tracker* k, kb_function* const* callees, uint32_t count);
// After a call: only what every callee leaves unchanged stays known, and
// what their exit states agree on becomes known.
void kb_after_call(kb_tracker* k, kb_function* const* callees, uint32_t count);
void kb_record_incoming(kb_function* f, kb_state incoming);
// The block data flow of one function; regenerate (may be null) runs the
// function's block code again after a change.
void kb_propagate(kb_function* f, void (*regenerate)(kb_function* f, void* context), void* context);
kb_block* kb_add_block(kb_function* f);
void kb_add_pred(kb_block* b, uint32_t pred);
void kb_free_blocks(kb_function* f);

// ==== reader =====================================================================================
// The intermediate-code reader: input sources (files, standard input and
// library modules, which may be scrambled), the token reader, the expression
// reader, the record dispatcher with its pragmas, string literals with tail
// sharing, initialisers and the data classes of global variables.

constexpr int TOKEN_MAX = 510;          // longest token; a longer run is split
constexpr int VERSION_MAJOR = 3;        // the version the reader expects
constexpr int VERSION_MINOR = 2;
constexpr int PSECT_RENAMES_MAX = 30;
constexpr int EXPRESSION_DEPTH_MAX = 4000;   // deeper nesting is an expression error

struct input_source {
  FILE* file = nullptr;                  // the open file, or null for a text in memory
  const unsigned char* text = nullptr;   // the text in memory
  size_t length = 0;                     // its length
  size_t pos = 0;                        // next byte of the text
  int64_t budget = -1;                   // bytes left to take; -1 without limit
  bool is_scrambled = false;             // a library module: bytes after the version line are scrambled
  bool is_descrambling = false;          // past the version line of a scrambled source
  uint8_t counter = 0;                   // byte counter of the descrambling
  bool is_library = false;               // position lines resolve against the sources folder
  int pushback = -1;                     // a byte read and given back
  bool has_peek = false;                 // a token was looked at and not yet taken
  char peek[TOKEN_MAX + 1] = {};         // that token
  char token[TOKEN_MAX + 1] = {};        // the token last returned
  // While a rewrite's replacement is read, a token starting with L, R, N or J
  // is a path into this tree, read as a copy of the node reached.
  node* rewrite_source = nullptr;
};

// The function record: one per function whose body was read.
struct cg_func {
  vec* stmts = nullptr;                  // statement trees
  vec* as_read = nullptr;                // the trees as read, before lowering (null while packed)
  packed_trees* as_read_packed = nullptr;   // the same packed, from the first lowering on (tree_pack.cpp)
  packed_trees* stmts_packed = nullptr;     // the statements packed between their uses (stmts empty then)
  cg_symbol* sym = nullptr;              // the function
  bitset* used = nullptr;                // registers used
  bitset* clobbered = nullptr;           // registers clobbered
  uint16_t level_bits = 0;               // level bits of the walks in which it was made
  void* blocks = nullptr;                // block data of local allocation
  char* comment = nullptr;               // source echo collected for the next statement
  kb_function kb;                        // known-bit states at entry and exit
  vec* fetched_pointers = nullptr;       // temporaries of pointers called through, by their order in the body
};

struct string_literal {
  cg_symbol* sym = nullptr;              // "STR_%ld"
  unsigned char* bytes = nullptr;
  uint32_t length = 0;
  int32_t label = 0;
  string_literal* holder = nullptr;      // the literal that holds its bytes, once tails are shared
  uint32_t offset = 0;                   // its offset in the holder
};

struct init_datum {                      // one laid-out item of an initialiser
  uint32_t offset = 0;                   // byte offset in the object
  uint32_t size = 0;                     // bytes
  node* value = nullptr;                 // the value (null for padding and bit-field units)
  uint32_t bits = 0;                     // bit-field unit: the collected value
  bool is_padding = false;               // zero bytes
  bool is_bit_unit = false;              // collected bit-fields
  cg_type* type = nullptr;               // the scalar's type (a pointer's class sizes it)
};

struct psect_rename {
  char* old_name;
  char* new_name;
};

enum data_class : int { DC_CONST = 0, DC_INIT = 1, DC_PERSISTENT = 2, DC_BSS = 3, DC_COUNT = 4 };

struct reader_state {
  const char* file = "";                 // current file (position lines)
  int32_t line = 0;                      // current line
  uint16_t module = 0;                   // index of the module being read
  cg_symbol* current_function = nullptr; // the function a defining [v made current
  cg_func* body = nullptr;               // the open function body, if any
  int32_t string_base = 0;               // added to string labels of this module
  int32_t label_base = 0;                // added to labels of this module
  int32_t max_string = 0;                // highest relocated string label seen
  int32_t max_label = 0;                 // highest relocated label seen
  uint32_t level_mask = 1;               // interrupt-level mask of the current function
  int32_t switch_kind = 0;               // 0 auto, 1 simple, 2 search, 3 direct
  int32_t return_offset = 0;
  psect_rename renames[PSECT_RENAMES_MAX] = {};
  int32_t n_renames = 0;
  bool is_main_exit = false;
  bool in_library = false;               // the module being read comes from a p-code library
  bool has_float = false;                // a node read so far has a float value (the float routines are wanted)
  bool has_stack_mode = false;           // a USR_MODE or SYS_MODE stack size was written
  uint32_t packing = 0;
  int32_t depth = 0;                     // scope depth
  int32_t expr_depth = 0;                // nesting of the expression being read
  char* pending_comment = nullptr;       // source echo for the next node
  vec* libraries = nullptr;              // library paths set aside
  vec* variables = nullptr;              // every variable declared (cg_symbol*)
  vec* classes[DC_COUNT] = {};           // the data classes after reading
  uint32_t class_sizes[DC_COUNT] = {};   // total size of each class
  vec* literals = nullptr;               // string literals (heads after sharing)
  vec* shared_literals = nullptr;        // literals whose bytes lie in another's tail
  vec* functions = nullptr;              // finished functions (cg_func*)
  vec* printf_users = nullptr;           // functions with a printf feature mask, in reading order
  bitset* allowed_regs = nullptr;        // registers statements may be labelled within
  bitset* allowed_saved = nullptr;       // its saved copy
  FILE* out = nullptr;                   // the assembly output
  const char* sdb_file = nullptr;        // last file written to the SDB file
  int32_t sdb_line = 0;                  // last line written to the SDB file
};

extern reader_state rd;

void reader_init(FILE* out);
void read_all_input(char** paths, int count);
bool input_readable(const char* path);   // false (errno set) for a folder or a file that cannot be opened
void read_module(input_source* src);
void read_records(input_source* src);         // records of a text (the declarations of rewrites)
node* rewrite_path(node* source, const char* token);   // a path token into source (input_source::rewrite_source)
const char* next_token(input_source* src);    // null at the end of input
const char* peek_token(input_source* src);
bool expect_close(input_source* src);         // reads "]"; 714 when it is something else
node* read_expression(input_source* src);     // null at the end of input
void reader_finish();                          // share string tails and sort the data classes
void share_string_tails();
void sort_data_classes();
void drop_initialisers(vec* variables);   // from the initialised class to the uninitialised one
void read_initialiser(input_source* src);
void relayout_initialisers();   // after the pointer analysis: pointers sized by their classes
void forget_sized_initialisers();   // the items kept as read for sizeof (reader reset)
void read_string_literal(input_source* src);
void reader_reset();                           // forget everything read (fuzzing)
void read_pragmas(input_source* src);          // the sub-records of a [p record

// ==== decls ======================================================================================
// Declarations from the intermediate code ([v, [s, [u, [c and [n records)
// with assembler names and parameter layout; the SDB debug file; the list of
// printf features; signature words; constant folding of the small trees that
// declarations and initialisers carry.

// SDB class letters by storage class.
extern const char sdb_class_letters[6];

void declare_variable(input_source* src);
void declare_struct(input_source* src, bool is_union);
void declare_enum(input_source* src);
void name_members(input_source* src);
uint32_t layout_parameters(cg_symbol* function);
uint32_t signature_word(cg_symbol* function);
void decls_reset();
void decls_end_module();                 // module-local names leave the name table
void decls_close_scope(int32_t new_depth);   // a block ends; its type names and tags stay visible

// Gives a freshly read operator node its type from its children.

// The SDB file.
void sdb_header();
void sdb_position();
void sdb_type_string(cg_type* t);
void write_type_string(FILE* out, cg_type* t);  // the SDB form, followed by a blank
void sdb_write_program();                // every function with its block, then the data classes

// The -F listing of printf features.
void list_printf_features();

// Marks every symbol that a statement tree names as used (for the SDB file).
void mark_used_symbols();

// ==== lower ======================================================================================
// Lowering of expression trees: the node builder tree_make that types every
// node and lowers calls, members and built-ins; the statement rewriter that
// turns "&&", "||" and "?:" into branches and runs the simplifier to a fixed
// point; the simplifier with constant folding; and the small shape tests on
// trees and variables that these and the register allocation share.

// ---- compiler-made labels ----------------------------------------------------------

// A label is a CONST whose value is a base plus a label number from one
// counter for the whole run. The counter is 32-bit and never wraps; numbers
// stay below the distance between two bases, so labels of different bases
// never meet.
enum : int32_t {
  LB_LOGIC_L1 = 100000000, LB_LOGIC_L2 = 200000000, LB_LOGIC_SIMPLE = 300000000, LB_COND_VALUE = 400000000,
  LB_COND_SIMPLE = 500000000, LB_AND_BRANCH = 600000000, LB_AND_STMT = 700000000, LB_OR_STMT = 800000000,
  LB_COND_STMT = 900000000,
};
constexpr uint32_t LABEL_NUMBER_LIMIT = 100000000;   // numbers stay below the gap between bases

uint32_t label_next();                     // the next label number (from 1)
node* label_node(int32_t base, uint32_t number);
void label_reset();

// ---- the function being lowered ----------------------------------------------------------

// What steers the lowering of one function and the state of its statement lowering. Its maker (the
// program analysis, for each function it lowers; the code writer, for the steps it runs) keeps it on
// its stack and hands it to lower_function, rewrite_function and the lowering steps; while those run it
// is the current lowering (lowering_scope), where the layers without a lowering at hand find it: the
// tree builder (tree_make, id_node), lower_temp, tree_rewrite's walk and the constant folding.
struct lowering_context {
  cg_func* func = nullptr;               // the function whose statements are lowered
  bool is_classed = false;               // pointer classes are known (the lowering after the points-to analysis)
  int lowering = 0;                      // 1 or 2 in the analysis' lowerings, 0 while code is written
  bool uses_known = false;               // use counts of the whole program are settled (the second lowering)
  bool is_relowering = false;            // lowered before: its messages were given then (the second lowering)
  char* pending_text = nullptr;          // source text for the next statement appended
  uint32_t callee_temps = 0;             // pointers called through fetched into temporaries so far
  uint32_t dropped = 0;                  // parts without effect dropped from the statement being lowered
  uint32_t unwarned_drops = 0;           // depth of parts whose dropping is not counted (a cast to void)
  uint32_t idle_depth = 0;               // depth of conditional statements known to be without effect
  lowering_context() = default;
  lowering_context(cg_func* f, int number)
      : func(f), lowering(number), uses_known(number == 2), is_relowering(number == 2) {}
  lowering_context(const lowering_context&) = delete;
  lowering_context& operator=(const lowering_context&) = delete;
  ~lowering_context() { free(pending_text); }
};
// The lowering that runs: the innermost lowering_scope's, or an idle one (no function, lowering 0).
lowering_context& current_lowering();
void lowering_reset();   // the idle lowering current and emptied (after a run left through prog_exit)
// Makes a lowering the current one for as long as it lives; the one before comes back after.
class lowering_scope {
 public:
  explicit lowering_scope(lowering_context* c);
  ~lowering_scope();
  lowering_scope(const lowering_scope&) = delete;
  lowering_scope& operator=(const lowering_scope&) = delete;

 private:
  lowering_context* saved;
};

cg_symbol* lower_temp(cg_type* t);         // a new auto of the current function

// ---- tree construction ----------------------------------------------------------

node* tree_make(int op, node* l, node* r);
node* tree_make_address(node* x, cg_type* type);   // &x of the given pointer type (none derived to be replaced)
node* id_node(cg_symbol* s);
// A variable the code reaches through its address because its bank cannot be
// known (a persistent one, which the linker places).
bool is_reached_by_address(const cg_symbol* s);
node* reg_node(cg_symbol* s, int reg);
node* member_to_address(node* n);
node* tree_from_sequence(vec* nodes);
node* lower_call(node* n);                 // a call with its arguments stored into the parameter block
// __delay and __delay3: in-line code, not routines; their argument is the cycle count, not a parameter.
bool is_delay_builtin(const cg_symbol* f);
// The largest count of __delay and __delay3: 256 turns of the 771-cycle outer loop.
constexpr uint32_t DELAY_LIMIT = 197376;
// A delay call the matcher could not build: its numbered message (true), or nothing (false).
bool delay_report_range(const node* n);
// The member a "." leaf selects within a structure; *offset gets the offsets
// of the unnamed members passed through.
cg_symbol* find_member(cg_type* st, node* which, uint32_t* offset = nullptr);
inline cg_type* pointer_to(cg_type* t) { return type_derive(TK_POINTER, t); }
node* tree_lower(const node* raw);         // a tree as read, rebuilt through tree_make
void lower_function(lowering_context* c);   // the statements as read, lowered into c->func->stmts
// Sizeofs scaling steps over pointers to pointers take the element size the analysis chose.
void retarget_element_steps(node* raw);
// The call-argument rules on a lowered statement: the first argument holding a
// call moves to the front, a further one is computed into a temporary by a
// statement appended to list (none without a list).
node* order_call_arguments(node* s, vec* list);
// Of the calls an expression needs at once, all but the last are computed
// into temporaries by statements appended to list (spill.cpp).
node* spill_call_results(node* s, vec* list);
// One step that writes a statement code selection cannot label in a form it
// may label (refit.cpp): the statement, changed or replaced, with the
// statements to run before it pushed onto before; null when no step applies.
node* refit_step(node* s, vec* before);
// x op= y that calls a routine, x with an effect: t = &x before, then *t op= y
// (compound_target.cpp).
node* lower_compound_target(node* s, vec* list);
// Stores through 2-byte pointers that may reach RAM and program memory: the
// target's address converted to a RAM pointer, program memory going to the
// sink __mxsink of mixed_sink_size bytes (mixed_store.cpp).
void mixed_store_node(node* n);
void pointer_widen_node(node* n);   // a 1-byte const pointer compared with a 2-byte one, widened
node* refuse_code_read(node* s);    // a read through a data pointer that may hold a function's address: 712
// A computed RAM address converted to a RAM pointer class takes that class; stored into a 3-byte
// mixed pointer it is a 2-byte RAM pointer converted (ram_address.cpp).
cg_type* classed_address_type(const node* n);   // a classed pointer type for a computed address, or null
void ram_address_node(node* n);
void ram_address_child(node** at);   // a conversion that gives a computed address its class, dropped
void ram_compare_node(node* n);      // a RAM operand compared with a 3-byte pointer: bit 23 set
// ---- the lowering steps before code selection (lower_steps.cpp) ----
enum step_place : uint8_t {
  STEP_BEFORE_ROUTINES,   // each lowered statement, before the rewrite into run-time routine calls
  STEP_AFTER_ROUTINES,    // each statement that rewrite gives
  STEP_CODE_ENTRY,        // the statements, each time the function's code is written
  STEP_CODE_BLOCKS,       // the statements before the blocks are cut (again after known values changed them)
};
bool lowering_step_select(const char* name);   // --dump-after: false for a name no step has
void lowering_steps_begin(step_place place, const lowering_context* c);   // a function's statements follow
// The steps of a place on one statement: null when nothing of it stays;
// statements made to go in front are pushed onto before.
node* lowering_steps_run(step_place place, node* s, vec* before, const lowering_context* c);
void lowering_steps_list(step_place place, vec* stmts, const lowering_context* c);   // every statement, in place
void move_large_autos();   // autos that would pass the compiled stack's bank become objects of their own
bool move_autos_past_bank();   // after sizing: blocks still passing a bank give up more autos
bool prepare_shared_autos();   // which moved autos share an area (false: none)
uint32_t lay_out_shared_autos(uint32_t address);   // their offsets for the area at address; its size
// A store wider than a byte, or a compound assignment, into a far object:
// byte stores through the object's address; the statements before the one
// returned are appended to before (far_store.cpp).
node* lower_far_store(node* s, vec* before);
// x = (x << n) | (x >> m) where no rotate reaches x in place (through a
// pointer, by a variable index): t = x and t rotated before, x = t
// (rotate_through.cpp).
node* lower_rotate_through(node* s, vec* before);
// A rotate of y as v's form: its operator (OP_SHL_GE, OP_SHR_LE) and count; 0 when v is none.
int rotate_form(const node* v, const node* y, int32_t* count);
extern uint32_t mixed_sink_size;
bool tree_rewrite(node* stmt, vec* list);
node* return_store(cg_func* f, node* ret); // a return as the store of the function's result
cg_symbol* parameter_block(cg_symbol* f, bool is_pointer);   // "?f", or "sp_p" of a pointer

// Function-pointer targets: a pointer's possible targets are functions, and
// pointers flow into pointers; the closure completes the sets.
void pointer_flow(cg_symbol* to, cg_symbol* from);
void pointer_target(cg_symbol* pointer, cg_symbol* function);
bool pointer_closure();                    // true when a set grew
cg_symbol* pointer_base(node* n);          // the pointer or function a callee expression names
void pointer_reset();

// ---- the simplifier ----------------------------------------------------------

extern bool simplify_silent;               // the current function silences the simplifier's warnings
// Sets simplify_silent for as long as it lives (the value before comes back).
class simplify_silence {
 public:
  explicit simplify_silence(bool is_silent = true) : was(simplify_silent) { simplify_silent = is_silent; }
  ~simplify_silence() { simplify_silent = was; }
  simplify_silence(const simplify_silence&) = delete;
  simplify_silence& operator=(const simplify_silence&) = delete;

 private:
  bool was;
};
node* simplify_expression(node* tree);
int mirrored(int op);                      // c op x is x op' c (simplify_compare.cpp)
node* const_fit(cg_type* t, node* c, bool may_wrap = false);   // a cast asks for the narrowing, unsigned arithmetic wraps: no 751
node* convert_to(node* tree, cg_type* t);
node* mul_to_shift(node* n);
uint32_t width_mask(const node* n);
int32_t fit_value(int64_t v, cg_type* t);   // cut to the type's width, sign-extended when signed
// A tree folded as far as constants go (declaration counts, enumerators,
// initialiser items): built through tree_make, then simplified.
node* fold_tree(node* raw);

// ---- the simplifier's rules ----------------------------------------------------------

// The rule files of the simplifier (simplify.cpp, const_fold.cpp and the
// simplify_*.cpp files) share these helpers and rules; nothing else uses them.
namespace simp {
void pend(int number, long argument = 0);   // a warning given at the end of the expression
void warn_now(int number);
void changed();                             // the current round changed the tree
bool is_const(const node* n);
bool is_fconst(const node* n);
bool is_num(const node* n);
arith_kind cls(const node* n);
uint32_t size_of(const node* n);
bool is_float(const node* n);
bool is_integer(const node* n);
bool is_conv(const node* n);
bool is_comparison(int op);
bool is_assignment(int op);
bool has_effect(const node* n);
int64_t value_of(const node* c, cg_type* t);   // unsigned 4-byte values above 2^31 stay positive
int64_t type_min(cg_type* t);
int64_t type_max(cg_type* t);
node* keep(node* n, node* child);           // the child in the node's place
node* keep_left(node* n);
node* decide(node* n, int32_t value, bool keep_effects = true);   // a constant in the node's place
node* conv(node* tree, cg_type* t);
bool power_of_two(int64_t v, int* log);
bool same_kind(const node* a, const node* b);
uint32_t mask_of_size(uint32_t size);
cg_type* unsigned_of_size(uint32_t size);
node* quiet_conv(node* tree, cg_type* t);   // a constant cut to the type without the overflow warning
node* value_keeping_source(const node* c);

node* fold_node(node* n);
node* fold_constants(void*, node* n, bool, bool, bool);    // walk callback: constants folded
node* simplify_prepare(void*, node* n, bool, bool, bool);  // walk callback: shift counts made bytes

// Rules: the node's replacement, or null when the rule does not apply.
node* shift_too_wide(node* n);
node* narrow(node* n);
node* drop_same_size(node* n);
node* shifts_in_row(node* n);
node* narrow_and(node* n);
node* narrow_hidden(node* n);
node* conversion_rules(node* n);
node* float_against_zero(node* n);
node* compare_widened(node* n);
node* signed_in_unsigned_compare(node* n);
node* masked_compare(node* n);
node* narrow_float_compare(node* n);
node* post_increment_compare(node* n);
node* compare_conversions(node* n);
node* logical_constant(node* n);
node* invert_comparison(node* n);
node* compare_rules(node* n);
node* constant_right(node* n);
node* additive_rules(node* n);
node* assignment_rules(node* n);
}  // namespace simp

// ---- shape tests ----------------------------------------------------------

node* comparison_swap(node* n);
bool operand_chain(const node* n);
bool constant_address(const node* n);
int addressing_kind(const node* n);
bool increment_by_one(const node* n);
int register_candidate(const cg_symbol* s, int position);
int variable_register_class(const cg_symbol* s);
bool access_pointer_in_pair(const cg_symbol* s);   // a 1-byte pointer into the access-RAM stack, held as a pair
bool type_is_pointer(cg_type* t);
bool type_is_struct(cg_type* t);
bool type_is_function(cg_type* t);
bool is_function(const cg_symbol* s);      // a symbol of function type

// ==== pointsto ===================================================================================
// Points-to analysis of data pointers over the whole program. Every object
// that holds pointer values (a pointer variable, a structure or array with
// pointer members, a parameter block) has a node whose set lists the
// objects those values may point to. Addresses taken, assignments,
// arguments, results, loads and stores through pointers add constraints;
// the closure completes the sets. From a pointer's set come its class word,
// its size, its class letter in the SDB file and the width of its indexes.

// Class-word bits of a pointer.
enum : uint32_t {
  PC_UNKNOWN = 0x1, PC_ACCESS = 0x10000, PC_BANKED = 0x20000, PC_CONST = 0x40000, PC_CONST_FAR = 0xC0000,
  PC_FAR = 0x80000, PC_NULL = 0x100000, PC_FUNCTION = 0x80000000u,
};

// The memory a pointer may reach when its value is not the address of a
// named object: program memory ("ROM"), the first RAM bank for the null
// pointer and byte-wide values ("RAM", small), and all of RAM ("RAM").
enum memory_kind { MEM_ROM, MEM_SMALL_RAM, MEM_RAM };
cg_symbol* memory_object(memory_kind kind);
// The object a pointer to target gets from an integer of type source (null
// when unknown) with the value given.
cg_symbol* memory_object_for(cg_type* target, cg_type* source, int32_t value);
int memory_object_kind(const cg_symbol* o);   // its memory_kind, or -1 for any other object
uint32_t object_class(const cg_symbol* o);   // the class bits an object adds to a pointer's word
uint32_t const_data_size();                  // constant objects and string literals
bool fits_smallconst();
bool fits_mediumconst();

void pt_scan_function(cg_func* f);        // the constraints of a function's lowered statements
void pt_scan_program();                   // initialisers, parameters, bodiless callees, outside values
bool pt_solve();                          // closure; true when a set grew
void pt_finish();                         // class words, sizes and letters of every pointer type
void pt_reset();

bool pt_is_done();
uint32_t pt_class_word(cg_symbol* s);     // of the values a symbol holds
bool pt_reaches_made_address(cg_symbol* s);   // may hold an integer made into an address anywhere
uint32_t pt_class_size(uint32_t word);
char pt_class_letter(uint32_t word);
// Where the compiled stack may lie, decided before pointers are sized: when it
// may end in a banked psect, pointers to autos, parameters and parameter
// blocks are banked-RAM pointers; when it is sure to fit access RAM they may
// be 1-byte pointers, and placement then keeps it there.
extern bool pt_frames_banked;
extern bool pt_frames_access_needed;      // a 1-byte pointer reaches the compiled stack
uint32_t pt_largest_object(cg_symbol* s); // largest object its values may reach (0: unknown)
uint32_t pt_index_width(cg_symbol* s, bool is_signed);   // 0: no limit known
uint32_t index_width_for(uint32_t size, bool is_signed); // of an object of that size (0: unknown)
uint32_t pt_target_count(cg_symbol* s);
bool pt_has_targets(cg_symbol* s);
void pt_dump(FILE* out);

// ==== callgraph ==================================================================================
// The call graph of the whole program: one node per function and per
// function pointer in one dependency-graph universe, arcs for calls (mask 1)
// and argument conflicts (mask 2), the interrupt-level groups, callers and
// use counting, and the whole-program analysis that completes the graph from
// _main and the level groups and reports what is never called or never used.

enum : uint16_t { GK_POINTER = 2, GK_FUNCTION = 4, GK_CALLED_PTR = 0x80 };
enum : uint32_t { ARC_CALL = 1, ARC_CONFLICT = 2 };

struct cg_graph {
  cg_symbol* sym = nullptr;        // the function or pointer
  dag_node* node = nullptr;        // its node in the universe (shared by symbols of one assembler name)
  uint16_t kind = 0;               // GK_*
  uint32_t base = 0;               // offset of its block in the compiled stack
  uint32_t level_base[4] = {};     // the offset on each level it is reached from (0: the main line)
  uint8_t psect = 0;               // the compiled-stack psect of its block (0: the linker's)
  uint8_t level_psect[4] = {};     // the psect on each level it is reached from
  uint32_t split_base[16] = {};    // while a cut stack is laid out: its offset in each psect
  uint16_t stack_written_levels = 0;   // levels whose block symbols the cut stack's psects define
  vec* same_name = nullptr;        // other symbols of its assembler name (on the representative)
  vec* kept_calls = nullptr;       // on the representative: the nodes its second lowering's live code calls
  bool is_relowered = false;       // on the representative: kept_calls holds that lowering's calls
  vec* shared_autos = nullptr;     // the objects its autos became, level copies too (on the representative)
  uint32_t share_base = 0;         // while those are laid out: where its own may start,
  uint32_t share_below = 0;        // below which the gaps its callers left are not free for it,
  cg_graph* share_from = nullptr;  // the caller whose gaps it may take,
  void* share_gaps = nullptr;      // and the gaps it leaves (large_autos.cpp)
};

struct level_group {
  vec* members = nullptr;          // functions entered at this level (cg_symbol*)
  int level = 0;                   // 1 and 2 interrupts, 3 entered from outside C
  char* text = nullptr;            // "i" and the walk level mask when made
  uint32_t depth = 0;              // greatest call depth of the level
};

struct program_graph {
  dag_universe* universe = nullptr;
  vec* groups = nullptr;           // level_group*, in order of creation
  vec* bodiless = nullptr;         // called functions without a body
  vec* address_taken = nullptr;    // functions whose address is taken (targets of calls through unknown pointers)
  bool is_address_taken_called = false;   // some call's targets are all the functions whose address is taken
  vec* conflicts = nullptr;        // functions with argument-conflict partners
  vec* overlaps = nullptr;         // pairs found to overlap (cg_symbol* a, b, ...)
  vec* records = nullptr;          // every graph record
  hash_table* by_asm_name = nullptr;
  bool is_complete = false;
  uint32_t walk_mask = 1;          // bit n while visiting for level n
  int phase = 0;
  cg_symbol* root = nullptr;       // _main with a body
  uint32_t main_depth = 0;         // greatest main-line call depth
  uint32_t level_depth = 0;        // greatest interrupt-level depth
  cg_func* current = nullptr;      // function whose body is walked
};
extern program_graph pg;

cg_graph* graph_record(cg_symbol* s);
cg_func* body_of(const cg_symbol* s);       // the function's body, or null when it has none
void at_symbol(const cg_symbol* s);         // messages placed at the symbol's declaration
bool is_root_name(const char* name);        // named by an option as entered from outside C
void new_func(cg_func* f);
uint16_t add_to_level_group(cg_symbol* f);
bool add_call_arc(cg_symbol* caller, cg_symbol* callee, bool through_pointer);
void register_caller(cg_symbol* callee, cg_symbol* caller);
void scan_arcs(cg_func* f);
void note_kept_calls(cg_func* f);   // the calls of its second lowering's reached statements
bool drop_unkept_calls();           // arcs to callees no second lowering calls go; true when any went
void note_function_value(cg_symbol* f);     // its address is taken
void collect_values(cg_func* f);   // function addresses stored into pointers
bool arg_blocks_overlap(cg_symbol* a, cg_symbol* b, uint32_t offset);
bool has_no_root();
bool match_reentrancy();   // a pointer and its targets made all reentrant when one is; true on a change

// Visits the functions reachable from _main, then those of each level group;
// the walk level mask is set for each part. order 1: ascending depth.
typedef void (*graph_visitor)(cg_symbol* s, uint32_t depth, void* context);
void visit_from(cg_symbol* start, int order, bool pointers_too, graph_visitor visit, void* context);
void walk_call_graph(graph_visitor visit, int order, bool pointers_too, void* context);

// The call-graph part of the whole-program phase; false in a feature-list
// run once the never-called warnings are given.
bool program_analyse();
// Initialised variables that _main's leading stores overwrite before any
// read lose their initialiser.
void scan_main_leading_statements();

// Function-pointer targets share the layout of their parameter blocks: the
// "FNALIGN" lines of every target group of a used pointer (and of the
// functions whose address is taken, when a call may reach any of them).
void write_alignment_groups(FILE* out);
void fnalign_chain(FILE* out, vec* names);          // the lines of one group's names
uint32_t parameter_block_size(const cg_symbol* f);  // parameters, or a wider result returned there
void program_reset();
void dump_call_graph(FILE* out);

// ==== pcode_lib ==================================================================================
// The p-code library reader: after the input modules are read, the .lpp
// archives named among the inputs are scanned in passes, and a module is
// read only when it defines a symbol the program still needs.

void pcode_scan_libraries(vec* paths);

// ==== dump =======================================================================================
// The hidden --dump option of the code generator.

void dump_run(FILE* out);
void dump_statement_tree(FILE* out, const node* n);   // one tree as the dump writes it

// ==== matcher, predicates ========================================================================
// Code selection labels a tree for a goal: the matcher (matcher.cpp) walks
// it top-down through a generated table set (md_fixed.h), tests each
// candidate's predicates (predicates.cpp), labels the children and chooses
// registers, and pushes the first candidate that succeeds onto the node's
// pattern chain.

// Matcher status: 0 success; otherwise bits of what went wrong (MS_REUSE_LEFT only in what
// match_statement returns: a failure came from a pattern reusing the left operand's register).
enum : int { MS_OK = 0, MS_NOT_APPLICABLE = 1, MS_CONFLICT = 2, MS_TRIED = 4, MS_REUSE_LEFT = 8 };

struct match_stats {              // counters of the matcher since the last reset (trace, tests, benchmark)
  uint64_t labels = 0;            // calls of the matcher
  uint64_t candidates = 0;        // candidates looked at
  uint64_t chain_skips = 0;       // chain candidates skipped after an equal one failed
  uint64_t retries = 0;           // chain labels retried with a narrowed preference
  uint64_t swaps = 0;             // binary nodes whose children were labelled left first after a conflict
  uint32_t max_depth = 0;         // deepest nesting reached
};

extern match_stats match_counters;

// Labels a statement tree for goal within the allowed registers (cells),
// using table set t and the mode word opt.mode; returns the matcher status.
// A "[;" statement succeeds at once. reg_conflicts holds, after a failure,
// the registers whose lack made candidates fail. locked: registers that
// register-held variables hold (null: none): a leaf may be read from them,
// no pattern may take one as its result or scratch register or clobber it.
int match_statement(const md_table_set* t, node* tree, int goal, const bitset* allowed, const bitset* locked = nullptr);
// The need pass: each node's needed registers and need number; pinned
// registers of the tree are added to collect.
void match_need_pass(node* n, bitset* collect);
// Where a pattern chain element's value lies, by the pattern's result kind.
int match_location(const md_table_set* t, const node* n, int element);
// Prints each labelled node's goal and pattern chain (pattern, source line,
// result, location and scratch registers), children indented (--md-trace).
void match_trace(FILE* out, const md_table_set* t, const node* tree);
// The pattern-coverage counts (md_coverage.cpp), kept only while the environment's
// QUIL18_MD_COVERAGE names a file: a pattern selected for the output, and the
// counts of every pattern appended to that file at the end of the run.
void md_coverage_count(const md_table_set* t, int pattern);
void md_coverage_write(const md_table_set* t);

// What the predicates read beyond the tree: placement and chip facts, set
// by the assembly output before code selection.
struct pred_setup {
  uint32_t access_top = 0x5F;                         // top of access RAM (COMRAM)
  int param_bank = -1;                                // bank of the parameter blocks (-1 access RAM)
  int (*symbol_bank)(const cg_symbol* s) = nullptr;   // placement's bank of a static object; null: -3 unknown
  int (*frame_bank)(const cg_symbol* f) = nullptr;    // bank of a function's block on the level written; null: param_bank
  bool has_bank15_erratum = false;                    // bit variables in bank 15 need care
  uint32_t tblptr_width = 2;                          // table-pointer bytes in use (1-3)
  bool is_tblptru_zero = false;                       // the upper table-pointer byte is known to be zero
};
extern pred_setup pred_env;

// The bank of the data bytes lo to hi as the bank predicates see it: -1 all in access RAM,
// -2 across banks, else the bank number. The escapes that select banks read the same.
int pred_address_bank(uint32_t lo, uint32_t hi);

// Predicate number (1 to MD_PRED_COUNT) on a node; an unknown number is fatal 689 naming
// the number. pred_pattern_ok applies both predicate words of a pattern.
bool pred_eval(int number, const node* n);
bool pred_pattern_ok(const md_table_set* t, uint32_t pattern, const node* n);

// ==== assembly output ============================================================================
// The assembly file around the selected code: the chip options, the header
// with the processor line and the special-function-register equates, the
// psect table with lazy switching, the storage directives of every variable
// kind, function entry and exit, and the lines that end the module.

// What the -P options say about the chip.
struct chip_model {
  char* processor = nullptr;          // processor name of the "PIC" line
  bool has_pic_line = false;
  uint32_t code_top = 0;              // highest program-memory address
  uint32_t errata = 0;                // the driver's errata word
  uint32_t stack_depth = 0;           // hardware stack depth (0: no check)
  bool is_forcebank = false;
  int32_t realice = -1;               // debugger reserve, -1 when none
  mem_space* spaces = nullptr;        // "code" and "data"
  mem_class* ram = nullptr;           // banked RAM
  mem_class* bigram = nullptr;        // the same ranges, for objects crossing banks
  mem_class* comram = nullptr;        // access RAM
  mem_class* farram = nullptr;        // far RAM in program space
  uint32_t ram_top = 0;               // top of the RAM ranges (one past the last address)
  uint32_t comram_top = 0;            // top of the access RAM (one past)
};
extern chip_model chip;

constexpr uint32_t ERRATA_TABLE_READ = 0x8;   // "dw 0FFFFh" padding around table reads
constexpr uint32_t ERRATA_BSR15 = 0x20;         // the bank-15 bit erratum

// Rows of the psect table.
enum psect_row : int {
  PS_NONE = 0, PS_FARBSS, PS_FARDATA, PS_IFARDATA, PS_BSS, PS_TEXT, PS_ABSTEXT, PS_DATA, PS_IDATA, PS_RBSS,
  PS_STRINGS, PS_SMALLCONST, PS_MEDIUMCONST, PS_CONST, PS_SWITCHTABLE, PS_NVRAM, PS_RBIT, PS_INTCODE,
  PS_INTCODELO, PS_INTENTRY, PS_RDATA, PS_IRDATA, PS_INTSAVE_REGS, PS_INTRET, PS_BIGBSS, PS_BIGDATA, PS_IBIGDATA,
  PS_NVRRAM, PS_NVBIT, PS_COUNT,
};

// The output state: where lines go, whether they are written at all, and
// the psect the next line belongs to.
struct asm_state {
  FILE* out = nullptr;
  asm_list* records = nullptr;        // while set, lines become records of this list (a body being written)
  int scratch_depth = 0;              // runs whose lines go to a list that is thrown away (sizing)
  int current = PS_NONE;              // psect of the next line
  int written = PS_NONE;              // psect of the last switch line written
  const char* current_name = nullptr; // an absolute function's own psect ("<name>_text"), else null
  const char* written_name = nullptr;
  uint32_t function_counter = 0;      // numbers text%u
  uint32_t n_texts_declared = 0;      // text0 .. text<n-1> had their flags written
  uint32_t written_text = 0;          // the number of the text psect last switched to
  bool is_declared[PS_COUNT] = {};    // the first switch writes the flags
  int const_psect = PS_SMALLCONST;    // where constant data goes
  uint32_t saved_size[2] = {0, 0};    // interrupt save areas: low, high priority
  int32_t bsr_slot[2] = {-1, -1};     // offset of bsr in each save area (-1: not saved there)
  cg_symbol* vector_owner[2] = {};    // the interrupt function of each priority (low, high)
  const char* position_file = nullptr;   // the file of the last "file" line
  int32_t position_line = -1;         // the last "line" number written
};
extern asm_state as;

// A run whose lines are thrown away (sizing, the silent passes of the block emission): its lines
// become records of a list of its own, and the output state is as before once it ends.
struct asm_scratch {
  asm_state saved;
  char named[2][300] = {};
  asm_list list;
};
void asm_scratch_begin(asm_scratch* s);
void asm_scratch_end(asm_scratch* s);

bool chip_option(const char* text);          // one -P argument; false when it is not a chip option
uint32_t program_memory_size();              // the highest program-memory address + 1
void asm_begin(FILE* out);
void psect_select(int row);                  // lazily: written before the next line
void psect_select_named(const char* name);   // an absolute function's own code psect
void psect_force();                          // write the pending switch now
// Text to the file (while a body is captured, text is a writer's fault: 1058; a run thrown away drops it).
void asm_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void asm_capture_begin(asm_list* list);      // the lines that follow become records of list
// One whole line of code (ending in '\n') after the pending psect switch: the list it became a record
// of, or null when it went to the file as text.
// One line as the record its writer built (null parts: text coriant did not write, which is read).
asm_list* asm_put_record(const rec_parts* parts, const char* text, uint32_t length);
void asm_foreign_lines(const char* text);     // in-line assembly: its lines, each read into a record
// One instruction from its mnemonic and operands: a record of the list being written, or
// "\t<mnemonic>\t<op>,<op>..." in the file.
void asm_insn(const char* mnemonic, std::initializer_list<const char*> ops);
void asm_capture_end();                      // ... and go to the file again
void asm_header();                           // processor line and equates
void asm_position(const char* file, int32_t line);   // "file"/"line" lines when the position changes
int choose_const_psect();                    // smallconst, mediumconst or const by the total size
uint32_t float_constant(double value, uint32_t size);   // label number n of "e<n>", written with the constants
void asm_write_data();                       // every variable and literal in its psect
void asm_function_entry(cg_symbol* f);
void asm_function_exit(cg_symbol* f);
void asm_module_end();

// ==== placement ==================================================================================
// Static objects get addresses before code is written: absolute ones keep
// theirs, near ones take access RAM, far ones far RAM, the rest access RAM,
// one bank of banked RAM or anywhere in RAM (bank -2). The initialised-data
// block and the compiled stack are placed as wholes. Bits and persistent
// objects are left to the linker (bank 255, and -2 to be safe).

constexpr uint32_t STACK_PSECTS_MAX = 16;   // one per bank at most

struct placement_state {
  uint32_t param_size = 0;            // the compiled stack (set by the frame layout)
  int32_t param_bank = BANK_UNPLACED; // its bank
  uint32_t param_address = 0;
  uint32_t data_size = 0;             // the initialised-data block
  uint32_t data_address = 0;          // __Ldata
  bool is_data_placed = false;
  uint32_t far_top = 0;               // highest far address used
  bool is_first_pass = true;
  vec* absbss = nullptr;              // uninitialised objects in address order (numbered psects)
  vec* data = nullptr;                // the initialised-data block in address order
  // A compiled stack whose call chains pass a bank is cut into several
  // psects, one per bank (stack_banks.cpp): the first is the one the linker
  // lays out (param_size, param_bank), the others are laid out here.
  uint32_t stack_count = 1;           // psects of the compiled stack
  uint32_t stack_sizes[STACK_PSECTS_MAX] = {};
  int32_t stack_banks[STACK_PSECTS_MAX] = {};
};
extern placement_state plc;

vec* place_variables();                      // one pass; the objects whose address changed (caller frees)
int32_t bank_of_range(uint32_t address, uint32_t size);
bool is_access_address(uint32_t address);
bool check_data_address(const cg_symbol* s);  // an absolute RAM object within data memory, else 1689
bool frames_may_be_banked();                 // the compiled stack might not fit access RAM
bool data_zero_reserved();                   // no object may lie at data address 0 (the null pointer)

// ==== program ====================================================================================
// The whole-program driver after the analysis: sizing, the compiled-stack
// layout, placement to a fixed point, the offsets of autos and parameters,
// every function's code in call-graph order and the call-graph directives
// that the linker overlays frames by.

// A body without code selection's tables (cg_md null): cut into blocks while
// sizing and written with emit_blocks, assembly-text lines only. func_generate
// writes every body and falls back to it.
void write_body_text_only(cg_symbol* f, bool is_sizing);

uint32_t frame_size(const cg_symbol* f);     // autos + temporaries
uint32_t block_size(const cg_symbol* f);     // frame + parameters + extra
void place_frames();
void size_function(cg_symbol* f);
void write_offsets(cg_symbol* f);            // auto and parameter equates (a call-graph visitor's work)
int auto_order(const void* a, const void* b);
bool write_call_directives(cg_symbol* root);
void func_listing(cg_symbol* f);
int program_generate();
const char* print_name(const cg_symbol* f);   // the name under the current walk level ("i<n>" copies)
const char* level_name(const cg_symbol* f, const char* name);   // a name of f's under the walk level
void size_autos(cg_symbol* f);               // offsets and auto size, silently
int walk_level_number();                     // the interrupt level being written (0: the main line)
void note_level_pointer_call(int level);      // a call through a pointer on that level goes through its map
uint16_t copy_mask(const cg_symbol* f);      // the walk mask its copy is written under (1: the main line's)
const cg_symbol* level_object(const cg_symbol* s);   // a moved auto's object on the walk level (else s)
// A compiled stack cut into one psect per bank (stack_banks.cpp).
void clear_stack_psects();                   // one psect again
bool split_stack();                          // lays the stack out in several psects; false: left as one
uint32_t frame_psect(const cg_symbol* f);    // psect of f's block on the walk level (0: the linker's)
int frame_bank_of(const cg_symbol* f);       // bank of f's block on the walk level
uint32_t stack_layout_key();                 // changes whenever the cut does
void write_stack_psects(FILE* out);          // the psects after the first, with their block symbols

// ==== blocks =====================================================================================
// A function's statements cut into blocks (straight runs that end at a
// branch or a label), linked into a flow graph, with a slot per tracked
// variable and block recording how the block uses it; allocation
// candidates give one variable one register over a set of blocks; the
// block emission writes the code block by block with the loads, stores and
// moves the allocation implies.

// Register and tracking flags of a variable (cg_symbol::reg_flags).
enum : uint16_t {
  RF_NEEDS_MEMORY = 0x01,   // needs a memory slot
  RF_IN_REG = 0x02,         // in a register now
  RF_IN_REG_TOO = 0x04,     // in a register now (the pair 0x06 is set and cleared together)
  RF_08 = 0x08,
  RF_NO_TRACK = 0x10,       // never tracked, never in a register
  RF_TRACKED_GLOBAL = 0x40, // an extern or static variable tracked in one function
  RF_NO_CLASS = 0x100,      // denied a register class and known-value substitution
  RF_BLOCK_REF = 0x200,     // some block refers to it
  RF_DEREF = 0x400,         // dereferenced
  RF_ALLOCATED = 0x800,     // an allocation candidate gave it a register in some block
};

// Flags A and B of a variable slot.
enum : uint8_t {
  SA_DEAD_ENTRY = 0x01, SA_KNOWN_ENTRY = 0x02, SA_LOAD = 0x04, SA_CARRIED = 0x08, SA_READ = 0x10, SA_WRITTEN = 0x20,
  SA_PROVISIONAL = 0x40, SA_COND_WRITTEN = 0x80,
  SB_DEAD_EXIT = 0x01, SB_KNOWN_EXIT = 0x02, SB_STORE = 0x04, SB_NO_STORE = 0x08, SB_IN_CANDIDATE = 0x10,
  SB_DEBUG_AGAIN = 0x20,
};

struct var_slot {
  cg_symbol* var = nullptr;
  int32_t entry_value = 0;          // valid with SA_KNOWN_ENTRY
  int32_t exit_value = 0;           // valid with SB_KNOWN_EXIT
  int32_t benefit = 0;              // net benefit (cost pass)
  uint32_t reg = 0;                 // its register in this block (0: none)
  uint32_t refs = 0;                // reference count
  int16_t first_ref = -1, last_ref = 32767, first_write = -1, last_write = 32767;   // statement indices
  uint32_t storage = 0;             // SC_* of the variable
  uint8_t flags_a = 0, flags_b = 0;
};

struct block_stmt {
  node* tree = nullptr;
  bitset* regs = nullptr;           // registers the statement uses
  uint32_t source = 0;              // its index in the function's statement list
};

// ---- one function's generation ----
// A function's code is generated in runs: silent ones while frames are sized,
// one for real in call-graph order. Each run makes one function_context on its
// stack (func_generate, write_body_text_only, the known-value rounds) and
// passes it to the steps of that run: the block building, the allocation of
// register-held variables, the block emission and code selection's writers.
// It holds the function, the steps code selection gives (a row of a table:
// code selection's, or none for the assembly text alone) and the state the
// steps hand one another while the run lasts; nothing in it outlives the run.
struct function_context;
struct generation_steps {
  // labels stmt with the locked registers kept out: the registers its code
  // uses, or null when it cannot be labelled so (null step: no allocation);
  // then conflicts (when not null) is set to the registers whose lack made it fail
  bitset* (*label)(function_context* c, node* stmt, const bitset* locked, bitset* conflicts) = nullptr;
  void (*fit_check)(function_context* c, node* stmt) = nullptr;              // before the blocks are built (below)
  void (*statement)(function_context* c, node* stmt) = nullptr;              // a statement (labels included)
  void (*load)(function_context* c, cg_symbol* v, uint32_t reg) = nullptr;   // v from memory into reg
  void (*store)(function_context* c, cg_symbol* v, uint32_t reg) = nullptr;  // v from reg into memory
};
struct function_context {
  cg_func* func = nullptr;                  // the function whose code is generated
  const generation_steps* steps = nullptr;  // code selection's steps; null: the assembly text alone
  bool is_sizing = false;                   // a sizing run: the code goes to a list that is thrown away
  int32_t v_value = -1;                     // the V letter's bits (-1: all)
  // While set, build_blocks runs steps->fit_check on each statement before it
  // places it, unless the V letter has bit 0x02 (func_generate: the fit check
  // and the call path, until the allocation is done).
  bool is_fit_checked = false;
  // While set, build_blocks also ends a block where the registers statements
  // use change (the V letter's bit 0x08 picks the rule); steps->label gives a
  // statement's used registers, or null (allocate_registers).
  bool is_split_by_registers = false;
  // While the block emission writes a statement: the registers it may take,
  // and the slots of its block (n_slots of them).
  const bitset* available = nullptr;
  const var_slot* slots = nullptr;
  uint32_t n_slots = 0;
  uint8_t held_pairs = 0;                   // and bit n for each pair n a register-held variable holds
  // The known bits where the code written so far ends: the expander's, which its escapes read and
  // change (func_generate); null: the block emission keeps its own for the run.
  kb_tracker* known = nullptr;
  bool is_after_skip = false;               // the last line the statement writer recorded was a skip
  // Parameters that arrived in wreg and were stored on entry: no register-held
  // variables while the statements are written, held again once they are
  // (func_generate's statement writer; null: none).
  vec* stored_params = nullptr;
  uint32_t temp_need = 0;                   // bytes of memory temporaries the statements written need
  bool is_fit_failed = false;               // block_registers met a statement that did not fit (regalloc.cpp)
  cg_symbol* evict_watch = nullptr;         // block_registers counts the evictions of this variable
  int32_t n_evictions = 0;                  // in this count
};

struct fn_blocks;
struct cg_block {
  vec* stmts = nullptr;             // block_stmt*
  vec* succ = nullptr;              // successor block numbers (uintptr_t), ascending
  vec* pred = nullptr;              // predecessor block numbers (uintptr_t), ascending
  var_slot* slots = nullptr;        // one per variable of the variable table (its known bits: the
                                    // function's kb_block of the same number)
  bitset* live = nullptr;           // registers used in the block or held by its variables
  bool is_removed = false;
  fn_blocks* owner = nullptr;
};

struct alloc_candidate {
  uint16_t var_number = 0;          // index in the variable table
  cg_symbol* var = nullptr;
  uint32_t* block_bits = nullptr;   // one bit per block
  uint32_t n_words = 0;             // (blocks + 31) / 32
  bitset* usable = nullptr;
  int16_t benefit = 0, weight = 0, priority = 0, cost = 0;
  int32_t n_blocks = 0;
  uint32_t first_block = 0, last_block = 0;
  uint32_t reg = 0;                 // chosen register
  uint8_t flags = 0;                // 0x01 stale
  fn_blocks* owner = nullptr;
};

struct label_entry {
  int32_t label = 0;                // label numbers are 32-bit here
  uint32_t block = 0;               // a large function has more than 65 535 blocks
};

struct fn_blocks {
  cg_func* func = nullptr;
  vec* candidates = nullptr;        // alloc_candidate*
  uint32_t settled = 0;             // first candidate not yet decided
  vec* variables = nullptr;         // var_slot* of the variable table
  vec* labels = nullptr;            // label_entry*, sorted by label once the blocks are built
  vec* blocks = nullptr;            // cg_block*
  vec* pending = nullptr;           // block_stmt* of the block being built
  bitset* running = nullptr;        // registers of the block being built
  var_slot* blank = nullptr;        // slots of a removed block
  int16_t index = 0;                // statement index that note_reference records
  uint32_t source = 0;              // index in the statement list of the statement being placed
  function_context* context = nullptr;   // the run allocating registers over the blocks (while it does)
};

fn_blocks* blocks_of(cg_func* f);            // made on first need
void blocks_free(cg_func* f);
cg_block* block_at(fn_blocks* fb, uint32_t i);
uint32_t block_count(fn_blocks* fb);
void note_reference(fn_blocks* fb, cg_symbol* v, node* assignment, bool is_conditional);
node* reference_visitor(void* context, node* n, bool is_conditional, bool is_control, bool is_used);
void end_block(fn_blocks* fb);
uint32_t label_block(fn_blocks* fb, node* jump);
void link_blocks(fn_blocks* fb);
alloc_candidate* new_candidate(fn_blocks* fb, uint16_t var_number);
void candidate_add_block(alloc_candidate* c, uint32_t b);
void candidate_remove_block(alloc_candidate* c, uint32_t b);
bool candidate_has_block(const alloc_candidate* c, uint32_t b);
void candidate_registers(alloc_candidate* c, const bitset* free_regs);
node* strip_assignment(node* tree, var_slot* slots, uint32_t n_slots);
bool slot_needs_memory(const var_slot* s);
void build_blocks(function_context* c);      // c->func cut, linked, the slots and their liveness filled (no allocation)
void split_jump_sequences(vec* stmts);      // statements holding a jump inside a sequence, taken apart
void slot_liveness(fn_blocks* fb);           // dead on entry and at exit over the flow graph

// Known constants across blocks (known_values.cpp): variables of the
// function that hold a known constant where a statement reads them are
// replaced by it, the statement is simplified again and kept when it still
// fits (fits null: always); the blocks are built again until nothing
// changes. Returns the number of statements changed.
uint32_t propagate_known_values(function_context* c, bool (*fits)(cg_func* f, node* stmt));
bool substitute_known_value(node* s, cg_symbol* v, int32_t value);

// The block emission writes statements, loads and stores of register-held
// variables through c->steps (without them, the assembly-text lines alone).
void emit_blocks(function_context* c, int mode);   // 0 writes; 1 and 2 run silently
void known_value_iterations();               // the known-bit data flow over every function, to a fixed point

// Register-held variables (regalloc.cpp): candidates formed over connected
// blocks, weighed against their loads and stores, settled in priority order;
// statements are labelled through the run's steps->label.
bool ra_no_register(const cg_symbol* f);     // reached from an interrupt level: everything in memory
bool block_registers(fn_blocks* fb, uint32_t b, bool always);
void form_candidates(cg_symbol* f);          // candidates of every variable over connected blocks
void settle_candidates(cg_symbol* f);        // benefits, priorities, marks, costs; registers to those that pay
uint32_t allocate_registers(function_context* c);   // blocks split by register use, then the two steps; registers given
int reg_hold_cost(int r);                    // what holding a variable in r costs per reference (low 7 bits)
extern uint8_t reg_hold_costs[];             // the table reg_hold_cost reads (filled on first use)
bool slot_enters_in_register(const var_slot* s);
void regvar_load(function_context* c, cg_symbol* v, uint32_t reg);    // v's slot into its register (func_generate.cpp)
void regvar_store(function_context* c, cg_symbol* v, uint32_t reg);   // v's register into its slot
bool slot_leaves_in_register(const var_slot* s);
// Instructions through a held pair (held_pairs.cpp): while a statement is written, the run's held_pairs
// has bit n set for each pair n a register-held variable holds; held_pair_record rewrites the record of
// the output line just written where the pair needs it (the run's is_after_skip: not after a skip).
void held_pair_record(function_context* c, asm_list* list);   // the list's last record, as a held pair needs it
void held_pair_start(const cg_symbol* v, uint32_t reg);   // a pair's hold begins with a write, not a load
// A variable held in a register while a statement is labelled (held_fit.cpp).
struct held_var {
  cg_symbol* var = nullptr;
  uint32_t reg = 0;
};
// Labels stmt with the held variables' registers locked; when it cannot be,
// evicts them one at a time (first one whose register the failed labelling
// names among its conflicts within allreg, else one whose register the
// statement needs; never for a branch) and labels again. The registers the
// statement uses, or null when it does not fit even so; evicted[i] tells
// which were evicted (their register-resident mark is cleared).
bitset* fit_evicting(function_context* c, node* stmt, const held_var* held, int n, bool* evicted);
void mark_call_path(node* t);                 // marks the path from t's root to its first call-like node

// ==== per-function code generation ==============================================================
// Code selection's tables (set by main; null: bodies are written as their
// assembly text only). func_rewrite runs the rewrite pass over a lowered
// function before the call graph is built; func_generate writes one body
// (the driver's body writer); fit_statement labels a statement within the
// registers code may use, those f's register-held variables hold locked (f
// null: none, as before the function's code is written).
struct md_table_set;
extern const md_table_set* cg_md;
void func_rewrite(lowering_context* c);
void func_generate(cg_symbol* f, bool is_sizing);   // is_sizing: a sizing run, silent
bool fit_statement(cg_func* f, node* stmt);
bool fits_anywhere(cg_func* f, node* stmt);   // labelled, and by patterns that write code (not the catch-all)

// ---- tidying a function's code (code_tidy.cpp) ----
// The instructions of one function body read back: loads of what wreg
// already holds, stores nothing reads and jumps to the next label go.
struct tidy_setup {
  const char* temp_base = "";     // "??<function>", the block symbol the memory temporaries follow
  uint32_t first_temp = 0;        // offset of the first temporary byte in that block (the autos' size)
  bool is_stack_access = false;   // the compiled stack lies in the access bank (",c" reaches it)
  bool is_w_result = true;        // the function returns its result in wreg (a byte): wreg is read at the exit
  bool is_flags_exit = true;      // the status flags are read at the exit (no caller reads a callee's flags)
  const char* const* own_names = nullptr;   // the function's autos and parameters, dead once it returns
  const uint32_t* own_sizes = nullptr;      // their sizes in bytes
  int n_own = 0;
  bool is_return_exit = false;    // the exit code is a plain return, which a jump to the body's end may take
  const char* param_block = "";   // "?<function>", the parameter block the result is stored at
  const char* const* param_names = nullptr;   // the parameters in memory, by the names the body uses
  const uint32_t* param_offsets = nullptr;    // their offsets in the parameter block
  const uint32_t* param_sizes = nullptr;
  int n_params = 0;
  bool has_volatile_own = false;  // an auto or parameter is volatile: the body is left as written (jumps made short)
  // The autos moved out of the compiled stack, by the names the body uses: objects of their own,
  // anywhere in RAM (",c" does not reach them), though their names have the autos' form.
  const char* const* moved_names = nullptr;
  int n_moved = 0;
};
void tidy_records(asm_list* list, const tidy_setup& setup);
// ---- bits of known value in a body's instructions (tidy_bits.cpp) ----
// The tidying's forward walk tells each instruction to tb_step; tb_bit says what a bit holds.
enum tb_class : uint8_t {
  TB_NONE,       // a byte no store of the stack reaches and no stack store changes: a C object, a special register
  TB_STACK,      // an auto's or parameter's name
  TB_BLOCK,      // a block symbol of the compiled stack ("?f+1"): may name any auto's byte
  TB_TEMP,       // a byte of the memory temporaries
  TB_W,          // wreg
  TB_INDIRECT,   // through a file-select pair: may reach any byte of the stack
  TB_ALL,        // a name the walk cannot place: may reach any byte
};
struct tb_operand {
  const char* key = "";       // the byte's key (the tidying's: no parentheses, no bank forms)
  tb_class cls = TB_NONE;
  bool is_followed = true;    // its bits may be followed (never a volatile object's byte)
};
struct tb_insn {   // one instruction as the tidying reads it
  const char* mnemonic = "";
  tb_operand file;            // the file operand (movff: the source)
  tb_operand dest;            // movff: the destination
  bool to_w = false;          // the result goes to wreg
  int bit = -1;               // a bit instruction's bit, -1 when not a plain 0-7
  int literal = -1;           // a literal instruction's value, -1 when not a plain 0-255
  bool is_skip = false;
  bool is_conditional = false;   // follows a skip
  bool is_jump = false;          // bra, goto
  bool is_flow = false;          // a call, a return, or anything after which nothing is known
  bool writes_file = false, writes_dest = false, writes_w = false;
};
constexpr int TB_MAX_BYTES = 8;
struct tb_fact {   // a bit that a skip's path makes known
  char key[96] = {};
  tb_class cls = TB_NONE;
  int bit = -1;
  bool value = false;
};
struct tb_state {
  uint8_t w_known = 0, w_values = 0;      // wreg's bits of known value, and their values
  char keys[TB_MAX_BYTES][96] = {};       // bytes with bits of known value
  tb_class classes[TB_MAX_BYTES] = {};
  uint8_t known[TB_MAX_BYTES] = {}, values[TB_MAX_BYTES] = {};
  int n = 0;
  tb_fact pending;                        // after a bit skip: what the path past a jump it skipped knows
};
int tb_bit_number(const char* op);        // "3" or "(3)&7": 3; anything else -1
int tb_bit(const tb_state* s, const tb_operand& byte, int bit);   // 0, 1, or -1 when not known
void tb_step(tb_state* s, const tb_insn& x);
// Identical tails of paths that reach one place kept once (block_merge.cpp); on a body the tidying
// understood, before its jumps are made short. may_add_jumps false: only where no path takes a cycle more.
void merge_blocks(asm_list* list, bool is_return_exit, bool may_add_jumps);
// Blocks no path reaches go: after an unconditional jump or return, a run of this body's own labels
// (l<n>, lm_<n>) that nothing names, and the instructions after it up to the next label (block_merge.cpp).
void drop_unreached_blocks(asm_list* list);
// A jump to a plain return (return, retlw k) becomes that return (block_merge.cpp).
void jumps_to_returns(asm_list* list);
// Jumps made short where their targets lie within reach (code_relax.cpp).
void relax_branches(asm_record* recs, int n, bool is_return_exit);
