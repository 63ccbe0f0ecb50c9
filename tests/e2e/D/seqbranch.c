/* Branches whose condition the known values make constant but for a call's
 * effect, as csmith writes them: `if (*g_23 = add(0, 7) <= l)` with l known
 * to be 492. Simplified again, the branch came out as `add(0, 7) ; branch`
 * in one statement; the flow graph saw no branch there, dropped the block
 * its label begins as unreachable, and the branch to the label was still
 * written (the linker's undefined label and range errors). Loops left by
 * break, if/else, negated conditions and a while loop never entered. */
#include "e2e.h"
i8 *g_23;
i8 cell;
u8 count;
u16 wsink;
static u8 add(u8 a, u8 b) { return (u8)(a + b); }
static void loop_break(void)
{
  i32 l = 492;
  for (;;) {
    if (*g_23 = add(0, 7) <= l) {
      if (++count > 3) break;
      continue;
    }
    count += 100;
  }
}
static u8 if_else(u8 k)
{
  i32 l = 492;
  u8 a;
  if ((*g_23 = add(k, 2) < l))
    a = 1;
  else
    a = 2;
  return a;
}
static u8 if_not(u8 k)
{
  i16 l = -5;
  u8 a = 0;
  if (!(*g_23 = add(k, 2) < l))
    a = 7;
  else
    a = 9;
  return a;
}
static u8 while_false(void)
{
  u16 l = 70;
  u8 n = 0;
  while ((wsink = add(3, 4) > l))
    n++;
  return n;
}
void main(void)
{
  g_23 = &cell;
  loop_break();
  CHECK8(count);
  CHECK8(cell);
  CHECK8(if_else(3));
  CHECK8(cell);
  CHECK8(if_not(250));
  CHECK8(cell);
  CHECK8(while_false());
  CHECK16(wsink);
  done();
}
