/* An initialised-data block that found no run of RAM once the other objects
 * were placed: a call chain whose 220-byte arrays are live together cuts the
 * compiled stack into the top banks, which leaves the 128 bytes above them
 * apart; fifteen uninitialised 60-byte buffers fill banks from the bottom,
 * and thirty-four initialised 64-byte tables (2176 bytes) need one run
 * between them and the stack. Placed after the buffers the block found none
 * (1254) though the RAM holds everything; placed first, at the bottom of
 * RAM, it leaves the buffers the banks above it and the 128 bytes apart.
 * Every table and buffer is written and read back, the chain's arrays too. */
#include "e2e.h"
u8 tab0[64] = {1, 0, 200, 0};
u8 tab1[64] = {2, 3, 200, 7};
u8 tab2[64] = {3, 6, 200, 14};
u8 tab3[64] = {4, 9, 200, 21};
u8 tab4[64] = {5, 12, 200, 28};
u8 tab5[64] = {6, 15, 200, 35};
u8 tab6[64] = {7, 18, 200, 42};
u8 tab7[64] = {8, 21, 200, 49};
u8 tab8[64] = {9, 24, 200, 56};
u8 tab9[64] = {10, 27, 200, 63};
u8 tab10[64] = {11, 30, 200, 70};
u8 tab11[64] = {12, 33, 200, 77};
u8 tab12[64] = {13, 36, 200, 84};
u8 tab13[64] = {14, 39, 200, 91};
u8 tab14[64] = {15, 42, 200, 98};
u8 tab15[64] = {16, 45, 200, 105};
u8 tab16[64] = {17, 48, 200, 112};
u8 tab17[64] = {18, 51, 200, 119};
u8 tab18[64] = {19, 54, 200, 126};
u8 tab19[64] = {20, 57, 200, 133};
u8 tab20[64] = {21, 60, 200, 140};
u8 tab21[64] = {22, 63, 200, 147};
u8 tab22[64] = {23, 66, 200, 154};
u8 tab23[64] = {24, 69, 200, 161};
u8 tab24[64] = {25, 72, 200, 168};
u8 tab25[64] = {26, 75, 200, 175};
u8 tab26[64] = {27, 78, 200, 182};
u8 tab27[64] = {28, 81, 200, 189};
u8 tab28[64] = {29, 84, 200, 196};
u8 tab29[64] = {30, 87, 200, 203};
u8 tab30[64] = {31, 90, 200, 210};
u8 tab31[64] = {32, 93, 200, 217};
u8 tab32[64] = {33, 96, 200, 224};
u8 tab33[64] = {34, 99, 200, 231};
u8 buf0[60];
u8 buf1[60];
u8 buf2[60];
u8 buf3[60];
u8 buf4[60];
u8 buf5[60];
u8 buf6[60];
u8 buf7[60];
u8 buf8[60];
u8 buf9[60];
u8 buf10[60];
u8 buf11[60];
u8 buf12[60];
u8 buf13[60];
u8 buf14[60];
static u16 sum(const u8 *p, u8 n) {
  u16 s = 0;
  u8 i;
  for (i = 0; i < n; i++) s += p[i] * (u16)(i + 1);
  return s;
}
static void fill(u8 *p, u8 n, u8 k) {
  u8 i;
  for (i = 0; i < n; i++) p[i] = (u8)(k + i * 3);
}
static u16 leaf(u8 *p) { fill(p, 220, p[0]); return sum(p, 220); }
static u16 mid(u8 k) { u8 c[220]; u16 s; c[0] = k; s = leaf(c); fill(c, 220, k); return s + sum(c, 220) + leaf(c); }
static u16 top(u8 k) { u8 b[220]; u16 s; fill(b, 220, k); s = mid(k + 1); return s ^ sum(b, 220); }
int main(void) {
  u8 *p;
  u16 s = 0;
  tab0[63] ^= (u8)0; s += sum(tab0, 64);
  tab1[63] ^= (u8)1; s += sum(tab1, 64);
  tab2[63] ^= (u8)2; s += sum(tab2, 64);
  tab3[63] ^= (u8)3; s += sum(tab3, 64);
  tab4[63] ^= (u8)4; s += sum(tab4, 64);
  tab5[63] ^= (u8)5; s += sum(tab5, 64);
  tab6[63] ^= (u8)6; s += sum(tab6, 64);
  tab7[63] ^= (u8)7; s += sum(tab7, 64);
  tab8[63] ^= (u8)8; s += sum(tab8, 64);
  tab9[63] ^= (u8)9; s += sum(tab9, 64);
  tab10[63] ^= (u8)10; s += sum(tab10, 64);
  tab11[63] ^= (u8)11; s += sum(tab11, 64);
  tab12[63] ^= (u8)12; s += sum(tab12, 64);
  tab13[63] ^= (u8)13; s += sum(tab13, 64);
  tab14[63] ^= (u8)14; s += sum(tab14, 64);
  tab15[63] ^= (u8)15; s += sum(tab15, 64);
  tab16[63] ^= (u8)16; s += sum(tab16, 64);
  tab17[63] ^= (u8)17; s += sum(tab17, 64);
  tab18[63] ^= (u8)18; s += sum(tab18, 64);
  tab19[63] ^= (u8)19; s += sum(tab19, 64);
  tab20[63] ^= (u8)20; s += sum(tab20, 64);
  tab21[63] ^= (u8)21; s += sum(tab21, 64);
  tab22[63] ^= (u8)22; s += sum(tab22, 64);
  tab23[63] ^= (u8)23; s += sum(tab23, 64);
  tab24[63] ^= (u8)24; s += sum(tab24, 64);
  tab25[63] ^= (u8)25; s += sum(tab25, 64);
  tab26[63] ^= (u8)26; s += sum(tab26, 64);
  tab27[63] ^= (u8)27; s += sum(tab27, 64);
  tab28[63] ^= (u8)28; s += sum(tab28, 64);
  tab29[63] ^= (u8)29; s += sum(tab29, 64);
  tab30[63] ^= (u8)30; s += sum(tab30, 64);
  tab31[63] ^= (u8)31; s += sum(tab31, 64);
  tab32[63] ^= (u8)32; s += sum(tab32, 64);
  tab33[63] ^= (u8)33; s += sum(tab33, 64);
  CHECK16(s);
  fill(buf0, 60, (u8)(0 * 5)); buf0[59] += tab0[1];
  fill(buf1, 60, (u8)(1 * 5)); buf1[59] += tab1[1];
  fill(buf2, 60, (u8)(2 * 5)); buf2[59] += tab2[1];
  fill(buf3, 60, (u8)(3 * 5)); buf3[59] += tab3[1];
  fill(buf4, 60, (u8)(4 * 5)); buf4[59] += tab4[1];
  fill(buf5, 60, (u8)(5 * 5)); buf5[59] += tab5[1];
  fill(buf6, 60, (u8)(6 * 5)); buf6[59] += tab6[1];
  fill(buf7, 60, (u8)(7 * 5)); buf7[59] += tab7[1];
  fill(buf8, 60, (u8)(8 * 5)); buf8[59] += tab8[1];
  fill(buf9, 60, (u8)(9 * 5)); buf9[59] += tab9[1];
  fill(buf10, 60, (u8)(10 * 5)); buf10[59] += tab10[1];
  fill(buf11, 60, (u8)(11 * 5)); buf11[59] += tab11[1];
  fill(buf12, 60, (u8)(12 * 5)); buf12[59] += tab12[1];
  fill(buf13, 60, (u8)(13 * 5)); buf13[59] += tab13[1];
  fill(buf14, 60, (u8)(14 * 5)); buf14[59] += tab14[1];
  s += sum(buf0, 60);
  s += sum(buf1, 60);
  s += sum(buf2, 60);
  s += sum(buf3, 60);
  s += sum(buf4, 60);
  s += sum(buf5, 60);
  s += sum(buf6, 60);
  s += sum(buf7, 60);
  s += sum(buf8, 60);
  s += sum(buf9, 60);
  s += sum(buf10, 60);
  s += sum(buf11, 60);
  s += sum(buf12, 60);
  s += sum(buf13, 60);
  s += sum(buf14, 60);
  CHECK16(s);
  CHECK16(top(9));
  done();
  return 0;
}
