#define h(x) x ## +
#define h2(x) x ##
#define R 1
#define R 1
#define R 2
#define f(a) a
f(1,
