// The records of a function body: a line read into a record prints back as
// it was written, a changed record prints from its mnemonic and operands; a
// body written for real becomes records line by line; a run whose lines are
// thrown away (sizing) leaves the file and the psect state as they were; addwf
// through a held pair becomes bcf and addwfc on its record. (The end-to-end
// kernels run the printed code in gpsim against host builds.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asm_records.h"
#include "coriant.h"

namespace {
std::string printed(const asm_list& list) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  rec_print_list(&list, out);
  fclose(out);
  std::string result(text, length);
  free(text);
  return result;
}

std::string written(FILE* f) {
  std::string text;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) text += (char)c;
  return text;
}
}  // namespace

TEST(AsmRecords, LinesReadAndPrintedBack) {
  struct record_case {
    const char* line;
    rec_kind kind;
    const char* mnemonic;              // or the label's name
    std::vector<std::string> ops;
  } cases[] = {
      {"\tmovf\t(f@a+1)&0ffh,w,b", RK_INSN, "movf", {"(f@a+1)&0ffh", "w", "b"}},
      {"\tmovff\t(low(x + 1)), y\t;volatile", RK_INSN, "movff", {"(low(x+1))", "y"}},
      {"\tmovlw\tlow(f,g),1", RK_INSN, "movlw", {"low(f,g)", "1"}},
      {"\treturn", RK_INSN, "return", {}},
      {"  dw\t1,2,3", RK_INSN, "dw", {"1", "2", "3"}},
      {"l12:", RK_LABEL, "l12", {}},
      {"l12: nop", RK_OTHER, nullptr, {}},
      {"__size_of_f\tequ\t__end_of_f-_f", RK_EQUATE, nullptr, {}},
      {"\tline\t14", RK_PASSIVE, nullptr, {}},
      {"\tfile\t\"a.c\"", RK_PASSIVE, nullptr, {}},
      {"; a comment", RK_PASSIVE, nullptr, {}},
      {"", RK_PASSIVE, nullptr, {}},
  };
  for (const record_case& c : cases) {
    asm_list list;
    rec_add_text(&list, c.line, (uint32_t)strlen(c.line));
    ASSERT_EQ(list.n, 1);
    const asm_record& r = list.recs[0];
    EXPECT_EQ(r.kind, c.kind) << c.line;
    if (c.kind == RK_INSN) {
      EXPECT_STREQ(r.mnemonic, c.mnemonic) << c.line;
    }
    if (c.kind == RK_LABEL) {
      EXPECT_STREQ(r.label, c.mnemonic) << c.line;
    }
    ASSERT_EQ(r.n_ops, (int)c.ops.size()) << c.line;
    for (int i = 0; i < r.n_ops; i++) EXPECT_EQ(r.ops[i], c.ops[(size_t)i]) << c.line;
    EXPECT_EQ(printed(list), std::string(c.line) + "\n");
    rec_free_list(&list);
  }
}

TEST(AsmRecords, InstructionTableRows) {
  asm_list list;
  const char* body = "\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\tpsect\ttext0\n";
  rec_add_lines(&list, body, strlen(body));
  ASSERT_EQ(list.n, 3);
  ASSERT_NE(list.recs[0].isa, nullptr);
  EXPECT_TRUE(list.recs[0].isa->is_skip);
  ASSERT_NE(list.recs[1].isa, nullptr);
  EXPECT_EQ(list.recs[1].isa->words, 2);
  EXPECT_EQ(list.recs[2].isa, nullptr);   // a directive
  rec_free_list(&list);
}

TEST(AsmRecords, ChangedRecordsPrintFromTheirParts) {
  asm_list list;
  const char* body = "\tsubwf\t(x),f,c\t;volatile\n\tgoto\tl1\nl1:\n\tmovf\tpostinc0 , w\n";
  rec_add_lines(&list, body, strlen(body));
  ASSERT_EQ(list.n, 4);
  rec_set_insn(&list.recs[0], "decf", list.recs[0].ops, list.recs[0].n_ops);   // its own operands
  const char* target[] = {"l1"};
  rec_set_insn(&list.recs[1], "bra", target, 1);
  rec_set_op(&list.recs[3], 1, "f");
  list.recs[2].is_deleted = true;
  EXPECT_EQ(printed(list), "\tdecf\t(x),f,c\n\tbra\tl1\n\tmovf\tpostinc0,f\n");
  EXPECT_EQ(list.recs[1].isa->words, 1);
  rec_free_list(&list);
}

// While a body is captured its lines arrive as records built from their
// parts (an instruction, a label); only in-line assembly is read.
TEST(AsmRecords, CapturedLinesAreRecordsWithTheirSourceLine) {
  FILE* f = tmpfile();
  asm_state saved = as;
  as = asm_state{};
  asm_begin(f);
  asm_list list;
  asm_capture_begin(&list);
  list.source_line = 7;   // as a statement's start sets it
  asm_insn("movlw", {"5"});
  const rec_parts label = {.kind = RK_LABEL, .label = "l2", .text = "l2:", .length = 3};
  asm_put_record(&label, label.text, label.length);
  list.source_line = 8;
  asm_foreign_lines("\tgoto\tl2");   // in-line assembly: read
  asm_capture_end();
  as = saved;
  EXPECT_EQ(written(f), "");
  ASSERT_EQ(list.n, 3);
  EXPECT_EQ(list.recs[0].kind, RK_INSN);
  EXPECT_STREQ(list.recs[0].mnemonic, "movlw");
  EXPECT_EQ(list.recs[0].source_line, 7);
  EXPECT_EQ(list.recs[1].kind, RK_LABEL);
  EXPECT_STREQ(list.recs[1].label, "l2");
  EXPECT_EQ(list.recs[1].text, nullptr);   // printed from its parts
  EXPECT_EQ(list.recs[2].kind, RK_INSN);
  EXPECT_STREQ(list.recs[2].mnemonic, "goto");
  EXPECT_EQ(list.recs[2].source_line, 8);
  EXPECT_EQ(printed(list), "\tmovlw\t5\nl2:\n\tgoto\tl2\n");
  rec_free_list(&list);
  fclose(f);
}

TEST(AsmRecords, ThrownAwayRunsLeaveTheOutputAsItWas) {
  FILE* f = tmpfile();
  asm_state saved = as;
  as = asm_state{};
  asm_begin(f);
  psect_select(PS_TEXT);
  asm_scratch scratch;
  asm_scratch_begin(&scratch);
  asm_position("a.c", 3);
  asm_printf("\tnop\n");        // the first switch to text0 happens here, in the run thrown away
  as.function_counter++;
  asm_scratch_end(&scratch);
  asm_position("a.c", 3);
  asm_printf("\tclrf\tx\n");
  std::string text = written(f);
  as = saved;
  fclose(f);
  EXPECT_EQ(text.find("nop"), std::string::npos);
  EXPECT_NE(text.find("psect   text0,"), std::string::npos) << text;   // the flags on the kept first switch
  EXPECT_NE(text.find("\tfile\t\"a.c\"\n\tline\t3\n\tclrf\tx\n"), std::string::npos) << text;
}

TEST(AsmRecords, AddThroughAHeldPair) {
  struct pair_case {
    const char* what;
    uint8_t pairs;
    std::string lines, expected;
  } cases[] = {
      {"addwf through the held pair", 2, "\taddwf\t(postinc1),w,c\n",
       "\tbcf\tstatus,0,c\n\taddwfc\t(postinc1),w,c\n"},
      {"another pair", 1, "\taddwf\tpostinc1,w,c\n", "\taddwf\tpostinc1,w,c\n"},
      {"after a skip the line stays one instruction", 2, "\tbtfsc\tstatus,0,c\n\taddwf\tindf1,f,c\n",
       "\tbtfsc\tstatus,0,c\n\taddwf\tindf1,f,c\n"},
      {"a plain byte", 2, "\taddwf\t(x),w,c\n", "\taddwf\t(x),w,c\n"},
  };
  for (const pair_case& c : cases) {
    asm_list list;
    function_context run;   // the run whose statement writes the lines
    run.held_pairs = c.pairs;
    for (size_t at = 0; at < c.lines.size();) {   // one line at a time, as the expander hands them on
      size_t end = c.lines.find('\n', at);
      rec_add_text(&list, c.lines.data() + at, (uint32_t)(end - at));
      held_pair_record(&run, &list);
      at = end + 1;
    }
    EXPECT_EQ(printed(list), c.expected) << c.what;
    rec_free_list(&list);
  }
}
