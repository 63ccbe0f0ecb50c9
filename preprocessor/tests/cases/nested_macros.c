/* Macros reached again through other macros: every argument is expanded on
   its own before it replaces its parameter, and a name met while its own
   macro is being expanded stays as written for good. */
#define F(A,B) ((A)-(B))
#define D(A,B) (F(A,B)?1:2)
r1 = F(D(5,2),3);
r2 = D(F(1,2),D(3,4));
r3 = F(F(D(1,2),D(3,4)),F(5,6));
#define MIN(a,b) ((a)<(b)?(a):(b))
#define MIN3(a,b,c) MIN(MIN(a,b),c)
#define CLAMP(x,lo,hi) MIN(MIN3(x,hi,hi),MAX(x,lo))
#define MAX(a,b) ((a)>(b)?(a):(b))
r4 = MIN3(MIN(1,2),MIN3(3,4,5),6);
r5 = CLAMP(MIN(v,w),0,MAX(9,MIN(8,7)));
/* indirect: the outer macro is reached from the body of one in its argument */
#define A1(x) B1(x)+1
#define B1(x) A1(x)*2
A1(3) B1(4) A1(B1(5)) B1(A1(B1(6)))
#define OUTER(x) INNER(x)
#define INNER(x) [OUTER(x)]
OUTER(OUTER(z))
/* painted names stay painted when carried into another call */
#define ID(x) x
#define REC(x) ID(REC(x))
#define SELF SELF+ID(SELF)
REC(REC(1)) SELF ID(SELF) ID(ID(SELF))
#define foo foo
#define bar(x) x foo
bar(foo) ID(bar(bar(foo)))
/* a function-like name at the end of an argument waits for its '(' */
#define APPLY(f,x) f(x)
#define SQ(x) ((x)*(x))
#define GETSQ SQ
APPLY(SQ,APPLY(SQ,2)) APPLY(GETSQ,3) ID(SQ)(4) ID(ID)(ID)(5)
#define LPAREN (
#define CALL(f) f LPAREN 1)
CALL(SQ)
/* the macro that reaches itself through its argument's expansion */
#define AA BB
#define BB AA
#define CC(x) x AA
AA BB CC(AA) CC(CC(BB))
#define f(x) g(x
#define g(x) x+f
f(1)) f(2))(3))
#define h(x) x h
h(h)(1) ID(h(h))(2)
#define q(x) x
#define r q(q)
r(r)(7)
/* stringizing and pasting take the argument as written */
#define STR(x) #x
#define XSTR(x) STR(x)
#define CAT(a,b) a##b
#define XCAT(a,b) CAT(a,b)
XSTR(F(D(1,2),3)) STR(F(D(1,2),3)) XCAT(F,D)(1,2) CAT(S,Q)(F(D(1,2),3))
#define NIL(x) x
#define G_0(a) [a]
#define G_1(a) G_0(G_0(a))
#define G_2(a) G_1(G_1(a))
#define G_3(a) G_2(G_2(a))
G_3(G_3(e))
