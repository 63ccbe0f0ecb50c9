// Alignment groups: the targets of a function pointer share the layout of
// their parameter blocks, written as FNALIGN lines for the linker.
#include "coriant.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

// ---- alignment groups ----------------------------------------------------------------

uint32_t parameter_block_size(const cg_symbol* f) {
  uint32_t size = f->param_size > f->call_sizes[1] ? f->param_size : f->call_sizes[1];
  cg_type* ft = type_strip(f->type);
  uint32_t result = ft && ft->kind == TK_FUNCTION ? type_size(ft->sub) : 0;
  return result >= 2 && result > size ? result : size;
}

void fnalign_chain(FILE* out, vec* names) {
  const char* remembered = nullptr;
  int line = 0;   // characters on the open line; 0 when none is open
  for (uint32_t i = 0; i < vec_size(names); i++) {
    const char* name = static_cast<const char*>(vec_get(names, i));
    if (!remembered) {
      remembered = name;
      continue;
    }
    if (line == 0) line = fprintf(out, "\tFNALIGN\t%s", remembered);
    line += fprintf(out, ",%s", name);
    if (line > 128) {
      fputc('\n', out);
      line = 0;
      remembered = name;
    }
  }
  if (line > 0) fputc('\n', out);
}

namespace {
// Reached by the frame layout, but never from the main line: the function has interrupt-level copies
// only (a symbol the layout has not reached yet counts as the main line's).
bool level_only(const cg_symbol* s) { return s->reached_levels && !(s->reached_levels & 1); }

// Members of a target group whose parameter blocks take part in alignment (on the main line; each
// interrupt level aligns its own copies).
vec* qualifying_members(vec* targets) {
  vec* names = vec_new();
  for (uint32_t i = 0; i < vec_size(targets); i++) {
    cg_symbol* f = static_cast<cg_symbol*>(vec_get(targets, i));
    if (pg.walk_mask <= 1 && level_only(f)) continue;
    if (f->call_count && type_is_function(f->type) && !(f->flags & (SF_EXEMPT | SF_REENTRANT)) && parameter_block_size(f))
      vec_push(names, const_cast<char*>(f->asm_name ? f->asm_name : f->name));
  }
  return names;
}

void align_group(FILE* out, vec* targets) {
  if (vec_size(targets) < 2) return;
  vec* names = qualifying_members(targets);
  fnalign_chain(out, names);
  vec_free(names);
}


// A pointer called through writes its arguments to "sp_p", the parameter
// block of its first target: the aligned blocks of the others lie alike.
void pointer_block_equate(FILE* out, cg_symbol* p, vec* targets) {
  if (level_only(p)) return;   // called on interrupt levels only: their own blocks ("i<n>sp_p")
  char* name = xsprintf("sp_%s", p->asm_name ? p->asm_name : p->name);
  cg_symbol* block = sym_find(name);
  if (block && (block->flags & SF_MADE) && targets && vec_size(targets)) {
    vec* members = qualifying_members(targets);
    const char* first = vec_size(members) ? static_cast<const char*>(vec_get(members, 0)) : nullptr;
    if (!first) {
      cg_symbol* t = static_cast<cg_symbol*>(vec_get(targets, 0));
      first = t->asm_name ? t->asm_name : t->name;
    }
    fprintf(out, "\tglobal\t%s\n%s\tequ\t?%s\n", name, name, first);
    vec_free(members);
  }
  free(name);
}

// On each interrupt level a pointer is called from, the level's copies of its
// targets are aligned alike, and "i<n>sp_p" names the block of the first one
// (the level calls its own copies, through its map).
void level_pointer_blocks(FILE* out, cg_symbol* p, vec* targets) {
  char* name = xsprintf("sp_%s", p->asm_name ? p->asm_name : p->name);
  cg_symbol* block = sym_find(name);
  uint16_t saved = pg.walk_mask;
  for (int level = 1; level <= 3 && block && (block->flags & SF_MADE) && targets && vec_size(targets); level++) {
    if (!(p->reached_levels & (1u << level))) continue;
    pg.walk_mask = (uint16_t)(1u << level);
    vec* members = vec_new();
    vec* copies = vec_new();
    for (uint32_t i = 0; i < vec_size(targets); i++) {
      cg_symbol* f = static_cast<cg_symbol*>(vec_get(targets, i));
      if (!(f->reached_levels & (1u << level))) continue;
      vec_push(members, f);
      vec_push(copies, xstrdup(print_name(f)));
    }
    vec* qualifying = qualifying_members(members);
    vec* names = vec_new();   // the copies' names of the qualifying members, in their order
    for (uint32_t i = 0, k = 0; i < vec_size(members) && k < vec_size(qualifying); i++) {
      cg_symbol* f = static_cast<cg_symbol*>(vec_get(members, i));
      if (vec_get(qualifying, k) != (f->asm_name ? f->asm_name : f->name)) continue;
      vec_push(names, vec_get(copies, i));
      k++;
    }
    if (vec_size(members) >= 2) fnalign_chain(out, names);
    const char* first = vec_size(names) ? static_cast<const char*>(vec_get(names, 0))
                                        : vec_size(copies) ? static_cast<const char*>(vec_get(copies, 0)) : nullptr;
    if (first) fprintf(out, "\tglobal\ti%d%s\ni%d%s\tequ\t?%s\n", level, name, level, name, first);
    for (uint32_t i = 0; i < vec_size(copies); i++) free(vec_get(copies, i));
    vec_free(names);
    vec_free(qualifying);
    vec_free(copies);
    vec_free(members);
  }
  pg.walk_mask = saved;
  free(name);
}
}  // namespace

void write_alignment_groups(FILE* out) {
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if (!(g->kind & GK_POINTER) || (g->sym->flags & SF_UNUSED)) continue;
    align_group(out, g->sym->targets);
    if (g->kind & GK_CALLED_PTR) {
      vec* targets = g->sym->targets && vec_size(g->sym->targets) ? g->sym->targets : pg.address_taken;
      pointer_block_equate(out, g->sym, targets);
      level_pointer_blocks(out, g->sym, targets);
    }
  }
  if (pg.is_address_taken_called) align_group(out, pg.address_taken);
}
