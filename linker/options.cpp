// The linker's command line: options first, each beginning with '-'; several
// flag letters may share one '-' (-FX), and a letter that takes the rest of
// the word ends it. Option letters are case-blind except -B. Numbers in
// options have one syntax (number_read).
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "prog.h"
#include "xalloc.h"

bindle_options opt;

void trace(int level, const char* format, ...) {
  if (opt.debug < level) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
}

// ---------------------------------------------------------------- numbers

static int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts n digits at s in base b; false when a digit is too large.
static bool digits_value(const char* s, size_t n, uint32_t base, uint32_t* out) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; i++) {
    int d = digit_value(s[i]);
    if (d < 0 || static_cast<uint32_t>(d) >= base) return false;
    v = v * base + static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

bool number_read(const char** cursor, uint32_t* value) {
  const char* p = *cursor;
  bool prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) >= 0;
  if (prefix) p += 2;
  const char* start = p;
  while (digit_value(*p) >= 0) p++;
  size_t n = static_cast<size_t>(p - start);
  if (n == 0) return false;
  uint32_t base = 10;
  if (prefix) {
    base = 16;
    if (*p == 'H' || *p == 'h') p++;   // 0x100h: both marks of hexadecimal
  } else if (*p == 'H' || *p == 'h') {
    base = 16, p++;
  } else if (*p == 'O' || *p == 'o' || *p == 'Q' || *p == 'q') {
    base = 8, p++;
  } else if (n > 1 && (start[n - 1] == 'D' || start[n - 1] == 'd')) {
    n--;   // the decimal suffix
  }
  *cursor = p;
  uint32_t v;
  if (!digits_value(start, n, base, &v)) return false;
  *value = v;
  return true;
}

// ---------------------------------------------------------------- option handlers

namespace {

// The letters that set a flag and leave the rest of the word to further letters.
constexpr const char* FLAG_LETTERS = "8FfIiKkLlNnRrSsXxZz";

bool has_prefix_blind(const char* s, const char* prefix) { return strncasecmp(s, prefix, strlen(prefix)) == 0; }

// -VER=<language>#<edition>#<version>: first field the language, last the
// version, the second the edition when there are three or more.
void option_version(const char* text) {
  if (!strchr(text, '#')) return;
  std::vector<const char*> fields;
  std::vector<size_t> lengths;
  const char* p = text;
  for (;;) {
    const char* h = strchr(p, '#');
    fields.push_back(p);
    lengths.push_back(h ? static_cast<size_t>(h - p) : strlen(p));
    if (!h) break;
    p = h + 1;
  }
  auto take = [&](char* to, size_t i) {
    size_t n = lengths[i] < 15 ? lengths[i] : 15;
    memcpy(to, fields[i], n);
    to[n] = 0;
  };
  take(opt.language, 0), opt.has_language = true;
  take(opt.version, fields.size() - 1), opt.has_version = true;
  if (fields.size() >= 3) take(opt.edition, 1), opt.has_edition = lengths[1] > 0;
}

// -W<n>: warning level, page width, or '!' for warnings that fail the run.
void option_w(const char* text) {
  if (strchr(text, '!')) msg_set_warnings_fail(true);
  const char* p = text;
  while (*p == '!') p++;
  if (!isdigit(static_cast<unsigned char>(*p)) && *p != '-') {
    if (strchr(text, '!')) return;
    msg_report(MSG_MISSING_W);
    return;
  }
  int n = atoi(p);
  if (n >= 10) opt.width = n;
  else if (n < -9) msg_report(MSG_W_ILLEGAL, n);
  else msg_set_warn_level(n);
}

// -H[+][<file>] and -D<file>: one symbol file.
void option_symfile(const char* file, bool full) {
  const char* name = *file ? file : "l.sym";
  const char* old = opt.sym_file ? opt.sym_file : opt.plain_sym;
  if (old && (*file || !full) && strcmp(old, name) != 0) msg_report(MSG_DUPLICATE_DH);
  if (old && !*file && full) return;    // -H again keeps the name given
  if (full) opt.sym_file = name, opt.plain_sym = nullptr;
  else opt.plain_sym = name, opt.sym_file = nullptr;
}

// -C: call-graph mode, psect=class, or the binary base.
void option_c(const char* text) {
  if (strchr(text, '=')) return class_option_c(text);
  if (strlen(text) == 1 && strchr("sSnNfFcC", text[0])) {
    switch (tolower(text[0])) {
      case 's': opt.callgraph = CG_SHORT; break;
      case 'n': opt.callgraph = CG_NONE; break;
      case 'f': opt.callgraph = CG_FULL; break;
      default: opt.callgraph = CG_CRITICAL; break;
    }
    return;
  }
  const char* p = text;
  uint32_t base = 0;
  if (*p && (!number_read(&p, &base) || *p)) {   // neither a number nor a mode: a psect=class without '='
    msg_report(MSG_MISSING_EQUALS);
    return;
  }
  opt.is_binary = true;
  opt.binary_base = base;
}

// -E<digit>, -E<file>, -E.
void option_e(const char* text) {
  if (isdigit(static_cast<unsigned char>(text[0])) && !text[1]) {
    msg_use_formats(true);
    return;
  }
  if (*text) {
    if (freopen(text, "a", stderr)) setvbuf(stderr, nullptr, _IOLBF, 512);
  }
  msg_use_formats(true);
}

// The option letters as a table: each row's handler gets the letter as
// written, the rest of the word after it and the cursor; it returns true when
// it took the rest of the word (false for a flag, after which the next letter
// of the word is read; a flag with a modifier letter moves the cursor past it).
struct letter_row {
  char letter;                                                // upper case; matched case-blind
  bool (*handle)(char raw, const char* rest, const char** p);
};

constexpr letter_row LETTER_TABLE[] = {
    {'8', [](char, const char*, const char**) { opt.map_selector = true; return false; }},
    {'A', [](char, const char* rest, const char**) { class_option_a(rest); return true; }},
    {'C', [](char, const char* rest, const char**) { option_c(rest); return true; }},
    {'D', [](char, const char* rest, const char**) {
       if (has_prefix_blind(rest, "ebug")) opt.debug++;
       else if (strchr(rest, '=')) class_option_d(rest);
       else option_symfile(rest, false);
       return true;
     }},
    {'E', [](char, const char* rest, const char**) { option_e(rest); return true; }},
    {'F', [](char, const char*, const char**) { opt.symbols_only = true; return false; }},
    {'G', [](char, const char* rest, const char**) {
       if (opt.selector_spec || !*rest) msg_report(MSG_TOO_MANY_G);
       opt.selector_spec = rest;
       return true;
     }},
    {'H', [](char, const char* rest, const char**) {
       if (*rest == '+') opt.sym_classes = true, rest++;
       option_symfile(rest, true);
       return true;
     }},
    {'I', [](char, const char*, const char**) { opt.undefined_warn = true; return false; }},
    {'J', [](char, const char* rest, const char**) {
       if (!isdigit(static_cast<unsigned char>(*rest))) msg_report(MSG_MISSING_J);
       msg_set_emax(atoi(rest));
       return true;
     }},
    {'K', [](char, const char*, const char**) { opt.no_calls = true; return false; }},
    {'L', [](char, const char*, const char** p) {
       if (**p == 'M' || **p == 'm') opt.keep_relocs_high = true, (*p)++;
       else opt.keep_relocs = true;
       return false;
     }},
    {'M', [](char, const char* rest, const char**) {
       if (opt.has_map && *rest) msg_report(MSG_DUPLICATE_M);
       opt.has_map = true;
       if (*rest) opt.map_file = rest;
       return true;
     }},
    {'N', [](char, const char*, const char** p) {
       opt.order = MO_VALUE;
       if (**p == 's' || **p == 'S') opt.order = MO_SPACE, (*p)++;
       else if (**p == 'c' || **p == 'C') opt.order = MO_CLASS, (*p)++;
       return false;
     }},
    {'O', [](char, const char* rest, const char**) {
       if (opt.output || !*rest) msg_report(MSG_TOO_MANY_O);
       opt.output = rest;
       return true;
     }},
    {'P', [](char, const char* rest, const char**) {
       if (!*rest) msg_report(MSG_MISSING_P);
       opt.positions.push_back(rest);
       return true;
     }},
    {'Q', [](char, const char* rest, const char**) {
       if (!*rest) msg_report(MSG_MISSING_Q);
       opt.machine = rest;
       return true;
     }},
    {'R', [](char, const char*, const char**) { opt.relocatable = true; return false; }},
    {'S', [](char, const char* rest, const char**) {
       if (strchr(rest, '=')) {
         class_option_s(rest);
         return true;
       }
       if (*rest && !strchr(FLAG_LETTERS, *rest)) {   // -SCODE: a class spec without '='
         msg_report(MSG_MISSING_EQUALS);
         return true;
       }
       opt.no_symbols = true;
       return false;
     }},
    {'U', [](char, const char* rest, const char**) {
       if (!*rest) msg_report(MSG_MISSING_U);
       opt.undefines.push_back(rest);
       return true;
     }},
    {'V', [](char, const char* rest, const char**) {
       if (has_prefix_blind(rest, "ER=")) option_version(rest + 3);
       else opt.avmap = rest;
       return true;
     }},
    {'W', [](char, const char* rest, const char**) { option_w(rest); return true; }},
    {'X', [](char, const char*, const char**) { opt.no_locals = opt.no_generated = true; return false; }},
    {'Z', [](char, const char*, const char**) { opt.no_generated = true; return false; }},
};

const letter_row* letter_find(char raw) {
  char up = static_cast<char>(toupper(static_cast<unsigned char>(raw)));
  for (const letter_row& r : LETTER_TABLE)
    if (r.letter == up) return &r;
  return nullptr;
}

// One letter of an option word; true when it took the rest of the word.
// -B (upper case only) is accepted and ignored with whatever follows it.
bool option_letter(const char* word, const char*& p) {
  char raw = *p++;
  if (raw == 'B') return true;
  if (const letter_row* row = letter_find(raw)) return row->handle(raw, p, &p);
  char* text = xsprintf("%s", word);
  msg_report(MSG_UNKNOWN_OPTION, text);
  free(text);
  return false;
}

// --norlf and --disl=; anything else is unknown.
void option_long(const char* word) {
  if (strcmp(word, "--norlf") == 0) opt.norlf = true;
  else if (strncmp(word, "--disl=", 7) == 0) msg_disable(word + 7);
  else msg_report(MSG_UNKNOWN_OPTION, word);
}

}  // namespace

int options_read(int argc, char** argv) {
  opt.n_args = argc - 1;
  opt.args = argv + 1;
  if (!prog_emax_given()) msg_set_emax(30);   // the linker's own limit, unless --emax= set one
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    const char* word = argv[i];
    if (word[1] == '-') {
      option_long(word);
      continue;
    }
    const char* p = word + 1;
    while (*p)
      if (option_letter(word, p)) break;
  }
  return i;
}
