/* Stores into autos moved out of the compiled stack (a function whose autos
 * pass a bank: its largest autos become objects of their own, anywhere in
 * RAM, though their names keep the autos' form), csmith seed 30055 (with
 * --no-arrays --max-pointer-depth 5: l_1233 = (i32)safe_sub_i8(...) wrote
 * its first byte as an access-bank store to an address past access RAM).
 * The code's last tidying turns a copy out of a temporary into a store of
 * what wreg holds, a copy of a byte known to be 0 or 255 into clrf or setf,
 * and a run of work on a temporary into work on the auto; each must keep
 * the moved auto's bank. One row per shape, each run for every input:
 * - a byte call's result sign- and zero-extended into long, 3-byte and word
 *   elements, and stored as a byte;
 * - the known high bytes of such a widening (0 or 255) copied on;
 * - a value read from a moved element, changed and stored back;
 * - a moved element's address given to a callee that reads it back. */
#include "e2e.h"

static const i8 inputs[] = { 5, -3, -128, -1 };

static i8 sb(i8 a) { return (i8)(a ^ 0x40); }
static u8 ub(u8 a) { return (u8)(a + 0x81); }
static i32 rd32(const i32 *p) { return *p; }
static i16 rd16(const i16 *p) { return *p; }

/* 280, 280 and 240 bytes of autos (and a few scalars): all three arrays
 * leave the stack, the scalars stay. */
static void moved(i8 x)
{
  i32 l[70];
  i16 w[140];
  u8 b[240];
  i24 t[2];
  u8 k;
  for (k = 0; k < 70; k++) l[k] = 0x11111111l;
  for (k = 0; k < 140; k++) w[k] = 0x2222;
  for (k = 0; k < 240; k++) b[k] = 0x33;
  t[0] = t[1] = 0;
  /* sign-extended call results */
  l[0] = sb(x);
  l[69] = (i32)sb(x) ^ 8;
  w[1] = sb(x);
  w[139] = (i16)sb((i8)(x + 1));
  t[1] = sb(x);
  b[7] = (u8)sb(x);
  b[239] = (u8)sb(x) + 1;
  /* zero-extended: the high bytes are known zeros */
  l[2] = ub((u8)x);
  w[3] = ub((u8)x);
  t[0] = ub((u8)x);
  l[3] = (u32)(u8)x;
  w[4] = (i16)(u16)(u8)x;
  /* read, changed and stored back */
  b[9] = (u8)x;
  b[9] = (u8)((b[9] << 1) ^ 3);
  w[5] = x;
  w[5] = (i16)(w[5] + (w[5] << 2));
  l[4] = x;
  l[4] = -l[4];
  CHECK32(l[0]);
  CHECK32(l[69]);
  CHECK16(w[1]);
  CHECK16(w[139]);
  CHECK24(t[1]);
  CHECK8(b[7]);
  CHECK8(b[239]);
  CHECK32(l[2]);
  CHECK16(w[3]);
  CHECK24(t[0]);
  CHECK32(l[3]);
  CHECK16(w[4]);
  CHECK8(b[9]);
  CHECK16(w[5]);
  CHECK32(l[4]);
  CHECK32(rd32(&l[0]) ^ rd32(&l[1]));
  CHECK16(rd16(&w[139]));
}

void main(void)
{
  u8 i;
  for (i = 0; i < sizeof inputs; i++) moved(inputs[i]);
  done();
}
