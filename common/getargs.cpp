// Splits an argument text, or standard input, into an argument vector. From a
// terminal one line is read after the prompt "%s> ", continued over lines that
// end with a backslash; from a file or a pipe everything up to the end of
// input is read. Single and double quotes group blanks into a word.
#include "getargs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

int getargs_count = 0;

namespace {

constexpr size_t LINE_SIZE = 8192;
constexpr size_t WORD_MAX = 255;

struct arg_source {
  const char* prog = "";
  std::string text;          // the given text, or the current input line
  size_t pos = 0;
  bool from_stdin = false;
  bool at_end = false;
  bool terminal = false;
};

// Reads the next line of standard input into the source; false at the end.
bool read_line(arg_source* s) {
  static char* line = nullptr;      // allocated once
  if (!line) line = static_cast<char*>(xalloc(LINE_SIZE));
  if (s->terminal) {
    fprintf(stderr, "%s> ", s->prog);
    fflush(stderr);
  }
  if (!fgets(line, (int)LINE_SIZE, stdin)) return false;
  size_t n = strlen(line);
  if (n == LINE_SIZE - 1 && line[n - 1] != '\n') msg_report(MSG_NO_NEWLINE);
  s->text.assign(line, n);
  s->pos = 0;
  return true;
}

bool is_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

// The character at the read position, reading further input when the line is
// used up or continued with a backslash; -1 at the end of the arguments.
int peek(arg_source* s) {
  for (;;) {
    if (s->at_end) return -1;
    char c = s->pos < s->text.size() ? s->text[s->pos] : 0;
    if (!s->from_stdin) return c ? (unsigned char)c : -1;
    bool continued = c == '\\' && is_line_end(s->pos + 1 < s->text.size() ? s->text[s->pos + 1] : 0);
    bool used_up = c == 0;
    if (!continued && !(used_up && !s->terminal)) return used_up ? -1 : (unsigned char)c;
    if (!read_line(s)) { s->at_end = true; return -1; }
  }
}

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One word, quotes removed; false when no word is left.
bool next_word(arg_source* s, std::string* word) {
  int c;
  while ((c = peek(s)) >= 0 && is_blank(c)) s->pos++;
  if (c < 0) return false;
  word->clear();
  bool reported = false;
  char quote = 0;
  while ((c = peek(s)) >= 0 && (quote || !is_blank(c))) {
    s->pos++;
    if (quote && c == quote) { quote = 0; continue; }
    if (!quote && (c == '\'' || c == '"')) { quote = (char)c; continue; }
    if (word->size() < WORD_MAX) { *word += (char)c; continue; }
    if (!reported) { msg_report(MSG_ARG_TOO_LONG); reported = true; }
  }
  return true;
}

}  // namespace

char** getargs(const char* text, const char* prog_name) {
  arg_source src;
  src.prog = prog_name ? prog_name : "";
  if (text) {
    while (*text == ' ') text++;
    src.text = text;
    while (!src.text.empty() && (src.text.back() == ' ' || src.text.back() == '\r')) src.text.pop_back();
  } else {
    src.from_stdin = true;
    src.terminal = os_is_terminal(0);
    src.text = "\\";     // as if at the end of a line continued with a backslash
  }
  size_t cap = 100, n = 0;
  char** args = xnew_array<char*>(cap);
  args[n++] = xstrdup("");
  std::string word;
  while (next_word(&src, &word)) {
    if (n + 1 >= cap) {
      cap += 100;
      args = static_cast<char**>(xrealloc(args, cap * sizeof(char*)));
    }
    args[n++] = xstrdup(word.c_str());
  }
  char** result = xnew_array<char*>(n + 1);
  memcpy(result, args, n * sizeof(char*));
  free(args);
  getargs_count = (int)n;
  return result;
}

void getargs_free(char** args) {
  if (!args) return;
  for (char** p = args; *p; p++) free(*p);
  free(args);
}
