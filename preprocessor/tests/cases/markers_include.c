/* Puts an include between plain lines, so the output must mark the switch there and back. */
int x;
int y;
#include "markers_b.h"
int z;
