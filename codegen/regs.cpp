// The register table, register classes, cell-set caches and the pick rules
// with which code selection chooses registers.
#include "regs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hash.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

bitset* reg_conflicts = nullptr;
bitset* reg_function_preferred = nullptr;

namespace {
hash_table* mask_cache = nullptr;     // cell mask -> set of cells (59 buckets)
hash_table* number_cache = nullptr;   // register number -> set of cells (118 buckets)
uint32_t temp_used = 0;               // bytes of the function's temporary area in use
uint32_t temp_high = 0;               // its high-water mark

uint32_t identity_hash(const void* key) { return (uint32_t)(uintptr_t)key; }

bool is_class(int r) { return r >= REG_CLASS_FIRST && r <= REG_CLASS_LAST; }
const reg_class_row& class_row(int r) { return reg_class_table[r - REG_CLASS_FIRST]; }

int cost_of(int r) { return r >= 1 && r <= REG_LAST ? reg_table[r].cost : 0x7FFF; }

bitset* conflicts() {
  if (!reg_conflicts) reg_conflicts = bs_new();
  return reg_conflicts;
}
}  // namespace

const char* reg_name(int r) {
  if (r >= 1 && r <= REG_LAST) return reg_table[r].name;
  return "";
}

uint32_t reg_cells(int r) {
  if (r >= 1 && r <= REG_LAST) return reg_table[r].cells;
  if (is_class(r)) return class_row(r).cells;
  return 0;
}

const bitset* reg_cell_set(uint32_t mask) {
  if (!mask_cache) mask_cache = hash_new(59, identity_hash, nullptr);
  // Key 0 would look like an absent key: keep it apart by offsetting the key.
  const void* key = (const void*)((uintptr_t)mask + 1);
  bitset* s = static_cast<bitset*>(hash_lookup(mask_cache, key));
  if (s) return s;
  s = bs_new();
  for (int cell = 0; cell < REG_LAST_CELL; cell++)
    if (mask & (1u << cell)) bs_add(s, (uint32_t)cell + 1);
  hash_insert(mask_cache, key, s);
  return s;
}

const bitset* reg_set(int r) {
  if (r <= REG_CLASS_LAST) return reg_cell_set(reg_cells(r));
  if (!number_cache) number_cache = hash_new(118, identity_hash, nullptr);
  const void* key = (const void*)(uintptr_t)r;
  bitset* s = static_cast<bitset*>(hash_lookup(number_cache, key));
  if (s) return s;
  s = bs_new();
  bs_add(s, (uint32_t)r);
  hash_insert(number_cache, key, s);
  return s;
}

bool reg_usable(const bitset* set, int r) {
  if (r <= 0) return false;
  if (bs_member(set, (uint32_t)r)) return true;
  const bitset* cells = reg_set(r);
  return !bs_is_empty(cells) && bs_subset(const_cast<bitset*>(set), cells);
}

// The memory temporary a class's memory member stands for: the first of
// 59, 59 + 4, 59 + 8, ... (a slot of four bytes each) that the set holds.
static int memory_member(const bitset* set) {
  for (int k = 0; k < 32; k++)
    if (bs_member(set, (uint32_t)(REG_MEMORY + 4 * k))) return REG_MEMORY + 4 * k;
  return 0;
}

// A class: the first usable member, replaced by a later one that is cheaper,
// or as cheap and already used by the function when the kept one is not.
int reg_pick(const bitset* set, int r) {
  if (r == REG_MEMORY) return memory_member(set) ? memory_member(set) : r;
  if (r > REG_CLASS_LAST) return r;
  // A memory temporary costs a byte of the frame, as little as a register
  // and never taken by a call: it comes first.
  auto cost_of = [](int m) { return m >= REG_MEMORY ? 1 : ::cost_of(m); };
  if (!is_class(r)) return reg_usable(set, r) ? r : 0;
  int kept = 0;
  for (uint8_t member : class_row(r).members) {
    if (member == 0) break;
    int m = member == REG_MEMORY ? memory_member(set) : member;
    if (!reg_usable(set, m)) continue;
    if (!kept || cost_of(m) < cost_of(kept) ||
        (cost_of(m) == cost_of(kept) && !reg_usable(reg_function_preferred, kept) &&
         reg_usable(reg_function_preferred, m)))
      kept = m;
  }
  return kept;
}

// Candidates of a class within the required set (or any, when none is
// required); the first one that meets the preferred set wins at once.
static int pick_candidates(const bitset* available, const bitset* preferred, const bitset* required, int r,
                           bool last_wins) {
  int kept = 0;
  for (uint8_t member : class_row(r).members) {
    if (member == 0) break;
    int m = member == REG_MEMORY ? memory_member(available) : member;
    if (!reg_pick(available, m)) continue;
    if (required && !bs_subset(const_cast<bitset*>(required), reg_set(m))) continue;
    if (last_wins) {
      kept = m;
      continue;
    }
    if (bs_is_empty(preferred) || bs_intersects(reg_set(m), preferred)) return m;
    if (!kept) kept = m;
  }
  return kept;
}

int reg_pick_preferred(const bitset* available, const bitset* preferred, const bitset* required, int r,
                       bool last_wins) {
  if (r > REG_CLASS_LAST) return r;
  if (is_class(r) && !bs_is_empty(required)) {
    if (!bs_intersects(available, required)) bs_union(conflicts(), required);
    return pick_candidates(available, preferred, required, r, last_wins);
  }
  if (is_class(r) && (!bs_is_empty(preferred) || last_wins))
    return pick_candidates(available, preferred, nullptr, r, last_wins);
  int got = reg_pick(available, r);
  if (!got) bs_union(conflicts(), reg_set(r));
  return got;
}

int reg_pick_overlapping(const bitset* available, int r, const bitset* target) {
  auto fits = [&](int m) {
    return reg_usable(available, m) && (bs_is_empty(target) || bs_intersects(reg_set(m), target));
  };
  if (!is_class(r)) return fits(r) ? r : 0;
  for (uint8_t m : class_row(r).members) {
    if (m == 0) break;
    if (fits(m)) return m;
  }
  return 0;
}

int reg_memory_temp(uint32_t size) {
  int r = REG_MEMORY + (int)temp_used;
  temp_used += size ? size : 1;
  if (temp_used > temp_high) temp_high = temp_used;
  return r;
}

void reg_begin_function() {
  temp_used = 0;
  temp_high = 0;
  if (reg_function_preferred) bs_clear(reg_function_preferred);
}

uint32_t reg_temp_size() { return temp_high; }

// Adds the single cells that register r is made of, following its parts.
static void add_cells(bitset* out, int r) {
  if (r <= REG_LAST_CELL) {
    bs_add(out, (uint32_t)r);
    return;
  }
  for (uint8_t p : reg_table[r].parts) {
    if (p == 0) break;
    add_cells(out, p);
  }
}

static int named_register(const char* name) {
  for (int r = 1; r <= REG_LAST; r++)
    if (!reg_table[r].is_no_name && os_stricmp(reg_table[r].name, name) == 0) return r;
  return 0;
}

bitset* reg_parse_list(const char* text) {
  bitset* result = nullptr;
  char* copy = xstrdup(text ? text : "");
  char* save = nullptr;
  for (char* tok = strtok_r(copy, ", \t\n", &save); tok; tok = strtok_r(nullptr, ", \t", &save)) {
    int r = named_register(tok);
    if (!r) {
      msg_report(MSG_UNKNOWN_REGISTER, tok);
      continue;
    }
    if (!result) result = bs_new();
    add_cells(result, r);
  }
  free(copy);
  return result;
}
