// The p-code library reader: after the input modules are read, the .lpp
// archives named among the inputs are scanned in passes, and a module is
// read only when it defines a symbol the program still needs.
#pragma once
#include "vec.h"

void pcode_scan_libraries(vec* paths);
bool pcode_pull_test(const char* name);
