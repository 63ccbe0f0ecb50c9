// The block emission: a function's code written block by block. Variables
// that arrive in a register are moved to the register their first block
// gives them (or stored to memory), each block loads the variables it must
// load, and a variable leaves its register after its last reference, stored
// back when a later block needs its value in memory. Statements go to the
// statement writer that code selection plugs in; without one only the
// assembly-text lines are written. Modes 1 and 2 run the same steps
// silently; every slot is as it was afterwards.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

namespace {

void write_statement(function_context* c, node* s, int mode) {
  const generation_steps* steps = c->steps;
  if (steps && steps->statement) {
    steps->statement(c, s);
    return;
  }
  if (s->op == OP_ASM && s->text && mode == 0) asm_foreign_lines(s->text);   // in-line assembly: read
}

// The slot of a variable in its function's block, under the walk level's
// name; the blocks lie in the parameter psect's bank.
// dest is "w" to load into wreg, null for a store.
void access_slot(const function_context* c, const char* op, cg_symbol* v, const char* dest) {
  const char* name = level_name(c->func->sym, v->asm_name);
  int bank = frame_bank_of(c->func->sym);
  char slot[320];
  if (bank == BANK_ACCESS) {
    snprintf(slot, sizeof slot, "(%s)", name);
    if (dest) asm_insn(op, {slot, dest, "c"});
    else asm_insn(op, {slot, "c"});
    return;
  }
  if (!kb_all_known(c->known, KB_BANK) || kb_known_value(c->known, KB_BANK) != (uint32_t)bank) {
    char number[16];
    snprintf(number, sizeof number, "%d", bank);
    asm_insn("movlb", {number});
    kb_set(c->known, KB_BANK, (uint32_t)bank);
  }
  snprintf(slot, sizeof slot, "(%s)&0ffh", name);
  if (dest) asm_insn(op, {slot, dest, "b"});
  else asm_insn(op, {slot, "b"});
}

// Without writers from code selection, a variable held in wreg (a first
// parameter of one byte) is loaded and stored directly.
void load(function_context* c, cg_symbol* v, uint32_t reg) {
  const generation_steps* steps = c->steps;
  if (steps && steps->load && reg != REG_WREG) steps->load(c, v, reg);
  else if (reg == REG_WREG) access_slot(c, "movf", v, "w");
}

void store(function_context* c, cg_symbol* v, uint32_t reg) {
  const generation_steps* steps = c->steps;
  if (steps && steps->store && reg != REG_WREG) steps->store(c, v, reg);
  else if (reg == REG_WREG) access_slot(c, "movwf", v, nullptr);
}

// A variable an allocation candidate holds is register-resident for code
// selection while it is held.
void hold(cg_symbol* v, uint32_t reg) {
  v->reg = (uint8_t)reg;
  v->reg_flags |= RF_IN_REG | RF_IN_REG_TOO;
  if (v->reg_flags & RF_ALLOCATED) v->flags |= SF_REG_RESIDENT;
}

void release(cg_symbol* v) {
  v->reg_flags &= (uint16_t) ~(RF_IN_REG | RF_IN_REG_TOO);
  if (v->reg_flags & RF_ALLOCATED) v->flags &= ~SF_REG_RESIDENT;
}

// A slot stores its variable at the block's exit unless the marks found
// that its value only goes round to the block itself.
bool stores_at_exit(const var_slot* s) { return (s->flags_b & SB_STORE) && !(s->flags_b & SB_NO_STORE); }

bool is_jump(const node* s) {
  return s && (s->op == OP_CASE || s->op == OP_GOTO || s->op == OP_GOTO_END || s->op == OP_SWITCH);
}

struct move {
  cg_symbol* var;
  uint32_t target;     // 0: to memory
};

// Autos that arrive in a register go where block 0 wants them: a parallel
// move; a cycle is broken by storing one variable and loading it later.
void arrival_moves(function_context* c, cg_block* first, uint32_t n_vars) {
  vec* moves = vec_new();
  cg_symbol* f = c->func->sym;
  for (uint32_t i = 0; i < vec_size(f->params); i++) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(f->params, i));
    if (!v->arrival_reg && !(v->flags & SF_REG_RESIDENT)) continue;
    uint32_t arrival = v->arrival_reg ? v->arrival_reg : v->reg;
    hold(v, arrival);
    var_slot* s = v->slot_number > 0 && (uint32_t)v->slot_number <= n_vars ? &first->slots[v->slot_number - 1] : nullptr;
    if (v->use_count == 0 || (s && (s->flags_a & SA_DEAD_ENTRY))) {
      release(v);
      continue;
    }
    if (s && s->reg == arrival) {
      s->flags_a &= (uint8_t)~SA_LOAD;
      continue;
    }
    move* m = xnew<move>();
    *m = move{v, s ? s->reg : 0};
    vec_push(moves, m);
  }
  for (uint32_t i = 0; i < vec_size(moves); i++) {   // to memory first
    move* m = static_cast<move*>(vec_get(moves, i));
    if (m->target) continue;
    release(m->var);
    store(c, m->var, m->var->reg);
    m->var = nullptr;
  }
  for (bool any = true; any;) {
    any = false;
    bool made = false;
    for (uint32_t i = 0; i < vec_size(moves); i++) {
      move* m = static_cast<move*>(vec_get(moves, i));
      if (!m->var) continue;
      any = true;
      bool blocked = false;
      for (uint32_t k = 0; k < vec_size(moves); k++) {
        move* o = static_cast<move*>(vec_get(moves, k));
        blocked |= o != m && o->var && o->var->reg == m->target;
      }
      if (blocked) continue;
      load(c, m->var, m->target);
      hold(m->var, m->target);
      m->var = nullptr;
      made = true;
    }
    if (any && !made) {   // a cycle: one goes through memory
      for (uint32_t i = 0; i < vec_size(moves); i++) {
        move* m = static_cast<move*>(vec_get(moves, i));
        if (!m->var) continue;
        store(c, m->var, m->var->reg);
        release(m->var);
        m->var->reg = 0;
        break;
      }
    }
  }
  for (uint32_t i = 0; i < vec_size(moves); i++) free(vec_get(moves, i));
  vec_free(moves);
}

bool is_label(const node* s) { return s && s->op == OP_LABEL; }

// Slots at a statement: loads at first references, stores at the block's
// branch. A block that ends in a jump stores before it, even when every
// path of the jump leads to the next block (a branch to the label just
// after it has one successor, the next block): code after the jump would
// run on the path that falls through alone.
void before_statement(function_context* c, cg_block* b, uint32_t j, uint32_t k, uint32_t n_vars, bitset* available) {
  uint32_t last = vec_size(b->stmts) - 1;
  bool jumps = is_jump(static_cast<block_stmt*>(vec_get(b->stmts, last))->tree);
  for (uint32_t i = 0; i < n_vars; i++) {
    var_slot* s = &b->slots[i];
    if (!s->reg) continue;
    if ((uint32_t)s->first_ref == k) {
      if (s->flags_a & SA_LOAD) load(c, s->var, s->reg);
      else if (s->flags_a & SA_DEAD_ENTRY) held_pair_start(s->var, s->reg);
      hold(s->var, s->reg);
      bs_subtract(available, reg_set((int)s->reg));
    }
    bool leaves = jumps || vec_size(b->succ) > 1 || (vec_size(b->succ) == 1 && (uintptr_t)vec_get(b->succ, 0) != j + 1);
    if (k == last && (uint32_t)s->last_ref == k && leaves && stores_at_exit(s)) {
      release(s->var);
      store(c, s->var, s->reg);
    }
  }
}

void after_statement(function_context* c, cg_block* b, uint32_t k, uint32_t n_vars, bitset* available) {
  for (uint32_t i = 0; i < n_vars; i++) {
    var_slot* s = &b->slots[i];
    if (!s->reg || s->last_ref > (int32_t)k) continue;
    if (!(s->var->reg_flags & RF_IN_REG)) continue;
    release(s->var);
    if (stores_at_exit(s)) store(c, s->var, s->reg);
    if (s->flags_b & (SB_STORE | SB_DEAD_EXIT)) bs_union(available, reg_set((int)s->reg));
  }
}

// A variable that passes through the block in its register and must be in
// memory at its exit is stored before the block's jump, or after its last
// statement when there is none.
void pass_through_stores(function_context* c, cg_block* b, uint32_t n_vars, bool now) {
  if (!now) return;
  for (uint32_t i = 0; i < n_vars; i++) {
    var_slot* s = &b->slots[i];
    if (!s->reg || s->first_ref != -1 || !stores_at_exit(s)) continue;
    release(s->var);
    store(c, s->var, s->reg);
  }
}

void emit_block(function_context* c, cg_block* b, uint32_t j, uint32_t n_vars, int mode) {
  var_slot* saved = static_cast<var_slot*>(xalloc((n_vars ? n_vars : 1) * sizeof(var_slot)));
  memcpy(saved, b->slots, n_vars * sizeof(var_slot));
  bitset* available = bs_copy(reg_set(REG_ALLREG));
  kb_block* known = static_cast<kb_block*>(vec_get(c->func->kb.blocks, j));
  if (j > 0) c->known->now = known->in;
  c->known->changed = 0;
  uint32_t n = vec_size(b->stmts);
  if (n && is_label(static_cast<block_stmt*>(vec_get(b->stmts, 0))->tree)) write_statement(c, static_cast<block_stmt*>(vec_get(b->stmts, 0))->tree, mode);
  for (uint32_t i = 0; i < n_vars; i++) {   // values that arrive in their register stay there
    var_slot* s = &b->slots[i];
    if (s->reg && !(s->flags_a & (SA_DEAD_ENTRY | SA_LOAD))) bs_subtract(available, reg_set((int)s->reg));
  }
  for (uint32_t i = 0; i < n_vars; i++) {   // variables that only pass through in their register
    var_slot* s = &b->slots[i];
    if (!s->reg || s->first_ref != -1) continue;
    if (s->flags_a & SA_LOAD) load(c, s->var, s->reg);
    hold(s->var, s->reg);
    bs_subtract(available, reg_set((int)s->reg));
  }
  for (uint32_t k = 0; k < n; k++) {
    node* tree = static_cast<block_stmt*>(vec_get(b->stmts, k))->tree;
    msg_set_position(tree->file ? tree->file : "", &tree->line, nullptr, nullptr);
    before_statement(c, b, j, k, n_vars, available);
    if (k + 1 == n) pass_through_stores(c, b, n_vars, is_jump(tree));
    c->available = available;
    c->slots = b->slots;
    c->n_slots = n_vars;
    if (!(k == 0 && is_label(tree))) write_statement(c, tree, mode);
    c->available = nullptr;
    c->slots = nullptr;
    c->n_slots = 0;
    after_statement(c, b, k, n_vars, available);
    if (k + 1 == n) pass_through_stores(c, b, n_vars, !is_jump(tree));
  }
  for (uint32_t i = 0; i < n_vars; i++)   // the next block holds what it holds
    if (b->slots[i].reg && (b->slots[i].var->reg_flags & RF_ALLOCATED)) release(b->slots[i].var);
  known->gen = kb_state{c->known->now.mask & c->known->changed, c->known->now.values};   // what the block's own code leaves known
  known->preserved = ~c->known->changed;
  known->out = kb_apply(kb_state{known->in.mask & known->preserved, known->in.values}, known->gen);
  memcpy(b->slots, saved, n_vars * sizeof(var_slot));
  free(saved);
  bs_free(available);
}
}  // namespace

void emit_blocks(function_context* c, int mode) {
  cg_func* f = c->func;
  fn_blocks* fb = static_cast<fn_blocks*>(f->blocks);
  if (!fb || block_count(fb) == 0) return;
  asm_scratch scratch;   // a silent run's code goes to a list that is thrown away
  if (mode != 0) asm_scratch_begin(&scratch);
  bool kb_was = kb_whole.is_recording;
  kb_whole.is_recording = mode != 0;   // silent runs record the states callers leave their callees
  kb_tracker own;   // a run without code selection's expander keeps the known bits here
  bool is_own = !c->known;
  if (is_own) c->known = &own;
  uint32_t nv = vec_size(fb->variables);
  c->known->now = f->kb.has_entry ? f->kb.entry : kb_state{};   // what every caller leaves known
  if (vec_size(f->kb.blocks)) static_cast<kb_block*>(vec_get(f->kb.blocks, 0))->in = c->known->now;
  arrival_moves(c, block_at(fb, 0), nv);
  for (uint32_t j = 0; j < block_count(fb); j++) {
    cg_block* b = block_at(fb, j);
    if (!b->is_removed) emit_block(c, b, j, nv, mode);
  }
  if (mode != 0) asm_scratch_end(&scratch);
  kb_whole.is_recording = kb_was;
  if (is_own) c->known = nullptr;
}

// ---- known values between blocks and functions -----------------------------------------------------

static void regenerate(kb_function*, void* context) { emit_blocks(static_cast<function_context*>(context), 1); }

// The rounds write the assembly text alone.
static void iterate_visit(cg_symbol* s, uint32_t, void*) {
  if (!s->func || !s->func->blocks) return;
  function_context c;
  c.func = s->func;
  emit_blocks(&c, 2);
  kb_propagate(&s->func->kb, regenerate, &c);
}

// Up to five rounds over every function while some block's out-state
// changed; nothing to do when no code asked the tracker anything.
void known_value_iterations() {
  if (!kb_whole.is_used) return;
  for (int round = 0; round < 5; round++) {
    kb_whole.is_program_changed = false;
    walk_call_graph(iterate_visit, 2, false, nullptr);
    if (!kb_whole.is_program_changed) break;
  }
}
