// Auto and parameter offsets. Every auto that has a slot in memory gets an
// offset in its function's auto block "??f" (a non-reentrant function, whose
// block lies in the compiled stack) or below the frame (a reentrant one);
// parameters in memory keep their offsets in the parameter block "?f". The
// offsets are written as equates on the block symbols, or as comments for a
// reentrant function, once per interrupt-level copy of the function.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "xalloc.h"

// Autos in order of scope depth, the line their scope opened, size, use
// count and name.
int auto_order(const void* a, const void* b) {
  const cg_symbol* x = *static_cast<cg_symbol* const*>(a);
  const cg_symbol* y = *static_cast<cg_symbol* const*>(b);
  if (x->depth != y->depth) return x->depth < y->depth ? -1 : 1;
  if (x->depth_line != y->depth_line) return x->depth_line < y->depth_line ? -1 : 1;
  uint32_t sx = type_size(x->type), sy = type_size(y->type);
  if (sx != sy) return sx < sy ? -1 : 1;
  if (x->use_count != y->use_count) return x->use_count < y->use_count ? -1 : 1;
  return strcmp(x->name, y->name);
}

namespace {
bool is_reentrant(const cg_symbol* f) { return (f->flags & SF_REENTRANT) != 0; }

// The autos with a slot in memory, sorted: used autos, and parameters
// that arrive in a register and are used (they are stored on entry).
vec* memory_autos(cg_symbol* f) {
  vec* list = vec_new();
  for (uint32_t i = 0; i < vec_size(f->autos); i++) {
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(f->autos, i));
    a->is_in_memory = (a->use_count > 0 || (a->reg_flags & RF_BLOCK_REF)) && type_size(a->type) > 0;
    if (a->is_in_memory) vec_push(list, a);
  }
  for (uint32_t i = 0; i < vec_size(f->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, i));
    bool held = (p->flags & SF_REG_RESIDENT) != 0;
    p->is_in_memory = p->use_count > 0 || !held;
    if (held && p->use_count > 0 && vec_find(list, p) < 0) vec_push(list, p);
  }
  vec_sort(list, auto_order);
  return list;
}

// The offset of one auto: aligned upwards from the running offset, or
// downwards from the frame in a reentrant function.
int32_t next_offset(int32_t* running, const cg_symbol* a, bool reentrant) {
  int32_t n = (int32_t)type_size(a->type);
  int32_t align = a->type && a->type->align > 1 ? a->type->align - 1 : 0;
  if (reentrant) {
    int32_t rest = (*running - n - align) % (align + 1);
    *running -= n + align + (rest < 0 ? rest + align + 1 : rest);
    return *running;
  }
  int32_t offset = (*running + align) & ~align;
  *running = offset + n;
  return offset;
}
}  // namespace

// Lays the autos out and fixes the auto size; writes the equates unless
// the function is being sized.
static void lay_out_autos(cg_symbol* f) {
  layout_parameters(f);
  vec* list = memory_autos(f);
  bool reentrant = is_reentrant(f);
  int32_t running = 0;
  for (uint32_t i = 0; i < vec_size(list); i++) {
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(list, i));
    a->frame_offset = next_offset(&running, a, reentrant);
    if (reentrant) {
      asm_printf(";%s\toffset\t%d\n", level_name(f, a->asm_name), a->frame_offset);
    } else {
      asm_printf("\tglobal\t%s\n", level_name(f, a->asm_name));
      asm_printf("%s\tequ\t??%s+%d\n", level_name(f, a->asm_name), print_name(f), a->frame_offset);
    }
  }
  vec_free(list);
  uint32_t size = reentrant ? (uint32_t)-running : (uint32_t)running;
  f->auto_size = size > f->call_sizes[0] ? size : f->call_sizes[0];
}

static void write_parameters(cg_symbol* f) {
  for (uint32_t i = 0; i < vec_size(f->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, i));
    if ((p->flags & SF_REG_RESIDENT) || !p->is_in_memory) continue;
    if (is_reentrant(f)) {
      asm_printf(";%s\toffset=%d (param)\n", level_name(f, p->asm_name), p->frame_offset);
    } else {
      asm_printf("\tglobal\t%s\n", level_name(f, p->asm_name));
      asm_printf("%s\tequ\t?%s+%d\n", level_name(f, p->asm_name), print_name(f), p->frame_offset);
    }
  }
}

void size_autos(cg_symbol* f) {
  asm_scratch scratch;   // what laying out writes is thrown away
  asm_scratch_begin(&scratch);
  lay_out_autos(f);
  asm_scratch_end(&scratch);
}

void write_offsets(cg_symbol* f) {
  uint16_t mask = copy_mask(f);
  if (!(f->flags & SF_HAS_BODY) || (f->offset_levels & mask)) return;
  lay_out_autos(f);
  write_parameters(f);
  f->offset_levels |= mask;
}
