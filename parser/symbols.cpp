// The symbol table: every name of the module (objects, functions,
// parameters, typedefs, enumeration constants, tags, members, labels) in one
// hash table of 256 chains. Deeper scopes stand first in a chain; a lookup
// takes the first symbol whose kind fits the name space asked for. Closing a
// scope checks its symbols (undefined, unused) and unlinks them; a symbol
// stays allocated, since types of surviving symbols may still refer to it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

int g_level = 0;
symbol* g_current_function = nullptr;
const param_list* g_current_params = nullptr;

namespace {

// Tied to the mask in bucket_of, which yields 0 to 255; the two must change together.
constexpr int N_BUCKETS = 256;
constexpr uint32_t MAX_LIVE_SYMBOLS = 20 * 1024;
symbol* buckets[N_BUCKETS];
// Every symbol made, and every alias of an unnamed member's member (a copy
// that owns nothing): symbols live for the whole run, and sym_reset frees them.
std::vector<symbol*> made, aliases;
// The range of chains that ever held a symbol, so closing a scope need not walk the whole table.
// It starts out empty, low above high, and only widens until sym_reset.
int low_bucket = N_BUCKETS, high_bucket = -1;
uint32_t n_live = 0;
uint16_t seq_counter = 0;
uint16_t label_counter = 0;

int bucket_of(const char* name) { return (int)(hash_string(name) & 0xFF); }

bool fits_mode(const symbol* s, int mode) {
  // A bare name, entered by a lookup but not declared yet, fits every name space, because nothing
  // has settled yet what it will be.
  if (s->kind == S_NONE) return true;
  bool tag = s->kind == S_STRUCT || s->kind == S_UNION || s->kind == S_ENUM;
  switch (mode) {
    case L_TAG: return tag;
    case L_MEMBER: return s->kind == S_MEMBER;
    case L_LABEL: return s->kind == S_LABEL;
    default: return !tag && s->kind != S_MEMBER && s->kind != S_LABEL;
  }
}

// C's name spaces: labels, tags, the members of each structure, and
// ordinary identifiers; a name declared again clashes only within its own.
int name_space(int kind) {
  switch (kind) {
    case S_LABEL: return L_LABEL;
    case S_STRUCT: case S_UNION: case S_ENUM: return L_TAG;
    case S_MEMBER: return L_MEMBER;
    // Ordinary identifiers share the value -1, so a variable, a function, a typedef and an
    // enumeration constant of one name clash with each other but not with a tag.
    default: return -1;
  }
}

symbol* new_symbol(const char* name) {
  symbol* s = xnew<symbol>();
  made.push_back(s);
  if (name) s->name = xstrdup(name);
  // The level is stored in eight bits, so it is capped at 255 and does not wrap round to a low
  // value.
  s->level = (uint8_t)(g_level > 255 ? 255 : g_level);
  s->line = g_line;
  s->file = g_file;
  return s;
}

// Links s into its chain behind every symbol of a deeper scope.
void link(symbol* s) {
  if (++n_live > MAX_LIVE_SYMBOLS) msg_report(MSG_TOO_MANY_SYMBOLS);   // fatal
  int b = bucket_of(s->name);
  symbol** p = &buckets[b];
  while (*p && (*p)->level > s->level) p = &(*p)->next;
  s->next = *p;
  *p = s;
  if (b < low_bucket) low_bucket = b;
  if (b > high_bucket) high_bucket = b;
}

void number(symbol* s) {
  // A number is given once and kept. Zero means not numbered, so the 16-bit counter goes from
  // 65535 to 1.
  if (!s->seq) s->seq = ++seq_counter ? seq_counter : (seq_counter = 1);
}

// ---- redeclaration -------------------------------------------------------------------

bool promotable(const param_list* p) {
  if (!p) return true;
  for (int i = 0; i < p->count; i++) {
    type_desc r = type_resolve(&p->types[i]);
    if (r.kind == B_ELLIPSIS) return false;
    if (r.deriv == D_NONE && r.ptr_mask == 0 &&
        ((r.kind & ~1) == B_CHAR || (r.kind & ~1) == B_SHORT || r.kind == B_FLOAT || r.kind == B_BIT))
      return false;
  }
  return true;
}

// Compares the parameter lists of two declarations of one function.
bool params_redeclared(symbol* s, const type_desc* t) {
  type_desc a = type_resolve(&s->type), b = type_resolve(t);
  param_list *pa = a.params, *pb = b.params;
  if (!pa || !pb || pa->old_style || pb->old_style) {
    const param_list* proto = pa && !pa->old_style ? pa : pb && !pb->old_style ? pb : nullptr;
    if (!proto || promotable(proto) || type_param_is_void(proto)) {
      // After int f(); a later int f(int) puts its list into the symbol, so calls are checked from
      // then on. In the other order the prototype already there stays.
      if (!pa || pa->old_style) s->type.params = pb;   // the prototype is kept
      return false;
    }
    msg_report(MSG_ARGS_REDECLARED);
    return true;
  }
  if (pa->count != pb->count) {
    msg_report(MSG_NARGS_REDECLARED);
    return true;
  }
  for (int i = 0; i < pa->count; i++) {
    if (!type_equal(&pa->types[i], &pb->types[i], false)) {
      msg_report(MSG_ARGS_REDECLARED);
      return true;
    }
  }
  return false;
}

bool object_redeclared(symbol* s, int kind, const type_desc* t) {
  if (kind == S_EXTERN || kind == S_STATIC) pragma_apply(s);
  if (s->kind == S_ENUMCONST) {
    msg_report(MSG_ENUM_REDECLARED);
    return true;
  }
  type_desc a = s->type, b = *t;
  // Qualifiers are cleared in the copies so that a difference in them alone gets its own message
  // further down.
  a.quals = b.quals = 0;
  a.params = b.params = nullptr;   // parameter lists are compared below
  if (a.deriv == D_ARRAY && b.deriv == D_ARRAY) {
    if (s->type.count > 0 && t->count > 0 && s->type.count != t->count) {
      msg_report(MSG_DIM_REDECLARED);
      return true;
    }
    // A dimension learned later completes the symbol: after extern int a[]; the declaration int
    // a[10]; sets the count to 10. The copies' counts are then made equal, so type_equal does not
    // trip over the open dimension.
    if (t->count > 0) { s->type.count = t->count; s->type.dim = t->dim; }
    a.count = b.count;
  }
  if (!type_equal(&a, &b, true)) {
    msg_report(MSG_TYPE_REDECLARED);
    return true;
  }
  if (s->type.quals != t->quals) {
    msg_report(MSG_QUALS_REDECLARED);
    return true;
  }
  if (type_is_function(t)) return params_redeclared(s, t);
  return false;
}

symbol* redeclare(symbol* s, int kind, const type_desc* t) {
  bool bad = false;
  if (s->kind != kind) {
    // A function or object first declared static may be named again as extern and stays static,
    // because s keeps its kind.
    bool implicit_extern = kind == S_EXTERN && !(s->flags & SF_EXTERN_WRITTEN) && s->kind == S_STATIC;
    if (kind == S_STATIC && s->kind == S_EXTERN) {
      // Reported, but not counted as bad, so the types are still compared below.
      msg_report(MSG_ALREADY_EXTERN);
    } else if (!implicit_extern && !(kind == S_STATIC && s->kind == S_EXTERN)) {
      msg_report(MSG_SCLASS_REDECLARED);
      bad = true;
    }
  }
  if (!bad && (s->flags & SF_OBJECT) && kind != S_TYPEDEF) bad = object_redeclared(s, kind, t);
  if (bad) msg_report(MSG_CONFLICTING_DECLS, s->name, s->file ? s->file : "", s->line);
  // The old symbol comes back in every case, even after a conflict, so the caller always has one
  // to go on with.
  return s;
}

// ---- per kind ------------------------------------------------------------------------

void enter_member(symbol* tag, symbol* m) {
  if (!tag->members) tag->members = hash_new(13, hash_string_key, hash_strcmp_key);
  if (m->name && hash_lookup(tag->members, m->name)) {
    msg_report(MSG_MEMBER_REDEFINED, m->name);
    // The first member of the name stays the one that is found.
    return;
  }
  if (m->name) hash_insert(tag->members, m->name, m);
}

// An unnamed member of structure or union type: its members are reached
// through it from the outer structure.
void enter_unnamed_members(symbol* tag, symbol* m) {
  type_desc r = type_resolve(&m->type);
  if (!m->name && r.deriv == D_NONE && r.ptr_mask == 0 && (r.kind == B_STRUCT || r.kind == B_UNION) && r.ref) {
    for (int i = 0; i < r.ref->n_members; i++) {
      symbol* inner = r.ref->member_list[i];
      // An inner member without a name cannot be looked up, so it gets no alias.
      if (!inner->name) continue;
      symbol* alias = xnew<symbol>();
      aliases.push_back(alias);
      *alias = *inner;
      alias->next = nullptr;
      // The alias is a shallow copy, sharing its name and lists with the inner member. via records
      // the unnamed member it was reached through, which is the only trace of the extra step.
      alias->via = m;
      enter_member(tag, alias);
    }
    tag->flags |= SF_ANON_MEMBERS;
  }
}

void by_kind(symbol* s, int kind, const type_desc* t, symbol* owner) {
  switch (kind) {
    case S_STRUCT:
    case S_UNION:
    case S_ENUM:
      // A tag that is completed after a first mention keeps its number.
      if (!s->label) s->label = sym_new_label();
      break;
    case S_LABEL:
      if (!s->label) s->label = sym_new_label();
      break;
    case S_MEMBER:
      s->owner = owner;
      // Owner and type have to be set before sym_add_member, which looks at the type of an unnamed
      // member to find the members inside it.
      s->type = *t;
      sym_add_member(owner, s);
      break;
    case S_ENUMCONST:
      s->type = *t;
      s->flags |= SF_OBJECT;
      break;
    case S_TYPEDEF:
      s->type = *t;
      break;
    default:
      s->type = *t;
      s->flags |= SF_OBJECT;
      break;
  }
}

void regarg_checks(symbol* s, int kind) {
  if (!g_regarg || !type_is_function(&s->type)) return;
  type_desc r = type_resolve(&s->type);
  const param_list* p = r.params;
  // The ellipsis is held as the last entry of the parameter list, so looking at that one type is
  // enough.
  if (p && !p->old_style && p->count && p->types[p->count - 1].kind == B_ELLIPSIS) s->flags |= SF_VARIADIC;
  if (!p || p->old_style) {
    s->flags |= SF_NOPROTO;
    if (kind != S_STATIC && strcmp(s->name ? s->name : "", "main") != 0) msg_report(MSG_NON_PROTOTYPED, s->name);
  }
}

void auto_qualified(symbol* s) {
  uint32_t allowed = 1 | 2 | g_always_quals;
  if (!type_is_pointer(&s->type) && (type_resolve(&s->type).quals & ~allowed))
    msg_report(MSG_AUTO_QUALIFIED, s->name);
}

// ---- end of scope ------------------------------------------------------------------------

const char* unused_word(const symbol* s) {
  switch (s->kind) {
    case S_PARAM: case S_MEMBER: case S_ENUMCONST: return nullptr;
    case S_LABEL: return "label";
    case S_STRUCT: return "structure";
    case S_UNION: return "union";
    case S_ENUM: return "enum";
    case S_TYPEDEF: return "typedef";
    default: break;
  }
  if (!(s->flags & SF_OBJECT) || type_is_function(&s->type)) return nullptr;
  return "variable";
}

void check_unused(symbol* s, int level) {
  // At file level only statics are judged, since other modules may use anything external. In inner
  // scopes every kind goes on to the checks below.
  if (level > 0 ? false : s->kind != S_STATIC) return;
  if (s->flags & (SF_USED | SF_ADDRESS | SF_TEMP)) return;
  // These two names conventionally hold version strings that are meant to sit in the object file
  // without being used.
  if (!s->name || strcmp(s->name, "rcsid") == 0 || strcmp(s->name, "sccsid") == 0) return;
  bool interrupt = g_qual_bit[RQ_INTERRUPT] && (type_resolve(&s->type).quals & g_qual_bit[RQ_INTERRUPT]);
  if (type_is_function(&s->type) && s->kind != S_TYPEDEF) {
    if ((s->flags & SF_DEFINED) && !interrupt) msg_report(MSG_UNUSED_FUNCTION, s->name, (unsigned)s->line);
    return;
  }
  const char* word = unused_word(s);
  if (word) msg_report(MSG_UNUSED, word, s->name, (unsigned)s->line);
}

void check_symbol(symbol* s, int level) {
  // External symbols are left out because another module may define them. Of the rest, mainly
  // labels, statics and locals that are used but never defined remain.
  if ((s->flags & SF_USED) && !(s->flags & SF_DEFINED) && s->kind != S_EXTERN && s->kind != S_STRUCT &&
      s->kind != S_NONE && s->kind != S_UNION && s->kind != S_ENUM && s->kind != S_TYPEDEF &&
      s->kind != S_MEMBER && s->kind != S_ENUMCONST && s->kind != S_PARAM) {
    msg_report(MSG_UNDEFINED, s->kind == S_LABEL ? "label" : "variable", s->name);
  }
  if (s->kind != S_NONE) check_unused(s, level);
}

// The symbols of closed scopes: types, trees and the later output may still
// point at them, so they live for the whole run, reachable from here.
symbol* retired = nullptr;

void close_level(int level) {
  for (int b = low_bucket; b <= high_bucket; b++) {
    symbol** p = &buckets[b];
    // Chains run from deep to shallow, so the walk can stop at the first symbol that stays. Level
    // 0 therefore empties the table.
    while (*p && (*p)->level >= level) {
      symbol* s = *p;
      int saved = g_line;
      check_symbol(s, level);
      g_line = saved;
      *p = s->next;
      s->next = nullptr;
      s->scope_next = retired;   // kept for the whole run: types and trees still point at it
      retired = s;
      n_live--;
    }
  }
}

}  // namespace

void sym_init() {}

void sym_reset() {
  for (symbol* s : made) {
    // Names, member tables and member lists are freed only through the real symbols. An alias
    // shares these pointers with its original, so only its own memory is released below.
    free(s->name);
    if (s->members) hash_free(s->members);
    free(s->member_list);
    free(s);
  }
  for (symbol* s : aliases) free(s);
  made.clear();
  aliases.clear();
  memset(buckets, 0, sizeof buckets);
  low_bucket = N_BUCKETS;
  high_bucket = -1;
  n_live = 0;
  seq_counter = label_counter = 0;
  g_level = 0;
  g_current_function = nullptr;
  g_current_params = nullptr;
}

uint16_t sym_new_label() {
  // Labels run from 1 to 65535 and skip 0, which callers use to mean no label.
  if (++label_counter == 0) label_counter = 1;
  return label_counter;
}

bool sym_is_object(const symbol* s) { return s && (s->flags & SF_OBJECT); }

// The first match in the chain is the innermost, so an inner name hides an outer one. The result
// may be a bare name that was never declared.
symbol* sym_lookup(const char* name, int mode) {
  if (!name) return nullptr;
  for (symbol* s = buckets[bucket_of(name)]; s; s = s->next)
    if (s->name && strcmp(s->name, name) == 0 && fits_mode(s, mode)) return s;
  return nullptr;
}

// The first declared symbol (not a bare name) that fits the mode.
symbol* sym_lookup_declared(const char* name, int mode) {
  if (!name) return nullptr;
  for (symbol* s = buckets[bucket_of(name)]; s; s = s->next)
    if (s->kind != S_NONE && s->name && strcmp(s->name, name) == 0 && fits_mode(s, mode)) return s;
  return nullptr;
}

symbol* sym_lookup_kind(const char* name, int kind) {
  if (!name) return nullptr;
  for (symbol* s = buckets[bucket_of(name)]; s; s = s->next)
    if (s->kind == kind && s->name && strcmp(s->name, name) == 0) return s;
  return nullptr;
}

// Entering an unknown name gives a bare symbol at the current level, which sym_declare can later
// fill in. The cross-reference line is written whether or not the name was known.
symbol* sym_find_or_enter(const char* name, int mode, bool xref) {
  if (xref) xref_line("%s %d\n", name, g_line);
  symbol* s = sym_lookup(name, mode);
  if (s) return s;
  s = new_symbol(name);
  link(s);
  return s;
}

symbol* sym_lookup_or_enter(const char* name, int mode) { return sym_find_or_enter(name, mode, true); }

symbol* sym_declare(symbol* s, int kind, const type_desc* t, symbol* owner) {
  // Members clash only inside the same structure, so two structures may each have a member x.
  bool same_space = s->kind != S_NONE && name_space(s->kind) == name_space(kind) && (kind != S_MEMBER || s->owner == owner);
  if (s->kind != S_NONE && s->level == g_level && same_space) return redeclare(s, kind, t);
  symbol* outer = s->kind != S_NONE ? s : nullptr;
  // A bare name entered at this level is filled in place. In all other cases a new symbol is made:
  // with x at level 0, declaring x at level 2 links a second one ahead of it, and the outer one is
  // found again once the scope closes.
  if (s->kind != S_NONE || s->level != g_level) {
    const char* name = s->name;
    s = new_symbol(name);
    if (name) link(s);
  }
  // A tag or label of the same name is not hidden by a variable, so only an outer ordinary
  // identifier counts.
  if (kind == S_AUTO && outer && name_space(outer->kind) == name_space(S_AUTO)) msg_report(MSG_HIDES_OUTER, s->name);
  number(s);
  s->line = g_line;
  s->file = g_file;
  s->kind = (uint8_t)kind;
  by_kind(s, kind, t, owner);
  if (kind == S_AUTO) auto_qualified(s);
  regarg_checks(s, kind);
  if (kind == S_EXTERN || kind == S_STATIC) pragma_apply(s);
  return s;
}

bool sym_define(symbol* s) {
  if (!(s->flags & SF_NOXREF) && s->name) xref_line("#%s %d\n", s->name, g_line);
  s->line = g_line;
  s->file = g_file;
  // Returns whether the symbol was defined before, leaving it to the caller to report a duplicate.
  // A caller that wants the old line must read it first, since it has already been overwritten
  // here.
  bool was = s->flags & SF_DEFINED;
  s->flags |= SF_DEFINED;
  return was;
}

// A temporary is never linked into a chain, so no lookup finds it and no closing scope checks it.
// Its number is what sym_asm_name builds its name from.
symbol* sym_new_temp() {
  symbol* s = new_symbol(nullptr);
  s->flags = 0x8083;
  number(s);
  return s;
}

void sym_open_scope(bool write_record) {
  if (write_record) ic_scope(true);
  g_level++;
}

void sym_close_scope(bool write_record) {
  // The symbols have to go before the level is lowered, and the closing record comes last, so any
  // messages appear while the scope is still open.
  close_level(g_level);
  g_level--;
  if (write_record) ic_scope(false);
}

void sym_end_of_file() { close_level(0); }

const char* sym_asm_name(symbol* s) {
  // The result lives in one static buffer and is overwritten by the next call, so a caller that
  // needs two names must copy the first.
  static char buf[300];
  if ((s->flags & SF_TEMP) || !s->name) {
    snprintf(buf, sizeof buf, "F%u", s->seq);
  } else if (g_opt.shroud && !(s->flags & SF_INLINE) &&
             (s->kind == S_PARAM || s->kind == S_LABEL || s->kind == S_ENUMCONST || s->kind == S_AUTO ||
              s->kind == S_STATIC)) {
    snprintf(buf, sizeof buf, "_%u", s->seq);
  } else if (s->kind == S_STATIC && s->level > 0) {
    // Two functions may each have a static local named n, so the number tells them apart: with seq
    // 12 it becomes F12, while a file-level n becomes _n.
    snprintf(buf, sizeof buf, "F%u", s->seq);
  } else {
    snprintf(buf, sizeof buf, "_%s", s->name);
  }
  return buf;
}

void sym_add_member(symbol* tag, symbol* m) {
  if (tag->n_members == tag->cap_members) {
    // The list grows from 8 to 16, 32 and so on, and keeps the members in the order of
    // declaration.
    tag->cap_members = (uint16_t)(tag->cap_members ? tag->cap_members * 2 : 8);
    tag->member_list = static_cast<symbol**>(xrealloc(tag->member_list, sizeof(symbol*) * tag->cap_members));
  }
  tag->member_list[tag->n_members++] = m;
  // Enumeration constants are ordinary identifiers found through the chains, so the enum only
  // lists them and needs no member table.
  if (tag->kind == S_ENUM) return;
  if (m->name) enter_member(tag, m);
  else enter_unnamed_members(tag, m);
}

symbol* sym_member(symbol* tag, const char* name, bool report) {
  // The table holds the aliases too, so a member of an unnamed inner structure is found from the
  // outer tag, with via set.
  symbol* m = tag && tag->members ? static_cast<symbol*>(hash_lookup(tag->members, name)) : nullptr;
  if (!m && report) msg_report(MSG_NOT_MEMBER, name);
  return m;
}

void sym_printf_list(FILE* out) {
  for (int b = 0; b < N_BUCKETS; b++)
    for (symbol* s = buckets[b]; s; s = s->next)
      if (s->printf_mask) fprintf(out, "[p f _%s %u ]\n", s->name, s->printf_mask);
}

void sym_dump(FILE* out) {
  for (int b = 0; b < N_BUCKETS; b++) {
    for (symbol* s = buckets[b]; s; s = s->next) {
      char* ts = type_string(&s->type);
      fprintf(out, "%3d %-20s kind %2d level %u flags %06x seq %u %s\n", b, s->name, s->kind, s->level, s->flags,
              s->seq, ts);
      free(ts);
    }
  }
}
