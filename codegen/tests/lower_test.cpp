// Tree construction, the simplifier's edge cases, shape tests and known-bit
// tracking.
#include <gtest/gtest.h>

#include <string>

#include "coriant.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

namespace {
// Each test starts from an empty symbol table, no counted messages and the first label number.
// Tests that check exact warning counts or label numbers, or that reuse a name such as _x with
// another type, depend on this.
struct Lowering : ::testing::Test {
  void SetUp() override {
    sym_reset();
    sym_install_base_types(false);
    msg_reset_for_test();
    label_reset();
  }
};

cg_type* type(const char* name) { return type_parse(name); }

// The type is set without const_fit, so the value stays exactly as given and the caller must
// choose one that suits the type.
node* constant(int32_t v, const char* t) {
  node* c = const_node(v);
  c->type = type(t);
  return c;
}

// A second call with the same name makes a new node for the same symbol, which is how SumsCollect
// gets two reads of one variable. It also sets the symbol's type again, so one test should not mix
// types under one name without care.
node* variable(const char* name, const char* t) {
  cg_symbol* s = sym_find_or_make(name);
  s->kind = 'F';
  s->storage = SC_EXTERN;
  s->type = type(t);
  return id_node(s);
}

// The target type travels as the right operand, in a type node.
node* conv(node* n, const char* t) { return tree_make(OP_CONV, n, type_node(type(t))); }

node* fconstant(double v, const char* t) {
  node* c = node_new(OP_FCONST);
  c->fvalue = v;
  c->type = type(t);
  return c;
}

// The node takes the type of the whole storage unit, not one of the field's width; only the member
// record says which bits belong to the field.
node* bitfield(node* storage, int offset, int width) {
  node* b = node_new(OP_BITFIELD);
  b->left = storage;
  b->type = storage->type;
  b->member = xnew<bit_member>();
  b->member->offset = (uint8_t)offset;
  b->member->width = (uint8_t)width;
  return b;
}

// Prints a tree in prefix form, such as "(== (=+ _x 1) 4)", so a test can compare a whole shape at
// once. Types are not shown beyond a bare mark and a missing operand prints as "?", so tests that
// care about types or floating values look at the node itself.
std::string text(const node* n) {
  if (!n) return "?";
  switch (n->op) {
    case OP_ID: return n->sym->name;
    case OP_CONST: return std::to_string(n->value);
    case OP_TYPE: return "`";
    default: break;
  }
  std::string s = std::string("(") + op_name(n->op) + " " + text(n->left);
  if (op_is_binary(n->op)) s += " " + text(n->right);
  return s + ")";
}
}  // namespace

// 300 is 0x12C and its low byte 0x2C is 44; 70000 - 65536 is 4464. The warning count is
// cumulative, so the unchanged 2 at the end shows that the last call added none.
TEST_F(Lowering, ConstantsFitTheirType) {
  node* c = const_fit(type("c"), const_node(300));
  EXPECT_EQ(c->value, 44);
  EXPECT_EQ(msg_warning_count(), 1u);
  c = const_fit(type("i"), const_node(70000));
  EXPECT_EQ(c->value, 4464);
  EXPECT_EQ(msg_warning_count(), 2u);
  c = const_fit(type("x"), const_node(70000));
  EXPECT_EQ(c->value, 4464);
  EXPECT_EQ(msg_warning_count(), 2u);   // the index type wraps silently
}

TEST_F(Lowering, FoldingFollowsTheTargetsWrapAround) {
  struct row {
    int op;
    int32_t a, b;
    const char* t;
    int32_t want;
  } rows[] = {
      {OP_DIV, INT32_MIN, -1, "l", INT32_MIN}, {OP_MOD, INT32_MIN, -1, "l", 0},
      {OP_SHL, 1, 40, "l", 0},                 {OP_SHR, -5, 40, "l", -1},
      {OP_SHR, -5, 1, "l", -3},                {OP_SHR, 0x8000, 20, "ui", 0},
      {OP_ADD, 32767, 1, "i", -32768},         {OP_MUL, -1, -32768, "i", -32768},
  };
  // The shift count is always an unsigned byte, whatever the type of the value shifted. The
  // results wrap to that value's type: -1 * -32768 is 32768, which is -32768 in 16 bits, and -5 >>
  // 1 rounds down to -3.
  for (const row& r : rows) {
    node* n = tree_make(r.op, constant(r.a, r.t), constant(r.b, (r.op == OP_SHL || r.op == OP_SHR) ? "uc" : r.t));
    n = simplify_expression(n);
    ASSERT_EQ(n->op, OP_CONST) << op_name(r.op);
    EXPECT_EQ(n->value, r.want) << op_name(r.op) << " " << r.a << " " << r.b;
    tree_free(n);
  }
}

// The result type is replaced after the node is made, so operand and result differ in sign. 0x80
// shifted right by one with a one brought in is 0xC0, or -64 as a signed byte; bringing in a zero
// would give 64.
TEST_F(Lowering, UnsignedOperandShiftsInOnesForASignedResult) {
  node* n = tree_make(OP_SHR, constant(0x80, "uc"), constant(1, "uc"));
  n->type = type("c");
  n = simplify_expression(n);
  ASSERT_EQ(n->op, OP_CONST);
  EXPECT_EQ(n->value, -64);
}

// The simplifier's rounds are a step of their own: the step around them finds its changed flag set
// when they changed the tree and clear when they changed nothing.
TEST_F(Lowering, SimplifyingNotesItsChangesForTheStepAround) {
  node* folded = tree_make(OP_ADD, constant(1, "i"), constant(2, "i"));
  node* plain = variable("_u", "ui");
  tree_change_scope step;
  // Cleared after the trees are built, so that only what simplify_expression does can set the
  // flag. The second clear drops the mark left by the folded sum.
  step.clear();
  folded = simplify_expression(folded);
  EXPECT_EQ(text(folded), "3");
  EXPECT_TRUE(step.is_changed());
  step.clear();
  plain = simplify_expression(plain);
  EXPECT_FALSE(step.is_changed());
  tree_free(folded);
  tree_free(plain);
}

// The quotient is all ones and the remainder the dividend, as the run-time routines give them.
TEST_F(Lowering, DivisionByZeroIsAnErrorAndFoldsAsTheRoutines) {
  // All ones depends on the type: -1 for a signed int, 0xFFFF for an unsigned one, 0xFF for a
  // byte. Each of the five rows must report one error, which the count at the end checks.
  struct {
    int op;
    const char* type;
    int32_t left, want;
  } cases[] = {{OP_DIV, "i", 5, -1}, {OP_MOD, "i", 5, 5}, {OP_DIV, "ui", 5, 0xFFFF}, {OP_MOD, "ui", 7, 7},
               {OP_DIV, "uc", 200, 0xFF}};
  for (const auto& c : cases) {
    node* n = simplify_expression(tree_make(c.op, constant(c.left, c.type), constant(0, c.type)));
    ASSERT_EQ(n->op, OP_CONST);
    EXPECT_EQ(n->value, c.want) << c.type;
  }
  EXPECT_EQ(msg_error_count(), 5u);
}

// A widened unsigned byte lies between 0 and 255 and cannot equal 300, so the comparison folds
// although _u is unknown.
TEST_F(Lowering, WidenedByteAgainstAnOutOfRangeConstantIsDecided) {
  node* n = tree_make(OP_EQ, conv(variable("_u", "uc"), "i"), constant(300, "i"));
  n = simplify_expression(n);
  EXPECT_EQ(text(n), "0");
}

TEST_F(Lowering, UnsignedBelowZeroIsFalse) {
  node* n = simplify_expression(tree_make(OP_LT, variable("_u", "ui"), constant(0, "ui")));
  EXPECT_EQ(text(n), "0");
  EXPECT_EQ(msg_warning_count(), 1u);   // 765: both sides of one type
  n = simplify_expression(tree_make(OP_GE, variable("_u", "ui"), constant(0, "ui")));
  EXPECT_EQ(text(n), "1");
}

// The old value equals 3 exactly when the new one equals 4, and this holds through wrap-around
// too. With "<" it fails: for _x = 32767 the old value is not below 3, but the wrapped new value
// -32768 is below 4.
TEST_F(Lowering, PostIncrementComparedForEqualityBecomesAnIncrement) {
  node* inc = tree_make(OP_INC, variable("_x", "i"), constant(1, "i"));
  node* n = simplify_expression(tree_make(OP_EQ, inc, constant(3, "i")));
  EXPECT_EQ(text(n), "(== (=+ _x 1) 4)");
  // A relational comparison could wrap: it is left alone.
  inc = tree_make(OP_INC, variable("_x", "i"), constant(1, "i"));
  n = simplify_expression(tree_make(OP_LT, inc, constant(3, "i")));
  EXPECT_EQ(text(n), "(< (++ _x 1) 3)");
}

// The two reads of _a are separate nodes of one symbol, so they cancel by symbol and not by node
// address.
TEST_F(Lowering, SumsCollect) {
  node* a = variable("_a", "i");
  node* b = variable("_b", "i");
  node* n = tree_make(OP_SUB, tree_make(OP_ADD, a, b), variable("_a", "i"));
  EXPECT_EQ(text(simplify_expression(n)), "_b");
}

// A left shift by 20 pushes all 16 bits out. The signed right shift is cut to 15, which already
// fills the value with copies of the sign bit, just as 20 would.
TEST_F(Lowering, OverWideShiftOfAVariableGivesWhatTheTargetGives) {
  node* n = simplify_expression(tree_make(OP_SHL, variable("_a", "i"), constant(20, "uc")));
  EXPECT_EQ(text(n), "0");
  n = simplify_expression(tree_make(OP_SHR, variable("_a", "i"), constant(20, "uc")));
  EXPECT_EQ(text(n), "(>> _a 15)");
}

// For _a = -1 the remainder is -1 but -1 & 3 is 3, so the mask may replace only the unsigned
// remainder.
TEST_F(Lowering, SignedRemainderByAPowerOfTwoStaysARemainder) {
  node* n = simplify_expression(tree_make(OP_MOD, variable("_a", "i"), constant(4, "i")));
  EXPECT_EQ(text(n), "(% _a 4)");
  n = simplify_expression(tree_make(OP_MOD, variable("_u", "ui"), constant(4, "ui")));
  EXPECT_EQ(text(n), "(& _u 3)");
}

// The replacement happens inside tree_make, so no simplifier call is needed. Each flag is tried
// alone and then cleared on the same symbol; the 7 that follows shows that the flag, and nothing
// else about the symbol, held the replacement back.
TEST_F(Lowering, KnownValuesNeverReplaceVolatileOrAbsoluteObjects) {
  for (uint32_t flag : {(uint32_t)SF_VOLATILE, (uint32_t)SF_ABSOLUTE, (uint32_t)SF_ADDRESS_TAKEN, (uint32_t)SF_FROM_ASM}) {
    node* v = variable("_k", "Di");
    v->sym->flags |= flag;
    v->sym->init_items = vec_new();
    vec_push(v->sym->init_items, constant(7, "i"));
    node* n = tree_make(OP_ADD, v, constant(1, "i"));
    EXPECT_EQ(text(n->left), "_k");
    v->sym->flags &= ~flag;
    node* m = tree_make(OP_ADD, id_node(v->sym), constant(1, "i"));
    EXPECT_EQ(text(m->left), "7");
  }
}

// The operator is mirrored, not negated: "<=" becomes ">=", and equal operands still satisfy it.
TEST_F(Lowering, ComparisonSwap) {
  node* n = comparison_swap(tree_make(OP_GT, variable("_a", "i"), variable("_b", "i")));
  EXPECT_EQ(text(n), "(< _b _a)");
  n = comparison_swap(tree_make(OP_LE, variable("_a", "i"), variable("_b", "i")));
  EXPECT_EQ(text(n), "(>= _b _a)");
}

// The accepted and refused trees differ in one point at a time: the operand type or the operator
// for operand_chain, the step for increment_by_one. The address of a variable counts as constant,
// its value does not.
TEST_F(Lowering, ShapeTests) {
  EXPECT_TRUE(operand_chain(tree_make(OP_ADD, variable("_a", "l"), variable("_b", "l"))));
  EXPECT_FALSE(operand_chain(tree_make(OP_ADD, variable("_c", "c"), variable("_d", "c"))));
  EXPECT_FALSE(operand_chain(tree_make(OP_MUL, variable("_a", "l"), variable("_b", "l"))));
  EXPECT_TRUE(increment_by_one(tree_make(OP_ASADD, variable("_a", "i"), constant(1, "i"))));
  EXPECT_FALSE(increment_by_one(tree_make(OP_ASADD, variable("_a", "i"), constant(2, "i"))));
  EXPECT_EQ(addressing_kind(tree_make(OP_ADDR, variable("_a", "i"), nullptr)), 12);
  EXPECT_EQ(addressing_kind(constant(5, "i")), 0);
  EXPECT_EQ(addressing_kind(variable("_a", "i")), 1);
  EXPECT_TRUE(constant_address(tree_make(OP_ADDR, variable("_a", "i"), nullptr)));
  EXPECT_FALSE(constant_address(variable("_a", "i")));
}

TEST_F(Lowering, RegisterClassesOfVariables) {
  struct row {
    const char* type;
    uint32_t flags;
    int cls;
  } rows[] = {
      {"uc", 0, 58}, {"c", 0, 58},          {"i", 0, 56},  {"*uc", 0, 56}, {"l", 0, 57},
      {"m", 0, 0},   {"um", 0, 0},          {"uc", SF_ABSOLUTE, 0},        {"Nuc", 0, 0},
  };
  int k = 0;
  for (const row& r : rows) {
    // Every row gets a symbol of its own, since flags are added to the symbol and would otherwise
    // carry over into the next row.
    std::string name = "_v" + std::to_string(k++);
    node* v = variable(name.c_str(), r.type);
    v->sym->flags |= r.flags;
    EXPECT_EQ(variable_register_class(v->sym), r.cls) << r.type << " " << r.flags;
  }
  // Only the first parameter, of one byte, travels in wreg.
  EXPECT_EQ(register_candidate(variable("_p0", "uc")->sym, 0), REG_WREG);
  // Each refusal breaks one condition: here the position, in the next line the size.
  EXPECT_EQ(register_candidate(variable("_p1", "uc")->sym, 1), REG_NONE);
  EXPECT_EQ(register_candidate(variable("_p2", "i")->sym, 0), REG_NONE);
}

// The string holds the label numbers in statement order, so it checks both the numbering and the
// order in which the rewrite emits them. It relies on the label_reset in SetUp.
TEST_F(Lowering, StatementLabelsShareTheBaseAndDifferInNumber) {
  vec* list = vec_new();
  node* arms = tree_make(OP_COLON, tree_make(OP_ASSIGN, variable("_a", "i"), constant(1, "i")),
                         tree_make(OP_ASSIGN, variable("_b", "i"), constant(2, "i")));
  node* cond = tree_make(OP_LT, variable("_c", "i"), variable("_d", "i"));
  tree_rewrite(tree_make(OP_QUEST, cond, arms), list);
  std::string labels;
  for (uint32_t i = 0; i < vec_size(list); i++) {
    node* s = static_cast<node*>(vec_get(list, i));
    if (s->op == OP_LABEL) labels += std::to_string(s->left->value) + " ";
  }
  EXPECT_EQ(labels, "900000001 900000002 ");
}

// tree_rewrite returns true when it drops the statement and then adds nothing to the list. That is
// why the count is 1, not 2, after the second call, whose statement is kept.
TEST_F(Lowering, DroppedAndKeptStatements) {
  vec* list = vec_new();
  EXPECT_TRUE(tree_rewrite(tree_make(OP_ADD, variable("_a", "i"), variable("_b", "i")), list));
  EXPECT_EQ(vec_size(list), 0u);
  EXPECT_FALSE(tree_rewrite(tree_make(OP_ADD, variable("_v", "Vi"), constant(1, "i")), list));
  EXPECT_EQ(vec_size(list), 1u);
}

// The order of the two statements carries the meaning. With _x = 4, _y must get 4 before _x
// becomes 5; the other way round _y would get 5.
TEST_F(Lowering, PostIncrementValueIsSplitOffBehind) {
  vec* list = vec_new();
  node* inc = tree_make(OP_INC, variable("_x", "i"), constant(1, "i"));
  tree_rewrite(tree_make(OP_ASSIGN, variable("_y", "i"), inc), list);
  ASSERT_EQ(vec_size(list), 2u);
  EXPECT_EQ(text(static_cast<node*>(vec_get(list, 0))), "(= _y _x)");
  EXPECT_EQ(text(static_cast<node*>(vec_get(list, 1))), "(=+ _x 1)");
}

// ---- known bits ----------------------------------------------------------------

TEST(KnownBits, MergeAndApply) {
  // A state is a mask of known bits and their values. 0101 and 0100 differ in bit 0, so merging
  // drops that bit from the mask and leaves 1110 with value 0100. Applying joins the knowledge of
  // both states instead: 01 in the low two bits and 10 in the next two give 1001.
  kb_state a{0xF, 0x5}, b{0xF, 0x4};
  kb_state m = kb_merge(a, a);
  EXPECT_EQ(m.mask, 0xFu);
  EXPECT_EQ(m.values, 0x5u);
  m = kb_merge(a, b);
  EXPECT_EQ(m.mask, 0xEu);
  EXPECT_EQ(m.values, 0x4u);
  kb_state r = kb_apply(kb_state{0x3, 0x1}, kb_state{0xC, 0x8});
  EXPECT_EQ(r.mask, 0xFu);
  EXPECT_EQ(r.values, 0x9u);
}

// The exits 0001 and 0011 agree on all bank bits but bit 1, so 0xD stays known with value 1. The
// bank 2 set before the call must not survive, because neither target lists the bank bits as
// unchanged.
TEST(KnownBits, CallThroughAPointerWithDisagreeingTargets) {
  kb_reset();
  kb_tracker k;
  kb_set(&k, KB_BANK, 2);
  kb_function t1, t2;
  t1.exit = kb_state{KB_BANK, 1};   // the targets leave banks 1 and 3: bit 1 differs
  t2.exit = kb_state{KB_BANK, 3};
  t1.unchanged = t2.unchanged = ~KB_BANK;
  kb_function* targets[] = {&t1, &t2};
  kb_after_call(&k, targets, 2);
  EXPECT_FALSE(kb_all_known(&k, 0x2));
  EXPECT_TRUE(kb_all_known(&k, 0xD));
  EXPECT_EQ(kb_known_value(&k, KB_BANK), 0x1u);
}

TEST(KnownBits, LoopBlockKeepsWhatHoldsAroundTheLoop) {
  kb_reset();
  kb_whole.is_used = true;
  kb_function f;
  f.entry = kb_state{KB_BANK, 1};
  kb_block* b0 = kb_add_block(&f);
  b0->preserved = 0xFFFFFFFFu;
  kb_block* b1 = kb_add_block(&f);   // the loop: selects bank 2 on its way round
  kb_add_pred(b1, 0);
  // The block is its own predecessor, so what it leaves behind flows back into its entry. Its exit
  // knows only bit 1, as a one, while the function's entry has that bit as zero; the other bank
  // bits are neither preserved nor generated here. No bank bit is therefore known at the top of
  // the loop.
  kb_add_pred(b1, 1);
  b1->preserved = ~KB_BANK;
  b1->gen = kb_state{0x2, 0x2};
  kb_propagate(&f, nullptr, nullptr);
  EXPECT_EQ(b1->in.mask & KB_BANK, 0x0u);   // bank 1 on entry, bank 2 after a trip: bit 0 and 1 differ
  EXPECT_EQ(f.unchanged & KB_BANK, 0x0u);
  kb_free_blocks(&f);
}

// Banks 0001 and 0010 differ in bits 0 and 1, while bits 2 and 3 are zero in both. The merge works
// bit by bit, so the upper two stay known although the bank as a whole is not.
TEST(KnownBits, DifferentIncomingBanksLeaveTheEntryUnknown) {
  kb_reset();
  kb_whole.phase = 5;
  kb_function f;
  kb_record_incoming(&f, kb_state{KB_BANK, 1});
  kb_record_incoming(&f, kb_state{KB_BANK, 2});
  EXPECT_EQ(f.entry.mask & 0x3, 0x0u);
  EXPECT_EQ(f.entry.mask & 0xC, 0xCu);
}

TEST_F(Lowering, BitFieldConstantsKeepOnlyTheFieldsBits) {
  // Only the field's bits of the result remain, so the constant is cut to them.
  for (int op : {OP_ASADD, OP_ASSUB, OP_ASAND, OP_ASOR, OP_ASXOR}) {
    // The field is three bits wide, so 13 (1101) is cut to 101, which is 5. The constant is cut to
    // the width but not moved to the field's offset.
    node* n = simplify_expression(tree_make(op, bitfield(variable("_s", "uc"), 2, 3), constant(13, "uc")));
    ASSERT_EQ(n->op, op);
    EXPECT_EQ(n->right->value, 5) << op_name(op);
  }
  // A compound assignment with no in-place form (no pattern takes a field's
  // product, shift or quotient by a constant) becomes f = f op c.
  for (int op : {OP_ASMUL, OP_ASSHL, OP_ASSHR, OP_ASDIV, OP_ASMOD}) {
    node* n = simplify_expression(tree_make(op, bitfield(variable("_s", "uc"), 2, 3), constant(3, "uc")));
    ASSERT_EQ(n->op, OP_ASSIGN) << op_name(op);
    EXPECT_EQ(n->left->op, OP_BITFIELD) << op_name(op);
    EXPECT_EQ(n->right->op, op_compound_base(op)) << op_name(op);
  }
}

// A one-bit field holds 0 or 1, so it can never equal 2, and being equal to 1 is the same as not
// being 0.
TEST_F(Lowering, OneBitFieldComparisons) {
  node* n = simplify_expression(tree_make(OP_EQ, bitfield(variable("_s", "uc"), 0, 1), constant(2, "uc")));
  EXPECT_EQ(text(n), "0");
  EXPECT_EQ(msg_warning_count(), 1u);   // 754
  n = simplify_expression(tree_make(OP_EQ, bitfield(variable("_s", "uc"), 0, 1), constant(1, "uc")));
  EXPECT_EQ(text(n), "(!= (BITFIELD _s) 0)");
}

// The complement moves to the constant within the operand's eight bits: 255 - 5 = 250. The masked
// value can only be 0 or 8, so comparing it with 8 is the same as testing it for not zero.
TEST_F(Lowering, ComplementAndSingleBitEqualities) {
  node* n = simplify_expression(tree_make(OP_EQ, tree_make(OP_COMPL, variable("_x", "uc"), nullptr), constant(5, "uc")));
  EXPECT_EQ(text(n), "(== _x 250)");
  n = simplify_expression(
      tree_make(OP_EQ, tree_make(OP_AND, variable("_x", "ui"), constant(8, "ui")), constant(8, "ui")));
  EXPECT_EQ(text(n), "(!= (& _x 8) 0)");
}

TEST_F(Lowering, FloatingComparisons) {
  // A widened float against zero is compared unwidened.
  node* n = simplify_expression(tree_make(OP_NE, conv(variable("_f", "f"), "d"), fconstant(0, "d")));
  ASSERT_EQ(n->left->op, OP_ID);
  EXPECT_EQ(n->right->op, OP_FCONST);
  // The zero must take on the narrower type together with the variable, or the two sides would no
  // longer match.
  EXPECT_EQ(n->right->type, n->left->type);
  // A constant that the narrower float holds is compared in it; one it
  // cannot hold decides an equality.
  sym_reset();
  // Resetting drops _f as well, so the calls below make it anew with the sizes just installed.
  sym_install_base_types(true);   // d is 4 bytes, f 3
  n = simplify_expression(tree_make(OP_LT, conv(variable("_f", "f"), "d"), fconstant(1.5, "d")));
  ASSERT_EQ(n->op, OP_LT);
  EXPECT_EQ(n->left->op, OP_ID);
  // 1.5 is exact in the short format, but 0.1 has no finite binary form and loses bits there. No
  // widened _f can equal the longer constant, so "==" is 0 and "!=" is 1 whatever _f holds.
  n = simplify_expression(tree_make(OP_EQ, conv(variable("_f", "f"), "d"), fconstant(0.1, "d")));
  EXPECT_EQ(text(n), "0");
  n = simplify_expression(tree_make(OP_NE, conv(variable("_f", "f"), "d"), fconstant(0.1, "d")));
  EXPECT_EQ(text(n), "1");
  // The answer still depends on _f here, and rounding the constant to the shorter format could
  // change it for values close by.
  n = simplify_expression(tree_make(OP_LT, conv(variable("_f", "f"), "d"), fconstant(0.1, "d")));
  EXPECT_EQ(n->left->op, OP_CONV);   // relational: left as it is
}

TEST_F(Lowering, RotatesAndSplitAssignments) {
  // x itself becomes the target of the assignment, so the value is built from copies and no node
  // hangs in the tree twice.
  node* x = variable("_x", "uc");
  node* v = tree_make(OP_OR, tree_make(OP_SHL, tree_copy(x), constant(3, "uc")),
                      tree_make(OP_SHR, tree_copy(x), constant(5, "uc")));
  node* n = simplify_expression(tree_make(OP_ASSIGN, x, v));
  EXPECT_EQ(text(n), "(<<>= _x 3)");
  x = variable("_y", "ui");
  // The counts 3 and 13 add up to the 16 bits of the type, which makes this a rotate. Exclusive or
  // serves as well as or, because the two shifted halves share no bits.
  v = tree_make(OP_XOR, tree_make(OP_SHR, tree_copy(x), constant(3, "uc")),
                tree_make(OP_SHL, tree_copy(x), constant(13, "uc")));
  n = simplify_expression(tree_make(OP_ASSIGN, x, v));
  EXPECT_EQ(text(n), "(>><= _y 3)");
  // A signed value is not rotated.
  x = variable("_z", "c");
  // A signed right shift brings in copies of the sign. For -128, _z >> 5 is 0xFC, where a rotate
  // would put 0x04 in the low bits.
  v = tree_make(OP_OR, tree_make(OP_SHL, tree_copy(x), constant(3, "uc")),
                tree_make(OP_SHR, tree_copy(x), constant(5, "uc")));
  n = simplify_expression(tree_make(OP_ASSIGN, x, v));
  EXPECT_EQ(n->op, OP_ASSIGN);
  // x = y + z on longs: (x = y) ; (x += z), unless z reads x.
  n = simplify_expression(tree_make(OP_ASSIGN, variable("_a", "l"), tree_make(OP_ADD, variable("_b", "l"), variable("_c", "l"))));
  EXPECT_EQ(text(n), "(; (= _a _b) (=+ _a _c))");
  // Storing _b into _a first would destroy the _a still to be added. Addition commutes, so the
  // store folds into _a += _b.
  n = simplify_expression(tree_make(OP_ASSIGN, variable("_a", "l"), tree_make(OP_ADD, variable("_b", "l"), variable("_a", "l"))));
  EXPECT_EQ(text(n), "(=+ _a _b)");
  // The operand read first may read x: it is read before x is written.
  node* deref = tree_make(OP_DEREF, variable("_p", "*l"), nullptr);
  // _p may point at _a, so the dereference has to be the first part, and _b is added afterwards.
  n = simplify_expression(tree_make(OP_ASSIGN, variable("_a", "l"), tree_make(OP_ADD, variable("_b", "l"), deref)));
  EXPECT_EQ(text(n), "(; (= _a (*U _p)) (=+ _a _b))");
}

TEST_F(Lowering, PointerClassesGiveSizesAndLetters) {
  pt_reset();
  struct row {
    uint32_t word, size;
    char letter;
  } rows[] = {
      {PC_ACCESS, 1, 'a'},           {PC_UNKNOWN, 1, '0'},           {PC_BANKED, 2, 'b'},
      {PC_BANKED | PC_ACCESS, 2, 'b'}, {PC_NULL | PC_BANKED, 2, 'b'}, {PC_CONST, 1, 'c'},
      {PC_NULL, 1, 's'},             {PC_CONST | PC_BANKED, 2, 's'},  {PC_FAR, 3, 'e'},
      {PC_FAR | PC_CONST, 3, 'M'},
  };
  // These rows hold while no far data is in use; the size of a far pointer changes below once
  // far_top is set.
  for (const row& r : rows) {
    EXPECT_EQ(pt_class_size(r.word), r.size) << std::hex << r.word;
    EXPECT_EQ(pt_class_letter(r.word), r.letter) << std::hex << r.word;
  }
  EXPECT_EQ(pt_class_size(0), 3u);   // before the analysis nothing is known
  // Far data that ends at 0x1200 can be reached with 16 bits, so a far pointer shrinks from 3
  // bytes to 2 and its letter changes with it.
  plc.far_top = 0x1200;                // far data used, below 64 KiB
  EXPECT_EQ(pt_class_size(PC_FAR), 2u);
  EXPECT_EQ(pt_class_letter(PC_FAR), 'g');
  EXPECT_EQ(pt_class_size(PC_FAR | PC_BANKED), 2u);
  EXPECT_EQ(pt_class_letter(PC_FAR | PC_BANKED), 'n');
  plc.far_top = 0;
  // The code width is a global that SetUp does not visibly restore, so it is saved here and put
  // back at the end, as far_top is set back to 0 above.
  uint32_t width = sym_code_width;
  sym_code_width = 3;
  EXPECT_EQ(pt_class_letter(PC_FUNCTION), 'F');
  EXPECT_EQ(pt_class_size(PC_FUNCTION), 3u);
  sym_code_width = width;
}

// The checks compare addresses, so memory_object has to return the same object for the same kind
// each time. An int holding 0 and a byte holding 5 both lead to the small object; an int holding 5
// or 7 leads to the general one, and a pointer to const moves it to ROM.
TEST_F(Lowering, MemoryObjectsOfIntegersConvertedToPointers) {
  pt_reset();
  cg_type* to_char = type("uc");
  cg_type* to_const = type("Duc");
  EXPECT_EQ(memory_object_for(to_char, type("i"), 0), memory_object(MEM_SMALL_RAM));
  EXPECT_EQ(memory_object_for(to_char, type("uc"), 5), memory_object(MEM_SMALL_RAM));
  EXPECT_EQ(memory_object_for(to_char, type("i"), 5), memory_object(MEM_RAM));
  EXPECT_EQ(memory_object_for(to_char, type("i"), 7), memory_object(MEM_RAM));   // one object for every constant
  EXPECT_EQ(memory_object_for(to_const, type("i"), 5), memory_object(MEM_ROM));
  EXPECT_STREQ(memory_object(MEM_ROM)->name, "ROM");
  EXPECT_EQ(type_size(memory_object(MEM_SMALL_RAM)->type), 255u);
  pt_reset();
}

// The width covers the size itself and not just the last offset: 256 needs two bytes although its
// last byte is at offset 255. A signed index loses one bit, so the steps come at 128 and 0x8000
// instead.
TEST_F(Lowering, IndexWidthsCoverEveryOffsetOfTheObject) {
  struct row {
    uint32_t size;
    bool is_signed;
    uint32_t width;
  } rows[] = {
      {0, false, 0},     {10, false, 1},     {255, false, 1},  {256, false, 2},   {0xFFFF, false, 2},
      {0x10000, false, 3}, {127, true, 1},   {128, true, 2},   {0x7FFF, true, 2}, {0x8000, true, 3},
      {0x1000000, false, 4},
  };
  for (const row& r : rows)
    EXPECT_EQ(index_width_for(r.size, r.is_signed), r.width) << r.size << (r.is_signed ? " signed" : "");
}

TEST_F(Lowering, ConditionalValueTakesTheSimpleFormOnlyWhenItIsSafe) {
  // x = c ? a : b: the simple form stores b first, so b must be free of
  // effects and x must occur in none of c, a and b.
  struct row {
    const char* b;   // "g" a variable, "x" the target itself, "call" a store
    bool is_simple;
  } rows[] = {{"g", true}, {"x", false}, {"store", false}};
  for (const row& r : rows) {
    label_reset();
    vec* list = vec_new();
    node* b = std::string(r.b) == "g"   ? variable("_g", "i")
              : std::string(r.b) == "x" ? variable("_x", "i")
                                        : tree_make(OP_ASSIGN, variable("_h", "i"), constant(2, "i"));
    node* arms = tree_make(OP_COLON, variable("_a", "i"), b);
    node* cond = tree_make(OP_LT, variable("_c", "i"), variable("_d", "i"));
    tree_rewrite(tree_make(OP_ASSIGN, variable("_x", "i"), tree_make(OP_QUEST, cond, arms)), list);
    ASSERT_GT(vec_size(list), 0u);
    const node* first = static_cast<node*>(vec_get(list, 0));
    // The first statement tells the forms apart: a store means that b went into x ahead of the
    // condition, anything else means that the condition comes first. If b were a store, the simple
    // form would carry it out even when a is chosen.
    EXPECT_EQ(first->op == OP_ASSIGN, r.is_simple) << r.b;
    vec_free(list);
  }
}

// A statement split into branches and labels after every file was read (the
// run-time library's last) gives every part the statement's own file and line,
// which the messages about the parts name.
TEST_F(Lowering, SplitStatementsKeepTheirSourcePosition) {
  // The function is put together by hand: as_read holds the statements that lower_function takes
  // in, and stmts receives the result.
  cg_symbol* fn = sym_find_or_make("_fn");
  fn->func = xnew<cg_func>();
  *fn->func = cg_func{};
  fn->func->stmts = vec_new();
  fn->func->as_read = vec_new();
  fn->func->sym = fn;
  fn->autos = vec_new();
  fn->params = vec_new();
  fn->type = type("(uc");
  tree_file = "user.c";
  tree_line = 7;
  node* a = variable("_a", "i");
  node* b = variable("_b", "i");
  node* c = variable("_c", "i");
  // (a || b) & c, a value thrown away, and a && (c = 1) as a statement
  vec_push(fn->func->as_read, tree_make(OP_AND, conv(tree_make(OP_LOR, a, b), "i"), c));
  // New nodes take their position from the globals tree_file and tree_line, so the line is moved
  // on before each statement is built.
  tree_line = 8;
  // a and c already belong to the first statement, so this one uses copies.
  vec_push(fn->func->as_read, tree_make(OP_LAND, tree_copy(a), tree_make(OP_ASSIGN, tree_copy(c), constant(1, "i"))));
  tree_line = 9;   // a return: the store of the result into wreg
  vec_push(fn->func->as_read, tree_make(OP_RETURN, conv(tree_copy(c), "uc"), nullptr));
  // Moving the position away before lowering is the point of the test: a part stamped from the
  // globals instead of from its statement would show lib.c and 400.
  tree_file = "lib.c";   // the reader's position once the library was read
  tree_line = 400;
  lowering_context lowering(fn->func, 1);
  lower_function(&lowering);
  ASSERT_GT(vec_size(fn->func->stmts), 2u);
  for (uint32_t i = 0; i < vec_size(fn->func->stmts); i++) {
    const node* s = static_cast<const node*>(vec_get(fn->func->stmts, i));
    ASSERT_NE(s->file, nullptr);
    EXPECT_STREQ(s->file, "user.c") << text(s);
    EXPECT_TRUE(s->line >= 7 && s->line <= 9) << text(s) << " line " << s->line;
  }
  // lower_function may move the global position while it works, but must leave it as it found it.
  EXPECT_STREQ(tree_file, "lib.c");
  EXPECT_EQ(tree_line, 400);
}

// A wider result is stored through the address of the parameter block: the
// address is made with its pointer type, not with one derived first and
// replaced (a type record nothing read, one per argument and result).
TEST_F(Lowering, ResultStoreMakesOnlyThePointerTypeItKeeps) {
  cg_symbol* fn = sym_find_or_make("_wide");
  fn->kind = 'F';
  fn->func = xnew<cg_func>();
  *fn->func = cg_func{};
  fn->func->stmts = vec_new();
  fn->func->as_read = vec_new();
  fn->func->sym = fn;
  fn->autos = vec_new();
  fn->params = vec_new();
  // The result is two bytes wide, so it is stored in memory and not returned in wreg, and that
  // store needs an address.
  fn->type = type("(i");
  node* a = variable("_a", "i");
  vec_push(fn->func->as_read, tree_make(OP_RETURN, a, nullptr));
  // Without this first run, the records made once for the parameter block would be counted too.
  // The second run works from the same as_read list, so lowering must leave that list usable.
  lowering_context warm(fn->func, 1);   // the parameter block and its type are made once
  lower_function(&warm);
  uint32_t before = type_records();
  lowering_context lowering(fn->func, 1);
  lower_function(&lowering);
  // One statement after two runs shows that lowering starts stmts afresh and does not append to
  // the earlier result.
  ASSERT_EQ(vec_size(fn->func->stmts), 1u);
  const node* store = static_cast<const node*>(vec_get(fn->func->stmts, 0));
  EXPECT_EQ(store->op, OP_ASSIGN) << text(store);
  EXPECT_EQ(type_records(), before + 1) << text(store);   // the address's pointer type
}
