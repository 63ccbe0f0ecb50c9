// Autos too large for the compiled stack. The compiled stack is one psect in
// one 256-byte bank (its code selects that bank once for every slot), so a
// function whose own autos and parameters pass a bank could never be
// placed, however much RAM the chip has. Such a function's largest autos
// leave the stack, largest first, until the rest fits: each becomes an
// object of its own in uninitialised RAM, placed like any other (across
// banks when it is larger than one, reached through a file-select pair or
// with its own bank selection). Nothing else changes: the compiled stack
// gives every auto of a function that is not reentrant one fixed place
// already, its initialiser is still a store made on each entry, and only
// overlaying with the blocks of functions never live together is given up
// for that object (a const auto loses its const, which would place it in
// program memory). A function reached from more than one root (the main
// line and interrupt levels) is written once per level, and each copy gets
// an object of its own ("i<n>" in front of the name, as the copy names its
// autos). Reentrant functions keep their autos.
#include <cstdlib>

#include "coriant.h"
#include "xalloc.h"

namespace {

constexpr uint32_t BANK_BYTES = 256;
constexpr uint32_t TEMP_ROOM = 8;   // room left for the function's temporaries

void mark_level_reached(cg_symbol* f, uint32_t, void* context) {
  vec* reached = static_cast<vec*>(context);
  if (vec_find(reached, f) < 0) vec_push(reached, f);
}

bool is_movable(const cg_symbol* f, const cg_symbol* a) {
  if (a->storage != SC_AUTO || (a->flags & (SF_REG_RESIDENT | SF_MADE | SF_ABSOLUTE))) return false;
  if (vec_find(f->params, const_cast<cg_symbol*>(a)) >= 0) return false;
  return type_size(a->type) > 0 && !(type_quals(a->type) & (Q_FAR | Q_NEAR));
}

// After sizing the lowering's temporaries (autos made for a function, each
// with a slot of its own) may leave too, as the user's autos do.
bool is_movable_late(const cg_symbol* f, const cg_symbol* a) {
  if (!(a->flags & SF_MADE)) return is_movable(f, a);
  if (a->storage != SC_AUTO || a->owner != f || (a->flags & (SF_REG_RESIDENT | SF_ABSOLUTE))) return false;
  return type_size(a->type) > 0 && !(type_quals(a->type) & (Q_FAR | Q_NEAR));
}

uint32_t block_bound(const cg_symbol* f) {
  uint32_t total = TEMP_ROOM;
  for (uint32_t i = 0; i < vec_size(f->params); i++) total += type_size(static_cast<cg_symbol*>(vec_get(f->params, i))->type);
  for (uint32_t i = 0; i < vec_size(f->autos); i++) total += type_size(static_cast<cg_symbol*>(vec_get(f->autos, i))->type);
  return total;
}

cg_symbol* largest_movable(const cg_symbol* f) {
  cg_symbol* best = nullptr;
  for (uint32_t i = 0; i < vec_size(f->autos); i++) {
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(f->autos, i));
    if (is_movable(f, a) && (!best || type_size(a->type) > type_size(best->type))) best = a;
  }
  return best;
}

void add_object(cg_symbol* a) {
  vec_push(rd.classes[DC_BSS], a);
  rd.class_sizes[DC_BSS] += type_size(a->type);
}

// The auto becomes an object; a function that interrupt levels reach as
// copies gets one more object per such level, named as the copy names its
// autos ("i<n>" in front), which that copy's code reaches instead.
void move_out(cg_symbol* f, cg_symbol* a, uint32_t copy_levels) {
  vec_remove_at(f->autos, (uint32_t)vec_find(f->autos, a));
  if (!f->moved_autos) f->moved_autos = vec_new();
  vec_push(f->moved_autos, a);
  a->storage = SC_STATIC;
  // A const auto stays in RAM: its initialiser is a store made on each entry.
  a->type = type_unqualify(a->type, Q_CONST);
  a->frame_offset = 0;
  add_object(a);
  for (int level = 1; level <= 3; level++) {
    if (!(copy_levels & (1u << level))) continue;
    char* name = xsprintf("i%d%s", level, a->asm_name);
    cg_symbol* c = sym_new_unlinked(name);
    free(name);
    c->kind = a->kind;
    c->type = a->type;
    c->storage = SC_STATIC;
    c->depth = 0;
    c->owner = f;
    c->use_count = a->use_count;
    c->flags = SF_MADE | SF_OWN_NAME | SF_HIDDEN | SF_KEPT | SF_USED | (a->flags & SF_VOLATILE);
    a->level_objects[level] = c;
    add_object(c);
  }
}

}  // namespace

// The roots a function is reached from: the main line (bit 0) and each
// interrupt level (bit n), each of which has a copy of the function's autos.
static uint32_t reaching_levels(cg_symbol* f, vec* const* reached, uint32_t n) {
  uint32_t levels = 0;
  if (vec_find(reached[0], f) >= 0) levels |= 1;
  for (uint32_t i = 1; i < n; i++)
    if (vec_find(reached[i], f) >= 0) levels |= 1u << static_cast<level_group*>(vec_get(pg.groups, i - 1))->level;
  return levels;
}

// A member of the level-3 group keeps its name there (code outside C
// enters it by that name), so its copy would name the main line's objects.
static bool is_entered_from_outside(const cg_symbol* f) {
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    if (g->level == 3 && vec_find(g->members, const_cast<cg_symbol*>(f)) >= 0) return true;
  }
  return false;
}

// The copies a function reached from the levels in the mask gets: one per
// level reaching it but the first (interrupt functions are entered on one
// level only and are never copies).
static uint32_t copy_levels(const cg_symbol* f, uint32_t levels) {
  uint32_t copies = 0;
  if (!(function_quals(f->type) & Q_INTERRUPT) && (levels & (levels - 1))) copies = levels & ~1u;
  if (!(levels & 1) && copies) copies &= copies - 1;   // no main-line copy: the lowest level uses the object itself
  return copies;
}

void move_large_autos() {
  // reached[0]: the main line; then one list per interrupt level.
  uint32_t n = 1 + (pg.groups ? vec_size(pg.groups) : 0);
  vec** reached = static_cast<vec**>(xalloc(n * sizeof(vec*)));
  for (uint32_t i = 0; i < n; i++) reached[i] = vec_new();
  if (pg.root) visit_from(pg.root, 1, true, mark_level_reached, reached[0]);
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    for (uint32_t k = 0; k < vec_size(g->members); k++)
      visit_from(static_cast<cg_symbol*>(vec_get(g->members, k)), 1, true, mark_level_reached, reached[i + 1]);
  }
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    if (!f || !(f->flags & SF_HAS_BODY) || (f->flags & SF_REENTRANT)) continue;
    uint32_t levels = reaching_levels(f, reached, n);
    if (!levels) continue;   // never called: its code is not written, and its autos take no RAM
    uint32_t copies = copy_levels(f, levels);
    if (copies && is_entered_from_outside(f)) continue;
    for (int guard = 0; block_bound(f) > BANK_BYTES && guard < 10000; guard++) {
      cg_symbol* a = largest_movable(f);
      if (!a) break;
      move_out(f, a, copies);
    }
  }
  for (uint32_t i = 0; i < n; i++) vec_free(reached[i]);
  free(reached);
}

// After sizing: a block that still passes a bank, its temporaries (and the
// temporaries the lowering made autos of) taking more than the room left
// for them, gives up more of its autos that have a slot, largest first.
// Only where pointers to autos are 2-byte RAM pointers, which reach the
// object wherever placement puts it (with 1-byte access pointers the stack
// stays whole in access RAM, and its overflow is 1253).
bool move_autos_past_bank() {
  if (!pt_frames_banked || pt_frames_access_needed) return false;
  bool any = false;
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    if (!f || !(f->flags & SF_HAS_BODY) || (f->flags & SF_REENTRANT) || !f->reached_levels) continue;
    uint32_t size = block_size(f);
    if (size <= BANK_BYTES) continue;
    uint32_t copies = copy_levels(f, f->reached_levels);
    if (copies && is_entered_from_outside(f)) continue;
    while (size > BANK_BYTES) {
      cg_symbol* best = nullptr;
      for (uint32_t k = 0; k < vec_size(f->autos); k++) {
        cg_symbol* a = static_cast<cg_symbol*>(vec_get(f->autos, k));
        if (a->is_in_memory && is_movable_late(f, a) && (!best || type_size(a->type) > type_size(best->type))) best = a;
      }
      if (!best) break;
      size -= type_size(best->type) < size ? type_size(best->type) : size;
      move_out(f, best, copies);
      any = true;
    }
  }
  return any;
}
