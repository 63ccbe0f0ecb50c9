// The template expander and its escapes, on small trees built with the tree
// builder and labelled by hand with pattern records of a small table set
// made here (each test names the records it uses). Every case compares the
// exact instruction text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "asm_records.h"
#include "coriant.h"
#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "template_lex.h"
#include "xalloc.h"

namespace {

// The tables are built while a test runs: text, pattern and label append records to the vectors
// and to node chains, refresh points set at the vectors again, and run expands a template through
// xs. The expander holds the address of set, so patterns added after the run began are seen. Known
// bank and label counter live in xs and carry over from one run call to the next inside a test.
struct Expand : ::testing::Test {
  std::string out;                                   // lines the sink received
  std::string psects;                                // psect requests, as "<14>" and "<0>"
  std::string pool;                                  // the text pool
  std::vector<std::array<uint32_t, MDW_COUNT>> pats;  // pattern records
  std::vector<uint32_t> lists;                       // string lists
  md_table_set set{};
  cg_symbol* func = nullptr;
  expand_state xs;                                   // the expander under test

  // The callbacks are static functions because the sink takes a plain function pointer and a
  // context; the context is the fixture itself. The text handed over here already contains its
  // line end, unlike the text put_record gets below.
  static void put_line(void* context, const char* text, uint32_t length) {
    static_cast<Expand*>(context)->out.append(text, length);
  }
  // The request goes into out among the instruction lines, so a test can check where a psect
  // change falls: the switch tables read as <14>, the table, then <0>.
  static void select_psect(void* context, int psect) {
    Expand* t = static_cast<Expand*>(context);
    t->out += "<" + std::to_string(psect) + ">\n";
  }
  // The three answers lead to three kinds of code. Bank 2 gives a movlb 2 and the suffix &0ffh, -3
  // gives a movlb of the symbol's own high byte (_ux>>8), and -1 gives no movlb and the suffix ,c.
  static int bank_of(const cg_symbol* s) {   // placement's answer: bx in bank 2, ux unknown, the rest in access RAM
    return strcmp(s->name, "bx") == 0 ? 2 : strcmp(s->name, "ux") == 0 ? -3 : -1;
  }

  // The order matters. Symbols are cleared before the base types and main are made, and setup
  // comes last because it hands func and the fresh tables to the expander.
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
    msg_reset_for_test();
    label_reset();
    kb_reset();
    // Offset 0 of the pool is an empty string, so 0 in a record's template or string field reads
    // as no text. Real texts therefore start at offset 1.
    pool.assign(1, '\0');
    // One blank record takes index 0, so the numbers pattern returns start at 1.
    pats.assign(1, {});
    lists.clear();
    func = sym_find_or_make("main");
    func->asm_name = xstrdup("_main");
    setup(expand_setup());
  }
  void TearDown() override { xp_end_run(&xs); }

  // Returns an offset and not a pointer, because a later append may move the pool's storage.
  uint32_t text(const char* t) {
    uint32_t at = (uint32_t)pool.size();
    pool += t;
    pool += '\0';
    return at;
  }
  // A pattern record with a template and operand strings.
  int pattern(const char* tpl, std::vector<const char*> strings = {}, uint32_t kind = MDK_NONE) {
    // A record holds a single operand string directly, as a pool offset in MDW_STRING. With two or
    // more, MDW_STRING is an index into lists, where their offsets lie side by side. With low,
    // high and upper as the first list of a test, MDW_STRING is 0, MDW_N_STRINGS is 3, and
    // lists[0] to lists[2] hold the offsets.
    std::array<uint32_t, MDW_COUNT> w{};
    w[MDW_TEMPLATE] = tpl ? text(tpl) : 0;
    w[MDW_N_STRINGS] = (uint32_t)strings.size();
    if (strings.size() == 1) w[MDW_STRING] = text(strings[0]);
    if (strings.size() > 1) {
      w[MDW_STRING] = (uint32_t)lists.size();
      for (const char* s : strings) lists.push_back(text(s));
    }
    w[MDW_FLAGS] = kind;
    pats.push_back(w);
    // push_back and the text appends may have moved the vectors, so the pointers in set must be
    // taken again before anything expands.
    refresh();
    return (int)pats.size() - 1;
  }
  // Must follow any change that can grow pool, pats or lists, also one made directly by a test, or
  // set keeps pointers into freed storage. The cast views the array records as plain rows of
  // MDW_COUNT words, which is how they lie in memory.
  void refresh() {
    set.name = "test";
    set.patterns = reinterpret_cast<const uint32_t(*)[MDW_COUNT]>(pats.data());
    set.n_patterns = (uint32_t)pats.size();
    set.text = pool.data();
    set.n_text = (uint32_t)pool.size();
    set.strlists = lists.data();
    set.n_strlists = (uint32_t)lists.size();
  }
  // Starts a run with the caller's options and the fixture's own tables, sink and function filled
  // in. Labels count on from 30000, so the first one written is 30001. The predicate environment
  // is reset as well: a test that wants other values there must set them after this call.
  void setup(expand_setup s) {
    refresh();
    s.md = &set;
    s.sink.context = this;
    s.sink.put_line = put_line;
    s.sink.select_psect = select_psect;
    s.func = func;
    pred_env = pred_setup{};
    pred_env.symbol_bank = bank_of;
    xp_begin_run(&xs, s, 30000);
  }

  // Appends one chain element, so labelling a node twice stacks two elements, the later one on
  // top. The node comes back, which lets trees be built and labelled in one expression.
  static node* label(node* n, int pat, int result = 0, int location = 0, int scratch = 0) {
    if (!n->chain) n->chain = xnew<node_chain>();
    n->chain->elements[n->chain->count++] = chain_element{(int16_t)pat, (uint8_t)result, (uint8_t)location,
                                                          (uint8_t)scratch};
    return n;
  }
  // Expands a template for element (n, index) as the emission walk does: a tab first, the line ended last.
  std::string run(node* n, int index, const char* tpl) {
    // Only the collected text is cleared. A bank selected by an earlier call is still known, so a
    // second expansion of the same template may lack its movlb; tests that want it again call
    // kb_forget first.
    out.clear();
    xp_put(&xs, '\t');
    xp_expand(&xs, n, index, tpl);
    xp_finish_template(&xs);
    return out;
  }
  // Takes the last element put on the node, or index -1 for a node that has no chain.
  std::string run(node* n, const char* tpl) { return run(n, n->chain ? n->chain->count - 1 : -1, tpl); }

  static cg_type* type(const char* name) { return type_parse(name); }
  static node* constant(int32_t v, const char* t) {
    node* c = const_node(v);
    c->type = type(t);
    return c;
  }
  // The same name gives the same symbol again, and its type and storage are overwritten. Nodes
  // made earlier for that name share the symbol, so they see the change too.
  static node* variable(const char* name, const char* t, uint8_t storage = SC_EXTERN) {
    cg_symbol* s = sym_find_or_make(name);
    s->kind = 'F';
    s->storage = storage;
    s->type = type(t);
    s->asm_name = xsprintf("_%s", name);
    return id_node(s);
  }
  static node* binary(int op, node* l, node* r, const char* t) {
    node* n = node_new(op);
    n->left = l;
    n->right = r;
    n->type = type(t);
    return n;
  }

  // Common leaves: a memory operand and a constant, labelled.
  int mem = 0, con = 0;
  // The memory string writes the symbol and then D+, which adds nothing for part 0 and an offset
  // for later parts: part 0 of a is _a, part 2 is _a+2. The constant string writes the value of
  // the requested part. Must run before mem or con is used in a label call.
  void leaves() {
    mem = pattern(nullptr, {"SND+N"});
    con = pattern(nullptr, {"VN"});
  }
};

}  // namespace

// ---- characters and lines ----------------------------------------------------------------

TEST_F(Expand, LinesBlanksAndTerminators) {
  // A node with an empty pattern is enough here, since these templates use no operand. After a
  // semicolon the rest of the text is dropped; a doubled semicolon writes one semicolon and then
  // drops the rest, while a backquote writes a semicolon and goes on.
  node* n = label(constant(1, "uc"), pattern(nullptr));
  EXPECT_EQ(run(n, "nop"), "\tnop\n");
  EXPECT_EQ(run(n, "a b c"), "\ta\tb c\n");                       // the first blank a tab, later ones blanks
  EXPECT_EQ(run(n, "one\ntwo"), "\tone\n\ttwo\n");
  EXPECT_EQ(run(n, "one\n\bl5:\ntwo"), "\tone\nl5:\n\ttwo\n");      // a backspace: column 0
  EXPECT_EQ(run(n, "one;two"), "\tone\n");
  EXPECT_EQ(run(n, "one;;two"), "\tone;\n");
  EXPECT_EQ(run(n, "x`c ~~"), "\tx;c\t~\n");
  EXPECT_EQ(run(n, "one\rtwo"), "\tone\n\ttwo\n");                 // \r ends the output line, no comment
  EXPECT_EQ(run(n, "one\n\ntwo"), "\tone\n\ttwo\n");               // a line of indentation only is dropped
  EXPECT_EQ(run(n, "movlw Kx"), "\tmovlw\tKx\n");                  // a letter that is no escape is copied
}

// ---- lines as records ---------------------------------------------------------------------
// The expander builds each line's record from the template's parts and the escapes' values; the
// record reader (kept for in-line assembly) reads the same text as a second opinion.

namespace {

// Gives a record one comparable spelling: a kind letter, then for instructions the mnemonic and
// the operands parted by bars. Two records made by different routes, from parts or by reading
// text, can then be compared as strings.
std::string describe(const asm_record& r) {
  switch (r.kind) {
    case RK_PASSIVE: return "P";
    case RK_LABEL: return std::string("L ") + r.label;
    case RK_OTHER: return "O";
    case RK_EQUATE: return "E";
    default: break;
  }
  std::string s = std::string("I ") + r.mnemonic;
  for (int i = 0; i < r.n_ops; i++) s += std::string("|") + r.ops[i];
  return s;
}

// Gathers one run twice, as records and as plain text, so that the text can be read back and
// compared with the records. foreign counts the lines that came without parts.
struct recorder {
  asm_list list;
  std::string text;
  int foreign = 0;
};

// A line with parts becomes a record straight from them. A null parts pointer means the text must
// be parsed by the record reader, and such lines are counted so a test can demand that templates
// produce none. The text comes without its line end here, so one is added.
void put_record(void* context, const rec_parts* parts, const char* text, uint32_t length) {
  recorder* r = static_cast<recorder*>(context);
  r->text.append(text, length).append("\n");
  if (parts) rec_add_parts(&r->list, *parts);
  else r->foreign++, rec_add_text(&r->list, text, length);
}

// A run under the fixture's tables and function whose lines reach got as records.
void record_run(Expand* t, recorder* got, expand_setup s = expand_setup()) {
  // Begins a new run on the fixture's expander with got as the sink's context, so nothing reaches
  // out. Labels start at 30001 again. Unlike setup it leaves the predicate environment as it is.
  s.sink.put_record = put_record;
  t->refresh();
  s.md = &t->set;
  s.func = t->func;
  s.sink.context = got;
  xp_begin_run(&t->xs, s, 30000);
}

}  // namespace

TEST_F(Expand, TemplateLinesBecomeRecords) {
  struct row {
    const char* tpl;
    const char* text;                 // what the lines read
    std::vector<const char*> records;
  };
  // Both operands are two bytes wide, so V+L repeats its line twice, for _bv and _bv+1. The
  // constant 0x1234 has the low byte 034h, which V0R writes.
  node* v = variable("bv", "ui");
  node* a = variable("av", "ui");
  label(v, pattern(nullptr, {"SND+N"}));
  label(a, pattern(nullptr, {"SND+N"}));
  node* n = label(binary(OP_ADD, v, constant(0x1234, "ui"), "ui"), pattern(nullptr));
  const std::vector<row> rows = {
      {"nop", "\tnop\n", {"I nop"}},
      {"movf\t(~0L)E2L,w", "\tmovf\t(_bv),c,w\n", {"I movf|(_bv)|c|w"}},
      {"movlw\tlow (V0R)", "\tmovlw\tlow\t(034h)\n", {"I movlw|low(034h)"}},
      {"movlw\tV0R\nmovwf\t(~1L)E2L", "\tmovlw\t034h\n\tmovwf\t(_bv+1),c\n", {"I movlw|034h", "I movwf|(_bv+1)|c"}},
      {"btfsc\t(~0L)&0ffh,7E25L", "\tbtfsc\t(_bv)&0ffh,7,c\n", {"I btfsc|(_bv)&0ffh|7|c"}},
      {"movf\t(~L)E4L,w", "\tmovf\t(_bv)&0ffh,c,w\n", {"I movf|(_bv)&0ffh|c|w"}},
      {"one\n\bl5:\ntwo", "\tone\nl5:\n\ttwo\n", {"I one", "L l5", "I two"}},
      {"a b c", "\ta\tb c\n", {"I a|bc"}},
      {"x`c ~~", "\tx;c\t~\n", {"I x"}},
      {"movf\tx,w`note, with a comma", "\tmovf\tx,w;note,\twith a comma\n", {"I movf|x|w"}},
      {"`a comment", "\t;a\tcomment\n", {"P"}},
      {"retfie f", "\tretfie\tf\n", {"I retfie|f"}},
      {"bON\tl9", "\tb+\tl9\n", {"I b+|l9"}},
      {"movff\t(~0L),(~1L)\rclrf\t(~0L)", "\tmovff\t(_bv),(_bv+1)\n\tclrf\t(_bv)\n",
       {"I movff|(_bv)|(_bv+1)", "I clrf|(_bv)"}},
      {"V+Lmovf\t(~L),w", "\tmovf\t(_bv),w\n\tmovf\t(_bv+1),w\n", {"I movf|(_bv)|w", "I movf|(_bv+1)|w"}},
      {"addlw\tHN~0L)", "\taddlw\tlow(_bv)\n", {"I addlw|low(_bv)"}},
  };
  // Each row gets its own recorder and run. Three things must agree: the text, the records built
  // from parts, and the records the reader makes of that text. The number of records is asserted
  // before any is indexed.
  for (const row& c : rows) {
    recorder got;
    record_run(this, &got);
    xp_put(&xs, '\t');
    xp_expand(&xs, n, 0, c.tpl);
    xp_finish_template(&xs);
    EXPECT_EQ(got.text, c.text) << c.tpl;
    ASSERT_EQ(got.list.n, (int)c.records.size()) << c.tpl;
    asm_list read;
    // The length leaves out the final line end, so the text ends with the last line's own
    // characters.
    rec_add_lines(&read, got.text.data(), got.text.size() - 1);
    for (int i = 0; i < got.list.n; i++) {
      EXPECT_EQ(describe(got.list.recs[i]), c.records[i]) << c.tpl;
      EXPECT_EQ(describe(got.list.recs[i]), describe(read.recs[i])) << c.tpl << ": the reader differs";
      char* printed = nullptr;
      size_t length = 0;
      // The printed form must occur in the collected text, which shows that printing a record
      // gives back what was written. The stream's buffer is complete once the stream is closed,
      // and the caller frees it.
      FILE* f = open_memstream(&printed, &length);
      rec_print(&got.list.recs[i], f);
      fclose(f);
      EXPECT_NE(got.text.find(printed), std::string::npos) << c.tpl << ": printed " << printed;
      free(printed);
    }
    EXPECT_EQ(got.foreign, 0);
    rec_free_list(&read);
    rec_free_list(&got.list);
  }
}

// Whole lines written by escapes and switch code are records from their parts, a comment kept as text.
TEST_F(Expand, EscapeLinesBecomeRecords) {
  // Calls the line writers directly, without a template. Operands are compared without blanks, so
  // 156 ^ 0 becomes 156^0 in the record while the text keeps the blanks.
  recorder got;
  record_run(this, &got);
  esc_select_bank(&xs, 3, "_x");
  xp_insn(&xs, "xorlw", {"156 ^ 0"});
  xp_insn(&xs, "dw", {"l5"}, ";");
  xp_label_line(&xs, "S7");
  xp_passive_line(&xs, "\tline\t12");
  xp_foreign_text(&xs, "\tmovlw 5 ; mine\nmine:");
  EXPECT_EQ(got.text, "\tmovlb\t3\t; (_main) banked\n\txorlw\t156 ^ 0\n\tdw\tl5;\nS7:\n\tline\t12\n"
                      "\tmovlw 5 ; mine\nmine:\n");
  std::vector<std::string> want = {"I movlb|3", "I xorlw|156^0", "I dw|l5", "L S7", "P", "I movlw|5", "L mine"};
  ASSERT_EQ(got.list.n, (int)want.size());
  for (int i = 0; i < got.list.n; i++) EXPECT_EQ(describe(got.list.recs[i]), want[i]) << i;
  // The foreign text holds two lines, an instruction and a label, and both arrive without parts.
  // The five lines before them were written from parts and do not count.
  EXPECT_EQ(got.foreign, 2);   // only the in-line assembly is read
  // Lines printed from their parts keep no text; a comment or blanks keep the line as written.
  EXPECT_NE(got.list.recs[0].text, nullptr);
  // The blanks in 156 ^ 0 are lost in the operand, so printing from parts would differ from the
  // line and the text is kept. The label S7 can be printed exactly from its parts, so its text
  // stays null.
  EXPECT_NE(got.list.recs[1].text, nullptr);
  EXPECT_EQ(got.list.recs[3].text, nullptr);
  rec_free_list(&got.list);
}

// Escapes that write parts of their own (a pointer's jump, the table write back with the erratum word,
// the fast-interrupt pop, comments) give the records the reader makes of the same lines.
TEST_F(Expand, EscapesWritingPartsMatchTheReader) {
  // The erratum and the fast interrupts are switched on for this test so that E98 and E32 write
  // their extra lines, the dw word and the pop, and those pass through the comparison too.
  node* v = label(variable("ev", "uc"), pattern(nullptr, {"SN"}));
  const char* const templates[] = {"E24N", "movf\tprodl,w,c\nE24N\n\bE18NlNL:", "tblwt*\nE98N\nbra\tl5",
                                   "movwf\tx,cE32N\nnop", "movf\tSN,w E51N", "movlw\t1E31N",
                                   "E30Nnop", "E12Nmovf\tSN,w\nnop", "E19N", "movf\t(SN)E2N,w"};
  for (const char* tpl : templates) {
    recorder got;
    expand_setup s;
    s.has_tblrd_erratum = true;
    s.is_fast_ints = true;
    record_run(this, &got, s);
    xp_put(&xs, '\t');
    xp_expand(&xs, v, 0, tpl);
    xp_finish_template(&xs);
    asm_list read;
    // The size is unsigned: taking 1 from an empty text would give a huge length, hence the test
    // for empty output.
    rec_add_lines(&read, got.text.data(), got.text.size() ? got.text.size() - 1 : 0);
    ASSERT_EQ(got.list.n, read.n) << tpl << "\n" << got.text;
    for (int i = 0; i < got.list.n; i++) {
      EXPECT_EQ(describe(got.list.recs[i]), describe(read.recs[i])) << tpl << ": line " << i << "\n" << got.text;
      EXPECT_NE(got.list.recs[i].kind, RK_OTHER) << tpl << ": line " << i << "\n" << got.text;
    }
    rec_free_list(&read);
    rec_free_list(&got.list);
  }
}

// E12 stands at the start of the template, yet its comment appears after the operands: it is held
// until the line ends. It belongs to that one line, so the nop after it has none.
TEST_F(Expand, PendingCommentAtTheLineEnd) {
  node* v = variable("vol", "uc");
  v->type = type_qualify(v->type, Q_VOLATILE);
  label(v, pattern(nullptr, {"SN"}));
  EXPECT_EQ(run(v, "E12Nmovf\tSN,w\nnop"), "\tmovf\t_vol,w\t;volatile\n\tnop\n");
}

TEST_F(Expand, FormattedWritesAreCut) {
  std::string big(5000, 'a');
  out.clear();
  xp_printf(&xs, "%s", big.c_str());
  xp_put(&xs, '\n');
  EXPECT_EQ(out.size(), 4096u);   // 4095 characters and the line end
}

// Each writer writes through the state it is handed: two expanders side by side keep their own
// lines, sinks and label counts, a line of one open while the other writes whole lines.
TEST_F(Expand, TwoExpandersWriteSideBySide) {
  // The second expander shares the tables and the function but has level 2, its own sink and a
  // counter that starts at 500. The level shows in the label prefix i2, where the fixture's level
  // gives an empty prefix.
  std::string other_out;
  expand_state other;
  expand_setup s;
  s.md = &set;
  s.func = func;
  s.level = 2;
  s.sink.context = &other_out;
  s.sink.put_line = [](void* context, const char* text, uint32_t length) {
    static_cast<std::string*>(context)->append(text, length);
  };
  xp_begin_run(&other, s, 500);
  out.clear();
  xp_put(&xs, '\t');
  xp_write(&xs, "nop");
  xp_insn(&other, "movlw", {"1"});
  xp_label_line(&other, xp_label_prefix(&other));
  // The open line has not reached the sink yet: a line is handed over when its line end is
  // written.
  EXPECT_EQ(out, "");
  xp_put(&xs, '\n');
  EXPECT_EQ(out, "\tnop\n");
  EXPECT_EQ(other_out, "\tmovlw\t1\ni2:\n");
  EXPECT_STREQ(xp_label_prefix(&xs), "");
  EXPECT_EQ(xp_new_label(&xs), 30001u);
  EXPECT_EQ(xp_new_label(&other), 501u);
  // The fixture's TearDown ends the run of xs alone, so this one must be ended here.
  xp_end_run(&other);
}

// ---- selectors and operand strings --------------------------------------------------------

TEST_F(Expand, AddToMemoryInBankTwoAndInAccessRam) {
  // R writes the constant, E1L selects the bank of the left operand and E2L adds the matching
  // suffix. For bx that is movlb 2 and &0ffh, for ax no select and ,c. The second expansion for bx
  // has no movlb because bank 2 is still known from the first.
  leaves();
  int add = pattern("movlw\tR\nE1Laddwf\t(L)E2L,f");
  node* s = binary(OP_ASADD, label(variable("bx", "uc"), mem), label(constant(5, "uc"), con), "uc");
  label(s, add);
  EXPECT_EQ(run(s, md_template(&set, add)), "\tmovlw\t05h\n\tmovlb\t2\t; (_main) banked\n\taddwf\t(_bx)&0ffh,f\n");
  EXPECT_EQ(run(s, md_template(&set, add)), "\tmovlw\t05h\n\taddwf\t(_bx)&0ffh,f\n");   // the bank is known now
  node* a = binary(OP_ASADD, label(variable("ax", "uc"), mem), label(constant(0, "uc"), con), "uc");
  label(a, add);
  EXPECT_EQ(run(a, md_template(&set, add)), "\tmovlw\t0\n\taddwf\t(_ax),c,f\n");
}

TEST_F(Expand, PartsOfOperandStrings) {
  // ~nR writes part n of the right operand. With a slash the second number says into how many
  // parts the value is split: ~1/2 of a two-byte object is its high byte, and ~0/1 of 0x12FF is
  // the whole value, 012FFh.
  leaves();
  int move = pattern("movff\t~0R,~0L\nmovff\t~1R,~1L");
  node* s = binary(OP_ASSIGN, label(variable("a", "i"), mem), label(variable("b", "i"), mem), "i");
  label(s, move);
  EXPECT_EQ(run(s, md_template(&set, move)), "\tmovff\t_b,_a\n\tmovff\t_b+1,_a+1\n");
  EXPECT_EQ(run(s, "movf\t~1/2L,w\nmovf\t~0/2L,w\nmovf\t~+1L"), "\tmovf\t_a+1,w\n\tmovf\t_a,w\n\tmovf\t_a+1\n");
  node* c = label(constant(0x12FF, "i"), con);
  node* t = label(binary(OP_ASSIGN, label(variable("d", "i"), mem), c, "i"), move);
  EXPECT_EQ(run(t, "movlw\t~0R\nmovlw\t~1R\nmovlw\tV1R\nmovlw\t~0/1R"), "\tmovlw\t0FFh\n\tmovlw\t012h\n"
                                                                        "\tmovlw\t012h\n\tmovlw\t012FFh\n");
}

TEST_F(Expand, SeveralOperandStringsChosenByPart) {
  // The part number picks the string, and a part beyond the last string takes the last one, so ~3L
  // gives upper again. The L inside these strings means the element before on the same node, which
  // is why the plain SN label is put on first.
  int three = pattern(nullptr, {"low(L)", "high(L)", "upper(L)"});
  node* n = label(variable("p", "l"), pattern(nullptr, {"SN"}));
  label(n, three);
  node* s = label(binary(OP_ASSIGN, n, label(constant(0, "l"), pattern(nullptr, {"VN"})), "l"), pattern(nullptr));
  EXPECT_EQ(run(s, "~0L ~1L ~2L ~3L ~0/2L"), "\tlow(_p)\thigh(_p) upper(_p) upper(_p) low(_p)\n");
}

TEST_F(Expand, ChainElementsAndPaths) {
  // On a node with two elements, L in the second element's template is the first element. J
  // follows a path: ~J1N is the right child and ~J0N the left child's last element, wreg here,
  // while ~J00N goes one step further to the element before it, _x.
  int sym = pattern(nullptr, {"SN"});
  int wv = pattern("movf\tL,w", {"XN"}, MDK_OWN);
  node* x = variable("x", "uc");
  label(x, sym);
  label(x, wv, REG_WREG);
  EXPECT_EQ(run(x, 1, md_template(&set, wv)), "\tmovf\t_x,w\n");   // L: the previous element of the node
  EXPECT_EQ(run(x, 1, "XN ~N ~J0N"), "\twreg\twreg _x\n");
  node* y = label(variable("y", "uc"), sym);
  node* s = label(binary(OP_ASSIGN, x, y, "uc"), pattern(nullptr));
  EXPECT_EQ(run(s, "L R ~J1N ~J0N ~J00N SJ1N"), "\twreg\t_y _y wreg _x _y\n");
  EXPECT_EQ(run(s, "ZS ZN"), "\t1\t1\n");
}

TEST_F(Expand, RepeatedLines) {
  // V+N repeats the rest of the template line for each byte of the node, low byte first. The \r
  // ends an output line but stays inside the repeated part, so movf and add alternate. Byte 0
  // takes addwf and the later bytes addwfc; the movf between them leaves the carry alone, so the
  // order from low to high carries correctly.
  leaves();
  int add = pattern("V+NE1Rmovf\t(~R)E2R,w\rE1LQN\t(~L)E2L,f");
  node* s = label(binary(OP_ASADD, label(variable("a", "l"), mem), label(variable("b", "l"), mem), "l"), add);
  EXPECT_EQ(run(s, md_template(&set, add)),
            "\tmovf\t(_b),c,w\n\taddwf\t(_a),c,f\n\tmovf\t(_b+1),c,w\n\taddwfc\t(_a+1),c,f\n"
            "\tmovf\t(_b+2),c,w\n\taddwfc\t(_a+2),c,f\n\tmovf\t(_b+3),c,w\n\taddwfc\t(_a+3),c,f\n");
  EXPECT_EQ(run(s, "V-Nclrf DN ~L"), "\tclrf\t3 _a+3\n\tclrf\t2 _a+2\n\tclrf\t1 _a+1\n\tclrf\t0 _a\n");
  // A > after the sign leaves out part 0 and each < leaves out one part at the top. On four bytes
  // V+> gives 1, 2, 3 and V-<< gives 1, 0. With /2 the four bytes are taken as two parts, at
  // offsets 0 and 2.
  EXPECT_EQ(run(s, "V+>Nclrf DN\nnop"), "\tclrf\t1\n\tclrf\t2\n\tclrf\t3\n\tnop\n");
  EXPECT_EQ(run(s, "V-<<NDN"), "\t1\n\t0\n");
  EXPECT_EQ(run(s, "V+/2NDN"), "\t0\n\t2\n");
}

TEST_F(Expand, KeptPartAndSilentEscapes) {
  leaves();
  node* s = label(binary(OP_ASSIGN, label(variable("a", "l"), mem), label(variable("b", "l"), mem), "l"),
                  pattern(nullptr));
  // The base set by D2D holds for both operands of that line and is 0 again on the next one.
  EXPECT_EQ(run(s, "D2D~L ~R\n~L"), "\t_a+2\t_b+2\n\t_a\n");   // D...D sets the base for the line
  EXPECT_EQ(run(s, "D!1L ~L DN"), "\t1\t_a+1 1\n");            // ! keeps the computed part
  // A D+N outside a repetition is part 0 and writes nothing, so its line is empty and dropped; the
  // same happens to the first round of V+N. That leaves 1, +1, +2 and +3.
  EXPECT_EQ(run(s, "D+1N\nD+N\nV+ND+N"), "\t1\n\t+1\n\t+2\n\t+3\n");   // D+ writes nothing for part 0
  EXPECT_EQ(run(s, "NDNN"), "\t30001\n");                        // ND takes the label silently
}

TEST_F(Expand, ZSkipsAndDeferredText) {
  leaves();
  node* s = label(binary(OP_ASSIGN, label(variable("a", "i"), mem), label(variable("b", "i"), mem), "i"),
                  pattern(nullptr));
  // Z=0 keeps its line for part 0 alone and skips it for the others; the skip ends at the \r, so
  // the next line is still written for both parts. Z!0 does the opposite. Text after Z+ is held
  // back until Z-, so it comes after the line written in between.
  EXPECT_EQ(run(s, "V+NZ=0first DN\rnext DN"), "\tfirst\t0\n\tnext\t0\n\tnext\t1\n");
  EXPECT_EQ(run(s, "V+NZ!0notfirst DN"), "\tnotfirst\t1\n");
  EXPECT_EQ(run(s, "Z+later ~R\nnow\nZ-"), "\tnow\n\tlater\t_b\n");
}

// ---- letters --------------------------------------------------------------------------------

TEST_F(Expand, StemsSizesAndOperators) {
  // A and W write the letters from which routine names are made: a signed char gives a and b, an
  // unsigned long l and l. O depends on signedness too. Less-than is n for signed operands, but nc
  // for unsigned ones, because a clear carry after a subtraction means a borrow.
  int none = pattern(nullptr);
  node* c = label(constant(1, "c"), none);
  node* uc = label(constant(1, "uc"), none);
  node* l = label(constant(1, "ul"), none);
  EXPECT_EQ(run(c, "AN WN ZN"), "\ta\tb 1\n");
  EXPECT_EQ(run(uc, "AN"), "\tl\n");
  EXPECT_EQ(run(l, "AN WN ZN"), "\tl\tl 4\n");
  node* f = node_new(OP_FCONST);
  f->type = type("f");
  label(f, none);
  // The size of a float follows the options in force, three or four bytes, so the expected text is
  // chosen from the real size.
  EXPECT_EQ(run(f, "AN"), type_size(f->type) == 3 ? "\tft\n" : "\tfl\n");
  node* lt = label(binary(OP_LT, c, label(constant(2, "c"), none), "b"), none);
  node* ult = label(binary(OP_LT, uc, label(constant(2, "uc"), none), "b"), none);
  node* ge = label(binary(OP_GE, c, label(constant(2, "c"), none), "b"), none);
  node* uge = label(binary(OP_GE, uc, label(constant(2, "uc"), none), "b"), none);
  node* eq = label(binary(OP_EQ, uc, label(constant(2, "uc"), none), "b"), none);
  EXPECT_EQ(run(lt, "bON ON"), "\tbn\tn\n");
  EXPECT_EQ(run(ult, "bON"), "\tbnc\n");
  EXPECT_EQ(run(ge, "bON"), "\tbnn\n");
  EXPECT_EQ(run(uge, "bON"), "\tbc\n");
  EXPECT_EQ(run(eq, "bON QN"), "\tbz\txorwf\n");
  node* add = label(binary(OP_ADD, label(variable("a", "l"), none), label(variable("b", "l"), none), "l"), none);
  EXPECT_EQ(run(add, "ON Q0N Q1N Q3N"), "\t+\taddwf addwfc addwfc\n");
  node* sub = label(binary(OP_ASSUB, label(variable("a", "l"), none), label(variable("b", "l"), none), "l"), none);
  EXPECT_EQ(run(sub, "ON Q0N Q2N"), "\t-\tsubwf subwfb\n");
  node* shl = label(binary(OP_SHL, label(variable("a", "l"), none), label(constant(1, "uc"), none), "l"), none);
  EXPECT_EQ(run(shl, "ON QN"), "\t<<\trlcf\n");
  // Six bytes have no size letter. The error is counted and nothing is written, and the messages
  // are reset just before so that the count is exactly this one.
  node* big = node_new(OP_CONST);
  big->type = type_array(type("uc"), 6);
  label(big, none);
  msg_reset_for_test();
  EXPECT_EQ(run(big, "WN"), "");
  EXPECT_EQ(msg_error_count(), 1u);   // 685: no size letter for 6 bytes
}

// Every row of the operator texts, on unsigned operands: O, Q on the first byte and on a later one.
TEST_F(Expand, EveryOperatorTextRow) {
  // Walks the operator numbers and passes over those without a row. An empty q stands for the text
  // of o, and an empty q_carry for whatever q came to, so the expected strings are built with the
  // same two fallbacks.
  int none = pattern(nullptr);
  for (int op = 1; op < OP_COUNT; op++) {
    const xp_op_texts* row = xp_op_texts_of(op);
    if (!row) continue;
    node* n = node_new(op);
    n->type = type("ui");
    n->left = label(variable("a", "ui"), none);
    n->right = label(variable("b", "ui"), none);
    label(n, none);
    const char* q = *row->q ? row->q : row->o;
    const char* q_carry = *row->q_carry ? row->q_carry : q;
    EXPECT_EQ(run(n, "ON Q0N Q1N"), std::string("\t") + row->o + "\t" + q + " " + q_carry + "\n") << op_name(op);
    EXPECT_NE(std::string(row->o), "") << op_name(op);
  }
  EXPECT_EQ(xp_op_texts_of(OP_ASSIGN), nullptr);
}

// The bytes of 0x80FF0100 from the low end are 00, 01, FF and 80. Zero is written as a bare 0;
// other values get a leading 0 and the suffix h, so that they start with a digit. V1/2N is the
// upper half, 080FFh. S writes the whole value as a signed decimal even though the type is
// unsigned.
TEST_F(Expand, ConstantParts) {
  int none = pattern(nullptr);
  node* c = label(constant((int32_t)0x80FF0100, "ul"), none);
  EXPECT_EQ(run(c, "V0N V1N V2N V3N"), "\t0\t01h 0FFh 080h\n");
  EXPECT_EQ(run(c, "V0/2N V1/2N SN"), "\t0100h\t080FFh -2130771712\n");
  node* m = label(constant(-1, "c"), none);
  EXPECT_EQ(run(m, "VN SN"), "\t0FFh\t-1\n");
  expand_setup s;
  s.is_suppressed = false;
  opt.is_decimal = true;
  EXPECT_EQ(run(m, "VN"), "\t255\n");
  // opt is global and SetUp does not reset this field, so it is put back here for the tests that
  // follow.
  opt.is_decimal = false;
}

// Sixteen decimals are written for 1.5. An infinite value, made here by multiplying 1e308 by 10,
// is written as the largest finite double with its sign, so no word such as inf gets into the
// output.
TEST_F(Expand, FloatConstants) {
  int none = pattern(nullptr);
  node* f = node_new(OP_FCONST);
  f->fvalue = 1.5;
  f->type = type("d");
  label(f, none);
  EXPECT_EQ(run(f, "SN"), "\t1.5000000000000000\n");
  if (type_size(f->type) == 4) {
    EXPECT_EQ(run(f, "VN V3N V0/2N"), "\t0x0\t0x3f 0x0\n");
  }
  f->fvalue = 1e308 * 10;
  EXPECT_EQ(run(f, "SN"), "\t1.797693134862316e+308\n");
  f->fvalue = -1e308 * 10;
  EXPECT_EQ(run(f, "SN"), "\t-1.797693134862316e+308\n");
  f->fvalue = 2.5;
  // float_constant is asked for the same value and size before the template runs, and both uses of
  // S1N give that number too: equal constants share one entry.
  std::string label = "e" + std::to_string(float_constant(2.5, type_size(f->type)));
  EXPECT_EQ(run(f, "S1N S1N"), "\t" + label + "\t" + label + "\n");   // the constant's label, once for all uses
}

// C finds the one bit of a mask and makes its byte the current part, so ~L on the same line
// addresses that byte, and T gives the bit within it. Bit 10 of 0x0400 is bit 2 of _x+1. For an
// and-mask the one clear bit counts: 0xFFDF gives bit 5 of _x.
TEST_F(Expand, BitsAndBitfields) {
  int none = pattern(nullptr);
  node* bits = label(constant(0x0400, "ui"), none);        // one bit set: bit 10, byte 1
  node* x = label(variable("x", "ui"), pattern(nullptr, {"SND+N"}));
  node* s = label(binary(OP_ASOR, x, bits, "ui"), none);
  EXPECT_EQ(run(s, "CRbsf\t~L,TR"), "\tbsf\t_x+1,2\n");
  node* clear = label(constant(0xFFDF, "ui"), none);       // one bit clear: bit 5, byte 0
  node* t = label(binary(OP_ASAND, x, clear, "ui"), none);
  EXPECT_EQ(run(t, "CRbcf\t~L,TR"), "\tbcf\t_x,5\n");
  // The field starts at bit 6 and is 5 bits wide, so it covers bits 6 to 10. Two of them lie in
  // byte 0, three in byte 1 and none in byte 2, which is what the three E15 forms write.
  node* bf = node_new(OP_BITFIELD);
  bf->left = variable("st", "ui");
  bf->type = type("ui");
  bf->member = xnew<bit_member>();
  bf->member->offset = 6;
  bf->member->width = 5;
  label(bf, none);
  EXPECT_EQ(run(bf, "CN TN E15N E15+1N E15+2N"), "\t6\t5 2 3 0\n");
}

TEST_F(Expand, AutosAndParametersByOffset) {
  node* a = label(variable("loc", "i", SC_AUTO), pattern(nullptr));
  a->sym->frame_offset = 3;
  EXPECT_EQ(run(a, "CN E14N E14+1N"), "\t3\t?_main+0 ?_main+1\n");
}

// X writes the result register, Y the scratch register and G the location; a digit picks the byte,
// so X0N of fsr1 is fsr1l. The expansion also records byte cells in xs.used, both halves of fsr1
// and prodh here.
TEST_F(Expand, Registers) {
  int own = pattern(nullptr, {"XN"}, MDK_OWN);
  node* p = label(variable("p", "i"), own, REG_FSR1, REG_FSR1, REG_PROD);
  EXPECT_EQ(run(p, "XN ~XN X0N X1N Y1N GN X1/2N X0/2N"), "\tfsr1\t1 fsr1l fsr1h prodh fsr1 fsr1h fsr1l\n");
  EXPECT_TRUE(bs_member(xs.used, REG_FSR1L) && bs_member(xs.used, REG_FSR1H) && bs_member(xs.used, REG_PRODH));
  node* t = label(variable("q", "l"), own, REG_MEMORY + 2, REG_MEMORY + 2);
  func->auto_size = 5;   // the temporaries follow the autos in ??_main
  EXPECT_EQ(run(t, "XN X93N GN ~1L"), "\t??_main+7\t??_main+10 ??_main+7 \n");
  node* r = node_new(OP_REG);
  r->value = REG_PRODL;
  r->type = type("uc");
  label(r, pattern(nullptr));
  EXPECT_EQ(run(r, "GN SN"), "\tprodl\tprodl\n");
  node* held = variable("h", "uc");
  // A variable that resides in a register is written by the register's name and not by its own,
  // and E2 then gives the access suffix.
  held->sym->flags |= SF_REG_RESIDENT;
  held->sym->reg = REG_PRODH;
  label(held, pattern(nullptr));
  EXPECT_EQ(run(held, "GN SNE2N"), "\tprodh\tprodh,c\n");
}

// A label number belongs to the node: NN twice in a template gives one number, and c still has
// 70001 when it is expanded a second time. Another node takes the next number. At level 2, E18
// writes the prefix i2 in front, so labels of different levels differ in name.
TEST_F(Expand, LabelsStartAboveTheHighestLabelReadAndCountIn32Bits) {
  node* a = label(constant(0, "uc"), pattern(nullptr));
  node* b = label(constant(0, "uc"), pattern(nullptr));
  EXPECT_EQ(run(a, "l NN NN"), "\tl\t30001 30001\n");
  EXPECT_EQ(run(b, "NN"), "\t30002\n");
  expand_setup s;
  setup(s);
  xs.label_counter = 70000;   // beyond 16 bits: no wrap
  node* c = label(constant(0, "uc"), pattern(nullptr));
  EXPECT_EQ(run(c, "NN"), "\t70001\n");
  xs.setup.level = 2;
  EXPECT_EQ(run(c, "E18NlNN"), "\ti2l70001\n");
}

// H opens the operator that picks a part of an address. For a four-byte value part 1 of 4 is a
// byte, high(, but part 1 of 2 is a word, highword(. Where the prefix needs no operator, as for
// the whole value, a bare parenthesis is written, so the closing one in the template still has its
// partner.
TEST_F(Expand, PartPrefixes) {
  int none = pattern(nullptr, {"SN"});
  node* p = label(variable("p", "l"), none);
  node* s = label(binary(OP_ASSIGN, p, p, "l"), pattern(nullptr));
  EXPECT_EQ(run(s, "H0L H1L H2L H3L H0/2L H1/2L HS H/1L"),
            "\tlow(\thigh( low highword( high highword( ( highword( ( (\n");
  EXPECT_EQ(run(s, "HHL)"), "\thigh highword(_p)\n");   // selector H: the top byte
}

// One symbol is written in two ways: by name while the linker places it, and by its address in
// decimal once it is absolute, 0x12345 being 74565. For a call, S names the called function.
TEST_F(Expand, SymbolsOfEveryKind) {
  int none = pattern(nullptr);
  node* far = label(variable("fx", "uc"), none);
  far->sym->type = type_qualify(far->sym->type, Q_FAR);
  EXPECT_EQ(run(far, "SN"), "\t_fx\n");   // placed by the linker: its name
  far->sym->flags |= SF_ABSOLUTE;
  far->sym->abs_addr = 0x12345;
  EXPECT_EQ(run(far, "SN"), "\t74565\n");   // absolute: its address
  node* lit = node_new(OP_LITERAL);
  lit->text = xstrdup("text");
  label(lit, none);
  EXPECT_EQ(run(lit, "SN"), "\ttext\n");
  node* call = binary(OP_CALL, variable("f", "uc"), constant(0, "uc"), "uc");
  label(call, none);
  EXPECT_EQ(run(call, "call\tSN"), "\tcall\t_f\n");
}

// ---- numbered escapes ------------------------------------------------------------------------

TEST_F(Expand, BankSelection) {
  // The checks depend on their order, since xs.known is carried along. The second E1 on bx writes
  // nothing because the first has set bank 2, and kb_forget is called wherever a select should
  // show again.
  int mem = pattern(nullptr, {"SN"});
  node* u = label(variable("ux", "uc"), mem);
  node* b = label(variable("bx", "uc"), mem);
  node* a = label(variable("ax", "uc"), mem);
  EXPECT_EQ(run(u, "E1Nclrf\t(~N)E2N"), "\tmovlb\t_ux>>8\t; (_main) unknown bank\n\tclrf\t(_ux)&0ffh\n");
  EXPECT_EQ(run(b, "E1Nclrf\t(~N)E2N"), "\tmovlb\t2\t; (_main) banked\n\tclrf\t(_bx)&0ffh\n");
  EXPECT_EQ(run(b, "E1Nclrf\t(~N)E2N"), "\tclrf\t(_bx)&0ffh\n");
  EXPECT_EQ(run(a, "E1Nclrf\t(~N)E4N"), "\tclrf\t(_ax)&0ffh,c\n");
  kb_forget(&xs.known, KB_BANK);
  // Between E5 and E6 an E1 writes nothing; after E6 the bank is still unknown, so the next E1
  // selects it.
  EXPECT_EQ(run(b, "E5NE1Nclrf\t~N\nE6NE1Nnop"), "\tclrf\t_bx\n\tmovlb\t2\t; (_main) banked\n\tnop\n");
  EXPECT_EQ(run(b, "nopE31N"), "\tnop\t\t; BSR set to: 2\n");
  EXPECT_EQ(run(b, "movlw\tE33N"), "\tmovlw\t2\n");
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(run(b, "nopE31N"), "\tnop\t\t; BSR set to: ?\n");
  // absolute objects: their address decides
  node* abs = label(variable("abs1", "i"), mem);
  abs->sym->flags |= SF_ABSOLUTE;
  // The two bytes lie at 0x1FF and 0x200, in banks 1 and 2, so no single movlb fits both.
  abs->sym->abs_addr = 0x1FF;   // crosses into bank 2: -2, nothing selected, suffix &0ffh
  EXPECT_EQ(run(abs, "E1Nclrf\t~NE2N"), "\tclrf\t_abs1&0ffh\n");
  abs->sym->abs_addr = 0xF80;   // an SFR pair in access memory
  EXPECT_EQ(run(abs, "E1Nclrf\t~NE2N"), "\tclrf\t_abs1,c\n");
  // Address 0x310 lies in bank 3, its high byte, and that number goes into the movlb.
  abs->sym->abs_addr = 0x310;
  EXPECT_EQ(run(abs, "E1Nclrf\t~NE2N"), "\tmovlb\t3\t; (_main) banked\n\tclrf\t_abs1&0ffh\n");
  // through a dereference: the bank of the address's object
  node* d = node_new(OP_DEREF);
  // The dereference has no symbol of its own. The bank is found by following the address operand
  // down to bx.
  d->left = label(node_new(OP_ADDR), pattern(nullptr, {"L"}));
  d->left->left = b;
  d->type = type("uc");
  label(d, pattern(nullptr, {"(L)"}));
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(run(d, "E1Nclrf\t~NE2N"), "\tmovlb\t2\t; (_main) banked\n\tclrf\t(_bx)&0ffh\n");
  // the parameter block, and a value in a register or on the compiled stack
  pred_env.param_bank = 4;
  EXPECT_EQ(run(d, "E3Nnop"), "\tmovlb\t4\t; (_main) banked\n\tnop\n");
  node* w = label(variable("w", "uc"), pattern(nullptr, {"XN"}, MDK_OWN), REG_WREG, REG_WREG);
  EXPECT_EQ(run(w, "E1NE2N"), "\t,c\n");
  // A value on the compiled stack takes the bank of the parameter block, 4 here, while the value
  // in wreg above needed no select at all.
  node* st = label(variable("st", "i"), pattern(nullptr, {"SN"}, MDK_OWN), REG_CSTACK, REG_CSTACK);
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(run(st, "E1NE2N"), "\tmovlb\t4\t; (_main) banked\n\t&0ffh\n");
}

// c8 <- src over a call's result held in a temporary: the element without a place of its own whose
// operand string is "L" takes the temporary's bank; the called function's address never selects one.
TEST_F(Expand, AnElementStandingForTheOneBeforeTakesItsBank) {
  // The call carries three elements: the result in wreg, its copy in memory, and an element
  // without a place that just repeats the one before. E1 on the last must look back along the
  // chain and take bank 4 from the memory element, not from the function's symbol.
  pred_env.param_bank = 4;   // the frame's bank here
  node* call = binary(OP_CALL, variable("f", "(uc"), constant(0, "uc"), "uc");
  label(call, pattern(nullptr, {"XN"}, MDK_OWN), REG_WREG, REG_WREG);
  label(call, pattern(nullptr, {"SN"}, MDK_OWN), REG_MEMORY, REG_MEMORY);
  label(call, pattern(nullptr, {"L"}));
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(run(call, "E1Nnop"), "\tmovlb\t4\t; (_main) banked\n\tnop\n");
  EXPECT_EQ(msg_error_count(), 0u);
  // An element of no place whose bank nothing gives, naming a function: 712, no bank select.
  node* bare = binary(OP_CALL, variable("g", "(uc"), constant(0, "uc"), "uc");
  label(bare, pattern(nullptr, {"(L)"}));
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(run(bare, "E1Nnop"), "\tnop\n");
  EXPECT_EQ(msg_error_count(), 1u);   // 712
}

TEST_F(Expand, BankSelectionInTheMiddleOfATemplate) {
  int mem = pattern(nullptr, {"SN"});
  // The first E1 stands on a later output line and its movlb lands right there, after the movlw.
  // The local label in the template does not make the bank unknown, so the second E1 writes
  // nothing.
  node* b = label(variable("bx", "uc"), mem);
  EXPECT_EQ(run(b, "movlw\t1\nE1Nmovwf\t~N\n\bl1:\nE1Nnop"),
            "\tmovlw\t1\n\tmovlb\t2\t; (_main) banked\n\tmovwf\t_bx\nl1:\n\tnop\n");
}

// Several checks change fields of xs.setup and leave them changed, so the order counts: once
// has_tblrd_erratum is set, E98 and E99 add the dw word, and once is_fast_ints is set, E32 adds
// the pop on a line of its own after the call.
TEST_F(Expand, SmallEscapes) {
  int none = pattern(nullptr);
  node* c = label(constant(-2, "i"), none);
  EXPECT_EQ(run(c, "E52N"), "\t4294967294\n");
  EXPECT_EQ(run(c, "E23N"), "\t1h\n");
  node* p = label(variable("ptr", "*uc"), none);
  EXPECT_EQ(run(p, "E23N"), "\t20h\n");
  node* f = node_new(OP_FCONST);
  f->type = type("f");
  label(f, none);
  EXPECT_EQ(run(f, "E23N"), type_size(f->type) == 3 ? "\tah\n" : "\tbh\n");
  EXPECT_EQ(run(c, "E22N"), "\t__smallconst\n");
  xs.setup.const_data_size = 254;
  EXPECT_EQ(run(c, "E22N"), "\t__mediumconst\n");
  EXPECT_EQ(run(c, "xE51N"), "\tx\t;wreg free\n");
  // E50 silences the note that E51 would write on this line. The run before shows the note without
  // it.
  EXPECT_EQ(run(c, "xE50NE51N"), "\tx\n");
  EXPECT_EQ(run(c, "E8NxE51NE61NE62N"), "\tx\t;wreg free\n");
  EXPECT_EQ(run(c, "E10Nx"), "\tx\n");
  EXPECT_TRUE(xs.uses_table_pointer);
  EXPECT_EQ(run(c, "E98N"), "\ttblrd+*\n\ttblwt*-\n");
  EXPECT_EQ(run(c, "E99Nnop"), "\tnop\n");
  xs.setup.has_tblrd_erratum = true;
  EXPECT_EQ(run(c, "E98N"), "\ttblrd+*\n\tdw\t0FFFFh\n\ttblwt*-\n");
  EXPECT_EQ(run(c, "tblrd*\nE99Nnop"), "\ttblrd*\n\tdw\t0FFFFh\n\tnop\n");
  EXPECT_EQ(run(c, "call\txE32N"), "\tcall\tx\n");
  xs.setup.is_fast_ints = true;
  EXPECT_EQ(run(c, "call\txE32N"), "\tcall\tx\n\tpop\t; remove dummy address from shadow register refresh\n");
  node* ab = label(variable("abv", "uc"), none);
  ab->sym->abs_addr = 0x123;
  EXPECT_EQ(run(ab, "E30N"), "\t\tORG 291\n");
  msg_reset_for_test();
  EXPECT_EQ(run(c, "E7N"), "");
  EXPECT_EQ(msg_error_count(), 1u);   // 679 unknown extraspecial
}

// The message lines of a run, gathered by the sink.
std::string g_messages;
// The message sink is a bare function without a context argument, so the text has to go into a
// variable outside the fixture.
void gather_message(const char* line) { g_messages += line; }

// Every row of the escape table runs its own handler (no 679 for any), a number without a row is 679,
// and the template check places the escapes that write whole lines as their traits say.
TEST_F(Expand, EveryEscapeOfTheTableRuns) {
  // Many escapes do not fit a plain byte variable and may report other errors. Therefore only the
  // word extraspecial is searched for, the mark of a number without a handler, and the error count
  // is left out of it.
  int none = pattern(nullptr);
  msg_set_sink(gather_message);
  for (const tpl_escape_row& row : tpl_escape_rows) {
    std::string escape = "E" + std::to_string(row.number) + "N";
    node* v = label(variable("ev", "uc"), none);
    g_messages.clear();
    run(v, escape.c_str());
    EXPECT_EQ(g_messages.find("extraspecial"), std::string::npos) << escape << ": " << g_messages;
    EXPECT_FALSE(std::string(row.meaning).empty()) << escape;
    tpl_report report;
    // Escapes with the bank or block trait write whole lines. After a line end the check accepts
    // them, after a blank within a line it must refuse them; the remaining escapes are accepted in
    // both places.
    bool is_line_escape = row.traits & (TPL_ESC_BANK | TPL_ESC_BLOCK);
    EXPECT_TRUE(tpl_check(("nop\n" + escape).c_str(), TPL_ASSEMBLY, &report)) << escape;
    EXPECT_EQ(tpl_check(("nop " + escape).c_str(), TPL_ASSEMBLY, &report), !is_line_escape) << escape;
  }
  for (int number : {0, 7, 11, 100}) {
    g_messages.clear();
    msg_reset_for_test();
    msg_set_sink(gather_message);
    run(label(variable("ev", "uc"), none), ("E" + std::to_string(number) + "N").c_str());
    EXPECT_EQ(msg_error_count(), 1u) << number;
    EXPECT_NE(g_messages.find("extraspecial"), std::string::npos) << number << ": " << g_messages;
    EXPECT_FALSE(tpl_escape_known(number));
  }
  // The sink is global, so it is taken out again before other tests report messages.
  msg_set_sink(nullptr);
}

// The notes on escapes out of place name the escapes the table gives those traits, and only those.
TEST(TemplateCheck, NotesNameTheEscapesOfTheirTraits) {
  std::string block = tpl_block_not_first.text, bank = tpl_bank_not_first.text;
  EXPECT_EQ(block, "an escape that writes whole lines (9, 16, 19, 21, 99) not at the start of an output line");
  EXPECT_EQ(bank, "E1 or E3 not at the start of an output line");
  for (const tpl_escape_row& row : tpl_escape_rows) {
    std::string number = std::to_string(row.number);
    // The number is searched for with the marks around it. Without them 9 would also be found
    // inside 19 and 99, and the row for E9 would pass for the wrong reason. The blank after the
    // number does the same for E1 and E16 below.
    bool in_block = block.find("(" + number + ",") != std::string::npos ||
                    block.find(" " + number + ",") != std::string::npos ||
                    block.find(" " + number + ")") != std::string::npos || block.find("(" + number + ")") != std::string::npos;
    EXPECT_EQ(in_block, (row.traits & TPL_ESC_BLOCK) != 0) << number;
    bool in_bank = bank.find("E" + number + " ") != std::string::npos;
    EXPECT_EQ(in_bank, (row.traits & TPL_ESC_BANK) != 0) << number;
  }
  tpl_report report;
  tpl_check("nop E9N", TPL_ASSEMBLY, &report);
  ASSERT_GE(report.n_problems, 1);
  EXPECT_STREQ(report.problems[0].message, tpl_block_not_first.text);
}

// A shift by 2 is the one-bit shift written twice. Left shifts go from the low byte up and right
// shifts from the high byte down, so the carry takes the bit to the next byte. Clearing the carry
// first lets a zero in; for a signed right shift an rlcf into wreg copies the sign bit into the
// carry instead.
TEST_F(Expand, ShiftsInPlace) {
  int mem = pattern(nullptr, {"SND+N"});
  int none = pattern(nullptr);
  node* shl = label(binary(OP_ASSHL, label(variable("a", "i"), mem), label(constant(2, "uc"), none), "i"), none);
  EXPECT_EQ(run(shl, "E16N"), "\tbcf\tstatus,0\n\trlcf\t(_a),c,f\n\trlcf\t(_a+1),c,f\n"
                              "\tbcf\tstatus,0\n\trlcf\t(_a),c,f\n\trlcf\t(_a+1),c,f\n");
  node* sshr = label(binary(OP_ASSHR, label(variable("s", "i"), mem), label(constant(1, "uc"), none), "i"), none);
  EXPECT_EQ(run(sshr, "E16N"), "\trlcf\t(_s+1),c,w\n\trrcf\t(_s+1),c,f\n\trrcf\t(_s),c,f\n");
  node* ushr = label(binary(OP_ASSHR, label(variable("u", "ui"), mem), label(constant(1, "uc"), none), "ui"), none);
  EXPECT_EQ(run(ushr, "E16N"), "\tbcf\tstatus,0\n\trrcf\t(_u+1),c,f\n\trrcf\t(_u),c,f\n");
}

TEST_F(Expand, EqualityWithAConstant) {
  int mem = pattern(nullptr, {"SND+N"});
  int none = pattern(nullptr);
  // The bytes of 0x01FF0012 show the instruction chosen for each value: 0x12 needs movlw 18 and
  // xorwf, 0 a plain movf, 0xFF an incf and 1 a decf, each giving zero on a match. The btfsc
  // before a later byte skips its test when Z is already clear, so the first mismatch stands to
  // the end.
  node* eq = label(binary(OP_EQ, label(variable("a", "l"), mem), label(constant(0x01FF0012, "l"), none), "b"),
                   none);
  EXPECT_EQ(run(eq, "E21N"), "\tmovlw\t18\n\txorwf\t(_a),c,w\n"
                             "\tbtfsc\tstatus,2\n\tmovf\t(_a+1),c,w\n"
                             "\tbtfsc\tstatus,2\n\tincf\t(_a+2),c,w\n"
                             "\tbtfsc\tstatus,2\n\tdecf\t(_a+3),c,w\n");
}

TEST_F(Expand, DelaysOfExactCycleCounts) {
  int none = pattern(nullptr);
  auto delay = [&](int32_t n) {
    node* d = label(binary(OP_CALL, variable("__delay", "v"), label(constant(n, "ul"), none), "v"), none);
    return run(d, "E19N");
  };
  // Two nop2 of two cycles and a nop make 5. For 10 the movlw takes 1; the loop takes 3 cycles for
  // each of two rounds and 2 for the last, whose decfsz skips the branch, so 8; the nop is the
  // tenth.
  EXPECT_EQ(delay(5), "\tnop2\n\tnop2\n\tnop\n");
  EXPECT_EQ(delay(10), "\tmovlw\t3\nl30001:\n\tdecfsz\twreg,f,c\n\tbra\tl30001\n\tnop\n");
}

// ---- the lexer the generator shares --------------------------------------------------------

TEST(TemplateLexer, ChecksWhatTheGeneratorRejects) {
  // The refused rows include a bank select or whole-line escape within a line, an unknown number,
  // an E without one, a path with no selector, and a repetition that does not start its line.
  struct row {
    const char* text;
    bool ok;
  } rows[] = {
      {"E1Lmovf\t(L)E2L,w", true},   {"xE1L", false},         {"E7N", false},        {"movlw EN", false},
      {"V+Nclrf DN ~L", true},         {"nop\nxV+N", false},    {"~J01N", true},       {"~J01", false},
      {"D>N", false},                {"V+>>Nclrf DN", true},    {"lfsr ~XN,L", true},  {"Z=1x\nZ+y\nZ-", true},
      {"movlw\t~1/2R;comment", true}, {"G123", false},        {"E9N", true},         {"nopE9N", false},
      {"nop\nE21N", true},           {"xE99N", false},
  };
  for (const row& r : rows) {
    tpl_report report;
    EXPECT_EQ(tpl_check(r.text, TPL_ASSEMBLY, &report), r.ok) << r.text;
  }
  tpl_report report;
  tpl_check("movff\t~0R,~0L\nXN Y1N", TPL_ASSEMBLY, &report);
  // The report also says which things a template refers to: L and R are the operands, X the result
  // register and Y the scratch register.
  EXPECT_TRUE(report.uses.left && report.uses.right && report.uses.result && report.uses.scratch);
  // A letter that is no escape is a warning and not an error, which agrees with the expander: it
  // copies such a letter to the output.
  tpl_check("movlw K", TPL_ASSEMBLY, &report);
  EXPECT_EQ(report.n_problems, 1);
  EXPECT_TRUE(report.problems[0].is_warning);
  tpl_token t;
  // The same text is lexed differently in a rewrite: W takes the number 9 there, and L is an
  // ordinary character, so that LN stays in the text as the name of an operand.
  tpl_lex("W9N", 0, &t, TPL_REWRITE);
  EXPECT_EQ(t.kind, TPL_ESCAPE);
  EXPECT_EQ(t.esc.number, 9);
  tpl_lex("LN", 0, &t, TPL_REWRITE);
  EXPECT_EQ(t.kind, TPL_CHAR);
}

// ---- switch code ------------------------------------------------------------------------------

namespace {
// Adds a builder for switch trees to the expander fixture. The selector is the variable sel, and
// for a one-byte type the code expects it already in wreg, so the expected texts start without a
// load.
struct Switch : Expand {
  // A switch on _sel of type t with cases (value, label k+1) and default label 99.
  std::string emit(const char* t, int strategy, std::vector<int64_t> values) {
    int mem = pattern(nullptr, {"SND+N"});
    int sw = pattern("E9N");
    node* chain = const_node(99);
    // The chain is built from the last case to the first around the default, so that it reads in
    // the order given. The index is unsigned, hence the test before the decrement. Case values[0]
    // goes to label 1, values[1] to label 2.
    for (size_t i = values.size(); i-- > 0;) {
      node* c = binary(OP_CASE, const_node((int32_t)values[i]), const_node((int32_t)i + 1), "v");
      chain = binary(OP_COMMA, c, chain, "v");
    }
    node* n = binary(OP_SWITCH, label(variable("sel", t), mem), chain, "v");
    n->switch_value = (int16_t)strategy;
    label(n, sw);
    return run(n, md_template(&set, sw));
  }
};
}  // namespace

TEST_F(Switch, ThreeSmallCasesMakeACompareChain) {
  // The cases come out sorted, with their labels kept: 1 goes to l2, 2 to l3, 3 to l1. wreg holds
  // the selector xor the last value tested, so xor with (next ^ last) gives selector xor next. For
  // selector 2: 2 ^ 1 is 3, then 3 ^ (2 ^ 1) is 0, and Z is set.
  EXPECT_EQ(emit("uc", SS_AUTO, {3, 1, 2}),
            "\txorlw\t1 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl2\n"
            "\txorlw\t2 ^ 1\n\tbtfsc\tstatus,2,c\n\tgoto\tl3\n"
            "\txorlw\t3 ^ 2\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\tgoto\tl99\n");
}

TEST_F(Switch, SignedCasesBelowZeroSpanningMoreThan127) {
  // Adding 100 maps -100..27 to 0..127. Adding 128 then carries for anything above 127, which goes
  // to the default; in range there is no carry, and the second addlw 128 restores the index, since
  // both together add 256. The table starts with l1, ends with l2, and the values between lead to
  // l99.
  std::string s = emit("c", SS_DIRECT, {-100, 27});
  EXPECT_EQ(s.substr(0, s.find("\tmullw")),
            "\taddlw\t100\n\taddlw\t128\n\tbnc\tl30001\n\tgoto\tl99\nl30001:\n\taddlw\t128\n");
  EXPECT_NE(s.find("<14>\nS30002:\n\tdw\tl1;\n\tdw\tl99\n"), std::string::npos);
  EXPECT_NE(s.find("\tdw\tl2;\n<0>\n"), std::string::npos);
}

TEST_F(Switch, TableUpToTheTopByteHasNoUpperCheck) {
  std::vector<int64_t> v;
  for (int i = 230; i <= 255; i++) v.push_back(i);
  // Selectors up to 229 go to the default, and no byte lies above 255, so one comparison is
  // enough. Adding 26 subtracts 230 modulo 256: 230 becomes index 0 and 255 index 25. The selector
  // is parked in tblptrl meanwhile, because wreg is needed for the limit.
  std::string s = emit("uc", SS_AUTO, v);
  EXPECT_EQ(s.substr(0, s.find("\tmullw")),
            "\tmovwf\ttblptrl,c\n\tmovlw\t229\n\tcpfsgt\ttblptrl,c\n\tgoto\tl99\n\tmovf\ttblptrl,w,c\n\taddlw\t26\n");
  // The index times 2 is added to the table's address. Of each entry the low byte waits in wreg
  // while the high byte goes to pclath, and pcl is written last because that write makes the jump.
  EXPECT_NE(s.find("\tmullw\t2\n\tmovlw\tlow(S30001)\n\taddwf\tprodl,w,c\n\tmovwf\ttblptrl,c\n"
                   "\tmovlw\thigh(S30001)\n\taddwfc\tprodh,w,c\n\tmovwf\ttblptrh,c\n"
                   "\ttblrd\t*+\n\tmovf\ttablat,w,c\n\ttblrd\t*+\n\tmovff\ttablat,pclath\n\tmovwf\tpcl,c\n"),
            std::string::npos);
}

TEST_F(Switch, LargeChipTablesHaveThreeBytesAnEntry) {
  // Value 1 lies between the two cases and has no case of its own, so the second table entry is
  // l99. An entry is three bytes, which is why the index is multiplied by 3 and the table is
  // written with db. The upper pointer byte takes the carry of the addition before it; the clrf
  // and movlw in between do not touch that carry.
  expand_setup s;
  s.is_large_chip = true;
  s.has_tblrd_erratum = true;
  setup(s);
  std::string t = emit("uc", SS_DIRECT, {0, 2});
  EXPECT_NE(t.find("\tmullw\t3\n"), std::string::npos);
  EXPECT_NE(t.find("\tclrf\ttblptru,c\n\tmovlw\tlow highword(S30002)\n\taddwfc\ttblptru,f,c\n"), std::string::npos);
  EXPECT_NE(t.find("\ttblrd\t*\n\tdw\t0FFFFh\n\tmovff\ttablat,pclatu\n"), std::string::npos);
  EXPECT_NE(t.find("S30002:\n\tdb\tlow l1\n\tdb\thigh l1\n\tdb\tlow highword l1\n\tdb\tlow l99\n"), std::string::npos);
}

TEST_F(Switch, WideSelectorsDispatchOnTheirHighBytes) {
  // The groups are written first and the dispatch on the high byte last, so the code begins with a
  // goto to it. High byte 0 leads to the group that tests the low byte for 5, high byte 1 to the
  // one that tests for 2, the low byte of 0x102. Each comparison chain ends with a goto to the
  // default.
  EXPECT_EQ(emit("ui", SS_AUTO, {0x102, 5}),
            "\tgoto\tl30001\nl30002:\n\tmovf\t(_sel),c,w\n\txorlw\t5 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl2\n\tgoto\tl99\n"
            "l30003:\n\tmovf\t(_sel),c,w\n\txorlw\t2 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\tgoto\tl99\n"
            "\nl30001:\n\tmovf\t(_sel+1),c,w\n\txorlw\t0 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl30002\n"
            "\txorlw\t1 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl30003\n\tgoto\tl99\n");
  // A new setup starts the labels at 30001 again, so the text below can be written with the same
  // first numbers.
  setup(expand_setup());
  // Four bytes are split twice, first into words and then into bytes. Control runs from the
  // highest byte down, l30005, l30006, l30003, l30004, and a byte that does not match leaves for
  // l99 at once.
  std::string l = emit("l", SS_AUTO, {7, 8});   // one group: the upper 16 bits are all 0
  EXPECT_EQ(l, "\tgoto\tl30001\nl30002:\n\tgoto\tl30003\nl30004:\n\tmovf\t(_sel),c,w\n"
               "\txorlw\t7 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\txorlw\t8 ^ 7\n\tbtfsc\tstatus,2,c\n\tgoto\tl2\n"
               "\tgoto\tl99\n\nl30003:\n\tmovf\t(_sel+1),c,w\n\txorlw\t0 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl30004\n"
               "\tgoto\tl99\nl30001:\n\tgoto\tl30005\nl30006:\n\tmovf\t(_sel+2),c,w\n\txorlw\t0 ^ 0\n"
               "\tbtfsc\tstatus,2,c\n\tgoto\tl30002\n\tgoto\tl99\n\nl30005:\n\tmovf\t(_sel+3),c,w\n\txorlw\t0 ^ 0\n"
               "\tbtfsc\tstatus,2,c\n\tgoto\tl30006\n\tgoto\tl99\n");
}

// The counts add up over the test, because emit does not reset the messages. A selector size
// without code and a duplicate value give no code at all, whereas a value that does not fit the
// selector's type is dropped and the other cases are still written. With no case left there is
// just the jump to the default, and a warning.
TEST_F(Switch, FaultsInTheCaseList) {
  EXPECT_EQ(emit("um", SS_AUTO, {1, 2}), "");   // a 3-byte selector: 686
  EXPECT_EQ(msg_error_count(), 1u);
  EXPECT_EQ(emit("uc", SS_AUTO, {1, 1}), "");   // 695: nothing more
  EXPECT_EQ(msg_error_count(), 2u);
  EXPECT_EQ(emit("uc", SS_AUTO, {1, 300}), "\txorlw\t1 ^ 0\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\tgoto\tl99\n");
  EXPECT_EQ(msg_error_count(), 3u);             // 696 for 300, dropped
  EXPECT_EQ(emit("uc", SS_AUTO, {}), "\tgoto\tl99\n");
  EXPECT_EQ(msg_warning_count(), 1u);           // 699
}

// ---- the emission walk and statements ----------------------------------------------------------

namespace {
struct Walk : Expand {
  static int fail_label(node*, int, const bitset*) { return 1; }
  static int keep_label(node*, int, const bitset*) { return 0; }   // the trees come labelled
  std::string emit(node* n) {
    out.clear();
    emit_tree(&xs, n);
    return out;
  }
};
}  // namespace

TEST_F(Walk, ChildrenInTheChosenOrderThenTheChainThenTrailingTemplates) {
  int lx = pattern("lx");
  int ly = pattern("ly");
  node* x = label(variable("x", "uc"), lx);
  node* y = label(variable("y", "uc"), ly);
  // The record is changed directly and text may have moved the pool, so refresh is called by hand
  // here. The trailing template belongs to y but comes out after the parent's whole chain, not
  // after y's own code.
  pats[ly][MDW_TRAIL] = text("after y");
  refresh();
  // The right child is walked first unless the node carries NM_LEFT_FIRST, so ly precedes lx in
  // the first run and follows it in the second. The parent's two elements then come in the order
  // they were added.
  node* s = binary(OP_ASSIGN, x, y, "uc");
  label(s, pattern("first"));
  label(s, pattern("\bsecond:"));
  EXPECT_EQ(emit(s), "\tly\n\tlx\n\tfirst\nsecond:\n\tafter\ty\n");
  s->marks |= NM_LEFT_FIRST;
  EXPECT_EQ(emit(s), "\tlx\n\tly\n\tfirst\nsecond:\n\tafter\ty\n");
}

TEST_F(Walk, CallArgumentsBeforeTheCall) {
  // Arguments come out in the order of the operand list, and the template with the call after
  // them. The function's own node has an empty pattern and adds no line.
  node* a = label(variable("a", "uc"), pattern("arg a"));
  node* b = label(variable("b", "uc"), pattern("arg b"));
  node* args = node_new(OP_CALLARGS);
  args->operands = vec_new();
  vec_push(args->operands, a);
  vec_push(args->operands, b);
  args->left = label(variable("f", "uc"), pattern(nullptr));
  label(args, pattern("call\tSL"));
  EXPECT_EQ(emit(args), "\targ\ta\n\targ\tb\n\tcall\t_f\n");
}

TEST_F(Walk, StatementsWithTextAndPositions) {
  expand_setup s;
  // The file is named once; the next statement of the same file writes a line directive alone. The
  // source text is not repeated when the node is emitted again. An assembly statement passes its
  // text through as it is, with no position in front.
  s.is_line_info = true;
  s.label = keep_label;
  setup(s);
  node* x = label(variable("x", "uc"), pattern("clrf\tSN"));
  x->file = "m.c";
  x->line = 7;
  x->source_text = xstrdup(";; x = 0");
  out.clear();
  EXPECT_TRUE(emit_statement(&xs, x, 7));
  EXPECT_EQ(out, "\tfile\t\"m.c\"\n\tline\t7\n;; x = 0\n\tclrf\t_x\n");
  out.clear();
  x->line = 8;
  EXPECT_TRUE(emit_statement(&xs, x, 8));
  EXPECT_EQ(out, "\tline\t8\n\tclrf\t_x\n");
  node* a = node_new(OP_ASM);
  a->text = xstrdup("\tnop");
  out.clear();
  EXPECT_TRUE(emit_statement(&xs, a, 9));
  EXPECT_EQ(out, "\tnop\n");
}

TEST_F(Walk, AStatementThatCannotBeLabelledWritesNothing) {
  // The label function is exchanged in the running setup, without a new run. When it fails, the
  // statement must leave no partial output: the caller gets false and one error is counted.
  xs.setup.label = fail_label;
  node* x = label(variable("x", "uc"), pattern("clrf\tSN"));
  out.clear();
  EXPECT_FALSE(emit_statement(&xs, x, 12));
  EXPECT_EQ(out, "");
  EXPECT_EQ(msg_error_count(), 1u);   // 712
}

TEST_F(Walk, AnErrorTemplateIsFatal) {
  // The exit happens in a child process, so x and xs are unchanged for the check after it. With
  // output suppressed the same template is passed over instead of ending the program.
  node* x = label(variable("x", "uc"), pattern("#error - force word should have been rewritten"));
  EXPECT_EXIT(emit(x), ::testing::ExitedWithCode(1), "match\\(\\) error: #error - force word");
  xs.setup.is_suppressed = true;   // the size-only pass says nothing
  EXPECT_EQ(emit(x), "");
}

TEST_F(Walk, SuppressedOutputStillCountsLabels) {
  // The hidden pass takes label 30001 for x, so y gets 30002: suppression stops the text and not
  // the counting.
  node* x = label(variable("x", "uc"), pattern("l NN"));
  xs.setup.is_suppressed = true;
  EXPECT_EQ(emit(x), "");
  xs.setup.is_suppressed = false;
  node* y = label(variable("y", "uc"), pattern("l NN"));
  EXPECT_EQ(emit(y), "\tl\t30002\n");
}

// ---- the rewrite pass -----------------------------------------------------------------------------

namespace {
// Replaces the matcher by one rule and prints trees as text, so that a test can compare the result
// of the rewrite pass without walking nodes.
struct Rewrite : Expand {
  // Static because label_mul is called as a plain function without the fixture. The value stays
  // from one test to the next, so a test must set it before it installs label_mul.
  static int mul_pattern;
  // A stand-in for the matcher: a multiplication matches the rewrite pattern, nothing else does.
  static int label_mul(node* n, int goal, const bitset*) {
    if (goal != MD_GOAL_REWRITE || n->op != OP_MUL) return 1;
    if (!n->chain) n->chain = xnew<node_chain>();
    // The pass may label a node again in a later round. Emptying the chain first replaces the old
    // element instead of stacking a second one.
    n->chain->count = 0;
    n->chain->elements[n->chain->count++] = chain_element{(int16_t)mul_pattern, 0, 0, 0};
    return 0;
  }
  // Prints in prefix form: the operator, the operand list, then left and right. Names and
  // constants stand bare. The call operator's own name is a parenthesis, so a call starts with two
  // of them, as in (( ___wmul.
  static std::string shape(const node* n) {
    if (!n) return "?";
    if (n->op == OP_ID) return n->sym->name;
    if (n->op == OP_CONST) return std::to_string(n->value);
    if (n->op == OP_TYPE) return "`";
    std::string s = std::string("(") + op_name(n->op);
    for (uint32_t i = 0; i < vec_size(n->operands); i++) s += " " + shape(static_cast<node*>(vec_get(n->operands, i)));
    if (!op_is_leaf(n->op) && n->left) s += " " + shape(n->left);
    if (op_is_binary(n->op)) s += " " + shape(n->right);
    return s + ")";
  }
};
int Rewrite::mul_pattern = 0;
}  // namespace

TEST_F(Rewrite, ExpansionIntoIntermediateCode) {
  // In the routine name A, W and Q give l, w and div for an unsigned int division. With 9 the
  // letters mean something else: W9 is the type, ui, Q9 the plain operator / and O9 the node's own
  // =/. The returned string belongs to the caller, who frees it.
  node* m = binary(OP_ASDIV, variable("a", "ui"), variable("b", "ui"), "ui");
  char* t = rewrite_expand(&xs, m, "___ANWNQN ___asAN ___W9Nq9N Q9N ZN O9N `&x &x :u ,, W9L");
  EXPECT_STREQ(t, "___lwdiv ___asl ___uiq9N / 2 =/ `&x &X :U ; ui");
  free(t);
  // LN and RN pass through untouched, since they name the operand trees and are not text to
  // expand. For a signed char the stem is ab.
  node* s = binary(OP_MUL, variable("c", "c"), variable("d", "c"), "c");
  t = rewrite_expand(&xs, s, "___ANWNQN -> ( ___wmul (2 , LN RN `W9N");
  EXPECT_STREQ(t, "___abmul -> ( ___wmul (2 , LN RN `c");
  free(t);
}

TEST_F(Rewrite, ProductsBecomeCallsAndEveryCallInALongStatementIsMade) {
  mul_pattern = pattern("[v ___wmul `(ui 1 e ]", {"( ___wmul (2 , LN RN"});
  xs.setup.label = label_mul;
  // 25 products in one statement: one rewrite a round, more rounds than the fixed 20 of old.
  node* sum = variable("v0", "ui");
  for (int i = 1; i <= 25; i++) {
    node* p = binary(OP_MUL, variable(("v" + std::to_string(i)).c_str(), "ui"), constant(2 * i + 1, "ui"), "ui");
    // The sum nests to the left, so the last product, v25 * 51, is the right operand at the top;
    // 51 is 2 * 25 + 1. It is the one looked for at the end.
    sum = binary(OP_ADD, sum, p, "ui");
  }
  node* st = binary(OP_ASSIGN, variable("r", "ui"), sum, "ui");
  st = rewrite_statement(&xs, st);
  std::string text = shape(st);
  EXPECT_EQ(text.find("(* "), std::string::npos) << text;
  size_t calls = 0;
  // Moving on by one character after a hit finds the next call even when it starts inside the text
  // of the last.
  for (size_t at = 0; (at = text.find("(( ___wmul", at)) != std::string::npos; at++) calls++;
  EXPECT_EQ(calls, 25u) << text;
  // the call lowered: the arguments stored into the routine's parameter block at +0 and +2
  EXPECT_NE(text.find("(( ___wmul (CALLARGS (= (*U (+ (&U ?___wmul) 2)) 51) (= ?___wmul v25)))"), std::string::npos)
      << text;
}

TEST_F(Rewrite, AReplacementHoldingItsOwnOperatorIsARewriteLoop) {
  // The replacement is again a multiplication with the operands exchanged, so it matches its own
  // pattern for ever. The pass has to notice this and stop with a fatal message.
  mul_pattern = pattern(nullptr, {"* RN LN"});
  xs.setup.label = label_mul;
  node* st = binary(OP_ASSIGN, variable("r", "ui"), binary(OP_MUL, variable("a", "ui"), variable("b", "ui"), "ui"), "ui");
  EXPECT_EXIT(rewrite_statement(&xs, st), ::testing::ExitedWithCode(1), "rewrite loop");
}

TEST_F(Expand, EscapeLabelsStartAboveRelocatedLabelsRead) {
  // The setup asks for 30000, but a higher label already read wins, so new labels cannot collide
  // with it. The field is global and SetUp leaves it alone, so it is cleared at the end.
  rd.max_label = 123456;   // a later module's labels, relocated
  setup(expand_setup());
  node* c = label(constant(0, "uc"), pattern(nullptr));
  EXPECT_EQ(run(c, "NN"), "\t123457\n");
  rd.max_label = 0;
}

TEST_F(Expand, AnyTextExpandsWithoutHarm) {
  // Random templates (escape letters, modifiers, selectors, line ends) on a small labelled tree:
  // whatever the text, the expander ends and writes whole lines.
  int mem = pattern(nullptr, {"SND+N"});
  int con = pattern(nullptr, {"VN", "~L", "~J1N"});
  node* s = binary(OP_ASSIGN, label(variable("a", "l"), mem), label(constant(0x1234, "l"), con), "l");
  label(s, pattern(nullptr));
  static const char alphabet[] = "ACDEHLNOQRSTVWXYZJ~0123456789+-!/<>=;` \n\r\b\tabc";   // G alone is fatal 703 here
  // The fixed seed makes each run of the test produce the same texts, so a failure can be
  // repeated. The characters come from the upper bits of the generator, whose low bits repeat
  // quickly.
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; round++) {
    char text[40];
    // At most 38 characters are drawn, so the terminator fits into the array of 40.
    int n = (int)(seed % 39);
    for (int i = 0; i < n; i++) {
      seed = seed * 1103515245u + 12345u;
      text[i] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    text[n] = 0;
    msg_reset_for_test();   // errors of bad escapes are counted; keep below the error limit
    std::string t = run(s, text);
    EXPECT_TRUE(t.empty() || t.back() == '\n') << text;
  }
  // Following this string leads back to itself. It must end in a fatal message and not in endless
  // recursion.
  int self = pattern(nullptr, {"~N"});   // a string naming itself
  node* x = label(variable("x", "uc"), self);
  EXPECT_EXIT(run(x, "~N"), ::testing::ExitedWithCode(1), "operand strings name each other in a circle");
}

TEST_F(Rewrite, NestedProductsTakeARoundEachBeyondTwenty) {
  mul_pattern = pattern("[v ___wmul `(ui 1 e ]", {"( ___wmul (2 , LN RN"});
  xs.setup.label = label_mul;
  node* p = variable("v0", "ui");
  // Each product is the left operand of the next, so v0 * v1 lies innermost. The text looked for
  // is that call inside the store of the next call's first argument, which proves that the deepest
  // product was rewritten too.
  for (int i = 1; i <= 25; i++) p = binary(OP_MUL, p, variable(("v" + std::to_string(i)).c_str(), "ui"), "ui");
  node* st = rewrite_statement(&xs, binary(OP_ASSIGN, variable("r", "ui"), p, "ui"));
  std::string text = shape(st);
  EXPECT_EQ(text.find("(* "), std::string::npos) << text;
  EXPECT_NE(text.find("(= ?___wmul (( ___wmul (CALLARGS (= (*U (+ (&U ?___wmul) 2)) v1) (= ?___wmul v0))))"),
            std::string::npos)
      << text;
}

TEST_F(Rewrite, EveryStatementOfAFunction) {
  mul_pattern = pattern("[v ___wmul `(ui 1 e ]", {"( ___wmul (2 , LN RN"});
  xs.setup.label = label_mul;
  // The pass puts the new trees back into the same vector, so the statements are read from it
  // afterwards. The second one holds no product and must come out unchanged. The function lives on
  // the stack; its trees and vector are freed by hand.
  cg_func f;
  f.stmts = vec_new();
  vec_push(f.stmts, binary(OP_ASSIGN, variable("r", "ui"), binary(OP_MUL, variable("a", "ui"), variable("b", "ui"), "ui"), "ui"));
  vec_push(f.stmts, binary(OP_ASSIGN, variable("s", "ui"), variable("a", "ui"), "ui"));
  lowering_context lowering(&f, 1);
  rewrite_function(&xs, &lowering);
  EXPECT_EQ(shape(static_cast<node*>(vec_get(f.stmts, 0))),
            "(= r (( ___wmul (CALLARGS (= (*U (+ (&U ?___wmul) 2)) b) (= ?___wmul a))))");
  EXPECT_EQ(shape(static_cast<node*>(vec_get(f.stmts, 1))), "(= s a)");
  for (uint32_t i = 0; i < vec_size(f.stmts); i++) tree_free(static_cast<node*>(vec_get(f.stmts, i)));
  vec_free(f.stmts);
}

TEST_F(Walk, ACallLeavesTheBankUnknown) {
  int mem = pattern(nullptr, {"SN"});
  int call = pattern("call\tSL");
  // The call's record says that it overwrites all registers, the bank register among them. After
  // it the walk must forget bank 2, and the last emit shows the movlb again. Without the clobber
  // set, a's code after the call would rely on a bank the callee may have changed.
  pats[call][MDW_CLOBBER] = reg_cells(REG_ALLREG);
  refresh();
  int clr = pattern("E1Lclrf\t~L");
  node* a = label(binary(OP_ASSIGN, label(variable("bx", "uc"), mem), constant(0, "uc"), "uc"), clr);
  EXPECT_EQ(emit(a), "\tmovlb\t2\t; (_main) banked\n\tclrf\t_bx\n");
  EXPECT_EQ(emit(a), "\tclrf\t_bx\n");
  node* c = label(binary(OP_CALL, variable("f", "v"), constant(0, "uc"), "v"), call);
  EXPECT_EQ(emit(c), "\tcall\t_f\n");
  EXPECT_EQ(emit(a), "\tmovlb\t2\t; (_main) banked\n\tclrf\t_bx\n");
}

TEST_F(Switch, SmallChipTablesClearTheUpperPointerWhenOthersMaySetIt) {
  std::string plain = emit("uc", SS_DIRECT, {0, 1});
  EXPECT_EQ(plain.find("tblptru"), std::string::npos);
  setup(expand_setup());
  // Set after setup, which resets the environment. When other code loads the upper pointer byte,
  // it may hold anything at the switch, so it is cleared before the first table read; the plain
  // run above shows that this is left out otherwise.
  pred_env.tblptr_width = 3;   // the program reads tables through 3-byte pointers
  std::string t = emit("uc", SS_DIRECT, {0, 1});
  EXPECT_NE(t.find("\tmovwf\ttblptrh,c\n\tclrf\ttblptru,c\n\ttblrd\t*+\n"), std::string::npos) << t;
  pred_env = pred_setup{};
}

TEST_F(Walk, TheArmsOfAConditionalEachStartFromTheBankBefore) {
  int mem = pattern(nullptr, {"SN"});
  int clr = pattern("E1Nclrf\tSN");
  int none = pattern(nullptr);
  node* b = label(variable("bx", "uc"), clr);      // selects bank 2
  node* a = label(variable("ax", "uc"), mem);      // access RAM: selects nothing
  // Only one arm of a conditional runs, so what one arm learns about the bank must not be used in
  // the other, and after both only what they agree on is known. From an unknown bank the b arm
  // ends in bank 2 and the a arm in an unknown one. From a known bank 2 neither arm changes it, so
  // it stays known and no movlb is written.
  node* arms = label(binary(OP_COLON, a, b, "uc"), none);
  kb_forget(&xs.known, KB_BANK);
  EXPECT_EQ(emit(arms), "\tmovlb\t2\t; (_main) banked\n\tclrf\t_bx\n");
  EXPECT_FALSE(kb_all_known(&xs.known, KB_BANK));              // one arm leaves bank 2, the other leaves it unknown
  kb_set(&xs.known, KB_BANK, 2);
  EXPECT_EQ(emit(arms), "\tclrf\t_bx\n");
  EXPECT_TRUE(kb_all_known(&xs.known, KB_BANK) && kb_known_value(&xs.known, KB_BANK) == 2);
}
