/* Tries expansion corners: self-reference, empty paste operands, a call split across lines, and
   long names that differ only past the 31 significant characters. */
#define f(x) f(x+1)
/* f is blocked inside its own expansion, so this gives f(2+1) and stops. */
f(2)
#define str(a) #a
str("b")
#define cat(a,b) a##b
cat(x,1) cat(,y) cat(x,) cat(1,2)
#define g(a) [a]
g
(3)
#define averyveryveryverylongmacronameabcdefgh1 one
averyveryveryverylongmacronameabcdefgh2
#define neg(x) -x
-neg(-1) neg(neg(1))
#define F(x) <x>
F(F(1))
#define EMPTY
#define G() done
G EMPTY ()
#define paste3(a,b,c) a ## b ## c
paste3(1,,3) paste3(a,b,c) paste3(,,z)
