// Instruction text from labelled trees: the template expander, the escape
// handler, switch code, the emission walk with statement emission, and the
// rewrite pass that turns operations needing a run-time routine into calls
// before code selection. The assembly output hands in a sink that receives
// whole lines; everything here writes through it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "coriant.h"
#include "md_fixed.h"
#include "msg_numbers.h"

// ---- the sink ----------------------------------------------------------------------

enum : int { EP_CODE = 0, EP_SWITCHTABLE = 14 };   // psects the expander asks for

struct rec_parts;

struct emit_sink {
  void* context = nullptr;
  // One whole output line, ending in '\n'.
  void (*put_line)(void* context, const char* text, uint32_t length) = nullptr;
  // The same line as the record its writer built (its text without the newline inside); parts is null
  // for text coriant did not write (in-line assembly), which only a reader can take apart. When this is
  // null, put_line receives every line.
  void (*put_record)(void* context, const rec_parts* parts, const char* text, uint32_t length) = nullptr;
  // The next lines go to psect EP_SWITCHTABLE, or back to the function's code psect (EP_CODE).
  void (*select_psect)(void* context, int psect) = nullptr;
  // A statement's code begins: the assembly output selects its psect (may be null).
  void (*statement_start)(void* context, node* stmt) = nullptr;
};

// ---- the expander's state ----------------------------------------------------------------

// What the caller sets for the run and for each function. Banks come from pred_env (access RAM,
// the parameter blocks' bank, placement's bank of each object), shared with the bank predicates.
struct expand_setup {
  const md_table_set* md = nullptr;
  emit_sink sink;
  bool is_suppressed = false;       // the size-only pass: counters advance, no text leaves
  bool is_large_chip = false;       // program memory above 64 KiB
  bool has_tblrd_erratum = false;   // the erratum word follows each table read
  bool is_fast_ints = false;        // fast-interrupt shadow registers in use
  cg_symbol* func = nullptr;        // the function whose code is written
  int level = 0;                    // its interrupt level (0 the lowest)
  uint32_t const_data_size = 0;     // all constant data together (escape 22)
  // A stand-in for the matcher (tests); null: the matcher with the tables above.
  int (*label)(node* tree, int goal, const bitset* allowed) = nullptr;
  const bitset* allowed = nullptr;  // registers statements may be labelled within
  const bitset* locked = nullptr;   // of those, the ones register-held variables hold (null: none)
  bool is_line_info = false;        // "file" and "line" lines before statements
};

// The expander of a run (the code writer keeps one for the program's run): every writer below takes
// it as its first argument.
struct expand_state {
  expand_setup setup;
  char* line = nullptr;             // the output line buffer
  uint32_t length = 0;              // characters in it
  uint32_t capacity = 0;
  const char* pending_comment = nullptr;
  uint32_t label_counter = 0;       // the last label number handed out (32-bit, never reused)
  int32_t stack_offset = 0;         // running stack offset of call arguments
  int32_t stack_max = 0;            // its largest value in the statement
  int32_t stack_lowest = 0;         // lowest offset recorded by escape 8
  bool is_bank_suspended = false;   // escapes 5 and 6
  bool is_wreg_busy = false;        // escapes 8, 50, 51
  kb_tracker known;                 // the known bits (the bank) where the code written so far ends
  bool uses_table_pointer = false;  // escape 10 and table switches
  bitset* used = nullptr;           // registers the statement's code names
  const char* deferred = nullptr;   // Z+ text (up to its line end), with its element
  uint32_t deferred_length = 0;
  node* deferred_node = nullptr;
  int deferred_index = 0;
  const char* last_file = nullptr;  // the source position of the last "file" and "line" lines
  int32_t last_line = 0;
  // The output line as the parts of its record, filled as it is written: each writer says where its
  // text goes (the template's marks, read from the template once; the escapes and switch code).
  uint8_t field = 0;                // xp_field: where the next characters go
  char* parts = nullptr;            // the mnemonic, then each operand, NUL-ended, blanks left out
  uint32_t parts_length = 0;
  uint32_t parts_capacity = 0;
  uint32_t* op_starts = nullptr;    // where each operand starts in parts
  int n_ops = 0;
  int ops_capacity = 0;
  bool is_label = false;            // a column-0 line ended by its label's colon
  bool is_label_broken = false;     // ... with a blank or more text after the colon
  bool is_unknown = false;          // text written where no writer said what it is
  int foreign_depth = 0;            // text coriant did not write (in-line assembly) is being written
  const uint8_t* marks_tpl = nullptr;   // the marks of every template of setup.md's text pool
  const uint8_t* marks_str = nullptr;   // ... of every operand string
  const char* marks_pool = nullptr;     // the pool they were read from, and its size
  uint32_t marks_n = 0;
};

// Where the characters of the output line go.
enum xp_field : uint8_t {
  XF_NONE,        // nothing written yet
  XF_INDENT,      // blanks after the line start
  XF_MNEMONIC,    // the instruction or directive
  XF_OPERAND,     // an operand (blanks left out of the record's operand)
  XF_TAIL,        // a comment: the line's text only
  XF_COLUMN0,     // a label in column 0
  XF_PASSIVE,     // a "file" or "line" line, a comment line: the text only
};

// The marks a template's reading leaves on its tokens: what the token starts.
enum xp_mark : uint8_t {
  XM_NONE,
  XM_MNEMONIC,        // the first character (or escape) of the instruction
  XM_OPERANDS,        // the blank after the instruction
  XM_NEXT_OPERAND,    // a comma between operands (outside parentheses)
  XM_TAIL,            // the semicolon of a comment
  XM_COLUMN0,         // the first token of a line in column 0
  XM_LABEL_END,       // the colon after a column-0 label
};

// Starts a run: the label counter starts above the highest label read (and above highest_label).
void xp_begin_run(expand_state* x, const expand_setup& setup, uint32_t highest_label);
// Starts a function's code: its symbol and interrupt level; the per-function counters and the
// set of registers used (x->used) start empty.
void xp_begin_function(expand_state* x, cg_symbol* func, int level);
void xp_end_run(expand_state* x);
uint32_t xp_new_label(expand_state* x);                // the next label number

// The line buffer.
void xp_put(expand_state* x, char c);
void xp_write(expand_state* x, const char* text);
void xp_printf(expand_state* x, const char* format, ...) __attribute__((format(printf, 2, 3)));
void xp_end_line(expand_state* x);                     // pending comment, then '\n'
void xp_finish_template(expand_state* x);              // ends the template's last line; a line of indentation only is dropped
const char* xp_label_prefix(const expand_state* x);    // "" or "i<level>"
// Where the line's text goes (the builders of records; the marks of templates call them).
void xp_begin_mnemonic(expand_state* x);               // the instruction follows (from the line start only)
void xp_begin_operands(expand_state* x, char blank);   // writes the blank after the instruction; operand 1 follows
void xp_next_operand(expand_state* x);                 // writes ','; the next operand follows
void xp_begin_tail(expand_state* x);                   // a comment follows: the line's text only
void xp_begin_column0(expand_state* x);                // a label in column 0 follows
void xp_end_label(expand_state* x);                    // writes the label's ':'
void xp_begin_passive(expand_state* x);                // a "file" or "line" line or a comment follows
// Whole lines: an instruction (its operands given apart; tail, a comment written after them as it is,
// may be null), a label, a passive line ("\tline\t5", a comment); text coriant did not write.
void xp_insn(expand_state* x, const char* mnemonic, std::initializer_list<const char*> ops, const char* tail = nullptr);
void xp_label_line(expand_state* x, const char* name);
void xp_passive_line(expand_state* x, const char* text);
void xp_foreign_text(expand_state* x, const char* text);   // its lines go to the sink to be read (in-line assembly)
// The marks of a template (is_operand_string false) or an operand string: one byte per character of
// text, the mark of the token that starts there (the reading of a template into its parts).
void xp_mark_text(const char* text, bool is_operand_string, uint8_t* marks);
bool xp_line_is_blank(const expand_state* x);          // the line buffer holds only blanks and tabs (the indentation)
void xp_clear_line(expand_state* x);                   // empties the line buffer

// The chain element `index` of node n, or the previous element / left child's
// last element (index -1 means "before the first").
struct xp_element {
  node* n = nullptr;
  int index = -1;                              // chain position; -1 when the node has no chain
};
uint32_t xp_node_size(const node* n);
bool is_pointer_block(const cg_symbol* s);            // "sp_p", the argument block of a pointer called through
const char* level_symbol_name(const expand_state* x, const cg_symbol* s);   // a symbol as the current interrupt level names it
xp_element xp_last_element(node* n);
// The element before e: the previous one of its node's chain, else the left child's last.
xp_element xp_previous_element(xp_element e);
// The chain record of e; an all-zero record when e has none.
const chain_element* xp_element_record(xp_element e);

// The routine stem of a node's type ("a" signed, "l" unsigned, "fl" or "ft" float; "" any other): A.
const char* xp_type_stem(const node* n);
// The size letter of a node ("v", "b", "w", "t", "l"; "" for 5 bytes, and error 685 above): W.
const char* xp_size_letter(const node* n);

// The texts templates and rewrite texts write for an operator (O, Q, and a rewrite text's Q and Q9);
// an empty text stands for the row's O (for Q), or for the operator's intermediate-code spelling.
struct xp_op_texts {
  int op;
  const char* o;           // O: the operator, or the branch condition of a comparison's result
  const char* o_signed;    // O of a comparison of signed operands
  const char* q;           // Q: the instruction on the first byte
  const char* q_carry;     // Q on the bytes after the first
  const char* routine;     // a rewrite text's Q: the run-time routine's operation
  const char* plain;       // a rewrite text's Q9: the plain operator of a compound assignment
};
// The row of op, or null: every text is the operator's spelling then.
const xp_op_texts* xp_op_texts_of(int op);

// Expands a template for chain element (n, index). Stops at the end or at a terminator.
void xp_expand(expand_state* x, node* n, int index, const char* text);
// The label number of a node, assigned on first use.
uint32_t xp_node_label(expand_state* x, node* n);

// ---- escapes ----------------------------------------------------------------------

// Runs escape number `number` for element e at byte p of width w; the escapes read and change the
// expander's state x (its known bits included).
void esc_run(expand_state* x, int number, xp_element e, uint32_t p, uint32_t w);
int esc_bank(const expand_state* x, xp_element e);     // bank of an operand: >= 0, or -1, -2, -3
void esc_select_bank(expand_state* x, int bank, const char* name);

// ---- switch code ----------------------------------------------------------------------

constexpr int SWITCH_CASES_MAX = 511;

struct switch_case {
  int64_t value = 0;
  uint32_t label = 0;                          // label number of the case
};

enum : int { SS_AUTO = 0, SS_SIMPLE = 1, SS_SEARCH = 2, SS_DIRECT = 3 };

// The switch statement of node sw ("@"-like switch node: left the selector, right the case chain).
void switch_emit(expand_state* x, xp_element e);
// The code for a one-byte selector in wreg (cases sorted, unique).
void switch_byte(expand_state* x, const switch_case* cases, uint32_t count, uint32_t default_label, int strategy);

// ---- the emission walk and statements ------------------------------------------------------------

// Writes the code of a labelled tree: children in the order the matcher chose, then every
// chain element's template, then the children's trailing templates.
void emit_tree(expand_state* x, node* n);
// Labels a tree for a goal: through the setup's label function, else the matcher with the setup's tables
// (locked: registers register-held variables hold, or null).
int xp_label(const expand_state* x, node* tree, int goal, const bitset* allowed, const bitset* locked);
// Labels a statement for the statement goal and writes its code; error 712 when it cannot be
// labelled. Returns false then.
bool emit_statement(expand_state* x, node* stmt, int32_t line);

// ---- the rewrite pass ----------------------------------------------------------------------------

// Rewrites a statement until no rewrite pattern applies (at most 20 rounds more than it has nodes).
node* rewrite_statement(expand_state* x, node* tree);
// Every statement of a function rewritten in place (before its blocks are built).
void rewrite_function(expand_state* x, lowering_context* c);
// A rewrite text expanded for node n into intermediate code (a new string).
char* rewrite_expand(expand_state* x, node* n, const char* text);
