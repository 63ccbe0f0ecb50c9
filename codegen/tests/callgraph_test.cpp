// The call graph's own records: call arcs and counts, reentrancy of
// pointers and their targets, and the alignment lines of target groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "coriant.h"
#include "msg.h"
#include "tree_build.h"

namespace {
struct CallGraph : ::testing::Test {
  void SetUp() override {
    program_reset();
    sym_reset();
    sym_install_base_types(false);
    msg_reset_for_test();
  }
  void TearDown() override { program_reset(); }
};

cg_symbol* function(const char* name) { return variable_symbol(name, SC_EXTERN, "(v"); }
cg_symbol* pointer(const char* name) { return variable_symbol(name, SC_EXTERN, "*(v"); }

std::string chains(vec* names) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  fnalign_chain(out, names);
  fclose(out);
  std::string s(text, length);
  free(text);
  return s;
}

vec* name_list(std::initializer_list<const char*> names) {
  vec* v = vec_new();
  for (const char* n : names) vec_push(v, const_cast<char*>(n));
  return v;
}
}  // namespace

TEST_F(CallGraph, TwoCallsOfOneFunctionGiveOneArcAndTwoCounts) {
  cg_symbol* f = function("_f");
  cg_symbol* g = function("_g");
  EXPECT_TRUE(add_call_arc(f, g, false));
  EXPECT_FALSE(add_call_arc(f, g, false));
  EXPECT_EQ(g->call_count, 2u);
  EXPECT_EQ(vec_size(graph_record(f)->node->arcs), 1u);
  EXPECT_FALSE(g->flags & SF_CALLED_PTR);
}

TEST_F(CallGraph, CallsThroughAPointerMarkTheTarget) {
  cg_symbol* p = pointer("_p");
  cg_symbol* t = function("_t");
  EXPECT_TRUE(add_call_arc(p, t, true));
  EXPECT_TRUE(t->flags & SF_CALLED_PTR);
  EXPECT_TRUE(graph_record(t)->kind & GK_CALLED_PTR);
  EXPECT_TRUE(graph_record(p)->kind & GK_POINTER);
}

TEST_F(CallGraph, OneReentrantTargetMakesThePointerAndEveryTargetReentrant) {
  cg_symbol* p = pointer("_p");
  cg_symbol* a = function("_a");
  cg_symbol* b = function("_b");
  cg_symbol* c = function("_c");
  for (cg_symbol* t : {a, b, c}) {
    pointer_target(p, t);
    add_call_arc(p, t, true);
  }
  EXPECT_FALSE(match_reentrancy());   // none is: nothing changes
  b->flags |= SF_REENTRANT;
  EXPECT_TRUE(match_reentrancy());
  for (cg_symbol* s : {p, a, b, c}) EXPECT_TRUE(s->flags & SF_REENTRANT) << s->name;
  EXPECT_FALSE(match_reentrancy());
}

TEST_F(CallGraph, AlignmentChains) {
  // Three names that fit: one line.
  EXPECT_EQ(chains(name_list({"_a", "_b", "_c"})), "\tFNALIGN\t_a,_b,_c\n");
  // A group with one member writes nothing.
  EXPECT_EQ(chains(name_list({"_a"})), "");
  EXPECT_EQ(chains(name_list({})), "");
  // A line that passes 128 characters after a name ends there, and the
  // next line begins with that name again.
  std::string n1(40, 'a'), n2(40, 'b'), n3(40, 'c'), n4(40, 'd'), n5(40, 'e');
  std::string want = "\tFNALIGN\t" + n1 + "," + n2 + "," + n3 + "\n\tFNALIGN\t" + n3 + "," + n4 + "," + n5 + "\n";
  EXPECT_EQ(chains(name_list({n1.c_str(), n2.c_str(), n3.c_str(), n4.c_str(), n5.c_str()})), want);
  // A name that ends a line as the group's last starts no line of its own.
  EXPECT_EQ(chains(name_list({n1.c_str(), n2.c_str(), n3.c_str()})), "\tFNALIGN\t" + n1 + "," + n2 + "," + n3 + "\n");
}

TEST_F(CallGraph, AResultOfTwoBytesOrMoreWidensTheParameterBlock) {
  cg_symbol* f = function("_f");
  EXPECT_EQ(parameter_block_size(f), 0u);
  f->type = type_parse("(l");
  EXPECT_EQ(parameter_block_size(f), 4u);
  f->param_size = 6;
  EXPECT_EQ(parameter_block_size(f), 6u);
  f->type = type_parse("(uc");   // a byte comes back in wreg
  f->param_size = 0;
  EXPECT_EQ(parameter_block_size(f), 0u);
}
