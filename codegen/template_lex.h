// The lexer of instruction templates, operand strings and rewrite texts.
// The expander reads templates through it at compile time of user code, and
// the machine-description generator reads the same texts through it at build
// time, so a template the generator accepts is one the expander understands.
// This header needs only the C++ library (no common/ code).
//
// An assembly template is read as a sequence of tokens: plain characters,
// line ends, blanks, terminators and escapes. An escape is
//
//   escape   = letter { modifier } selector        (letters A C D G H N O Q S T V W X Y Z)
//            | "E" digits { modifier } selector     (escape number)
//            | "L" | "R"                            (the operand string of ~L, ~R)
//            | "~" ("G"|"X"|"Y") { modifier } selector
//            | "~" { modifier } selector            (the element's operand string)
//            | "Z" ("="|"!") digits | "Z+" | "Z-"
//   modifier = digits       (part index; after G, X, Y first component digits 0-8, ended by 9)
//            | ("+"|"-") digits | "+" | "-" | "!" | "/" digits | ">"... | "<"...
//   selector = "N" | "L" | "R" | "J" {"0"|"1"} "N" | "D" | "S" | "H"
//
// A rewrite text knows only the letters A C N O Q T W Z, an optional digit
// and a selector N, L or R; any other character (and a letter without a
// selector) is a plain character.
#pragma once
#include <cstdint>

enum tpl_mode : uint8_t {
  TPL_ASSEMBLY = 0,   // instruction templates and operand strings
  TPL_REWRITE = 1,    // rewrite texts (intermediate code)
};

enum tpl_kind : uint8_t {
  TPL_END = 0,        // NUL: end of the text
  TPL_CHAR,           // one character written as it is (tpl_token::ch)
  TPL_NEWLINE,        // '\n': ends the output line and the template line
  TPL_CR,             // '\r': ends the output line only
  TPL_BLANK,          // ' ': the first of a line becomes a tab
  TPL_BACKSPACE,      // '\b': the line after a newline starts in column 0
  TPL_STOP,           // ';': ends the template
  TPL_SEMI_STOP,      // ";;": writes ';', then ends the template
  TPL_ESCAPE,         // an escape (tpl_token::esc)
  TPL_BAD,            // a malformed escape (tpl_token::error); its text is written as it is
};

constexpr int TPL_MAX_PATH = 16;   // steps of a J path
constexpr int TPL_MAX_COMP = 8;    // component digits after G, X, Y

struct tpl_escape {
  char letter = 0;                 // A C D E G H L N O Q R S T V W X Y Z, or '~' for an operand string
  bool is_fsr_form = false;        // "~G", "~X", "~Y": a file-select pair written as its number
  char selector = 0;               // N L R J D S H, or 0 (Z=, Z!, Z+, Z-)
  uint8_t n_path = 0;              // steps of a J path
  uint8_t path[TPL_MAX_PATH] = {}; // 0 = previous element (left child at the chain's start), 1 = right child
  uint8_t n_comp = 0;              // component digits after G, X, Y
  uint8_t comp[TPL_MAX_COMP] = {}; // each picks a part of a register pair or group
  int32_t number = -1;             // E: the escape number; Z= and Z!: n; rewrite: the digit (-1 none)
  bool has_index = false;          // a part index k was given
  int32_t index = 0;               // k
  bool has_relative = false;       // a part offset +k or -k was given
  int32_t relative = 0;            // +k or -k
  int8_t alternate = 0;            // +1 for "+", -1 for "-" without digits (V+, V-, D+)
  bool is_keep = false;            // "!": the computed part becomes the base for the rest of the line
  uint32_t divisor = 1;            // product of the "/n" modifiers
  bool has_divisor = false;        // a "/n" was given (also "/1": the node as one part)
  uint8_t skip_first = 0;          // ">" count (V+ / V- only)
  uint8_t skip_last = 0;           // "<" count (V+ / V- only)
  char z_op = 0;                   // Z: '=', '!', '+', '-', or 0
};

struct tpl_token {
  tpl_kind kind = TPL_END;
  char ch = 0;                     // TPL_CHAR: the character to write
  uint32_t pos = 0;                // offset of the token in the text
  uint32_t len = 0;                // its length in the text
  tpl_escape esc;                  // TPL_ESCAPE
  const char* error = nullptr;     // TPL_BAD: what is wrong
};

// ---- the numbered escapes ----
// What the lexer, the description's checker and the expander know of each
// escape number; the handlers are the rows of the same numbers in
// escapes.cpp (which checks at compile time that both list the same ones).
// Any other number is error 679 at run time.
enum tpl_escape_trait : uint8_t {
  TPL_ESC_BANK = 1,         // selects a bank: a line of its own, first on its output line
  TPL_ESC_BLOCK = 2,        // writes whole lines of its own, first on its output line
  TPL_ESC_PREFIX = 4,       // first on a line, writes nothing or lines of its own: the line's instruction follows
  TPL_ESC_SUFFIX = 8,       // after a file operand: may add one operand (",c")
};

struct tpl_escape_row {
  int16_t number;
  uint8_t traits;           // tpl_escape_trait bits
  const char* meaning;
};

inline constexpr tpl_escape_row tpl_escape_rows[] = {
    {1, TPL_ESC_BANK | TPL_ESC_PREFIX, "select the bank of the element's object"},
    {2, TPL_ESC_SUFFIX, "\",c\" for an access operand, else \"&0ffh\""},
    {3, TPL_ESC_BANK | TPL_ESC_PREFIX, "select the bank of the function's own block"},
    {4, TPL_ESC_SUFFIX, "\"&0ffh,c\" for an access operand, else \"&0ffh\""},
    {5, TPL_ESC_PREFIX, "bank selection off"},
    {6, TPL_ESC_PREFIX, "bank selection on"},
    {8, TPL_ESC_PREFIX, "the call's argument stack settles; wreg is free"},
    {9, TPL_ESC_BLOCK, "the code of a switch statement"},
    {10, TPL_ESC_PREFIX, "the statement uses the table pointer"},
    {12, TPL_ESC_PREFIX, "a \"volatile\" comment on the line of a volatile operand"},
    {14, 0, "the function's parameter block plus the byte offset"},
    {15, 0, "the bits a bit-field has in the selected byte"},
    {16, TPL_ESC_BLOCK, "shift or rotate in place by a constant"},
    {18, 0, "\"i<level>\" on an interrupt level"},
    {19, TPL_ESC_BLOCK, "an in-line delay of the constant's cycles"},
    {21, TPL_ESC_BLOCK, "Z set when the left element equals the right constant"},
    {22, 0, "the symbol of the small or medium constants"},
    {23, 0, "the type descriptor of the element"},
    {24, 0, "the jump into a pointer's target"},
    {25, TPL_ESC_SUFFIX, "\",c\" after a bit number of an access operand"},
    {30, 0, "an ORG line at the object's absolute address"},
    {31, 0, "a comment naming the bank selected"},
    {32, 0, "the pop of the dummy return address of fast interrupts"},
    {33, 0, "the bank selected, when known"},
    {50, TPL_ESC_PREFIX, "wreg holds a value"},
    {51, 0, "a \"wreg free\" comment when wreg holds none"},
    {52, 0, "the element's value as an unsigned number"},
    {61, TPL_ESC_PREFIX, "nothing (a marker)"},
    {62, TPL_ESC_PREFIX, "nothing (a marker)"},
    {98, 0, "a table read and write back with the erratum word"},
    {99, TPL_ESC_BLOCK | TPL_ESC_PREFIX, "the erratum word after a table read"},
};

constexpr const tpl_escape_row* tpl_escape_row_of(int32_t n) {
  for (const tpl_escape_row& r : tpl_escape_rows)
    if (r.number == n) return &r;
  return nullptr;
}

constexpr bool tpl_escape_known(int32_t n) { return tpl_escape_row_of(n) != nullptr; }

// A message naming the escapes of the table that have every one of the given traits, built from the
// table when compiled: head, the numbers joined by join (each after letter), then tail.
struct tpl_escape_list_text {
  char text[160] = {};
};

constexpr tpl_escape_list_text tpl_escapes_named(uint8_t traits, const char* head, const char* letter,
                                                 const char* join, const char* tail) {
  tpl_escape_list_text m;
  size_t at = 0;
  auto put = [&](const char* s) {
    for (; *s && at + 1 < sizeof m.text; s++) m.text[at++] = *s;
  };
  put(head);
  bool is_first = true;
  for (const tpl_escape_row& r : tpl_escape_rows) {
    if ((r.traits & traits) != traits) continue;
    if (!is_first) put(join);
    is_first = false;
    put(letter);
    char digits[8] = {};
    int n = 0;
    for (int v = r.number; v > 0 || n == 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    char number[8] = {};
    for (int i = 0; i < n; i++) number[i] = digits[n - 1 - i];
    put(number);
  }
  put(tail);
  return m;
}

// The checker's notes on escapes out of place, their lists taken from the table above.
inline constexpr tpl_escape_list_text tpl_bank_not_first =
    tpl_escapes_named(TPL_ESC_BANK, "", "E", " or ", " not at the start of an output line");
inline constexpr tpl_escape_list_text tpl_block_not_first = tpl_escapes_named(
    TPL_ESC_BLOCK, "an escape that writes whole lines (", "", ", ", ") not at the start of an output line");

// The traits of an escape token: 0 for a letter other than E, or an unknown number.
constexpr uint8_t tpl_escape_traits(char letter, int32_t number) {
  const tpl_escape_row* r = letter == 'E' ? tpl_escape_row_of(number) : nullptr;
  return r ? r->traits : 0;
}

constexpr bool tpl_is_assembly_letter(char c) {
  switch (c) {
    case 'A': case 'C': case 'D': case 'E': case 'G': case 'H': case 'L': case 'N': case 'O': case 'Q':
    case 'R': case 'S': case 'T': case 'V': case 'W': case 'X': case 'Y': case 'Z':
      return true;
    default:
      return false;
  }
}

constexpr bool tpl_is_rewrite_letter(char c) {
  switch (c) {
    case 'A': case 'C': case 'N': case 'O': case 'Q': case 'T': case 'W': case 'Z':
      return true;
    default:
      return false;
  }
}

constexpr bool tpl_is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at text[*p] (at least one digit there); saturates at 99999999.
inline int32_t tpl_read_number(const char* text, uint32_t* p) {
  int32_t v = 0;
  while (tpl_is_digit(text[*p])) {
    if (v < 10000000) v = v * 10 + (text[*p] - '0');
    (*p)++;
  }
  return v;
}

// selector = "N" | "L" | "R" | "J" {"0"|"1"} "N" | "D" | "S" | "H"
inline bool tpl_read_selector(const char* text, uint32_t* p, tpl_escape* e, const char** error) {
  char c = text[*p];
  if (c == 'N' || c == 'L' || c == 'R' || c == 'D' || c == 'S' || c == 'H') {
    e->selector = c;
    (*p)++;
    return true;
  }
  if (c != 'J') {
    *error = "escape without a selector";
    return false;
  }
  (*p)++;
  while (text[*p] == '0' || text[*p] == '1') {
    if (e->n_path == TPL_MAX_PATH) {
      *error = "J path too long";
      return false;
    }
    e->path[e->n_path++] = (uint8_t)(text[(*p)++] - '0');
  }
  if (text[*p] != 'N') {
    *error = "J path does not end in N";
    return false;
  }
  (*p)++;
  e->selector = 'J';
  return true;
}

// Component digits after G, X or Y: digits 0-8, ended by a 9 (which is eaten).
inline bool tpl_read_components(const char* text, uint32_t* p, tpl_escape* e, const char** error) {
  while (tpl_is_digit(text[*p])) {
    char c = text[(*p)++];
    if (c == '9') return true;
    if (e->n_comp == TPL_MAX_COMP) {
      *error = "too many register components";
      return false;
    }
    e->comp[e->n_comp++] = (uint8_t)(c - '0');
  }
  return true;
}

// { modifier }, stopping at the first character that is no modifier.
inline bool tpl_read_modifiers(const char* text, uint32_t* p, tpl_escape* e, const char** error) {
  for (;;) {
    char c = text[*p];
    if (tpl_is_digit(c)) {
      e->has_index = true;
      e->index = tpl_read_number(text, p);
    } else if (c == '+' || c == '-') {
      (*p)++;
      if (tpl_is_digit(text[*p])) {
        e->has_relative = true;
        e->relative = tpl_read_number(text, p) * (c == '-' ? -1 : 1);
      } else {
        e->alternate = c == '-' ? -1 : 1;
      }
    } else if (c == '!') {
      (*p)++;
      e->is_keep = true;
    } else if (c == '/') {
      (*p)++;
      if (!tpl_is_digit(text[*p])) {
        *error = "'/' without a number";
        return false;
      }
      int32_t d = tpl_read_number(text, p);
      if (d == 0 || e->divisor * (uint64_t)d > 0xFFFF) {
        *error = "bad divisor";
        return false;
      }
      e->divisor *= (uint32_t)d;
      e->has_divisor = true;
    } else if (c == '>' || c == '<') {
      if (!(e->letter == 'V' && e->alternate != 0)) {
        *error = "'>' or '<' outside V+ or V-";
        return false;
      }
      (*p)++;
      if (c == '>' && e->skip_first < 255) e->skip_first++;
      if (c == '<' && e->skip_last < 255) e->skip_last++;
    } else {
      return true;
    }
  }
}

// An assembly escape starting at text[pos] (an escape letter or '~').
inline bool tpl_read_escape(const char* text, uint32_t* p, tpl_escape* e, const char** error) {
  char c = text[(*p)++];
  e->letter = c;
  if (c == 'L' || c == 'R') {   // the operand string of the left or right element
    e->letter = '~';
    e->selector = c;
    return true;
  }
  if (c == 'E') {
    if (!tpl_is_digit(text[*p])) {
      *error = "E without a number";
      return false;
    }
    e->number = tpl_read_number(text, p);
    if (!tpl_read_modifiers(text, p, e, error)) return false;
    return tpl_read_selector(text, p, e, error);
  }
  if (c == 'Z') {
    char z = text[*p];
    if (z == '=' || z == '!') {
      (*p)++;
      if (!tpl_is_digit(text[*p])) {
        *error = "Z= or Z! without a number";
        return false;
      }
      e->z_op = z;
      e->number = tpl_read_number(text, p);
      return true;
    }
    if (z == '+' || z == '-') {
      (*p)++;
      e->z_op = z;
      return true;
    }
  }
  if (c == '~' && (text[*p] == 'G' || text[*p] == 'X' || text[*p] == 'Y')) {
    e->is_fsr_form = true;
    e->letter = text[(*p)++];
  }
  if ((e->letter == 'G' || e->letter == 'X' || e->letter == 'Y') && !tpl_read_components(text, p, e, error))
    return false;
  if (!tpl_read_modifiers(text, p, e, error)) return false;
  return tpl_read_selector(text, p, e, error);
}

// A rewrite escape: letter, optional digit, selector N, L or R; false when
// the letter stands for itself.
inline bool tpl_read_rewrite_escape(const char* text, uint32_t* p, tpl_escape* e) {
  uint32_t q = *p + 1;
  int32_t digit = -1;
  if (tpl_is_digit(text[q])) digit = text[q++] - '0';
  char s = text[q];
  if (s != 'N' && s != 'L' && s != 'R') return false;
  e->letter = text[*p];
  e->number = digit;
  e->selector = s;
  *p = q + 1;
  return true;
}

// Reads the token at text[pos] into *t and returns the offset after it.
inline uint32_t tpl_lex(const char* text, uint32_t pos, tpl_token* t, tpl_mode mode = TPL_ASSEMBLY) {
  *t = tpl_token();
  t->pos = pos;
  char c = text[pos];
  uint32_t p = pos + 1;
  t->kind = TPL_CHAR;
  t->ch = c;
  if (c == 0) {
    t->kind = TPL_END;
    p = pos;
  } else if (mode == TPL_REWRITE) {
    if (tpl_is_rewrite_letter(c)) {
      p = pos;
      if (tpl_read_rewrite_escape(text, &p, &t->esc))
        t->kind = TPL_ESCAPE;
      else
        p = pos + 1;
    }
  } else if (c == '\n') {
    t->kind = TPL_NEWLINE;
  } else if (c == '\r') {
    t->kind = TPL_CR;
  } else if (c == ' ') {
    t->kind = TPL_BLANK;
  } else if (c == '\b') {
    t->kind = TPL_BACKSPACE;
  } else if (c == ';') {
    t->kind = TPL_STOP;
    if (text[p] == ';') {
      t->kind = TPL_SEMI_STOP;
      p++;
    }
  } else if (c == '`') {
    t->ch = ';';
  } else if (c == '~' && text[p] == '~') {
    p++;
  } else if (c == '~' || tpl_is_assembly_letter(c)) {
    p = pos;
    const char* error = nullptr;
    if (tpl_read_escape(text, &p, &t->esc, &error)) {
      t->kind = TPL_ESCAPE;
    } else {
      t->kind = TPL_BAD;
      t->error = error;
      if (p == pos) p = pos + 1;
    }
  }
  t->len = p - pos;
  return p;
}

// ---- checking a whole template (the generator's checks) ----------------------------

struct tpl_uses {
  bool left = false;       // an escape selects the previous element or the left child
  bool right = false;      // an escape selects the right child (R, ~R, J...1...)
  bool result = false;     // X is used
  bool scratch = false;    // Y is used
  bool repeats = false;    // a V+ or V- line
};

struct tpl_problem {
  uint32_t pos = 0;                // offset in the text
  const char* message = nullptr;   // what is wrong
  bool is_warning = false;
};

constexpr int TPL_MAX_PROBLEMS = 8;

struct tpl_report {
  tpl_uses uses;
  int n_problems = 0;
  tpl_problem problems[TPL_MAX_PROBLEMS];
};

inline void tpl_note(tpl_report* r, uint32_t pos, const char* message, bool is_warning) {
  if (r->n_problems < TPL_MAX_PROBLEMS) r->problems[r->n_problems++] = tpl_problem{pos, message, is_warning};
}

inline void tpl_note_selector(tpl_report* r, const tpl_escape& e) {
  if (e.selector == 'L') r->uses.left = true;
  if (e.selector == 'R') r->uses.right = true;
  for (int i = 0; i < e.n_path; i++) (e.path[i] ? r->uses.right : r->uses.left) = true;
}

// Checks one escape of an assembly template; is_line_start tells whether only
// blanks (or a V+/V- escape) stand before it on its output line.
inline void tpl_check_escape(tpl_report* r, const tpl_token& t, bool is_line_start, bool is_template_line_start) {
  const tpl_escape& e = t.esc;
  tpl_note_selector(r, e);
  if (e.letter == 'X') r->uses.result = true;
  if (e.letter == 'Y') r->uses.scratch = true;
  if (e.letter == 'E' && !tpl_escape_known(e.number)) tpl_note(r, t.pos, "unknown escape number", false);
  uint8_t traits = tpl_escape_traits(e.letter, e.number);
  if ((traits & TPL_ESC_BANK) && !is_line_start)
    tpl_note(r, t.pos, tpl_bank_not_first.text, false);
  if ((traits & TPL_ESC_BLOCK) && !is_line_start)
    tpl_note(r, t.pos, tpl_block_not_first.text, false);
  if (e.letter == 'V' && e.alternate != 0) {
    if (!is_template_line_start) tpl_note(r, t.pos, "V+ or V- not first on its template line", false);
    r->uses.repeats = true;
  }
}

inline bool tpl_has_error(const tpl_report* r) {
  for (int i = 0; i < r->n_problems; i++)
    if (!r->problems[i].is_warning) return true;
  return false;
}

// Checks a whole text; returns false when it holds an error (warnings alone
// return true). Kept apart from the expander so the generator can run it.
inline bool tpl_check(const char* text, tpl_mode mode, tpl_report* r) {
  *r = tpl_report();
  tpl_token t;
  bool line_start = true, template_line_start = true;
  for (uint32_t p = 0;;) {
    p = tpl_lex(text, p, &t, mode);
    if (t.kind == TPL_END) break;
    if (mode == TPL_REWRITE) {
      if (t.kind == TPL_ESCAPE) tpl_note_selector(r, t.esc);
      continue;
    }
    switch (t.kind) {
      case TPL_BAD:
        tpl_note(r, t.pos, t.error, false);
        line_start = template_line_start = false;
        break;
      case TPL_ESCAPE:
        tpl_check_escape(r, t, line_start, template_line_start);
        if (!(t.esc.letter == 'V' && t.esc.alternate != 0)) line_start = false;
        template_line_start = false;
        break;
      case TPL_NEWLINE:
        line_start = template_line_start = true;
        break;
      case TPL_CR:
        line_start = true;
        break;
      case TPL_BLANK:
      case TPL_BACKSPACE:
        break;
      case TPL_CHAR:
        if (t.ch == '\t') break;
        if (t.ch >= 'A' && t.ch <= 'Z') tpl_note(r, t.pos, "upper-case letter that is no escape", true);
        line_start = template_line_start = false;
        break;
      default:   // a terminator: the rest is the operand string's location text
        return !tpl_has_error(r);
    }
  }
  return !tpl_has_error(r);
}
