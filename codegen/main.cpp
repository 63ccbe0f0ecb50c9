// coriant: the code generator. One run reads the intermediate code of every
// module of the program and the p-code library modules it needs, and (in
// the later phases) writes one assembly file for the whole program, with an
// SDB debug file on request. A feature-list run (-F) writes only the printf
// features that the program's functions use.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "getargs.h"
#include "md_tables.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"
#include "registry.h"
#include "xalloc.h"

namespace {
os_out_file output;             // the assembly output when a file is named
bool has_output_file = false;

const char* const header_line = "opt subtitle \"MOR-VEL Software Panorel Code Generator build %s\"\n\n";

void abandon_outputs() {
  if (has_output_file) os_out_abandon(&output);
  has_output_file = false;
  if (opt.sdb) os_out_abandon(&opt.sdb_out);
  opt.sdb = nullptr;
}

void on_interrupt(int) {
  abandon_outputs();
  os_exit(151);
}

// With no arguments they are read after the prompt; an argument file that
// cannot be opened is fatal.
void read_arguments(int* argc, char*** argv) {
  if (*argc == 1) {
    char** words = getargs(nullptr, "CORIANT");
    words[0] = (*argv)[0];
    *argv = words;
    *argc = getargs_count;
  }
  bool has_emax = false;
  for (int i = 1; i < *argc; i++) has_emax |= strncmp((*argv)[i], "--emax=", 7) == 0;
  if (*argc == 2 && (*argv)[1][0] == '@') {
    FILE* f = fopen((*argv)[1] + 1, "r");
    if (!f) {
      int one = 1;
      char* only[] = {(*argv)[0], nullptr};
      char** p = only;
      prog_start(&one, &p, "coriant", "code generator", 0);
      msg_report(MSG_CANT_OPEN_FATAL, "command", (*argv)[1] + 1);
    }
    fclose(f);
  }
  prog_start(argc, argv, "coriant", "code generator", 0);
  if (!has_emax) msg_set_emax(10);
}

void open_output(const char* path) {
  if (!os_out_open(&output, path, false)) msg_report(MSG_CANT_CREATE_FATAL, "output", path);
  has_output_file = true;
}

// No output replaces an input, and the assembly and the SDB file are two
// files (both fatal, before anything is written).
void check_output_names(char** inputs, int n_inputs) {
  for (int i = 0; i < n_inputs; i++) {
    if ((opt.output_name && os_same_file(opt.output_name, inputs[i])) || (opt.sdb_name && os_same_file(opt.sdb_name, inputs[i]))) {
      msg_set_position(inputs[i], nullptr, nullptr, nullptr);
      msg_report(MSG_OUTPUT_IS_INPUT);
    }
  }
  if (opt.output_name && opt.sdb_name && os_same_file(opt.output_name, opt.sdb_name))
    msg_report(MSG_SDB_IS_OUTPUT, opt.sdb_name);
}

// Inputs and output: with -A every remaining argument is an input; else
// the first is the input and the second the output.
void open_files(int first, int argc, char** argv, char*** inputs, int* n_inputs) {
  *inputs = argv + first;
  *n_inputs = argc - first;
  if (!opt.is_multi_file && *n_inputs > 0) {
    if (!input_readable(argv[first])) msg_report(MSG_CANT_OPEN_FATAL, "input", argv[first]);
    if (*n_inputs > 1) opt.output_name = argv[first + 1];
    *n_inputs = 1;
  }
  check_output_names(*inputs, *n_inputs);
  if (opt.output_name) open_output(opt.output_name);
}

void write_header(FILE* out) {
  if (opt.is_feature_run) return;
  fprintf(out, header_line, "4044");
  asm_begin(out);
  asm_header();                                    // processor line and register equates
  sdb_header();
}

// True when everything written to the stream has reached its file.
bool is_written(FILE* f) { return fflush(f) == 0 && !ferror(f); }

// Every output written whole (a full disk shows at the latest when the
// buffers are flushed); standard output too, whatever it holds (the
// assembly, the dump or the feature list). A failure is counted.
void check_outputs() {
  if (!msg_failed()) {
    if (opt.sdb && !is_written(opt.sdb)) msg_report(MSG_WRITE_ERROR, opt.sdb_out.path);   // fatal
    if (has_output_file && !is_written(output.stream)) msg_report(MSG_CLOSE_OUTPUT);
  }
  if (!is_written(stdout)) msg_report(MSG_CLOSE_OUTPUT);
}

// The assembly file is renamed into place first, then the SDB file; when
// that cannot follow, the assembly file goes again.
void commit_outputs() {
  char* kept = has_output_file ? xstrdup(output.path) : nullptr;
  if (has_output_file) {
    has_output_file = false;
    if (!os_out_commit(&output)) {
      free(kept);
      abandon_outputs();
      msg_report(MSG_CLOSE_OUTPUT);
      return;
    }
  }
  if (opt.sdb) {
    char* path = xstrdup(opt.sdb_out.path);
    opt.sdb = nullptr;
    if (!os_out_commit(&opt.sdb_out)) {
      if (kept) os_remove_output(kept);
      msg_report(MSG_WRITE_ERROR, path);   // fatal
    }
    free(path);
  }
  free(kept);
}

// The outputs are kept only when the run succeeded and every one of them was
// written whole; otherwise none is left that a later step could take as good.
void close_outputs() {
  check_outputs();
  if (msg_failed()) abandon_outputs();
  else commit_outputs();
}
}  // namespace

void prog_exit(int status) {
  abandon_outputs();
  os_exit(status);
}

int main(int argc, char** argv) {
  read_arguments(&argc, &argv);                    // argument file or prompt, shared long options
  const char* chip_info = os_getenv("CHIPINFO");   // stored like -C
  if (chip_info) opt.chip_info = strdup(chip_info);
  int first = options_read(argc, argv);            // the option table
  char** inputs = nullptr;
  int n_inputs = 0;
  open_files(first, argc, argv, &inputs, &n_inputs);
  FILE* out = has_output_file ? output.stream : stdout;
  write_header(out);                               // title line and SDB header
  sym_code_width = opt.code_top > 0xFFFF ? 3 : 2;
  sym_install_base_types(mode_is_set(MODE_IEEE_DBL));   // base types of the symbol table
  if (signal(SIGINT, SIG_IGN) != SIG_IGN) signal(SIGINT, on_interrupt);
  opt.mode |= 1u << MODE_PRO;
  cg_md = &md_pic18::tables;                       // code selection's tables
  reader_init(out);
  read_all_input(inputs, n_inputs);                // modules, then the libraries they need
  if (!msg_failed()) {
    mark_used_symbols();                           // use marks of the SDB file
    program_analyse();                             // lowering, call graph, uses
    if (opt.is_feature_run) list_printf_features();
    else if (!chip.has_pic_line) sdb_write_program();   // a run that only analyses
  }
  if (!msg_failed() && !opt.is_feature_run && chip.has_pic_line) {
    program_generate();                            // placement, frames, SDB records, offsets, code, call directives
    if (!msg_failed()) asm_write_data();           // variables and literals in their psects
    if (!msg_failed()) asm_module_end();           // parameter psect and bounds
    if (!msg_failed()) md_coverage_write(cg_md);   // the pattern counts, when asked for
  }
  if (opt.is_dump) dump_run(stdout);
  close_outputs();
  return msg_failed() ? 1 : 0;
}
