// The tree-pattern matcher: code selection labels a statement tree for a
// goal by walking it top-down. For each node a transition of the generated
// table set gives the candidate patterns in order of preference; the first
// candidate whose modes and predicates hold, whose children can be labelled
// for the goals it names and whose registers fit is pushed onto the node's
// pattern chain. Registers are chosen on the way down: each node gets an
// allowed set (the cells its code may use), an in-use set (cells holding
// values still needed) and a preferred set (where its value should end up).
//
// A child's operand class is passed to it as its preference: where it must
// deliver its value (a candidate whose location lies outside a non-empty
// preference fails). Its allowed set is the parent's, plus the registers its
// subtree needs, less the parent's result and scratch registers unless the
// pattern shares them with that child. Of two children, the one labelled
// second finds the first one's value registers (not only its busy ones) in
// use, so its own registers are chosen apart from them.
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

match_stats match_counters;

namespace {

constexpr int DEPTH_MAX = 1000;

const md_table_set* T = nullptr;   // the table set of the statement being labelled
const bitset* locked = nullptr;    // and the registers held for it (null: none)
bool is_reuse_failed = false;      // a pattern reusing the left operand's register failed in it
uint32_t mode_word = 0;
int depth = 0;
// The working sets of a statement (a few dozen, made and dropped for every
// statement) stay for the next statement, emptied when handed out again,
// up to TAKEN_KEEP of them.
constexpr uint32_t TAKEN_KEEP = 4096;
vec* taken = nullptr;              // working sets, the first taken_used of them handed out in this statement
uint32_t taken_used = 0;

bitset* new_set() {
  if (taken_used < vec_size(taken)) {
    bitset* s = static_cast<bitset*>(vec_get(taken, taken_used++));
    bs_clear(s);
    return s;
  }
  bitset* s = bs_new();
  if (!taken) taken = vec_new();
  vec_push(taken, s);
  taken_used++;
  return s;
}

bitset* copy_set(const bitset* a) {
  bitset* s = new_set();
  if (a) bs_union(s, a);
  return s;
}

bitset* conflicts() {
  if (!reg_conflicts) reg_conflicts = bs_new();
  return reg_conflicts;
}

// Registers 1-58 only: the memory temporaries (59 and above) are no registers.
// The memory temporaries (59 and up) of a set, added to another.
void add_memory_temps(bitset* to, const bitset* a) { bs_union_range(to, a, (uint32_t)REG_MEMORY, UINT32_MAX); }

bitset* real_registers(const bitset* a) {
  bitset* s = new_set();
  bs_union_range(s, a, 1, (uint32_t)REG_CLASS_LAST);
  return s;
}

// The operators of a tree, one a line, indented by depth (md-trace, for a tree no pattern took).
void trace_tree(const node* n, int indent) {
  if (!n) return;
  fprintf(stderr, "%*s%s", 2 * indent, "", op_name(n->op));
  if (n->op == OP_CONST) fprintf(stderr, " %ld", (long)n->value);
  fprintf(stderr, " size %u\n", n->type ? type_size(n->type) : 0);
  if (n->op == OP_CALLARGS && n->operands)   // the argument stores
    for (uint32_t i = 0; i < vec_size(n->operands); i++)
      trace_tree(static_cast<const node*>(vec_get(n->operands, i)), indent + 1);
  if (op_is_leaf(n->op)) return;
  trace_tree(n->left, indent + 1);
  if (op_is_binary(n->op)) trace_tree(n->right, indent + 1);
}

bool is_register(int r) { return r >= 1 && r <= REG_LAST; }


// The cells of a register (its own number for a memory temporary), added to a set.
void add_register(bitset* s, int r) {
  if (r > 0) bs_union(s, reg_set(r));
}

// A node's own result or scratch register; a memory temporary holding more
// than four bytes (a structure copied through one) also takes the four-byte
// slots its bytes run into, so nothing else is placed there while it lives.
void add_own_register(bitset* s, int r, const node* n) {
  add_register(s, r);
  if (r < REG_MEMORY || !n || !n->type) return;
  uint32_t start = (uint32_t)(r - REG_MEMORY);
  uint32_t end = start + type_size(n->type);
  for (uint32_t k = (start / 4 + 1) * 4; k < end; k += 4) bs_add(s, (uint32_t)REG_MEMORY + k);
}

// Whether every slot of a memory temporary for the node is free (bytes
// beyond the last slot lie where no other temporary is placed).
bool own_register_fits(const bitset* free_regs, int r, const node* n) {
  if (r < REG_MEMORY) return true;
  uint32_t start = (uint32_t)(r - REG_MEMORY);
  uint32_t end = start + (n && n->type ? type_size(n->type) : 1);
  for (uint32_t k = (start / 4 + 1) * 4; k < end && k < 4 * REG_MEMORY_SLOTS; k += 4)
    if (!bs_member(free_regs, (uint32_t)REG_MEMORY + k)) return false;
  return true;
}

node_chain* chain_of(node* n) { return node_chain_of(n); }

int chain_count(const node* n) { return n->chain ? n->chain->count : 0; }

const chain_element* last_element(const node* n) {
  return chain_count(n) ? &n->chain->elements[n->chain->count - 1] : nullptr;
}

// The register that holds a leaf's value: a REG node's register, or the
// register of a register-held variable; 0 for anything else.
int leaf_register(const node* n) {
  if (n->op == OP_REG) return n->value;
  if (n->op == OP_ID && n->sym && (n->sym->flags & SF_REG_RESIDENT)) return n->sym->reg;
  return 0;
}

// The left operand's own registers (flag 0x10): the variable's register for
// an ID, else the register that holds the left operand's address.
bitset* left_registers(const node* n) {
  bitset* s = new_set();
  const node* l = n->left;
  if (!l) return s;
  int r = leaf_register(l);
  if (!r && (l->op == OP_DEREF || l->op == OP_ADDR) && l->left) r = leaf_register(l->left);
  add_register(s, r);
  return s;
}

// ---- need pass ----------------------------------------------------------------

// A set of the node emptied: one it has not made yet stays unmade.
void clear_node_set(node* n, int which) {
  if (n->sets[which]) bs_clear(n->sets[which]);
}

void need_leaf(node* n) {
  clear_node_set(n, NS_NEED);
  if (leaf_register(n) > 0) add_register(node_set(n, NS_NEED), leaf_register(n));
  n->need_number = 1;
}

}  // namespace

void match_need_pass(node* n, bitset* collect) {
  if (!n) return;
  if (op_is_leaf(n->op)) {
    need_leaf(n);
  } else {
    clear_node_set(n, NS_NEED);
    if (n->op == OP_CALLARGS && n->operands)
      for (uint32_t i = 0; i < vec_size(n->operands); i++) {
        node* a = static_cast<node*>(vec_get(n->operands, i));
        match_need_pass(a, collect);
        if (!bs_is_empty(a->sets[NS_NEED])) bs_union(node_set(n, NS_NEED), a->sets[NS_NEED]);
      }
    // A call's argument registers are taken only while its arguments are
    // stored; once it has returned they are free again, so its need stays
    // its own and does not pass to the nodes above it.
    if (n->left) {
      match_need_pass(n->left, collect);
      if (n->left->op != OP_CALL && !bs_is_empty(n->left->sets[NS_NEED])) bs_union(node_set(n, NS_NEED), n->left->sets[NS_NEED]);
      n->need_number = (uint16_t)(n->left->need_number + (n->op == OP_ADDR ? 0 : 1));
    } else {
      n->need_number = 1;
    }
    if (op_is_binary(n->op) && n->right) {
      match_need_pass(n->right, collect);
      if (n->right->op != OP_CALL && !bs_is_empty(n->right->sets[NS_NEED])) bs_union(node_set(n, NS_NEED), n->right->sets[NS_NEED]);
      if (n->right->need_number >= n->need_number) n->need_number = (uint16_t)(n->right->need_number + 1);
    }
  }
  if (n->pinned) {
    add_register(node_set(n, NS_NEED), n->pinned);
    if (collect) add_register(collect, n->pinned);
  }
}

namespace {

int label(node* n, int goal, const bitset* allowed, const bitset* in_use, const bitset* preferred);

// ---- the location of a chain element ----------------------------------------------------------------

// Registers an operand string names: X of this element, and register names.
// With a ";" followed later by a ":", the last name counts; else the own
// result register when named, else the last register named.
int named_location(const char* s, int own, bitset* all) {
  int last = 0;
  bool names_own = false;
  const char* semi = strchr(s, ';');
  bool last_wins = semi && strchr(semi, ':');
  for (const char* p = s; *p; p++) {
    if (p[0] == 'X' && p[1] == 'N') {
      names_own = true;
      if (own) last = own;
      if (all && own) add_register(all, own);
      continue;
    }
    int best = 0;
    size_t best_len = 0;
    for (int r = 1; r <= REG_LAST; r++) {
      size_t len = strlen(reg_table[r].name);
      if (len > best_len && strncmp(p, reg_table[r].name, len) == 0) best = r, best_len = len;
    }
    if (best) {
      last = best;
      if (all) add_register(all, best);
      p += best_len - 1;
    }
  }
  if (!last_wins && names_own && own) return own;
  return last;
}

// Where element k of a node's chain leaves its value.
int location_of(const node* n, int k, const uint32_t* w, int own) {
  switch (w[MDW_FLAGS] & MDK_MASK) {
    case MDK_LEFT: {
      const chain_element* prev = k > 0 ? &n->chain->elements[k - 1] : last_element(n->left);
      return prev ? prev->location : 0;
    }
    case MDK_RIGHT: {
      const chain_element* r = n->right ? last_element(n->right) : nullptr;
      return r ? r->location : 0;
    }
    case MDK_OWN: return own;
    case MDK_REG: {
      int r = leaf_register(n);
      if (!r) msg_report(MSG_MATCH_BAD_GN);
      return r;
    }
    case MDK_NONE: return 0;
    case MDK_INVALID: msg_report(MSG_MATCH_BAD_RET_MASK); return 0;
    default: {
      uint32_t p = (uint32_t)n->chain->elements[k].pattern;
      return named_location(md_operand_string(T, p, 0), own, nullptr);
    }
  }
}

// ---- one candidate ----------------------------------------------------------------

struct failed_chain {
  uint32_t goal;           // the chain's source goal
  uint32_t result_class;
};

// What one walk over the candidates of a node shares between them.
struct walk_state {
  node* n;
  int goal;
  const bitset* allowed;
  const bitset* in_use;
  const bitset* preferred;
  failed_chain failed[8];
  int n_failed = 0;
  uint32_t failed_left_goals[8];
  int n_failed_left = 0;
  bool stop = false;       // a reuse-left conflict ends the walk
};

// The sets a candidate prepares for its children and itself.
struct candidate {
  uint32_t p;
  const uint32_t* w;
  int own = 0;                         // result register
  int scratch = 0;                     // scratch register
  bitset* left_allowed = nullptr;
  bitset* right_allowed = nullptr;
  bitset* left_pref = nullptr;
  bitset* right_pref = nullptr;
  bitset* child_in_use = nullptr;
};

bool shape_ok(const walk_state& s, const uint32_t* w, uint32_t p) {
  node* n = s.n;
  if (!md_is_chain(w)) {
    uint32_t lg = w[MDW_LEFT_GOAL], rg = w[MDW_RIGHT_GOAL];
    if (lg && (!n->left || !md_transition(T, (int)lg, n->left->op))) return false;
    if (lg >= (uint32_t)MD_DIRECT_BASE && !pred_pattern_ok(T, lg - MD_DIRECT_BASE, n->left)) return false;
    if (rg && (!n->right || !md_transition(T, (int)rg, n->right->op))) return false;
    if (rg >= (uint32_t)MD_DIRECT_BASE && !pred_pattern_ok(T, rg - MD_DIRECT_BASE, n->right)) return false;
  }
  return pred_pattern_ok(T, p, n);
}

bitset* class_set(uint32_t cls) {
  bitset* s = new_set();
  if (cls >= 1 && cls <= (uint32_t)REG_CLASS_LAST) bs_union(s, reg_set((int)cls));
  return s;
}

// The preference of a child: where its value must be delivered.
bitset* child_preference(const walk_state& s, uint32_t cls, bool has_preference) {
  bitset* c = class_set(cls);
  if (!has_preference || bs_is_empty(s.preferred)) return c;
  if (bs_is_empty(c)) return copy_set(s.preferred);
  if (!bs_intersects(s.preferred, c)) return c;
  bitset* narrowed = copy_set(s.preferred);
  bs_intersect(narrowed, c);
  return narrowed;
}

// The clobbered registers must all be allowed, and none may hold a value
// that is still in use (a sibling's result waiting for the parent).
int check_clobbers(const walk_state& s, const candidate& c) {
  const bitset* clobber = reg_cell_set(c.w[MDW_CLOBBER]);
  if (locked && bs_intersects(clobber, locked)) {
    bitset* held = copy_set(clobber);
    bs_intersect(held, locked);
    bs_union(conflicts(), held);
    return MS_CONFLICT;
  }
  if (s.in_use && bs_intersects(clobber, s.in_use)) {
    bitset* live = real_registers(s.in_use);
    bs_intersect(live, clobber);
    if (!bs_is_empty(live)) {
      bs_union(conflicts(), live);
      return MS_CONFLICT;
    }
  }
  if (bs_subset(const_cast<bitset*>(s.allowed), clobber)) return MS_OK;
  bitset* missing = copy_set(clobber);
  bs_subtract(missing, s.allowed);
  bs_union(conflicts(), missing);
  return MS_CONFLICT;
}

bool is_register_class(uint32_t r) { return r >= 1 && r <= (uint32_t)REG_CLASS_LAST; }

// Some memory temporary (59, 63, ...: slots of four bytes) is allowed: the first may be withheld
// (an enclosing pattern's own result) while a later one is free for a child.
bool any_memory_temp(const bitset* allowed) {
  for (int k = 0; k < 32; k++)
    if (bs_member(allowed, (uint32_t)(REG_MEMORY + 4 * k))) return true;
  return false;
}

// A result register or class must meet the allowed set.
int check_result_class(const walk_state& s, const candidate& c) {
  uint32_t rc = c.w[MDW_RESULT_CLASS];
  if (!is_register_class(rc) || bs_intersects(s.allowed, reg_set((int)rc))) return MS_OK;
  if (rc >= (uint32_t)REG_CLASS_FIRST && any_memory_temp(s.allowed))   // a memory temporary will do
    for (uint8_t m : reg_class_table[rc - REG_CLASS_FIRST].members)
      if (m == REG_MEMORY) return MS_OK;
  if (bs_is_empty(conflicts())) bs_union(conflicts(), reg_set((int)rc));
  return bs_intersects(s.in_use, reg_set((int)rc)) ? MS_NOT_APPLICABLE : MS_CONFLICT;
}

// A pattern that reuses the left operand's register needs it allowed; when
// it is not, the conflict names it and the walk over candidates ends.
int check_reuse_left(walk_state& s, const candidate& c) {
  if (!(c.w[MDW_FLAGS] & MDF_REUSE_LEFT)) return MS_OK;
  bitset* mine = real_registers(left_registers(s.n));
  if (bs_subset(const_cast<bitset*>(s.allowed), mine)) return MS_OK;
  bs_clear(conflicts());
  bs_union(conflicts(), mine);
  is_reuse_failed = true;
  s.stop = true;
  return MS_CONFLICT;
}

// The register of a REG leaf (kind reg), or a pinned register under reuse,
// must suit a preference the node was given.
int check_leaf_preference(const walk_state& s, const candidate& c) {
  uint32_t flags = c.w[MDW_FLAGS];
  int leaf = (flags & MDK_MASK) == MDK_REG ? leaf_register(s.n) : (flags & MDF_REUSE_LEFT) ? s.n->pinned : 0;
  if (leaf && bs_member(s.allowed, (uint32_t)leaf) && !bs_is_empty(s.preferred) && !reg_usable(s.preferred, leaf))
    return MS_NOT_APPLICABLE;
  return MS_OK;
}

// The scratch and own result registers, from the allowed registers not in use.
int pick_registers(const walk_state& s, candidate& c) {
  bitset* free_regs = copy_set(s.allowed);
  bs_subtract(free_regs, s.in_use);
  if (locked) bs_subtract(free_regs, locked);
  if (c.w[MDW_SCRATCH_CLASS]) {
    c.scratch = reg_pick_preferred(free_regs, s.preferred, nullptr, (int)c.w[MDW_SCRATCH_CLASS], false);
    if (!c.scratch) return MS_NOT_APPLICABLE;
    bs_subtract(free_regs, reg_set(c.scratch));
  }
  uint32_t rc = c.w[MDW_RESULT_CLASS];
  if (!rc) return MS_OK;
  bool is_own = (c.w[MDW_FLAGS] & MDK_MASK) == MDK_OWN;
  auto pick_own = [&] {
    return is_own ? reg_pick_preferred(free_regs, s.preferred, nullptr, (int)rc, false) : reg_pick(free_regs, (int)rc);
  };
  c.own = pick_own();
  // A memory temporary wider than its slot needs the slots after it free too.
  while (c.own >= REG_MEMORY && !own_register_fits(free_regs, c.own, s.n)) {
    bs_remove(free_regs, (uint32_t)c.own);
    c.own = pick_own();
  }
  if (c.own) return MS_OK;
  return is_register_class(rc) && bs_intersects(s.in_use, reg_set((int)rc)) ? MS_CONFLICT : MS_NOT_APPLICABLE;
}

// The children's preferences (their operand classes, narrowed by the node's
// preference for the child that holds the result), allowed sets and in-use set.
void child_sets(const walk_state& s, candidate& c) {
  uint32_t flags = c.w[MDW_FLAGS];
  uint32_t kind = flags & MDK_MASK;
  bool pref_left = kind == MDK_LEFT || (kind != MDK_RIGHT && (flags & MDF_LEFT_VALUE));
  bool pref_right = kind == MDK_RIGHT || (kind != MDK_LEFT && (flags & MDF_RIGHT_VALUE));
  c.left_pref = child_preference(s, c.w[MDW_LEFT_CLASS], pref_left);
  c.right_pref = child_preference(s, c.w[MDW_RIGHT_CLASS], pref_right);
  if (flags & MDF_PASS_RIGHT) {
    if (bs_is_empty(c.left_pref)) bs_union(c.left_pref, c.right_pref);
    if (bs_is_empty(c.right_pref)) bs_union(c.right_pref, c.left_pref);
  }
  bitset* base = copy_set(s.allowed);
  bs_union(base, s.n->sets[NS_NEED]);
  c.left_allowed = copy_set(base);
  c.right_allowed = base;
  for (int r : {c.own, c.scratch}) {
    if (r <= 0) continue;
    bitset* taken_here = new_set();
    add_own_register(taken_here, r, r == c.own ? s.n : nullptr);
    if (!(flags & MDF_SHARE_LEFT)) bs_subtract(c.left_allowed, taken_here);
    if (!(flags & MDF_SHARE_RIGHT)) bs_subtract(c.right_allowed, taken_here);
  }
  // What is in use above stays in use below: no child may take or clobber
  // a register whose value an enclosing node still waits for.
  c.child_in_use = copy_set(s.in_use);
  add_register(c.child_in_use, c.scratch);
  if (!(flags & MDF_SHARE_LEFT)) add_own_register(c.child_in_use, c.own, s.n);
}

// The registers of a candidate; 0 when it may go on to its children.
int choose_registers(walk_state& s, candidate& c) {
  int st = check_clobbers(s, c);
  if (!st) st = check_result_class(s, c);
  if (!st) st = check_reuse_left(s, c);
  if (!st) st = check_leaf_preference(s, c);
  if (!st) st = pick_registers(s, c);
  if (!st) child_sets(s, c);
  return st;
}

// Labels a child afresh (its chain emptied first).
int label_child(node* child, uint32_t goal, const bitset* allowed, const bitset* in_use, const bitset* pref) {
  if (child->chain) child->chain->count = 0;
  return label(child, (int)goal, allowed, in_use, pref);
}

// The children's value registers stay apart: neither meets the other's value or busy registers.
bool children_apart(const node* n, const bitset* allowed) {
  const node* l = n->left;
  const node* r = n->right;
  bitset* lv = copy_set(l->sets[NS_VALUE]);
  bs_intersect(lv, allowed);
  bitset* rv = copy_set(r->sets[NS_VALUE]);
  bs_intersect(rv, allowed);
  return !bs_intersects(lv, r->sets[NS_VALUE]) && !bs_intersects(lv, r->sets[NS_BUSY]) &&
         !bs_intersects(rv, l->sets[NS_VALUE]) && !bs_intersects(rv, l->sets[NS_BUSY]);
}

// Both children, right first; a conflict of operators that may be evaluated
// in either order is tried again left first, and the node records the order.
int label_both(walk_state& s, candidate& c) {
  node* n = s.n;
  const uint32_t* w = c.w;
  bool shared = (w[MDW_FLAGS] & (MDF_SHARE_LEFT | MDF_SHARE_RIGHT)) == (MDF_SHARE_LEFT | MDF_SHARE_RIGHT);
  // Children may be evaluated left first when the operator allows either order.
  bool may_swap = (op_flags(n->op) & OPF_EITHER_ORDER) != 0;
  // A sequence's left part runs first, as C has it: it is labelled first.
  for (int order = n->op == OP_COMMA || n->op == OP_SEQ ? 1 : 0; order < 2; order++) {
    node* first = order == 0 ? n->right : n->left;
    node* second = order == 0 ? n->left : n->right;
    uint32_t g1 = w[order == 0 ? MDW_RIGHT_GOAL : MDW_LEFT_GOAL], g2 = w[order == 0 ? MDW_LEFT_GOAL : MDW_RIGHT_GOAL];
    bitset* a1 = order == 0 ? c.right_allowed : c.left_allowed;
    bitset* a2 = copy_set(order == 0 ? c.left_allowed : c.right_allowed);
    bitset* p1 = order == 0 ? c.right_pref : c.left_pref;
    bitset* p2 = order == 0 ? c.left_pref : c.right_pref;
    int st = label_child(first, g1, a1, c.child_in_use, p1);
    if (st) return st | MS_TRIED;
    if (first->op != OP_CALL) bs_subtract(a2, first->sets[NS_NEED]);   // a call's are free once it returned
    // A register the pattern reads the first child's value from: the second child may not write over it.
    uint32_t first_class = w[order == 0 ? MDW_RIGHT_CLASS : MDW_LEFT_CLASS];
    if (is_register_class(first_class)) bs_subtract(a2, reg_set((int)first_class));
    bitset* u2 = copy_set(c.child_in_use);
    bs_union(u2, first->sets[NS_BUSY]);
    bs_union(u2, real_registers(first->sets[NS_VALUE]));   // its value must outlive the second child
    add_memory_temps(u2, first->sets[NS_VALUE]);           // in a register or a memory temporary
    st = label_child(second, g2, a2, u2, p2);
    if (st && order == 0 && may_swap && (st & MS_CONFLICT)) continue;   // the other order may fit
    if (st) return st | MS_TRIED;
    if (shared || children_apart(n, s.allowed)) {
      if (order == 1) {
        n->marks |= NM_LEFT_FIRST;
        match_counters.swaps++;
      } else {
        n->marks &= ~NM_LEFT_FIRST;
      }
      return MS_OK;
    }
    if (!may_swap) break;
  }
  bs_union(conflicts(), n->left->sets[NS_VALUE]);
  return MS_CONFLICT | MS_TRIED;
}

bool left_goal_failed(const walk_state& s, uint32_t goal) {
  for (int i = 0; i < s.n_failed_left; i++)
    if (s.failed_left_goals[i] == goal) return true;
  return false;
}

// The children of an ordinary pattern.
int label_children(walk_state& s, candidate& c) {
  node* n = s.n;
  uint32_t lg = c.w[MDW_LEFT_GOAL], rg = c.w[MDW_RIGHT_GOAL];
  if (lg && rg) return label_both(s, c);
  if (rg) {
    int st = label_child(n->right, rg, c.right_allowed, c.child_in_use, c.right_pref);
    return st ? st | MS_TRIED : MS_OK;
  }
  if (!lg) return MS_OK;
  if (left_goal_failed(s, lg)) return MS_NOT_APPLICABLE;
  int st = label_child(n->left, lg, c.left_allowed, c.child_in_use, c.left_pref);
  if (st == MS_NOT_APPLICABLE && s.n_failed_left < 8) s.failed_left_goals[s.n_failed_left++] = lg;
  return st ? st | MS_TRIED : MS_OK;
}

bool chain_failed(const walk_state& s, const uint32_t* w) {
  if (w[MDW_FLAGS] & MDF_SHARE_LEFT) return false;
  for (int i = 0; i < s.n_failed; i++)
    if (s.failed[i].goal == w[MDW_OP] && s.failed[i].result_class == w[MDW_RESULT_CLASS]) return true;
  return false;
}

// A chain pattern labels the same node for its source goal.
int label_chain(walk_state& s, candidate& c) {
  if (chain_failed(s, c.w)) {
    match_counters.chain_skips++;
    return MS_NOT_APPLICABLE;
  }
  node* n = s.n;
  int count = chain_count(n);
  int st = label(n, (int)c.w[MDW_OP], s.allowed, c.child_in_use, c.left_pref);
  if (st & MS_CONFLICT) {
    bitset* narrowed = bs_is_empty(c.left_pref) ? copy_set(s.preferred) : c.left_pref;
    if (bs_subset(const_cast<bitset*>(s.allowed), conflicts()) && !bs_equal(narrowed, c.left_pref)) {
      match_counters.retries++;
      if (n->chain) n->chain->count = count;
      st = label(n, (int)c.w[MDW_OP], s.allowed, c.child_in_use, narrowed);
    }
  }
  if (st && (st & 3) && s.n_failed < 8) s.failed[s.n_failed++] = failed_chain{c.w[MDW_OP], c.w[MDW_RESULT_CLASS]};
  if (st && n->chain) n->chain->count = count;
  return st ? st | MS_TRIED : MS_OK;
}

// The value and busy sets of the node after pushing element k.
void note_values(const walk_state& s, const candidate& c, int k) {
  node* n = s.n;
  const uint32_t* w = c.w;
  uint32_t flags = w[MDW_FLAGS];
  bool is_chain = md_is_chain(w);
  const node* prev_node = is_chain ? n : n->left;
  bitset* prev_value = copy_set(prev_node && (is_chain || w[MDW_LEFT_GOAL]) ? prev_node->sets[NS_VALUE] : nullptr);
  bitset* prev_busy = copy_set(prev_node && (is_chain || w[MDW_LEFT_GOAL]) ? prev_node->sets[NS_BUSY] : nullptr);
  const chain_element* prev = is_chain ? (k > 0 ? &n->chain->elements[k - 1] : nullptr)
                                       : (n->left && w[MDW_LEFT_GOAL] ? last_element(n->left) : nullptr);
  const chain_element* right = n->right && w[MDW_RIGHT_GOAL] ? last_element(n->right) : nullptr;
  if (k == 0) {
    bs_clear(node_set(n, NS_USED));
    if (!is_chain && n->left && w[MDW_LEFT_GOAL]) bs_union(n->sets[NS_USED], n->left->sets[NS_USED]);
    if (n->right && w[MDW_RIGHT_GOAL]) bs_union(n->sets[NS_USED], n->right->sets[NS_USED]);
  }
  bitset* value = node_set(n, NS_VALUE);
  bitset* busy = node_set(n, NS_BUSY);
  bs_clear(value);
  if (!is_chain) bs_clear(busy);
  if (flags & MDF_SCRATCH_BUSY) add_register(busy, c.scratch);
  if (flags & MDF_NAMED_VALUE) named_location(md_operand_string(T, c.p, 0), c.own, value);
  if (flags & MDF_LEFT_VALUE) bs_union(value, prev_value), bs_union(busy, prev_busy);
  if ((flags & MDF_RIGHT_VALUE) && n->right && w[MDW_RIGHT_GOAL])
    bs_union(value, n->right->sets[NS_VALUE]), bs_union(busy, n->right->sets[NS_BUSY]);
  if ((flags & MDF_PREV_LOC_VALUE) && prev) add_register(value, prev->location);
  if ((flags & MDF_RIGHT_LOC_VALUE) && right) add_register(value, right->location);
  if (flags & MDF_OWN_VALUE) add_own_register(value, c.own, n);
  if (flags & MDF_LEAF_VALUE) add_register(value, leaf_register(n));
}

// Pushes the candidate; false (after popping it) when its location
// breaks the left class or the preference.
bool push(walk_state& s, candidate& c) {
  node* n = s.n;
  node_chain* ch = chain_of(n);
  if (ch->count >= CHAIN_MAX) return false;
  int k = ch->count;
  ch->elements[k] = chain_element{(int16_t)c.p, (uint8_t)c.own, 0, (uint8_t)c.scratch};
  ch->count++;
  int location = location_of(n, k, c.w, c.own);
  ch->elements[k].location = (uint8_t)location;
  if (c.w[MDW_LEFT_CLASS] >= (uint32_t)REG_MEMORY && is_register(location)) {
    ch->count--;
    return false;
  }
  note_values(s, c, k);
  bitset* used = node_set(n, NS_USED);
  add_own_register(used, c.own, n);
  add_register(used, n->pinned);
  add_register(used, c.scratch);
  if (c.w[MDW_FLAGS] & MDF_REUSE_LEFT) bs_union(used, real_registers(left_registers(n)));
  if (!bs_is_empty(s.preferred) && is_register(location) && !reg_usable(s.preferred, location)) {
    if (bs_is_empty(conflicts())) bs_union(conflicts(), s.preferred);
    ch->count--;
    return false;
  }
  bs_union(used, reg_cell_set(c.w[MDW_CLOBBER]));
  bs_union(used, n->sets[NS_NEED]);
  if (n->op == OP_CALLARGS && n->operands)
    for (uint32_t i = 0; i < vec_size(n->operands); i++) {
      node* a = static_cast<node*>(vec_get(n->operands, i));
      bs_union(used, a->sets[NS_USED]);
      bs_union(used, a->sets[NS_VALUE]);
      bs_union(used, a->sets[NS_BUSY]);
    }
  return true;
}

// One candidate of the walk: its status (0 when it was pushed).
int try_candidate(walk_state& s, uint32_t p) {
  match_counters.candidates++;
  candidate c;
  c.p = p;
  c.w = md_pattern(T, p);
  if (c.w[MDW_MODES] & ~mode_word) return MS_NOT_APPLICABLE;
  if (!shape_ok(s, c.w, p)) return MS_NOT_APPLICABLE;
  int count = chain_count(s.n);
  int st = choose_registers(s, c);
  if (st) return st;
  st = md_is_chain(c.w) ? label_chain(s, c) : label_children(s, c);
  if (st) return st;
  if (push(s, c)) return MS_OK;
  if (s.n->chain) s.n->chain->count = count;
  return MS_CONFLICT;
}

// Labels each argument of a CALLARGS node for the same goal.
int label_arguments(node* n, int goal, const bitset* allowed, const bitset* in_use) {
  if (!n->operands) return MS_OK;
  bitset* a = copy_set(allowed);
  bitset* u = copy_set(in_use);
  bitset* none = new_set();
  for (uint32_t i = 0; i < vec_size(n->operands); i++) {
    node* arg = static_cast<node*>(vec_get(n->operands, i));
    int st = label_child(arg, (uint32_t)goal, a, u, none);
    if (st) return st;
    bs_subtract(a, arg->sets[NS_NEED]);
    bs_union(u, arg->sets[NS_BUSY]);
  }
  return MS_OK;
}

// Requirements the node puts before any candidate: its requirement set and pinned register.
int node_constraints(node* n, const bitset* allowed) {
  const bitset* req = n->sets[NS_REQUIRE];
  if (!bs_is_empty(req) && !bs_subset(const_cast<bitset*>(allowed), req)) {
    bitset* wider = copy_set(allowed);
    bs_union(wider, n->sets[NS_NEED]);
    if (bs_subset(wider, req)) {
      bs_clear(conflicts());
      bs_union(conflicts(), allowed);
      bs_subtract(conflicts(), req);
      return MS_CONFLICT;
    }
  }
  if (n->pinned && !bs_member(allowed, n->pinned)) return MS_CONFLICT;
  return MS_OK;
}

int preference_check(node* n, const bitset* allowed, const bitset* preferred) {
  bitset* real = real_registers(preferred);
  if (!bs_is_empty(real) && !bs_intersects(real, allowed) && !bs_intersects(real, n->sets[NS_NEED])) {
    if (bs_is_empty(conflicts())) bs_union(conflicts(), real);
    return MS_CONFLICT;
  }
  return MS_OK;
}

// The status of a walk in which no candidate succeeded: conflicts dominate.
int walk_status(node* n, int status, const bitset* in_use, const bitset* preferred) {
  if (status == 0) status = 7;
  if (status > 1) status &= ~MS_NOT_APPLICABLE;
  if (bs_is_empty(in_use) && !bs_is_empty(preferred)) {
    status &= ~MS_TRIED;
    if (status == 0) status = MS_CONFLICT;
  }
  if (n->op == OP_ADDR && !bs_is_empty(n->sets[NS_NEED])) {
    if (n->left && n->left->op == OP_ID && leaf_register(n->left)) {
      bs_clear(conflicts());
      bs_union(conflicts(), n->sets[NS_NEED]);
    } else {
      bs_union(conflicts(), n->sets[NS_NEED]);
    }
  }
  return status;
}

int walk_candidates(node* n, int goal, const bitset* allowed, const bitset* in_use, const bitset* preferred,
                    int32_t result) {
  walk_state s{n, goal, allowed, in_use, preferred, {}, 0, {}, 0, false};
  int status = 0;
  int32_t at = result < 0 ? 0 : result;
  for (;;) {
    int32_t entry = result < 0 ? result : T->cands[at++];
    uint32_t p = (uint32_t)(entry < 0 ? -entry : entry);
    int st = try_candidate(s, p);
    if (st == MS_OK) {
      n->goal = goal;
      return MS_OK;
    }
    status |= st;
    if (s.stop || entry < 0) break;
  }
  return walk_status(n, status, in_use, preferred);
}

// label(node, goal, allowed, in use, preferred): the matcher.
int label(node* n, int goal, const bitset* allowed, const bitset* in_use, const bitset* preferred) {
  if (depth >= DEPTH_MAX) msg_report(MSG_MATCH_DEPTH);
  depth++;
  match_counters.labels++;
  if ((uint32_t)depth > match_counters.max_depth) match_counters.max_depth = (uint32_t)depth;
  int st = node_constraints(n, allowed);
  if (!st && n->op == OP_CALLARGS) st = label_arguments(n, goal, allowed, in_use);
  int32_t result = 0;
  if (!st) {
    result = md_transition(T, goal, n->op);
    if (!result) st = MS_NOT_APPLICABLE;
  }
  if (!st) st = preference_check(n, allowed, preferred);
  if (!st) st = walk_candidates(n, goal, allowed, in_use, preferred, result);
  depth--;
  return st;
}

void free_taken() {
  while (vec_size(taken) > TAKEN_KEEP) bs_free(static_cast<bitset*>(vec_pop(taken)));
  taken_used = 0;
}

}  // namespace

int match_location(const md_table_set*, const node* n, int element) {
  if (!n->chain || element < 0 || element >= n->chain->count) return 0;
  return n->chain->elements[element].location;
}

// ---- the trace ----------------------------------------------------------------

namespace {

const char* register_text(int r, char* buf, size_t size) {
  if (r <= 0) return "-";
  if (r >= REG_MEMORY) {
    snprintf(buf, size, "mem+%d", r - REG_MEMORY);
    return buf;
  }
  if (r >= REG_CLASS_FIRST) return md_class_names[r - REG_CLASS_FIRST];
  return md_reg_name(r);
}

const char* pattern_label(const md_table_set* t, uint32_t p) {
  for (uint32_t i = 0; i < t->n_labels; i++)
    if (t->labels[i].pattern == p) return t->labels[i].name;
  return "";
}

void trace_node(FILE* out, const md_table_set* t, const node* n, int indent) {
  if (!n || indent > 200) return;
  const char* spelling = op_name(n->op);
  fprintf(out, "%*s%s", indent * 2, "", spelling);
  if (n->goal) fprintf(out, " for %s", md_goal_name(t, n->goal));
  fprintf(out, "\n");
  for (int i = 0; n->chain && i < n->chain->count; i++) {
    const chain_element& e = n->chain->elements[i];
    uint32_t p = (uint32_t)e.pattern;
    md_source_line src = p < t->n_patterns ? t->source[p] : md_source_line{0, 0};
    char b1[16], b2[16], b3[16];
    fprintf(out, "%*s  %u%s%s%s %s:%u result %s location %s scratch %s\n", indent * 2, "", p,
            *pattern_label(t, p) ? " [" : "", pattern_label(t, p), *pattern_label(t, p) ? "]" : "",
            src.file < t->n_files ? t->files[src.file] : "?", src.line, register_text(e.result, b1, sizeof b1),
            register_text(e.location, b2, sizeof b2), register_text(e.scratch, b3, sizeof b3));
  }
  if (n->op == OP_CALLARGS && n->operands)
    for (uint32_t i = 0; i < vec_size(n->operands); i++)
      trace_node(out, t, static_cast<const node*>(vec_get(n->operands, i)), indent + 1);
  if (!op_is_leaf(n->op)) trace_node(out, t, n->left, indent + 1);
  if (op_is_binary(n->op)) trace_node(out, t, n->right, indent + 1);
}

}  // namespace

void match_trace(FILE* out, const md_table_set* t, const node* tree) { trace_node(out, t, tree, 0); }

int match_statement(const md_table_set* t, node* tree, int goal, const bitset* allowed, const bitset* held) {
  if (!tree || tree->op == OP_ASM) return MS_OK;
  T = t;
  locked = held;
  mode_word = opt.mode;
  depth = 0;
  bitset* all = new_set();
  match_need_pass(tree, all);
  bs_union(all, allowed);
  bs_clear(conflicts());
  is_reuse_failed = false;
  if (tree->chain) tree->chain->count = 0;
  int st = label(tree, goal, all, new_set(), new_set());
  free_taken();
  if (opt.is_md_trace) {
    fprintf(stderr, "md-trace %s:%d status %d\n", tree->file ? tree->file : "", tree->line, st);
    if (st == MS_OK) match_trace(stderr, t, tree);
    if (st != MS_OK) trace_tree(tree, 1);   // the tree no pattern took
  }
  return st && is_reuse_failed ? st | MS_REUSE_LEFT : st;
}
