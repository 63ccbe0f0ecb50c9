/* The host twin of fib.as. */
#include "e2e.h"

void main(void) {
  results[0] = 0;
  results[1] = 1;
  for (int i = 2; i <= 12; i++) results[i] = U8(results[i - 1] + results[i - 2]);
  done();
}
