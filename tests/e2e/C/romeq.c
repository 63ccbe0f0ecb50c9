/* 1-byte const pointers (offsets into the small constants) compared with
 * constant addresses, the pointer first and the address first: equal only
 * where they name the same byte of the same table. */
#include "e2e.h"

const u8 tab[] = {1, 2, 3, 4, 5, 6};
const u8 msg[] = "hello";

const u8 *pick(u8 k)
{
  if (k == 0)
    return tab + 2;
  if (k == 1)
    return msg;
  return msg + 3;
}

void main(void)
{
  const u8 *p;
  u8 k;
  for (k = 0; k < 3; k++) {
    p = pick(k);
    CHECK8(p == &tab[2]);
    CHECK8(p != msg);
    CHECK8(&msg[3] == p);
    CHECK8(tab + 2 != p);
    CHECK8(*p);
  }
  done();
}
