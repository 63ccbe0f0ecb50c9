/* Every math.h function on the target over a table of arguments each: zeros
   of both signs, small normal values, large values, exact powers and results,
   arguments outside a function's domain, overflow. Each result is stored as
   the bytes of a double into out[] (4 bytes with 32-bit doubles, 3 with the
   24-bit format); frexp's exponent is stored as a double too.

   Built for the host (gcc, no E2E_TARGET) the same cases run through the
   host's float functions (sinf, ...), and the program prints one line per
   result: its bits in the format (the 24-bit format: the float result
   rounded to nearest even to it, the arguments rounded to it first, as the
   target's constants are) and the call. math.sh compares the two within one
   unit in the last place. */
#include <math.h>

#ifdef E2E_TARGET
#define W sizeof(double)
typedef double real;
typedef double table;
#define A(x) (x)
#define X(x) (x)
#else
#include <stdio.h>
#include <string.h>
#include <stdint.h>
#if E2E_DOUBLE4
#define W 4
#else
#define W 3
#endif
typedef double table;
typedef float real;
/* The binary32 bits of a float rounded to nearest even to W * 8 - 9 stored
   mantissa bits (a NaN as 7FC00000h, as the library gives it). */
static uint32_t bits_of(float f)
{
  uint32_t b, low, half;
  memcpy(&b, &f, 4);
  if (f != f) return 0x7FC00000u;
  if (W == 4) return b;
  low = b & 0xFF;
  half = 0x80;
  b &= ~0xFFu;
  if (low > half || (low == half && (b & 0x100))) b += 0x100;
  return b;
}
/* An argument as the target's constant of the format holds it: the table's
   double rounded once to nearest even (to binary32, or to 16 significant
   bits). */
static float arg(double x)
{
  int e;
  double m;
  if (W == 4 || x == 0) return (float)x;
  m = frexp(x, &e);
  return (float)ldexp(nearbyint(ldexp(m, 16)), e - 16);
}
#define A(x) (x)
#define X(x) arg(x)
#define sqrt sqrtf
#define sin sinf
#define cos cosf
#define tan tanf
#define asin asinf
#define acos acosf
#define atan atanf
#define atan2 atan2f
#define exp expf
#define log logf
#define log10 log10f
#define pow powf
#define sinh sinhf
#define cosh coshf
#define tanh tanhf
#define fabs fabsf
#define floor floorf
#define ceil ceilf
#define fmod fmodf
#define frexp frexpf
#define ldexp ldexpf
#define modf modff
static const char *label_name;
static real label_x, label_y;
static int label_n;
#define main kernel_main
#endif

#define N_OUT 400
static unsigned char out[N_OUT * 4];
static unsigned int n_out;

#ifdef E2E_TARGET
static union {
  double d;
  unsigned char b[4];
} cell;
static void put(void)
{
  unsigned char k;
  for (k = 0; k < W; k++) out[n_out++] = cell.b[k];
}
#define OUT(f, n, x, y, v) (cell.d = (v), put())
#else
static void put(float v)
{
  uint32_t b = bits_of(v);
  printf("%08lx %s(%.9g", (unsigned long)b, label_name, (double)label_x);
  if (label_n == 2) printf(", %.9g", (double)label_y);
  printf(")\n");
  n_out += W;
}
#define OUT(f, n, x, y, v) (label_name = f, label_n = n, label_x = (x), label_y = (y), put(v))
#endif

/* The arguments of the one-argument functions. */
static table a_sqrt[] = { A(0.0), A(-0.0), A(1.0), A(4.0), A(2.0), A(0.25), A(0.1), A(10.0), A(123456.7),
                         A(1.5e-38), A(1e-30), A(3e38), A(-1.0), A(65536.0) };
static table a_trig[] = { A(0.0), A(-0.0), A(1e-5), A(0.5), A(-0.5), A(0.7853982), A(1.0), A(-1.0), A(1.5707964),
                         A(2.5), A(-2.5), A(3.1415927), A(4.0), A(6.0), A(10.0), A(-33.3), A(100.0), A(1000.0) };
static table a_inv[] = { A(0.0), A(-0.0), A(1e-4), A(0.3), A(-0.3), A(0.5), A(-0.5), A(0.7), A(0.9999), A(1.0),
                        A(-1.0), A(1.5) };
static table a_atan[] = { A(0.0), A(-0.0), A(1e-5), A(0.5), A(1.0), A(-1.0), A(2.5), A(10.0), A(-100.0), A(1e10),
                         A(-3e38) };
static table a_exp[] = { A(0.0), A(-0.0), A(1e-6), A(0.5), A(1.0), A(-1.0), A(2.0), A(10.0), A(-10.0), A(50.5),
                        A(88.0), A(-87.0), A(89.0), A(-200.0) };
static table a_log[] = { A(1.0), A(2.0), A(0.5), A(2.7182817), A(10.0), A(100.0), A(1000.0), A(0.1), A(0.9999),
                        A(1.0001), A(1e-30), A(1.2e-38), A(3e38), A(0.0), A(-0.0), A(-1.0) };
static table a_hyp[] = { A(0.0), A(-0.0), A(1e-4), A(0.5), A(-0.5), A(1.0), A(5.0), A(-5.0), A(10.0), A(20.0),
                        A(88.0), A(-89.5) };
static table a_round[] = { A(0.0), A(-0.0), A(0.3), A(-0.3), A(1.5), A(-1.5), A(2.0), A(-2.0), A(0.99999994),
                          A(1000.5), A(-1000.5), A(32767.5), A(1e10), A(-3e38) };
/* Pairs: pow, atan2, fmod. */
static table a_pow[][2] = { { A(2.0), A(10.0) }, { A(2.0), A(0.5) }, { A(10.0), A(3.0) }, { A(-2.0), A(3.0) },
                           { A(-2.0), A(2.0) }, { A(-2.0), A(0.5) }, { A(0.0), A(0.0) }, { A(0.0), A(2.0) },
                           { A(9.0), A(0.5) }, { A(1.5), A(20.0) }, { A(10.0), A(-3.0) }, { A(2.0), A(-126.0) },
                           { A(2.0), A(128.0) }, { A(0.5), A(100.0) }, { A(3.7), A(1.0) }, { A(3.7), A(0.0) },
                           { A(1.0), A(1000.0) }, { A(7.0), A(-0.5) }, { A(0.9), A(-50.0) } };
static table a_atan2[][2] = { { A(1.0), A(1.0) }, { A(1.0), A(-1.0) }, { A(-1.0), A(-1.0) }, { A(-1.0), A(1.0) },
                             { A(0.0), A(1.0) }, { A(0.0), A(-1.0) }, { A(1.0), A(0.0) }, { A(-1.0), A(0.0) },
                             { A(0.0), A(0.0) }, { A(3.0), A(4.0) }, { A(1e-10), A(1.0) }, { A(1e10), A(1.0) },
                             { A(-2.0), A(-7.0) } };
static table a_fmod[][2] = { { A(5.5), A(2.0) }, { A(-5.5), A(2.0) }, { A(5.5), A(-2.0) }, { A(1e10), A(3.0) },
                            { A(1.0), A(0.0) }, { A(0.0), A(1.0) }, { A(3.0), A(1e-3) }, { A(0.5), A(2.0) },
                            { A(6.0), A(3.0) }, { A(-7.25), A(0.5) } };
static table a_ldexp[] = { A(1.0), A(1.5), A(-1.0), A(3.0), A(0.75) };
static int e_ldexp[] = { 10, -3, 127, -200, 129 };

/* +inf, -inf and a NaN, made when the kernel runs. */
static real special[3], zero;

#define COUNT(t) (sizeof t / sizeof t[0])
#define RUN1(f, t) \
  for (i = 0; i < COUNT(t); i++) OUT(#f, 1, X(t[i]), 0, f(X(t[i])))
#define RUNS(f) \
  for (i = 0; i < 3; i++) OUT(#f, 1, special[i], 0, f(special[i]))
#define RUN2(f, t) \
  for (i = 0; i < COUNT(t); i++) OUT(#f, 2, X(t[i][0]), X(t[i][1]), f(X(t[i][0]), X(t[i][1])))

void done(void) {}

/* The cases in five programs (GROUP), which run side by side, each group
   in a function with a frame of its own. */
static void roots_and_trig(void)
{
  unsigned char i;
  RUN1(sqrt, a_sqrt);
  RUN1(sin, a_trig);
  RUN1(cos, a_trig);
  RUN1(tan, a_trig);
  RUN1(asin, a_inv);
  RUN1(acos, a_inv);
  RUN1(atan, a_atan);
  RUN2(atan2, a_atan2);
}

static void exp_only(void)
{
  unsigned char i;
  RUN1(exp, a_exp);
}

static void log_and_pow(void)
{
  unsigned char i;
  RUN1(log, a_log);
  RUN1(log10, a_log);
  RUN2(pow, a_pow);
}

static void hyperbolic(void)
{
  unsigned char i;
  RUN1(sinh, a_hyp);
  RUN1(cosh, a_hyp);
  RUN1(tanh, a_hyp);
}

static void parts(void)
{
  unsigned char i;
  int e;
  real part, v;
  RUN1(fabs, a_round);
  RUN1(floor, a_round);
  RUN1(ceil, a_round);
  RUN2(fmod, a_fmod);
  for (i = 0; i < COUNT(a_round); i++) {
    v = modf(X(a_round[i]), &part);
    OUT("modf", 1, X(a_round[i]), 0, v);
    OUT("modf-part", 1, X(a_round[i]), 0, part);
  }
  for (i = 0; i < COUNT(a_round); i++) {
    v = frexp(X(a_round[i]), &e);
    OUT("frexp", 1, X(a_round[i]), 0, v);
    OUT("frexp-exp", 1, X(a_round[i]), 0, (real)e);
  }
  for (i = 0; i < COUNT(a_ldexp); i++) OUT("ldexp", 2, X(a_ldexp[i]), (real)e_ldexp[i], ldexp(X(a_ldexp[i]), e_ldexp[i]));
}

static void specials1(void)
{
  unsigned char i;
  RUNS(sqrt);
  RUNS(sin);
  RUNS(cos);
  RUNS(tan);
  RUNS(asin);
  RUNS(atan);
  RUNS(exp);
  RUNS(log);
}

static void specials2(void)
{
  unsigned char i;
  RUNS(sinh);
  RUNS(cosh);
  RUNS(tanh);
  RUNS(fabs);
  RUNS(floor);
  RUNS(ceil);
  for (i = 0; i < 3; i++) {
    OUT("fmod", 2, special[i], 2.0, fmod(special[i], 2.0));
    OUT("fmod", 2, 2.0, special[i], fmod(2.0, special[i]));
    OUT("pow", 2, special[i], 2.0, pow(special[i], 2.0));
    OUT("pow", 2, 0.5, special[i], pow(0.5, special[i]));
    OUT("atan2", 2, special[i], 1.0, atan2(special[i], 1.0));
    OUT("atan2", 2, 1.0, special[i], atan2(1.0, special[i]));
  }
}

void main(void)
{
  special[0] = 1.0 / zero;
  special[1] = -special[0];
  special[2] = zero / zero;
#if GROUP == 1
  roots_and_trig();
  parts();
#elif GROUP == 2
  exp_only();
#elif GROUP == 3
  log_and_pow();
#elif GROUP == 4
  hyperbolic();
#else
  specials1();
  specials2();
#endif
  done();
}

#ifndef E2E_TARGET
#undef main
int main(void)
{
  kernel_main();
  return n_out > N_OUT * 4;
}
#endif
