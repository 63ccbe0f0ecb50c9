// The register model of the code generator: the cell sets each register and
// class occupies, picking a free register of a class, memory temporaries and
// register lists of pragmas. The fixed register and class tables live in
// md_fixed.h, which the machine-description generator shares.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "md_fixed.h"

// Memory temporaries statements may be given: slots of four bytes at 59, 63, ...
// (a wider value in one runs on into the slots after it).
constexpr int REG_MEMORY_SLOTS = 6;

const char* reg_name(int r);                 // "wreg", "fsr0", ...; "mem+%d" style text for temporaries
uint32_t reg_cells(int r);                   // cell mask of a register or class (0 for others)
const bitset* reg_set(int r);                // cached set of cells (single-cell registers); {r} above 58
const bitset* reg_cell_set(uint32_t mask);   // cached set of the single-cell registers of a cell mask
bool reg_usable(const bitset* set, int r);
int reg_pick(const bitset* set, int r);
int reg_pick_preferred(const bitset* available, const bitset* preferred, const bitset* required, int r,
                       bool last_wins);
int reg_pick_overlapping(const bitset* available, int r, const bitset* target);
int reg_memory_temp(uint32_t size);          // 59 + offset in the function's temporary area
void reg_begin_function();                   // empties the temporary area and the preferred set
uint32_t reg_temp_size();                    // high-water mark of the temporary area
bitset* reg_parse_list(const char* text);    // new set of cells, or null when nothing was named

extern bitset* reg_conflicts;                // registers whose lack made a candidate fail
extern bitset* reg_function_preferred;       // registers already used by the current function
