// The operators of the code generator: the table itself lives in md_fixed.h,
// which the machine-description generator shares; this adds the lookup of an
// input spelling.
#pragma once
#include <cstdint>

#include "md_fixed.h"

// Code of an input spelling (0-76), or -1: a byte-wise binary search.
int op_lookup(const char* spelling);
