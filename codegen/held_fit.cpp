// Fitting a statement to the registers while variables are held in some of
// them. The statement is labelled with the held registers locked; when it
// cannot be, a held variable is evicted (it is stored from its register
// before the statement, which works on it in memory, and loaded again after
// it) and the statement is labelled again: first one whose register the
// failed labelling names among its conflicts within allreg, else one whose
// register the statement needs. Only when nothing is left to evict does the
// statement not fit. A branch never evicts: the value would come back on one
// of its paths only.
//
// Also here: the path from a statement's root to its first call-like node,
// marked before the blocks are built when the V letter lacks bit 0x02.
#include "coriant.h"
#include "regs.h"

namespace {
bool is_branch(const node* s) {
  return s && (s->op == OP_CASE || s->op == OP_GOTO || s->op == OP_GOTO_END || s->op == OP_SWITCH);
}

// The registers still locked: those of the held variables not evicted.
bitset* locked_of(const held_var* held, int n, const bool* evicted) {
  bitset* locked = bs_new();
  for (int i = 0; i < n; i++)
    if (!evicted[i] && held[i].reg) bs_union(locked, reg_set((int)held[i].reg));
  return locked;
}

// The held variable to evict after a failed labelling: the first whose
// register lies in the conflicts within allreg, else the first whose
// register the statement needs; -1 when none.
int pick_eviction(const node* stmt, const bitset* conflicts, const held_var* held, int n, const bool* evicted) {
  bitset* named = bs_copy(conflicts);
  bs_intersect(named, reg_set(REG_ALLREG));
  int pick = -1;
  for (int i = 0; i < n && pick < 0; i++)
    if (!evicted[i] && held[i].reg && bs_intersects(named, reg_set((int)held[i].reg))) pick = i;
  bs_free(named);
  const bitset* need = stmt->sets[NS_NEED];
  for (int i = 0; i < n && pick < 0 && need; i++)
    if (!evicted[i] && held[i].reg && bs_intersects(need, reg_set((int)held[i].reg))) pick = i;
  return pick;
}
}  // namespace

bitset* fit_evicting(function_context* c, node* stmt, const held_var* held, int n, bool* evicted) {
  if (!stmt || !c || !c->steps || !c->steps->label) return nullptr;
  for (int i = 0; i < n; i++) evicted[i] = false;
  for (int round = 0; round <= n; round++) {
    bitset* locked = locked_of(held, n, evicted);
    bitset* conflicts = bs_new();
    bitset* used = c->steps->label(c, stmt, bs_is_empty(locked) ? nullptr : locked, conflicts);
    bool none_locked = bs_is_empty(locked);
    bs_free(locked);
    bool is_final = used || none_locked || is_branch(stmt);
    int i = is_final ? -1 : pick_eviction(stmt, conflicts, held, n, evicted);
    bs_free(conflicts);
    if (is_final) return used;
    if (i < 0) return nullptr;
    evicted[i] = true;
    if (held[i].var) held[i].var->flags &= ~SF_REG_RESIDENT;   // read and written in memory now
  }
  return nullptr;
}

namespace {
// The first call-like node (operators flagged as both control and effect:
// calls, argument lists, sequences) below n; the nodes on the way are
// marked with the side the path takes.
node* call_path(node* n) {
  if (!n || op_is_leaf(n->op)) return nullptr;
  if (op_is_unary(n->op)) return call_path(n->left);
  if (!op_is_binary(n->op)) return nullptr;
  if ((op_flags(n->op) & (OPF_CONTROL | OPF_EFFECT)) == (OPF_CONTROL | OPF_EFFECT)) return n;
  if ((n->marks & NM_LEFT_FIRST) || n->op == OP_MEMBER) {   // the left side goes first
    node* found = call_path(n->left);
    if (found && n->op != OP_MEMBER) n->marks |= NM_CALL_LEFT;
    return found;
  }
  node* found = call_path(n->right);
  if (found) n->marks |= NM_CALL_RIGHT;
  return found;
}
}  // namespace

void mark_call_path(node* t) { call_path(t); }
