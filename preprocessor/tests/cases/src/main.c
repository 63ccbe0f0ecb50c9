/*
 * Includes a header that exists both beside this file and one folder up.
 */
#include "my file.h"
int m;
