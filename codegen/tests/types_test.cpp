// Types of the code generator: type strings, sizes, structure layout.
#include <gtest/gtest.h>

#include <vector>

#include "coriant.h"
#include "xalloc.h"

namespace {
struct Types : ::testing::Test {
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
  }
};

cg_symbol* bitfield_member(uint8_t width) {
  cg_symbol* m = sym_new_unlinked("m");
  m->type = base.uc;
  m->flags |= SF_BITFIELD | SF_MEMBER;
  m->bit_width = width;
  return m;
}
}  // namespace

TEST_F(Types, QualifierPlacement) {
  cg_type* a = type_parse("*Di");   // pointer to const int
  EXPECT_EQ(a->kind, TK_POINTER);
  EXPECT_EQ(type_quals(a->sub), Q_CONST);
  cg_type* b = type_parse("D*i");   // const pointer to int
  EXPECT_EQ(b->kind, TK_QUALIFIED);
  EXPECT_EQ(type_strip(b)->kind, TK_POINTER);
  EXPECT_EQ(type_parse("Xi"), sym_find("i")->type);   // a letter not in the table
  EXPECT_EQ(type_parse("Ci")->quals, Q_CONST);
}

TEST_F(Types, StructureTagsAreMadeOnce) {
  cg_type* s = type_parse("S3");
  EXPECT_EQ(s->kind, TK_STRUCT);
  EXPECT_EQ(type_parse("S3"), s);
  EXPECT_EQ(sym_find("S3")->kind, 'D');
}

TEST_F(Types, BaseSizesAndDoubleWidth) {
  EXPECT_EQ(type_size(type_parse("m")), 3u);
  EXPECT_EQ(type_size(type_parse("d")), 3u);
  sym_install_base_types(true);
  EXPECT_EQ(type_size(type_parse("d")), 4u);
  EXPECT_EQ(type_size(type_parse("*(i")), 2u);
  EXPECT_EQ(type_smallest_int_size(200, false), 1u);
  EXPECT_EQ(type_smallest_int_size(200, true), 2u);
  EXPECT_EQ(type_by_size(4, AK_UNSIGNED)->name, std::string("ul"));
}

TEST_F(Types, BitFieldsShareBytesButNeverCrossThem) {
  cg_type* t = type_parse("S9");
  cg_symbol* c = sym_new_unlinked("c");
  c->type = base.uc;
  vec_push(t->st->members, c);
  cg_symbol* f3 = bitfield_member(3);
  cg_symbol* f5 = bitfield_member(5);
  cg_symbol* f2 = bitfield_member(2);
  vec_push(t->st->members, f3);
  vec_push(t->st->members, f5);
  vec_push(t->st->members, f2);
  EXPECT_EQ(type_size(t), 3u);
  EXPECT_EQ(f3->member_offset, 1u);
  EXPECT_EQ(f5->member_offset, 1u);
  EXPECT_EQ(f5->bit_offset, 3u);
  EXPECT_EQ(f2->member_offset, 2u);
  EXPECT_EQ(f2->bit_offset, 0u);
}

TEST_F(Types, ScopeCloseForgetsDeeperSymbols) {
  cg_symbol* g = sym_find_or_make("_g");
  sym_depth = 2;
  sym_declare("_local");
  cg_symbol* shadow = sym_declare("_g");
  EXPECT_NE(shadow, g);
  EXPECT_EQ(sym_find("_g"), shadow);
  sym_depth = 0;
  sym_close_scope(0);
  EXPECT_EQ(sym_find("_local"), nullptr);
  EXPECT_EQ(sym_find("_g"), g);
}

TEST_F(Types, ArraysCarryTheElementQualifiersOutside) {
  cg_type* a = type_array(type_parse("Dc"), 4);
  EXPECT_EQ(a->kind, TK_QUALIFIED);
  EXPECT_EQ(type_strip(a)->kind, TK_ARRAY);
  EXPECT_EQ(type_size(a), 4u);
  EXPECT_TRUE(type_equal(type_array(base.i, 0), type_array(base.i, 5)));
  EXPECT_FALSE(type_equal(type_array(base.i, 4), type_array(base.i, 5)));
}

// Type records come from slabs: each is cleared when handed out, none
// overlaps another (every field of every record written, then read back
// across several slabs), and a reset releases them with their parameter
// lists, structure and enumeration records and hands out cleared ones again.
TEST_F(Types, RecordsFromSlabsAreClearedSeparateAndReleased) {
  for (int round = 0; round < 2; round++) {
    uint32_t before = type_records();
    EXPECT_GT(before, 0u);   // the base types
    std::vector<cg_type*> made;
    for (uint32_t i = 0; i < 700; i++) {
      cg_type* t = type_alloc();
      EXPECT_EQ(t->kind, TK_NONE);
      EXPECT_EQ(t->sub, nullptr);
      EXPECT_EQ(t->params, nullptr);
      EXPECT_EQ(t->align, 1);
      t->kind = TK_FUNCTION;
      t->align = (uint16_t)i;
      t->flags = i;
      t->sub = base.i;
      t->ptr_class = (uint8_t)i;
      t->ptr_size = (uint8_t)(i >> 8);
      t->ptr_word = ~i;
      t->count = i * 3;
      t->quals = i * 5;
      t->size = i * 7;
      t->tag = reinterpret_cast<cg_symbol*>(uintptr_t{8} * (i + 1));
      if (i % 3 == 0) {
        t->params = vec_new();
        vec_push(t->params, base.uc);
      }
      made.push_back(t);
    }
    EXPECT_EQ(type_records(), before + 700);
    for (uint32_t i = 0; i < 700; i++) {
      const cg_type* t = made[i];
      EXPECT_EQ(t->align, (uint16_t)i);
      EXPECT_EQ(t->flags, i);
      EXPECT_EQ(t->ptr_class, (uint8_t)i);
      EXPECT_EQ(t->ptr_size, (uint8_t)(i >> 8));
      EXPECT_EQ(t->ptr_word, ~i);
      EXPECT_EQ(t->count, i * 3);
      EXPECT_EQ(t->quals, i * 5);
      EXPECT_EQ(t->size, i * 7);
      EXPECT_EQ(t->tag, reinterpret_cast<cg_symbol*>(uintptr_t{8} * (i + 1)));
      EXPECT_EQ(vec_size(t->params), i % 3 == 0 ? 1u : 0u);
    }
    EXPECT_EQ(type_parse("S9")->kind, TK_STRUCT);   // a structure record beside them
    sym_reset();
    EXPECT_EQ(type_records(), 0u);
    sym_install_base_types(false);
  }
}

// A symbol's three names are one string until one changes; a changed name
// has its own, and the others keep theirs. Records come from slabs: each is
// cleared, none overlaps another, and the last one freed goes back.
TEST_F(Types, SymbolNamesSharedUntilRenamedAndRecordsFromSlabs) {
  cg_symbol* s = sym_new_unlinked("_count");
  EXPECT_EQ(s->c_name, s->name);
  EXPECT_EQ(s->asm_name, s->name);
  sym_rename(s, &cg_symbol::asm_name, xsprintf("%s@f", s->name));
  EXPECT_STREQ(s->asm_name, "_count@f");
  EXPECT_STREQ(s->name, "_count");
  EXPECT_EQ(s->c_name, s->name);
  sym_rename(s, &cg_symbol::c_name, xstrdup("count"));
  sym_rename(s, &cg_symbol::name, xstrdup("_total"));
  EXPECT_STREQ(s->name, "_total");
  EXPECT_STREQ(s->c_name, "count");
  EXPECT_STREQ(s->asm_name, "_count@f");
  std::vector<cg_symbol*> made;
  for (uint32_t i = 0; i < 300; i++) {
    cg_symbol* m = sym_new_unlinked("m");
    EXPECT_EQ(m->flags, 0u);
    EXPECT_EQ(m->next, nullptr);
    EXPECT_EQ(m->level_objects[3], nullptr);
    m->flags = i;
    m->share_offset = ~i;
    m->level_objects[3] = m;
    made.push_back(m);
  }
  for (uint32_t i = 0; i < 300; i++) {
    EXPECT_EQ(made[i]->flags, i);
    EXPECT_EQ(made[i]->share_offset, ~i);
    EXPECT_EQ(made[i]->level_objects[3], made[i]);
  }
  cg_symbol* last = made.back();
  sym_free(last);
  EXPECT_EQ(sym_new_unlinked("again"), last);
}
