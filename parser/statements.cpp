// Function bodies and statements. A body is written as the function's
// scope: its entry label, its parameters' records, "[f ]", the statements,
// its exit label. Control flow is lowered to labels and jumps, so the code
// generator sees only label definitions, jumps and expressions.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

struct body_state {
  symbol* fn = nullptr;
  int exit_label = 0;
  bool no_value = false;      // returns void, int or a derived type: no warning when no value
  bool jumped = false;        // the last statement ended in a transfer
  bool unreachable_warned = false;
};
body_state body;

void statement();

// The old-style parameter declarations between ")" and "{".
void old_style_declarations(param_list* params) {
  while (decl_starts_declaration(lex_peek())) {
    decl_spec ds;
    decl_specifiers(&ds, DC_OLD_PARAM);
    if (ds.sclass_written && ds.sclass != K_REGISTER) msg_report(MSG_ONLY_REGISTER);
    for (;;) {
      type_desc t;
      symbol* name = decl_declarator(&ds, DC_OLD_PARAM, &t, nullptr, nullptr);
      decl_finish_declarator(&t, name, DC_PARAM);
      int index = -1;
      for (int i = 0; params && name && i < params->count; i++)
        if (params->syms[i] && params->syms[i]->name && strcmp(params->syms[i]->name, name->name) == 0) index = i;
      if (name && index < 0) msg_report(MSG_KR_NOT_ARG, name->name);
      if (index >= 0) {
        if (t.deriv == D_ARRAY) { t.deriv = D_NONE; t.count = -1; t.dim = nullptr; type_add_pointer(&t); }
        params->types[index] = t;
        params->syms[index]->type = t;
        if (ds.is_register) params->syms[index]->flags |= SF_REGISTER;
      }
      int u = lex_next();
      if (u == T_COMMA) continue;
      if (u != T_SEMI) { msg_report(MSG_SEMI_EXPECTED); lex_push_back(u); lex_skip_statement(); lex_next(); }
      break;
    }
  }
}

void write_params(param_list* params) {
  if (!params) return;
  for (int i = 0; i < params->count; i++)
    if (params->syms[i]) ic_var(params->syms[i], false);
}

bool no_value_function(const symbol* fn) {
  type_desc r = type_function_result(&fn->type);
  return r.ptr_mask == 0 && (r.kind == B_VOID || r.kind == B_INT || r.kind == B_DERIVED);
}

void expression_statement() {
  node* e = expr_parse(X_PLAIN);
  if (e) {
    ic_expr_record(e);
    tree_free(e);
  }
  int t = lex_next();
  if (t != T_SEMI) {
    msg_report(MSG_EXPECTED, ";");
    lex_push_back(t);
    lex_skip_statement();
    if (lex_peek() == T_SEMI) lex_next();
  }
}

void return_statement() {
  if (lex_peek() == T_SEMI) {
    lex_next();
    if (!body.no_value) msg_report(MSG_RETURNS_NO_VALUE);
  } else {
    node* e = expr_parse(X_PLAIN);
    type_desc r = type_function_result(&body.fn->type);
    if (e && type_is_void(&r)) msg_report(MSG_VOID_RETURNS_VALUE);
    if (e && !type_is_void(&r)) {
      node* v = node_unary(O_RETVAL, expr_convert(e, &r, false));
      ic_expr_record(v);
      tree_free(v);
    } else {
      tree_free(e);
    }
    body.no_value = true;
    int t = lex_next();
    if (t != T_SEMI) { msg_report(MSG_SEMI_EXPECTED); lex_push_back(t); lex_skip_statement(); lex_next(); }
  }
  node* j = node_unary(O_JUMPEND, node_leaf_int(body.exit_label, B_VOID));
  j->left->op = O_SMALL;
  ic_expr_record(j);
  tree_free(j);
  body.jumped = true;
}

int nesting = 0;   // open compound statements

void compound() {
  if (++nesting > 200) msg_report(MSG_EXPR_TOO_COMPLEX);   // fatal
  sym_open_scope(true);
  for (;;) {
    int t = lex_peek();
    if (t == T_RBRACE || t == T_EOF) break;
    if (decl_starts_declaration(t)) { decl_local(K_AUTO); continue; }
    if (t == T_IDENT) {
      lex_next();
      symbol* s = g_tok.sym;
      lex_push_back(T_IDENT);
      if (s && s->kind == S_TYPEDEF) { decl_local(K_AUTO); continue; }
    }
    statement();
  }
  if (lex_next() != T_RBRACE) msg_report(MSG_UNEXPECTED_EOF);
  sym_close_scope(true);
  nesting--;
}

void statement() {
  lex_flush_echo();
  int t = lex_next();
  if (body.jumped && t != T_SEMI && t != T_LBRACE && t != T_CASE && t != T_DEFAULT) {
    if (!body.unreachable_warned) msg_report(MSG_UNREACHABLE);
    body.unreachable_warned = true;
    body.jumped = false;
  }
  switch (t) {
    case T_SEMI: return;
    case T_LBRACE: compound(); return;
    case T_RETURN: return_statement(); return;
    case T_ASM: stmt_asm(); return;
    case T_EOF: msg_report(MSG_UNEXPECTED_EOF); return;
    default:
      lex_push_back(t);
      expression_statement();
      body.jumped = false;
      return;
  }
}

// The items of the body up to its closing brace.
void body_items() {
  for (;;) {
    int t = lex_peek();
    if (t == T_RBRACE) { lex_next(); return; }
    if (t == T_EOF) { msg_report(MSG_UNEXPECTED_EOF); return; }
    if (decl_starts_declaration(t)) { decl_local(K_AUTO); continue; }
    if (t == T_IDENT) {
      lex_next();
      symbol* s = g_tok.sym;
      lex_push_back(T_IDENT);
      if (s && s->kind == S_TYPEDEF) { decl_local(K_AUTO); continue; }
    }
    statement();
  }
}

}  // namespace

void stmt_function_body(symbol* fn, param_list* params) {
  body = body_state();
  nesting = 0;
  body.fn = fn;
  body.no_value = no_value_function(fn);
  if (g_opt.main_exit && fn->name && strcmp(fn->name, "main") == 0 && fn->kind == S_EXTERN)
    ic_pragma(true, "mainexit");
  old_style_declarations(params);
  ic_scope(true);
  ic_named_label(fn);
  write_params(params);
  int t = lex_next();
  if (t != T_LBRACE) {
    msg_report(MSG_LBRACE_EXPECTED);
    lex_push_back(t);
    lex_skip();
  }
  proto_line(fn);
  ic_function_start();
  fi_definition(fn, g_line);
  body.exit_label = sym_new_label();
  if (t == T_LBRACE) body_items();
  if (!body.jumped && !body.no_value) msg_report(MSG_IMPLICIT_RETURN);
  ic_end_label(body.exit_label);
  fi_end(g_line);
  sym_close_scope(true);
  lex_flush_echo();
}

// asm ( "text" ) ;  — the string's lines become assembly records.
void stmt_asm() {
  if (lex_next() != T_LPAREN) { msg_report(MSG_PAREN_EXPECTED); lex_skip_statement(); lex_next(); return; }
  int t = lex_next();
  if (t != T_STRING) {
    msg_report(MSG_STRING_EXPECTED);
    while (t != T_RPAREN && t != T_SEMI && t != T_EOF) t = lex_next();
    lex_push_back(t);
  } else {
    const char* p = g_tok.str.bytes;
    const char* end = p + g_tok.str.length - 1;
    while (p <= end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
      const char* stop = nl ? nl : end;
      ic_asm_line(p, (int)(stop - p));
      p = stop + 1;
    }
    free(g_tok.str.bytes);
  }
  t = lex_next();
  if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
  t = lex_next();
  if (t != T_SEMI) { msg_report(MSG_EXPECTED, ";"); lex_push_back(t); }
}
