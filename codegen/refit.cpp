// Statements that code selection cannot label as they stand, written again
// in forms it can. After a statement's routine calls are made and its call
// results spilled, a statement that does not fit is changed one step at a
// time, each step giving statements to run before it, until it fits or no
// step applies (then it stops with 712 as before):
// - a switch on a selector that folded to a constant jumps to its case;
// - a truth value used as an operand (of == != < <= > >= & | ^, as in
//   (a > b) == (c > d), (!!a) != (!!b), (f() == 1) & (g() == 1)) is computed
//   into a byte temporary first, and an & | ^ of truth values is tested
//   against zero;
// - the address of a call's result (f().m, a record returned) reads a
//   temporary the result is copied into;
// - the value of a store inside an expression (a compound assignment to a
//   bit-field compared, (b.f -= 1) != 1) becomes the store before and a read
//   of its target;
// - a byte store inside an expression whose target has an effect (the value
//   of *g &= y through a volatile pointer g, of a volatile v ^= y) computes
//   the target's address into a temporary pointer first, and a volatile
//   target's new value into a temporary;
// - a bit-field read as a value, a value read through a pointer inside
//   another pointer's address (a volatile one too, ***g through a
//   `T *volatile *`), and an operand of a comparison that is more
//   than a variable or a constant (a->ch[a->l] tested in a branch) are read
//   into temporaries;
// - a place stepped inside an expression (*(x->p)++) is copied into a
//   temporary, and stepped by a statement before;
// - a call inside a store's target (c[i % 5] = *p, the remainder a routine's
//   result indexing the element) or inside its value (p = f() + i) is
//   computed into a temporary first;
// - the value of a store through a computed address (ents[c].s = msg + i, a
//   1-byte const pointer's sum stored into a member of an indexed record) is
//   computed into a temporary first;
// - an element reached by two variable indexes (a[i][j] of a const 2-D
//   array, read or its address taken; three in turn) has its row's address
//   computed into a temporary pointer first;
// - a named object's address indexed and then offset by a constant (&s[i].b
//   stored) takes the constant first;
// - a computed address converted to an integer ((unsigned)(w + i)) is
//   computed into a temporary pointer of its class first;
// - a named object's address converted to an integer and subtracted or
//   negated (l - (unsigned long)buf) is converted into a temporary first;
// - a record read through a pointer for its effect alone (*p; of a
//   volatile record) reads its first byte;
// - a copy of two bytes or more into or out of an element reached by a
//   computed index (a[i + 1][j] = b[2][i] of records) has the element's
//   address computed into a temporary pointer first.
// The statements before run in the order the steps make them; the operands
// moved in front are those C leaves unordered against the rest (no step
// reaches into a part that runs only on a condition).
#include <initializer_list>

#include "coriant.h"

namespace {

bool is_conditional_op(int op) { return op == OP_LAND || op == OP_LOR || op == OP_QUEST || op == OP_COLON; }

// A truth-valued node: a comparison, a negation, or an & | ^ of such (no
// size of its own).
bool is_truth(const node* n) {
  if (!n || !n->type || type_size(n->type) != 0) return false;
  if (op_flags(n->op) & OPF_TRUTH) return true;
  return (n->op == OP_AND || n->op == OP_OR || n->op == OP_XOR) && is_truth(n->left) && is_truth(n->right);
}

bool is_operand_user(int op) {
  return op == OP_EQ || op == OP_NE || op == OP_LT || op == OP_LE || op == OP_GT || op == OP_GE || op == OP_AND ||
         op == OP_OR || op == OP_XOR;
}

// A node that names a place rather than a value: the target of a store or
// step (x of x = v, x++), or the operand of &. It is never read into a
// temporary (the store would change the temporary).
bool is_place(const node* n, const node* up) {
  if (!up) return false;
  if (up->op == OP_ADDR) return true;
  return (op_flags(up->op) & OPF_EFFECT) && up->op != OP_CALL && up->left == n;
}

node* temp_of(node* value, cg_type* t, vec* before) {
  cg_symbol* temp = lower_temp(t);
  vec_push(before, tree_make(OP_ASSIGN, id_node(temp), value));
  return id_node(temp);
}

// A switch on a constant: a jump to the case that holds the value, else to
// the default (the last label of the list).
node* constant_switch(node* s) {
  if (s->op != OP_SWITCH || !s->left || s->left->op != OP_CONST) return nullptr;
  uint32_t size = type_size(s->left->type);
  uint32_t mask = size >= 4 || size == 0 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  uint32_t value = (uint32_t)s->left->value & mask;
  node* n = s->right;
  node* target = nullptr;
  for (; n && n->op == OP_COMMA; n = n->right) {
    node* c = n->left;
    if (!target && c && c->op == OP_CASE && c->left && c->left->op == OP_CONST && ((uint32_t)c->left->value & mask) == value)
      target = c->right;
  }
  if (!target) target = n;
  if (!target || target->op != OP_CONST) return nullptr;
  node* jump = tree_make(OP_GOTO, tree_copy(target), nullptr);
  jump->source_text = s->source_text;
  s->source_text = nullptr;
  tree_free(s);
  return jump;
}

// The first node (depth first, left before right, outside conditional parts)
// for which test holds; its parent in *parent.
template <typename F>
node* find_node(node* n, node* up, node** parent, F test, bool into_calls = false) {
  if (!n || is_conditional_op(n->op)) return nullptr;
  if (test(n, up)) {
    *parent = up;
    return n;
  }
  if (n->op == OP_CALL) {
    // The arguments are statements of their own (stores into the callee's
    // parameters, all made before the call). With into_calls the values they
    // store are looked into: what a step puts in front of the statement runs
    // before those values are computed, as before the call.
    node* args = into_calls && op_is_binary(n->op) ? n->right : nullptr;
    for (uint32_t i = 0; args && args->op == OP_CALLARGS && i < vec_size(args->operands); i++) {
      node* a = static_cast<node*>(vec_get(args->operands, i));
      if (a && a->op == OP_ASSIGN && a->right)
        if (node* f = find_node(a->right, a, parent, test, into_calls)) return f;
    }
    return nullptr;
  }
  if (!op_is_leaf(n->op))
    if (node* f = find_node(n->left, n, parent, test, into_calls)) return f;
  // The second part of a sequence runs after the first one's effects: what
  // it reads is not moved in front of them.
  if (n->op == OP_SEQ && tree_has_side_effects(n->left)) return nullptr;
  if (op_is_binary(n->op))
    if (node* f = find_node(n->right, n, parent, test, into_calls)) return f;
  return nullptr;
}

// A truth value under conversions to wider integers ((long)(int)(a < b)).
bool is_converted_truth(const node* c) {
  if (!c || c->op != OP_CONV || type_size(c->type) == 0) return false;
  while (c && c->op == OP_CONV && type_size(c->type) > 0) c = c->left;
  return is_truth(c);
}

// a || b or a && b of two truth values whose second reads nothing volatile
// and changes nothing, as a value: both computed into byte temporaries and
// their | or & tested against 0 (the same truth value, with no branch; a
// value the simplifier made of a | or & of truth values once the branches
// of the first lowering were made).
bool is_plain_logic(const node* d) {
  return d && (d->op == OP_LOR || d->op == OP_LAND) && is_truth(d->left) && is_truth(d->right) &&
         !tree_has_side_effects(d->right);
}

bool logic_as_bytes(node** at, vec* before) {
  while (*at && (*at)->op == OP_CONV) at = &(*at)->left;
  node* d = *at;
  if (!is_plain_logic(d)) return false;
  d->left = temp_of(convert_to(d->left, base.uc), base.uc, before);
  d->right = temp_of(convert_to(d->right, base.uc), base.uc, before);
  d->op = d->op == OP_LOR ? OP_OR : OP_AND;
  d->type = base.uc;
  node* zero = const_node(0);
  zero->type = base.uc;
  *at = tree_make(OP_NE, d, zero);
  return true;
}

// Such an a || b or a && b anywhere outside the parts that run on a
// condition (a store's value, (long)(a && b)), also inside a call's
// arguments.
bool logic_value(node* s, vec* before) {
  auto slot_of = [](node* n) -> node** {
    for (node** at : {&n->left, &n->right}) {
      if (at == &n->right && !op_is_binary(n->op)) break;
      node* c = *at;
      while (c && c->op == OP_CONV) c = c->left;
      if (is_plain_logic(c)) return at;
    }
    return nullptr;
  };
  node* parent = nullptr;
  node* user = find_node(s, nullptr, &parent, [&](node* n, node*) { return !op_is_leaf(n->op) && slot_of(n); }, true);
  return user && logic_as_bytes(slot_of(user), before);
}

// Truth values as operands, computed into temporaries; also inside a call's
// arguments (f((a < b) == (c < d))), which C leaves unordered against each
// other.
bool truth_operands(node* s, vec* before) {
  node* parent = nullptr;
  node* user = find_node(s, nullptr, &parent, [](node* n, node*) {
    if (!op_is_binary(n->op) || !is_operand_user(n->op)) return false;
    for (node* c : {n->left, n->right})
      if (is_truth(c) || is_converted_truth(c)) return true;
    return false;
  }, true);
  if (!user) return false;
  for (node** at : {&user->left, &user->right}) {
    logic_as_bytes(at, before);
    node* c = *at;
    if (is_truth(c)) *at = temp_of(convert_to(c, base.uc), base.uc, before);
    else if (is_converted_truth(c)) *at = temp_of(c, c->type, before);
  }
  if ((user->op == OP_AND || user->op == OP_OR || user->op == OP_XOR) && type_size(user->type) == 0) {
    // both operands are bytes now: the operation is one, tested against 0
    if (!parent) return true;   // a truth value as a statement is dropped earlier
    bool is_left = parent->left == user;
    user->type = base.uc;
    node* zero = const_node(0);
    zero->type = base.uc;
    node* test = tree_make(OP_NE, user, zero);
    if (is_left) parent->left = test;
    else parent->right = test;
  }
  return true;
}

// The address of a call's result: the result copied into a temporary.
bool call_result_address(node* s, vec* before) {
  node* parent = nullptr;
  node* a = find_node(s, nullptr, &parent,
                      [](node* n, node*) { return n->op == OP_ADDR && n->left && n->left->op == OP_CALL; });
  if (!a) return false;
  a->left = temp_of(a->left, a->left->type, before);
  return true;
}

// A store inside an expression whose target has no effect: the store runs
// before, and its target is read in its place. Also inside a call's
// arguments (f((x &= y))): the store runs before the arguments are stored.
bool inner_store(node* s, vec* before) {
  node* parent = nullptr;
  node* store = find_node(s, nullptr, &parent, [](node* n, node* up) {
    return up && (op_flags(n->op) & OPF_EFFECT) && n->op != OP_CALL && op_is_binary(n->op) && n->left &&
           n->op != OP_INC && n->op != OP_DEC && !tree_has_side_effects(n->left) &&
           !(type_quals(n->left->type) & Q_VOLATILE) && (n->left->op == OP_ID || n->left->op == OP_BITFIELD || n->left->op == OP_DEREF);
  }, true);
  if (!store || !parent) return false;
  node* read = tree_copy(store->left);
  if (parent->left == store) parent->left = read;
  else parent->right = read;
  vec_push(before, store);
  return true;
}

// A byte store inside an expression whose target has an effect (the value
// of *g &= y with g a `T *volatile`, of a[vi] ^= y, of *f() |= y, of a
// volatile v &= y, of g->bits += y; the spills do this for wider stores): the target's
// address is computed once into a temporary pointer first; a volatile
// target's new value is computed into a temporary, stored by a statement
// before and read from the temporary (the target read once and written
// once); another target is then a store without effect, which inner_store
// runs before.
bool effect_target_store(node* s, vec* before) {
  node* parent = nullptr;
  node* store = find_node(s, nullptr, &parent, [](node* n, node* up) {
    if (!up || !(op_flags(n->op) & OPF_EFFECT) || n->op == OP_CALL || !op_is_binary(n->op) || !n->left ||
        n->op == OP_INC || n->op == OP_DEC || !n->type || type_size(n->type) != 1)
      return false;
    node* x = n->left->op == OP_BITFIELD ? n->left->left : n->left;
    if (!x || (x->op != OP_ID && x->op != OP_DEREF)) return false;
    // A bit-field's word is read and written as a whole: only its address is moved.
    if (x != n->left && (x->op != OP_DEREF || (type_quals(x->type) & Q_VOLATILE))) return false;
    return (n->op == OP_ASSIGN || op_compound_base(n->op)) && tree_has_side_effects(n->left);
  }, true);
  if (!store || !parent) return false;
  node* target = store->left;
  node* x = target->op == OP_BITFIELD ? target->left : target;
  if (x->op == OP_DEREF && x->left && tree_has_side_effects(x->left)) {
    node* t = temp_of(x->left, x->left->type, before);
    t->sym->flags |= SF_WARNED;   // as in lower_compound_target: it holds what the address gives
    x->left = t;
  }
  if (x != target || !(type_quals(target->type) & Q_VOLATILE)) return true;
  node* value = store->right;
  if (store->op != OP_ASSIGN) {
    value = tree_make(op_compound_base(store->op), tree_copy(target), value);
    if (value && value->type && !type_equal(value->type, store->type)) value = convert_to(value, store->type);
    store->op = OP_ASSIGN;
  }
  store->right = temp_of(value, store->type, before);
  node* use = tree_copy(store->right);
  vec_push(before, store);
  if (parent->left == store) parent->left = use;
  else parent->right = use;
  return true;
}

// A bit-field read as a value (not a store's target).
bool bitfield_read(node* s, vec* before) {
  node* parent = nullptr;
  node* b = find_node(s, nullptr, &parent, [](node* n, node* up) {
    return n->op == OP_BITFIELD && up && !is_place(n, up) && type_size(n->type) > 0;
  });
  if (!b || !parent) return false;
  node* t = temp_of(b, b->type, before);
  if (parent->left == b) parent->left = t;
  else parent->right = t;
  return true;
}

bool is_store_or_call(void*, node* n) { return (op_flags(n->op) & OPF_EFFECT) != 0; }

// A value read through a pointer inside another pointer's address, also
// inside a call's arguments (**p as an argument). The read may be volatile (a pointer declared `T *volatile`, ***g): it still runs
// once, and before the reads through its value, as the address needs it; a
// read that stores or calls is left alone.
bool nested_read(node* s, vec* before) {
  node* parent = nullptr;
  auto is_value_read = [](node* m, node* up) {
    return m->op == OP_DEREF && type_size(m->type) > 0 && !is_place(m, up) &&
           !tree_find(m, nullptr, is_store_or_call);
  };
  node* outer = find_node(s, nullptr, &parent, [&](node* n, node*) {
    if (n->op != OP_DEREF || !n->left) return false;
    node* p = nullptr;
    return find_node(n->left, n, &p, is_value_read) != nullptr;
  }, true);
  if (!outer) return false;
  node* up = nullptr;
  node* inner = find_node(outer->left, outer, &up, is_value_read);
  if (!inner || !up) return false;
  node* t = temp_of(inner, inner->type, before);
  if (up->left == inner) up->left = t;
  else up->right = t;
  return true;
}

// An operand of a comparison that is more than a variable or a constant (a
// byte read through a const pointer and tested in a branch): its value
// computed into a temporary.
bool compared_operand(node* s, vec* before) {
  node* parent = nullptr;
  auto is_compound = [](const node* c) {
    return c && !op_is_leaf(c->op) && c->op != OP_CALL && type_size(c->type) > 0 && !is_truth(c);
  };
  auto is_comparison = [](const node* n) {
    return n->op == OP_EQ || n->op == OP_NE || n->op == OP_LT || n->op == OP_LE || n->op == OP_GT || n->op == OP_GE;
  };
  node* cmp = find_node(s, nullptr, &parent, [&](node* n, node*) {
    return is_comparison(n) && (is_compound(n->left) || is_compound(n->right));
  });
  // Inside a call's arguments too, an operand that stores and calls nothing
  // (l == &g[i] as an argument).
  auto is_plain_compound = [&](const node* c) { return is_compound(c) && !tree_find(const_cast<node*>(c), nullptr, is_store_or_call); };
  bool plain = false;
  if (!cmp) {
    cmp = find_node(s, nullptr, &parent, [&](node* n, node*) {
      return is_comparison(n) && (is_plain_compound(n->left) || is_plain_compound(n->right));
    }, true);
    plain = true;
  }
  if (!cmp) return false;
  node** at = (plain ? is_plain_compound(cmp->left) : is_compound(cmp->left)) ? &cmp->left : &cmp->right;
  *at = temp_of(*at, (*at)->type, before);
  return true;
}

// A step of a place read as a value (*(x->p)++): the old value copied into a
// temporary, the place stepped by a statement before, the temporary read.
bool value_step(node* s, vec* before) {
  node* parent = nullptr;
  node* inc = find_node(s, nullptr, &parent, [](node* n, node* up) {
    return up && (n->op == OP_INC || n->op == OP_DEC) && n->left && n->right && !tree_has_side_effects(n->left) &&
           !(type_quals(n->left->type) & Q_VOLATILE) && type_size(n->type) > 0;
  });
  if (!inc || !parent) return false;
  node* place = inc->left;
  node* step = inc->right;
  inc->left = inc->right = nullptr;
  node* t = temp_of(tree_copy(place), place->type, before);
  vec_push(before, tree_make(inc->op == OP_INC ? OP_ASADD : OP_ASSUB, place, step));
  if (parent->left == inc) parent->left = t;
  else parent->right = t;
  node_free(inc);
  return true;
}

// A call inside the address of a store's target (a routine's result as an
// index, c[i % 5] = *p) or inside its value, not the whole value (a returned
// 3-byte pointer plus an index, p = f() + i): the result computed into a
// temporary before, so the code need not keep a pointer or a sum across the
// call. Of the calls side by side only the last one is left by then.
bool target_call(node* s, vec* before) {
  if (!s || !op_is_binary(s->op) || !(op_flags(s->op) & OPF_EFFECT) || s->op == OP_CALL || !s->left) return false;
  node* parent = nullptr;
  auto is_call = [](node* n, node* up) {
    return n->op == OP_CALL && up && !is_place(n, up) && n->type && type_size(n->type) > 0;
  };
  node* call = find_node(s->left, s, &parent, is_call);
  if (!call && op_is_binary(s->op)) call = find_node(s->right, s, &parent, is_call);
  if (!call || !parent || parent == s) return false;
  node* t = temp_of(call, call->type, before);
  if (parent->left == call) parent->left = t;
  else parent->right = t;
  return true;
}

// A value computed for a store through a computed address (ents[c].s =
// msg + i: the element's address and the sum both want wreg): the value
// computed into a temporary of its type before, the store then copies it.
bool computed_target_value(node* s, vec* before) {
  if (!s || s->op != OP_ASSIGN || !s->left || s->left->op != OP_DEREF || !s->right) return false;
  node* v = s->right;
  if (op_is_leaf(v->op) || v->op == OP_CALL || !v->type || type_size(v->type) == 0 || is_truth(v)) return false;
  if (v->op == OP_DEREF) return false;   // a read through a pointer: nested_read's and the stores' own
  s->right = temp_of(v, v->type, before);
  return true;
}

// An address within an object in program memory (its class once classed).
bool in_program_memory(const node* a) {
  cg_type* t = classed_address_type(a);
  return t && (type_strip(t)->ptr_word & PC_CONST);
}

// An element reached by two indexes that are not constants (a row and a
// column of a 2-D array in program memory, a[i][j], a[i][j].m, also of a
// const volatile one): the address of the row is computed into a temporary
// pointer first, also inside a call's arguments; the element is then one
// index from it. Either index may call (a routine's product when a row
// passes 255 bytes, a[f()][j]) or read a volatile: C leaves the two indexes
// unordered against each other and against the rest of the expression, and
// the row's address is still computed once. The same holds for such an
// address not read through (p = &a[i][j], passed or compared), and for
// constant offsets between the indexes (a[i][1][k]); with three indexes the
// statement that computes the row is itself refitted so (a[i][j][k]).
bool two_index_address(node* s, vec* before) {
  node* parent = nullptr;
  auto is_variable_sum = [](const node* a) {
    return a && a->op == OP_ADD && type_is_pointer(a->type) && a->right && a->right->op != OP_CONST &&
           !type_is_pointer(a->right->type);
  };
  // The sum below the constant offsets added last (a member of the element).
  auto variable_part = [](node* a) {
    while (a && a->op == OP_ADD && a->right && a->right->op == OP_CONST && type_is_pointer(a->type)) a = a->left;
    return a;
  };
  auto two_indexes = [&](node* a) {
    a = variable_part(a);
    return is_variable_sum(a) && is_variable_sum(variable_part(a->left));
  };
  // Outermost first: a read through such an address, else the address of
  // an object in program memory (a RAM one fits as it stands, later).
  node* d = find_node(s, nullptr, &parent, [&](node* n, node*) {
    if (n->op == OP_DEREF) return two_indexes(n->left);
    return n->op == OP_ADD && type_is_pointer(n->type) && two_indexes(n) && in_program_memory(n);
  }, true);
  if (!d) return false;
  node* top = d->op == OP_DEREF ? d->left : d;
  node* sum = variable_part(top);
  cg_type* t = classed_address_type(sum->left);
  if (!t) return false;
  node* row = sum->left;
  if (t != row->type) row = tree_make(OP_CONV, row, type_node(t));
  sum->left = temp_of(row, t, before);
  // The sums from the row's address to the element's take its class.
  cg_type* c = type_strip(t);
  for (node* a = top; a; a = a->left) {
    cg_type* at = type_strip(a->type);
    if (!(at->flags & TF_CLASSED)) {
      cg_type* p = pointer_to(at->sub);
      p->flags |= TF_CLASSED;
      p->ptr_word = c->ptr_word;
      p->ptr_size = c->ptr_size;
      a->type = p;
    }
    if (a == sum) break;
  }
  return true;
}

// An index that is computed, not a variable scaled by the element's size:
// (i + 1) * 110, not i * 110 nor i << 2 (conversions looked through).
bool is_computed_index(const node* n) {
  while (n && n->op == OP_CONV) n = n->left;
  if (n && (n->op == OP_MUL || n->op == OP_SHL) && n->right && n->right->op == OP_CONST) n = n->left;
  while (n && n->op == OP_CONV) n = n->left;
  return n && !op_is_leaf(n->op) && !tree_is_constant(n);
}

// An address with a computed index among its sums (a[i + 1][j], a[2][j + 1],
// p + (i + 1)).
bool has_computed_index(const node* a) {
  for (; a && a->op == OP_ADD && type_is_pointer(a->type); a = a->left) {
    if (a->right && !type_is_pointer(a->right->type) && is_computed_index(a->right)) return true;
  }
  return false;
}

// A copy of a record or of a value wider than a byte whose target or source
// is an element reached by a computed index (a[i + 1][j] = b[2][i] of
// 22-byte records in rows of 110 bytes, *p = b[i][i + 1]: the copy wants
// both pointer registers while the row's product and sum want them too):
// the element's address is computed into a temporary pointer of its class
// first, the target's before the source's. C leaves the address unordered
// against the value.
bool computed_wide_address(node* s, vec* before) {
  if (!s || s->op != OP_ASSIGN || !s->type || type_size(s->type) < 2) return false;
  for (node* d : {s->left, s->right}) {
    if (!d || d->op != OP_DEREF || !d->left || op_is_leaf(d->left->op) || !has_computed_index(d->left)) continue;
    cg_type* t = classed_address_type(d->left);
    if (!t) continue;
    node* a = d->left;
    if (t != a->type) a = tree_make(OP_CONV, a, type_node(t));
    d->left = temp_of(a, t, before);
    return true;
  }
  return false;
}

// A named object's address in program memory indexed and then offset by a
// constant (&s[i].b, w + i + 1), taken as a value rather than read through
// (stored, passed, converted, compared): with 2-byte pointers to program
// memory no pattern adds the constant after the index (a RAM address fits
// as it stands, later). The constant goes to the address
// first, (w + 1) + i, which the assembler computes.
bool offset_after_index(node* s, vec*) {
  node* parent = nullptr;
  node* n = find_node(s, nullptr, &parent, [](node* a, node*) {
    if (a->op != OP_ADD || !type_is_pointer(a->type) || !a->right || a->right->op != OP_CONST) return false;
    node* sum = a->left;
    return sum && sum->op == OP_ADD && type_is_pointer(sum->type) && sum->right && sum->right->op != OP_CONST &&
           !type_is_pointer(sum->right->type) && sum->left && sum->left->op != OP_CONST &&
           tree_is_constant(sum->left) && in_program_memory(sum);
  }, true);
  if (!n) return false;
  node* sum = n->left;
  node* index = sum->right;
  sum->right = n->right;
  n->right = index;
  return true;
}

// A computed address converted to an integer ((unsigned)(w + i),
// (unsigned long)&c[i] of a RAM or a program-memory array): the sum has no
// pointer class of its own, and no pattern converts it. The address is
// computed into a temporary pointer of its class first, which converts as
// any pointer variable does.
bool address_as_integer(node* s, vec* before) {
  node* parent = nullptr;
  node* c = find_node(s, nullptr, &parent, [](node* n, node*) {
    if (n->op != OP_CONV || !n->type || type_is_pointer(n->type) || type_size(n->type) == 0) return false;
    node* a = n->left;
    return a && a->op == OP_ADD && type_is_pointer(a->type) && !tree_is_constant(a) &&
           !(type_strip(a->type)->flags & TF_CLASSED) && classed_address_type(a);
  }, true);
  if (!c) return false;
  cg_type* t = classed_address_type(c->left);
  c->left = temp_of(tree_make(OP_CONV, c->left, type_node(t)), t, before);
  return true;
}

// A named object's address converted to an integer, subtracted from a
// constant or negated (5 - (unsigned)tab, -(unsigned)tab), subtracted at
// 3 or 4 bytes (l - (unsigned long)buf) or added to a value computed
// ((unsigned)tab + 2 * j): no pattern takes the address as that operand. It is converted into a temporary of the integer type first.
// (A 2-byte difference such as p - (unsigned)tab fits as it stands, later.)
bool address_operand(node* s, vec* before) {
  node* parent = nullptr;
  node* c = find_node(s, nullptr, &parent, [](node* n, node* up) {
    if (n->op != OP_CONV || !n->type || type_is_pointer(n->type) || type_size(n->type) == 0) return false;
    if (!up) return false;
    bool subtracted = up->op == OP_SUB && up->right == n && up->left &&
                      (type_size(n->type) > 2 || up->left->op == OP_CONST);
    node* other = up->op == OP_ADD ? (up->left == n ? up->right : up->left) : nullptr;
    bool added = other && !op_is_leaf(other->op);
    if (!subtracted && !added && up->op != OP_NEG) return false;
    node* a = n->left;
    return a && a->op != OP_CONST && type_is_pointer(a->type) && tree_is_constant(a);
  }, true);
  if (!c) return false;
  node* t = temp_of(c, c->type, before);
  if (parent->left == c) parent->left = t;
  else parent->right = t;
  return true;
}

// A record read for its effect alone reads its first byte (as a record
// named so does): the pointer, of its class, to a byte with the record's
// qualifiers.
node* first_byte_read(node* s) {
  cg_type* from = type_strip(s->left->type);
  if (!(from->flags & TF_CLASSED)) return nullptr;
  cg_type* p = pointer_to(type_qualify(base.uc, type_quals(s->type)));
  p->flags |= TF_CLASSED;
  p->ptr_word = from->ptr_word;
  p->ptr_size = from->ptr_size;
  s->left = tree_make(OP_CONV, s->left, type_node(p));
  s->type = p->sub;
  return s;
}

// A statement that reads a record through a pointer and drops the value
// (*g; of a volatile record, g a const pointer in program memory, left by
// nested_read): its first byte is read. (A word or wider value read so
// through a RAM/ROM pointer has patterns of its own, mx_wide_stmt.)
node* discarded_read(node* s) {
  if (!s || s->op != OP_DEREF || !s->left || !s->type || type_size(s->type) <= 1 || !type_is_struct(s->type))
    return nullptr;
  return first_byte_read(s);
}

}  // namespace

node* refit_step(node* s, vec* before) {
  if (!s) return nullptr;
  if (node* jump = constant_switch(s)) return jump;
  if (node* store = discarded_read(s)) return store;
  if (truth_operands(s, before) || logic_value(s, before) || call_result_address(s, before) || inner_store(s, before) ||
      bitfield_read(s, before) || nested_read(s, before) || compared_operand(s, before) ||
      value_step(s, before) || target_call(s, before) || computed_target_value(s, before) ||
      two_index_address(s, before) || offset_after_index(s, before) || address_as_integer(s, before) ||
      address_operand(s, before) || effect_target_store(s, before) || computed_wide_address(s, before))
    return s;
  return nullptr;
}
