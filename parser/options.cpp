// The command line: options first (letters case-blind unless noted, the
// argument attached), then up to three words: input, output and string
// spool. One table row per option letter or long option.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "parsel.h"
#include "prog.h"
#include "xalloc.h"

// Walks argv once and turns it into fields of g_opt and direct calls that set type sizes,
// qualifiers, attributes and message state. Words with a second '-' go to long_option, other
// option words to option, and what follows the options becomes the file names. Each option takes
// effect as it is met, so order can matter: -J has to precede -Z for the int24 size to be read.
// Texts kept in g_opt are pointers into argv, not copies.
options g_opt;

namespace {

void unknown(const char* arg) {
  msg_report(MSG_UNKNOWN_OPTION, arg);
  prog_exit(-1);
}

// -Z<sizes>[,p<n>]: char short int [int24] long index float double.
void size_list(const char* text) {
  // Maps the position in the list to a row of g_sizes. Without -J row 3 (int24) is skipped, so the
  // fourth number sets row 4, long.
  static const int rows_with_24[] = {0, 1, 2, 3, 4, 5, 6, 7};
  static const int rows_without[] = {0, 1, 2, 4, 5, 6, 7};
  const int* rows = g_opt.int24 ? rows_with_24 : rows_without;
  int n_rows = g_opt.int24 ? 8 : 7;
  const char* p = text;
  for (int i = 0; i < n_rows; i++) {
    int size = atoi(p);
    if (size <= 0 || size > 16) { msg_report(MSG_BAD_SIZE_LIST); return; }
    size_row* r = &g_sizes[rows[i]];
    r->size = (uint8_t)size;
    // The largest signed value of that size: 2 bytes shift by 15 and give 32767. The mask keeps
    // the shift count below 32, so 8 bytes (63 & 31 = 31) give 2147483647, as 4 bytes do.
    r->max = (int32_t)((1u << ((8 * size - 1) & 31)) - 1);
    p = strchr(p, ',');
    // A list that stops early is reported, but the rows already read keep their new sizes. After
    // the last size a missing comma is normal and leaves g_pointer_size alone.
    if (!p) {
      if (i + 1 < n_rows) msg_report(MSG_BAD_SIZE_LIST);
      return;
    }
    p++;
  }
  if (*p == 'p' || *p == 'P') g_pointer_size = atoi(p + 1);
}

void add_g_text(const char* text) {
  g_opt.g_texts = static_cast<const char**>(xrealloc(g_opt.g_texts, sizeof(char*) * (size_t)(g_opt.n_g_texts + 1)));
  g_opt.g_texts[g_opt.n_g_texts++] = text;
}

void disable_list(const char* list) {
  // Entries that are not positive numbers are skipped: "12,,7" suppresses 12 and 7.
  for (const char* p = list; p && *p;) {
    int n = atoi(p);
    if (n > 0) msg_control(n, MC_SUPPRESS);
    p = strchr(p, ',');
    if (p) p++;
  }
}

bool long_option(const char* a) {
  if (strcasecmp(a, "--shroud") == 0) g_opt.shroud = true;
  else if (strncmp(a, "--disl=", 7) == 0) disable_list(a + 7);
  else if (strncmp(a, "--fipath=", 9) == 0) g_opt.fipath = a + 9;
  else if (strcmp(a, "--dump") == 0) g_opt.dump = true;
  else return false;
  return true;
}

void error_format(const char* v) {
  // Only a single digit selects a format; longer text, even "10", is a file name to which stderr
  // is appended.
  if (!*v) g_opt.error_format = 1;
  else if (v[0] >= '0' && v[0] <= '9' && !v[1]) g_opt.error_format = v[0] - '0';
  else if (!freopen(v, "a", stderr)) unknown(v);
  else setvbuf(stderr, nullptr, _IOFBF, 512);
}

void warning_level(const char* v) {
  msg_set_warn_level(atoi(v));
  if (strchr(v, '!')) msg_set_warnings_fail(true);
}

// One option word (after its '-').
void option(const char* arg) {
  const char* v = arg + 2;
  // Whole words are tested before the switch, which would otherwise take -strict for -S, -fp for
  // -F and -RI for -R.
  if (strcmp(arg, "-strict") == 0) { g_opt.strict = true; return; }
  if (strcasecmp(arg, "-fp") == 0) { g_opt.printf_list = true; return; }
  if ((arg[1] == 'R' || arg[1] == 'r') && strcasecmp(v, "I") == 0) { g_opt.builtins = true; return; }
  switch (arg[1] | 0x20) {
    case 'a': qual_add_mask_option(v, false); break;
    case 'b': g_opt.bit_keyword = true; break;
    case 'c': g_opt.xref = true; g_opt.xref_file = v; break;
    case 'd': break;
    case 'e': error_format(v); break;
    case 'f': g_opt.other_f = true; break;
    case 'g': add_g_text(v); break;
    case 'i': qual_add_mask_option(v, true); break;
    case 'j': g_opt.int24 = true; break;
    case 'l': g_opt.listing = true; break;
    case 'm': g_opt.main_exit = true; break;
    case 'n': {
      int n = atoi(v);
      // Keeps the length within 31 to 255; a missing number reads as 0 and gives 31.
      g_opt.ident_length = n <= 30 ? 31 : n >= 256 ? 255 : n;
      break;
    }
    case 'o': g_opt.long_long = true; break;
    case 'p':
      g_opt.proto_file = v;
      if (arg[1] == 'P') g_opt.proto_no_params = true;
      break;
    case 'q': qual_define(v); break;
    case 'r': g_opt.other_r = true; break;
    case 's': g_opt.echo = true; break;
    case 't': attr_define(v); break;
    case 'u': g_opt.unsigned_char = true; break;
    case 'v': g_opt.no_tail_share = true; break;
    case 'w': warning_level(v); break;
    case 'y': g_opt.y_count++; break;
    case 'z': size_list(v); break;
    default: unknown(arg); break;
  }
}

}  // namespace

void options_parse(int argc, char** argv) {
  int i = 1;
  // A lone "-" ends the options and becomes the input name.
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
    const char* a = argv[i];
    if (a[1] == '-') {
      if (!long_option(a)) unknown(a);
      continue;
    }
    option(a);
  }
  const char* words[3] = {nullptr, nullptr, nullptr};
  for (int k = 0; i < argc && k < 3; i++, k++) words[k] = argv[i];
  g_opt.input = words[0];
  g_opt.output = words[1];
  g_opt.spool_name = words[2];
  // Done after the loop so that -strict overrides -B in either order.
  if (g_opt.strict) g_opt.bit_keyword = false;
}
