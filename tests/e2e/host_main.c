/* The host side of an end-to-end test: runs the kernel and prints the
   first n result bytes, one decimal number a line; with a second argument
   a byte where a float kernel's real begins is followed by its width
   (G/freal.h marks them). */
#include <stdio.h>
#include <stdlib.h>

#include "e2e.h"
#undef main

E2E_RESULTS results[RESULTS_MAX];
u8 n_results;
u8 e2e_real_at[RESULTS_MAX];
void done(void) {}
void kernel_main(void);

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 0;
  kernel_main();
  for (int i = 0; i < n && i < RESULTS_MAX; i++)
    if (argc > 2 && e2e_real_at[i])
      printf("%d %d\n", results[i], e2e_real_at[i]);
    else
      printf("%d\n", results[i]);
  return 0;
}
