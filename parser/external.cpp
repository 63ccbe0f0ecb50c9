// External and block-scope declarations: each declarator becomes a symbol,
// with the target's placement syntax (absolute addresses with @, sfr and bit
// objects, interrupt and using after a function declarator); a declarator
// followed by a body starts a function definition. Objects that this module
// defines get their variable record at once; extern declarations get theirs
// when they are first used.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

void init_parse(symbol* s);

namespace {

int storage_kind(int sclass) {
  switch (sclass) {
    case K_AUTO: return S_AUTO;
    case K_REGISTER: return S_AUTO;
    case K_STATIC: return S_STATIC;
    case K_TYPEDEF: return S_TYPEDEF;
    default: return S_EXTERN;
  }
}

void set_address(symbol* s, int32_t address) {
  if ((s->flags & SF_ADDRESS) && s->value != address) {
    msg_report(MSG_CONFLICTING_DECLS, s->name, s->file ? s->file : "", s->line);
    return;
  }
  s->value = address;
  s->flags |= SF_ADDRESS;
}

// Addresses from an attribute and from the pragma abs_address.
void attribute_addresses(symbol* s, int sclass) {
  if (g_attr_address >= 0) {
    set_address(s, g_attr_address);
    g_attr_address = -1;
  }
  if (sclass != K_TYPEDEF && g_has_abs_address) {
    set_address(s, g_abs_address);
    g_abs_address += type_size(&s->type);
  }
}

// The qualifier words after a function declarator: reentrant, interrupt n,
// using n, compact, large, small; then @ address.
void function_suffixes(symbol* s) {
  for (;;) {
    int t = lex_next();
    if (t == T_AT) {
      int32_t v = 0;
      if (!expr_constant(X_ADDRESS, &v)) msg_report(MSG_SIMPLE_INT_EXPR);
      else set_address(s, v);
      continue;
    }
    if (t != T_QUAL) { lex_push_back(t); return; }
    uint32_t q = g_tok.u;
    if (q == g_qual_bit[RQ_REENTRANT]) {
      s->type.quals |= q;
    } else if (q == g_qual_bit[RQ_INTERRUPT]) {
      s->type.quals |= q;
      int32_t n = 0;
      int u = lex_peek();
      if (u == T_ICONST || u == T_LPAREN || u == T_MINUS) {
        if (!expr_constant(X_ADDRESS, &n)) msg_report(MSG_SIMPLE_INT_EXPR);
        else set_address(s, 8 * n + 3);
      }
    } else if (q == g_qual_bit[RQ_USING]) {
      int32_t n = 0;
      if (!expr_constant(X_ADDRESS, &n)) { msg_report(MSG_SIMPLE_INT_EXPR); continue; }
      int banks[] = {0, RQ_BANK1, RQ_BANK2, RQ_BANK3};
      if (n >= 1 && n <= 3) s->type.quals |= g_qual_bit[banks[n]];
      else if (n != 0) msg_report(MSG_NO_SUCH_BANK, (unsigned)n);
    } else if (q != g_qual_bit[RQ_COMPACT] && q != g_qual_bit[RQ_LARGE] && q != g_qual_bit[RQ_SMALL]) {
      lex_push_back(t);
      return;
    }
  }
}

// bit name @ base ^ n: bit n of an object at an absolute address.
bool bit_on_object(symbol* s) {
  int t = lex_next();
  symbol* base = t == T_IDENT ? g_tok.sym : nullptr;
  if (!base) { lex_push_back(t); return false; }
  base->flags |= SF_USED;
  t = lex_next();
  if (t != T_XOR) {
    msg_report(MSG_SIMPLE_INT_EXPR);
    lex_push_back(t);
    return true;
  }
  int32_t n = 0;
  if (!expr_constant(X_ARG, &n)) { msg_report(MSG_SIMPLE_INT_EXPR); return true; }
  int32_t bits = 8 * type_size(&base->type);
  if (n < 0 || n >= bits || !(base->flags & SF_ADDRESS)) {
    msg_report(MSG_INVALID_ADDRESS, "bit");
    return true;
  }
  set_address(s, 8 * base->value + n);
  s->flags |= SF_BIT_PLACED;
  return true;
}

bool is_kind(const type_desc* t, int kind) {
  type_desc r = type_resolve(t);
  return r.deriv == D_NONE && r.ptr_mask == 0 && r.kind == kind;
}

// The address of an sfr object, with an optional bit number.
void sfr_address(symbol* s, int32_t a) {
  bool bit = is_kind(&s->type, B_BIT);
  bool sfr16 = is_kind(&s->type, B_INT + 1);
  if (bit ? a >= 256 : sfr16 ? (a < 128 || a > 254) : (a < 128 || a > 255)) {
    msg_report(MSG_INVALID_ADDRESS, bit ? "bit" : sfr16 ? "sfr16" : "sfr");
    return;
  }
  if (lex_peek() == T_XOR) {
    lex_next();
    int32_t n = 0;
    if (!expr_constant(X_ARG, &n) || n < 0 || n > 7) { msg_report(MSG_BAD_BIT_NUMBER); return; }
    if (a >= 32 && a <= 47) a = 8 * a + n - 256;
    else if (a >= 128 && a <= 248 && a % 8 == 0) a += n;
    else { msg_report(MSG_INVALID_ADDRESS, "bit"); return; }
  }
  set_address(s, a);
}

// @ address (or _at_), after an object declarator.
void object_address(symbol* s) {
  bool sfr = g_qual_bit[RQ_SFR] && (type_resolve(&s->type).quals & g_qual_bit[RQ_SFR]);
  if (is_kind(&s->type, B_BIT) && !sfr && bit_on_object(s)) return;
  int32_t a = 0;
  if (!expr_constant(sfr && is_kind(&s->type, B_BIT) ? X_CARET : X_ADDRESS, &a)) {
    msg_report(MSG_SIMPLE_INT_EXPR);
    return;
  }
  if (sfr) sfr_address(s, a);
  else set_address(s, a);
}

void declaration_end() {
  int t = lex_next();
  if (t == T_SEMI) return;
  msg_report(MSG_SEMI_EXPECTED);
  lex_push_back(t);
  lex_skip();
  if (lex_peek() == T_SEMI) lex_next();
}

// After a declarator: "," goes on (true), ";" ends.
bool next_declarator() {
  int t = lex_next();
  if (t == T_COMMA) return true;
  if (t == T_SEMI) return false;
  if (t == T_IDENT || t == T_STAR) {
    msg_report(MSG_COMMA_EXPECTED);
    lex_push_back(t);
    return true;
  }
  lex_push_back(t);
  declaration_end();
  return false;
}

// A declarator's symbol that this module defines: its definition line and record.
void complete_object(symbol* s, const decl_spec* ds) {
  if (ds->sclass == K_TYPEDEF) { sym_define(s); return; }
  if (type_is_function(&s->type)) {
    if (s->kind != S_EXTERN) ic_var(s, false);
    return;
  }
  if (ds->sclass_written && ds->sclass == K_EXTERN) return;
  if (s->kind == S_EXTERN && s->level > 0) return;
  if (s->flags & SF_CONST_AUTO) s->kind = S_STATIC;
  sym_define(s);
  ic_var(s, false);
}

void initialiser(symbol* s, const decl_spec* ds) {
  bool local_extern = g_level > 0 && s->kind == S_EXTERN;
  if (ds->sclass_written && ds->sclass == K_EXTERN && !local_extern) msg_report(MSG_EXTERN_INIT);
  if (ds->sclass == K_TYPEDEF || type_is_function(&s->type) || local_extern) {
    msg_report(MSG_ILLEGAL_INIT);
    lex_skip_statement();
    return;
  }
  if (s->flags & SF_INIT) msg_report(MSG_CONFLICTING_DECLS, s->name, s->file ? s->file : "", s->line);
  s->flags |= SF_INIT;
  init_parse(s);
}

void function_definition(symbol* fn, param_list* params) {
  type_desc result = type_function_result(&fn->type);
  if (type_is_struct(&result) && result.ref && !(result.ref->flags & SF_DEFINED))
    msg_report(MSG_UNDEFINED_STRUCT, result.ref->name ? result.ref->name : "");
  if (sym_define(fn)) msg_report(MSG_CONFLICTING_DECLS, fn->name, fn->file ? fn->file : "", fn->line);
  fn->flags &= ~SF_WRITTEN;
  ic_var(fn, false);
  g_current_function = fn;
  g_current_params = params;
  stmt_function_body(fn, params);
  g_current_function = nullptr;
  g_current_params = nullptr;
}

struct declarator_result {
  symbol* s = nullptr;
  param_list* params = nullptr;
  bool proto_scope = false;
};

// One declarator of an external declaration; true when it was a function definition.
bool external_declarator(const decl_spec* ds, bool first) {
  declarator_result d;
  type_desc t;
  symbol* name = decl_declarator(ds, DC_EXTERNAL, &t, &d.params, &d.proto_scope);
  decl_finish_declarator(&t, name, DC_EXTERNAL);
  if (!name) {
    if (d.proto_scope) sym_close_scope(false);
    msg_report(MSG_LABEL_IDENT_EXPECTED);
    lex_skip_statement();
    return false;
  }
  if (d.proto_scope) g_level--;   // the name belongs to the scope outside its parameters
  symbol* s = sym_declare(name, storage_kind(ds->sclass), &t, nullptr);
  if (d.proto_scope) g_level++;
  if (ds->sclass_written && ds->sclass == K_EXTERN) s->flags |= SF_EXTERN_WRITTEN;
  attribute_addresses(s, ds->sclass);
  if (type_is_function(&t)) {
    function_suffixes(s);
    int u = lex_peek();
    if (first && u != T_COMMA && u != T_SEMI && u != T_ASSIGN && ds->sclass != K_TYPEDEF && d.proto_scope) {
      function_definition(s, d.params);
      return true;
    }
    if (d.params && d.params->old_style && d.params->count) msg_report(MSG_BODY_EXPECTED);
  } else {
    if (type_is_struct(&t) && t.ref && !(t.ref->flags & SF_DEFINED) && ds->sclass != K_TYPEDEF &&
        !(ds->sclass_written && ds->sclass == K_EXTERN))
      msg_report(MSG_UNDEFINED_STRUCT, t.ref->name ? t.ref->name : "");
    if (lex_peek() == T_AT) {
      lex_next();
      object_address(s);
    }
  }
  if (d.proto_scope) sym_close_scope(false);
  if (lex_peek() == T_ASSIGN) {
    lex_next();
    initialiser(s, ds);
  } else {
    complete_object(s, ds);
  }
  return false;
}

}  // namespace

void decl_external() {
  decl_spec ds;
  decl_specifiers(&ds, DC_EXTERNAL);
  if (lex_peek() == T_SEMI) {
    lex_next();
    return;
  }
  for (bool first = true;; first = false) {
    if (external_declarator(&ds, first)) return;
    if (!next_declarator()) return;
  }
}

// Block-scope declarations: parameters' old-style declarations and locals.
void decl_local(int default_class) {
  decl_spec ds;
  decl_specifiers(&ds, default_class == K_AUTO ? DC_LOCAL : DC_OLD_PARAM);
  if (lex_peek() == T_SEMI) { lex_next(); return; }
  for (;;) {
    type_desc t;
    symbol* name = decl_declarator(&ds, DC_LOCAL, &t, nullptr, nullptr);
    decl_finish_declarator(&t, name, DC_LOCAL);
    if (name) {
      int kind = storage_kind(ds.sclass);
      if (type_is_function(&t) && kind == S_AUTO) kind = S_EXTERN;
      // -R: a const auto object without pointer levels is made static when
      // its initial values are all constants (decided there), or it has none.
      bool const_auto = g_opt.other_r && ds.sclass == K_AUTO && !type_is_pointer(&t) &&
                        (type_resolve(&t).quals & 1);
      // A block-scope extern array without a dimension takes the one the
      // object was declared with outside.
      if (kind == S_EXTERN && t.deriv == D_ARRAY && t.count <= 0) {
        symbol* outer = sym_lookup_declared(name->name, L_ORDINARY);
        if (outer && outer->kind == S_EXTERN && outer->type.deriv == D_ARRAY && outer->type.count > 0) {
          t.count = outer->type.count;
          t.dim = outer->type.dim;
        }
      }
      symbol* s = sym_declare(name, kind, &t, nullptr);
      if (const_auto && kind == S_AUTO) s->flags |= SF_CONST_AUTO;
      if (ds.is_register) s->flags |= SF_REGISTER;
      if (type_is_struct(&t) && t.ref && !(t.ref->flags & SF_DEFINED) && kind != S_EXTERN && kind != S_TYPEDEF)
        msg_report(MSG_UNDEFINED_STRUCT, t.ref->name ? t.ref->name : "");
      if (lex_peek() == T_ASSIGN) {
        lex_next();
        initialiser(s, &ds);
      } else {
        complete_object(s, &ds);
      }
    }
    if (!next_declarator()) return;
  }
}

// Top level: external declarations and asm statements up to the end of input.
void parse_program() {
  for (;;) {
    int t = lex_next();
    if (t == T_EOF) break;
    if (t == T_ASM) {
      stmt_asm();
    } else if (t == T_SEMI) {
      continue;
    } else {
      lex_push_back(t);
      decl_external();
    }
    lex_flush_echo();
  }
  if (g_opt.printf_list) sym_printf_list(g_out);
  sym_end_of_file();
}
