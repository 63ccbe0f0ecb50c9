// What the passes after selection share about a body's jumps: the labels by
// name, the location counter told from a name holding a $, and the jumps to
// the next place, which go (with the lines no path reaches), in one walk.
// (The end-to-end kernels run the tidied code in gpsim against host builds.)
#include <gtest/gtest.h>

#include <string>

#include "tidy_support.h"

namespace {

std::string dropped(const std::string& body) {
  return list_pass_text(body, [](asm_list* list) { drop_jumps_to_next(list); });
}

}  // namespace

TEST(BodyJumps, DropJumpsToNext) {
  struct drop_case {
    const char* what;
    const char* body;
    const char* expected;   // null: the body as it was
  };
  const drop_case cases[] = {
      {"a jump to the label after it goes, and a branch",
       "\tincf\t(f@a),c,f\n\tbra\tl1\nl1:\n\tbz\tl2\nl2:\n\treturn\n", "\tincf\t(f@a),c,f\nl1:\nl2:\n\treturn\n"},
      {"to any label of the run after it, lines that place nothing between",
       "\tgoto\tl3\n\tline\t7\nl2:\nx\tequ\t5\nl3:\n\treturn\n", "\tline\t7\nl2:\nx\tequ\t5\nl3:\n\treturn\n"},
      {"a chain of jumps each to the next place goes in one walk",
       "\tmovlw\t1\n\tbra\tl1\n\tbra\tl2\nl1:\n\tgoto\tl3\nl2:\nl3:\n\treturn\n",
       "\tmovlw\t1\nl1:\nl2:\nl3:\n\treturn\n"},
      {"and a jump to a run a dropped jump stood before",
       "\tbnz\tl1\n\tbra\tl2\nl1:\nl2:\n\treturn\n", "l1:\nl2:\n\treturn\n"},
      {"a jump a skip guards stays", "\tbtfsc\t(f@a),0,c\n\tbra\tl1\nl1:\n\treturn\n", nullptr},
      {"a branch over an instruction stays, and a branch back",
       "l1:\n\tbnz\tl2\n\tincf\t(f@a),c,f\nl2:\n\tbnz\tl1\n\treturn\n", nullptr},
      {"a jump to no label of the body stays", "\tgoto\t_g\n_h:\n\treturn\n", nullptr},
      {"what follows an unguarded jump or return up to the next label goes; then the jump to it",
       "\tgoto\tl1\n\tincf\t(f@a),c,f\n\tbtfsc\t(f@a),0,c\n\tclrf\t(f@b),c\nl1:\n\treturn\n\tclrf\t(f@c),c\n",
       "l1:\n\treturn\n"},
      {"not after a guarded one", "\tbtfss\t(f@a),0,c\n\treturn\n\tclrf\t(f@c),c\nl1:\n\treturn\n", nullptr},
      {"a label holding a $ is a name like any other", "\tbra\tf$1058\nf$1058:\n\treturn\n", "f$1058:\n\treturn\n"},
      {"a body naming the location counter is left as it was",
       "\tbra\tl1\nl1:\n\tbra\t$+4\n\tnop\n\treturn\n", nullptr},
      {"and a body holding a line the table does not know", "\tbra\tl1\nl1:\n\tdw\t1\n\treturn\n", nullptr},
  };
  for (const drop_case& c : cases) EXPECT_EQ(dropped(c.body), c.expected ? c.expected : c.body) << c.what;
}

// A chain as long as the body leaves nothing behind in one walk (each jump finds its label in the run
// the walk stands before, by one look-up).
TEST(BodyJumps, LongChainInOneWalk) {
  std::string body, labels;
  for (int i = 0; i < 2000; i++) {
    body += "\tbra\tl" + std::to_string(i) + "\n";
    labels += "l" + std::to_string(i) + ":\n";
  }
  EXPECT_EQ(dropped(body + labels + "\treturn\n"), labels + "\treturn\n");
}

TEST(BodyJumps, LabelsByName) {
  body_labels labels;
  for (int i = 0; i < 300; i++) body_labels_add(&labels, i % 2 ? "odd" : "even", 1000 - i);
  body_labels_add(&labels, "f$1058", 7);
  body_labels_sort(&labels);
  ASSERT_NE(body_labels_find(&labels, "odd"), nullptr);
  EXPECT_EQ(body_labels_find(&labels, "odd")->at, 1000 - 299);   // of two alike, the first in the body
  EXPECT_EQ(body_labels_find(&labels, "even")->at, 1000 - 298);
  EXPECT_EQ(body_labels_find(&labels, "f$1058")->at, 7);
  EXPECT_EQ(body_labels_find(&labels, "od"), nullptr);
  EXPECT_EQ(body_labels_find(&labels, "zz"), nullptr);
  EXPECT_EQ(body_labels_find(&labels, ""), nullptr);
  body_labels_free(&labels);
  EXPECT_EQ(body_labels_find(&labels, "odd"), nullptr);
}

TEST(BodyJumps, LocationCounter) {
  const struct {
    const char* op;
    bool is_counter;
  } cases[] = {
      {"$", true}, {"$+4", true}, {"($-2)", true}, {"l1+$", true}, {"f$1058", false},
      {"__ftmul@___ftmul$1058", false}, {"(__ftmul@___ftmul$1058)&0ffh", false}, {"a_$$", false},
      {"?$x", false}, {"x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_location_counter(c.op), c.is_counter) << c.op;
}
