/* Initialised tables and an uninitialised array that RAM cannot both hold,
 * whichever goes first. */
unsigned char t0[100] = {1}, t1[100] = {2}, t2[100] = {3}, t3[100] = {4}, t4[100] = {5};
unsigned char t5[100] = {6}, t6[100] = {7}, t7[100] = {8}, t8[100] = {9}, t9[100] = {10};
unsigned char big[600];
void main(void) {
  big[599] = t0[1] + t1[1] + t2[1] + t3[1] + t4[1] + t5[1] + t6[1] + t7[1] + t8[1] + t9[1];
}
