// Symbols and types of the code generator. Every name of the whole program
// (variables, functions, parameters, typedefs, structure and enumeration
// tags, base types, labels, objects the code generator makes) lives in one
// symbol table; every type is a small graph of type records built from the
// type strings of the intermediate code.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "hash.h"
#include "vec.h"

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
};

struct cg_symbol {
  uint32_t number = 0;               // running, from 1, unique in the run
  char* name = nullptr;              // as read
  char* c_name = nullptr;            // C name
  char* asm_name = nullptr;          // assembler name
  cg_type* type = nullptr;           // default: the void type
  char kind = 0;                     // 'F' object or function, 'N' type name, 'D' structure tag, '>' enum tag
  uint8_t storage = 0;               // SC_*
  const char* file = nullptr;        // file of the declaration
  uint16_t module = 0;               // index of its module
  int32_t line = 0;                  // line of the declaration
  int32_t depth = 0;                 // scope depth of the declaration
  int32_t depth_line = 0;            // line at which that scope opened
  uint32_t flags = 0;                // SF_*
  uint32_t decl_flags = 0;           // DF_*
  uint32_t abs_addr = 0;             // absolute address
  int32_t param_index = 0;           // parameter position
  cg_symbol* owner = nullptr;        // owning function of a parameter or auto
  bitset* regs = nullptr;            // registers it may use
  vec* params = nullptr;             // function: parameter symbols
  vec* autos = nullptr;              // function: automatic symbols
  vec* reg_vars = nullptr;           // function: register-resident variables
  cg_func* func = nullptr;           // function record, once its body is read
  void* graph = nullptr;             // call-graph record
  cg_symbol* def = nullptr;          // structure tag: the definition it aliases
  int32_t label = 0;                 // label number
  int32_t frame_offset = 0;          // parameter or auto: offset in its block
  uint8_t reg = 0;                   // register it lives in
  uint32_t small_size = 0;           // its type's size when at most 3 bytes, else 0
  uint32_t printf_mask = 0;          // printf features its function uses
  int32_t func_number = 0;           // the digits after "f"
  uint16_t level_masks[2] = {0, 0};  // interrupt-level masks
  uint32_t call_sizes[2] = {0, 0};   // raised by the callsizes pragma and -N
  char* call_name = nullptr;         // callname pragma
  bitset* regs_used = nullptr;       // regsused pragma
  uint32_t param_size = 0;           // function: size of its argument block
  uint32_t member_offset = 0;        // member: byte offset
  uint8_t bit_width = 0;             // bit-field member: width
  uint8_t bit_offset = 0;            // bit-field member: bit offset
  uint32_t use_count = 0;
  int32_t end_line = 0;              // function: line of its closing brace
  node* init = nullptr;              // initialiser items (a list tree), or null
  vec* init_items = nullptr;         // initialiser items in order (node*)
  vec* init_layout = nullptr;        // laid-out data items (init_datum*)
  uint32_t init_size = 0;            // bytes the initialiser lays out
  vec* targets = nullptr;            // pointer: functions it may point to (cg_symbol*)
  vec* flows_from = nullptr;         // pointer: pointers whose targets flow into it
  void* points_to = nullptr;         // node of the data points-to analysis
  vec* callers = nullptr;            // functions registered as calling or referencing it
  vec* users = nullptr;              // every registered user
  vec* arg_partners = nullptr;       // functions whose arguments conflict with its own
  uint16_t call_count = 0;           // calls counted by the call graph
  uint16_t level_mask = 0;           // walk level mask when its function record was made
  uint32_t main_depth = 0;           // call depth on the main line
  uint32_t level_depth = 0;          // call depth on its interrupt level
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
void sym_link(cg_symbol* s);                        // put at the head of its bucket
cg_symbol* sym_make_temp();
cg_symbol* sym_string_label(int32_t label);         // "STR_%ld", made on first need
void sym_free(cg_symbol* s);
void sym_close_scope(int32_t new_depth);
uint32_t sym_count();                               // symbols made so far
vec* sym_all();                                     // every symbol made, in number order
void sym_reset();                                   // forget every symbol (tests, fuzzing)

// ---- type operations -----------------------------------------------------------

cg_type* type_alloc();                              // a cleared record, released by sym_reset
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
cg_type* type_copy_chain(cg_type* t);
cg_type* type_target(cg_type* t);
uint32_t type_size(cg_type* t);
cg_type* type_by_size(uint32_t size, arith_kind arith);
uint32_t type_smallest_int_size(int64_t value, bool is_signed);
arith_kind type_arith(cg_type* t);                  // of the unqualified type; enums by their sign
bool type_is_function_pointer(cg_type* t);
bool type_equal(cg_type* a, cg_type* b);
void struct_layout(cg_type* t);
uint32_t qualifier_flag(char letter);               // 0 for a letter not in the table
void type_text(char* out, uint32_t size, cg_type* t);   // text form for messages and dumps
