// The preprocessed text and the side lists. One output line is written for
// each input line that has text; lines without text (blank lines, comments,
// directives, skipped groups) are made up for with newlines when there are at
// most four of them, otherwise with a line marker "# <line>", which also names
// the file in double quotes when the file differs from the last marker's.
// Inside an #asm block a marker is wrapped in #endasm ... #asm so that the
// parser never meets it inside assembly text. The included files are listed,
// or written as a make-style dependency line, when the program ends.
#include <cstdlib>
#include <cstring>

#include "hash.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "premac.h"
#include "xalloc.h"

pp_output pp_out;
pp_lists pp_list;

namespace {
char buffer[1 << 16];      // output not yet written
size_t buffered = 0;
hash_table* included = nullptr;   // every file opened by #include, once
}  // namespace

// ---- text ---------------------------------------------------------------------------

static void flush() {
  if (buffered && pp_out.f) fwrite(buffer, 1, buffered, pp_out.f);
  buffered = 0;
}

void out_char(int c) {
  if (pp_out.suppressed) return;
  if (buffered == sizeof buffer) flush();
  buffer[buffered++] = (char)(c & 0xFF);
  pp_out.last_char = c;
}

void out_raw(const char* s) {
  while (*s) out_char((unsigned char)*s++);
}

// "# <line>" and the file name when it changed; inside #asm the marker is
// wrapped so that the "#asm" line itself takes the line before.
static void marker(int line, const char* name) {
  if (pp_out.last_char != '\n') out_char('\n');
  if (pp_out.in_asm) out_raw("#endasm\n");
  char number[24];
  snprintf(number, sizeof number, "# %d", pp_out.in_asm ? line - 1 : line);
  out_raw(number);
  if (!pp_out.last_name || strcmp(name, pp_out.last_name) != 0) {
    out_raw(" \"");
    out_raw(name);
    out_char('"');
    free(pp_out.last_name);
    pp_out.last_name = xstrdup(name);
  }
  out_char('\n');
  if (pp_out.in_asm) out_raw("#asm\n");
  pp_out.next_line = line;
  pp_in.need_marker = false;
}

void out_begin_line(int line) {
  if (pp_out.line_has_text) return;
  pp_out.line_has_text = true;
  if (pp_out.suppressed) return;
  const char* name = in_file_name();
  int skipped = line - pp_out.next_line;
  if (pp_in.need_marker || !pp_out.last_name || strcmp(name, pp_out.last_name) != 0 || skipped < 0 || skipped > 4)
    marker(line, name);
  else
    while (skipped-- > 0) out_char('\n');
  pp_out.next_line = line;
}

void out_token(const pp_token* t) {
  if (pp_out.last_char != '\n' && pp_out.last_char != ' ') {
    bool sep = t->sep_before || pp_out.pending_sep;
    if (pp_out.pending_blank || (sep && tok_would_join(pp_out.last_kind, pp_out.last_char, t->c))) out_char(' ');
  }
  const uint32_t n = t->len;   // copied out: the char stores below may alias anything
  const pp_char* text = t->text;
  if (n && !pp_out.suppressed) {
    if (buffered + n > sizeof buffer) flush();
    if (n > sizeof buffer) {
      for (uint32_t i = 0; i < n; i++) out_char(text[i]);
    } else {
      char* d = buffer + buffered;
      for (uint32_t i = 0; i < n; i++) d[i] = (char)(text[i] & 0xFF);
      buffered += n;
      pp_out.last_char = text[n - 1];
    }
  }
  pp_out.last_kind = t->kind;
  pp_out.pending_blank = pp_out.pending_sep = false;
}

void out_end_line() {
  if (!pp_out.line_has_text) return;
  out_char('\n');
  pp_out.next_line++;
  pp_out.line_has_text = false;
  pp_out.pending_blank = pp_out.pending_sep = false;
}

void out_finish() {
  flush();
  if (pp_out.f) fflush(pp_out.f);
}

// ---- the include table --------------------------------------------------------------

// h := h*4 + c over the characters before ".h".
static uint32_t include_hash(const void* key) {
  const char* s = static_cast<const char*>(key);
  const char* end = strstr(s, ".h");
  if (!end) end = s + strlen(s);
  uint32_t h = 0;
  for (; s < end; s++) h = h * 4 + (unsigned char)*s;
  return h;
}

bool inc_table_add(const char* path) {
  if (!included) included = hash_new(237, include_hash, hash_strcmp_key);
  if (hash_lookup(included, path)) return false;
  char* key = xstrdup(path);
  hash_insert(included, key, key);
  return true;
}

void inc_table_reset() {
  if (included) hash_free(included);
  included = nullptr;
}

// ---- the include list and the dependency line ----------------------------------------

static int write_plain(void* ctx, const void* key, void*) {
  fprintf(static_cast<FILE*>(ctx), "%s\n", static_cast<const char*>(key));
  return 0;
}

static int write_escaped(void* ctx, const void* key, void*) {
  FILE* f = static_cast<FILE*>(ctx);
  fputc(' ', f);
  for (const char* p = static_cast<const char*>(key); *p; p++) {
    if (*p == ' ') fputc('\\', f);
    fputc(*p == '\\' ? '/' : *p, f);
  }
  return 0;
}

// The extension of a file name (after the last '.' of its last component), or null.
static const char* extension(const char* name) {
  const char* dot = strrchr(os_basename(name), '.');
  return dot && dot[1] ? dot : nullptr;
}

static void write_list(const char* path, bool dependency) {
  os_out_file f;
  if (!os_out_open(&f, path, true)) {
    msg_report(MSG_CANT_OPEN_FILE, "output", path);
    return;
  }
  const char* dep_ext = extension(path);
  const char* in_ext = extension(pp_list.input_name);
  if (dependency && dep_ext && in_ext) {
    fprintf(f.stream, "%s %.*s.parsel: %.*s%s", path, (int)(dep_ext - path), path,
            (int)(in_ext - pp_list.input_name), pp_list.input_name, in_ext);
    if (included) hash_foreach(included, f.stream, write_escaped);
    fputc('\n', f.stream);
  } else if (included) {
    hash_foreach(included, f.stream, write_plain);
  }
  if (!os_out_commit(&f)) msg_report(MSG_CANT_OPEN_FILE, "output", path);
}

void out_list_files() {
  if (pp_list.dep_file) write_list(pp_list.dep_file, true);
  if (pp_list.list_file) write_list(pp_list.list_file, false);
  if (pp_list.list_stdout && included) {
    hash_foreach(included, stdout, write_plain);
    fflush(stdout);
  }
}
