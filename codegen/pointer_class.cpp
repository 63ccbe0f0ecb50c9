// Pointer classes and sizes. A pointer has no fixed size: from the objects
// it may point to comes a class word (access RAM, banked RAM, constants in
// program memory, far data, the null pointer, objects of unknown class),
// and from the word its size (1, 2 or 3 bytes) and the one-letter class
// code the debug file writes. Placed objects count by their bank; before
// placement, near-qualified and absolute access-bank objects count as
// access memory.
#include "coriant.h"

uint32_t const_data_size() {
  uint32_t total = 0;
  for (uint32_t i = 0; i < vec_size(rd.classes[DC_CONST]); i++)
    total += type_size(static_cast<cg_symbol*>(vec_get(rd.classes[DC_CONST], i))->type);
  for (uint32_t i = 0; i < vec_size(rd.literals); i++) total += static_cast<string_literal*>(vec_get(rd.literals, i))->length;
  return total;
}

// Constant data fits smallconst when its size less one is below 253, and
// mediumconst when it stays below 65535 less the top of RAM.
bool fits_smallconst() { return const_data_size() <= 253; }
bool fits_mediumconst() { return const_data_size() < 65535 - chip.ram_top; }

// Far data lies below 64 KiB (and far data is used at all).
static bool far_below_64k() { return plc.far_top > 0 && plc.far_top <= 0x10000; }

static bool in_access_memory(const cg_symbol* o) {
  if (type_quals(o->type) & Q_NEAR) return true;
  if (o->is_placed || o->bank == BANK_BIT) return o->bank == BANK_ACCESS || o->bank == BANK_BIT;
  return (o->flags & SF_ABSOLUTE) && is_access_address(o->abs_addr);
}

uint32_t object_class(const cg_symbol* o) {
  if (is_function(o)) return PC_FUNCTION;
  switch (memory_object_kind(o)) {
    case MEM_ROM: return PC_CONST;
    case MEM_SMALL_RAM: return PC_NULL;
    case MEM_RAM: return PC_BANKED;
    default: break;
  }
  uint32_t q = type_quals(o->type);
  // Automatic variables and parameters live in the compiled stack in RAM,
  // const ones too.
  bool is_stack = o->storage == SC_AUTO || o->storage == SC_PARAM || (o->flags & SF_MADE && o->owner);
  if (is_stack && !(q & Q_FAR)) return PC_UNKNOWN;
  if (q & Q_CONST) return q & Q_FAR ? PC_CONST_FAR : PC_CONST;
  if (q & Q_FAR) return PC_FAR;
  if (in_access_memory(o)) return PC_ACCESS;
  return PC_BANKED;
}

static bool is_ram_only(uint32_t w) { return !(w & ~(PC_UNKNOWN | PC_ACCESS | PC_BANKED)); }

bool pt_frames_banked = false;
bool pt_frames_access_needed = false;

// Objects of the compiled stack count as banked RAM when the stack may lie in
// a banked psect.
static uint32_t with_frames_placed(uint32_t w) {
  return pt_frames_banked && (w & PC_UNKNOWN) ? (w & ~PC_UNKNOWN) | PC_BANKED : w;
}

uint32_t pt_class_size(uint32_t w) {
  if (w & PC_FUNCTION) return sym_code_width;
  w = with_frames_placed(w);
  if (w & PC_NULL) w = (w & ~PC_NULL) | PC_ACCESS;
  if (w == 0) return pt_is_done() ? 1 : 3;
  if (w == PC_UNKNOWN || w == PC_ACCESS) return 1;
  if (is_ram_only(w)) return 2;
  if (w == PC_CONST && fits_smallconst()) return 1;
  bool has_far = (w & PC_FAR) != 0;
  bool has_const = (w & PC_CONST) != 0;
  if (!has_far) return fits_mediumconst() ? 2 : 3;
  if (has_const) return 3;
  return far_below_64k() ? 2 : 3;
}

char pt_class_letter(uint32_t w) {
  if (w & PC_FUNCTION) return sym_code_width == 3 ? 'F' : 'f';
  w = with_frames_placed(w);
  if (w == 0 || w == PC_NULL) return fits_smallconst() ? 's' : fits_mediumconst() ? 'm' : 'M';
  if (w == PC_UNKNOWN) return '0';
  uint32_t v = w & PC_NULL ? (w & ~PC_NULL) | PC_ACCESS : w;
  if (v == PC_ACCESS) return 'a';
  if (is_ram_only(v)) return 'b';
  if (v == PC_CONST) return fits_smallconst() ? 'c' : fits_mediumconst() ? 'd' : 'e';
  bool has_far = (v & PC_FAR) != 0, has_const = (v & PC_CONST) != 0;
  if (v == PC_FAR) return far_below_64k() ? 'g' : 'e';
  if (has_far && !has_const) return far_below_64k() ? 'n' : 'M';
  if (!has_far) return pt_class_size(w) == 3 ? 'M' : fits_smallconst() ? 's' : 'm';
  return 'M';
}
