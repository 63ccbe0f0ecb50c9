// The expressions of #if, #elif and #assert: an operator-precedence machine
// with an operand stack and an operator stack over 32-bit values that carry
// a signedness flag. Macros are expanded as the tokens are read, except the
// name after `defined`; `sizeof` on type names takes its sizes from the table
// that -S sets; any other identifier is 0. Warnings raised inside an operand
// that is not evaluated (after a false &&, a true ||, the untaken branch of
// ?:) are not reported.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "premac.h"
#include "xalloc.h"

// Evaluates one directive line in a single pass and holds the size table that sizeof reads.
// cond_eval_line takes tokens from lex, which already folds constants, defined and sizeof into
// values; values go on one stack, while apply weighs each operator against the top of the other
// and lets reduce pop and compute. All of this shares one cx_state, cleared for each line, whose
// error flag stops the loop after the first failure. cond_sizes_default overwrites the whole
// table, so it has to run before cond_sizes_option, or the option's values are lost.
pp_sizes pp_size;

// ---- the size table for sizeof ------------------------------------------------------

enum : int { ROW_CHAR, ROW_SHORT, ROW_INT, ROW_SHORT_LONG, ROW_LONG, ROW_FLOAT, ROW_DOUBLE, ROW_FUNC_PTR };

void cond_sizes_default() {
  // In row order. The last row has no object size, since size_of reads a function pointer from the
  // pointer table.
  static const int SIZES[8] = {1, 2, 2, 4, 4, 4, 8, 0};
  for (int i = 0; i < 8; i++) pp_size.size[i] = SIZES[i], pp_size.ptr[i] = 4;
}

// -S[*|P]n,n,...: sizes (or pointer sizes) in row order; with six values or
// fewer the short long row is left out.
void cond_sizes_option(const char* arg) {
  // Skips the two characters of the option itself, so arg must be at least that long.
  const char* p = arg + 2;
  int* dest = pp_size.size;
  if (*p == '*' || *p == 'P' || *p == 'p') dest = pp_size.ptr, p++;
  int values[7], n = 0;
  // The bound of seven keeps values from being overrun. An empty field still counts and becomes 0,
  // because atoi finds no digits there.
  while (*p && n < 7) {
    values[n++] = atoi(p);
    while (*p && *p != ',') p++;
    if (*p == ',') p++;
  }
  if (*p) msg_report(MSG_TOO_MANY_SIZES, p);
  // Neither map contains ROW_FUNC_PTR, so that row keeps its value whatever the option says.
  static const int SEVEN[7] = {ROW_CHAR, ROW_SHORT, ROW_INT, ROW_SHORT_LONG, ROW_LONG, ROW_FLOAT, ROW_DOUBLE};
  static const int SIX[6] = {ROW_CHAR, ROW_SHORT, ROW_INT, ROW_LONG, ROW_FLOAT, ROW_DOUBLE};
  if (n < 6) msg_report(MSG_TOO_FEW_SIZES, arg);
  // With -S1,2,2,4,4,8 there are six values, so the fourth goes to ROW_LONG and ROW_SHORT_LONG
  // keeps its former size. A shorter list writes only the rows it reaches.
  for (int i = 0; i < n; i++) dest[n == 7 ? SEVEN[i] : SIX[i]] = values[i];
}

// ---- operators ----------------------------------------------------------------------------

enum cx_op : int {
  // The order matters: the enumerators index OPS, punctuator scans from O_ADD up to O_NONE, and
  // reduce takes the range O_PLUS to O_NOT as the operators with one operand.
  O_END, O_VAL, O_ID, O_ADD, O_SUB, O_MUL, O_DIV, O_MOD, O_SHL, O_SHR, O_AND, O_OR, O_XOR, O_EQ, O_NE,
  O_LT, O_LE, O_GE, O_GT, O_LAND, O_LOR, O_QUEST, O_COLON, O_COMMA, O_PLUS, O_NEG, O_COMPL, O_NOT,
  O_LPAREN, O_RPAREN, O_NONE
};

struct op_info {
  const char* name;    // for messages
  const char* text;    // spelling in the source (null: none)
  int prec;            // higher binds tighter
  bool value_before;   // needs a value before it
};

// Precedence 0 for "(" and "(none)" stops the reduction loop in apply, since the operators that
// reach it have at least 2. Rows without a spelling cannot be matched by punctuator.
static const op_info OPS[] = {
    {"end of expression", nullptr, 0, true}, {"val", nullptr, 0, false}, {"id", nullptr, 0, false},
    {"+", "+", 12, true},  {"-", "-", 12, true},   {"*", "*", 13, true},   {"/", "/", 13, true},
    {"%", "%", 13, true},  {"<<", "<<", 11, true}, {">>", ">>", 11, true}, {"&", "&", 8, true},
    {"|", "|", 6, true},   {"^", "^", 7, true},    {"==", "==", 9, true},  {"!=", "!=", 9, true},
    {"<", "<", 10, true},  {"<=", "<=", 10, true}, {">=", ">=", 10, true}, {">", ">", 10, true},
    {"&&", "&&", 5, true}, {"||", "||", 4, true},  {"?", "?", 3, true},    {":", ":", 3, true},
    {",", ",", 2, true},   {"unary +", nullptr, 14, false}, {"unary -", nullptr, 14, false},
    {"~", "~", 14, false}, {"!", "!", 14, false},  {"(", "(", 0, false},   {")", ")", 1, true},
    {"(none)", nullptr, 0, false},
};
// Checks only the number of rows; a new operator also needs its row at the same position as its
// enumerator.
static_assert(sizeof OPS / sizeof OPS[0] == O_NONE + 1, "one row per operator");

constexpr int MAX_VALUES = 127;
// One slot is taken by the O_NONE marker at the bottom.
constexpr int MAX_OPERATORS = 128;

struct cx_value {
  uint32_t v = 0;
  bool is_unsigned = false;
};

struct cx_entry {
  int op = O_NONE;
  bool made_dead = false;   // its right operand is not evaluated
};

// dead equals the number of stacked operators with made_dead set. It is a count because such
// operands nest, as in 0 && (0 && x). have_value says whether an operand has just been completed,
// which is how a binary minus is told from a unary one.
struct cx_state {
  cx_value values[MAX_VALUES];
  int n_values = 0;
  cx_entry ops[MAX_OPERATORS];
  int n_ops = 0;
  bool have_value = false;
  int dead = 0;             // inside operands that are not evaluated
  bool error = false;
};

// Only the first error of a line is reported, as later ones may just follow from it. Unlike warn,
// it ignores dead: a syntax error counts in an operand that is not evaluated too.
static void fail(cx_state* st, int number, ...) {
  if (st->error) return;
  st->error = true;
  va_list args;
  va_start(args, number);
  msg_vreport(number, args);
  va_end(args);
}

static void warn(cx_state* st, int number, int arg = 0) {
  if (!st->dead) msg_report(number, arg);
}

// ---- tokens -------------------------------------------------------------------------------

static bool text_is(const pp_token* t, const char* s) {
  size_t n = strlen(s);
  // The whole token must match, so "<" is not taken for "<<".
  if (t->len != n) return false;
  for (size_t i = 0; i < n; i++)
    if (t->text[i] != (unsigned char)s[i]) return false;
  return true;
}

static void next_token(pp_token* t, bool expand) {
  do expand ? tok_expanded(t) : tok_next(t);
  while (t->kind == TK_WS);
}

static int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than any base used here, so a non-digit ends every digit loop.
  return 99;
}

static cx_value number(cx_state* st, const pp_token* t) {
  cx_value r;
  uint32_t base = 10, i = 0;
  // A lone 0 also takes this path and gives 0. In 08 the digit loop stops at the 8, which is no
  // suffix either, so the constant is rejected below.
  if (t->len > 1 && t->text[0] == '0' && (t->text[1] == 'x' || t->text[1] == 'X')) base = 16, i = 2;
  else if (t->text[0] == '0') base = 8;
  bool high = false;
  for (; i < t->len && digit_value(t->text[i]) < (int)base; i++) {
    // Computed in 64 bits to notice the overflow: the last digit of 0x100000000 gives a value
    // above 0xFFFFFFFF, so high is set and the low 32 bits, 0, are kept.
    uint64_t v = (uint64_t)r.v * base + (uint64_t)digit_value(t->text[i]);
    high = high || v > 0xFFFFFFFFu;
    r.v = (uint32_t)v;
  }
  for (; i < t->len && (t->text[i] == 'u' || t->text[i] == 'U' || t->text[i] == 'l' || t->text[i] == 'L'); i++)
    if (t->text[i] == 'u' || t->text[i] == 'U') r.is_unsigned = true;
  if (i < t->len) fail(st, MSG_INVALID_EXPRESSION);
  // A constant that does not fit a signed 32-bit value becomes unsigned even without a suffix, so
  // 0x80000000 > 0 is true.
  r.is_unsigned = r.is_unsigned || high || (r.v & 0x80000000u);
  return r;
}

// One character of a character constant, escapes decoded.
static int constant_char(const pp_token* t, uint32_t* i) {
  int c = t->text[(*i)++];
  // Index len - 1 is the closing quote, which the escape must not consume. Each call advances *i
  // by at least one, so the caller's loop ends.
  if (c != '\\' || *i >= t->len - 1) return c;
  c = t->text[(*i)++];
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
      int v = 0;
      // At most three hex digits: \x41 gives 4 * 16 + 1 = 65. The caller cuts a larger result to 8
      // bits, or to 16 for a wide constant.
      for (int k = 0; k < 3 && *i < t->len - 1 && digit_value(t->text[*i]) < 16; k++) v = v * 16 + digit_value(t->text[(*i)++]);
      return v;
    }
    default:
      if (c >= '0' && c <= '7') {
        int v = c - '0';
        // Up to three octal digits including the first: \101 runs 1, 8, 65.
        for (int k = 1; k < 3 && *i < t->len - 1 && t->text[*i] >= '0' && t->text[*i] <= '7'; k++) v = v * 8 + t->text[(*i)++] - '0';
        return v;
      }
      return c;
  }
}

static cx_value char_constant(cx_state* st, const pp_token* t) {
  cx_value r;
  // Also rejects the empty constant '', which has length 2.
  if (t->len < 3 || t->text[t->len - 1] != '\'') {
    fail(st, MSG_INVALID_EXPRESSION);
    return r;
  }
  bool wide = t->text[0] == 'L';   // L'x': a wide character, unsigned 16 bits
  uint32_t i = wide ? 2 : 1;
  int n = 0;
  while (i < t->len - 1) {
    int c = constant_char(t, &i);
    if (n++ == 0) {
      // A narrow character is sign-extended: '\377' becomes -1 and compares below 0, while L'\377'
      // is 255.
      r.v = wide ? (uint32_t)(c & 0xFFFF) : (uint32_t)(int32_t)(int8_t)(c & 0xFF);
    } else {
      warn(st, MSG_MULTI_BYTE, c);
      // Further characters shift the earlier ones up: 'ab' is 0x61 * 256 + 0x62 = 24930.
      r.v = (r.v << 8) + (uint32_t)(c & 0xFF);
    }
  }
  return r;
}

// defined NAME or defined ( NAME ): the name is not expanded.
static cx_value defined(cx_state* st) {
  pp_token t;
  cx_value r;
  // Expansion would replace a defined macro by its body before mac_lookup could see the name.
  next_token(&t, false);
  bool paren = t.kind == TK_PUNCT && text_is(&t, "(");
  if (paren) next_token(&t, false);
  if (t.kind != TK_IDENT) {
    // The end token goes back because cond_eval_line calls tok_skip_line after a failure, and that
    // has to find the end of this line, not of the next.
    if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) tok_unget_end(&t);
    fail(st, MSG_DEFINED_SYNTAX);
    return r;
  }
  r.v = mac_lookup(t.text, t.len) != nullptr;
  if (paren) {
    next_token(&t, false);
    if (!text_is(&t, ")")) fail(st, MSG_DEFINED_SYNTAX);
  }
  return r;
}

// One bit per word; size_of collects them in a mask that clash checks and size_row turns into a
// table row.
struct type_word {
  const char* name;
  int bit;
};
static const type_word TYPE_WORDS[] = {{"char", 0x1},  {"int", 0x2},   {"float", 0x4},  {"double", 0x8},
                                       {"short", 0x10}, {"long", 0x20}, {"signed", 0x40}, {"unsigned", 0x80}};

// Words that cannot stand together (short with long can: short long).
static bool clash(int mask, int bit) {
  if (mask & bit) return true;              // a word twice
  int m = mask | bit;
  int kinds = m & 0x0F;                     // char int float double
  // Nonzero when more than one bit is set: char with int gives 3 & 2 = 2. The combination long
  // double passes all these tests and is turned down later, when size_row finds no row for it.
  if (kinds & (kinds - 1)) return true;
  if ((m & 0xC0) == 0xC0) return true;      // signed unsigned
  if ((m & 0x30) && (m & 0x05)) return true;  // short or long with char or float
  if ((m & 0xC0) && (m & 0x0C)) return true;  // signed or unsigned with float or double
  return false;
}

static int size_row(int mask) {
  // Drops the signed and unsigned bits, which do not change a size. A bare unsigned thus leaves 0
  // and counts as int.
  switch (mask & 0x3F) {
    case 0x01: return ROW_CHAR;
    case 0x10: case 0x12: return ROW_SHORT;
    case 0x00: case 0x02: return ROW_INT;
    case 0x30: case 0x32: return ROW_SHORT_LONG;
    case 0x20: case 0x22: return ROW_LONG;
    case 0x04: return ROW_FLOAT;
    case 0x08: return ROW_DOUBLE;
    default: return -1;
  }
}

// After the type words: ')' or '*' ')' or '(' '*' ')' '(' ')' ')'.
static int declarator(cx_state* st, pp_token* t) {
  // The result is 0 for the type itself, 0x100 for a pointer to it, 0x200 for a function pointer
  // and -1 after an error. The codes lie above the word bits, so size_of can join both in one
  // message number.
  if (text_is(t, ")")) return 0;
  if (text_is(t, "*")) {
    next_token(t, true);
    if (text_is(t, ")")) return 0x100;
  }
  // Also reached after a "*", so a function returning a pointer is accepted, as in sizeof(char
  // *(*)()). The last ")" of REST closes the sizeof.
  if (text_is(t, "(")) {
    static const char* const REST[] = {"*", ")", "(", ")", ")"};
    for (int i = 0; i < 5; i++) {
      next_token(t, true);
      if (!text_is(t, REST[i])) break;
      if (i == 4) return 0x200;
    }
  }
  if (t->kind == TK_NL || t->kind == TK_EOF || t->kind == TK_FEND) tok_unget_end(t);
  fail(st, MSG_SIZEOF_SYNTAX);
  return -1;
}

static cx_value size_of(cx_state* st) {
  cx_value r;
  // An unsigned size affects what surrounds it: with an int of 2 bytes, sizeof(int) - 3 is a huge
  // positive number, not -1.
  r.is_unsigned = true;
  pp_token t;
  next_token(&t, true);
  if (!text_is(&t, "(")) {
    if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) tok_unget_end(&t);
    fail(st, MSG_SIZEOF_SYNTAX);
    return r;
  }
  int mask = 0;
  // Ends at the first token that is not an identifier, which declarator then examines. Tokens are
  // expanded, so a macro may supply the type words.
  for (next_token(&t, true); t.kind == TK_IDENT && !st->error; next_token(&t, true)) {
    const type_word* w = nullptr;
    for (const auto& tw : TYPE_WORDS)
      if (text_is(&t, tw.name)) w = &tw;
    if (!w) {
      char* word = pp_narrow(t.text, t.len);
      fail(st, MSG_SIZEOF_UNKNOWN_TYPE, word);
      free(word);
    } else if (clash(mask, w->bit)) fail(st, MSG_SIZEOF_COMBINATION);
    else mask |= w->bit;
  }
  if (st->error) return r;
  if (!mask) {
    if (t.kind == TK_NL || t.kind == TK_EOF || t.kind == TK_FEND) tok_unget_end(&t);
    fail(st, MSG_SIZEOF_NO_TYPE);
    return r;
  }
  int decl = declarator(st, &t);
  int row = size_row(mask);
  if (decl < 0) return r;
  if (row < 0) {
    fail(st, MSG_SIZEOF_TYPE_CODE, mask | decl);
    return r;
  }
  // A function pointer has one size whatever the function returns; an ordinary pointer takes the
  // size of its pointee's row.
  r.v = (uint32_t)(decl == 0x200 ? pp_size.ptr[ROW_FUNC_PTR] : decl ? pp_size.ptr[row] : pp_size.size[row]);
  return r;
}

static int punctuator(cx_state* st, const pp_token* t) {
  for (int op = O_ADD; op < O_NONE; op++)
    if (OPS[op].text && text_is(t, OPS[op].text)) {
      // Without a value before it, + or - is a sign: in 3 - -2 the first is O_SUB and the second
      // O_NEG.
      if ((op == O_ADD || op == O_SUB) && !st->have_value) return op == O_ADD ? O_PLUS : O_NEG;
      return op;
    }
  if (text_is(t, "=") || t->len > 1) fail(st, MSG_ILLEGAL_OPERATOR);
  else if (t->c == '\\') fail(st, MSG_BACKSLASH_IN_IF);
  else if (t->c > ' ' && t->c < 0x7F) fail(st, MSG_ILLEGAL_CHAR, t->c);
  else fail(st, MSG_ILLEGAL_CHAR_CODE, t->c);
  // Each branch above has set the error, which cond_eval_line tests before it uses this operator.
  return O_NONE;
}

// The next token of the expression: an operator, or O_VAL with *v.
static int lex(cx_state* st, cx_value* v) {
  pp_token t;
  next_token(&t, true);
  switch (t.kind) {
    case TK_NL: case TK_EOF: case TK_FEND: tok_unget_end(&t); return O_END;
    case TK_NUMBER: *v = number(st, &t); return O_VAL;
    case TK_CHAR: *v = char_constant(st, &t); return O_VAL;
    case TK_STRING: fail(st, MSG_STRING_IN_IF); return O_NONE;
    case TK_IDENT:
      if (text_is(&t, "defined")) *v = defined(st);
      else if (text_is(&t, "sizeof")) *v = size_of(st);
      else *v = cx_value();
      return O_VAL;
    default: return punctuator(st, &t);
  }
}

// ---- evaluation -------------------------------------------------------------------------

static void push_value(cx_state* st, cx_value v) {
  if (st->n_values == MAX_VALUES) return fail(st, MSG_VALUE_OVERFLOW);
  st->values[st->n_values++] = v;
}

static void push_op(cx_state* st, int op, bool made_dead) {
  if (st->n_ops == MAX_OPERATORS) return fail(st, MSG_OPERATOR_OVERFLOW, OPS[op].name);
  st->ops[st->n_ops++] = cx_entry{op, made_dead};
  if (made_dead) st->dead++;
}

static cx_value binary(cx_state* st, int op, cx_value x, cx_value y) {
  uint32_t a = x.v, b = y.v;
  cx_value r;
  // One unsigned operand makes the operation unsigned: -1 < 1u compares 0xFFFFFFFF with 1 and is
  // false.
  r.is_unsigned = x.is_unsigned || y.is_unsigned;
  bool u = r.is_unsigned;
  int32_t sa = (int32_t)a, sb = (int32_t)b;
  switch (op) {
    case O_ADD: r.v = a + b; break;
    case O_SUB: r.v = a - b; break;
    case O_MUL: r.v = a * b; break;
    case O_DIV:
    case O_MOD:
      if (b == 0) {
        // Silent in 0 && 1 / 0: the && was stacked with made_dead set, and the division is reduced
        // while it still lies below.
        warn(st, op == O_DIV ? MSG_DIVISION_BY_ZERO : MSG_MODULUS_BY_ZERO);
        r.v = 0;
      } else if (u) {
        r.v = op == O_DIV ? a / b : a % b;
      } else if (sa == INT32_MIN && sb == -1) {
        // The quotient does not fit in 32 bits and the division would be undefined in C++; the
        // wrapped quotient and remainder 0 are given instead.
        r.v = op == O_DIV ? a : 0;
      } else {
        r.v = (uint32_t)(op == O_DIV ? sa / sb : sa % sb);
      }
      break;
    // Only the low five bits of the count are used, as C++ leaves a shift by 32 or more undefined;
    // 1 << 32 gives 1.
    case O_SHL: r.v = a << (b & 31), r.is_unsigned = x.is_unsigned; break;   // the left operand's type
    case O_SHR: r.v = a >> (b & 31), r.is_unsigned = x.is_unsigned; break;
    case O_AND: r.v = a & b; break;
    case O_OR: r.v = a | b; break;
    case O_XOR: r.v = a ^ b; break;
    case O_COMMA: r = y; break;
    default: {
      bool t;
      switch (op) {
        case O_EQ: t = a == b; break;
        case O_NE: t = a != b; break;
        case O_LT: t = u ? a < b : sa < sb; break;
        case O_LE: t = u ? a <= b : sa <= sb; break;
        case O_GE: t = u ? a >= b : sa >= sb; break;
        case O_GT: t = u ? a > b : sa > sb; break;
        case O_LAND: t = a && b; break;
        case O_LOR: t = a || b; break;
        default: fail(st, MSG_UNKNOWN_OPERATOR, op); t = false; break;
      }
      r.v = t;
      // A truth value is signed even when unsigned operands were compared.
      r.is_unsigned = false;
    }
  }
  return r;
}

static cx_value unary(int op, cx_value a) {
  switch (op) {
    // Subtracting in unsigned arithmetic wraps, where negating the lowest signed value would
    // overflow.
    case O_NEG: a.v = 0u - a.v; break;
    case O_COMPL: a.v = ~a.v; break;
    case O_NOT: a.v = !a.v, a.is_unsigned = false; break;
    default: break;
  }
  return a;
}

// Applies the operator on top of the stack.
static void reduce(cx_state* st) {
  cx_entry e = st->ops[--st->n_ops];
  // The operator's right operand ends here, so dead is lowered before the operator itself is
  // computed.
  if (e.made_dead) st->dead--;
  int need = e.op >= O_PLUS && e.op <= O_NOT ? 1 : e.op == O_COLON ? 3 : 2;
  // A "?" that never met its ":" ends up here, as in 1 ? 2.
  if (e.op == O_QUEST || e.op == O_LPAREN || e.op == O_NONE) return fail(st, MSG_UNKNOWN_OPERATOR, e.op);
  if (st->n_values < need) return fail(st, MSG_INVALID_EXPRESSION);
  // The popped slots stay readable until push_value overwrites the first one, and by then the
  // result has been computed.
  cx_value* v = &st->values[st->n_values - need];
  st->n_values -= need;
  if (need == 1) {
    push_value(st, unary(e.op, v[0]));
  } else if (need == 3) {
    // apply stacks a ":" only directly above its "?", whose made_dead it has already cleared, so
    // dead needs no change here.
    st->n_ops--;   // the '?' below
    cx_value r = v[0].v ? v[1] : v[2];
    // The type comes from both branches, not just the chosen one: 1 ? -1 : 0u is unsigned.
    r.is_unsigned = v[1].is_unsigned || v[2].is_unsigned;
    push_value(st, r);
  } else {
    push_value(st, binary(st, e.op, v[0], v[1]));
  }
}

// Needs a non-empty stack, which the O_NONE marker provides.
static int top_op(const cx_state* st) { return st->ops[st->n_ops - 1].op; }

// Binary operators group left to right; '?' and ':' right to left.
static void apply(cx_state* st, int op) {
  // Rejects an operator in the wrong place: a binary one or ")" where an operand is due, or a
  // prefix one or "(" right after a value.
  if (OPS[op].value_before != st->have_value) return fail(st, MSG_OPERATOR_CONTEXT, OPS[op].name);
  // Prefix operators are stacked without reducing anything, so in -~1 the ~ is applied first.
  if (op == O_LPAREN || !OPS[op].value_before) return push_op(st, op, false);
  if (op == O_RPAREN || op == O_END) {
    while (!st->error && top_op(st) != O_LPAREN && top_op(st) != O_NONE) reduce(st);
    bool paren = top_op(st) == O_LPAREN;
    // (1 reaches the end with "(" on top, and 1) meets the bottom marker; both are unbalanced.
    if (!st->error && paren != (op == O_RPAREN)) return fail(st, MSG_UNBALANCED, OPS[op].name);
    if (paren) st->n_ops--;
    return;
  }
  int prec = OPS[op].prec;
  // Equal precedence reduces first, so 8 - 3 - 2 is 5 - 2 = 3. Precedence 3 is exempt to let a ? b
  // : c ? d : e nest to the right. A ":" above a ":" does reduce, which closes the inner
  // conditional: 1 ? 0 ? 2 : 3 : 4 makes the inner part 3 before the second ":" finds its "?".
  while (!st->error && (OPS[top_op(st)].prec > prec || (OPS[top_op(st)].prec == prec && prec != 3) ||
                        (op == O_COLON && top_op(st) == O_COLON)))
    reduce(st);
  if (st->error) return;
  // After the reductions the top value is the complete left operand, so it can decide whether the
  // right one counts before that is read.
  bool left = st->values[st->n_values - 1].v != 0;
  bool dead = (op == O_LAND && !left) || (op == O_LOR && left) || (op == O_QUEST && !left);
  if (op == O_COLON) {
    if (top_op(st) != O_QUEST) return fail(st, MSG_MISPLACED_COND, OPS[top_op(st)].name);
    cx_entry* q = &st->ops[st->n_ops - 1];
    // The middle operand ends at the ":", so its suppression is lifted; the last operand gets its
    // own from the condition, which lies just below the middle value.
    if (q->made_dead) q->made_dead = false, st->dead--;
    dead = st->values[st->n_values - 2].v != 0;
  }
  push_op(st, op, dead);
  st->have_value = false;
}

// Returns 0 for an error and for an empty line as well, so the caller must look at *ok and *empty
// to tell these from a false condition. An empty line leaves *ok true.
uint32_t cond_eval_line(bool* ok, bool* empty) {
  // Static storage keeps the two arrays off the call stack, so the function is not reentrant. The
  // assignment below clears what the previous line left, including its error and dead count.
  static cx_state st;
  st = cx_state();
  // The marker at the bottom lets top_op and the reduction loops work without testing for an empty
  // stack.
  push_op(&st, O_NONE, false);
  *empty = false;
  for (int n = 0;; n++) {
    cx_value v;
    int op = lex(&st, &v);
    if (st.error) break;
    if (op == O_END && n == 0) {
      *empty = true;
      break;
    }
    if (op == O_VAL) {
      // Two operands in a row, such as 1 2.
      if (st.have_value) fail(&st, MSG_MISPLACED_CONSTANT);
      else push_value(&st, v);
      st.have_value = true;
    } else {
      apply(&st, op);
      if (op == O_RPAREN) st.have_value = true;
    }
    if (st.error || op == O_END) break;
  }
  if (!st.error && !*empty && st.n_values != 1) fail(&st, MSG_INVALID_EXPRESSION);
  *ok = !st.error;
  if (st.error) {
    // The rest of the line is unread after an error and must not be taken for source text.
    tok_skip_line();
    return 0;
  }
  return *empty ? 0 : st.values[0].v;
}
