// icode_check: reads a .parsel file and checks it against the record grammar
// of the intermediate code and the operator arities of the code generator's
// reader, reporting the first error with its line. Used by the parser's
// tests on every file they make.
//   icode_check file.parsel   (exit 0 when the file is well formed)
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "icode_check.h"

namespace {

// The operators the reader knows, with the number of operands after each.
struct reader_op { const char* text; int arity; };
// Operators are written before their operands, and the number says how many expressions follow.
// One-operand forms have their own spelling, as "-U" beside "-", so the text alone settles the
// count.
constexpr reader_op reader_ops[] = {
    {"!", 1},   {"!=", 2},  {"#", 1},   {"#T", 1},  {"$", 2},   {"$U", 1},  {"$UE", 1}, {"%", 2},
    {"&", 2},   {"&&", 2},  {"&U", 1},  {"(", 2},   {"(.", 1},  {"(1", 1},  {"(2", 1},  {"(3", 1},
    {"(4", 1},  {")", 1},   {"*", 2},   {"*U", 1},  {"+", 2},   {"++", 2},  {"+U", 1},  {",", 2},
    {"-", 2},   {"--", 2},  {"->", 2},  {"-U", 1},  {".", 2},   {"..", 0},  {"/", 2},   {":", 2},
    {":=", 2},  {":U", 1},  {":UE", 1}, {":s", 1},  {";", 2},   {"<", 2},   {"<<", 2},  {"<=", 2},
    {"=", 2},   {"=%", 2},  {"=&", 2},  {"=*", 2},  {"=+", 2},  {"=-", 2},  {"=/", 2},  {"=<<", 2},
    {"==", 2},  {"=>>", 2}, {"=^", 2},  {"=|", 2},  {">", 2},   {">=", 2},  {">>", 2},  {"?", 2},
    {"@", 1},   {"[\\", 2}, {"^", 2},   {"|", 2},   {"||", 2},  {"~", 1},
};

// The cursor p moves through text the checker does not own. tok holds the latest token and is
// overwritten by each call of next; line counts lines of the checked file, not the source lines
// named in position lines.
struct checker {
  const char* p;
  const char* end;
  int line = 1;
  std::string tok;
  std::string error;
  bool at_end = false;
};

// Only the first message is kept, so a caller may report its own failure after a deeper one
// without hiding the cause. The result is false so that callers can return it directly.
bool fail(checker* c, const std::string& what) {
  if (c->error.empty()) c->error = "line " + std::to_string(c->line) + ": " + what;
  return false;
}

// Skips a position line: '"', a line number, optionally a blank and a file name.
bool position_line(checker* c) {
  const char* q = c->p + 1;
  if (q >= c->end || !isdigit((unsigned char)*q)) return fail(c, "bad position line");
  while (q < c->end && isdigit((unsigned char)*q)) q++;
  if (q < c->end && *q != '\n' && *q != ' ') return fail(c, "bad position line");
  while (q < c->end && *q != '\n') q++;
  // The cursor stops on the newline, not after it, so that next counts the line.
  c->p = q;
  return true;
}

// The next white-space separated token; position lines are skipped.
bool next(checker* c) {
  for (;;) {
    while (c->p < c->end && isspace((unsigned char)*c->p)) {
      if (*c->p == '\n') c->line++;
      c->p++;
    }
    // The end of the text gives false without a message. Inside a record the caller turns that
    // into an error; between records it is the normal end.
    if (c->p >= c->end) { c->at_end = true; c->tok.clear(); return false; }
    // Position lines are recognised wherever a token may start, so one may also stand in the
    // middle of a record.
    if (*c->p == '"') {
      if (!position_line(c)) return false;
      continue;
    }
    const char* s = c->p;
    while (c->p < c->end && !isspace((unsigned char)*c->p)) c->p++;
    if (c->p - s > 510) return fail(c, "token longer than 510 characters");
    c->tok.assign(s, (size_t)(c->p - s));
    return true;
  }
}

// -1 means the token is no operator and may be a leaf; 0 is a real answer, given for "..".
int arity_of(const std::string& t) {
  for (const reader_op& o : reader_ops)
    if (t == o.text) return o.arity;
  return -1;
}

// strchr also finds the terminating NUL of its string, so a zero character has to be ruled out
// first.
bool is_qual_letter(char ch) { return ch && strchr("DVFNISWTLBCXYZ", ch) != nullptr; }

}  // namespace

// A type string: ( "(" | "*" | qualifier letters )* base.
bool icode_type_ok(const std::string& t) {
  if (t.size() < 2 || t[0] != '`') return false;
  size_t i = 1;
  for (;;) {
    if (i >= t.size()) return false;
    char ch = t[i];
    if (ch == '(' || ch == '*') { i++; continue; }
    // A capital followed by a digit starts a tag, not a qualifier. S and F can be either: "`Si" is
    // a qualified int, "`S1" is tag 1.
    if (isupper((unsigned char)ch) && !(i + 1 < t.size() && isdigit((unsigned char)t[i + 1]))) {
      if (!is_qual_letter(ch)) return false;
      i++;
      continue;
    }
    break;
  }
  std::string base = t.substr(i);
  if (base.size() >= 2 && strchr("SEF", base[0]) && isdigit((unsigned char)base[1])) {
    for (size_t k = 1; k < base.size(); k++)
      if (!isdigit((unsigned char)base[k])) return false;
    return true;
  }
  if (base[0] == '_') return base.size() > 1;
  // A lone "u" leaves an empty base here and fails the length test below.
  if (base[0] == 'u') base = base.substr(1);
  return base.size() == 1 && strchr("bcsimloxfdv", base[0]);
}

namespace {

bool expression(checker* c, int depth);

bool leaf_ok(const std::string& t) {
  if (t[0] == '`') return icode_type_ok(t);
  // A cast type differs from a type string only in its first character, so that is swapped before
  // the same check.
  if (t[0] == '\'') return icode_type_ok("`" + t.substr(1));   // the type of a cast
  if (isdigit((unsigned char)t[0]) || (t[0] == '-' && t.size() > 1 && isdigit((unsigned char)t[1]))) {
    size_t i = t[0] == '-' ? 1 : 0;
    while (i < t.size() && isdigit((unsigned char)t[i])) i++;
    // A number may carry qualifier letters after its digits, as the label 1C does.
    for (; i < t.size(); i++)
      if (!is_qual_letter(t[i])) return false;
    return true;
  }
  // A member name starts with a dot; ".." is kept out because it is an operator.
  if (t[0] == '.' && t.size() > 1 && t[1] != '.') return true;
  if (t[0] == '_' || isalpha((unsigned char)t[0])) {
    for (char ch : t)
      if (!isalnum((unsigned char)ch) && ch != '_' && ch != '$' && ch != '@') return false;
    return true;
  }
  return false;
}

// Reads one expression by recursion. In "= _x -> 1 `i" the "=" takes _x and the "->" expression,
// which in turn takes 1 and `i. A "]" met too early is neither operator nor leaf, so a short
// operand list fails. The depth limit bounds the use of the stack.
bool expression(checker* c, int depth) {
  if (depth > 10000) return fail(c, "expression nested too deeply");
  if (!next(c)) return fail(c, "end of file in expression");
  int a = arity_of(c->tok);
  if (a < 0) {
    if (!leaf_ok(c->tok)) return fail(c, "bad op \"" + c->tok + "\"");
    return true;
  }
  if (a == 0) return true;
  // What follows ":s" must be a label starting with a digit, not any expression.
  if (c->tok == ":s") {
    if (!next(c) || !leaf_ok(c->tok) || !isdigit((unsigned char)c->tok[0])) return fail(c, "bad string label");
    return true;
  }
  for (int i = 0; i < a; i++)
    if (!expression(c, depth + 1)) return false;
  return true;
}

bool expect_close(checker* c) {
  if (!next(c) || c->tok != "]") return fail(c, "\"]\" expected, found \"" + c->tok + "\"");
  return true;
}

// The class token of a [v record: letter, parameter number, f, count, v, @address, parameter types.
bool class_ok(const std::string& t, char* letter) {
  if (t.empty() || !strchr("aestprAESTPR", t[0])) return false;
  *letter = (char)tolower((unsigned char)t[0]);
  size_t i = 1;
  // Only p and r have a number directly after the letter; for the other classes digits here are
  // read as the count.
  if (*letter == 'p' || *letter == 'r') while (i < t.size() && isdigit((unsigned char)t[i])) i++;
  if (i < t.size() && t[i] == 'f') i++;
  while (i < t.size() && isdigit((unsigned char)t[i])) i++;
  if (i < t.size() && t[i] == 'v') i++;
  if (i < t.size() && t[i] == '@') {
    i++;
    if (i >= t.size() || !isdigit((unsigned char)t[i])) return false;
    while (i < t.size() && isdigit((unsigned char)t[i])) i++;
  }
  while (i < t.size()) {
    if (t[i] != '`') return false;
    // Parameter types are joined without blanks, so the next backquote ends the current one:
    // "`i`*uc" splits into "`i" and "`*uc".
    size_t j = t.find('`', i + 1);
    if (j == std::string::npos) j = t.size();
    if (!icode_type_ok(t.substr(i, j - i))) return false;
    i = j;
  }
  return true;
}

bool var_record(checker* c) {
  // leaf_ok also accepts type strings, which cannot serve as a name.
  if (!next(c) || !leaf_ok(c->tok) || c->tok[0] == '`') return fail(c, "[v: name expected");
  if (!next(c) || !icode_type_ok(c->tok)) return fail(c, "[v: bad type string \"" + c->tok + "\"");
  if (!expression(c, 0)) return false;
  char letter = 0;
  if (!next(c) || !class_ok(c->tok, &letter)) return fail(c, "[v: bad class \"" + c->tok + "\"");
  if (!next(c)) return fail(c, "[v: end of file");
  if (c->tok == "]") return true;
  // class_ok returns the letter in lower case, so both s and S allow one extra token before the
  // "]".
  if (letter != 's') return fail(c, "[v: extra token for a non-static");
  return expect_close(c);
}

bool struct_record(checker* c) {
  if (!next(c) || c->tok.size() < 2 || c->tok[0] != 'S') return fail(c, "[s: tag expected");
  for (;;) {
    if (!next(c)) return fail(c, "[s: end of file");
    if (c->tok == "]") return true;
    // A width such as ":3" comes before the member's type; once it is consumed, tok must hold that
    // type. Each member ends with an expression, as in ":3 `uc 1".
    if (c->tok[0] == ':') {
      if (c->tok.size() < 2 || !isdigit((unsigned char)c->tok[1])) return fail(c, "[s: bad width");
      if (!next(c)) return fail(c, "[s: end of file");
    }
    if (!icode_type_ok(c->tok)) return fail(c, "[s: bad member type \"" + c->tok + "\"");
    if (!expression(c, 0)) return false;
  }
}

bool enum_record(checker* c) {
  if (!next(c) || c->tok.size() < 2 || c->tok[0] != 'E') return fail(c, "[c: tag expected");
  for (;;) {
    // The token is read ahead and then put back, because expression would accept ".." as a
    // complete value and run past the end of the list. The line number is put back too, or a
    // newline would count twice.
    const char* save = c->p;
    int save_line = c->line;
    if (!next(c)) return fail(c, "[c: end of file");
    if (c->tok == "..") break;
    c->p = save;
    c->line = save_line;
    if (!expression(c, 0)) return false;
  }
  return expect_close(c);
}

bool tokens_to_close(checker* c, const char* what) {
  for (;;) {
    if (!next(c)) return fail(c, std::string(what) + ": end of file");
    if (c->tok == "]") return true;
  }
}

bool init_record(checker* c) {
  if (!next(c) || !leaf_ok(c->tok)) return fail(c, "[i: name expected");
  for (;;) {
    // The same read-ahead is needed here because "]" is not an expression.
    const char* save = c->p;
    int save_line = c->line;
    if (!next(c)) return fail(c, "[i: end of file");
    if (c->tok == "]") return true;
    c->p = save;
    c->line = save_line;
    if (!expression(c, 0)) return false;
  }
}

bool string_record(checker* c) {
  if (!next(c) || !isdigit((unsigned char)c->tok[0]) || !leaf_ok(c->tok)) return fail(c, "[a: label expected");
  for (;;) {
    if (!next(c)) return fail(c, "[a: end of file");
    if (c->tok == "]") return true;
    // Digits only, so a sign is rejected and just the upper limit remains to be tested.
    for (char ch : c->tok)
      if (!isdigit((unsigned char)ch)) return fail(c, "[a: bad byte \"" + c->tok + "\"");
    if (atoi(c->tok.c_str()) > 255) return fail(c, "[a: byte out of range");
  }
}

bool pragma_record(checker* c) {
  if (!next(c) || c->tok == "]") return fail(c, "[p: letter expected");
  static const char* const letters[] = {"a", "b", "c", "e", "f", "g", "i", "k", "o", "l", "mainexit",
                                        "n", "p", "r", "s", "u", "v", "w", "y"};
  bool known = false;
  for (const char* l : letters) known |= c->tok == l;
  if (!known) return fail(c, "bad pragma \"" + c->tok + "\"");
  // The arguments after the letter are not checked, only that a "]" follows.
  return tokens_to_close(c, "[p");
}

// The rest of the line is skipped as raw text, so no "]" is required and a quote in it is not
// taken for a position line.
bool asm_record(checker* c) {
  while (c->p < c->end && *c->p != '\n') c->p++;
  return true;
}

bool record(checker* c, int* depth, bool* in_function) {
  // This refers to the checker's own token and changes once a record function calls next; the
  // message at the end may use it because no token was read on that path.
  const std::string& t = c->tok;
  if (t == "[v") return var_record(c);
  if (t == "[s" || t == "[u") return struct_record(c);
  if (t == "[c") return enum_record(c);
  if (t == "[n") return tokens_to_close(c, "[n");
  if (t == "[e") {
    if (!*in_function) return fail(c, "statement outside a function");
    return expression(c, 0) && expect_close(c);
  }
  if (t == "[f") return expect_close(c);
  if (t == "{") { ++*depth; *in_function = true; return true; }
  if (t == "}") {
    if (--*depth < 0) return fail(c, "unbalanced \"}\"");
    // Inner scopes leave the function open; only the brace that brings the depth back to 0 closes
    // it.
    if (*depth == 0) *in_function = false;
    return true;
  }
  if (t == "[i") return init_record(c);
  if (t == "[a") return string_record(c);
  if (t == "[p") return pragma_record(c);
  if (t == "[;") return asm_record(c);
  return fail(c, "bad intermediate code \"" + t + "\"");
}

}  // namespace

bool icode_check(const char* text, size_t n, std::string* error) {
  checker c;
  c.p = text;
  c.end = text + n;
  const char* nl = static_cast<const char*>(memchr(text, '\n', n));
  // The copy gives sscanf a terminated string that stops at the first line, so digits from later
  // lines cannot complete the version.
  std::string first(text, nl ? (size_t)(nl - text) : n);
  int major = 0, minor = 0;
  // Major 3 with minor 2 or higher passes; the words after the numbers are not compared.
  if (sscanf(first.c_str(), "Version %d.%d", &major, &minor) != 2 || major != 3 || minor < 2) {
    *error = "line 1: bad version line";
    return false;
  }
  c.p = nl ? nl + 1 : c.end;
  c.line = 2;
  int depth = 0;
  bool in_function = false, seen_string = false;
  while (next(&c)) {
    // Once a string record has been seen, only further "[a" records may follow.
    if (seen_string && c.tok != "[a") { fail(&c, "record after the string section"); break; }
    if (c.tok == "[a") seen_string = true;
    if (!record(&c, &depth, &in_function)) break;
  }
  if (c.error.empty() && depth != 0) fail(&c, "unbalanced scopes at end of file");
  *error = c.error;
  return c.error.empty();
}

int icode_reader_arity(const char* text) { return arity_of(text); }

#ifndef ICODE_CHECK_NO_MAIN
// Exit status 1 means a malformed file, 2 a wrong call or a file that cannot be opened. Defining
// ICODE_CHECK_NO_MAIN leaves main out, so the checker can be linked into a program that has its
// own.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: icode_check file.parsel\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 2;
  }
  std::string data;
  char buf[65536];
  size_t k;
  while ((k = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, k);
  fclose(f);
  std::string error;
  if (icode_check(data.data(), data.size(), &error)) return 0;
  fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
  return 1;
}
#endif
