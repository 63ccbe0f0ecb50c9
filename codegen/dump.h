// The hidden --dump option of the code generator.
#pragma once
#include <cstdio>

void dump_run(FILE* out);
