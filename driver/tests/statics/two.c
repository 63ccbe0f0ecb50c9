/* The external function pack; a float product pulls the library's float core, whose helper of that name is
   static. */
unsigned char pack(unsigned char x) { return (unsigned char)(x + 2); }
unsigned char fe(unsigned char v) { return pack(v); }
unsigned char fm(float a, float b) { return (unsigned char)(a * b); }
