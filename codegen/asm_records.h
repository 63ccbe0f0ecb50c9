// A function's instructions as records: what the tidying, the jump
// relaxation and the printer share. coriant's writers build them from their
// parts (rec_add_parts, rec_add_insn); only text it did not write (in-line
// assembly) is read (rec_add_text). Each record is one line of the body: a
// label, an instruction or directive (its mnemonic, its row of the PIC18
// instruction table when it has one, its operands), or a passive line
// (blank, comment, "line"/"file"). The list is printed once, at the end.
#pragma once
#include <cstdint>
#include <cstdio>

#include "pic18_isa.h"

enum rec_kind : uint8_t {
  RK_PASSIVE,   // blank, a comment, a "line" or "file" line: places nothing
  RK_LABEL,     // "name:" in column 0
  RK_INSN,      // an indented mnemonic with its operands (an instruction or a directive)
  RK_EQUATE,    // "x equ y" in column 0: places nothing
  RK_OTHER,     // anything else in column 0 (a label with more on its line)
};

struct asm_record {
  rec_kind kind = RK_PASSIVE;
  const isa_row* isa = nullptr;   // the instruction's row (null: a directive, data, an unknown word)
  char* mnemonic = nullptr;       // RK_INSN: as written
  char** ops = nullptr;           // RK_INSN: operands, split at commas outside parentheses, blanks removed
  int n_ops = 0;
  char* label = nullptr;          // RK_LABEL: the label's name
  char* text = nullptr;           // the line as written (no newline); null where the record prints it from
                                  // its parts (a line built so, or a record changed)
  int32_t source_line = 0;        // the source line its statement began at (0: none known)
  bool is_deleted = false;        // left out when printed
};

// One function body's records, in order.
struct asm_list {
  asm_record* recs = nullptr;
  int n = 0;
  int capacity = 0;
  int32_t source_line = 0;        // the source line the next records belong to
  bool is_thrown_away = false;    // a run written only for what it leaves behind (sizing): no records kept
};

// Appends one line of text (without its newline) as a record, read from the text: only for text
// coriant did not write itself (in-line assembly from the source, the declarations of rewrites).
void rec_add_text(asm_list* list, const char* text, uint32_t length);
// Appends the lines of a text, each ending in '\n' (the last may lack it).
void rec_add_lines(asm_list* list, const char* text, size_t length);
// A line given as its parts by the code that wrote it (no reading of its text): kind, mnemonic and
// operands (RK_INSN; operands without blanks), label (RK_LABEL), and the line as written. The text is
// kept only where the record printed from its parts would differ from it (a comment, blanks).
struct rec_parts {
  rec_kind kind = RK_PASSIVE;
  const char* mnemonic = nullptr;
  const char* const* ops = nullptr;
  int n_ops = 0;
  const char* label = nullptr;
  const char* text = nullptr;     // the line as written, without its newline
  uint32_t length = 0;
};
asm_record* rec_add_parts(asm_list* list, const rec_parts& parts);
// Appends an instruction from its mnemonic and operands.
asm_record* rec_add_insn(asm_list* list, const char* mnemonic, const char* const* ops, int n_ops);
// Gives an instruction record a new mnemonic and operands (the record is written from them).
void rec_set_insn(asm_record* r, const char* mnemonic, const char* const* ops, int n_ops);
// Gives one operand a new text.
void rec_set_op(asm_record* r, int i, const char* op);
// The record as a line: as written, or from its parts: "\t<mnemonic>\t<op>,<op>...", "<label>:", or
// an empty line.
void rec_print(const asm_record* r, FILE* out);
// Every record not deleted, one line each.
void rec_print_list(const asm_list* list, FILE* out);
void rec_free_list(asm_list* list);

// ---- a body's jumps (body_jumps.cpp) ----
// The labels of a body by name, each with its position in a pass's own numbering (a record's, a
// line's, the first instruction after it): added, sorted once, then looked up in logarithmic time.
struct body_label {
  const char* name;   // the label's name (the record's: it lives as long as the record)
  int at;             // its position
};
struct body_labels {
  body_label* entries = nullptr;
  int n = 0;
  int capacity = 0;
};
void body_labels_add(body_labels* index, const char* name, int at);
void body_labels_sort(body_labels* index);
// The entry of that name with the least position, or null.
const body_label* body_labels_find(const body_labels* index, const char* name);
void body_labels_free(body_labels* index);
// Every label record not deleted, at its record index; sorted.
void body_labels_of_records(body_labels* index, const asm_record* recs, int n);
// Whether an operand names the location counter: a $ that does not continue a name (f$1058 is a name).
bool names_location_counter(const char* op);
// A jump or branch (no skip guards) to a label of the run of labels that follows it goes, and so do
// the instructions after an unconditional jump or return (no skip guards) up to the next label. Only
// in a body of labels and instructions of the table, none naming the location counter (else false
// and nothing changes); true when a line went. Linear in the body (one look-up a jump).
bool drop_jumps_to_next(asm_list* list);
