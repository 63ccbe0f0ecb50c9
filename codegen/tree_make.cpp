// Tree construction. Interior nodes are made only by tree_make, which types
// the node, folds constant conversions at once, substitutes the known values
// of constant variables, and lowers calls (arguments become stores into the
// callee's parameter block), member selection and the variable-argument
// built-ins. The trees as read are rebuilt through it when a function's
// statements are lowered.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

// The lowering that runs (lowering_scope), or the idle one outside every lowering.
static lowering_context idle_lowering;
static lowering_context* lowering_now = &idle_lowering;

lowering_context& current_lowering() { return *lowering_now; }

lowering_scope::lowering_scope(lowering_context* c) : saved(lowering_now) { lowering_now = c; }

lowering_scope::~lowering_scope() { lowering_now = saved; }

void lowering_reset() {
  lowering_now = &idle_lowering;
  free(idle_lowering.pending_text);
  idle_lowering.pending_text = nullptr;
  idle_lowering.callee_temps = idle_lowering.dropped = idle_lowering.unwarned_drops = idle_lowering.idle_depth = 0;
}

// ---- leaves ----------------------------------------------------------------

static void report_here(int number, const char* name) {
  static int32_t line;
  line = tree_line;
  msg_set_position(tree_file ? tree_file : "", &line, nullptr, nullptr);
  msg_report(number, name);
}

// Warnings of the whole-program lowering: given once, outside library code.
// The operand of a sizeof is never evaluated: no warning about what it reads.
static int sizeof_depth = 0;

static bool function_is_unwarned() {
  const cg_func* f = current_lowering().func;
  return sizeof_depth > 0 || (f && (f->sym->flags & SF_NO_WARNING));
}

static bool is_parameter_of_owner(const cg_symbol* s) {
  return s->owner && s->owner->params && vec_find(s->owner->params, const_cast<cg_symbol*>(s)) >= 0;
}

// An automatic that nothing in the program gives a value: reported once,
// when the functions are lowered with the whole program's uses known.
static void check_given_value(cg_symbol* s) {
  if (!current_lowering().is_relowering || s->storage != SC_AUTO || s->kind != 'F' || function_is_unwarned()) return;
  if (s->flags & (SF_ASSIGNED | SF_ADDRESS_TAKEN | SF_FROM_ASM | SF_MADE | SF_REG_RESIDENT | SF_WARNED)) return;
  if (is_parameter_of_owner(s) || (s->owner && (s->owner->flags & SF_NO_WARNING))) return;
  cg_type* t = type_strip(s->type);
  if (!t || t->kind == TK_ARRAY || t->kind == TK_STRUCT) return;
  s->flags |= SF_WARNED;
  report_here(MSG_NEVER_GIVEN_VALUE, s->name);
}

node* id_node(cg_symbol* s) {
  node* n = node_new(OP_ID);
  n->sym = s;
  n->type = s->type;
  if (s->storage == SC_EXTERN || s->storage == SC_STATIC) s->flags |= SF_USED;
  check_given_value(s);
  return n;
}

node* reg_node(cg_symbol* s, int reg) {
  node* n = s ? id_node(s) : node_new(OP_ID);
  n->op = OP_REG;
  n->value = reg;
  if (!s) n->type = base.uc;
  return n;
}

// ---- known values ----------------------------------------------------------------

// A read of a variable whose value is known: a const variable with a scalar
// initialiser, or (whole-program) one that is never assigned. Objects that
// something outside the C code may change are never replaced.
static bool may_substitute(const cg_symbol* s) {
  if (!s || s->kind != 'F' || (s->storage != SC_EXTERN && s->storage != SC_STATIC)) return false;
  if (s->flags & (SF_VOLATILE | SF_ABSOLUTE | SF_ADDRESS_TAKEN | SF_FROM_ASM | SF_NO_STORAGE | SF_MADE)) return false;
  if (type_quals(s->type) & (Q_VOLATILE | Q_PERSISTENT)) return false;
  cg_type* t = type_strip(s->type);
  return t && (t->kind == TK_BASE || t->kind == TK_ENUM) && type_arith(t) != AK_FLOAT;
}

static node* const_subst(node* n) {
  if (!n || n->op != OP_ID || !may_substitute(n->sym)) return n;
  cg_symbol* s = n->sym;
  node* value = nullptr;
  vec* items = s->init_items;
  bool has_scalar = items && vec_size(items) == 1 &&
                    static_cast<node*>(vec_get(items, 0))->op == OP_CONST;
  if ((type_quals(s->type) & Q_CONST) && has_scalar) {
    value = tree_copy(static_cast<node*>(vec_get(items, 0)));
  } else if (mode_is_set(MODE_GLOBOPT) && current_lowering().uses_known && !(s->flags & SF_ASSIGNED)) {
    value = has_scalar ? tree_copy(static_cast<node*>(vec_get(items, 0))) : const_node(0);
  }
  if (!value) return n;
  value->type = n->type;
  value->value = fit_value(value->value, n->type);
  if (n->source_text) {
    value->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  return value;
}

// ---- tree_make ----------------------------------------------------------------

static void type_by_flags(node* n) {
  uint32_t f = op_flags(n->op);
  if ((f & OPF_TRUTH) && !(f & OPF_CONST_LEAF)) {
    n->type = base.b;
    if ((n->left && (n->left->marks & NM_COMPILER_CONST)) ||
        (op_is_binary(n->op) && n->right && (n->right->marks & NM_COMPILER_CONST)))
      n->marks |= NM_COMPILER_CONST;
  } else if ((f & (OPF_TRUTH | OPF_CONST_LEAF)) == (OPF_TRUTH | OPF_CONST_LEAF)) {
    n->type = base.v;
  } else if (f & OPF_CONST_LEAF) {
    n->type = base.l;
  } else {
    n->type = n->left ? n->left->type : base.v;
  }
}

// The pointer type tree_make_address gives the address it makes.
static cg_type* given_address_type = nullptr;

static node* make_address(node* n) {
  node* x = n->left;
  if (x->op == OP_MEMBER) x = n->left = member_to_address(x);
  cg_type* t = type_strip(x->type);
  if (x->op == OP_DEREF) {
    node* p = x->left;
    // The address of an array element that is itself an array (`recs[i]` of
    // `recs[40][3]`) points to its first element, not to the whole row: a
    // store through it writes one element. So does the address of an array
    // reached through a pointer (a row of a two-dimensional array, w[i]; `*p`
    // of a pointer to an array): the element w[i][j] is one int, not a row.
    // The pointer keeps its own class and size (a pointer to an array given
    // one byte is read as one byte, not as the declared two).
    x->left = nullptr;
    n->left = nullptr;
    cg_type* pt = type_strip(p->type);
    if (t && t->kind == TK_ARRAY) {
      cg_type* e = pointer_to(type_qualify(t->sub, type_quals(x->type)));
      if (pt && pt->kind == TK_POINTER) {
        e->ptr_class = pt->ptr_class;
        e->ptr_size = pt->ptr_size;
        e->ptr_word = pt->ptr_word;
        e->flags |= pt->flags & TF_CLASSED;
      }
      p->type = e;
    }
    node_free(x);
    node_free(n);
    return p;
  }
  if (given_address_type) n->type = given_address_type;
  else if (t && t->kind == TK_ARRAY) n->type = pointer_to(type_qualify(t->sub, type_quals(x->type)));
  else n->type = pointer_to(x->type);
  if (x->op == OP_ID && x->sym) x->sym->flags |= SF_ADDRESS_TAKEN;
  return n;
}

// A pointer that nothing in the program gives a value is dereferenced.
static void check_pointer_value(node* p) {
  if (!current_lowering().is_relowering || !pt_is_done() || p->op != OP_ID || !p->sym || function_is_unwarned()) return;
  cg_symbol* s = p->sym;
  cg_type* t = type_strip(p->type);
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t) || pt_has_targets(s) || (s->flags & SF_WARNED))
    return;
  if (s->owner && (s->owner->flags & SF_NO_WARNING)) return;
  s->flags |= SF_WARNED;
  report_here(MSG_UNINITIALISED_POINTER, s->name[0] == '_' ? s->name + 1 : s->name);
}

static node* make_deref(node* n) {
  node* p = n->left;
  check_pointer_value(p);
  // *a of an array a the program declared (its address is that of its first
  // element) is that element, not the whole array: the object read has the
  // element's type. Blocks the code generator made (?f) keep theirs: their
  // stores carry their own types.
  node* x0 = p->op == OP_ADDR ? p->left : nullptr;
  cg_type* xt = x0 ? type_strip(x0->type) : nullptr;
  cg_type* pt = type_strip(p->type);
  bool is_made = x0 && x0->op == OP_ID && x0->sym && (x0->sym->flags & SF_MADE);
  if (xt && xt->kind == TK_ARRAY && !is_made && pt && pt->kind == TK_POINTER && pt->sub &&
      type_strip(pt->sub) && type_strip(pt->sub)->kind != TK_ARRAY)
    x0->type = pt->sub;
  if (p->op == OP_ADDR) {
    node* x = p->left;
    p->left = nullptr;
    n->left = nullptr;
    node_free(p);
    node_free(n);
    return x;
  }
  cg_type* t = type_strip(p->type);
  n->type = t && (t->kind == TK_POINTER || t->kind == TK_ARRAY) ? t->sub : base.v;
  return n;
}

static node* make_member(node* n) {
  if (n->left->op == OP_TYPE) {
    cg_type* t = type_strip(n->left->type);
    node* c = nullptr;
    if (t && t->kind == TK_ENUM && n->right->op == OP_CONST) {
      c = const_node(n->right->value);
      c->type = n->left->type;
    } else {
      uint32_t through = 0;
      cg_symbol* m = find_member(n->left->type, n->right, &through);
      c = const_node(m ? (int32_t)(m->member_offset + through) : 0);
      c->type = base.x;
    }
    c->marks |= NM_COMPILER_CONST;
    tree_free(n);
    return c;
  }
  return member_to_address(n);
}

static node* make_sizeof(node* n) {
  cg_type* t = n->left->type;
  node* c = const_node((int32_t)type_size(t));
  if (n->op == OP_BITTYPE) c->type = base.ux;
  c->marks |= NM_COMPILER_CONST;
  tree_free(n);
  return c;
}

static node* make_question(node* n) {
  n->type = n->right ? n->right->type : base.v;
  if (n->left->op != OP_CONST || !n->right || n->right->op != OP_COLON) return n;
  node* arms = n->right;
  node* chosen = n->left->value ? arms->left : arms->right;
  if (chosen == arms->left) arms->left = nullptr;
  else arms->right = nullptr;
  tree_free(n);
  return chosen;
}

static node* make_string(node* n) {
  cg_symbol* s = sym_string_label(n->left->value);
  tree_free(n);
  node* id = id_node(s);
  node* a = tree_make(OP_ADDR, id, nullptr);
  return a;
}

// The width of the offsets a pointer operand needs: from the objects a
// pointer variable may reach, or from the object whose address is taken.
// 0 when unknown, and always before the points-to analysis is done.
static uint32_t index_width_of(const node* p, bool is_signed) {
  if (!pt_is_done()) return 0;
  if (p->op == OP_ID && p->sym) return pt_index_width(p->sym, is_signed);
  if (p->op == OP_ADDR && p->left && p->left->op == OP_ID && p->left->sym)
    return index_width_for(type_size(p->left->sym->type), is_signed);
  return 0;
}

// An index added to the address of a whole named object is an offset into
// it, within [0, size] wherever C defines the sum. Where a signed index would
// be wider (objects of 128 to 255 bytes), it is narrowed as an unsigned
// value and zero-extended. A signed byte index stays signed: a byte read then
// adds it with plusw, and the pair's add zero-extends it all the same (a
// defined offset from a whole object is never negative; pointer.md).
// Pointer variables, which may point into the middle of an object, keep
// signed indexes.
static bool whole_object_offset(const node* p) {
  if (!pt_is_done() || p->op != OP_ADDR || !p->left || p->left->op != OP_ID || !p->left->sym) return false;
  uint32_t size = type_size(p->left->sym->type);
  return size > 0 && index_width_for(size, false) < index_width_for(size, true);
}

// The largest object a pointer operand may reach bounds the offsets added to
// it: an integer wider than the index width is converted to that width; an
// integer taken from a pointer that is wider than the pointer is converted
// to the pointer's size. Constant offsets are left to folding.
static node* narrow_index(node* n) {
  if (!n->left || !n->right) return n;
  bool left_is_pointer = type_is_pointer(n->left->type);
  node* p = left_is_pointer ? n->left : n->right;
  node** index = left_is_pointer ? &n->right : &n->left;
  if (!type_is_pointer(p->type) || type_is_function_pointer(p->type) || type_is_pointer((*index)->type)) return n;
  if (!left_is_pointer && n->op != OP_ADD) return n;
  arith_kind a = type_arith((*index)->type);
  if ((a != AK_SIGNED && a != AK_UNSIGNED) || (*index)->op == OP_CONST) return n;
  if (n->op == OP_ADD && whole_object_offset(p)) a = AK_UNSIGNED;
  uint32_t width = index_width_of(p, a == AK_SIGNED);
  // An unsigned value widened into a signed index keeps its zero extension
  // when it fits the width: (-> uc x) narrowed to a byte is the byte itself.
  // Not for pointers to RAM alone, whose element reads add a signed byte
  // index with plusw.
  cg_type* pt = type_strip(p->type);
  if (a == AK_SIGNED && width > 0 && pt && (pt->ptr_word & PC_CONST) && (*index)->op == OP_CONV && (*index)->left &&
      type_arith((*index)->left->type) == AK_UNSIGNED && !type_is_pointer((*index)->left->type) &&
      type_size((*index)->left->type) > 0 && type_size((*index)->left->type) <= width)
    a = AK_UNSIGNED;
  uint32_t pointer_size = type_size(p->type);
  if (n->op == OP_SUB && pointer_size > 0 && (width == 0 || width > pointer_size)) width = pointer_size;
  if (width == 0 || width >= type_size((*index)->type) || width == 3) return n;
  *index = convert_to(*index, type_by_size(width, a));
  if ((*index)->op == OP_CONV) (*index)->marks |= NM_COMPILER_CONST;   // no shorter-type warning
  return n;
}

// The pointer that an operand of a pointer difference stands for: a data
// pointer, or a data pointer converted to an integer (the form in which
// differences are written); null for anything else.
static node* difference_pointer(node* n) {
  if (type_is_pointer(n->type)) return type_is_function_pointer(n->type) ? nullptr : n;
  if (n->op != OP_CONV || !n->left || !type_is_pointer(n->left->type) || type_is_function_pointer(n->left->type))
    return nullptr;
  arith_kind a = type_arith(n->type);
  return a == AK_SIGNED || a == AK_UNSIGNED ? n->left : nullptr;
}

// An operand of a pointer difference as its pointer converted to t.
static node* difference_operand(node* operand, node* pointer, cg_type* t) {
  if (operand != pointer) {
    operand->left = nullptr;
    tree_free(operand);
  }
  return tree_make(OP_CONV, pointer, type_node(t));
}

// A difference of two pointers is an index: it is computed in the width of
// the signed offsets the two pointers need, and converted to "x" when that
// is narrower. Without a known width, pointers are subtracted as "x".
static node* pointer_difference(node* n) {
  node* a = difference_pointer(n->left);
  node* b = difference_pointer(n->right);
  if (!a || !b) return n;
  bool is_raw = n->left == a || n->right == b;
  cg_type* result = is_raw ? base.x : n->type;
  uint32_t wa = index_width_of(a, true), wb = index_width_of(b, true);
  uint32_t width = wa > wb ? wa : wb;
  bool is_narrow = wa && wb && width < type_size(result);
  if (!is_narrow && !is_raw) return n;
  cg_type* t = is_narrow ? type_by_size(width, AK_SIGNED) : result;
  n->left = difference_operand(n->left, a, t);
  n->right = difference_operand(n->right, b, t);
  n->type = t;
  return is_narrow ? convert_to(n, result) : n;
}

// Structures are compatible when equal, when their members agree one by
// one in size and kind, or when one begins with a structure compatible
// with the other.
static bool struct_compatible(cg_type* a, cg_type* b, int depth) {
  a = type_strip(a);
  b = type_strip(b);
  if (a == b || depth > 8) return true;
  if (!a || !b || a->kind != TK_STRUCT || b->kind != TK_STRUCT || !a->st || !b->st) return false;
  if (type_equal(a, b)) return true;
  uint32_t n = vec_size(a->st->members);
  if (n == vec_size(b->st->members) && n > 0) {
    bool same = true;
    for (uint32_t i = 0; i < n && same; i++) {
      cg_symbol* x = static_cast<cg_symbol*>(vec_get(a->st->members, i));
      cg_symbol* y = static_cast<cg_symbol*>(vec_get(b->st->members, i));
      cg_type* tx = type_strip(x->type);
      cg_type* ty = type_strip(y->type);
      same = type_equal(x->type, y->type) ||
             (tx && ty && tx->kind == ty->kind && type_size(tx) == type_size(ty) && type_arith(tx) == type_arith(ty) &&
              (tx->kind != TK_STRUCT || struct_compatible(tx, ty, depth + 1)));
    }
    if (same) return true;
  }
  for (cg_type* t : {a, b}) {
    cg_type* other = t == a ? b : a;
    if (vec_size(t->st->members) == 0) continue;
    cg_symbol* first = static_cast<cg_symbol*>(vec_get(t->st->members, 0));
    cg_type* ft = type_strip(first->type);
    if (ft && ft->kind == TK_STRUCT && struct_compatible(ft, other, depth + 1)) return true;
  }
  return false;
}

static void check_struct_conversion(node* n) {
  if (!current_lowering().is_relowering || function_is_unwarned()) return;
  cg_type* to = type_strip(n->type);
  cg_type* from = type_strip(n->left->type);
  if (!to || !from || to->kind != TK_POINTER || from->kind != TK_POINTER) return;
  cg_type* a = type_strip(to->sub);
  cg_type* b = type_strip(from->sub);
  if (!a || !b || a->kind != TK_STRUCT || b->kind != TK_STRUCT || struct_compatible(a, b, 0)) return;
  static int32_t line;
  line = tree_line;
  msg_set_position(tree_file ? tree_file : "", &line, nullptr, nullptr);
  msg_report(MSG_UNSAFE_POINTER);
}

// Operators with their own typing and lowering.
static node* make_special(node* n) {
  switch (n->op) {
    case OP_SIZEOF:
    case OP_BITTYPE: return make_sizeof(n);
    case OP_ADDR: return make_address(n);
    case OP_DEREF: return make_deref(n);
    case OP_CALL: return lower_call(n);
    case OP_RETURN:
      if (current_lowering().func) {
        cg_type* ft = type_strip(current_lowering().func->sym->type);
        n->type = ft && ft->kind == TK_FUNCTION ? ft->sub : base.v;
      }
      return n;
    case OP_ADD:
    case OP_SUB:
      if (type_is_pointer(n->right->type) && !type_is_pointer(n->left->type)) n->type = n->right->type;
      if (n->op == OP_SUB && n->right->op == OP_NEG) {
        n->op = OP_ADD;
        node* y = n->right->left;
        n->right->left = nullptr;
        node_free(n->right);
        n->right = y;
      }
      if (n->op == OP_SUB && difference_pointer(n->left) && difference_pointer(n->right)) return pointer_difference(n);
      return narrow_index(n);
    case OP_INC:
    case OP_DEC:
    case OP_ASADD:
    case OP_ASSUB: return narrow_index(n);
    case OP_CONV:
      n->type = n->right->type;
      n->marks |= n->left->marks & NM_COMPILER_CONST;
      check_struct_conversion(n);
      return n;
    case OP_MEMBER: return make_member(n);
    case OP_COLON: {
      n->left->pair = n->right;
      n->right->pair = n->left;
      return n;
    }
    case OP_STRING: return make_string(n);
    case OP_SEQ: n->type = n->right->type; return n;
    case OP_SEQ_CALL:
      if (n->left->op == OP_SEQ_CALL) n->left->op = OP_COMMA;
      if (n->right->op == OP_SEQ_CALL) n->right->op = OP_COMMA;
      n->type = n->right->type;
      return n;
    case OP_QUEST: return make_question(n);
    case OP_SWITCH:
      if (type_size(n->left->type) == 0) n->left = convert_to(n->left, type_by_size(1, AK_UNSIGNED));
      return n;
    case OP_CALLARGS:
      if (!n->operands) n->operands = vec_new();
      return n;
    default: return n;
  }
}

// The variable a store's target lies in: through bit-fields, members and
// "*U" of ("&U" x + offset) to x; null for anything else.
static cg_symbol* stored_variable(const node* t) {
  for (int guard = 0; t && guard < 100; guard++) {
    if (t->op == OP_ID) return t->sym;
    if (t->op == OP_BITFIELD || t->op == OP_MEMBER) {
      t = t->left;
      continue;
    }
    if (t->op != OP_DEREF || !t->left) return nullptr;
    const node* a = t->left->op == OP_ADD ? t->left->left : t->left;
    if (!a || a->op != OP_ADDR || (t->left->op == OP_ADD && t->left->right->op != OP_CONST)) return nullptr;
    t = a->left;
  }
  return nullptr;
}

// A store into a variable that is never read has no effect but its value:
// the right operand stands alone. (Stores whose value is used count as
// reads of their target, so the value is the right operand's.)
static bool stores_unread(int op, const node* l) {
  if ((op_flags(op) & 0xC00C) != 0x8008 || !l) return false;
  cg_symbol* s = stored_variable(l);
  return s && (s->flags & SF_NEVER_READ);
}

node* tree_make(int op, node* l, node* r) {
  if (stores_unread(op, l) && r) {
    // x++ and x-- give x as it was, not the step: the step is dropped, the
    // target stands (`*q++ ^= 0` with q read by nothing else reads *q, not *1).
    // Their value is needed only while a statement is simplified: the first
    // lowering found it unused, so no read of x survives into the code.
    if (op == OP_INC || op == OP_DEC) {
      tree_free(r);
      return l;
    }
    // x op= y gives x op y (`*(q += 1) ^= 0` reads *(q + 1)).
    if (int base = op_compound_base(op)) {
      cg_type* t = l->type;
      node* v = tree_make(base, l, r);
      return v && t && v->type && !type_equal(v->type, t) ? convert_to(v, t) : v;
    }
    tree_free(l);
    return r;
  }
  if (op == OP_CONV && l && l->op == OP_CONST && r && r->op == OP_TYPE) {
    cg_type* t = r->type;
    arith_kind a = type_arith(t);
    if (a == AK_SIGNED || a == AK_UNSIGNED || a == AK_BIT || type_is_pointer(t)) {
      tree_free(r);
      return const_fit(t, l, (r->marks & NM_CAST) != 0);
    }
  }
  node* n = node_new(op);
  if (op == OP_CONV && r && (r->marks & NM_CAST)) n->marks |= NM_CAST;
  node* text_from = l && l->source_text ? l : r;
  if (text_from && text_from->source_text) {
    n->source_text = text_from->source_text;
    text_from->source_text = nullptr;
  }
  if (op != OP_ADDR && op != OP_MEMBER && op != OP_LABEL && op != OP_LABEL_END) {
    if (!(op_flags(op) & OPF_EFFECT) && !op_is_leaf(op)) l = const_subst(l);
    if (op_is_binary(op)) r = const_subst(r);
  }
  n->left = l;
  n->right = op_is_binary(op) ? r : nullptr;
  if (!op_is_binary(op) && r) tree_free(r);
  for (node* c : {l, n->right})
    if (c && !bs_is_empty(c->sets[NS_REQUIRE])) bs_union(node_set(n, NS_REQUIRE), c->sets[NS_REQUIRE]);
  type_by_flags(n);
  if (!op_is_leaf(op) && !l) return n;
  if (op_is_binary(op) && !n->right && op != OP_CALL) return n;
  node* result = make_special(n);
  if (result) result->height = tree_height(result);
  return result;
}

// The address of x typed as the caller says, without a derived pointer type
// left unused behind it (one per argument and return value stored).
node* tree_make_address(node* x, cg_type* type) {
  given_address_type = type;
  node* a = tree_make(OP_ADDR, x, nullptr);
  given_address_type = nullptr;
  return a;
}

node* tree_from_sequence(vec* nodes) {
  uint32_t pos = 0;
  struct builder {
    static node* build(vec* v, uint32_t* pos) {
      if (*pos >= vec_size(v)) return nullptr;
      node* raw = static_cast<node*>(vec_get(v, (*pos)++));
      if (op_is_record(raw->op)) {
        msg_print("bad entry on node sequence");
        return nullptr;
      }
      if (raw->op == OP_ID) return raw->sym ? id_node(raw->sym) : nullptr;
      if (op_is_leaf(raw->op)) return node_copy(raw);
      node* l = build(v, pos);
      node* r = op_is_binary(raw->op) ? build(v, pos) : nullptr;
      node* n = tree_make(raw->op, l, r);
      if (n && raw->op == OP_SWITCH) n->switch_value = raw->switch_value;
      return n;
    }
  };
  return builder::build(nodes, &pos);
}

// ---- rebuilding a tree as read ----------------------------------------------------------------

// A persistent variable is placed by the linker, anywhere in RAM, so the code
// cannot know its bank: a scalar or a record is read and written through its
// address, as an object across banks is (an FSR reaches it wherever it lies).
// An array is reached through its address already.
bool is_reached_by_address(const cg_symbol* s) {
  if (!s || s->kind != 'F' || (s->flags & SF_ABSOLUTE) || !(type_quals(s->type) & Q_PERSISTENT)) return false;
  if (s->storage != SC_EXTERN && s->storage != SC_STATIC) return false;
  cg_type* t = type_strip(s->type);
  return t && t->kind != TK_ARRAY && type_arith(s->type) != AK_BIT;
}

static node* through_address(node* id) {
  node* d = node_new(OP_DEREF);
  d->type = id->type;
  d->left = tree_make(OP_ADDR, id, nullptr);
  return d;
}

static node* lower_leaf(const node* raw) {
  switch (raw->op) {
    case OP_ID: {
      node* n = raw->sym ? id_node(raw->sym) : node_new(OP_ID);
      if (sizeof_depth == 0 && is_reached_by_address(n->sym)) return through_address(n);
      return n;
    }
    case OP_TYPE: {
      node* n = type_node(raw->type);
      n->marks |= raw->marks & NM_CAST;   // the type of a cast
      return n;
    }
    default: {
      node* n = node_copy(raw);
      n->left = n->right = nullptr;
      return n;
    }
  }
}

node* tree_lower(const node* raw) {
  if (!raw) return nullptr;
  tree_position_scope position(raw->file, raw->line);
  node* n;
  if (op_is_leaf(raw->op)) {
    n = lower_leaf(raw);
  } else {
    if (raw->op == OP_SIZEOF) sizeof_depth++;
    node* l = tree_lower(raw->left);
    if (raw->op == OP_SIZEOF) sizeof_depth--;
    node* r = op_is_binary(raw->op) ? tree_lower(raw->right) : nullptr;
    position.set(raw->file, raw->line);
    n = tree_make(raw->op, l, r);
    if (n && raw->op == OP_SWITCH) n->switch_value = raw->switch_value;
  }
  if (n && raw->source_text && !n->source_text) n->source_text = xstrdup(raw->source_text);
  return n;
}
