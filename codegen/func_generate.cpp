// Per-function code generation. The statements of a function, lowered and
// rewritten (run-time routine calls in place of what the machine cannot do in
// line), are cut into blocks; each statement must fit the registers code
// selection may use; the blocks are written through the block emission with
// code selection's statement writer. The body writer below is what the
// whole-program driver runs for every function, silently while it sizes
// frames and once for real in call-graph order.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "asm_records.h"
#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

const md_table_set* cg_md = nullptr;
static bool reaches_catch_all(const node* n);

namespace {
constexpr uint32_t ERRATUM_BANK15 = 0x20;   // the errata word's bit for bit variables in bank 15
bool run_started = false;
bitset* allowed = nullptr;              // registers statements may be labelled within
// The expander of the program's run (begin_run): the rewrite pass and every function's code write
// through it, their label numbers going on from one function to the next.
expand_state expander;

// The sink's context is the run whose statement is written (null outside one).
void put_record(void* context, const rec_parts* parts, const char* text, uint32_t length) {
  asm_list* list = asm_put_record(parts, text, length);
  function_context* c = static_cast<function_context*>(context);
  if (list && c) held_pair_record(c, list);
}

// A statement's code begins: its records carry its source line.
void statement_start(void*, node* stmt) {
  if (as.records && stmt->line > 0) as.records->source_line = stmt->line;
}

// Placement's bank of a static object; the block symbols ?f and ??f lie
// in the compiled stack's bank.
int placed_bank(const cg_symbol* s) {
  s = level_object(s);
  const char* name = s->asm_name ? s->asm_name : s->name;
  if (name && name[0] == '?') return s->owner ? frame_bank_of(s->owner) : pred_env.param_bank;
  if (s->bank == BANK_UNPLACED) return -3;
  return s->bank;
}

// What the bank predicates and escapes read: access RAM's top, the
// compiled stack's bank, placement's banks.
void set_pred_env() {
  if (chip.comram_top) pred_env.access_top = chip.comram_top - 1;
  pred_env.param_bank = plc.param_bank == BANK_UNPLACED ? BANK_ACCESS : plc.param_bank;
  pred_env.symbol_bank = placed_bank;
  pred_env.frame_bank = frame_bank_of;
  pred_env.has_bank15_erratum = (chip.errata & ERRATUM_BANK15) != 0;
}

void begin_run() {
  if (run_started) return;
  run_started = true;
  allowed = bs_copy(reg_set(REG_ALLREG));
  for (int i = 0; i < REG_MEMORY_SLOTS; i++) bs_add(allowed, (uint32_t)(REG_MEMORY + 4 * i));
  expand_setup setup;
  setup.md = cg_md;
  setup.sink.put_record = put_record;
  setup.sink.statement_start = statement_start;
  setup.allowed = allowed;
  setup.is_large_chip = chip.code_top > 0xFFFF;
  setup.has_tblrd_erratum = (chip.errata & ERRATA_TABLE_READ) != 0;
  setup.is_fast_ints = mode_is_set(MODE_FAST_INTS);
  xp_begin_run(&expander, setup, 0);
}

int level_of(cg_symbol* f) {
  uint16_t mask = copy_mask(f);
  int level = 0;
  while (mask >> (level + 1)) level++;
  return level;
}

// The memory temporaries a labelled tree's code uses: the largest offset
// plus the width of what lies there.
void note_temps(function_context* c, const node* n) {
  if (!n) return;
  if (n->chain)
    for (int i = 0; i < n->chain->count; i++) {
      const chain_element& e = n->chain->elements[i];
      uint32_t size = type_size(n->type);
      if (size < 1) size = 1;
      for (int r : {(int)e.result, (int)e.scratch, (int)e.location})
        if (r >= REG_MEMORY && (uint32_t)(r - REG_MEMORY) + size > c->temp_need)
          c->temp_need = (uint32_t)(r - REG_MEMORY) + size;
    }
  if (!op_is_leaf(n->op)) note_temps(c, n->left);
  if (op_is_binary(n->op)) note_temps(c, n->right);
  for (uint32_t i = 0; i < vec_size(n->operands); i++) note_temps(c, static_cast<const node*>(vec_get(n->operands, i)));
}

// A first parameter that arrived in wreg and was stored on entry lives in
// its slot from then on: while the statements are written it is no
// register-held variable.
void settle_arrivals(function_context* c) {
  cg_symbol* f = c->func->sym;
  for (uint32_t i = 0; i < vec_size(f->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, i));
    if (!(p->flags & SF_REG_RESIDENT) || (p->reg_flags & (RF_IN_REG | RF_ALLOCATED))) continue;
    p->flags &= ~SF_REG_RESIDENT;
    if (!c->stored_params) c->stored_params = vec_new();
    vec_push(c->stored_params, p);
  }
}

void restore_arrivals(function_context* c) {
  for (uint32_t i = 0; i < vec_size(c->stored_params); i++)
    static_cast<cg_symbol*>(vec_get(c->stored_params, i))->flags |= SF_REG_RESIDENT;
  if (c->stored_params) vec_free(c->stored_params);
  c->stored_params = nullptr;
}

// Every variable some block refers to is marked so: its slot is laid out
// even when the use counts no longer see it (a store that stays).
void mark_block_references(cg_func* fn) {
  fn_blocks* fb = static_cast<fn_blocks*>(fn->blocks);
  if (!fb) return;
  uint32_t nv = vec_size(fb->variables);
  for (uint32_t j = 0; j < block_count(fb); j++) {
    cg_block* b = block_at(fb, j);
    if (b->is_removed || !b->slots) continue;
    for (uint32_t i = 0; i < nv; i++)
      if (b->slots[i].refs && b->slots[i].var) b->slots[i].var->reg_flags |= RF_BLOCK_REF;
  }
}

// The body written for real becomes a list of instruction records, which the
// tidying changes and the printer then writes to the assembly file.
struct code_capture {
  asm_list list;
  bool is_on = false;
};

void begin_capture(code_capture* c, bool is_sizing) {
  if (is_sizing || !as.out) return;
  asm_printf("%s", "");   // a pending psect switch goes out before the capture
  asm_capture_begin(&c->list);
  c->is_on = true;
}

// Whether an object of type t is volatile or holds a volatile element or member.
static bool holds_volatile(const cg_type* t, int depth) {
  if (!t || depth > 32) return false;
  switch (t->kind) {
    case TK_QUALIFIED: return (t->quals & Q_VOLATILE) || holds_volatile(t->sub, depth + 1);
    case TK_ARRAY: return holds_volatile(t->sub, depth + 1);
    case TK_STRUCT:
      for (uint32_t i = 0; t->st && i < vec_size(t->st->members); i++)
        if (holds_volatile(static_cast<cg_symbol*>(vec_get(t->st->members, i))->type, depth + 1)) return true;
      return false;
    default: return false;
  }
}

void end_capture(code_capture* c, cg_symbol* f) {
  if (!c->is_on) return;
  asm_capture_end();
  char base[300];
  snprintf(base, sizeof base, "??%s", print_name(f));
  tidy_setup setup;
  setup.temp_base = base;
  setup.first_temp = f->auto_size;
  setup.is_stack_access = plc.param_bank == BANK_ACCESS || plc.param_bank == BANK_UNPLACED;
  cg_type* ft = type_strip(f->type);
  cg_type* result = ft && ft->kind == TK_FUNCTION ? type_strip(ft->sub) : nullptr;
  bool is_void = result && result->kind == TK_BASE && result->arith == AK_VOID && type_size(result) == 0;
  setup.is_w_result = !result || (!is_void && type_size(result) < 2) || (f->flags & SF_INTERRUPT);   // bits too
  setup.is_flags_exit = (f->flags & SF_INTERRUPT) != 0;
  setup.is_return_exit = !(f->flags & SF_INTERRUPT) && !(function_quals(f->type) & Q_INTERRUPT) && f != pg.root &&
                         !(chip.errata & ERRATA_TABLE_READ);   // asm_function_exit writes a plain return
  const char* names[64];   // own autos and parameters, by the names the body uses
  uint32_t sizes[64];
  int n_names = 0;
  // The parameters in the block, by their offsets: a copy of a parameter
  // onto the same byte of the block (a parameter returned as the result it
  // lies under) copies nothing. A parameter under the result is read at the
  // exit, so it is not among the bytes dead once the function returns.
  const char* params[64];
  uint32_t offsets[64], param_sizes[64];
  int n_params = 0;
  uint32_t result_size = setup.is_w_result || !result ? 0 : type_size(result);
  char block[300];
  snprintf(block, sizeof block, "?%s", print_name(f));
  for (vec* list : {f->params, f->autos})
    for (uint32_t i = 0; i < vec_size(list); i++) {
      cg_symbol* a = static_cast<cg_symbol*>(vec_get(list, i));
      if ((a->flags & SF_VOLATILE) || holds_volatile(a->type, 0)) setup.has_volatile_own = true;
    }
  if (!(f->flags & (SF_INTERRUPT | SF_REENTRANT)))
    for (vec* list : {f->params, f->autos})
      for (uint32_t i = 0; i < vec_size(list) && n_names < 64; i++) {
        cg_symbol* a = static_cast<cg_symbol*>(vec_get(list, i));
        if (!a->asm_name) continue;
        bool in_block = list == f->params && a->storage == SC_PARAM && a->frame_offset >= 0;
        if (in_block && n_params < 64) {
          params[n_params] = xstrdup(level_name(f, a->asm_name));
          offsets[n_params] = (uint32_t)a->frame_offset;
          param_sizes[n_params++] = type_size(a->type);
          if ((uint32_t)a->frame_offset < result_size) continue;
        }
        sizes[n_names] = type_size(a->type);
        names[n_names++] = xstrdup(level_name(f, a->asm_name));
      }
  setup.own_names = names;
  setup.own_sizes = sizes;
  setup.n_own = n_names;
  // Autos moved out of the stack, by the names this level's code gives them: all of them, however many.
  int n_moved = (int)vec_size(f->moved_autos);
  const char** moved = static_cast<const char**>(xalloc(sizeof(const char*) * (size_t)(n_moved + 1)));
  for (int i = 0; i < n_moved; i++)
    moved[i] = xstrdup(level_symbol_name(&expander, static_cast<cg_symbol*>(vec_get(f->moved_autos, (uint32_t)i))));
  setup.moved_names = moved;
  setup.n_moved = n_moved;
  setup.param_block = block;
  setup.param_names = params;
  setup.param_offsets = offsets;
  setup.param_sizes = param_sizes;
  setup.n_params = n_params;
  tidy_records(&c->list, setup);
  rec_print_list(&c->list, as.out);
  rec_free_list(&c->list);
  for (int i = 0; i < n_names; i++) free(const_cast<char*>(names[i]));
  for (int i = 0; i < n_moved; i++) free(const_cast<char*>(moved[i]));
  free(moved);
  for (int i = 0; i < n_params; i++) free(const_cast<char*>(params[i]));
}

// The registers code selection may take for a statement: none that a
// register-held variable holds at that point.
bitset* statement_allowed(const function_context* c) {
  bitset* a = bs_copy(allowed);
  if (c->available) {
    bitset* held = bs_copy(reg_set(REG_ALLREG));
    bs_subtract(held, c->available);
    bs_subtract(a, held);
    bs_free(held);
  }
  return a;
}

// A variable whose register a statement cannot do without is evicted: it is
// stored from its register before the statement, which reads and writes it
// in memory, and loaded again after it (fit_evicting chooses which).
vec* evict_for(function_context* c, node* stmt, bitset* a) {
  if (!stmt || stmt->op == OP_ASM || !c->slots || !c->n_slots) return nullptr;
  held_var* held = static_cast<held_var*>(xalloc(c->n_slots * sizeof(held_var)));
  bool* out = static_cast<bool*>(xalloc(c->n_slots));
  int n = 0;
  for (uint32_t i = 0; i < c->n_slots; i++) {
    const var_slot* s = &c->slots[i];
    if (!s->reg || !s->var || !(s->var->reg_flags & RF_ALLOCATED) || bs_intersects(a, reg_set((int)s->reg))) continue;
    held[n++] = held_var{s->var, s->reg};
  }
  vec* evicted = nullptr;
  bitset* used = n ? fit_evicting(c, stmt, held, n, out) : nullptr;
  for (int i = 0; i < n; i++) {
    if (!out[i]) continue;
    if (!used) {   // nothing fits: everything stays held, the writer reports the statement
      if (held[i].var->reg_flags & RF_IN_REG) held[i].var->flags |= SF_REG_RESIDENT;
      continue;
    }
    if (!evicted) evicted = vec_new();
    regvar_store(c, held[i].var, held[i].reg);
    bs_union(a, reg_set((int)held[i].reg));
    vec_push(evicted, held[i].var);
    vec_push(evicted, (void*)(uintptr_t)held[i].reg);
  }
  if (used) bs_free(used);
  free(held);
  free(out);
  return evicted;
}

void write_statement(function_context* c, node* stmt) {
  settle_arrivals(c);
  bitset* a = statement_allowed(c);
  const bitset* saved = expander.setup.allowed;
  vec* evicted = evict_for(c, stmt, a);
  bitset* held = bs_copy(allowed);
  bs_subtract(held, a);
  expander.setup.locked = bs_is_empty(held) ? nullptr : held;
  expander.setup.allowed = a;
  for (int i = 0; i < 3; i++)
    if (expander.setup.locked && bs_intersects(held, reg_set(REG_FSR0 + i))) c->held_pairs |= (uint8_t)(1u << i);
  void* sink_was = expander.setup.sink.context;
  expander.setup.sink.context = c;
  if (emit_statement(&expander, stmt, stmt->line)) note_temps(c, stmt);
  expander.setup.sink.context = sink_was;
  c->held_pairs = 0;
  expander.setup.allowed = saved;
  expander.setup.locked = nullptr;
  bs_free(held);
  for (uint32_t i = 0; i + 1 < vec_size(evicted); i += 2) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(evicted, i));
    regvar_load(c, v, (uint32_t)(uintptr_t)vec_get(evicted, i + 1));
    if (v->reg_flags & RF_IN_REG) v->flags |= SF_REG_RESIDENT;
  }
  if (evicted) vec_free(evicted);
  bs_free(a);
}

// The statement's used registers when it is labelled with the locked ones
// kept out; null when it cannot be.
bitset* label_locked(function_context*, node* stmt, const bitset* locked, bitset* conflicts) {
  if (!stmt || stmt->op == OP_ASM) return bs_new();
  bitset* a = bs_copy(allowed);
  if (locked) bs_subtract(a, locked);
  bitset* used = nullptr;
  int failed = xp_label(&expander, stmt, MD_GOAL_STMT, a, locked && !bs_is_empty(locked) ? locked : nullptr);
  // Only the catch-all takes it while registers are held: it does not fit
  // (evicting a held variable lets the patterns that write code take it).
  if (failed == 0 && locked && !bs_is_empty(locked) && reaches_catch_all(stmt)) failed = 1;
  if (failed == 0) {
    used = bs_copy(stmt->sets[NS_USED]);
    bs_intersect(used, reg_set(REG_ALLREG));
  } else if (conflicts) {
    bs_clear(conflicts);
    if (reg_conflicts) bs_union(conflicts, reg_conflicts);   // the matcher's, from the failed labelling
  }
  bs_free(a);
  return used;
}

// Every variable allocation gave a register in the function is a memory
// variable again.
void forget_allocation(vec* allocated) {
  for (uint32_t i = 0; i < vec_size(allocated); i++) {
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(allocated, i));
    if (!(a->reg_flags & RF_ALLOCATED)) continue;
    a->reg_flags &= (uint16_t) ~(RF_ALLOCATED | RF_IN_REG | RF_IN_REG_TOO);
    a->flags &= ~SF_REG_RESIDENT;
    a->reg = 0;
  }
}
}  // namespace

// Loads and stores of a register-held variable: its slot's bytes moved to
// or from the register's bytes.
static void move_bytes(const function_context* c, cg_symbol* v, uint32_t reg, bool to_register) {
  uint32_t size = type_size(v->type);
  const char* name = level_name(c->func->sym, v->asm_name);
  int r = (int)reg;
  for (uint32_t i = 0; i < size && i < 4; i++) {
    int part = r > REG_LAST_CELL && r <= REG_LAST && reg_table[r].parts[i] ? reg_table[r].parts[i] : (i == 0 ? r : 0);
    if (!part) break;
    char byte[320];
    snprintf(byte, sizeof byte, "%s+%u", name, i);
    if (to_register) asm_insn("movff", {byte, reg_name(part)});
    else asm_insn("movff", {reg_name(part), byte});
  }
  // A 1-byte access pointer in a pair: the high byte of every address it holds is 0.
  if (to_register && size == 1 && r >= REG_FSR0 && r <= REG_FSR2) asm_insn("clrf", {reg_name(reg_table[r].parts[1]), "c"});
}

void regvar_load(function_context* c, cg_symbol* v, uint32_t reg) { move_bytes(c, v, reg, true); }
void regvar_store(function_context* c, cg_symbol* v, uint32_t reg) { move_bytes(c, v, reg, false); }


// The labelling's sets and pattern chains of a function's statements go
// once its code is written (or rewritten): every later use labels them
// afresh, and the trees of all functions stay for the whole program.
static void release_statement_labels(cg_func* f) {
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) tree_release_labels(static_cast<node*>(vec_get(f->stmts, i)));
}

// Code selection's steps of the block building, the allocation and the block emission.
static void check_before_split(function_context*, node* stmt);
static const generation_steps selection_steps = {label_locked, check_before_split, write_statement, regvar_load,
                                                 regvar_store};

// Rewrites a lowered function's statements before the call graph is built,
// so that the routines they now call are callees like any other.
void func_rewrite(lowering_context* c) {
  if (!cg_md || !c->func || !chip.has_pic_line) return;
  begin_run();
  rewrite_function(&expander, c);
  release_statement_labels(c->func);
}

// A statement fits when code selection can label it within the registers
// it may use, the registers of the function's register-held variables
// locked; when it cannot be, held variables are evicted as fit_evicting
// says and it is labelled again. (Error 712 for a statement that fits in no
// way is the statement writer's, once.)
bool fit_statement(cg_func* f, node* stmt) {
  if (!stmt || stmt->op == OP_ASM) return true;
  cg_symbol* fn = f ? f->sym : nullptr;
  held_var held[64];
  bool evicted[64];
  int n = 0;
  for (vec* list : {fn ? fn->autos : nullptr, fn ? fn->params : nullptr})
    for (uint32_t i = 0; i < vec_size(list) && n < 64; i++) {
      cg_symbol* v = static_cast<cg_symbol*>(vec_get(list, i));
      if ((v->flags & SF_REG_RESIDENT) && (v->reg_flags & RF_ALLOCATED) && v->reg) held[n++] = held_var{v, v->reg};
    }
  if (n == 0) return xp_label(&expander, stmt, MD_GOAL_STMT, allowed, nullptr) == 0;
  function_context c;
  c.func = fn->func;
  c.steps = &selection_steps;
  bitset* used = fit_evicting(&c, stmt, held, n, evicted);
  for (int i = 0; i < n; i++)   // the statement is written later, with the variables held again
    if (evicted[i]) held[i].var->flags |= SF_REG_RESIDENT;
  if (!used) return false;
  bs_free(used);
  return true;
}

// Before the blocks are built (the V letter without bit 0x02): each
// statement is fitted and the path to its first call marked.
static void check_before_split(function_context* c, node* stmt) {
  fit_statement(c->func, stmt);
  mark_call_path(stmt);
}


// A labelled tree that reached the catch-all, whose template is a fatal
// message rather than code.
static bool reaches_catch_all(const node* n) {
  if (!n) return false;
  if (n->chain)
    for (int i = 0; i < n->chain->count; i++)
      if (strncmp(md_template(cg_md, (uint32_t)n->chain->elements[i].pattern), "#error", 6) == 0) return true;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (reaches_catch_all(static_cast<const node*>(vec_get(n->operands, i)))) return true;
  if (op_is_leaf(n->op)) return false;
  return reaches_catch_all(n->left) || (op_is_binary(n->op) && reaches_catch_all(n->right));
}

// A statement whose known values were substituted is kept when code
// selection still writes code for it.
bool fits_anywhere(cg_func* f, node* stmt) { return fit_statement(f, stmt) && !reaches_catch_all(stmt); }

// One function's body: blocks, known constants across them, then the block emission writing every
// statement through code selection.
void func_generate(cg_symbol* f, bool is_sizing) {
  if (!f->func) return;
  if (!cg_md) {
    write_body_text_only(f, is_sizing);
    return;
  }
  begin_run();
  set_pred_env();
  expander.setup.is_suppressed = is_sizing;
  expander.setup.is_line_info = opt.sdb != nullptr;   // a debug file is wanted: every statement's line for its line table
  xp_begin_function(&expander, f, level_of(f));
  func_unpack_stmts(f->func);   // packed since the last time its code was written
  lowering_context context;
  context.func = f->func;
  lowering_steps_list(STEP_CODE_ENTRY, f->func->stmts, &context);
  lowering_steps_list(STEP_CODE_BLOCKS, f->func->stmts, &context);
  function_context c;
  c.func = f->func;
  c.steps = &selection_steps;
  c.is_sizing = is_sizing;
  c.v_value = opt.v_value;
  c.is_fit_checked = true;
  c.known = &expander.known;   // the block emission and the escapes share the known bits
  build_blocks(&c);
  if (propagate_known_values(&c, fits_anywhere)) lowering_steps_list(STEP_CODE_BLOCKS, f->func->stmts, &context);
  vec* allocated = vec_new();   // the variables allocation gave a register
  if (allocate_registers(&c)) {
    fn_blocks* fb = static_cast<fn_blocks*>(f->func->blocks);
    for (uint32_t i = 0; i < vec_size(fb->candidates); i++) {
      alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
      if (c->reg && vec_find(allocated, c->var) < 0) vec_push(allocated, c->var);
    }
  }
  c.is_fit_checked = false;
  mark_block_references(f->func);
  code_capture capture;
  begin_capture(&capture, c.is_sizing);
  emit_blocks(&c, c.is_sizing ? 2 : 0);
  end_capture(&capture, f);
  forget_allocation(allocated);
  vec_free(allocated);
  restore_arrivals(&c);
  if (c.is_sizing) f->temp_sizes[0] = c.temp_need;   // memory temporaries follow the autos
  release_statement_labels(f->func);
  if (func_pack_stmts(f->func)) blocks_free(f->func);   // each sizing round and the listing cut the blocks afresh
}
