// The output layouts, one row each: the option that selects it and its
// writer. chosen_layout() (options.cpp) picks the row; write_layout runs it.
#include "purlow.h"
#include "xalloc.h"
#include "purlow.h"

void write_plain_binary();

namespace {

struct layout_row {
  layout kind;               // the layout
  const char* option;        // the option that selects it
  bool is_binary;            // written as bytes (no line-end translation)
  void (*write)();           // its writer
};

const layout_row LAYOUTS[] = {
    {LAYOUT_INTEL, "(default), -I", false, write_intel},
    {LAYOUT_MOTOROLA, "-M, -MA", false, write_motorola},
    {LAYOUT_TEKTRONIX, "-T", false, write_tektronix},
    {LAYOUT_TEK_EXTENDED, "-TE", false, write_tek_extended},
    {LAYOUT_UBROF, "-UB", true, write_ubrof},
    {LAYOUT_BINARY, "-B", true, write_plain_binary},
    {LAYOUT_HL_HEADER, "-H", true, write_hl_header},
    {LAYOUT_601A, "-P", true, write_601a},
    {LAYOUT_HEADER32, "-N", true, write_header32},
    {LAYOUT_MZ, "-E", true, write_mz},
    {LAYOUT_GROUP, "-8", true, write_group},
    {LAYOUT_COFF, "-U", true, write_coff},
    {LAYOUT_SEGMENTED, "-A", true, write_segmented},
    {LAYOUT_X_SEGMENTED, "-x", true, write_x_segmented},
    {LAYOUT_DEBUG, "-D", true, write_debug},
};
static_assert(sizeof LAYOUTS / sizeof LAYOUTS[0] == LAYOUT_DEBUG + 1, "one row per layout");

}  // namespace

bool layout_is_binary(layout l) { return LAYOUTS[l].is_binary; }

void write_layout(layout l) {
  QASSERT(LAYOUTS[l].kind == l);
  LAYOUTS[l].write();
}
