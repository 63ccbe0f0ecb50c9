// Steps and indexes over pointers whose size the points-to analysis chose.
// The front end scales an index, a step and a difference by the size of the
// element type it names (sizeof of a pointer type written out afresh), which
// is the pointer size it assumed. The analysis may give the element another
// size: an array of pointers to constants beyond what mediumconst holds has
// 3-byte elements. Before a function is lowered again with the sizes known,
// each such sizeof beside a pointer to pointers takes the type of the
// elements that pointer reaches, so its elements lie their own size apart.
// A difference divides by that size: when the program's constants are more
// than mediumconst holds, the first lowering already divides a difference of
// pointers to pointers by 3 (three bytes standing in for the element type),
// so the divide routine a 3-byte element needs is part of the program.
#include "coriant.h"

namespace {

cg_type* three_bytes = nullptr;   // the stand-in element type of the first lowering

// The pointer type the elements reached through a pointer or an array have
// (arrays of arrays seen through), when the analysis classed it; or null.
cg_type* element_pointer(cg_type* t) {
  t = type_strip(t);
  if (!t || (t->kind != TK_POINTER && t->kind != TK_ARRAY)) return nullptr;
  cg_type* e = type_strip(t->sub);
  for (int guard = 0; e && e->kind == TK_ARRAY && guard < 16; guard++) e = type_strip(e->sub);
  if (!e || e->kind != TK_POINTER || type_is_function_pointer(e)) return nullptr;
  if (!(e->flags & TF_CLASSED)) return pt_is_done() ? nullptr : e;
  return e;
}

// The element pointer type an address reaches: the address of a member
// (s.ptrs, p->ptrs as read: "&U" over "." of the structure) reaches the
// member's elements, or the member itself when it is a pointer; any other
// operand those of its type.
cg_type* address_element(node* n) {
  if (n && n->op == OP_ADDR && n->left && n->left->op == OP_MEMBER && n->left->left && n->left->right) {
    cg_symbol* m = find_member(n->left->left->type, n->left->right);
    cg_type* t = m ? type_strip(m->type) : nullptr;
    if (!t) return nullptr;
    if (t->kind == TK_ARRAY) return element_pointer(t);
    if (t->kind != TK_POINTER || type_is_function_pointer(t)) return nullptr;
    return (t->flags & TF_CLASSED) || !pt_is_done() ? t : nullptr;
  }
  return n ? element_pointer(n->type) : nullptr;
}

// The element pointer type of an operand, looking through conversions (a
// difference converts both pointers to an integer before subtracting).
cg_type* operand_element(node* n) {
  for (int guard = 0; n && guard < 8; guard++, n = n->left) {
    if (cg_type* e = address_element(n)) return e;
    if (n->op != OP_CONV) return nullptr;
  }
  return nullptr;
}

// Every sizeof of a pointer type within a scale operand (products and
// conversions of it) takes the element type e when their sizes differ.
void retarget(node* n, cg_type* e, int depth) {
  if (!n || depth > 8) return;
  if (n->op == OP_SIZEOF) {
    node* what = n->left;
    cg_type* s = what ? type_strip(what->type) : nullptr;
    if (s && s != e && (s->kind == TK_POINTER || s == three_bytes) && !type_is_function_pointer(s) && type_size(s) != type_size(e))
      what->type = e;
    return;
  }
  if (n->op != OP_CONV && n->op != OP_MUL) return;
  retarget(n->left, e, depth + 1);
  if (n->op == OP_MUL) retarget(n->right, e, depth + 1);
}

node* visit(void*, node* n, bool, bool, bool) {
  if (!pt_is_done()) {
    if (n->op != OP_DIV) return n;
    node* d = n->left;
    while (d && d->op == OP_CONV) d = d->left;
    if (d && d->op == OP_SUB && n->right && operand_element(d->left) && !fits_mediumconst()) {
      if (!three_bytes) three_bytes = type_array(base.uc, 3);
      retarget(n->right, three_bytes, 0);
    }
    return n;
  }
  switch (n->op) {
    case OP_ADD:
    case OP_SUB:
    case OP_INC:
    case OP_DEC:
    case OP_ASADD:
    case OP_ASSUB: {
      if (!n->right) break;
      if (cg_type* e = address_element(n->left)) retarget(n->right, e, 0);
      else if (n->op == OP_ADD)
        if (cg_type* e2 = address_element(n->right)) retarget(n->left, e2, 0);
      break;
    }
    case OP_DIV: {   // (p - q) / sizeof *p
      node* d = n->left;
      while (d && d->op == OP_CONV) d = d->left;
      if (!d || d->op != OP_SUB || !n->right) break;
      if (cg_type* e = operand_element(d->left)) retarget(n->right, e, 0);
      break;
    }
    default: break;
  }
  return n;
}

}  // namespace

void retarget_element_steps(node* raw) {
  if (raw) tree_walk(WALK_NLR, nullptr, raw, visit);
}
