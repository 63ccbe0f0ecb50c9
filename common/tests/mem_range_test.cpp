// Memory ranges, spaces and classes: adding with and without merging, chunks,
// subtraction and intersection, the -A range text both ways, allocation,
// free-space queries, copies of the model, and psects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mem_range.h"

namespace {

// A range list as "0-FF 200-2FF" (upper-case hexadecimal).
std::string text_of(const mem_range* r) {
  // Follows next to the end, so it can print a single block as well as a list, provided the
  // block's link is null. An empty list gives an empty string.
  std::string s;
  char buf[32];
  for (; r; r = r->next) {
    snprintf(buf, sizeof buf, "%s%X-%X", s.empty() ? "" : " ", r->lo, r->hi);
    s += buf;
  }
  return s;
}

// Adds the ranges of a text like "0-FF 200-2FF", each its own entry.
void add_ranges(mem_range** list, const char* text) {
  unsigned lo, hi;
  int n;
  // %n stores how many characters were read and is not counted in the result, hence the comparison
  // with 2. Merging is off, so "0-FF 100-1FF" stays two entries although they touch.
  for (const char* p = text; sscanf(p, "%x-%x%n", &lo, &hi, &n) == 2; p += n) mr_add(list, lo, hi, 0, false);
}

// The caller owns the new list and has to free it.
mem_range* ranges(const char* text) {
  mem_range* list = nullptr;
  add_ranges(&list, text);
  return list;
}

// Both ends are inclusive. A chunk of 0 adds the range in one piece, and other values cut it into
// pieces of that length.
struct add_step {
  uint32_t lo, hi, chunk;
  bool merge;
};

TEST(MemRange, AddAbsorbsOverlapsAndMergesOnlyWhenAsked) {
  // Input is mostly decimal and the result is hexadecimal, so 10 to 19 appears as A-13.
  // Overlapping ranges become one even without merge; ranges that only touch do so when merge is
  // set. For 30-50 followed by 0-FF in chunks of 40, the first chunk makes 0-50 and the second
  // extends it to 0-7F, while the later chunks stay apart. In the last case the address after
  // FFFFFFFF would wrap to 0, and the two ranges must not count as neighbours.
  struct {
    std::vector<add_step> steps;
    const char* result;
  } cases[] = {
      {{{0, 9, 0, true}, {10, 19, 0, true}}, "0-13"},
      {{{0, 9, 0, false}, {10, 19, 0, false}}, "0-9 A-13"},
      {{{0, 9, 0, true}, {10, 19, 0, true}, {5, 14, 0, false}}, "0-13"},
      {{{0, 9, 0, false}, {10, 19, 0, false}, {5, 14, 0, false}}, "0-13"},
      {{{0, 9, 0, false}, {10, 19, 0, false}, {2, 9, 0, true}}, "0-9 A-13"},  // contained: nothing changes
      {{{20, 29, 0, false}, {0, 9, 0, false}, {12, 15, 0, false}}, "0-9 C-F 14-1D"},
      {{{0, 3, 0, false}, {5, 7, 0, false}, {9, 12, 0, false}, {2, 10, 0, false}}, "0-C"},
      {{{0, 0xFF, 0x40, false}}, "0-3F 40-7F 80-BF C0-FF"},
      {{{0, 0x9F, 0x40, false}}, "0-3F 40-7F 80-9F"},
      {{{0, 0xFF, 0x40, true}}, "0-FF"},
      {{{0x30, 0x50, 0, false}, {0, 0xFF, 0x40, false}}, "0-7F 80-BF C0-FF"},
      {{{0, 0xFFFFFFFF, 0x80000000, false}}, "0-7FFFFFFF 80000000-FFFFFFFF"},
      {{{0xFFFFFFF0, 0xFFFFFFFF, 0, true}, {0, 0xF, 0, true}}, "0-F FFFFFFF0-FFFFFFFF"},
  };
  for (auto& c : cases) {
    mem_range* list = nullptr;
    for (auto& s : c.steps) mr_add(&list, s.lo, s.hi, s.chunk, s.merge);
    EXPECT_EQ(text_of(list), c.result);
    mr_free(list);
  }
}

TEST(MemRange, SubtractAndIntersect) {
  // Taking 10-1F and 80-8F out of 0-FF leaves three pieces, each ending one short of the hole or
  // starting one after it. The rows with FFFFFFFF and 0 check those steps at the limits, where
  // adding or subtracting one would wrap.
  struct {
    const char* a;
    const char* b;
    const char* difference;
    const char* overlap;
  } cases[] = {
      {"0-FF", "10-1F 80-8F", "0-F 20-7F 90-FF", "10-1F 80-8F"},
      {"0-F 20-2F", "8-27", "0-7 28-2F", "8-F 20-27"},
      {"0-FF 100-1FF", "", "0-FF 100-1FF", ""},
      {"", "0-F", "", ""},
      {"10-1F", "0-FFFF", "", "10-1F"},
      {"0-FFFFFFFF", "FFFFFFFF-FFFFFFFF", "0-FFFFFFFE", "FFFFFFFF-FFFFFFFF"},
      {"0-FFFFFFFF", "0-0", "1-FFFFFFFF", "0-0"},
  };
  for (auto& c : cases) {
    mem_range* a = ranges(c.a);
    mem_range* b = ranges(c.b);
    mem_range* d = mr_subtract(a, b);
    mem_range* i = mr_intersect(a, b);
    EXPECT_EQ(text_of(d), c.difference) << c.a << " less " << c.b;
    EXPECT_EQ(text_of(i), c.overlap) << c.a << " and " << c.b;
    // Results and inputs are freed separately, so neither result may share entries with a or b.
    mr_free(d);
    mr_free(i);
    mr_free(a);
    mr_free(b);
  }
}

TEST(MemRange, FreeCountCoversTheWholeAddressSpace) {
  EXPECT_EQ(mr_free_count(ranges("0-FF 200-20F")), 0x110u);
  // The full range has 2 to the power 32 addresses, one more than 32 bits can hold, so the count
  // has to be 64 bits wide.
  EXPECT_EQ(mr_free_count(ranges("0-FFFFFFFF")), 0x100000000u);
  mem_range* list = ranges("0-FF 200-20F");
  mem_range* copy = mr_copy(list);
  mr_free(list);
  // The copy is read after its source is gone, which works only if it has entries of its own.
  EXPECT_EQ(text_of(copy), "0-FF 200-20F");
  mr_free(copy);
}

TEST(MemRange, PrintBoundsWritesGlobalSymbols) {
  mem_range* list = ranges("0-FF 200-FFFFFFFF");
  testing::internal::CaptureStdout();
  // The low symbol is the first address, but the high one is one past the last: FF gives 256, and
  // FFFFFFFF gives 4294967296, which needs more than 32 bits. The digit in the name is the
  // position in the list.
  mr_print_bounds(list, "RAM");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\tGLOBAL\t__LRAM0\n__LRAM0\tEQU\t0\n\tGLOBAL\t__HRAM0\n__HRAM0\tEQU\t256\n"
            "\tGLOBAL\t__LRAM1\n__LRAM1\tEQU\t512\n\tGLOBAL\t__HRAM1\n__HRAM1\tEQU\t4294967296\n");
  mr_free(list);
}

TEST(MemRange, ParseNumberReadsTheBaseFromPrefixOrSuffix) {
  // Without prefix or suffix a number is decimal, so "1A" fails while "0FFH" is 255. Reading stops
  // after the suffix and leaves the rest to the caller, as in "0FFhx4" with "x4" left over. Values
  // above FFFFFFFF are refused, not cut to 32 bits.
  struct {
    const char* text;
    bool ok;
    uint32_t value;
    const char* rest;
  } cases[] = {
      {"10-", true, 10, "-"},        {"10d-", true, 10, "-"},     {"10D", true, 10, ""},
      {"10h-", true, 16, "-"},       {"0FFH", true, 255, ""},     {"0x1F-", true, 31, "-"},
      {"0X1f", true, 31, ""},        {"17q", true, 15, ""},       {"17o,", true, 15, ","},
      {"17O", true, 15, ""},         {"18q", false, 0, ""},       {"1A", false, 0, ""},
      {"h", false, 0, ""},           {"d", false, 0, ""},         {"0x", false, 0, ""},
      {"", false, 0, ""},            {"FFFFFFFFh", true, 0xFFFFFFFF, ""},
      {"100000000h", false, 0, ""},  {"4294967295", true, 0xFFFFFFFF, ""},
      {"4294967296", false, 0, ""},  {"0FFhx4", true, 255, "x4"},
  };
  for (auto& c : cases) {
    uint32_t value = 0;
    const char* end = nullptr;
    EXPECT_EQ(mr_parse_number(c.text, &end, &value), c.ok) << c.text;
    // After a failure the value and the end pointer are not examined, so nothing is promised about
    // them.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_STREQ(end, c.rest) << c.text;
    }
  }
}

// A space "ram" with classes of the given names.
struct model {
  // Must stay declared before s, because members are initialised in order and the initialiser of s
  // passes the address of this one.
  mem_space* spaces = nullptr;
  mem_space* s = ms_add(&spaces, "ram", "data memory", UNIT_BYTE);
  ~model() { ms_free_list(spaces); }
  // Asking again for a name returns the class already there, as the BANK0 test shows, so the
  // helper both adds and finds.
  mem_class* cls(const char* name, int64_t boundary = -1, uint32_t size = 0) {
    return ms_class(s, name, UNIT_BYTE, boundary, size);
  }
};

TEST(MemRange, ParseRangesDefinesEachCopyApart) {
  // Each copy starts where the last one ended: 0-0FFhx4 is 256 addresses long, giving starts at 0,
  // 100, 200 and 300. Copies touch but stay separate entries. The count may follow x, X or *, and
  // an -A before the class name is accepted.
  struct {
    const char* text;
    const char* defined;
  } cases[] = {
      {"RAM=0-0FFhx4", "0-FF 100-1FF 200-2FF 300-3FF"},
      {"RAM=0-0FFh*2,400h-4FFh", "0-FF 100-1FF 400-4FF"},
      {"RAM=0-0FFhX1", "0-FF"},
      {"RAM=10-20d", "A-14"},
      {"RAM=10q-17q", "8-F"},
      {"RAM=0x10-0x1F", "10-1F"},
      {"-ARAM=0-7,8-0Fh", "0-7 8-F"},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM");
    mc_parse_ranges(ram, c.text);
    EXPECT_EQ(text_of(ram->defined), c.defined) << c.text;
  }
}

TEST(MemRangeDeathTest, BadRangeTextIsFatal) {
  // The messages are regular expressions, hence the escaped brackets. A high end below the low end
  // gives 445, the same number as one that cannot be read. A count of zero, a missing count and
  // copies that pass the end of the address space all give 448: each range up to 0FFFFFFFh is
  // 10000000h long, so sixteen fill the space.
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"RAM=1-2,3", "444"},
      {"RAM", "\\(11\\) Bad spec in memory range option"},
      {"RAM=", "\\(12\\) Missing address in memory range option"},
      {"RAM=G-1", "443.*RAM=G-1"},
      {"RAM=1-G", "445.*RAM=1-G"},
      {"RAM=20-10", "445"},
      {"RAM=0-1x", "448"},
      {"RAM=0-1x0", "448"},
      {"RAM=0-0FFFFFFFhx20", "448"},
      {"RAM=0-1;2-3", "449.*;2-3"},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM");
    EXPECT_EXIT(mc_parse_ranges(ram, c.text), testing::ExitedWithCode(1), c.message) << c.text;
  }
}

TEST(MemRange, SpacesAndClassesAreFoundByName) {
  model m;
  ms_add(&m.spaces, "rom", "program memory", UNIT_BYTE);
  mem_class* bank0 = m.cls("BANK0");
  EXPECT_EQ(m.cls("BANK0"), bank0);
  EXPECT_EQ(bank0->space, m.s);
  // Spaces are found regardless of case, but classes need the exact name, as the failed search for
  // "code" shows. The new space was linked after the first one.
  EXPECT_EQ(ms_find(m.spaces, "ROM"), m.s->next);
  EXPECT_EQ(ms_find(m.spaces, "eeprom"), nullptr);
  mem_class* code = ms_class(m.s->next, "CODE", UNIT_BYTE, -1, 0);
  EXPECT_EQ(ms_find_class(m.spaces, "CODE"), code);
  EXPECT_EQ(ms_find_class(m.spaces, "code"), nullptr);
  EXPECT_STREQ(unit_name(UNIT_WORD), "word");
  EXPECT_EQ(unit_factor(UNIT_WORD), 2);
}

TEST(MemRange, AllocationTakesAnExactFitFirstThenCutsALongerRange) {
  // An exact fit wins even when a longer range comes first: 16 addresses come from 20-2F, not from
  // 0-1F. Otherwise a longer range is cut at its bottom or, with from_top, at its top, so 20-3F
  // yields 30-3F. MA_LOOK reports the whole range that would serve and marks nothing. A size of 0
  // finds nothing.
  struct {
    const char* defined;
    uint32_t size;
    int action;
    bool from_top;
    bool found;
    const char* block;
    const char* used;
    const char* reserved;
  } cases[] = {
      {"0-7 20-3F", 16, MA_USE, false, true, "20-2F", "20-2F", ""},
      {"0-7 20-3F", 16, MA_USE, true, true, "30-3F", "30-3F", ""},
      {"0-1F 20-2F", 16, MA_USE, false, true, "20-2F", "20-2F", ""},
      {"0-7 20-3F", 16, MA_RESERVE, false, true, "20-2F", "", "20-2F"},
      {"0-7 20-3F", 16, MA_LOOK, true, true, "20-3F", "", ""},
      {"0-7 20-3F", 8, MA_LOOK, false, true, "0-7", "", ""},
      {"0-7 20-3F", 33, MA_USE, false, false, "", "", ""},
      {"0-7", 0, MA_USE, false, false, "", "", ""},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM");
    mem_class* other = m.cls("OTHER");
    add_ranges(&ram->defined, c.defined);
    // Starts zeroed so that its link is null when text_of follows it.
    mem_range block{};
    ASSERT_EQ(mc_alloc_ex(m.s, ram, c.size, c.action, c.from_top, &block), c.found) << c.defined << " " << c.size;
    if (c.found) {
      EXPECT_EQ(text_of(&block), c.block);
    }
    EXPECT_EQ(text_of(other->used), c.used);  // marked in every class of the space
    EXPECT_EQ(text_of(ram->reserved), c.reserved);
  }
}

TEST(MemRange, AllocationSkipsUsedAndReservedRanges) {
  model m;
  mem_class* ram = m.cls("RAM");
  add_ranges(&ram->defined, "0-FF");
  mem_range block{};
  // The reservation takes 0-F although nothing is marked used yet, so the next request has to
  // start at 10.
  ASSERT_TRUE(mc_alloc(m.s, ram, 0x10, MA_RESERVE, &block));
  ASSERT_TRUE(mc_alloc(m.s, ram, 0x10, MA_USE, &block));
  EXPECT_EQ(text_of(&block), "10-1F");
  mem_range largest = mc_largest_free(ram);
  EXPECT_EQ(text_of(&largest), "20-FF");
  // Committing moves the reserved 0-F into the used list, where it joins 10-1F to form one range,
  // and leaves the reserved list empty.
  ms_commit_reserved(m.s);
  EXPECT_EQ(text_of(ram->used), "0-1F");
  EXPECT_EQ(ram->reserved, nullptr);
}

TEST(MemRangeDeathTest, AnUnknownAllocationActionIsFatal) {
  model m;
  mem_class* ram = m.cls("RAM");
  add_ranges(&ram->defined, "0-FF");
  mem_range block{};
  EXPECT_EXIT(mc_alloc_ex(m.s, ram, 1, 4, false, &block), testing::ExitedWithCode(1),
              "\\(10\\) Illegal action in memory allocation");
}

TEST(MemRange, FreeSpaceQueries) {
  // The free size still counts reserved space: 0-F, 20-2F and 40-5F make 40h although 40-4F is
  // reserved. The largest free range leaves it out, so 50-5F only ties with 0-F, and the first one
  // wins. With nothing free the lowest is FFFFFFFF, the highest 0 and the largest 0-FFFFFFFF, so
  // check the size before using those results.
  struct {
    const char* defined;
    const char* used;
    const char* reserved;
    uint32_t lowest, highest;
    uint64_t size;
    const char* largest;
  } cases[] = {
      {"0-FF 200-27F", "0-F", "", 0x10, 0x27F, 0x170, "10-FF"},
      {"0-F 20-2F 40-5F", "", "40-4F", 0, 0x5F, 0x40, "0-F"},
      {"0-F", "0-F", "", 0xFFFFFFFF, 0, 0, "0-FFFFFFFF"},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM");
    add_ranges(&ram->defined, c.defined);
    add_ranges(&ram->used, c.used);
    add_ranges(&ram->reserved, c.reserved);
    EXPECT_EQ(mc_lowest_free(ram), c.lowest);
    EXPECT_EQ(mc_highest_free(ram), c.highest);
    EXPECT_EQ(mc_free_size(ram), c.size);
    // The space has this one class, so its total must equal the free size of the class.
    EXPECT_EQ(ms_free_size(m.s), c.size);
    mem_range largest = mc_largest_free(ram);
    EXPECT_EQ(text_of(&largest), c.largest) << c.defined;
  }
}

TEST(MemRange, FormatWritesTheFreeRangesInLinkerSyntax) {
  // Neighbouring ranges of equal length fold into one with a count, so 0-FF and 100-1FF become
  // 00h-0FFhx2; a gap or a different length starts a new item. A boundary is written after a
  // slash. A class size adds a middle number, the start plus the size less one: 100h with size 10h
  // gives 010Fh. If nothing is free the text is empty, without even the option.
  struct {
    const char* defined;
    const char* used;
    int64_t boundary;
    uint32_t size;
    const char* text;
  } cases[] = {
      {"0-FF 100-1FF", "", -1, 0, "-ARAM=00h-0FFhx2"},
      {"0-7F", "", 0x100, 0, "-ARAM=00h-07Fh/0100h"},
      {"0-FF 100-1FF", "", 0x100, 0, "-ARAM=00h-0FFh/0100hx2"},
      {"0-FF 100-1FF 200-27F", "", 0x100, 0, "-ARAM=00h-0FFh/0100hx2,0200h-027Fh"},
      {"0-FF 100-1FF 200-27F", "", -1, 0, "-ARAM=00h-0FFhx2,0200h-027Fh"},
      {"0-FF 200-2FF", "", -1, 0, "-ARAM=00h-0FFh,0200h-02FFh"},
      {"0-FF", "0-F 80-8F", -1, 0, "-ARAM=010h-07Fh,090h-0FFh"},
      {"0-FF 100-1FF", "", -1, 0x10, "-ARAM=00h-0Fh-0FFh,0100h-010Fh-01FFh"},
      {"0-F", "0-F", -1, 0, ""},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM", c.boundary, c.size);
    add_ranges(&ram->defined, c.defined);
    add_ranges(&ram->used, c.used);
    char* text = mc_format(ram, "-A", "RAM");
    EXPECT_STREQ(text, c.text) << c.defined;
    // The text is allocated for the caller, who releases it with free.
    free(text);
  }
}

TEST(MemRange, FormatBanksLimitsTheClassToAWindow) {
  model m;
  mem_class* ram = m.cls("RAM", 0x100);
  add_ranges(&ram->defined, "0-FF 100-1FF 200-2FF");
  add_ranges(&ram->used, "100-10F");
  // Only the part between 100 and 2FF is written. The used 100-10F shortens the first range to
  // 110-1FF, which then differs in length from 200-2FF, so the two are not folded.
  char* text = mc_format_banks(ram, "-A", "BIGRAM", 0x100, 0x2FF);
  EXPECT_STREQ(text, "-ABIGRAM=0110h-01FFh,0200h-02FFh");
  free(text);
  // The window applies to the text alone; the class keeps all its ranges.
  EXPECT_EQ(text_of(ram->defined), "0-FF 100-1FF 200-2FF");
}

TEST(MemRange, RepeatedRangesStopAtTheClassTop) {
  // Copies are added while they lie below the top of the class, 3FF: the range at 360 fits and the
  // one at 460 is left out. A step of 0 adds the range once, since it could never advance. A start
  // above the top adds nothing.
  struct {
    uint32_t lo, hi, step;
    const char* used;
  } cases[] = {
      {0x60, 0x7F, 0x100, "60-7F 160-17F 260-27F 360-37F"},
      {0x60, 0x7F, 0, "60-7F"},
      {0x400, 0x40F, 0x100, ""},
  };
  for (auto& c : cases) {
    model m;
    mem_class* ram = m.cls("RAM");
    add_ranges(&ram->defined, "0-3FF");
    mc_add_repeated(ram, SEL_USED, c.lo, c.hi, c.step);
    EXPECT_EQ(text_of(ram->used), c.used);
  }
}

TEST(MemRange, ClassRangeOperations) {
  model m;
  mem_class* ram = m.cls("RAM");
  mem_class* other = m.cls("OTHER");
  mc_add_range(ram, SEL_DEFINED, 0, 0xFF, 0x40);
  EXPECT_EQ(text_of(ram->defined), "0-3F 40-7F 80-BF C0-FF");
  EXPECT_EQ(mc_top(ram), 0xFFu);
  EXPECT_TRUE(mr_contains(0x80, ram));
  EXPECT_FALSE(mr_contains(0x100, ram));
  // Looks up the range by its start address. A new end of 0 keeps the length, so 0-3F becomes
  // 200-23F; the next call gives an end and shortens 40-7F to 20-2F.
  mc_move_range(ram, 0, 0x200, 0);
  EXPECT_EQ(text_of(ram->defined), "40-7F 80-BF C0-FF 200-23F");
  mc_move_range(ram, 0x40, 0x20, 0x2F);
  EXPECT_EQ(text_of(ram->defined), "20-2F 80-BF C0-FF 200-23F");
  // Works on the whole space, so the range appears in the class other too, though nothing was
  // added to it directly.
  ms_add_range(m.s, SEL_USED, 0x80, 0x8F, 0);
  EXPECT_EQ(text_of(other->used), "80-8F");
  add_ranges(&other->defined, "0-9F");
  // Keeps only what lies within the ranges defined for other, 0-9F: 80-BF shrinks to 80-9F and the
  // higher ranges go. The part used in other, 80-8F, stays in the result.
  mc_restrict(ram, other, true);
  EXPECT_EQ(text_of(ram->defined), "20-2F 80-9F");
  // Empties the lists but keeps the space and its classes, so ram and other can still be read
  // afterwards.
  ms_clear(m.s);
  EXPECT_EQ(ram->defined, nullptr);
  EXPECT_EQ(other->used, nullptr);
  EXPECT_EQ(m.s->cleared, 1);
}

TEST(MemRange, CopiesOwnTheirLists) {
  model m;
  mem_class* ram = m.cls("RAM", 0x100, 0);
  add_ranges(&ram->defined, "0-FF");
  add_ranges(&ram->used, "0-F");
  add_ranges(&ram->reserved, "10-1F");
  psect_set(ram, "data", UNIT_BYTE, "initialised data", 0, 0, 4);
  mem_space* copy = ms_copy_list(m.spaces);
  mem_class* c = copy->classes;
  // The copied class must point to the copied space; a link to the old one would dangle once the
  // original is freed.
  EXPECT_EQ(c->space, copy);
  EXPECT_EQ(c->boundary, 0x100);
  mc_add_range(c, SEL_USED, 0x20, 0x2F, 0);
  psect_set(c, "data", UNIT_BYTE, "changed", 0, 0, 0);
  EXPECT_EQ(text_of(ram->used), "0-F");
  EXPECT_EQ(text_of(c->used), "0-F 20-2F");
  EXPECT_EQ(text_of(c->reserved), "10-1F");
  EXPECT_STREQ(ram->psects->description, "initialised data");
  // The original is freed by the model's destructor after this, so anything the two shared would
  // be released twice.
  ms_free_list(copy);
}

TEST(MemRange, PsectsOfAClass) {
  model m;
  mem_class* ram = m.cls("RAM");
  psect_info* text0 = psect_set(ram, "text0", UNIT_WORD, "code", 0x100, 0x100, 8);
  EXPECT_EQ(psect_set(ram, "text0", UNIT_BYTE, nullptr, 0, 0, 0), text0);  // no length: the same entry
  EXPECT_EQ(text0->unit, UNIT_WORD);                                        // the unit is set once
  // The new entry is given no description and takes "code" from the earlier one of that name. Its
  // fifth and sixth arguments differ, and load is the sixth.
  psect_info* again = psect_set(ram, "text0", UNIT_WORD, nullptr, 0x200, 0x300, 6);
  EXPECT_NE(again, text0);  // a length on an entry with a length: a second entry
  EXPECT_STREQ(again->description, "code");
  EXPECT_EQ(again->load, 0x300u);
  // The family is the name without its trailing digits, so text12 finds the description of text0.
  // Digits after an underscore belong to the name, which keeps bss_1 and bss_2 apart below.
  psect_info* text12 = psect_set(ram, "text12", UNIT_WORD, nullptr, 0x80, 0x80, 1);
  EXPECT_STREQ(text12->description, "code");  // same family: "text"
  psect_set(ram, "bss_1", UNIT_BIT, "bits", 0x10, 0x10, 3);
  EXPECT_EQ(psect_describe(ram->psects, "bss_2"), nullptr);  // digits after "_" stay
  EXPECT_STREQ(psect_describe(ram->psects, "bss_1"), "bits");
  EXPECT_EQ(psect_kind(ram, "bss_1"), UNIT_BIT);
  EXPECT_EQ(psect_kind(ram, "none"), 0);

  uint64_t sums[N_UNITS];
  // The word lengths are added first and divided by the factor 2 afterwards: 15 bytes give 7
  // words, the odd byte dropped.
  EXPECT_EQ(psect_count_units(ram, sums), 7u + 3u);  // (8 + 6 + 1) bytes of words, 3 bits
  EXPECT_EQ(sums[UNIT_WORD], 7u);
  EXPECT_EQ(sums[UNIT_BIT], 3u);

  struct {
    int key;
    // Key 1 sorts by the fifth argument of psect_set, key 2 by the sixth and key 3 by the length.
    // By length, text12 with 1 comes before bss_1 with 3, then the two text0 entries with 6 and 8.
    const char* order;
  } sorts[] = {{1, "bss_1 text12 text0 text0"}, {2, "bss_1 text12 text0 text0"}, {3, "text12 bss_1 text0 text0"}};
  for (auto& s : sorts) {
    psect_sort(ram, s.key);
    std::string order;
    for (psect_info* p = ram->psects; p; p = p->next) order += std::string(order.empty() ? "" : " ") + p->name;
    EXPECT_EQ(order, s.order) << "key " << s.key;
  }
}

TEST(MemRange, PsectSortKeepsTheOrderOfEqualKeys) {
  model m;
  mem_class* ram = m.cls("RAM");
  psect_set(ram, "a", UNIT_BYTE, nullptr, 5, 0, 2);
  psect_set(ram, "b", UNIT_BYTE, nullptr, 1, 0, 1);
  psect_set(ram, "c", UNIT_BYTE, nullptr, 3, 0, 2);
  psect_set(ram, "d", UNIT_BYTE, nullptr, 3, 0, 1);
  struct {
    int key;
    // Each sort starts from the order the previous one left. Key 2 meets equal values and changes
    // nothing. Key 1 leaves d before c, both at 3, and moves a, at 5, to the end. The last sort
    // therefore gives c before a, although the first had a before c.
    const char* order;
  } sorts[] = {{3, "bdac"}, {2, "bdac"}, {1, "bdca"}, {3, "bdca"}};
  for (auto& s : sorts) {
    psect_sort(ram, s.key);
    std::string order;
    for (psect_info* p = ram->psects; p; p = p->next) order += p->name;
    EXPECT_EQ(order, s.order) << "key " << s.key;
  }
  uint64_t sums[N_UNITS];
  EXPECT_EQ(psect_count_units(ram, sums), 6u);
}

TEST(MemRange, AWordSumBelowItsFactorCountsOne) {
  model m;
  mem_class* ram = m.cls("RAM");
  psect_set(ram, "w", UNIT_WORD, nullptr, 0, 0, 1);
  uint64_t sums[N_UNITS];
  // One byte divided by 2 would give 0 words, which would hide that the class holds something, so
  // it counts as 1. The array is not initialised here, so the call has to set the untouched units
  // to 0 itself.
  EXPECT_EQ(psect_count_units(ram, sums), 1u);
  EXPECT_EQ(sums[UNIT_WORD], 1u);
  EXPECT_EQ(sums[UNIT_BYTE], 0u);
}

TEST(MemRange, PercentOf) {
  EXPECT_DOUBLE_EQ(percent_of(1, 4), 25.0);
  // A whole of 0 gives 0 percent instead of a division by zero.
  EXPECT_DOUBLE_EQ(percent_of(5, 0), 0.0);
}

TEST(MemRangeDeathTest, MisuseStopsWithTheCondition) {
  mem_range* list = nullptr;
  EXPECT_DEATH(mr_add(&list, 10, 9, 0, false), "Assertion failed: \\(long\\)size >= 0");
  EXPECT_DEATH(mr_add(nullptr, 0, 9, 0, false), "Assertion failed: mrp");
  EXPECT_DEATH(ms_add(nullptr, "x", "y", 0), "Assertion failed: mspp");
  // The comma ends the condition in the message, so a longer condition that merely begins with
  // "ms" would not match.
  EXPECT_DEATH(ms_class(nullptr, "x", 0, -1, 0), "Assertion failed: ms,");
  EXPECT_DEATH(mc_move_range(nullptr, 0, 0, 0), "Assertion failed: cp");
  EXPECT_DEATH(psect_sort(nullptr, 1), "Assertion failed: cp");
}

}  // namespace
