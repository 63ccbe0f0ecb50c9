// The intermediate-code reader: input sources (files, standard input and
// library modules, which may be scrambled), the token reader, the expression
// reader, the record dispatcher with its pragmas, string literals with tail
// sharing, initialisers and the data classes of global variables.
#pragma once
#include <cstdint>
#include <cstdio>

#include "bitset.h"
#include "knownbits.h"
#include "symtab.h"
#include "tree.h"
#include "vec.h"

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
};

// The function record: one per function whose body was read.
struct cg_func {
  vec* stmts = nullptr;                  // statement trees
  vec* as_read = nullptr;                // the trees as read, before lowering
  cg_symbol* sym = nullptr;              // the function
  bitset* used = nullptr;                // registers used
  bitset* clobbered = nullptr;           // registers clobbered
  uint16_t level_bits = 0;               // level bits of the walks in which it was made
  void* blocks = nullptr;                // block data of local allocation
  char* comment = nullptr;               // source echo collected for the next statement
  kb_function kb;                        // known-bit states at entry and exit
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
void read_module(input_source* src);
const char* next_token(input_source* src);    // null at the end of input
const char* peek_token(input_source* src);
bool expect_close(input_source* src);         // reads "]"; 714 when it is something else
node* read_expression(input_source* src);     // null at the end of input
void reader_finish();                          // share string tails and sort the data classes
void share_string_tails();
void sort_data_classes();
void drop_initialisers(vec* variables);   // from the initialised class to the uninitialised one
void read_initialiser(input_source* src);
void read_string_literal(input_source* src);
vec* layout_initialiser(cg_symbol* s, vec* items, uint32_t* size);
void reader_reset();                           // forget everything read (fuzzing)
void read_pragmas(input_source* src);          // the sub-records of a [p record
char* read_rest_of_line(input_source* src);    // new text of the rest of the line
const char* intern_name(const char* name);     // one lasting copy per distinct text
void finish_function();                        // the closing brace of a body
void open_body();                              // open the body of the current function
