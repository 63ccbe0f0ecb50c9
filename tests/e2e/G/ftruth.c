/* Stage G: the results of float comparisons used as operands (freal.h's
   format): compared with each other ((w > 1.0) == (y > 0.0)), combined with
   & | ^ and negated, in branches and as values. */
#include "freal.h"

#define WS 1.5, 0.5, -2.0, 1.0, 3.0e10, -0.0
#define YS 2.0, -1.0, 0.0, 1.0e-30, -7.5, 0.25
#define N 6

#ifdef E2E_TARGET
static real ws[] = {WS}, ys[] = {YS};
#else
static const double ws_src[] = {WS}, ys_src[] = {YS};
static real ws[N], ys[N];
#endif

static u8 branches(real w, real y) {
  u8 r = 0;
  if ((w > 1.0) == (y > 0.0)) r |= 1;
  if ((w < y) != (y < 0.0)) r |= 2;
  if ((w >= 0.5) & (y <= 0.0)) r |= 4;
  if ((w == y) | (w > y)) r |= 8;
  if (!((w > 0.0) ^ (y > 0.0))) r |= 16;
  return r;
}

static u8 values(real w, real y) {
  u8 r = (u8)((w > 1.0) == (y > 0.0));
  r |= (u8)(((w < y) != (y != 0.0)) << 1);
  return r;
}

void main(void) {
  u8 i, j;
#ifndef E2E_TARGET
  for (i = 0; i < N; i++) {
    ws[i] = RC(ws_src[i]);
    ys[i] = RC(ys_src[i]);
  }
#endif
  for (i = 0; i < N; i++)
    for (j = 0; j < N; j++) {
      CHECK8(branches(ws[i], ys[j]));
      CHECK8(values(ys[j], ws[i]));
    }
  done();
}
