/* `~` and `sizeof` of a truth value reached through a comma or a
 * conditional, as csmith writes it: `~(p_14, (0 == 0))` inside a call's
 * argument. A comparison, &&, || or ! gives an int 0 or 1 in C, so its `~`
 * is -1 or -2 and its size is an int's; the parser gave the comma's and the
 * conditional's value the bit type of the comparison and took `~` of it for
 * a bit variable's negation, `!` (csmith seed 1872: a store of
 * `p ^ mod(~(p, 0 == 0), 0)` gave 0 for 0xFFFE), and `sizeof` of any truth
 * value was 0. Also the truth value nested, after a call, on both arms of a
 * conditional and on one, narrowed, widened to a long, compared and in a
 * compound assignment; a bit variable's `~` stays its negation, also as a
 * comma's value and a conditional's (the host's twin is `!` of a byte). The
 * host's int is wider, so every value is narrowed or compared, and sizes
 * are compared with an int's. A truth value under &, | or ^ with another
 * (csmith seed 30111: `~((0 == &g[0][1]) ^ (&p == &g[1][2])) >= 1` gave 1)
 * is an int 0 or 1 too, also beside a bit variable; bit variables alone
 * under those operators keep the negation. */
#include "e2e.h"

volatile i16 va = 5;
volatile u16 vb = 0;
volatile u16 vc = 7;
u8 calls;
i32 wide;
u16 acc = 0x1234;
#ifdef E2E_TARGET
bit fa, fb;
#define BIT_NOT(x) (~(x))
#else
u8 fa, fb;
#define BIT_NOT(x) (!(x))
#endif

static u16 modu(u16 a, u16 b) { return (b == 0) ? a : (u16)(a % b); }
static i16 bump(void) { return (i16)++calls; }

/* The statement of seed 1872, reduced. */
static void seed_1872(i16 p_14, u16 p_15)
{
  wide = (u16)(p_15 ^ modu((u16)~(p_14, (0 == 0)), 0));
}

/* The statement of seed 30111, reduced. */
static i16 g26[2][5];
static i8 g54 = -1;
static u16 addu(u16 a, u16 b) { return (u16)(a + b); }
static void seed_30111(i16 p_12)
{
  g54 ^= (i8)addu((u16)(0x850522FEul - (u32)g26[0][1]),
                  (~(((void *)0 == &g26[0][1]) ^ (&p_12 == &g26[1][2]))) >= 1);
}

/* Truth values under &, | and ^: ints, whose ~ is -1 or -2. */
static void bitwise(i16 a, u16 b, u16 c)
{
  CHECK16(~((a == 5) ^ (b == 0)));
  CHECK16(~((a == 5) & (c > 6)));
  CHECK16(~((a < 0) | (b != 0)));
  CHECK16(~(((a == 5) ^ (b == 0)) | (c == 7)));
  CHECK16(~((a, b == 0) ^ (c < 3)));
  CHECK16(~(!a ^ (b && c)));
  CHECK8((~((a == 5) ^ (b == 0))) >= 1);
  CHECK8(~((a == 5) ^ (b == 0)) == -1);
  CHECK32((i32)~((a == 5) & (c != 0)));
  acc ^= (u16)~((a > (i16)b) ^ (c > b));
  CHECK16(acc);
  CHECK16(~(fa ^ (a == 5)));
  CHECK16(~((c == 7) & fb));
  CHECK16(~(fa | (b < c)));
  CHECK8(BIT_NOT(fa ^ fb) ? 0x41 : 0x42);
  CHECK8(BIT_NOT(fa & fb) ? 0x43 : 0x44);
  CHECK8(sizeof((a == (i16)b) ^ (c < 3)) == sizeof(int));
  CHECK8(sizeof((a == (i16)b) & fa) == sizeof(int));
}

static void values(i16 a, u16 b, u16 c)
{
  CHECK16(~(a, b == 0));
  CHECK16(~(a, b != 0));
  CHECK16(~(bump(), a < 3));
  CHECK16(~(a, !b));
  CHECK16(~(a, b || c));
  CHECK16(~(a, b && c));
  CHECK16(~(a, (b, c > 6)));
  CHECK16(~(a ? b == 0 : c < 3));
  CHECK16(~(b ? b == 0 : c < 3));
  CHECK16(~(a ? b == 0 : (i16)c));
  CHECK8((u8)~(a, c == 7));
  CHECK32((i32)~(a, b == c));
  CHECK8(~(a, b == 0) == -2);
  CHECK8(~(a, b == 1) == -1);
  if (~(bump(), c == 7) == -2) CHECK8(0x11); else CHECK8(0x22);
  acc ^= (u16)~(a, b == 0);
  CHECK16(acc);
  acc += (u16)~(bump(), c != 7);
  CHECK16(acc);
  CHECK16(-(a, b == 0));
  CHECK16((a, b == 0) + 3);
}

static void sizes(i16 a, u16 b)
{
  CHECK8(sizeof(a == b) == sizeof(int));
  CHECK8(sizeof((a, b < 3)) == sizeof(int));
  CHECK8(sizeof(a ? b == 0 : a < 3) == sizeof(int));
  CHECK8(sizeof(!a) == sizeof(int));
  CHECK8(sizeof(a && b) == sizeof(int));
  CHECK8(sizeof(~(a, b == 0)) == sizeof(int));
}

static void bits(i16 a, u16 c)
{
  fa = 0;
  fb = 1;
  if (c == 7) {
    fa = 1;
    fb = 0;
  }
  CHECK8(BIT_NOT(fa) ? 0x31 : 0x32);
  CHECK8(BIT_NOT((a, fa)) ? 0x33 : 0x34);
  CHECK8(BIT_NOT(a ? fa : fb) ? 0x35 : 0x36);
}

void main(void)
{
  seed_1872(0, 0);
  CHECK32(wide);
  seed_1872(va, vc);
  CHECK32(wide);
  values(va, vb, vc);
  values(0, vc, 2);
  sizes(va, vb);
  bits(va, vc);
  bits(0, 3);
  bitwise(va, vb, vc);
  bitwise(0, vc, 2);
  bits(va, vc);
  bitwise(-1, 0, 0);
  seed_30111(va);
  CHECK8(g54);
  CHECK8(calls);
  done();
}
