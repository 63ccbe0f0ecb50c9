/* The host side of an end-to-end test: runs the kernel and prints the
   first n result bytes, one decimal number a line. */
#include <stdio.h>
#include <stdlib.h>

#include "e2e.h"
#undef main

E2E_RESULTS results[RESULTS_MAX];
u8 n_results;
void done(void) {}
void kernel_main(void);

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 0;
  kernel_main();
  for (int i = 0; i < n && i < RESULTS_MAX; i++) printf("%d\n", results[i]);
  return 0;
}
