// purlow's command line: options first (letters case-blind), then the
// object file and the output file. Numbers take an optional "0x" prefix or
// a radix suffix (H hex, O/Q octal, D decimal); plain numbers are decimal.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"

// Turns the argument vector into the fields of P.set and then picks one layout from them.
// parse_arguments hands the leading dash arguments one by one to option, which chooses a handler
// by letter; numbers go through parse_number, and malformed ones end the run through fatal.
// Several layout flags may be set together, so check_combinations runs after the last argument,
// and chosen_layout settles what is left by its test order. File and symbol names are kept as
// pointers into the arguments, so those strings must live as long as the settings.
static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Scans the longest run of hex digits first and settles the base afterwards from what follows, so
// 10H gives 16 and 17Q gives 15. Cursor and value change only on success, which lets callers
// preset a default. Values past 32 bits wrap around.
bool parse_number(const char** cursor, uint32_t* value) {
  const char* p = *cursor;
  int base = 10;
  bool prefixed = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (prefixed) p += 2, base = 16;
  const char* digits = p;
  while (hex_value(*p) >= 0) p++;
  const char* end = p;
  if (end == digits) return false;
  if (*p == 'H' || *p == 'h') {
    base = 16, p++;
  } else if (*p == 'O' || *p == 'o' || *p == 'Q' || *p == 'q') {
    base = 8, p++;
  } else if (!prefixed && (end[-1] == 'D' || end[-1] == 'd') && end - digits > 1) {
    // D is itself a hex digit, so the scan has already passed it and only the end moves back: 12D
    // gives 12. A lone D is kept as a digit and then fails in base 10.
    end--;   // a decimal suffix
  }
  uint32_t v = 0;
  for (const char* d = digits; d < end; d++) {
    int x = hex_value(*d);
    if (x >= base) return false;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(x);
  }
  *cursor = p;
  *value = v;
  return true;
}

[[noreturn]] static void fatal(int number, const char* arg = nullptr) {
  if (arg)
    msg_report(number, arg);
  else
    msg_report(number);
  msg_exit(1);
}

// An optional number filling the rest of the text; bad: the option's message.
static bool optional_number(const char* text, uint32_t* v, int bad) {
  // Leaves the target alone when there is no text, so a bare -U keeps the preset magic and a bare
  // -N keeps a base given earlier.
  if (*text == '\0') return false;
  const char* p = text;
  if (!parse_number(&p, v) || *p) fatal(bad);
  return true;
}

// -<n>[,<m>]: record length n (0: 16) and rounding m (a power of two up to 16).
static void length_option(const char* text) {
  const char* p = text;
  uint32_t n = 0, m = 1;
  if (!parse_number(&p, &n) || (*p && *p != ',') || n > 255) fatal(MSG_BAD_LENGTH);
  if (*p == ',') {
    p++;
    // m & (m - 1) clears the lowest set bit, so it is zero for 8 (8 & 7) but not for 6 (6 & 5 is
    // 4).
    if (!parse_number(&p, &m) || *p || m == 0 || m > 16 || (m & (m - 1))) fatal(MSG_BAD_ROUNDING);
  }
  P.set.max_record = n == 0 ? 16 : static_cast<int>(n);
  P.set.rounding = static_cast<int>(m);
}

// -F[fill[,end]]
static void fill_option(const char* text) {
  settings* s = &P.set;
  s->has_fill = true;
  // Set before parsing, since the value may be left out: -F,7FFFh keeps 0xFF and sets just the
  // end.
  s->fill = 0xFF;
  if (*text == '\0') return;
  const char* p = text;
  if (*p != ',' && !parse_number(&p, &s->fill)) fatal(MSG_BAD_F);
  if (*p == ',') {
    p++;
    if (!parse_number(&p, &s->fill_end)) fatal(MSG_BAD_F);
    s->has_fill_end = true;
  }
  if (*p) fatal(MSG_BAD_F);
}

// -E<addr> is the "MZ" executable; -E<file> sends the messages to that file.
static void e_option(const char* text) {
  uint32_t v = 0;
  const char* p = text;
  // The whole text must be a number to count as an address; 10.log parses as 10 but stops at the
  // dot, so it is taken as a file name.
  if (*text == '\0' || (parse_number(&p, &v) && *p == '\0')) {
    P.set.mz = true;
    P.set.has_base = *text != '\0';
    P.set.base = v;
    return;
  }
  FILE* f = fopen(text, "a");   // tried first, so that a failure can still be reported
  if (!f) fatal(MSG_BAD_E, text);
  fclose(f);
  // freopen closes the old stderr even when the new open fails, so no message can be given here
  // and the run just ends.
  if (!freopen(text, "a", stderr)) os_exit(1);
  setvbuf(stderr, nullptr, _IOFBF, 512);
}

static void u_option(const char* text) {
  P.set.coff = true;
  if (*text == 'B' || *text == 'b') {
    // Has to undo the flag set above, because chosen_layout tests coff before ubrof.
    P.set.coff = false;
    P.set.ubrof = true;
    if (text[1]) fatal(MSG_BAD_U);
  } else if (*text == 't' || *text == 'T') {
    P.set.coff_magic = 0x198;
    P.set.coff_t = true;
    if (text[1]) fatal(MSG_BAD_U);
  } else {
    optional_number(text, &P.set.coff_magic, MSG_BAD_U);
  }
}

static void w_option(const char* text) {
  const char* p = text;
  bool minus = *p == '-';
  if (minus) p++;
  if (!isdigit(static_cast<unsigned char>(*p))) fatal(MSG_MISSING_W);
  int level = atoi(p) * (minus ? -1 : 1);
  if (level < -9)
    msg_report(MSG_BAD_W_LEVEL, level);
  else
    msg_set_warn_level(level);
  if (strchr(text, '!')) msg_set_warnings_fail(true);
}

// -B[addr]: binary image; an argument like -B1234567 (digits, longer than 6) is ignored.
static void b_option(const char* text) {
  size_t n = strlen(text);
  if (n > 6 && isdigit(static_cast<unsigned char>(text[0])) && isdigit(static_cast<unsigned char>(text[n - 1])))
    return;
  P.set.binary = true;
  P.set.has_binary_base = optional_number(text, &P.set.binary_base, MSG_BAD_B);
}

static void relocation_option(const char* text, bool is_long) {
  P.set.relocate = true;
  P.set.long_relocs |= is_long;
  if (*text) P.set.reloc_symbol = text;
}

static void unknown_option(const char* arg) {
  msg_report(MSG_UNKNOWN_OPTION, arg);
  fatal(MSG_USAGE);
}

// One option; the letter decides, the rest is its value.
static void option(const char* arg) {
  settings* s = &P.set;
  const char* t = arg + 2;
  char c = arg[1];
  // A digit belongs to the value, hence arg + 1. -8 alone is the group layout, while -8,4 and -80
  // are lengths; a plain length of 8 can be written -08.
  if ((c >= '0' && c <= '7') || c == '9' || (c == '8' && arg[2])) return length_option(arg + 1);
  switch (toupper(static_cast<unsigned char>(c))) {
    case '8': s->group = true; return;
    case 'A': s->segmented = s->keep_segments = true; s->has_base |= optional_number(t, &s->base, MSG_BAD_A); return;
    case 'B': return b_option(t);
    case 'C': s->has_checksums = true; s->checksum_file = *t ? t : nullptr; return;
    case 'D': s->debug = true; return;
    case 'E': return e_option(t);
    case 'F': return fill_option(t);
    case 'G': s->keep_segments = true; return;
    case 'H': s->hl_header = true; return;
    case 'I': s->linear = true; return;
    case 'J': msg_use_formats(true); return;
    case 'L': return relocation_option(t, true);
    case 'M': s->motorola = true; s->motorola_symbols = toupper(static_cast<unsigned char>(*t)) == 'A'; return;
    case 'N': s->header32 = true; s->has_base |= optional_number(t, &s->base, MSG_BAD_P); return;
    case 'P': s->header601a = true; s->has_base |= optional_number(t, &s->base, MSG_BAD_P); return;
    case 'R': return relocation_option(t, false);
    case 'S':
      if (!*t) msg_report(MSG_MISSING_FILENAME, "-S");
      s->symbol_file = *t ? t : nullptr;
      return;
    case 'T': s->tektronix = true; s->tek_extended = toupper(static_cast<unsigned char>(*t)) == 'E'; return;
    case 'U': return u_option(t);
    case 'V': s->reverse = true; return;
    case 'W': return w_option(t);
    case 'X': s->x_machine = t; s->keep_segments = true; return;
    default: return unknown_option(arg);
  }
}

// Options that cannot go together.
static void check_combinations() {
  const settings* s = &P.set;
  bool executable = s->segmented || s->header601a || s->header32 || s->coff;
  bool bad = s->symbol_file && (s->motorola_symbols || s->segmented || s->coff);
  bad |= executable && (s->linear || s->group || s->mz || (s->segmented && (s->header601a || s->header32)));
  if (bad) fatal(MSG_BAD_COMBINATION);
  if (s->header601a && s->relocate) P.set.long_relocs = true;
}

void parse_arguments(int argc, char** argv) {
  int i = 1;
  // Stops at the first argument without a dash or at a lone dash; whatever follows counts as an
  // operand, even with a dash. The test of the second character also keeps arg + 2 in option
  // within the string.
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) option(argv[i]);
  int operands = argc - i;
  if (operands > 2) fatal(MSG_USAGE);
  if (operands >= 1) P.set.object = argv[i];
  if (operands == 2) P.set.output = argv[i + 1];
  if (!P.set.output) P.set.output = P.set.binary ? "l.com" : "l.hex";
  check_combinations();
}

// The first layout whose option is given, in a fixed order.
layout chosen_layout() {
  const settings* s = &P.set;
  if (s->segmented) return LAYOUT_SEGMENTED;
  if (s->debug) return LAYOUT_DEBUG;
  if (s->coff) return LAYOUT_COFF;
  if (s->x_machine) return LAYOUT_X_SEGMENTED;
  if (s->group) return LAYOUT_GROUP;
  if (s->mz) return LAYOUT_MZ;
  // Given both -P and -N, the header32 layout wins.
  if (s->header601a && !s->header32) return LAYOUT_601A;
  if (s->header32) return LAYOUT_HEADER32;
  if (s->hl_header) return LAYOUT_HL_HEADER;
  if (s->binary) return LAYOUT_BINARY;
  if (s->ubrof) return LAYOUT_UBROF;
  if (s->motorola) return LAYOUT_MOTOROLA;
  // -TE sets both Tektronix flags, so the extended one has to be tested first.
  if (s->tek_extended) return LAYOUT_TEK_EXTENDED;
  if (s->tektronix) return LAYOUT_TEKTRONIX;
  return LAYOUT_INTEL;
}
