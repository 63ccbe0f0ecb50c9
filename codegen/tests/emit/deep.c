/* A deep call tree: chains of calls six deep with siblings on each level,
   so the linker overlays the frames of functions never active together. */
unsigned int out;
static unsigned int l6(unsigned int a, unsigned int b) { unsigned int t = a ^ b; return t; }
static unsigned int l5a(unsigned int a) { unsigned int t = l6(a, 1); return t + 1; }
static unsigned int l5b(unsigned int a, unsigned char c) { unsigned int t = l6(a, c); unsigned int u = t; return u; }
static unsigned int l4a(unsigned int a) { unsigned int x = l5a(a); return l5b(x, 2); }
static unsigned int l4b(unsigned int a) { unsigned int y = a + 3; return l5a(y); }
static unsigned int l3(unsigned int a, unsigned int b) { unsigned int s = l4a(a); return s + l4b(b); }
static unsigned int l2a(unsigned int a) { unsigned int k = l3(a, a); return k; }
static unsigned int l2b(unsigned int a) { unsigned int m = a; unsigned int n = l6(m, 5); return n; }
void main(void) { out = l2a(7) + l2b(9); }
