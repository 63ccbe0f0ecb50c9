// Known-bit tracking: which bits of a 32-bit word of machine state (bits 0-3
// the bank-select register) have a known value while code is generated, so
// that an instruction that would only set what is already there can be left
// out. Knowledge flows along a function's statements, between its blocks,
// and between functions through their entry and exit states.
#pragma once
#include <cstdint>

#include "vec.h"

struct kb_state {
  uint32_t mask = 0;        // bits whose value is known
  uint32_t values = 0;      // their values (other bits mean nothing)
};

constexpr uint32_t KB_BANK = 0xF;   // the bank-select register

struct kb_block {
  kb_state in;              // what is known on entry
  kb_state gen;             // what the block's own code leaves known at its end
  uint32_t preserved = 0;   // bits the block does not change
  kb_state out;             // what is known at its end
  vec* preds = nullptr;     // predecessor block numbers (uintptr_t)
};

struct kb_function {
  kb_state entry;                   // what every caller leaves known
  bool has_entry = false;           // the entry state was set
  kb_state exit;                    // what is known when it returns
  uint32_t unchanged = 0xFFFFFFFFu; // bits no path through it changes
  vec* blocks = nullptr;            // kb_block*, at least one once generated
};

struct kb_tracker {
  kb_state now;                 // the current state
  uint32_t touched = 0;         // every bit asked about or changed
  uint32_t changed = 0;         // bits made unknown since the function began
  bool is_used = false;         // set by every operation
  bool is_program_changed = false;   // an iteration changed some block's out-state
  bool is_quiet = false;        // sizing passes: incoming states are recorded
  int phase = 0;                // whole-program phase (incoming states recorded above 4)
};
extern kb_tracker kb;

void kb_reset();
void kb_forget(uint32_t mask);
void kb_set(uint32_t mask, uint32_t values);          // an instruction set these bits
void kb_set_entry(kb_function* f, kb_state s);
void kb_set_exit(kb_function* f, kb_state s);
bool kb_all_known(uint32_t mask);
uint32_t kb_known_value(uint32_t mask);
kb_state kb_merge(kb_state a, kb_state b);
kb_state kb_apply(kb_state a, kb_state g);
// Before a call: the current state becomes an incoming state of each callee.
void kb_note_call(kb_function* const* callees, uint32_t count);
// After a call: only what every callee leaves unchanged stays known, and
// what their exit states agree on becomes known.
void kb_after_call(kb_function* const* callees, uint32_t count);
void kb_record_incoming(kb_function* f, kb_state incoming);
// The block data flow of one function; regenerate (may be null) runs the
// function's block code again after a change.
void kb_propagate(kb_function* f, void (*regenerate)(kb_function* f, void* context), void* context);
kb_block* kb_add_block(kb_function* f);
void kb_add_pred(kb_block* b, uint32_t pred);
void kb_free_blocks(kb_function* f);
