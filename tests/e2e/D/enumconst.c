/* Enumeration constants are ints in every expression, though an
 * enumeration whose values fit a byte is a byte: ~A, -A, A << 8, A * 2 and
 * A + A are worked out in an int, an enumeration constant widens to a long
 * with its sign, goes to a function without a prototype as an int and
 * stands beside an int in a conditional and in initialisers. They were
 * worked out in the enumeration's byte: x & ~FLAG cleared the high byte of
 * x (0x1234 gave 0x34), -A became 253 in a long, BIG + BIG wrapped to 144. */
#include "e2e.h"

enum flags { FLAG = 1, MID = 0x40, BIG = 200 };
enum sgn { NEG = -2, POS = 5 };
enum wide { W_LO = 3, W_HI = 1000 };

struct entry {
  u16 size;
  i16 delta;
};

static volatile u8 one = 1;
static struct entry init_e = {BIG + BIG, -BIG};   /* initialisers: 400 and -200 */
static i32 init_l = -(MID << 4);
static volatile i16 vi = 0x1234;
static volatile i32 vl = 0x12345678L;

static u16 masked(const struct entry *e) { return e->size & ~FLAG; }
static i16 plain_and(i16 x) { return x & ~MID; }
static i32 widened(void) { return -BIG; }
static i16 old_style();   /* no prototype: arguments get the default promotions */
static i16 old_style(a, b) int a; int b; { return a * 256 + b; }

static void unary(void) {
  CHECK16(~FLAG);
  CHECK16(-FLAG);
  CHECK16(~BIG);
  CHECK16(-BIG);
  CHECK16(~NEG);
  CHECK16(-NEG);
  CHECK16(~W_LO);
  CHECK32(-W_HI);
  CHECK32((i32)-BIG);
  CHECK32(widened());
  CHECK16(init_e.size);
  CHECK16(init_e.delta);
  CHECK32(init_l);
}

static void binary(void) {
  struct entry e = {0x1234, -7};
  CHECK16(masked(&e));
  e.size = 123;
  CHECK16(masked(&e));
  CHECK16(plain_and(vi));
  CHECK16(vi & ~FLAG);
  CHECK16(vi | ~BIG);
  CHECK16(vi ^ -MID);
  CHECK16(FLAG << 8);
  CHECK16(MID << 4);
  CHECK16(BIG * 2);
  CHECK16(BIG + BIG);
  CHECK16(BIG * MID);
  CHECK16(NEG * BIG);
  CHECK16(FLAG - BIG);
  CHECK16(POS - BIG);
  CHECK16((BIG << 7) / MID);
  CHECK32(vl & ~FLAG);
  CHECK32(vl + NEG);
  CHECK32(vl * -POS);
  e.delta += BIG + BIG;
  CHECK16(e.delta);
  e.delta -= ~MID;
  CHECK16(e.delta);
}

static void mixed(void) {
  i16 i = one ? ~FLAG : 300;
  CHECK16(i);
  i = one ? -BIG : W_HI;
  CHECK16(i);
  CHECK16(old_style(FLAG, BIG));
  CHECK16(old_style(~FLAG, NEG));
  CHECK8(sizeof(FLAG) == sizeof(int));
  CHECK8(sizeof(~BIG) == sizeof(int));
  CHECK8(~FLAG < 0);
  CHECK8(-BIG < FLAG);
  CHECK8(BIG + BIG > 255);
}

void main(void) {
  unary();
  binary();
  mixed();
  done();
}
