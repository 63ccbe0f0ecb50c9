// The records of a function body: each line's writer hands in its parts
// (text coriant did not write is read), the tidying and the jump relaxation
// change records, and the printer writes each one once: as it was written
// where its text was kept, else from its mnemonic and operands.
#include "asm_records.h"

#include <cstdlib>
#include <cstring>

#include "xalloc.h"

namespace {

// Returns a NUL-terminated heap copy of the first n bytes. The source needs no terminator, which
// lets callers cut a name or a line out of a longer text.
char* copy_of(const char* s, size_t n) {
  char* c = static_cast<char*>(xalloc(n + 1));
  memcpy(c, s, n);
  c[n] = 0;
  return c;
}

// One operand, blanks removed.
char* operand(const char* s, size_t n) {
  // Removing blanks can only shorten the text, so n + 1 bytes are enough for whatever remains and
  // its terminator.
  char* c = static_cast<char*>(xalloc(n + 1));
  size_t k = 0;
  for (size_t i = 0; i < n; i++)
    if (s[i] != ' ' && s[i] != '\t') c[k++] = s[i];
  c[k] = 0;
  return c;
}

// Takes ownership of op, which free_fields later frees, so callers pass a heap string.
void add_op(asm_record* r, char* op) {
  r->ops = static_cast<char**>(xrealloc(r->ops, sizeof(char*) * (size_t)(r->n_ops + 1)));
  r->ops[r->n_ops++] = op;
}

// Splits "a,b,c" (up to a comment) at commas outside parentheses.
void split_operands(asm_record* r, const char* s) {
  // Text from ';' on is no operand. "(x,y),w ; c" gives "(x,y)" and "w": the first comma is at
  // depth 1, the second at depth 0.
  size_t end = strcspn(s, ";");
  if (end == 0) return;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0;; i++) {
    // The end closes the last operand just as a comma does, so "a," yields "a" and an empty
    // operand.
    if (i == end || (s[i] == ',' && depth == 0)) {
      add_op(r, operand(s + start, i - start));
      if (i == end) return;
      start = i + 1;
      continue;
    }
    if (s[i] == '(') depth++;
    if (s[i] == ')') depth--;
  }
}

// Expects the leading blanks already skipped. The blank after the word is part of the match, so a
// longer word such as "lines" is not taken for a position line.
bool is_position_line(const char* s) {
  return strncmp(s, "line\t", 5) == 0 || strncmp(s, "file\t", 5) == 0 || strncmp(s, "line ", 5) == 0;
}

void read_column0(asm_record* r, const char* s) {
  const char* colon = strchr(s, ':');
  // A label is a name whose first colon ends the line: "foo:" is stored as "foo", while "foo: nop"
  // falls through to RK_OTHER.
  if (colon && colon[1] == 0 && !strpbrk(s, " \t")) {
    r->kind = RK_LABEL;
    r->label = copy_of(s, (size_t)(colon - s));
  } else if (!colon && (strstr(s, " equ ") || strstr(s, "\tequ\t"))) {
    r->kind = RK_EQUATE;
  } else {
    r->kind = RK_OTHER;
  }
}

void read_record(asm_record* r, const char* s) {
  // A return without setting a kind leaves the RK_PASSIVE that append gave the record.
  if (*s == 0 || *s == ';') return;
  if (*s != '\t' && *s != ' ') return read_column0(r, s);
  while (*s == '\t' || *s == ' ') s++;
  if (*s == ';' || *s == 0 || is_position_line(s)) return;
  // The mnemonic also stops at ';', so a comment written right against it is not swallowed.
  size_t m = strcspn(s, " \t;");
  r->kind = RK_INSN;
  r->mnemonic = copy_of(s, m);
  r->isa = isa_row_of(r->mnemonic);
  s += m;
  while (*s == '\t' || *s == ' ') s++;
  split_operands(r, s);
}

// Leaves the pointers dangling: the caller must overwrite the record or drop it afterwards.
void free_fields(asm_record* r) {
  for (int i = 0; i < r->n_ops; i++) free(r->ops[i]);
  free(r->ops);
  free(r->mnemonic);
  free(r->label);
  free(r->text);
}

// Growing may move the array, so a record pointer obtained earlier must not be used after another
// append to the same list.
asm_record* append(asm_list* list) {
  if (list->n == list->capacity) {
    list->capacity = list->capacity ? 2 * list->capacity : 64;
    list->recs = static_cast<asm_record*>(xrealloc(list->recs, sizeof(asm_record) * (size_t)list->capacity));
  }
  asm_record* r = &list->recs[list->n++];
  *r = asm_record{};
  return r;
}

}  // namespace

void rec_add_text(asm_list* list, const char* text, uint32_t length) {
  asm_record* r = append(list);
  // The copy comes first because read_record relies on a terminating NUL, which the caller's text
  // need not have.
  r->text = copy_of(text, length);
  r->source_line = list->source_line;
  read_record(r, r->text);
}

void rec_add_lines(asm_list* list, const char* text, size_t length) {
  for (size_t at = 0; at < length;) {
    const char* end = static_cast<const char*>(memchr(text + at, '\n', length - at));
    size_t n = end ? (size_t)(end - (text + at)) : length - at;
    rec_add_text(list, text + at, (uint32_t)n);
    // Steps over the newline too: "a\nb" gives two records, and "a\n" gives one, with no blank
    // record after it.
    at += n + 1;
  }
}

namespace {

// Whether the record printed from its parts is the text (so the text need not be kept).
bool prints_as(const asm_record* r, const char* text, uint32_t length) {
  const char* end = text + length;
  // Matches the next n bytes and moves past them, so the calls below walk the line from left to
  // right.
  auto take = [&](const char* s, size_t n) {
    if ((size_t)(end - text) < n || memcmp(text, s, n) != 0) return false;
    text += n;
    return true;
  };
  if (r->kind == RK_LABEL) return take(r->label, strlen(r->label)) && take(":", 1) && text == end;
  if (r->kind == RK_PASSIVE) return length == 0;
  // The layout tested from here on must stay the same as the one rec_print writes; otherwise a
  // line could lose its text and print differently.
  if (r->kind != RK_INSN || !take("\t", 1) || !take(r->mnemonic, strlen(r->mnemonic))) return false;
  for (int i = 0; i < r->n_ops; i++)
    if (!take(i ? "," : "\t", 1) || !take(r->ops[i], strlen(r->ops[i]))) return false;
  return text == end;
}

}  // namespace

asm_record* rec_add_parts(asm_list* list, const rec_parts& parts) {
  asm_record* r = append(list);
  r->source_line = list->source_line;
  r->kind = parts.kind;
  if (parts.kind == RK_INSN) {
    r->mnemonic = xstrdup(parts.mnemonic ? parts.mnemonic : "");
    r->isa = isa_row_of(r->mnemonic);
    if (parts.n_ops) r->ops = static_cast<char**>(xalloc(sizeof(char*) * (size_t)parts.n_ops));
    for (int i = 0; i < parts.n_ops; i++) r->ops[i] = xstrdup(parts.ops[i]);
    r->n_ops = parts.n_ops;
  } else if (parts.kind == RK_LABEL) {
    r->label = xstrdup(parts.label ? parts.label : "");
  }
  // Equates and other column 0 lines have no parts to print from, so their text is kept in every
  // case. "\tmovf\tx,w" is dropped as reproducible; with a comment behind it, it is kept.
  if (parts.kind == RK_OTHER || parts.kind == RK_EQUATE || !prints_as(r, parts.text, parts.length))
    r->text = copy_of(parts.text, parts.length);
  return r;
}

asm_record* rec_add_insn(asm_list* list, const char* mnemonic, const char* const* ops, int n_ops) {
  asm_record* r = append(list);
  // Set before rec_set_insn, which carries the record's line over.
  r->source_line = list->source_line;
  rec_set_insn(r, mnemonic, ops, n_ops);
  return r;
}

void rec_set_insn(asm_record* r, const char* mnemonic, const char* const* ops, int n_ops) {
  // All copies are made before free_fields, since the mnemonic passed in may also belong to this
  // record.
  char* m = xstrdup(mnemonic);
  char** copies = n_ops ? static_cast<char**>(xalloc(sizeof(char*) * (size_t)n_ops)) : nullptr;
  for (int i = 0; i < n_ops; i++) copies[i] = xstrdup(ops[i]);   // ops may name the record's own
  int32_t line = r->source_line;
  bool is_deleted = r->is_deleted;
  // The reset also clears the kept text, so the record prints from its new parts. Only the source
  // line and the deleted mark survive.
  free_fields(r);
  *r = asm_record{};
  r->kind = RK_INSN;
  r->mnemonic = m;
  r->isa = isa_row_of(m);
  r->ops = copies;
  r->n_ops = n_ops;
  r->source_line = line;
  r->is_deleted = is_deleted;
}

void rec_set_op(asm_record* r, int i, const char* op) {
  // Copied before anything is freed, as op may be the very operand being replaced. Operands
  // missing below i are filled with empty strings.
  char* c = xstrdup(op);
  while (r->n_ops <= i) add_op(r, xstrdup(""));
  free(r->ops[i]);
  r->ops[i] = c;
  // rec_print prefers the kept text, so leaving it would print the old operand. A comment on that
  // line goes with it.
  free(r->text);
  r->text = nullptr;
}

void rec_print(const asm_record* r, FILE* out) {
  if (r->text) {
    fprintf(out, "%s\n", r->text);
    return;
  }
  if (r->kind == RK_LABEL) {
    fprintf(out, "%s:\n", r->label);
    return;
  }
  if (r->kind != RK_INSN) {
    fputc('\n', out);
    return;
  }
  fprintf(out, "\t%s", r->mnemonic);
  for (int i = 0; i < r->n_ops; i++) fprintf(out, "%c%s", i ? ',' : '\t', r->ops[i]);
  fputc('\n', out);
}

// Deleted records are only skipped here; their memory stays until rec_free_list.
void rec_print_list(const asm_list* list, FILE* out) {
  for (int i = 0; i < list->n; i++)
    if (!list->recs[i].is_deleted) rec_print(&list->recs[i], out);
}

void rec_free_list(asm_list* list) {
  // Frees deleted records as well. The list is then reset to its defaults, source line included,
  // and can be filled again.
  for (int i = 0; i < list->n; i++) free_fields(&list->recs[i]);
  free(list->recs);
  *list = asm_list{};
}
