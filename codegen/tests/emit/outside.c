/* A function entered from outside C (named with -B) keeps its name; what it
   calls gets a copy of its own, so the linker finds each call graph apart. */
unsigned char g;
void helper(unsigned char a, unsigned char b) { unsigned char t = a + b; g = t; }
void entry(void) { helper(1, 2); }
void main(void) { helper(3, 4); }
