// Expressions: a recursive-descent parser into small trees, the evaluator
// that gives each tree a value for the current pass (a number, a psect offset,
// an external plus a number, or something only the linker can compute), and
// the writer of the linker's expression byte code. In that code a binary
// operator combines the value pushed last (T) with the one pushed first (B) as
// "T op B", so a tree is written right operand first.
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "asteron.h"
#include "msg_numbers.h"
#include "xalloc.h"

// ---------------------------------------------------------------- byte buffers

void buf_put(byte_buf* b, uint8_t c) {
  // Growing may move data, so a pointer into the buffer must not be kept across a put. The
  // capacity goes 64, 128, 256 and so on.
  if (b->n == b->cap) {
    b->cap = b->cap ? b->cap * 2 : 64;
    b->data = static_cast<uint8_t*>(xrealloc(b->data, b->cap));
  }
  b->data[b->n++] = c;
}

void buf_put_bytes(byte_buf* b, const void* p, uint32_t n) {
  const uint8_t* s = static_cast<const uint8_t*>(p);
  for (uint32_t i = 0; i < n; i++) buf_put(b, s[i]);
}

// Writes the low byte first whatever the host's byte order; bits above the 16th are dropped.
void buf_put_u16(byte_buf* b, uint32_t v) {
  buf_put(b, static_cast<uint8_t>(v));
  buf_put(b, static_cast<uint8_t>(v >> 8));
}

void buf_put_u32(byte_buf* b, uint32_t v) {
  for (int k = 0; k < 4; k++) buf_put(b, static_cast<uint8_t>(v >> (8 * k)));
}

// The terminating NUL is stored too. It is what ends a name inside the byte code, and operand_list
// relies on it to find the end of its text.
void buf_put_str(byte_buf* b, const char* s) { buf_put_bytes(b, s, static_cast<uint32_t>(strlen(s)) + 1); }

void buf_free(byte_buf* b) {
  free(b->data);
  *b = byte_buf();
}

// ---------------------------------------------------------------- trees

namespace {

// Nodes of the current line come from blocks that are reused line after line.
struct arena {
  expr* block = nullptr;
  uint32_t used = 0, size = 0;
} line_nodes;

const char* syntax_at = nullptr;   // where the first syntax error of the expression is
uint32_t n_nodes = 0;              // nodes made for the expression being parsed
// Counted in parse_unary, which both prefix operators and parentheses pass through, so one counter
// covers either kind of nesting.
int depth = 0;                     // nesting of the parse
constexpr uint32_t MAX_NODES = 4000;   // bounds the recursion of every walk over a tree
constexpr int MAX_DEPTH = 200;

}  // namespace

// Ends the life of the trees built by expr_node: their nodes stay in the block and are overwritten
// by the next ones. A tree that must outlive this call has to be copied with expr_keep first.
void expr_reset() { line_nodes.used = 0; }

// Sets neither sym nor ps; callers fill those in for X_SYM, X_HERE and X_PSECT nodes.
expr* expr_node(expr_op op, int64_t num, expr* left, expr* right) {
  // Also true on the very first call, when used and size are both 0.
  if (line_nodes.used == line_nodes.size) {
    // Blocks are never moved once handed out: a full block is left behind.
    line_nodes.size = 256;
    line_nodes.block = xnew_array<expr>(line_nodes.size);
    line_nodes.used = 0;
  }
  n_nodes++;
  expr* e = &line_nodes.block[line_nodes.used++];
  *e = expr();
  e->op = op;
  e->num = num;
  e->left = left;
  e->right = right;
  return e;
}

// Copies each node into its own allocation, so the tree survives expr_reset. Symbols and psects
// are shared with the original, not copied. The copy is released with expr_free.
expr* expr_keep(const expr* e) {
  if (!e) return nullptr;
  expr* k = xnew<expr>();
  *k = *e;
  k->left = expr_keep(e->left);
  k->right = expr_keep(e->right);
  return k;
}

// Only for trees from expr_keep. Nodes from expr_node lie inside a block and cannot be passed to
// free one by one.
void expr_free(expr* e) {
  if (!e) return;
  expr_free(e->left);
  expr_free(e->right);
  free(e);
}

static expr* parse_or(const char** p);

static expr* syntax_error(const char* p) {
  // The first position recorded wins, so the message points at the earliest trouble. The null
  // result lets a parser return this call directly.
  if (!syntax_at) syntax_at = p;
  return nullptr;
}

// A word operator (low, high, highword) at p followed by something it applies to.
static expr_op word_operator(const char* p, size_t len) {
  if (word_is(p, len, "low")) return X_LOW;
  if (word_is(p, len, "high")) return X_HIGH;
  if (word_is(p, len, "highword")) return X_HIGHWORD;
  // X_NUM stands for "no operator" here and in parse_unary_nested.
  return X_NUM;
}

// primary = number | identifier | "$" | "(" expression ")"
static expr* parse_primary(const char** pp) {
  const char* p = skip_blanks(*pp);
  unsigned char c = static_cast<unsigned char>(*p);
  expr* e = nullptr;
  if (c == '(') {
    p++;
    e = parse_or(&p);
    if (!e) return nullptr;
    p = skip_blanks(p);
    if (*p != ')') return syntax_error(p);
    p++;
  } else if ((c >= '0' && c <= '9') || c == '\'') {
    int64_t v;
    // No syntax position is recorded on this path, so expr_parse adds no message of its own.
    if (!parse_number(&p, &v)) return nullptr;
    e = expr_node(X_NUM, v, nullptr, nullptr);
  } else if (c == '$' && !is_ident_char(static_cast<unsigned char>(p[1]))) {
    p++;
    // The location is captured while parsing. Together with the psect it lets expr_eval give an
    // offset in a relocatable psect or a plain address in an absolute one.
    e = expr_node(X_HERE, S.line_loc, nullptr, nullptr);
    e->ps = S.cur;
  } else if (is_ident_start(c)) {
    const char* s = p;
    while (is_ident_char(static_cast<unsigned char>(*p))) p++;
    e = expr_node(X_SYM, 0, nullptr, nullptr);
    e->sym = sym_lookup(s, static_cast<size_t>(p - s));
    // Set by parsing alone, even if the rest of the expression turns out to be wrong.
    e->sym->is_referenced = true;
  } else {
    return syntax_error(p);
  }
  *pp = p;
  return e;
}

static expr* parse_unary_nested(const char** pp);

// unary = ("-" | "+" | "~" | "low" | "high" | "highword") unary | primary
static expr* parse_unary(const char** pp) {
  // The two limits guard different recursions. The depth bounds the parser's own stack, as in 200
  // nested parentheses. The node count bounds chains such as a+a+a, which are parsed in a loop but
  // give a tree as deep as the chain is long.
  if (depth >= MAX_DEPTH || n_nodes >= MAX_NODES) return syntax_error(*pp);
  depth++;
  expr* e = parse_unary_nested(pp);
  depth--;
  return e;
}

static expr* parse_unary_nested(const char** pp) {
  const char* p = skip_blanks(*pp);
  expr_op op = X_NUM;
  if (*p == '-') op = X_NEG;
  else if (*p == '~') op = X_NOT;
  else if (*p == '+') op = X_ADD;
  if (op != X_NUM) {
    p++;
  } else if (is_ident_start(static_cast<unsigned char>(*p))) {
    const char* s = p;
    while (is_ident_char(static_cast<unsigned char>(*s))) s++;
    op = word_operator(p, static_cast<size_t>(s - p));
    if (op != X_NUM) p = s;
  }
  // Passes the untouched pp, so that a word which is no operator is read again as a symbol.
  if (op == X_NUM) return parse_primary(pp);
  // Prefix operators nest to the right and bind tighter than binary ones: "low x+1" is (low x)+1,
  // which for x = 0x12FF gives 0x100, not 0.
  expr* e = parse_unary(&p);
  *pp = p;
  // A unary plus leaves no node behind.
  if (!e || op == X_ADD) return e;
  return expr_node(op, 0, e, nullptr);
}

// One level of left-associative binary operators.
struct binary_level {
  // A null spelling ends the list; the X_NUM codes beside it are fillers.
  const char* ops[3];     // spellings
  expr_op codes[3];
  // Parses the operands, which belong to the next tighter level.
  expr* (*next)(const char**);
};

static expr* parse_mul(const char** p);
static expr* parse_add(const char** p);
static expr* parse_shift(const char** p);
static expr* parse_and(const char** p);
static expr* parse_xor(const char** p);

// The tables chain from the tightest level to the loosest: mul, add, shift, and, xor, or. So
// 1|2+3*4<<1 is 1|((2+(3*4))<<1), that is 29.
static const binary_level level_mul = {{"*", "/", "%"}, {X_MUL, X_DIV, X_MOD}, parse_unary};
static const binary_level level_add = {{"+", "-", nullptr}, {X_ADD, X_SUB, X_NUM}, parse_mul};
static const binary_level level_shift = {{"<<", ">>", nullptr}, {X_SHL, X_SHR, X_NUM}, parse_add};
static const binary_level level_and = {{"&", nullptr, nullptr}, {X_AND, X_NUM, X_NUM}, parse_shift};
static const binary_level level_xor = {{"^", nullptr, nullptr}, {X_XOR, X_NUM, X_NUM}, parse_and};
static const binary_level level_or = {{"|", nullptr, nullptr}, {X_OR, X_NUM, X_NUM}, parse_xor};

// Each round makes the tree so far the left operand of the next operator, so 10-3-2 becomes
// (10-3)-2 = 5. When no operator of this level follows, *pp stays just behind the last operand and
// the caller looks at the same text.
static expr* parse_level(const char** pp, const binary_level& l) {
  expr* e = l.next(pp);
  for (;;) {
    if (!e) return nullptr;
    const char* p = skip_blanks(*pp);
    int k = -1;
    for (int i = 0; i < 3 && l.ops[i]; i++)
      if (strncmp(p, l.ops[i], strlen(l.ops[i])) == 0) k = i;
    if (k < 0) return e;
    p += strlen(l.ops[k]);
    expr* r = l.next(&p);
    *pp = p;
    e = r ? expr_node(l.codes[k], 0, e, r) : nullptr;
  }
}

// mul = unary {("*" | "/" | "%") unary}; add, shift, and, xor and or likewise.
static expr* parse_mul(const char** p) { return parse_level(p, level_mul); }
static expr* parse_add(const char** p) { return parse_level(p, level_add); }
static expr* parse_shift(const char** p) { return parse_level(p, level_shift); }
static expr* parse_and(const char** p) { return parse_level(p, level_and); }
static expr* parse_xor(const char** p) { return parse_level(p, level_xor); }
static expr* parse_or(const char** p) { return parse_level(p, level_or); }

// On success *p is left behind the expression. Text after it is no error here; a caller that wants
// the whole string used must check, as operand_expr does.
expr* expr_parse(const char** p) {
  syntax_at = nullptr;
  n_nodes = 0;
  depth = 0;
  expr* e = parse_or(p);
  if (!e && syntax_at) {
    char near[24];
    snprintf(near, sizeof near, "%.20s", *syntax_at ? syntax_at : "end of line");
    asm_error(MSG_EXPR_SYNTAX, near);
  }
  return e;
}

bool expr_is_masked(const expr* e) {
  // Looks at the top node only. Parentheses leave no node, so (x & 0ffh) counts as masked, while x
  // & 0ffh | 1 does not.
  if (!e || e->op != X_AND) return false;
  return (e->right->op == X_NUM && e->right->num == 0xFF) || (e->left->op == X_NUM && e->left->num == 0xFF);
}

// ---------------------------------------------------------------- values

static value abs_value(int64_t v, bool unknown) {
  // The kind is not set here: a default value must be VK_ABS.
  value r;
  r.off = v;
  r.is_unknown = unknown;
  return r;
}

static value complex_value() {
  value r;
  r.kind = VK_COMPLEX;
  return r;
}

static value symbol_value(symbol* s) {
  if (s->kind == SK_UNDEF) {
    // In pass 1 the name may still be defined further down, so it counts as an unknown 0. In later
    // passes an undefined name is an external.
    if (S.pass == 1) return abs_value(0, true);
    value r;
    r.kind = VK_EXT;
    r.ext = s;
    return r;
  }
  if (s->val.is_unknown && S.is_emitting) S.unknown_sym = s;
  return s->val;
}

// Arithmetic wraps at 64 bits; nothing here is undefined for any input.
static int64_t fold(expr_op op, int64_t a, int64_t b) {
  // Unsigned arithmetic wraps, where signed overflow would be undefined.
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  switch (op) {
    case X_ADD: return static_cast<int64_t>(ua + ub);
    case X_SUB: return static_cast<int64_t>(ua - ub);
    case X_MUL: return static_cast<int64_t>(ua * ub);
    // The lowest 64-bit number divided by -1 does not fit and would trap or be undefined, so -1 is
    // handled apart. A divisor of 0 must be stopped before the call, as expr_eval does.
    case X_DIV: return b == -1 ? static_cast<int64_t>(0 - ua) : a / b;
    case X_MOD: return b == -1 ? 0 : a % b;
    case X_AND: return a & b;
    case X_OR: return a | b;
    case X_XOR: return a ^ b;
    // Only the low 6 bits of the count are used, so shifting by 64 leaves the number unchanged.
    case X_SHL: return static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63));
    // Shifts in zeros, so a negative number becomes a large positive one. X_ASR below keeps the
    // sign, which backward branch distances need.
    case X_SHR: return static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63));
    case X_ASR: return a >> (b & 63);
    default: return 0;
  }
}

static value eval_unary(expr_op op, value a) {
  // Even the low byte of a relocatable address depends on where the linker puts the psect, so it
  // cannot be a number yet.
  if (a.kind != VK_ABS) return complex_value();
  int64_t v = a.off;
  switch (op) {
    case X_NEG: v = static_cast<int64_t>(0 - static_cast<uint64_t>(v)); break;
    case X_NOT: v = ~v; break;
    case X_LOW: v &= 0xFF; break;
    // For 0x12345678, low is 0x78, high 0x56, highword 0x1234 and upper 0x34.
    case X_HIGH: v = (v >> 8) & 0xFF; break;
    case X_HIGHWORD: v = (v >> 16) & 0xFFFF; break;
    case X_UPPER: v = (v >> 16) & 0xFF; break;
    default: break;
  }
  return abs_value(v, a.is_unknown);
}

// Sums and differences keep a psect or an external where they can.
static value eval_add_sub(expr_op op, value a, value b) {
  bool unknown = a.is_unknown || b.is_unknown;
  if (a.kind == VK_ABS && b.kind == VK_ABS) return abs_value(fold(op, a.off, b.off), unknown);
  // label+4 and label-4 stay plain offsets in the label's psect, which field_store can turn into a
  // simple relocation.
  if (b.kind == VK_ABS && (a.kind == VK_REL || a.kind == VK_EXT)) {
    a.off = fold(op, a.off, b.off);
    a.is_unknown = unknown;
    return a;
  }
  // Addition only: 4-label would need the address negated, so it ends up complex.
  if (op == X_ADD && a.kind == VK_ABS && (b.kind == VK_REL || b.kind == VK_EXT)) {
    b.off = fold(X_ADD, b.off, a.off);
    b.is_unknown = unknown;
    return b;
  }
  // The unknown base cancels out: offsets 0x20 and 0x08 in one psect differ by 0x18 wherever it is
  // placed.
  if (op == X_SUB && a.kind == b.kind && ((a.kind == VK_REL && a.ps == b.ps) || (a.kind == VK_EXT && a.ext == b.ext)))
    return abs_value(fold(X_SUB, a.off, b.off), unknown);
  return complex_value();
}

value expr_eval(const expr* e) {
  switch (e->op) {
    case X_NUM: return abs_value(e->num, false);
    case X_SYM: return symbol_value(e->sym);
    case X_HERE:
    case X_PSECT: {
      if (!e->ps || psect_is_abs(e->ps)) return abs_value(e->op == X_HERE ? e->num : 0, false);
      value r;
      r.kind = VK_REL;
      r.ps = e->ps;
      r.off = e->op == X_HERE ? e->num : 0;
      return r;
    }
    case X_NEG: case X_NOT: case X_LOW: case X_HIGH: case X_HIGHWORD: case X_UPPER:
      return eval_unary(e->op, expr_eval(e->left));
    case X_ADD: case X_SUB:
      return eval_add_sub(e->op, expr_eval(e->left), expr_eval(e->right));
    default: break;
  }
  value a = expr_eval(e->left), b = expr_eval(e->right);
  if (a.kind != VK_ABS || b.kind != VK_ABS) return complex_value();
  if ((e->op == X_DIV || e->op == X_MOD) && b.off == 0) {
    // An unknown divisor may be a forward reference that just reads as 0 for now, so it gives no
    // message. The unknown result also keeps field_store from checking its range.
    if (!b.is_unknown) asm_value_error(MSG_DIV_ZERO);
    return abs_value(0, true);
  }
  return abs_value(fold(e->op, a.off, b.off), a.is_unknown || b.is_unknown);
}

// ---------------------------------------------------------------- byte code

static void code_const(byte_buf* b, int64_t v) {
  buf_put(b, EC_CONST);
  // Keeps the low 32 bits, so -2 is written as FE FF FF FF.
  buf_put_u32(b, static_cast<uint32_t>(v));
}

static void code_name(byte_buf* b, uint8_t op, const char* name) {
  buf_put(b, op);
  buf_put_str(b, name);
}

// psect + offset
static void code_psect_offset(byte_buf* b, const psect* ps, int64_t off) {
  // Offsets in an absolute psect are already addresses, so no name is written for the linker to
  // add.
  if (!ps || psect_is_abs(ps)) return code_const(b, off);
  if (off) code_const(b, off);
  code_name(b, EC_PSECT, ps->name);
  if (off) buf_put(b, EC_ADD);
}

static void code_value(byte_buf* b, const value& v) {
  switch (v.kind) {
    case VK_ABS: code_const(b, v.off); break;
    case VK_REL: code_psect_offset(b, v.ps, v.off); break;
    case VK_EXT:
      if (v.off) code_const(b, v.off);
      code_name(b, EC_SYM, v.ext->name);
      if (v.off) buf_put(b, EC_ADD);
      break;
    case VK_COMPLEX: break;
  }
}

static void code_symbol(byte_buf* b, symbol* s) {
  if (s->kind == SK_UNDEF) return code_name(b, EC_SYM, s->name);
  // A symbol with a complex value has no number to write, so its kept tree is expanded in place.
  if (s->val.kind != VK_COMPLEX || !s->tree) return code_value(b, s->val);
  // is_busy marks a symbol whose tree is being written. Meeting it again means the definition
  // leads back to itself, and without this test the recursion would not end. The 0 still pushes
  // one value, which the operators around it expect.
  if (s->is_busy) {
    asm_value_error(MSG_CIRCULAR, s->name);
    return code_const(b, 0);
  }
  s->is_busy = true;
  expr_code(b, s->tree);
  s->is_busy = false;
}

static uint8_t binary_code(expr_op op) {
  switch (op) {
    case X_ADD: return EC_ADD;
    case X_SUB: return EC_SUB;
    case X_MUL: return EC_MUL;
    case X_DIV: return EC_DIV;
    case X_MOD: return EC_MOD;
    case X_AND: return EC_AND;
    case X_OR: return EC_OR;
    case X_XOR: return EC_XOR;
    case X_SHL: return EC_SHL;
    case X_SHR: return EC_SHR;
    // A new binary operator needs its own case above, or it would be written as EC_ASR.
    default: return EC_ASR;
  }
}

// The text and the split come before the address because EC_ACCESS works on all three; EC_LOW then
// cuts the result to the field's byte. Unlike expr_code this writes EC_END itself, so the caller
// must not add one.
void expr_code_access(byte_buf* b, const expr* e, const char* text, int split) {
  code_name(b, EC_TEXT, text);
  code_const(b, split);
  expr_code(b, e);
  buf_put(b, EC_ACCESS);
  buf_put(b, EC_LOW);
  buf_put(b, EC_END);
}

void expr_code(byte_buf* b, const expr* e) {
  switch (e->op) {
    case X_NUM: return code_const(b, e->num);
    case X_SYM: return code_symbol(b, e->sym);
    case X_HERE: return code_psect_offset(b, e->ps, e->num);
    case X_PSECT: return code_psect_offset(b, e->ps, 0);
    case X_NEG: expr_code(b, e->left); return buf_put(b, EC_NEG);
    case X_NOT: expr_code(b, e->left); return buf_put(b, EC_NOT);
    case X_LOW: expr_code(b, e->left); return buf_put(b, EC_LOW);
    case X_HIGH: expr_code(b, e->left); return buf_put(b, EC_HIGH);
    case X_HIGHWORD:    // (x >> 16) & 0xFFFF
      // The mask goes first because it is used last. With 0x12345678 pushed on top of 16, EC_SHR
      // leaves 0x1234, which EC_AND then combines with the mask beneath.
      code_const(b, 0xFFFF);
      code_const(b, 16);
      expr_code(b, e->left);
      buf_put(b, EC_SHR);
      return buf_put(b, EC_AND);
    case X_UPPER:       // (x >> 16) & 0xFF
      code_const(b, 16);
      expr_code(b, e->left);
      buf_put(b, EC_SHR);
      return buf_put(b, EC_LOW);
    default:
      // For 10-3 this pushes 3, then 10, and EC_SUB takes the later minus the earlier, giving 7.
      // Swapping the two calls would reverse subtraction, division and shifts.
      expr_code(b, e->right);
      expr_code(b, e->left);
      return buf_put(b, binary_code(e->op));
  }
}
