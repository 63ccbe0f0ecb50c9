// The simplifier against the host compiler. Random statements over
// variables of every integer type (with the shapes that the narrowing,
// comparison, rotate and split rules look for) are written twice from one
// seed: as a C program for the host compiler, which computes each result
// with fixed-width casts for several sets of variable values, and as trees
// built with tree_make and simplified by coriant, which an evaluator of the
// target's arithmetic runs on the same values. The results must agree.
//   simplify_oracle c <count> <seed>            C program on standard output
//   simplify_oracle check <count> <seed> <file>  compare with the host's output
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coriant.h"
#include "msg.h"
#include "oracle_random.h"

namespace {
// Types and variables share one numbering. A type index t counts sizes from one byte up, signed
// even and unsigned odd, and variable v has type v / VARS_PER_TYPE, so variables 6 and 7 are the
// pair of type 3. The generator, the C text, the symbols and the rows of values in main all depend
// on this layout.
constexpr int VARS_PER_TYPE = 2;
constexpr int N_VARS = N_TYPES * VARS_PER_TYPE;
// Sets of variable values per statement: case i owns rows i * SETS to i * SETS + 3 of the value
// table, in both modes.
constexpr int SETS = 4;

int64_t lo_of(int t) { return types[t].is_signed ? -((int64_t)1 << (8 * types[t].size - 1)) : 0; }
int64_t hi_of(int t) {
  uint32_t bits = 8 * types[t].size;
  return types[t].is_signed ? ((int64_t)1 << (bits - 1)) - 1 : ((int64_t)1 << bits) - 1;
}

// Keeps the low bits of v and, for a signed type whose top bit is set, fills the bits above with
// ones. For a signed byte, 200 is C8h with bit 7 set, so it becomes -56.
int64_t wrap(int64_t v, int t) {
  uint32_t bits = 8 * types[t].size;
  uint64_t u = (uint64_t)v & (((uint64_t)1 << bits) - 1);
  if (types[t].is_signed && (u >> (bits - 1))) return (int64_t)(u | ~(((uint64_t)1 << bits) - 1));
  return (int64_t)u;
}

// Four draws in six land on or near the edges of the type, where narrowing and comparison rules
// are most likely to go wrong: the two limits, -4 to 4 (0 to 8 when unsigned), and -1 or the top
// three values.
int64_t random_value(int t) {
  switch (below(6)) {
    case 0: return lo_of(t);
    case 1: return hi_of(t);
    case 2: return (int64_t)below(9) - (types[t].is_signed ? 4 : 0);
    case 3: return types[t].is_signed ? -1 : hi_of(t) - below(3);
    default: return wrap(((int64_t)rnd() << 32) | rnd(), t);
  }
}

// ---- the generated statements ----------------------------------------------------------------

enum kind { K_CONST, K_VAR, K_UNARY, K_BINARY, K_CONV, K_COMPARE, K_NOT, K_LOGIC, K_QUEST };

// One node of a generated expression, kept apart from coriant's own trees so that the same choice
// can be written as C by c_text and as a tree by build. A constant uses value, a variable uses
// var, and K_QUEST has its condition in a and its arms in b and c.
struct gen {
  kind k;
  int op = 0;
  int type = 0;       // result type (index), comparisons: type of the operands
  int64_t value = 0;
  int var = 0;
  gen* a = nullptr;
  gen* b = nullptr;
  gen* c = nullptr;
};

// Owns the nodes: main deletes them through this list and not by walking the expressions, so a
// node must be created by make.
std::vector<gen*> all_gens;
gen* make(kind k, int op, int type, gen* a = nullptr, gen* b = nullptr, gen* c = nullptr) {
  gen* g = new gen{k, op, type};
  g->a = a;
  g->b = b;
  g->c = c;
  all_gens.push_back(g);
  return g;
}
// The value is wrapped here, so the C text and the tree start from the same number, in range for
// its type.
gen* constant(int t, int64_t v) {
  gen* g = make(K_CONST, 0, t);
  g->value = wrap(v, t);
  return g;
}
gen* variable(int t) {
  gen* g = make(K_VAR, 0, t);
  g->var = t * VARS_PER_TYPE + (int)below(VARS_PER_TYPE);
  return g;
}
gen* conv(gen* a, int t) { return make(K_CONV, 0, t, a); }
// The count is a constant of type 1, an unsigned byte, whatever the type of a; c_text reads it
// straight from b->value, so a shift needs a constant right operand.
gen* shift(int op, gen* a, int k) { return make(K_BINARY, op, a->type, a, constant(1, k)); }
int unsigned_of(uint32_t size) { return (int)(2 * (size - 1) + 1); }
int signed_of(uint32_t size) { return (int)(2 * (size - 1)); }

gen* expression(int t, int depth);

// The operand type is drawn afresh, independent of the type the result is used in. Half the time
// the right side is a constant, the form many comparison rules need.
gen* comparison(int depth) {
  static const int ops[] = {OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE};
  int u = (int)below(N_TYPES);
  gen* a = expression(u, depth + 1);
  gen* b = below(2) ? constant(u, random_value(u)) : expression(u, depth + 1);
  return make(K_COMPARE, ops[below(6)], u, a, b);
}

// A non-zero divisor.
gen* divisor(int t) {
  if (below(2)) {
    int64_t k = 0;
    while (k == 0) k = random_value(t);
    return constant(t, k);
  }
  // A one-byte type has no narrower type to widen from, so it gets a plain constant.
  if (t < 2) return constant(t, 3);
  int u = unsigned_of(1 + below((uint32_t)types[t].size - 1));
  // Setting bit 0 makes the divisor non-zero whatever value the variable holds at run time.
  return make(K_BINARY, OP_OR, t, conv(variable(u), t), constant(t, 1));
}

gen* binary(int t, int depth) {
  static const int ops[] = {OP_ADD, OP_SUB, OP_MUL, OP_AND, OP_OR, OP_XOR, OP_DIV, OP_MOD, OP_SHL, OP_SHR};
  int op = ops[below(10)];
  gen* a = expression(t, depth + 1);
  // The count stays below the width of the type (0 to 15 for two bytes), as a C shift requires.
  if (op == OP_SHL || op == OP_SHR) return shift(op, a, (int)below(8 * types[t].size));
  if (op == OP_DIV || op == OP_MOD) return make(K_BINARY, op, t, a, divisor(t));
  return make(K_BINARY, op, t, a, below(3) ? expression(t, depth + 1) : constant(t, random_value(t)));
}

// The shapes the narrowing and comparison rules look for.
gen* special(int t, int depth) {
  static const int cmps[] = {OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE};
  uint32_t size = types[t].size;
  switch (below(8)) {
    case 0:   // (T)v & c
      if (size > 1) {
        // The indices below (size - 1) * 2 are exactly the types narrower than T: for three bytes,
        // 0 to 3, the signed and unsigned types of one and two bytes. The same draw picks the
        // narrow types further down.
        int u = (int)below((size - 1) * 2);
        int64_t c = below(2) ? random_value(u) : random_value(t);
        return make(K_BINARY, OP_AND, t, conv(variable(u), t), constant(t, c));
      }
      break;
    case 1:   // (T)(v >> k) & c
      if (size > 1) {
        int u = (int)below((size - 1) * 2);
        int k = (int)below(8 * types[u].size);
        // The first choice keeps the mask within the low 8 * size - k bits, with 16 at most: for
        // two bytes and k = 5 it is below 2048. The other choice may set any bits, so masks that
        // reach past the shifted value occur too.
        int64_t c = below(2) ? (int64_t)below(1u << (8 * size - k > 16 ? 16 : 8 * size - k)) : random_value(t);
        return make(K_BINARY, OP_AND, t, conv(shift(OP_SHR, variable(u), k), t), constant(t, c));
      }
      break;
    case 2:   // (T)u op c, (T)u op (T)u2
      if (size > 1) {
        static const int ops[] = {OP_DIV, OP_MOD, OP_SHR, OP_OR, OP_XOR, OP_AND};
        int op = ops[below(6)];
        int u = unsigned_of(1 + below(size - 1));
        gen* a = conv(variable(u), t);
        // Half the time the widened value passes through a mask first. Its constant comes from the
        // narrow range or from the full one, so the upper bytes are sometimes known to be zero and
        // sometimes not.
        if (below(2) == 0) {
          static const int masks[] = {OP_AND, OP_OR, OP_XOR};
          a = make(K_BINARY, masks[below(3)], t, a, constant(t, below(2) ? random_value(u) : random_value(t)));
        }
        if (op == OP_SHR) return shift(op, a, (int)below(8 * size));
        if (op == OP_DIV || op == OP_MOD) return make(K_BINARY, op, t, a, divisor(t));
        gen* b = below(2) ? constant(t, below(2) ? random_value(u) : random_value(t))
                          : conv(variable(unsigned_of(1 + below(types[u].size))), t);
        return make(K_BINARY, op, t, a, b);
      }
      break;
    case 3: {   // (unsigned T)s against a small constant
      if (size == 1) break;
      int s = signed_of(1 + below(size - 1));
      int ut = unsigned_of(size);
      // The small constants run from 0 to one past the largest value of s: for a signed byte up to
      // 128, which takes in both sides of the edge at 127. A negative s becomes a large unsigned
      // number in ut.
      int64_t c = below(2) ? (int64_t)below((uint32_t)(hi_of(s) + 2)) : random_value(ut);
      return conv(make(K_COMPARE, cmps[below(6)], ut, conv(variable(s), ut), constant(ut, c)), t);
    }
    case 4: {   // (x & m) against a constant
      int u = (int)below(N_TYPES);
      uint32_t half = types[u].size / 2;
      // Mostly the mask and the constant fit in the lower half of x: up to 255 for two or three
      // bytes, up to 65535 for four. A one-byte type has half = 0, so there the mask is 1 and the
      // constant 0 or 1.
      int64_t top = half ? ((int64_t)1 << (8 * half)) - 1 : 1;
      int64_t m = below(3) ? (int64_t)below((uint32_t)top) + 1 : random_value(u);
      int64_t c = below(3) ? (int64_t)below((uint32_t)top + 1) : random_value(u);
      gen* x = below(2) ? variable(u) : expression(u, depth + 1);
      return conv(make(K_COMPARE, cmps[below(6)], u, make(K_BINARY, OP_AND, u, x, constant(u, m)), constant(u, c)), t);
    }
    case 5: {   // two widened values compared
      int w = 2 + (int)below(N_TYPES - 2);
      uint32_t ws = types[w].size;
      // Both types are narrower than w but are drawn separately, so the two sides can differ in
      // size and in sign.
      int a = (int)below((ws - 1) * 2), b = (int)below((ws - 1) * 2);
      return conv(make(K_COMPARE, cmps[below(6)], w, conv(variable(a), w), conv(variable(b), w)), t);
    }
    case 6: {   // ~x against a constant
      int u = (int)below(N_TYPES);
      return conv(make(K_COMPARE, below(2) ? OP_EQ : OP_NE, u, make(K_UNARY, OP_COMPL, u, variable(u)),
                       constant(u, random_value(u))),
                  t);
    }
    default: {   // (x & b) against b
      int u = (int)below(N_TYPES);
      // Mostly a single bit, with c equal to it three times in four. In a signed byte bit 7 is
      // 128, which constant wraps to -128 for the mask and the comparison alike.
      int64_t bit = below(3) ? (int64_t)1 << below(8 * types[u].size) : random_value(u);
      int64_t c = below(4) ? bit : random_value(u);
      return conv(make(K_COMPARE, below(2) ? OP_EQ : OP_NE, u, make(K_BINARY, OP_AND, u, variable(u), constant(u, bit)),
                       constant(u, c)),
                  t);
    }
  }
  // Reached when T has one byte and the chosen shape needs a narrower type.
  return variable(t);
}

// Gives a 0 or 1 value. The depth is passed on unchanged because comparison adds one for its
// operands, so the recursion still ends.
gen* truth(int depth) {
  switch (below(4)) {
    case 0: return make(K_NOT, 0, 0, comparison(depth));
    case 1: return make(K_LOGIC, below(2) ? OP_LAND : OP_LOR, 0, comparison(depth), comparison(depth));
    default: return comparison(depth);
  }
}

gen* expression(int t, int depth) {
  // From depth 3 on, below(4) reaches just the constant and the variables, which ends the
  // recursion. Above that, picks 12 to 17, a third of the draws, go to the special shapes.
  uint32_t pick = depth >= 3 ? below(4) : below(18);
  switch (pick) {
    case 0: return constant(t, random_value(t));
    case 1:
    case 2:
    case 3: return variable(t);
    case 4: return make(K_UNARY, below(2) ? OP_NEG : OP_COMPL, t, expression(t, depth + 1));
    case 5: return conv(expression((int)below(N_TYPES), depth + 1), t);
    case 6: return conv(truth(depth), t);
    case 7: return make(K_QUEST, 0, t, truth(depth), expression(t, depth + 1), expression(t, depth + 1));
    case 8:
    case 9:
    case 10:
    case 11: return binary(t, depth);
    default: return special(t, depth);
  }
}

struct statement {
  int target;   // variable index, or -1 for _r (long)
  gen* value;
};

statement make_statement() {
  switch (below(5)) {
    case 0: {   // a rotate, in the variable's own type or through a wider one
      int t = unsigned_of(1 + below(4));
      uint32_t bits = 8 * types[t].size;
      int n = 1 + (int)below(bits - 1);
      int x = t * VARS_PER_TYPE + (int)below(VARS_PER_TYPE);
      static const int ops[] = {OP_OR, OP_ADD, OP_XOR};
      int op = ops[below(3)];
      gen* v1 = make(K_VAR, 0, t);
      gen* v2 = make(K_VAR, 0, t);
      // Both halves shift the same variable. One time in five it is the other variable of the
      // type, so the result goes to a different target: for t = 3 and x = 6 it is 6 + 7 % 2 = 7.
      v1->var = v2->var = below(5) ? x : t * VARS_PER_TYPE + (x + 1) % VARS_PER_TYPE;
      // A true rotate needs the counts to add up to the width, such as 3 and 5 in a byte. One time
      // in six the second count is arbitrary, giving near misses that must not be turned into a
      // rotate.
      int m = below(6) ? (int)bits - n : (int)below(bits);
      if (types[t].size < 4 && below(2)) {
        // The wider type is signed, but t is unsigned and narrower, so the widened value is not
        // negative and the right shift brings in zeros. Bits that a left shift pushes out of w lie
        // above those the final conversion keeps.
        int w = types[t].size == 1 ? 2 : 6;
        gen* l = shift(OP_SHL, conv(v1, w), n);
        gen* r = shift(OP_SHR, conv(v2, w), m);
        bool swap = below(2);
        return {x, conv(make(K_BINARY, op, w, swap ? r : l, swap ? l : r), t)};
      }
      gen* l = shift(OP_SHL, v1, n);
      gen* r = shift(OP_SHR, v2, m);
      return below(2) ? statement{x, make(K_BINARY, op, t, l, r)} : statement{x, make(K_BINARY, op, t, r, l)};
    }
    case 1: {   // x = y op z, 4-byte
      int t = 6 + (int)below(2);
      int x = t * VARS_PER_TYPE + (int)below(VARS_PER_TYPE);
      static const int ops[] = {OP_ADD, OP_SUB, OP_AND, OP_OR, OP_XOR};
      // Starting at depth 2 leaves room for one more level, so the operands stay small and the
      // 4-byte operation itself is what is tested.
      gen* y = expression(t, 2);
      gen* z = expression(t, 2);
      return {x, make(K_BINARY, ops[below(5)], t, y, z)};
    }
    case 2: {   // x = expression of x's type, x possibly inside
      int t = (int)below(N_TYPES);
      return {t * VARS_PER_TYPE + (int)below(VARS_PER_TYPE), expression(t, 0)};
    }
    // A long is as wide as the widest type here, so the conversion loses no bits of the result.
    default: return {-1, conv(expression((int)below(N_TYPES), 0), 6)};
  }
}

// ---- the C side ----------------------------------------------------------------

std::string var_name(int v) { return std::string("v_") + types[v / VARS_PER_TYPE].letter + std::to_string(v % VARS_PER_TYPE); }
std::string num(int64_t v) { return std::to_string((long long)v) + "LL"; }
std::string W(int t, const std::string& s) { return std::string("W_") + types[t].letter + "(" + s + ")"; }

const char* c_op(int op) {
  switch (op) {
    case OP_ADD: return "+";
    case OP_SUB: return "-";
    case OP_MUL: return "*";
    case OP_AND: return "&";
    case OP_OR: return "|";
    case OP_XOR: return "^";
    case OP_DIV: return "/";
    case OP_MOD: return "%";
    case OP_SHL: return "<<";
    case OP_SHR: return ">>";
    case OP_EQ: return "==";
    case OP_NE: return "!=";
    case OP_LT: return "<";
    case OP_LE: return "<=";
    case OP_GT: return ">";
    case OP_GE: return ">=";
    case OP_LAND: return "&&";
    case OP_LOR: return "||";
    case OP_NEG: return "-";
    case OP_COMPL: return "~";
    default: return "?";
  }
}

// Gives C text whose value is an int64_t already in range for its type, since W wraps the result
// of each operation. The host's own int size and promotion rules therefore have no effect on the
// result.
std::string c_text(const gen* g) {
  switch (g->k) {
    case K_CONST: return W(g->type, num(g->value));
    case K_VAR: return var_name(g->var);
    // The operand's text begins with W_, v_ or a parenthesis, so two minus signs cannot run
    // together into a decrement.
    case K_UNARY: return W(g->type, std::string(c_op(g->op)) + c_text(g->a));
    case K_BINARY:
      // Left shifts, sums, differences and products are computed unsigned, since overflow of
      // signed numbers and shifts of negative ones are undefined in C; W then takes the low bits.
      if (g->op == OP_SHL) return W(g->type, "(uint64_t)" + c_text(g->a) + " << " + std::to_string(g->b->value));
      // The operand is signed and 64 bits wide, so this counts on the host to shift negative
      // numbers arithmetically.
      if (g->op == OP_SHR) return W(g->type, c_text(g->a) + " >> " + std::to_string(g->b->value));
      if (g->op == OP_ADD || g->op == OP_SUB || g->op == OP_MUL)
        return W(g->type, "(uint64_t)" + c_text(g->a) + " " + c_op(g->op) + " (uint64_t)" + c_text(g->b));
      return W(g->type, c_text(g->a) + " " + c_op(g->op) + " " + c_text(g->b));
    case K_CONV: return W(g->type, c_text(g->a));
    case K_COMPARE:
    case K_LOGIC: return "(" + c_text(g->a) + " " + c_op(g->op) + " " + c_text(g->b) + ")";
    case K_NOT: return "(!" + c_text(g->a) + ")";
    case K_QUEST: return "(" + c_text(g->a) + " ? " + c_text(g->b) + " : " + c_text(g->c) + ")";
  }
  return "?";
}

// ---- the tree side ----------------------------------------------------------------

cg_symbol* symbols[N_VARS];
cg_symbol* result_symbol;

cg_type* type_of(int t) { return type_parse(types[t].letter); }

node* build(const gen* g) {
  switch (g->k) {
    case K_CONST: {
      // An unsigned long above 2147483647 is stored as a negative number, 4294967295 as -1; the
      // node's type lets norm recover it.
      node* c = const_node((int32_t)g->value);
      c->type = type_of(g->type);
      return c;
    }
    case K_VAR: return id_node(symbols[g->var]);
    case K_UNARY: return tree_make(g->op, build(g->a), nullptr);
    case K_BINARY: {
      node* n = tree_make(g->op, build(g->a), build(g->b));
      // Fixes the type in which the node computes, to match the W cast that c_text writes around
      // the same operation.
      n->type = type_of(g->type);
      return n;
    }
    case K_CONV: return tree_make(OP_CONV, build(g->a), type_node(type_of(g->type)));
    case K_COMPARE:
    case K_LOGIC: return tree_make(g->op, build(g->a), build(g->b));
    case K_NOT: return tree_make(OP_NOT, build(g->a), nullptr);
    case K_QUEST: {
      node* arms = tree_make(OP_COLON, build(g->b), build(g->c));
      return tree_make(OP_QUEST, build(g->a), arms);
    }
  }
  return nullptr;
}

// The target's arithmetic over the simplified tree: each node computes in
// its own type; division, right shifts and comparisons take the class and
// width of their left operand.
std::map<const cg_symbol*, int64_t> memory;
// Set when eval meets something it cannot compute. main clears it before each run and counts such
// a run as a failure even if the value agrees.
bool eval_failed = false;

// The counterpart of wrap for coriant's types: a bit type gives 0 or 1, and sizes of four bytes or
// more count as 32 bits.
int64_t norm(int64_t v, cg_type* t) {
  uint32_t size = type_size(t);
  arith_kind a = type_arith(t);
  if (a == AK_BIT || size == 0) return v != 0;
  uint32_t bits = size >= 4 ? 32 : 8 * size;
  uint64_t u = (uint64_t)v & (((uint64_t)1 << bits) - 1);
  if (a == AK_SIGNED && (u >> (bits - 1))) return (int64_t)(u | ~(((uint64_t)1 << bits) - 1));
  return (int64_t)u;
}

bool is_signed(cg_type* t) { return type_arith(t) == AK_SIGNED; }
uint32_t bits_of(cg_type* t) { return type_size(t) >= 4 ? 32 : 8 * type_size(t); }

int64_t eval(const node* n);

// lt is the type of the left operand, which governs division and shifts, and t is the type the
// result is wrapped to.
int64_t operate(int op, int64_t a, int64_t b, cg_type* lt, cg_type* t) {
  switch (op) {
    case OP_ADD: return norm((int64_t)((uint64_t)a + (uint64_t)b), t);
    case OP_SUB: return norm((int64_t)((uint64_t)a - (uint64_t)b), t);
    case OP_MUL: return norm((int64_t)((uint64_t)a * (uint64_t)b), t);
    case OP_AND: return norm(a & b, t);
    case OP_OR: return norm(a | b, t);
    case OP_XOR: return norm(a ^ b, t);
    case OP_DIV:
    case OP_MOD: {
      a = norm(a, lt);
      b = norm(b, lt);
      if (b == 0) {
        eval_failed = true;
        return 0;
      }
      // The division is done in 64 bits, so -2147483648 / -1 gives 2147483648 without overflow,
      // and norm wraps it back to -2147483648, as the C program does.
      return norm(op == OP_DIV ? a / b : a % b, t);
    }
    case OP_SHL: return b >= 64 ? 0 : norm((int64_t)((uint64_t)norm(a, lt) << b), t);
    case OP_SHR: {
      a = norm(a, lt);
      // A count of the full width or more leaves copies of the sign: -1 for a negative signed
      // value, otherwise 0.
      if (b >= bits_of(lt)) return norm(is_signed(lt) && a < 0 ? -1 : 0, t);
      return norm(a >> b, t);
    }
    default: eval_failed = true; return 0;
  }
}

int binary_of(int compound) {
  switch (compound) {
    case OP_ASADD: return OP_ADD;
    case OP_ASSUB: return OP_SUB;
    case OP_ASMUL: return OP_MUL;
    case OP_ASAND: return OP_AND;
    case OP_ASOR: return OP_OR;
    case OP_ASXOR: return OP_XOR;
    case OP_ASDIV: return OP_DIV;
    case OP_ASMOD: return OP_MOD;
    case OP_ASSHL: return OP_SHL;
    case OP_ASSHR: return OP_SHR;
    default: return 0;
  }
}

int64_t eval(const node* n) {
  if (!n) {
    eval_failed = true;
    return 0;
  }
  switch (n->op) {
    case OP_CONST: return norm(n->value, n->type);
    case OP_ID: return norm(memory[n->sym], n->type);
    case OP_CONV: return norm(eval(n->left), n->right->type);
    case OP_NEG: return norm(-eval(n->left), n->type);
    case OP_COMPL: return norm(~eval(n->left), n->type);
    case OP_NOT: return !eval(n->left);
    // The right side runs only when the left is true, so an assignment inside it has its effect
    // just when C would give it one.
    case OP_LAND: return eval(n->left) && eval(n->right);
    case OP_LOR: return eval(n->left) || eval(n->right);
    case OP_SEQ:
      eval(n->left);
      return eval(n->right);
    case OP_QUEST: {
      const node* arms = n->right;
      return norm(eval(n->left) ? eval(arms->left) : eval(arms->right), n->type);
    }
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
      cg_type* lt = n->left->type;
      // The right value is brought to the left operand's type too: against an unsigned byte, -1
      // compares as 255.
      int64_t a = norm(eval(n->left), lt), b = norm(eval(n->right), lt);
      switch (n->op) {
        case OP_EQ: return a == b;
        case OP_NE: return a != b;
        case OP_LT: return a < b;
        case OP_LE: return a <= b;
        case OP_GT: return a > b;
        default: return a >= b;
      }
    }
    default: break;
  }
  if (op_is_binary(n->op) && (op_flags(n->op) & 0xC00C) == 0x8008) {
    // Values are kept by symbol, so a store needs a plain variable on the left.
    if (!n->left || n->left->op != OP_ID) {
      eval_failed = true;
      return 0;
    }
    cg_symbol* x = n->left->sym;
    cg_type* t = n->left->type;
    int64_t old = norm(memory[x], t);
    int64_t v = eval(n->right);
    int64_t result = 0;
    if (n->op == OP_ASSIGN) {
      result = norm(v, t);
    } else if (n->op == OP_SHL_GE || n->op == OP_SHR_LE) {
      uint32_t bits = bits_of(t);
      uint64_t u = (uint64_t)old & (((uint64_t)1 << bits) - 1);
      // A rotate right by k is done as a rotate left by bits - k. For the byte 81h rotated right
      // by 1, k becomes 7 and the two parts, 4080h and 40h, leave C0h after norm. The second
      // remainder keeps a count of 0 at 0.
      uint32_t k = (uint32_t)v % bits;
      if (n->op == OP_SHR_LE) k = (bits - k) % bits;
      result = norm((int64_t)((u << k) | (k ? u >> (bits - k) : 0)), t);
    } else {
      int op = binary_of(n->op);
      if (!op) {
        eval_failed = true;
        return 0;
      }
      // A shift count keeps its own type, since an unsigned byte count of 200 would turn into -56
      // in a signed byte target; other right operands are first converted to the target's type.
      result = operate(op, old, norm(v, (op == OP_SHL || op == OP_SHR) ? n->right->type : t), t, t);
    }
    memory[x] = result;
    return result;
  }
  if (op_is_binary(n->op)) {
    int64_t a = eval(n->left), b = eval(n->right);
    return operate(n->op, a, b, n->left->type, n->type);
  }
  eval_failed = true;
  return 0;
}

std::string tree_text(const node* n) {
  if (!n) return "?";
  if (n->op == OP_ID) return n->sym->name;
  if (n->op == OP_CONST) return std::to_string(n->value);
  if (n->op == OP_TYPE) return "`" + std::string(type_strip(n->type)->name ? type_strip(n->type)->name : "?");
  std::string s = std::string("(") + op_name(n->op);
  if (n->type && type_strip(n->type) && type_strip(n->type)->name) s += ":" + std::string(type_strip(n->type)->name);
  s += " " + tree_text(n->left);
  if (op_is_binary(n->op)) s += " " + tree_text(n->right);
  return s + ")";
}
}  // namespace

void prog_exit(int status) { exit(status); }

int main(int argc, char** argv) {
  bool is_c = argc == 4 && strcmp(argv[1], "c") == 0;
  bool is_check = argc == 5 && strcmp(argv[1], "check") == 0;
  if (!is_c && !is_check) {
    fprintf(stderr, "usage: simplify_oracle c <count> <seed> | check <count> <seed> <host output>\n");
    return 2;
  }
  int count = atoi(argv[2]);
  // The state is odd and so not zero even for seed 0, which gives 1.
  state = (uint64_t)strtoull(argv[3], nullptr, 10) * 2 + 1;
  std::vector<statement> cases;
  std::vector<int64_t> values;   // per case, per set, per variable
  // The draws come before the modes part, so both runs make the same cases from the same count and
  // seed. Use one build for both, as C++ leaves open the order in which random draws among a
  // call's arguments happen. The values follow each statement directly, so a larger count keeps
  // the earlier cases.
  for (int i = 0; i < count; i++) {
    cases.push_back(make_statement());
    for (int s = 0; s < SETS; s++)
      for (int v = 0; v < N_VARS; v++) values.push_back(random_value(v / VARS_PER_TYPE));
  }
  if (is_c) {
    printf("#include <stdint.h>\n#include <stdio.h>\n");
    for (int t = 0; t < N_TYPES; t++) {
      uint32_t bits = 8 * types[t].size;
      unsigned long long mask = ((uint64_t)1 << bits) - 1;
      if (types[t].is_signed)
        printf("static int64_t W_%s(int64_t v) { uint64_t u = (uint64_t)v & 0x%llxULL; "
               "return (u >> %u) ? (int64_t)(u | ~0x%llxULL) : (int64_t)u; }\n",
               types[t].letter, mask, bits - 1, mask);
      else
        printf("static int64_t W_%s(int64_t v) { return (int64_t)((uint64_t)v & 0x%llxULL); }\n", types[t].letter, mask);
    }
    printf("static int64_t v_r;\n");
    for (int v = 0; v < N_VARS; v++) printf("static int64_t %s;\n", var_name(v).c_str());
    printf("static const int64_t values[%d][%d] = {\n", count * SETS, N_VARS);
    for (size_t i = 0; i < values.size(); i += N_VARS) {
      printf("{");
      for (int v = 0; v < N_VARS; v++) printf("%lldLL,", (long long)values[i + v]);
      printf("},\n");
    }
    printf("};\nstatic void load(int k) {\n");
    for (int v = 0; v < N_VARS; v++) printf("  %s = values[k][%d];\n", var_name(v).c_str(), v);
    printf("}\nint main(void) {\n  int k;\n");
    for (int i = 0; i < count; i++) {
      const statement& st = cases[i];
      std::string target = st.target < 0 ? "v_r" : var_name(st.target);
      int t = st.target < 0 ? 6 : st.target / VARS_PER_TYPE;
      // The variables are loaded again before each evaluation because the previous one may have
      // changed its target. One number is printed per set, in the order in which the check mode
      // reads them.
      printf("  for (k = %d; k < %d; k++) { load(k); %s = %s; printf(\"%%lld\\n\", (long long)%s); }\n", i * SETS,
             (i + 1) * SETS, target.c_str(), W(t, c_text(st.value)).c_str(), target.c_str());
    }
    printf("  return 0;\n}\n");
    for (gen* g : all_gens) delete g;
    return 0;
  }
  FILE* host = fopen(argv[4], "r");
  if (!host) return 2;
  sym_reset();
  sym_install_base_types(false);
  for (int v = 0; v < N_VARS; v++) {
    std::string name = "_" + var_name(v);
    symbols[v] = sym_find_or_make(name.c_str());
    symbols[v]->kind = 'F';
    symbols[v]->storage = SC_EXTERN;
    symbols[v]->type = type_of(v / VARS_PER_TYPE);
  }
  result_symbol = sym_find_or_make("_r");
  result_symbol->kind = 'F';
  result_symbol->storage = SC_EXTERN;
  result_symbol->type = type_of(6);
  simplify_silent = true;
  int failures = 0;
  for (int i = 0; i < count; i++) {
    const statement& st = cases[i];
    cg_symbol* target = st.target < 0 ? result_symbol : symbols[st.target];
    // The tree is built and simplified once per case, then evaluated on all its sets of values.
    node* tree = simplify_expression(tree_make(OP_ASSIGN, id_node(target), build(st.value)));
    for (int s = 0; s < SETS; s++) {
      long long want = 0;
      if (fscanf(host, "%lld", &want) != 1) {
        fprintf(stderr, "host output ends early\n");
        return 1;
      }
      // Set 1 of case 2 is row 9 of the table, the row the C program loads for k = 9.
      const int64_t* set = &values[((size_t)i * SETS + s) * N_VARS];
      memory.clear();
      for (int v = 0; v < N_VARS; v++) memory[symbols[v]] = set[v];
      eval_failed = false;
      eval(tree);
      // The result is read from the target and not from the value eval returns, so the simplifier
      // may rewrite the assignment in any form that leaves the right value stored.
      int64_t got = norm(memory[target], target->type);
      if (eval_failed || got != want) {
        // Differences are all counted, but only the first ten are printed, with the C text and the
        // simplified tree.
        if (failures++ < 10)
          fprintf(stderr, "case %d set %d: host %lld, simplified %lld%s\n  %s\n  %s\n", i, s, want, (long long)got,
                  eval_failed ? " (not evaluable)" : "", c_text(st.value).c_str(), tree_text(tree).c_str());
      }
    }
    tree_free(tree);
  }
  fclose(host);
  for (gen* g : all_gens) delete g;
  if (failures) {
    fprintf(stderr, "%d results differ\n", failures);
    return 1;
  }
  printf("ok %d cases\n", count);
  return 0;
}
