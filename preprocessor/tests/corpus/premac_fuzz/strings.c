#define S(x) #x
/* The inner quotes must be escaped, so the result is "a \"b\"". */
char *s = S(a "b");
#pragma x
#asm
 nop
#endasm
