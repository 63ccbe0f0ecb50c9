// The #pragma handler (also reached through _Pragma and -G). A pragma line is
// split into words; the first names the pragma. Most pragmas become [p
// records for the code generator, written into the code spool at their place
// in the source or, for those about a whole function or psect, straight to
// the output; a few set parser state (register arguments, two-byte strings,
// the qualifiers of string literals, the absolute address of declarations).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

int32_t g_abs_address = 0;
// A separate flag, because 0 is a valid absolute address. end_abs_address clears only this flag
// and leaves the old number in g_abs_address.
bool g_has_abs_address = false;
bool g_regarg = true;
bool g_jis = false;

namespace {

// ---- words of a pragma line ----------------------------------------------------

struct pragma_words {
  const char* text = nullptr;     // the line
  char** words = nullptr;         // its words
  int* starts = nullptr;          // offset of each word in text
  int n = 0;
  int next = 0;                   // the next word to take
};

// Brackets, commas and colons count as blanks, so "pack(2)" and "pack 2" give the same two words.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '(' || c == ')' || c == ':';
}

void split(pragma_words* w, const char* text) {
  w->text = text;
  int cap = 8;
  w->words = static_cast<char**>(xalloc(sizeof(char*) * cap));
  w->starts = static_cast<int*>(xalloc(sizeof(int) * cap));
  for (const char* p = text; *p;) {
    while (*p && is_separator(*p)) p++;
    // Separators at the end of the line must not produce an empty word.
    if (!*p) break;
    const char* s = p;
    while (*p && !is_separator(*p)) p++;
    // Both arrays share one index and one capacity, so they have to grow together.
    if (w->n == cap) {
      cap *= 2;
      w->words = static_cast<char**>(xrealloc(w->words, sizeof(char*) * cap));
      w->starts = static_cast<int*>(xrealloc(w->starts, sizeof(int) * cap));
    }
    // The offset leads back to the raw line, where the separators are still present; rest depends
    // on it.
    w->starts[w->n] = (int)(s - text);
    w->words[w->n++] = xstrndup(s, (size_t)(p - s));
  }
}

void release(pragma_words* w) {
  for (int i = 0; i < w->n; i++) free(w->words[i]);
  free(w->words);
  free(w->starts);
}

// At the end of the line the result is null and the cursor stays put. The returned word belongs to
// w and is valid only until release.
const char* take(pragma_words* w) { return w->next < w->n ? w->words[w->next++] : nullptr; }
const char* peek(pragma_words* w) { return w->next < w->n ? w->words[w->next] : nullptr; }
// Only the first character is tested: "12ab" counts as a number, "-1" does not, and null is
// accepted as not a number.
bool is_number(const char* s) { return s && isdigit((unsigned char)s[0]); }

// The rest of the line after the word last taken (without leading blanks).
const char* rest(const pragma_words* w) {
  // Never null, so callers can test for an empty rest by its first character.
  if (w->next >= w->n) return "";
  return w->text + w->starts[w->next];
}

// ---- pragma-function table (group 1) ------------------------------------------------

struct pragma_fn {
  // Owned by the entry and also used as the table's key, so it must live as long as the entry is
  // in the table.
  char* name;
  bool fastcall16, ioport, interrupt_handler;
  int32_t value;
};
hash_table* fn_table = nullptr;

// Doubles the sum and adds each byte as a signed value, wrapping at 32 bits. The closing zero is
// included, which doubles once more: "ab" gives 97, then 292, then 584.
uint32_t fn_hash(const void* key) {
  uint32_t h = 0;
  const signed char* p = static_cast<const signed char*>(key);
  for (;; p++) {
    h = 2 * h + (uint32_t)(int32_t)*p;
    if (!*p) break;
  }
  return h;
}

pragma_fn* fn_entry(const char* name) {
  if (!fn_table) fn_table = hash_new(100, fn_hash, hash_strcmp_key);
  pragma_fn* e = static_cast<pragma_fn*>(hash_lookup(fn_table, name));
  if (e) return e;
  e = xnew<pragma_fn>();
  e->name = xstrdup(name);
  hash_insert(fn_table, e->name, e);
  return e;
}

// Only adds qualifier bits. The two function qualifiers are skipped for other symbols, while
// ioport applies to a symbol of whatever type.
void apply_entry(symbol* s, const pragma_fn* e) {
  bool fn = type_is_function(&s->type);
  if (e->fastcall16 && fn) s->type.quals |= g_qual_bit[RQ_FASTCALL16];
  if (e->interrupt_handler && fn) {
    s->type.quals |= g_qual_bit[RQ_INTERRUPT];
    s->value = e->value;
    // An interrupt value of 0 does not mark the symbol as having an address; for ioport below, 0
    // is an address like any other.
    if (e->value) s->flags |= SF_ADDRESS;
  }
  if (e->ioport) {
    s->type.quals |= g_qual_bit[RQ_IOPORT];
    s->value = e->value;
    s->flags |= SF_ADDRESS;
  }
}

void apply_now(const char* name) {
  symbol* s = sym_lookup(name, L_ORDINARY);
  pragma_fn* e = static_cast<pragma_fn*>(fn_table ? hash_lookup(fn_table, name) : nullptr);
  if (s && s->kind != S_NONE && e) apply_entry(s, e);
}

// A small constant expression in C notation: numbers, + - * / % << >> & | ^ ~ and parentheses.
struct const_text { const char* p; bool ok; };
// Declared ahead because a parenthesis in text_primary starts a whole expression again.
int32_t text_expr(const_text* c, int prec);

int32_t text_primary(const_text* c) {
  while (*c->p == ' ' || *c->p == '\t' || *c->p == ':') c->p++;
  if (*c->p == '(') {
    c->p++;
    int32_t v = text_expr(c, 0);
    while (*c->p == ' ' || *c->p == '\t') c->p++;
    if (*c->p == ')') c->p++; else c->ok = false;
    return v;
  }
  // Negating as unsigned avoids signed overflow for the smallest integer. The sign applies to the
  // next primary only, so -2+3 is 1.
  if (*c->p == '-') { c->p++; return (int32_t)(0u - (uint32_t)text_primary(c)); }
  if (*c->p == '~') { c->p++; return ~text_primary(c); }
  if (*c->p == '+') { c->p++; return text_primary(c); }
  if (!isdigit((unsigned char)*c->p)) { c->ok = false; return 0; }
  char* end = nullptr;
  // Base 0 follows C notation: 0x10 is 16 and 010 is 8. The digit test above ensures that at least
  // one character is consumed.
  int32_t v = (int32_t)strtoul(c->p, &end, 0);
  c->p = end;
  while (*c->p == 'u' || *c->p == 'U' || *c->p == 'l' || *c->p == 'L') c->p++;
  return v;
}

// Returns the precedence, higher binding tighter, and sets length; 0 means no operator starts
// here, and length is then untouched.
int text_binary(const char* p, int* length) {
  static const struct { const char* text; int prec; } ops[] = {
      {"<<", 5}, {">>", 5}, {"*", 7}, {"/", 7}, {"%", 7}, {"+", 6}, {"-", 6}, {"&", 4}, {"^", 3}, {"|", 2}};
  for (const auto& o : ops)
    if (strncmp(p, o.text, strlen(o.text)) == 0) { *length = (int)strlen(o.text); return o.prec; }
  return 0;
}

// Precedence climbing: prec is the level of the operator to the left, and only tighter operators
// are taken here. In 1+2*3 the call for the right side of + takes 2*3, giving 7.
int32_t text_expr(const_text* c, int prec) {
  int32_t v = text_primary(c);
  for (;;) {
    while (*c->p == ' ' || *c->p == '\t') c->p++;
    int n = 0, p = text_binary(c->p, &n);
    // Stopping at equal precedence makes operators group to the left: 10-4-3 is (10-4)-3 = 3. A
    // failed primary also ends the loop.
    if (!p || p <= prec || !c->ok) return v;
    // One character is enough to tell the operators apart, since no two in the table begin alike.
    char op = *c->p;
    c->p += n;
    int32_t r = text_expr(c, p);
    uint32_t a = (uint32_t)v, b = (uint32_t)r;
    switch (op) {
      // The count is masked to 0..31, because a larger shift is undefined in C++; 1<<33 therefore
      // gives 2.
      case '<': v = (int32_t)(a << (b & 31)); break;
      case '>': v = v >> (b & 31); break;
      case '*': v = (int32_t)(a * b); break;
      // A zero divisor yields 0 and marks the expression as failed. The smallest integer divided
      // by -1 is left as it is, since the quotient does not fit.
      case '/': v = r ? (int32_t)(v == INT32_MIN && r == -1 ? v : v / r) : 0; if (!r) c->ok = false; break;
      case '%': v = r && r != -1 ? v % r : 0; if (!r) c->ok = false; break;
      case '+': v = (int32_t)(a + b); break;
      case '-': v = (int32_t)(a - b); break;
      case '&': v = (int32_t)(a & b); break;
      case '^': v = (int32_t)(a ^ b); break;
      case '|': v = (int32_t)(a | b); break;
    }
  }
}

void abs_address(const char* text) {
  const_text c{text, true};
  int32_t v = text_expr(&c, 0);
  while (*c.p == ' ' || *c.p == '\t' || *c.p == '\r' || *c.p == '\n') c.p++;
  // A failed expression returns before the globals are touched, so an earlier absolute address
  // stays in force.
  if (!c.ok) {
    msg_report(MSG_SIMPLE_INT_EXPR);
    return;
  }
  // Text after a complete expression is reported, but the value is still used.
  if (*c.p) msg_report(MSG_PRAGMA_EXTRA_TEXT, c.p);
  g_abs_address = v;
  g_has_abs_address = true;
}

// Group 1: only when the qualifier __fastcall16 is defined; each ends the line.
bool group1(pragma_words* w) {
  const char* name = w->words[0];
  const char* arg = w->n > 1 ? w->words[1] : nullptr;
  if (strcasecmp(name, "abs_address") == 0) {
    abs_address(w->n > 1 ? w->text + w->starts[1] : "");
    return true;
  }
  if (strcasecmp(name, "end_abs_address") == 0) { g_has_abs_address = false; return true; }
  bool fc = strcasecmp(name, "fastcall16") == 0, io = strcasecmp(name, "ioport") == 0;
  bool ih = strcasecmp(name, "interrupt_handler") == 0;
  if (!fc && !io && !ih) return false;
  if (!arg) return true;
  pragma_fn* e = fn_entry(arg);
  e->fastcall16 |= fc;
  e->ioport |= io;
  e->interrupt_handler |= ih;
  if ((io || ih) && w->n > 2) e->value = (int32_t)strtoul(w->words[2], nullptr, 0);
  if (!io) apply_now(arg);
  return true;
}

// ---- group 2 ------------------------------------------------------------------------

void number_record(pragma_words* w, char letter, int missing) {
  const char* n = peek(w);
  if (!is_number(n)) { msg_report(missing); return; }
  take(w);
  ic_pragma(false, "%c %d", letter, atoi(n));
}

void interrupt_level(pragma_words* w) {
  if (!is_number(peek(w))) { msg_report(MSG_INTERRUPT_LEVEL_ARG); return; }
  // Writes one record per number, so "interrupt_level 1 2" gives "l 1" and "l 2", and stops at the
  // first other word.
  while (is_number(peek(w))) {
    int n = atoi(take(w));
    if (n > 7) msg_report(MSG_INTERRUPT_LEVEL_RANGE);
    ic_pragma(false, "l %d", n);
  }
}

void strings(pragma_words* w) {
  const char* q = take(w);
  // Without a word the set is cleared; with one, the qualifier is added to those already there.
  if (!q) { g_string_quals = 0; return; }
  uint32_t bit = qual_lookup(q);
  if (!bit) msg_report(MSG_STRINGS_QUAL);
  g_string_quals |= bit;
}

// The declared function a pragma names; reports 254 when there is none.
symbol* named_function(const char* name) {
  symbol* s = sym_lookup(name, L_ORDINARY);
  if (s && s->kind != S_NONE && type_is_function(&s->type)) return s;
  msg_report(MSG_UNDEFINED, "function", name);
  return nullptr;
}

// regsused, callname, callsizes: a record about a function, written direct.
void function_record(pragma_words* w, char letter) {
  const char* fn = take(w);
  if (!fn) { msg_report(MSG_SWITCH_ARG); return; }
  symbol* s = named_function(fn);
  char text[256];
  int n = snprintf(text, sizeof text, "%c _%s", letter, fn);
  // The first argument always follows a blank. "regsused f a b" becomes "u _f a,b", while callname
  // would give "c _f a b".
  char sep = letter == 'u' ? ',' : ' ';
  for (int first = 1; peek(w); first = 0) {
    const char* a = take(w);
    int need = (int)strlen(a) + 1;
    // need counts the separator. If the function name alone overfilled the buffer, n is already
    // past its size, so every word is dropped and nothing is written beyond the end.
    if (n + need >= (int)sizeof text) continue;   // words that do not fit are dropped
    n += snprintf(text + n, sizeof text - (size_t)n, "%c%s", first ? ' ' : sep, a);
  }
  if (!s) return;
  // The symbol must go out before the record that names it, unless it is already marked as
  // written.
  if (!(s->flags & SF_WRITTEN)) ic_var(s, true);
  ic_pragma(true, "%s", text);
}

void varregs(pragma_words* w) {
  const char* r = rest(w);
  // The raw text is walked instead of the words, so the whole line is marked as used here.
  w->next = w->n;
  char* text = xstrdup("v ");
  bool any = false;
  for (const char* p = r; *p;) {
    while (*p == ' ') p++;
    if (!*p) break;
    const char* s = p;
    while (*p && *p != ' ') p++;
    char* word = xstrndup(s, (size_t)(p - s));
    text = xstrcat_free(text, any ? "," : "");
    text = xstrcat_free(text, word);
    free(word);
    any = true;
  }
  // With no registers the record is "v ,", so it still carries an argument.
  if (!any) text = xstrcat_free(text, ",");
  ic_pragma(false, "%s", text);
  free(text);
}

void word_record(pragma_words* w, bool direct, const char* prefix, int missing) {
  const char* a = take(w);
  if (!a) { msg_report(missing); return; }
  ic_pragma(direct, "%s%s", prefix, a);
}

// stack_size <size> or stack_size <name>(<size>): one word for the code
// generator, "<size>" or "<name>(<size>)" (the size is hexadecimal).
void stack_size(pragma_words* w) {
  const char* a = take(w);
  if (!a) { msg_report(MSG_STACK_SIZE_ARG); return; }
  // A leading digit selects the form without a name. The size is passed on as text, not converted.
  if (is_number(a)) { ic_pragma(true, "b %s", a); return; }
  const char* size = take(w);
  if (!is_number(size)) { msg_report(MSG_STACK_SIZE_ARG); return; }
  // split removed the parentheses, so they are put back: main and 100 become "b main(100)".
  ic_pragma(true, "b %s(%s)", a, size);
}

void inline_pragma(pragma_words* w) {
  const char* fn = take(w);
  if (!fn) { msg_report(MSG_INLINE_ARG); return; }
  symbol* s = sym_find_or_enter(fn, L_ORDINARY, false);
  s->flags |= SF_INLINE;
}

void printf_check(pragma_words* w) {
  const char* fn = take(w);
  if (!fn) { msg_report(MSG_PRINTF_CHECK_ARG); return; }
  symbol* s = sym_find_or_enter(fn, L_ORDINARY, false);
  s->flags |= SF_PRINTF;
  const char* q = take(w);
  if (!q) return;
  uint32_t bit = qual_lookup(q);
  if (!bit) msg_report(MSG_PRINTF_CHECK_QUAL);
  s->format_quals |= bit;
}

// A list of message numbers after "warning disable|enable|error|warning",
// applied now and returned joined by commas: the record carries it as one word.
char* warning_numbers(pragma_words* w, int control) {
  // The caller frees the list, which is empty rather than null when no number was found.
  char* list = xstrdup("");
  while (peek(w)) {
    int n = atoi(peek(w));
    // atoi gives 0 for a word that is not a number, so such a word ends the list and stays
    // untaken.
    if (n <= 0) break;
    take(w);
    msg_control(n, control);
    char* item = xsprintf("%s%d", *list ? "," : "", n);
    list = xstrcat_free(list, item);
    free(item);
  }
  return list;
}

void warning(pragma_words* w) {
  const char* what = take(w);
  const char* text = rest(w);
  bool has_numbers = *text != 0;
  if (!what) { msg_report(MSG_UNKNOWN_PRAGMA, "warning"); return; }
  if (strcmp(what, "push") == 0) { ic_pragma(false, "k"); msg_control(0, MC_PUSH); return; }
  if (strcmp(what, "pop") == 0) { ic_pragma(false, "o"); msg_control(0, MC_POP); return; }
  // The last column is the control used when no numbers follow; -1 means that the form then does
  // nothing.
  struct { const char* word; char letter; int control; int all; } forms[] = {
      {"disable", 'n', MC_SUPPRESS, MC_ALL_WARNINGS}, {"enable", 'y', MC_NONE, MC_EMPTY},
      {"error", 'e', MC_AS_ERROR, -1}, {"warning", 'g', MC_AS_WARNING, -1}};
  for (const auto& f : forms) {
    if (strcmp(what, f.word) != 0) continue;
    if (!has_numbers) {
      if (f.all < 0) return;
      ic_pragma(false, "%c", f.letter);
      msg_control(0, f.all);
      return;
    }
    char* list = warning_numbers(w, f.control);
    if (*list) ic_pragma(false, "%c %s", f.letter, list);
    else if (f.all >= 0) ic_pragma(false, "%c", f.letter);
    free(list);
    w->next = w->n;
    return;
  }
  msg_report(MSG_UNKNOWN_PRAGMA, what);
}

// One pragma of group 2 by name; false when the name is unknown.
bool group2(const char* name, pragma_words* w) {
  // Names must match exactly. A handler leaves the cursor after its own arguments, and true means
  // only that the name is known, even if the handler reported an error.
  if (strcmp(name, "pack") == 0) number_record(w, 'p', MSG_PACK_NUMBER);
  else if (strcmp(name, "return_offset") == 0) number_record(w, 'r', MSG_RETURN_OFFSET_ARG);
  else if (strcmp(name, "interrupt_level") == 0) interrupt_level(w);
  else if (strcmp(name, "regarg") == 0) g_regarg = true;
  else if (strcmp(name, "noregarg") == 0) g_regarg = false;
  else if (strcmp(name, "jis") == 0) g_jis = true;
  else if (strcmp(name, "nojis") == 0) g_jis = false;
  else if (strcmp(name, "strings") == 0) strings(w);
  else if (strcmp(name, "regsused") == 0) function_record(w, 'u');
  else if (strcmp(name, "callname") == 0) function_record(w, 'c');
  else if (strcmp(name, "callsizes") == 0) function_record(w, 'a');
  else if (strcmp(name, "varregs") == 0) varregs(w);
  else if (strcmp(name, "switch") == 0) word_record(w, false, "w ", MSG_SWITCH_ARG);
  else if (strcmp(name, "text") == 0) word_record(w, true, "s text=", MSG_PSECT_ARG);
  else if (strcmp(name, "psect") == 0) word_record(w, false, "s ", MSG_PSECT_ARG);
  else if (strcmp(name, "stack_size") == 0) stack_size(w);
  else if (strcmp(name, "inline") == 0) inline_pragma(w);
  else if (strcmp(name, "printf_check") == 0) printf_check(w);
  else if (strcmp(name, "warning") == 0) { warning(w); w->next = w->n; }
  else return false;
  return true;
}

}  // namespace

symbol* sym_find_or_enter(const char* name, int mode, bool xref);

void pragma_line(const char* text) {
  pragma_words w;
  split(&w, text);
  if (w.n && g_qual_bit[RQ_FASTCALL16] && group1(&w)) {
    release(&w);
    return;
  }
  while (const char* name = take(&w)) {
    if (!group2(name, &w)) msg_report(MSG_UNKNOWN_PRAGMA, name);
  }
  release(&w);
}

void pragma_reset() {
  if (fn_table) {
    // The table holds only pointers, so the entries and their names are freed one by one before
    // the table itself.
    vec* entries = hash_values(fn_table);
    for (uint32_t i = 0; i < vec_size(entries); i++) {
      pragma_fn* e = static_cast<pragma_fn*>(vec_get(entries, i));
      free(e->name);
      free(e);
    }
    vec_free(entries);
    hash_free(fn_table);
  }
  fn_table = nullptr;
  g_abs_address = 0;
  g_has_abs_address = false;
  g_regarg = true;
  g_jis = false;
}

void pragma_apply(symbol* s) {
  if (!fn_table || !s->name) return;
  pragma_fn* e = static_cast<pragma_fn*>(hash_lookup(fn_table, s->name));
  if (e) apply_entry(s, e);
}
