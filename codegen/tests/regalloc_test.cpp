// Register-held variables over blocks: a function of one block, a function
// an interrupt level reaches, a 4-byte variable, the two rules that end a
// block where the statements' registers change (the V letter's bit 0x08),
// and a block left in memory because one of its statements cannot be
// labelled while the variable holds its register. The labelling is a stand-in
// that gives each statement the registers the test says it uses.
#include <gtest/gtest.h>

#include <map>

#include "coriant.h"
#include "tree_build.h"
#include "msg.h"
#include "regs.h"
#include "xalloc.h"

namespace {
std::map<const node*, const bitset*> uses;      // statement -> the registers it uses
std::map<const node*, bool> fragile;            // statement -> no register may be locked around it

bitset* fake_label(function_context*, node* s, const bitset* locked, bitset*) {
  if (fragile.count(s) && locked && !bs_is_empty(locked)) return nullptr;
  bitset* r = bs_new();
  auto it = uses.find(s);
  if (it != uses.end()) bs_union(r, it->second);
  return r;
}

const generation_steps fake_steps = {.label = fake_label};

struct RegAlloc : ::testing::Test {
  cg_symbol* fn = nullptr;
  function_context ctx;                         // the run the steps below belong to
  function_context* context() {
    ctx.func = fn->func;
    return &ctx;
  }
  uint8_t saved_costs[REG_LAST + 1] = {};
  void SetUp() override {
    fn = fresh_function();
    uses.clear();
    fragile.clear();
    ctx = function_context{};
    ctx.steps = &fake_steps;
    reg_hold_cost(0);   // fills the table
    for (int r = 0; r <= REG_LAST; r++) saved_costs[r] = reg_hold_costs[r];
  }
  void TearDown() override {
    blocks_free(fn->func);
    for (int r = 0; r <= REG_LAST; r++) reg_hold_costs[r] = saved_costs[r];
  }
  // Byte registers cost nothing to hold, so a byte variable wins them.
  void cheap_bytes() {
    for (int r : {REG_FSR0L, REG_FSR1L, REG_FSR2L, REG_PRODL, REG_PRODH}) reg_hold_costs[r] = 0;
  }
  cg_symbol* var(const char* name, const char* type = "uc") {
    cg_symbol* s = variable_symbol(name, SC_AUTO, type);
    s->owner = fn;
    s->use_count = 4;
    vec_push(fn->autos, s);
    return s;
  }
  node* leaf(int32_t v, const char* type = "uc") {
    node* c = const_node(v);
    c->type = type_parse(type);
    return c;
  }
  // A statement that uses the registers given.
  node* add(node* s, std::initializer_list<int> regs = {REG_WREG}) {
    bitset* b = bs_new();
    for (int r : regs) bs_union(b, reg_set(r));
    uses[s] = b;
    vec_push(fn->func->stmts, s);
    return s;
  }
  node* label(int32_t n) { return add(binary(OP_LABEL, leaf(n, "i"), nullptr), {}); }
  node* branch(node* cond, int32_t n) { return add(binary(OP_CASE, cond, leaf(n, "i"))); }
  fn_blocks* blocks() { return static_cast<fn_blocks*>(fn->func->blocks); }
  uint32_t live_blocks() {
    uint32_t n = 0;
    for (uint32_t b = 0; b < block_count(blocks()); b++) n += !block_at(blocks(), b)->is_removed;
    return n;
  }
  var_slot* slot(uint32_t b, cg_symbol* v) { return &block_at(blocks(), b)->slots[v->slot_number - 1]; }
  uint32_t candidates_of(cg_symbol* v) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < vec_size(blocks()->candidates); i++)
      n += static_cast<alloc_candidate*>(vec_get(blocks()->candidates, i))->var == v;
    return n;
  }
};
}  // namespace

TEST_F(RegAlloc, OneBlockFunctionHasOneCandidateOverThatBlock) {
  cheap_bytes();
  cg_symbol* x = var("x");
  cg_symbol* y = var("y");
  add(binary(OP_ASSIGN, id(x), leaf(5)));
  add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(x), id(x))));
  EXPECT_EQ(allocate_registers(context()), 2u);   // both pay: nothing to load or store
  ASSERT_EQ(block_count(blocks()), 1u);
  ASSERT_EQ(candidates_of(x), 1u);
  for (uint32_t i = 0; i < vec_size(blocks()->candidates); i++) {
    alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(blocks()->candidates, i));
    EXPECT_EQ(c->n_blocks, 1);
    EXPECT_TRUE(candidate_has_block(c, 0));
    EXPECT_NE(c->reg, 0u);
  }
  EXPECT_NE(slot(0, x)->reg, slot(0, y)->reg);   // held at once: two registers
  EXPECT_FALSE(slot(0, x)->flags_a & SA_LOAD);   // written before it is read
  EXPECT_FALSE(slot(0, x)->flags_b & SB_STORE);  // dead at the function's exit
}

TEST_F(RegAlloc, FunctionReachedFromAnInterruptKeepsEverythingInMemory) {
  cheap_bytes();
  cg_symbol* x = var("x");
  add(binary(OP_ASSIGN, id(x), leaf(5)));
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1))));
  fn->reached_levels = 0x3;   // the main line and interrupt level 1
  EXPECT_TRUE(ra_no_register(fn));
  EXPECT_EQ(allocate_registers(context()), 0u);
  EXPECT_TRUE(!blocks() || vec_size(blocks()->candidates) == 0);
  fn->reached_levels = 0x1;
  EXPECT_FALSE(ra_no_register(fn));
  fn->flags |= SF_INTERRUPT;   // an interrupt function itself
  EXPECT_TRUE(ra_no_register(fn));
}

TEST_F(RegAlloc, FourByteVariableNeverWins) {
  for (int r = 0; r <= REG_LAST; r++) reg_hold_costs[r] = 0;   // even free registers
  cg_symbol* x = var("x", "l");
  ASSERT_EQ(type_size(x->type), 4u);
  add(binary(OP_ASSIGN, id(x), leaf(5, "l")));
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1, "l"))));
  allocate_registers(context());
  EXPECT_EQ(blocks() ? candidates_of(x) : 0u, 0u);   // its class lies outside allreg
  EXPECT_EQ(x->reg_flags & RF_ALLOCATED, 0);
}

TEST_F(RegAlloc, BlocksEndWhereRegistersChange) {
  // s1, s2 use wreg; s3, s4 wreg and fsr0; a call uses all of allreg; s6 wreg.
  cg_symbol* x = var("x");
  node* s[6];
  for (int i = 0; i < 6; i++) s[i] = binary(OP_ASSIGN, id(x), leaf(i));
  add(s[0]);
  add(s[1]);
  add(s[2], {REG_WREG, REG_FSR0});
  add(s[3], {REG_WREG, REG_FSR0});
  add(s[4], {REG_ALLREG});
  add(s[5]);
  ctx.is_split_by_registers = true;
  ctx.v_value = -1;   // bit 0x08: a register of allreg comes or goes
  build_blocks(context());
  EXPECT_EQ(live_blocks(), 5u);   // [s1 s2] [s3] [s4] [call] [s6]
  EXPECT_EQ(vec_size(block_at(blocks(), 0)->stmts), 2u);
  ctx.v_value = 0x07;   // without it: only where a set holds all of allreg
  build_blocks(context());
  EXPECT_EQ(live_blocks(), 3u);   // [s1 .. s4] [call] [s6]
  EXPECT_EQ(vec_size(block_at(blocks(), 0)->stmts), 4u);
  ctx.is_split_by_registers = false;
}

TEST_F(RegAlloc, StatementThatCannotKeepTheRegisterLeavesTheVariableInMemoryThere) {
  cheap_bytes();
  cg_symbol* x = var("x");
  cg_symbol* y = var("y");
  // L1: x = 1; y = x + y;  if (y) goto L1;  then y = x (fragile: nothing may be held around it)
  add(binary(OP_ASSIGN, id(x), leaf(1)));
  label(1);
  add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(x), id(y))));
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1))));
  branch(binary(OP_NE, id(y), leaf(0)), 1);
  node* f = add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(x), id(y))), {REG_WREG, REG_FSR1});
  fragile[f] = true;
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(y), id(y))));
  allocate_registers(context());
  uint32_t last = block_count(blocks()) - 1;
  uint32_t with = 0, without = 0;
  for (uint32_t b = 0; b <= last; b++) {
    if (block_at(blocks(), b)->is_removed) continue;
    bool has_fragile = false;
    for (uint32_t k = 0; k < vec_size(block_at(blocks(), b)->stmts); k++)
      has_fragile |= static_cast<block_stmt*>(vec_get(block_at(blocks(), b)->stmts, k))->tree == f;
    if (has_fragile) {
      EXPECT_EQ(slot(b, x)->reg, 0u) << "block " << b;
      EXPECT_EQ(slot(b, y)->reg, 0u) << "block " << b;
      without++;
    } else if (slot(b, x)->reg) {
      with++;
    }
  }
  EXPECT_EQ(without, 1u);
  EXPECT_GT(with, 0u);   // the loop keeps x in its register
  // The block before the fragile one stores x for it when it changed x there.
  for (uint32_t b = 0; b <= last; b++) {
    cg_block* k = block_at(blocks(), b);
    if (k->is_removed || !slot(b, x)->reg) continue;
    for (uint32_t i = 0; i < vec_size(k->succ); i++) {
      uint32_t n = (uint32_t)(uintptr_t)vec_get(k->succ, i);
      if (slot(n, x)->reg == 0 && !(slot(n, x)->flags_a & SA_DEAD_ENTRY) &&
          (slot(b, x)->flags_a & (SA_WRITTEN | SA_CARRIED | SA_COND_WRITTEN))) {
        EXPECT_TRUE(slot(b, x)->flags_b & SB_STORE) << "block " << b << " to " << n;
      }
    }
  }
}

TEST_F(RegAlloc, HoldingCosts) {
  EXPECT_EQ(reg_hold_cost(REG_FSR0), 0);   // a pair adds nothing to the references it serves
  EXPECT_EQ(reg_hold_cost(REG_FSR2), 0);
  EXPECT_EQ(reg_hold_cost(REG_PROD), 0x7F);     // a word in a special register saves nothing
  EXPECT_EQ(reg_hold_cost(REG_TBLPTR), 0x7F);
  for (int r : {REG_FSR2L, REG_PRODL}) EXPECT_EQ(saved_costs[r], 0x7F);
}

namespace {
// A statement that cannot be labelled while a register of its blocker set is
// locked: the failed labelling names the blocked register among its
// conflicts, or (need_only) only in the statement's needed set.
std::map<const node*, const bitset*> blockers;
bool need_only = false;

bitset* blocking_label(function_context* c, node* s, const bitset* locked, bitset* conflicts) {
  auto it = blockers.find(s);
  if (it != blockers.end() && locked && bs_intersects(locked, it->second)) {
    if (conflicts) bs_clear(conflicts);
    if (need_only) bs_assign(node_set(s, NS_NEED), it->second);   // its own set, not the shared empty one
    else if (conflicts) bs_assign(conflicts, it->second);
    return nullptr;
  }
  return fake_label(c, s, locked, conflicts);
}
const generation_steps blocking_steps = {.label = blocking_label};

struct Eviction : RegAlloc {
  void SetUp() override {
    RegAlloc::SetUp();
    blockers.clear();
    need_only = false;
    ctx.steps = &blocking_steps;
  }
  void block(node* s, int reg) {
    bitset* b = bs_new();
    bs_union(b, reg_set(reg));
    blockers[s] = b;
  }
};
}  // namespace

TEST_F(Eviction, StatementNeedingAHeldRegisterEvictsOnlyItsVariable) {
  cg_symbol* p = var("p", "*uc");
  cg_symbol* q = var("q", "*uc");
  held_var held[2] = {{p, REG_FSR0}, {q, REG_FSR1}};
  bool evicted[2];
  struct {
    bool need;           // the register named only in the needed set
    bool branch;
    int blocked;         // 0: nothing blocked
    bool fits, p_out, q_out;
  } cases[] = {
      {false, false, REG_FSR1, true, false, true},   // the conflict names fsr1: q leaves it
      {true, false, REG_FSR0, true, true, false},    // the needed set names fsr0: p leaves it
      {false, false, 0, true, false, false},         // fits as it is: nobody leaves
      {false, true, REG_FSR0, false, false, false},  // a branch never evicts
  };
  for (auto& c : cases) {
    need_only = c.need;
    node* s = c.branch ? binary(OP_CASE, binary(OP_NE, id(p), id(q)), leaf(1, "i")) : binary(OP_ASSIGN, id(p), id(q));
    if (c.blocked) block(s, c.blocked);
    p->flags |= SF_REG_RESIDENT;
    q->flags |= SF_REG_RESIDENT;
    bitset* used = fit_evicting(context(), s, held, 2, evicted);
    EXPECT_EQ(used != nullptr, c.fits);
    EXPECT_EQ(evicted[0], c.p_out);
    EXPECT_EQ(evicted[1], c.q_out);
    EXPECT_EQ((p->flags & SF_REG_RESIDENT) == 0, c.p_out);   // an evicted variable is read in memory
    if (used) bs_free(used);
    blockers.clear();
    tree_free(s);
  }
}

TEST_F(Eviction, BlockKeepsTheVariableAcrossAStatementThatEvictsIt) {
  cheap_bytes();
  cg_symbol* x = var("x");
  cg_symbol* y = var("y");
  // x = 1; L1: y = x + y; x = x + 1; w (needs x's register); if (y) goto L1
  add(binary(OP_ASSIGN, id(x), leaf(1)));
  label(1);
  add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(x), id(y))));
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1))));
  node* w = add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(y), leaf(3))));
  branch(binary(OP_NE, id(y), leaf(0)), 1);
  add(binary(OP_ASSIGN, id(y), id(x)));
  bitset* every = bs_copy(reg_set(REG_ALLREG));   // whatever x holds, w needs it
  blockers[w] = every;
  allocate_registers(context());
  for (uint32_t b = 0; b < block_count(blocks()); b++) {
    cg_block* k = block_at(blocks(), b);
    if (k->is_removed) continue;
    for (uint32_t i = 0; i < vec_size(k->stmts); i++)
      if (static_cast<block_stmt*>(vec_get(k->stmts, i))->tree == w) {
        EXPECT_NE(slot(b, x)->reg, 0u) << "block " << b;
      }
  }
}

TEST_F(RegAlloc, LoopBlockWhoseOtherSuccessorsFindTheVariableDeadNeedsNoStore) {
  cheap_bytes();
  cg_symbol* x = var("x");
  cg_symbol* y = var("y");
  // x = 1; L1: y = x + y; x = x + 1; if (y) goto L1; y = 5 (x dead after the loop)
  add(binary(OP_ASSIGN, id(x), leaf(1)));
  add(binary(OP_ASSIGN, id(y), leaf(0)));
  label(1);
  add(binary(OP_ASSIGN, id(y), binary(OP_ADD, id(x), id(y))));
  add(binary(OP_ASSIGN, id(x), binary(OP_ADD, id(x), leaf(1))));
  branch(binary(OP_NE, id(y), leaf(0)), 1);
  add(binary(OP_ASSIGN, id(y), leaf(5)));
  allocate_registers(context());
  uint32_t loops = 0;
  for (uint32_t b = 0; b < block_count(blocks()); b++) {
    cg_block* k = block_at(blocks(), b);
    if (k->is_removed || vec_find(k->succ, (void*)(uintptr_t)b) < 0) continue;
    loops++;
    ASSERT_NE(slot(b, x)->reg, 0u);
    EXPECT_TRUE(slot(b, x)->flags_b & SB_NO_STORE);
    EXPECT_FALSE(slot(b, x)->flags_b & SB_STORE);
    EXPECT_FALSE(slot(b, x)->flags_a & SA_LOAD);
  }
  EXPECT_EQ(loops, 1u);
}

TEST_F(RegAlloc, FitCheckBeforeBlocksFollowsTheVLettersBit2) {
  static int checked;
  checked = 0;
  cg_symbol* x = var("x");
  for (int i = 0; i < 3; i++) add(binary(OP_ASSIGN, id(x), leaf(i)));
  static const generation_steps counting = {.fit_check = [](function_context*, node*) { checked++; }};
  ctx.steps = &counting;
  ctx.is_fit_checked = true;
  struct {
    int32_t v;
    int calls;
  } cases[] = {{-1, 0}, {0x7f, 0}, {0x7d, 3}, {0x05, 3}, {0x02, 0}};
  for (auto& c : cases) {
    checked = 0;
    ctx.v_value = c.v;
    build_blocks(context());
    EXPECT_EQ(checked, c.calls) << "V " << c.v;
  }
  ctx.steps = nullptr;
  ctx.is_fit_checked = false;
}

TEST_F(RegAlloc, CallPathMarksTheSideTakenAtEachNode) {
  cg_symbol* x = var("x");
  cg_symbol* g = var("g");
  // x = 1 + (x + g()): the path runs right, right, to the call
  node* call = binary(OP_CALL, id(g), nullptr);
  node* inner = binary(OP_ADD, id(x), call);
  node* sum = binary(OP_ADD, leaf(1), inner);
  node* s = binary(OP_ASSIGN, id(x), sum);
  mark_call_path(s);
  EXPECT_TRUE(s->marks & NM_CALL_RIGHT);
  EXPECT_TRUE(sum->marks & NM_CALL_RIGHT);
  EXPECT_TRUE(inner->marks & NM_CALL_RIGHT);
  EXPECT_FALSE(call->marks & (NM_CALL_LEFT | NM_CALL_RIGHT));
  // with the left side evaluated first the path runs left
  node* t = binary(OP_ADD, binary(OP_ADD, id(x), binary(OP_CALL, id(g), nullptr)), id(x));
  t->marks |= NM_LEFT_FIRST;
  mark_call_path(t);
  EXPECT_TRUE(t->marks & NM_CALL_LEFT);
  node* none = binary(OP_ADD, id(x), id(x));   // no call: no mark
  mark_call_path(none);
  EXPECT_FALSE(none->marks & (NM_CALL_LEFT | NM_CALL_RIGHT));
  tree_free(s);
  tree_free(t);
  tree_free(none);
}
