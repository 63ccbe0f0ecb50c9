// Initialisers. A static object's initial value becomes an [i record of
// items: an aggregate level opens with ":U .." and closes with "..", a
// character of a string is "-> c `c", a scalar a constant converted to the
// element's type. An auto scalar's initial value becomes an assignment; an
// auto aggregate is copied from an anonymous static that holds its value,
// or, in assignment mode (the other -R flag), assigned element by element.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

// Where the items go: text of an [i record, or assignments to elements, or
// both while a const auto aggregate waits to learn whether its values are
// all constants (then it is a static with the text, else an auto given the
// assignments).
struct init_sink {
  bool assign = false;
  FILE* text = nullptr;           // data mode (and the const auto's trial): the items
  bool non_constant = false;      // the trial met a value that is no constant
  node** stmts = nullptr;         // assignment mode: the assignments
  int n_stmts = 0, cap_stmts = 0;
  bool error = false;
  bool partial = false;           // some element or member was given no value
};

void push_stmt(init_sink* k, node* e) {
  if (k->n_stmts == k->cap_stmts) {
    k->cap_stmts = k->cap_stmts ? 2 * k->cap_stmts : 16;
    k->stmts = static_cast<node**>(xrealloc(k->stmts, sizeof(node*) * (size_t)k->cap_stmts));
  }
  k->stmts[k->n_stmts++] = e;
}

void open_level(init_sink* k) {
  if (k->text) fputs(":U ..\n", k->text);
}

void close_level(init_sink* k) {
  if (k->text) fputs("..\n", k->text);
}

// One scalar item: written, or assigned to the element lv (or both).
void item(init_sink* k, node* lv, node* value) {
  if (k->text && k->assign && !expr_is_constant(value)) {
    k->non_constant = true;
  } else if (k->text) {
    ic_declare_used(value);
    ic_expr(k->text, value);
    fputc('\n', k->text);
  }
  if (!k->assign) {
    tree_free(value);
    return;
  }
  node* a = node_binary(T_ASSIGN, lv ? tree_copy(lv) : nullptr, value);
  a->type = lv ? lv->type : value->type;
  push_stmt(k, a);
}

node* element(node* lv, int32_t i) {
  return lv ? expr_subscript(tree_copy(lv), node_leaf_int(i, B_INT), false) : nullptr;
}

node* member(node* lv, symbol* m) {
  if (!lv || !m->name) return nullptr;
  return expr_member(tree_copy(lv), m->name);
}

bool is_char_array(const type_desc* t) {
  if (t->deriv != D_ARRAY) return false;
  type_desc e = type_element(t);
  e = type_resolve(&e);
  return e.deriv == D_NONE && e.ptr_mask == 0 && (e.kind & ~1) == B_CHAR;
}

// The characters of a string literal; the zero when there is room.
int32_t string_items(init_sink* k, node* lv, int32_t dim) {
  char* bytes = lex_take_text();
  int32_t n = g_tok.str.length - 1;   // characters without the zero
  if (dim >= 0 && n > dim) { msg_report(MSG_TOO_MANY_INITS); n = dim; }
  if (dim > 0 && n == dim) msg_report(MSG_NOT_NULL_TERMINATED);
  bool zero = dim < 0 || n < dim;
  for (int32_t i = 0; i < n + (zero ? 1 : 0); i++) {
    int c = i < n ? (int8_t)bytes[i] : 0;
    if (!k->assign) {   // item() writes the text too when there are assignments
      fprintf(k->text, "-> %d `c\n", c);
      continue;
    }
    node* e = element(lv, i);
    item(k, e, expr_convert_mode(node_leaf_int(c, B_INT), &e->type, CV_EXPLICIT));
    tree_free(e);
  }
  free(bytes);
  return zero ? n + 1 : n;
}

// An array of wchar_t's size (2 bytes, integral), which L"..." initialises.
bool is_wide_array(const type_desc* t) {
  if (t->deriv != D_ARRAY) return false;
  type_desc e = type_element(t);
  e = type_resolve(&e);
  return e.deriv == D_NONE && e.ptr_mask == 0 && type_is_integral(&e) && (e.kind & ~1) != B_BIT &&
         type_size_of_kind(e.kind) == 2;
}

// The units of a wide string literal (low byte first); the zero when there is room.
int32_t wide_string_items(init_sink* k, node* lv, int32_t dim, const type_desc* elem) {
  char* owned = lex_take_text();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(owned);
  int32_t n = g_tok.str.length / 2 - 1;   // units without the zero
  if (dim >= 0 && n > dim) { msg_report(MSG_TOO_MANY_INITS); n = dim; }
  if (dim > 0 && n == dim) msg_report(MSG_NOT_NULL_TERMINATED);
  bool zero = dim < 0 || n < dim;
  for (int32_t i = 0; i < n + (zero ? 1 : 0); i++) {
    int32_t unit = i < n ? bytes[2 * i] | bytes[2 * i + 1] << 8 : 0;
    node* e = element(lv, i);
    item(k, e, expr_convert_mode(node_leaf_int(unit, B_INT + 1), elem, CV_EXPLICIT));
    tree_free(e);
  }
  free(owned);
  return zero ? n + 1 : n;
}

// A wide string literal next: taken (true), or left for the item list.
bool wide_string_next() {
  if (lex_peek() != T_STRING) return false;
  lex_next();
  if (g_tok_type == B_SHORT + 1) return true;
  lex_push_back(T_STRING);
  return false;
}

int32_t initialise(init_sink* k, const type_desc* t, node* lv, int depth);

// After an element: "," and more to come (true), or the end of this level.
bool next_element(bool braces, bool room) {
  if (lex_peek() != T_COMMA) return false;
  if (!braces && !room) return false;   // the "," belongs to the enclosing list
  lex_next();
  return lex_peek() != T_RBRACE;
}

void close_brace_of(bool braces) {
  if (!braces) return;
  if (lex_peek() == T_COMMA) lex_next();
  int u = lex_next();
  if (u != T_RBRACE) {
    msg_report(MSG_RBRACE_EXPECTED);
    lex_push_back(u);
  }
}

void close_brace(init_sink* k, bool braces) {
  if (!braces || k->error) return;
  int u = lex_next();
  if (u != T_RBRACE) {
    msg_report(MSG_RBRACE_EXPECTED);
    lex_push_back(u);
    k->error = true;
  }
}

int32_t array_items(init_sink* k, const type_desc* t, node* lv, int depth) {
  int32_t dim = t->count > 0 ? t->count : -1;
  type_desc elem = type_element(t);
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  if (!braces && dim < 0 && depth > 0) {   // an inner array of unknown size needs braces
    msg_report(MSG_LBRACE_EXPECTED);
    k->error = true;
    return 0;
  }
  int32_t n = 0;
  open_level(k);
  if (is_char_array(t) && lex_peek() == T_STRING) {
    lex_next();
    if (g_tok_type == B_SHORT + 1) {   // a wide literal for characters
      msg_report(MSG_ILLEGAL_INIT);
    } else {
      n = string_items(k, lv, dim);
    }
  } else if (is_wide_array(t) && wide_string_next()) {
    n = wide_string_items(k, lv, dim, &elem);
  } else {
    for (;;) {
      if (braces && lex_peek() == T_RBRACE) break;
      if (dim >= 0 && n >= dim) {
        msg_report(MSG_TOO_MANY_INITS);
        k->error = true;
        break;
      }
      node* e = element(lv, n);
      initialise(k, &elem, e, depth + 1);
      tree_free(e);
      n++;
      if (k->error || !next_element(braces, dim < 0 || n < dim)) break;
    }
  }
  if (dim >= 0 && n < dim) k->partial = true;
  close_level(k);
  close_brace(k, braces);
  return n;
}

void struct_items(init_sink* k, const type_desc* t, node* lv, int depth) {
  symbol* tag = t->ref;
  if (!tag || !(tag->flags & SF_DEFINED)) {
    msg_report(MSG_UNDEFINED_STRUCT, tag && tag->name ? tag->name : "");
    k->error = true;
    return;
  }
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  open_level(k);
  int n = tag->n_members, given = 0;   // members up to `given` have their values
  for (int i = 0; i < n && !k->error; i++) {
    symbol* m = tag->member_list[i];
    given = i + 1;
    if (m->flags & SF_BITFIELD_UNNAMED) {
      if (k->text) fputs("-> 0 `uc\n", k->text);
      continue;
    }
    if (lex_peek() == T_RBRACE) { given = i; break; }
    node* e = member(lv, m);
    initialise(k, &m->type, e, depth + 1);
    tree_free(e);
    if (t->kind == B_UNION) { given = n; break; }   // a union initialises its first member
    if (k->error || !next_element(braces, i + 1 < n)) break;
  }
  for (int i = given; i < n; i++)
    if (!(tag->member_list[i]->flags & SF_BITFIELD_UNNAMED)) k->partial = true;
  if (braces && !k->error && lex_peek() == T_COMMA) lex_next();
  if (braces && !k->error && lex_peek() != T_RBRACE) {
    msg_report(MSG_TOO_MANY_INITS);
    k->error = true;
  }
  close_level(k);
  close_brace(k, braces);
}

void scalar_item(init_sink* k, const type_desc* t, node* lv) {
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  node* e = expr_parse(X_ARG);
  if (!e) { k->error = true; return; }
  e = expr_convert_mode(e, t, CV_ASSIGN);
  if (!k->assign && !expr_is_constant(e)) msg_report(MSG_CONST_EXPR_REQUIRED);
  item(k, lv, e);
  if (braces && lex_peek() == T_COMMA) lex_next();
  close_brace(k, braces);
}

int32_t initialise(init_sink* k, const type_desc* t, node* lv, int depth) {
  if (depth > 100) { msg_report(MSG_INIT_SYNTAX); k->error = true; return 0; }
  type_desc r = type_resolve(t);
  if (r.deriv == D_ARRAY) return array_items(k, &r, lv, depth);
  if (type_is_struct(&r) && k->assign && depth == 0 && lex_peek() != T_LBRACE) {
    scalar_item(k, t, lv);   // an auto structure given a value of its type
    return 1;
  }
  if (type_is_struct(&r)) { struct_items(k, &r, lv, depth); return 1; }
  if (type_is_scalar(&r)) { scalar_item(k, t, lv); return 1; }
  msg_report(MSG_ILLEGAL_INIT);
  k->error = true;
  return 0;
}

node* ident_of(symbol* s) {
  node* id = node_new(T_IDENT);
  id->sym = s;
  id->type = s->type;
  return id;
}

// An array without a dimension takes the number of its elements.
void set_count(symbol* s, int32_t n) {
  if (s->type.deriv == D_ARRAY && s->type.count <= 0 && n > 0) {
    s->type.count = n;
    s->type.dim = nullptr;
    if (s->name) type_check_size(&s->type, s->name);   // an anonymous copy: its auto reports
  }
}

void finish(symbol* s, init_sink* k) {
  if (!k->error) return;
  msg_report(MSG_INIT_SYNTAX);
  lex_skip_statement();
  (void)s;
}

// The [v record of s and its [i record holding the initial values written to text.
static void write_initial_values(symbol* s, const char* text, size_t size) {
  ic_var(s, false);
  ic_position(g_code);
  fprintf(g_code, "[i %s\n", sym_asm_name(s));
  fwrite(text, 1, size, g_code);
  fputs("]\n", g_code);
}

// The text of the initial values being written, held here so that a fatal
// message inside an initialiser leaves nothing unreachable (init_reset frees it).
struct held_text {
  FILE* f = nullptr;
  char* text = nullptr;
  size_t size = 0;
} held;

void held_release() {
  if (held.f) fclose(held.f);
  free(held.text);
  held = held_text{};
}

FILE* held_open() {
  held_release();
  held.f = open_memstream(&held.text, &held.size);
  if (!held.f) msg_report(MSG_CANT_OPEN_FILE, "temporary", "memory");
  return held.f;
}

// The text written, after the stream is closed.
void held_close() {
  fclose(held.f);
  held.f = nullptr;
}

// Data mode: the [v record and the [i record of s.
void data_mode(symbol* s) {
  init_sink k;
  k.text = held_open();
  int32_t n = initialise(&k, &s->type, nullptr, 0);
  held_close();
  set_count(s, n);
  write_initial_values(s, held.text, held.size);
  held_release();
  finish(s, &k);
}

// Writes and frees an expression statement.
void statement(node* e) {
  ic_expr_record(e);
  tree_free(e);
}

node* small_leaf(int v) {
  node* n = node_leaf_int(v, B_VOID);
  n->op = O_SMALL;
  return n;
}

// A new auto of the given type, for the code that clears an auto.
symbol* clearing_temp(const type_desc& t) {
  symbol* v = sym_new_temp();
  v->kind = S_AUTO;
  v->flags |= SF_OBJECT | SF_DEFINED;
  v->type = t;
  ic_var(v, false);
  return v;
}

// Clears every byte of the auto s. Up to eight bytes are cleared one by one
// (one instruction each); a larger object by a pointer stepped over it, up to
// 255 bytes with a count taken down to zero (p = (unsigned char *)&s;
// n = size; top: *p++ = 0; if (--n != 0) goto top), a larger one until the
// pointer reaches the object's end (top: *p++ = 0; if (p != end) goto top).
void clear_auto(symbol* s) {
  int32_t size = type_size(&s->type);
  if (size <= 0) return;
  type_desc byte;
  byte.kind = B_CHAR + 1;
  type_desc byte_ptr = byte;
  type_add_pointer(&byte_ptr);
  node* whole = s->type.deriv == D_ARRAY || type_resolve(&s->type).deriv == D_ARRAY ? expr_value(ident_of(s))
                                                                                   : expr_unary(T_ADDR, ident_of(s));
  node* bytes = expr_convert(whole, &byte_ptr, true);
  if (size <= 8) {
    for (int32_t k = 0; k < size; k++)
      statement(expr_make(T_ASSIGN, expr_subscript(k + 1 < size ? tree_copy(bytes) : bytes,
                                                   node_leaf_int(k, B_INT), false),
                          node_leaf_int(0, B_INT)));
    return;
  }
  symbol* p = clearing_temp(byte_ptr);
  int top = sym_new_label();
  node* more;
  if (size <= 255) {
    type_desc count;
    count.kind = B_CHAR + 1;
    symbol* n = clearing_temp(count);
    statement(expr_make(T_ASSIGN, ident_of(p), bytes));
    statement(expr_make(T_ASSIGN, ident_of(n), node_leaf_int(size, B_INT)));
    more = expr_condition(expr_make(T_NE, expr_incdec(T_DEC, ident_of(n)), node_leaf_int(0, B_INT)));
  } else {
    node* end = expr_make(T_PLUS, tree_copy(bytes), node_leaf_int(size, B_INT + 1));
    statement(expr_make(T_ASSIGN, ident_of(p), bytes));
    more = expr_condition(expr_make(T_NE, ident_of(p), end));
  }
  ic_label(top);
  statement(expr_make(T_ASSIGN, expr_unary(T_DEREF, expr_incdec(T_POSTINC, ident_of(p))), node_leaf_int(0, B_INT)));
  statement(node_binary(O_CJUMP, more, small_leaf(top)));
}

// Assignment mode: one assignment per element. When some element or member
// was given no value, the object is cleared first: the rest is zero, as in
// a static object (the stack holds what earlier calls left there).
void write_assignments(symbol* s, init_sink* k) {
  ic_var(s, false);
  if (k->partial && !k->error) clear_auto(s);
  for (int i = 0; i < k->n_stmts; i++) {
    ic_expr_record(k->stmts[i]);
    tree_free(k->stmts[i]);
  }
  free(k->stmts);
  k->stmts = nullptr;
}

void assignment_mode(symbol* s) {
  init_sink k;
  k.assign = true;
  node* id = ident_of(s);
  int32_t n = initialise(&k, &s->type, id, 0);
  tree_free(id);
  set_count(s, n);
  write_assignments(s, &k);
  finish(s, &k);
}

// A const auto aggregate under -R: a static holding its value when every
// value is a constant, else an auto given them by assignments (an array of
// const pointers to autos, `u8 **const a[2] = {&px, &px};`).
void const_auto_aggregate(symbol* s) {
  init_sink k;
  k.assign = true;
  k.text = held_open();
  node* id = ident_of(s);
  int32_t n = initialise(&k, &s->type, id, 0);
  tree_free(id);
  held_close();
  set_count(s, n);
  if (k.non_constant || k.error) {
    write_assignments(s, &k);
  } else {
    for (int i = 0; i < k.n_stmts; i++) tree_free(k.stmts[i]);
    free(k.stmts);
    s->kind = S_STATIC;
    write_initial_values(s, held.text, held.size);
  }
  held_release();
  finish(s, &k);
}

// An auto aggregate without assignment mode: copied from an anonymous static.
void copied_from_static(symbol* s) {
  symbol* copy = sym_new_temp();
  copy->kind = S_STATIC;
  copy->flags |= SF_OBJECT | SF_DEFINED | SF_INIT;
  copy->type = s->type;
  data_mode(copy);
  set_count(s, copy->type.count > 0 ? copy->type.count : 0);
  ic_var(s, false);
  node* a = node_binary(T_ASSIGN, ident_of(s), ident_of(copy));
  a->type = s->type;
  ic_expr_record(a);
  tree_free(a);
}

// A const auto scalar under -R: static when its initial value is a
// constant, else an auto assigned its value.
void const_auto(symbol* s) {
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  node* e = expr_parse(X_ARG);
  if (braces) close_brace_of(braces);
  if (!e) return;
  e = expr_convert_mode(e, &s->type, CV_ASSIGN);
  if (expr_is_constant(e)) {
    s->kind = S_STATIC;
    ic_var(s, false);
    ic_position(g_code);
    fprintf(g_code, "[i %s\n", sym_asm_name(s));
    ic_declare_used(e);
    ic_expr(g_code, e);
    fputs("\n]\n", g_code);
    tree_free(e);
    return;
  }
  ic_var(s, false);
  node* a = node_binary(T_ASSIGN, ident_of(s), e);
  a->type = s->type;
  ic_expr_record(a);
  tree_free(a);
}

}  // namespace

void init_parse(symbol* s) {
  sym_define(s);
  uint32_t persistent = g_qual_bit[RQ_PERSISTENT];
  if (persistent && (type_resolve(&s->type).quals & persistent)) {
    msg_report(MSG_PERSISTENT_INIT, s->name);
    ic_var(s, false);
    node* e = expr_parse(X_ARG);
    tree_free(e);
    return;
  }
  if ((s->flags & SF_CONST_AUTO) && !type_is_scalar(&s->type)) {
    const_auto_aggregate(s);
    return;
  }
  if (s->flags & SF_CONST_AUTO) {
    const_auto(s);
    return;
  }
  bool is_auto = s->kind == S_AUTO || s->kind == S_REGISTER;
  bool whole = type_is_struct(&s->type) && lex_peek() != T_LBRACE;
  if (!is_auto) data_mode(s);
  else if (g_opt.other_r || type_is_scalar(&s->type) || whole) assignment_mode(s);
  else copied_from_static(s);
}

void init_reset() { held_release(); }
