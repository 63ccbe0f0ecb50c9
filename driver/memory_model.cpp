// The chip's memory as spaces holding named classes of address ranges, and
// the linker placement options made from them. The model is built once, after
// the chip record and every option are read: the chip's sizes and ranges,
// then --rom and --ram in the order given, the code offset, the serial
// number and checksum, and the debugger's reserves; only then are the bank
// classes, NVRAM and the low blocks of the constant classes settled, so that
// every reservation reaches them and the CODE class is split at the 4000h
// boundaries when that erratum is selected.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "xalloc.h"

namespace {

// Spaces hang off drv.spaces and each holds a list of classes, which the rest of the code looks up
// by name. memory_reset makes the empty spaces and memory_build fills them; memory_class_options
// and memory_placement_options then turn the result into linker options, so they need a finished
// build. A range counts as defined or used, and what is free is the difference. The reservations
// list is shared state beside the spaces: make_class replays it, so a class made late still loses
// what was reserved early.
constexpr int32_t ERRATUM_4000 = 0x1;

// Reservations made in a space so far, given again to classes made later.
struct reservation {
  // Compared by address in make_class and clear_space, so an entry must not outlive its space;
  // memory_reset empties the list for that reason.
  mem_space* space;
  uint32_t lo, hi;
};
// Only reserve() adds here. Used ranges put straight on one class, such as the code offset, are
// not replayed to others.
std::vector<reservation> reservations;

// The match is exact and case-sensitive. A null space gives null, as an unknown name does.
mem_class* find_class(mem_space* s, const char* name) {
  for (mem_class* c = s ? s->classes : nullptr; c; c = c->next)
    if (strcmp(c->name, name) == 0) return c;
  return nullptr;
}

// Callers also use this for names made before, so the reservations of the space are replayed on
// each call.
mem_class* make_class(mem_space* s, const char* name, int unit) {
  mem_class* c = ms_class(s, name, unit, -1, 0);
  for (const reservation& r : reservations)
    if (r.space == s) mc_add_range(c, SEL_USED, r.lo, r.hi, 0);
  return c;
}

// Both ends are inclusive. The space is marked now, and the list entry serves classes made
// afterwards.
void reserve(mem_space* s, uint32_t lo, uint32_t hi) {
  ms_add_range(s, SEL_USED, lo, hi, 0);
  reservations.push_back({s, lo, hi});
}

// The reservations go too, otherwise make_class would bring them back into a space that was meant
// to start empty. Those of other spaces stay.
void clear_space(mem_space* s) {
  ms_clear(s);
  std::erase_if(reservations, [s](const reservation& r) { return r.space == s; });
}

// [lo, hi] in pieces that never cross a multiple of unit, each its own range.
void add_aligned(mem_class* c, uint32_t lo, uint32_t hi, uint32_t unit) {
  // 64 bits wide, so that with hi at FFFFFFFFh the step past the end exceeds hi; in 32 bits it
  // would wrap to 0 and the loop would not end.
  uint64_t p = lo;
  while (p <= hi) {
    // The last address before the next multiple of unit. With lo 3F00h, hi 8010h and unit 4000h
    // the pieces are 3F00h-3FFFh, 4000h-7FFFh and 8000h-8010h.
    uint64_t end = ((p / unit) + 1) * unit - 1;
    if (end > hi) end = hi;
    // The last argument is the length of this piece, where unsplit ranges pass 0.
    mc_add_range(c, SEL_DEFINED, (uint32_t)p, (uint32_t)end, (uint32_t)(end - p + 1));
    p = end + 1;
  }
}

// A program-memory range for code and constants.
void add_rom(uint32_t lo, uint32_t hi) {
  mem_space* code = space_code();
  mem_class* c = make_class(code, "CODE", UNIT_BYTE);
  if (dopt.errata & ERRATUM_4000) add_aligned(c, lo, hi, 0x4000);
  else mc_add_range(c, SEL_DEFINED, lo, hi, 0);
  mc_add_range(make_class(code, "CONST", UNIT_BYTE), SEL_DEFINED, lo, hi, 0);
  // Rounds lo up to a 256-byte boundary: 1234h becomes 1300h. In 64 bits an lo above FFFFFF00h
  // becomes 100000000h and fails the next test instead of wrapping to 0. A range that contains no
  // boundary, such as 1210h-12F0h, adds nothing to SMALLCONST.
  uint64_t small_lo = ((uint64_t)lo + 0xFF) & ~(uint64_t)0xFF;
  if (small_lo <= hi) add_aligned(make_class(code, "SMALLCONST", UNIT_BYTE), (uint32_t)small_lo, hi, 0x100);
  add_aligned(make_class(code, "MEDIUMCONST", UNIT_BYTE), lo, hi, 0x10000);
}

// A data-memory range: above program memory it is off-chip RAM.
void add_ram(uint32_t lo, uint32_t hi) {
  // The dividing line is the highest free CODE address at this moment, so a --rom given before a
  // --ram can change where the --ram range goes.
  mem_class* code = find_class(space_code(), "CODE");
  if (code && lo > mc_highest_free(code)) {
    if (!the_chip->has_extmem) {
      msg_report(MSG_MEMORY_TYPE, "FARRAM");
      return;
    }
    // FARRAM is a class of the code space, although it holds data; code that looks for it must
    // search there.
    mc_add_range(make_class(space_code(), "FARRAM", UNIT_BYTE), SEL_DEFINED, lo, hi, 0);
    return;
  }
  // BIGRAM takes the range whole, for objects that may cross banks, while RAM takes it in 256-byte
  // pieces: 0-5FFh is one BIGRAM range and six RAM ranges.
  mc_add_range(make_class(space_data(), "BIGRAM", UNIT_BYTE), SEL_DEFINED, lo, hi, 0);
  add_aligned(make_class(space_data(), "RAM", UNIT_BYTE), lo, hi, 0x100);
}

void install_chip() {
  const chip_record* c = the_chip;
  // Made even when the chip gives them no range, so that later lookups by name find them.
  for (const char* name : {"CODE", "CONST", "SMALLCONST", "MEDIUMCONST"}) make_class(space_code(), name, UNIT_BYTE);
  for (const char* name : {"COMRAM", "RAM", "BIGRAM"}) make_class(space_data(), name, UNIT_BYTE);
  // A size of 0 must be skipped, here and for RAM and EEPROM, because size - 1 would wrap to
  // FFFFFFFFh.
  if (c->rom_size) add_rom(0, c->rom_size - 1);
  if (c->has_common) mc_add_range(make_class(space_data(), "COMRAM", UNIT_BYTE), SEL_DEFINED, c->common.lo, c->common.hi, 0);
  // Starting at 0, this range can't lie above the CODE class, so add_ram puts it in the data
  // space.
  if (c->ram_size) add_ram(0, c->ram_size - 1);
  mem_space* ee = ms_find(drv.spaces, "eedata");
  if (c->eeprom_size && ee)
    mc_add_range(make_class(ee, "EEDATA", UNIT_BYTE), SEL_DEFINED, 0xF00000, 0xF00000 + c->eeprom_size - 1, 0);
}

// ---------------------------------------------------------------- --rom and --ram

struct range_item {
  // Set for an item written with a leading minus: the range is taken away from placement instead
  // of added. Both ends are inclusive.
  bool is_reserve = false;
  uint32_t lo = 0, hi = 0;
};
// Holds either items or a tag, not both. With neither, is_keep decides: set, the space stays as it
// is; clear, it is emptied.
struct parsed_spec {
  bool is_keep = false;           // "default" or "+": the chip's ranges stay
  std::vector<range_item> items;
  mem_space* tag = nullptr;       // another space named
  bool is_tag_add = false;
};

// Digits are hexadecimal with or without a 0x prefix or h suffix, so "100", "0x100" and "100h" all
// give 256. A bare "0x" or "h" fails, and *out is written only on success.
bool hex_field(const std::string& s, uint32_t* out) {
  std::string t = s;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
  if (!t.empty() && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char ch : t) {
    if (!isxdigit((unsigned char)ch)) return false;
    v = v * 16 + (uint64_t)(isdigit((unsigned char)ch) ? ch - '0' : toupper((unsigned char)ch) - 'A' + 10);
    // Tested after every digit, so v can't wrap in 64 bits however long the text is.
    if (v > 0xFFFFFFFFu) return false;
  }
  *out = (uint32_t)v;
  return true;
}

// On failure the items read so far remain in *p, so the result must be dropped when this returns
// false.
bool parse_items(const std::string& text, parsed_spec* p) {
  size_t start = 0;
  // The <= lets an empty item after a trailing comma be seen, so "0-FF," is rejected, not quietly
  // accepted.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    range_item r;
    // The sign has to go before the search for the dash: "-100-1FF" becomes a reserve of
    // "100-1FF", whose first dash now separates the two ends.
    if (!item.empty() && (item[0] == '+' || item[0] == '-')) r.is_reserve = item[0] == '-', item.erase(0, 1);
    size_t dash = item.find('-');
    // A single address without a dash fails, as does a second dash, since it is no hex digit.
    // Equal ends are allowed and mean one address.
    if (dash == std::string::npos || !hex_field(item.substr(0, dash), &r.lo) ||
        !hex_field(item.substr(dash + 1), &r.hi) || r.hi < r.lo)
      return false;
    p->items.push_back(r);
  }
  return true;
}

// False means bad syntax, an unknown tag or the space's own tag. *bad_tag is set only for the
// unknown tag, which lets the caller tell that case apart.
bool parse_spec(const range_spec& spec, parsed_spec* p, std::string* bad_tag) {
  std::string t = spec.text;
  if (os_strnicmp(t.c_str(), "default", 7) == 0) {
    // "default" must be the whole text or be followed by a comma, so "defaults" fails.
    if (t.size() > 7 && t[7] != ',') return false;
    p->is_keep = true;
    t.erase(0, t.size() > 7 ? 8 : 7);
  } else if (!t.empty() && t[0] == '+') {
    // This plus belongs to the whole text: "+100-1FF" keeps the chip's ranges and then adds one.
    p->is_keep = true;
    t.erase(0, 1);
  }
  if (t.empty() || os_stricmp(t.c_str(), "none") == 0) return true;
  // A dash anywhere makes the text a list of ranges, so a tag containing a dash can't be named.
  if (t.find('-') != std::string::npos) return parse_items(t, p);
  if (t[0] == '+') p->is_tag_add = true, t.erase(0, 1);
  p->tag = ms_find(drv.spaces, t.c_str());
  if (!p->tag) *bad_tag = t;
  mem_space* own = spec.is_rom ? space_code() : space_data();
  // Its own space is refused because take_space would clear it before copying from it.
  return p->tag && p->tag != own;
}

// A plain tag: this space takes the other's classes and ranges.
void take_space(mem_space* own, mem_space* tag, bool is_add) {
  // Replacing copies the classes with their defined and used ranges. The used ranges go to the
  // classes alone, not to the reservations list.
  if (!is_add) {
    clear_space(own);
    for (mem_class* t = tag->classes; t; t = t->next) {
      mem_class* c = ms_class(own, t->name, t->unit, t->boundary, t->size);
      for (mem_range* r = t->defined; r; r = r->next) mc_add_range(c, SEL_DEFINED, r->lo, r->hi, 0);
      for (mem_range* r = t->used; r; r = r->next) mc_add_range(c, SEL_USED, r->lo, r->hi, 0);
    }
    return;
  }
  // Adding ignores class names: every class here receives the defined ranges of all classes of the
  // other space, and no used ranges.
  for (mem_class* c = own->classes; c; c = c->next)
    for (mem_class* t = tag->classes; t; t = t->next)
      for (mem_range* r = t->defined; r; r = r->next) mc_add_range(c, SEL_DEFINED, r->lo, r->hi, 0);
}

void apply_range_spec(const range_spec& spec) {
  parsed_spec p;
  std::string bad;
  // A bad text changes nothing and is not reported here; memory_parse_range_spec gives a caller
  // the same verdict along with the tag.
  if (!parse_spec(spec, &p, &bad)) return;
  mem_space* own = spec.is_rom ? space_code() : space_data();
  // Cleared once, before the first item, so the items of one option add up. A text holding only a
  // reserve but no "default" clears the space as well.
  if (!p.is_keep && !p.tag) clear_space(own);
  if (p.tag) take_space(own, p.tag, p.is_tag_add || p.is_keep);
  for (const range_item& r : p.items) {
    if (!r.is_reserve) {
      spec.is_rom ? add_rom(r.lo, r.hi) : add_ram(r.lo, r.hi);
      continue;
    }
    // Recorded as well as marked, so a reserve also holds against a range that follows it in the
    // same text.
    reserve(own, r.lo, r.hi);
    mem_class* far = find_class(space_code(), "FARRAM");
    // FARRAM lies in the code space, which a reserve on the data space doesn't reach, so it is
    // marked separately. The class must exist by now.
    if (!spec.is_rom && far && r.lo >= 0x20000) mc_add_range(far, SEL_USED, r.lo, r.hi, 0);
  }
}

// ---------------------------------------------------------------- reserves

// icd2, realice, icd3, pickit2, pickit3 (not none).
bool is_debugger_on() { return (dopt.debugger & (2 | 4 | 8 | 0x10 | 0x20)) != 0; }

void debugger_reserves() {
  switch (dopt.debugger) {
    case 2: drv.pp_options.push_back("-D__MPLAB_ICD2__=1"); break;
    case 8: drv.pp_options.push_back("-D__MPLAB_ICD3__=1"); break;
    case 0x10: drv.pp_options.push_back("-D__MPLAB_PICKIT2__=1"); break;
    case 0x20: drv.pp_options.push_back("-D__MPLAB_PICKIT3__=1"); break;
    case 4:
      drv.pp_options.push_back("-D__MPLAB_REALICE__=1");
      drv.pp_options.push_back("-D__IT=0x101");
      break;
    default: break;
  }
  if (!is_debugger_on()) return;
  // Going through reserve keeps these addresses out of the BANKn classes that bank_classes makes
  // later.
  for (const chip_range& r : the_chip->icd_ram) reserve(space_data(), r.lo, r.hi);
  for (const chip_range& r : the_chip->icd_rom) reserve(space_code(), r.lo, r.hi);
}

void option_reserves() {
  mem_class* code = find_class(space_code(), "CODE");
  // Only CODE is marked, not the constant classes. An offset of 800h takes 0-7FFh; an offset of 0
  // must be skipped because 0 - 1 would wrap.
  if (dopt.codeoffset && code) mc_add_range(code, SEL_USED, 0, dopt.codeoffset - 1, 0);
  if (dopt.has_serial_address && dopt.serial_bytes)
    reserve(space_code(), dopt.serial_address, dopt.serial_address + dopt.serial_bytes - 1);
  const checksum_spec& ck = dopt.checksum;
  if (ck.is_given && ck.width) {
    // A negative width counts by its magnitude, and widening before the negation keeps the most
    // negative value from overflowing. Width -2 at 7FFEh reserves 7FFEh-7FFFh.
    uint32_t n = (uint32_t)(ck.width < 0 ? -(int64_t)ck.width : ck.width);
    reserve(space_code(), ck.dest, ck.dest + n - 1);
  }
}

uint32_t highest_free(const char* name) {
  mem_class* c = find_class(space_data(), name);
  return c ? mc_highest_free(c) : 0;
}

// ABS1, one BANKn class per bank that has free RAM, and NVRAM.
void bank_classes() {
  mem_space* data = space_data();
  // Spans the chip's own RAM size, whatever ranges --ram has set.
  if (the_chip->ram_size) mc_add_range(make_class(data, "ABS1", UNIT_BYTE), SEL_DEFINED, 0, the_chip->ram_size - 1, 0);
  uint32_t top = highest_free("BIGRAM");
  // Counts up to the bank of the highest free address: 5F3h / 256 + 1 is 6. Without a BIGRAM class
  // top is 0 and the count 1. parameter_options loops over this count.
  the_chip->bank_count = top / 256 + 1;
  mem_class* ram = find_class(data, "RAM");
  // Working on free ranges means that a bank reserved in full gets no class, and so no parameter
  // option.
  mem_range* free_ram = ram ? mr_subtract(ram->defined, ram->used) : nullptr;
  for (uint32_t i = 0; i < the_chip->bank_count; i++) {
    mem_range window{i * 256, i * 256 + 255, nullptr};
    mem_range* in_bank = mr_intersect(&window, free_ram);
    if (in_bank) {
      char* name = xsprintf("BANK%u", i);
      mc_add_range(make_class(data, name, UNIT_BYTE), SEL_DEFINED, in_bank->lo, in_bank->hi, 0);
      free(name);
    }
    mr_free(in_bank);
  }
  mr_free(free_ram);
  // The size test is needed because a top of 0 may only mean that there is no class. NVRAM is the
  // part of the last bank up to top: 500h-5F3h for a top of 5F3h.
  if (find_class(data, "BIGRAM") && mc_free_size(find_class(data, "BIGRAM")))
    mc_add_range(make_class(data, "NVRAM", UNIT_BYTE), SEL_DEFINED, top & ~0xFFu, top, 0);
}

void id_and_config_spaces() {
  mem_space* idloc = ms_add(&drv.spaces, "idloc", "ID Location space", UNIT_NIBBLE);
  mc_add_range(make_class(idloc, "IDLOC", UNIT_NIBBLE), SEL_DEFINED, 0x200000, 0x200007, 0);
  mem_space* config = ms_add(&drv.spaces, "config", "Configuration bits", UNIT_WORD);
  mem_class* c = make_class(config, "CONFIG", UNIT_WORD);
  // These chips keep configuration at the end of flash: a rom_size of 1FFF8h gives 1FFF8h-1FFFFh.
  if (chip_is_j(the_chip)) mc_add_range(c, SEL_DEFINED, the_chip->rom_size, memory_flash_end(the_chip), 0);
  else mc_add_range(c, SEL_DEFINED, 0x300000, 0x30000D, 0);
}

// Constant space below the top of RAM is never offered: a 2-byte pointer to
// RAM or to constants is told apart by the top of RAM.
void constant_low_blocks() {
  mem_class* big = find_class(space_data(), "BIGRAM");
  uint64_t top = big ? mc_top(big) : 0;
  // Rounds up to whole 256-byte blocks: both 5F3h and 5FFh give 600h, so constants start at 600h.
  // A result of 0 leaves nothing to exclude.
  uint64_t block = (top + 255) & ~(uint64_t)255;
  if (block == 0) return;
  mem_class* small = find_class(space_code(), "SMALLCONST");
  if (small) mc_add_range(small, SEL_USED, 0, (uint32_t)(block - 1), 0);
  mem_class* medium = find_class(space_code(), "MEDIUMCONST");
  // A 2-byte pointer holds only the low 16 bits, so the exclusion recurs in every 64K: 0-5FFh,
  // 10000h-105FFh and so on.
  if (medium && medium->defined) mc_add_repeated(medium, SEL_USED, 0, (uint32_t)(block - 1), 0x10000);
}

struct psect_description {
  const char* psect;
  const char* class_name;
  int unit;
  const char* description;
};

const psect_description PSECT_DESCRIPTIONS[] = {
    {"rdata", "COMRAM", UNIT_BYTE, "Near RAM initialized data"},
    {"irdata", "CODE", UNIT_BYTE, "Near RAM initialized data (ROM image)"},
    {"rbss", "COMRAM", UNIT_BYTE, "Near RAM variables"},
    {"bss", "RAM", UNIT_BYTE, "RAM variables"},
    {"idata", "CODE", UNIT_BYTE, "RAM initialized data (ROM image)"},
    {"data", "RAM", UNIT_BYTE, "RAM initialized data"},
    {"rbit", "COMRAM", UNIT_BIT, "Bit variables"},
    {"text", "CODE", UNIT_BYTE, "Program and library code"},
    {"ftext0", "CODE", UNIT_BYTE, "Arithmetic routine code"},
    {"init", "CODE", UNIT_BYTE, "Initialization code"},
    {"end_init", "CODE", UNIT_BYTE, "Initialization code"},
    {"intentry", "CODE", UNIT_BYTE, "Interrupt context entry code"},
    {"intcode", "CODE", UNIT_BYTE, "Interrupt service routine"},
    {"intret", "CODE", UNIT_BYTE, "Interrupt context return code"},
    {"ctext", "CODE", UNIT_BYTE, "Program and library code"},
    {"powerup", "CODE", UNIT_BYTE, "Power on reset code"},
    {"vectors", "CODE", UNIT_BYTE, "Rest vector"},
    {"clrtext", "CODE", UNIT_BYTE, "Memory clearing code"},
    {"const", "CODE", UNIT_BYTE, "Strings and constant data"},
    {"struct", "COMRAM", UNIT_BYTE, "Structure return area"},
    {"intsave_r", "BIGRAM", UNIT_BYTE, "Registers saved on interrupt"},
    {"temp", "COMRAM", UNIT_BYTE, "Temporary RAM data"},
    {"eeprom_da", "EEDATA", UNIT_BYTE, "User-programmed EEPROM data"},
    {"config", "CONFIG", UNIT_WORD, "Device configuration words"},
    {"idloc", "IDLOC", UNIT_NIBBLE, "User ID registers"},
    {"nvram", "NVRAM", UNIT_BYTE, "Persistent RAM variables"},
    {"nvbit", "COMRAM", UNIT_BIT, "Persistent bit variables"},
    {"nvrram", "COMRAM", UNIT_BYTE, "Persistent Near RAM variables"},
    {"bigbss", "BIGRAM", UNIT_BYTE, "Large RAM variables"},
    {"bigdata", "BIGRAM", UNIT_BYTE, "Large initialized RAM variables"},
    {"ibigdata", "CODE", UNIT_BYTE, "Large initialized RAM variables (ROM image)"},
    {"ifardata", "CODE", UNIT_BYTE, "Off-chip initialized variables (ROM image)"},
    {"farbss", "FARRAM", UNIT_BYTE, "Off-chip variables"},
    {"fardata", "FARRAM", UNIT_BYTE, "Off-chip initialized variables"},
};

void register_psects() {
  for (const psect_description& d : PSECT_DESCRIPTIONS) {
    // Looks through all spaces, and a class this chip lacks is skipped. NVRAM, CONFIG and IDLOC
    // are made late in the build, so this has to follow them.
    mem_class* c = class_named(d.class_name);
    if (c) psect_set(c, d.psect, d.unit, d.description, 0, 0, 0);
  }
}

}  // namespace

// Looked up on every call and not cached, because memory_reset frees the spaces and makes new
// ones.
mem_space* space_code() { return ms_find(drv.spaces, "code"); }
mem_space* space_data() { return ms_find(drv.spaces, "data"); }
mem_class* class_named(const char* name) {
  for (mem_space* s = drv.spaces; s; s = s->next)
    if (mem_class* c = find_class(s, name)) return c;
  return nullptr;
}

// Only defined ranges count; a class holding nothing but reservations is empty here.
bool space_has_ranges(const mem_space* s) {
  for (const mem_class* c = s ? s->classes : nullptr; c; c = c->next)
    if (c->defined) return true;
  return false;
}

// Has to run before each memory_build, which adds to the spaces and does not clear them first.
void memory_reset() {
  ms_free_list(drv.spaces);
  drv.spaces = nullptr;
  reservations.clear();
  ms_add(&drv.spaces, "code", "Program space", UNIT_BYTE);
  ms_add(&drv.spaces, "data", "Data space", UNIT_BYTE);
  ms_add(&drv.spaces, "eedata", "EEPROM space", UNIT_BYTE);
}

// Leaves the model untouched, but tags are looked up in drv.spaces, so memory_reset must have run.
bool memory_parse_range_spec(const range_spec& spec, std::string* bad_tag) {
  parsed_spec p;
  return parse_spec(spec, &p, bad_tag);
}

// The last flash address, counted from where configuration begins. A size inside a 1K block runs
// to the end of that block, 1FFF8h to 1FFFFh; an exact multiple gets eight more bytes, 20000h to
// 20007h.
uint32_t memory_flash_end(const chip_record* chip) {
  uint32_t f = chip->rom_size;
  return (f & 0x3FF) ? (f | 0x3FF) : f + 7;
}

void memory_build() {
  install_chip();                                        // sizes and ranges of the chip file
  for (const range_spec& s : dopt.ranges) apply_range_spec(s);   // --rom, --ram in order
  option_reserves();                                     // --codeoffset, --serial, --checksum
  debugger_reserves();                                   // --debugger
  // Both flags are taken before bank_classes, whose ABS1 range would make a data space emptied by
  // --ram look filled.
  drv.has_code_ranges = space_has_ranges(space_code());
  drv.has_data_ranges = space_has_ranges(space_data());
  bank_classes();                                        // ABS1, BANKn, NVRAM
  id_and_config_spaces();                                // IDLOC, CONFIG
  constant_low_blocks();                                 // SMALLCONST, MEDIUMCONST below the top of RAM
  register_psects();                                     // descriptions for the summaries
}

// Compares with the top only, so addresses below the start of COMRAM count too. Without a COMRAM
// range the answer is no.
bool memory_is_access(uint32_t address) {
  mem_class* c = find_class(space_data(), "COMRAM");
  return c && c->defined && address <= mc_top(c);
}

// The first address after the last RAM bank: 5F3h gives 600h. With no free RAM the unsigned
// arithmetic wraps twice and gives 0.
uint32_t memory_ram_top() { return ((highest_free("BIGRAM") - 1) | 0xFF) + 1; }

int chip_info_line(chip_record* chip, void*) {
  printf("%s:%X:%X\n", chip->name.c_str(), chip->rom_size, chip->ram_size);
  return 0;
}

// ---------------------------------------------------------------- placement options

namespace {

// A missing class, or one whose text comes out empty, adds no option.
void add_class_text(pass_command* c, mem_class* cls) {
  if (!cls) return;
  char* text = mc_format(cls, "-A", cls->name);
  if (*text) add_placement_option(c, text);
  free(text);
}

void reset_vector_option(pass_command* c) {
  uint32_t b = dopt.codeoffset;
  const char* tail = dopt.is_fast_lookup ? ",fstlkup" : "";
  // Bit 0 pins intcode at b + 8 and bit 1 pins intcodelo at b + 18h; one left unpinned follows the
  // psect before it. An offset of 800h with both bits set gives 0800h, 0808h and 0818h.
  switch (dopt.startup_int_bits & 3) {
    case 0: add_placement_option(c, strf("-preset_vec=0%Xh,intcode,intcodelo,powerup,init,end_init%s", b, tail)); break;
    case 1: add_placement_option(c, strf("-preset_vec=0%Xh,intcode=0%Xh,intcodelo,powerup,init,end_init%s", b, b + 8, tail)); break;
    case 2:
      add_placement_option(c, strf("-preset_vec=0%Xh,intcode,intcodelo=0%xh,powerup,init,end_init%s", b, b + 0x18, tail));
      break;
    default:
      add_placement_option(c, strf("-preset_vec=0%Xh,intcode=0%Xh,intcodelo=0%xh,powerup,init,end_init%s", b, b + 8, b + 0x18,
                 tail));
      break;
  }
}

void parameter_options(pass_command* c, const link_facts* final_stage) {
  // Without link facts no psect size is known, so each bank that has a class gets its option.
  if (!final_stage) {
    add_placement_option(c, "-prparam=COMRAM");
    for (uint32_t i = 0; i < the_chip->bank_count; i++) {
      char* name = xsprintf("BANK%u", i);
      if (find_class(space_data(), name)) add_placement_option(c, strf("-pparam%u=BANK%u", i, i));
      free(name);
    }
    return;
  }
  if (final_stage->psect_size("rparam")) add_placement_option(c, "-prparam=COMRAM");
  // Every bank's parameter psect that holds anything: the compiled stack may leave bank 0 empty and lie
  // in bank 1 alone.
  for (uint32_t i = 0; i < the_chip->bank_count; i++) {
    char* name = xsprintf("param%u", i);
    uint32_t size = final_stage->psect_size(name);
    free(name);
    if (size) add_placement_option(c, strf("-pparam%u=BANK%u", i, i));
  }
}

void special_classes(pass_command* c) {
  mem_class* far = find_class(space_code(), "FARRAM");
  if (far) add_class_text(c, far);
  else add_placement_option(c, "-AFARRAM=00h-00h");
  const char* const pairs[][2] = {{"CONFIG", "-pconfig=CONFIG"}, {"IDLOC", "-pidloc=IDLOC"},
                                  {"EEDATA", "-peeprom_data=EEDATA"}};
  for (const auto& p : pairs) {
    mem_class* cls = class_named(p[0]);
    if (!cls) continue;
    add_class_text(c, cls);
    add_placement_option(c, p[1]);
  }
  // The buffer is the last two erase blocks: a flash end of 1FFFFh and a flash_erase of 400h give
  // 1F800h.
  if (chip_is_j(the_chip))
    add_placement_option(c, strf("-pjflash_buffer=0%Xh", memory_flash_end(the_chip) + 1 - 2 * the_chip->flash_erase));
}

}  // namespace

void memory_class_options(pass_command* c) {
  for (mem_class* cls = space_code()->classes; cls; cls = cls->next) add_class_text(c, cls);
  // If both lookups gave the same space, its classes would be listed twice.
  if (space_data() != space_code())
    for (mem_class* cls = space_data()->classes; cls; cls = cls->next) add_class_text(c, cls);
}

void memory_placement_options(pass_command* c, const link_facts* final_stage) {
  reset_vector_option(c);
  add_placement_option(c, strf("-pramtop=0%Xh", memory_ram_top()));
  add_placement_option(c, "-psmallconst=SMALLCONST");
  mem_class* medium = find_class(space_code(), "MEDIUMCONST");
  // constant_low_blocks may have used up the whole class on a small chip, and then nothing can be
  // placed there.
  if (medium && mc_highest_free(medium) > 0) add_placement_option(c, "-pmediumconst=MEDIUMCONST");
  add_placement_option(c, "-pconst=CONST");
  parameter_options(c, final_stage);
  special_classes(c);
  add_placement_option(c, "-prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM");
  add_placement_option(c, "-pfarbss=FARRAM,fardata=FARRAM");
  add_placement_option(c, "-pintsave_regs=BIGRAM,bigbss=BIGRAM,bigdata=BIGRAM");
  uint32_t odata = 0;
  // The symbol's value is used directly as the bank number, so 3 gives BANK3. Before the final
  // stage, or above 15, data gets no option.
  if (final_stage && final_stage->symbol("__Odata", &odata) && odata <= 15) add_placement_option(c, strf("-pdata=BANK%u", odata));
  add_placement_option(c, "-pbss=RAM");
  add_placement_option(c, "-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE");
  // The same address that option_reserves keeps free when a width is set, so other classes don't
  // claim it.
  if (dopt.checksum.is_given) add_placement_option(c, strf("-pchecksum=0%Xh", dopt.checksum.dest));
  if (dopt.has_serial_address) add_placement_option(c, strf("-pserial=0%Xh", dopt.serial_address));
}
