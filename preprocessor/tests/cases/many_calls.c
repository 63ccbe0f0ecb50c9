/* D makes 12 * 10 * 10 = 1200 calls of A, more than PP_MAX_DEPTH (999) in number but never that
   deep. */
#define A(x) x
#define B A(1)+A(2)+A(3)+A(4)+A(5)+A(6)+A(7)+A(8)+A(9)+A(10)
#define C B+B+B+B+B+B+B+B+B+B
#define D C+C+C+C+C+C+C+C+C+C+C+C
int x = D;
