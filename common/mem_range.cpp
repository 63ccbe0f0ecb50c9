// Memory ranges, spaces and classes. A range list stays sorted by its low
// address and its ranges never overlap. A class keeps three lists (defined,
// used, reserved); its free addresses are the defined ones not used (and,
// when allocating, not reserved). An address used in one class is used in
// every class of its space. This file also reads and writes the class-range
// text of the linker's -A option, and keeps the psects placed in a class.
#include "mem_range.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

static const uint64_t ADDRESS_MAX = 0xFFFFFFFFu;

struct unit_row {
  const char* name;
  int factor;
};
static const unit_row units[N_UNITS] = {{"unit", 1}, {"bit", 1}, {"byte", 1}, {"word", 2}, {"nibble", 1}};

const char* unit_name(int unit) { return units[unit >= 0 && unit < N_UNITS ? unit : 0].name; }
int unit_factor(int unit) { return units[unit >= 0 && unit < N_UNITS ? unit : 0].factor; }

// ---------------------------------------------------------------- range lists

static mem_range* range_new(uint32_t lo, uint32_t hi) {
  mem_range* r = xnew<mem_range>();
  r->lo = lo;
  r->hi = hi;
  return r;
}

// Whether [lo, hi] overlaps r or, when merging, touches it end to end.
static bool touches(const mem_range* r, uint32_t lo, uint32_t hi, bool merge) {
  uint64_t slack = merge ? 1 : 0;
  return (uint64_t)r->lo <= hi + slack && (uint64_t)r->hi + slack >= lo;
}

static bool contains_range(const mem_range* list, uint32_t lo, uint32_t hi) {
  for (; list; list = list->next)
    if (list->lo <= lo && hi <= list->hi) return true;
  return false;
}

// Adds one piece: the ranges it touches are removed and it grows to cover
// them; it then goes before the first range that starts above its end.
static void add_piece(mem_range** list, uint32_t lo, uint32_t hi, bool merge) {
  if (contains_range(*list, lo, hi)) return;
  mem_range** link = list;
  while (*link) {
    mem_range* r = *link;
    if (!touches(r, lo, hi, merge)) {
      link = &r->next;
      continue;
    }
    if (r->lo < lo) lo = r->lo;
    if (r->hi > hi) hi = r->hi;
    *link = r->next;
    free(r);
  }
  for (link = list; *link && (*link)->lo <= hi; link = &(*link)->next) {
  }
  mem_range* piece = range_new(lo, hi);
  piece->next = *link;
  *link = piece;
}

// Adds [lo, hi], cut from lo upwards into pieces of chunk addresses when
// chunk is not 0.
void mr_add(mem_range** mrp, uint32_t lo, uint32_t hi, uint32_t chunk, bool merge) {
  QASSERT(mrp);
  if (hi < lo) assert_fail("(long)size >= 0", __FILE__, __LINE__);
  if (chunk == 0) {
    add_piece(mrp, lo, hi, merge);
    return;
  }
  for (uint64_t start = lo; start <= hi; start += chunk) {
    uint64_t end = start + chunk - 1;
    add_piece(mrp, (uint32_t)start, (uint32_t)(end < hi ? end : hi), merge);
  }
}

// Appends a range at *tail and returns the new tail link.
static mem_range** append_range(mem_range** tail, uint32_t lo, uint32_t hi) {
  *tail = range_new(lo, hi);
  return &(*tail)->next;
}

mem_range* mr_copy(const mem_range* list) {
  mem_range* copy = nullptr;
  mem_range** tail = &copy;
  for (; list; list = list->next) tail = append_range(tail, list->lo, list->hi);
  return copy;
}

void mr_free(mem_range* list) {
  while (list) {
    mem_range* next = list->next;
    free(list);
    list = next;
  }
}

static uint64_t count_addresses(const mem_range* list) {
  uint64_t n = 0;
  for (; list; list = list->next) n += (uint64_t)list->hi - list->lo + 1;
  return n;
}

uint64_t mr_free_count(mem_range* list) {
  uint64_t n = count_addresses(list);
  mr_free(list);
  return n;
}

mem_range* mr_intersect(const mem_range* a, const mem_range* b) {
  mem_range* result = nullptr;
  for (; a; a = a->next) {
    for (const mem_range* r = b; r; r = r->next) {
      uint32_t lo = a->lo > r->lo ? a->lo : r->lo;
      uint32_t hi = a->hi < r->hi ? a->hi : r->hi;
      if (lo <= hi) mr_add(&result, lo, hi, 0, false);
    }
  }
  return result;
}

// Appends the stretches of [lo, hi] that lie between the ranges of b, b
// starting at the first range that does not end below lo.
static mem_range** subtract_one(mem_range** tail, uint32_t lo, uint32_t hi, const mem_range* b) {
  uint64_t next = lo;
  for (; b && b->lo <= hi; b = b->next) {
    if (b->lo > next) tail = append_range(tail, (uint32_t)next, b->lo - 1);
    if ((uint64_t)b->hi + 1 > next) next = (uint64_t)b->hi + 1;
  }
  if (next <= hi) tail = append_range(tail, (uint32_t)next, hi);
  return tail;
}

mem_range* mr_subtract(const mem_range* a, const mem_range* b) {
  mem_range* result = nullptr;
  mem_range** tail = &result;
  for (; a; a = a->next) {
    while (b && b->hi < a->lo) b = b->next;
    tail = subtract_one(tail, a->lo, a->hi, b);
  }
  return result;
}

bool mr_contains(uint32_t address, const mem_class* c) {
  for (const mem_range* r = c->defined; r; r = r->next)
    if (r->lo <= address && address <= r->hi) return true;
  return false;
}

void mr_print_bounds(const mem_range* list, const char* name) {
  for (int n = 0; list; list = list->next, n++) {
    printf("\tGLOBAL\t__L%s%d\n", name, n);
    printf("__L%s%d\tEQU\t%" PRIu32 "\n", name, n, list->lo);
    printf("\tGLOBAL\t__H%s%d\n", name, n);
    printf("__H%s%d\tEQU\t%" PRIu64 "\n", name, n, (uint64_t)list->hi + 1);
  }
}

// ---------------------------------------------------------- spaces and classes

mem_space* ms_add(mem_space** mspp, const char* name, const char* description, int unit) {
  QASSERT(mspp);
  mem_space* s = xnew<mem_space>();
  s->name = xstrdup(name);
  s->description = description ? xstrdup(description) : nullptr;
  s->unit = (uint8_t)unit;
  while (*mspp) mspp = &(*mspp)->next;
  *mspp = s;
  return s;
}

mem_space* ms_find(mem_space* list, const char* name) {
  for (; list; list = list->next)
    if (os_stricmp(list->name, name) == 0) return list;
  return nullptr;
}

static mem_class* find_class(mem_class* list, const char* name) {
  for (; list; list = list->next)
    if (strcmp(list->name, name) == 0) return list;
  return nullptr;
}

mem_class* ms_class(mem_space* ms, const char* name, int unit, int64_t boundary, uint32_t size) {
  QASSERT(ms);
  mem_class* c = find_class(ms->classes, name);
  if (c) return c;
  c = xnew<mem_class>();
  c->name = xstrdup(name);
  c->unit = (uint8_t)unit;
  c->boundary = boundary;
  c->size = size;
  c->space = ms;
  mem_class** link = &ms->classes;
  while (*link) link = &(*link)->next;
  *link = c;
  return c;
}

mem_class* ms_find_class(mem_space* list, const char* name) {
  for (; list; list = list->next) {
    mem_class* c = find_class(list->classes, name);
    if (c) return c;
  }
  return nullptr;
}

static mem_range** selected_list(mem_class* c, int sel) {
  switch (sel) {
    case SEL_DEFINED: return &c->defined;
    case SEL_USED: return &c->used;
    case SEL_RESERVED: return &c->reserved;
  }
  assert_fail("sel", __FILE__, __LINE__);
}

void mc_add_range(mem_class* c, int sel, uint32_t lo, uint32_t hi, uint32_t chunk) {
  mr_add(selected_list(c, sel), lo, hi, chunk, chunk == 0);
}

// Copies one step apart while their start lies below the class top; a copy
// that would pass the last address ends there. A step of 0 adds one copy.
void mc_add_repeated(mem_class* c, int sel, uint32_t lo, uint32_t hi, uint32_t step) {
  if (hi < lo) assert_fail("(long)size >= 0", __FILE__, __LINE__);
  uint64_t top = mc_top(c), length = (uint64_t)hi - lo;
  for (uint64_t start = lo; start < top; start += step) {
    uint64_t end = start + length < ADDRESS_MAX ? start + length : ADDRESS_MAX;
    mr_add(selected_list(c, sel), (uint32_t)start, (uint32_t)end, step, false);
    if (step == 0) break;
  }
}

void ms_add_range(mem_space* s, int sel, uint32_t lo, uint32_t hi, uint32_t chunk) {
  for (mem_class* c = s->classes; c; c = c->next) mc_add_range(c, sel, lo, hi, chunk);
}

void ms_commit_reserved(mem_space* s) {
  for (mem_class* c = s->classes; c; c = c->next)
    for (const mem_range* r = c->reserved; r; r = r->next) ms_add_range(s, SEL_USED, r->lo, r->hi, 0);
  ms_clear_reserved(s);
}

void ms_clear_reserved(mem_space* s) {
  for (mem_class* c = s->classes; c; c = c->next) {
    mr_free(c->reserved);
    c->reserved = nullptr;
  }
}

void mc_clear(mem_class* c) {
  mr_free(c->defined);
  mr_free(c->used);
  mr_free(c->reserved);
  c->defined = c->used = c->reserved = nullptr;
}

void ms_clear(mem_space* s) {
  for (mem_class* c = s->classes; c; c = c->next) mc_clear(c);
  s->cleared = 1;
}

uint32_t mc_top(const mem_class* c) {
  uint32_t top = 0;
  for (const mem_range* r = c->defined; r; r = r->next)
    if (r->hi > top) top = r->hi;
  return top;
}

// The class keeps only what the other defines; with take_used it also uses
// what the other uses.
void mc_restrict(mem_class* c, const mem_class* other, bool take_used) {
  mem_range* defined = mr_intersect(c->defined, other->defined);
  mr_free(c->defined);
  c->defined = defined;
  if (!take_used) return;
  for (const mem_range* r = other->used; r; r = r->next) mr_add(&c->used, r->lo, r->hi, 0, true);
}

// The moved range is taken out and added again, so the list stays sorted.
void mc_move_range(mem_class* cp, uint32_t lo, uint32_t new_lo, uint32_t new_hi) {
  QASSERT(cp);
  mem_range** link = &cp->defined;
  while (*link && (*link)->lo != lo) link = &(*link)->next;
  mem_range* r = *link;
  if (!r) return;
  if (new_hi == 0) {
    uint64_t end = (uint64_t)new_lo + (r->hi - r->lo);
    new_hi = (uint32_t)(end < ADDRESS_MAX ? end : ADDRESS_MAX);
  }
  *link = r->next;
  free(r);
  mr_add(&cp->defined, new_lo, new_hi, 0, false);
}

// ------------------------------------------------------------- free addresses

static mem_range* free_ranges(const mem_class* c) { return mr_subtract(c->defined, c->used); }

// Free for allocation: neither used nor reserved.
static mem_range* unclaimed_ranges(const mem_class* c) {
  mem_range* unused = free_ranges(c);
  mem_range* result = mr_subtract(unused, c->reserved);
  mr_free(unused);
  return result;
}

uint32_t mc_lowest_free(const mem_class* c) {
  mem_range* list = free_ranges(c);
  uint32_t lowest = list ? list->lo : (uint32_t)ADDRESS_MAX;
  mr_free(list);
  return lowest;
}

uint32_t mc_highest_free(const mem_class* c) {
  mem_range* list = free_ranges(c);
  uint32_t highest = 0;
  for (const mem_range* r = list; r; r = r->next) highest = r->hi;
  mr_free(list);
  return highest;
}

uint64_t mc_free_size(const mem_class* c) { return mr_free_count(free_ranges(c)); }

uint64_t ms_free_size(const mem_space* s) {
  uint64_t n = 0;
  for (const mem_class* c = s->classes; c; c = c->next) n += mc_free_size(c);
  return n;
}

static uint64_t range_length(const mem_range* r) { return (uint64_t)r->hi - r->lo + 1; }

mem_range mc_largest_free(const mem_class* c) {
  mem_range* list = unclaimed_ranges(c);
  const mem_range* best = nullptr;
  for (const mem_range* r = list; r; r = r->next)
    if (!best || range_length(r) > range_length(best)) best = r;
  mem_range result;
  result.lo = best ? best->lo : 0;
  result.hi = best ? best->hi : (uint32_t)ADDRESS_MAX;
  mr_free(list);
  return result;
}

// The first free range of exactly size addresses, else the first longer one.
static const mem_range* fitting_range(const mem_range* list, uint32_t size) {
  for (const mem_range* r = list; r; r = r->next)
    if (range_length(r) == size) return r;
  for (const mem_range* r = list; r; r = r->next)
    if (range_length(r) > size) return r;
  return nullptr;
}

// The block is cut from the found range's bottom or top; MA_LOOK returns the
// whole range found and marks nothing.
static mem_range cut_block(const mem_range* r, uint32_t size, int action, bool from_top) {
  mem_range block;
  block.lo = r->lo;
  block.hi = r->hi;
  if (action == MA_LOOK || range_length(r) == size) return block;
  if (from_top)
    block.lo = r->hi - (size - 1);
  else
    block.hi = r->lo + (size - 1);
  return block;
}

// A block is used (or reserved) in every class of its space.
static void mark_block(mem_space* s, mem_class* c, int sel, const mem_range* block) {
  if (s)
    ms_add_range(s, sel, block->lo, block->hi, 0);
  else
    mc_add_range(c, sel, block->lo, block->hi, 0);
}

bool mc_alloc_ex(mem_space* s, mem_class* c, uint32_t size, int action, bool from_top, mem_range* out) {
  if (action != MA_USE && action != MA_RESERVE && action != MA_LOOK) {
    msg_report(MSG_BAD_ALLOC_ACTION);
    return false;
  }
  if (size == 0) return false;
  mem_range* list = unclaimed_ranges(c);
  const mem_range* r = fitting_range(list, size);
  if (r) *out = cut_block(r, size, action, from_top);
  mr_free(list);
  if (!r) return false;
  out->next = nullptr;
  if (action == MA_USE) mark_block(s ? s : c->space, c, SEL_USED, out);
  if (action == MA_RESERVE) mark_block(s ? s : c->space, c, SEL_RESERVED, out);
  return true;
}

bool mc_alloc(mem_space* s, mem_class* c, uint32_t size, int action, mem_range* out) {
  return mc_alloc_ex(s, c, size, action, false, out);
}

// ------------------------------------------------------------ range-text input

static bool is_hex_digit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

static int digit_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  return (ch | 0x20) - 'a' + 10;
}

// The value of n digits in a base; false when there is no digit, a digit is
// too large for the base or the value does not fit in 32 bits.
static bool digits_value(const char* digits, size_t n, int base, uint32_t* value) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; i++) {
    int d = digit_value(digits[i]);
    if (d >= base) return false;
    v = v * base + d;
    if (v > ADDRESS_MAX) return false;
  }
  *value = (uint32_t)v;
  return n > 0;
}

// The base a suffix character names (0 for none).
static int suffix_base(char ch) {
  switch (ch) {
    case 'H': case 'h': return 16;
    case 'O': case 'o': case 'Q': case 'q': return 8;
  }
  return 0;
}

// number: "0x" hex-digits | hex-digits ("H" | "O" | "Q") | decimal-digits ["D"]
// The digits are the longest run of hexadecimal digits; what follows the run
// decides the base.
bool mr_parse_number(const char* text, const char** end, uint32_t* value) {
  const char* p = text;
  bool prefixed = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (prefixed) p += 2;
  const char* digits = p;
  while (is_hex_digit(*p)) p++;
  size_t n = (size_t)(p - digits);
  int base = prefixed ? 16 : suffix_base(*p);
  if (base && !prefixed) p++;
  if (!base) {
    base = 10;
    if (n > 1 && (digits[n - 1] == 'D' || digits[n - 1] == 'd')) n--;
  }
  if (end) *end = p;
  return digits_value(digits, n, base, value);
}

// Reports a fatal range-text error (the message system ends the program).
static bool range_text_fatal(int number, const char* text) {
  msg_report(number, text);
  return false;
}

// range: number "-" number [("*" | "x" | "X") count]
// Copies of a repeated range follow each other, each its own defined entry.
static bool parse_range(mem_class* c, const char* option, const char** pp) {
  uint32_t lo, hi, count = 1;
  const char* p = *pp;
  if (!mr_parse_number(p, &p, &lo)) return range_text_fatal(MSG_BAD_LOW_ADDRESS, option);
  if (*p++ != '-') return range_text_fatal(MSG_EXPECTED_DASH, option);
  if (!mr_parse_number(p, &p, &hi) || hi < lo) return range_text_fatal(MSG_BAD_HIGH_ADDRESS, option);
  uint64_t length = (uint64_t)hi - lo + 1;
  if (*p == '*' || *p == 'x' || *p == 'X') {
    bool ok = mr_parse_number(p + 1, &p, &count) && count != 0;
    if (!ok || lo + count * length - 1 > ADDRESS_MAX) return range_text_fatal(MSG_BAD_REPEAT, option);
  }
  mr_add(&c->defined, lo, (uint32_t)(lo + count * length - 1), (uint32_t)length, false);
  *pp = p;
  return true;
}

// text: name "=" range {"," range}
void mc_parse_ranges(mem_class* c, const char* text) {
  const char* p = strchr(text, '=');
  if (!p) {
    msg_report(MSG_BAD_RANGE_SPEC);
    return;
  }
  if (!*++p) {
    msg_report(MSG_MISSING_RANGE_ADDRESS);
    return;
  }
  while (parse_range(c, text, &p)) {
    if (*p != ',') {
      if (*p) range_text_fatal(MSG_A_SPEC_SYNTAX, p);
      return;
    }
    p++;
  }
}

// ----------------------------------------------------------- range-text output

__attribute__((format(printf, 2, 3))) static void append_text(char** text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* piece = xvsprintf(format, args);
  va_end(args);
  *text = xstrcat_free(*text, piece);
  free(piece);
}

// The number of ranges of equal length that follow each other without a gap, from r on.
static int run_length(const mem_range* r) {
  int n = 1;
  for (; r->next && r->next->lo == (uint64_t)r->hi + 1 && range_length(r->next) == range_length(r); r = r->next)
    n++;
  return n;
}

// Writes what follows a range's "lo-": a run as the end of its first range
// and a count (with the boundary when the class has one), a range of a class
// with a size as its high and overrun addresses, any other range as its end.
// Returns the last range written.
static const mem_range* format_item(const mem_class* c, const mem_range* r, char** text, bool* run_written) {
  int n = c->size ? 1 : run_length(r);
  if (n > 1 && c->boundary >= 0)
    append_text(text, "0%" PRIX32 "h/0%" PRIX64 "hx%d", r->hi, (uint64_t)c->boundary, n);
  else if (n > 1)
    append_text(text, "0%" PRIX32 "hx%d", r->hi, n);
  else if (c->size)
    append_text(text, "0%" PRIX64 "h-0%" PRIX32 "h", (uint64_t)r->lo + c->size - 1, r->hi);
  else
    append_text(text, "0%" PRIX32 "h", r->hi);
  *run_written = *run_written || n > 1;
  for (; n > 1; n--) r = r->next;
  return r;
}

// The free ranges in the linker's range syntax: "RAM=00h-0FFhx2,0200h-02FFh".
char* mc_format(const mem_class* c, const char* prefix, const char* name) {
  mem_range* list = free_ranges(c);
  if (!list) return xstrdup("");
  char* text = xsprintf("%s%s=", prefix ? prefix : "", name);
  bool run_written = false;
  for (const mem_range* r = list; r; r = r->next) {
    append_text(&text, r == list ? "0%" PRIX32 "h-" : ",0%" PRIX32 "h-", r->lo);
    r = format_item(c, r, &text, &run_written);
  }
  if (c->boundary >= 0 && !run_written) append_text(&text, "/0%" PRIX64 "h", (uint64_t)c->boundary);
  mr_free(list);
  return text;
}

// The range text of the class's part within [lo, hi], through a temporary
// class of its own.
char* mc_format_banks(const mem_class* c, const char* prefix, const char* name, uint32_t lo, uint32_t hi) {
  mem_space* banks = nullptr;
  mem_space* s = ms_add(&banks, "banks", "bank classes", UNIT_BYTE);
  mem_class* b = ms_class(s, "BANKS", UNIT_BYTE, -1, 0);
  mem_range window{lo, hi, nullptr};
  b->defined = mr_intersect(&window, c->defined);
  b->used = mr_copy(c->used);
  char* text = mc_format(b, prefix, name);
  ms_free_list(banks);
  return text;
}

// ------------------------------------------------------- copies of the model

static char* dup_or_null(const char* text) { return text ? xstrdup(text) : nullptr; }

static psect_info* psect_copy_list(const psect_info* list) {
  psect_info* copy = nullptr;
  for (psect_info** tail = &copy; list; list = list->next, tail = &(*tail)->next) {
    *tail = xnew<psect_info>();
    **tail = *list;
    (*tail)->name = xstrdup(list->name);
    (*tail)->description = dup_or_null(list->description);
    (*tail)->next = nullptr;
  }
  return copy;
}

static void psect_free_list(psect_info* list) {
  while (list) {
    psect_info* next = list->next;
    free(list->name);
    free(list->description);
    free(list);
    list = next;
  }
}

// A copy owns all its lists (ranges and psects), so copies and originals are
// freed independently.
static mem_class* class_copy(const mem_class* c, mem_space* owner) {
  mem_class* copy = xnew<mem_class>();
  *copy = *c;
  copy->name = xstrdup(c->name);
  copy->psects = psect_copy_list(c->psects);
  copy->defined = mr_copy(c->defined);
  copy->used = mr_copy(c->used);
  copy->reserved = mr_copy(c->reserved);
  copy->next = nullptr;
  copy->space = owner;
  return copy;
}

mem_class* mc_copy_list(const mem_class* list, mem_space* owner) {
  mem_class* copy = nullptr;
  for (mem_class** tail = &copy; list; list = list->next, tail = &(*tail)->next) *tail = class_copy(list, owner);
  return copy;
}

static mem_space* space_copy(const mem_space* s) {
  mem_space* copy = xnew<mem_space>();
  *copy = *s;
  copy->name = xstrdup(s->name);
  copy->description = dup_or_null(s->description);
  copy->classes = mc_copy_list(s->classes, copy);
  copy->next = nullptr;
  return copy;
}

mem_space* ms_copy_list(const mem_space* list) {
  mem_space* copy = nullptr;
  for (mem_space** tail = &copy; list; list = list->next, tail = &(*tail)->next) *tail = space_copy(list);
  return copy;
}

void mc_free_list(mem_class* list) {
  while (list) {
    mem_class* next = list->next;
    mc_clear(list);
    psect_free_list(list->psects);
    free(list->name);
    free(list);
    list = next;
  }
}

void ms_free_list(mem_space* list) {
  while (list) {
    mem_space* next = list->next;
    mc_free_list(list->classes);
    free(list->name);
    free(list->description);
    free(list);
    list = next;
  }
}

// ---------------------------------------------------------------------- psects

static psect_info* find_psect(psect_info* list, const char* name) {
  for (; list; list = list->next)
    if (strcmp(list->name, name) == 0) return list;
  return nullptr;
}

// A new entry without a description takes the one of a psect of the same family.
static psect_info* psect_append(mem_class* c, const char* name, const char* description) {
  psect_info* p = xnew<psect_info>();
  p->name = xstrdup(name);
  if (!description) p->description = dup_or_null(psect_describe(c->psects, name));
  psect_info** link = &c->psects;
  while (*link) link = &(*link)->next;
  *link = p;
  return p;
}

// A second entry of the same name is made when the found one already has a
// length and a length is given.
psect_info* psect_set(mem_class* c, const char* name, int unit, const char* description, uint32_t link,
                      uint32_t load, uint32_t length) {
  psect_info* p = find_psect(c->psects, name);
  if (!p || (p->length && length)) p = psect_append(c, name, description);
  if (p->unit == 0) p->unit = (uint8_t)unit;
  if (description) {
    free(p->description);
    p->description = xstrdup(description);
  }
  if (length) {
    p->length = length;
    p->link = link;
    p->load = load;
  }
  return p;
}

// The length of a psect name less its trailing decimal digits, unless they
// follow "_" or are the whole name.
static size_t family_length(const char* name) {
  size_t n = strlen(name), m = n;
  while (m > 0 && name[m - 1] >= '0' && name[m - 1] <= '9') m--;
  return (m == 0 || name[m - 1] == '_') ? n : m;
}

const char* psect_describe(const psect_info* list, const char* name) {
  size_t n = family_length(name);
  for (; list; list = list->next)
    if (strncmp(list->name, name, n) == 0) return list->description;
  return nullptr;
}

int psect_kind(const mem_class* c, const char* name) {
  const psect_info* p = find_psect(c->psects, name);
  return p ? p->unit : 0;
}

static uint32_t sort_key(const psect_info* p, int key) {
  switch (key) {
    case 1: return p->link;
    case 2: return p->load;
    case 3: return p->length;
  }
  return 0;
}

// A stable insertion sort: each psect goes after those whose key is not larger.
void psect_sort(mem_class* cp, int key) {
  QASSERT(cp);
  psect_info* sorted = nullptr;
  for (psect_info* p = cp->psects; p;) {
    psect_info* next = p->next;
    psect_info** link = &sorted;
    while (*link && sort_key(*link, key) <= sort_key(p, key)) link = &(*link)->next;
    p->next = *link;
    *link = p;
    p = next;
  }
  cp->psects = sorted;
}

uint64_t psect_count_units(const mem_class* c, uint64_t* sums) {
  uint64_t local[N_UNITS];
  if (!sums) sums = local;
  for (int u = 0; u < N_UNITS; u++) sums[u] = 0;
  for (const psect_info* p = c->psects; p; p = p->next)
    if (p->unit < N_UNITS) sums[p->unit] += p->length;
  uint64_t total = 0;
  for (int u = 0; u < N_UNITS; u++) {
    uint64_t factor = (uint64_t)unit_factor(u);
    sums[u] = (sums[u] && sums[u] < factor) ? 1 : sums[u] / factor;
    total += sums[u];
  }
  return total;
}

double percent_of(double part, double whole) {
  if (whole == 0) return 0;
  return (double)((long double)part / whole * 100);
}
