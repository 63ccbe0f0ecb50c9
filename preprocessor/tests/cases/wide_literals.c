/* L'x' and L"x" are single tokens: a macro or a parameter named L is not
   replaced in them, and #if reads a wide character's whole value. */
#define L 1
#define m(L) (L'1' + (L) + L"s"[0])
int a = L'1' + L;
int b = m(0);
#if L'\400' != 256 || L'a' != 97 || L != 1
#error wide
#endif
