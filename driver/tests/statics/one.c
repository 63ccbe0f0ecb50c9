/* A file-level static whose name another module gives an external function. */
static unsigned char pack(unsigned char x) { return (unsigned char)(x + 1); }
unsigned char fa(unsigned char v) { return pack(v); }
