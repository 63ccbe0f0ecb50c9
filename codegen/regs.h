// The register model of the code generator: the fixed table of PIC18
// registers (working register, file-select pairs, table pointer, product,
// compiler temporaries and the registers built from them), the register
// classes that patterns name, the cell sets each occupies, picking a free
// register of a class, memory temporaries and register lists of pragmas.
#pragma once
#include <cstdint>

#include "bitset.h"

// Register numbers: 0 none; 1-28 single cells; 29-46 made of several cells;
// 48-58 register classes; 59 + n the memory temporary at offset n.
enum : int {
  REG_NONE = 0, REG_WREG = 1, REG_FSR0L = 2, REG_FSR0H = 3, REG_FSR1L = 4, REG_FSR1H = 5, REG_FSR2L = 6,
  REG_FSR2H = 7, REG_STATUS_Z = 8, REG_STATUS_C = 9, REG_PCLAT = 10, REG_BTEMP = 11, REG_TOSL = 19,
  REG_STRUCTRET = 20, REG_TBLPTRL = 21, REG_TBLPTRH = 22, REG_TBLPTRU = 23, REG_PRODL = 24, REG_PRODH = 25,
  REG_BSR = 26, REG_XBTEMP = 27, REG_CSTACK = 28, REG_STATUS = 29, REG_FSR0 = 30, REG_FSR1 = 31, REG_FSR2 = 32,
  REG_TBLPTR = 33, REG_PROD = 34, REG_WTEMP0 = 35, REG_WTEMP1 = 36, REG_WTEMP2 = 37, REG_WTEMP3 = 38,
  REG_LTEMP0 = 39, REG_LTEMP1 = 40, REG_TTEMP0 = 41, REG_TTEMP1 = 42, REG_W_STAT = 43, REG_STRUCTREG = 44,
  REG_CPSTRUCT = 45, REG_ALLREG = 46,
  REG_LAST = 46,          // last register of the table
  REG_LAST_CELL = 28,     // last single-cell register
  REG_CLASS_FIRST = 48, REG_CLASS_LAST = 58,
  REG_MEMORY = 59,        // memory temporary at offset 0; 59 + n at offset n
};

struct reg_row {
  const char* name;       // assembler name
  uint8_t cost;           // width in bytes for data registers; 0 for flags and special registers
  bool is_no_name;        // cannot be named in a register list
  uint32_t cells;         // one bit per machine cell it occupies
  uint8_t parts[12];      // registers it is made of, in order (0 ends; none for a single cell)
};

struct reg_class_row {
  uint32_t cells;         // cells any member may occupy
  uint8_t members[10];    // member registers in order of preference; 59 = a memory temporary (0 ends)
};

extern const reg_row reg_table[REG_LAST + 1];                 // row 0 unused
extern const reg_class_row reg_class_table[REG_CLASS_LAST - REG_CLASS_FIRST + 1];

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
