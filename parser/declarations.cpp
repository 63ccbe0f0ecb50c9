// Declaration specifiers and declarators: storage classes, type keywords
// and qualifiers combined into one descriptor; structure, union and
// enumeration specifiers with their layout records; declarators with their
// pointer, array and function levels (a level that does not fit one
// descriptor moves into a derived-type symbol); parameter lists, prototyped
// and old-style, each in a scope of its own.
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

// Every parameter list made: types refer to them for the whole run, and
// decl_reset frees them.
std::vector<param_list*> all_params;

// ---- specifiers ---------------------------------------------------------------------

struct spec_state {
  // Counted, not flagged: a second long can select B_LLONG, and any count above two is treated as
  // two.
  int n_short = 0, n_long = 0;
  bool is_signed = false, is_unsigned = false;
  int kind = 0;             // from a type keyword
  bool from_typedef = false;
};

// A conflicting second class is reported and the first one stays; writing the same class twice is
// accepted.
void storage_class(decl_spec* ds, int code, int context) {
  if (context == DC_MEMBER || context == DC_TYPENAME) {
    msg_report(MSG_SCLASS_ILLEGAL);
    return;
  }
  if (code == K_AUTO && context == DC_EXTERNAL) msg_report(MSG_BAD_SCLASS);   // fatal
  // Kept in a flag of its own, leaving sclass and sclass_written alone, so that it can stand
  // beside another class until finish_specifiers settles the two.
  if (code == K_REGISTER) {
    ds->is_register = true;
    return;
  }
  if (ds->sclass && ds->sclass != code) {
    msg_report(MSG_INCONSISTENT_SCLASS);
    return;
  }
  ds->sclass = code;
  ds->sclass_written = true;
}

// At most one kind is accepted per declaration. For "int char" the second keyword is reported and
// int stays.
void set_kind(spec_state* st, decl_spec* ds, int kind) {
  if (st->kind || st->from_typedef) {
    msg_report(MSG_INCONSISTENT_TYPE);
    return;
  }
  st->kind = kind;
  ds->type_given = true;
}

// Declared ahead because the calls are circular: a structure body reads its members through
// decl_specifiers, which comes back to type_keyword.
void struct_specifier(decl_spec* ds, spec_state* st, bool is_union, int context);
void enum_specifier(decl_spec* ds, spec_state* st);

void type_keyword(decl_spec* ds, spec_state* st, int code, int context) {
  switch (code) {
    case K_CHAR: set_kind(st, ds, B_CHAR); break;
    case K_INT: set_kind(st, ds, B_INT); break;
    case K_FLOAT: set_kind(st, ds, B_FLOAT); break;
    case K_DOUBLE: set_kind(st, ds, B_DOUBLE); break;
    case K_VOID: set_kind(st, ds, B_VOID); break;
    case K_BIT: set_kind(st, ds, B_BIT); break;
    // The modifiers leave st->kind alone, so "long int" and "int long" both reach combine_kind as
    // kind int with n_long 1. They do set type_given, which stops a later typedef name from being
    // taken as the type.
    case K_SHORT: st->n_short++; ds->type_given = true; break;
    case K_LONG: st->n_long++; ds->type_given = true; break;
    case K_SIGNED: st->is_signed = true; ds->type_given = true; break;
    case K_UNSIGNED: st->is_unsigned = true; ds->type_given = true; break;
    case K_STRUCT: struct_specifier(ds, st, false, context); break;
    case K_UNION: struct_specifier(ds, st, true, context); break;
    case K_ENUM: enum_specifier(ds, st); break;
    default: break;
  }
}

// A typedef name supplies its type when no type was given yet; one whose
// type carries pointer levels is referenced, any other is copied.
bool typedef_name(decl_spec* ds, spec_state* st, symbol* s) {
  // Once a type is given, the name is refused and decl_specifiers pushes it back. After "typedef
  // int T;", "long T;" therefore declares a new T of type long.
  if (!s || s->kind != S_TYPEDEF || ds->type_given || st->kind) return false;
  s->flags |= SF_USED;
  // Qualifiers read before the name, as in "const T", are saved here because both branches
  // overwrite the descriptor.
  uint32_t q = ds->type.quals;
  type_desc r = type_resolve(&s->type);
  // With a reference, the qualifiers sit on the descriptor that refers to the pointer type, the
  // same shape apply_level gives a qualified pointer. "const P" then qualifies the pointer and not
  // what it points to.
  if (r.ptr_mask) {
    ds->type = type_desc();
    ds->type.kind = B_DERIVED;
    ds->type.ref = s;
  } else {
    ds->type = s->type;
  }
  ds->type.quals |= q;
  st->from_typedef = true;
  ds->type_given = true;
  return true;
}

void sfr_keyword(decl_spec* ds, spec_state* st, int t) {
  // sfr and sfr16 become char and int here; the unsigned flag set next makes combine_kind turn
  // them into the unsigned kinds.
  set_kind(st, ds, t == T_SBIT ? B_BIT : t == T_SFR ? B_CHAR : B_INT);
  if (t != T_SBIT) st->is_unsigned = true;
  ds->type.quals |= g_qual_bit[RQ_SFR];
  ds->is_sfr = true;
}

// short, long, signed and unsigned applied to the kind.
void combine_kind(decl_spec* ds, spec_state* st) {
  // Without a kind keyword the type is int, which covers "unsigned x", "static x" and a
  // declaration with no specifiers at all.
  int kind = st->kind ? st->kind : B_INT;
  // "short long" together is the 24-bit integer, accepted only with the int24 option and kind int.
  if (st->n_short && st->n_long) {
    if (!g_opt.int24 || kind != B_INT) msg_report(MSG_INCONSISTENT_TYPE);
    else kind = B_INT24;
  } else if (st->n_long) {
    // "long float" means double unless strict is set. "long long" gives B_LLONG if that option is
    // on; otherwise it becomes B_LONG, with a message given once.
    if (kind == B_FLOAT && !g_opt.strict) kind = B_DOUBLE;
    else if (kind == B_DOUBLE) kind = B_DOUBLE;
    else if (kind == B_INT) kind = g_opt.long_long && st->n_long >= 2 ? B_LLONG : B_LONG;
    else msg_report(MSG_CANT_BE_LONG);
    if (kind == B_LONG && st->n_long >= 2) msg_report_once(MSG_LONG_LONG_NARROWED);   // not silently
  } else if (st->n_short) {
    if (kind == B_INT) kind = B_SHORT;
    else msg_report(MSG_CANT_BE_SHORT);
  }
  // The low bit of an integer kind marks it unsigned, so this step must follow the long and short
  // steps, which compare against the plain kinds. "unsigned long" goes from B_INT to B_LONG and
  // then gets the bit. When signed and unsigned are both written, the message is given and the
  // kind stays as it was.
  if (st->is_signed && st->is_unsigned) msg_report(MSG_SIGNED_UNSIGNED);
  else if (st->is_unsigned && kind > 17) msg_report(MSG_CANT_BE_UNSIGNED);
  else if (st->is_unsigned) kind |= 1;
  else if (kind == B_CHAR && !st->is_signed && g_opt.unsigned_char) kind |= 1;
  // The descriptor is rebuilt from nothing, so only the qualifiers survive, and the tag reference
  // where the kind is one that has a tag.
  uint32_t q = ds->type.quals;
  symbol* ref = ds->type.ref;
  ds->type = type_desc();
  ds->type.kind = (uint8_t)kind;
  ds->type.quals = q;
  if (kind == B_STRUCT || kind == B_UNION || kind == B_ENUM) ds->type.ref = ref;
}

void finish_specifiers(decl_spec* ds, spec_state* st, int context) {
  if (!st->from_typedef) combine_kind(ds, st);
  // The default is filled in without setting sclass_written, so callers can still tell a written
  // class from an assumed one. Members, type names and parameters keep 0.
  if (!ds->sclass) ds->sclass = context == DC_EXTERNAL ? K_EXTERN : context == DC_LOCAL ? K_AUTO : 0;
  // This relies on the default set above: "register int x;" passes in a block, where the class is
  // auto, and is reported at external level, where it is extern. Parameters keep their class and
  // carry only is_register.
  if (ds->is_register && ds->sclass != K_AUTO && context != DC_PARAM && context != DC_OLD_PARAM)
    msg_report(MSG_REGISTER_CLASS);
  if (ds->is_register && ds->sclass == K_AUTO) ds->sclass = K_REGISTER;
}

// ---- structures and unions -------------------------------------------------------------

symbol* new_tag(const char* name, int kind) {
  symbol* s = nullptr;
  if (name) {
    s = sym_find_or_enter(name, L_TAG, false);
    s = sym_declare(s, kind, &s->type, nullptr);
  } else {
    // A tag without a name is a temporary symbol known by its label and never entered in the tag
    // table. The error paths use it too, so that a rejected body still has somewhere to go.
    s = sym_new_temp();
    s->flags = 0;
    s->kind = (uint8_t)kind;
    s->label = sym_new_label();
  }
  return s;
}

void tag_kind_warning(const symbol* s) {
  msg_report(s->kind == S_STRUCT ? MSG_ALREADY_STRUCT_TAG
                                 : s->kind == S_UNION ? MSG_ALREADY_UNION_TAG : MSG_ALREADY_ENUM_TAG);
}

// The tag after struct/union/enum: found, or made at the current level.
symbol* tag_symbol(const char* name, int kind, bool defining) {
  if (!name) return new_tag(nullptr, kind);
  symbol* s = sym_lookup_declared(name, L_TAG);
  // The name already belongs to another kind of tag. At the current level the new one becomes
  // nameless, leaving the old tag in place; from an outer level it is simply hidden by a new tag.
  if (s && s->kind != S_NONE && s->kind != kind) {
    tag_kind_warning(s);
    if (s->level == g_level) return new_tag(nullptr, kind);
    s = nullptr;
  }
  // A mere reference takes whatever tag is visible, but a definition takes only one of the current
  // level. "struct s { ... }" in a block therefore makes a new s and does not complete the outer
  // one.
  if (s && s->kind == kind && (!defining || s->level == g_level)) return s;
  return new_tag(name, kind);
}

// A bad or negative width is reported and replaced by 1 so that reading can go on; zero is
// accepted.
int bitfield_width(symbol* m) {
  int32_t w = 0;
  if (!expr_constant(X_CASE, &w)) {
    msg_report(MSG_INT_CONST_EXPECTED);
    return 1;
  }
  if (w < 0) { msg_report(MSG_INT_CONST_EXPECTED); w = 1; }
  (void)m;
  return w;
}

// The storage type of a bit-field: unsigned char or unsigned int.
void bitfield_type(type_desc* t, int width) {
  type_desc r = type_resolve(t);
  if (r.deriv != D_NONE || r.ptr_mask || !type_is_integral(&r) || r.kind == B_ENUM) {
    msg_report(MSG_BAD_BITFIELD);
    *t = type_simple(B_CHAR + 1);
    return;
  }
  // An even kind is signed. It is reported, and the field is stored unsigned all the same.
  if (!(r.kind & 1)) msg_report(MSG_SIGNED_BITFIELD);
  int size = type_size_of_kind(r.kind);
  uint32_t q = r.quals;
  // Where int has two bytes, "int x : 5" is stored in an unsigned char and "int x : 12" in an
  // unsigned int. A long, or a width above 16, is reported and falls back to unsigned int.
  if (size == 1 || (size == 2 && width <= 8)) *t = type_simple(B_CHAR + 1);
  else if ((r.kind | 1) == B_INT + 1 && width <= 8 * size) *t = type_simple(B_INT + 1);
  else { msg_report(MSG_BAD_BITFIELD); *t = type_simple(B_INT + 1); }
  // The replacement type starts without qualifiers, so those written are put back.
  t->quals = q;
}

// A member's structure or union (or the elements of a member array of
// them) must be complete where the member is declared: the structure being
// read, or one not yet defined, is reported and the member taken as a byte.
void member_complete(type_desc* t) {
  type_desc e = *t;
  // Follows derived types down to the element type. A pointer or function level ends the check
  // without complaint, which is what lets "struct s *next" stand inside struct s.
  for (int guard = 0; guard < 1000 && e.kind == B_DERIVED && e.ref; guard++) {
    if (e.ptr_mask || e.deriv == D_FUNCTION) return;
    e = e.ref->type;
  }
  if (e.ptr_mask || e.deriv == D_FUNCTION || !(e.kind == B_STRUCT || e.kind == B_UNION) || !e.ref) return;
  // struct_specifier defines a tag only after its member list is read, so a structure containing
  // itself directly is still undefined here.
  if (e.ref->flags & SF_DEFINED) return;
  msg_report(MSG_UNDEFINED_STRUCT, e.ref->name ? e.ref->name : "");
  uint32_t q = t->quals;
  *t = type_simple(B_CHAR + 1);
  t->quals = q;
}

void member_declarator(const decl_spec* ds, symbol* tag) {
  type_desc t = ds->type;
  symbol* name = nullptr;
  int saved = g_lookup_mode;
  // A colon straight away means an unnamed bit-field such as "int : 3", with no declarator to
  // read.
  if (lex_peek() != T_COLON) {
    g_lookup_mode = L_MEMBER;
    name = decl_declarator(ds, DC_MEMBER, &t, nullptr, nullptr);
    // The mode is put back before the width is read, since that is an ordinary expression and not
    // a member name.
    g_lookup_mode = saved;
  }
  if (type_is_function(&t)) msg_report(MSG_MEMBER_FUNCTION);
  int width = -1;
  if (lex_peek() == T_COLON) {
    lex_next();
    width = bitfield_width(name);
    bitfield_type(&t, width);
  }
  decl_finish_declarator(&t, name, DC_MEMBER);
  member_complete(&t);
  symbol* m;
  if (name) {
    m = sym_declare(name, S_MEMBER, &t, tag);
    sym_define(m);
  } else {
    // With no name there is nothing for sym_declare to work on, so the member is filled in by hand
    // and linked into the tag to keep its place in the layout.
    m = sym_new_temp();
    m->flags = width >= 0 ? (uint32_t)SF_BITFIELD_UNNAMED : 0u;
    m->kind = S_MEMBER;
    m->type = t;
    m->owner = tag;
    sym_add_member(tag, m);
  }
  // Stays -1 for a member that is not a bit-field; 0 is a real width.
  m->bit_width = width;
}

// Stops at the closing brace or at end of input. After an error it skips ahead and resumes behind
// a semicolon if the skip ended on one.
void member_list(symbol* tag) {
  for (;;) {
    int t = lex_peek();
    if (t == T_RBRACE || t == T_EOF) break;
    decl_spec ds;
    if (!decl_specifiers(&ds, DC_MEMBER)) {
      msg_report(MSG_RBRACE_EXPECTED);
      lex_skip();
      if (lex_peek() == T_SEMI) { lex_next(); continue; }
      break;
    }
    for (;;) {
      // The specifiers are passed as const and copied by each declarator, so in "int *a, b;" the
      // pointer of a does not reach b.
      member_declarator(&ds, tag);
      t = lex_next();
      if (t == T_COMMA) continue;
      if (t != T_SEMI) {
        msg_report(MSG_SEMI_EXPECTED);
        lex_push_back(t);
        lex_skip();
        if (lex_peek() == T_SEMI) lex_next();
      }
      break;
    }
  }
  if (!lex_next_is(T_RBRACE)) msg_report(MSG_RBRACE_EXPECTED);
}

const char* tag_name_token(int* t) {
  int saved = g_lookup_mode;
  // Tag lookup applies to this single token; the brace or declarator after it is read in the
  // caller's mode.
  g_lookup_mode = L_TAG;
  *t = lex_next();
  g_lookup_mode = saved;
  return *t == T_IDENT ? g_tok.sym->name : nullptr;
}

int struct_nesting = 0;   // structure definitions being read

void struct_specifier(decl_spec* ds, spec_state* st, bool is_union, int context) {
  int kind = is_union ? S_UNION : S_STRUCT;
  int t = 0;
  const char* name = tag_name_token(&t);
  if (name) t = lex_next();
  bool defining = t == T_LBRACE;
  if (!defining) lex_push_back(t);
  if (!name && !defining) msg_report(MSG_STRUCT_TAG_EXPECTED);
  // "struct s;" alone is treated like a definition when looking for the tag: it makes a new s at
  // this level even if an outer one is visible, so later references in the block mean the new one.
  // Inside a member list this does not apply.
  bool declaration_only = name && !defining && lex_peek() == T_SEMI && context != DC_MEMBER;
  symbol* tag = tag_symbol(name, kind, defining || declaration_only);
  tag->flags |= SF_USED;
  if (defining) {
    // A second body for a tag (or one inside its own body) is reported and
    // read into a tag of its own: the first keeps its members, and no
    // structure comes to hold itself.
    if (tag->flags & (SF_DEFINED | SF_OPEN)) {
      msg_report(MSG_STRUCT_REDEFINED, name);
      tag = new_tag(nullptr, kind);
    }
    // Counts bodies within bodies, each of which recurses through member_list and decl_specifiers,
    // to keep the stack bounded.
    if (++struct_nesting > 100) msg_report(MSG_EXPR_TOO_COMPLEX);   // fatal
    tag->flags |= SF_OPEN;
    member_list(tag);
    tag->flags &= ~(uint32_t)SF_OPEN;
    struct_nesting--;
    // The order matters: the size can be checked only with all members present, the tag becomes
    // defined after that, and its record is written last, once per tag.
    type_check_record_size(tag, is_union);
    if (!(tag->flags & SF_DEFINED)) sym_define(tag);
    if (!(tag->flags & SF_RECORDS)) ic_struct(tag);
  }
  // The kind is set only after the body. The members use a spec_state of their own, so st is
  // untouched by them.
  set_kind(st, ds, is_union ? B_UNION : B_STRUCT);
  ds->type.ref = tag;
}

// ---- enumerations ----------------------------------------------------------------------

void enumerator_list(symbol* tag) {
  // Holds the value for the next enumerator. "{A, B = 5, C}" gives 0, 5 and 6.
  int32_t value = 0;
  type_desc et;
  et.kind = B_ENUM;
  et.ref = tag;
  for (;;) {
    int t = lex_next();
    // Being tested at the top of the loop, a brace is also accepted after a trailing comma or in
    // an empty list.
    if (t == T_RBRACE) return;
    if (t != T_IDENT) {
      msg_report(MSG_LABEL_IDENT_EXPECTED);
      lex_push_back(t);
      lex_skip();
      if (lex_peek() == T_RBRACE) lex_next();
      return;
    }
    symbol* c = sym_declare(g_tok.sym, S_ENUMCONST, &et, tag);
    sym_define(c);
    if (lex_peek() == T_ASSIGN) {
      lex_next();
      if (!expr_constant(X_ARG, &value)) msg_report(MSG_INT_EXPR_REQUIRED);
    }
    c->value = value;
    c->owner = tag;
    sym_add_member(tag, c);
    // Added as unsigned because signed overflow is undefined; after 2147483647 the value wraps to
    // -2147483648.
    value = (int32_t)((uint32_t)value + 1);
    t = lex_next();
    if (t == T_RBRACE) return;
    if (t != T_COMMA) {
      msg_report(MSG_RBRACE_EXPECTED);
      lex_push_back(t);
      return;
    }
  }
}

void enum_specifier(decl_spec* ds, spec_state* st) {
  int t = 0;
  const char* name = tag_name_token(&t);
  if (name) t = lex_next();
  bool defining = t == T_LBRACE;
  if (!defining) lex_push_back(t);
  symbol* tag = nullptr;
  if (!name && !defining) {
    msg_report(MSG_ENUM_TAG_EXPECTED);
    tag = new_tag(nullptr, S_ENUM);
  } else if (name && !defining) {
    // Unlike a structure, an enumeration cannot be referred to before its definition. The name is
    // reported and then entered as an enum tag, so that the declaration still has a type.
    tag = sym_lookup_declared(name, L_TAG);
    if (!tag || tag->kind != S_ENUM) {
      if (tag && tag->kind != S_NONE) tag_kind_warning(tag);
      else msg_report(MSG_UNDEFINED_ENUM, name);
      tag = new_tag(name, S_ENUM);
    }
  } else {
    tag = tag_symbol(name, S_ENUM, true);
    // A second body at the same level is read into a nameless tag: its constants are still
    // declared, and the first tag keeps its own list.
    if (tag->flags & SF_DEFINED) {
      msg_report(MSG_ENUM_REDEFINED, name, tag->file ? tag->file : "", tag->line);
      tag = new_tag(nullptr, S_ENUM);
    }
    enumerator_list(tag);
    sym_define(tag);
    ic_enum(tag);
  }
  tag->flags |= SF_USED;
  set_kind(st, ds, B_ENUM);
  ds->type.ref = tag;
}

// ---- declarators -------------------------------------------------------------------------

enum level_kind : uint8_t { LV_POINTER, LV_ARRAY, LV_FUNCTION };
struct level {
  uint8_t kind;
  uint32_t quals = 0;            // pointer: qualifiers of the pointer itself
  node* dim = nullptr;           // array
  // -1 for empty brackets, 0 for a dimension that did not reduce to a constant, otherwise at least
  // 1.
  int32_t count = -1;
  param_list* params = nullptr;  // function
};
// The arrays of the level lists in use, so that decl_reset frees those a
// fatal message left behind (the lists themselves live on the stack).
std::vector<level*> held_levels;

// Growing a list may move its array, so the entry for the old address is replaced by the new one;
// otherwise decl_reset would free a stale pointer. The old address is only compared, never
// followed.
void hold_levels(level* old, level* now) {
  auto it = std::find(held_levels.begin(), held_levels.end(), old);
  if (old && it != held_levels.end()) *it = now;
  else held_levels.push_back(now);
}

// There is no destructor, so whoever fills a list must call release. Growth goes 8, 16, 32 through
// xrealloc, which moves the bytes, so level must stay trivially copyable.
struct level_list {
  level* items = nullptr;
  int n = 0, cap = 0;
  void push(const level& l) {
    if (n == cap) {
      cap = cap ? cap * 2 : 8;
      level* old = items;
      items = static_cast<level*>(xrealloc(items, sizeof(level) * (size_t)cap));
      hold_levels(old, items);
    }
    items[n++] = l;
  }
  void release() {
    auto it = std::find(held_levels.begin(), held_levels.end(), items);
    if (items && it != held_levels.end()) held_levels.erase(it);
    free(items);
    items = nullptr;
    n = cap = 0;
  }
};

struct declarator_state {
  int context;
  // Null for an abstract declarator.
  symbol* name = nullptr;
  param_list* own_params = nullptr;   // the list right after the name
  bool own_open = false;              // its scope is still open
  // Counts parentheses and parameter lists alike, since prototyped_param passes it on plus one;
  // declarator gives up above 200.
  int depth = 0;
};

param_list* parameter_list(declarator_state* d, bool keep_open);
void declarator(declarator_state* d, level_list* out);

// [ dimension ]
void array_suffix(level_list* out) {
  level l;
  l.kind = LV_ARRAY;
  // Empty brackets leave dim null and count -1; apply_level decides whether that is allowed at
  // this place.
  if (lex_peek() != T_RBRACK) {
    node* e = expr_parse(X_DIM);
    int32_t v = 0;
    if (e && !type_is_integral(&e->type)) msg_report(MSG_BAD_DIM_TYPE);
    if (e && tree_const_value(e, &v)) {
      if (v < 1) { msg_report(MSG_INVALID_DIM); v = 1; }
      l.count = v;
    } else {
      l.count = 0;
    }
    l.dim = e;
  }
  int t = lex_next();
  if (t != T_RBRACK) {
    msg_report(MSG_RBRACK_EXPECTED);
    lex_push_back(t);
  }
  out->push(l);
}

// Suffixes after a direct declarator: arrays and parameter lists. With
// lparen_read the '(' of a first parameter list has been read already.
void suffixes(declarator_state* d, level_list* out, bool after_name, bool lparen_read = false) {
  for (bool first = true;; first = false) {
    int t = first && lparen_read ? T_LPAREN : lex_next();
    if (t == T_LBRACK) {
      array_suffix(out);
    } else if (t == T_LPAREN) {
      level l;
      l.kind = LV_FUNCTION;
      // Only the list directly after the declared name at external level can belong to a function
      // definition, and its scope must outlive the declarator. In "int (*f(int a))(char b)" that
      // is "(int a)"; "(char b)" describes the returned pointer and is closed at once.
      bool own = after_name && first && d->context == DC_EXTERNAL;
      l.params = parameter_list(d, own);
      if (own) d->own_params = l.params;
      out->push(l);
    } else {
      lex_push_back(t);
      return;
    }
  }
}

// Whether a '(' in a direct declarator opens a nested declarator.
bool nested_declarator_follows() {
  int t = lex_next();
  // The symbol is taken before the push back, while g_tok still belongs to this token. A typedef
  // name after the parenthesis means a parameter list, as in "int (T)"; another identifier is the
  // name being declared.
  symbol* id = t == T_IDENT ? g_tok.sym : nullptr;
  lex_push_back(t);
  if (t == T_STAR || t == T_LPAREN) return true;
  return t == T_IDENT && !(id && id->kind == S_TYPEDEF);
}

void pointers(level_list* ptrs) {
  for (;;) {
    int t = lex_next();
    if (t != T_STAR) { lex_push_back(t); return; }
    level l;
    l.kind = LV_POINTER;
    // Qualifiers after a star belong to that star, so in "* const * p" only the first pointer is
    // const.
    for (t = lex_next(); t == T_QUAL || t == T_ATTRIBUTE; t = lex_next()) {
      if (l.quals & g_tok.u) msg_report(MSG_DUPLICATE_QUAL);
      l.quals |= g_tok.u;
    }
    lex_push_back(t);
    ptrs->push(l);
  }
}

// declarator: pointer* direct; levels from the name outward.
void declarator(declarator_state* d, level_list* out) {
  if (d->depth > 200) {
    msg_report(MSG_EXPR_TOO_COMPLEX);
    return;
  }
  level_list ptrs;
  pointers(&ptrs);
  int t = lex_next();
  bool after_name = false;
  if (t == T_LPAREN && nested_declarator_follows()) {
    auto levels_before = out->n;
    d->depth++;
    declarator(d, out);
    d->depth--;
    t = lex_next();
    if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
    after_name = d->name && out->n == levels_before;   // "(f)": the name alone, as if unparenthesised
  } else if (t == T_IDENT && d->context != DC_TYPENAME) {
    d->name = g_tok.sym;
    after_name = true;
  } else if (t == T_LPAREN) {
    // An abstract declarator's parameter list, "int (char)": the token after
    // the '(' is the one pushed back, so the '(' itself is taken as read.
    suffixes(d, out, after_name, true);
    for (int i = ptrs.n - 1; i >= 0; i--) out->push(ptrs.items[i]);
    ptrs.release();
    return;
  } else {
    // No name here, as in the type name "int [3]". The token goes back, and suffixes may still
    // find brackets.
    lex_push_back(t);
  }
  suffixes(d, out, after_name);
  // Suffixes bind tighter than stars, so the pointers are added after them, the star nearest the
  // name first. "*a[3]" gives array, pointer: an array of pointers.
  for (int i = ptrs.n - 1; i >= 0; i--) out->push(ptrs.items[i]);
  ptrs.release();
}

// One level applied above the type built so far.
void apply_level(type_desc* t, const level* l, bool first_array) {
  switch (l->kind) {
    case LV_POINTER:
      type_add_pointer(t);
      // The type so far moves into a derived symbol, and a fresh descriptor referring to it
      // carries the pointer's own qualifiers, which keeps them apart from those of the type
      // pointed to.
      if (l->quals) {
        symbol* d = type_derive(t);
        *t = type_desc();
        t->kind = B_DERIVED;
        t->ref = d;
        t->quals = l->quals;
      }
      break;
    case LV_ARRAY: {
      if (type_is_function(t)) msg_report(MSG_ARRAY_OF_FUNCTIONS);
      if (!l->dim && !first_array) msg_report(MSG_DIM_REQUIRED);
      // The new level is built in lv on top of the old type and then copied back, because t is
      // still being read while the level is pushed.
      type_desc lv;
      lv.deriv = D_ARRAY;
      lv.count = l->dim ? l->count : -1;
      lv.dim = l->dim;
      type_push_level(&lv, t);
      *t = lv;
      break;
    }
    case LV_FUNCTION: {
      if (type_is_function(t)) msg_report(MSG_FUNC_RETURNS_FUNC);
      else if (type_is_array(t)) msg_report(MSG_FUNC_RETURNS_ARRAY);
      type_desc lv;
      lv.deriv = D_FUNCTION;
      lv.params = l->params;
      type_push_level(&lv, t);
      *t = lv;
      break;
    }
  }
}

void build_type(type_desc* t, const level_list* levels) {
  // Works from the base type towards the name, so the last level goes first. "int *a[3][4]"
  // applies the pointer, then [4], then [3].
  for (int i = levels->n - 1; i >= 0; i--) {
    // Only the array level nearest the name in a run may have empty brackets: "a[][4]" passes and
    // "a[3][]" is reported.
    bool first_array = i == 0 || levels->items[i - 1].kind != LV_ARRAY;
    apply_level(t, &levels->items[i], first_array);
  }
}

// ---- parameters -----------------------------------------------------------------------------

void add_param(param_list* p, const type_desc* t, symbol* s) {
  // types and syms run in parallel. Every parameter gets an entry in both, with a null symbol if
  // it is unnamed, rejected as a duplicate, an ellipsis or the lone void.
  p->types = static_cast<type_desc*>(xrealloc(p->types, sizeof(type_desc) * (p->count + 1u)));
  p->syms = static_cast<symbol**>(xrealloc(p->syms, sizeof(symbol*) * (p->count + 1u)));
  p->types[p->count] = *t;
  p->syms[p->count] = s;
  p->count++;
}

// A parameter's type: functions become pointers, arrays lose their outer level.
void adjust_param(type_desc* t) {
  // An array hidden behind a typedef is first copied out, so that its outer level can be removed
  // without changing the typedef itself.
  if (t->deriv == D_NONE && type_resolve(t).deriv == D_ARRAY) *t = type_resolve(t);   // typedef char *T[4]
  if (type_is_function(t)) {
    type_add_pointer(t);
  } else if (t->deriv == D_ARRAY) {
    // "int a[3][4]" loses the 3 and becomes a pointer to int[4].
    t->deriv = D_NONE;
    t->count = -1;
    t->dim = nullptr;
    type_add_pointer(t);
  }
}

symbol* declare_param(symbol* name, type_desc* t, param_list* p, bool is_register) {
  if (!name) return nullptr;
  for (int i = 0; i < p->count; i++)
    if (p->syms[i] && p->syms[i]->name && name->name && strcmp(p->syms[i]->name, name->name) == 0) {
      msg_report(MSG_ARG_REDECLARED, name->name);
      // The caller still adds the type with a null symbol, so the count and the positions of later
      // parameters stay right.
      return nullptr;
    }
  symbol* s = sym_declare(name, S_PARAM, t, nullptr);
  // The zero-based position, correct only because add_param runs after this call: in "(int a, char
  // b)" a gets 0 and b gets 1.
  s->value = p->count;
  if (is_register) s->flags |= SF_REGISTER;
  sym_define(s);
  return s;
}

void prototyped_param(declarator_state* d, param_list* p) {
  decl_spec ds;
  decl_specifiers(&ds, DC_PARAM);
  if (ds.sclass_written && ds.sclass != K_REGISTER) msg_report(MSG_BAD_SCLASS);   // fatal
  // A state of its own keeps the parameter's name apart from that of the declarator around it.
  declarator_state inner;
  inner.context = DC_PARAM;
  inner.depth = d->depth + 1;
  level_list levels;
  declarator(&inner, &levels);
  type_desc t = ds.type;
  build_type(&t, &levels);
  levels.release();
  // Noted now because adjust_param erases the dimension.
  bool dim = t.deriv == D_ARRAY && t.dim;
  // Adjusting comes first so that the checks see the pointer, and declaring comes last because
  // those checks may still change the type, float to double for one.
  adjust_param(&t);
  decl_finish_declarator(&t, inner.name, DC_PARAM);
  // "(void)" is kept as a single void entry without a symbol, which tells it from "()", where the
  // count is 0. It must be first, unnamed and followed by the closing parenthesis.
  if (type_is_void(&t) && !inner.name && p->count == 0 && lex_peek() == T_RPAREN) {
    add_param(p, &t, nullptr);
    return;
  }
  symbol* s = declare_param(inner.name, &t, p, ds.is_register);
  if (s && dim) s->flags |= SF_DIM_IGNORED;
  add_param(p, &t, s);
}

void old_style_param(param_list* p) {
  // An identifier list gives no types, so each name is entered as int.
  type_desc t = type_simple(B_INT);
  symbol* s = declare_param(g_tok.sym, &t, p, false);
  add_param(p, &t, s);
}

// One parameter; false when the list cannot go on.
bool one_param(declarator_state* d, param_list* p, bool* proto, bool* old, bool may_define) {
  int t = lex_next();
  if (t == T_ELLIPSIS) {
    if (*old) msg_report(MSG_ELLIPSIS_OLD_STYLE);
    type_desc e = type_simple(B_ELLIPSIS);
    add_param(p, &e, nullptr);
    return false;
  }
  bool is_type = decl_starts_declaration(t) || (t == T_IDENT && g_tok.sym && g_tok.sym->kind == S_TYPEDEF);
  if (t == T_IDENT && !is_type) {
    // Bare names make sense only in the list of a function that may be defined here; may_define is
    // the caller's keep_open.
    if (!may_define) msg_report(MSG_TYPE_REQUIRED);
    if (*proto) msg_report(MSG_MIXED_ARGS);
    *old = true;
    old_style_param(p);
    return true;
  }
  lex_push_back(t);
  if (!is_type) return false;
  if (*old) msg_report(MSG_MIXED_ARGS);
  *proto = true;
  prototyped_param(d, p);
  return true;
}

param_list* parameter_list(declarator_state* d, bool keep_open) {
  param_list* p = xnew<param_list>();
  all_params.push_back(p);
  int saved_mode = g_lookup_mode;
  // A list can be met while member names are being looked up, as in a member that points to a
  // function; its types and names need the ordinary mode.
  g_lookup_mode = L_ORDINARY;
  sym_open_scope(false);
  bool proto = false, old = false;
  if (lex_peek() == T_RPAREN) {
    lex_next();
    if (!keep_open) sym_close_scope(false);
    else d->own_open = true;
    // Empty parentheses say nothing about the parameters, so they count as old style with no
    // entries.
    p->old_style = true;
    g_lookup_mode = saved_mode;
    return p;
  }
  for (;;) {
    // A false result ends the list, after an ellipsis or at a token that starts no parameter,
    // unless a comma follows; then reading goes on behind it.
    if (!one_param(d, p, &proto, &old, keep_open) && lex_peek() != T_COMMA) break;
    int t = lex_next();
    // An initializer is reported, parsed and dropped, so that the list continues at the token
    // after it.
    if (t == T_ASSIGN) {
      msg_report(MSG_ARG_INIT);
      expr_parse(X_ARG);
      t = lex_next();
    }
    if (t == T_COMMA) continue;
    // A missing comma, as in "(int a int b)", is reported and the token pushed back to start the
    // next parameter.
    if (t == T_IDENT || t == T_TYPE) { msg_report(MSG_COMMA_EXPECTED); lex_push_back(t); continue; }
    lex_push_back(t);
    break;
  }
  int t = lex_next();
  if (t != T_RPAREN) {
    msg_report(MSG_RPAREN_EXPECTED);
    lex_push_back(t);
  }
  p->old_style = old;
  // The scope stays open for the function body; decl_declarator passes this on through
  // has_proto_scope, and closing it is then up to its caller.
  if (keep_open) d->own_open = true;
  else sym_close_scope(false);
  g_lookup_mode = saved_mode;
  return p;
}

}  // namespace

// Typedef names are not covered, since they arrive as identifiers; one_param tests for them
// separately.
bool decl_starts_declaration(int t) {
  return t == T_SCLASS || t == T_TYPE || t == T_QUAL || t == T_ATTRIBUTE || t == T_SFR || t == T_SFR16 ||
         t == T_SBIT;
}

// Specifiers of one declaration; false when none was read.
bool decl_specifiers(decl_spec* ds, int context) {
  spec_state st;
  bool any = false;
  for (;; any = true) {
    int t = lex_next();
    if (t == T_SCLASS) storage_class(ds, g_tok.i, context);
    else if (t == T_TYPE) type_keyword(ds, &st, g_tok.i, context);
    else if (t == T_QUAL || t == T_ATTRIBUTE) type_add_quals(&ds->type, g_tok.u);
    else if (t == T_SFR || t == T_SFR16 || t == T_SBIT) sfr_keyword(ds, &st, t);
    else if (t == T_IDENT && typedef_name(ds, &st, g_tok.sym)) continue;
    else if (t == T_IDENT && !ds->type_given && !st.kind && g_tok.sym->kind == S_NONE && lex_word_follows()) {
      msg_report(MSG_INT_ASSUMED);
      set_kind(&st, ds, B_INT);
    } else {
      lex_push_back(t);
      break;
    }
  }
  // Runs even when nothing was read, so ds has a complete type and storage class although the
  // result is false.
  finish_specifiers(ds, &st, context);
  return any;
}

// Leaves ds unchanged, so one set of specifiers serves a whole comma list. The last two pointers
// may be null.
symbol* decl_declarator(const decl_spec* ds, int context, type_desc* out, param_list** own_params,
                        bool* has_proto_scope) {
  declarator_state d;
  d.context = context;
  level_list levels;
  declarator(&d, &levels);
  *out = ds->type;
  build_type(out, &levels);
  levels.release();
  if (own_params) *own_params = d.own_params;
  if (has_proto_scope) *has_proto_scope = d.own_open;
  return d.name;
}

bool decl_type_name(type_desc* out) {
  decl_spec ds;
  // On false nothing has been stored in out.
  if (!decl_specifiers(&ds, DC_TYPENAME)) return false;
  decl_declarator(&ds, DC_TYPENAME, out, nullptr, nullptr);
  decl_finish_declarator(out, nullptr, DC_TYPENAME);
  return true;
}

// Checks on a finished declarator.
void decl_finish_declarator(type_desc* t, symbol* s, int context) {
  type_desc r = *t;
  // Tells whether an array or pointer level lies anywhere above the base type, following derived
  // types until one is found.
  bool under = r.deriv == D_ARRAY || r.ptr_mask;
  while (r.kind == B_DERIVED && r.ref && !under) {
    r = r.ref->type;
    under = r.deriv == D_ARRAY || r.ptr_mask;
  }
  type_desc base = *t;
  // Reaches the innermost type, so an array of bit or a pointer to bit is caught through typedefs
  // too; a function returning bit passes.
  for (int guard = 0; base.kind == B_DERIVED && base.ref && guard < 1000; guard++) base = base.ref->type;
  if (base.kind == B_BIT && (under || type_is_pointer(t))) msg_report(MSG_BIT_ARRAY);
  bool fn = type_is_function(t);
  if (type_is_void(t) && context != DC_TYPENAME && context != DC_PARAM && s && s->kind != S_TYPEDEF)
    msg_report(MSG_ONLY_FUNCS_VOID);
  static const int fn_only[] = {RQ_REENTRANT, RQ_INTERRUPT, RQ_LARGE, RQ_COMPACT, RQ_SMALL};
  if (!fn && !type_is_pointer(t)) {
    for (int q : fn_only) {
      // A zero entry means the qualifier has no bit, and it is skipped.
      uint32_t bit = g_qual_bit[q];
      if (bit && (t->quals & bit)) {
        // qual_name takes a bit number, not a mask, so the mask is searched for its position: 0x10
        // gives 4.
        for (int i = 0; i < 32; i++)
          if (bit == (1u << i)) msg_report(MSG_QUAL_IGNORED, qual_name(i));
        t->quals &= ~bit;
      }
    }
    uint32_t using_bit = g_qual_bit[RQ_USING];
    if (using_bit && (t->quals & using_bit)) {
      msg_report(MSG_USING_ONLY_FUNCTIONS);
      t->quals &= ~using_bit;
    }
  }
  if (context == DC_PARAM && fn) msg_report(MSG_PARAM_FUNCTION);
  // Only a plain float is widened; "float *" has a pointer level and is left alone.
  if (context == DC_PARAM && !t->ptr_mask && t->deriv == D_NONE && t->kind == B_FLOAT) {
    msg_report(MSG_FLOAT_PARAM);
    t->kind = B_DOUBLE;
  }
  // A parameter's array becomes a pointer; every other declared type must fit.
  if (!fn && context != DC_PARAM && context != DC_OLD_PARAM) type_check_size(t, s ? s->name : nullptr);
}

// Types hold bare pointers to these parameter lists, so no type from the run may be used after
// this. The symbols listed in syms are not freed here, only the arrays.
void decl_reset() {
  for (level* l : held_levels) free(l);
  held_levels.clear();
  for (param_list* p : all_params) {
    free(p->types);
    free(p->syms);
    free(p);
  }
  all_params.clear();
}
