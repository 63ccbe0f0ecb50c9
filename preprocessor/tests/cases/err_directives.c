#if 1
#else
#elif 1
#endif
#endif
#foo bar
#include junk
#undef 3
#define 3 x
#error stop here
#warning careful
#assert 0
#assert 1 + 1
#endasm
#asm
#asm
#endasm
#ifdef
#endif
#ifndef X extra
#endif
#define f(a,b) a
f(1)
f(1,2,3)
#define h(x) # y
#define q "open
int end;
#if 1
#else
#elif 1
skipped after #else
#endif
