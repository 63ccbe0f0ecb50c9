// Writes random constant expressions over every integer type twice: as
// intermediate code for coriant (one statement "_r = (long)e" each) and as
// a C program for the host compiler, which computes each value with
// fixed-width casts (int 16 bits, short long 24, long 32) and prints it. The
// folded constants in coriant's dump must equal the host's output.
//   fold_oracle <out.parsel> <out.c> <count> <seed>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oracle_random.h"

namespace {

// Both halves are built from the same random draws, so they describe one value. The C half of an
// expression of type t is already inside t's range, which lets callers nest it without wrapping it
// again.
struct text {
  std::string ic;   // intermediate code
  std::string c;    // C
};

std::string num(int64_t v) { return std::to_string((long long)v); }

// A value of the type: small numbers, the ends of the range, or anything.
int64_t random_value(const int_type& t) {
  // For a signed 16-bit type this gives lo = -32768 and hi = 32767, unsigned 0 to 65535. Working
  // in int64_t leaves room for the limits of a 32-bit type.
  int bits = 8 * t.size;
  int64_t lo = t.is_signed ? -((int64_t)1 << (bits - 1)) : 0;
  int64_t hi = t.is_signed ? ((int64_t)1 << (bits - 1)) - 1 : ((int64_t)1 << bits) - 1;
  switch (below(6)) {
    case 0: return lo;
    case 1: return hi;
    case 2: return (int64_t)below(9) - (t.is_signed ? 4 : 0);
    case 3: return t.is_signed ? -1 : hi - below(3);
    default: {
      // Two draws fill 64 bits, then the remainder by the number of values (256 for one byte, 2^32
      // for four) picks an offset from lo.
      uint64_t r = ((uint64_t)rnd() << 32 | rnd()) % (uint64_t)(hi - lo + 1);
      return lo + (int64_t)r;
    }
  }
}

text constant(const int_type& t, int64_t v) {
  // The type's letter is pasted onto W_, so c_head needs a function for each letter in types. The
  // LL suffix keeps the literal 64 bits wide.
  return {"-> " + num(v) + " `" + t.letter, std::string("W_") + t.letter + "(" + num(v) + "LL)"};
}

// Fills only the C half; callers take .c and put the intermediate code together themselves.
text wrap(const int_type& t, const std::string& c) { return {"", std::string("W_") + t.letter + "(" + c + ")"}; }

text expression(const int_type& t, int depth);

// A truth value: a comparison of two values of one type.
text comparison(int depth) {
  static const char* const ops[] = {"==", "!=", "<", "<=", ">", ">="};
  const int_type& u = types[below(N_TYPES)];
  const char* op = ops[below(6)];
  // The two declarators are evaluated left to right, so a comes from the earlier draws. Both sides
  // share type u, which is drawn independently of the type around the comparison.
  text a = expression(u, depth + 1), b = expression(u, depth + 1);
  return {std::string(op) + " " + a.ic + " " + b.ic, "(" + a.c + " " + op + " " + b.c + ")"};
}

text truth(int depth) {
  switch (below(4)) {
    case 0: {
      text a = comparison(depth);
      return {"! " + a.ic, "(!" + a.c + ")"};
    }
    case 1:
    case 2: {
      const char* op = below(2) ? "&&" : "||";
      text a = comparison(depth), b = comparison(depth);
      return {std::string(op) + " " + a.ic + " " + b.ic, "(" + a.c + " " + op + " " + b.c + ")"};
    }
    default: return comparison(depth);
  }
}

text binary(const int_type& t, int depth) {
  static const char* const ops[] = {"+", "-", "*", "&", "|", "^", "/", "%", "<<", ">>"};
  std::string op = ops[below(10)];
  text a = expression(t, depth + 1);
  if (op == "<<" || op == ">>") {
    // The count stays below the type's width, 0 to 15 for 16 bits. The left shift goes through
    // uint64_t because C leaves shifting a negative value undefined; the right shift stays signed
    // to keep the sign.
    int k = (int)below((uint32_t)(8 * t.size));
    std::string shifted = op == "<<" ? "((uint64_t)" + a.c + " << " + num(k) + ")" : "(" + a.c + " >> " + num(k) + ")";
    return {op + " " + a.ic + " -> " + num(k) + " `uc", wrap(t, shifted).c};
  }
  // The divisor is a constant redrawn until it is not zero, since the host program must not divide
  // by zero. The lowest long divided by -1 is harmless in 64 bits: 2147483648, which W_l wraps to
  // -2147483648.
  if (op == "/" || op == "%") {
    int64_t k = 0;
    while (k == 0) k = random_value(t);
    text b = constant(t, k);
    return {op + " " + a.ic + " " + b.ic, wrap(t, "(" + a.c + " " + op + " " + b.c + ")").c};
  }
  text b = expression(t, depth + 1);
  // Unsigned 64-bit arithmetic wraps where int64_t could overflow, as in 4294967295 * 4294967295.
  // The low bits are the same either way, and wrap keeps only those.
  if (op == "+" || op == "-" || op == "*")
    return {op + " " + a.ic + " " + b.ic, wrap(t, "((uint64_t)" + a.c + " " + op + " (uint64_t)" + b.c + ")").c};
  return {op + " " + a.ic + " " + b.ic, wrap(t, "(" + a.c + " " + op + " " + b.c + ")").c};
}

text expression(const int_type& t, int depth) {
  // From depth 4 on only constants are made, which ends the recursion: each way back into
  // expression has added one to depth.
  uint32_t pick = depth >= 4 ? 0 : below(10);
  switch (pick) {
    case 0:
    case 1: return constant(t, random_value(t));
    case 2: {
      text a = expression(t, depth + 1);
      bool neg = below(2);
      return {std::string(neg ? "-U " : "~ ") + a.ic, wrap(t, std::string(neg ? "-" : "~") + a.c).c};
    }
    case 3: {
      const int_type& u = types[below(N_TYPES)];
      text a = expression(u, depth + 1);
      return {"-> " + a.ic + " `" + t.letter, wrap(t, a.c).c};
    }
    case 4: {
      text c = truth(depth);
      return {"-> " + c.ic + " `" + t.letter, wrap(t, c.c).c};
    }
    case 5: {
      // Both arms are already values of t, so the C conditional needs no wrap.
      text c = truth(depth), a = expression(t, depth + 1), b = expression(t, depth + 1);
      return {"? " + c.ic + " : " + a.ic + " " + b.ic, "(" + c.c + " ? " + a.c + " : " + b.c + ")"};
    }
    default: return binary(t, depth);
  }
}

// Cases at the edges that random choice seldom meets.
const char* const fixed_ic[] = {
    "/ -> -2147483648 `l -> -1 `l", "% -> -2147483648 `l -> -1 `l", "/ -> -32768 `i -> -1 `i",
    ">> -> -32768 `i -> 15 `uc",    "<< -> 1 `l -> 31 `uc",          ">> -> -8388608 `m -> 23 `uc",
    "* -> 65535 `ui -> 65535 `ui",  "- -> 0 `ul -> 1 `ul",           "-U -> -128 `c",
};
// Entry n is the C form of fixed_ic[n]. main takes the loop length from fixed_ic, so the tables
// must stay equally long and in the same order.
const char* const fixed_c[] = {
    "W_l(W_l(-2147483648LL) / W_l(-1LL))", "W_l(W_l(-2147483648LL) % W_l(-1LL))", "W_i(W_i(-32768LL) / W_i(-1LL))",
    "W_i(W_i(-32768LL) >> 15)",            "W_l((uint64_t)W_l(1LL) << 31)",       "W_m(W_m(-8388608LL) >> 23)",
    "W_ui((uint64_t)65535 * (uint64_t)65535)", "W_ul((uint64_t)0 - (uint64_t)1)", "W_c(-W_c(-128LL))",
};
const char* const fixed_type[] = {"l", "l", "i", "i", "l", "m", "ui", "ul", "c"};

// Every W_ function takes and returns int64_t, so the nested steps are computed in 64 bits. W_m
// has no host type to cast to: it masks and then subtracts, so 0x800000 becomes 8388608 - 16777216
// = -8388608.
const char* const c_head =
    "#include <stdint.h>\n#include <stdio.h>\n"
    "static int64_t W_c(int64_t v) { return (int8_t)v; }\n"
    "static int64_t W_uc(int64_t v) { return (uint8_t)v; }\n"
    "static int64_t W_i(int64_t v) { return (int16_t)v; }\n"
    "static int64_t W_ui(int64_t v) { return (uint16_t)v; }\n"
    "static int64_t W_m(int64_t v) { v &= 0xFFFFFF; return v & 0x800000 ? v - 0x1000000 : v; }\n"
    "static int64_t W_um(int64_t v) { return v & 0xFFFFFF; }\n"
    "static int64_t W_l(int64_t v) { return (int32_t)v; }\n"
    "static int64_t W_ul(int64_t v) { return (uint32_t)v; }\n"
    "int main(void) {\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: fold_oracle out.parsel out.c count seed\n");
    return 2;
  }
  FILE* ic = fopen(argv[1], "w");
  FILE* c = fopen(argv[2], "w");
  if (!ic || !c) return 2;
  int count = atoi(argv[3]);
  // Doubling and adding one makes the state odd, hence never zero, whatever the seed.
  state = (uint64_t)strtoull(argv[4], nullptr, 10) * 2 + 1;
  fputs("Version 3.2 MOR-VEL Software Intermediate Code\n\"1 fold.c\n[v _r `Vl 1 e ]\n", ic);
  fputs("[v _main `(v 1 e ]\n{\n[e :U _main ]\n[f ]\n", ic);
  fputs(c_head, c);
  // The fixed cases are written first, so they are also the first lines the host program prints.
  for (size_t i = 0; i < sizeof fixed_ic / sizeof *fixed_ic; i++) {
    fprintf(ic, "[e = _r -> %s `l ]\n", fixed_ic[i]);
    fprintf(c, "printf(\"%%ld\\n\", (long)W_l(%s));\n", fixed_c[i]);
    (void)fixed_type[i];
  }
  for (int i = 0; i < count; i++) {
    const int_type& t = types[below(N_TYPES)];
    text e = expression(t, 0);
    fprintf(ic, "\"%d\n[e = _r -> %s `l ]\n", i + 2, e.ic.c_str());
    fprintf(c, "printf(\"%%ld\\n\", (long)W_l(%s));\n", e.c.c_str());
  }
  fputs("[e :UE 1 ]\n}\n", ic);
  fputs("return 0;\n}\n", c);
  fclose(ic);
  fclose(c);
  return 0;
}
