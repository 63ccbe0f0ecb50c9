// The copy log of the Copyfiles page: it keeps its newest lines, and a line
// beginning with CR replaces the last one.
#include <gtest/gtest.h>

#include "installer.h"

namespace {

bool no_box(int, const char*, const char*) { return false; }
void nothing() {}
void no_text(const char*) {}
const front_end STUB = {"stub", no_box, nothing, nothing, nothing, no_text, no_text};

TEST(copy_log, KeepsTheNewestLines) {
  var_reset_for_tests();
  W = wizard_window();
  W.has_window = true;
  the_front_end = &STUB;
  ctl_add(501, CK_LOG, "", 25, 162, 350, 62);
  ctl_add(502, CK_PROGRESS, "", 25, 230, 350, 10);
  for (int i = 0; i < 1000; i++) show_progress(-2, "line %04d of the copy log", i);
  const std::string& log = ctl_find(501)->text;
  EXPECT_LE(log.size(), 10000u + 28);
  EXPECT_EQ(log.compare(0, 5, "line "), 0);
  EXPECT_NE(log.find("line 0998 of the copy log\r\nline 0999 of the copy log\r\n"), std::string::npos);
  show_progress(40, "\rrate 1");
  show_progress(50, "\rrate 2");
  EXPECT_EQ(log.substr(log.size() - 35), "line 0998 of the copy log\r\nrate 2\r\n");
  EXPECT_EQ(ctl_find(502)->selected, 50);
  show_progress(-1, nullptr);
  EXPECT_FALSE(ctl_find(502)->visible);
  W = wizard_window();
}

}  // namespace
