// Variable placement in RAM banks. Before code is written every static
// object that code selection must know the bank of gets an address:
// absolute objects keep theirs; far objects take far RAM; the rest take
// access RAM first, then one bank of banked RAM, then anywhere in RAM
// (crossing banks, bank -2); the compiled stack and the initialised-data
// block are placed as wholes (the block after the ordinary objects, or
// before them once it found no room after them). The data memory is one
// byte map per pass, so every request is one linear scan of the class's
// ranges. The whole-program driver repeats placement until nothing moves.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

placement_state plc;

namespace {
constexpr uint32_t DATA_SPACE = 0x1000;   // PIC18 data memory

uint8_t used_bytes[DATA_SPACE];           // 1 where this pass placed or reserved something
bool zero_reserved = false;               // address 0 is held back (the null pointer)
uint32_t next_far = 0;                    // next free far address of this pass

void mark(uint32_t address, uint32_t size) {
  for (uint32_t a = address; a < address + size && a < DATA_SPACE; a++) used_bytes[a] = 1;
}

// The lowest address of a class's ranges with size free bytes, within one
// 256-byte bank when is_one_bank; adjacent ranges count as one run.
bool find_space(const mem_class* c, uint32_t size, bool is_one_bank, uint32_t* out) {
  if (!c || size == 0) return false;
  static uint8_t in_class[DATA_SPACE];
  memset(in_class, 0, sizeof in_class);
  for (const mem_range* r = c->defined; r; r = r->next)
    for (uint64_t a = r->lo; a <= r->hi && a < DATA_SPACE; a++) in_class[a] = 1;
  uint32_t run = 0, start = 0;
  for (uint32_t a = 0; a < DATA_SPACE; a++) {
    if (!in_class[a] || used_bytes[a] || (is_one_bank && (a & 0xFF) == 0)) run = 0;
    if (!in_class[a] || used_bytes[a]) continue;
    if (run == 0) start = a;
    if (++run == size) {
      *out = start;
      return true;
    }
  }
  return false;
}

// The highest place in one 256-byte bank of a class's ranges with size free
// bytes: what the psects of a stack cut by banks take, before the ordinary
// objects, so that the low banks stay whole for objects that cross banks.
bool find_space_high(const mem_class* c, uint32_t size, uint32_t* out) {
  if (!c || size == 0) return false;
  static uint8_t in_class[DATA_SPACE];
  memset(in_class, 0, sizeof in_class);
  for (const mem_range* r = c->defined; r; r = r->next)
    for (uint64_t a = r->lo; a <= r->hi && a < DATA_SPACE; a++) in_class[a] = 1;
  uint32_t run = 0;
  for (uint32_t a = DATA_SPACE; a-- > 0;) {
    if (!in_class[a] || used_bytes[a]) run = 0;
    else if (++run == size) {
      *out = a;
      return true;
    }
    if ((a & 0xFF) == 0) run = 0;   // the bank below is another
  }
  return false;
}

const char* plural(uint32_t size) { return size > 1 ? "s" : ""; }

void at(const cg_symbol* s) { at_symbol(s); }

// Records the object's address and bank; notes it when it moved.
void settle(cg_symbol* s, uint32_t address, int32_t bank, vec* moved) {
  if (!s->is_placed || s->address != address || s->bank != bank) vec_push(moved, s);
  s->is_placed = true;
  s->address = address;
  s->bank = bank;
}

bool is_bit(const cg_symbol* s) { return type_arith(s->type) == AK_BIT; }
bool is_far(const cg_symbol* s) { return (type_quals(s->type) & Q_FAR) != 0; }

void reserve_absolute(cg_symbol* s) {
  if (is_bit(s)) {
    uint32_t byte = s->abs_addr / 8;
    mark(byte, 1);
    s->bank = (type_quals(s->type) & Q_NEAR) || is_access_address(byte) ? BANK_ACCESS : (int32_t)(s->abs_addr / 2048);
    return;
  }
  uint32_t size = type_size(s->type);
  if (size == 0) {
    if (plc.is_first_pass) {
      at(s);
      msg_report(MSG_UNDEFINED_SIZE, sym_user_name(s));
    }
    return;
  }
  mark(s->abs_addr, size);
  s->bank = bank_of_range(s->abs_addr, size);
}

void reserve_absolutes() {
  for (vec* list : rd.classes)
    for (uint32_t i = 0; i < vec_size(list); i++) {
      cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
      if (!(s->flags & SF_ABSOLUTE) || (type_quals(s->type) & Q_CONST)) continue;
      // A declared object is reported at its declaration; one made for a
      // store or read through a constant address was reported at that line.
      if (plc.is_first_pass && !(s->flags & SF_MADE)) {
        at(s);
        check_data_address(s);
      }
      reserve_absolute(s);
    }
}

// Far objects take far RAM, in order from its lowest address.
void place_far(cg_symbol* s, vec* moved) {
  if (!chip.farram || !chip.farram->defined) msg_report(MSG_NO_FAR_RAM);
  uint32_t size = type_size(s->type);
  const mem_range* r = chip.farram->defined;
  uint32_t address = next_far > r->lo ? next_far : r->lo;
  if (address + size - 1 > r->hi) {
    at(s);
    msg_report(MSG_NO_SPACE_FAR, (long)size, plural(size), sym_user_name(s));
    return;
  }
  next_far = address + size;
  if (next_far > plc.far_top) plc.far_top = next_far;
  settle(s, address, BANK_FAR, moved);
}

// Weight: size times references, five times more for a near object.
uint64_t weight(const cg_symbol* s) {
  uint64_t w = (uint64_t)type_size(s->type) * (s->use_count ? s->use_count : 1);
  return type_quals(s->type) & Q_NEAR ? w * 5 : w;
}

int heavier_first(const void* a, const void* b) {
  const cg_symbol* x = *static_cast<cg_symbol* const*>(a);
  const cg_symbol* y = *static_cast<cg_symbol* const*>(b);
  uint64_t wx = weight(x), wy = weight(y);
  if (wx != wy) return wx > wy ? -1 : 1;
  return x->number < y->number ? -1 : x->number > y->number;
}

// Access RAM, else one bank, else anywhere in RAM.
void place_ordinary(cg_symbol* s, vec* moved) {
  uint32_t size = type_size(s->type), address = 0;
  if (size == 0) {
    at(s);
    msg_report(MSG_UNDEFINED_SIZE, sym_user_name(s));
    return;
  }
  if (find_space(chip.comram, size, false, &address)) {
    mark(address, size);
    settle(s, address, BANK_ACCESS, moved);
  } else if (find_space(chip.ram, size, true, &address) || find_space(chip.bigram, size, false, &address)) {
    mark(address, size);
    settle(s, address, bank_of_range(address, size), moved);
  } else {
    at(s);
    msg_report(MSG_NO_SPACE, (long)size, plural(size), sym_user_name(s));
  }
}

// The linker places the bit psects (rbit, and nvbit for persistent bits) in
// access RAM around the objects placed here: their bytes are held free, right
// after the compiled stack when it lies there, so a program whose ordinary
// objects would fill access RAM still links.
void reserve_bit_bytes() {
  uint32_t bits[2] = {0, 0};
  for (vec* list : rd.classes)
    for (uint32_t i = 0; i < vec_size(list); i++) {
      const cg_symbol* s = static_cast<const cg_symbol*>(vec_get(list, i));
      if (is_bit(s) && !(s->flags & SF_ABSOLUTE)) bits[(type_quals(s->type) & Q_PERSISTENT) ? 1 : 0]++;
    }
  uint32_t size = (bits[0] + 7) / 8 + (bits[1] + 7) / 8, address = 0;
  if (size && find_space(chip.comram, size, false, &address)) mark(address, size);
}

// A near-qualified object must lie in access RAM.
void place_near(cg_symbol* s, vec* moved) {
  uint32_t size = type_size(s->type), address = 0;
  if (!find_space(chip.comram, size, false, &address)) {
    at(s);
    msg_report(MSG_NO_SPACE_ACCESS, (long)size, plural(size), sym_user_name(s));
    return;
  }
  mark(address, size);
  settle(s, address, BANK_ACCESS, moved);
}

// The compiled stack: access RAM when asked, else one bank of RAM.
bool place_frames_block(bool is_access_only) {
  uint32_t size = plc.param_size, address = 0;
  if (size == 0) {
    plc.param_bank = BANK_ACCESS;
    return true;
  }
  if (find_space(chip.comram, size, false, &address)) {
    mark(address, size);
    plc.param_bank = BANK_ACCESS;
  } else if (!is_access_only && find_space(chip.ram, size, true, &address)) {
    mark(address, size);
    plc.param_bank = (int32_t)(address >> 8);
  } else {
    return false;
  }
  plc.param_address = address;
  return true;
}

// The psects of a compiled stack cut by banks, before the ordinary objects
// (which may cross banks where a block may not): each takes a bank of its
// own, the highest with room. The first is the psect the linker lays out.
bool place_stack_psects() {
  uint8_t saved[DATA_SPACE];
  memcpy(saved, used_bytes, sizeof saved);
  bool taken[DATA_SPACE >> 8] = {};
  uint32_t addresses[STACK_PSECTS_MAX];
  bool ok = true;
  for (uint32_t k = 0; k < plc.stack_count && ok; k++) {
    uint32_t address = 0;
    for (;;) {
      if (!find_space_high(chip.ram, plc.stack_sizes[k], &address)) {
        ok = false;
        break;
      }
      if (!taken[address >> 8]) break;
      mark(address & ~0xFFu, 256);   // that bank holds a psect of the stack already
    }
    if (!ok) break;
    taken[address >> 8] = true;
    addresses[k] = address;
    mark(address, plc.stack_sizes[k]);
  }
  memcpy(used_bytes, saved, sizeof saved);
  if (!ok) return false;
  for (uint32_t k = 0; k < plc.stack_count; k++) {
    mark(addresses[k], plc.stack_sizes[k]);
    plc.stack_banks[k] = (int32_t)(addresses[k] >> 8);
  }
  plc.param_bank = plc.stack_banks[0];
  plc.param_address = addresses[0];
  return true;
}

// An object is read and written by its bytes in one bank (a record or an
// array copied whole too): in the initialised-data block one that would
// cross into the next bank starts there, as ordinary placement keeps each
// object that fits in a bank within one.
bool is_split_object(const cg_symbol* s, uint32_t address) {
  uint32_t n = type_size(s->type);
  return n > 1 && n <= 256 && (address >> 8) != ((address + n - 1) >> 8);
}

uint32_t next_data_address(const cg_symbol* s, uint32_t address) {
  return is_split_object(s, address) ? (address + type_size(s->type) - 1) & ~0xFFu : address;
}

// The bytes of the block laid out from address, its gaps included.
uint32_t data_block_size(vec* objects, uint32_t address) {
  uint32_t end = address;
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    end = next_data_address(s, end) + type_size(s->type);
  }
  return end - address;
}

// Space for the block: its gaps depend on where it starts, so the search
// is repeated for the larger size until the block fits where it was found.
bool find_data_space(vec* objects, uint32_t* size, uint32_t* address, bool is_access_only) {
  for (int tries = 0; tries < 8; tries++) {
    if (!find_space(chip.comram, *size, false, address) &&
        (is_access_only || !find_space(chip.bigram, *size, false, address)))
      return false;
    uint32_t need = data_block_size(objects, *address);
    if (need <= *size) return true;
    *size = need;
  }
  return false;
}

// The block laid out compactly from address: each object in the first gap
// an object moved to the next bank left where it fits without crossing a
// bank itself, else after the last one (moved to the next bank when it
// would cross one). The addresses go to at[] (one per object); the bytes
// from address to the block's end are returned. Each gap lies before a bank
// boundary, so there are at most as many as banks.
constexpr uint32_t GAPS_MAX = DATA_SPACE >> 8;

uint32_t compact_layout(vec* objects, uint32_t address, uint32_t* at) {
  uint32_t gap_lo[GAPS_MAX], gap_hi[GAPS_MAX], gaps = 0, end = address;
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    uint32_t n = type_size(s->type), k = 0;
    while (k < gaps && (gap_hi[k] - gap_lo[k] < n || is_split_object(s, gap_lo[k]))) k++;
    if (k < gaps) {
      at[i] = gap_lo[k];
      gap_lo[k] += n;
      continue;
    }
    uint32_t place = next_data_address(s, end);
    if (place > end && gaps < GAPS_MAX) {
      gap_lo[gaps] = end;
      gap_hi[gaps++] = place;
    }
    at[i] = place;
    end = place + n;
  }
  return end - address;
}

// Space for the compact layout, found as find_data_space finds it.
bool find_compact_space(vec* objects, uint32_t* size, uint32_t* address, uint32_t* at, bool is_access_only) {
  for (int tries = 0; tries < 8; tries++) {
    if (!find_space(chip.comram, *size, false, address) &&
        (is_access_only || !find_space(chip.bigram, *size, false, address)))
      return false;
    uint32_t need = compact_layout(objects, *address, at);
    if (need <= *size) return true;
    *size = need;
  }
  return false;
}

int by_address(const void* a, const void* b) {
  const cg_symbol* x = *static_cast<cg_symbol* const*>(a);
  const cg_symbol* y = *static_cast<cg_symbol* const*>(b);
  return x->address < y->address ? -1 : x->address > y->address;
}

// The initialised-data block: its objects one after another, one that
// would cross a bank moved to the next one; the image (idata) holds a
// filler byte for each byte skipped. When no run of RAM holds the block so,
// its objects fill those gaps too (the compact layout); the block's list is
// kept in the order of the addresses, which the image follows.
// A near object among them (an initialised one) must lie in access RAM, and so must the whole block then:
// its pointers are 1-byte access pointers. Without room there, 1-byte pointers would reach other bytes, so
// it is an error naming that object.
const cg_symbol* near_member(vec* objects) {
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    if (type_quals(s->type) & Q_NEAR) return s;
  }
  return nullptr;
}

bool is_near(const cg_symbol* s) { return (type_quals(s->type) & Q_NEAR) != 0; }

// Near objects first, the others after them, each group in its order.
void near_first(vec* objects) {
  vec* rest = vec_new();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    void* s = vec_get(objects, i);
    if (is_near(static_cast<cg_symbol*>(s))) vec_set(objects, s, kept++);
    else vec_push(rest, s);
  }
  for (uint32_t i = 0; i < vec_size(rest); i++) vec_set(objects, vec_get(rest, i), kept + i);
  vec_free(rest);
}

// The addresses of the block laid out one object after another from address.
void plain_layout(vec* objects, uint32_t address, uint32_t* at) {
  uint32_t next = address;
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    at[i] = next_data_address(s, next);
    next = at[i] + type_size(s->type);
  }
}

bool are_near_in_access(vec* objects, const uint32_t* at) {
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    if (is_near(s) && bank_of_range(at[i], type_size(s->type)) != BANK_ACCESS) return false;
  }
  return true;
}

// A block with near objects that access RAM cannot hold whole: the near
// objects lead it from the lowest free run, which must keep them in access
// RAM; the others follow across banks as in any block.
bool find_near_split_space(vec* objects, uint32_t* size, uint32_t* address, uint32_t* at) {
  near_first(objects);
  if (!find_data_space(objects, size, address, false)) return false;
  plain_layout(objects, *address, at);
  return are_near_in_access(objects, at);
}

// False when the block finds no room (reported only when is_reporting).
bool place_data_block(vec* objects, vec* moved, bool is_reporting) {
  const cg_symbol* near = near_member(objects);
  bool is_access_only = near != nullptr;
  uint32_t count = vec_size(objects), size = 0;
  for (uint32_t i = 0; i < count; i++) size += type_size(static_cast<cg_symbol*>(vec_get(objects, i))->type);
  plc.data_size = size;
  if (size == 0) return true;
  uint32_t address = 0, plain_size = size;
  uint32_t* at = static_cast<uint32_t*>(xalloc(count * sizeof(uint32_t)));
  if (find_data_space(objects, &plain_size, &address, is_access_only)) {
    size = plain_size;
    plain_layout(objects, address, at);
  } else if (near) {
    size = plain_size;
    if (!find_near_split_space(objects, &size, &address, at)) {
      free(at);
      if (is_reporting) {
        at_symbol(near);
        msg_report(MSG_NO_SPACE_ACCESS, (long)plain_size, plural(plain_size), sym_user_name(near));
      }
      return false;
    }
  } else if (!find_compact_space(objects, &size, &address, at, false)) {
    free(at);
    if (is_reporting) msg_report(MSG_NO_SPACE_DATA, (long)plain_size, plural(plain_size));
    return false;
  }
  mark(address, size);
  uint32_t first = at[0];
  for (uint32_t i = 1; i < count; i++)
    if (at[i] < first) first = at[i];
  plc.data_address = first;   // the block starts with its lowest object
  plc.data_size = size - (first - address);
  plc.is_data_placed = true;
  for (uint32_t i = 0; i < count; i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    settle(s, at[i], bank_of_range(at[i], type_size(s->type)), moved);
  }
  free(at);
  vec_sort(objects, by_address);
  return true;
}

// The area the autos moved out of blocks share (large_autos.cpp), found as
// an ordinary object's place is: access RAM, else one bank, else anywhere
// in RAM (a lone object goes where it went before). Its offsets, and so
// its size, depend on where it starts, so the search is repeated for the
// larger size until the area fits where it was found.
bool find_shared_space(uint32_t* address) {
  uint32_t size = lay_out_shared_autos(0);
  if (find_space(chip.comram, size, false, address) && lay_out_shared_autos(*address) <= size) return true;
  if (size <= 256 && find_space(chip.ram, size, true, address) && lay_out_shared_autos(*address) <= size) return true;
  for (int tries = 0; tries < 8; tries++) {
    if (!find_space(chip.bigram, size, false, address)) return false;
    uint32_t need = lay_out_shared_autos(*address);
    if (need <= size) return true;
    size = need;
  }
  return false;
}

// The sharing objects at their offsets in the area; only their own bytes
// are taken (a gap left before a bank boundary stays free for others).
// When the area finds no room they are placed alone, as before.
void place_shared_autos(vec* shared, vec* moved) {
  uint32_t address = 0;
  if (!find_shared_space(&address)) {
    vec_sort(shared, heavier_first);
    for (uint32_t i = 0; i < vec_size(shared); i++) place_ordinary(static_cast<cg_symbol*>(vec_get(shared, i)), moved);
    return;
  }
  for (uint32_t i = 0; i < vec_size(shared); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(shared, i));
    uint32_t at = address + s->share_offset, size = type_size(s->type);
    mark(at, size);
    settle(s, at, bank_of_range(at, size), moved);
  }
}

// The heaviest of the objects: the area takes its turn among the ordinary
// objects.
const cg_symbol* heaviest(vec* objects) {
  const cg_symbol* best = nullptr;
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    const cg_symbol* s = static_cast<const cg_symbol*>(vec_get(objects, i));
    if (!best || heavier_first(&s, &best) < 0) best = s;
  }
  return best;
}

// The ordinary objects, heavier first, the shared area in the turn of its
// heaviest object.
void place_ordinaries(vec* unplaced, vec* shared, vec* moved) {
  vec_sort(unplaced, heavier_first);
  const cg_symbol* lead = heaviest(shared);
  for (uint32_t i = 0; i < vec_size(unplaced); i++) {
    const cg_symbol* s = static_cast<const cg_symbol*>(vec_get(unplaced, i));
    if (lead && heavier_first(&lead, &s) < 0) {
      place_shared_autos(shared, moved);
      lead = nullptr;
    }
    place_ordinary(static_cast<cg_symbol*>(vec_get(unplaced, i)), moved);
  }
  if (lead) place_shared_autos(shared, moved);
}

void check_classes() {
  if (!chip.ram || !chip.ram->defined) msg_report(MSG_NO_RAM);
  if (!chip.comram || !chip.comram->defined) msg_report(MSG_NO_ACCESS_RAM);
}

// Objects that take part: uninitialised and initialised data that are not
// absolute, constant, bits or persistent (the linker places the last two).
bool is_placeable(const cg_symbol* s) {
  uint32_t q = type_quals(s->type);
  return !(s->flags & SF_ABSOLUTE) && !(q & (Q_CONST | Q_PERSISTENT)) && !is_bit(s);
}
}  // namespace

bool is_access_address(uint32_t address) {
  if (chip.comram && chip.comram->defined && mr_contains(address, chip.comram)) return true;
  uint32_t split = chip.comram_top ? chip.comram_top : 0x60;
  return address >= 0xF00 + split && address < DATA_SPACE;
}

// An absolute object in RAM (not constant, not far, not a function) must
// lie within the 4096 bytes of data memory every PIC18 addresses: a store to
// 0xCA00 reached another byte, or stopped the assembler at generated code.
// A bit's address counts its bits. False (and 1689 at the current position)
// when it does not.
bool check_data_address(const cg_symbol* s) {
  if (!(s->flags & SF_ABSOLUTE) || !s->type || type_is_function(s->type)) return true;
  if (type_quals(s->type) & (Q_CONST | Q_FAR)) return true;
  uint64_t first = is_bit(s) ? s->abs_addr / 8 : s->abs_addr;
  uint64_t size = is_bit(s) ? 1 : type_size(s->type);
  if (first + (size ? size : 1) <= DATA_SPACE) return true;
  msg_report(MSG_OUTSIDE_DATA_MEMORY, static_cast<unsigned long>(first), static_cast<unsigned long>(size),
             size == 1 ? "" : "s");
  return false;
}

int32_t bank_of_range(uint32_t address, uint32_t size) {
  uint32_t last = address + (size ? size - 1 : 0);
  if (is_access_address(address) && is_access_address(last)) return BANK_ACCESS;
  if ((address >> 8) == (last >> 8)) return (int32_t)(address >> 8);
  return BANK_SPANS;
}

// Before pointers are sized: the compiled stack may end outside access RAM
// when a function is called through a pointer (the stack then never goes
// there) or when the blocks of the functions it reaches laid end to end,
// with room for temporaries, pass
// the access RAM that near and absolute objects leave. Placement keeps the
// stack in access RAM once a 1-byte pointer relies on it.
bool data_zero_reserved() { return zero_reserved; }

// A record the function returns by value: its size (0 for any other result).
static uint32_t record_result_size(const cg_symbol* f) {
  cg_type* ft = type_strip(f->type);
  cg_type* r = ft && ft->kind == TK_FUNCTION ? type_strip(ft->sub) : nullptr;
  return r && r->kind == TK_STRUCT ? type_size(r) : 0;
}

// A function's block, bounded from above: its parameters, its autos and 8
// bytes for its temporaries (once per root it is reached from). A record
// returned by value takes its result area in the parameter block when wider
// than the parameters, and a temporary of its size in the frame.
static void add_block_bound(cg_symbol* f, uint32_t, void* context) {
  uint64_t* frames = static_cast<uint64_t*>(context);
  uint32_t record = record_result_size(f);
  *frames += (f->param_size > record ? f->param_size : record) + record + 8;
  for (uint32_t k = 0; k < vec_size(f->autos); k++)
    *frames += type_size(static_cast<const cg_symbol*>(vec_get(f->autos, k))->type);
}

bool frames_may_be_banked() {
  if (vec_size(pg.address_taken)) return true;
  if (!chip.comram || !chip.comram->defined) return true;
  uint64_t room = 0;
  for (const mem_range* r = chip.comram->defined; r; r = r->next)
    if (r->lo < DATA_SPACE) room += (r->hi < DATA_SPACE ? r->hi : DATA_SPACE - 1) - r->lo + 1;
  for (int c : {DC_BSS, DC_INIT})
    for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++) {
      const cg_symbol* s = static_cast<const cg_symbol*>(vec_get(rd.classes[c], i));
      if ((type_quals(s->type) & Q_NEAR) || ((s->flags & SF_ABSOLUTE) && is_access_address(s->abs_addr)))
        room -= room < type_size(s->type) ? room : type_size(s->type);
    }
  if (room) room--;   // data address 0, held back
  uint64_t frames = 0;
  walk_call_graph(add_block_bound, 1, false, &frames);   // the functions the program reaches
  return frames > room;
}

namespace {
// The initialised-data block is placed after the other objects, unless it
// found no room there once: from then on it goes before them (the ordinary
// objects fill banks from their starts, one per bank where they fit, and
// may leave no run long enough for a large block between them).
bool is_data_first = false;

// One pass; false, with nothing reported, when the data block placed after
// the others found no room and may_retry (the caller places it first).
bool place_pass(vec* moved, bool may_retry) {
  memset(used_bytes, 0, sizeof used_bytes);
  next_far = 0;
  plc.far_top = 0;
  reserve_absolutes();
  // Data address 0 is the null pointer's value: no object is placed there
  // (unless the program puts an absolute one there itself), and the module
  // holds that byte in an absolute psect so the linker places nothing there.
  zero_reserved = !used_bytes[0] && chip.comram && chip.comram->defined && mr_contains(0, chip.comram);
  if (zero_reserved) mark(0, 1);
  vec* unplaced = vec_new();
  vec* data = vec_new();
  vec* near = vec_new();   // placed in access RAM at once, written with the other uninitialised objects
  vec* shared = vec_new();   // autos moved out of blocks that share an area
  bool is_sharing = prepare_shared_autos();
  for (data_class c : {DC_BSS, DC_INIT, DC_PERSISTENT})
    for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++) {
      cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.classes[c], i));
      if (is_bit(s) && !(s->flags & SF_ABSOLUTE)) s->bank = BANK_BIT;
      if ((type_quals(s->type) & Q_PERSISTENT) && !(s->flags & SF_ABSOLUTE)) s->bank = BANK_SPANS;
      if (!is_placeable(s)) continue;
      if (is_far(s)) place_far(s, moved);
      else if ((type_quals(s->type) & Q_NEAR) && c != DC_INIT) {
        place_near(s, moved);
        vec_push(near, s);
      } else {
        s->is_in_area = c != DC_INIT && is_sharing && s->shared_on;
        vec_push(c == DC_INIT ? data : s->is_in_area ? shared : unplaced, s);
      }
    }
  bool is_placed = false;
  if (plc.stack_count > 1) {
    if (!place_stack_psects()) {
      uint32_t total = 0;
      for (uint32_t k = 0; k < plc.stack_count; k++) total += plc.stack_sizes[k];
      msg_report(MSG_NO_SPACE_FRAMES, (long)total, plural(total));
    }
    is_placed = true;
  }
  is_placed = is_placed || (plc.param_size && !vec_size(pg.address_taken) && place_frames_block(true));
  if (!is_placed && plc.param_size && pt_frames_access_needed) {
    msg_report(MSG_NO_SPACE_FRAMES, (long)plc.param_size, plural(plc.param_size));
    is_placed = true;
  }
  reserve_bit_bytes();
  // A block holding a near object needs access RAM before ordinary objects take it.
  bool is_data_early = near_member(data) != nullptr || is_data_first;
  if (is_data_early) place_data_block(data, moved, true);
  place_ordinaries(unplaced, shared, moved);
  if (!is_placed && !place_frames_block(false)) msg_report(MSG_NO_SPACE_FRAMES, (long)plc.param_size, plural(plc.param_size));
  bool is_reporting = !may_retry || msg_failed();
  if (!is_data_early && !place_data_block(data, moved, is_reporting) && !is_reporting) {
    vec_free(unplaced);
    vec_free(data);
    vec_free(near);
    vec_free(shared);
    return false;
  }
  for (vec* placed : {near, shared}) {
    for (uint32_t i = 0; i < vec_size(placed); i++) vec_push(unplaced, vec_get(placed, i));
    vec_free(placed);
  }
  vec_sort(unplaced, by_address);
  if (plc.absbss) vec_free(plc.absbss);
  if (plc.data) vec_free(plc.data);
  plc.absbss = unplaced;
  plc.data = data;
  return true;
}
}  // namespace

// The objects that moved in either pass are returned, so the driver's
// rounds go on until the layout settles.
vec* place_variables() {
  check_classes();
  vec* moved = vec_new();
  if (!place_pass(moved, !is_data_first && !msg_failed())) {
    is_data_first = true;
    place_pass(moved, false);
  }
  plc.is_first_pass = false;
  return moved;
}
