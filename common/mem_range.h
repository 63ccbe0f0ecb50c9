// The target's memory as address spaces holding named classes. A class knows
// its defined, used and reserved address ranges and the psects placed in it.
// From this model the driver allocates fixed areas, prints bound symbols and
// writes the range text the linker takes in its -A options; the same text is
// parsed back into a class. Addresses are unsigned 32-bit, ranges inclusive.
#pragma once
#include <cstdint>

struct mem_range {
  uint32_t lo = 0;               // first address
  uint32_t hi = 0;               // last address (inclusive)
  mem_range* next = nullptr;
};

// Unit kinds and their factors: unit 1, bit 1, byte 1, word 2, nibble 1.
enum mem_unit : uint8_t { UNIT_UNIT = 0, UNIT_BIT = 1, UNIT_BYTE = 2, UNIT_WORD = 3, UNIT_NIBBLE = 4 };
constexpr int N_UNITS = 5;
const char* unit_name(int unit);
int unit_factor(int unit);

// Range list selector in class operations.
enum mem_sel : int { SEL_DEFINED = 0, SEL_USED = 1, SEL_RESERVED = 2 };

struct psect_info {
  char* name = nullptr;
  uint8_t unit = 0;              // unit kind
  char* description = nullptr;
  uint32_t length = 0;
  uint32_t link = 0;             // link address
  uint32_t load = 0;             // load address
  psect_info* next = nullptr;
};

struct mem_space;
struct mem_class {
  char* name = nullptr;
  uint8_t unit = 0;              // unit kind
  psect_info* psects = nullptr;  // psects placed in the class
  int64_t boundary = -1;         // -1 when none
  uint32_t size = 0;             // 0 for none (see mc_format)
  mem_range* defined = nullptr;
  mem_range* used = nullptr;
  mem_range* reserved = nullptr;
  mem_class* next = nullptr;
  mem_space* space = nullptr;    // owning space
};

struct mem_space {
  char* name = nullptr;
  char* description = nullptr;
  mem_class* classes = nullptr;
  uint8_t unit = 0;
  mem_space* next = nullptr;
  uint8_t cleared = 0;           // set by ms_clear
};

// Range lists.
void mr_add(mem_range** list, uint32_t lo, uint32_t hi, uint32_t chunk, bool merge);
mem_range* mr_copy(const mem_range* list);
void mr_free(mem_range* list);
uint64_t mr_free_count(mem_range* list);
mem_range* mr_intersect(const mem_range* a, const mem_range* b);
mem_range* mr_subtract(const mem_range* a, const mem_range* b);
bool mr_contains(uint32_t address, const mem_class* c);
void mr_print_bounds(const mem_range* list, const char* name);
// Number syntax of range texts: 0x prefix, H/O/Q suffix, trailing D; false when bad.
bool mr_parse_number(const char* text, const char** end, uint32_t* value);

// Spaces and classes.
mem_space* ms_add(mem_space** list, const char* name, const char* description, int unit);
mem_space* ms_find(mem_space* list, const char* name);
mem_class* ms_class(mem_space* space, const char* name, int unit, int64_t boundary, uint32_t size);
mem_class* ms_find_class(mem_space* list, const char* name);
void mc_add_range(mem_class* c, int sel, uint32_t lo, uint32_t hi, uint32_t chunk);
void mc_add_repeated(mem_class* c, int sel, uint32_t lo, uint32_t hi, uint32_t step);
void ms_add_range(mem_space* s, int sel, uint32_t lo, uint32_t hi, uint32_t chunk);
void ms_commit_reserved(mem_space* s);
void ms_clear_reserved(mem_space* s);
void mc_clear(mem_class* c);
void ms_clear(mem_space* s);
uint32_t mc_top(const mem_class* c);
void mc_restrict(mem_class* c, const mem_class* other, bool take_used);
void mc_move_range(mem_class* c, uint32_t lo, uint32_t new_lo, uint32_t new_hi);
uint32_t mc_lowest_free(const mem_class* c);
uint32_t mc_highest_free(const mem_class* c);
uint64_t mc_free_size(const mem_class* c);
uint64_t ms_free_size(const mem_space* s);
mem_range mc_largest_free(const mem_class* c);
// Actions of mc_alloc_ex: 1 mark used, 2 mark reserved, 3 only look.
enum : int { MA_USE = 1, MA_RESERVE = 2, MA_LOOK = 3 };
bool mc_alloc_ex(mem_space* s, mem_class* c, uint32_t size, int action, bool from_top, mem_range* out);
bool mc_alloc(mem_space* s, mem_class* c, uint32_t size, int action, mem_range* out);
void mc_parse_ranges(mem_class* c, const char* text);
char* mc_format(const mem_class* c, const char* prefix, const char* name);
char* mc_format_banks(const mem_class* c, const char* prefix, const char* name, uint32_t lo, uint32_t hi);
mem_class* mc_copy_list(const mem_class* list, mem_space* owner);
mem_space* ms_copy_list(const mem_space* list);
void mc_free_list(mem_class* list);
void ms_free_list(mem_space* list);

// Psects of a class.
psect_info* psect_set(mem_class* c, const char* name, int unit, const char* description,
                      uint32_t link, uint32_t load, uint32_t length);
const char* psect_describe(const psect_info* list, const char* name);
int psect_kind(const mem_class* c, const char* name);
// Sort keys: 1 link address, 2 load address, 3 length (ascending, stable).
void psect_sort(mem_class* c, int key);
// Lengths summed per unit kind into sums[N_UNITS] (divided by the unit's
// factor, a non-zero sum below the factor counting 1); returns the total.
uint64_t psect_count_units(const mem_class* c, uint64_t* sums);
double percent_of(double part, double whole);
