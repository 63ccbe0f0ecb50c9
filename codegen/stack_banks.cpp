// A compiled stack cut into one psect per bank. Every access to a slot of a
// function's block selects the bank of that block, so a block must lie
// wholly within one bank; but the blocks of the functions along one call
// chain are live together and are stacked, and a chain of functions whose
// blocks each fit a bank may together pass one. Such a stack is laid out
// as several psects: the first is the one the linker lays out from FNSIZE,
// FNCALL and FNROOT (FNCONF names it), the others are laid out here and
// their block symbols (?f, ??f) are written as equates on a label at the
// start of each. Each function's block goes, callers first, to the first
// psect in which it still fits a bank where its callers on every path leave
// it. Within a psect the layout is the linker's: a block starts where the
// blocks of that psect above it on the deepest path end, blocks of other
// psects counting as empty. So blocks live together never share a byte,
// whichever psects they lie in, and blocks never live together overlay as
// before. The linker sees FNCALL arcs through functions of other psects
// (without an FNSIZE line, their size there is 0), which keeps its layout
// of the first psect the same as the one made here.
//
// Functions whose blocks something outside this layout names stay in the
// first psect: those without a body (their blocks are the linker's), those
// whose address is taken (FNALIGN lays the blocks of a pointer's targets
// out alike), and pointer nodes.
#include <cstring>

#include "coriant.h"

namespace {

constexpr uint32_t BANK_BYTES = 256;

cg_graph* record(const cg_symbol* f) { return static_cast<cg_graph*>(f->graph); }

int current_level() { return walk_level_number() & 3; }

bool is_pinned(const cg_symbol* f, const cg_graph* g) {
  if (g->kind & GK_POINTER) return true;
  if (!(f->flags & SF_HAS_BODY) || (f->flags & (SF_FROM_ASM | SF_ADDRESS_TAKEN | SF_CALLED_PTR | SF_REENTRANT))) return true;
  for (uint32_t i = 0; pg.address_taken && i < vec_size(pg.address_taken); i++)
    if (vec_get(pg.address_taken, i) == f) return true;
  return false;
}

struct split_state {
  uint32_t top[STACK_PSECTS_MAX] = {};   // the deepest end in each psect so far
  uint32_t count = 1;                    // psects in use
  bool has_overflow = false;             // a block found no psect
};

void split_visit(cg_symbol* f, uint32_t, void* context) {
  split_state* st = static_cast<split_state*>(context);
  cg_graph* g = record(f);
  if (!g) return;
  f->reached_levels |= (uint16_t)pg.walk_mask;
  uint32_t size = block_size(f);
  uint32_t p = 0;
  if (size && !is_pinned(f, g)) {
    while (p < st->count && g->split_base[p] + size > BANK_BYTES) p++;
    if (p == st->count) {
      if (st->count < STACK_PSECTS_MAX) st->count++;
      else {
        p = 0;
        st->has_overflow = true;
      }
    }
  }
  int level = current_level();
  g->psect = (uint8_t)p;
  g->level_psect[level] = (uint8_t)p;
  g->base = g->split_base[p];
  g->level_base[level] = g->base;
  uint32_t end[STACK_PSECTS_MAX];
  for (uint32_t k = 0; k < STACK_PSECTS_MAX; k++) {
    end[k] = g->split_base[k] + (k == p ? size : 0);
    if (end[k] > st->top[k]) st->top[k] = end[k];
  }
  if (g->kind & GK_POINTER) return;
  for (uint32_t i = 0; i < vec_size(g->node->arcs); i++) {
    dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, i));
    if (!(a->mask & ARC_CALL)) continue;
    cg_graph* callee = static_cast<cg_graph*>(a->target->value);
    for (uint32_t k = 0; k < STACK_PSECTS_MAX; k++)
      if (callee->split_base[k] < end[k]) callee->split_base[k] = end[k];
  }
}

void clear_split(cg_symbol* f, uint32_t, void*) {
  cg_graph* g = record(f);
  if (!g) return;
  memset(g->split_base, 0, sizeof g->split_base);
  g->psect = 0;
  memset(g->level_psect, 0, sizeof g->level_psect);
  g->stack_written_levels = 0;
}

void write_block_equates(cg_symbol* f, uint32_t, void* context) {
  FILE* out = static_cast<FILE*>(context);
  cg_graph* g = record(f);
  int level = current_level();
  if (!g || (g->kind & GK_POINTER) || !(f->reached_levels & pg.walk_mask)) return;
  uint32_t p = g->level_psect[level];
  if (p == 0 || (g->stack_written_levels & pg.walk_mask)) return;
  g->stack_written_levels |= (uint16_t)pg.walk_mask;
  const char* name = print_name(f);
  fprintf(out, "?%s\tequ\t__cstack%u+%u\n", name, p, g->level_base[level]);
  fprintf(out, "??%s\tequ\t__cstack%u+%u\n", name, p, g->level_base[level] + block_size(f) - frame_size(f));
}

}  // namespace

void clear_stack_psects() {
  walk_call_graph(clear_split, 1, true, nullptr);
  plc.stack_count = 1;
  memset(plc.stack_sizes, 0, sizeof plc.stack_sizes);
}

// Lays the compiled stack out in several psects; the caller has laid it out
// as one and found it larger than a bank. False (the layout as one kept)
// when the stack may not leave access RAM or no cut fits.
bool split_stack() {
  if (pt_frames_access_needed) return false;
  split_state st;
  walk_call_graph(clear_split, 1, true, nullptr);
  if (pg.root) {
    pg.walk_mask = 1;
    visit_from(pg.root, 1, true, split_visit, &st);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* lg = static_cast<level_group*>(vec_get(pg.groups, i));
    pg.walk_mask = (uint16_t)(1u << lg->level);
    uint32_t start[STACK_PSECTS_MAX];
    memcpy(start, st.top, sizeof start);
    for (uint32_t k = 0; k < vec_size(lg->members); k++) {
      cg_symbol* m = static_cast<cg_symbol*>(vec_get(lg->members, k));
      if (!record(m)) continue;
      for (uint32_t b = 0; b < STACK_PSECTS_MAX; b++)
        if (record(m)->split_base[b] < start[b]) record(m)->split_base[b] = start[b];
    }
    for (uint32_t k = 0; k < vec_size(lg->members); k++)
      visit_from(static_cast<cg_symbol*>(vec_get(lg->members, k)), 1, true, split_visit, &st);
  }
  pg.walk_mask = 1;
  if (st.has_overflow) {
    clear_stack_psects();
    return false;
  }
  plc.stack_count = st.count;
  for (uint32_t k = 0; k < STACK_PSECTS_MAX; k++) plc.stack_sizes[k] = k < st.count ? st.top[k] : 0;
  plc.param_size = st.top[0];
  return true;
}

// The psect of a function's block on the level being walked (0: the
// linker's), and its bank.
uint32_t frame_psect(const cg_symbol* f) {
  if (plc.stack_count <= 1 || !f || !f->graph) return 0;
  return record(f)->level_psect[current_level()];
}

int frame_bank_of(const cg_symbol* f) {
  uint32_t p = frame_psect(f);
  int32_t bank = p ? plc.stack_banks[p] : plc.param_bank;
  return bank == BANK_UNPLACED ? BANK_ACCESS : bank;
}

// A key of the cut: which psect each block lies in and the psects' banks,
// so that sizing and placement repeat while it changes.
uint32_t stack_layout_key() {
  uint32_t key = plc.stack_count;
  for (uint32_t k = 0; k < plc.stack_count; k++) key = key * 31u + (uint32_t)plc.stack_banks[k] * 7u + plc.stack_sizes[k];
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    const cg_graph* g = static_cast<const cg_graph*>(vec_get(pg.records, i));
    for (uint8_t p : g->level_psect) key = key * 3u + p;
  }
  return key;
}

// The psects after the first: each a label and its bytes, and the block
// symbols of the functions laid out in it.
void write_stack_psects(FILE* out) {
  if (plc.stack_count <= 1) return;
  for (uint32_t k = 1; k < plc.stack_count; k++) {
    int n = plc.stack_banks[k];
    fprintf(out, "\tPSECT\tparam%d,class=BANK%d,space=1\n__cstack%u:\n\tds\t%u\n", n, n, k, plc.stack_sizes[k]);
  }
  walk_call_graph(write_block_equates, 1, false, out);
  pg.walk_mask = 1;
}
