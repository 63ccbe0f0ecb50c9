// Lowering of calls: the arguments of a call become stores into the
// callee's parameter block ("?f", or "sp_p" for a call through a pointer),
// post-increments in arguments are done before the call, the variable
// argument built-ins are expanded, and a return becomes the store of the
// function's result. Temporaries of the function being lowered are made here.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

// ---- small helpers ----------------------------------------------------------------

bool type_is_function(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_FUNCTION;
}

static cg_type* function_type_of(cg_type* t) {
  t = type_strip(t);
  if (t && t->kind == TK_POINTER) t = type_strip(t->sub);
  return t && t->kind == TK_FUNCTION ? t : nullptr;
}

cg_symbol* lower_temp(cg_type* t) {
  const cg_func* fn = current_lowering().func;
  cg_symbol* f = fn ? fn->sym : nullptr;
  char* name = xsprintf("%s$%u", f ? f->name : "", sym_count() + 1);
  cg_symbol* s = sym_new_unlinked(name);
  free(name);
  s->kind = 'F';
  s->storage = SC_AUTO;
  // A temporary holds a value, not the object it came from: no const and
  // no volatile (a volatile one would be lowered into a temporary again).
  s->type = type_unqualify(t, Q_CONST | Q_VOLATILE);
  s->flags |= SF_MADE | SF_ASSIGNED;
  s->owner = f;
  if (f) {
    if (!f->autos) f->autos = vec_new();
    vec_push(f->autos, s);
    sym_rename(s, &cg_symbol::asm_name, xsprintf("%s@%s", f->name[0] == '_' ? f->name + 1 : f->name, s->name));
  }
  return s;
}

// The k-th pointer a function calls through that is fetched into a temporary: one symbol per k, kept
// over the lowerings of the function (lower_function counts k from 0 each time).
static cg_symbol* callee_temp(cg_type* t) {
  cg_func* fn = current_lowering().func;
  uint32_t k = current_lowering().callee_temps++;
  if (!fn->fetched_pointers) fn->fetched_pointers = vec_new();
  if (k < vec_size(fn->fetched_pointers)) return static_cast<cg_symbol*>(vec_get(fn->fetched_pointers, k));
  cg_symbol* f = fn->sym;
  char* name = xsprintf("%s$fp%u", f->name, k);
  cg_symbol* s = lower_temp(t);
  sym_rename(s, &cg_symbol::name, name);
  sym_rename(s, &cg_symbol::c_name, xstrdup(name));
  sym_rename(s, &cg_symbol::asm_name, xsprintf("%s@%s", f->name[0] == '_' ? f->name + 1 : f->name, name));
  vec_push(fn->fetched_pointers, s);
  return s;
}

// The parameter block "?f" of a function, or "sp_p" of a pointer called through.
cg_symbol* parameter_block(cg_symbol* f, bool is_pointer) {
  char* name = is_pointer ? xsprintf("sp_%s", f->asm_name) : xsprintf("?%s", f->asm_name);
  cg_symbol* s = sym_find(name);
  if (!s || !(s->flags & SF_MADE)) {
    s = sym_new_unlinked(name);
    s->kind = 'F';
    s->storage = SC_STATIC;
    s->depth = 0;
    s->flags |= SF_MADE | SF_OWN_NAME | SF_HIDDEN | SF_KEPT;
    s->type = type_array(base.uc, 0);
    s->owner = f;
    sym_link(s);
  }
  free(name);
  return s;
}

static cg_type* lc_return_type_of(cg_func* f) {
  cg_type* ft = type_strip(f->sym->type);
  return ft && ft->kind == TK_FUNCTION && ft->sub ? ft->sub : base.v;
}

static node* block_address(cg_symbol* block, uint32_t offset, cg_type* t) {
  node* a = tree_make_address(id_node(block), pointer_to(t));
  if (offset == 0) {
    node* d = tree_make(OP_DEREF, a, nullptr);
    d->type = t;
    return d;
  }
  node* c = const_node((int32_t)offset);
  c->type = base.ux;
  node* sum = tree_make(OP_ADD, a, c);
  sum->type = pointer_to(t);
  node* d = tree_make(OP_DEREF, sum, nullptr);
  d->type = t;
  return d;
}

// A byte-wide (or bit) result travels in wreg, a wider one at the start of
// the function's parameter block.
node* return_store(cg_func* f, node* ret) {
  node* v = ret->left;
  ret->left = nullptr;
  cg_type* t = lc_return_type_of(f);
  if (!v || (type_size(t) == 0 && type_arith(t) != AK_BIT)) {
    node_free(ret);
    return v ? v : node_new(OP_LIST_END);
  }
  node* dest;
  if (type_size(t) <= 1) {
    if (type_arith(t) == AK_BIT) t = base.uc;
    dest = reg_node(nullptr, REG_WREG);
    dest->type = t;
  } else {
    dest = block_address(parameter_block(f->sym, false), 0, t);
  }
  node* store = tree_make(OP_ASSIGN, dest, convert_to(v, t));
  if (ret->source_text) {
    store->source_text = ret->source_text;
    ret->source_text = nullptr;
  }
  node_free(ret);
  return store;
}

// ---- calls ----------------------------------------------------------------

// The arguments of a call, in order: the argument-list chain without its
// count markers and its end mark.
static void flatten_arguments(node* list, vec* out) {
  while (list) {
    if ((list->op >= OP_ARGC0 && list->op <= OP_ARGC4) || list->op == OP_ARGC0) {
      node* inner = list->left;
      list->left = nullptr;
      node_free(list);
      list = inner;
      continue;
    }
    if (list->op == OP_COMMA) {
      node* l = list->left;
      node* r = list->right;
      list->left = list->right = nullptr;
      node_free(list);
      flatten_arguments(l, out);
      list = r;
      continue;
    }
    if (list->op == OP_LIST_END) {
      node_free(list);
      return;
    }
    vec_push(out, list);
    return;
  }
}

// A post-increment or post-decrement evaluated unconditionally in an
// argument is done before the call: the argument reads a copy of the old
// value, so the variable holds its new value when the callee runs. The
// arguments of a call inside the argument are that call's own (its lowering
// takes them before it), and the operands of "&&", "||" and "?" become
// branches of their own before the statement: a step taken out of them to
// the front of the outer call ran after them (`f2(m(1, g++) && (g = 1), 0)`
// left g at 2, and m read the copy before it was made). A sequence inside
// the argument whose second part holds such a step goes in front whole, its
// first part before the step: `f(h + (g = i, i++))` stored the stepped i
// into g when the step went in front alone.
static node* hoist_post_increments(node* n, vec* pre, bool is_conditional) {
  if (!n || n->op == OP_CALL || n->op == OP_LAND || n->op == OP_LOR || n->op == OP_QUEST) return n;
  if (n->op == OP_SEQ && !is_conditional && n->left && n->right) {
    n->left = hoist_post_increments(n->left, pre, false);
    vec* later = vec_new();
    n->right = hoist_post_increments(n->right, later, false);
    return sequence_in_front(n, pre, later);
  }
  if ((n->op == OP_INC || n->op == OP_DEC) && !is_conditional && n->left && !tree_has_side_effects(n->left) &&
      current_lowering().func) {
    cg_symbol* t = lower_temp(n->left->type);
    vec_push(pre, tree_make(OP_ASSIGN, id_node(t), tree_copy(n->left)));
    n->op = n->op == OP_INC ? OP_ASADD : OP_ASSUB;
    vec_push(pre, n);
    return id_node(t);
  }
  uint32_t f = op_flags(n->op);
  bool right_conditional = (f & (OPF_LEFT_FIRST | OPF_OTHER_TYPE)) == (OPF_LEFT_FIRST | OPF_OTHER_TYPE);
  if (!op_is_leaf(n->op)) n->left = hoist_post_increments(n->left, pre, is_conditional);
  if (op_is_binary(n->op)) n->right = hoist_post_increments(n->right, pre, is_conditional || right_conditional);
  return n;
}

static cg_symbol* called_function(node* callee) {
  if (callee->op == OP_ID && callee->sym && type_is_function(callee->sym->type)) return callee->sym;
  return nullptr;
}

static node* absolute_function(node* callee) {
  uint32_t address = (uint32_t)callee->left->value;
  char name[48];
  snprintf(name, sizeof name, "Absolute_function_%X", address);
  cg_symbol* s = sym_find(name);
  if (!s) {
    s = sym_new_unlinked(name);
    sym_rename(s, &cg_symbol::asm_name, xstrdup("Absolute_function"));
    s->kind = 'F';
    s->storage = SC_EXTERN;
    s->flags |= SF_ABSOLUTE | SF_MADE;
    s->abs_addr = address;
    s->type = callee->type ? callee->type : type_derive(TK_FUNCTION, base.v);
    if (!type_is_function(s->type)) s->type = type_derive(TK_FUNCTION, s->type);
    sym_link(s);
  }
  tree_free(callee);
  return id_node(s);
}

// va_start: the address just past the named parameters; va_arg (ap): ap
// steps over the argument it yields.
static node* builtin_call(cg_symbol* f, vec* args) {
  if (strcmp(f->name, "___va_start") == 0 && current_lowering().func) {
    cg_symbol* fn = current_lowering().func->sym;
    node* a = tree_make(OP_ADDR, id_node(parameter_block(fn, false)), nullptr);
    node* c = const_node((int32_t)fn->param_size);
    c->type = base.ux;
    return tree_make(OP_ADD, a, c);
  }
  if (strcmp(f->name, "___va_arg") == 0 && vec_size(args) == 1) {
    node* ap = static_cast<node*>(vec_get(args, 0));
    node* size = tree_make(OP_SIZEOF, tree_make(OP_DEREF, tree_copy(ap), nullptr), nullptr);
    node* step = tree_make(OP_INC, ap, size);
    step->marks |= NM_VA_STEP;
    return step;
  }
  return nullptr;
}

bool is_delay_builtin(const cg_symbol* f) {
  const char* s = f ? f->name : nullptr;
  return s && (strcmp(s, "___delay") == 0 || strcmp(s, "___delay3") == 0);
}

// Parameter i of the function whose block a call through the pointer writes ("sp_p" is an equate to
// its first target's block, which the others' blocks are aligned with), once the pointer classes are
// known: the argument takes that parameter's class and size. The function type the pointer is
// called through names unclassed pointers of the declared size, so a string literal's 1-byte
// offset went into a parameter that reads two bytes (`(*fp)(buf, "%d", 57)` with fp = &sprintf).
static cg_symbol* target_parameter(cg_symbol* pointer, uint32_t i) {
  if (!pointer || !pt_is_done()) return nullptr;
  vec* targets = pointer->targets && vec_size(pointer->targets) ? pointer->targets : pg.address_taken;
  cg_symbol* first = nullptr;
  for (uint32_t k = 0; targets && k < vec_size(targets); k++) {
    cg_symbol* t = static_cast<cg_symbol*>(vec_get(targets, k));
    if (!type_is_function(t->type)) continue;
    if (!first) first = t;
    if (t->call_count && !(t->flags & (SF_EXEMPT | SF_REENTRANT))) {
      first = t;
      break;
    }
  }
  return first && first->params && i < vec_size(first->params) ? static_cast<cg_symbol*>(vec_get(first->params, i))
                                                                  : nullptr;
}

// The parameter blocks of the functions a pointer may hold, as large as a call through it passes
// arguments past their parameters.
static void grow_target_blocks(cg_symbol* pointer, uint32_t n_args, uint32_t size) {
  vec* targets = pointer->targets && vec_size(pointer->targets) ? pointer->targets : pg.address_taken;
  for (uint32_t k = 0; targets && k < vec_size(targets); k++) {
    cg_symbol* t = static_cast<cg_symbol*>(vec_get(targets, k));
    if (!type_is_function(t->type) || n_args <= (t->params ? vec_size(t->params) : 0)) continue;
    if (size > t->call_sizes[1]) t->call_sizes[1] = size;
  }
}

// The type of declared parameter i, from the callee's parameter symbols or
// from the function type a pointer is called through; null past them.
static cg_type* parameter_type(cg_symbol* callee, cg_type* ft, uint32_t i, cg_symbol** symbol, cg_symbol* pointer) {
  *symbol = callee && callee->params && i < vec_size(callee->params)
                ? static_cast<cg_symbol*>(vec_get(callee->params, i))
                : nullptr;
  if (*symbol) return (*symbol)->type;
  if (!callee) {
    cg_symbol* p = target_parameter(pointer, i);
    cg_type* pt = p ? type_strip(p->type) : nullptr;
    cg_type* dt = ft && ft->params && i < vec_size(ft->params) ? type_strip(static_cast<cg_type*>(vec_get(ft->params, i)))
                                                               : nullptr;
    if (pt && pt->kind == TK_POINTER && (pt->flags & TF_CLASSED) && !type_is_function_pointer(pt) &&
        (!dt || dt->kind == TK_POINTER))
      return p->type;
  }
  if (callee || !ft || !ft->params || i >= vec_size(ft->params)) return nullptr;
  cg_type* t = static_cast<cg_type*>(vec_get(ft->params, i));
  return t == base.v ? nullptr : t;
}

// A data pointer passed past the named parameters takes the class va_arg
// reads pointers from the block with (agree_variadic_reads), once the
// classes are known: a pointer of another size would be read short or long.
static cg_type* variadic_pointer(cg_symbol* block, cg_type* t) {
  cg_type* p = type_strip(t);
  if (!block || !block->va_read_word || !pt_is_done() || !p || p->kind != TK_POINTER || type_is_function_pointer(p))
    return t;
  if ((p->flags & TF_CLASSED) && p->ptr_word == block->va_read_word) return t;
  cg_type* w = pointer_to(p->sub);
  w->flags |= TF_CLASSED;
  w->ptr_word = block->va_read_word;
  w->ptr_size = (uint8_t)pt_class_size(w->ptr_word);
  return w;
}

static node* argument_store(cg_symbol* callee, cg_type* ft, cg_symbol* block, uint32_t index, uint32_t* offset,
                            node* value, uint32_t call_word, cg_symbol* pointer) {
  cg_symbol* p = nullptr;
  cg_type* declared = parameter_type(callee, ft, index, &p, pointer);
  // Without a declared type the argument's own type, less its qualifiers: a value read from a const
  // object is stored into a plain parameter slot in RAM.
  cg_type* t = declared ? declared : type_unqualify(value->type, Q_CONST | Q_VOLATILE);
  if (!declared) t = variadic_pointer(block, t);
  if (p && type_is_function_pointer(p->type)) {
    cg_symbol* from = pointer_base(value);
    if (from) pointer_flow(p, from);
  }
  value = convert_to(value, t);
  node* dest;
  // A first byte-wide parameter travels in wreg; through a pointer whose type lists no parameters
  // the arguments, already converted to the target's parameter types, stand for them.
  bool is_declared = declared || (!callee && ft && !(ft->params && vec_size(ft->params)));
  if (is_declared && index == 0 && type_size(t) == 1) {
    dest = reg_node(p, REG_WREG);
    dest->type = t;
  } else {
    dest = block_address(block, *offset, t);
    dest->call_word = call_word + *offset;
    *offset += type_size(t);
  }
  node* store = tree_make(OP_ASSIGN, dest, value);
  store->call_word = dest->call_word;
  return store;
}

node* lower_call(node* n) {
  node* callee = n->left;
  vec* args = vec_new();
  flatten_arguments(n->right, args);
  n->right = nullptr;
  if (callee->op == OP_DEREF && callee->left && callee->left->op == OP_CONST) callee = absolute_function(callee);
  n->left = callee;
  cg_symbol* f = called_function(callee);
  if (f) {
    node* b = builtin_call(f, args);
    if (b) {
      vec_free(args);
      tree_free(callee);
      n->left = nullptr;
      node_free(n);
      return b;
    }
  }
  vec* pre = vec_new();
  // A pointer called through that is not a variable (an element of a table of pointers, in RAM or in
  // program memory, a structure member, a function's result) is fetched into a temporary first: the
  // call goes through a variable, whose targets the points-to analysis takes from the expression.
  // The temporary is the same symbol each time the function is lowered (its targets were found from
  // the first lowering).
  if (!f && callee->op == OP_DEREF && callee->left && callee->left->op != OP_ID && callee->left->type &&
      current_lowering().func) {
    cg_symbol* t = callee_temp(callee->left->type);
    vec_push(pre, tree_make(OP_ASSIGN, id_node(t), callee->left));
    callee->left = id_node(t);
  }
  cg_type* ft = function_type_of(callee->type);
  n->type = ft ? ft->sub : base.v;
  n->func = f ? f->func : nullptr;
  cg_symbol* named = f ? f : pointer_base(callee);
  uint32_t call_word = named ? name_number(named) << 16 : 0;
  n->call_word = call_word;
  cg_symbol* block = named && !is_delay_builtin(f) ? parameter_block(named, f == nullptr) : nullptr;
  node* callargs = node_new(OP_CALLARGS);
  callargs->operands = vec_new();
  callargs->type = base.v;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < vec_size(args); i++) {
    node* a = static_cast<node*>(vec_get(args, i));
    while (a->op == OP_SEQ) {   // the left part of a sequence runs before the call
      vec_push(pre, a->left);
      node* r = a->right;
      a->left = a->right = nullptr;
      node_free(a);
      a = r;
    }
    a = hoist_post_increments(a, pre, false);
    node* store = block ? argument_store(f, ft, block, i, &offset, a, call_word, f ? nullptr : named) : a;
    vec_insert(callargs->operands, store, 0);
  }
  // The arguments past a variadic function's named parameters lie in its
  // parameter block too: the block (and so the callee's autos above it) is
  // as large as the largest call passes, once pointer sizes are known.
  if (f && current_lowering().is_relowering && vec_size(args) > (f->params ? vec_size(f->params) : 0) && offset > f->call_sizes[1])
    f->call_sizes[1] = offset;
  // So is that of every function a pointer called through may hold ("sp_p" lies on its block): a
  // double passed to sprintf through a pointer ran into its autos.
  if (!f && named && current_lowering().is_relowering && pt_is_done()) grow_target_blocks(named, vec_size(args), offset);
  vec_free(args);
  n->right = callargs;
  n->height = tree_height(n);
  node* result = n;
  for (uint32_t i = vec_size(pre); i-- > 0;) {
    node* s = static_cast<node*>(vec_get(pre, i));
    result = tree_make(OP_SEQ, s, result);
  }
  vec_free(pre);
  return result;
}
