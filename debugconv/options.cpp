// The command line of vantrel. Arguments are taken in order; option letters
// are case-blind and a value follows its letter directly. Plain arguments
// before the first -o are inputs; after an -o each names the output of the
// format most recently added. The shared long options (--edf=, --emax=,
// --msgdisable=, --ver) are handled by the common start-up before this.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "vantrel.h"
#include "xalloc.h"

run_settings run;

namespace {

const char* const USAGE =
    "VANTREL: the symbol file reformatter\n"
    "Usage: vantrel [options] input_files ... -okey [-okey ... ] output_file\n"
    "Options:\n"
    "\t-v:\tverbose\n"
    "\t-d:\tdump input file\n"
    "\t-c:\tidentify input files only\n"
    "\t-f:\tfake local symbols as globals\n"
    "\t-k:\tfake variable redefinitions with inner blocks\n"
    "\t-okey:\tset output format\n"
    "\t-ikey:\tset input format\n"
    "\t-l:\tlist available formats\n"
    "\t-b:\tspecify big-endian byte ordering\n"
    "\t-m:\tstrip underscore character\n"
    "\t-e:\tstrip file extensions\n"
    "\t-pname:\tset processor name\n"
    "\nThe output file type is required.\n"
    "The input file type(s) will be auto-detected if not specified.\n";
const char* const UNRECOGNIZED = "Unrecognized option '%s'";

// The state of the argument walk.
struct walk {
  int argc;
  char** argv;
  int i;                   // the argument being read
  bool outputs_begun;      // an -o was seen: plain arguments name outputs
};

[[noreturn]] void usage(int status) {
  fputs(USAGE, stderr);
  msg_exit(status);
}

// Splits text at commas into words.
std::vector<std::string> comma_words(const char* text) {
  std::vector<std::string> words;
  const char* p = text;
  for (;;) {
    const char* comma = strchr(p, ',');
    words.emplace_back(p, comma ? static_cast<size_t>(comma - p) : strlen(p));
    if (!comma) break;
    p = comma + 1;
  }
  return words;
}

// -e, -e<digit>, -e<file>.
void option_e(const char* v) {
  if (!*v) {
    run.strip_extensions = true;
  } else if (v[0] >= '0' && v[0] <= '9' && !v[1]) {
    msg_use_formats(v[0] != '0');
  } else {
    if (freopen(v, "a", stderr)) setvbuf(stderr, nullptr, _IOLBF, 512);
    msg_use_formats(true);
  }
}

// -o<key>, or -o with the key in the next argument; a format given twice is kept once.
void option_o(walk* w, const char* v) {
  if (!*v && w->i + 1 < w->argc && w->argv[w->i + 1][0] != '-') v = w->argv[++w->i];
  int f = format_lookup(v);
  w->outputs_begun = true;
  for (int k = 0; k < run.n_outputs; k++)
    if (run.outputs[k].format == f) return;
  if (run.n_outputs < MAX_OUTPUTS) run.outputs[run.n_outputs].format = f;
  run.n_outputs++;
}

// -p<name>[,<token>...]
void option_p(const char* v) {
  if (!*v) msg_report(MSG_MISSING_PROCESSOR);
  std::vector<std::string> words = comma_words(v);
  snprintf(run.processor, sizeof run.processor, "%s", words[0].c_str());
  for (size_t k = 1; k < words.size() && run.processor_tokens.size() < MAX_OUTPUTS; k++)
    run.processor_tokens.push_back(words[k]);
}

// -n<class>[,<class>...]
void option_n(const char* v) {
  if (!*v) msg_report(MSG_MISSING_CLASSES);
  for (const std::string& c : comma_words(v)) {
    if (run.classes.size() >= MAX_CLASSES) break;
    run.classes.push_back(c);
  }
  if (run.classes.size() >= MAX_CLASSES) msg_report(MSG_CLASSES_FULL);
}

// -w<level>[!]
void option_w(const char* arg, const char* v) {
  if (strchr(arg, '!')) msg_set_warnings_fail(true);
  if (!((*v >= '0' && *v <= '9') || *v == '-')) msg_report(MSG_MISSING_W);
  int level = atoi(v);
  if (level < -9) msg_report(MSG_BAD_W, level);
  else msg_set_warn_level(level);
}

// --pathspec=<from>,<to>; other long options are ignored.
void option_long(const char* arg) {
  if (strncmp(arg, "--pathspec=", 11) != 0) return;
  const char* from = arg + 11;
  const char* comma = strchr(from, ',');
  if (!comma || comma == from || !comma[1]) msg_report(MSG_BAD_PATHSPEC);
  run.path_from = xstrndup(from, static_cast<size_t>(comma - from));
  run.path_to = xstrdup(comma + 1);
}

void plain_argument(walk* w, const char* arg) {
  if (!w->outputs_begun) {
    if (run.n_inputs < MAX_INPUTS) run.inputs[run.n_inputs] = arg;
    run.n_inputs++;
  } else if (run.n_outputs > 0 && run.n_outputs <= MAX_OUTPUTS) {
    run.outputs[run.n_outputs - 1].name = arg;
  }
}

void option(walk* w, const char* arg) {
  const char* v = arg + 2;
  switch (arg[1] | 0x20) {
    case 'v': run.verbose++; break;
    case 'c': run.identify_only = true; run.verbose++; break;
    case 'd': run.dump = true; break;
    case 'f': run.fake_locals = true; break;
    case 'k': run.fake_blocks = true; break;
    case 'm': run.strip_underscore = true; break;
    case 'b': byte_order = 1; break;
    case 'e': option_e(v); break;
    case 'i': run.input_format = format_lookup(v); break;
    case 'o': option_o(w, v); break;
    case 'p': option_p(v); break;
    case 'n': option_n(v); break;
    case 'w': option_w(arg, v); break;
    case 'l': format_print_list(stderr); msg_exit(0);
    case 'h': usage(1);
    default:
      if (arg[1] == '-') {
        option_long(arg);
        break;
      }
      fprintf(stderr, UNRECOGNIZED, arg);
      usage(1);
  }
}

}  // namespace

void options_read(int argc, char** argv) {
  walk w{argc, argv, 1, false};
  for (; w.i < argc; w.i++) {
    const char* arg = argv[w.i];
    if (arg[0] == '-' && arg[1]) option(&w, arg);
    else plain_argument(&w, arg);
    if (run.n_inputs > MAX_INPUTS) msg_report(MSG_TOO_MANY_INPUTS);
    if (run.n_outputs > MAX_OUTPUTS) msg_report(MSG_TOO_MANY_OUTPUTS);
  }
}

void verbose_log(const char* format, ...) {
  if (!run.verbose) return;
  va_list ap;
  va_start(ap, format);
  fputs("==> ", stderr);
  vfprintf(stderr, format, ap);
  fputc('\n', stderr);
  va_end(ap);
  fflush(stderr);
}
