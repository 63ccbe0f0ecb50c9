// Points-to analysis of data pointers. Each object that holds pointer
// values has a node; a node's set holds the numbers of the objects its
// values may point to. Constraints: a node takes every object of the nodes
// it is fed from; a load takes the contents of every object an address may
// name; a store feeds the contents of every object an address may name.
// The closure runs until no set grows. Objects the analysis cannot see
// being given (values from outside the C code) point anywhere in RAM, or
// into program memory for pointers to const.
#include "coriant.h"

#include <cstdlib>
#include <cstring>

#include "xalloc.h"

namespace {
struct pt_node {
  cg_symbol* sym = nullptr;   // the object whose contents it stands for, or null for a value
  bitset* objects = nullptr;  // symbol numbers
  vec* from = nullptr;        // pt_node*: nodes whose objects flow in
  vec* loads = nullptr;       // pt_load*: contents of the objects an address names flow in
  vec* stores = nullptr;      // pt_store*: this value flows into the contents of the objects an address names
};
struct pt_load {
  pt_node* address;
  bitset* seen;
};
struct pt_store {
  pt_node* address;
  pt_node* value;
  bitset* seen;
};

vec* nodes = nullptr;         // every node, for the closure and the release
bool is_done = false;
cg_symbol* memory[3] = {};

pt_node* new_node(cg_symbol* s) {
  pt_node* n = xnew<pt_node>();
  *n = pt_node{};
  n->sym = s;
  n->objects = bs_new();
  n->from = vec_new();
  n->loads = vec_new();
  n->stores = vec_new();
  if (!nodes) nodes = vec_new();
  vec_push(nodes, n);
  return n;
}

pt_node* contents(cg_symbol* s) {
  if (!s->points_to) s->points_to = new_node(s);
  return static_cast<pt_node*>(s->points_to);
}

// The list of all symbols is in number order, but a number can be missing
// from it (a declaration that repeats an earlier one is dropped again), so
// the symbol is looked for by its number, not taken from its position.
cg_symbol* symbol_of(uint32_t number) {
  vec* all = sym_all();
  uint32_t low = 0, high = vec_size(all);
  if (number == 0) return nullptr;
  if (number <= high && static_cast<cg_symbol*>(vec_get(all, number - 1))->number == number)
    return static_cast<cg_symbol*>(vec_get(all, number - 1));
  while (low < high) {
    uint32_t mid = low + (high - low) / 2;
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, mid));
    if (s->number == number) return s;
    if (s->number < number) low = mid + 1;
    else high = mid;
  }
  return nullptr;
}

bool is_function_symbol(const cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  return t && t->kind == TK_FUNCTION;
}

bool is_array(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_ARRAY;
}

pt_node* object_value(cg_symbol* o) {
  pt_node* n = new_node(nullptr);
  bs_add(n->objects, o->number);
  return n;
}

void feed(pt_node* to, pt_node* from) {
  if (to && from && to != from) vec_push(to->from, from);
}

// ---- values of expressions ----------------------------------------------------------------

pt_node* value_of(node* n, int depth);

void store(node* dest, pt_node* v, int depth) {
  if (!dest || !v) return;
  if (dest->op == OP_BITFIELD) return;
  if ((dest->op == OP_ID || dest->op == OP_REG) && dest->sym) {
    feed(contents(dest->sym), v);
    return;
  }
  if (dest->op == OP_DEREF) {
    pt_node* address = value_of(dest->left, depth + 1);
    if (!address) return;
    pt_store* s = xnew<pt_store>();
    s->address = address;
    s->value = v;
    s->seen = bs_new();
    vec_push(address->stores, s);
  }
}

pt_node* union_of(pt_node* a, pt_node* b) {
  if (!a) return b;
  if (!b) return a;
  pt_node* n = new_node(nullptr);
  feed(n, a);
  feed(n, b);
  return n;
}

bool holds_values(cg_type* t) {
  t = type_strip(t);
  return t && (t->kind == TK_POINTER || t->kind == TK_STRUCT || t->kind == TK_ARRAY);
}

// A function's address converted to a data pointer (a common extension: a
// function kept in a `void *` and compared or converted back, or inspected):
// the pointer holds code addresses and takes a function pointer's class and
// size. A function pointer's value that names no function stands for the
// functions whose addresses the program takes.
pt_node* code_value(node* f) {
  node* x = f->op == OP_ADDR ? f->left : f;
  if (x && x->op == OP_ID && x->sym && is_function_symbol(x->sym)) return object_value(x->sym);
  if (pg.address_taken && vec_size(pg.address_taken))
    return object_value(static_cast<cg_symbol*>(vec_get(pg.address_taken, 0)));
  return nullptr;
}

pt_node* value_of(node* n, int depth) {
  if (!n || depth > 200) return nullptr;
  switch (n->op) {
    case OP_ID:
    case OP_REG:
      if (!n->sym || is_function_symbol(n->sym)) return nullptr;
      if (is_array(n->type)) return object_value(n->sym);   // an array stands for its address
      return holds_values(n->type) ? contents(n->sym) : nullptr;
    case OP_CONST:
      if (!type_is_pointer(n->type) || type_is_function_pointer(n->type)) return nullptr;
      return object_value(memory_object_for(type_target(n->type), nullptr, n->value));
    case OP_ADDR: {
      node* x = n->left;
      if (x && x->op == OP_ID && x->sym) return is_function_symbol(x->sym) ? nullptr : object_value(x->sym);
      if (x && x->op == OP_DEREF) return value_of(x->left, depth + 1);
      return value_of(x, depth + 1);
    }
    case OP_DEREF: {
      pt_node* address = value_of(n->left, depth + 1);
      if (!address || !holds_values(n->type)) return nullptr;
      pt_node* v = new_node(nullptr);
      pt_load* l = xnew<pt_load>();
      l->address = address;
      l->seen = bs_new();
      vec_push(v->loads, l);
      return v;
    }
    case OP_ADD:
    case OP_SUB:
    case OP_INC:
    case OP_DEC:
      if (type_is_pointer(n->left->type) || is_array(n->left->type)) return value_of(n->left, depth + 1);
      if (op_is_binary(n->op) && n->right && type_is_pointer(n->right->type)) return value_of(n->right, depth + 1);
      return nullptr;
    case OP_CONV: {
      cg_type* to = n->right ? n->right->type : n->type;
      if (!type_is_pointer(to) || type_is_function_pointer(to)) return nullptr;
      if (type_is_function_pointer(n->left->type)) return code_value(n->left);
      if (type_is_pointer(n->left->type) || is_array(n->left->type)) return value_of(n->left, depth + 1);
      int32_t v = n->left->op == OP_CONST ? n->left->value : 1;
      return object_value(memory_object_for(type_target(to), n->left->type, v));
    }
    case OP_SEQ:
    case OP_SEQ_CALL:
    case OP_COMMA: return value_of(n->right, depth + 1);
    case OP_QUEST: return n->right ? value_of(n->right, depth + 1) : nullptr;
    case OP_COLON: return union_of(value_of(n->left, depth + 1), value_of(n->right, depth + 1));
    case OP_CALL: {
      if (!holds_values(n->type)) return nullptr;
      cg_symbol* f = n->left && n->left->op == OP_ID ? n->left->sym : nullptr;
      if (f && is_function_symbol(f)) return contents(parameter_block(f, false));
      return object_value(memory_object(MEM_RAM));   // a result through a function pointer
    }
    default:
      if ((op_flags(n->op) & 0xC00C) == 0x8008 && n->op != OP_CALL && n->op != OP_COMMA) {
        if (n->op == OP_ASSIGN) {
          // An array assigned whole (an initialised automatic array is
          // copied from a static one) passes on its contents, like a
          // structure, not its address.
          node* r = n->right;
          bool is_whole = is_array(n->left->type) && r && (r->op == OP_ID || r->op == OP_REG) && r->sym &&
                          is_array(r->type);
          pt_node* v = is_whole ? contents(r->sym) : value_of(r, depth + 1);
          store(n->left, v, depth);
          return v;
        }
        return value_of(n->left, depth + 1);
      }
      return nullptr;
  }
}

node* scan_visitor(void*, node* n, bool, bool, bool) {
  if (n->op == OP_ASSIGN) value_of(n, 0);
  return n;
}

// Values from outside the C code: anywhere in RAM, or program memory.
void from_outside(cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t)) return;
  bool to_const = (type_quals(t->sub) & Q_CONST) != 0;
  bs_add(contents(s)->objects, memory_object(to_const ? MEM_ROM : MEM_RAM)->number);
}

// Any value a pointer's declared type allows: RAM, and program memory as
// well for a pointer to const.
void any_declared_target(cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t)) return;
  bs_add(contents(s)->objects, memory_object(MEM_RAM)->number);
  if (type_quals(t->sub) & Q_CONST) bs_add(contents(s)->objects, memory_object(MEM_ROM)->number);
}

uint32_t word_of_set(bitset* objects) {
  uint32_t w = 0;
  vec* members = bs_members(objects);
  for (uint32_t i = 0; i < vec_size(members); i++) {
    cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, i));
    if (o) w |= object_class(o);
  }
  vec_free(members);
  return w;
}

// The objects that the values held in the objects of a set point to.
bitset* next_level(bitset* objects) {
  bitset* out = bs_new();
  vec* members = bs_members(objects);
  for (uint32_t i = 0; i < vec_size(members); i++) {
    cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, i));
    if (o && o->points_to) bs_union(out, static_cast<pt_node*>(o->points_to)->objects);
  }
  vec_free(members);
  return out;
}

vec* marked_types = nullptr;   // pointer types given a class word
vec* element_types = nullptr;  // the pointer types among them that are array elements
vec* element_sizes = nullptr;  // and their sizes before the analysis (uintptr_t)
vec* view_types = nullptr;     // pointer types that a pointer's target is read as (char * of char **)
vec* view_objects = nullptr;   // and the objects (bitset*) that pointer may point to

void mark_type(cg_type* t, bitset* objects, int depth) {
  bool is_element = false;
  for (int guard = 0; t && guard < 16; guard++) {
    t = type_strip(t);
    if (!t) return;
    if (t->kind == TK_ARRAY) {
      t = t->sub;
      is_element = true;
      continue;
    }
    if (t->kind == TK_STRUCT && t->st && depth < 4) {
      for (uint32_t i = 0; i < vec_size(t->st->members); i++) {
        cg_symbol* m = static_cast<cg_symbol*>(vec_get(t->st->members, i));
        if (m->type != t) mark_type(m->type, objects, depth + 1);
      }
      return;
    }
    if (t->kind != TK_POINTER || type_is_function_pointer(t)) return;
    if (!(t->flags & TF_CLASSED)) {
      t->flags |= TF_CLASSED;
      t->ptr_word = 0;
      if (!marked_types) marked_types = vec_new();
      vec_push(marked_types, t);
      if (is_element) {
        if (!element_types) element_types = vec_new(), element_sizes = vec_new();
        vec_push(element_types, t);
        vec_push(element_sizes, (void*)(uintptr_t)type_size(t));
      }
    }
    t->ptr_word |= word_of_set(objects);
    bitset* next = next_level(objects);
    cg_type* sub = type_strip(t->sub);
    if (sub && sub->kind == TK_POINTER && !type_is_function_pointer(sub)) {
      if (!view_types) view_types = vec_new(), view_objects = vec_new();
      vec_push(view_types, sub);
      vec_push(view_objects, bs_copy(objects));
    }
    mark_type(t->sub, next, depth + 1);
    bs_free(next);
    return;
  }
}
// The pointer type an object holds (an array's element type), or null.
cg_type* held_pointer(const cg_symbol* o) {
  cg_type* t = type_strip(o->type);
  for (int guard = 0; t && t->kind == TK_ARRAY && guard < 16; guard++) t = type_strip(t->sub);
  if (!t || t->kind != TK_POINTER || !(t->flags & TF_CLASSED) || (t->ptr_word & PC_FUNCTION)) return nullptr;
  return t;
}

bool widen_to_two(cg_type* t) {
  if (t->ptr_size >= 2 || (t->ptr_word & PC_FUNCTION)) return false;
  t->ptr_word |= PC_BANKED;
  t->ptr_size = (uint8_t)pt_class_size(t->ptr_word);
  return true;
}

void agree_views() {
  for (int round = 0; round < 16; round++) {
    bool changed = false;
    for (uint32_t i = 0; i < vec_size(view_types); i++) {
      cg_type* view = static_cast<cg_type*>(vec_get(view_types, i));
      if (!(view->flags & TF_CLASSED)) continue;
      vec* members = bs_members(static_cast<bitset*>(vec_get(view_objects, i)));
      for (uint32_t k = 0; k < vec_size(members); k++) {
        cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, k));
        cg_type* held = o ? held_pointer(o) : nullptr;
        if (!held || held == view || held->ptr_size == view->ptr_size) continue;
        if (held->ptr_size == 2 && view->ptr_size == 1) changed |= widen_to_two(view);
        else if (held->ptr_size == 1 && view->ptr_size == 2) changed |= widen_to_two(held);
      }
      vec_free(members);
    }
    if (!changed) break;
  }
}
}  // namespace

// ---- memory objects ----------------------------------------------------------------

cg_symbol* memory_object(memory_kind kind) {
  if (memory[kind]) return memory[kind];
  cg_symbol* s = sym_new_unlinked(kind == MEM_ROM ? "ROM" : "RAM");
  s->kind = 'F';
  s->storage = SC_STATIC;
  s->flags |= SF_ABSOLUTE | SF_MADE | SF_HIDDEN | SF_KEPT;
  s->abs_addr = 0;
  uint32_t count = kind == MEM_ROM ? program_memory_size() : kind == MEM_SMALL_RAM ? 255 : (chip.ram_top ? chip.ram_top : 0x1000);
  cg_type* a = type_array(base.uc, count);
  s->type = kind == MEM_ROM ? type_qualify(a, Q_CONST) : a;
  memory[kind] = s;
  return s;
}

cg_symbol* memory_object_for(cg_type* target, cg_type* source, int32_t value) {
  if (type_quals(target) & Q_CONST) return memory_object(MEM_ROM);
  if (value == 0 || (source && type_size(source) == 1)) return memory_object(MEM_SMALL_RAM);
  return memory_object(MEM_RAM);
}

int memory_object_kind(const cg_symbol* o) {
  for (int k = MEM_ROM; k <= MEM_RAM; k++)
    if (o && o == memory[k]) return k;
  return -1;
}

// ---- building and solving ----------------------------------------------------------------

void pt_scan_function(cg_func* f) {
  func_open_stmts(f);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++)
    tree_walk(WALK_NLR, nullptr, static_cast<node*>(vec_get(f->stmts, i)), scan_visitor);
  func_close_stmts(f);
  // Parameters take the values stored into the parameter block.
  pt_node* block = contents(parameter_block(f->sym, false));
  for (uint32_t i = 0; i < vec_size(f->sym->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->sym->params, i));
    if (holds_values(p->type)) feed(contents(p), block);
  }
  for (uint32_t i = 0; i < vec_size(f->sym->autos); i++) {   // parameters that became register autos
    cg_symbol* a = static_cast<cg_symbol*>(vec_get(f->sym->autos, i));
    if ((a->flags & SF_REG_RESIDENT) && holds_values(a->type)) feed(contents(a), block);
  }
}

void pt_scan_program() {
  for (uint32_t i = 0; i < vec_size(rd.variables); i++) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    if (!holds_values(v->type)) continue;
    for (uint32_t k = 0; k < vec_size(v->init_items); k++) feed(contents(v), value_of(static_cast<node*>(vec_get(v->init_items, k)), 0));
    bool outside = (v->flags & (SF_ABSOLUTE | SF_VOLATILE | SF_FROM_ASM | SF_NO_STORAGE)) ||
                   (type_quals(v->type) & Q_VOLATILE);
    if (outside) from_outside(v);
  }
  // A called function without a body returns a pointer into the small RAM
  // object, or program memory for a pointer to const.
  for (uint32_t i = 0; i < vec_size(pg.bodiless); i++) {
    cg_symbol* f = static_cast<cg_symbol*>(vec_get(pg.bodiless, i));
    cg_type* ft = type_strip(f->type);
    cg_type* r = ft && ft->kind == TK_FUNCTION ? type_strip(ft->sub) : nullptr;
    if (!r || r->kind != TK_POINTER || type_is_function_pointer(r)) continue;
    bs_add(contents(parameter_block(f, false))->objects, memory_object_for(r->sub, nullptr, 0)->number);
  }
  // A call through a pointer stores its arguments into the pointer's block
  // "sp_p": every function the pointer may hold takes them as its parameters
  // (as a direct call's arguments reach the callee's own block).
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if (!(g->kind & GK_CALLED_PTR)) continue;
    char* name = xsprintf("sp_%s", g->sym->asm_name ? g->sym->asm_name : g->sym->name);
    cg_symbol* block = sym_find(name);
    free(name);
    if (!block || !(block->flags & SF_MADE)) continue;
    vec* targets = g->sym->targets && vec_size(g->sym->targets) ? g->sym->targets : pg.address_taken;
    for (uint32_t k = 0; targets && k < vec_size(targets); k++) {
      cg_symbol* t = static_cast<cg_symbol*>(vec_get(targets, k));
      if (is_function_symbol(t)) feed(contents(parameter_block(t, false)), contents(block));
    }
  }
}

bool pt_solve() {
  bool grew = false;
  for (bool again = true; again;) {
    again = false;
    for (uint32_t i = 0; nodes && i < vec_size(nodes); i++) {
      pt_node* n = static_cast<pt_node*>(vec_get(nodes, i));
      for (uint32_t k = 0; k < vec_size(n->loads); k++) {
        pt_load* l = static_cast<pt_load*>(vec_get(n->loads, k));
        if (!bs_not_subset(l->address->objects, l->seen)) continue;
        bitset* fresh = bs_subtract_new(l->address->objects, l->seen);
        bs_union(l->seen, fresh);
        vec* members = bs_members(fresh);
        for (uint32_t j = 0; j < vec_size(members); j++) {
          cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, j));
          if (o) feed(n, contents(o));
        }
        vec_free(members);
        bs_free(fresh);
      }
      for (uint32_t k = 0; k < vec_size(n->stores); k++) {
        pt_store* s = static_cast<pt_store*>(vec_get(n->stores, k));
        if (!bs_not_subset(s->address->objects, s->seen)) continue;
        bitset* fresh = bs_subtract_new(s->address->objects, s->seen);
        bs_union(s->seen, fresh);
        vec* members = bs_members(fresh);
        for (uint32_t j = 0; j < vec_size(members); j++) {
          cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, j));
          if (o) feed(contents(o), s->value);
        }
        vec_free(members);
        bs_free(fresh);
        again = true;
      }
      for (uint32_t k = 0; k < vec_size(n->from); k++) {
        pt_node* f = static_cast<pt_node*>(vec_get(n->from, k));
        if (bs_not_subset(f->objects, n->objects)) {
          bs_union(n->objects, f->objects);
          again = grew = true;
        }
      }
    }
  }
  return grew;
}

// A pointer variable joins the array elements, which keep the size their
// declared type has. (A structure's pointer members keep their classes: the
// structure's size, and sizeof of a member, follow them.)
static void keep_declared_size(cg_type* t) {
  t = type_strip(t);
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t) || !(t->flags & TF_CLASSED)) return;
  if (!element_types) element_types = vec_new(), element_sizes = vec_new();
  vec_push(element_types, t);
  vec_push(element_sizes, (void*)(uintptr_t)2);
}

namespace {
// A pointer cast's type takes the class of the value it converts, so a read
// or a step through the cast pointer reaches every memory the value may
// point into, and a cast of a pointer's own address (*(T **)&p, as va_arg
// steps its list) has the size of that pointer. The value's node is made
// before the closure runs, so a value read from memory (an array element,
// *pp) has its objects too, not only a variable's.
vec* casts = nullptr;   // triples: the cast's type, the pt_node* of the value it converts, the value's type

vec* byte_viewed = nullptr;   // pointer variables whose address is cast to another pointer type

vec* va_reads = nullptr;      // pairs: va_arg's step over an argument (its type points to it), the step's pt_node

// The variable an address names, or null.
cg_symbol* addressed_variable(node* a) {
  if (!a || a->op != OP_ADDR) return nullptr;
  node* x = a->left;
  return x && x->op == OP_ID && x->sym && x->sym->kind == 'F' ? x->sym : nullptr;
}

// The pointer an argument read by va_arg holds, or null when it holds none.
cg_type* va_read_pointer(cg_type* step) {
  cg_type* t = type_strip(step);
  t = t && t->kind == TK_POINTER ? type_strip(t->sub) : nullptr;
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t) || !(t->flags & TF_CLASSED)) return nullptr;
  return t;
}

// A pointer passed past a variadic function's named parameters is read by
// va_arg with the class of the pointer type it names, whatever class the
// caller's value had: a 1-byte pointer to a string literal (a member of a
// record the program fills only with literals) went into sprintf's block as
// one byte, and _doprnt read two. Each parameter block keeps the class word
// of every pointer read from it (the caller converts its argument to that
// class, lower_call), and the reads of the blocks one va_list may step
// through take the words of them all, so every read of a block and every
// argument stored into it agree.
void agree_variadic_reads() {
  for (int round = 0; round < 8; round++) {
    bool grew_any = false;
    for (uint32_t i = 0; va_reads && i + 1 < vec_size(va_reads); i += 2) {
      cg_type* t = va_read_pointer(static_cast<cg_type*>(vec_get(va_reads, i)));
      pt_node* v = static_cast<pt_node*>(vec_get(va_reads, i + 1));
      if (!t || !v) continue;
      uint32_t w = t->ptr_word;
      vec* members = bs_members(v->objects);
      for (uint32_t k = 0; k < vec_size(members); k++) {
        cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, k));
        if (!o) continue;
        o->va_read_word |= t->ptr_word;
        w |= o->va_read_word;
      }
      vec_free(members);
      if (w == t->ptr_word) continue;
      t->ptr_word = w;
      t->ptr_size = (uint8_t)pt_class_size(w);
      grew_any = true;
    }
    if (!grew_any) break;
  }
}

node* cast_visitor(void*, node* n, bool, bool, bool) {
  if (n->marks & NM_VA_STEP) {   // va_arg stepping over an argument in a parameter block
    if (!va_reads) va_reads = vec_new();
    vec_push(va_reads, n->type);
    vec_push(va_reads, value_of(n, 0));
  }
  if (n->op != OP_CONV || !n->left || !type_is_pointer(n->type) || type_is_function_pointer(n->type)) return n;
  // A pointer variable's address cast to a pointer to something that is no pointer (char *,
  // void *): its bytes are reached as bytes, copied or cleared by sizes taken from declared types
  // (sizeof(int *)). A cast to another pointer's pointer (*(T **)&ap, as va_arg steps its list)
  // reads it as a pointer, which the cast's class below sizes alike.
  cg_symbol* o = addressed_variable(n->left);
  cg_type* to = type_strip(n->type);
  if (o && type_is_pointer(o->type) && !type_is_function_pointer(o->type) && !type_is_pointer(to->sub)) {
    if (!byte_viewed) byte_viewed = vec_new();
    vec_push(byte_viewed, o);
  }
  if (!type_is_pointer(n->left->type) && !is_array(n->left->type)) return n;
  pt_node* v = type_is_function_pointer(n->left->type) ? code_value(n->left) : value_of(n->left, 0);
  if (!v) return n;
  if (!casts) casts = vec_new();
  vec_push(casts, n->type);
  vec_push(casts, v);
  vec_push(casts, n->left->type);
  return n;
}
}  // namespace

void pt_finish() {
  // Pointer parameters that nothing in the program gives a value but that
  // are reached from outside point anywhere.
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    if (!(f->flags & (SF_FROM_ASM | SF_CALLED_PTR)) && f != pg.root && !(function_quals(f->type) & Q_INTERRUPT)) continue;
    for (uint32_t k = 0; k < vec_size(f->params); k++) {
      cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, k));
      if (!pt_has_targets(p)) from_outside(p);
    }
  }
  // A function without a body is code the analysis cannot see (assembly, or a
  // module compiled apart): a pointer parameter of it takes any value its
  // declared type allows, anywhere in RAM and, for a pointer to const, in
  // program memory too, so its size never depends on what this program passes.
  for (uint32_t i = 0; i < vec_size(pg.bodiless); i++) {
    cg_symbol* f = static_cast<cg_symbol*>(vec_get(pg.bodiless, i));
    for (uint32_t k = 0; k < vec_size(f->params); k++) any_declared_target(static_cast<cg_symbol*>(vec_get(f->params, k)));
  }
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_func* f = static_cast<cg_func*>(vec_get(rd.functions, i));
    func_open_stmts(f);
    for (uint32_t k = 0; k < vec_size(f->stmts); k++)
      tree_walk(WALK_NLR, nullptr, static_cast<node*>(vec_get(f->stmts, k)), cast_visitor);
    func_close_stmts(f);
  }
  pt_solve();
  is_done = true;
  sym_pointer_analysis_done = true;
  vec* all = sym_all();
  for (uint32_t i = 0; i < vec_size(all); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    if (s->kind != 'F' || (s->flags & SF_MEMBER) || !holds_values(s->type) || is_function_symbol(s)) continue;
    bitset* objects = s->points_to ? static_cast<pt_node*>(s->points_to)->objects : nullptr;
    bitset* empty = objects ? nullptr : bs_new();
    mark_type(s->type, objects ? objects : empty, 0);
    if (empty) bs_free(empty);
  }
  for (uint32_t i = 0; casts && i + 2 < vec_size(casts); i += 3) {
    pt_node* v = static_cast<pt_node*>(vec_get(casts, i + 1));
    if (!bs_is_empty(v->objects)) mark_type(static_cast<cg_type*>(vec_get(casts, i)), v->objects, 0);
  }
  // A function's pointer result takes the class of what its return
  // statements store into its block, as its callers read it from there.
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    cg_type* ft = type_strip(f->type);
    cg_type* r = ft && ft->kind == TK_FUNCTION ? ft->sub : nullptr;
    if (!r || !holds_values(r)) continue;
    mark_type(r, contents(parameter_block(f, false))->objects, 0);
  }
  pt_frames_banked = frames_may_be_banked();
  pt_frames_access_needed = false;
  for (uint32_t i = 0; i < vec_size(marked_types); i++) {
    cg_type* t = static_cast<cg_type*>(vec_get(marked_types, i));
    t->ptr_size = (uint8_t)pt_class_size(t->ptr_word);
    if ((t->ptr_word & PC_UNKNOWN) && t->ptr_size == 1) pt_frames_access_needed = true;
  }
  // An array's elements are indexed with the size its declared pointer type
  // has (the front end scales indexes by it): a pointer element whose class
  // would be narrower takes a 2-byte class that also holds what it points to
  // (1-byte access or small-constant pointers become RAM or RAM/ROM ones).
  // So does a pointer variable whose bytes are reached through a cast of its
  // address: a copy of sizeof(int *) bytes into a pointer given one byte ran
  // into the next object.
  for (uint32_t i = 0; i < vec_size(byte_viewed); i++) keep_declared_size(static_cast<cg_symbol*>(vec_get(byte_viewed, i))->type);
  for (uint32_t i = 0; i < vec_size(element_types); i++) {
    cg_type* t = static_cast<cg_type*>(vec_get(element_types, i));
    uint32_t declared = (uint32_t)(uintptr_t)vec_get(element_sizes, i);
    if (t->ptr_size >= declared || declared != 2 || (t->ptr_word & PC_FUNCTION)) continue;
    t->ptr_word |= PC_BANKED;
    t->ptr_size = (uint8_t)pt_class_size(t->ptr_word);
  }
  // A pointer read through a pointer to it (the char * of a char **) is read
  // with one size wherever it lies: a view of an array whose elements were
  // widened is widened too, and so is a pointer variable a widened view may
  // reach, until they all agree.
  agree_views();
  // A cast pointer holds what the pointer it converts holds, so its class
  // takes in that pointer's class (a widened array element's too): a mixed
  // RAM/ROM value is never narrowed to one memory by a cast. Casts of casts
  // pass a class on through a few rounds.
  for (int round = 0; round < 8; round++) {
    bool grew_any = false;
    for (uint32_t i = 0; casts && i + 2 < vec_size(casts); i += 3) {
      cg_type* to = type_strip(static_cast<cg_type*>(vec_get(casts, i)));
      cg_type* from = type_strip(static_cast<cg_type*>(vec_get(casts, i + 2)));
      if (!to || !from || to->kind != TK_POINTER || from->kind != TK_POINTER || to == from) continue;
      if (!(to->flags & TF_CLASSED) || !(from->flags & TF_CLASSED) || ((to->ptr_word | from->ptr_word) & PC_FUNCTION)) continue;
      if (!(from->ptr_word & ~to->ptr_word)) continue;
      to->ptr_word |= from->ptr_word;
      to->ptr_size = (uint8_t)pt_class_size(to->ptr_word);
      grew_any = true;
    }
    if (!grew_any) break;
  }
  agree_variadic_reads();
  // Sizes changed: structures and parameter blocks are laid out again.
  for (uint32_t i = 0; i < vec_size(all); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    cg_type* t = s->kind == 'D' ? type_strip(s->type) : nullptr;
    if (t && t->kind == TK_STRUCT && t->st && t->st->is_laid_out) {
      t->st->is_laid_out = false;
      struct_layout(t);
    }
  }
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) layout_parameters(static_cast<cg_func*>(vec_get(rd.functions, i))->sym);
  for (uint32_t i = 0; i < vec_size(pg.bodiless); i++) layout_parameters(static_cast<cg_symbol*>(vec_get(pg.bodiless, i)));
  relayout_initialisers();
}

void pt_reset() {
  for (uint32_t i = 0; nodes && i < vec_size(nodes); i++) {
    pt_node* n = static_cast<pt_node*>(vec_get(nodes, i));
    if (n->sym) n->sym->points_to = nullptr;
    for (uint32_t k = 0; k < vec_size(n->loads); k++) {
      pt_load* l = static_cast<pt_load*>(vec_get(n->loads, k));
      bs_free(l->seen);
      free(l);
    }
    for (uint32_t k = 0; k < vec_size(n->stores); k++) {
      pt_store* s = static_cast<pt_store*>(vec_get(n->stores, k));
      bs_free(s->seen);
      free(s);
    }
    bs_free(n->objects);
    vec_free(n->from);
    vec_free(n->loads);
    vec_free(n->stores);
    free(n);
  }
  if (nodes) vec_clear(nodes);
  if (marked_types) vec_clear(marked_types);
  if (casts) vec_clear(casts);
  if (byte_viewed) vec_clear(byte_viewed);
  if (va_reads) vec_clear(va_reads);
  if (element_types) vec_clear(element_types), vec_clear(element_sizes);
  for (uint32_t i = 0; i < vec_size(view_objects); i++) bs_free(static_cast<bitset*>(vec_get(view_objects, i)));
  if (view_types) vec_clear(view_types), vec_clear(view_objects);
  for (cg_symbol*& m : memory) m = nullptr;
  is_done = false;
}

// ---- results ----------------------------------------------------------------

bool pt_is_done() { return is_done; }

uint32_t pt_class_word(cg_symbol* s) {
  if (!s || !s->points_to) return 0;
  return word_of_set(static_cast<pt_node*>(s->points_to)->objects);
}

uint32_t pt_largest_object(cg_symbol* s) {
  if (!s || !s->points_to) return 0;
  uint32_t largest = 0;
  vec* members = bs_members(static_cast<pt_node*>(s->points_to)->objects);
  for (uint32_t i = 0; i < vec_size(members); i++) {
    cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, i));
    uint32_t size = o ? type_size(o->type) : 0;
    if (size == 0) {   // an object of unknown size: no bound
      largest = 0;
      break;
    }
    if (size > largest) largest = size;
  }
  vec_free(members);
  return largest;
}

// Bytes that hold every offset within an object of the size given: 0 to
// the size (one past the end included) for an unsigned index; minus the
// size to the size for a signed one, which needs the range of twice the
// size. 0 for an unknown size.
uint32_t index_width_for(uint32_t size, bool is_signed) {
  if (size == 0) return 0;
  uint64_t range = is_signed ? 2 * (uint64_t)size : size;
  return range <= 0xFF ? 1 : range <= 0xFFFF ? 2 : range <= 0xFFFFFF ? 3 : 4;
}

uint32_t pt_index_width(cg_symbol* s, bool is_signed) { return index_width_for(pt_largest_object(s), is_signed); }

uint32_t pt_target_count(cg_symbol* s) {
  return s && s->points_to ? bs_count(static_cast<pt_node*>(s->points_to)->objects) : 0;
}

bool pt_has_targets(cg_symbol* s) { return pt_target_count(s) > 0; }

// Whether a pointer may hold an address made from an integer that can lie
// anywhere in RAM or in program memory (beyond the 12 bits of a pair).
bool pt_reaches_made_address(cg_symbol* s) {
  if (!s || !s->points_to) return false;
  vec* members = bs_members(static_cast<pt_node*>(s->points_to)->objects);
  bool any = false;
  for (uint32_t i = 0; i < vec_size(members) && !any; i++) {
    int k = memory_object_kind(symbol_of((uint32_t)(uintptr_t)vec_get(members, i)));
    any = k == MEM_RAM || k == MEM_ROM;
  }
  vec_free(members);
  return any;
}

void pt_dump(FILE* out) {
  vec* all = sym_all();
  for (uint32_t i = 0; i < vec_size(all); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    if (!s->points_to || !type_is_pointer(s->type) || type_is_function_pointer(s->type)) continue;
    uint32_t w = pt_class_word(s);
    fprintf(out, "pt %s class %05X size %u letter %c targets", s->name, (unsigned)w, pt_class_size(w),
            pt_class_letter(w));
    vec* members = bs_members(static_cast<pt_node*>(s->points_to)->objects);
    for (uint32_t k = 0; k < vec_size(members); k++) {
      cg_symbol* o = symbol_of((uint32_t)(uintptr_t)vec_get(members, k));
      fprintf(out, " %s", o ? o->name : "?");
    }
    vec_free(members);
    fputc('\n', out);
  }
}
