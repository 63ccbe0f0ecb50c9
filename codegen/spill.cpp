// Spills of call results. A call leaves its result in wreg (one byte) or at
// the callee's parameter block, and the next call overwrites both (every
// call clobbers every register; the run-time routines of one operation share
// one block). So an expression that needs two call results at once (x = a/b
// + c/d, two ___lwdiv results; f(x) - g(y)) cannot be labelled as it stands.
// Of the calls that an expression holds side by side, every one but the last
// is computed into a temporary of the function by a statement before (its
// spill), and the expression reads the temporary; the last call's result
// stays where the call leaves it. A call nested in another's argument is
// consumed by the argument's store before the outer call runs, so each
// argument is an expression of its own; the parts of a sequence (x = a;
// x += b) are statements of their own.
#include <initializer_list>

#include "coriant.h"
#include "vec.h"

namespace {

node* spill_expression(node* e, vec* list);
void put_statement(node* s, vec* list);

// Parts that run only on a condition are never moved in front (lowering
// leaves none in a value; a statement that still has one keeps its calls).
bool is_conditional(const node* n) { return n->op == OP_LAND || n->op == OP_LOR || n->op == OP_QUEST; }

// The calls of a tree that lie side by side (not inside another call's
// arguments), in tree order.
void side_calls(node* n, vec* out) {
  if (!n || is_conditional(n)) return;
  if (n->op == OP_CALL) {
    vec_push(out, n);
    return;
  }
  if (n->op == OP_SEQ) return;   // a sequence's parts are spilled on their own
  if (!op_is_leaf(n->op)) side_calls(n->left, out);
  if (op_is_binary(n->op)) side_calls(n->right, out);
  for (uint32_t i = 0; i < vec_size(n->operands); i++) side_calls(static_cast<node*>(vec_get(n->operands, i)), out);
}

// The tree with the node old (found by identity) replaced by with.
node* replace_node(node* tree, node* old, node* with) {
  if (tree == old) return with;
  if (!tree || tree->op == OP_CALL || tree->op == OP_SEQ) return tree;
  if (!op_is_leaf(tree->op)) tree->left = replace_node(tree->left, old, with);
  if (op_is_binary(tree->op)) tree->right = replace_node(tree->right, old, with);
  for (uint32_t i = 0; i < vec_size(tree->operands); i++)
    vec_set(tree->operands, replace_node(static_cast<node*>(vec_get(tree->operands, i)), old, with), i);
  return tree;
}

// t read in the call's place, and the statement "t = call" in front, spilled
// in turn (its arguments may need it).
node* spill_call(node* e, node* call, vec* list) {
  cg_symbol* temp = lower_temp(call->type);
  e = replace_node(e, call, id_node(temp));
  put_statement(tree_make(OP_ASSIGN, id_node(temp), call), list);
  return e;
}

// A store of two bytes or more whose value an expression reads (x = (y =
// v)) has no form that passes the value on: the store becomes a statement
// before, and its target is read in its place, or, when the target has an
// effect (*p++ = v), a temporary that the value goes into first. A compound
// store into a target with an effect (x = (*p++ += v)) works through the
// target's address, computed once into a temporary pointer: t = p++;
// *t += v; and x reads *t (a volatile target: the value is computed into a
// temporary, stored once, and read from there).
bool is_store(const node* n) {
  static constexpr int stores[] = {OP_ASSIGN, OP_ASAND, OP_ASMUL, OP_ASADD, OP_ASSUB, OP_ASDIV, OP_ASMOD,
                                   OP_ASSHL, OP_ASSHR, OP_ASXOR, OP_ASOR};
  for (int op : stores)
    if (n->op == op)
      return type_size(n->type) >= 2 &&
             (op == OP_ASSIGN || !tree_has_side_effects(n->left) || (n->left && n->left->op == OP_DEREF));
  return false;
}

// A post-increment or post-decrement of a 3- or 4-byte integer, or of a
// 2-byte one reached through an address (t[d]++), whose value an expression
// reads (return l++, d = t[d]++) has no form that passes the old value on
// either: the old value goes into a temporary first, the step becomes a
// statement, and the expression reads the temporary. (A volatile target is
// left alone: it would be read twice.)
bool is_post_step(const node* n) {
  if ((n->op != OP_INC && n->op != OP_DEC) || !n->left || type_is_pointer(n->type) || type_arith(n->type) == AK_FLOAT)
    return false;
  uint32_t size = type_size(n->type);
  if (size < 2 || (size == 2 && n->left->op != OP_DEREF)) return false;
  if (type_quals(n->left->type) & Q_VOLATILE) return false;
  // A target reached through an address with an effect ((*vp)++ of a volatile pointer vp, (*pp++)++)
  // has its address computed once into a temporary pointer first.
  return !tree_has_side_effects(n->left) || n->left->op == OP_DEREF;
}

node* inner_store(node* n) {
  if (!n || op_is_leaf(n->op) || n->op == OP_CALL || n->op == OP_SEQ || is_conditional(n)) return nullptr;
  for (node* c : {n->left, op_is_binary(n->op) ? n->right : nullptr}) {
    if (c && (is_store(c) || is_post_step(c))) return c;
    if (node* found = inner_store(c)) return found;
  }
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (node* found = inner_store(static_cast<node*>(vec_get(n->operands, i)))) return found;
  return nullptr;
}

// A statement lowered, spilled in turn, and appended to list.
void put_statement(node* s, vec* list) {
  vec* made = vec_new();
  tree_rewrite(s, made);
  for (uint32_t i = 0; i < vec_size(made); i++)
    vec_push(list, spill_expression(static_cast<node*>(vec_get(made, i)), list));
  vec_free(made);
}

node* hoist_store(node* e, node* store, vec* list) {
  node* target = store->left;
  node* use;
  if (is_post_step(store)) {
    if (tree_has_side_effects(target)) {
      node* address = target->left;
      cg_symbol* t = lower_temp(address->type);
      t->flags |= SF_WARNED;   // as in lower_compound_target: it holds what the address gives
      put_statement(tree_make(OP_ASSIGN, id_node(t), address), list);
      target->left = id_node(t);
    }
    cg_symbol* old = lower_temp(target->type);
    put_statement(tree_make(OP_ASSIGN, id_node(old), tree_copy(target)), list);
    e = replace_node(e, store, id_node(old));
    put_statement(store, list);
    return e;
  }
  if (store->op != OP_ASSIGN && tree_has_side_effects(target)) {
    node* address = target->left;
    target->left = nullptr;
    cg_symbol* t = lower_temp(address->type);
    t->flags |= SF_WARNED;   // as in lower_compound_target: it holds what the address gives
    put_statement(tree_make(OP_ASSIGN, id_node(t), address), list);
    target->left = id_node(t);
    if (type_quals(target->type) & Q_VOLATILE) {
      cg_symbol* v = lower_temp(store->type);
      node* value = tree_make(op_compound_base(store->op), tree_copy(target), store->right);
      put_statement(tree_make(OP_ASSIGN, id_node(v), value), list);
      store->op = OP_ASSIGN;
      store->right = id_node(v);
      use = id_node(v);
    } else {
      use = tree_copy(target);
    }
  } else if (tree_has_side_effects(target)) {
    cg_symbol* temp = lower_temp(target->type);
    put_statement(tree_make(OP_ASSIGN, id_node(temp), store->right), list);
    store->right = id_node(temp);
    use = id_node(temp);
  } else {
    use = tree_copy(target);
  }
  e = replace_node(e, store, use);
  put_statement(store, list);
  return e;
}

// Every argument store of a call is an expression of its own.
void spill_arguments(node* call, vec* list) {
  node* args = call->right;
  if (!args || args->op != OP_CALLARGS) return;
  for (uint32_t i = 0; i < vec_size(args->operands); i++)
    vec_set(args->operands, spill_expression(static_cast<node*>(vec_get(args->operands, i)), list), i);
}

// A sequence's parts are spilled on their own. What the second part puts in
// front runs after the first part, which then goes in front too, as a
// statement of its own: in `t = p ; (p += 2 ; x = ___wmul(*t, k) + ___wmul(*q,
// m))` (a product of a stepping pointer's target made a call late) the first
// call's result was computed in front of the whole sequence, through a t not
// yet set.
node* spill_sequence(node* e, vec* list) {
  e->left = spill_expression(e->left, list);
  vec* second = vec_new();
  e->right = spill_expression(e->right, second);
  return sequence_in_front(e, list, second);
}

node* spill_expression(node* e, vec* list) {
  if (!e) return e;
  if (e->op == OP_SEQ) return spill_sequence(e, list);
  while (node* store = inner_store(e)) e = hoist_store(e, store, list);
  vec* calls = vec_new();
  side_calls(e, calls);
  uint32_t n = vec_size(calls);
  node* last = n ? static_cast<node*>(vec_get(calls, n - 1)) : nullptr;
  for (uint32_t i = 0; i + 1 < n; i++) e = spill_call(e, static_cast<node*>(vec_get(calls, i)), list);
  if (last) spill_arguments(last, list);
  vec_free(calls);
  return e;
}

}  // namespace

node* spill_call_results(node* s, vec* list) { return list ? spill_expression(s, list) : s; }
