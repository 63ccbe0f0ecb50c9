/* Quotients and remainders by zero at every width: x/0 is all ones and x%0
 * is x. With operands the whole-program optimiser knows (variables never
 * assigned: their initial values) the constant folder computes them; with
 * volatile operands the run-time routines do. Both must agree. The host does
 * not define division by zero: it stores the values the target gives. A
 * float quotient by zero is never folded: the routine gives infinity, or NaN
 * for 0/0 (3-byte format, low byte first). */
#include "e2e.h"

u8 z8;
u16 z16;
u24 z24;
u32 z32;
u8 k8 = 200;
i8 s8 = -100;
u16 k16 = 1000;
i16 s16 = -1000;
u24 k24 = 100000;
i24 s24 = -100000;
u32 k32 = 3000000000u;
i32 s32 = -2000000000;
volatile u8 vz8;
volatile u16 vz16;
volatile u24 vz24;
volatile u32 vz32;
double kf = 3.0;
double zf;
volatile double vzf;

/* The bytes of a float quotient. */
static void check_real(double r)
{
  u8 *p = (u8 *)&r;
  CHECK8(p[0]);
  CHECK8(p[1]);
  CHECK8(p[2]);
}

void main(void)
{
#ifdef E2E_TARGET
  CHECK8(k8 / z8);
  CHECK8(k8 % z8);
  CHECK8(s8 / (i8)z8);
  CHECK8(s8 % (i8)z8);
  CHECK16(k16 / z16);
  CHECK16(k16 % z16);
  CHECK16(s16 / (i16)z16);
  CHECK16(s16 % (i16)z16);
  CHECK24(k24 / z24);
  CHECK24(k24 % z24);
  CHECK24(s24 / (i24)z24);
  CHECK24(s24 % (i24)z24);
  CHECK32(k32 / z32);
  CHECK32(k32 % z32);
  CHECK32(s32 / (i32)z32);
  CHECK32(s32 % (i32)z32);
  CHECK8(k8 / vz8);
  CHECK8(k8 % vz8);
  CHECK8(s8 / (i8)vz8);
  CHECK8(s8 % (i8)vz8);
  CHECK16(k16 / vz16);
  CHECK16(k16 % vz16);
  CHECK16(s16 / (i16)vz16);
  CHECK16(s16 % (i16)vz16);
  CHECK24(k24 / vz24);
  CHECK24(k24 % vz24);
  CHECK24(s24 / (i24)vz24);
  CHECK24(s24 % (i24)vz24);
  CHECK32(k32 / vz32);
  CHECK32(k32 % vz32);
  CHECK32(s32 / (i32)vz32);
  CHECK32(s32 % (i32)vz32);
  check_real(kf / zf);
  check_real(zf / zf);
  check_real(kf / vzf);
  check_real(zf / vzf);
#else
  int i;
  for (i = 0; i < 2; i++) {
    CHECK8(0xFF);
    CHECK8(k8);
    CHECK8(0xFF);
    CHECK8(s8);
    CHECK16(0xFFFF);
    CHECK16(k16);
    CHECK16(0xFFFF);
    CHECK16(s16);
    CHECK24(0xFFFFFF);
    CHECK24(k24);
    CHECK24(0xFFFFFF);
    CHECK24(s24);
    CHECK32(0xFFFFFFFFu);
    CHECK32(k32);
    CHECK32(0xFFFFFFFFu);
    CHECK32(s32);
  }
  for (i = 0; i < 2; i++) {
    CHECK8(0x00); CHECK8(0x80); CHECK8(0x7F);   /* +infinity */
    CHECK8(0x00); CHECK8(0xC0); CHECK8(0x7F);   /* NaN */
  }
#endif
  done();
}
