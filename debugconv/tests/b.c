/* Pairs a union with a function holding nested-scope locals. */
union u { char c; long l; };
/* add(2, 3) returns 8, as f ends at 3. */
int add(int a, int b) { float f = a; { char inner = 1; f += inner; } return a + b + (int)f; }
