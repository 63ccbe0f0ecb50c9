// Reading: the name table and the raw cross-reference lines. Lines may be
// of any length and line numbers are 32-bit.
#include <cstdlib>
#include <cstring>
#include <string>

#include "crossref.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

static uint32_t name_hash(const char* s, size_t n) {
  uint32_t h = 0;
  for (size_t i = 0; i < n; i++) h = 2 * h + static_cast<unsigned char>(s[i]);
  return h % XREF_BUCKETS;
}

xref_name* xref_enter(xref* x, const char* name, size_t n, xref_kind kind) {
  uint32_t h = name_hash(name, n);
  for (xref_name* e = x->buckets[h]; e; e = e->next)
    if (e->kind == kind && strlen(e->name) == n && memcmp(e->name, name, n) == 0) return e;
  if (++x->n_names > XREF_MAX_NAMES) msg_report(MSG_TOO_MANY_SYMBOLS);
  xref_name* e = new xref_name;
  e->name = xstrndup(name, n);
  e->kind = kind;
  e->next = x->buckets[h];
  x->buckets[h] = e;
  if (n > x->longest_name) x->longest_name = n;
  return e;
}

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool xref_read_stoplist(xref* x, const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
  std::string word;
  for (int c = getc(f);; c = getc(f)) {
    if (c == EOF || is_blank(static_cast<char>(c))) {
      if (!word.empty()) xref_enter(x, word.data(), word.size(), XK_IDENT)->is_stop = true;
      word.clear();
      if (c == EOF) break;
    } else {
      word += static_cast<char>(c);
    }
  }
  fclose(f);
  return true;
}

// "~<file>": the following lines belong to this file, unless it is omitted.
static void file_line(xref* x, const char* name, size_t n) {
  x->skipping_file = false;
  for (const char* prefix : x->omit_files)
    if (strncmp(name, prefix, strlen(prefix)) == 0 && strlen(prefix) <= n) x->skipping_file = true;
  if (x->skipping_file) return;
  x->current_file = xref_enter(x, name, n, XK_FILE);
  if (n > x->longest_file) x->longest_file = n;
}

// A line number: decimal, kept within 32 bits.
static int32_t line_number(const char* p) {
  long long v = strtoll(p, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// "#<name> <line>" or "<name> <line>": a mention in the current file. A
// mention at the same file and line as the last one merges into it.
static void mention_line(xref* x, const char* text) {
  uint8_t flags = 0;
  if (*text == '#') {
    flags = XREF_DEFINITION;
    text++;
  }
  size_t n = 0;
  while (text[n] && !is_blank(text[n])) n++;
  if (n == 0) return;
  xref_name* e = xref_enter(x, text, n, XK_IDENT);
  int32_t line = line_number(text + n);
  if (!e->refs.empty() && e->refs.back().file == x->current_file && e->refs.back().line == line) {
    e->refs.back().flags |= flags;
    return;
  }
  if (e->refs.size() >= XREF_MAX_REFS) msg_report(MSG_TOO_MANY_REFS, e->name);
  e->refs.push_back(xref_ref{line, x->current_file, flags});
}

static void one_line(xref* x, std::string* line) {
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  if (line->empty()) return;
  if ((*line)[0] == '~')
    file_line(x, line->c_str() + 1, line->size() - 1);
  else if (!x->skipping_file)
    mention_line(x, line->c_str());
}

// The whole file is read at once (a folder or an unreadable file is fatal
// 141) and cut at line ends; a line holding a NUL byte is not text the
// parser wrote: it is reported and left out.
void xref_read_file(xref* x, const char* path) {
  unsigned char* data;
  size_t size;
  if (!os_read_file(path, &data, &size)) msg_report(MSG_CANT_OPEN, "input", path);
  msg_set_position(path, nullptr, nullptr, nullptr);
  const char* text = reinterpret_cast<const char*>(data);
  std::string line;
  uint32_t number = 0;
  for (size_t at = 0; at < size;) {
    const char* nl = static_cast<const char*>(memchr(text + at, '\n', size - at));
    size_t end = nl ? static_cast<size_t>(nl - text) : size;
    number++;
    line.assign(text + at, end - at);
    if (memchr(line.data(), '\0', line.size()))
      msg_report(MSG_NUL_IN_LINE, number, path);
    else
      one_line(x, &line);
    at = end + 1;
  }
  free(data);
}
