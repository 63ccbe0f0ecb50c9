/* In-line assembly whose jump names the location counter ("bra $+2", a
 * jump to the next line): the lines after it still run, and the code after
 * the assembly too. The host build does in C what the assembly does. */
#include "e2e.h"

u8 x, y;

u8 copy_then_bump(u8 a)
{
  x = a;
#ifdef E2E_TARGET
  asm("\tbra $+2");
  asm("\tmovff _y,_x");
#else
  x = y;
#endif
  if (a)
    x++;
  return x;
}

void main(void)
{
  y = 40;
  CHECK8(copy_then_bump(3));
  CHECK8(copy_then_bump(0));
  y = 7;
  CHECK8(copy_then_bump(1));
  CHECK8(x);
  done();
}
