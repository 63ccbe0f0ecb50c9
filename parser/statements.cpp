// Function bodies and statements. A body is written as the function's
// scope: its entry label, its parameters' records, "[f ]", the statements,
// its exit label. Control flow is lowered to numbered labels, jumps and
// conditional jumps, and each switch to one switch record, so the code
// generator sees no if, loop or switch syntax. Unreachable code and missing
// return values are reported on the way.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

// This caps the arrays of switch_rec, which have a fixed size. case_label checks it before it
// converts or stores a value, so index n always lies within the arrays when an entry is written.
constexpr int MAX_CASES = 511;
constexpr int MAX_NESTING = 200;

// There is one record for each switch being read. case_label and default_label fill it while the
// body is parsed, and switch_statement hands it to ic_switch afterwards. Entry i of values belongs
// to entry i of labels, and default_label stays 0 until a default is met.
struct switch_rec {
  type_desc type;                 // the selector's type
  node* values[MAX_CASES];        // case values, converted to it
  int labels[MAX_CASES];
  int32_t raw[MAX_CASES];         // the values as written
  int n = 0;
  int default_label = 0;
};

std::vector<switch_rec*> open_switches;   // innermost last; stmt_reset frees those a fatal message left

// Where break and continue go, and what they note.
struct jump_ctx {
  // Zero means there is no target. That works as a mark because sym_new_label never hands out 0,
  // and break_continue reports an error when it finds one.
  int continue_label = 0;
  int break_label = 0;
  // Loops pass the enclosing switch on unchanged, so a case label inside a loop that itself stands
  // in a switch still reaches that switch's record.
  switch_rec* sw = nullptr;
  bool* break_seen = nullptr;
  // A switch passes its surroundings' continue_label and continue_seen through, so a continue
  // inside a switch marks the loop around it. The do and for loops write their continue label only
  // when this flag was set.
  bool* continue_seen = nullptr;
};

struct body_state {
  symbol* fn = nullptr;
  int exit_label = 0;
  bool no_value = false;      // no warning for a missing value
  bool jumped = false;        // the last statement ended in a transfer
  bool ended = false;         // the body ended early (a declaration where a statement was due)
  bool unreachable = false;   // statements since the last transfer cannot be reached
  int nesting = 0;
};
body_state body;

void statement(const jump_ctx* jc);

// ---- records ------------------------------------------------------------------------------

node* small(int v) {
  node* n = node_leaf_int(v, B_VOID);
  n->op = O_SMALL;
  return n;
}

// Takes over the tree and frees it, so a caller that needs an expression twice must copy it first,
// as for_statement does with its condition.
void write(node* e) {
  ic_expr_record(e);
  tree_free(e);
}

void label(int n) {
  ic_label(n);
  // Control may arrive at any label, so the code after it counts as reachable again. Statements
  // that know better must set jumped after their last label, which is why if, for and switch
  // assign it at their end.
  body.jumped = body.unreachable = false;
}

// Writes the record only and leaves body.jumped alone. Jumps made by the lowering itself must not
// look like a transfer in the source, so break, continue, goto and return set the flag themselves.
void jump(int n) { write(node_unary(O_JUMP, small(n))); }

// A jump when the truth value c holds; a constant decides at once.
void jump_if(node* c, int n) {
  int32_t v = 0;
  // With a constant, a nonzero value becomes a plain jump and zero writes nothing at all, so
  // control falls through. Either way c is used up.
  if (tree_const_value(c, &v)) {
    tree_free(c);
    if (v) jump(n);
    return;
  }
  write(node_binary(O_CJUMP, c, small(n)));
}

void jump_unless(node* c, int n) { jump_if(expr_negate(c), n); }

int new_label() { return sym_new_label(); }

// ( expression ) of if, while, do, switch; the value or none after an error.
node* paren_expression() {
  int first = lex_next();
  if (first != T_LPAREN) {
    msg_report(MSG_PAREN_EXPECTED);
    lex_push_back(T_LPAREN);
    lex_next();
  }
  node* e = expr_parse(X_PLAIN);
  int t = lex_next();
  if (t != T_RPAREN) {
    msg_report(MSG_RPAREN_EXPECTED);
    lex_push_back(t);
  }
  return e;
}

node* condition() {
  node* e = paren_expression();
  // After a syntax error the condition becomes the constant 1, so callers always get a tree to
  // work with and the body is still parsed.
  return e ? expr_condition(e) : node_leaf_int(1, B_BIT);
}

bool is_constant(node* c, int32_t want_nonzero) {
  int32_t v = 0;
  return tree_const_value(c, &v) && (want_nonzero ? v != 0 : v == 0);
}

// When the semicolon is missing, the token read goes back and the rest of the statement is
// skipped, so that one mistake does not set off errors in the next statement. MSG_EXPECTED is
// split off because it takes the missing text as an argument.
void expect_semi(int number) {
  int t = lex_next();
  if (t == T_SEMI) return;
  if (number == MSG_EXPECTED) msg_report(MSG_EXPECTED, ";");
  else msg_report(number);
  lex_push_back(t);
  lex_skip_statement();
  lex_next();
}

// An expression statement: each part of a top-level sequence on its own.
void write_statement(node* e) {
  while (e && e->op == T_COMMA) {
    node* l = e->left;
    node* r = e->right;
    // The operands are detached before the comma node is freed, otherwise tree_free would take
    // them along. The left side recurses and the right side loops, so (a, b), c is written as a,
    // then b, then c.
    e->left = e->right = nullptr;
    tree_free(e);
    write_statement(l);
    e = r;
  }
  if (e) write(e);
}

// ---- statements -----------------------------------------------------------------------------

void if_statement(const jump_ctx* jc) {
  node* c = condition();
  int f = new_label();
  jump_unless(c, f);
  statement(jc);
  // Must be read here, because label(f) clears the flag. After the whole if, control is lost only
  // when both branches ended in a transfer; without an else the false path always goes on.
  bool then_jumped = body.jumped;
  if (lex_peek() != T_ELSE) {
    label(f);
    return;
  }
  lex_next();
  int l = new_label();
  jump(l);
  label(f);
  statement(jc);
  bool else_jumped = body.jumped;
  label(l);
  body.jumped = then_jumped && else_jumped;
}

// The test stands at the bottom, so each round needs one conditional jump. "while (a) s" becomes:
// jump test; top: s; test: jump to top if a; exit. With a constant nonzero condition the first
// jump is dropped and the bottom jump is unconditional.
void while_statement(const jump_ctx* jc) {
  int line = g_line;
  node* c = condition();
  int test = new_label(), top = new_label(), exit = new_label();
  bool forever = is_constant(c, 1);
  if (!forever) jump(test);
  label(top);
  bool brk = false, cont = false;
  jump_ctx inner{test, exit, jc->sw, &brk, &cont};
  statement(&inner);
  label(test);
  // The test is written after the body but belongs to the line of the while, so g_record_line
  // holds that line while the record is written and is then set back to 0.
  g_record_line = line;
  if (forever) {
    tree_free(c);
    jump(top);
  } else {
    jump_if(c, top);
  }
  g_record_line = 0;
  label(exit);
  body.jumped = false;
}

void do_statement(const jump_ctx* jc) {
  int test = new_label(), exit = new_label(), top = new_label();
  label(top);
  bool brk = false, cont = false;
  jump_ctx inner{test, exit, jc->sw, &brk, &cont};
  statement(&inner);
  int t = lex_next();
  if (t != T_WHILE) {
    msg_report(MSG_WHILE_EXPECTED);
    lex_push_back(t);
    lex_skip_statement();
    lex_next();
    label(exit);
    return;
  }
  int line = g_line;
  node* c = condition();
  expect_semi(MSG_SEMI_EXPECTED);
  // The label is written only if a continue jumped to it. Leaving it out otherwise keeps
  // body.jumped as the loop body left it until label(exit).
  if (cont) label(test);
  g_record_line = line;
  // A constant zero condition, as in do { } while (0), needs no jump back, so the body runs once
  // and falls into the exit label.
  if (is_constant(c, 0)) tree_free(c);
  else jump_if(c, top);
  g_record_line = 0;
  label(exit);
  body.jumped = false;
}

// Whether the loop's first test may be made at its entry: a variable
// compared with a constant, the variable set to a constant by the first
// part or local to the function.
bool entry_test(const node* init, const node* c) {
  // The range check relies on the comparison operators having consecutive codes from T_LT to T_NE.
  // The constant must be on the right: i < 10 can qualify, 10 > i cannot.
  if (!c || !(c->op >= T_LT && c->op <= T_NE) || !c->left || !c->right) return false;
  const node* v = c->left;
  while (v->op == O_CONV && v->left) v = v->left;
  int32_t k = 0;
  if (v->op != T_IDENT || !v->sym || !tree_const_value(c->right, &k)) return false;
  if (v->sym->kind != S_EXTERN && v->sym->kind != S_STATIC) return true;
  return init && init->op == T_ASSIGN && init->left && init->left->op == T_IDENT && init->right &&
         tree_const_value(init->right, &k);
}

// The first part of a for: a declaration or an expression, up to ";".
node* for_init() {
  int t = lex_peek();
  bool decl = decl_starts_declaration(t);
  // Whether an identifier is a typedef name shows only in g_tok, so the token is read, looked at
  // and pushed back before the real parse begins.
  if (t == T_IDENT) {
    lex_next();
    decl = g_tok.sym && g_tok.sym->kind == S_TYPEDEF;
    lex_push_back(T_IDENT);
  }
  if (decl) {
    // This path returns without expect_semi, so decl_local has to have read the ";" already;
    // for_statement goes straight on to the condition.
    decl_local(K_AUTO);
    return nullptr;
  }
  node* e = t == T_SEMI ? nullptr : expr_parse(X_PLAIN);
  expect_semi(MSG_SEMI_EXPECTED);
  return e;
}

void for_statement(const jump_ctx* jc) {
  // The loop gets a scope of its own, so a variable declared in the first part ends with the loop.
  // It is closed only after the condition and the step have been written, since both may use that
  // variable.
  sym_open_scope(true);
  if (!lex_next_is(T_LPAREN)) msg_report(MSG_PAREN_EXPECTED);
  node* init = for_init();
  int cond_line = g_line;
  node* c = nullptr;
  if (lex_peek() != T_SEMI) {
    node* e = expr_parse(X_PLAIN);
    if (e) c = expr_condition(e);
  }
  expect_semi(MSG_SEMI_EXPECTED);
  int next_line = g_line;
  // The step is parsed before the body but written after it, so its tree is held until then and
  // its line is kept in next_line.
  node* next = lex_peek() == T_RPAREN ? nullptr : expr_parse(X_PLAIN);
  int t = lex_next();
  if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
  int top = new_label(), exit = new_label(), cont_label = new_label(), test = 0;
  // This has to be decided before init is written, because write_statement frees the tree that
  // entry_test looks at.
  bool at_entry = c && entry_test(init, c);
  if (init) write_statement(init);
  if (c && at_entry) {
    g_record_line = cond_line;
    // The condition is needed again at the bottom, hence the copy. "for (i = 0; i < 10; i++) s"
    // with a local i becomes: i = 0; to top if i < 10; jump exit; top: s; i++; to top if i < 10;
    // exit.
    jump_if(tree_copy(c), top);
    jump(exit);
    g_record_line = 0;
  } else if (c) {
    test = new_label();
    jump(test);
  }
  label(top);
  bool brk = false, cont = false;
  jump_ctx inner{cont_label, exit, jc->sw, &brk, &cont};
  statement(&inner);
  if (cont) label(cont_label);
  g_record_line = next_line;
  if (next) write_statement(next);
  g_record_line = 0;
  if (test) label(test);
  g_record_line = cond_line;
  if (c) jump_if(c, top);
  else jump(top);
  g_record_line = 0;
  label(exit);
  sym_close_scope(true);
  // A for without a condition can be left at its end only by break, so if none was seen the code
  // after it is unreachable. A goto out of the loop does not matter here, since its own label
  // clears the flag.
  body.jumped = !c && !brk;
}

void switch_statement(const jump_ctx* jc) {
  int line = g_line;
  node* e = paren_expression();
  // A selector that failed to parse becomes the int 0, so the body is still read and its case
  // labels still have a record to go to.
  if (!e) e = node_leaf_int(0, B_INT);
  e = expr_value(e);
  type_desc r = type_resolve(&e->type);
  if (!type_is_integral(&r) || r.kind == B_BIT) {   // a truth value or bit selects as an int
    if (!type_is_integral(&r)) msg_report(MSG_SWITCH_TYPE);
    type_desc i = type_simple(B_INT);
    e = expr_convert_mode(e, &i, CV_EXPLICIT);
  }
  int exit = new_label(), dispatch = new_label();
  // The cases are known only once the body has been read, so the code first jumps over the body to
  // the dispatch, which stands behind it.
  jump(dispatch);
  switch_rec* sw = xnew<switch_rec>();
  open_switches.push_back(sw);
  sw->type = e->type;
  bool brk = false;
  jump_ctx inner{jc->continue_label, exit, sw, &brk, jc->continue_seen};
  statement(&inner);
  // Saved before label(dispatch) clears it.
  bool ended_in_jump = body.jumped;
  bool had_default = sw->default_label != 0;
  if (!had_default) sw->default_label = exit;
  jump(exit);
  label(dispatch);
  g_record_line = line;
  // The selector tree is evaluated here, at the dispatch label, and not where it was parsed. It
  // and the case values must therefore stay allocated until after this call and are freed below.
  ic_switch(e, sw->values, sw->labels, sw->n, sw->default_label);
  g_record_line = 0;
  tree_free(e);
  for (int i = 0; i < sw->n; i++) tree_free(sw->values[i]);
  open_switches.pop_back();
  free(sw);
  label(exit);
  // Control cannot pass the switch only if a default catches the other values, no break leaves it
  // and its last statement was a transfer. With "case 1: return 1; default: return 2;" all three
  // hold, so no missing return is reported afterwards.
  body.jumped = had_default && !brk && ended_in_jump;
}

void case_label(const jump_ctx* jc) {
  int32_t v = 0;
  node* e = expr_parse(X_CASE);
  bool ok = e && type_is_integral(&e->type) && tree_const_value(e, &v);
  if (e && !ok) msg_report(MSG_CONST_EXPR_REQUIRED);
  // The kind is taken before tree_free, while the expression still exists. It is the promoted
  // kind, so a character constant is treated like an int.
  int kind = e ? expr_promoted_kind(type_resolve(&e->type).kind) : (int)B_INT;
  tree_free(e);
  int t = lex_next();
  if (t != T_COLON) { msg_report(MSG_COLON_EXPECTED); lex_push_back(t); }
  int n = new_label();
  // The label is written even when the value is bad or no switch is open, so the statements after
  // it count as reachable.
  label(n);
  if (!jc->sw) { msg_report(MSG_CASE_NOT_IN_SWITCH); return; }
  switch_rec* sw = jc->sw;
  if (sw->n >= MAX_CASES) msg_report(MSG_TOO_MANY_CASES);   // fatal
  if (!ok) return;
  // A value a narrower selector never takes is left out of the dispatch.
  type_desc st = type_resolve(&sw->type);
  node* value = node_leaf_int(v, kind);
  value = expr_convert_mode(value, &sw->type, CV_EXPLICIT);
  // The conversion changes a value the selector cannot hold. With an 8-bit char selector, case 300
  // becomes 44, which differs from 300, so the entry is dropped; keeping it would make the
  // selector value 44 run this case.
  if (type_size_of_kind(st.kind) < type_size_of_kind(B_INT) && value->op == T_ICONST && value->value != v) {
    tree_free(value);
    return;
  }
  sw->values[sw->n] = value;
  sw->raw[sw->n] = v;
  sw->labels[sw->n++] = n;
}

void default_label(const jump_ctx* jc) {
  int t = lex_next();
  if (t != T_COLON) { msg_report(MSG_COLON_EXPECTED); lex_push_back(t); }
  int n = new_label();
  label(n);
  if (!jc->sw) { msg_report(MSG_DEFAULT_NOT_IN_SWITCH); return; }
  // A second default is reported and the first one stays the target.
  if (jc->sw->default_label) { msg_report(MSG_DEFAULT_REDEFINED); return; }
  jc->sw->default_label = n;
}

void break_continue(const jump_ctx* jc, bool is_break) {
  int target = is_break ? jc->break_label : jc->continue_label;
  if (!target) {
    msg_report(MSG_BREAK_CONTINUE);
  } else {
    jump(target);
    body.jumped = true;
    bool* seen = is_break ? jc->break_seen : jc->continue_seen;
    // for_statement and switch_statement read the break flag to decide whether the code after them
    // can be reached.
    if (seen) *seen = true;
  }
  expect_semi(MSG_SEMI_EXPECTED);
}

// The label symbol of a name: it belongs to the function's outermost scope.
symbol* label_symbol(symbol* name) {
  symbol* s = sym_lookup_kind(name->name, S_LABEL);
  if (s) return s;
  int saved = g_level;
  // The level is lowered for the declaration, so a label first named in an inner block survives
  // that block's closing. A goto from elsewhere in the function then finds the same symbol, and an
  // undefined label is reported only when the function's scope closes.
  g_level = 1;
  type_desc v = type_simple(B_VOID);
  s = sym_declare(name, S_LABEL, &v, nullptr);
  g_level = saved;
  return s;
}

void goto_statement() {
  int t = lex_next();
  if (t != T_IDENT) {
    msg_report(MSG_LABEL_IDENT_EXPECTED);
    lex_push_back(t);
    lex_skip_statement();
    lex_next();
    return;
  }
  symbol* s = label_symbol(g_tok.sym);
  // The symbol may have been made just now by this forward jump. Marking it used without defining
  // it lets check_symbol report a label that never appears.
  s->flags |= SF_USED;
  jump(s->label);
  body.jumped = true;
  expect_semi(MSG_SEMI_EXPECTED);
}

void label_statement(symbol* name, const jump_ctx* jc) {
  lex_next();   // ":"
  symbol* s = label_symbol(name);
  if (s->flags & SF_DEFINED) msg_report(MSG_DUPLICATE_LABEL, s->name);
  else sym_define(s);
  label(s->label);
  statement(jc);
}

// return [expression] ;
void return_statement() {
  type_desc r = type_function_result(&body.fn->type);
  int t = lex_peek();
  if (t == T_SEMI) {
    lex_next();
    if (!body.no_value) msg_report(MSG_RETURNS_NO_VALUE);
  } else if (t == T_ASM) {
    lex_next();
    stmt_asm();
  } else {
    node* e = expr_parse(X_PLAIN);
    // The result type decides here: a value from a void function is reported and thrown away,
    // while a void expression is still written for its effects.
    if (e && type_is_void(&r) && !type_is_void(&e->type)) {
      msg_report(MSG_VOID_RETURNS_VALUE);
      tree_free(e);
    } else if (e && type_is_void(&r)) {
      write(e);
    } else if (e) {
      // Catches return &x and return &x.a.b by walking down the member accesses to the variable.
      // Parameters count as well as locals. It is only reported; the value is still returned.
      const node* a = e->op == T_ADDR ? e->left : nullptr;
      while (a && a->op == T_DOT) a = a->left;
      if (a && a->op == T_IDENT && a->sym && a->sym->kind != S_EXTERN && a->sym->kind != S_STATIC &&
          !type_is_function(&a->sym->type))
        msg_report(MSG_NON_STATIC_RETURNED);
      write(node_unary(O_RETVAL, expr_convert_mode(e, &r, CV_ASSIGN)));
    }
    // Once a return gives a value, the function is held to it. In an int function a first plain
    // "return;" passes silently, but after "return 1;" a later plain return, or falling off the
    // end, is reported.
    body.no_value = false;
    expect_semi(MSG_SEMI_EXPECTED);
  }
  // Every return goes to the one exit label that stmt_function_body writes after the last
  // statement.
  write(node_unary(O_JUMPEND, small(body.exit_label)));
  body.jumped = true;
}

void expression_statement() {
  node* e = expr_parse(X_PLAIN);
  if (e) write_statement(e);
  expect_semi(MSG_EXPECTED);
  body.jumped = false;
}

// A typedef name followed by ":" is a label (labels have a name space of their own).
bool starts_declaration(int t) {
  if (decl_starts_declaration(t)) return true;
  if (t != T_IDENT) return false;
  lex_next();
  // The colon is looked for while the identifier is still the current token, before it is pushed
  // back.
  bool is_typedef = g_tok.sym && g_tok.sym->kind == S_TYPEDEF && !lex_colon_follows();
  lex_push_back(T_IDENT);
  return is_typedef;
}

// Declarations and statements up to "}"; false at the end of input.
bool block_items(const jump_ctx* jc) {
  for (;;) {
    int t = lex_peek();
    if (t == T_RBRACE) { lex_next(); return true; }
    if (t == T_EOF) { lex_next(); msg_report(MSG_UNEXPECTED_EOF); return false; }
    if (starts_declaration(t)) {
      lex_flush_echo();
      decl_local(K_AUTO);
    } else {
      statement(jc);
    }
    // Set when one_statement met a declaration at the function's outer level; the body is then
    // given up with that token still unread.
    if (body.ended) return true;
  }
}

void compound(const jump_ctx* jc) {
  sym_open_scope(true);
  block_items(jc);
  sym_close_scope(true);
}

// Reachability is not judged yet for these tokens. A label makes the code reachable again, and for
// "{" the flag stays set, so the first statement inside the block gets the message.
bool no_warning_statement(int t) {
  if (t == T_SEMI || t == T_LBRACE || t == T_CASE || t == T_DEFAULT) return true;
  return t == T_IDENT && lex_colon_follows();
}

// A declaration where a statement is due: a storage class, type keyword,
// qualifier, attribute or typedef name.
bool statement_due_declaration(int t) {
  // Works on a token that has already been read, unlike starts_declaration, which reads and pushes
  // back for itself.
  return decl_starts_declaration(t) ||
         (t == T_IDENT && g_tok.sym && g_tok.sym->kind == S_TYPEDEF && !lex_colon_follows());
}

void one_statement(const jump_ctx* jc);

// Statements nest (compounds, bodies of if, loops, labels) up to a limit.
void statement(const jump_ctx* jc) {
  if (++body.nesting > MAX_NESTING) msg_report(MSG_EXPR_TOO_COMPLEX);   // fatal
  one_statement(jc);
  body.nesting--;
}

void one_statement(const jump_ctx* jc) {
  lex_flush_echo();
  int t = lex_next();
  if (body.jumped && !no_warning_statement(t)) {
    msg_report(MSG_UNREACHABLE);
    body.jumped = false;
    // The message comes once for each unreachable stretch. This flag stays set until the next
    // label and keeps stmt_function_body from also reporting a missing return value there.
    body.unreachable = true;
  }
  // block_items takes declarations itself, so one arriving here stands where only a statement
  // fits, such as the body of an if. At the outermost level it is taken as the start of the next
  // definition after a forgotten brace.
  if (g_level == 1 && statement_due_declaration(t)) {
    msg_report(MSG_MISSING_BRACE);
    lex_push_back(t);
    body.ended = true;
    return;
  }
  switch (t) {
    case T_SEMI: return;
    case T_LBRACE: compound(jc); return;
    case T_IF: if_statement(jc); return;
    case T_WHILE: while_statement(jc); return;
    case T_DO: do_statement(jc); return;
    case T_FOR: for_statement(jc); return;
    case T_SWITCH: switch_statement(jc); return;
    case T_CASE: case_label(jc); statement(jc); return;
    case T_DEFAULT: default_label(jc); statement(jc); return;
    case T_BREAK: break_continue(jc, true); return;
    case T_CONTINUE: break_continue(jc, false); return;
    case T_GOTO: goto_statement(); return;
    case T_RETURN: return_statement(); return;
    case T_ASM: stmt_asm(); return;
    case T_ELSE: msg_report(MSG_ELSE); return;
    // The brace goes back because it closes the block around this statement, which block_items
    // still has to see.
    case T_RBRACE: msg_report(MSG_EXPR_SYNTAX); lex_push_back(t); return;
    case T_EOF: msg_report(MSG_UNEXPECTED_EOF); lex_push_back(t); return;
    case T_IDENT:
      if (lex_colon_follows()) { label_statement(g_tok.sym, jc); return; }
      [[fallthrough]];
    default:
      lex_push_back(t);
      if (starts_declaration(lex_peek())) {   // a declaration where a statement is due
        lex_flush_echo();
        decl_local(K_AUTO);
        return;
      }
      expression_statement();
      return;
  }
}

// The old-style parameter declarations between ")" and "{".
void old_style_declarations(param_list* params) {
  while (decl_starts_declaration(lex_peek()) || starts_declaration(lex_peek())) {
    decl_spec ds;
    decl_specifiers(&ds, DC_OLD_PARAM);
    if (ds.sclass_written && ds.sclass != K_REGISTER) msg_report(MSG_ONLY_REGISTER);
    for (;;) {
      type_desc t;
      symbol* name = decl_declarator(&ds, DC_OLD_PARAM, &t, nullptr, nullptr);
      if (t.deriv == D_ARRAY && t.dim && name) msg_report(MSG_DIM_IGNORED, name->name);
      // An array parameter turns into a pointer to its element and a function into a pointer to
      // function, as C passes them. This comes after the dimension check, which needs the array
      // type.
      if (t.deriv == D_ARRAY) { t.deriv = D_NONE; t.count = -1; t.dim = nullptr; type_add_pointer(&t); }
      else if (type_is_function(&t)) type_add_pointer(&t);
      decl_finish_declarator(&t, name, DC_PARAM);
      int index = -1;
      for (int i = 0; params && name && i < params->count; i++)
        if (params->syms[i] && params->syms[i]->name && strcmp(params->syms[i]->name, name->name) == 0) index = i;
      if (name && index < 0) msg_report(MSG_KR_NOT_ARG, name->name);
      if (index >= 0) {
        params->types[index] = t;
        // Both the list entry and the symbol get the type: compare_with_prototype reads the first,
        // write_params passes on the second.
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

// The parameters of a definition against the prototype declared before it.
void compare_with_prototype(symbol* fn, param_list* params) {
  for (int i = 0; params && i < params->count; i++)
    if (params->syms[i] && (params->syms[i]->flags & SF_DIM_IGNORED))
      msg_report(MSG_DIM_IGNORED, params->syms[i]->name);
  const param_list* proto = type_resolve(&fn->type).params;
  // Only an old-style definition with an earlier real prototype is compared here. Two prototypes
  // are compared when the function is declared again, in params_redeclared.
  if (!params || !params->old_style || !proto || proto == params || proto->old_style) return;
  if (type_param_is_void(proto) ? params->count != 0 : proto->count != params->count) {
    msg_report(MSG_ARGLIST_CONFLICTS);
    return;
  }
  for (int i = 0; i < params->count; i++) {
    type_desc a = params->types[i];
    // So f(c) char c; agrees with a prototype taking int and conflicts with one taking char, and a
    // float parameter has to meet a double.
    type_desc r = type_resolve(&a);
    if (r.deriv == D_NONE && r.ptr_mask == 0 && type_is_integral(&r) &&
        type_size_of_kind(r.kind) < type_size_of_kind(B_INT))
      a = type_simple(B_INT);   // an old-style parameter arrives promoted
    else if (r.deriv == D_NONE && r.ptr_mask == 0 && r.kind == B_FLOAT)
      a = type_simple(B_DOUBLE);
    if (!expr_same_type(&a, &proto->types[i])) msg_report(MSG_ARG_CONFLICTS, i + 1);
  }
}

void write_params(param_list* params) {
  if (!params) return;
  for (int i = 0; i < params->count; i++)
    if (params->syms[i]) ic_var(params->syms[i], false);
}

bool no_value_function(const symbol* fn) {
  type_desc r = type_function_result(&fn->type);
  // For these result types a missing value is tolerated until return_statement sees a value
  // returned. A pointer result is held to its value from the start.
  return r.ptr_mask == 0 && r.deriv == D_NONE && (r.kind == B_VOID || r.kind == B_INT || r.kind == B_DERIVED);
}

}  // namespace

void stmt_reset() {
  for (switch_rec* sw : open_switches) free(sw);   // a fatal message ended their statements
  open_switches.clear();
  body = body_state();
}

void stmt_function_body(symbol* fn, param_list* params) {
  body = body_state();
  body.fn = fn;
  body.no_value = no_value_function(fn);
  if (g_opt.main_exit && fn->name && strcmp(fn->name, "main") == 0 && fn->kind == S_EXTERN)
    ic_pragma(true, "mainexit");
  old_style_declarations(params);
  compare_with_prototype(fn, params);
  ic_scope(true);
  ic_named_label(fn);
  write_params(params);
  int t = lex_next();
  if (t != T_LBRACE) {
    msg_report(MSG_LBRACE_EXPECTED);
    lex_push_back(t);
    // The statements are skipped, but the labels, the function end and the closing of the scope
    // are still written, so the records stay paired. The scope's level itself was opened by the
    // caller.
    lex_skip();
  }
  proto_line(fn);
  ic_function_start();
  fi_definition(fn, g_line);
  // Has to exist before the statements are read, since each return jumps to it.
  body.exit_label = new_label();
  jump_ctx none;
  if (t == T_LBRACE) block_items(&none);
  if (!body.jumped && !body.unreachable && !body.no_value) msg_report(MSG_IMPLICIT_RETURN);
  ic_end_label(body.exit_label);
  fi_end(g_line);
  sym_close_scope(true);
  lex_flush_echo();
}

// asm ( "text" ) ;  — the string's lines become assembly records.
void stmt_asm() {
  if (!lex_next_is(T_LPAREN)) { msg_report(MSG_PAREN_EXPECTED); lex_skip_statement(); lex_next(); return; }
  int t = lex_next();
  if (t != T_STRING) {
    msg_report(MSG_STRING_EXPECTED);
    while (t != T_RPAREN && t != T_SEMI && t != T_EOF) {
      t = lex_next();
    }
    lex_push_back(t);
  } else {
    char* text = lex_take_text();
    const char* p = text;
    // The last character counted by the length is not part of the text, so end points at it. For
    // a, newline, b the length is 4 and two records of one character each are written. A text
    // ending in a newline gives one more, empty record.
    const char* end = p + g_tok.str.length - 1;
    while (p <= end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
      const char* stop = nl ? nl : end;
      ic_asm_line(p, (int)(stop - p));
      p = stop + 1;
    }
    free(text);
  }
  t = lex_next();
  if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
  t = lex_next();
  if (t != T_SEMI) { msg_report(MSG_EXPECTED, ";"); lex_push_back(t); }
}
