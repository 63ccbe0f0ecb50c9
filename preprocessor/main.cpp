// premac: the C preprocessor. Reads one C source file and writes the
// preprocessed text for the parser, with line markers, #pragma lines and
// #asm blocks; optionally the list of included files or a dependency line.
//   premac [options] [input|-] [output|-]
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "premac.h"
#include "prog.h"
#include "xalloc.h"

namespace {
const char* input_path = nullptr;     // null or "-": standard input
const char* output_path = nullptr;    // null or "-": standard output
const char* reported_name = nullptr;  // -F
int n_bare = 0;                       // bare -N options
bool flag_e = false;                  // bare -E (accepted, changes nothing)
bool dump_macros = false;             // --dump: the macro table to standard error at the end
os_out_file output;                   // the output file while it is written
bool output_open = false;
char stderr_buffer[512];
}  // namespace

// A fatal message or the error limit: the lists are still written; a
// half-written output file is removed.
void prog_exit(int status) {
  static bool exiting = false;
  if (!exiting) {
    exiting = true;
    out_list_files();
    if (output_open) os_out_abandon(&output);
    output_open = false;
    fflush(stdout);
  }
  os_exit(status);
}

// ---- options -------------------------------------------------------------------------------

static void opt_comments(const char* a) {
  if (a[2]) msg_report(MSG_UNKNOWN_OPTION, a);
  else pp_in.keep_comments = true;
}

// -E<digit> switches the message shapes on (any digit but 0) and picks the
// form of the source echo. The echo belongs to the fixed form only, so with
// the shapes on a message is one line, as an IDE reading -E1 output wants.
// -E<file> appends the messages to the file; one that cannot be opened is
// reported while standard error still goes somewhere.
static void opt_errors(const char* a) {
  if (!a[2]) {
    flag_e = true;
  } else if (isdigit((unsigned char)a[2]) && !a[3]) {
    pp_in.echo_mode = a[2] - '0';
    msg_use_formats(a[2] != '0');
  } else {
    FILE* probe = fopen(a + 2, "a");
    if (!probe) msg_report(MSG_CANT_OPEN_FILE, "error", a + 2);
    fclose(probe);
    if (freopen(a + 2, "a", stderr)) setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
  }
}

static void opt_name(const char* a) { reported_name = a + 2; }
static void opt_include(const char* a) { dir_add_include(a + 2); }

static void opt_list(const char* a) {
  if (!a[2]) {
    pp_list.list_stdout = true;
    pp_out.suppressed = true;
  } else if (toupper((unsigned char)a[2]) == 'M' && a[3] == '-') {
    pp_list.dep_file = xstrdup(a + 4);
  } else {
    pp_list.list_file = xstrdup(a + 2);
  }
}

static void opt_length(const char* a) {
  if (!a[2]) {
    n_bare++;
    return;
  }
  int n = atoi(a + 2);
  pp_mac.significant = n <= 30 ? 31 : n >= 256 ? 255 : n;
}

static void opt_sizes(const char* a) { cond_sizes_option(a); }

static void opt_warn(const char* a) {
  msg_set_warn_level(atoi(a + 2));
  if (strchr(a, '!')) msg_set_warnings_fail(true);
}

static void opt_later(const char*) {}   // -D and -U: in a second pass, in order

struct option_row {
  char letter;                  // after '-', compared case-blind
  void (*handle)(const char* arg);
};

static const option_row OPTIONS[] = {
    {'C', opt_comments}, {'D', opt_later}, {'E', opt_errors}, {'F', opt_name}, {'I', opt_include},
    {'L', opt_list},     {'N', opt_length}, {'S', opt_sizes}, {'U', opt_later}, {'W', opt_warn},
};

static void positional(const char* a) {
  if (!input_path) input_path = a;
  else if (!output_path) output_path = a;
  else msg_report(MSG_TOO_MANY_FILES);
}

static void read_options(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-' || !a[1]) {
      positional(a);
    } else if (a[1] == '-') {
      if (strncmp(a, "--disl=", 7) == 0) msg_disable(a + 7);
      else if (strcmp(a, "--dump") == 0) dump_macros = true;
      else msg_report(MSG_UNKNOWN_OPTION, a);
    } else {
      const option_row* row = nullptr;
      for (const auto& r : OPTIONS)
        if (r.letter == toupper((unsigned char)a[1])) row = &r;
      if (row) row->handle(a);
      else msg_report(MSG_UNKNOWN_OPTION, a);
    }
  }
}

// -D and -U in the order given.
static void define_options(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-') continue;
    if (toupper((unsigned char)a[1]) == 'D') mac_define_text(a + 2);
    if (toupper((unsigned char)a[1]) == 'U') {
      uint32_t len;
      pp_char* w = pp_wide(a + 2, &len);
      if (!mac_undef(w, len)) msg_report(MSG_NEVER_DEFINED, a + 2);
      free(w);
    }
  }
}

// __STDC__, __LINE__, __FILE__, __DATE__, __TIME__ (fewer with -N).
static void predefine() {
  if (n_bare < 1) mac_define_text("__STDC__=1");
  if (n_bare >= 2) return;
  mac_define_builtin("__LINE__", MAC_LINE);
  mac_define_builtin("__FILE__", MAC_FILE);
  const char* epoch = os_getenv("SOURCE_DATE_EPOCH");
  time_t now = epoch && *epoch ? (time_t)strtoll(epoch, nullptr, 10) : os_time();
  const char* ct = epoch && *epoch ? asctime(gmtime(&now)) : ctime(&now);
  char* date = xsprintf("__DATE__=\"%.7s%.4s\"", ct + 4, ct + 20);
  char* time_of_day = xsprintf("__TIME__=\"%.8s\"", ct + 11);
  mac_define_text(date);
  mac_define_text(time_of_day);
  free(date);
  free(time_of_day);
}

// ---- files ------------------------------------------------------------------------------

static void open_input() {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  bool from_stdin = !input_path || strcmp(input_path, "-") == 0;
  if (from_stdin) {
    size_t cap = 0;
    for (;;) {
      if (size == cap) bytes = static_cast<unsigned char*>(xrealloc(bytes, cap = cap ? cap * 2 : 65536));
      size_t got = fread(bytes + size, 1, cap - size, stdin);
      if (!got) break;
      size += got;
    }
  } else {
    char* path = xstrdup(input_path);   // names written with '\' are found too
    for (char* p = path; *p; p++)
      if (*p == '\\') *p = '/';
    errno = 0;
    if (os_is_directory(path)) errno = EISDIR;   // "Is a directory", not a stale error text
    if (errno == EISDIR || !os_read_file(path, &bytes, &size))
      msg_report(MSG_CANT_OPEN_FILE, "input", input_path);
    free(path);
  }
  const char* name = reported_name ? reported_name : from_stdin ? "" : input_path;
  pp_list.input_name = xstrdup(name);
  in_push_file(from_stdin ? "" : input_path, name, bytes, size);
  free(bytes);
}

static void open_output() {
  if (pp_out.suppressed) return;
  if (!output_path || strcmp(output_path, "-") == 0) {
    pp_out.f = stdout;
    return;
  }
  if (input_path && strcmp(input_path, "-") != 0 && os_same_file(output_path, input_path))
    msg_report(MSG_OUTPUT_IS_INPUT);
  if (!os_out_open(&output, output_path, true)) msg_report(MSG_CANT_OPEN_FILE, "output", output_path);
  output_open = true;
  pp_output_file = output_path;
  pp_out.f = output.stream;
}

// After counted errors the output goes: no later step takes it as good.
static void close_output() {
  out_finish();
  if (output_open && msg_failed()) os_out_abandon(&output);
  else if (output_open && !os_out_commit(&output)) msg_report(MSG_WRITE_ERROR, output_path);
  output_open = false;
  if (pp_out.f == stdout && !os_stdout_ok()) msg_report(MSG_WRITE_ERROR, "standard output");
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "premac", "preprocessor", PROG_PROMPT);
  pp_reset();
  in_install_messages();
  read_options(argc, argv);       // everything but -D and -U
  define_options(argc, argv);     // -D and -U in order
  predefine();                    // __STDC__, __LINE__, __FILE__, __DATE__, __TIME__
  open_input();
  open_output();
  pp_process();                   // directives, expansion, output
  close_output();
  out_list_files();               // -L, -L<file>, -LM-<file>
  if (dump_macros) mac_dump(stderr);   // --dump: the macro table as it stands at the end
  return msg_failed() ? 1 : 0;
}
