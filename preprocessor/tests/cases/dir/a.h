/*
 * Includes sub/b.h by relative path, then shows the name __FILE__ reports after the return.
 */
#include "sub/b.h"
char *name = __FILE__;
