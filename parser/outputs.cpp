// The files of a run: the output (header, direct records, the copied code
// spool, the string section), the code spool, the string spool (one binary
// record per string literal), and the side files: the raw cross-reference
// file, the prototype file and the function-information file. The output is
// written beside its final name and renamed only when the run succeeds.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "parsel.h"
#include "xalloc.h"

// Collects one run's output in spools and joins them at the end. out_open_files sets up the
// streams; during the parse code goes to g_code, while out_spool_string stores each literal under
// a new label and out_mark_label notes the labels in use. out_finish then appends the code spool
// and the marked literals to g_out, out_commit puts a named output in place or drops it, and
// out_cleanup closes what is left. The side files are written only when their options are set.
FILE* g_out = nullptr;
FILE* g_code = nullptr;

namespace {

os_out_file out_file;
bool out_named = false;
FILE* string_spool = nullptr;
char* string_spool_name = nullptr;
char* code_spool_name = nullptr;
FILE* xref = nullptr;
FILE* proto = nullptr;
int32_t n_strings = 0;
int32_t longest = 0;
int32_t next_label = 0;
uint8_t* used = nullptr;     // the literal-use map, one byte per label
int32_t used_size = 0;
bool any_used = false;
char** fi_bases = nullptr;   // base names already written in this run
int n_fi_bases = 0;
char* fi_path = nullptr;

// Writes the low byte first whatever the host's byte order; get32 reads the same layout.
void put32(FILE* f, uint32_t v) {
  unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  fwrite(b, 1, 4, f);
}

bool get32(FILE* f, uint32_t* v) {
  unsigned char b[4];
  if (fread(b, 1, 4, f) != 4) return false;
  *v = b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
  return true;
}

// Looks for the dot in the base name only, so "a.b/src" with ".crf" gives "a.b/src.crf" and the
// folder's dot is left alone. The caller frees the result.
char* replace_extension(const char* name, const char* ext) {
  const char* base = os_basename(name);
  const char* dot = strrchr(base, '.');
  size_t n = dot ? (size_t)(dot - name) : strlen(name);
  char* stem = xstrndup(name, n);
  char* r = xstrcat(stem, ext);
  free(stem);
  return r;
}

void open_xref() {
  if (!g_opt.xref) return;
  char* name = g_opt.xref_file && *g_opt.xref_file ? xstrdup(g_opt.xref_file)
                                                   : replace_extension(g_opt.input ? g_opt.input : "(stdin)", ".crf");
  // Opened for appending, so several runs can share one file; the "~" line shows where the records
  // of each input begin.
  xref = fopen(name, "a");
  if (!xref) msg_report(MSG_CANT_CREATE, "xref", name);
  else fprintf(xref, "~%s\n", g_opt.input ? g_opt.input : "(stdin)");
  free(name);
}

// ---- the string section ----------------------------------------------------------------

struct literal {
  // Read in the order out_spool_string writes them. The length is needed because the bytes may
  // contain zeros.
  uint32_t label, length, quals;
  unsigned char* bytes;
};

// Groups literals by qualifier mask, the higher mask first, then compares the bytes from the end
// backwards. When one literal is the tail of another the longer comes first, so "abc" precedes
// "bc". The label settles full ties, which makes the order independent of the sort's stability.
int compare_literals(const void* a, const void* b) {
  const literal* x = *static_cast<literal* const*>(a);
  const literal* y = *static_cast<literal* const*>(b);
  if (x->quals != y->quals) return x->quals > y->quals ? -1 : 1;
  uint32_t i = x->length, j = y->length;
  while (i && j) {
    unsigned char c = x->bytes[--i], d = y->bytes[--j];
    if (c != d) return c > d ? -1 : 1;
  }
  if (x->length != y->length) return x->length > y->length ? -1 : 1;
  return x->label < y->label ? -1 : x->label > y->label ? 1 : 0;
}

// Label 3 with bytes 65 and 0 and no qualifiers is written as "[a 3 65 0", then the given end.
// Qualifier letters follow the label directly, lowest bit first.
void write_literal(const literal* l, const char* end) {
  fprintf(g_out, "[a %u", l->label);
  for (int i = 0; i < 32; i++)
    if (l->quals & (1u << i)) fputc(qual_letter(i), g_out);
  for (uint32_t i = 0; i < l->length; i++) fprintf(g_out, " %u", l->bytes[i]);
  fputs(end, g_out);
}

literal* read_literal() {
  literal* l = xnew<literal>();
  // No spooled literal exceeds longest, so a greater length means a damaged record and is rejected
  // before it sizes an allocation.
  if (!get32(string_spool, &l->label) || !get32(string_spool, &l->length) || !get32(string_spool, &l->quals) ||
      l->length > (uint32_t)longest) {
    msg_report(MSG_EOF_STRING_FILE);   // fatal
    return l;
  }
  l->bytes = static_cast<unsigned char*>(xalloc(l->length + 1));
  if (fread(l->bytes, 1, l->length, string_spool) != l->length) msg_report(MSG_EOF_STRING_FILE);
  return l;
}

// Every literal in full (the reader shares tails itself), sorted.
void string_section() {
  if (!n_strings || !any_used) return;
  // The spool was being written; a stream must be flushed or repositioned before it is read.
  fflush(string_spool);
  rewind(string_spool);
  // A sole literal is written without consulting the map, any_used having been tested above, and
  // gets an extra blank line after it.
  if (n_strings == 1) {
    literal* l = read_literal();
    write_literal(l, " ]\n\n");
    return;
  }
  literal** all = static_cast<literal**>(xalloc(sizeof(literal*) * (size_t)n_strings));
  int32_t n = 0;
  for (int32_t i = 0; i < n_strings; i++) {
    literal* l = read_literal();
    // The map reaches only as far as the marked labels made it grow, so a label beyond its end
    // counts as unused.
    if ((int32_t)l->label < used_size && used[l->label]) all[n++] = l;
    else { free(l->bytes); free(l); }
  }
  os_qsort(all, (size_t)n, sizeof(literal*), compare_literals);
  for (int32_t i = 0; i < n; i++) write_literal(all[i], " ]\n");
}

void copy_code() {
  // The seek switches the spool from writing to reading; the flush brings out write errors that
  // buffering had held back.
  if (fflush(g_code) != 0 || fseek(g_code, 0, SEEK_SET) != 0) msg_report(MSG_CANT_REOPEN, code_spool_name);
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, g_code)) > 0) fwrite(buf, 1, n, g_out);
}

// Also records the name when it is new, so a second call with the same base returns true.
bool fi_seen(const char* base) {
  for (int i = 0; i < n_fi_bases; i++)
    if (strcmp(fi_bases[i], base) == 0) return true;
  fi_bases = static_cast<char**>(xrealloc(fi_bases, sizeof(char*) * (size_t)(n_fi_bases + 1)));
  fi_bases[n_fi_bases++] = xstrdup(base);
  return false;
}

// Appends one line to the function-information file; skipped when it cannot be opened.
void fi_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fi_write(const char* format, ...) {
  if (!g_opt.fipath) return;
  // The path is built on the first call and kept. Opening with "w" empties a file left by an
  // earlier run, while a base name already seen in this process is appended to.
  if (!fi_path) {
    const char* in = g_opt.input ? g_opt.input : "(stdin)";
    char* base = replace_extension(os_basename(in), ".fi");
    fi_path = os_path_join(g_opt.fipath, base);
    FILE* f = fopen(fi_path, fi_seen(base) ? "a" : "w");
    free(base);
    if (f) fclose(f);
  }
  // Opened and closed for each line, so no stream stays open between calls.
  FILE* f = fopen(fi_path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fclose(f);
}

}  // namespace

void out_open_files() {
  // Cleared so that an older error cannot be mistaken for one of the input: a nonzero errno below
  // skips freopen and is reported as a failure to open.
  errno = 0;
  if (g_opt.input && os_is_directory(g_opt.input)) errno = EISDIR;   // a folder opens, but holds no text
  if (g_opt.input && (errno || !freopen(g_opt.input, "r", stdin)))
    msg_report(MSG_CANT_OPEN_FILE, "input", g_opt.input);
  // Tested before the output is opened, since committing the output would replace the source.
  if (g_opt.output && g_opt.input && os_same_file(g_opt.output, g_opt.input)) msg_report(MSG_OUTPUT_IS_INPUT);
  if (g_opt.output) {
    if (!os_out_open(&out_file, g_opt.output, false)) msg_report(MSG_CANT_OPEN_FILE, "output", g_opt.output);
    g_out = out_file.stream;
    // Tells out_commit and out_cleanup that out_file is open and still has to be committed or
    // abandoned.
    out_named = true;
  } else {
    g_out = stdout;
  }
  open_xref();
  if (g_opt.proto_file) {
    proto = fopen(g_opt.proto_file, "w");
    if (!proto) msg_report(MSG_CANT_CREATE, "prototype", g_opt.proto_file);
  }
  string_spool_name = g_opt.spool_name ? xstrdup(g_opt.spool_name) : os_temp_name();
  if (g_opt.spool_name) os_register_temp(string_spool_name);
  // Opened for both writing and reading because string_section reads it back through the same
  // stream; binary mode keeps the literal bytes unchanged.
  string_spool = string_spool_name ? fopen(string_spool_name, "w+b") : nullptr;
  if (!string_spool) msg_report(MSG_CANT_OPEN_FILE, "temporary", string_spool_name ? string_spool_name : "");
  code_spool_name = os_temp_name();
  g_code = code_spool_name ? fopen(code_spool_name, "w+b") : nullptr;
  if (!g_code) msg_report(MSG_CANT_OPEN_FILE, "temporary", code_spool_name ? code_spool_name : "");
}

void out_reset() {
  // Labels start again at 1 for the next input, so the marks of the previous one must go too.
  n_strings = longest = next_label = 0;
  used_size = 0;
  free(used);
  used = nullptr;
  any_used = false;
}

void out_header() { fputs("Version 3.2 MOR-VEL Software Intermediate Code\n", g_out); }

// The order fixes the layout: code lands behind the header and direct records already in g_out,
// and the literals come last.
void out_finish() {
  copy_code();
  string_section();
}

// Closes the output and renames it into place, or drops it after errors.
void out_commit() {
  // Standard output cannot be renamed or withdrawn, so only its write state is checked.
  if (g_out == stdout) {
    if (!os_stdout_ok()) msg_report(MSG_CLOSE_ERROR);
    return;
  }
  if (!out_named) return;
  // Cleared before out_file is settled, so that a later out_cleanup does not abandon it a second
  // time.
  out_named = false;
  if (msg_failed()) {
    os_out_abandon(&out_file);
  } else if (!os_out_commit(&out_file)) {
    msg_report(MSG_CLOSE_ERROR);
  }
  g_out = nullptr;
}

// Works after a failure at any stage: each stream is tested before closing and set to null
// afterwards, so a repeated call closes nothing twice.
void out_cleanup() {
  if (out_named) {
    out_named = false;
    os_out_abandon(&out_file);
  }
  if (string_spool) fclose(string_spool);
  if (g_code) fclose(g_code);
  string_spool = g_code = nullptr;
  if (xref) fclose(xref);
  if (proto) fclose(proto);
  xref = proto = nullptr;
  os_remove_temps();
}

int32_t out_spool_string(const char* bytes, int32_t length, uint32_t quals) {
  // The first label is 1, leaving 0 free to mean no label, which out_mark_label ignores. A number
  // is used up even when there is no spool.
  int32_t label = ++next_label;
  if (!string_spool) return label;
  put32(string_spool, (uint32_t)label);
  put32(string_spool, (uint32_t)length);
  put32(string_spool, quals);
  fwrite(bytes, 1, (size_t)length, string_spool);
  n_strings++;
  // Kept as the upper bound that read_literal checks lengths against.
  if (length > longest) longest = length;
  return label;
}

void out_mark_label(int32_t label) {
  if (label <= 0) return;
  if (label >= used_size) {
    // Growing to twice the label keeps reallocations rare: label 5 gives 12 bytes, indexes 0 to
    // 11. The added part is zeroed because reallocation leaves it undefined, and older marks stay.
    int32_t size = 2 * label + 2;
    used = static_cast<uint8_t*>(xrealloc(used, (size_t)size));
    memset(used + used_size, 0, (size_t)(size - used_size));
    used_size = size;
  }
  used[label] = 1;
  any_used = true;
}

// Adds no newline; the caller's format has to supply it.
void xref_line(const char* format, ...) {
  if (!xref) return;
  va_list args;
  va_start(args, format);
  vfprintf(xref, format, args);
  va_end(args);
}

// One line of the prototype file for a function definition.
void proto_line(symbol* fn) {
  if (!proto) return;
  // The text is newly allocated and belongs to this function, which frees it after printing.
  char* text = type_c_text(&fn->type, fn->name);
  fprintf(proto, "%s %s;\n", fn->kind == S_STATIC ? "static" : "extern", text);
  free(text);
}

void fi_definition(symbol* fn, int brace_line) {
  // An undefined interrupt qualifier has bit 0, and then no function gets the "!" prefix.
  bool interrupt = g_qual_bit[RQ_INTERRUPT] && (type_resolve(&fn->type).quals & g_qual_bit[RQ_INTERRUPT]);
  fi_write("%s%s %d %d\n", interrupt ? "!" : "", fn->name, brace_line, ic_last_line());
}

// The number of fields tells the lines apart: a definition has a name and two numbers, a call a
// name and one number, and an end a number alone.
void fi_call(const char* name, int line) { fi_write("%s %d\n", name, line); }
void fi_end(int line) { fi_write("%d\n", line); }
