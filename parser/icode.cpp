// The intermediate-code writer: declaration records ([v, [s, [u, [c, [n),
// expression and label records ([e), function and scope markers, pragmas
// ([p), pass-through assembly and source echo ([;), each spooled record
// preceded by a position line when the source position has moved. The code
// generator reads exactly this text; tools/icode_check.cpp checks it.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "parsel.h"
#include "xalloc.h"

int g_last_position_line = 0;
int g_record_line = 0;

namespace {

int last_line = -1;               // last position written to the spool
const char* last_file = nullptr;  // last file named in the spool

FILE* target(bool direct) { return direct ? g_out : g_code; }

void put_type(FILE* f, const type_desc* t) {
  char* s = type_string(t);
  fputs(s, f);
  free(s);
}

// The count field of a [v record or a member of a [s record.
void put_count(FILE* f, const type_desc* t, bool defines) {
  if (!defines) {
    fputs(t->deriv == D_ARRAY ? "-> 0 `x" : "0", f);
    return;
  }
  if (t->deriv != D_ARRAY) {
    fputs("1", f);
    return;
  }
  int32_t v = 0;
  if (!t->dim || tree_const_value(t->dim, &v)) {
    fprintf(f, "-> %d `x", t->dim ? v : (t->count > 0 ? t->count : 0));
    return;
  }
  fputs("-> ", f);
  ic_expr(f, t->dim);
  fputs(" `x", f);
}

bool gives_storage(const symbol* s) {
  switch (s->kind) {
    case S_AUTO: case S_REGISTER: case S_PARAM: case S_TYPEDEF: return true;
    case S_STATIC: return !type_is_function(&s->type) || (s->flags & SF_DEFINED);
    default: return (s->flags & SF_DEFINED) != 0;
  }
}

char class_letter(const symbol* s) {
  switch (s->kind) {
    case S_AUTO: case S_REGISTER: return 'a';
    case S_STATIC: return 's';
    case S_TYPEDEF: return 't';
    case S_PARAM: return 'p';
    default: return 'e';
  }
}

// Number of listed parameters as the call marker counts them.
int listed_params(const param_list* p) {
  if (!p || p->old_style || type_param_is_void(p)) return 0;
  int k = p->count;
  if (k && p->types[k - 1].kind == B_ELLIPSIS) k -= 2;
  return k > 0 ? k : 0;
}

void put_class(FILE* f, symbol* s) {
  fputc(s->kind == S_PARAM && (s->flags & SF_REGISTER) ? 'r' : class_letter(s), f);
  if (s->kind == S_PARAM) fprintf(f, "%d", s->value);
  type_desc r = type_resolve(&s->type);
  bool fn = r.deriv == D_FUNCTION && s->kind != S_PARAM;
  if (fn) {
    int k = listed_params(r.params);
    if (k) fprintf(f, "%d", k);
    if (s->flags & SF_VARIADIC) fputc('v', f);
  }
  if ((s->flags & SF_ADDRESS) && s->kind != S_PARAM && s->kind != S_AUTO) fprintf(f, "@%u", (uint32_t)s->value);
  if (fn && r.params && !r.params->old_style && !type_param_is_void(r.params)) {
    for (int i = 0; i < r.params->count; i++)
      if (r.params->types[i].kind != B_ELLIPSIS) put_type(f, &r.params->types[i]);
  }
}

void records_of(const type_desc* t, bool direct, int depth);

void records_of_params(const param_list* p, bool direct, int depth) {
  if (!p) return;
  for (int i = 0; i < p->count; i++) records_of(&p->types[i], direct, depth + 1);
}

// The structure, union, enumeration and typedef records a type refers to.
void records_of(const type_desc* t, bool direct, int depth) {
  if (depth > 200) return;
  if (t->deriv == D_FUNCTION) records_of_params(t->params, direct, depth);
  if ((t->kind == B_STRUCT || t->kind == B_UNION) && t->ref && t->ref->n_members &&
      !(t->ref->flags & SF_RECORDS) && (t->ref->flags & SF_DEFINED))
    ic_struct(t->ref);
  if (t->kind == B_ENUM && t->ref && !(t->ref->flags & SF_RECORDS) && (t->ref->flags & SF_DEFINED))
    ic_enum(t->ref);
  if (t->kind == B_DERIVED && t->ref) {
    symbol* d = t->ref;
    if (d->type.deriv == D_ARRAY) {
      if (!(d->flags & SF_WRITTEN)) ic_var(d, direct);
    } else {
      records_of(&d->type, direct, depth + 1);
    }
  }
}

}  // namespace

void ic_init() {}

void ic_reset() {
  g_record_line = 0;
  last_line = -1;
  last_file = nullptr;
  g_last_position_line = 0;
}

// A position line before a spooled record, when the position has moved.
void ic_position(FILE* f) {
  int line = g_opt.shroud ? 1 : g_record_line > 0 ? g_record_line : g_line;
  bool new_file = !last_file || strcmp(last_file, g_file) != 0;
  if (line == last_line && !new_file) return;
  if (new_file) fprintf(f, "\"%d %s\n", line, g_file);
  else fprintf(f, "\"%d\n", line);
  last_line = line;
  last_file = g_file;
  g_last_position_line = line;
}

int ic_last_line() { return g_last_position_line; }

void ic_type_records(const type_desc* t, bool direct) { records_of(t, direct, 0); }

void ic_var(symbol* s, bool direct) {
  if (s->flags & SF_WRITTEN) return;
  s->flags |= SF_WRITTEN;
  ic_type_records(&s->type, direct);
  FILE* f = target(direct);
  if (direct) {
    if (!g_opt.shroud) fprintf(f, "\"%d %s\n", s->line, s->file ? s->file : g_file);
  } else {
    ic_position(f);
  }
  fprintf(f, "[v %s ", sym_asm_name(s));
  put_type(f, &s->type);
  fputc(' ', f);
  put_count(f, &s->type, gives_storage(s));
  fputc(' ', f);
  put_class(f, s);
  if (s->kind == S_STATIC && s->level > 0 && !g_opt.shroud && s->name) fprintf(f, " %s", s->name);
  fputs(" ]\n", f);
  if ((s->flags & SF_INLINE) && type_is_function(&s->type)) fprintf(f, "[p i _%s ]\n", s->name);
}

void ic_struct(symbol* tag) {
  if (tag->flags & SF_RECORDS) return;
  tag->flags |= SF_RECORDS;
  for (int i = 0; i < tag->n_members; i++) ic_type_records(&tag->member_list[i]->type, false);
  ic_position(g_code);
  fprintf(g_code, "[%c S%u", tag->kind == S_UNION ? 'u' : 's', tag->label);
  for (int i = 0; i < tag->n_members; i++) {
    symbol* m = tag->member_list[i];
    if (m->bit_width >= 0) fprintf(g_code, " :%d", m->bit_width);
    fputc(' ', g_code);
    put_type(g_code, &m->type);
    fputc(' ', g_code);
    put_count(g_code, &m->type, true);
  }
  fputs(" ]\n", g_code);
  if (g_opt.shroud) return;
  fprintf(g_code, "[n S%u %s ", tag->label, tag->name && !(tag->flags & SF_TEMP) ? tag->name : ".");
  for (int i = 0; i < tag->n_members; i++)
    fprintf(g_code, "%s ", tag->member_list[i]->name ? tag->member_list[i]->name : ".");
  fputs("]\n", g_code);
}

void ic_enum(symbol* tag) {
  if (tag->flags & SF_RECORDS) return;
  tag->flags |= SF_RECORDS;
  ic_position(g_code);
  fprintf(g_code, "[c E%u", tag->label);
  for (int i = 0; i < tag->n_members; i++) fprintf(g_code, " %d", tag->member_list[i]->value);
  fputs(" .. ]\n", g_code);
  if (g_opt.shroud) return;
  fprintf(g_code, "[n E%u %s ", tag->label, tag->name && !(tag->flags & SF_TEMP) ? tag->name : ".");
  for (int i = 0; i < tag->n_members; i++) fprintf(g_code, "%s ", tag->member_list[i]->name);
  fputs("]\n", g_code);
}

void ic_expr_record(node* e) {
  ic_declare_used(e);
  ic_position(g_code);
  fputs("[e ", g_code);
  ic_expr(g_code, e);
  fputs(" ]\n", g_code);
}

// The switch record: the selector, per case " , $ value label", the default label.
void ic_switch(node* selector, node** values, const int* labels, int n, int default_label) {
  ic_declare_used(selector);
  for (int i = 0; i < n; i++) ic_declare_used(values[i]);
  ic_position(g_code);
  fputs("[e [\\ ", g_code);
  ic_expr(g_code, selector);
  for (int i = 0; i < n; i++) {
    fputs(" , $ ", g_code);
    ic_expr(g_code, values[i]);
    fprintf(g_code, " %d\n", labels[i]);
  }
  fprintf(g_code, " %d ]\n", default_label);
}

void ic_label(int label) {
  ic_position(g_code);
  fprintf(g_code, "[e :U %d ]\n", label);
}

void ic_end_label(int label) {
  ic_position(g_code);
  fprintf(g_code, "[e :UE %d ]\n", label);
}

void ic_named_label(symbol* s) {
  ic_position(g_code);
  fprintf(g_code, "[e :U %s ]\n", sym_asm_name(s));
}

void ic_function_start() {
  ic_position(g_code);
  fputs("[f ]\n", g_code);
}

void ic_scope(bool open) {
  ic_position(g_code);
  fputs(open ? "{\n" : "}\n", g_code);
}

void ic_asm_line(const char* text, int length) {
  ic_position(g_code);
  fprintf(g_code, "[; %.*s ;#\n", length, text);
}

void ic_global_label(const char* name, int32_t n) {
  ic_position(g_code);
  fprintf(g_code, "[; GLOBAL %s%d ;#\n[; %s%d: ;#\n", name, n, name, n);
}

void ic_pragma(bool direct, const char* format, ...) {
  FILE* f = target(direct);
  if (!direct) ic_position(f);
  va_list args;
  va_start(args, format);
  fputs("[p ", f);
  vfprintf(f, format, args);
  fputs(" ]\n", f);
  va_end(args);
}

void ic_echo(const char* base, int line, const char* text) {
  size_t n = strlen(text);
  fprintf(g_code, "[; ;%s: %d: %.250s", base, line, text);
  if (n > 250) fputc('\n', g_code);
}

// ---- expressions in prefix form ----------------------------------------------------------

static void put_leaf(FILE* f, node* e) {
  switch (e->op) {
    case T_IDENT:
      if (e->sym && e->sym->kind == S_ENUMCONST && e->sym->owner) {
        // An enumeration constant is an int, while the code generator gives
        // the enumeration's own type the size its values need (a byte for
        // 0..255): the constant goes out converted, so that ~A, -A, A << 8
        // and A + A are worked out in an int.
        fprintf(f, "-> . `E%u %d ", e->sym->owner->label, e->sym->value);
        put_type(f, &e->type);
      } else {
        fputs(e->sym ? sym_asm_name(e->sym) : "_?", f);
      }
      break;
    case T_MEMBER:
      if (e->sym && e->sym->name) fprintf(f, "_%s", e->sym->name);
      else fprintf(f, "F%u", e->sym ? e->sym->seq : 0);
      break;
    case T_ICONST:
      if (type_is_void(&e->type) && e->type.kind == B_VOID) { fprintf(f, "%d", e->value); break; }
      fprintf(f, "-> %d ", e->value);
      put_type(f, &e->type);
      break;
    case T_FCONST:
      if (e->type.kind == B_DOUBLE && e->type.ptr_mask == 0 && e->type.quals == 0 && e->type.deriv == D_NONE) {
        fprintf(f, ".%s", e->text);
        break;
      }
      fprintf(f, "-> .%s ", e->text);
      put_type(f, &e->type);
      break;
    case T_STRING: {
      out_mark_label(e->value);
      fprintf(f, ":s %d", e->value);
      for (int i = 0; i < 32; i++)
        if (e->quals & (1u << i)) fputc(qual_letter(i), f);
      break;
    }
    case O_TYPE: put_type(f, &e->type); break;
    case O_EMPTY: fputs("..", f); break;
    case O_NAME: fputs(e->sym ? sym_asm_name(e->sym) : "_?", f); break;
    default: fprintf(f, "%d", e->value); break;
  }
}

// The type of a cast is written with an apostrophe in place of the
// back-quote: the code generator reads the same type, and knows the
// conversion was asked for (no warning that it narrows a value).
static void cast_type(FILE* f, const type_desc* t) {
  char* s = type_string(t);
  if (s[0] == '`') s[0] = '\'';
  fputs(s, f);
  free(s);
}

void ic_expr(FILE* f, node* e) {
  // Left-leaning chains are walked without recursion on their right operands' depth.
  for (int guard = 0; e && guard < 100000; guard++) {
    int arity = op_arity(e->op);
    if (arity == 0) { put_leaf(f, e); return; }
    fputs(op_text(e->op), f);
    fputc(' ', f);
    if (arity == 1) { e = e->left; continue; }
    ic_expr(f, e->left);
    fputc(' ', f);
    if (e->op == O_CONV && e->is_cast && e->right && e->right->op == O_TYPE) {
      cast_type(f, &e->right->type);
      return;
    }
    e = e->right;
  }
}

// Records an expression needs before it: extern symbols not yet written.
void ic_declare_used(node* e) {
  for (int guard = 0; e && guard < 100000; guard++) {
    if (e->op == T_IDENT && e->sym && (e->sym->flags & SF_OBJECT) && e->sym->kind != S_ENUMCONST &&
        !(e->sym->flags & SF_WRITTEN) && e->sym->kind == S_EXTERN)
      ic_var(e->sym, false);
    if (e->op == O_TYPE || e->op == T_ICONST || e->op == T_FCONST) ic_type_records(&e->type, false);
    if (op_arity(e->op) == 2) ic_declare_used(e->left), e = e->right;
    else if (op_arity(e->op) == 1) e = e->left;
    else break;
  }
}
