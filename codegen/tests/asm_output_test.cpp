// The assembly output's own rules: psect switches are written lazily and
// the flags only on a psect's first switch; a floating constant is written
// once per value and width.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "coriant.h"
#include "msg.h"

namespace {
std::string written(FILE* f) {
  std::string text;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) text += (char)c;
  return text;
}

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
  return n;
}
}  // namespace

TEST(AssemblyOutput, PsectFlagsOnTheFirstSwitchOnly) {
  FILE* f = tmpfile();
  asm_state saved = as;
  as = asm_state{};
  asm_begin(f);
  psect_select(PS_BSS);
  psect_select(PS_DATA);   // never written: nothing followed
  psect_select(PS_BSS);
  asm_printf("a:\n");
  psect_select(PS_RBSS);
  asm_printf("b:\n");
  psect_select(PS_BSS);
  asm_printf("c:\n");
  std::string text = written(f);
  EXPECT_EQ(count(text, "psect   bss,class=RAM,space=1\n"), 1u);
  EXPECT_EQ(count(text, "psect   bss\n"), 1u);
  EXPECT_EQ(count(text, "psect   data"), 0u);
  fclose(f);
  as = saved;
}

TEST(AssemblyOutput, FloatConstantsAreWrittenOnce) {
  uint32_t a = float_constant(1.5, 3);
  EXPECT_EQ(float_constant(1.5, 3), a);
  uint32_t b = float_constant(1.5, 4);
  EXPECT_NE(a, b);
  FILE* f = tmpfile();
  asm_state saved = as;
  as = asm_state{};
  asm_begin(f);
  asm_write_data();
  std::string text = written(f);
  EXPECT_EQ(count(text, "e" + std::to_string(a) + "\n  fcf     1.5\n"), 1u);
  EXPECT_EQ(count(text, "\topt double=32\ne" + std::to_string(b) + "\n"), 1u);
  fclose(f);
  as = saved;
}
