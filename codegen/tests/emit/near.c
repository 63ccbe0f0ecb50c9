/* Two near arrays that access RAM cannot both hold. */
near unsigned char n1[100];
near unsigned char n2[100];
unsigned char b;
void main(void) { n1[0] = 1; n2[0] = 2; b = n1[1] + n2[1]; }
