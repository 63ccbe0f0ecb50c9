// Macro definition and expansion. #define turns the replacement text into an
// encoded body: parameters become parameter codes, the macro's own name gets
// the do-not-expand mark, '#' before a parameter becomes the stringize code and
// '##' the paste code. A call copies the body into a new stream: a stringized
// argument and a paste operand go in as written, every other parameter is
// replaced by its argument fully expanded on its own first (as a stream of
// its own whose end no call inside it reads across), and the whole is then
// scanned again. A macro is not expanded while its own expansion is being
// read: its name read there is painted with the do-not-expand mark and stays
// so wherever it goes, into arguments of other calls too. So F(D(x)) with D
// calling F expands both, as D's argument text is expanded before F's body
// is entered, and REC(1) with REC(x) defined as ID(REC(x)) stops at REC(1).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "premac.h"
#include "xalloc.h"

pp_macros_state pp_mac;

struct call;
namespace {
// The macro table: chains by hash, the number of chains doubled whenever
// the macros outnumber them.
constexpr uint32_t FIRST_TABLE_SIZE = 4096;
pp_macro** table = nullptr;
uint32_t table_size = 0;         // chains (a power of two)
uint32_t n_macros = 0;           // macros in the table
pp_macro* retired = nullptr;   // undefined macros, freed with the table
std::vector<pp_char*> old_bodies;   // bodies replaced while an expansion read them, freed with the table
constexpr uint32_t ARG_SPACE = 16 * PP_EXPANSION_SIZE;   // all arguments of one call
call** calls = nullptr;          // the calls being expanded, by nesting depth, and spares
size_t calls_made = 0;           // records in calls
size_t calls_open = 0;
}  // namespace

// ---- 8-bit and 16-bit text ------------------------------------------------------------

pp_char* pp_wide(const char* s, uint32_t* len) {
  uint32_t n = (uint32_t)strlen(s);
  pp_char* w = static_cast<pp_char*>(xalloc((n + 1) * sizeof(pp_char)));
  for (uint32_t i = 0; i < n; i++) w[i] = (unsigned char)s[i];
  if (len) *len = n;
  return w;
}

char* pp_narrow(const pp_char* s, uint32_t len) {
  char* n = static_cast<char*>(xalloc(len + 1));
  uint32_t k = 0;
  for (uint32_t i = 0; i < len && s[i]; i++)
    if (s[i] < PP_STRINGIZE || s[i] > PP_PARAM + PP_MAX_PARAMS) n[k++] = (char)(s[i] & 0xFF);
  return n;
}

// ---- the macro table -------------------------------------------------------------------

static uint32_t significant(uint32_t len) {
  return len > (uint32_t)pp_mac.significant ? (uint32_t)pp_mac.significant : len;
}

// Four characters at a time; the order of the chains is never seen (the
// dump sorts by name).
static uint32_t name_hash(const pp_char* s, uint32_t n) {
  uint64_t h = n;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    memcpy(&w, s + i, sizeof w);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  }
  for (; i < n; i++) h = (h ^ s[i]) * 0x100000001B3ull;
  uint32_t x = (uint32_t)(h ^ (h >> 32));
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  return x ^ (x >> 12);
}

static void table_resize(uint32_t size) {
  pp_macro** old = table;
  uint32_t old_size = table_size;
  table = xnew_array<pp_macro*>(size);
  table_size = size;
  for (uint32_t i = 0; i < old_size; i++) {
    for (pp_macro* m = old[i]; m;) {
      pp_macro* next = m->next;
      m->next = table[m->hash & (size - 1)];
      table[m->hash & (size - 1)] = m;
      m = next;
    }
  }
  free(old);
}

static pp_macro** find_slot(const pp_char* name, uint32_t len) {
  if (!table) table_resize(FIRST_TABLE_SIZE);
  len = significant(len);
  uint32_t h = name_hash(name, len);
  pp_macro** p = &table[h & (table_size - 1)];
  for (; *p; p = &(*p)->next)
    if ((*p)->hash == h && (*p)->name_len == len && memcmp((*p)->name, name, len * sizeof(pp_char)) == 0)
      break;
  return p;
}

// A quick first test: a bit for each (length, first and last character)
// that some macro name had, so that most names that are no macro are
// refused without hashing. Bits are not cleared when a macro goes.
namespace {
uint64_t name_bits[1024];
}

static uint32_t name_bit(const pp_char* name, uint32_t len) {
  return (len * 131u + name[0] * 31u + name[len - 1]) & (1024 * 64 - 1);
}

pp_macro* mac_lookup(const pp_char* name, uint32_t len) {
  len = significant(len);
  if (len) {
    uint32_t b = name_bit(name, len);
    if (!(name_bits[b >> 6] >> (b & 63) & 1)) return nullptr;
  }
  return *find_slot(name, len);
}

static void free_macros(pp_macro* m) {
  while (m) {
    pp_macro* next = m->next;
    free(m->name);
    free(m->body);
    free(m);
    m = next;
  }
}

// A fresh, empty table; the records of a previous run are freed.
void mac_init() {
  for (uint32_t i = 0; i < table_size; i++) free_macros(table[i]);
  free(table);
  table = nullptr;
  table_size = n_macros = 0;
  memset(name_bits, 0, sizeof name_bits);
  free_macros(retired);
  retired = nullptr;
  for (pp_char* b : old_bodies) free(b);
  old_bodies.clear();
  calls_open = 0;
  pp_mac = pp_macros_state();
}

// An undefined macro's record is kept until the table is reset: a stream
// may still name the macro.
bool mac_undef(const pp_char* name, uint32_t len) {
  pp_macro** p = find_slot(name, len);
  if (!*p) return false;
  pp_macro* m = *p;
  *p = m->next;
  n_macros--;
  m->next = retired;
  retired = m;
  return true;
}

static pp_macro* enter(const pp_char* name, uint32_t len) {
  pp_macro** p = find_slot(name, len);
  if (*p) return *p;
  pp_macro* m = xnew<pp_macro>();
  *m = pp_macro();
  m->name_len = significant(len);
  m->name = static_cast<pp_char*>(xalloc((m->name_len + 1) * sizeof(pp_char)));
  memcpy(m->name, name, m->name_len * sizeof(pp_char));
  m->hash = name_hash(name, m->name_len);
  if (m->name_len) {
    uint32_t b = name_bit(m->name, m->name_len);
    name_bits[b >> 6] |= 1ull << (b & 63);
  }
  *p = m;
  if (++n_macros > table_size) table_resize(2 * table_size);
  return m;
}

static bool same_body(const pp_macro* m, int n_params, const pp_buf* body) {
  if (m->n_params != n_params || m->body_len != body->len) return false;
  return body->len == 0 || memcmp(m->body, body->s, body->len * sizeof(pp_char)) == 0;
}

static void store(const pp_char* name, uint32_t len, int n_params, const pp_buf* body) {
  bool existed = mac_lookup(name, len) != nullptr;
  pp_macro* m = enter(name, len);
  if (existed && same_body(m, n_params, body)) return;
  if (existed) {
    char* text = pp_narrow(name, len);
    msg_report(MSG_REDEFINING, text);
    free(text);
  }
  if (m->active > 0) old_bodies.push_back(m->body);   // an expansion still reads it where it lies
  else free(m->body);
  m->body = nullptr;
  m->body_len = body->len;
  if (body->len) {
    m->body = static_cast<pp_char*>(xalloc((body->len + 1) * sizeof(pp_char)));
    memcpy(m->body, body->s, body->len * sizeof(pp_char));
    m->body[body->len] = 0;   // read where it lies (in_push_view)
  }
  m->n_params = n_params;
}

void mac_define_builtin(const char* name, int kind) {
  uint32_t len;
  pp_char* w = pp_wide(name, &len);
  pp_macro* m = enter(w, len);
  m->n_params = kind;
  free(w);
}

// ---- the dump of --dump --------------------------------------------------------------

// One line per macro: the name, "()" with the parameter count for a
// function-like macro or the built-in's kind, " = " and the body with its
// codes spelled out: {0} parameter 0, {#} stringize, {##} paste, {!} no
// expansion, {sep} separator.
static void dump_body(FILE* f, const pp_macro* m) {
  for (uint32_t i = 0; i < m->body_len; i++) {
    int c = m->body[i];
    if (pp_is_param(c)) fprintf(f, "{%d}", c - PP_PARAM);
    else if (c == PP_STRINGIZE) fputs("{#}", f);
    else if (c == PP_PASTE) fputs("{##}", f);
    else if (c == PP_NOEXPAND) fputs("{!}", f);
    else if (c == PP_SEP) fputs("{sep}", f);
    else fputc(c & 0xFF, f);
  }
}

static bool name_before(const pp_macro* a, const pp_macro* b) {
  uint32_t n = std::min(a->name_len, b->name_len);
  for (uint32_t i = 0; i < n; i++)
    if (a->name[i] != b->name[i]) return a->name[i] < b->name[i];
  return a->name_len < b->name_len;
}

void mac_dump(FILE* f) {
  std::vector<const pp_macro*> all;
  for (uint32_t i = 0; i < table_size; i++)
    for (const pp_macro* m = table[i]; m; m = m->next) all.push_back(m);
  std::sort(all.begin(), all.end(), name_before);
  fprintf(f, "macros: %zu\n", all.size());
  for (const pp_macro* m : all) {
    char* name = pp_narrow(m->name, m->name_len);
    fputs(name, f);
    free(name);
    if (m->n_params == MAC_LINE) fputs(" [line]", f);
    else if (m->n_params == MAC_FILE) fputs(" [file]", f);
    else if (m->n_params >= 0) fprintf(f, "(%d)", m->n_params);
    fputs(" = ", f);
    dump_body(f, m);
    fputc('\n', f);
  }
}

// ---- #define ------------------------------------------------------------------------------

struct definition {
  pp_buf name;
  int n_params = MAC_OBJECT;
  pp_buf params[PP_MAX_PARAMS];
  pp_buf body;
};

static void free_definition(definition* d) {
  free(d->name.s);
  for (auto& p : d->params) free(p.s);
  free(d->body.s);
}

static void next_nonblank(pp_token* t) {
  do tok_next(t);
  while (t->kind == TK_WS);
}

static int param_index(const definition* d, const pp_token* t) {
  for (int i = 0; i < d->n_params; i++)
    if (d->params[i].len == t->len && memcmp(d->params[i].s, t->text, t->len * sizeof(pp_char)) == 0) return i;
  return -1;
}

static bool is_punct(const pp_token* t, const char* p) {
  if (t->kind != TK_PUNCT || t->len != strlen(p)) return false;
  for (uint32_t i = 0; i < t->len; i++)
    if (t->text[i] != (unsigned char)p[i]) return false;
  return true;
}

// '(' identifier-list? ')' after the name.
static bool read_params(definition* d) {
  pp_token t;
  d->n_params = 0;
  next_nonblank(&t);
  if (is_punct(&t, ")")) return true;
  for (;;) {
    if (t.kind != TK_IDENT) break;
    if (d->n_params == PP_MAX_PARAMS) msg_report(MSG_TOO_MANY_PARAMS);
    buf_put_n(&d->params[d->n_params++], t.text, t.len);
    next_nonblank(&t);
    if (is_punct(&t, ")")) return true;
    if (!is_punct(&t, ",")) break;
    next_nonblank(&t);
  }
  tok_unget_end(&t);
  return false;
}

// One token of the body (a parameter becomes its code).
static void put_body_token(definition* d, const pp_token* t) {
  int p = t->kind == TK_IDENT ? param_index(d, t) : -1;
  if (p >= 0) {
    buf_put(&d->body, PP_PARAM + p);
    return;
  }
  if (t->kind == TK_IDENT && t->len == d->name.len &&
      memcmp(t->text, d->name.s, t->len * sizeof(pp_char)) == 0)
    buf_put(&d->body, PP_NOEXPAND);
  buf_put_n(&d->body, t->text, t->len);
}

// "##": blanks around it dropped; what follows should be joinable.
static void put_paste(definition* d, pp_token* t) {
  if (d->body.len && d->body.s[d->body.len - 1] == ' ') d->body.len--;
  buf_put(&d->body, PP_PASTE);
  next_nonblank(t);
  if (t->kind != TK_IDENT && t->kind != TK_NUMBER) {
    int c = t->kind >= TK_IDENT ? t->c : t->kind == TK_NL ? '\n' : 0;
    if (c > ' ' && c < 0x7F) msg_report(MSG_STRANGE_AFTER_PASTE, c);
    else msg_report(MSG_STRANGE_CODE_AFTER_PASTE, c);
  }
}

// The body up to the end of the line; false after an error.
static bool read_body(definition* d) {
  pp_token t;
  bool blank = false;
  for (next_nonblank(&t);; tok_next(&t)) {
    if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) break;
    if (t.kind == TK_WS) {
      blank = d->body.len > 0;
      continue;
    }
    if (blank) buf_put(&d->body, ' ');
    blank = false;
    if (is_punct(&t, "##")) {
      put_paste(d, &t);
      if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) break;
    } else if (is_punct(&t, "#") && d->n_params >= 0) {
      next_nonblank(&t);
      int p = t.kind == TK_IDENT ? param_index(d, &t) : -1;
      if (p >= 0) {
        buf_put(&d->body, PP_STRINGIZE);
      } else {
        msg_report(MSG_PARAM_AFTER_HASH);
        buf_put(&d->body, '#');
      }
      if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) break;
    }
    char quote = t.len > 1 && t.text[0] == 'L' ? t.text[1] : t.c;   // L'x' and L"x" open with L
    if ((t.kind == TK_STRING || t.kind == TK_CHAR) && (t.len < 2 || t.text[t.len - 1] != quote)) {
      msg_report(MSG_BODY_STRING);
      return false;
    }
    put_body_token(d, &t);
    if (d->body.len > PP_WORK_SIZE) msg_report(MSG_WORK_AREA);
  }
  tok_unget_end(&t);
  return true;
}

bool mac_define_line() {
  definition d;
  pp_token t;
  next_nonblank(&t);
  bool ok = t.kind == TK_IDENT;
  if (ok) {
    buf_put_n(&d.name, t.text, t.len);
    int c = in_gc();
    if (c == '(') ok = read_params(&d);
    else in_ungc(c);
  } else {
    tok_unget_end(&t);
  }
  if (!ok) msg_report(MSG_DEFINE_SYNTAX);
  if (ok && read_body(&d)) store(d.name.s, d.name.len, d.n_params, &d.body);
  free_definition(&d);
  return ok;
}

// -D text: "name" or "name=value" (value "1" when no '=').
void mac_define_text(const char* text) {
  char* line = xstrdup(text);
  char* eq = strchr(line, '=');
  if (eq) *eq = ' ';
  else line = xstrcat_free(line, " 1");
  uint32_t len;
  pp_char* w = pp_wide(line, &len);
  in_push_text(SK_TEXT, w, len, nullptr);
  bool saved = pp_in.in_directive;
  pp_in.in_directive = true;
  mac_define_line();
  pp_in.in_directive = saved;
  while (pp_in.top && pp_in.top->kind == SK_TEXT) in_pop();
  free(w);
  free(line);
}

// ---- expansion ----------------------------------------------------------------------------

static void push_builtin(pp_macro* m) {
  char* s;
  if (m->n_params == MAC_LINE) {
    s = xsprintf("%d", in_line());
  } else {
    const char* name = in_file_name();
    s = static_cast<char*>(xalloc(2 * strlen(name) + 3));
    char* o = s;
    *o++ = '"';
    for (const char* p = name; *p; p++) {
      if (*p == '\\') *o++ = '\\';
      *o++ = *p;
    }
    *o++ = '"';
  }
  uint32_t len;
  pp_char* w = pp_wide(s, &len);
  in_push_text(SK_MACRO, w, len, m);
  free(w);
  free(s);
}

// Skips white space (and newlines outside directives) looking for '('; when
// none comes, what was skipped is given back in short: a newline, a blank.
static bool find_open_paren() {
  bool nl = false, blank = false;
  int c;
  for (;;) {
    c = in_gc();
    if (pp_is_blank(c)) blank = true;
    else if (c == '\n' && !pp_in.in_directive) nl = pp_in.need_marker = true;
    else if (c != PP_SEP) break;
  }
  if (c == '(') return true;
  in_ungc(c);
  if (nl || blank) {
    const pp_char back[] = {'\n', ' '};
    in_push_text(SK_TEXT, nl ? back : back + 1, nl && blank ? 2 : 1, nullptr);
  }
  return false;
}

// One call being expanded. The records are kept on a stack by nesting and
// reused, with their buffers, by later calls at the same depth.
struct call {
  pp_buf args[PP_MAX_PARAMS];        // as written (names painted where they were blocked)
  pp_buf expanded[PP_MAX_PARAMS];    // fully expanded, made when first needed
  bool done[PP_MAX_PARAMS] = {};
  bool names_macro[PP_MAX_PARAMS] = {};   // the argument holds a name that may expand
  int n_args = 0;
  int touched = PP_MAX_PARAMS;       // argument slots the last use of the record may have changed
  uint32_t size = 0;
  pp_buf out;                        // the body with the arguments in place
};

static call* open_call() {
  if (calls_open == calls_made) {
    if ((calls_made & (calls_made - 1)) == 0)   // 0, 1, 2, 4, ...: room for twice as many
      calls = static_cast<call**>(xrealloc(calls, (calls_made ? 2 * calls_made : 1) * sizeof(call*)));
    calls[calls_made++] = new call();
  }
  call* k = calls[calls_open++];
  for (int i = 0; i < k->touched; i++) {
    k->args[i].len = k->expanded[i].len = 0;
    if (k->args[i].s) k->args[i].s[0] = 0;
    k->done[i] = k->names_macro[i] = false;
  }
  k->touched = PP_MAX_PARAMS;   // until the call is closed
  k->n_args = 0;
  k->size = 0;
  k->out.len = 0;
  return k;
}

static void close_call(const pp_macro* m) {
  call* k = calls[--calls_open];
  k->touched = std::min(PP_MAX_PARAMS, std::max(k->n_args, m->n_params) + 1);
}

// A name read while its macro is being expanded is painted: it never
// expands, wherever it is carried. True for a name that may still expand.
static bool paint_if_blocked(pp_token* t) {
  if (t->kind != TK_IDENT || t->no_expand) return false;
  const pp_macro* m = mac_lookup(t->text, t->len);
  if (m && m->active > 0) t->no_expand = true;
  return m && !t->no_expand;
}

// One token into an argument text: a blank where white space stood or where
// the token would join the one before it across an expansion's end; a
// painted name keeps its mark.
static void put_arg_token(pp_buf* arg, const pp_token* a, bool blank, int last_kind) {
  if (arg->len && (blank || (a->sep_before && tok_would_join(last_kind, arg->s[arg->len - 1], a->c))))
    buf_put(arg, ' ');
  if (a->no_expand) buf_put(arg, PP_NOEXPAND);
  buf_put_n(arg, a->text, a->len);
}

// The arguments up to the matching ')', as written. False at the end of the
// input (or of the argument being expanded that holds the call).
static bool read_arguments(pp_macro* m, call* k) {
  int depth = 0, line = in_line();
  bool blank = false;
  int last_kind = TK_WS;
  pp_token a;
  for (;;) {
    tok_next(&a);
    if (a.kind == TK_EOF || a.kind == TK_FEND || a.kind == TK_AEND || (a.kind == TK_NL && pp_in.in_directive)) {
      if (!pp_in.unwinding) msg_report(MSG_EOF_IN_ARGS, line);
      tok_unget_end(&a);
      return false;
    }
    if (a.kind == TK_NL || a.kind == TK_WS) {
      if (a.kind == TK_NL) pp_in.need_marker = true;
      blank = true;
      continue;
    }
    if (paint_if_blocked(&a)) k->names_macro[k->n_args] = true;
    pp_buf* arg = &k->args[k->n_args];
    if (a.kind == TK_PUNCT && a.len == 1) {
      if (a.c == '(') depth++;
      if (a.c == ')' && depth-- == 0) break;
      if (a.c == ',' && depth == 0) {
        if (++k->n_args == PP_MAX_PARAMS) msg_report(MSG_TOO_MANY_ARGS);
        blank = false;
        last_kind = TK_WS;
        continue;
      }
    }
    put_arg_token(arg, &a, blank, last_kind);
    blank = false;
    last_kind = a.kind;
    k->size += a.len + 1;
    if (k->size > ARG_SPACE) msg_report(MSG_EXPANSION_SPACE, pp_narrow(m->name, m->name_len));
  }
  k->n_args++;
  if (k->n_args == 1 && m->n_params == 0 && k->args[0].len == 0) k->n_args = 0;
  return true;
}

// An argument expanded on its own: its text is read as a stream up to its
// end, every call inside it carried out; names that stayed are written with
// their paint, and an expansion's end before a token as a separator. False
// when the expansions were given up (too deep).
static bool expand_argument(const pp_buf* arg, pp_buf* out) {
  in_push_view(SK_ARG, arg->s, arg->len, nullptr);
  pp_token t;
  for (;;) {
    tok_expanded(&t);
    if (t.kind == TK_AEND) break;
    if (t.sep_before) buf_put(out, PP_SEP);
    if (t.kind == TK_WS || t.kind == TK_NL) {
      buf_put(out, ' ');
      continue;
    }
    if (t.no_expand) buf_put(out, PP_NOEXPAND);
    buf_put_n(out, t.text, t.len);
  }
  in_pop();
  if (!pp_in.unwinding) return true;
  in_drop_to_file();
  return false;
}

// "#x": the argument in double quotes; inside its string and character
// literals each backslash and double quote gets a backslash. A backslash
// outside them stays single, so that str(: @\n) gives ": @\n" as in C.
static void stringize(pp_buf* out, const pp_buf* arg) {
  buf_put(out, '"');
  int quote = 0;
  for (uint32_t i = 0; i < arg->len; i++) {
    int c = arg->s[i];
    if (c == PP_NOEXPAND) continue;
    if (quote && (c == '\\' || c == '"')) buf_put(out, '\\');
    else if (!quote && c == '"') buf_put(out, '\\');
    buf_put(out, c);
    if (quote && c == '\\' && i + 1 < arg->len) {
      c = arg->s[++i];
      if (c == '\\' || c == '"') buf_put(out, '\\');
      buf_put(out, c);
    } else if (c == quote) {
      quote = 0;
    } else if (!quote && (c == '"' || c == '\'')) {
      quote = c;
    }
  }
  buf_put(out, '"');
}

// A parameter outside # and ##: its argument expanded, between separators
// so that it joins neither side.
static bool put_expanded(call* k, int i, pp_buf* out) {
  if (!k->names_macro[i]) {   // nothing in it can expand: read again, it would come out as it is
    buf_put(out, PP_SEP);
    buf_put_n(out, k->args[i].s, k->args[i].len);
    buf_put(out, PP_SEP);
    return true;
  }
  if (!k->done[i]) {
    if (!expand_argument(&k->args[i], &k->expanded[i])) return false;
    k->done[i] = true;
  }
  buf_put(out, PP_SEP);
  buf_put_n(out, k->expanded[i].s, k->expanded[i].len);
  buf_put(out, PP_SEP);
  return true;
}

// The body with the arguments filled in: stringized, as written beside ##,
// expanded elsewhere. The size limit is the body's own: expanded arguments
// do not count. False when the expansion is being given up.
static bool substitute(const pp_macro* m, call* k, pp_buf* out) {
  const pp_char* b = m->body;
  uint32_t inserted = 0;
  for (uint32_t i = 0; i < m->body_len; i++) {
    int c = b[i];
    if (c == PP_STRINGIZE && i + 1 < m->body_len && pp_is_param(b[i + 1])) {
      stringize(out, &k->args[b[++i] - PP_PARAM]);
    } else if (pp_is_param(c) && i > 0 && b[i - 1] == PP_PASTE) {
      const pp_buf* a = &k->args[c - PP_PARAM];
      buf_put(out, a->len ? PP_NOEXPAND : PP_SEP);
      buf_put_n(out, a->s, a->len);
    } else if (pp_is_param(c) && i + 1 < m->body_len && b[i + 1] == PP_PASTE) {
      buf_put_n(out, k->args[c - PP_PARAM].s, k->args[c - PP_PARAM].len);
    } else if (pp_is_param(c)) {
      uint32_t before = out->len;
      if (!put_expanded(k, c - PP_PARAM, out)) return false;
      inserted += out->len - before - 2;
    } else {   // a run of the body's own text
      uint32_t j = i + 1;
      while (j < m->body_len && !pp_is_param(b[j]) && b[j] != PP_STRINGIZE) j++;
      buf_put_n(out, b + i, j - i);
      i = j - 1;
    }
    if (out->len - inserted > PP_EXPANSION_SIZE) msg_report(MSG_EXPANSION_SPACE, pp_narrow(m->name, m->name_len));
  }
  return true;
}

// A function-like macro: its arguments, then its expansion.
static bool expand_call(pp_macro* m) {
  if (!find_open_paren()) return false;
  call* k = open_call();
  if (!read_arguments(m, k)) {
    close_call(m);
    return true;
  }
  if (k->n_args != m->n_params) {
    char* name = pp_narrow(m->name, m->name_len);
    msg_report(MSG_WRONG_ARG_COUNT, name, k->n_args, m->n_params);
    free(name);
  }
  for (int i = 0; i < m->n_params; i++) buf_put(&k->args[i], 0), k->args[i].len--;
  if (substitute(m, k, &k->out)) in_push_buf(SK_MACRO, &k->out, m);
  close_call(m);
  return true;
}

bool mac_try_expand(pp_token* t) {
  pp_macro* m = mac_lookup(t->text, t->len);
  if (!m) return false;
  if (m->active > 0) {   // being expanded: painted for good
    t->no_expand = true;
    return false;
  }
  if (t->from == SK_FILE) pp_mac.outermost = m;
  if (pp_in.macro_depth + 1 >= PP_MAX_DEPTH) {   // nesting, not the number of calls
    pp_macro* first = pp_mac.outermost ? pp_mac.outermost : m;
    char* name = pp_narrow(m->name, m->name_len);
    char* outer = pp_narrow(first->name, first->name_len);
    msg_report(MSG_RECURSIVE_MACRO, name, outer);
    free(name);
    free(outer);
    in_drop_to_file();
    return true;
  }
  switch (m->n_params) {
    case MAC_LINE:
    case MAC_FILE: push_builtin(m); return true;
    case MAC_OBJECT: in_push_view(SK_MACRO, m->body, m->body_len, m); return true;
    default: tok_keep_text(t); return expand_call(m);
  }
}
