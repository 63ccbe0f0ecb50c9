// Member selection: s.m becomes *(&s + offset), also through unnamed
// members and for members the parser named itself; a bit-field member is
// wrapped in a BITFIELD node that carries its width and position.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

// ---- members ----------------------------------------------------------------

// An unnamed member: no C name, or "." for a missing one.
static bool is_unnamed(const cg_symbol* m) { return !m->c_name || strcmp(m->c_name, ".") == 0; }

static bool is_aggregate(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_STRUCT && t->st;
}

// The member with this C name, also one inside unnamed members (whose
// offsets are added to *offset).
static cg_symbol* member_named(cg_type* st, const char* name, uint32_t* offset, int depth) {
  cg_type* t = type_strip(st);
  if (!is_aggregate(t) || depth > 64) return nullptr;
  struct_layout(t);
  vec* members = t->st->members;
  for (uint32_t i = 0; i < vec_size(members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
    if (m->c_name && !is_unnamed(m) && strcmp(m->c_name, name) == 0) return m;
  }
  for (uint32_t i = 0; i < vec_size(members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
    if (!is_unnamed(m) || !is_aggregate(m->type)) continue;
    uint32_t inner = 0;
    cg_symbol* found = member_named(m->type, name, &inner, depth + 1);
    if (found) {
      *offset += m->member_offset + inner;
      return found;
    }
  }
  return nullptr;
}

// "F%d": the parser's own name of an unnamed member.
static bool is_made_name(const char* name) {
  if (name[0] != 'F' || !isdigit((unsigned char)name[1])) return false;
  for (const char* p = name + 1; *p; p++)
    if (!isdigit((unsigned char)*p)) return false;
  return true;
}

// The member a "." leaf selects: a number, or a C name within the
// structure (through unnamed members; *offset gets their offsets). An
// unnamed member named by the parser is found when the structure has only
// one unnamed aggregate member.
cg_symbol* find_member(cg_type* st, node* which, uint32_t* offset) {
  uint32_t ignored = 0;
  if (!offset) offset = &ignored;
  *offset = 0;
  cg_type* t = type_strip(st);
  if (!is_aggregate(t)) return nullptr;
  vec* members = t->st->members;
  if (which->op == OP_CONST) {
    uint32_t i = (uint32_t)which->value;
    return i < vec_size(members) ? static_cast<cg_symbol*>(vec_get(members, i)) : nullptr;
  }
  if (which->op != OP_ID || !which->sym) return nullptr;
  const char* name = which->sym->name;
  if (is_made_name(name)) {
    cg_symbol* only = nullptr;
    for (uint32_t i = 0; i < vec_size(members); i++) {
      cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
      if (!is_unnamed(m) || !is_aggregate(m->type)) continue;
      if (only) return nullptr;
      only = m;
    }
    return only;
  }
  if (name[0] == '_') name++;
  return member_named(t, name, offset, 0);
}

// A "." whose unnamed member could not be told from others: its left
// operand, the structure whose members are then searched through the
// unnamed ones.
static bool is_unresolved_unnamed(const node* n) {
  return n->op == OP_MEMBER && n->right && n->right->op == OP_ID && n->right->sym &&
         is_made_name(n->right->sym->name) && n->left && is_aggregate(n->left->type);
}

// s.m becomes *( &s + offset ), a bit-field member wrapped in BITFIELD.
node* member_to_address(node* n) {
  node* s = n->left;
  if (is_unresolved_unnamed(s)) {
    n->left = s->left;
    s->left = nullptr;
    tree_free(s);
    s = n->left;
  }
  uint32_t through = 0;
  cg_symbol* m = find_member(s->type, n->right, &through);
  if (!m) return n;
  struct_layout(type_strip(s->type));
  uint32_t quals = type_quals(s->type);
  cg_type* mt = type_qualify(m->type, quals);
  n->left = nullptr;
  tree_free(n);
  node* address = tree_make(OP_ADDR, s, nullptr);
  node* c = const_node((int32_t)(m->member_offset + through));
  c->type = base.ux;
  node* sum = tree_make(OP_ADD, address, c);
  cg_type* unit = m->flags & SF_BITFIELD ? type_qualify(type_by_size(type_size(m->type) ? type_size(m->type) : 1,
                                                                     AK_UNSIGNED), quals)
                                         : mt;
  sum->type = pointer_to(unit);
  // The member's address is a pointer of the structure pointer's class: a
  // member reached through a pointer that may point to program memory is
  // read (and written) as that pointer's targets are.
  cg_type* at = type_strip(address->type);
  if (at && at->kind == TK_POINTER && at->ptr_word) {
    sum->type->ptr_class = at->ptr_class;
    sum->type->ptr_size = at->ptr_size;
    sum->type->ptr_word = at->ptr_word;
  }
  node* d = tree_make(OP_DEREF, sum, nullptr);
  d->type = unit;
  if (!(m->flags & SF_BITFIELD)) return d;
  node* b = node_new(OP_BITFIELD);
  b->left = d;
  b->type = mt;
  b->member = xnew<bit_member>();
  b->member->offset = m->bit_offset;
  b->member->width = m->bit_width;
  b->height = (uint16_t)(d->height + 1);
  return b;
}
