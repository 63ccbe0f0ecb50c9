// The C parser's shared records and functions. parsel reads one preprocessed
// C source and writes one module of intermediate code: a header line, the
// records written straight to the output, the spooled declarations and code
// in source order, and the string literals last.
//
// Files: main.cpp (the passes), options.cpp (command line), outputs.cpp
// (spools, side files, string section), lexer.cpp (tokens), pragmas.cpp,
// symbols.cpp (table and scopes), qualifiers.cpp (qualifier and attribute
// tables), format_check.cpp (printf formats), types.cpp (descriptors, sizes,
// type strings, texts), declarations.cpp (specifiers and declarators),
// external.cpp (external declarations), initialisers.cpp, nodes.cpp
// (expression trees and constant evaluation), expressions.cpp (the
// expression parser), type_rules.cpp (the node builder: every operator's
// type rules and conversions), calls.cpp (calls and format checks),
// statements.cpp (function bodies, control flow lowered to labels and
// jumps), icode.cpp (the record writer).
#pragma once
#include <cstdint>
#include <cstdio>

#include "hash.h"

struct symbol;
struct node;

// ---- tokens ------------------------------------------------------------------
// Operator tokens carry the code of the tree operator they denote.
enum token : int {
  T_EOF = 1, T_SEMI = 2, T_RBRACE = 3, T_LBRACE = 4, T_SCLASS = 5, T_ELLIPSIS = 13, T_QUAL = 16,
  T_PRAGMA_KW = 19, T_ASM = 20, T_BREAK = 22, T_CASE = 23, T_CONTINUE = 25, T_DEFAULT = 26, T_DO = 27,
  T_ELSE = 29, T_FOR = 33, T_GOTO = 34, T_IF = 35, T_RETURN = 39, T_SWITCH = 45, T_WHILE = 50,
  T_SBIT = 52, T_SFR = 53, T_SFR16 = 54,
  T_END_EXPR = 60, T_LPAREN = 62, T_RPAREN = 63, T_LBRACK = 65, T_RBRACK = 66, T_DOT = 67, T_ARROW = 68,
  T_DEREF = 69, T_ADDR = 70, T_NEG = 71, T_UPLUS = 72,   // unary forms: the binary code less 12
  T_NOT = 73, T_TILDE = 74, T_INC = 75, T_POSTINC = 76, T_DEC = 77, T_POSTDEC = 78, T_SIZEOF = 79,
  T_STAR = 81, T_AMP = 82, T_MINUS = 83, T_PLUS = 84, T_DIV = 85, T_MOD = 86, T_SHR = 87, T_SHL = 88,
  T_LT = 89, T_GT = 90, T_LE = 91, T_GE = 92, T_EQ = 93, T_NE = 94, T_XOR = 95, T_OR = 96,
  T_ANDAND = 97, T_OROR = 98, T_QUEST = 99, T_COLON = 100, T_ASSIGN = 101, T_ADD_ASSIGN = 102,
  T_SUB_ASSIGN = 104, T_MUL_ASSIGN = 106, T_DIV_ASSIGN = 107, T_MOD_ASSIGN = 108, T_SHR_ASSIGN = 109,
  T_SHL_ASSIGN = 110, T_AND_ASSIGN = 111, T_XOR_ASSIGN = 112, T_OR_ASSIGN = 113, T_COMMA = 114,
  T_IDENT = 116, T_ICONST = 117, T_STRING = 119, T_TYPE = 120, T_AT = 126, T_MEMBER = 127, T_FCONST = 128,
  T_ITTYPE = 136, T_UNIQUE_ID = 137, T_ENUM_LABEL = 138, T_ATTRIBUTE = 139,
};

// Tree operators that no token spells (written with the texts of the record writer).
enum op_code : int {
  O_CONV = 140,      // "->"  conversion: value, type
  O_LABEL = 141,     // ":U"  label definition
  O_ENDLABEL = 142,  // ":UE" the function's exit label
  O_JUMP = 143,      // "$U"  jump
  O_CJUMP = 144,     // "$"   conditional jump / switch case
  O_JUMPEND = 145,   // "$UE" jump to the exit label
  O_RETVAL = 146,    // ")"   return value
  O_ARGC1 = 147,     // "(1" .. "(4" argument-count markers
  O_VARARG = 151,    // "(."  first variadic argument
  O_EMPTY = 152,     // ".."  empty argument list / end of list
  O_SEQ = 153,       // ";"   sequence (the comma operator)
  O_ARG = 154,       // ","   argument list
  O_INIT = 155,      // ":="  initialising assignment
  O_SWITCH = 157,    // "[\"  switch record
  O_TYPE = 160,      // leaf: a type string
  O_SMALL = 161,     // leaf: a small decimal integer
  O_NAME = 162,      // leaf: a label name (":U _name")
  O_LAST = 163,
};

// Keyword codes: the value of storage-class and type-keyword tokens.
enum keyword : int {
  K_AUTO = 21, K_CHAR = 24, K_DOUBLE = 28, K_ENUM = 30, K_EXTERN = 31, K_FLOAT = 32, K_INT = 36,
  K_LONG = 37, K_REGISTER = 38, K_SHORT = 40, K_SIGNED = 41, K_STATIC = 43, K_STRUCT = 44,
  K_TYPEDEF = 46, K_UNION = 47, K_UNSIGNED = 48, K_VOID = 49, K_BIT = 51,
};

// ---- types -------------------------------------------------------------------
// Base kinds; odd = the unsigned variant of the even kind below.
enum base_kind : uint8_t {
  B_NONE = 0, B_BIT = 2, B_CHAR = 4, B_SHORT = 6, B_INT = 8, B_INT24 = 10, B_LONG = 12, B_LLONG = 14,
  B_INDEX = 16, B_FLOAT = 18, B_DOUBLE = 20, B_ENUM = 22, B_VOID = 24, B_DERIVED = 26, B_ELLIPSIS = 28,
  B_STRUCT = 30, B_UNION = 32,
};
enum derivation : uint8_t { D_NONE = 0, D_ARRAY = 1, D_FUNCTION = 2 };

struct param_list;

// One level of a C type; deeper derivations chain through derived symbols.
struct type_desc {
  symbol* ref = nullptr;          // derived/typedef reference, or the struct/union/enum tag
  node* dim = nullptr;            // array level: the dimension expression as written
  param_list* params = nullptr;   // function level: the parameter list (none: no prototype)
  int32_t count = -1;             // array level: the numeric count (-1 when not given)
  uint16_t ptr_mask = 0;          // bit length = pointer levels above the base
  uint32_t quals = 0;             // qualifier mask of the base (after the pointer levels)
  uint8_t kind = B_NONE;          // base kind
  uint8_t deriv = D_NONE;         // outermost level: none, array or function
};

struct param_list {
  uint16_t count = 0;             // parameters, "..." included
  type_desc* types = nullptr;     // their types
  symbol** syms = nullptr;        // their symbols (named parameters), or null entries
  bool old_style = false;         // an identifier list, not a prototype
};

// Type sizes and limits, replaceable by -Z.
struct size_row { uint8_t kind; uint8_t size; int32_t max; };
extern size_row g_sizes[8];      // char short int int24 long index float double
extern int g_pointer_size;       // default pointer size (0: the index type's)

int type_size_of_kind(int kind);
int32_t type_max_of_kind(int kind);
int32_t type_size(const type_desc* t);        // bytes
int64_t type_size_wide(const type_desc* t);   // bytes, never reduced
constexpr int64_t MAX_OBJECT_BYTES = 65535;   // what a size (16 bits) counts
bool type_check_size(const type_desc* t, const char* name);   // false (reported) when too large
void type_check_record_size(const symbol* tag, bool is_union);
int pointer_levels(uint16_t mask);
bool type_is_pointer(const type_desc* t);
bool type_is_integral(const type_desc* t);
bool type_is_arith(const type_desc* t);
bool type_is_scalar(const type_desc* t);
bool type_is_void(const type_desc* t);         // exactly void
bool type_is_function(const type_desc* t);     // function (not pointer to)
bool type_is_array(const type_desc* t);
bool type_is_struct(const type_desc* t);       // structure or union (not pointer to)
type_desc type_simple(int kind);
type_desc type_resolve(const type_desc* t);     // follows derived references without pointers
bool type_add_pointer(type_desc* t);            // false after "too much indirection"
bool type_remove_level(type_desc* t);           // dereference / element / function result
type_desc type_element(const type_desc* t);     // element of an array, pointee of a pointer
type_desc type_function_result(const type_desc* t);
symbol* type_derive(const type_desc* t);        // a new derived-type symbol holding t
void type_push_level(type_desc* outer, const type_desc* inner);
bool type_equal(const type_desc* a, const type_desc* b, bool loose);
void type_add_quals(type_desc* t, uint32_t quals);
char* type_string(const type_desc* t);          // the back-quoted type string (new)
char* type_c_text(const type_desc* t, const char* name);   // a C declaration (new)
char* type_english(const type_desc* t);         // an English description (new)
void type_describe_pair(const type_desc* a, const type_desc* b, const char* separator);
bool type_param_is_void(const param_list* p);   // the single parameter void

// ---- symbols -----------------------------------------------------------------
enum sym_kind : uint8_t {
  S_NONE = 0, S_PARAM = 6, S_LABEL = 7, S_STRUCT = 8, S_UNION = 9, S_MEMBER = 10, S_ENUM = 11,
  S_ENUMCONST = 12, S_AUTO = 21, S_EXTERN = 31, S_REGISTER = 38, S_STATIC = 43, S_TYPEDEF = 46,
};
enum sym_flag : uint32_t {
  SF_DEFINED = 0x1, SF_USED = 0x2, SF_OBJECT = 0x10, SF_NOPROTO = 0x40, SF_NOXREF = 0x80,
  SF_WRITTEN = 0x100, SF_VARIADIC = 0x200, SF_INIT = 0x800, SF_ADDRESS = 0x1000, SF_PRINTF = 0x2000,
  SF_INLINE = 0x4000, SF_TEMP = 0x8000, SF_ANON_MEMBERS = 0x10000,
  SF_EXTERN_WRITTEN = 0x20000,    // "extern" was written in the declaration
  SF_RECORDS = 0x40000,           // tag: its layout records have been written
  SF_BIT_PLACED = 0x80000,        // a bit placed on another object (address in bits)
  SF_BITFIELD_UNNAMED = 0x100000, // an unnamed bit-field member
  SF_REGISTER = 0x200000,         // a register parameter or variable
  SF_DIM_IGNORED = 0x400000,      // a parameter declared as an array with a dimension
  SF_CONST_AUTO = 0x800000,       // a const auto object, static when its initial values are constants
  SF_OPEN = 0x1000000,            // tag: its members are being read
};
enum lookup_mode : uint8_t { L_ORDINARY = 0, L_TAG = 1, L_MEMBER = 2, L_LABEL = 3 };

struct symbol {
  char* name = nullptr;           // owned; none for temporaries
  uint8_t kind = S_NONE;
  uint32_t flags = 0;
  uint8_t level = 0;              // scope level of the declaration
  type_desc type;                 // its type
  uint16_t seq = 0;               // sequence number in the module
  uint16_t label = 0;             // label number (labels, tags)
  int32_t value = 0;              // absolute address, enumeration value, vector
  int32_t bit_width = -1;         // bit-field width of a member (-1: none)
  int line = 0;                   // line of the first declaration
  const char* file = nullptr;     // file of the first declaration
  hash_table* members = nullptr;  // structure/union: member table (13 buckets)
  symbol** member_list = nullptr; // structure/union members in order; enum constants in order
  uint16_t n_members = 0;
  uint16_t cap_members = 0;
  symbol* owner = nullptr;        // member: its structure; enum constant: its enumeration
  symbol* via = nullptr;          // member reached through an unnamed member: that member
  uint32_t printf_mask = 0;       // features used by format strings of calls
  uint32_t format_quals = 0;      // qualifiers added to format pointers
  uint8_t fn_flags = 0;           // pragma-function flags applied
  symbol* next = nullptr;         // hash chain
  symbol* scope_next = nullptr;   // the symbols of closed scopes, newest first
};

extern int g_level;               // current scope level (0: file)
extern symbol* g_current_function;
extern const param_list* g_current_params;   // the parameters of the function being defined

void sym_init();
symbol* sym_lookup(const char* name, int mode);
symbol* sym_lookup_kind(const char* name, int kind);
symbol* sym_lookup_declared(const char* name, int mode);  // skipping names not yet declared   // the first symbol of exactly that kind
symbol* sym_lookup_or_enter(const char* name, int mode);
symbol* sym_find_or_enter(const char* name, int mode, bool xref);
symbol* sym_declare(symbol* s, int kind, const type_desc* t, symbol* owner);
bool sym_define(symbol* s);
symbol* sym_new_temp();
void sym_open_scope(bool write_record);
void sym_close_scope(bool write_record);
void sym_end_of_file();
const char* sym_asm_name(symbol* s);       // static buffer, valid until the next call
symbol* sym_member(symbol* tag, const char* name, bool report);
void sym_add_member(symbol* tag, symbol* m);
void sym_printf_list(FILE* out);
uint16_t sym_new_label();
void sym_dump(FILE* out);
bool sym_is_object(const symbol* s);

// ---- qualifiers and attributes ------------------------------------------------
enum qual_flag : uint8_t { QF_I = 1, QF_U = 2, QF_M = 4 };
enum remembered_qual : int {
  RQ_INTERRUPT, RQ_COMPACT, RQ_LARGE, RQ_SMALL, RQ_FAR, RQ_NEAR, RQ_PERSISTENT, RQ_USING,
  RQ_REENTRANT, RQ_BANK1, RQ_BANK2, RQ_BANK3, RQ_SFR, RQ_INLINE, RQ_FASTCALL16, RQ_IOPORT, RQ_COUNT,
};
extern uint32_t g_qual_bit[RQ_COUNT];   // mask bit of each remembered qualifier (0: not defined)

void qual_init();
uint32_t qual_lookup(const char* name);         // mask bit or 0
void qual_define(const char* spec);
char qual_letter(int bit_index);
const char* qual_name(int bit_index);
uint8_t qual_flags_of_mask(uint32_t mask);      // OR of the flags of the rows in mask
int qual_pointer_size(uint32_t mask);           // largest pointer size of rows in mask
int qual_largest_pointer_size();
bool qual_add_mask_option(const char* list, bool is_i);
void attr_define(const char* spec);
bool attr_is_name(const char* word);
uint32_t attr_parse_list();                     // after "__attribute__": the combined mask
extern uint32_t g_always_quals;                 // -A
extern uint32_t g_i_quals;                      // -I
extern bool g_i_equals;
extern int32_t g_attr_address;                  // address given by an attribute (-1: none)

// printf-style format analysis.
enum fmt_arg : int { FA_NONE, FA_INT, FA_SHORT, FA_CHAR, FA_LONG, FA_LLONG, FA_DOUBLE, FA_PCHAR,
                     FA_PSHORT, FA_PINT, FA_PLONG, FA_POINTER, FA_ERROR, FA_END };
void fmt_start(const char* text, int length, uint32_t* mask);
int fmt_next();

// ---- options -----------------------------------------------------------------
struct options {
  bool shroud = false;            // --shroud
  const char* fipath = nullptr;   // --fipath=
  bool bit_keyword = false;       // -B
  bool printf_list = false;       // -fp
  bool other_f = false;           // -F<other>
  bool int24 = false;             // -J
  bool listing = false;           // -L
  bool main_exit = false;         // -M
  bool long_long = false;         // -O
  bool proto_no_params = false;   // -P
  bool builtins = false;          // -RI
  bool other_r = false;           // -R<other>
  bool echo = false;              // -S
  bool strict = false;            // -strict
  bool unsigned_char = false;     // -U
  bool no_tail_share = false;     // -V
  int error_format = 0;           // -E
  int y_count = 0;                // -Y
  int ident_length = 31;          // -N
  const char* xref_file = nullptr;   // -C
  bool xref = false;
  const char* proto_file = nullptr;  // -p / -P
  const char* input = nullptr;
  const char* output = nullptr;
  const char* spool_name = nullptr;
  const char** g_texts = nullptr;    // -G texts, handled after the header
  int n_g_texts = 0;
  bool dump = false;              // --dump: print the symbol table at the end
};
extern options g_opt;
void options_parse(int argc, char** argv);

// ---- lexer ---------------------------------------------------------------------
union token_value {
  int32_t i;
  uint32_t u;
  symbol* sym;
  struct { char* bytes; int32_t length; } str;   // string literal (owned), floating text
};
extern token_value g_tok;         // value of the last token read
extern int g_tok_type;            // base kind of a number token
extern int g_line;                // current line
extern const char* g_file;        // current file name
extern int g_lookup_mode;         // mode for identifiers the lexer enters
extern bool g_in_attribute;       // inside an __attribute__ list
extern uint32_t g_string_quals;   // qualifiers of string literals (pragma strings)

void lex_init(FILE* in, const char* input_name);
int lex_next();
void lex_push_back(int t);
bool lex_next_is(int want);    // the next token is `want`; any other is read and dropped
char* lex_take_text();         // the text of the string or float token just read, now the caller's
int lex_peek();
bool lex_expect(int t, const char* text);
void lex_skip_statement();
void lex_skip();
void lex_flush_echo();
void lex_hook(int kind);
const char* token_text(int t);
bool lex_at_eof();
bool lex_word_follows();          // the next characters start a word (a second identifier)
bool lex_colon_follows();         // the next character is ":" (a label after an identifier)
void lex_echo_line();

// ---- pragmas ---------------------------------------------------------------------
void pragma_line(const char* text);
void pragma_apply(symbol* s);     // pragma-function entries of a new symbol
extern int32_t g_abs_address;     // current absolute address (pragma abs_address)
extern bool g_has_abs_address;
extern bool g_regarg;
extern bool g_jis;

// ---- outputs -----------------------------------------------------------------------
extern FILE* g_out;               // the direct output
extern FILE* g_code;              // the code spool
void out_open_files();
void out_header();
void out_finish();
void out_cleanup();
void out_commit();
int32_t out_spool_string(const char* bytes, int32_t length, uint32_t quals);
void out_mark_label(int32_t label);
void xref_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void proto_line(symbol* fn);
void fi_definition(symbol* fn, int brace_line);
void fi_call(const char* name, int line);
void fi_end(int line);

// ---- intermediate code --------------------------------------------------------------
void ic_init();
void ic_position(FILE* f);
void ic_var(symbol* s, bool direct);       // the [v record (and what its type needs)
void ic_type_records(const type_desc* t, bool direct);
void ic_struct(symbol* tag);
void ic_enum(symbol* tag);
void ic_expr_record(node* e);              // [e expr ]
void ic_label(int label);                  // [e :U n ]
void ic_end_label(int label);              // [e :UE n ]
void ic_named_label(symbol* s);            // [e :U _name ]
void ic_function_start();                  // [f ]
void ic_scope(bool open);                  // { or }
void ic_asm_line(const char* text, int length);
void ic_pragma(bool direct, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ic_echo(const char* base, int line, const char* text);
void ic_expr(FILE* f, node* e);            // an expression in prefix form
void ic_declare_used(node* e);             // records an expression refers to
void ic_global_label(const char* name, int32_t n);
void ic_switch(node* selector, node** values, const int* labels, int n, int default_label);
int ic_last_line();
extern int g_last_position_line;
extern int g_record_line;        // line of the records being written (0: the current line)

// ---- expression trees -------------------------------------------------------------------
struct node {
  int op = 0;                      // operator or leaf code
  node* left = nullptr;
  node* right = nullptr;
  type_desc type;                  // type of the value
  symbol* sym = nullptr;           // identifier, member, enumeration constant
  int32_t value = 0;               // integer constant, label, small integer
  char* text = nullptr;            // floating constant text (owned)
  uint32_t quals = 0;              // string literal: qualifier mask
  int32_t length = 0;              // string literal: bytes with the zero
  bool is_explicit = false;        // conversion asked for (a cast, or one the language makes)
  bool is_cast = false;            // conversion written as a cast in the source
  bool is_grouped = false;         // written in parentheses
  node* free_next = nullptr;
};

node* node_new(int op);
node* node_leaf_int(int32_t v, int kind);
node* node_leaf_type(const type_desc* t);
node* node_unary(int op, node* l);
node* node_binary(int op, node* l, node* r);
node* tree_copy(const node* n);
void tree_free(node* n);
bool tree_const_value(const node* n, int32_t* value);    // integer constant expression
const char* op_text(int op);
int op_arity(int op);

// ---- expressions, declarations, statements ---------------------------------------------
enum expr_ctx : int { X_PLAIN = 0, X_CASE = 1, X_DIM = 2, X_ARG = 3, X_CARET = 5, X_ADDRESS = 126 };
node* expr_parse(int ctx);
bool expr_constant(int ctx, int32_t* value);        // a constant integer expression
bool expr_is_constant(const node* n);               // usable as a static initial value
node* expr_argument();                              // one function argument (context 3)
node* expr_sizeof_type(const type_desc* t, const type_desc* result);

// The node builder (type_rules.cpp): the type rules of every operator.
enum conv_mode : int { CV_ASSIGN = 0, CV_EXPLICIT = 1, CV_USUAL = 2 };
node* expr_value(node* n);                          // arrays and functions to pointers
node* expr_convert(node* n, const type_desc* t, bool is_explicit);
node* expr_convert_mode(node* n, const type_desc* t, int mode);
node* expr_make(int op, node* l, node* r);          // binary operators and assignments
node* expr_unary(int op, node* e);                  // - + ~ ! * &
node* expr_incdec(int op, node* e);                 // prefix and postfix ++ --
node* expr_comma(node* a, node* b);
node* expr_conditional(node* c, node* a, node* b);
node* expr_condition(node* n);                      // a truth value (logical rule)
node* expr_negate(node* c);                         // the negated truth value
node* expr_subscript(node* a, node* i, bool under_amp);
node* expr_member(node* s, const char* name);
node* expr_scale(node* i, const type_desc* ptr);    // i times the size of *ptr
node* expr_call(node* callee);                      // after "(": arguments, ")" (calls.cpp)
void printf_address_taken(symbol* s);              // its calls may use any format (calls.cpp)
type_desc expr_arith_type(const type_desc* ptr);
type_desc expr_common_type(const type_desc* a, const type_desc* b);
int expr_promoted_kind(int kind);
bool expr_is_truth(const node* n);
bool expr_is_truth_operator(const node* n);         // a comparison, && || ! (through , and ?:)
bool expr_is_null(const node* n);
bool expr_is_lvalue(const node* n);
bool expr_same_type(const type_desc* a, const type_desc* b);

struct decl_spec {
  int sclass = 0;                 // storage class keyword (0: none written)
  bool sclass_written = false;
  bool is_register = false;
  type_desc type;                 // base type with qualifiers
  bool type_given = false;
  bool is_sfr = false;            // sfr / sfr16 / sbit keyword
};
bool decl_starts_declaration(int t);
bool decl_specifiers(decl_spec* ds, int context);
symbol* decl_declarator(const decl_spec* ds, int context, type_desc* out, param_list** proto_scope_params,
                        bool* has_proto_scope);
bool decl_type_name(type_desc* out);
void decl_external();
void decl_local(int default_class);
void decl_finish_declarator(type_desc* t, symbol* s, int context);

enum decl_context : int { DC_EXTERNAL = 0, DC_LOCAL = 1, DC_PARAM = 2, DC_MEMBER = 3, DC_TYPENAME = 4,
                          DC_OLD_PARAM = 5 };

void parse_program();
void stmt_function_body(symbol* fn, param_list* params);

// Resets of the program-wide state, so that one process can parse several
// inputs (the fuzz target).
// Each frees what the inputs before built, a fatal message's leftovers included.
void lex_reset();
void sym_reset();
void node_reset();
void decl_reset();
void init_reset();
void out_reset();
void ic_reset();
void pragma_reset();
void stmt_asm();
void stmt_reset();
void expr_reset();
