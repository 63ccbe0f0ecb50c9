/* coriant: -B_keep -B_done
   The data of the data kernel, placed by coriant: initialised bytes and
   words, a zero-initialised array. keep() and done() are entered from outside C
   (-B), so the objects count as used and done() is written; the kernel
   data.as copies them to results[]. */
#include "e2e.h"

u8 bytes[4] = {1, 2, 3, 250};
i16 word = -2;
u16 table[3] = {0x1234, 0, 0xFFFF};
u8 zeros[3];
u8 banked[150] = {9, 8, 7};   /* too large for access RAM with the rest */

void keep(void) { results[0] = U8(bytes[3] + U8(word) + U8(table[0]) + zeros[1] + banked[149]); }
