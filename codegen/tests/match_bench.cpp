// Benchmark of the matcher: a generated expression list (a balanced tree of
// "," nodes over byte statements) of a given number of nodes, built by the
// tree builder and labelled for the statement goal with the test
// description. Prints one line per size: nodes, matcher calls, candidates
// looked at, the deepest nesting and the time taken, so that a run over
// doubling sizes shows whether the work grows linearly.
//
//   coriant_match_bench [nodes...]      (default 12500 25000 50000 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "coriant.h"
#include "md_test_tables.h"
#include "msg.h"
#include "regs.h"

void prog_exit(int status) { exit(status); }

namespace {

uint32_t made = 0;

node* var(const char* name) {
  cg_symbol* s = sym_find_or_make(name);
  s->kind = 'F';
  s->storage = SC_EXTERN;
  s->type = type_parse("uc");
  made++;
  return id_node(s);
}

node* constant(int32_t v) {
  node* c = const_node(v);
  c->type = type_parse("uc");
  made++;
  return c;
}

// A list of about n nodes: "," nodes whose left operand is a statement and
// whose right operand is the list's value; x += c or x -= c at the
// statement leaves, x & c at the value leaves, -x or x where fewer than
// three nodes are left; exactly n nodes.
node* list(uint32_t n, uint32_t seed, bool is_value) {
  const char* name = seed % 3 ? "_x" : "_y";
  if (n < 2) return var(name);
  made++;
  if (n == 2) return tree_make(OP_NEG, var(name), nullptr);
  if (n == 3) {
    int op = is_value ? OP_AND : seed % 2 ? OP_ASADD : OP_ASSUB;
    return tree_make(op, var(name), constant((int32_t)(seed % 7) + 2));
  }
  return tree_make(OP_COMMA, list((n - 1) / 2, seed * 3 + 1, false), list(n - 1 - (n - 1) / 2, seed * 5 + 2, true));
}

void run(uint32_t n) {
  made = 0;
  node* t = list(n, 1, true);
  bitset* allowed = bs_copy(reg_cell_set(reg_table[REG_ALLREG].cells));
  match_counters = match_stats{};
  auto start = std::chrono::steady_clock::now();
  int st = match_statement(&md_test::tables, t, MD_GOAL_STMT, allowed);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  printf("nodes %u status %d labels %llu candidates %llu depth %u time %.1f ms (%.0f ns/node)\n", made, st,
         (unsigned long long)match_counters.labels, (unsigned long long)match_counters.candidates,
         match_counters.max_depth, ms, ms * 1e6 / made);
  tree_free(t);
  bs_free(allowed);
}

}  // namespace

int main(int argc, char** argv) {
  msg_init();
  sym_install_base_types(false);
  opt.mode = 1u << 2;
  if (argc < 2) {
    for (uint32_t n : {12500u, 25000u, 50000u, 100000u}) run(n);
    return 0;
  }
  for (int i = 1; i < argc; i++) run((uint32_t)strtoul(argv[i], nullptr, 10));
  return 0;
}
