// Declarations from the intermediate code: [v declares a variable, function,
// parameter or type name; [s and [u a structure or union; [c an enumeration;
// [n the names of a tag's members or enumerators. They become symbols and
// types with the assembler names that the output uses; parameters are laid
// out in the argument block; signature words describe functions.
#include "coriant.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

const char sdb_class_letters[6] = {'t', 'p', 'a', 'r', 'e', 's'};

bool is_function(const cg_symbol* s) { return type_strip(s->type) && type_strip(s->type)->kind == TK_FUNCTION; }

namespace {
int32_t next_label = 0;               // label numbers of non-local symbols
hash_table* asm_names = nullptr;      // assembler names in use (functions, externs, statics)
hash_table* struct_names = nullptr;   // C name -> first structure tag of that name (100 buckets)
hash_table* static_names = nullptr;   // names that statics were declared under

uint32_t text_hash(const void* key) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)key; *p; p++) h = *p + 2 * h;
  return h;
}
int text_compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

bool asm_name_taken(const char* name) { return asm_names && hash_lookup(asm_names, name); }

void take_asm_name(const char* name) {
  if (!asm_names) asm_names = hash_new(101, text_hash, text_compare);
  if (!hash_lookup(asm_names, name)) {
    char* copy = xstrdup(name);
    hash_insert(asm_names, copy, copy);
  }
}

void set_asm_name(cg_symbol* s, char* name) { sym_rename(s, &cg_symbol::asm_name, name); }

// The parts of a [v class token.
struct class_token {
  char letter = 0;           // lower case
  bool is_upper = false;
  int32_t param_index = 0;
  uint32_t decl_flags = 0;
  int32_t func_number = 0;
  bool is_absolute = false;
  uint32_t address = 0;
  vec* param_types = nullptr;
};

uint32_t read_digits(const char** p) {
  uint32_t v = 0;
  while (isdigit((unsigned char)**p)) v = v * 10 + (uint32_t)(*(*p)++ - '0');
  return v;
}

void parse_param_types(const char* p, class_token* c) {
  c->param_types = vec_new();
  while (*p == '`') {
    const char* end = strchr(p + 1, '`');
    static char* text = nullptr;   // static: a fatal message in type_parse leaves it reachable
    free(text);
    text = end ? xstrndup(p + 1, (size_t)(end - p - 1)) : xstrdup(p + 1);
    vec_push(c->param_types, type_parse(text));
    free(text);
    text = nullptr;
    p = end ? end : p + strlen(p);
  }
}

// letter [digits] [f] [digits] [v] [@digits] [`type ...]
// Read into the caller's record, which holds the parameter types even when a
// fatal message ends the reading of one of them.
void parse_class(const char* t, bool is_func, class_token* into) {
  class_token& c = *into;
  c = class_token{};
  c.letter = (char)tolower((unsigned char)t[0]);
  c.is_upper = isupper((unsigned char)t[0]);
  if (!strchr("aeprst", c.letter) || !c.letter) msg_report(MSG_BAD_STORAGE_CLASS);
  const char* p = t + 1;
  if (c.letter == 'p' || c.letter == 'r') c.param_index = (int32_t)read_digits(&p);
  if (is_func) {
    if (*p == 'f') c.decl_flags |= DF_F_MARK, p++;
    if (isdigit((unsigned char)*p)) c.decl_flags |= DF_NUMBERED, c.func_number = (int32_t)read_digits(&p);
    if (*p == 'v') c.decl_flags |= DF_VARARGS, p++;
  }
  if (*p == '@') {
    p++;
    if (!isdigit((unsigned char)*p)) msg_report(MSG_BAD_VAR_SYNTAX);
    c.is_absolute = true;
    c.address = read_digits(&p);
  }
  if (*p == '`' && is_func) parse_param_types(p, &c);
  else if (*p) msg_report(MSG_BAD_VAR_SYNTAX);
  if (c.is_upper) c.decl_flags |= DF_UPPER_CASE;
}

uint8_t storage_of(char letter) {
  switch (letter) {
    case 'a': return SC_AUTO;
    case 'e': return SC_EXTERN;
    case 'p':
    case 'r': return SC_PARAM;
    case 's': return SC_STATIC;
    default: return SC_TYPENAME;
  }
}

// The element count: a constant after folding, else fatal 721.
node* read_count(input_source* src) {
  node* n = read_expression(src);
  if (!n) {
    msg_report(MSG_BAD_CODE);
    return nullptr;
  }
  n = fold_tree(n);
  if (n->op != OP_CONST) msg_report(MSG_COUNT_NOT_CONST);
  return n;
}

// An element count as the front end writes it: a constant of an int type, which is never negative, so a
// count of 32768 to 65535 written as a 2-byte int is read without its sign.
uint32_t count_value(const node* count) {
  uint32_t size = count->type ? type_size(count->type) : 0;
  int64_t v = count->value;
  if (v < 0 && size > 0 && size < 8) v &= (int64_t)((1ull << (8 * size)) - 1);
  return (uint32_t)v;
}

bool count_makes_array(const node* count) {
  cg_type* t = type_strip(count->type);
  bool typed = t && t->kind == TK_BASE && (t == base.x || t == base.ux);
  return typed || count->value > 1;
}

cg_symbol* existing_at(const char* name, int32_t depth) {
  for (cg_symbol* s = sym_buckets[sym_hash(name)]; s; s = s->next)
    if (s->depth == depth && strcmp(s->name, name) == 0 && !(s->flags & SF_MEMBER)) return s;
  return nullptr;
}

// "%s@%s": the function without its underscore (when a letter follows), the variable without its first character.
void name_local(cg_symbol* s, cg_symbol* f) {
  const char* fn = f->name;
  if (fn[0] == '_' && isalpha((unsigned char)fn[1])) fn++;
  char* name = xsprintf("%s@%s", fn, s->name[0] ? s->name + 1 : "");
  if (asm_name_taken(name)) {
    free(name);
    name = xsprintf("%s@%s_%u", fn, s->name[0] ? s->name + 1 : "", s->number);
  }
  take_asm_name(name);
  set_asm_name(s, name);
}

// Static locals are named by their number and C name; a file-level static
// whose name is taken, or an external whose name a static took, is named by
// its symbol number, so that every object has its own assembler name.
void name_global(cg_symbol* s, const char* trailing) {
  if (s->storage == SC_STATIC && s->depth > 0 && trailing) {
    set_asm_name(s, xsprintf("%s%s", s->name, trailing));
    sym_rename(s, &cg_symbol::c_name, xstrdup(trailing));
  } else if ((s->storage == SC_STATIC && asm_name_taken(s->name)) ||
             (s->storage == SC_EXTERN && static_names && hash_lookup(static_names, s->name))) {
    set_asm_name(s, xsprintf("F%u%s", s->number, s->name));
  }
  take_asm_name(s->asm_name);
  if (s->storage == SC_STATIC) {
    if (!static_names) static_names = hash_new(101, text_hash, text_compare);
    char* copy = xstrdup(s->name);
    if (!hash_insert(static_names, copy, copy)) free(copy);
  }
}

void report_conflict(cg_symbol* old) {
  msg_report(MSG_CONFLICTING_DECL, sym_user_name(old), old->file ? old->file : "", (int)old->line);
}

// A function declared without a parameter list (no number, no parameter
// types) agrees with any list.
bool is_listless(cg_symbol* f) {
  cg_type* t = type_strip(f->type);
  return !(f->decl_flags & DF_NUMBERED) && t && t->kind == TK_FUNCTION && vec_size(t->params) == 0;
}

bool conflicts_with(cg_symbol* old, cg_symbol* s) {
  if (old->storage != s->storage && !(old->storage == SC_EXTERN && s->storage == SC_STATIC)) return true;
  if (is_function(old) && is_function(s) && (is_listless(old) || is_listless(s))) {
    cg_type* a = type_strip(old->type);
    cg_type* b = type_strip(s->type);
    return function_quals(old->type) != function_quals(s->type) || !type_equal(a->sub, b->sub);
  }
  if (is_function(old) && old->func_number != s->func_number) return true;
  return !type_equal(old->type, s->type);
}

void keep_larger_array(cg_symbol* old, cg_symbol* s) {
  cg_type* a = type_strip(old->type);
  cg_type* b = type_strip(s->type);
  if (a && b && a->kind == TK_ARRAY && b->kind == TK_ARRAY && b->count > a->count) old->type = s->type;
}

void start_function_lists(cg_symbol* s) {
  if (!s->params) s->params = vec_new();
  if (!s->autos) s->autos = vec_new();
  if (!s->reg_vars) s->reg_vars = vec_new();
  if (function_quals(s->type) & Q_INTERRUPT) s->flags |= SF_INTERRUPT;
}

// A parameter symbol made from a declared function's type.
void params_from_type(cg_symbol* f) {
  cg_type* t = type_strip(f->type);
  vec_clear(f->params);
  for (uint32_t i = 0; t && t->params && i < vec_size(t->params); i++) {
    cg_type* pt = static_cast<cg_type*>(vec_get(t->params, i));
    if (i == 0 && vec_size(t->params) == 1 && pt == base.v) break;
    char* name = xsprintf("%s$%u", f->name, i);
    cg_symbol* p = sym_new_unlinked(name);
    free(name);
    p->kind = 'F';
    p->storage = SC_PARAM;
    p->type = pt;
    p->param_index = (int32_t)i;
    p->owner = f;
    p->flags |= SF_MADE;
    vec_push(f->params, p);
  }
}

void join_function(cg_symbol* s) {
  cg_symbol* f = rd.current_function;
  if (!f) return;
  s->owner = f;
  start_function_lists(f);
  if (s->storage == SC_PARAM) vec_push(f->params, s);
  if (s->storage == SC_AUTO) {
    vec_push(f->autos, s);
    if (f->flags & SF_INTERRUPT) s->flags |= SF_INTERRUPT;
  }
  if (!(f->decl_flags & DF_F_MARK)) name_local(s, f);
}

void new_declaration(cg_symbol* s, node* count, const char* trailing) {
  if (count->value == 0) s->flags |= SF_INCOMPLETE | SF_NO_STORAGE;
  if (is_function(s)) {
    start_function_lists(s);
    if (count->value == 0) {
      params_from_type(s);
      layout_parameters(s);
    }
  }
  if (s->storage == SC_PARAM || s->storage == SC_AUTO) join_function(s);
  if (s->storage == SC_EXTERN || s->storage == SC_STATIC) name_global(s, trailing);
  sym_link(s);
  if (s->kind == 'F' && !is_function(s) && (s->storage == SC_EXTERN || s->storage == SC_STATIC))
    vec_push(rd.variables, s);
}

// An extern declaration in a block whose name a local of an enclosing block
// holds ({ int v; { extern int v; ... } }) makes the name mean the external
// object in that block: an alias at the block's depth, which the block's end
// removes, stands in front of the local.
static void shadow_local(cg_symbol* s, int32_t block_depth) {
  if (sym_find(s->name) == s) return;
  cg_symbol* alias = sym_new_unlinked(s->name);
  alias->kind = 'D';
  alias->def = s;
  alias->type = s->type;
  alias->depth = block_depth;
  alias->flags |= SF_HIDDEN | SF_MADE | SF_NO_WARNING;
  sym_link(alias);
}

void existing_declaration(cg_symbol* old, cg_symbol* s, node* count) {
  if (s->flags & SF_ABSOLUTE) {
    old->flags |= SF_ABSOLUTE;
    old->abs_addr = s->abs_addr;
  }
  bool undefined = (old->flags & SF_INCOMPLETE) != 0;
  if (is_function(old) && is_function(s) && is_listless(old) && !is_listless(s) && (undefined || count->value != 0)) {
    // The first declaration with a list gives the function its number.
    old->type = s->type;
    old->func_number = s->func_number;
    old->decl_flags |= s->decl_flags & (DF_NUMBERED | DF_VARARGS);
    if (count->value == 0 && old->params) {
      params_from_type(old);
      layout_parameters(old);
    }
  }
  if (count->value != 0) {
    old->flags &= ~(SF_INCOMPLETE | SF_NO_STORAGE);
    if (is_function(old)) {
      old->type = s->type;
      start_function_lists(old);
      vec_clear(old->params);
    }
  }
}

void define_function(cg_symbol* f) {
  if (f->flags & SF_HAS_BODY) msg_report(MSG_FUNC_REDEFINED, sym_user_name(f));
  f->flags &= ~SF_HAS_BODY;
  f->func = nullptr;
  rd.current_function = f;
  f->file = rd.file;
  f->line = rd.line;
}

void sdb_typedef(cg_symbol* s) {
  if (!opt.sdb) return;
  sdb_position();
  fprintf(opt.sdb, "[v %s ", s->c_name);
  cg_type* t = type_strip(s->type);
  bool is_array = t && t->kind == TK_ARRAY;
  sdb_type_string(is_array ? t->sub : s->type);
  if (is_array)
    fprintf(opt.sdb, " %lda ", (long)t->count);
  else
    fprintf(opt.sdb, " 1 ");
  fprintf(opt.sdb, "t %ld ]\n", (long)type_size(s->type));
  s->flags |= SF_WRITTEN;
}

// The tokens of a [v record after the count: the class, and an optional trailing name.
bool read_class_and_trailer(input_source* src, bool is_func, class_token* c, char** trailing) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return false;
  }
  parse_class(t, is_func, c);
  t = next_token(src);
  if (t && strcmp(t, "]") != 0) {
    if (c->letter != 's') msg_report(MSG_BAD_VAR_SYNTAX);
    *trailing = xstrdup(t);
    t = next_token(src);
  }
  if (!t || strcmp(t, "]") != 0) {
    msg_report(MSG_BAD_CODE);
    vec_free(c->param_types);   // the types stay with the other types of the run
    c->param_types = nullptr;
    return false;
  }
  return true;
}

void apply_class(cg_symbol* s, const class_token& c, node* count) {
  s->storage = storage_of(c.letter);
  s->kind = c.letter == 't' ? 'N' : 'F';
  s->decl_flags = c.decl_flags;
  s->func_number = c.func_number;
  s->param_index = c.param_index;
  if (c.letter == 'r') s->flags |= SF_REG_PARAM;
  if (c.letter == 'e') s->depth = 0;
  if (count_makes_array(count)) s->type = type_array(s->type, count_value(count));
  uint32_t size = type_size(s->type);
  s->small_size = size <= 3 ? size : 0;
  if (type_quals(s->type) & Q_VOLATILE) s->flags |= SF_VOLATILE;
  if (c.is_absolute) {
    s->flags |= SF_ABSOLUTE;
    s->abs_addr = c.address;
  }
  cg_type* ft = type_strip(s->type);
  if (ft && ft->kind == TK_FUNCTION && c.param_types) {
    vec_free(ft->params);   // a list the type had from an earlier declaration
    ft->params = c.param_types;
  } else {
    vec_free(c.param_types);   // the count made the function type an array: no type takes them
  }
  if (ft && ft->kind == TK_FUNCTION && !(c.decl_flags & DF_F_MARK) && !(function_quals(s->type) & Q_INTERRUPT)) {
    s->level_masks[0] |= (uint16_t)(rd.level_mask & ~1u);
    s->level_masks[1] |= (uint16_t)(rd.level_mask & ~1u);
  }
}
// What a [v record being read holds, kept here so that a fatal message
// leaves nothing unreachable (decls_reset frees it).
struct pending_record {
  char* name = nullptr;
  class_token c;
} pending;

void pending_release_name() {
  free(pending.name);
  pending.name = nullptr;
}

void pending_release() {
  pending_release_name();
  vec_free(pending.c.param_types);
  pending.c = class_token{};
}
}  // namespace

// [v name type count class [trailing] ]
void declare_variable(input_source* src) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  pending_release();
  char* name = pending.name = xstrdup(t);
  t = next_token(src);
  if (!t || (t[0] != '`' && t[0] != '\'')) msg_report(MSG_BAD_VAR_SYNTAX);
  cg_type* type = type_parse(t + 1);
  node* count = read_count(src);
  class_token& c = pending.c;
  char* trailing = nullptr;
  if (!count || !read_class_and_trailer(src, type_strip(type)->kind == TK_FUNCTION, &c, &trailing)) {
    tree_free(count);
    free(trailing);
    pending_release();
    return;
  }
  cg_symbol* s = sym_new_unlinked(name);
  pending_release_name();
  if (rd.in_library) s->flags |= SF_NO_WARNING;
  s->file = rd.file;
  s->line = rd.line;
  s->module = rd.module;
  s->type = type;
  int32_t block_depth = s->depth;
  apply_class(s, c, count);
  c.param_types = nullptr;   // the function type holds them now (or they stay with the types of the run)
  if (s->kind == 'N') {
    cg_symbol* old = existing_at(s->name, s->depth);
    if (old && old->kind == 'N' && !type_equal(old->type, s->type)) report_conflict(old);
    sym_link(s);
    sdb_typedef(s);
  } else {
    if (s->storage != SC_PARAM && s->storage != SC_AUTO) s->label = ++next_label;
    cg_symbol* old = existing_at(s->name, s->depth);
    // A file-level static stands apart from another module's external of its name (a library module's
    // helper and a program's function alike): it is a symbol of its own until its module ends.
    if (old && old->kind == 'F' && s->storage == SC_STATIC && s->depth == 0 && old->module != s->module)
      old = nullptr;
    if (old && old->kind == 'F') {
      if (conflicts_with(old, s)) report_conflict(old);
      else keep_larger_array(old, s);
      existing_declaration(old, s, count);
      sym_free(s);
      s = old;
    } else {
      new_declaration(s, count, trailing);
    }
    if (c.letter == 'e' && block_depth > 0) shadow_local(s, block_depth);
    if (is_function(s) && count->value != 0) define_function(s);
  }
  tree_free(count);
  free(trailing);
}

// [s tag {[:width] type count} ]  and [u ...
void declare_struct(input_source* src, bool is_union) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  cg_type* st = type_strip(type_parse(t));   // makes the record of a new "S%d" name
  if (!st || st->kind != TK_STRUCT || !st->tag) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  settle_wide_fields(nullptr);   // a structure read before without its names
  cg_symbol* tag = st->tag;
  tag->kind = 'D';
  set_asm_name(tag, xsprintf("S%u", tag->number));
  st->st->is_union = is_union;
  st->st->is_laid_out = false;
  st->st->packing = rd.packing;
  if (is_union) tag->flags |= SF_UNION;
  vec_clear(st->st->members);
  for (int index = 0;; index++) {
    t = next_token(src);
    if (!t) {
      msg_report(MSG_BAD_CODE);
      return;
    }
    if (strcmp(t, "]") == 0) break;
    int width = -1;
    if (t[0] == ':') {
      width = atoi(t + 1);
      t = next_token(src);
      if (!t) {
        msg_report(MSG_BAD_CODE);
        return;
      }
    }
    if (t[0] != '`' && t[0] != '\'') msg_report(MSG_BAD_VAR_SYNTAX);
    cg_type* mt = type_parse(t + 1);
    node* count = read_count(src);
    if (!count) return;
    char* name = xsprintf("%s$%d", tag->name, index);
    cg_symbol* m = sym_new_unlinked(name);
    free(name);
    m->flags |= SF_MEMBER;
    m->kind = 'F';
    m->type = count_makes_array(count) ? type_array(mt, count_value(count)) : mt;
    if (width >= 0) {
      m->flags |= SF_BITFIELD;
      m->bit_width = (uint8_t)(width > 255 ? 255 : width);
    }
    m->owner = tag;
    vec_push(st->st->members, m);
    tree_free(count);
  }
  struct_layout(st);
}

static void close_enum(cg_type* t) {
  cg_enum* e = t->en;
  e->is_closed = true;
  if (vec_size(e->values) == 0) e->min = e->max = 0;
  if (e->min < 0) {
    t->arith = AK_SIGNED;
    t->size = e->min >= -128 && e->max <= 127 ? 1 : 2;
    if (e->min < -32768 || e->max > 32767) msg_report(MSG_ENUM_TRUNCATED);
  } else {
    t->arith = AK_UNSIGNED;
    t->size = e->max < 256 ? 1 : 2;
    if (e->max > 65535) msg_report(MSG_ENUM_TRUNCATED);
  }
  e->int_name = t->size == 1 ? "c" : "s";
}

// [c tag value ... .. ]
void declare_enum(input_source* src) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  cg_symbol* tag = sym_find_or_make(t);
  tag->kind = '>';
  cg_type* et = type_alloc();
  et->kind = TK_ENUM;
  et->en = xnew<cg_enum>();
  *et->en = cg_enum{};
  et->en->values = vec_new();
  et->en->names = vec_new();
  et->tag = tag;
  tag->type = et;
  for (;;) {
    node* n = read_expression(src);
    if (!n) {
      msg_report(MSG_BAD_CODE);
      return;
    }
    n = fold_tree(n);
    if (n->op == OP_LIST_END) {
      tree_free(n);
      break;
    }
    if (n->op == OP_ASM && n->text && !opt.is_feature_run) fprintf(rd.out, "%s\n", n->text);
    if (n->op == OP_CONST) {
      vec_push(et->en->values, (void*)(intptr_t)n->value);
      if (n->value < et->en->min) et->en->min = n->value;
      if (n->value > et->en->max) et->en->max = n->value;
    }
    tree_free(n);
  }
  close_enum(et);
  expect_close(src);
}

static void name_enum(input_source* src, cg_symbol* tag, const char* c_name) {
  cg_enum* e = type_strip(tag->type)->en;
  sym_rename(tag, &cg_symbol::c_name, xstrdup(c_name));
  const char* t;
  while ((t = next_token(src)) && strcmp(t, "]") != 0) vec_push(e->names, xstrdup(t));
  if (!t) msg_report(MSG_BAD_CODE);   // the record ends with the input
  if (!opt.sdb) return;
  sdb_position();
  fprintf(opt.sdb, "[e %s %s `%s\n", tag->asm_name, c_name, e->int_name ? e->int_name : "c");
  for (uint32_t i = 0; i < vec_size(e->names) && i < vec_size(e->values); i++)
    fprintf(opt.sdb, "%s %ld\n", static_cast<char*>(vec_get(e->names, i)), (long)(intptr_t)vec_get(e->values, i));
  fprintf(opt.sdb, "]\n");
}

static bool same_struct(cg_symbol* a, cg_symbol* b) {
  cg_type* x = type_strip(a->type);
  cg_type* y = type_strip(b->type);
  if (!type_equal(x, y) || vec_size(x->st->members) != vec_size(y->st->members)) return false;
  for (uint32_t i = 0; i < vec_size(x->st->members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(x->st->members, i));
    cg_symbol* n = static_cast<cg_symbol*>(vec_get(y->st->members, i));
    if (strcmp(m->c_name, n->c_name) != 0) return false;
  }
  return true;
}

// A structure equal to an earlier one of the same C name becomes its alias.
static void find_alias(cg_symbol* tag) {
  if (!struct_names) struct_names = hash_new(100, text_hash, text_compare);
  cg_symbol* first = static_cast<cg_symbol*>(hash_lookup(struct_names, tag->c_name));
  if (!first) {
    hash_insert(struct_names, xstrdup(tag->c_name), tag);   // the tag's own name may change later
    return;
  }
  if (first == tag || !same_struct(first, tag)) return;
  if (tag->def) msg_print("alias redefined: %s!", tag->c_name);
  tag->def = first;
}

static void name_struct(input_source* src, cg_symbol* tag, const char* c_name) {
  cg_type* st = type_strip(tag->type);
  sym_rename(tag, &cg_symbol::c_name, xstrdup(c_name));
  if (c_name[0] != '.') set_asm_name(tag, xsprintf("S%u%s", tag->number, c_name));
  vec* members = st->st->members;
  uint32_t i = 0;
  const char* t;
  for (; (t = next_token(src)) && strcmp(t, "]") != 0; i++) {
    if (i >= vec_size(members)) continue;
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
    sym_rename(m, &cg_symbol::c_name, xstrdup(t));
    set_asm_name(m, xsprintf("%s$%s", tag->name, t));
  }
  if (!t) msg_report(MSG_BAD_CODE);   // the record ends with the input
  settle_wide_fields(st);   // an unnamed field wider than a byte is padding, a named one an error
  find_alias(tag);
  if (!opt.sdb) return;
  sdb_position();
  fprintf(opt.sdb, "[%c S%u %s %ld ", st->st->is_union ? 'u' : 's', tag->number, c_name, (long)type_size(st));
  for (i = 0; i < vec_size(members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
    sdb_type_string(m->type);
    fprintf(opt.sdb, "1 %s %ld %ld ", m->c_name, (long)((m->flags & SF_BITFIELD) ? 1 : type_size(m->type)),
            (long)m->member_offset);
    if (m->flags & SF_BITFIELD) fprintf(opt.sdb, ":%d:%d ", m->bit_width, m->bit_offset);
    fprintf(opt.sdb, "\n");
  }
  fprintf(opt.sdb, "]\n");
}

// The C name of the tag being named, held here so that a fatal message
// inside its record leaves nothing unreachable (freed by decls_reset).
char* naming_name = nullptr;

// [n tag name member ... ]
void name_members(input_source* src) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  cg_symbol* tag = sym_find_or_make(t);
  t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  free(naming_name);
  naming_name = xstrdup(t);
  cg_type* tt = type_strip(tag->type);
  if (tt && tt->kind == TK_ENUM)
    name_enum(src, tag, naming_name);
  else if (tt && tt->kind == TK_STRUCT)
    name_struct(src, tag, naming_name);
  else {
    msg_report(MSG_BAD_CODE);
    while ((t = next_token(src)) && strcmp(t, "]") != 0) {}
  }
  free(naming_name);
  naming_name = nullptr;
}

// Parameters travel in the argument block at running offsets; a first
// parameter of one byte travels in wreg and lives there as an auto.
uint32_t layout_parameters(cg_symbol* f) {
  uint32_t offset = 0;
  for (uint32_t i = 0; f->params && i < vec_size(f->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, i));
    if (i == 0 && type_size(p->type) == 1) {
      p->flags |= SF_REG_RESIDENT | SF_LOADED;
      p->reg = REG_WREG;
      p->arrival_reg = REG_WREG;
      p->storage = SC_AUTO;
      if (f->reg_vars && vec_find(f->reg_vars, p) < 0) vec_push(f->reg_vars, p);
      if (f->func) bs_add(f->func->used, REG_WREG);
      continue;
    }
    uint32_t align = p->type ? p->type->align : 1;
    offset = (offset + align - 1) / (align ? align : 1) * (align ? align : 1);
    p->frame_offset = (int32_t)offset;
    offset += type_size(p->type);
  }
  f->param_size = offset;
  return offset;
}

uint32_t signature_word(cg_symbol* f) {
  cg_type* ft = type_strip(f->type);
  cg_type* result = ft && ft->kind == TK_FUNCTION ? ft->sub : ft;
  uint32_t size = type_size(result);
  uint32_t w = size > 7 ? 7 : size;
  arith_kind a = type_arith(result);
  uint32_t cls = a == AK_SIGNED ? 0 : a == AK_UNSIGNED ? 1 : a == AK_FLOAT ? 2 : 3;
  w |= cls << 3;
  if ((f->decl_flags & DF_F_MARK) && f->func_number) w |= 0x20;
  if (mode_is_set(MODE_AUTOSTATIC)) w |= 0x40 | ((f->decl_flags & DF_VARARGS) ? 0x200 : 0);
  uint32_t q = type_quals(f->type);
  if (q & Q_NEAR) w |= 0x80;
  if (q & Q_FAR) w |= 0x100;
  if (q & ~0xFFu) w |= 0x400;
  w |= ((uint32_t)f->func_number & 0xF) << 12;
  return w;
}

// Each of the three name tables owns the copies of its keys.
static int free_key(void*, const void* key, void*) {
  free(const_cast<void*>(key));
  return 0;
}

static void clear_names(hash_table* t) {
  if (!t) return;
  hash_foreach(t, nullptr, free_key);
  hash_clear(t);
}

void decls_reset() {
  pending_release();
  free(naming_name);
  naming_name = nullptr;
  next_label = 0;
  clear_names(asm_names);
  clear_names(struct_names);
  clear_names(static_names);
}

// Names that belong to one module leave the name table when it ends: its
// statics, type names and tags. Their records live on for the later phases.
static bool is_module_local(const cg_symbol* s) {
  if (s->flags & SF_BASE_TYPE) return false;
  if (s->kind == 'N' || s->kind == 'D' || s->kind == '>') return true;
  return s->kind == 'F' && s->storage == SC_STATIC;
}

// Type names and tags outlive the block that declared them: their names are
// numbered, so unique within a module, and a declaration after the block may
// still name them (a function declared in one body and defined later names
// the array types of its parameters so). Each one whose name no other
// symbol holds stays visible at the outer depth until the module ends.
void decls_close_scope(int32_t new_depth) {
  vec* kept = vec_new();
  for (cg_symbol* head : sym_buckets)
    for (cg_symbol* s = head; s && s->depth > new_depth; s = s->next)
      if (is_module_local(s) && s->kind != 'F') vec_push(kept, s);
  sym_close_scope(new_depth);
  for (uint32_t i = vec_size(kept); i-- > 0;) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(kept, i));
    if (sym_find(s->name)) continue;
    s->depth = new_depth;
    sym_link(s);
  }
  vec_free(kept);
}

void decls_end_module() {
  for (cg_symbol*& head : sym_buckets)
    for (cg_symbol** link = &head; *link;)
      if (is_module_local(*link))
        *link = (*link)->next;
      else
        link = &(*link)->next;
}
