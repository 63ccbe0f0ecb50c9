// asteron: the PIC18 assembler. It turns one assembly source (the code
// generator's output, the driver's start-up code, or a user's file) into a
// relocatable object file for the linker, and with -l a listing-record file
// from which the linker writes the final listing.
//
//   asteron [common options] [-v] [-x] [-E1] [-a] [-o] [-n] [-C<chip file>] [-<chip>]
//           [-ver=<version>] [--opt=<text>] [-l<listing>] [-o<output>] input
//
// With -a the output is the (optimised) assembly text instead of an object.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"
#include "xalloc.h"



namespace {

asm_source the_source;
constexpr int MAX_PASSES = 12;

// One option word of the command line.
struct option_row {
  const char* prefix;        // the text the word begins with
  bool is_exact;             // the word is exactly the prefix
  void (*set)(const char* arg);   // receives the text after the prefix
};

const option_row option_table[] = {
    {"-ver=", false, [](const char* a) { asm_opt.version = a; }},
    {"--opt=", false, [](const char* a) { asm_opt.opt_text = a; }},
    {"--dump", true, [](const char*) { asm_opt.dump = true; }},
    {"--hex=", false, [](const char* a) { asm_opt.hex = a; }},
    {"-v", true, [](const char*) {}},   // a user's source: accepted, changes nothing
    {"-x", true, [](const char*) { asm_opt.no_locals = true; }},
    {"-a", true, [](const char*) { asm_opt.write_asm = true; }},
    {"-n", true, [](const char*) { asm_opt.no_4000 = true; }},
    {"-o", true, [](const char*) { asm_opt.optimise = true; }},
    {"-o", false, [](const char* a) { asm_opt.output = a; }},
    {"-l", false, [](const char* a) { asm_opt.listing = a; }},
    {"-C", false, [](const char* a) { asm_opt.chip_file = a; }},
    {"-E", false, [](const char* a) { msg_use_formats(atoi(a) != 0); }},
    {"-W", false, [](const char* a) {
       msg_set_warn_level(atoi(a));
       if (strchr(a, '!')) msg_set_warnings_fail(true);
     }},
};

void parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const option_row* hit = nullptr;
    for (const option_row& o : option_table) {
      size_t n = strlen(o.prefix);
      if (o.is_exact ? strcmp(a, o.prefix) == 0 : (strncmp(a, o.prefix, n) == 0 && (a[n] || o.prefix[n - 1] == '='))) {
        hit = &o;
        break;
      }
    }
    if (hit) {
      hit->set(a + strlen(hit->prefix));
    } else if (a[0] == '-' && a[1] && a[1] != '-') {
      asm_opt.chip = a + 1;                       // -<chip>
    } else if (a[0] == '-' && a[1]) {
      msg_report(MSG_UNKNOWN_OPTION, a);
    } else if (asm_opt.input) {
      msg_report(MSG_TOO_MANY_INPUTS);
    } else {
      asm_opt.input = a;
    }
  }
  if (!asm_opt.input) msg_report(MSG_NO_INPUT);
}

// A "# n" or "# n "file"" marker: the next line is line n (of file).
bool line_marker(const char* text, const char** file, int* base, uint32_t i) {
  const char* p = skip_blanks(text);
  if (*p != '#') return false;
  p = skip_blanks(p + 1);
  if (*p < '0' || *p > '9') return false;
  char* end;
  long n = strtol(p, &end, 10);
  p = skip_blanks(end);
  if (*p == '"') {
    const char* q = strchr(p + 1, '"');
    if (q) *file = xstrndup(p + 1, static_cast<size_t>(q - p - 1));
  }
  *base = static_cast<int>(n - static_cast<long>(i) - 1);
  return true;
}

void reset_pass(int pass) {
  S.pass = pass;
  S.is_emitting = pass > 1;
  S.is_moved = false;
  S.is_ended = false;
  S.cur = nullptr;
  S.fcf_bytes = 3;
  S.after_skip = false;
  S.pending_line = nullptr;
  S.has_file = false;
  S.unknown_sym = nullptr;
  uint32_t n;
  psect** ps = psect_all(&n);
  for (uint32_t i = 0; i < n; i++) {
    for (uint32_t k = 0; k < ps[i]->n_chunks; k++) {
      chunk* c = ps[i]->chunks[k];
      for (uint32_t r = 0; r < c->n_relocs; r++) free(c->relocs[r].code);
      free(c->relocs);
      buf_free(&c->bytes);
      free(c);
    }
    ps[i]->n_chunks = 0;
    ps[i]->loc = ps[i]->low = ps[i]->high = 0;
    ps[i]->is_used = false;
  }
  for (uint32_t i = 0; i < asm_img.n_lines; i++) free(asm_img.lines[i].text);
  asm_img.n_lines = asm_img.n_fns = asm_img.n_signats = asm_img.n_align_groups = 0;
  asm_img.align_groups.n = asm_img.space_used.n = 0;
  asm_img.has_start = false;
  asm_img.start_ps = nullptr;
  asm_img.start_addr = 0;
}

// One pass over the source.
void run_pass(int pass) {
  reset_pass(pass);
  if (S.is_emitting && asm_opt.listing) listing_begin();
  const char* file = the_source.name;
  int base = 0;
  for (uint32_t i = 0; i < the_source.n_lines && !S.is_ended; i++) {
    char* text = the_source.lines[i];
    if (line_marker(text, &file, &base, i)) continue;
    pos_set(file, base + static_cast<int>(i) + 1);
    if (the_source.has_nul[i]) asm_error(MSG_ILLEGAL_CHAR, 0u);   // not silently cut at the NUL
    S.line_index = i;
    assemble_line(text);
  }
}

// Passes until the labels stay where they are; false when errors were counted.
bool assemble() {
  S.is_long = xnew_array<uint8_t>(the_source.n_lines + 1);
  run_pass(1);
  for (int pass = 2;; pass++) {
    run_pass(pass);
    if (msg_failed()) return false;
    if (!S.is_moved && S.unknown_sym) {     // stable, yet a value never became known
      msg_report(MSG_CIRCULAR, S.unknown_sym->name);
      return false;
    }
    if (!S.is_moved) return true;
    if (pass == MAX_PASSES) {
      msg_report(MSG_NO_SETTLE, pass);
      return false;
    }
  }
}

// -a: the assembly text, which our optimiser leaves as it is.
void write_text(const char* path) {
  os_out_file f;
  if (!os_out_open(&f, path, false)) {
    msg_report(MSG_CANT_CREATE, "assembler output", path);
    return;
  }
  for (uint32_t i = 0; i < the_source.n_lines; i++) fprintf(f.stream, "%s\n", the_source.lines[i]);
  if (!os_out_commit(&f)) msg_report(MSG_WRITE_ERROR, path);
}

// The object's default name: the input's with extension ".obj". It lives
// until the program ends (prog_exit may come from any message on the way).
char* default_name = nullptr;

const char* default_output() {
  const char* base = os_basename(asm_opt.input);
  const char* dot = strrchr(base, '.');
  size_t n = dot ? static_cast<size_t>(dot - asm_opt.input) : strlen(asm_opt.input);
  free(default_name);
  default_name = xsprintf("%.*s.obj", static_cast<int>(n), asm_opt.input);
  return default_name;
}

// The outputs of this run: the object (or -a text), the --hex file and the
// -l listing records; none of them may be the input, which a failed run
// would otherwise delete.
char* records_name = nullptr;
const char* checked_output = nullptr;   // the object's name once it is known not to be the input

void check_outputs(const char* out) {
  if (asm_opt.listing) records_name = object_records_name(asm_opt.listing);
  const char* outputs[] = {out, asm_opt.hex, records_name};
  for (const char* o : outputs)
    if (o && os_same_file(o, asm_opt.input)) msg_report(MSG_OUTPUT_IS_INPUT);
  checked_output = out;
}

// After a failure no output stays that a later step could take as good.
void remove_outputs(const char* out) {
  os_remove_output(out);
  if (records_name) os_remove_output(records_name);
}

// The end of a run that main returns from.
int finish(int status) {
  free(default_name);
  default_name = nullptr;
  free(records_name);
  records_name = nullptr;
  return status;
}

}  // namespace

void prog_exit(int status) {
  os_remove_temps();
  if (status && checked_output) remove_outputs(checked_output);   // a fatal message or the error limit
  free(records_name);
  free(default_name);
  default_name = nullptr;
  os_exit(status);
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "asteron", "assembler", 0);
  parse_options(argc, argv);                                      // the command line
  if (msg_failed()) return 1;
  chip_read_split(asm_opt.chip_file, asm_opt.chip);               // the chip's access bank
  if (!source_read(&the_source, asm_opt.input)) {                 // the source
    msg_report(MSG_CANT_OPEN, "assembler source", asm_opt.input);
    return 1;
  }
  const char* out = asm_opt.output ? asm_opt.output : default_output();
  check_outputs(out);                                             // no output names the input
  if (!assemble()) {                                              // the passes
    remove_outputs(out);                                          // no stale output after a failure
    return finish(1);
  }
  if (asm_opt.dump) dump_tables();
  if (asm_opt.hex) hex_write(asm_opt.hex);
  if (asm_opt.write_asm) write_text(out);                         // -a: the assembly text
  else object_write(out);                                        // the object (and listing records)
  return finish(msg_failed() ? 1 : 0);
}
