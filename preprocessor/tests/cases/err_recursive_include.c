/* Includes itself without a guard, so nesting grows until PP_MAX_INCLUDE_DEPTH (200) stops it. */
int r;
#include "err_recursive_include.c"
