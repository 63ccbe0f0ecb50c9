// Register-held variables. Once a function's blocks are built (and its known
// constants substituted), the blocks are cut again where the registers their
// statements use change, and every tracked variable whose register class
// offers a register of allreg gets allocation candidates: a candidate is a
// connected set of blocks in which one register of the class stays free.
// Each is weighed: its benefit is its references, its weight the benefit
// times the variable's size, its cost the loads and stores at the edges of
// its blocks plus the benefit times the register's holding cost. Candidates
// are settled in priority order (a candidate loses what it would take from
// the others it overlaps); one that pays gets its register in every block
// it covers, and the block emission loads, holds and stores it there.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "regs.h"
#include "xalloc.h"

namespace {
uint32_t number_at(vec* v, uint32_t i) { return (uint32_t)(uintptr_t)vec_get(v, i); }

bool is_live_block(fn_blocks* fb, uint32_t b) {
  cg_block* k = block_at(fb, b);
  return !k->is_removed && k->slots && k->slots != fb->blank;
}

var_slot* slot_at(fn_blocks* fb, uint32_t b, uint32_t v) {
  return is_live_block(fb, b) ? &block_at(fb, b)->slots[v] : nullptr;
}

bool dead_on_entry(const var_slot* s) { return !s || (s->flags_a & SA_DEAD_ENTRY); }
bool dead_at_exit(const var_slot* s) { return !s || (s->flags_b & SB_DEAD_EXIT); }
bool is_in_candidate(const var_slot* s) { return s && (s->flags_b & SB_IN_CANDIDATE); }
bool is_marked_value(const var_slot* s) { return s && (s->flags_a & (SA_CARRIED | SA_WRITTEN | SA_COND_WRITTEN)); }

// The registers of allreg that are not in a block's live set.
bitset* free_in(fn_blocks* fb, uint32_t b, const bitset* within) {
  bitset* s = bs_copy(within);
  bs_subtract(s, block_at(fb, b)->live);
  return s;
}

bool class_has_register(int cls, const bitset* set) { return cls && reg_pick(set, cls) > 0; }

// The register of the class usable within the set (0: none).
int class_register(int cls, const bitset* set) {
  int r = cls ? reg_pick(set, cls) : 0;
  return r > 0 && r <= REG_LAST ? r : 0;
}

int variable_class(const cg_symbol* v) {
  int cls = variable_register_class(v);
  if (!cls) return 0;
  bitset* within = bs_intersect_new(reg_set(REG_ALLREG), reg_set(REG_ALLREG));
  bool has = class_has_register(cls, within);
  bs_free(within);
  return has ? cls : 0;
}

// ---- step 10: forming candidates --------------------------------------------------------------

void grow(fn_blocks* fb, alloc_candidate* c, int cls) {
  bitset* r = bs_copy(reg_set(REG_ALLREG));
  uint32_t v = c->var_number;
  for (bool added = true; added;) {
    added = false;
    for (uint32_t k = c->first_block; k <= c->last_block && k < block_count(fb); k++) {
      if (!candidate_has_block(c, k)) continue;
      bs_subtract(r, block_at(fb, k)->live);
      cg_block* b = block_at(fb, k);
      auto try_add = [&](uint32_t n, bool is_pred) {
        if (n == k || candidate_has_block(c, n)) return;
        var_slot* s = slot_at(fb, n, v);
        if (!s || is_in_candidate(s)) return;
        if (is_pred ? dead_at_exit(s) : dead_on_entry(s)) return;
        bitset* t = free_in(fb, n, r);
        bool fits = class_has_register(cls, t);
        bs_free(t);
        if (!fits) return;
        candidate_add_block(c, n);
        added = true;
      };
      if (!dead_on_entry(slot_at(fb, k, v)))
        for (uint32_t i = 0; i < vec_size(b->pred); i++) try_add(number_at(b->pred, i), true);
      if (!dead_at_exit(slot_at(fb, k, v)))
        for (uint32_t i = 0; i < vec_size(b->succ); i++) try_add(number_at(b->succ, i), false);
    }
  }
  bs_free(r);
}

// ---- step 11: settling ------------------------------------------------------------------------

int32_t small_size(const cg_symbol* v) {
  uint32_t n = type_size(v->type);
  return n < 4 ? (int32_t)n : 0;
}

bool is_var(const node* n, const cg_symbol* v) { return n && n->op == OP_ID && n->sym == v; }

// The references of v in a tree that a file-select pair holding v serves:
// its byte or word target read, written or changed in place (1), stepped by
// its size as it is used (2), a byte indexed by an unsigned byte (1), an
// address loaded into it (1). Any other reference (a copy, a comparison, a
// step on its own, a signed or wider index, a wider target) costs the same
// instructions on the pair as on the slot.
bool pair_refused = false;   // set by pair_uses: v's target is a bit-field

// An address based on v: v itself, v stepped as it is used, v plus an index.
bool is_based_on(const node* a, const cg_symbol* v) {
  if (!a) return false;
  if (is_var(a, v)) return true;
  return (a->op == OP_INC || a->op == OP_DEC || a->op == OP_ADD) && is_var(a->left, v);
}

int32_t pair_uses(const node* n, const cg_symbol* v) {
  if (!n) return 0;
  int32_t k = 0;
  // A bit-field is never reached through the held pair (its stores gain
  // nothing there).
  if (n->op == OP_BITFIELD && n->left && n->left->op == OP_DEREF && is_based_on(n->left->left, v)) pair_refused = true;
  if (n->op == OP_DEREF && n->left && type_size(n->type) == 2) {
    // A word: its two bytes through the pair, which is back where it was or two bytes on.
    const node* a = n->left;
    if (is_var(a, v)) k += 1;
    else if (a->op == OP_INC && is_var(a->left, v) && a->right && a->right->op == OP_CONST && a->right->value == 2)
      k += 2;
  } else if (n->op == OP_DEREF && n->left && type_size(n->type) == 1) {
    const node* a = n->left;
    if (is_var(a, v)) k += 1;
    else if ((a->op == OP_INC || a->op == OP_DEC) && is_var(a->left, v) && a->right && a->right->op == OP_CONST &&
             a->right->value == 1)
      k += 2;
    else if (a->op == OP_ADD && is_var(a->left, v) && a->right && type_size(a->right->type) == 1 &&
             type_arith(a->right->type) == AK_UNSIGNED)
      k += 1;   // summed into another pair straight from the held one
  }
  if (n->op == OP_ASSIGN && is_var(n->left, v) && n->right &&
      (n->right->op == OP_ADDR || (n->right->op == OP_ADD && n->right->left && n->right->left->op == OP_ADDR)))
    k += 1;
  for (uint32_t i = 0; i < vec_size(n->operands); i++) k += pair_uses(static_cast<const node*>(vec_get(n->operands, i)), v);
  if (op_is_leaf(n->op)) return k;
  k += pair_uses(n->left, v);
  if (op_is_binary(n->op)) k += pair_uses(n->right, v);
  return k;
}


// A reference's worth to the candidate: every one, except that a pointer
// in a pair counts the references the pair serves.
int32_t references(fn_blocks* fb, alloc_candidate* c, uint32_t b) {
  var_slot* s = slot_at(fb, b, c->var_number);
  if (!s) return 0;
  if (variable_register_class(c->var) != 55) return (int32_t)s->refs;
  int32_t k = 0;
  cg_block* blk = block_at(fb, b);
  for (uint32_t i = 0; i < vec_size(blk->stmts); i++) k += pair_uses(static_cast<block_stmt*>(vec_get(blk->stmts, i))->tree, c->var);
  return k < (int32_t)s->refs ? k : (int32_t)s->refs;
}


void weigh(fn_blocks* fb, alloc_candidate* c) {
  int32_t benefit = 0;
  pair_refused = false;
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++)
    if (candidate_has_block(c, b)) benefit += references(fb, c, b);
  if (pair_refused) benefit = 0;
  pair_refused = false;
  int32_t size = small_size(c->var);
  int32_t weight = benefit * size;
  if (candidate_has_block(c, 0) && c->var->arrival_reg && reg_usable(c->usable, c->var->arrival_reg)) weight += size;
  c->benefit = (int16_t)(benefit > 32767 ? 32767 : benefit);
  c->weight = (int16_t)(weight > 32767 ? 32767 : weight);
  c->flags &= (uint8_t)~0x01;
}

// A candidate whose class has no register left over all its blocks is cut:
// the first block with references and a free register of the class starts
// a new candidate, which takes the neighbouring blocks where that register
// is free too.
bool split(fn_blocks* fb, alloc_candidate* c, int cls) {
  if (c->n_blocks < 2) return false;
  for (uint32_t b = c->first_block; b <= c->last_block; b++) {
    if (!candidate_has_block(c, b)) continue;
    var_slot* s = slot_at(fb, b, c->var_number);
    if (!s || !s->refs) continue;
    bitset* f = free_in(fb, b, reg_set(REG_ALLREG));
    int r = class_register(cls, f);
    bs_free(f);
    if (!r) continue;
    alloc_candidate* c2 = new_candidate(fb, c->var_number);
    candidate_remove_block(c, b);
    candidate_add_block(c2, b);
    s->flags_a &= (uint8_t)~(SA_LOAD | SA_CARRIED);
    s->flags_b &= (uint8_t)~(SB_STORE | SB_NO_STORE);
    for (bool moved = true; moved;) {
      moved = false;
      for (uint32_t k = c->first_block; k <= c->last_block && c->n_blocks; k++) {
        if (!candidate_has_block(c, k)) continue;
        cg_block* kb = block_at(fb, k);
        if (bs_intersects(kb->live, reg_set(r))) continue;
        bool next_to = false;
        for (vec* list : {kb->pred, kb->succ})
          for (uint32_t i = 0; i < vec_size(list); i++) next_to |= candidate_has_block(c2, number_at(list, i));
        if (!next_to) continue;
        candidate_remove_block(c, k);
        candidate_add_block(c2, k);
        block_registers(fb, k, true);
        moved = true;
      }
    }
    candidate_registers(c, reg_set(REG_ALLREG));
    candidate_registers(c2, reg_set(REG_ALLREG));
    if (c->n_blocks == 0) c2->flags &= (uint8_t)~0x01;
    return true;
  }
  return false;
}

bool blocks_meet(const alloc_candidate* a, const alloc_candidate* b) {
  for (uint32_t i = 0; i < a->n_words && i < b->n_words; i++)
    if (a->block_bits[i] & b->block_bits[i]) return true;
  return false;
}

bool is_settled(const alloc_candidate* c) { return (c->flags & 0x02) != 0; }

int by_candidate_order(const void* x, const void* y) {
  const alloc_candidate* a = *static_cast<alloc_candidate* const*>(x);
  const alloc_candidate* b = *static_cast<alloc_candidate* const*>(y);
  if (is_settled(a) != is_settled(b)) return is_settled(a) ? -1 : 1;   // settled ones stay in front
  if (a->priority != b->priority) return a->priority > b->priority ? -1 : 1;
  if (a->benefit != b->benefit) return a->benefit > b->benefit ? -1 : 1;
  bool ra = a->var && a->var->arrival_reg, rb = b->var && b->var->arrival_reg;
  if (ra != rb) return ra ? -1 : 1;
  return a->var_number < b->var_number ? -1 : a->var_number > b->var_number;
}

// Would c have no register of its class left without r?
bool starves_without(const alloc_candidate* c, int r) {
  bitset* t = bs_copy(c->usable);
  bs_subtract(t, reg_set(r));
  bool none = !class_has_register(variable_register_class(c->var), t);
  bs_free(t);
  return none;
}

void prioritise(fn_blocks* fb) {
  vec* all = fb->candidates;
  uint32_t n = vec_size(all), open = 0;
  for (uint32_t i = 0; i < n; i++) {
    alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(all, i));
    c->priority = c->weight;
    open += !is_settled(c);
  }
  vec_sort(all, by_candidate_order);
  if (open < 2) return;
  for (uint32_t i = 0; i < n; i++) {
    alloc_candidate* a = static_cast<alloc_candidate*>(vec_get(all, i));
    if (is_settled(a)) continue;
    for (uint32_t j = i + 1; j < n; j++) {
      alloc_candidate* b = static_cast<alloc_candidate*>(vec_get(all, j));
      if (is_settled(b) || !blocks_meet(a, b)) continue;
      int ra = class_register(variable_register_class(a->var), a->usable);
      if (!ra) {
        a->priority = 0;
        continue;
      }
      int rb = class_register(variable_register_class(b->var), b->usable);
      if (!rb) {
        b->priority = 0;
        continue;
      }
      if (starves_without(b, ra)) a->priority = (int16_t)(a->priority - b->benefit);
      if (starves_without(a, rb)) b->priority = (int16_t)(b->priority - a->benefit);
    }
  }
  vec_sort(all, by_candidate_order);
}

// Once the marks settle: a block of c that neither loads v nor has it dead
// at exit, with more than one successor, every one of which other than the
// block itself has v dead on entry, needs no store at its exit (the value
// only goes round to the block itself, in the register).
void no_store_marks(fn_blocks* fb, alloc_candidate* c) {
  uint32_t v = c->var_number;
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++) {
    if (!candidate_has_block(c, b)) continue;
    var_slot* s = slot_at(fb, b, v);
    if (!s || (s->flags_a & SA_LOAD) || dead_at_exit(s)) continue;
    cg_block* k = block_at(fb, b);
    if (vec_size(k->succ) < 2) continue;
    bool others_dead = true;
    for (uint32_t i = 0; i < vec_size(k->succ); i++) {
      uint32_t n = number_at(k->succ, i);
      if (n != b && !dead_on_entry(slot_at(fb, n, v))) others_dead = false;
    }
    if (!others_dead) continue;
    s->flags_b = (uint8_t)((s->flags_b | SB_NO_STORE) & ~SB_STORE);
  }
}

// The load and store marks over a candidate's blocks; false when blocks
// whose net benefit is below 1 were dropped (the marks are then redone by
// the caller after the registers are worked out again).
bool load_store_marks(fn_blocks* fb, alloc_candidate* c) {
  uint32_t v = c->var_number;
  cg_symbol* var = c->var;
  bool is_auto = var->storage == SC_AUTO || var->storage == SC_PARAM;   // nothing reads it after the return
  bool is_global = (var->reg_flags & RF_TRACKED_GLOBAL) != 0;
  bool is_const = (type_quals(var->type) & Q_CONST) != 0;
  auto each = [&](auto fn) {
    for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++)
      if (candidate_has_block(c, b))
        if (var_slot* s = slot_at(fb, b, v)) fn(b, s);
  };
  each([](uint32_t, var_slot* s) {
    s->flags_a &= (uint8_t)~(SA_LOAD | SA_CARRIED);
    s->flags_b &= (uint8_t)~(SB_STORE | SB_NO_STORE);
  });
  for (int round = 0; round < 1000; round++) {
    bool changed = false;
    auto set_a = [&](var_slot* s, uint8_t add, uint8_t drop) {
      uint8_t old = s->flags_a;
      s->flags_a = (uint8_t)((s->flags_a | add) & ~drop);
      changed |= old != s->flags_a;
    };
    auto set_b = [&](var_slot* s, uint8_t add, uint8_t drop) {
      uint8_t old = s->flags_b;
      s->flags_b = (uint8_t)((s->flags_b | add) & ~drop);
      changed |= old != s->flags_b;
    };
    // 1. what is carried in the register from a predecessor of the candidate
    bool writes = false;
    each([&](uint32_t, var_slot* s) { writes |= (s->flags_a & (SA_WRITTEN | SA_COND_WRITTEN)) != 0; });
    var_slot* first = candidate_has_block(c, 0) ? slot_at(fb, 0, v) : nullptr;
    bool global_entry = first && is_global && !dead_on_entry(first);
    if (global_entry && !(first->flags_a & (SA_LOAD | SA_CARRIED)))
      set_a(first, var->arrival_reg ? SA_CARRIED : SA_LOAD, 0);
    if (writes || global_entry)
      each([&](uint32_t b, var_slot* s) {
        if (s->flags_a & (SA_CARRIED | SA_LOAD)) return;
        cg_block* k = block_at(fb, b);
        bool carried = false;
        for (uint32_t i = 0; i < vec_size(k->pred); i++) {
          uint32_t p = number_at(k->pred, i);
          carried |= candidate_has_block(c, p) && is_marked_value(slot_at(fb, p, v));
        }
        if (carried) set_a(s, SA_CARRIED, 0);
      });
    // 2. loads at entry
    each([&](uint32_t b, var_slot* s) {
      s->flags_b &= (uint8_t)~SB_NO_STORE;
      if (dead_on_entry(s) || (s->flags_a & SA_LOAD)) return;
      cg_block* k = block_at(fb, b);
      bool outside = b == 0 && !(s->flags_a & SA_CARRIED);   // the function's entry: the value is in memory
      for (uint32_t i = 0; i < vec_size(k->pred); i++) {
        uint32_t p = number_at(k->pred, i);
        var_slot* ps = slot_at(fb, p, v);
        outside |= !candidate_has_block(c, p) || (ps && (ps->flags_b & SB_STORE));
      }
      if (outside) set_a(s, SA_LOAD, SA_CARRIED);
    });
    // 3. stores at exit
    each([&](uint32_t b, var_slot* s) {
      if (dead_at_exit(s) || (s->flags_b & SB_STORE)) return;
      cg_block* k = block_at(fb, b);
      bool changed_value = is_marked_value(s);
      bool need = !is_auto && vec_size(k->succ) == 0 && !is_const && changed_value;
      if (!need && (changed_value || (b == 0 && (var->reg_flags & RF_IN_REG_TOO)))) {
        for (uint32_t i = 0; i < vec_size(k->succ); i++) {
          uint32_t n = number_at(k->succ, i);
          var_slot* ns = slot_at(fb, n, v);
          if (dead_on_entry(ns)) continue;
          need |= !candidate_has_block(c, n) || (ns->flags_a & SA_LOAD);
        }
      }
      if (need) set_b(s, SB_STORE, 0);
    });
    if (changed) continue;
    // 4. exits whose value only goes round to the block itself
    no_store_marks(fb, c);
    // 5. net benefits; blocks below 1 leave
    bool dropped = false;
    each([&](uint32_t b, var_slot* s) {
      cg_block* k = block_at(fb, b);
      int32_t net = references(fb, c, b);
      for (uint32_t i = 0; i < vec_size(k->succ); i++) {
        uint32_t n = number_at(k->succ, i);
        var_slot* ns = slot_at(fb, n, v);
        if (!candidate_has_block(c, n) || !ns || (ns->flags_a & SA_LOAD) || dead_on_entry(ns)) continue;
        net += 1;
        cg_block* nb = block_at(fb, n);
        if (vec_size(nb->pred) != 1)
          for (uint32_t q = 0; q < vec_size(nb->pred); q++) {
            uint32_t p = number_at(nb->pred, q);
            if (p != b && candidate_has_block(c, p) && is_marked_value(slot_at(fb, p, v))) net += 1;
          }
      }
      for (uint32_t i = 0; i < vec_size(k->pred); i++) {
        uint32_t p = number_at(k->pred, i);
        var_slot* ps = slot_at(fb, p, v);
        if (candidate_has_block(c, p) && ps && !(ps->flags_b & SB_STORE) && is_marked_value(ps)) net += 1;
      }
      if (s->flags_a & SA_LOAD) net -= 1;
      if (s->flags_b & SB_STORE) net -= 1;
      s->benefit = net;
      if (net < 1) {
        s->flags_a &= (uint8_t)~(SA_LOAD | SA_CARRIED);
        s->flags_b &= (uint8_t)~SB_STORE;
        candidate_remove_block(c, b);
        dropped = true;
      }
    });
    if (dropped) return false;
    return true;
  }
  return true;
}

int32_t marks_cost(fn_blocks* fb, alloc_candidate* c) {
  int32_t size = small_size(c->var), cost = 0;
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++) {
    if (!candidate_has_block(c, b)) continue;
    var_slot* s = slot_at(fb, b, c->var_number);
    if (!s) continue;
    if (s->flags_a & SA_LOAD) cost += size;
    if (s->flags_b & SB_STORE) cost += size;
  }
  return cost;
}

// The cost with every eviction's store and load.
int32_t eviction_cost(const alloc_candidate* c, int32_t cost, int32_t evictions) {
  int32_t total = cost + 2 * small_size(c->var) * evictions;
  return total > 32767 ? 32767 : total;
}

// The blocks of c in which some statement cannot be labelled while r is
// held, not even by evicting a held variable (or a branch that would have
// to), leave c (the variable stays in memory there); true when none did.
// A statement that evicts c's variable keeps its block in c and adds a store
// and a load to the cost (*evictions counts them).
bool every_statement_fits(fn_blocks* fb, alloc_candidate* c, int r, int32_t* evictions) {
  bool all = true;
  *evictions = 0;
  function_context* run = fb->context;
  if (!run) return true;   // nothing is labelled without the run's steps
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++) {
    if (!candidate_has_block(c, b)) continue;
    var_slot* s = slot_at(fb, b, c->var_number);
    if (!s) continue;
    bitset* live = bs_copy(block_at(fb, b)->live);
    uint32_t old = s->reg;
    s->reg = (uint32_t)r;
    run->is_fit_failed = false;
    run->evict_watch = c->var;
    run->n_evictions = 0;
    block_registers(fb, b, true);
    run->evict_watch = nullptr;
    if (!run->is_fit_failed) *evictions += run->n_evictions;
    s->reg = old;
    block_registers(fb, b, true);   // the statements labelled as they were
    bs_assign(block_at(fb, b)->live, live);
    bs_free(live);
    if (run->is_fit_failed) {
      candidate_remove_block(c, b);
      all = false;
    }
  }
  run->is_fit_failed = false;
  return all;
}

// Gives c's register to every block it covers.
void accept(fn_blocks* fb, alloc_candidate* c, int r) {
  if (!reg_function_preferred) reg_function_preferred = bs_new();
  bs_union(reg_function_preferred, reg_set(r));
  bs_subtract(c->usable, reg_set(r));
  c->reg = (uint32_t)r;
  c->var->reg_flags |= RF_ALLOCATED;
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++) {
    if (!candidate_has_block(c, b)) continue;
    var_slot* s = slot_at(fb, b, c->var_number);
    if (!s) continue;
    s->reg = (uint32_t)r;
    // With the V letter's bit 0x04 every block relabels; without it only
    // where the variable held another register.
    if ((fb->context->v_value & 0x04) || (c->var->reg && c->var->reg != (uint32_t)r && (c->var->reg_flags & RF_IN_REG)))
      block_registers(fb, b, false);
    bs_union(block_at(fb, b)->live, reg_set(r));
  }
  for (uint32_t i = 0; i < vec_size(fb->candidates); i++) {
    alloc_candidate* o = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
    if (o != c && !is_settled(o) && blocks_meet(o, c)) candidate_registers(o, reg_set(REG_ALLREG));
  }
}

// The slots of a candidate that did not win lose their marks.
void clear_marks(fn_blocks* fb, alloc_candidate* c) {
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(fb); b++)
    if (candidate_has_block(c, b))
      if (var_slot* s = slot_at(fb, b, c->var_number)) {
        s->flags_a &= (uint8_t)~(SA_LOAD | SA_CARRIED);
        s->flags_b &= (uint8_t)~(SB_STORE | SB_NO_STORE);
        s->reg = 0;
      }
}
}  // namespace

// Holding a variable in a register costs, for each reference, what the
// register's use adds to the instructions of the reference (low 7 bits;
// 0x7F never pays). The compiled stack lies in the access bank, so a byte or
// a word in a special register or a temporary saves nothing: those never
// win. A pointer in a file-select pair adds nothing to the references it
// serves (each saves the pointer's two-byte reload into a pair, which the
// weight counts), so it pays where those outnumber its loads and stores.
uint8_t reg_hold_costs[REG_LAST + 1] = {};

static void set_hold_costs() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int r = 0; r <= REG_LAST; r++) reg_hold_costs[r] = 0x7F;
  reg_hold_costs[REG_FSR0] = reg_hold_costs[REG_FSR1] = reg_hold_costs[REG_FSR2] = 0;
}

int reg_hold_cost(int r) {
  set_hold_costs();
  return r >= 0 && r <= REG_LAST ? reg_hold_costs[r] & 0x7F : 0x7F;
}

bool slot_enters_in_register(const var_slot* s) {
  return s->reg && !(s->flags_a & (SA_DEAD_ENTRY | SA_LOAD));
}

bool slot_leaves_in_register(const var_slot* s) {
  return s->reg && !(s->flags_b & (SB_DEAD_EXIT | SB_STORE));
}

bool ra_no_register(const cg_symbol* f) {
  if (!f) return true;
  if (f->flags & (SF_INTERRUPT | SF_REENTRANT)) return true;   // a reentrant frame is reached through a pair
  if (copy_mask(f) != 1) return true;
  uint16_t reached = f->reached_levels ? f->reached_levels : 1;
  return reached != 1;
}

// A statement labelled with the held variables' registers locked, evicting
// some when it cannot be (fit_evicting); each eviction of the watched
// variable is counted (it costs a store before the statement and a load
// after it).
static bitset* label_held(function_context* c, node* stmt, const held_var* held, int n_held, bool* evicted) {
  if (n_held == 0) return c->steps->label(c, stmt, nullptr, nullptr);
  bitset* used = fit_evicting(c, stmt, held, n_held, evicted);
  for (int i = 0; i < n_held && used; i++)
    if (evicted[i] && held[i].var == c->evict_watch) c->n_evictions++;
  return used;
}

// Labels every statement of the block with the registers its register-held
// variables hold at that point locked; the block's live set becomes what
// the statements use. True when it changed.
bool block_registers(fn_blocks* fb, uint32_t b, bool always) {
  cg_block* k = block_at(fb, b);
  function_context* c = fb->context;
  if (k->is_removed || vec_size(k->stmts) == 0 || !c || !c->steps || !c->steps->label) return false;
  uint32_t nv = vec_size(fb->variables);
  bitset* running = bs_new();
  bitset* locked = bs_new();
  bool has_slots = k->slots && k->slots != fb->blank;
  held_var* held = static_cast<held_var*>(xalloc((nv ? nv : 1) * sizeof(held_var)));
  bool* evicted = static_cast<bool*>(xalloc(nv ? nv : 1));
  for (uint32_t i = 0; i < vec_size(k->stmts); i++) {
    block_stmt* st = static_cast<block_stmt*>(vec_get(k->stmts, i));
    bs_clear(locked);
    int n_held = 0;
    for (uint32_t v = 0; v < nv && has_slots; v++) {
      var_slot* s = &k->slots[v];
      if (!s->reg) continue;
      bool from = slot_enters_in_register(s) || (s->first_ref >= 0 && (int32_t)i >= s->first_ref) || s->first_ref < 0;
      bool to = slot_leaves_in_register(s) || (int32_t)i <= s->last_ref || s->first_ref < 0;
      bool at = s->first_ref < 0 || ((int32_t)i >= s->first_ref && (int32_t)i <= s->last_ref);
      s->var->flags &= ~SF_REG_RESIDENT;   // put back below
      if (from && to) bs_union(locked, reg_set((int)s->reg));
      if (from && to) held[n_held++] = held_var{s->var, s->reg};
      if (from && to && at) {   // code selection reads it from its register
        s->var->flags |= SF_REG_RESIDENT;
        s->var->reg = (uint8_t)s->reg;
      }
    }
    if (!st->tree) continue;
    if (always || !bs_is_empty(locked)) {
      bitset* used = label_held(c, st->tree, held, n_held, evicted);
      if (used) {
        bs_assign(st->regs, used);
        bs_free(used);
      } else if (!bs_is_empty(locked)) {
        c->is_fit_failed = true;
      }
    }
    bs_union(running, locked);
    bs_union(running, st->regs);
  }
  for (uint32_t v = 0; v < nv && has_slots; v++)   // every variable as it was
    if (k->slots[v].reg) k->slots[v].var->flags &= ~SF_REG_RESIDENT;
  bool changed = !bs_equal(running, k->live);
  if (changed) bs_assign(k->live, running);
  bs_free(running);
  bs_free(locked);
  free(held);
  free(evicted);
  return changed;
}

void form_candidates(cg_symbol* f) {
  fn_blocks* fb = static_cast<fn_blocks*>(f->func->blocks);
  if (!fb || ra_no_register(f)) return;
  uint32_t nv = vec_size(fb->variables);
  for (uint32_t v = 0; v < nv; v++) {
    cg_symbol* var = static_cast<var_slot*>(vec_get(fb->variables, v))->var;
    if (!var || var->use_count == 0 || (var->reg_flags & (RF_NO_TRACK | RF_NO_CLASS))) continue;
    if ((var->storage != SC_AUTO && var->storage != SC_PARAM) || (var->flags & (SF_ADDRESS_TAKEN | SF_VOLATILE | SF_REG_RESIDENT))) continue;
    if (type_quals(var->type) & Q_VOLATILE) continue;
    int cls = variable_class(var);
    if (!cls) continue;
    if ((var->reg_flags & RF_IN_REG) && dead_on_entry(slot_at(fb, 0, v))) var->reg_flags &= (uint16_t)~(RF_IN_REG | RF_IN_REG_TOO);
    for (uint32_t b = 0; b < block_count(fb); b++) {
      var_slot* s = slot_at(fb, b, v);
      if (!s || is_in_candidate(s)) continue;
      if (s->refs == 0 && (s->flags_a & SA_DEAD_ENTRY) && (s->flags_b & SB_DEAD_EXIT)) continue;
      bitset* t = free_in(fb, b, reg_set(REG_ALLREG));
      bool fits = class_has_register(cls, t);
      bs_free(t);
      if (!fits) continue;
      alloc_candidate* c = new_candidate(fb, (uint16_t)v);
      candidate_add_block(c, b);
      grow(fb, c, cls);
    }
  }
}

void settle_candidates(cg_symbol* f) {
  fn_blocks* fb = static_cast<fn_blocks*>(f->func->blocks);
  if (!fb) return;
  for (uint32_t i = 0; i < vec_size(fb->candidates); i++)
    candidate_registers(static_cast<alloc_candidate*>(vec_get(fb->candidates, i)), reg_set(REG_ALLREG));
  for (uint32_t guard = 0; guard < 10000; guard++) {
    bool any_open = false;
    for (uint32_t i = 0; i < vec_size(fb->candidates); i++)
      any_open |= !is_settled(static_cast<alloc_candidate*>(vec_get(fb->candidates, i)));
    if (!any_open) break;
    // 1. benefits
    for (bool did_split = true; did_split;) {
      did_split = false;
      for (uint32_t i = 0; i < vec_size(fb->candidates); i++) {
        alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
        if (is_settled(c) || c->reg || !(c->flags & 0x01)) continue;
        int cls = variable_register_class(c->var);
        if (c->n_blocks && class_has_register(cls, c->usable)) {
          weigh(fb, c);
          continue;
        }
        c->benefit = c->weight = 0;
        c->flags &= (uint8_t)~0x01;
        if (split(fb, c, cls)) did_split = true;
      }
    }
    // 2. priorities
    prioritise(fb);
    // 3. the first unsettled candidate
    alloc_candidate* c = nullptr;
    for (uint32_t i = 0; i < vec_size(fb->candidates) && !c; i++) {
      alloc_candidate* o = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
      if (!is_settled(o)) c = o;
    }
    if (!c || c->benefit <= 0 || c->n_blocks == 0) break;
    if (c->var->reg_flags & RF_NO_TRACK) {
      c->flags |= 0x02;
      continue;
    }
    // 4. load and store marks
    if (!load_store_marks(fb, c)) {
      c->flags |= 0x01;
      candidate_registers(c, reg_set(REG_ALLREG));
      continue;
    }
    // 5.-7. cost against weight
    int32_t cost = marks_cost(fb, c);
    int cls = variable_register_class(c->var);
    int r = 0;
    if ((c->var->reg_flags & RF_IN_REG) && c->var->reg && reg_usable(c->usable, c->var->reg)) r = c->var->reg;
    if (!r) r = class_register(cls, c->usable);
    if (!r) {
      clear_marks(fb, c);
      c->flags |= 0x02;
      continue;
    }
    cost += c->benefit * (reg_hold_cost(r) & 0x7F);
    c->cost = (int16_t)(cost > 32767 ? 32767 : cost);
    if (c->weight < cost) {
      clear_marks(fb, c);
      c->flags |= 0x02;
      continue;
    }
    int32_t evictions = 0;
    if (!every_statement_fits(fb, c, r, &evictions)) {   // what is left is weighed again
      clear_marks(fb, c);
      c->flags |= 0x01;
      candidate_registers(c, reg_set(REG_ALLREG));
      continue;
    }
    if (evictions && c->weight < eviction_cost(c, cost, evictions)) {
      clear_marks(fb, c);
      c->flags |= 0x02;
      continue;
    }
    accept(fb, c, r);
    c->flags |= 0x02;
  }
  // Whatever was never decided gets no register.
  for (uint32_t i = 0; i < vec_size(fb->candidates); i++) {
    alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
    if (!c->reg && !is_settled(c)) clear_marks(fb, c);
  }
}

// The whole allocation of one function; the number of candidates that got
// a register.
uint32_t allocate_registers(function_context* c) {
  cg_symbol* f = c->func ? c->func->sym : nullptr;
  if (!f || !f->func || ra_no_register(f) || !c->steps || !c->steps->label) return 0;
  bool any_class = false;   // nothing to split the blocks for when no variable could be held
  for (uint32_t i = 0; i < vec_size(f->autos) + vec_size(f->params) && !any_class; i++) {
    vec* list = i < vec_size(f->autos) ? f->autos : f->params;
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(list, i < vec_size(f->autos) ? i : i - vec_size(f->autos)));
    any_class = a->use_count && !(a->flags & (SF_ADDRESS_TAKEN | SF_VOLATILE | SF_REG_RESIDENT)) && variable_class(a) &&
                reg_hold_cost(class_register(variable_class(a), reg_set(REG_ALLREG))) < 0x7F;
  }
  if (!any_class) return 0;
  for (uint32_t i = 0; i < vec_size(f->func->stmts); i++)
    if (static_cast<node*>(vec_get(f->func->stmts, i))->op == OP_ASM) return 0;   // its text may name any variable
  c->is_split_by_registers = true;
  build_blocks(c);
  c->is_split_by_registers = false;
  fn_blocks* fb = static_cast<fn_blocks*>(f->func->blocks);
  fb->context = c;
  for (uint32_t b = 0; b < block_count(fb); b++) block_registers(fb, b, true);
  form_candidates(f);
  settle_candidates(f);
  uint32_t given = 0;
  for (uint32_t i = 0; i < vec_size(fb->candidates); i++) given += static_cast<alloc_candidate*>(vec_get(fb->candidates, i))->reg != 0;
  fb->context = nullptr;
  return given;
}
