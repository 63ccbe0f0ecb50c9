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
//
// The objects share RAM as the blocks of the compiled stack do: they are
// laid out as one area by the call graph, each function's objects at or
// after the end of those of every function that calls it (directly, through
// others or through a pointer), so two objects share bytes only when their
// functions are never active together. Each interrupt level is laid out
// above the levels before it (an interrupt may come in any function), and
// a level's copy of a function has its own objects there. Within the area
// an object that fits a bank never crosses one: the offsets are chosen for
// the address the area is placed at, and the gap such an object leaves
// before a bank boundary is filled by a later object of its function or of
// a function it calls where it fits. Objects whose function the walks do
// not reach on the level that uses them, and all of them when the graph
// has a cycle, are placed alone as before.
#include <cstdlib>
#include <deque>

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

// The record the walks visit for a function: the one of its node.
cg_graph* walk_record(const cg_symbol* f) {
  cg_graph* g = static_cast<cg_graph*>(f->graph);
  return g && g->node && g->node->value ? static_cast<cg_graph*>(g->node->value) : g;
}

// The object joins the function's list, to share on the level given (-1:
// placed alone).
void add_object(cg_symbol* f, cg_symbol* a, int level) {
  vec_push(rd.classes[DC_BSS], a);
  rd.class_sizes[DC_BSS] += type_size(a->type);
  cg_graph* g = walk_record(f);
  a->shared_on = 0;
  if (!g || level < 0 || type_arith(a->type) == AK_BIT) return;
  if (!g->shared_autos) g->shared_autos = vec_new();
  vec_push(g->shared_autos, a);
  a->shared_on = (uint8_t)(level + 1);
}

int lowest_level(uint32_t levels) {
  for (int level = 0; level <= 3; level++)
    if (levels & (1u << level)) return level;
  return -1;
}

// The auto becomes an object; a function that interrupt levels reach as
// copies gets one more object per such level, named as the copy names its
// autos ("i<n>" in front), which that copy's code reaches instead.
void move_out(cg_symbol* f, cg_symbol* a, uint32_t levels, uint32_t copy_levels) {
  vec_remove_at(f->autos, (uint32_t)vec_find(f->autos, a));
  if (!f->moved_autos) f->moved_autos = vec_new();
  vec_push(f->moved_autos, a);
  a->storage = SC_STATIC;
  // A const auto stays in RAM: its initialiser is a store made on each entry.
  a->type = type_unqualify(a->type, Q_CONST);
  a->frame_offset = 0;
  // The object itself serves the lowest level reaching the function, the
  // copies the others; an object that several levels reach alike (an
  // interrupt function the main line calls too) shares nothing.
  bool is_one_user = copy_levels || !(levels & (levels - 1));
  add_object(f, a, is_one_user ? lowest_level(levels) : -1);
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
    add_object(f, c, level);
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
      move_out(f, a, levels, copies);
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
      move_out(f, best, f->reached_levels, copies);
      any = true;
    }
  }
  return any;
}

// ---- the shared area ----------------------------------------------------------------

namespace {

constexpr uint32_t UNSEEN = 0xFFFFFFFFu;

// The first offset at or after offset where an object of size bytes may
// go: one that fits a bank starts the next bank rather than cross into it.
uint32_t fit_offset(uint32_t address, uint32_t offset, uint32_t size) {
  uint32_t at = address + offset;
  if (size <= BANK_BYTES && (at / BANK_BYTES) != ((at + size - 1) / BANK_BYTES)) at = (at + size - 1) / BANK_BYTES * BANK_BYTES;
  return at - address;
}

// A function's objects are live together, in any order: each goes into the
// first gap an object moved to the next bank left where it fits without
// crossing a bank itself, else at the end (moved to the next bank when it
// would cross one). Each gap lies before a bank boundary; those past the
// first sixteen are left unused.
struct gaps {
  static constexpr uint32_t MAX = 16;
  uint32_t lo[MAX] = {}, hi[MAX] = {}, count = 0;

  // The gaps a caller left that lie at or above below.
  void inherit(const gaps& from, uint32_t below) {
    for (uint32_t k = 0; k < from.count; k++) {
      uint32_t l = from.lo[k] > below ? from.lo[k] : below;
      if (l >= from.hi[k]) continue;
      lo[count] = l;
      hi[count++] = from.hi[k];
    }
  }

  uint32_t place(uint32_t address, uint32_t* end, uint32_t size) {
    for (uint32_t k = 0; k < count; k++)
      if (hi[k] - lo[k] >= size && fit_offset(address, lo[k], size) == lo[k]) {
        lo[k] += size;
        return lo[k] - size;
      }
    uint32_t at = fit_offset(address, *end, size);
    if (at > *end && count < MAX) {
      lo[count] = *end;
      hi[count++] = at;
    }
    *end = at + size;
    return at;
  }
};

struct share_walk {
  uint32_t address = 0;       // where the area starts
  uint32_t top = 0;           // the end of the objects laid out so far (an offset)
  int level = 0;              // the walk level
  bool is_preparing = false;  // marking the objects the walks reach
  bool has_cycle = false;
  bool may_inherit = true;    // gaps are passed on (a level entered at one function)
  std::deque<gaps> pool;      // the gaps each visit leaves (stable addresses)
};

// Callers come before callees (the walk's order): a function's objects go
// where its callers on every path leave room, and its callees' after them.
// The objects of a function and of every function calling it lie below the
// end it passes on, so a gap that the caller with the highest end left free
// (of its own objects and of those of its callers) is free for the callee
// too where it lies above the ends of the other callers; what the callee
// does not fill it passes on in turn.
void share_visit(cg_symbol* f, uint32_t, void* context) {
  share_walk* w = static_cast<share_walk*>(context);
  cg_graph* g = static_cast<cg_graph*>(f->graph);
  if (!g || !g->node) return;
  if (g->node->flags & DAG_CYCLE) w->has_cycle = true;
  uint32_t end = g->share_base;
  w->pool.emplace_back();
  gaps* room = &w->pool.back();
  if (w->may_inherit && g->share_from && g->share_from->share_gaps) room->inherit(*static_cast<gaps*>(g->share_from->share_gaps), g->share_below);
  for (uint32_t i = 0; g->shared_autos && i < vec_size(g->shared_autos); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(g->shared_autos, i));
    if (s->shared_on != w->level + 1 || !(w->is_preparing || s->is_in_area)) continue;
    s->share_offset = w->is_preparing ? 0 : room->place(w->address, &end, type_size(s->type));
  }
  g->share_gaps = room;
  if (end > w->top) w->top = end;
  for (uint32_t i = 0; i < vec_size(g->node->arcs); i++) {
    dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, i));
    if (!(a->mask & ARC_CALL)) continue;
    cg_graph* callee = static_cast<cg_graph*>(a->target->value);
    if (!callee || callee == g) continue;
    if (end > callee->share_base || !callee->share_from) {
      if (callee->share_from && callee->share_base > callee->share_below) callee->share_below = callee->share_base;
      callee->share_base = end > callee->share_base ? end : callee->share_base;
      callee->share_from = g;
    } else if (end > callee->share_below) {
      callee->share_below = end;
    }
  }
}

void clear_share_base(cg_symbol* f, uint32_t, void*) {
  cg_graph* g = static_cast<cg_graph*>(f->graph);
  if (!g) return;
  g->share_base = 0;
  g->share_below = 0;
  g->share_from = nullptr;
  g->share_gaps = nullptr;
}

// The main line from offset 0, then each interrupt level above all before
// it, its entry functions starting alike (as the compiled stack's levels).
void walk_shared(share_walk* w) {
  walk_call_graph(clear_share_base, 1, true, nullptr);
  if (pg.root) {
    pg.walk_mask = 1;
    w->level = 0;
    visit_from(pg.root, 1, true, share_visit, w);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* lg = static_cast<level_group*>(vec_get(pg.groups, i));
    walk_call_graph(clear_share_base, 1, true, nullptr);   // nothing of the levels before is passed on
    pg.walk_mask = 1u << lg->level;
    w->level = lg->level;
    uint32_t start = w->top;
    // The walks from several entry functions visit the functions they share
    // again: those lay their objects out without the gaps of others.
    w->may_inherit = vec_size(lg->members) == 1;
    for (uint32_t k = 0; k < vec_size(lg->members); k++) {
      cg_graph* g = walk_record(static_cast<cg_symbol*>(vec_get(lg->members, k)));
      if (g && g->share_base < start) g->share_base = start;
    }
    for (uint32_t k = 0; k < vec_size(lg->members); k++)
      visit_from(static_cast<cg_symbol*>(vec_get(lg->members, k)), 1, true, share_visit, w);
  }
  pg.walk_mask = 1;
}

template <typename F> void for_each_moved(F fn) {
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    const cg_graph* g = static_cast<const cg_graph*>(vec_get(pg.records, i));
    for (uint32_t k = 0; g->shared_autos && k < vec_size(g->shared_autos); k++) fn(static_cast<cg_symbol*>(vec_get(g->shared_autos, k)));
  }
}

}  // namespace

// Objects the walks do not reach on their level are placed alone, and so
// is every one when the call graph has a cycle (its order is no longer
// callers first). True when some object shares.
bool prepare_shared_autos() {
  bool any = false;
  for_each_moved([&](cg_symbol* s) {
    if (s->shared_on) s->share_offset = UNSEEN;
    s->is_in_area = false;
    any = any || s->shared_on;
  });
  if (!any) return false;
  share_walk w;
  w.is_preparing = true;
  walk_shared(&w);
  any = false;
  for_each_moved([&](cg_symbol* s) {
    if (w.has_cycle || s->share_offset == UNSEEN) s->shared_on = 0;
    s->share_offset = 0;
    any = any || s->shared_on;
  });
  return any;
}

// The offsets of the sharing objects that placement puts in the area (an
// object nothing uses any more is not written) for an area that starts at
// address (bank boundaries depend on it); the area's size.
uint32_t lay_out_shared_autos(uint32_t address) {
  share_walk w;
  w.address = address;
  walk_shared(&w);
  return w.top;
}
