// asteron: the PIC18 assembler of the tool chain. This header holds its
// central records: the options, the source, symbols and psects, expression
// trees and their values, the instruction table, and the image of what a pass
// emits (bytes, relocations, symbol and function records) for the writers.
//
// The assembler reads its input two or more times. Pass 1 sizes everything and
// defines the symbols; every later pass assembles again with the values the
// pass before left and emits the image. When a later pass leaves every label
// where the pass before put it, its image is final; otherwise another pass runs
// (a branch that had to be lengthened moves the code behind it).
#pragma once
#include <cstddef>
#include <cstdint>

#include "pic18_isa.h"   // the instruction table
#include "objrec.h"   // the object format's flags, operators and relocation kinds

// ---------------------------------------------------------------- options

struct asm_options {
  const char* input = nullptr;       // the assembly source
  const char* output = nullptr;      // the last -o<file>: object, or assembly text with -a
  const char* listing = nullptr;     // -l<file>: the listing the linker finishes
  const char* chip = nullptr;        // -<chip>
  const char* chip_file = nullptr;   // -C<file>: the chip configuration file
  const char* version = nullptr;     // -ver=<text>
  const char* opt_text = nullptr;    // --opt=<text> (accepted, no effect)
  bool no_locals = false;            // -x: write no local symbols
  bool write_asm = false;            // -a: write the (optimised) assembly text, not an object
  bool optimise = false;             // bare -o: optimise (the text is already as good as we make it)
  bool no_4000 = false;              // -n: the 4000h erratum is not selected (nothing to do here)
  bool dump = false;                 // --dump (hidden): print symbols and psects after assembly
  const char* hex = nullptr;         // --hex=<file> (hidden, tests): absolute image as Intel HEX
};
extern asm_options asm_opt;

// ---------------------------------------------------------------- source

struct asm_source {
  const char* name = nullptr;    // the input's path
  char* text = nullptr;          // whole file, lines cut at their ends (NUL written over LF / CR)
  size_t size = 0;
  char** lines = nullptr;        // start of every line
  uint32_t n_lines = 0;
  bool* has_nul = nullptr;       // per line: a NUL byte stood in it (an error; the line is cut there)
};
bool source_read(asm_source* s, const char* path);

// ---------------------------------------------------------------- symbols, psects

struct psect;
struct expr;

enum val_kind : uint8_t {
  VK_ABS,       // a number
  VK_REL,       // an offset into a relocatable psect
  VK_EXT,       // an external symbol plus a number
  VK_COMPLEX,   // anything else: left to the linker as an expression
};

// What an expression is worth after a pass has evaluated it.
struct value {
  val_kind kind = VK_ABS;
  bool is_unknown = false;       // pass 1: names a symbol not defined yet
  int64_t off = 0;               // the number (VK_ABS), offset (VK_REL) or addend (VK_EXT)
  psect* ps = nullptr;           // VK_REL
  struct symbol* ext = nullptr;  // VK_EXT
};

enum sym_kind : uint8_t {
  SK_UNDEF,     // named but not (yet) defined
  SK_LABEL,     // a place in a psect
  SK_EQU,       // equ: defined once
  SK_SET,       // set: may be defined again
};

struct symbol {
  char* name = nullptr;
  uint32_t hash = 0;
  symbol* next = nullptr;        // hash chain
  sym_kind kind = SK_UNDEF;
  bool is_global = false;        // named by "global"
  bool is_referenced = false;    // used in an expression or a function directive
  bool is_busy = false;          // being evaluated (catches circular equates)
  bool is_moved = false;         // its value changed in this pass
  int def_pass = 0;              // the pass that last defined it
  value val;                     // its value (labels: VK_REL or VK_ABS)
  psect* ps = nullptr;           // psect of a label (also for labels of absolute psects)
  expr* tree = nullptr;          // an equate whose value is VK_COMPLEX: its expression
  uint32_t index = 0;            // order of first appearance
};

enum : uint16_t {   // psect flags: the object format's (objrec.h)
  PF_GLOBAL = PSECT_GLOBAL,
  PF_OVERLAID = PSECT_ABS,             // every module's part starts at the psect's start (ovrld, abs)
  PF_ABSOLUTE = PSECT_ABS_ADDRESSES,   // addresses are final (abs)
  PF_ALIGN64K = PSECT_ALIGN_64K,       // alignment counted in units of 0x10000
  PF_BIT = PSECT_BIT,                  // bit-addressed
};

struct chunk;

struct psect {
  char* name = nullptr;
  uint32_t hash = 0;
  psect* next = nullptr;         // hash chain
  uint32_t index = 0;            // order of declaration
  uint16_t flags = PF_GLOBAL;
  bool is_local = false;         // "local" given
  bool has_flags = false;        // a declaration with flags has been seen
  char* class_name = nullptr;    // class=
  char* with = nullptr;          // with=
  uint8_t space = 0;             // space=
  uint8_t delta = 1;             // delta=
  uint32_t align = 1;            // reloc=
  uint32_t limit = 0;            // limit= (0 = none)
  uint32_t max_size = 0;         // size= (0 = none)
  int64_t loc = 0;               // location counter of this pass
  int64_t low = 0, high = 0;     // lowest location and one past the highest reached (absolute psects)
  bool is_used = false;          // something was placed in it
  // image of the final pass
  chunk** chunks = nullptr;
  uint32_t n_chunks = 0, cap_chunks = 0;
};

constexpr size_t ASM_NAME_MAX = 240;                 // longest symbol or psect name
symbol* sym_lookup(const char* name, size_t len);   // finds or enters
symbol* sym_find(const char* name);
symbol** sym_all(uint32_t* count);                  // in order of first appearance
psect* psect_lookup(const char* name, size_t len);  // finds or enters
psect** psect_all(uint32_t* count);                 // in order of declaration
inline bool psect_is_abs(const psect* p) { return (p->flags & PF_ABSOLUTE) != 0; }

// ---------------------------------------------------------------- expressions

enum expr_op : uint8_t {
  X_NUM, X_SYM, X_HERE, X_PSECT,       // number, symbol, $, a psect's base (made by the assembler)
  X_NEG, X_NOT, X_LOW, X_HIGH, X_HIGHWORD, X_UPPER,
  X_ADD, X_SUB, X_MUL, X_DIV, X_MOD, X_AND, X_OR, X_XOR, X_SHL, X_SHR, X_ASR,
};

struct expr {
  expr_op op = X_NUM;
  int64_t num = 0;         // X_NUM; X_HERE: the location
  symbol* sym = nullptr;   // X_SYM
  psect* ps = nullptr;     // X_HERE, X_PSECT
  expr* left = nullptr;
  expr* right = nullptr;
};

// Parses an expression at *p (blanks skipped), advancing *p; null after a
// reported syntax error. Trees live until expr_reset (one line), or for good
// with expr_keep.
expr* expr_parse(const char** p);
expr* expr_node(expr_op op, int64_t num, expr* left, expr* right);
void expr_reset();
expr* expr_keep(const expr* e);
void expr_free(expr* e);                     // a tree from expr_keep
value expr_eval(const expr* e);
bool expr_is_masked(const expr* e);          // "(...)&0ffh" at the top
// Expression byte code for the linker (object byte order), operators ending in 0.
struct byte_buf {
  uint8_t* data = nullptr;
  uint32_t n = 0, cap = 0;
};
void buf_put(byte_buf* b, uint8_t c);
void buf_put_bytes(byte_buf* b, const void* p, uint32_t n);
void buf_put_u16(byte_buf* b, uint32_t v);
void buf_put_u32(byte_buf* b, uint32_t v);
void buf_put_str(byte_buf* b, const char* s);   // with its zero byte
void buf_free(byte_buf* b);
void expr_code(byte_buf* b, const expr* e);     // the tree's operators, without the end
// An f operand reached through the access bank: its text, the split, the address, the
// linker's access check and the low byte, ended.
void expr_code_access(byte_buf* b, const expr* e, const char* text, int split);

// Expression byte-code operators and relocation kinds: the object format's (objrec.h).
enum : uint8_t {
  EC_END = EXPR_END, EC_LOW = EXPR_LOW, EC_HIGH = EXPR_HIGH, EC_CONST = EXPR_CONST, EC_ADD = EXPR_ADD,
  EC_SUB = EXPR_SUB, EC_MUL = EXPR_MUL, EC_DIV = EXPR_DIV, EC_SHL = EXPR_SHL, EC_SHR = EXPR_SHR,
  EC_AND = EXPR_AND, EC_OR = EXPR_OR, EC_XOR = EXPR_XOR, EC_NOT = EXPR_NOT, EC_NEG = EXPR_NEG,
  EC_PSECT = EXPR_PSECT, EC_MOD = EXPR_MOD, EC_RANGE = EXPR_RANGE, EC_TEXT = EXPR_TEXT, EC_ASR = EXPR_ASR,
  EC_SYM = EXPR_SYMBOL, EC_ACCESS = EXPR_ACCESS,
};
enum : uint8_t {
  RK_PSECT = RELOC_PSECT, RK_EXPR = RELOC_EXPR, RK_PSECT_BITS = RELOC_PSECT_BITS, RK_EXPR_BITS = RELOC_EXPR_BITS,
};

// ---------------------------------------------------------------- lexical helpers

inline bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '?' || c == '@' || c == '$';
}
inline bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
const char* skip_blanks(const char* p);
bool word_is(const char* p, size_t len, const char* lower);   // case-blind compare with a lower-case word
bool parse_number(const char** p, int64_t* v);                  // 0FFh 0x1F 1010b 17o 'c' 123
// A quoted string at *p: its bytes into out (escapes \n \t \\ \" \' \0 \xHH); false after a message.
bool parse_string(const char** p, byte_buf* out);

// ---------------------------------------------------------------- the instruction table

// The rows (encoding, operand form, words, skips) are the shared table of
// pic18_isa.h; isa_find looks a mnemonic up in any case.
const isa_row* isa_find(const char* word, size_t len);   // case-blind

// ---------------------------------------------------------------- the image

struct reloc {
  uint16_t offset = 0;       // of the field within its chunk
  uint8_t type = 0;          // kind | width
  uint8_t width = 0;         // bytes the field occupies
  const char* name = nullptr;  // simple kinds: the psect
  uint8_t* code = nullptr;   // expression kinds: byte code ending in 0 or 18
  uint32_t code_len = 0;
};

struct chunk {
  int64_t start = 0;         // location of the first byte in its psect
  byte_buf bytes;
  reloc* relocs = nullptr;
  uint32_t n_relocs = 0, cap_relocs = 0;
};

// Records that do not belong to a psect's contents, in the order written.
struct fn_entry {
  uint8_t kind = 0;          // FNINFO kind 1 (FNCALL), 5 (FNSIZE), 6 (FNROOT), 9 (FNBREAK)
  symbol* a = nullptr;
  symbol* b = nullptr;
  uint32_t n1 = 0, n2 = 0;
};
struct line_entry {          // a SYM line or file entry
  bool is_file = false;
  char* text = nullptr;      // the file name, or the line number in decimal
  psect* ps = nullptr;
  int64_t addr = 0;
};

struct asm_image {
  fn_entry* fns = nullptr; uint32_t n_fns = 0, cap_fns = 0;
  line_entry* lines = nullptr; uint32_t n_lines = 0, cap_lines = 0;
  symbol** signat_syms = nullptr; uint16_t* signat_vals = nullptr; uint32_t n_signats = 0, cap_signats = 0;
  char* fnconf[3] = {nullptr, nullptr, nullptr};
  byte_buf align_groups;     // ALIGNGROUP bodies, each preceded by its 16-bit length
  uint32_t n_align_groups = 0;
  byte_buf space_used;       // SPACEUSED entries
  bool has_start = false;
  psect* start_ps = nullptr;
  int64_t start_addr = 0;
};
extern asm_image asm_img;

// ---------------------------------------------------------------- the assembler's state

struct asm_state {
  int pass = 0;                  // 1, 2, ...
  bool is_emitting = false;      // this pass builds the image
  bool is_moved = false;         // a label moved or a branch was lengthened in this pass
  bool is_ended = false;         // "end" seen
  psect* cur = nullptr;          // current psect
  int64_t line_loc = 0;          // location at the start of the line ($)
  uint32_t line_index = 0;       // index of the current line in the source
  uint8_t* is_long = nullptr;    // per line: the branch there is assembled long
  int access_split = 0x60;       // access-bank offsets below this are RAM, at or above it SFRs
  int fcf_bytes = 3;             // width of fcf constants
  bool after_skip = false;       // the instruction before was a skip
  const char* pending_line = nullptr;   // "line n" waiting for the next instruction
  bool has_file = false;         // a "file" directive was seen
  const char* line_text = nullptr;   // the whole current line (for the listing)
  symbol* unknown_sym = nullptr; // an equate read while its value was still unknown
};
extern asm_state S;

// Positions and messages. Messages about the form of a line are reported in
// pass 1 only; messages about values in the emitting passes only.
void pos_set(const char* file, int line);
int asm_error(int number, ...);          // form: pass 1
int asm_value_error(int number, ...);    // values: emitting passes

// ---------------------------------------------------------------- steps

void assemble_line(char* text);                   // one source line of a pass
bool directive_run(const char* word, size_t len, const char* label, size_t label_len, const char* rest);
bool directive_is(const char* word, size_t len);
bool directive_takes_name(const char* word, size_t len);   // equ, set: the label is the name
void instruction_run(const isa_row* row, const char* rest);
// The operands of a line, split at commas outside parentheses and quotes and
// trimmed; valid until the next call.
char** operand_list(const char* rest, int* n);
expr* operand_expr(const char* text);           // the whole text as one expression
void label_define(const char* name, size_t len);

// Emission into the current psect at its location. A line's bytes and fields
// gather in its unit, which is then placed as a whole.
struct unit {
  byte_buf bytes;
  reloc* relocs = nullptr;       // offsets relative to the unit's first byte
  uint32_t n_relocs = 0, cap_relocs = 0;
};
unit* unit_begin();              // the line's unit, emptied
void unit_put(unit* u, uint8_t b);
void unit_put_word(unit* u, uint16_t w);
void unit_add_reloc(unit* u, const reloc& r);
void unit_flush(unit* u);        // place the unit in the current psect and advance
void advance(int64_t n);         // reserve n units of the current psect
psect* cur_psect();              // the current psect (the unnamed absolute one before any psect line)

// Fields of an instruction or data word for a value that the linker must finish.
struct field_desc {
  uint8_t byte;                  // first byte of the field in the unit
  uint8_t shift;                 // bit position of the field's lowest bit in that byte
  uint8_t width;                 // bits
};
// Stores v (the value of e) into the field, or a relocation when v is not absolute.
// lo/hi bound an absolute value.
void field_store(unit* u, const field_desc& f, const expr* e, value v, int64_t lo, int64_t hi);

void chip_read_split(const char* chip_file, const char* chip);
void object_write(const char* path);
char* object_records_name(const char* listing);   // the listing-record file (".rlf") of a listing
void listing_begin();
void listing_unit(const unit* u, const psect* ps, int64_t loc);   // what the current line placed
void listing_text(const char* text);                               // the line itself: ends its listing line
const uint8_t* listing_records(size_t* n);                         // the final pass's records, ended
void hex_write(const char* path);
void dump_tables();
