// The whole-program driver after the analysis. Every function is sized
// silently, the compiled stack is laid out (callers and callees never share
// bytes, functions never active together overlay), variables are placed,
// and sizing and placement repeat until nothing moves. Then the offsets of
// autos and parameters are written, every reachable function's code in
// call-graph order (a non-reentrant function reached from the main line and
// from an interrupt level once per level, its copies named "i<n>"), and the
// directives the linker overlays frames by: FNSIZE, FNCALL, FNROOT,
// FNBREAK, FNALIGN and FNARG.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "prog.h"
#include "xalloc.h"

// ---- names on interrupt levels ----------------------------------------------------------------

static int walk_level() {
  int level = 0;
  while (pg.walk_mask >> (level + 1)) level++;
  return level;
}

static bool is_interrupt(const cg_symbol* f) { return (function_quals(f->type) & Q_INTERRUPT) != 0; }

int walk_level_number() { return walk_level(); }

// A function entered from outside C (a member of the level-3 group) keeps
// its name: the code that enters it knows only that one.
static bool is_outside_root(const cg_symbol* f) {
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    if (g->level == 3 && vec_find(g->members, const_cast<cg_symbol*>(f)) >= 0) return true;
  }
  return false;
}

// A non-reentrant function has a copy per level it is reached from (the
// interrupt levels 1 and 2, and level 3 for what code outside C enters);
// the copy's names carry "i<level>" in front.
static bool is_level_copy(const cg_symbol* f) {
  int level = walk_level();
  if (level < 1 || level > 3 || is_interrupt(f) || (f->flags & SF_REENTRANT) || !(f->flags & SF_HAS_BODY)) return false;
  return level != 3 || !is_outside_root(f);
}

// The walk mask a function's copy is written and laid out under: the
// level's for an interrupt-level copy, else the main line's.
uint16_t copy_mask(const cg_symbol* f) { return (uint16_t)(is_level_copy(f) ? pg.walk_mask : 1); }

const char* level_name(const cg_symbol* f, const char* name) {
  static char ring[8][300];
  static int next = 0;
  if (!name) name = "";
  if (!f || !is_level_copy(f)) return name;
  char* out = ring[next++ & 7];
  snprintf(out, sizeof ring[0], "i%d%s", walk_level(), name);
  return out;
}

const char* print_name(const cg_symbol* f) { return level_name(f, f->asm_name ? f->asm_name : f->name); }

// ---- sizes ------------------------------------------------------------------------------------

uint32_t frame_size(const cg_symbol* f) { return f->auto_size + f->temp_sizes[0] + f->temp_sizes[1] + f->temp_sizes[2]; }

static uint32_t argument_size(const cg_symbol* f) { return parameter_block_size(f) + f->extra_size; }

uint32_t block_size(const cg_symbol* f) { return frame_size(f) + argument_size(f); }

// The body cut into blocks and written block by block through the block
// writers; without a statement writer only the assembly-text lines appear.
void write_body_text_only(cg_symbol* f, bool is_sizing) {
  if (!f->func) return;
  func_unpack_stmts(f->func);   // packed since the analysis: nodes from now on
  function_context c;
  c.func = f->func;
  c.is_sizing = is_sizing;
  if (c.is_sizing || !f->func->blocks) build_blocks(&c);   // sizing cuts the blocks afresh; the listing reuses them
  emit_blocks(&c, c.is_sizing ? 2 : 0);
}

void size_function(cg_symbol* f) {
  if (!(f->flags & SF_HAS_BODY)) return;
  asm_scratch scratch;   // the code goes to a list that is thrown away
  asm_scratch_begin(&scratch);
  size_autos(f);
  func_generate(f, true);
  asm_scratch_end(&scratch);
}

static void size_visit(cg_symbol* f, uint32_t, void*) { size_function(f); }

// ---- the compiled stack ---------------------------------------------------------------------------

static cg_graph* record(cg_symbol* f) { return static_cast<cg_graph*>(f->graph); }

static void frames_visit(cg_symbol* f, uint32_t, void* context) {
  uint32_t* stack = static_cast<uint32_t*>(context);
  cg_graph* g = record(f);
  if (!g) return;
  f->reached_levels |= (uint16_t)pg.walk_mask;
  g->level_base[walk_level() & 3] = g->base;   // its callers came before it: the base is final for this level
  uint32_t top = g->base + block_size(f);
  if (top > *stack) *stack = top;
  if (g->kind & GK_POINTER) return;
  for (uint32_t i = 0; i < vec_size(g->node->arcs); i++) {
    dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, i));
    if (!(a->mask & ARC_CALL)) continue;
    cg_graph* callee = static_cast<cg_graph*>(a->target->value);
    if (callee->base < top) callee->base = top;
  }
}

static void clear_visit(cg_symbol* f, uint32_t, void*) {
  if (record(f)) {
    record(f)->base = 0;
    for (uint32_t& b : record(f)->level_base) b = 0;
  }
  f->reached_levels = 0;
}

void place_frames() {
  walk_call_graph(clear_visit, 1, true, nullptr);
  uint32_t stack = 0;
  if (pg.root) {
    pg.walk_mask = 1;
    visit_from(pg.root, 1, true, frames_visit, &stack);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    pg.walk_mask = 1u << g->level;
    for (uint32_t k = 0; k < vec_size(g->members); k++) {
      cg_symbol* m = static_cast<cg_symbol*>(vec_get(g->members, k));
      if (record(m)) record(m)->base = stack;
    }
    uint32_t base = stack;
    for (uint32_t k = 0; k < vec_size(g->members); k++) {
      cg_symbol* m = static_cast<cg_symbol*>(vec_get(g->members, k));
      if (record(m) && record(m)->base < base) record(m)->base = base;
      visit_from(m, 1, true, frames_visit, &stack);
    }
  }
  pg.walk_mask = 1;
  plc.param_size = stack;
  // Blocks stacked along a call chain past a bank: one psect per bank.
  clear_stack_psects();
  if (stack > 256) split_stack();
}

// ---- emitting one function ------------------------------------------------------------------------

// A block in a psect of the cut stack after the first is laid out here, not
// by the linker: its sizes go out as a comment (the linker counts it as
// empty, so its callers' FNCALL arcs still lead through it).
static void write_fnsize(cg_symbol* f) {
  if (f->flags & SF_REENTRANT) return;
  uint32_t p = frame_psect(f);
  asm_printf("%s\tFNSIZE\t%s,%u,%u\n", p ? ";" : "", print_name(f), frame_size(f), argument_size(f));
}

// FNBREAK lines of a copy on an interrupt level. The linker walks a function
// with FNBREAK lines from the roots they name only, so a copy that has any
// names its own level too: a copy of the low level reached from the high one
// but not from the main line was otherwise never laid out (473).
static void write_breaks(cg_symbol* f) {
  if (!is_level_copy(f) || (f->emitted_levels & pg.walk_mask)) return;
  int own = walk_level();
  bool any = false, has_own = false;
  for (int d = 1; (pg.walk_mask >> d) != 0; d++)
    if (f->reached_levels & (pg.walk_mask >> d)) {
      asm_printf("\tglobal\tintlevel%d\n\tFNBREAK %s,intlevel%d\n", d, print_name(f), d);
      any = true;
      has_own = has_own || d == own;
    }
  if (any && !has_own) asm_printf("\tglobal\tintlevel%d\n\tFNBREAK %s,intlevel%d\n", own, print_name(f), own);
}

// A function without a body: its FNSIZE when its blocks have a size, so
// that the linker keeps them apart from every live frame.
static void list_bodiless(cg_symbol* f) {
  if (as.scratch_depth > 0 || (f->flags & SF_REENTRANT)) return;   // listed once, by the run that is kept
  if (!frame_size(f) && !argument_size(f)) return;
  write_fnsize(f);
  f->is_pending = false;
}

static void write_function(cg_symbol* f) {
  f->is_pending = false;
  char name[300];   // print_name's buffers are reused while the body is written
  snprintf(name, sizeof name, "%s", print_name(f));
  asm_function_entry(f);
  asm_printf("\tglobal\t%s\n", name);   // FNSIZE and FNCALL name it from other modules too
  if (!(f->flags & SF_REENTRANT)) {
    asm_printf("\tglobal\t??%s\n", name);
    asm_printf("\tglobal\t?%s\n", name);
  }
  asm_printf("%s:\n", name);
  asm_printf("\t__size_of%s\tequ\t__end_of%s-%s\n", name, name, name);
  asm_position(f->file, f->line);
  func_generate(f, false);
  asm_function_exit(f);
  asm_printf("GLOBAL __end_of%s\n\t__end_of%s:\n", name, name);
  write_fnsize(f);
  asm_printf("; =============== function %s ends ============\n\n", name);
  asm_position(f->file, f->end_line);
  asm_printf("\tsignat\t%s,%u\n", name, signature_word(f));
  as.function_counter++;   // the next function's code goes to a psect of its own
}

void func_listing(cg_symbol* f) {
  bool is_reentrant = (f->flags & SF_REENTRANT) != 0;
  if (is_reentrant && f->emitted_levels) return;
  write_breaks(f);
  cg_graph* g = record(f);
  uint16_t mask = copy_mask(f);
  if ((f->emitted_levels & mask) || (f->flags & SF_FROM_ASM) || !g || !(g->kind & GK_FUNCTION)) return;
  f->emitted_levels |= mask;
  if (!(f->flags & SF_HAS_BODY)) {
    list_bodiless(f);
    return;
  }
  write_function(f);
}

static void listing_visit(cg_symbol* f, uint32_t, void*) { func_listing(f); }
static void offsets_visit(cg_symbol* f, uint32_t, void*) { write_offsets(f); }

// ---- call directives ------------------------------------------------------------------------------

// A callee gets an FNCALL line when its frame is known to the linker: it
// was written with a body, or without one but with an FNSIZE line.
static bool is_listed(const cg_symbol* f) {
  return !f->is_pending && !(f->flags & (SF_EXEMPT | SF_FROM_ASM));
}

bool write_call_directives(cg_symbol* root) {
  if (!record(root)) return false;
  vec* nodes = dag_reachable(record(root)->node, 1, ARC_CALL);
  bool any = false;
  for (uint32_t i = 0; i < vec_size(nodes); i++) {
    cg_graph* g = static_cast<cg_graph*>(static_cast<dag_node*>(vec_get(nodes, i))->value);
    if (!g || g->sym->is_pending) continue;
    any = true;
    if (!(g->kind & GK_FUNCTION)) continue;
    for (uint32_t k = 0; k < vec_size(g->node->arcs); k++) {
      dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, k));
      cg_graph* callee = static_cast<cg_graph*>(a->target->value);
      if (!(a->mask & ARC_CALL) || !(callee->kind & GK_FUNCTION) || !is_listed(callee->sym)) continue;
      char caller_name[300];
      snprintf(caller_name, sizeof caller_name, "%s", print_name(g->sym));
      asm_printf("\tFNCALL\t%s,%s\n", caller_name, print_name(callee->sym));
    }
  }
  vec_free(nodes);
  return any;
}

static void write_directives() {
  pg.walk_mask = 1;
  if (pg.root && write_call_directives(pg.root)) asm_printf("\tFNROOT\t%s\n", print_name(pg.root));
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    pg.walk_mask = 1u << g->level;
    bool any = false;
    for (uint32_t k = 0; k < vec_size(g->members); k++) {
      cg_symbol* m = static_cast<cg_symbol*>(vec_get(g->members, k));
      if (!write_call_directives(m)) continue;
      any = true;
      asm_printf("\tFNCALL\tintlevel%d,%s\n", g->level, print_name(m));
    }
    if (any) asm_printf("\tglobal\tintlevel%d\n\tFNROOT\tintlevel%d\n", g->level, g->level);
  }
  pg.walk_mask = 0;
  for (uint32_t i = 0; i < vec_size(pg.conflicts); i++) {
    cg_symbol* f = static_cast<cg_symbol*>(vec_get(pg.conflicts, i));
    if (f->flags & SF_REENTRANT) continue;
    for (uint32_t k = 0; k < vec_size(f->arg_partners); k++)
      asm_printf(";\tFNARG\t%s,%s\n", f->asm_name, static_cast<cg_symbol*>(vec_get(f->arg_partners, k))->asm_name);
  }
  pg.walk_mask = 1;
}

// ---- the phase --------------------------------------------------------------------------------

static void mark_pending(cg_symbol* f, uint32_t, void*) {
  f->is_pending = true;
  f->emitted_levels = 0;
  f->offset_levels = 0;
}

// Sizing and placement until no object moves; a tenth round ends the run
// (up to 32 rounds that moved autos out of blocks passing a bank not
// counted: each moves one at least).
static void allocate() {
  place_frames();   // which levels reach each function is known before its code is first sized
  int move_rounds = 0;
  for (int round = 0;; round++) {
    if (round == 9) {
      msg_print("Looping around MACH_ALLOC\n");
      prog_exit(1);
    }
    uint32_t key = stack_layout_key();
    walk_call_graph(size_visit, 2, false, nullptr);
    if (move_rounds < 32 && move_autos_past_bank()) {
      move_rounds++;
      round--;
      continue;
    }
    place_frames();
    vec* moved = place_variables();
    uint32_t n = vec_size(moved);
    vec_free(moved);
    if ((n == 0 && key == stack_layout_key()) || msg_failed()) return;
  }
}

static void write_placement_symbols() {
  asm_printf("\tGLOBAL\t__activetblptr\n__activetblptr\tEQU\t%d\n", as.const_psect == PS_SMALLCONST ? 1 : as.const_psect == PS_MEDIUMCONST ? 2 : 3);
  asm_printf("\tGLOBAL\t__smallconst,__Lsmallconst\n__smallconst\tEQU\t__Lsmallconst\n");
  asm_printf("\tGLOBAL\t__mediumconst,__Lmediumconst\n__mediumconst\tEQU\t__Lmediumconst\n");
  asm_printf("\tGLOBAL\t__Ldata\n__Ldata\tEQU\t%lu\n", (unsigned long)plc.data_address);
}

static uint32_t class_size(int c) {
  uint32_t size = 0;
  for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++) size += type_size(static_cast<cg_symbol*>(vec_get(rd.classes[c], i))->type);
  return size;
}

static void write_summary() {
  uint32_t strings = 0, stack = plc.param_size;
  for (uint32_t k = 1; k < plc.stack_count; k++) stack += plc.stack_sizes[k];   // every psect of a cut stack
  for (uint32_t i = 0; i < vec_size(rd.literals); i++) strings += static_cast<string_literal*>(vec_get(rd.literals, i))->length;
  asm_printf(";Data sizes: Strings %lu, constant %lu, data %lu, bss %lu, persistent %lu stack %lu\n", (unsigned long)strings,
             (unsigned long)class_size(DC_CONST), (unsigned long)class_size(DC_INIT),
             (unsigned long)class_size(DC_BSS), (unsigned long)class_size(DC_PERSISTENT),
             (unsigned long)stack);
}

int program_generate() {
  walk_call_graph(mark_pending, 1, false, nullptr);
  pg.phase = kb_whole.phase = 3;
  as.const_psect = choose_const_psect();
  allocate();                                       // sizing, frames and placement to a fixed point
  if (msg_failed()) return 1;
  pg.phase = kb_whole.phase = 5;
  known_value_iterations();                         // known bits between blocks and functions
  pg.phase = kb_whole.phase = 6;
  if (rd.functions && vec_size(rd.functions)) write_placement_symbols();
  if (as.out) write_alignment_groups(as.out);   // FNALIGN chains of pointer-target groups
  sdb_write_program();                              // debug records, with the autos' offsets settled
  walk_call_graph(offsets_visit, 1, false, nullptr);   // equates of autos and parameters
  place_frames();
  write_summary();
  if (msg_failed()) return 1;
  walk_call_graph(listing_visit, 1, false, nullptr);   // every function's code
  write_directives();                               // FNROOT, FNCALL, FNBREAK and FNARG
  return 0;
}
