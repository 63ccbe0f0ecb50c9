/* Gives the fuzzer a small mix of comments, conditionals and macros to mutate. */
#define N 3
/* c */
int a[N];
#if N > 2 && defined(N)
int f(int x) { return x + N; }
#else
char c;
#endif
#define F(a, b) a ## b
/* The arguments are pasted into one name, giving int gh; */
int F(g, h);
