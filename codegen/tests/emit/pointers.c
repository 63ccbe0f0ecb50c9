/* Calls through a pointer with two targets: their parameter blocks are aligned and the call writes its arguments to sp_<pointer>. */
unsigned char r;
static unsigned char add(unsigned char a, unsigned char b) { unsigned char t = a + b; return t; }
static unsigned char sub(unsigned char a, unsigned char b) { unsigned char t = a - b; return t; }
unsigned char (*op)(unsigned char, unsigned char);
void main(void) { op = add; r = op(1, 2); op = sub; r = op(r, 1); }
