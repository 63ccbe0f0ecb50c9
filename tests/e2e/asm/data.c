/* The host twin of data.as. */
#include "e2e.h"

u8 bytes[4] = {1, 2, 3, 250};
i16 word = -2;
u16 table[3] = {0x1234, 0, 0xFFFF};
u8 zeros[3];
u8 banked[150] = {9, 8, 7};

void main(void) {
  for (int i = 0; i < 4; i++) CHECK8(bytes[i]);
  CHECK16(word);
  for (int i = 0; i < 3; i++) CHECK16(table[i]);
  /* Static storage without an initialiser starts at zero, so each reads 0. */
  for (int i = 0; i < 3; i++) CHECK8(zeros[i]);
  CHECK8(banked[0]);
  CHECK8(banked[1]);
  CHECK8(banked[2]);
  /* The initialiser gives three of the 150 elements; C zeroes the rest, so the last reads 0. */
  CHECK8(banked[149]);
  done();
}
