// The expression parser: operator precedence over the token stream (unary
// and postfix operators by recursive descent, binary operators by
// precedence climbing), in one of the contexts that decide which token ends
// an expression (a ":" for case labels and bit-field widths, a "," for
// arguments and initialiser elements, "^" and "=" after "@"). The node
// builder (type_rules.cpp) types every node; here are the operands:
// identifiers, constants, string literals, casts, sizeof and the builtins.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "op_table.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

constexpr int MAX_DEPTH = 300;   // nesting of the recursive parser
int depth = 0;
int context = X_PLAIN;
bool syntax_error = false;

node* parse_binary(int min_prec);
node* parse_unary(bool under_amp);

struct depth_guard {
  bool ok;
  depth_guard() : ok(++depth < MAX_DEPTH) {
    if (!ok) msg_report(MSG_EXPR_TOO_COMPLEX);   // fatal
  }
  ~depth_guard() { depth--; }
};

node* error_node() {
  if (!syntax_error) msg_report(MSG_EXPR_SYNTAX);
  syntax_error = true;
  return node_leaf_int(0, B_INT);
}

type_desc size_type() {
  int largest = qual_largest_pointer_size();
  return type_simple(largest && largest == type_size_of_kind(B_LONG) ? B_LONG + 1 : B_INT + 1);
}

// ---- operands ----------------------------------------------------------------------

// An undeclared name called as a function: an extern function returning int.
symbol* implicit_function(symbol* s) {
  type_desc t = type_simple(B_INT);
  t.deriv = D_FUNCTION;
  bool regarg = g_regarg;
  g_regarg = false;   // no prototype warning for the implicit declaration
  s = sym_declare(s, S_EXTERN, &t, nullptr);
  g_regarg = regarg;
  if (regarg) s->flags |= SF_NOPROTO;
  msg_report(MSG_IMPLICIT_INT);
  ic_var(s, false);
  return s;
}

node* identifier() {
  symbol* s = g_tok.sym;
  if (s->kind == S_NONE) {
    if (lex_peek() == T_LPAREN) {
      s = implicit_function(s);
    } else {
      msg_report(MSG_UNDEFINED_IDENT, s->name);
      type_desc t = type_simple(B_INT);
      s = sym_declare(s, S_STATIC, &t, nullptr);
      s->flags |= SF_DEFINED | SF_USED;
    }
  } else if (!(s->flags & SF_OBJECT)) {
    msg_report(MSG_NOT_VARIABLE, s->name);
  }
  s->flags |= SF_USED;
  if (lex_peek() != T_LPAREN) printf_address_taken(s);
  node* n = node_new(T_IDENT);
  n->sym = s;
  n->type = s->kind == S_ENUMCONST ? type_simple(B_INT) : s->type;
  return n;
}

node* string_operand() {
  node* n = node_new(T_STRING);
  n->length = g_tok.str.length;
  n->quals = g_string_quals;
  n->value = out_spool_string(g_tok.str.bytes, g_tok.str.length, g_string_quals);
  n->text = lex_take_text();   // kept for format checking
  n->type = type_simple(g_opt.unsigned_char ? B_CHAR + 1 : B_CHAR);
  n->type.quals = g_string_quals;
  type_add_pointer(&n->type);
  if (g_tok_type != B_SHORT + 1) return n;
  // A wide literal: its bytes as an array of wchar_t (unsigned short); the
  // conversion keeps the length in bytes for sizeof.
  type_desc w = type_simple(B_SHORT + 1);
  w.quals = g_string_quals;
  type_add_pointer(&w);
  node* c = node_binary(O_CONV, n, node_leaf_type(&w));
  c->type = w;
  c->length = n->length;
  return c;
}

node* float_operand() {
  node* n = node_new(T_FCONST);
  n->text = lex_take_text();
  n->type = type_simple(g_tok_type);
  return n;
}

bool type_name_follows() {
  int t = lex_next();
  symbol* s = t == T_IDENT ? g_tok.sym : nullptr;
  lex_push_back(t);
  return decl_starts_declaration(t) || (s && s->kind == S_TYPEDEF);
}

node* postfix(node* e, bool under_amp);
node* grouping();

// A type that holds data pointers: a pointer (not to a function), or an
// array of them.
bool holds_data_pointer(const type_desc* t) {
  type_desc cur = type_resolve(t);
  for (int guard = 0; cur.deriv == D_ARRAY && guard < 64; guard++) {
    type_remove_level(&cur);
    cur = type_resolve(&cur);
  }
  if (!type_is_pointer(&cur)) return false;
  type_desc e = type_element(&cur);
  return !type_is_function(&e);
}

// An operand read without effect: names this module defines, constants,
// members, indexes, addresses and dereferences, sums and products of them.
// No call, store, step, string literal or branch, so that the code
// generator, which only takes its type, makes nothing of it.
bool plain_operand(const node* n, int depth) {
  if (!n || depth > 64) return false;
  switch (n->op) {
    case T_IDENT:
      return n->sym && (n->sym->flags & SF_DEFINED) && n->sym->kind != S_ENUMCONST && !type_is_function(&n->type);
    case T_ICONST: case O_TYPE: case T_MEMBER: return true;
    case O_CONV: case T_SIZEOF: case T_DEREF: case T_ADDR: case T_NEG: case T_UPLUS:
      return plain_operand(n->left, depth + 1) && (!n->right || plain_operand(n->right, depth + 1));
    case T_DOT: case T_PLUS: case T_MINUS: case T_STAR:
      return plain_operand(n->left, depth + 1) && plain_operand(n->right, depth + 1);
    default: return false;
  }
}

node* sizeof_operand() {
  int t = lex_next();
  node* e = nullptr;
  if (t == T_LPAREN) {
    if (type_name_follows()) {
      type_desc ty;
      decl_type_name(&ty);
      int u = lex_next();
      if (u != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(u); }
      type_desc st = size_type();
      return expr_sizeof_type(&ty, &st);
    }
    e = postfix(grouping(), false);
  } else {
    lex_push_back(t);
    e = parse_unary(false);
  }
  type_desc st = size_type();
  bool is_wide = e->op == O_CONV && !e->is_explicit && e->length > 0 && e->left && e->left->op == T_STRING;
  if (e->op == T_STRING || is_wide) {   // its length with the zero
    int32_t len = e->length;
    tree_free(e);
    return node_leaf_int(len, st.kind);
  }
  // A name this module defines is written as it is; anything else by its
  // type, so that no code of the operand (a call, an increment) reaches the
  // code generator. So is an object without effect whose type holds data
  // pointers (tab[0], *pp, r->next, s.ptrs): a pointer's size is the one its
  // class gets in the code generator, which a pointer type written out
  // afresh does not have.
  bool is_name = e->op == T_IDENT && e->sym && (e->sym->flags & SF_DEFINED) && e->sym->kind != S_ENUMCONST &&
                 !type_is_function(&e->type);
  bool is_lvalue = e->op == T_IDENT || e->op == T_DEREF || e->op == T_DOT;
  if (is_name || (is_lvalue && holds_data_pointer(&e->type) && plain_operand(e, 0))) {
    node* s = node_unary(T_SIZEOF, e);
    s->type = st;
    node* c = node_binary(O_CONV, s, node_leaf_type(&st));
    c->type = st;
    return c;
  }
  if (type_is_function(&e->type) || type_is_void(&e->type)) msg_report(MSG_TYPE_CONFLICT);
  // A truth value (a == b, (f(), !x)) is an int; the bit type only carries it.
  type_desc ty = expr_is_truth_operator(e) ? type_simple(B_INT) : e->type;
  tree_free(e);
  return expr_sizeof_type(&ty, &st);
}

node* cast_operand() {
  type_desc ty;
  decl_type_name(&ty);
  int u = lex_next();
  if (u != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(u); }
  node* e = parse_unary(false);
  type_desc r = type_resolve(&ty);
  if (!type_is_void(&r) && !type_is_scalar(&r)) {
    msg_report(MSG_CAST_TYPE);
    node* c = node_binary(O_CONV, e, node_leaf_type(&ty));
    c->type = ty;
    return c;
  }
  node* c = expr_convert_mode(e, &ty, CV_EXPLICIT);
  if (c && c->op == O_CONV) c->is_cast = true;
  return c;
}

// __builtin_unique_id ( "name" , n ): the global label name<n>; the value n.
node* unique_id() {
  if (!lex_next_is(T_LPAREN)) { msg_report(MSG_PAREN_EXPECTED); return error_node(); }
  int t = lex_next();
  if (t != T_STRING) { msg_report(MSG_STRING_EXPECTED); lex_push_back(t); return error_node(); }
  char* name = lex_take_text();
  int32_t n = 0;
  if (!lex_next_is(T_COMMA)) msg_report(MSG_COMMA_EXPECTED);
  t = lex_next();
  if (t != T_ICONST) { msg_report(MSG_INT_CONST_EXPECTED); lex_push_back(t); }
  else n = g_tok.i;
  t = lex_next();
  if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
  ic_global_label(name, n);
  free(name);
  return node_leaf_int(n, B_INT);
}

node* grouping() {
  int saved = context;
  context = X_PLAIN;
  node* e = parse_binary(0);
  context = saved;
  int u = lex_next();
  if (u != T_RPAREN) {
    msg_report(MSG_RPAREN_EXPECTED);
    lex_push_back(u);
    syntax_error = true;
  }
  e->is_grouped = true;
  return e;
}

node* primary() {
  int t = lex_next();
  switch (t) {
    case T_IDENT: return identifier();
    case T_ICONST: return node_leaf_int(g_tok.i, g_tok_type);
    case T_FCONST: return float_operand();
    case T_STRING: return string_operand();
    case T_UNIQUE_ID: return unique_id();
    case T_LPAREN: return type_name_follows() ? cast_operand() : grouping();
    default:
      lex_push_back(t);
      return error_node();
  }
}

// ---- postfix and unary ------------------------------------------------------------------

const char* member_name() {
  int saved = g_lookup_mode;
  g_lookup_mode = L_MEMBER;
  int t = lex_next();
  g_lookup_mode = saved;
  if (t == T_IDENT) return g_tok.sym->name;
  lex_push_back(t);
  return nullptr;
}

bool postfix_follows() {
  int t = lex_peek();
  return t == T_LBRACK || t == T_LPAREN || t == T_DOT || t == T_ARROW || t == T_INC || t == T_DEC;
}

node* subscript(node* a, bool under_amp) {
  int saved = context;
  context = X_PLAIN;
  node* i = parse_binary(0);
  context = saved;
  int t = lex_next();
  if (t != T_RBRACK) { msg_report(MSG_RBRACK_EXPECTED); lex_push_back(t); syntax_error = true; }
  return expr_subscript(a, i, under_amp && !postfix_follows());
}

node* postfix(node* e, bool under_amp) {
  for (;;) {
    int t = lex_next();
    switch (t) {
      case T_LBRACK: e = subscript(e, under_amp); break;
      case T_LPAREN: e = expr_call(e); break;
      case T_DOT: e = expr_member(e, member_name()); break;
      case T_ARROW: e = expr_member(expr_unary(T_DEREF, e), member_name()); break;
      case T_INC: e = expr_incdec(T_POSTINC, e); break;
      case T_DEC: e = expr_incdec(T_POSTDEC, e); break;
      default: lex_push_back(t); return e;
    }
    if (syntax_error) return e;
  }
}

node* parse_unary(bool under_amp) {
  depth_guard guard;
  if (!guard.ok) return error_node();
  int t = lex_next();
  switch (t) {
    case T_STAR: return expr_unary(T_DEREF, parse_unary(false));
    case T_AMP: return expr_unary(T_ADDR, parse_unary(true));
    case T_MINUS: return expr_unary(T_NEG, parse_unary(false));
    case T_PLUS: return expr_unary(T_UPLUS, parse_unary(false));
    case T_NOT: return expr_unary(T_NOT, parse_unary(false));
    case T_TILDE: return expr_unary(T_TILDE, parse_unary(false));
    case T_INC: return expr_incdec(T_INC, parse_unary(false));
    case T_DEC: return expr_incdec(T_DEC, parse_unary(false));
    case T_SIZEOF: return sizeof_operand();
    case T_ITTYPE: {
      node* n = node_unary(T_ITTYPE, expr_value(parse_unary(false)));
      n->type = type_simple(B_INT + 1);
      return n;
    }
    default:
      lex_push_back(t);
      return postfix(primary(), under_amp);
  }
}

// ---- binary -----------------------------------------------------------------------------

bool ends_expression(int t) {
  if ((t == T_COLON || t == T_COMMA) && context == X_CASE) return true;
  if (t == T_COMMA && (context == X_ARG || context == X_CARET || context == X_ADDRESS)) return true;
  if (t == T_XOR && context == X_CARET) return true;
  if (t == T_ASSIGN && context == X_ADDRESS) return true;
  return false;
}

node* conditional(node* c) {
  int saved = context;
  context = X_PLAIN;
  node* a = parse_binary(op_precedence(T_COMMA) - 1);
  context = saved;
  int t = lex_next();
  if (t != T_COLON) {
    lex_push_back(t);
    tree_free(a);
    tree_free(c);
    return error_node();
  }
  node* b = parse_binary(op_precedence(T_QUEST) - 1);
  return expr_conditional(c, a, b);
}

node* parse_binary(int min_prec) {
  depth_guard guard;
  if (!guard.ok) return error_node();
  node* left = parse_unary(false);
  while (!syntax_error) {
    int t = lex_next();
    unsigned flags = op_flags(t);
    int prec = op_precedence(t);
    if (!(flags & OF_BINARY) || t == T_LPAREN || t == T_LBRACK || t == T_DOT || t == T_ARROW ||
        t == T_COLON || ends_expression(t) || prec <= min_prec) {
      lex_push_back(t);
      break;
    }
    if (t == T_QUEST) { left = conditional(left); continue; }
    node* right = parse_binary((flags & OF_RIGHT) ? prec - 1 : prec);
    left = expr_make(t, left, right);
  }
  return left;
}

bool constant_tree(const node* n, int depth);

// An object whose address is a constant: an extern or static object, its
// members, and what a constant address points to.
bool static_lvalue(const node* n, int depth) {
  if (!n || depth > 1000) return false;
  switch (n->op) {
    case T_IDENT: return n->sym && (n->sym->kind == S_EXTERN || n->sym->kind == S_STATIC);
    case T_DOT: return static_lvalue(n->left, depth + 1);
    case T_DEREF: return constant_tree(n->left, depth + 1);
    default: return false;
  }
}

// Operators usable in a static initial value.
bool constant_tree(const node* n, int depth) {
  if (!n || depth > 1000) return false;
  switch (n->op) {
    case T_ICONST: case T_FCONST: case T_STRING: case O_TYPE: return true;
    case T_IDENT:
      return n->sym && (n->sym->kind == S_ENUMCONST ||
                        ((n->sym->kind == S_EXTERN || n->sym->kind == S_STATIC) &&
                         (type_is_array(&n->type) || type_is_function(&n->type))));
    case T_SIZEOF: return true;
    case T_ADDR: return static_lvalue(n->left, depth + 1);
    case T_DEREF: return n->left && constant_tree(n->left, depth + 1) && type_is_pointer(&n->left->type);
    case T_DOT: return static_lvalue(n, depth);
    case T_MEMBER: return true;
    case O_CONV: return constant_tree(n->left, depth + 1);
    default: break;
  }
  if (!(op_flags(n->op) & OF_CONST) && n->op != T_QUEST && n->op != T_COLON) return false;
  if (n->left && !constant_tree(n->left, depth + 1)) return false;
  return !n->right || constant_tree(n->right, depth + 1);
}

}  // namespace

// sizeof of a type: the element type scaled by each array dimension.
node* expr_sizeof_type(const type_desc* t, const type_desc* result) {
  type_desc cur = type_resolve(t);
  node* dims = nullptr;
  type_desc x = type_simple(B_INDEX);
  for (int guard = 0; cur.deriv == D_ARRAY && guard < 1000; guard++) {
    node* d = node_leaf_int(cur.count > 0 ? cur.count : 0, B_INDEX);
    int32_t v = 0;
    if (cur.dim && !tree_const_value(cur.dim, &v)) {
      tree_free(d);
      d = expr_convert_mode(tree_copy(cur.dim), &x, CV_EXPLICIT);
    }
    if (dims) {
      dims = node_binary(T_STAR, dims, d);
      dims->type = x;
    } else {
      dims = d;
    }
    type_remove_level(&cur);
    cur = type_resolve(&cur);
  }
  node* s = node_unary(T_SIZEOF, node_leaf_type(&cur));
  s->type = *result;
  if (dims) {
    s = node_binary(T_STAR, dims, s);
    s->type = *result;
  }
  node* c = node_binary(O_CONV, s, node_leaf_type(result));
  c->type = *result;
  return c;
}

node* expr_parse(int ctx) {
  int saved_ctx = context, saved_mode = g_lookup_mode;
  bool saved_error = syntax_error;
  context = ctx;
  g_lookup_mode = L_ORDINARY;
  syntax_error = false;
  int min = ctx == X_ARG || ctx == X_CARET || ctx == X_ADDRESS ? op_precedence(T_COMMA) : 0;
  node* e = parse_binary(min);
  bool failed = syntax_error;
  context = saved_ctx;
  g_lookup_mode = saved_mode;
  syntax_error = saved_error;
  if (failed) {
    tree_free(e);
    int t = lex_peek();
    if (t != T_RBRACK && t != T_RPAREN && t != T_SEMI && t != T_RBRACE && t != T_COMMA && t != T_EOF)
      lex_skip();
    return nullptr;
  }
  return e;
}

// One argument of a call, inside the expression being parsed.
node* expr_argument() {
  int saved = context;
  context = X_ARG;
  node* e = parse_binary(op_precedence(T_COMMA));
  context = saved;
  return e;
}

bool expr_constant(int ctx, int32_t* value) {
  node* e = expr_parse(ctx);
  if (!e) return false;
  bool ok = type_is_integral(&e->type) && tree_const_value(e, value);
  tree_free(e);
  return ok;
}

bool expr_is_constant(const node* n) { return constant_tree(n, 0); }

void expr_reset() {
  depth = 0;
  context = X_PLAIN;
  syntax_error = false;
}
