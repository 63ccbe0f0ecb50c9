// ferrin's command line: inputs and options in any order, option names
// case-blind. Each option fills its record; a syntax error quotes the
// option's row of the table back (usage_error). Addresses given in options
// count in units of -ADDRESSING bytes; a range end becomes the last byte of
// its last unit. Hex numbers may carry a "0x" prefix.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ferrin.h"
#include "ihex.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

// ---- text helpers ----------------------------------------------------------

static bool is_hex(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// The prefix counts only when a hex digit follows it. "0x1F" is read from "1F", but a bare "0x" is
// left alone, so it scans as the number 0 with an 'x' left over for the caller to reject.
static const char* skip_hex_prefix(const char* p) {
  return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex(p[2]) ? p + 2 : p;
}

// Does not step over "0x" itself; callers pass the text through skip_hex_prefix first, or the
// count would stop at 1.
int count_hex_digits(const char* text) {
  int n = 0;
  while (is_hex(text[n])) n++;
  return n;
}

// Stops at the first character that is no hex digit. The control letters m, r, s, t and w are not
// hex digits, which is why "r0-1FFs1F00" needs no separator before the 's'. Without a digit the
// result is 0 and the cursor stays put, so only the digit count tells a missing number from a
// zero.
uint32_t scan_hex(const char** cursor, int* digits) {
  const char* p = skip_hex_prefix(*cursor);
  uint32_t v = 0;
  int n = 0;
  // Each digit moves the value up four bits, and beyond eight digits the leading ones fall out:
  // "123456789" gives 23456789h.
  for (; is_hex(*p); p++, n++) v = v << 4 | static_cast<uint32_t>(isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (toupper(*p) - 'A' + 10));
  *cursor = p;
  if (digits) *digits = n;
  return v;
}

const char* find_char_nocase(const char* text, char c) {
  for (; *text; text++)
    if (tolower(static_cast<unsigned char>(*text)) == tolower(static_cast<unsigned char>(c))) return text;
  return nullptr;
}

static bool starts_nocase(const char* text, const char* prefix) {
  return os_strnicmp(text, prefix, strlen(prefix)) == 0;
}

// Multiplies at once, so R.unit must be final before an option is parsed; see parse_arguments.
uint32_t unit_address(uint32_t a) { return a * R.unit; }
// With a unit of 2, an end of 1FFF becomes 1FFF * 2 + 1 = 3FFFh, so the second byte of the last
// word is still in the range.
uint32_t unit_end(uint32_t e) { return e * R.unit + R.unit - 1; }

// A hex number that must be there, else the row's usage error.
static uint32_t need_hex(const char** p, int row) {
  int digits = 0;
  uint32_t v = scan_hex(p, &digits);
  if (digits == 0) usage_error(row);
  return v;
}

static void expect(const char** p, char c, int row) {
  if (**p != c) usage_error(row);
  (*p)++;
}

// Declared noreturn because callers use it as a guard: the code after a failed check relies on the
// value being in range.
[[noreturn]] static void fatal(int number, ...) {
  va_list args;
  va_start(args, number);
  msg_vreport(number, args);
  va_end(args);
  msg_exit(1);
}

// Must run before the slot is taken. The count is also the index of the next free entry, so a
// count equal to the limit would point one past the last.
static void check_limit(int count, int limit, const char* name) {
  if (count >= limit) fatal(MSG_TOO_MANY, name, limit);
}

// A code of 1-8 bytes: its digit count, and its value (an odd last nibble dropped).
static uint32_t read_code(const char** p, const char* name, int* n_digits, int row) {
  // An odd count is reported and the last digit dropped: "123" has n = 3 and gives 123h >> 4 =
  // 12h. The count handed back is still 3, so callers halve it to get one byte. A single digit
  // halves to 0 and is fatal.
  const char* start = skip_hex_prefix(*p);
  int n = count_hex_digits(start);
  if (n % 2) msg_report(MSG_UNPAIRED_NIBBLE, name);
  if (n / 2 < 1 || n / 2 > MAX_PATTERN) fatal(MSG_CODE_WIDTH, name, MAX_PATTERN);
  const char* q = start;
  uint32_t v = need_hex(&q, row);
  if (n % 2) v >>= 4;
  *p = q;
  *n_digits = n;
  return v;
}

// "@start-end": the range in units; the end must not lie below the start.
static void read_range(const char** p, int row, uint32_t* start, uint32_t* end) {
  expect(p, '@', row);
  *start = unit_address(need_hex(p, row));
  expect(p, '-', row);
  *end = unit_end(need_hex(p, row));
  // Start and end may name the same unit: "@10-10" with a unit of 2 covers bytes 20h to 21h.
  if (*end < *start) fatal(MSG_FILL_RANGE);
}

// Strips one pair of double quotes around a text.
static const char* unquote(const char* text) {
  size_t n = strlen(text);
  // The length test keeps a lone quote from serving as both opening and closing one. The result is
  // either the argument itself or a new copy, so a caller can't free it blindly.
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') return xstrndup(text + 1, n - 2);
  return text;
}

// ---- inputs ----------------------------------------------------------------

// "[r[start]-[end]][sOffset],file": range and offset in either order, either case.
static void input_spec(hex_input* in, const char* arg, const char* comma) {
  // Each round takes a letter and its number. For "r0-1FFs1F00," with a unit of 1 the first round
  // sets 0 to 1FFh, the second the offset 1F00h, and p then stands on the comma. A repeated letter
  // overwrites the earlier value.
  const char* p = arg;
  while (p < comma) {
    char c = static_cast<char>(tolower(static_cast<unsigned char>(*p++)));
    if (c == 's') {
      in->offset = unit_address(need_hex(&p, ROW_INPUT));
    } else if (c == 'r') {
      // The digit count is not looked at, since both ends may be left out; a missing start reads
      // as 0.
      int digits = 0;
      in->start = unit_address(scan_hex(&p, &digits));
      expect(&p, '-', ROW_INPUT);
      uint32_t end = scan_hex(&p, &digits);
      // An end of zero, written or omitted, means up to the top of the 32-bit space, so "r100-"
      // takes everything from 100h on.
      in->end = end == 0 ? 0xFFFFFFFF : unit_end(end);
    } else {
      usage_error(ROW_INPUT);
    }
    if (p != comma && tolower(static_cast<unsigned char>(*p)) != 's' && tolower(static_cast<unsigned char>(*p)) != 'r')
      usage_error(ROW_INPUT);
  }
}

void open_input(const char* arg, uint8_t forced) {
  if (R.n_inputs >= MAX_INPUTS) fatal(MSG_TOO_MANY_INPUTS, MAX_INPUTS);
  hex_input* in = &R.inputs[R.n_inputs];
  in->argument = arg;
  in->forced = forced;
  // The first comma splits the argument, so a file name with a comma of its own needs an empty
  // specification before it: ",a,b.hex" opens "a,b.hex".
  const char* comma = strchr(arg, ',');
  in->path = comma ? comma + 1 : arg;
  if (comma) input_spec(in, arg, comma);
  if (!os_read_file(in->path, &in->data, &in->size)) fatal(MSG_CANT_OPEN, "input", in->path);
  R.kinds[KIND_INPUT + R.n_inputs].text = arg;
  // Raised last, because the record and its R.kinds entry are both found through the old count.
  R.n_inputs++;
}

// ---- options ---------------------------------------------------------------

// -ADDRESSING=<hex> is looked for before anything else: it scales every address.
static void addressing_option(int argc, char** argv) {
  int seen = 0;
  for (int i = 1; i < argc; i++) {
    // A leading '+' is skipped here as in parse_arguments, so "+-ADDRESSING=2" has the same effect
    // as the plain form.
    const char* a = argv[i][0] == '+' ? argv[i] + 1 : argv[i];
    if (!starts_nocase(a, "-addressing")) continue;
    if (++seen > 1) fatal(MSG_TOO_MANY, "-ADDRESSING", 1);
    const char* p = a + strlen("-addressing");
    expect(&p, '=', ROW_ADDRESSING);
    uint32_t v = need_hex(&p, ROW_ADDRESSING);
    if (*p) usage_error(ROW_ADDRESSING);
    if (v < 1 || v > 4) fatal(MSG_BAD_OPTION_VALUE, "-ADDRESSING");
    R.unit = v;
  }
}

static void break_option(const char* p) {
  expect(&p, '=', ROW_BREAK);
  for (;;) {
    if (!is_hex(*p)) usage_error(ROW_BREAK);
    // The count runs on over repeated -BREAK options, so the limit holds for their sum and not for
    // one list.
    check_limit(R.n_breaks, MAX_BREAKS, "-BREAK");
    R.breaks[R.n_breaks++] = unit_address(need_hex(&p, ROW_BREAK));
    if (*p == '\0') return;
    expect(&p, ',', ROW_BREAK);
  }
}

// -FILL=code@start-end[,data] and -MASK=code@start-end.
static void pattern_option(const char* p, const char* name, int row, pattern_range* r, bool allow_data) {
  expect(&p, '=', row);
  // Keeps the place of the digits, since read_code moves p past them. The bytes are built from the
  // text because its 32-bit result can't hold a longer pattern: "3FFF" is stored as 3F, FF, in the
  // order typed.
  const char* code = skip_hex_prefix(p);
  int digits = 0;
  read_code(&p, name, &digits, row);
  r->length = digits / 2;
  for (int i = 0; i < r->length; i++)
    r->bytes[i] = static_cast<uint8_t>(ihex_digit_value(code[2 * i]) << 4 | ihex_digit_value(code[2 * i + 1]));
  read_range(&p, row, &r->start, &r->end);
  if (*p == '\0') return;
  if (!allow_data || *p != ',') usage_error(row);
  p++;
  if (*p == '\0') fatal(MSG_MISSING_ARGUMENT, name);
  if (os_stricmp(p, "data") != 0) fatal(MSG_BAD_OPTION_SPEC, name);
  r->data_only = true;
}

// The title after 't': to the closing quote when quoted, else to a ','.
static void find_title(const char** p, find_spec* f) {
  const char* t = *p;
  const char* e;
  // A quoted title may contain commas, and without a closing quote it takes the rest of the
  // argument. An unquoted one runs to the next comma, so a 'w' flag must stand before the 't' or
  // it becomes part of the title.
  if (*t == '"') {
    e = strchr(t + 1, '"');
    e = e ? e + 1 : t + strlen(t);
  } else {
    e = strchr(t, ',');
    if (!e) e = t + strlen(t);
  }
  const char* title = unquote(xstrndup(t, static_cast<size_t>(e - t)));
  // Right-aligns a short title in 14 columns; a longer one is kept up to the size of the field.
  snprintf(f->title, sizeof f->title, "%*s", 14, title);
  *p = e;
}

// ",REPLACE=code[Mmask]" or ",DELETE" after a -FIND.
static void find_action(const char* p, find_spec* f, int digits) {
  if (starts_nocase(p, "REPLACE")) {
    p += strlen("REPLACE");
    expect(&p, '=', ROW_REPLACE);
    int n = 0;
    f->replace = read_code(&p, "-FIND", &n, ROW_REPLACE);
    // Digit counts are compared, not bytes, so replacement and search code must be typed equally
    // long: "00FF" fits "C000", but "FF" does not.
    if (n != digits) fatal(MSG_FIND_WIDTHS);
    f->replace_mask = 0xFFFFFFFF;
    if (*p == 'M' || *p == 'm') {
      p++;
      f->replace_mask = read_code(&p, "-FIND", &n, ROW_REPLACE);
      if (n != digits) fatal(MSG_FIND_WIDTHS);
    }
    if (*p) usage_error(ROW_REPLACE);
  } else if (starts_nocase(p, "DELETE")) {
    // Only white space may follow DELETE.
    for (p += strlen("DELETE"); *p; p++)
      if (!isspace(static_cast<unsigned char>(*p))) usage_error(ROW_DELETE);
    f->is_delete = true;
  } else {
    usage_error(ROW_FIND);
  }
}

// -FIND=code[Mmask]@start-end[/align][w][tTitle][,REPLACE=...|,DELETE]
static void find_option(const char* p) {
  check_limit(R.n_finds, MAX_FINDS, "-FIND");
  find_spec* f = &R.finds[R.n_finds++];
  expect(&p, '=', ROW_FIND);
  int digits = 0, n = 0;
  f->code = read_code(&p, "-FIND", &digits, ROW_FIND);
  f->width = digits / 2;
  // The parts may come in any order up to the comma, and a repeated one overwrites the first.
  // "C000FFE8MF000F000@0-FFFF/2w" with a unit of 1 gives width 4, mask F000F000h, range 0 to
  // FFFFh, alignment 2 and the warning.
  for (;;) {
    char c = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    if (c == 'm') {
      p++;
      f->mask = read_code(&p, "-FIND", &n, ROW_FIND);
      if (n != digits) fatal(MSG_FIND_WIDTHS);
    } else if (c == '@') {
      read_range(&p, ROW_FIND, &f->start, &f->end);
    } else if (c == '/') {
      p++;
      // Alignment counts in units too: "/2" with a unit of 2 asks for a multiple of 4 bytes.
      f->align = unit_address(need_hex(&p, ROW_FIND));
      if (f->align == 0) fatal(MSG_NEED_POSITIVE, "-FIND /align");
    } else if (c == 'w') {
      p++;
      f->warn = true;
    } else if (c == 't') {
      p++;
      find_title(&p, f);
    } else if (c == ',') {
      find_action(p + 1, f, digits);
      break;
    } else if (c == '\0') {
      break;
    } else {
      usage_error(ROW_FIND);
    }
  }
}

static void format_option(const char* p) {
  expect(&p, '=', ROW_FORMAT);
  const char* comma = strchr(p, ',');
  // Copies the type so that it can be compared as a string of its own; comma still points into the
  // argument and stays valid after the free.
  char* type = comma ? xstrndup(p, static_cast<size_t>(comma - p)) : xstrdup(p);
  if (os_stricmp(type, "INHX8M") == 0)
    R.format = FORMAT_INHX8M;
  else if (os_stricmp(type, "INHX32") == 0)
    R.format = FORMAT_INHX32;
  else if (os_stricmp(type, "INHX032") == 0)
    R.format = FORMAT_INHX032;
  else
    msg_report(MSG_UNKNOWN_FORMAT, type);
  free(type);
  if (!comma) return;
  char* end = nullptr;
  // Base 0 makes this number decimal unless prefixed: "16" and "0x10" both mean 16. Values outside
  // 1 to 128 become 128 and are no error.
  long n = strtol(comma + 1, &end, 0);
  if (end == comma + 1) usage_error(ROW_FORMAT);
  R.record_length = n < 1 || n > 128 ? 128 : static_cast<int>(n);
}

static void logfile_option(const char* p) {
  if (*p != '=' || p[1] == '\0') usage_error(ROW_LOGFILE);
  R.log_path = p + 1;
}

// -SERIAL=value[+/-incr]@address[+/-interval][r<repetitions>]
static void serial_option(const char* p, uint8_t forced) {
  check_limit(R.n_serials, MAX_SERIALS, "-SERIAL");
  serial_spec* s = &R.serials[R.n_serials++];
  s->forced = forced;
  expect(&p, '=', ROW_SERIAL);
  p = skip_hex_prefix(p);
  int digits = count_hex_digits(p);
  if (digits < 1 || digits > 2 * MAX_PATTERN) fatal(MSG_SERIAL_WIDTH, MAX_PATTERN);
  // Builds the value in 64 bits here because scan_hex returns only 32.
  for (int i = 0; i < digits; i++, p++) s->value = s->value << 4 | static_cast<uint64_t>(ihex_digit_value(*p));
  // An odd count rounds up, so "123" is stored in two bytes and no digit is lost, unlike in
  // read_code.
  s->width = (digits + 1) / 2;
  if (*p == '+' || *p == '-') {
    bool minus = *p++ == '-';
    int64_t v = need_hex(&p, ROW_SERIAL);
    s->increment = minus ? -v : v;
  }
  expect(&p, '@', ROW_SERIAL);
  s->address = unit_address(need_hex(&p, ROW_SERIAL));
  // By default the codes lie side by side: "1234@3000" has width 2, so a second one would go to
  // 3002h.
  s->interval = s->width;
  if (*p == '+' || *p == '-') {
    bool minus = *p++ == '-';
    int64_t v = unit_address(need_hex(&p, ROW_SERIAL));
    s->interval = minus ? -v : v;
  }
  if (*p == 'r' || *p == 'R') {
    char* end = nullptr;
    // Repetitions are decimal although the other numbers here are hex: "r10" means ten.
    long n = strtol(p + 1, &end, 0);
    if (end == p + 1) usage_error(ROW_SERIAL);
    if (n <= 0) fatal(MSG_NEED_POSITIVE, "-SERIAL r<repetitions>");
    s->repetitions = static_cast<uint32_t>(n);
    p = end;
  }
  if (*p) usage_error(ROW_SERIAL);
}

// -STRING@address[tCode]="text" and -STRPACK@address="text".
static void string_option(const char* p, uint8_t forced, bool packed) {
  int row = packed ? ROW_STRPACK : ROW_STRING;
  // Both options share one array, hence one limit and a joint name in the message.
  check_limit(R.n_strings, MAX_STRINGS, "-STRING/-STRPACK");
  string_spec* s = &R.strings[R.n_strings++];
  s->flags = static_cast<uint8_t>(forced | (packed ? ATTR_PACKED : 0));
  expect(&p, '@', row);
  s->address = unit_address(need_hex(&p, row));
  if (!packed && (*p == 't' || *p == 'T')) {
    p++;
    // Counted from the text because leading zeros vanish in the value: "t0034" is two bytes, "t34"
    // one.
    s->n_trailing = (count_hex_digits(skip_hex_prefix(p)) + 1) / 2;
    s->trailing = need_hex(&p, row);
  }
  expect(&p, '=', row);
  s->text = unquote(p);
}

// -W<level>[!]: the level is clamped to -9..9; '!' makes warnings fail the run.
static void warn_option(const char* arg) {
  const char* p = arg + 2;
  int level = atoi(p);
  // atoi gives 0 for "-W0" and for text without a number. Only a '0' in the text tells them apart,
  // so "-W!" is reported as unknown and changes nothing.
  if (level == 0 && !strchr(p, '0')) {
    msg_report(MSG_UNKNOWN_OPTION, arg);
    return;
  }
  msg_set_warn_level(level < -9 ? -9 : level > 9 ? 9 : level);
  if (strchr(p, '!')) msg_set_warnings_fail(true);
}

// "--" options that prog_start left: --disl= and the help hint's --HELP.
static void long_option(const char* arg) {
  if (starts_nocase(arg, "--disl=")) {
    msg_disable(arg + 7);
  } else if (starts_nocase(arg, "--HELP")) {
    // Drops one dash, so that help_option sees the same form as from -HELP.
    help_option(arg + 1);
  } else {
    msg_report(MSG_UNKNOWN_OPTION, arg);
  }
}

// One option; name lookups are case-blind prefixes, the longer names first.
static void option(const char* arg, uint8_t forced) {
  if (arg[1] == '-') return long_option(arg);
  const char* rest = nullptr;
  auto is = [&](const char* name) {
    if (!starts_nocase(arg, name)) return false;
    rest = arg + strlen(name);
    return true;
  };
  // Already applied by addressing_option before this loop began.
  if (is("-ADDRESSING")) return;
  if (is("-BREAK")) return break_option(rest);
  // Other names with these initials are accepted without effect. The test must stay below -BREAK,
  // which it would otherwise swallow.
  if (starts_nocase(arg, "-A") || starts_nocase(arg, "-B")) return;
  if (is("-CK")) {
    if (!parse_checksum_option(rest, forced)) usage_error(ROW_CK);
    return;
  }
  if (starts_nocase(arg, "-E")) return msg_use_formats(true);
  if (is("-FILL")) {
    check_limit(R.n_fills, MAX_FILLS, "-FILL");
    return pattern_option(rest, "-FILL", ROW_FILL, &R.fills[R.n_fills++], true);
  }
  if (is("-FIND")) return find_option(rest);
  if (is("-FORMAT")) return format_option(rest);
  if (is("-HELP")) return help_option(arg);
  if (is("-LOGFILE")) return logfile_option(rest);
  if (is("-MASK")) {
    check_limit(R.n_masks, MAX_MASKS, "-MASK");
    return pattern_option(rest, "-MASK", ROW_MASK, &R.masks[R.n_masks++], false);
  }
  if (is("-O")) {
    // A bare -O turns output off, and a later -O with a name turns it on again.
    R.output = *rest ? rest : nullptr;
    R.no_output = *rest == '\0';
    return;
  }
  if (is("-SERIAL")) return serial_option(rest, forced);
  if (is("-SIZE")) {
    R.size = true;
    return;
  }
  if (is("-STRING")) return string_option(rest, forced, false);
  if (is("-STRPACK")) return string_option(rest, forced, true);
  if (is("-W")) return warn_option(arg);
  msg_report(MSG_UNKNOWN_OPTION, arg);
}

void parse_arguments(int argc, char** argv) {
  R.n_arguments = argc - 1;
  // Needs its own pass: an -ADDRESSING typed last must still scale the range of an input typed
  // first.
  addressing_option(argc, argv);
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    uint8_t forced = 0;
    // The mark reaches inputs, -CK, -SERIAL, -STRING and -STRPACK; other options ignore it.
    if (a[0] == '+') {
      forced = ATTR_FORCED;
      a++;
    }
    if (a[0] == '-')
      option(a, forced);
    else
      open_input(a, forced);
  }
}
