// The message system: loading message files, filtering by controls and the
// warning threshold, composing the fixed form or the three shapes, counting
// errors and warnings, and ending the program at the error limit or after a
// fatal message.
//
// A message file is a text a user can replace (--edf=, MVC_ERR_FILE), and its
// texts are printf formats for arguments the programs pass. A loaded text whose
// conversions do not agree with the built-in English text of the same number
// is never used as a format: the English text stands in for it.
#include "msg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hash.h"
#include "msg_builtin.h"
#include "msg_numbers.h"
#include "os.h"
#include "registry.h"
#include "vec.h"
#include "xalloc.h"

namespace {

struct msg_entry {
  int kind = MK_NONE;    // msg_kind
  int number = 0;
  char* text = nullptr;
  int level = 0;         // warning level
};

// Keys stored in the set own their file name, while the key msg_report_once builds for its lookup
// borrows the caller's.
struct once_key {
  int number = 0;
  int line = 0;
  char* file = nullptr;
};

const char* const DEFAULT_SHAPES[3] = {"%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s"};
const char* const NO_DESCRIPTION = "An error, warning or message was generated, but no description is available";
enum { SHAPE_ERROR = 0, SHAPE_WARNING = 1, SHAPE_ADVISORY = 2 };

// The position fields (file, line, line_start, position) are borrowed pointers into the caller's
// own variables, read afresh at each report. The tables, the shapes and file_name are owned here
// and freed on replacement or reset.
struct msg_state {
  vec* table = nullptr;              // language table: msg_entry* by number
  vec* english = nullptr;            // English fallback table, loaded on first need
  bool english_tried = false;
  vec* controls = nullptr;           // stack of control sets (vec of msg_ctl by number)
  hash_table* once = nullptr;        // report-once set
  uint32_t errors = 0, warnings = 0;
  int emax = 20;
  int threshold = 0;
  bool warnings_fail = false;
  bool shapes_on = false;
  char* shapes[3] = {nullptr, nullptr, nullptr};
  const char* file = nullptr;
  const int* line = nullptr;
  const char* const* line_start = nullptr;
  const char* const* position = nullptr;
  void (*sink)(const char*) = nullptr;
  void (*hook)(int) = nullptr;
  void (*echo)() = nullptr;
  char* file_name = nullptr;         // message file last opened or tried
  int state = 0;                     // 0 none, 1 started without a file, 2 done
  bool opened_early = false;         // msg_open ran before the first use
  std::string pending;               // msg_append_line's line
  const char* component = "";
  int saved_errno = 0;
};

msg_state S;

// ---- conversions of printf formats -------------------------------------

// The argument classes a format consumes, one letter each: i int, l long,
// L long long, d double, D long double, p pointer or string, z size_t, j intmax_t.
// "%m" and "%%" consume nothing. False for formats no message may hold (%n).
bool format_signature(const char* f, std::string* sig) {
  // Walks the format one conversion at a time, skipping flags and digits, which take no argument.
  // For example "%-5d of %s" gives "ip", and "%.*f" gives "id", because the star takes an int of
  // its own.
  for (; *f; f++) {
    if (*f != '%') continue;
    f++;
    if (*f == '%' || *f == 'm') continue;
    while (*f && strchr("-+ #0'", *f)) f++;
    if (*f == '*') { sig->push_back('i'); f++; }
    while (*f >= '0' && *f <= '9') f++;
    if (*f == '.') {
      f++;
      if (*f == '*') { sig->push_back('i'); f++; }
      while (*f >= '0' && *f <= '9') f++;
    }
    // The length modifier is held until the conversion letter is known. 'L' here stands for "ll"
    // and 'D' for a printf "L", so "%lld" and "%Lf" cannot be confused. "h" and "hh" leave no
    // mark, since such arguments are promoted to int.
    char len = 0;
    if (*f == 'l') { len = 'l'; f++; if (*f == 'l') { len = 'L'; f++; } }
    else if (*f == 'h') { f++; if (*f == 'h') f++; }
    else if (*f == 'L') { len = 'D'; f++; }
    else if (*f == 'z' || *f == 't') { len = 'z'; f++; }
    else if (*f == 'j') { len = 'j'; f++; }
    switch (*f) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        sig->push_back(len == 'l' ? 'l' : len == 'L' ? 'L' : len == 'z' ? 'z' : len == 'j' ? 'j' : 'i');
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        sig->push_back(len == 'D' ? 'D' : 'd');
        break;
      case 's': case 'p':
        sig->push_back('p');
        break;
      default:
        return false;   // %n, a dangling "%", or an unknown conversion
    }
    if (!*f) return false;
  }
  return true;
}

// The wording may differ freely, but the argument classes must match in number and order. "%s on
// line %u" gives "pi" and "line %u of %s" gives "ip", so a translation that swaps its arguments is
// refused.
bool same_conversions(const char* a, const char* b) {
  std::string sa, sb;
  return format_signature(a, &sa) && format_signature(b, &sb) && sa == sb;
}

// ---- tables -------------------------------------------------------------

void table_clear(vec* t) {
  // The table is indexed by message number and has gaps, so empty slots are passed over.
  for (uint32_t i = 0; i < t->count; i++) {
    msg_entry* e = static_cast<msg_entry*>(t->items[i]);
    if (e) { free(e->text); free(e); }
  }
  vec_clear(t);
}

// A negative number is turned away before the cast, which would make it a huge index.
msg_entry* table_get(const vec* t, int number) {
  if (!t || number < 0) return nullptr;
  return static_cast<msg_entry*>(vec_get(t, (uint32_t)number));
}

// Replaces an earlier entry of the same number, so the last line for a number in a file wins. The
// text is copied because load_line passes a pointer into a buffer that the next line overwrites.
void table_store(vec* t, int number, int kind, int level, const char* text) {
  msg_entry* old = table_get(t, number);
  if (old) { free(old->text); free(old); }
  msg_entry* e = xnew<msg_entry>();
  e->kind = kind;
  e->number = number;
  e->level = level;
  e->text = xstrdup(text);
  vec_set(t, e, (uint32_t)number);
}

// A kind field: F/f fatal, E/e error, M/m advisory, or a warning level.
bool parse_kind(const char* k, int* kind, int* level) {
  *level = 0;
  // The letter must stand alone: "E" is an error, but "E2" falls through to the level check and is
  // refused there, as 'E' is no digit.
  if ((k[0] == 'F' || k[0] == 'f') && !k[1]) { *kind = MK_FATAL; return true; }
  if ((k[0] == 'E' || k[0] == 'e') && !k[1]) { *kind = MK_ERROR; return true; }
  if ((k[0] == 'M' || k[0] == 'm') && !k[1]) { *kind = MK_ADVISORY; return true; }
  // One leading minus is allowed, so "-3" is level -3, while a lone "-" is refused. On failure
  // *kind is left as the caller set it.
  const char* p = k + (k[0] == '-');
  if (!*p) return false;
  for (const char* q = p; *q; q++)
    if (*q < '0' || *q > '9') return false;
  *kind = MK_WARNING;
  *level = atoi(k);
  return true;
}

// The kind "M" keeps this report out of the error count, and the format is given here, so the
// report does not depend on the table that is just being loaded.
void report_malformed(unsigned line, const char* path) {
  msg_report_text(MSG_MALFORMED_MSG_LINE, "M", "Malformed error information on line %u, in file %s", line, path);
}

// One line of a message file: number, kind, and the text after the single
// separator that follows the kind.
void load_line(vec* t, char* s, unsigned line_no, const char* path) {
  // The line "141 E can't open" splits into "141", "E" and "can't open". Blanks before the number
  // and before the kind are skipped, but just one separator follows the kind, so further blanks
  // there belong to the text.
  char* p = s;
  while (*p == ' ' || *p == '\t') p++;
  char* num_start = p;
  while (*p && *p != ' ' && *p != '\t') p++;
  char* kind_start = p;
  while (*kind_start == ' ' || *kind_start == '\t') kind_start++;
  char* kind_end = kind_start;
  while (*kind_end && *kind_end != ' ' && *kind_end != '\t') kind_end++;
  bool has_text = *kind_end && kind_end[1];
  std::string num(num_start, p), kind_text(kind_start, kind_end);
  char* end = nullptr;
  long number = strtol(num.c_str(), &end, 10);
  // The test of *end refuses trailing characters such as "12x", and the upper bound limits how far
  // a line in the file can make the table grow.
  bool number_ok = !num.empty() && *end == 0 && number >= 0 && number <= MSG_MAX_NUMBER;
  if (!number_ok || kind_text.empty() || !has_text) {
    report_malformed(line_no, path);
    return;
  }
  int kind = MK_NONE, level = 0;
  // An unreadable kind is reported but the entry is still stored, as MK_NONE, so its text stays
  // usable. Such a message prints in the manner of a warning and is not counted.
  if (!parse_kind(kind_text.c_str(), &kind, &level)) {
    report_malformed(line_no, path);
    kind = MK_NONE;
  }
  table_store(t, (int)number, kind, level, kind_end + 1);
}

// Loads a message file into t (replacing what it held); false when it cannot
// be opened. Lines are read whole, however long.
bool msg_load(vec* t, const char* path) {
  // The file is opened before the table is cleared, so a failed open leaves the earlier messages
  // in place.
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  table_clear(t);
  char* buf = nullptr;
  size_t cap = 0;
  unsigned line_no = 0;
  ssize_t n;
  while ((n = getline(&buf, &cap, f)) >= 0) {
    // Counted before comment lines are skipped, so the number in a malformed-line report matches
    // the line in the file.
    line_no++;
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
    if (buf[0] == '#') continue;
    load_line(t, buf, line_no, path);
  }
  free(buf);
  fclose(f);
  return true;
}

vec* english_table() {
  // A filled table is returned at once. The installed file is tried a single time, and when it
  // cannot be opened the built-in texts fill the table instead.
  if (S.english && S.english->count) return S.english;
  if (!S.english) S.english = vec_new();
  if (!S.english_tried) {
    S.english_tried = true;
    char* path = reg_install_path(DIR_DAT, "en_msgs.txt");
    if (path && msg_load(S.english, path)) { free(path); return S.english; }
    free(path);
  }
  // No English file: the texts built into the program.
  for (const msg_builtin_entry* b = msg_builtin_table; b->text; b++) {
    int kind = MK_NONE, level = 0;
    parse_kind(b->kind, &kind, &level);
    table_store(S.english, b->number, kind, level, b->text);
  }
  return S.english;
}

// The built-in English text of a number, through an index made on first use.
const char* builtin_text(int number) {
  // The index holds pointers to the constant texts, not copies, and lives outside S, so a reset
  // leaves it valid. It is separate from english_table, whose contents may come from a file.
  static vec* index = nullptr;
  if (!index) {
    index = vec_new();
    for (const msg_builtin_entry* b = msg_builtin_table; b->text; b++)
      vec_set(index, const_cast<char*>(b->text), (uint32_t)b->number);
  }
  return number < 0 ? nullptr : static_cast<const char*>(vec_get(index, (uint32_t)number));
}

// The entry a number reports with: the language table's, unless its text
// does not agree with the built-in English text; else the English table's.
const msg_entry* entry_for(int number, msg_entry* fixed) {
  const msg_entry* e = table_get(S.table, number);
  if (e) {
    const char* english = builtin_text(number);
    if (!english || same_conversions(e->text, english)) return e;
  }
  e = table_get(english_table(), number);
  if (e) return e;
  // No table knows the number. The caller's own entry is filled, so the result lives just as long
  // as that variable. The kind is an error, so an unknown number still counts against the limit.
  fixed->kind = MK_ERROR;
  fixed->number = number;
  fixed->text = const_cast<char*>(NO_DESCRIPTION);
  return fixed;
}

// ---- controls -------------------------------------------------------------

vec* control_top() {
  // The stack starts with one empty set, and MC_POP leaves the last one in place, so there is a
  // top set for control_of to read.
  if (!S.controls) {
    S.controls = vec_new();
    vec_push(S.controls, vec_new());
  }
  return static_cast<vec*>(vec_top(S.controls));
}

// A control is stored as a small integer in the pointer slot itself. An unset slot reads as null,
// which is MC_NONE.
int control_of(int number) {
  return (int)(uintptr_t)vec_get(control_top(), (uint32_t)number);
}

// ---- composing --------------------------------------------------------------

int shape_of(int kind) {
  // MK_NONE falls through to the warning shape, in line with the suffix fixed_form gives it.
  if (kind == MK_FATAL || kind == MK_ERROR) return SHAPE_ERROR;
  if (kind == MK_ADVISORY) return SHAPE_ADVISORY;
  return SHAPE_WARNING;
}

// Uses the errno saved on entry to the report, since opening message files on the way here may
// have changed the live one.
const char* system_error_text() { return S.saved_errno ? strerror(S.saved_errno) : ""; }

// "%m" becomes the text of the saved system error; other "%" sequences stay.
std::string expand_system_error(const char* format) {
  std::string out;
  for (const char* p = format; *p; p++) {
    // The pair is copied whole, so that the second '%' of "%%m" is not taken for the start of
    // "%m".
    if (p[0] == '%' && p[1] == '%') { out += "%%"; p++; continue; }
    if (p[0] == '%' && p[1] == 'm') {
      // The result is used as a printf format afterwards, so a '%' inside the system's text is
      // doubled to print as itself.
      for (const char* m = system_error_text(); *m; m++) {
        if (*m == '%') out += '%';
        out += *m;
      }
      p++;
      continue;
    }
    out += *p;
  }
  return out;
}

// A position exactly at the line start does not count as inside the line: the position is taken to
// be just past the character meant, and there is none yet.
bool position_in_line() {
  return S.line_start && S.position && *S.line_start && *S.position && *S.position > *S.line_start;
}

// With the position 4 characters past the line start this gives 4, the one-based number of the
// character before it. Tabs count as one here, unlike in echo_column.
long column() { return position_in_line() ? (long)(*S.position - *S.line_start) : 0; }

void emit(const std::string& line) {
  if (S.sink) { S.sink(line.c_str()); return; }
  fputs(line.c_str(), stderr);
  fflush(stderr);
}

void append_position(std::string* out) {
  char buf[32];
  if (S.file) { *out += S.file; *out += ": "; }
  if (S.line) { snprintf(buf, sizeof buf, "%d: ", *S.line); *out += buf; }
}

// Display column of the character just before the current position, tabs
// advancing to the next multiple of 8.
int echo_column() {
  // Valid only after position_in_line has held. For a line of a tab, 'a' and 'b' with the position
  // at 'b', the loop covers the tab alone and gives 8, the zero-based display column of 'a'.
  int col = 0;
  for (const char* p = *S.line_start; p < *S.position - 1; p++)
    col = *p == '\t' ? (col / 8 + 1) * 8 : col + 1;
  return col;
}

std::string caret_line(const std::string& text) {
  // Both forms put the caret col places after the leading tab. With col 10, a text of 5 characters
  // is padded to 9, then come a space and the caret. A text of 10 or more does not fit before it,
  // so it follows the caret instead.
  int col = echo_column();
  char* s = (int)text.size() < col ? xsprintf("\t%*s ^", col - 1, text.c_str())
                                   : xsprintf("\t%*c %s", col + 1, '^', text.c_str());
  std::string out(s);
  free(s);
  return out;
}

std::string fixed_form(int kind, const std::string& text) {
  std::string out;
  bool advisory = kind == MK_ADVISORY;
  // The echo runs while the line is still being composed, so the source line comes out before
  // compose emits the caret line. The caret shows the place, so file and line are not prepended in
  // this case.
  if (S.echo && !advisory && position_in_line()) {
    S.echo();
    out = caret_line(text);
  } else {
    append_position(&out);
    out += text;
  }
  if (kind == MK_WARNING || kind == MK_NONE) out += " (warning)";
  return out;
}

std::string shaped_form(int number, int kind, const std::string& text) {
  // A shape that has not been set prints the bare text.
  const char* shape = S.shapes[shape_of(kind)] ? S.shapes[shape_of(kind)] : "%s";
  std::string out;
  char buf[32];
  for (const char* p = shape; *p; p++) {
    if (*p != '%') { out += *p; continue; }
    // A lone '%' at the end of the shape is dropped.
    if (!*++p) break;
    switch (*p) {
      case 'a': out += S.component; break;
      case 'c': if (position_in_line()) { snprintf(buf, sizeof buf, "%ld", column()); out += buf; } break;
      case 'f': if (S.file) out += S.file; break;
      case 'l': if (S.line) { snprintf(buf, sizeof buf, "%d", *S.line); out += buf; } break;
      case 'm': out += system_error_text(); break;
      case 'n': snprintf(buf, sizeof buf, "%d", number); out += buf; break;
      // The finished text is inserted as data, so any '%' in it is not expanded again.
      case 's': out += text; break;
      // An unknown letter stands for itself, which is also how "%%" yields one '%'.
      default: out += *p; break;
    }
  }
  return out;
}

// Expands "%m" first, then formats the arguments once; args must not be reused afterwards. In the
// fixed form number 141 gets the prefix "(141) ", whereas with shapes on the number appears only
// where a shape has %n.
void compose(int number, int kind, const char* format, va_list args) {
  std::string fmt = expand_system_error(format);
  char* body = xvsprintf(fmt.c_str(), args);
  std::string text;
  if (!S.shapes_on && kind != MK_ADVISORY) {
    char prefix[24];
    snprintf(prefix, sizeof prefix, "(%u) ", (unsigned)number);
    text = prefix;
  }
  text += body;
  free(body);
  std::string line = S.shapes_on ? shaped_form(number, kind, text) : fixed_form(kind, text);
  emit(line + "\n");
}

// Reported as "M" so that it does not raise the error count, which would lead straight back here.
// Does not return.
void too_many_errors() {
  msg_report_text(MSG_TOO_MANY_ERRORS, "M", "too many errors (%u)", (unsigned)S.errors);
  msg_exit(1);
}

// ---- report-once set ----------------------------------------------------------

uint32_t once_hash(const void* k) {
  const once_key* key = static_cast<const once_key*>(k);
  uint32_t h = 0;
  if (key->file)
    for (const unsigned char* p = (const unsigned char*)key->file; *p; p++) h = 2 * h + *p;
  return h * 1000u + (uint32_t)key->line * 100u + (uint32_t)key->number;
}

// A missing file name sorts before a present one, and two missing names are equal, so strcmp is
// not reached with a null.
int once_compare(const void* a, const void* b) {
  const once_key* x = static_cast<const once_key*>(a);
  const once_key* y = static_cast<const once_key*>(b);
  if (x->number != y->number) return x->number < y->number ? -1 : 1;
  if (x->line != y->line) return x->line < y->line ? -1 : 1;
  if (!x->file || !y->file) return x->file ? 1 : y->file ? -1 : 0;
  return strcmp(x->file, y->file);
}

// Letter kinds weigh as level 10 against the warning threshold; a kind that starts with a number
// is its own level.
int level_of_kind_text(const char* kind) {
  bool digit = (kind[0] >= '0' && kind[0] <= '9') || (kind[0] == '-' && kind[1] >= '0' && kind[1] <= '9');
  return digit ? atoi(kind) : 10;
}

// Looks at the first character alone and takes anything but the known letters as a warning, so
// unlike parse_kind it cannot fail.
int kind_of_kind_text(const char* kind) {
  switch (kind[0]) {
    case 'F': case 'f': return MK_FATAL;
    case 'E': case 'e': return MK_ERROR;
    case 'M': case 'm': return MK_ADVISORY;
    default: return MK_WARNING;
  }
}

}  // namespace

// ---- set-up -------------------------------------------------------------------

void msg_init() {
  // State 2 makes later calls free. In state 1 the defaults are already in place and must not be
  // applied again over the program's settings, so just the search for a message file is repeated.
  if (S.state == 2) return;
  if (S.state == 0) {
    S.emax = 20;
    msg_set_formats(nullptr, nullptr, nullptr);
    if (S.opened_early) { S.state = 2; return; }
    S.state = 1;
  }
  msg_open_language(LANG_INSTALLED);
}

bool msg_open(const char* path) {
  if (!path || !*path) path = os_getenv("MVC_ERR_FILE");
  if (!path || !*path) path = "../dat/en_msgs.txt";
  // The copy is made before the old name is freed, since both may be the same string. The name is
  // kept even when opening fails, so msg_file_name can tell which file was tried.
  char* old = S.file_name;   // path may be the name of the file last opened
  S.file_name = xstrdup(path);
  free(old);
  path = S.file_name;
  if (!S.table) S.table = vec_new();
  if (!os_file_exists(path)) return false;
  // Malformed lines are reported while loading: the search for a file that
  // a first report would start is not wanted any more.
  bool early = S.state == 0;
  // Set before loading because a malformed line reports through msg_init, which then settles in
  // state 2 and does not search for another file. It is taken back when nothing was loaded.
  if (early) S.opened_early = true;
  bool loaded = msg_load(S.table, path);
  if (early && !loaded) S.opened_early = false;
  return loaded;
}

static bool open_in_dat(const char* name) {
  char* path = reg_install_path(DIR_DAT, name);
  bool ok = path && msg_open(path);
  free(path);
  return ok;
}

bool msg_open_language(int id) {
  // Noted before any attempt. Failing to change language once the system was set up ends the
  // program below, while failing at the first start just returns false and leaves msg_init to try
  // again.
  bool was_done = S.state == 2;
  if (id != LANG_INSTALLED) {
    char* name = xsprintf("%s_msgs.txt", lang_code(id));
    bool ok = open_in_dat(name) || msg_open(nullptr);
    free(name);
    if (ok) { S.state = 2; return true; }
  }
  uint32_t lang = LANG_ENGLISH;
  if (reg_product_get_dword("language", &lang) != REG_OK) lang = LANG_ENGLISH;
  char* name = xsprintf("%s_msgs.txt", lang_code((int)lang));
  // The order is the dat folder, then MVC_ERR_FILE or the default path, which a null argument
  // selects, and last the bare name relative to the current folder.
  bool ok = open_in_dat(name) || msg_open(nullptr) || msg_open(name);
  if (ok) {
    S.state = 2;
  } else if (was_done) {
    msg_print("Could not open message file %s\n", name);
    free(name);
    msg_exit(1);
  }
  free(name);
  return ok;
}

const char* msg_file_name() { return S.file_name ? S.file_name : ""; }

// msg_init runs first because its first call sets the limit to 20; run later, it would overwrite
// n.
int msg_set_emax(int n) {
  msg_init();
  int old = S.emax;
  S.emax = n;
  return old;
}

int msg_set_warn_level(int n) {
  msg_init();
  int old = S.threshold;
  S.threshold = n;
  return old;
}

void msg_set_warnings_fail(bool flag) { S.warnings_fail = flag; }
void msg_use_formats(bool flag) { S.shapes_on = flag; }

void msg_set_formats(const char* error, const char* warning, const char* advisory) {
  const char* given[3] = {error, warning, advisory};
  const char* env[3] = {"MVC_ERR_FORMAT", "MVC_WARN_FORMAT", "MVC_MSG_FORMAT"};
  for (int i = 0; i < 3; i++) {
    // The environment wins over the program's argument, which wins over the default. An empty
    // string counts as not given at each step.
    const char* v = os_getenv(env[i]);
    if (!v || !*v) v = given[i];
    if (!v || !*v) v = DEFAULT_SHAPES[i];
    free(S.shapes[i]);
    S.shapes[i] = xstrdup(v);
  }
}

// The pointers are kept, not the values, so the caller's variables must outlive their use here. In
// return a parser can advance its line and position without calling again.
void msg_set_position(const char* file, const int* line, const char* const* line_start,
                      const char* const* position) {
  S.file = file;
  S.line = line;
  S.line_start = line_start;
  S.position = position;
}

void msg_set_component(const char* name) { S.component = name ? name : ""; }
void msg_set_sink(void (*sink)(const char*)) { S.sink = sink; }
void msg_set_hook(void (*hook)(int)) { S.hook = hook; }
void msg_set_echo(void (*echo)()) { S.echo = echo; }

void msg_control(int number, int operation) {
  msg_init();
  vec* top = control_top();
  switch (operation) {
    // The new top starts as a copy of the current set, so changes made after a push are undone by
    // the matching pop.
    case MC_PUSH: vec_push(S.controls, vec_copy(top)); return;
    case MC_POP:
      // The bottom set stays, so a pop without a push does nothing.
      if (vec_size(S.controls) > 1) vec_free(static_cast<vec*>(vec_pop(S.controls)));
      return;
    case MC_ALL_WARNINGS:
      // Goes by the kinds in the loaded language table and sets a control for each warning found
      // there; a table loaded later is not covered.
      for (uint32_t i = 0; S.table && i < S.table->count; i++) {
        msg_entry* e = table_get(S.table, (int)i);
        if (e && e->kind == MK_WARNING) vec_set(top, (void*)(uintptr_t)MC_SUPPRESS, i);
      }
      return;
    case MC_EMPTY: vec_clear(top); return;
    // Plain controls 0 to 4 are stored for the number; an operation or number outside the range is
    // ignored.
    default:
      if (operation >= 0 && operation <= MC_SUPPRESS_ALL && number >= 0 && number <= MSG_MAX_NUMBER)
        vec_set(top, (void*)(uintptr_t)operation, (uint32_t)number);
  }
}

void msg_disable(const char* list) {
  if (!list || !*list) return;
  msg_init();
  // A list that starts with '0' suppresses all warnings, and the rest of it is not read.
  if (list[0] == '0') { msg_control(0, MC_ALL_WARNINGS); return; }
  const char* p = list;
  while (*p) {
    char* end = nullptr;
    long n = strtol(p, &end, 10);
    if (end == p) break;
    p = end;
    int op = MC_SUPPRESS;
    // For "337,141:off" number 337 gets MC_SUPPRESS, which spares errors, and 141 gets
    // MC_SUPPRESS_ALL, which spares only fatal messages. Parsing stops at the first thing that is
    // not a number or a comma.
    if (os_strnicmp(p, ":off", 4) == 0) { op = MC_SUPPRESS_ALL; p += 4; }
    msg_control((int)n, op);
    if (*p != ',') break;
    p++;
  }
}

// ---- reporting ------------------------------------------------------------------

int msg_report(int number, ...) {
  va_list args;
  va_start(args, number);
  int r = msg_vreport(number, args);
  va_end(args);
  return r;
}

int msg_vreport(int number, va_list args) {
  // Must come first: msg_init may open files and change errno before "%m" is expanded.
  S.saved_errno = errno;
  msg_init();
  msg_entry fixed;
  const msg_entry* e = entry_for(number, &fixed);
  int kind = e->kind, control = control_of(number);
  bool turned = false;
  if (control == MC_SUPPRESS && (kind == MK_WARNING || kind == MK_ADVISORY)) return 0;
  if (control == MC_SUPPRESS_ALL && kind != MK_FATAL) return 0;
  if (control == MC_AS_WARNING && kind == MK_ERROR) { kind = MK_WARNING; turned = true; }
  if (control == MC_AS_ERROR && kind == MK_WARNING) { kind = MK_ERROR; turned = true; }
  // A message turned by a control skips the threshold. An error entry has level 0, so with a
  // threshold of 1 an error turned into a warning would otherwise vanish.
  if (kind == MK_WARNING && !turned && e->level < S.threshold) return 0;
  // The hook sees the kind after controls were applied, and is not called for dropped messages.
  if (S.hook) S.hook(kind);
  compose(number, kind, e->text, args);
  if (kind == MK_ERROR) {
    // With the limit at 20, errors 1 to 20 return to the caller; the 21st is printed and then ends
    // the program. A negative limit becomes a huge unsigned value, which in practice means no
    // limit.
    uint32_t before = S.errors++;
    if (before >= (uint32_t)S.emax) too_many_errors();
  } else if (kind == MK_WARNING) {
    S.warnings++;
  } else if (kind == MK_FATAL) {
    msg_exit(1);
  }
  return 1;
}

int msg_report_once(int number, ...) {
  msg_init();
  if (!S.once) S.once = hash_new(100, once_hash, once_compare);
  // The lookup key borrows the current file name; the stored one gets its own copy, as the
  // caller's string may change. The key is stored before reporting, so a message that a control
  // then drops still counts as seen.
  once_key key;
  key.number = number;
  key.line = S.line ? *S.line : 0;
  key.file = const_cast<char*>(S.file ? S.file : "");
  if (hash_lookup(S.once, &key)) return 0;
  once_key* stored = xnew<once_key>();
  *stored = key;
  stored->file = xstrdup(key.file);
  hash_insert(S.once, stored, stored);
  va_list args;
  va_start(args, number);
  int r = msg_vreport(number, args);
  va_end(args);
  return r;
}

int msg_vreport_text(int number, const char* kind_text, const char* format, va_list args) {
  S.saved_errno = errno;
  msg_init();
  if (!kind_text) kind_text = "E";
  int level = level_of_kind_text(kind_text), kind = kind_of_kind_text(kind_text);
  if (kind == MK_ERROR) {
    // Counted before the threshold test, so an error dropped below still adds to the total. Past
    // the limit the program ends before this message is printed.
    uint32_t before = S.errors++;
    if (before >= (uint32_t)S.emax) too_many_errors();
  }
  if (level < S.threshold) return 0;
  compose(number, kind, format, args);
  if (kind == MK_FATAL) msg_exit(1);
  return 1;
}

int msg_report_text(int number, const char* kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = msg_vreport_text(number, kind, format, args);
  va_end(args);
  return r;
}

int msg_text(const char* kind, const char* format, ...) {
  // Called here because msg_vreport_text does not call the hook. The message goes out as number 0.
  if (S.hook) S.hook(kind_of_kind_text(kind ? kind : "E"));
  va_list args;
  va_start(args, format);
  int r = msg_vreport_text(0, kind, format, args);
  va_end(args);
  return r;
}

// Emits the text as it is: no number, no position, no line end and no counting.
void msg_vprint(const char* format, va_list args) {
  char* s = xvsprintf(format, args);
  emit(s);
  free(s);
}

void msg_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  msg_vprint(format, args);
  va_end(args);
}

void msg_append_line(int flush, const char* format, ...) {
  // A tab opens each pending line. Calls with (0, "a") and then (1, "b") emit a tab, "ab" and a
  // line end; the clear then lets the next call start a new line.
  if (S.pending.empty()) S.pending = "\t";
  va_list args;
  va_start(args, format);
  char* s = xvsprintf(format, args);
  va_end(args);
  S.pending += s;
  free(s);
  if (flush == 1) {
    emit(S.pending + "\n");
    S.pending.clear();
  }
}

bool msg_failed() { return S.errors > 0 || (S.warnings_fail && S.warnings > 0); }
uint32_t msg_error_count() { return S.errors; }
uint32_t msg_warning_count() { return S.warnings; }

void msg_exit(int status) {
  // Normally does not come back; the os_exit after it keeps the noreturn promise when it does.
  prog_exit(status);
  os_exit(1);
}

bool msg_lookup(int number, int* kind, int* level, const char** text) {
  // Reads the language table alone, with no English fallback. The text still belongs to the table
  // and is lost when that number is stored again or the table is reloaded.
  const msg_entry* e = table_get(S.table, number);
  if (!e) return false;
  *kind = e->kind;
  *level = e->level;
  *text = e->text;
  return true;
}

// Key and value are the same object in this set, so freeing the key releases both.
static int free_once_key(void*, const void* key, void*) {
  const once_key* k = static_cast<const once_key*>(key);
  free(k->file);
  free(const_cast<once_key*>(k));
  return 0;
}

void msg_reset_for_test() {
  // The entries are freed before the vec that points to them. Control sets need no such step, as
  // their slots hold integers.
  if (S.table) { table_clear(S.table); vec_free(S.table); }
  if (S.english) { table_clear(S.english); vec_free(S.english); }
  if (S.once) { hash_foreach(S.once, nullptr, free_once_key); hash_free(S.once); }
  while (S.controls && vec_size(S.controls)) vec_free(static_cast<vec*>(vec_pop(S.controls)));
  vec_free(S.controls);
  for (char* s : S.shapes) free(s);
  free(S.file_name);
  S = msg_state();
}
