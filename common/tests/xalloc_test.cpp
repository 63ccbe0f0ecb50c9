// Checked allocation and formatted strings: zeroed blocks, exact-length
// strings, and no cap on the length of a formatted text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "xalloc.h"

// A standard container that cannot get its memory ends the program with the
// "can't allocate" message (status 1), not an abort.
TEST(XallocDeathTest, ContainerOutOfMemoryIsTheMessage) {
  EXPECT_EXIT(
      {
        std::vector<char> v;
        v.reserve(size_t{1} << 46);
      },
      testing::ExitedWithCode(1), "can't allocate");
}

TEST(Xalloc, ZeroedBlocksEvenOfSizeZero) {
  unsigned char* p = static_cast<unsigned char*>(xalloc(64));
  for (int i = 0; i < 64; i++) EXPECT_EQ(p[i], 0);
  free(p);
  free(xalloc(0));
}

TEST(Xsprintf, FormatsAtExactLength) {
  char* s = xsprintf("%s=%s", "TZ", "EST0EDT");
  EXPECT_STREQ(s, "TZ=EST0EDT");
  EXPECT_EQ(strlen(s), 10u);
  free(s);
}

TEST(Xsprintf, NeverCutsLongText) {
  for (size_t n : {255u, 256u, 4095u, 4096u, 100000u}) {
    std::string big(n, 'q');
    testing::internal::CaptureStderr();
    char* s = xsprintf("<%s>", big.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(strlen(s), n + 2);
    EXPECT_EQ(s[n + 1], '>');
    free(s);
  }
}

TEST(Xstrcat, JoinsAndFrees) {
  char* a = xstrdup("ab");
  char* b = xstrcat_free(a, "cd");
  EXPECT_STREQ(b, "abcd");
  char* c = xstrcat(b, "");
  EXPECT_STREQ(c, "abcd");
  free(b);
  free(c);
}

TEST(Xalloc, AssertionNamesTheCondition) {
  EXPECT_DEATH(QASSERT(1 + 1 == 3), "1 \\+ 1 == 3");
}
