// Known-bit tracking: the current state with its merge and apply, the
// effect of calls, and the per-block data flow that carries knowledge from
// a function's entry through its blocks (loops included) to its exit.
#include "coriant.h"

#include <cstdlib>

#include "xalloc.h"

// Knowledge travels as mask and value pairs: kb_merge narrows them where paths meet, and kb_apply
// fills in what is still unknown. The tracker passed in follows one function's code, while
// kb_whole holds the flags and touched bits of the whole program. Around a call, kb_note_call has
// to run before kb_after_call, which replaces the state the callees should receive. Blocks and
// their predecessors are added first, then kb_propagate settles their states and derives the
// function's exit and unchanged bits from them.
kb_program kb_whole;

void kb_reset() { kb_whole = kb_program{}; }

void kb_forget(kb_tracker* k, uint32_t mask) {
  kb_whole.is_used = true;
  kb_whole.touched |= mask;
  k->changed |= mask;
  k->now.mask &= ~mask;
}

void kb_set(kb_tracker* k, uint32_t mask, uint32_t values) {
  kb_whole.is_used = true;
  kb_whole.touched |= mask;
  k->changed |= mask;
  k->now.mask |= mask;
  k->now.values = (k->now.values & ~mask) | (values & mask);
}

void kb_set_entry(kb_function* f, kb_state s) {
  kb_whole.is_used = true;
  f->entry = s;
  f->has_entry = true;
  kb_whole.touched |= s.mask;
}

void kb_set_exit(kb_function* f, kb_state s) {
  kb_whole.is_used = true;
  f->exit = s;
  kb_whole.touched |= s.mask;
}

bool kb_all_known(kb_tracker* k, uint32_t mask) {
  kb_whole.is_used = true;
  kb_whole.touched |= mask;
  return (k->now.mask & mask) == mask;
}

// Unknown bits read as 0, so only kb_all_known tells a known 0 from an unknown bit.
uint32_t kb_known_value(kb_tracker* k, uint32_t mask) {
  kb_whole.is_used = true;
  return k->now.values & k->now.mask & mask;
}

kb_state kb_merge(kb_state a, kb_state b) {
  kb_state r;
  // A bit survives only if both sides know it and agree: with both masks 0xF and values 0x3 and
  // 0x1, bit 1 differs, leaving mask 0xD and values 0x1.
  r.mask = a.mask & b.mask & ~(a.values ^ b.values);
  r.values = a.values & r.mask;
  return r;
}

kb_state kb_apply(kb_state a, kb_state g) {
  kb_state r;
  r.mask = a.mask | g.mask;
  // Where both know a bit, a wins, so callers first clear from a whatever g may have overwritten.
  // Mask 3 values 1 with g mask 6 values 6 gives fresh 4, mask 7, values 5.
  uint32_t fresh = g.mask & ~a.mask;
  r.values = (a.values & ~fresh) | (g.values & fresh);
  return r;
}

void kb_record_incoming(kb_function* f, kb_state incoming) {
  if (kb_whole.phase <= 4) return;
  if (f->has_entry) {
    f->entry = kb_merge(f->entry, incoming);
  } else {
    f->has_entry = true;
    f->entry = incoming;
  }
}

void kb_note_call(const kb_tracker* k, kb_function* const* callees, uint32_t count) {
  if (!kb_whole.is_recording || !kb_whole.is_used) return;
  for (uint32_t i = 0; i < count; i++)
    if (callees[i]) kb_record_incoming(callees[i], k->now);
}

void kb_after_call(kb_tracker* k, kb_function* const* callees, uint32_t count) {
  if (!kb_whole.is_used || count == 0) return;
  kb_state exit = callees[0] ? callees[0]->exit : kb_state{};
  for (uint32_t i = 0; i < count; i++) {
    // A null callee counts as changing every bit and leaving none known.
    uint32_t unchanged = callees[i] ? callees[i]->unchanged : 0;
    k->now.mask &= unchanged;
    k->changed |= ~unchanged;
    if (i > 0) exit = kb_merge(exit, callees[i] ? callees[i]->exit : kb_state{});
  }
  k->now = kb_apply(k->now, exit);
}

kb_block* kb_add_block(kb_function* f) {
  if (!f->blocks) f->blocks = vec_new();
  kb_block* b = xnew<kb_block>();
  *b = kb_block{};
  vec_push(f->blocks, b);
  return b;
}

void kb_add_pred(kb_block* b, uint32_t pred) {
  if (!b->preds) b->preds = vec_new();
  // The number itself is stored in the pointer slot, so there is nothing behind it to free.
  vec_push(b->preds, (void*)(uintptr_t)pred);
}

void kb_free_blocks(kb_function* f) {
  for (uint32_t i = 0; f->blocks && i < vec_size(f->blocks); i++) {
    kb_block* b = static_cast<kb_block*>(vec_get(f->blocks, i));
    if (b->preds) vec_free(b->preds);
    free(b);
  }
  if (f->blocks) vec_free(f->blocks);
  f->blocks = nullptr;
}

static kb_block* block_at(kb_function* f, uint32_t i) {
  return i < vec_size(f->blocks) ? static_cast<kb_block*>(vec_get(f->blocks, i)) : nullptr;
}

// What reaches block j: the merge of its predecessors' out-states (itself
// excepted), or the function's entry state.
static kb_state reaching(kb_function* f, uint32_t j, bool* is_loop) {
  kb_block* b = block_at(f, j);
  *is_loop = false;
  bool has = false;
  kb_state s;
  for (uint32_t k = 0; b->preds && k < vec_size(b->preds); k++) {
    uint32_t p = (uint32_t)(uintptr_t)vec_get(b->preds, k);
    kb_block* pb = block_at(f, p);
    // A block's own out-state is left to kb_propagate, which merges it in once it has been
    // computed from the other edges.
    if (p == j) {
      *is_loop = true;
      continue;
    }
    if (!pb) continue;
    s = has ? kb_merge(s, pb->out) : pb->out;
    has = true;
  }
  if (!has) s = f->entry;
  // Block 0 is also entered from the callers, so a jump back to it cannot replace the entry state.
  if (j == 0 && has) s = kb_merge(s, f->entry);
  return s;
}

void kb_propagate(kb_function* f, void (*regenerate)(kb_function* f, void* context), void* context) {
  if (!kb_whole.is_used || !f->blocks || vec_size(f->blocks) == 0) return;
  for (int pass = 0; pass < 5; pass++) {
    bool any = false;
    for (uint32_t j = 0; j < vec_size(f->blocks); j++) {
      kb_block* b = block_at(f, j);
      bool is_loop = false;
      b->in = reaching(f, j, &is_loop);
      kb_state kept{b->in.mask & b->preserved, b->in.values};
      kb_state out = kb_apply(kept, b->gen);
      if (is_loop) {   // only what holds both on entry and after a trip round the loop
        b->in = kb_merge(b->in, out);
        kept = kb_state{b->in.mask & b->preserved, b->in.values};
        out = kb_apply(kept, b->gen);
      }
      // Values are compared under the mask only; stale values of unknown bits would otherwise
      // count as changes.
      if (out.mask != b->out.mask || ((out.values ^ b->out.values) & out.mask)) {
        b->out = out;
        kb_whole.is_program_changed = true;
        any = true;
      }
    }
    if (any && regenerate) regenerate(f, context);
    if (!any) break;
  }
  uint32_t unchanged = 0xFFFFFFFFu;
  for (uint32_t j = 0; j < vec_size(f->blocks); j++) unchanged &= block_at(f, j)->preserved;
  f->unchanged = unchanged;
  // The last block added stands for the function's return, so block order matters here.
  f->exit = block_at(f, vec_size(f->blocks) - 1)->out;
}
