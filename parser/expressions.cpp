// The expression parser: operator precedence over the token stream, typed
// trees whose nodes carry the operator codes of the intermediate code,
// conversions written as "->" nodes, size-of nodes that the code generator
// evaluates with the target's sizes, and the integer constant expressions
// that dimensions, bit-field widths, enumeration values and addresses need.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "op_table.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

constexpr int MAX_DEPTH = 400;   // nesting of the recursive parser
int depth = 0;
int context = X_PLAIN;
bool syntax_error = false;

node* parse_binary(int min_prec);
node* parse_unary();

bool too_deep() {
  if (depth < MAX_DEPTH) return false;
  msg_report(MSG_EXPR_TOO_COMPLEX);   // fatal
  return true;
}

node* error_node() {
  if (!syntax_error) msg_report(MSG_EXPR_SYNTAX);
  syntax_error = true;
  return node_leaf_int(0, B_INT);
}

type_desc size_type() {
  int largest = qual_largest_pointer_size();
  return type_simple(largest && largest == type_size_of_kind(B_LONG) ? B_LONG + 1 : B_INT + 1);
}

// The rank of an integer kind after promotion, for the usual conversions.
int promoted(int kind) {
  int even = kind & ~1;
  if (kind == B_ENUM || kind == B_BIT || even == B_CHAR || even == B_SHORT) {
    if (kind & 1 && even == B_SHORT && type_size_of_kind(B_SHORT) >= type_size_of_kind(B_INT)) return B_INT + 1;
    return B_INT;
  }
  if (even == B_INDEX) return kind & 1 ? B_INT + 1 : B_INT;
  return kind;
}

type_desc common_type(const type_desc* a, const type_desc* b) {
  type_desc ra = type_resolve(a), rb = type_resolve(b);
  if (ra.kind == B_DOUBLE || rb.kind == B_DOUBLE) return type_simple(B_DOUBLE);
  if (ra.kind == B_FLOAT || rb.kind == B_FLOAT) return type_simple(B_FLOAT);
  int ka = promoted(ra.kind), kb = promoted(rb.kind);
  return type_simple(ka > kb ? ka : kb);
}

// ---- operands ----------------------------------------------------------------------

node* identifier() {
  symbol* s = g_tok.sym;
  node* n = node_new(T_IDENT);
  n->sym = s;
  if (s->kind == S_NONE) {
    msg_report(MSG_UNDEFINED_IDENT, s->name);
    type_desc t = type_simple(B_INT);
    s = sym_declare(s, S_STATIC, &t, nullptr);
    s->flags |= SF_DEFINED;
    n->sym = s;
  } else if (!(s->flags & SF_OBJECT)) {
    msg_report(MSG_NOT_VARIABLE, s->name);
  }
  s->flags |= SF_USED;
  n->type = s->type;
  if (s->kind == S_ENUMCONST) n->type = type_simple(B_INT);
  return n;
}

node* string_operand() {
  node* n = node_new(T_STRING);
  n->length = g_tok.str.length;
  n->quals = g_string_quals;
  n->value = out_spool_string(g_tok.str.bytes, g_tok.str.length, g_string_quals);
  free(g_tok.str.bytes);
  n->type = type_simple(g_opt.unsigned_char ? B_CHAR + 1 : B_CHAR);
  n->type.quals = g_string_quals;
  type_add_pointer(&n->type);
  return n;
}

node* float_operand() {
  node* n = node_new(T_FCONST);
  n->text = g_tok.str.bytes;
  n->type = type_simple(g_tok_type);
  return n;
}

// sizeof of a type: the element type scaled by each array dimension.
node* sizeof_type(const type_desc* t) {
  type_desc cur = *t;
  node* dims = nullptr;
  while (cur.deriv == D_ARRAY) {
    node* d = cur.dim ? tree_copy(cur.dim) : node_leaf_int(cur.count > 0 ? cur.count : 0, B_INDEX);
    dims = dims ? node_binary(T_STAR, dims, d) : d;
    if (dims != d) dims->type = type_simple(B_INDEX);
    type_remove_level(&cur);
    cur = type_resolve(&cur);
  }
  node* s = node_unary(T_SIZEOF, node_leaf_type(&cur));
  s->type = size_type();
  if (dims) {
    s = node_binary(T_STAR, dims, s);
    s->type = size_type();
  }
  type_desc st = size_type();
  node* c = node_binary(O_CONV, s, node_leaf_type(&st));
  c->type = st;
  return c;
}

node* sizeof_operand() {
  int t = lex_next();
  if (t == T_LPAREN) {
    int u = lex_peek();
    bool type_follows = decl_starts_declaration(u);
    if (u == T_IDENT) {
      lex_next();
      type_follows = g_tok.sym && g_tok.sym->kind == S_TYPEDEF;
      lex_push_back(T_IDENT);
    }
    if (type_follows) {
      type_desc ty;
      decl_type_name(&ty);
      if (lex_next() != T_RPAREN) msg_report(MSG_RPAREN_EXPECTED);
      return sizeof_type(&ty);
    }
  }
  lex_push_back(t);
  node* e = parse_unary();
  if (e->op == T_STRING) {
    int32_t len = e->length;
    tree_free(e);
    node* n = node_leaf_int(len, size_type().kind);
    return n;
  }
  if (e->op == T_IDENT && e->sym && !(e->sym->flags & SF_DEFINED)) {
    type_desc ty = e->type;
    tree_free(e);
    return sizeof_type(&ty);
  }
  type_desc st = size_type();
  node* s = node_unary(T_SIZEOF, e);
  s->type = st;
  node* c = node_binary(O_CONV, s, node_leaf_type(&st));
  c->type = st;
  return c;
}

node* cast_operand() {
  type_desc ty;
  decl_type_name(&ty);
  if (lex_next() != T_RPAREN) msg_report(MSG_RPAREN_EXPECTED);
  node* e = parse_unary();
  if (!type_is_void(&ty) && !type_is_scalar(&ty)) msg_report(MSG_CAST_TYPE);
  return expr_convert(e, &ty, true);
}

bool type_name_follows() {
  int t = lex_next();
  symbol* s = t == T_IDENT ? g_tok.sym : nullptr;
  lex_push_back(t);
  return decl_starts_declaration(t) || (s && s->kind == S_TYPEDEF);
}

node* primary() {
  int t = lex_next();
  switch (t) {
    case T_IDENT: return identifier();
    case T_ICONST: return node_leaf_int(g_tok.i, g_tok_type);
    case T_FCONST: return float_operand();
    case T_STRING: return string_operand();
    case T_LPAREN: {
      if (type_name_follows()) return cast_operand();
      int saved = context;
      context = X_PLAIN;
      node* e = parse_binary(0);
      context = saved;
      int u = lex_next();
      if (u != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(u); }
      return e;
    }
    default:
      lex_push_back(t);
      return error_node();
  }
}

// ---- unary ------------------------------------------------------------------------------

node* unary_op(int op, node* e) {
  node* n = node_unary(op, e);
  switch (op) {
    case T_NOT: n->type = type_simple(B_INT); break;
    case T_DEREF: n->type = type_element(&e->type); break;
    case T_ADDR: n->type = e->type; type_add_pointer(&n->type); break;
    default:
      if (!type_is_arith(&e->type)) msg_report(MSG_TYPE_CONFLICT);
      n->type = common_type(&e->type, &e->type);
      break;
  }
  return n;
}

node* parse_unary() {
  if (too_deep()) return error_node();
  depth++;
  node* result = nullptr;
  int t = lex_next();
  switch (t) {
    case T_STAR: result = unary_op(T_DEREF, parse_unary()); break;
    case T_AMP: result = unary_op(T_ADDR, parse_unary()); break;
    case T_MINUS: result = unary_op(T_NEG, parse_unary()); break;
    case T_PLUS: result = unary_op(T_UPLUS, parse_unary()); break;
    case T_NOT: result = unary_op(T_NOT, parse_unary()); break;
    case T_TILDE: result = unary_op(T_TILDE, parse_unary()); break;
    case T_SIZEOF: result = sizeof_operand(); break;
    default:
      lex_push_back(t);
      result = primary();
      break;
  }
  depth--;
  return result;
}

// ---- binary -----------------------------------------------------------------------------

bool ends_expression(int t) {
  if (t == T_COLON && context == X_CASE) return true;
  if (t == T_COMMA && (context == X_ARG || context == X_CARET || context == X_ADDRESS)) return true;
  if (t == T_XOR && context == X_CARET) return true;
  if (t == T_ASSIGN && context == X_ADDRESS) return true;
  return false;
}

node* conditional(node* c) {
  node* a = parse_binary(0);
  int t = lex_next();
  if (t != T_COLON) {
    lex_push_back(t);
    tree_free(a);
    return error_node();
  }
  node* b = parse_binary(op_precedence(T_QUEST));
  node* arms = node_binary(T_COLON, a, b);
  arms->type = type_is_arith(&a->type) && type_is_arith(&b->type) ? common_type(&a->type, &b->type) : a->type;
  node* n = node_binary(T_QUEST, c, arms);
  n->type = arms->type;
  return n;
}

node* parse_binary(int min_prec) {
  if (too_deep()) return error_node();
  depth++;
  node* left = parse_unary();
  for (;;) {
    int t = lex_next();
    unsigned flags = op_flags(t);
    int prec = op_precedence(t);
    if (!(flags & OF_BINARY) || t == T_LPAREN || t == T_LBRACK || t == T_DOT || t == T_ARROW ||
        ends_expression(t) || prec <= min_prec || (t == T_COLON)) {
      lex_push_back(t);
      break;
    }
    if (t == T_QUEST) { left = conditional(left); continue; }
    node* right = parse_binary((flags & OF_RIGHT) ? prec - 1 : prec);
    left = expr_make(t, left, right);
  }
  depth--;
  return left;
}

}  // namespace

// A node with the type its operator gives.
node* expr_make(int op, node* l, node* r) {
  node* n = node_binary(op, l, r);
  unsigned f = op_flags(op);
  if (f & (OF_COMPARE | OF_LOGICAL)) {
    n->type = type_simple(B_INT);
  } else if (f & OF_ASSIGN) {
    n->type = l->type;
  } else if (f & OF_SHIFT) {
    n->type = common_type(&l->type, &l->type);
  } else if (op == T_COMMA) {
    n->type = r->type;
  } else if (type_is_pointer(&l->type)) {
    n->type = op == T_MINUS && type_is_pointer(&r->type) ? type_simple(B_INT) : l->type;
  } else if (type_is_pointer(&r->type)) {
    n->type = r->type;
  } else {
    if ((f & OF_INTEGRAL) && (!type_is_integral(&l->type) || !type_is_integral(&r->type)))
      msg_report(MSG_INTEGRAL_REQUIRED);
    n->type = common_type(&l->type, &r->type);
  }
  return n;
}

// A conversion node, unless the conversion changes nothing.
node* expr_convert(node* n, const type_desc* t, bool is_explicit) {
  if (type_equal(&n->type, t, false) && n->type.quals == t->quals) return n;
  if (!type_is_scalar(&n->type) && !type_is_void(t)) msg_report(MSG_NON_SCALAR_CONV);
  node* c = node_binary(O_CONV, n, node_leaf_type(t));
  c->type = *t;
  c->is_explicit = is_explicit;
  return c;
}

node* expr_parse(int ctx) {
  int saved_ctx = context, saved_mode = g_lookup_mode;
  context = ctx;
  g_lookup_mode = L_ORDINARY;
  syntax_error = false;
  node* e = parse_binary(ctx == X_ARG || ctx == X_CARET || ctx == X_ADDRESS ? op_precedence(T_COMMA) : 0);
  context = saved_ctx;
  g_lookup_mode = saved_mode;
  if (syntax_error) {
    tree_free(e);
    return nullptr;
  }
  return e;
}

bool expr_constant(int ctx, int32_t* value) {
  node* e = expr_parse(ctx);
  if (!e) return false;
  bool ok = type_is_integral(&e->type) && tree_const_value(e, value);
  tree_free(e);
  return ok;
}
