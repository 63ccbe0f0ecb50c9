/*
 * Asks for a header that is not to be found; the declaration shows whether reading goes on.
 */
#include "nowhere.h"
int x;
