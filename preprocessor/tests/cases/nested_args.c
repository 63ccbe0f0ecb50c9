/* A macro called again inside the argument of another call, inside its own
   argument: every call expands, as the argument stood in the calling text. */
#define I8(x) ((i8)(x))
#define U8(x) ((u8)(x))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define ABS(a) ((a) < 0 ? -(a) : (a))
#define ID(x) x
#define REC(x) ID(REC(x))
a = I8(U8(I8(v7)));
d = I8(U8(I8(1)) + U8(I8(2)));
m = MAX(a, ABS(MAX(b, ID(MAX(c, d)))));
r = REC(1);
