// The option table of the code generator. Options are the leading arguments
// that begin with "-"; each row names its letters and its handler. The
// handlers leave their settings in `opt`; the mode word collects the
// machine-description modes that patterns require.
#include "coriant.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

// The index is the bit number in opt.mode, so the order must match the MODE_ enum in options.h.
// The first two names are empty and PRO_MODE lies at 2, below the range opt_mode searches, so -M
// cannot select any of these three.
const char* const mode_names[MODE_COUNT] = {
    "",          "",          "PRO_MODE",  "AVOCET",     "NOTREGPAR",      "HARDFLOAT",
    "GLOBOPT",   "AUTOSTATIC", "FAST_DBL", "IEEE_DBL",   "LFSROK",         "ERRATA_FXX2_B3",
    "ERRATA_FXX8_B4", "ERRATA_4000_BOUNDARY", "FAST_INTS", "FORCEBANK", "SPEEDOPT", "SPACEOPT",
};

cg_options opt;

bool mode_is_set(int bit) { return (opt.mode >> bit) & 1; }
static void set_mode(int bit) { opt.mode |= 1u << bit; }

namespace {
// What a handler is given: the text after the letter, and the following
// argument, which it may consume (then it sets *consumed).
struct option_args {
  char letter;
  const char* rest;
  const char* next;
  bool* consumed;
};

// Each step doubles the hash and adds the next byte, so "ab" gives 98 + 2 * 97 = 292. Names that
// wanted_compare finds equal hash alike, as the table needs.
uint32_t wanted_hash(const void* key) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)key; *p; p++) h = *p + 2 * h;
  return h;
}
int wanted_compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

// "name[:a[:b]]": the name (new) and up to two numbers.
char* split_name_numbers(const char* text, uint32_t* numbers, int max) {
  const char* colon = strchr(text, ':');
  char* name = colon ? xstrndup(text, (size_t)(colon - text)) : xstrdup(text);
  // A number that is absent leaves its slot untouched, so a caller presets its default. With max
  // 2, "f:3:5" stores 3 and 5, and "f::5" stores 0 and 5, since strtoul reads nothing before the
  // second colon.
  for (int i = 0; colon && i < max; i++) {
    numbers[i] = (uint32_t)strtoul(colon + 1, nullptr, 10);
    colon = strchr(colon + 1, ':');
  }
  return name;
}

void opt_multi_file(const option_args& a) {
  opt.is_multi_file = true;
  const char* file = *a.rest ? a.rest : nullptr;
  // The following argument is taken only when nothing follows the letter and it does not look like
  // an option itself; *consumed then makes options_read step over it.
  if (!file && a.next && a.next[0] != '-') {
    file = a.next;
    *a.consumed = true;
  }
  if (file) opt.output_name = file;   // main opens it
}

void opt_root(const option_args& a) {
  uint32_t count = 1;
  char* name = split_name_numbers(a.rest, &count, 1);
  // "-Bmain" keeps the preset 1, and "-Bmain:0" is raised to 1 here, so a root's count is at least
  // 1.
  if (count == 0) count = 1;
  root_option* r = xnew<root_option>();
  r->name = name;
  r->count = count;
  vec_push(opt.roots, r);
  // The root and the table are given the same string, so it must outlive both.
  hash_insert(opt.wanted, name, name);
}

void opt_chip_info(const option_args& a) {
  free(opt.chip_info);
  opt.chip_info = xstrdup(a.rest);
}

// The SDB file is written beside its final name and renamed at a good end.
void opt_sdb(const option_args& a) {
  if (!*a.rest || opt.is_feature_run) return;   // -D without a file name writes nothing
  // A repeated -D drops the output still being written for the earlier one. The stream is cleared
  // before the new open, so a failed open leaves opt.sdb null rather than stale.
  if (opt.sdb) os_out_abandon(&opt.sdb_out);
  opt.sdb = nullptr;
  opt.sdb_name = a.rest;
  if (os_out_open(&opt.sdb_out, a.rest, false))
    opt.sdb = opt.sdb_out.stream;
  else
    msg_report(MSG_CANT_CREATE, "symbol (SDB)", a.rest);
}

void opt_error_file(const option_args& a) {
  if (!*a.rest) {
    msg_use_formats(true);
  } else if (isdigit((unsigned char)a.rest[0]) && !a.rest[1]) {
    // Exactly one digit is a switch, "0" for off and any other for on; longer text such as "12" is
    // a file name.
    msg_use_formats(a.rest[0] != '0');
  } else if (freopen(a.rest, "a", stderr)) {
    // Static because stderr goes on using the buffer after this handler returns.
    static char buffer[512];
    setvbuf(stderr, buffer, _IOLBF, sizeof buffer);
  }
}

void opt_feature_run(const option_args&) {
  opt.is_feature_run = true;
  // Together with the test in opt_sdb this makes the order of -F and -D irrelevant: an earlier -D
  // is abandoned here, a later one is ignored there.
  if (opt.sdb) os_out_abandon(&opt.sdb_out);
  opt.sdb = nullptr;
}

void opt_mode(const option_args& a) {
  const char* t = a.rest;
  if (isdigit((unsigned char)t[0])) {
    char* end = nullptr;
    long n = strtol(t, &end, 10);
    // The whole text must be the number: "-M10" sets bit 10, as "-Mlfsrok" does by name, while
    // "-M2" and "-M10x" fall through to the message.
    if (!*end && n >= 3 && n <= 17) {
      set_mode((int)n);
      return;
    }
  } else {
    char* upper = os_strupr(xstrdup(t));
    for (int bit = 3; bit <= 17; bit++)
      if (strcmp(upper, mode_names[bit]) == 0) {
        set_mode(bit);
        free(upper);
        return;
      }
    free(upper);
  }
  msg_report(MSG_BAD_M_OPTION, t);
}

void opt_call_sizes(const option_args& a) {
  call_size_option* c = xnew<call_size_option>();
  c->name = split_name_numbers(a.rest, c->sizes, 2);
  vec_push(opt.call_sizes, c);
}

// A letter's number: decimal, or hexadecimal after "0x"; *given tells whether one was there.
int32_t letter_number(const char** p, bool* given) {
  const char* s = *p;
  char* end = nullptr;
  long v = (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? strtol(s + 2, &end, 16) : strtol(s, &end, 10);
  if (end == s || (s[0] == '-' || s[0] == '+')) {
    *given = false;
    return 0;
  }
  *given = true;
  *p = end;
  return (int32_t)v;
}

void opt_optimise(const option_args& a) {
  // Letters are packed in one argument, each with an optional number: "-OG3S" sets level 3, then
  // MODE_SPACEOPT. A hexadecimal number also swallows the letters A to F after it, so "G0x1A" is
  // level 26, not level 1 and an A.
  for (const char* p = a.rest; *p;) {
    char letter = *p++;
    char c = (char)toupper((unsigned char)letter);
    bool given = false;
    int32_t n = isdigit((unsigned char)*p) ? letter_number(&p, &given) : 0;
    switch (c) {
      case 'A': set_mode(MODE_AUTOSTATIC); break;
      case 'F': set_mode(MODE_SPEEDOPT); break;
      case 'G':
      case 'U':
        // The first nonzero level wins, so "G2U5" stays 2. "G0" leaves the level at 0, which
        // options_read later turns into 1.
        if (!opt.global_opt) opt.global_opt = given ? n : 1;
        set_mode(MODE_GLOBOPT);
        break;
      case 'K': opt.is_k_flag = true; break;
      // Adds up over letters and arguments: "LL3" gives 1 + 3 = 4.
      case 'L': opt.l_count += given ? n : 1; break;
      case 'S': set_mode(MODE_SPACEOPT); break;
      case 'V':
        if (given && n != 0) opt.v_value = n;
        break;
      default: msg_report(MSG_BAD_Z_OPTION, letter); break;
    }
  }
}

void opt_chip(const option_args& a) {
  if (!*a.rest) {
    opt.is_bare_p = true;
    return;
  }
  // Text without the PIC prefix that chip_option accepts ends here and leaves the chip settings
  // alone; text with the prefix goes on to name the chip whatever chip_option returns.
  if (strncmp(a.rest, "PIC", 3) != 0 && chip_option(a.rest)) return;   // RAM classes and the debugger reserve
  if (strncmp(a.rest, "PIC", 3) == 0) chip_option(a.rest);
  free(opt.chip_line);
  opt.chip_line = xstrdup(a.rest);
  const char* comma = strchr(a.rest, ',');
  free(opt.chip_name);
  opt.chip_name = comma ? xstrndup(a.rest, (size_t)(comma - a.rest)) : xstrdup(a.rest);
  const char* field3 = comma ? strchr(comma + 1, ',') : nullptr;
  // Base 0 takes the usual C prefixes: a third field "0x7FFF" gives 32767, "7FFF" only 7. With
  // fewer than three fields code_top keeps its value.
  if (field3) opt.code_top = (uint32_t)strtoul(field3 + 1, nullptr, 0);
}

void opt_edge(const option_args& a) {
  edge_option* e = xnew<edge_option>();
  const char* colon = strchr(a.rest, ':');
  e->caller = colon ? xstrndup(a.rest, (size_t)(colon - a.rest)) : xstrdup(a.rest);
  // Without a colon the callee is null, so users of opt.edges must test for it.
  e->callee = colon ? xstrdup(colon + 1) : nullptr;
  vec_push(opt.edges, e);
}

void opt_r(const option_args& a) {
  if (a.rest[0] == 'D' && !a.rest[1])
    opt.is_decimal = true;
  else
    opt.is_r_flag = true;
}

void opt_source_comments(const option_args&) { opt.is_source_comments = true; }
void opt_u_number(const option_args& a) { opt.u_number = (int32_t)strtol(a.rest, nullptr, 10); }

void opt_warnings(const option_args& a) {
  msg_set_warn_level((int)strtol(a.rest, nullptr, 10));
  if (strchr(a.rest, '!')) msg_set_warnings_fail(true);
}

struct option_row {
  const char* letters;     // the letters that select the row
  void (*handler)(const option_args&);
};

// Both cases where both are listed; the others are exact.
const option_row option_table[] = {
    {"Aa", opt_multi_file},  {"Bb", opt_root},        {"Cc", opt_chip_info},  {"D", opt_sdb},
    {"Ee", opt_error_file},  {"Ff", opt_feature_run}, {"M", opt_mode},        {"N", opt_call_sizes},
    {"OoZz", opt_optimise},  {"Pp", opt_chip},        {"Q", opt_edge},        {"R", opt_r},
    {"S", opt_source_comments}, {"U", opt_u_number},  {"Ww", opt_warnings},
};

const option_row* find_option(char letter) {
  // strchr also matches the terminating null of a row's letters, so a zero letter would select the
  // first row; options_read tests arg[1] before calling.
  for (const option_row& row : option_table)
    if (strchr(row.letters, letter)) return &row;
  return nullptr;
}
}  // namespace

bool option_is_wanted(const char* name) { return opt.wanted && hash_lookup(opt.wanted, name); }

int options_read(int argc, char** argv) {
  if (!opt.roots) opt.roots = vec_new();
  if (!opt.call_sizes) opt.call_sizes = vec_new();
  if (!opt.edges) opt.edges = vec_new();
  if (!opt.wanted) opt.wanted = hash_new(128, wanted_hash, wanted_compare);
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    const char* arg = argv[i];
    if (strcmp(arg, "--dump") == 0 || strcmp(arg, "--dump=types") == 0) {
      opt.is_dump = true;
      // Index 6 is the character just after "--dump", either "=" or the end of the string.
      if (arg[6] == '=') opt.is_dump_types = true;
      continue;
    }
    if (strncmp(arg, "--dump-after=", 13) == 0) {
      if (!lowering_step_select(arg + 13)) msg_report(MSG_ILLEGAL_SWITCH, '-');
      continue;
    }
    if (strcmp(arg, "--md-trace") == 0) {
      opt.is_md_trace = true;
      continue;
    }
    const option_row* row = arg[1] && arg[1] != '-' ? find_option(arg[1]) : nullptr;
    if (!row) {
      msg_report(MSG_ILLEGAL_SWITCH, arg[1] ? arg[1] : '-');
      continue;
    }
    bool consumed = false;
    row->handler(option_args{arg[1], arg + 2, i + 1 < argc ? argv[i + 1] : nullptr, &consumed});
    if (consumed) i++;
  }
  // Done after the loop, since 0 has to mean "no level yet" while opt_optimise runs.
  if (!opt.global_opt) opt.global_opt = 1;
  // Also left to the end, so that -F overrides -S in either order.
  if (opt.is_feature_run) opt.is_source_comments = false;
  return i;
}
