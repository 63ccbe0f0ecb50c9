// Initialisers. A static object's initial value becomes an [i record of
// items: an aggregate level opens with ":U .." and closes with "..", a
// character of a string is "-> c `c", a scalar a constant converted to the
// element's type. An auto scalar's initial value becomes an assignment.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

bool init_error = false;

void item_line(node* e) {
  ic_declare_used(e);
  ic_expr(g_code, e);
  fputc('\n', g_code);
}

bool is_char_array(const type_desc* t) {
  if (t->deriv != D_ARRAY) return false;
  type_desc e = type_element(t);
  e = type_resolve(&e);
  return e.deriv == D_NONE && e.ptr_mask == 0 && (e.kind & ~1) == B_CHAR;
}

int32_t string_items(const type_desc* t, int32_t dim) {
  const char* bytes = g_tok.str.bytes;
  int32_t n = g_tok.str.length - 1;   // characters without the zero
  if (dim >= 0 && n > dim) { msg_report(MSG_TOO_MANY_INITS); n = dim; }
  if (dim >= 0 && (n == dim || n == 0)) msg_report(MSG_NOT_NULL_TERMINATED);
  for (int32_t i = 0; i < n; i++) fprintf(g_code, "-> %d `c\n", (int8_t)bytes[i]);
  bool zero = dim < 0 || n < dim;
  if (zero) fputs("-> 0 `c\n", g_code);
  free(g_tok.str.bytes);
  (void)t;
  return zero ? n + 1 : n;
}

int32_t initialise(const type_desc* t, int depth);

int32_t array_items(const type_desc* t, int depth) {
  int32_t dim = t->count > 0 ? t->count : -1;
  type_desc elem = type_element(t);
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  if (is_char_array(t) && lex_peek() == T_STRING) {
    lex_next();
    fputs(":U ..\n", g_code);
    int32_t n = string_items(t, dim);
    fputs("..\n", g_code);
    if (braces && lex_next() != T_RBRACE) msg_report(MSG_RBRACE_EXPECTED);
    return n;
  }
  fputs(":U ..\n", g_code);
  int32_t n = 0;
  for (;;) {
    if (braces && lex_peek() == T_RBRACE) break;
    if (!braces && dim >= 0 && n >= dim) break;
    if (dim >= 0 && n >= dim) { msg_report(MSG_TOO_MANY_INITS); init_error = true; break; }
    initialise(&elem, depth + 1);
    n++;
    if (init_error) break;
    if (lex_peek() != T_COMMA) break;
    lex_next();
  }
  fputs("..\n", g_code);
  if (braces && !init_error) {
    int u = lex_next();
    if (u != T_RBRACE) { msg_report(MSG_RBRACE_EXPECTED); lex_push_back(u); init_error = true; }
  }
  return n;
}

void struct_items(const type_desc* t, int depth) {
  type_desc r = type_resolve(t);
  symbol* tag = r.ref;
  if (!tag || !(tag->flags & SF_DEFINED)) {
    msg_report(MSG_UNDEFINED_STRUCT, tag && tag->name ? tag->name : "");
    init_error = true;
    return;
  }
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  fputs(":U ..\n", g_code);
  for (int i = 0; i < tag->n_members && !init_error; i++) {
    symbol* m = tag->member_list[i];
    if (m->flags & SF_BITFIELD_UNNAMED) { fputs("-> 0 `uc\n", g_code); continue; }
    if (braces && lex_peek() == T_RBRACE) break;
    initialise(&m->type, depth + 1);
    if (r.kind == B_UNION) break;
    if (lex_peek() != T_COMMA) break;
    lex_next();
    if (!braces && i + 1 == tag->n_members) lex_push_back(T_COMMA);
  }
  fputs("..\n", g_code);
  if (braces && !init_error) {
    if (lex_peek() == T_COMMA) lex_next();
    int u = lex_next();
    if (u != T_RBRACE) { msg_report(MSG_RBRACE_EXPECTED); lex_push_back(u); init_error = true; }
  }
}

void scalar_item(const type_desc* t) {
  bool braces = lex_peek() == T_LBRACE;
  if (braces) lex_next();
  node* e = expr_parse(X_ARG);
  if (!e) { init_error = true; return; }
  e = expr_convert(e, t, false);
  item_line(e);
  tree_free(e);
  if (braces && lex_next() != T_RBRACE) { msg_report(MSG_RBRACE_EXPECTED); init_error = true; }
}

int32_t initialise(const type_desc* t, int depth) {
  if (depth > 100) { msg_report(MSG_INIT_SYNTAX); init_error = true; return 0; }
  type_desc r = type_resolve(t);
  if (r.deriv == D_ARRAY) return array_items(&r, depth);
  if (type_is_struct(&r)) { struct_items(&r, depth); return 1; }
  if (type_is_scalar(&r)) { scalar_item(t); return 1; }
  msg_report(MSG_ILLEGAL_INIT);
  init_error = true;
  return 0;
}

// An auto scalar: an assignment statement.
void auto_scalar(symbol* s) {
  node* e = expr_parse(X_ARG);
  if (!e) return;
  node* id = node_new(T_IDENT);
  id->sym = s;
  id->type = s->type;
  node* a = expr_make(T_ASSIGN, id, expr_convert(e, &s->type, false));
  ic_expr_record(a);
  tree_free(a);
}

}  // namespace

void init_parse(symbol* s) {
  init_error = false;
  sym_define(s);
  uint32_t persistent = g_qual_bit[RQ_PERSISTENT];
  if (persistent && (type_resolve(&s->type).quals & persistent)) {
    msg_report(MSG_PERSISTENT_INIT, s->name);
    node* e = expr_parse(X_ARG);
    tree_free(e);
    return;
  }
  if ((s->kind == S_AUTO || s->kind == S_REGISTER) && type_is_scalar(&s->type)) {
    ic_var(s, false);
    auto_scalar(s);
    return;
  }
  if (s->kind == S_AUTO || s->kind == S_REGISTER) {
    msg_report(MSG_ILLEGAL_INIT);
    lex_skip_statement();
    return;
  }
  ic_var(s, false);
  ic_position(g_code);
  fprintf(g_code, "[i %s\n", sym_asm_name(s));
  int32_t n = initialise(&s->type, 0);
  fputs("]\n", g_code);
  if (s->type.deriv == D_ARRAY && s->type.count <= 0 && n > 0) s->type.count = n;
  if (init_error) {
    msg_report(MSG_INIT_SYNTAX);
    lex_skip_statement();
  }
}
