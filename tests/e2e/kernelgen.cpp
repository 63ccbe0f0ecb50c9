// Writes a random straight-line end-to-end kernel over 8- and 16-bit
// integers (kernelgen SEED [STATEMENTS]). The same seed always gives the same
// kernel. Every operation is free of undefined behaviour on the target (int
// of 16 bits) and on the host (int of 32 bits): sums, differences, products
// and left shifts are taken in unsigned arithmetic and converted back, so a
// signed type only decides comparisons, right shifts, division and widening;
// divisors are made non-zero and positive; shift counts are constants below
// the width. The kernel includes e2e.h, stores its results with CHECK and
// ends with FINISH, so it runs both in gpsim and on the host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct rng {
  uint64_t state;  // xorshift64* state, never zero
  uint32_t next()
  {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t((state * 2685821657736338717ULL) >> 32);
  }
  unsigned below(unsigned n) { return next() % n; }
};

enum type_kind { T_U8, T_I8, T_U16, T_I16, N_TYPES };

struct type_row {
  const char *name;     // the kernel's typedef
  const char *cast;     // the e2e.h cast macro
  const char *ucast;    // the unsigned cast of the same width
  unsigned bits;        // width
  bool is_signed;       // signedness
};

constexpr type_row types[N_TYPES] = {
    {"u8", "U8", "U8", 8, false},
    {"i8", "I8", "U8", 8, true},
    {"u16", "U16", "U16", 16, false},
    {"i16", "I16", "U16", 16, true},
};

constexpr int n_vars = 8;

struct kernel {
  rng r;
  type_kind var_type[n_vars];  // type of each variable v0..v7
  std::string text;            // the kernel written so far
};

std::string constant(kernel &k, type_kind t)
{
  const type_row &row = types[t];
  static const int32_t edges8[] = {0, 1, 2, 0x7F, 0x80, 0xFF};
  static const int32_t edges16[] = {0, 1, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF};
  uint32_t v;
  if (k.r.below(3) == 0)
    v = row.bits == 8 ? uint32_t(edges8[k.r.below(6)]) : uint32_t(edges16[k.r.below(7)]);
  else
    v = k.r.next() & (row.bits == 8 ? 0xFFu : 0xFFFFu);
  char buf[48];
  snprintf(buf, sizeof buf, "%s(0x%X)", row.cast, unsigned(v));
  return buf;
}

std::string expression(kernel &k, type_kind t, int depth);

std::string operand(kernel &k, type_kind t, int depth)
{
  unsigned pick = depth <= 0 ? k.r.below(3) : k.r.below(6);
  if (pick == 0)
    return constant(k, t);
  if (pick <= 2) {
    int v = int(k.r.below(n_vars));
    return std::string(types[t].cast) + "(v" + std::to_string(v) + ")";
  }
  return expression(k, t, depth - 1);
}

// One expression of type t: "T(...)".
std::string expression(kernel &k, type_kind t, int depth)
{
  const type_row &row = types[t];
  std::string c = row.cast, u = row.ucast;
  std::string a = operand(k, t, depth), b = operand(k, t, depth);
  static const char *const arith[] = {"+", "-", "&", "|", "^"};
  switch (k.r.below(10)) {
  case 0:
  case 1:
  case 2:
    return c + "(" + u + "(" + a + ") " + arith[k.r.below(5)] + " " + u + "(" + b + "))";
  case 3:
    return c + "(" + u + "(" + a + ") * 1u * " + u + "(" + b + "))";
  case 4:
    if (row.is_signed)
      return c + "(" + a + " / " + c + "((" + b + " & 0x3F) | 1))";
    return c + "(" + a + " / " + c + "(" + b + " | 1))";
  case 5:
    if (row.is_signed)
      return c + "(" + a + " % " + c + "((" + b + " & 0x3F) | 1))";
    return c + "(" + a + " % " + c + "(" + b + " | 1))";
  case 6: {
    unsigned n = k.r.below(row.bits);
    if (k.r.below(2) == 0)
      return c + "(" + u + "(" + a + ") << " + std::to_string(n) + ")";
    return c + "(" + a + " >> " + std::to_string(n) + ")";
  }
  case 7: {
    static const char *const rel[] = {"<", "<=", ">", ">=", "==", "!="};
    return c + "(" + a + " " + rel[k.r.below(6)] + " " + b + ")";
  }
  case 8:
    return k.r.below(2) == 0 ? c + "(-" + u + "(" + a + "))" : c + "(~" + u + "(" + a + "))";
  default: {
    // A value of another width converted to this one.
    type_kind other = type_kind(k.r.below(N_TYPES));
    if (depth <= 0)
      return c + "(" + operand(k, other, 0) + ")";
    return c + "(" + expression(k, other, depth - 1) + ")";
  }
  }
}

void statement(kernel &k)
{
  int v = int(k.r.below(n_vars));
  type_kind t = k.var_type[v];
  std::string name = "v" + std::to_string(v);
  switch (k.r.below(4)) {
  case 0: {
    static const char *const ops[] = {"&=", "|=", "^="};
    k.text += "  " + name + " " + ops[k.r.below(3)] + " " + expression(k, t, 2) + ";\n";
    break;
  }
  case 1:
    if (!types[t].is_signed) {
      k.text += "  " + name + (k.r.below(2) ? " += " : " -= ") + expression(k, t, 2) + ";\n";
      break;
    }
    [[fallthrough]];
  default:
    k.text += "  " + name + " = " + expression(k, t, 3) + ";\n";
    break;
  }
  if (k.r.below(3) == 0)
    k.text += "  CHECK(" + name + ");\n";
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: kernelgen SEED [STATEMENTS]\n");
    return 2;
  }
  kernel k{};
  k.r.state = strtoull(argv[1], nullptr, 0) * 0x9E3779B97F4A7C15ULL + 1;
  int n_statements = argc > 2 ? atoi(argv[2]) : 24;
  if (n_statements < 1 || n_statements > 200) {
    fprintf(stderr, "kernelgen: STATEMENTS must be 1-200\n");
    return 2;
  }
  k.text = "/* Random straight-line kernel, seed " + std::string(argv[1]) + ". */\n";
  k.text += "#define N_RESULTS " + std::to_string(n_statements + n_vars) + "\n#include \"e2e.h\"\n\n";
  for (int i = 0; i < n_vars; i++) {
    k.var_type[i] = type_kind(k.r.below(N_TYPES));
    k.text += std::string(types[k.var_type[i]].name) + " v" + std::to_string(i) + " = " +
              constant(k, k.var_type[i]) + ";\n";
  }
  k.text += "\nint main(void)\n{\n";
  for (int i = 0; i < n_statements; i++)
    statement(k);
  for (int i = 0; i < n_vars; i++)
    k.text += "  CHECK(v" + std::to_string(i) + ");\n";
  k.text += "  FINISH();\n  return 0;\n}\n";
  fputs(k.text.c_str(), stdout);
  return 0;
}
