// The qualifier and attribute tables. The parser knows only const and
// volatile itself; every other qualifier word of the target (memory spaces,
// interrupt, persistent, banks) is defined on the command line with -Q, and
// the attributes usable in __attribute__ lists with -T. A qualifier owns one
// bit of a 32-bit mask; two names given the same letter share a bit.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

struct qual_row {
  char* name = nullptr;   // the word (under -strict without its "__")
  char letter = 0;        // written in type strings and string records
  uint8_t flags = 0;      // QF_I, QF_U, QF_M
  uint8_t ptr_size = 0;   // pointer size for pointers to objects so qualified
  uint32_t bit = 0;       // the mask bit (shared between rows of one letter)
};

constexpr int MAX_QUALS = 32;
qual_row rows[MAX_QUALS];
int n_rows = 0;

struct attr_row {
  char* name;
  uint32_t mask;
  char** pattern;   // argument pattern words
  int n_pattern;
};
attr_row* attrs = nullptr;
int n_attrs = 0;

// Names whose bits the parser remembers, in remembered_qual order.
constexpr const char* remembered_names[RQ_COUNT] = {
    "interrupt", "compact", "large", "small", "far", "near", "persistent", "using",
    "reentrant", "bank1", "bank2", "bank3", "__sfr", "inline", "__fastcall16", "__ioport"};

void set_row(int i, const char* name, char letter, uint8_t flags, uint32_t bit) {
  free(rows[i].name);
  rows[i].name = xstrdup(name);
  rows[i].letter = letter;
  rows[i].flags = flags;
  rows[i].bit = bit;
}

int bit_index(uint32_t bit) {
  for (int i = 0; i < 32; i++)
    if (bit == (1u << i)) return i;
  return -1;
}

}  // namespace

uint32_t g_qual_bit[RQ_COUNT];
uint32_t g_always_quals = 0;
uint32_t g_i_quals = 0;
bool g_i_equals = false;
int32_t g_attr_address = -1;

void qual_init() {
  set_row(0, "const", 'C', QF_M, 1);
  set_row(1, "volatile", 'V', 0, 2);
  n_rows = 2;
}

// Lookup of a qualifier word: const and volatile first; under -strict any
// other qualifier word must begin with "__", which is removed first.
uint32_t qual_lookup(const char* name) {
  if (strcmp(name, "const") == 0) return rows[0].bit;
  if (strcmp(name, "volatile") == 0) return rows[1].bit;
  if (g_opt.strict) {
    if (strncmp(name, "__", 2) != 0) return 0;
    name += 2;
  }
  for (int i = 2; i < n_rows; i++) {
    if (!rows[i].name || strcmp(rows[i].name, name) != 0) continue;
    uint32_t bit = rows[i].bit;
    if (bit == g_qual_bit[RQ_PERSISTENT] && g_opt.other_f) bit |= g_qual_bit[RQ_FAR];
    if (bit && bit == g_qual_bit[RQ_INLINE]) msg_report(MSG_QUAL_IGNORED, "inline");
    return bit;
  }
  return 0;
}

static void remember_bits(const char* given, const char* stored, uint32_t bit) {
  for (int r = 0; r < RQ_COUNT; r++)
    if (strcmp(given, remembered_names[r]) == 0 || strcmp(stored, remembered_names[r]) == 0)
      g_qual_bit[r] = bit;
}

// Finds the row for a definition: one of the same letter lends its bit or is
// redefined in place; otherwise the first free row.
static int row_for(char letter, const char* name, uint32_t* bit) {
  for (int i = 0; i < n_rows; i++) {
    if (rows[i].letter != letter) continue;
    if (strcmp(rows[i].name, name) == 0) { *bit = rows[i].bit; return i; }
    *bit = rows[i].bit;
    break;
  }
  if (n_rows >= MAX_QUALS) msg_report(MSG_TOO_MANY_QUALS);   // fatal
  int i = n_rows++;
  if (!*bit) *bit = 1u << i;
  return i;
}

// -Q<letter>[flags],<name>
void qual_define(const char* spec) {
  const char* comma = strchr(spec, ',');
  if (!comma || !comma[1]) msg_report(MSG_BAD_Q_OPTION, spec);
  const char* given = comma ? comma + 1 : "";
  char* name = (g_opt.strict && strncmp(given, "__", 2) != 0) ? xstrcat("__", given) : xstrdup(given);
  const char* stored = g_opt.strict ? name + 2 : name;
  char letter = spec[0] && spec[0] != ',' ? spec[0] : '?';
  uint32_t bit = 0;
  int i = row_for(letter, stored, &bit);
  uint8_t flags = 0, ptr = 0;
  for (const char* p = spec + 1; p < (comma ? comma : spec + strlen(spec)); p++) {
    if (*p == 'i') flags |= QF_I;
    else if (*p == 'u') flags |= QF_U;
    else if (*p == 'm') flags |= QF_M;
    else if (*p >= '0' && *p <= '9') ptr = (uint8_t)(ptr * 10 + (*p - '0'));
  }
  // const stays read-only whatever flags a redefinition gives it.
  if (i == 0) flags |= QF_M;
  set_row(i, stored, letter, flags, bit);
  rows[i].ptr_size = ptr;
  remember_bits(name, stored, bit);
  free(name);
}

char qual_letter(int bit_index_) {
  for (int i = 0; i < n_rows; i++)
    if (rows[i].bit == (1u << bit_index_)) return rows[i].letter;
  return 0;
}

const char* qual_name(int bit_index_) {
  for (int i = 0; i < n_rows; i++)
    if (rows[i].bit == (1u << bit_index_)) return rows[i].name;
  return "?";
}

uint8_t qual_flags_of_mask(uint32_t mask) {
  uint8_t f = 0;
  for (int i = 0; i < n_rows; i++)
    if (mask & rows[i].bit) f |= rows[i].flags;
  return f;
}

int qual_pointer_size(uint32_t mask) {
  int size = 0;
  for (int i = 0; i < n_rows; i++)
    if ((mask & rows[i].bit) && rows[i].ptr_size > size) size = rows[i].ptr_size;
  return size;
}

int qual_largest_pointer_size() { return qual_pointer_size(0xFFFFFFFFu); }

// -A and -I: comma-separated qualifier names added to a mask.
bool qual_add_mask_option(const char* list, bool is_i) {
  if (is_i && *list == '=') { g_i_equals = true; list++; }
  if (!*list) {
    msg_report(is_i ? MSG_MISSING_I_ARG : MSG_MISSING_A_ARG);
    return false;
  }
  char* copy = xstrdup(list);
  for (char* w = strtok(copy, ","); w; w = strtok(nullptr, ",")) {
    uint32_t bit = qual_lookup(w);
    if (!bit) msg_report(is_i ? MSG_UNKNOWN_I_QUAL : MSG_UNKNOWN_A_QUAL, w);
    (is_i ? g_i_quals : g_always_quals) |= bit;
  }
  free(copy);
  return true;
}

// -T<name>[,<word>...]
void attr_define(const char* spec) {
  char* copy = xstrdup(spec);
  char* save = nullptr;
  char* name = strtok_r(copy, ",", &save);
  if (!name || spec[0] == ',') { msg_report(MSG_BAD_T_OPTION, spec); free(copy); return; }
  for (int i = 0; i < n_attrs; i++)
    if (strcmp(attrs[i].name, name) == 0) { msg_report(MSG_ATTR_EXISTS, name); free(copy); return; }
  attrs = static_cast<attr_row*>(xrealloc(attrs, sizeof(attr_row) * (n_attrs + 1)));
  attr_row* a = &attrs[n_attrs++];
  a->name = xstrdup(name);
  a->mask = 0;
  a->pattern = nullptr;
  a->n_pattern = 0;
  for (char* w = strtok_r(nullptr, ",", &save); w; w = strtok_r(nullptr, ",", &save)) {
    if (w[0] == 'Q') {
      uint32_t bit = qual_lookup(w + 1);
      if (!bit) msg_report(MSG_UNKNOWN_T_QUAL, w + 1);
      a->mask |= bit;
      continue;
    }
    a->pattern = static_cast<char**>(xrealloc(a->pattern, sizeof(char*) * (a->n_pattern + 1)));
    a->pattern[a->n_pattern++] = xstrdup(w);
  }
  free(copy);
}

// The attribute a word names: its own name, or the name between "__" and "__".
static attr_row* attr_find(const char* word) {
  size_t n = strlen(word);
  for (int i = 0; i < n_attrs; i++) {
    if (strcmp(attrs[i].name, word) == 0) return &attrs[i];
    size_t m = strlen(attrs[i].name);
    if (n == m + 4 && strncmp(word, "__", 2) == 0 && strncmp(word + 2, attrs[i].name, m) == 0 &&
        strcmp(word + 2 + m, "__") == 0)
      return &attrs[i];
  }
  return nullptr;
}

bool attr_is_name(const char* word) { return attr_find(word) != nullptr; }

// One argument of an attribute, by its pattern word.
static bool attr_argument(const attr_row* a, const char* kind) {
  int t = lex_next();
  switch (kind[0]) {
    case 'd':
      if (t == T_IDENT) return true;
      msg_report(MSG_BAD_ATTR_ARG, a->name);
      msg_report(MSG_LABEL_IDENT_EXPECTED);
      break;
    case 'i':
      if (t == T_ICONST && g_tok_type == B_INT) return true;
      msg_report(MSG_BAD_ATTR_ARG, a->name);
      msg_report(MSG_INT_CONST_EXPECTED);
      break;
    case 's':
      if (t == T_STRING) return true;
      msg_report(MSG_BAD_ATTR_ARG, a->name);
      msg_report(MSG_STRING_EXPECTED);
      break;
    case 'v': {
      lex_push_back(t);
      int32_t v = 0;
      if (expr_constant(X_ARG, &v)) { g_attr_address = v; return true; }
      msg_report(MSG_BAD_ATTR_ARG, a->name);
      msg_report(MSG_SIMPLE_INT_EXPR);
      return false;
    }
    default:
      msg_report(MSG_BAD_ATTR_TYPE, kind, a->name);
      break;
  }
  lex_push_back(t);
  return false;
}

// The arguments of an attribute with a pattern, in parentheses.
static void attr_arguments(const attr_row* a) {
  if (!lex_next_is(T_LPAREN)) { msg_report(MSG_PAREN_EXPECTED); return; }
  bool repeat = a->pattern[0][0] == '.';
  int i = 0, t;
  if (repeat && lex_peek() == T_RPAREN) { lex_next(); return; }
  for (;;) {
    const char* kind = a->pattern[i] + (a->pattern[i][0] == '.' ? 1 : 0);
    if (!attr_argument(a, kind)) break;
    if (++i == a->n_pattern) {
      if (!repeat) break;
      i = 0;
    }
    t = lex_next();
    if (t == T_RPAREN && (repeat || i == 0)) return;
    if (t == T_RPAREN) { msg_report(MSG_MISSING_ATTR_ARG, a->name); return; }
    if (t != T_COMMA) { msg_report(MSG_BAD_ATTR_ARG, a->name); lex_push_back(t); break; }
  }
  t = lex_next();
  if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
}

static bool attr_paren(int want) {
  int t = lex_next();
  if (t == want) return true;
  msg_report(t == T_SEMI ? MSG_RPAREN_EXPECTED : (want == T_LPAREN ? MSG_PAREN_EXPECTED : MSG_RPAREN_EXPECTED));
  lex_push_back(t);
  return false;
}

// __attribute__((name, name(args), ...)): the combined qualifier mask.
uint32_t attr_parse_list() {
  uint32_t mask = 0;
  if (!attr_paren(T_LPAREN) || !attr_paren(T_LPAREN)) return 0;
  g_in_attribute = true;
  for (;;) {
    int t = lex_next();
    if (t == T_RPAREN) break;
    if (t != T_ATTRIBUTE) {
      msg_report(MSG_ATTR_EXPECTED);
      lex_push_back(t);
      break;
    }
    const attr_row* a = &attrs[g_tok.i];
    if (!a->mask && !mask) msg_report(MSG_ATTR_IGNORED, a->name);
    mask |= a->mask;
    if (a->n_pattern) attr_arguments(a);
    t = lex_next();
    if (t == T_RPAREN) break;
    if (t != T_COMMA) {
      msg_report(MSG_COMMA_EXPECTED);
      lex_push_back(t);
      break;
    }
  }
  g_in_attribute = false;
  attr_paren(T_RPAREN);
  return mask;
}

// The attribute row index of a word inside an attribute list (for the lexer).
int attr_index(const char* word) {
  attr_row* a = attr_find(word);
  return a ? (int)(a - attrs) : -1;
}

int qual_bit_index(uint32_t bit) { return bit_index(bit); }
