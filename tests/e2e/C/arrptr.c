/* Pointers to whole arrays: a parameter of type T * with T an array type
 * (the first parameter travels in wreg), stepped to the next row, held in
 * autos and globals, indexed through (*p)[i] for reads, stores and compound
 * assignments, over byte, word and long elements. */
#include "e2e.h"

typedef u16 T[2];
typedef u8 B3[3];
typedef u32 L2[2];
T arr = {5, 7};
T rows[3] = {{1, 2}, {3, 4}, {5, 6}};
B3 brows[2] = {{9, 8, 7}, {6, 5, 4}};
L2 lrow = {100000ul, 7ul};
T *gp;
u8 r0, r1, tmp1, tmp2;

void merge(T *p) {
  r0 = ((*p)[0] == 5);
  r1 = ((*p)[1] == 7);
}
u16 sum2(T *p) { return (*p)[0] + (*p)[1]; }
u8 second(u8 k, T *p) { return k + (u8)(*p)[1]; }
void bump(T *p, u8 i) { (*p)[i] += 10; }
u16 walk(T *p, u8 n) {
  u16 s = 0;
  while (n--) { s += (*p)[0] * 2 + (*p)[1]; p++; }
  return s;
}
u8 bsum(B3 *p) { u8 t = (*p)[0]; tmp1 = 0x55; tmp2 = 0xAA; return t + (*p)[1] + (*p)[2]; }
u32 lget(L2 *p, u8 i) { return (*p)[i]; }
void bset(B3 *p, u8 v) { (*p)[2] = v; p[1][0] = v + 1; }

void main(void) {
  T *lp;
  u8 i;
  merge(&arr);
  CHECK8(r0); CHECK8(r1);
  CHECK16(sum2(&arr));
  CHECK8(second(3, &arr));
  bump(&arr, 1);
  CHECK16(arr[1]);
  CHECK16(walk(rows, 3));
  CHECK16(walk(&rows[1], 2));
  CHECK8(bsum(brows));
  CHECK8(bsum(&brows[1]));
  CHECK32(lget(&lrow, 0)); CHECK32(lget(&lrow, 1));
  bset(brows, 33);
  CHECK8(brows[0][2]); CHECK8(brows[1][0]);
  lp = rows;
  for (i = 0; i < 3; i++, lp++) CHECK16((*lp)[1] - (*lp)[0]);
  gp = &rows[2];
  (*gp)[0] = 77;
  CHECK16(rows[2][0]);
  CHECK16(sum2(gp));
  done();
}
