/* D/addrint with more than 256 bytes of constants, so that pointers to
 * program memory take 2 bytes (1 byte in D/addrint). */
#define ADDRINT_WIDE
static const unsigned char wide_table[300] = { 1, 2, 3 };
#include "addrint.c"
