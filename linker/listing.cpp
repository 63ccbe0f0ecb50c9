// Final assembler listings: the assembler's listing-record file with every
// relocatable field filled in with its linked value.
#include "bindle.h"

void rec_listreloc(const obj_record*) {}
