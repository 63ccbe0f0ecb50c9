/* A function placed at an address, and an absolute variable. */
unsigned char x @ 0x50;
void at200(void) @ 0x200 { x = 1; }
void main(void) { at200(); }
