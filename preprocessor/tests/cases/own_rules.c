/* Puts ## beside macro names, an operator and an empty macro, where it matters when operands are
   expanded. */
#define B bee
#define Q a ## B
Q
#define cat(a,b) a##b
cat(x,B) cat(x,+)
#define E
#define H(x) x ## E y
H(a)
