// Unit tables of the COFF family: type words of both forms, the name field
// rule, recognition by magic, the target chosen by -p, section names of
// segments that share a name, and each writer's output read back by its
// reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coff.h"
#include "msg.h"
#include "test_support.h"
#include "xalloc.h"

namespace {

struct CoffTest : ::testing::Test {
  void SetUp() override {
    msg_init();
    msg_set_sink(capture);
    messages.clear();
    model_reset();
    sdb_reset();
    coff_target_number = 0;
    run.classes.clear();
    run.processor_tokens.clear();
    run.processor[0] = 0;
  }
  void TearDown() override { msg_set_sink(nullptr); }
};

TEST(CoffTypeWord, Table) {
  struct row {
    type_chain* chain;
    bool microchip;
    uint32_t word;
    uint16_t size;
    std::vector<uint16_t> dims;
  };
  type_elem i2 = basic(BC_SIGNED, 2), u1 = basic(BC_UNSIGNED, 1), l4 = basic(BC_SIGNED, 4);
  const row rows[] = {
      {chain({i2}), false, 0x04, 0, {}},
      {chain({basic(BC_VOID, 0)}), false, 0x01, 0, {}},
      {chain({u1}), false, 0x0C, 0, {}},
      {chain({basic(BC_UNSIGNED, 2)}), false, 0x0E, 0, {}},
      {chain({l4}), false, 0x05, 0, {}},
      {chain({basic(BC_SIGNED, 3)}), false, 0x00, 0, {}},
      {chain({i2, derived(TK_ARRAY, 3)}), false, 0x34, 6, {3}},
      {chain({i2, derived(TK_ARRAY, 3), derived(TK_ARRAY, 2)}), false, 0xF4, 12, {2, 3}},
      {chain({i2, derived(TK_POINTER)}), false, 0x14, 0, {}},
      {chain({i2, derived(TK_FUNCTION)}), false, 0x24, 0, {}},
      {chain({i2, derived(TK_FUNCTION), derived(TK_POINTER)}), false, 0x94, 0, {}},
      {chain({i2, derived(TK_QUALIFIER, 1), derived(TK_POINTER)}), false, 0x14, 0, {}},
      {chain({i2, derived(TK_POINTER), derived(TK_ARRAY, 5)}), false, 0x74, 20, {5}},   // pointers of 4 bytes
      // The PIC COFF: 5 bits of basic type, 3-bit derivations, 3-byte types, 2-byte pointers.
      {chain({i2}), true, 0x04, 0, {}},
      {chain({basic(BC_SIGNED, 3)}), true, 17, 0, {}},
      {chain({basic(BC_UNSIGNED, 3)}), true, 18, 0, {}},
      {chain({basic(BC_UNSIGNED, 2)}), true, 14, 0, {}},
      {chain({i2, derived(TK_ARRAY, 3)}), true, 0x64, 6, {3}},
      {chain({i2, derived(TK_ARRAY, 3), derived(TK_ARRAY, 2)}), true, 0x364, 12, {2, 3}},
      {chain({i2, derived(TK_POINTER)}), true, 0x24, 0, {}},
      {chain({i2, derived(TK_FUNCTION)}), true, 0x44, 0, {}},
      {chain({u1, derived(TK_POINTER), derived(TK_ARRAY, 4)}), true, 0x16C, 8, {4}},
  };
  for (const row& r : rows) {
    coff_type t = coff_type_word(r.chain, r.microchip, 11);
    EXPECT_EQ(t.word, r.word) << std::hex << r.word;
    EXPECT_EQ(t.size, r.size) << std::hex << r.word;
    for (size_t k = 0; k < r.dims.size(); k++) EXPECT_EQ(t.dims[k], r.dims[k]) << std::hex << r.word;
    EXPECT_EQ(t.has_aux, !r.dims.empty()) << std::hex << r.word;
  }
  // Four dimensions at most; the size counts them all (kept to 16 bits).
  coff_type t = coff_type_word(chain({u1, derived(TK_ARRAY, 2), derived(TK_ARRAY, 3), derived(TK_ARRAY, 4),
                                      derived(TK_ARRAY, 5), derived(TK_ARRAY, 6)}), true, 0);
  EXPECT_EQ(t.dims[0], 6);
  EXPECT_EQ(t.dims[3], 3);
  EXPECT_EQ(t.size, 720);
}

// Each form's row holds together: the class and auxiliary count close the
// symbol entry, the type word holds the basic type and at least four
// derivations, the dump names every basic type the writer's table sizes, a
// fixed line entry holds what its layout puts in it, and the named classes
// stay within the class table.
TEST(CoffFlavour, RowsHoldTogether) {
  for (const coff_flavour* fl : {&coff_generic_flavour, &coff_pic_flavour}) {
    EXPECT_EQ(fl->class_at + 2, fl->symbol_size);
    EXPECT_EQ(14 + fl->type_bytes, fl->class_at);
    EXPECT_EQ(fl->type_at, 14u);
    EXPECT_EQ(fl->dump, &coff_generic_dump);
    EXPECT_GE(8 * fl->type_bytes, fl->basic_shift + 4 * fl->derived_bits);
    EXPECT_LE(fl->basic_names, 19u);
    EXPECT_LE(fl->last_high_class, 109);
    EXPECT_GE(fl->top_section_flag, 1);
    EXPECT_LE(fl->top_section_flag, 16);
    if (fl->line_size) {
      EXPECT_EQ(fl->line_size, fl->has_line_source ? 16u : 6u);
    }
    if (fl->magic) {
      EXPECT_TRUE(fl->byte_order == 0 && fl->header_flags && fl->pointer_size && fl->basic_sizes);
    }
    for (uint32_t size = 1; size <= 4; size++) {
      if (fl->signed_codes[size] == 0xFF || !fl->signed_codes[size]) continue;
      EXPECT_LT(static_cast<uint32_t>(fl->signed_codes[size]), fl->basic_names) << size;
      if (!fl->basic_sizes) continue;
      EXPECT_EQ(coff_basic_table(fl->basic_sizes, fl->signed_codes[size]), size);
      EXPECT_EQ(coff_basic_table(fl->basic_sizes, fl->unsigned_codes[size]), size);
    }
  }
  // The PIC form is its own: the header, section numbers and line entries differ from the generic one.
  EXPECT_TRUE(coff_pic_flavour.has_abs_section);
  EXPECT_FALSE(coff_generic_flavour.has_abs_section);
  EXPECT_EQ(coff_generic_flavour.magic, 0);
}

// ICOFF's row: a name offset, the value before a 32-bit section number, the
// class and type byte closing the entry, no auxiliary count, big-endian.
TEST(CoffFlavour, IcoffRow) {
  const coff_flavour& fl = coff_icoff_flavour;
  EXPECT_EQ(fl.class_at + 2, fl.symbol_size);
  EXPECT_EQ(fl.value_at + 4, 8u);
  EXPECT_EQ(12 + fl.section_bytes, fl.class_at);
  EXPECT_FALSE(fl.has_aux_count);
  EXPECT_TRUE(fl.has_plain_string_table);
  EXPECT_EQ(fl.byte_order, 1);
  EXPECT_EQ(fl.line_size, 6u);
  EXPECT_FALSE(fl.has_line_source);
  EXPECT_EQ(fl.type_bytes, 1u);
  EXPECT_EQ(fl.type_at, fl.class_at + 1);
  EXPECT_EQ(fl.dump, &coff_icoff_dump);
}

// The class tables: what the readers take and what they warn about, and how the dumps show a class.
TEST(CoffFlavour, ClassTables) {
  struct { const coff_flavour* fl; int cls; uint8_t role; } reads[] = {
      {&coff_generic_flavour, 2, COFF_SYMBOL}, {&coff_generic_flavour, 4, COFF_QUIET},
      {&coff_generic_flavour, 7, COFF_WARN},   {&coff_generic_flavour, 103, COFF_FILE},
      {&coff_generic_flavour, 107, COFF_WARN}, {&coff_pic_flavour, 107, COFF_QUIET},
      {&coff_pic_flavour, 109, COFF_QUIET},    {&coff_pic_flavour, -1, COFF_WARN},
      {&coff_icoff_flavour, 1, COFF_SYMBOL},   {&coff_icoff_flavour, 3, COFF_SYMBOL},
      {&coff_icoff_flavour, 55, COFF_FILE},    {&coff_icoff_flavour, 31, COFF_QUIET},
      {&coff_icoff_flavour, 0, COFF_WARN},     {&coff_icoff_flavour, 103, COFF_WARN},
  };
  for (const auto& r : reads) EXPECT_EQ(coff_class_what(r.fl->read_classes, r.cls, COFF_WARN), r.role) << r.cls;
  EXPECT_EQ(coff_class_what(coff_generic_flavour.dump_classes, 108, COFF_NAME), COFF_NAME);
  EXPECT_EQ(coff_class_what(coff_pic_flavour.dump_classes, 108, COFF_NAME), COFF_LIST_TOGGLE);
  EXPECT_EQ(coff_class_what(coff_generic_flavour.dump_classes, 103, COFF_NAME), COFF_FILE_NAME);
  EXPECT_EQ(coff_class_what(coff_pic_flavour.dump_classes, 103, COFF_NAME), COFF_FILE_INDEXED);
  EXPECT_EQ(coff_class_what(coff_pic_flavour.dump_classes, 127, COFF_NAME), COFF_PLACED);
}

// Only PIC30 and PIC24 have the frame pointer, DOS paths, one line entry a
// number and classes without lines; every PIC target's magic reads an a.out header.
TEST(CoffTarget, Traits) {
  for (int t = 1; t < COFF_TARGET_COUNT; t++) {
    const coff_target& r = coff_targets[t];
    bool pic30 = r.magic == 0x3612;
    EXPECT_EQ(r.has_frame_pointer, pic30) << r.name;
    EXPECT_EQ(r.has_dos_paths, pic30) << r.name;
    EXPECT_EQ(r.has_line_per_number, pic30) << r.name;
    EXPECT_EQ(r.left_out_classes != nullptr, pic30) << r.name;
    EXPECT_EQ(r.has_aout_header, r.magic == 0x3612 || r.magic == 0x3412) << r.name;
  }
}

TEST(CoffNameField, InPlaceOrInTheStringTable) {
  coff_strings st;
  uint8_t f[8];
  coff_name_field(&st, f, "exactly8");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 8), "exactly8");
  EXPECT_TRUE(st.bytes.empty());
  coff_name_field(&st, f, "ninechars");
  byte_order = 0;
  EXPECT_EQ(get_u32(f), 0u);
  EXPECT_EQ(get_u32(f + 4), 4u);
  coff_name_field(&st, f, "another_long_one");
  EXPECT_EQ(get_u32(f + 4), 14u);
  coff_name_field(&st, f, "ninechars");   // kept once
  EXPECT_EQ(get_u32(f + 4), 4u);
  std::string table = std::string(4, '\0') + st.bytes;
  EXPECT_EQ(coff_field_name(f, reinterpret_cast<const uint8_t*>(table.data()), table.size()), "ninechars");
  put_u32(f + 4, 1000);   // an offset outside the table reads as no name
  EXPECT_EQ(coff_field_name(f, reinterpret_cast<const uint8_t*>(table.data()), table.size()), "");
}

TEST_F(CoffTest, RecognitionByMagic) {
  struct row {
    uint8_t b0, b1;
    bool coff, mcoff, icoff;
    int target;
  };
  const row rows[] = {{0x00, 0x00, false, false, false, 0}, {0x34, 0x12, true, false, false, 8},
                      {0x36, 0x12, true, false, false, 6},  {0x01, 0x50, true, false, false, 1},
                      {0x40, 0x12, false, true, false, 0},  {0x01, 0x81, false, false, true, 0}};
  for (const row& r : rows) {
    uint8_t h[20] = {r.b0, r.b1};
    src_file in;
    src_init(&in, "x", h, sizeof h);
    coff_target_number = 0;
    EXPECT_EQ(coff_check(&in), r.coff) << int(r.b0);
    EXPECT_EQ(coff_target_number, r.target) << int(r.b0);
    EXPECT_EQ(mcoff_check(&in), r.mcoff) << int(r.b0);
    EXPECT_EQ(icoff_check(&in), r.icoff) << int(r.b0);
  }
  uint8_t many[20] = {0x34, 0x12, 0xE9, 0x03};   // 1001 sections
  src_file in;
  src_init(&in, "x", many, sizeof many);
  EXPECT_FALSE(coff_check(&in));
}

TEST_F(CoffTest, TargetFromProcessorTokens) {
  run.classes = {"CODE"};
  struct row {
    const char* processor;
    std::vector<std::string> tokens;
    int target;
  };
  const row rows[] = {{"18F452", {"pic18"}, 11}, {"18F452", {"PIC1"}, 8}, {"sh", {}, 5}, {"x", {"h8/300h"}, 4}};
  for (const row& r : rows) {
    coff_target_number = 0;
    snprintf(run.processor, sizeof run.processor, "%s", r.processor);
    run.processor_tokens = r.tokens;
    std::vector<uint8_t> out = written(coff_write);
    EXPECT_EQ(coff_target_number, r.target) << r.processor;
    ASSERT_GE(out.size(), 20u);
    EXPECT_EQ(out[0] << 8 | out[1], coff_targets[r.target].magic);
  }
}

TEST_F(CoffTest, SegmentsOfOneNameAndRoundTrip) {
  run.classes = {"CODE"};
  snprintf(run.processor, sizeof run.processor, "%s", "18F452");
  run.processor_tokens = {"PIC18"};
  uint32_t code = model_add_segment("CODE", 0, 0, 0, 0);
  model_add_segment("text", 0x10, 4, 0x10, code);
  model_add_segment("text", 0x20, 4, 0x20, code);
  model_add_segment("a_long_segment", 0x30, 4, 0x30, code);
  const uint8_t bytes[] = {1, 2, 3, 4};
  model_add_data(0x10, 4, bytes, 0);
  uint32_t f = model_add_file("m.c");
  model_add_symbol("_main", 0x10, code, f, 0);
  model_add_symbol("a_long_symbol_name", 0x12, code, f, 0);
  model_finish();
  std::vector<uint8_t> out = written(coff_write);
  ASSERT_GE(out.size(), 20u + 4 * 40);
  byte_order = 0;
  EXPECT_EQ(get_u16(&out[2]), 4u);   // three segment sections and one data section
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&out[20]), 4), "text");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&out[60]), 6), "text.1");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&out[100]), 8), "a_long_s");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&out[140]), 6), "_text0");
  EXPECT_EQ(get_u32(&out[140 + 36]), 0x20u);
  EXPECT_EQ(get_u32(&out[140 + 20]), 20u + 40 * 4 + 40 * 4);   // raw data after the gap of one header per segment
  EXPECT_EQ(get_u32(&out[60 + 36]), 0x80u);
  // Read back: the segments, the data block, the symbols of the file.
  model_reset();
  src_file in;
  src_init(&in, "test.cof", out.data(), out.size());
  ASSERT_TRUE(coff_check(&in));
  EXPECT_EQ(coff_target_number, 8);   // the first row with the magic
  ASSERT_TRUE(coff_read(&in));
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_NE(model_find_segment("text.1"), nullptr);
  EXPECT_EQ(model_find_segment("text.1")->start, 0x20u);
  ASSERT_NE(model_find_symbol("a_long_symbol_name"), nullptr);
  EXPECT_EQ(model_find_symbol("a_long_symbol_name")->value, 0x12u);
  ASSERT_EQ(vec_size(model.data), 1u);
  EXPECT_EQ(static_cast<model_data*>(vec_get(model.data, 0))->bytes[3], 4);
}

TEST_F(CoffTest, IcoffSymbolsAndSections) {
  uint32_t seg = model_add_segment("text", 0x100, 2, 0x100, 0);
  model_add_segment("bss", 0x200, 8, 0x200, 0);
  const uint8_t bytes[] = {0xAB, 0xCD};
  model_add_data(0x100, 2, bytes, seg);
  uint32_t f = model_add_file("m.c");
  model_add_symbol("abs", 5, 0, f, MS_ABSOLUTE);
  model_add_symbol("loc", 0x101, seg, f, MS_LOCAL);
  model_add_symbol("glob", 0x100, seg, f, 0);
  model_finish();
  std::vector<uint8_t> out = written(icoff_write);
  byte_order = 1;
  ASSERT_GE(out.size(), 100u);
  EXPECT_EQ(get_u16(&out[0]), 0x0181u);
  EXPECT_EQ(get_u16(&out[18]), 0x1003u);
  EXPECT_EQ(get_u32(&out[20 + 36]), 0x4020u);          // text with data
  EXPECT_EQ(get_u32(&out[60 + 36]), 0x4080u);          // bss without
  EXPECT_EQ(get_u32(&out[60 + 20]), get_u32(&out[20 + 20]) + 2);   // the offset stays after text's data
  uint32_t symptr = get_u32(&out[8]);
  ASSERT_EQ(get_u32(&out[12]), 4u);                    // the file entry and three symbols
  struct want {
    int32_t section;
    uint8_t cls;
  };
  const want w[] = {{0, 55}, {-1, 1}, {1, 2}, {1, 1}};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(static_cast<int32_t>(get_u32(&out[symptr + 18 * k + 12])), w[k].section) << k;
    EXPECT_EQ(out[symptr + 18 * k + 16], w[k].cls) << k;
  }
  EXPECT_EQ(out[symptr + 18 * 4], 0);                  // the string table begins with a NUL
}

// A section holds at most 65535 line entries, each file's run after an
// entry naming the file; the entries written are the ones counted, so the
// symbol table follows them (a file entry that came at the 65534th entry
// once let one more through).
TEST_F(CoffTest, IcoffLineEntriesStopAtTheCount) {
  uint32_t seg = model_add_segment("text", 0, 0x20000, 0, 0);
  uint32_t a = model_add_file("a.c"), b = model_add_file("b.c");
  model_add_symbol("fa", 0, seg, a, 0);
  model_add_symbol("fb", 2, seg, b, 0);
  for (uint32_t k = 0; k < 65533; k++) model_add_line(k + 1, k, seg, a, 0);
  for (uint32_t k = 0; k < 10; k++) model_add_line(k + 1, 70000 + k, seg, b, 0);
  model_finish();
  std::vector<uint8_t> out = written(icoff_write);
  byte_order = 1;
  ASSERT_GE(out.size(), 60u);
  const uint32_t lnnoptr = get_u32(&out[20 + 28]), nlnno = get_u16(&out[20 + 34]);
  EXPECT_EQ(nlnno, 65535u);
  EXPECT_EQ(get_u32(&out[8]), lnnoptr + 6 * nlnno);   // the symbol table right after the entries counted
  EXPECT_EQ(get_u32(&out[lnnoptr + 6 * 65534]), 2u);   // the last: b.c's file entry (symbol 2)
  EXPECT_EQ(get_u16(&out[lnnoptr + 6 * 65534 + 4]), 0u);
}

}  // namespace

// The PIC debuggers' file begins as gputils' second COFF version does (the
// version gpvo names MICROCHIP_MAGIC_v2, debugconv/tests/coff.sh): magic
// 1240h and an optional header of 18 bytes, both little-endian.
TEST_F(CoffTest, PicFileHeaderIsGputilsSecondVersion) {
  run.classes = {"CODE"};
  snprintf(run.processor, sizeof run.processor, "%s", "18F452");
  run.processor_tokens = {"452F", "PIC18"};   // -p18F452,452F,PIC18
  uint32_t code = model_add_segment("CODE", 0, 0, 0, 0);
  model_add_segment("text", 0x10, 2, 0x10, code);
  const uint8_t bytes[] = {0x12, 0x00};
  model_add_data(0x10, 2, bytes, 0);
  model_finish();
  std::vector<uint8_t> out = written(mcoff_write);
  EXPECT_TRUE(messages.empty());
  ASSERT_GE(out.size(), 20u + 18u);
  EXPECT_EQ(out[0] | out[1] << 8, 0x1240);
  EXPECT_EQ(out[16] | out[17] << 8, 18);
}
