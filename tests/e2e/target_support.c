/* The target side of an end-to-end test, compiled with every C kernel: the
   results array the harness reads and the empty done() it stops at. */
#include "e2e.h"

E2E_RESULTS results[RESULTS_MAX];
u8 n_results;

void done(void) {}
