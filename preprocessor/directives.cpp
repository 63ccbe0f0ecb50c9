// Control lines: a '#' at the start of a line. The directive names form one
// table; while a false group is skipped only the conditional directives are
// acted on. This file keeps the stack of conditional groups, carries out
// #include with its search (the including file's folder for quoted names,
// then the -I folders in order), and writes the directives that go through
// to the parser: #pragma, #asm and #endasm.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "hash.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "premac.h"
#include "xalloc.h"

// Runs the control lines met in the input. dir_control_line marks the input as being inside a
// directive, control_line reads the name and looks it up in DIRECTIVES, and the handler found
// there reads the rest of its own line from the shared stream. The conditional handlers push,
// switch and pop groups in pp_dir and recompute pp_dir.skipping from the innermost one; while it
// is set, control_line passes over the other directives. #include finishes its own line first and
// then pushes the file as a new stream, so that reading goes on inside it.
pp_directives_state pp_dir;

namespace {
int directive_line = 0;   // line of the control line being handled
}  // namespace

// ---- helpers ----------------------------------------------------------------------------

static void next_nonblank(pp_token* t) {
  do tok_next(t);
  while (t->kind == TK_WS);
}

// The end of a file counts as the end of a line. A handler that has read such a token puts it back
// before tok_skip_line, or the skip would run into the following line.
static bool at_end(const pp_token* t) { return t->kind == TK_NL || t->kind == TK_EOF || t->kind == TK_FEND; }

// The rest of the line must be empty.
static void end_directive() {
  pp_token t;
  next_nonblank(&t);
  if (at_end(&t)) {
    // A newline belongs to this directive and stays consumed; the other ends are put back for the
    // reader that has to act on them.
    if (t.kind != TK_NL) tok_unget_end(&t);
    return;
  }
  msg_report(MSG_UNEXPECTED_TEXT);
  tok_skip_line();
}

// The rest of the line as written, blanks trimmed (#error, #warning).
static char* rest_of_line() {
  pp_buf b;
  int c;
  while ((c = in_gc()) != '\n' && c != CH_EOF && c != CH_FEND)
    if (c != PP_SEP && (b.len || !pp_is_blank(c))) buf_put(&b, c);
  // The end goes back so that the caller's tok_skip_line stops on this line. As the text comes
  // through in_gc, a comment in it has already become one blank.
  in_ungc(c);
  while (b.len && pp_is_blank(b.s[b.len - 1])) b.len--;
  char* s = pp_narrow(b.s ? b.s : u"", b.len);
  free(b.s);
  return s;
}

// ---- conditional groups ----------------------------------------------------------------

static void update_skipping() {
  pp_dir.skipping = pp_dir.n_conds > 0 && !pp_dir.conds[pp_dir.n_conds - 1].active;
}

// A group is pushed for a skipped #if too, so that its #endif closes it and not the group around
// it.
static pp_cond* push_group() {
  if (pp_dir.n_conds == PP_MAX_IF_DEPTH) msg_report(MSG_TOO_MANY_IFS);
  pp_cond* g = &pp_dir.conds[pp_dir.n_conds++];
  *g = pp_cond();
  g->line = directive_line;
  // pp_dir.skipping has not been recomputed yet, so it still describes the groups around this one.
  g->outer_skip = pp_dir.skipping;
  // Inside a skipped group the new one starts as already taken, which keeps its #elif and #else
  // branches off: #else enters with !taken, that is false.
  g->taken = g->outer_skip;
  return g;
}

// taken only ever goes from false to true, so at most one branch of a group is read. With #if 0,
// #elif 1, #else it runs false, true, true, and #else comes out inactive.
static void enter_branch(pp_cond* g, bool value) {
  g->active = value;
  g->taken = g->taken || value;
  update_skipping();
}

static void do_if() {
  pp_cond* g = push_group();
  // The condition is not evaluated here, so a malformed expression in skipped text gives no
  // message.
  if (g->outer_skip) {
    tok_skip_line();
    return update_skipping();
  }
  bool ok, empty;
  uint32_t v = cond_eval_line(&ok, &empty);
  if (empty) msg_report(MSG_IF_NO_ARG);
  enter_branch(g, ok && !empty && v != 0);
  if (ok) end_directive();
}

static void ifdef_common(bool want) {
  pp_cond* g = push_group();
  if (g->outer_skip) {
    tok_skip_line();
    return update_skipping();
  }
  pp_token t;
  next_nonblank(&t);
  if (t.kind != TK_IDENT) {
    msg_report(MSG_IF_NO_ARG);
    if (at_end(&t)) tok_unget_end(&t);
    enter_branch(g, false);
    return tok_skip_line();
  }
  // The lookup result is compared with want, so one routine serves both forms: an undefined name
  // gives false == false, hence true, for #ifndef.
  enter_branch(g, (mac_lookup(t.text, t.len) != nullptr) == want);
  end_directive();
}

static void do_ifdef() { ifdef_common(true); }
static void do_ifndef() { ifdef_common(false); }

// The group an #elif, #else or #endif belongs to; null (after 102) when none.
static pp_cond* current_group(const char* name) {
  if (pp_dir.n_conds > 0) return &pp_dir.conds[pp_dir.n_conds - 1];
  msg_report(MSG_NOT_IN_IF, name);
  tok_skip_line();
  return nullptr;
}

static void do_elif() {
  pp_cond* g = current_group("elif");
  if (!g) return;
  if (g->else_seen) msg_report(MSG_AFTER_ELSE, "elif");
  // Once a branch was taken the expression is not even evaluated. This also covers groups inside
  // skipped text, whose taken flag is set from the start.
  if (g->else_seen || g->taken) {
    enter_branch(g, false);
    return tok_skip_line();
  }
  bool ok, empty;
  uint32_t v = cond_eval_line(&ok, &empty);
  if (empty) msg_report(MSG_IF_NO_ARG);
  enter_branch(g, ok && !empty && v != 0);
  if (ok) end_directive();
}

static void do_else() {
  pp_cond* g = current_group("else");
  if (!g) return;
  if (g->else_seen) {
    msg_report(MSG_AFTER_ELSE, "else");
    enter_branch(g, false);
    return tok_skip_line();
  }
  // Set before the branch is entered, so that a later #elif or second #else in this group is
  // reported and stays inactive.
  g->else_seen = true;
  enter_branch(g, !g->taken);
  if (g->outer_skip) tok_skip_line();
  else end_directive();
}

static void do_endif() {
  pp_cond* g = current_group("endif");
  if (!g) return;
  // Read before the pop, as it decides below whether text after #endif is checked or just skipped.
  bool outer = g->outer_skip;
  pp_dir.n_conds--;
  update_skipping();
  if (outer) tok_skip_line();
  else end_directive();
}

// Groups are reported from the innermost outwards, each with the line of the #if that opened it,
// and the stack is left empty.
void dir_check_open_groups() {
  while (pp_dir.n_conds > 0) msg_report(MSG_UNTERMINATED_IF, pp_dir.conds[--pp_dir.n_conds].line);
  pp_dir.skipping = false;
}

// ---- #include -------------------------------------------------------------------------------

void dir_add_include(const char* dir) {
  if (pp_dir.n_include_dirs == PP_MAX_INCLUDE_DIRS) msg_report(MSG_TOO_MANY_DIRS);
  pp_dir.include_dirs[pp_dir.n_include_dirs++] = dir;
}

// A drive letter with a colon is enough, so "c:x.h" counts as absolute even without a separator.
// An empty name is not absolute.
static bool is_absolute(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  bool letter = (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z');
  return letter && name[1] == ':';
}

static bool is_sep(char c) { return c == '/' || c == '\\'; }

// The name of a file as the system opens it: '\' becomes '/'.
static char* system_path(const char* name) {
  char* p = xstrdup(name);
  for (char* q = p; *q; q++)
    if (*q == '\\') *q = '/';
  return p;
}

static bool read_candidate(const char* path, unsigned char** bytes, size_t* size) {
  // The order matters: with no_includes set the disk is not touched, and a folder that bears the
  // header's name is turned down before a read is tried.
  return !pp_dir.no_includes && !os_is_directory(path) && os_read_file(path, bytes, size);
}

// The names of each folder that held an include file, read once: a header
// found by its spelled name is checked against the names on disk (a folder
// that ignores case finds it in any case).
namespace {
std::unordered_map<std::string, std::unordered_set<std::string>> folder_names;
}

// The listings are not refreshed by themselves: a file created after its folder was listed stays
// unknown to the case check until this is called.
void dir_forget_folders() { folder_names.clear(); }

static void add_name(void* ctx, const char* name) { static_cast<std::unordered_set<std::string>*>(ctx)->insert(name); }

static bool spelled_as_on_disk(const char* path) {
  char* dir = os_dirname(path);
  std::string key = dir ? (*dir ? dir : "/") : "";
  free(dir);
  auto found = folder_names.find(key);
  if (found == folder_names.end()) {
    // The empty set is stored first and filled in place through add_name, so that the folder is
    // listed just once, even if it yields no names.
    found = folder_names.emplace(key, std::unordered_set<std::string>()).first;
    os_dir_names(key.c_str(), add_name, &found->second);
  }
  return found->second.count(os_basename(path)) > 0;
}

// Opens one candidate: as spelled, else with its file name in lower case.
static bool open_candidate(const char* cand, unsigned char** bytes, size_t* size) {
  char* path = system_path(cand);
  bool ok = read_candidate(path, bytes, size);
  // A difference in case only gives a message; the file that was read is still used.
  if (ok && !spelled_as_on_disk(path)) msg_report(MSG_NAME_CASE, cand);
  if (!ok) {
    // os_basename points into path, which is our own copy, so lowering it changes path itself and
    // leaves the folders alone: "Inc\Foo.H" is tried as "Inc/Foo.H", then as "Inc/foo.h".
    char* base = const_cast<char*>(os_basename(path));
    char* spelled = xstrdup(base);
    os_strlwr(base);
    // A name already in lower case would only repeat the attempt that just failed.
    if (strcmp(base, spelled) != 0 && read_candidate(path, bytes, size)) {
      msg_report(MSG_LOWER_CASE_NAME, cand);
      ok = true;
    }
    free(spelled);
  }
  free(path);
  return ok;
}

static char* join(const char* dir, size_t dir_len, const char* name) {
  size_t n = strlen(name);
  if (dir_len + n + 1 >= 0x7FFF) msg_report(MSG_INCLUDE_NAME_LONG);
  bool sep = dir_len == 0 || is_sep(dir[dir_len - 1]);
  // Two extra bytes hold the separator and the final NUL: "inc" and "a.h" need 3 + 3 + 2 = 8. An
  // empty folder adds no separator, which would turn the name into an absolute one.
  char* s = static_cast<char*>(xalloc(dir_len + n + 2));
  memcpy(s, dir, dir_len);
  if (!sep) s[dir_len++] = '/';
  memcpy(s + dir_len, name, n + 1);
  return s;
}

// The including file's folder (quoted names), then every -I folder.
static char* find_include(const char* name, bool quoted, unsigned char** bytes, size_t* size) {
  if (quoted) {
    // The search uses path, not name: #line replaces name only, so a renamed file still finds its
    // neighbours. For "src/a/b.c" dir_len becomes 6, keeping "src/a/" with its separator.
    const char* cur = pp_in.file ? pp_in.file->path : "";
    size_t dir_len = 0;
    for (size_t i = 0; cur[i]; i++)
      if (is_sep(cur[i])) dir_len = i + 1;
    char* cand = is_absolute(name) || dir_len == 0 ? xstrdup(name) : join(cur, dir_len, name);
    if (open_candidate(cand, bytes, size)) return cand;
    free(cand);
  }
  for (int i = 0; i < pp_dir.n_include_dirs; i++) {
    const char* dir = pp_dir.include_dirs[i];
    char* cand = is_absolute(name) ? xstrdup(name) : join(dir, strlen(dir), name);
    // The first folder that has the file wins, so the order of the -I folders decides. The
    // returned name and the bytes read are the caller's to free.
    if (open_candidate(cand, bytes, size)) return cand;
    free(cand);
  }
  msg_report(MSG_CANT_OPEN_FILE, "include", name);
  return nullptr;
}

// <name>: the characters up to '>' on this line.
static bool angle_name(const pp_token* t, pp_buf* name) {
  // The token may be longer than '<' alone; whatever follows its first character already belongs
  // to the name.
  buf_put_n(name, t->text + 1, t->len - 1);
  for (;;) {
    int c = in_rd();
    if (c == '>') return true;
    if (c == '\n' || c == CH_EOF || c == CH_FEND) {
      in_unget(c);
      return false;
    }
    if (c != PP_SEP) buf_put(name, c);
  }
}

// The output file while it is written: no #include reads it.
const char* pp_output_file = nullptr;

static void do_include() {
  pp_token t;
  // Expanded tokens are read, so the name may come from a macro in either form.
  do tok_expanded(&t);
  while (t.kind == TK_WS);
  pp_buf name;
  bool quoted = t.kind == TK_STRING, ok = false;
  if (quoted && t.len >= 2 && t.text[t.len - 1] == '"') {
    buf_put_n(&name, t.text + 1, t.len - 2);
    ok = true;
  } else if (t.kind == TK_PUNCT && t.c == '<') {
    ok = angle_name(&t, &name);
  }
  if (at_end(&t)) tok_unget_end(&t);
  // The rest of the line must be gone before in_push_file puts the new stream on top; otherwise it
  // would be read after the included file ends.
  tok_skip_line();
  if (!ok || !name.len) {
    msg_report(MSG_INCLUDE_SYNTAX);
    return free(name.s);
  }
  char* n = pp_narrow(name.s, name.len);
  free(name.s);
  unsigned char* bytes = nullptr;
  size_t size = 0;
  char* found = find_include(n, quoted, &bytes, &size);
  free(n);
  if (!found) return;
  if (pp_in.include_depth >= PP_MAX_INCLUDE_DEPTH) msg_report(MSG_INCLUDE_TOO_DEEP, pp_in.include_depth);
  if (pp_output_file && os_same_file(found, pp_output_file)) {   // the output would replace a file read: fatal, nothing written
    msg_set_position(found, nullptr, nullptr, nullptr);
    msg_report(MSG_OUTPUT_IS_INPUT);
  }
  bool is_new = inc_table_add(found);
  // A file already in the table is pushed again unless output is suppressed and the list goes to
  // stdout; in that mode one reading of each is enough.
  if (is_new || !(pp_out.suppressed && pp_list.list_stdout)) in_push_file(found, found, bytes, size);
  // in_push_file decoded the bytes into its own storage and duplicated both names, so these can
  // go.
  free(bytes);
  free(found);
}

// ---- the other directives ------------------------------------------------------------------

static void do_define() {
  // mac_define_line puts back the line end it stopped at, which end_directive then reads. False
  // means a bad name or parameter list, already reported.
  if (mac_define_line()) end_directive();
  else tok_skip_line();
}

static void do_undef() {
  pp_token t;
  next_nonblank(&t);
  if (t.kind != TK_IDENT) {
    msg_report(MSG_UNDEF_ARG);
    if (at_end(&t)) tok_unget_end(&t);
    return tok_skip_line();
  }
  // Undefining an unknown name is silent, as the result is ignored. The record of a known one is
  // retired, not freed, since an open expansion may still refer to it.
  mac_undef(t.text, t.len);
  end_directive();
}

// #line number ["name"], also the markers "# number "name"".
static void do_line() {
  pp_token t;
  do tok_expanded(&t);
  while (t.kind == TK_WS);
  if (t.kind != TK_NUMBER) {
    msg_report(MSG_UNEXPECTED_TEXT);
    if (at_end(&t)) tok_unget_end(&t);
    return tok_skip_line();
  }
  int32_t n = 0;
  // The mask keeps 27 bits after each digit, so the next step cannot overflow: at most 134217727 *
  // 10 + 9 = 1342177279, which fits in 32 bits. Larger numbers wrap without a message.
  for (uint32_t i = 0; i < t.len && pp_is_digit(t.text[i]); i++) n = (n * 10 + (t.text[i] - '0')) & 0x7FFFFFF;
  char* name = nullptr;
  do tok_expanded(&t);
  while (t.kind == TK_WS);
  if (t.kind == TK_STRING && t.len >= 2) name = pp_narrow(t.text + 1, t.len - 2);
  else if (at_end(&t)) tok_unget_end(&t);
  else msg_report(MSG_UNEXPECTED_TEXT);
  tok_skip_line();
  if (pp_in.file) {
    // Stored after the line has been skipped, because reading a newline from a file adds one to
    // its line; n is thus the number of the next line.
    pp_in.file->line = n;
    if (name) {
      free(pp_in.file->name);
      // The stream takes over the string, and in_pop frees it.
      pp_in.file->name = name;
    }
  }
  pp_in.need_marker = true;
}

static void do_error() {
  char* text = rest_of_line();
  msg_report(MSG_ERROR_DIRECTIVE, text);
  free(text);
  tok_skip_line();
}

static void do_warning() {
  char* text = rest_of_line();
  msg_report(MSG_WARNING_DIRECTIVE, text);
  free(text);
  tok_skip_line();
}

static void do_assert() {
  bool ok, empty;
  uint32_t v = cond_eval_line(&ok, &empty);
  // An assertion with no expression fails like one that gives 0.
  if (ok && (empty || v == 0)) msg_report(MSG_ASSERT_FAILED);
  if (ok) end_directive();
}

static void do_ident() { end_directive(); }

static void do_asm() {
  if (pp_out.in_asm) {
    msg_report(MSG_NESTED_ASM);
    return tok_skip_line();
  }
  tok_skip_line();
  pp_in.need_marker = true;
  out_begin_line(directive_line);
  out_raw("#asm");
  out_end_line();
  pp_out.in_asm = true;
}

static void do_endasm() {
  if (!pp_out.in_asm) {
    msg_report(MSG_NO_ASM);
    return tok_skip_line();
  }
  pp_buf rest;
  int c;
  // in_rd leaves comments in the text, so what follows #endasm is passed on as written, apart from
  // leading blanks and separators.
  while ((c = in_rd()) != '\n' && c != CH_EOF && c != CH_FEND)
    if (c != PP_SEP && (rest.len || !pp_is_blank(c))) buf_put(&rest, c);
  if (c != '\n') in_unget(c);
  out_begin_line(directive_line);
  pp_out.in_asm = false;
  out_raw("#endasm ");
  for (uint32_t i = 0; i < rest.len; i++) out_char(rest.s[i]);
  out_end_line();
  free(rest.s);
}

static void do_pragma() {
  out_begin_line(directive_line);
  out_raw("#pragma ");
  pp_text_rest();
}

// A handler gets no arguments and must use up its own line, whether it succeeds or reports an
// error.
struct directive {
  const char* name;
  void (*run)();
  bool in_skipped;   // acted on inside skipped groups too
};

// The six conditional directives are marked true. Without that, an #if nested in skipped text
// would go uncounted and its #endif would close the outer group.
static const directive DIRECTIVES[] = {
    {"undef", do_undef, false},   {"pragma", do_pragma, false}, {"line", do_line, false},
    {"include", do_include, false}, {"ifndef", do_ifndef, true}, {"ident", do_ident, false},
    {"ifdef", do_ifdef, true},    {"if", do_if, true},          {"warning", do_warning, false},
    {"error", do_error, false},   {"endif", do_endif, true},    {"endasm", do_endasm, false},
    {"else", do_else, true},      {"elif", do_elif, true},      {"define", do_define, false},
    {"asm", do_asm, false},       {"assert", do_assert, false},
};

static const directive* find_directive(const char* name) {
  for (const auto& d : DIRECTIVES)
    if (strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

// After '#' at the start of a line.
static void control_line() {
  // Both this and the line number are taken before anything is read: reading on can pop the
  // macro's stream or, over a continued line, advance the line.
  bool from_macro = pp_in.top && pp_in.top->kind == SK_MACRO;
  directive_line = in_line();
  int c;
  do c = in_gc();
  while (pp_is_blank(c) || c == PP_SEP);
  // A '#' alone on its line does nothing.
  if (c == '\n') return;
  in_ungc(c);
  if (c == CH_EOF || c == CH_FEND) return;
  if (pp_is_digit(c)) return pp_dir.skipping ? tok_skip_line() : do_line();
  pp_token t;
  tok_next(&t);
  char* name = t.kind == TK_IDENT ? pp_narrow(t.text, t.len) : xstrdup("");
  const directive* d = find_directive(name);
  if (at_end(&t)) tok_unget_end(&t);
  // Unknown names are passed over in skipped text without a message; only in active text are they
  // illegal.
  if (pp_dir.skipping && !(d && d->in_skipped)) {
    tok_skip_line();
  } else if (!d) {
    msg_report(MSG_ILLEGAL_DIRECTIVE, name);
    tok_skip_line();
  } else {
    if (from_macro) msg_report(MSG_DIRECTIVE_IN_MACRO, name);
    d->run();
  }
  free(name);
}

void dir_control_line() {
  // While this is set, a newline ends a macro call's argument list and comments are not copied to
  // the output. The work sits in control_line so that each of its early returns still clears the
  // flag.
  pp_in.in_directive = true;
  control_line();
  pp_in.in_directive = false;
}
