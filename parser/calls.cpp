// Function calls: the callee, the arguments converted to the prototype's
// parameter types (or given the default promotions), the argument list as a
// right-leaning chain of "," nodes with its count and variadic markers, and
// the check of printf-style format strings against the arguments of the
// functions marked by the pragma printf_check, whose features are collected
// for the library's printf.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "op_table.h"
#include "parsel.h"
#include "xalloc.h"

namespace {

bool plain_kind(const type_desc* t, int kind) {
  type_desc r = type_resolve(t);
  return r.deriv == D_NONE && r.ptr_mask == 0 && r.kind == kind;
}

// Types smaller than int, enumerations and bits become int; float double.
node* default_promotion(node* a) {
  a = expr_value(a);
  type_desc r = type_resolve(&a->type);
  if (r.deriv != D_NONE || r.ptr_mask) return a;
  if (r.kind == B_FLOAT) {
    type_desc d = type_simple(B_DOUBLE);
    return expr_convert_mode(a, &d, CV_EXPLICIT);
  }
  if (r.kind == B_ENUM || r.kind == B_BIT ||
      (type_is_integral(&r) && type_size_of_kind(r.kind) < type_size_of_kind(B_INT))) {
    type_desc i = type_simple(B_INT);
    return expr_convert_mode(a, &i, CV_EXPLICIT);
  }
  return a;
}

// The qualifiers a printf_check function adds to its pointer arguments.
node* format_qualified(node* a, uint32_t quals) {
  if (!quals || !type_is_pointer(&a->type)) return a;
  type_desc e = type_element(&a->type);
  type_desc r = type_resolve(&e);
  if (r.deriv != D_NONE || r.ptr_mask || (r.quals & quals) == quals) return a;
  r.quals |= quals;
  type_add_pointer(&r);
  return expr_convert_mode(a, &r, CV_EXPLICIT);
}

// ---- format checking --------------------------------------------------------------------

struct format_state {
  bool active = false;       // the callee checks formats
  bool analysable = false;   // the format is a string literal being analysed
  bool stopped = false;      // a message ended the checking
  uint32_t mask = 0;
};

bool int_sized(const type_desc* r) {
  return type_is_integral(r) && (type_size_of_kind(r->kind) <= type_size_of_kind(B_INT) || (r->kind & ~1) == B_INDEX);
}

// Pointer to char, short or int (either signedness), one level.
bool pointer_to(const type_desc* t, int kind) {
  type_desc r = type_resolve(t);
  if (r.deriv != D_NONE || r.ptr_mask != 1) return false;
  if (r.kind == B_DERIVED) return false;
  return (r.kind & ~1) == kind;
}

void check_argument(format_state* f, const node* a) {
  if (!f->analysable || f->stopped) return;
  int need = fmt_next();
  type_desc r = type_resolve(&a->type);
  bool ptr = type_is_pointer(&r);
  switch (need) {
    case FA_END: msg_report(MSG_PRINTF_TOO_MANY); f->stopped = true; break;
    case FA_ERROR: msg_report(MSG_PRINTF_ERROR); f->stopped = true; break;
    case FA_INT: case FA_SHORT: case FA_CHAR:
      if (ptr || !int_sized(&r)) msg_report(MSG_PRINTF_INT);
      break;
    case FA_LONG:
      if (ptr || !type_is_integral(&r) || (r.kind & ~1) != B_LONG) msg_report(MSG_PRINTF_LONG);
      break;
    case FA_LLONG:
      if (ptr || !type_is_integral(&r) || (r.kind & ~1) != B_LLONG) msg_report(MSG_PRINTF_LLONG);
      break;
    case FA_DOUBLE:
      if (ptr || !(plain_kind(&r, B_DOUBLE) || plain_kind(&r, B_FLOAT))) msg_report(MSG_PRINTF_DOUBLE);
      break;
    case FA_PCHAR: if (!pointer_to(&r, B_CHAR)) msg_report(MSG_PRINTF_POINTER, "char"); break;
    case FA_PSHORT: if (!pointer_to(&r, B_SHORT)) msg_report(MSG_PRINTF_POINTER, "short"); break;
    case FA_PINT: if (!pointer_to(&r, B_INT)) msg_report(MSG_PRINTF_POINTER, "int"); break;
    case FA_PLONG: if (!pointer_to(&r, B_LONG)) msg_report(MSG_PRINTF_POINTER, "long"); break;
    default: break;
  }
}

// The flags, the width, the precision and '*' (' ', '+', '0', '-', '#'):
// an unknown format may give any conversion any of them.
constexpr uint32_t FORMAT_FIELD_FEATURES = 0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x8000 | 0x10000 | 0x20000;

// The features an argument may need when its format is unknown: the
// conversions of its type, with every flag and field (the bare type masks
// left out '+' for integers, ' ' and '0' for floats: sprintf(buf, fmt, 5)
// with fmt "%+d" printed "+d").
uint32_t features_of(const node* a) {
  type_desc r = type_resolve(&a->type);
  if (type_is_pointer(&r)) {
    type_desc e = type_element(&r);
    e = type_resolve(&e);
    return (e.deriv == D_NONE && e.ptr_mask == 0 && (e.kind & ~1) == B_CHAR ? 0x5c008 : 0x1c008) | FORMAT_FIELD_FEATURES;
  }
  if (plain_kind(&r, B_FLOAT) || plain_kind(&r, B_DOUBLE)) return 0x1b86a | FORMAT_FIELD_FEATURES;
  if (type_is_integral(&r) && type_size_of_kind(r.kind) <= type_size_of_kind(B_INT)) return 0x6b85ad | FORMAT_FIELD_FEATURES;
  return 0x6185bd | FORMAT_FIELD_FEATURES;
}

// Every feature a format the compiler cannot read may need, whatever its arguments: the
// conversions of every argument type with every flag and field.
constexpr uint32_t UNKNOWN_FORMAT_FEATURES =
    0x800000u | 0x100200u | 0x5c008u | 0x1c008u | 0x1b86au | 0x6b85adu | 0x6185bdu | FORMAT_FIELD_FEATURES;

const node* format_text(const node* format) {
  const node* s = format;
  while (s && s->op == O_CONV) s = s->left;
  return s;
}

void start_format(format_state* f, const node* format) {
  const node* s = format_text(format);
  f->mask = 0x800000;
  if (s && s->op == T_STRING && s->text) {
    f->analysable = true;
    fmt_start(s->text, s->length, &f->mask);
  } else {
    f->mask |= 0x100200;
  }
}

// A printf_check function that takes its arguments as a va_list (vsprintf(buf, f, ap)): its format
// is the parameter before the last, and no argument of the call shows what the format converts.
bool takes_list(const symbol* named, const param_list* p, bool proto, bool variadic) {
  if (!named || !(named->flags & SF_PRINTF) || !proto || variadic || p->count < 2) return false;
  return type_is_pointer(&p->types[p->count - 1]) && type_is_pointer(&p->types[p->count - 2]);
}

// The format parameter of the function being defined, when that function is itself a
// printf_check function (a wrapper the program marked): the formats of its calls are read there.
bool is_own_format(const node* s) {
  const param_list* p = g_current_params;
  if (!s || s->op != T_IDENT || !s->sym || !g_current_function || !(g_current_function->flags & SF_PRINTF)) return false;
  if (!p || p->old_style || p->count < 2 || !p->syms) return false;
  return s->sym == p->syms[p->count - 2];
}

// The features of a format handed on with a va_list: a literal's conversions, nothing for a
// marked wrapper's own format, and every feature for any other format, which may convert
// anything (a wrapper's callers pass "%ld %f" through a variable).
uint32_t list_format_features(const node* format) {
  const node* s = format_text(format);
  uint32_t mask = 0x800000;
  if (s && s->op == T_STRING && s->text) {
    fmt_start(s->text, s->length, &mask);
    int k;
    while ((k = fmt_next()) != FA_END && k != FA_ERROR) {}
    if (k == FA_ERROR) msg_report(MSG_PRINTF_ERROR);
    return mask;
  }
  return is_own_format(s) ? mask : UNKNOWN_FORMAT_FEATURES;
}

// ---- the argument list ----------------------------------------------------------------------

struct arg_list {
  node** items = nullptr;
  int n = 0, cap = 0;
  int first_variadic = -1;
  void push(node* a) {
    if (n == cap) {
      cap = cap ? 2 * cap : 8;
      items = static_cast<node**>(xrealloc(items, sizeof(node*) * (size_t)cap));
    }
    items[n++] = a;
  }
};

// Number of listed parameters as the count marker gives it.
int listed(const param_list* p) {
  if (!p || p->old_style || type_param_is_void(p)) return 0;
  int k = p->count;
  if (k && p->types[k - 1].kind == B_ELLIPSIS) k -= 2;
  return k > 0 ? k : 0;
}

node* chain(arg_list* args, int from) {
  if (from >= args->n) return nullptr;
  node* a = args->items[from];
  node* rest = chain(args, from + 1);
  node* n = a;
  if (rest) {
    n = node_binary(O_ARG, a, rest);
    n->type = type_simple(B_VOID);
  }
  if (from == args->first_variadic) {
    n = node_unary(O_VARARG, n);
    n->type = type_simple(B_VOID);
  }
  return n;
}

node* argument_tree(arg_list* args, const param_list* p) {
  node* list = chain(args, 0);
  if (!list) {
    list = node_new(O_EMPTY);
    list->type = type_simple(B_VOID);
    return list;
  }
  int k = listed(p);
  if (k > 0) {
    list = node_unary(O_ARGC1 + (k > 4 ? 4 : k) - 1, list);
    list->type = type_simple(B_VOID);
  }
  return list;
}

// The callee: a function designator, or what a function pointer points to.
node* callee_of(node* callee, const param_list** params, type_desc* result, symbol** named) {
  *named = callee->op == T_IDENT ? callee->sym : nullptr;
  type_desc r = type_resolve(&callee->type);
  if (type_is_pointer(&r)) {
    type_desc e = type_element(&r);
    if (type_is_function(&e)) {
      node* d = node_unary(T_DEREF, callee);
      d->type = e;
      callee = d;
      r = type_resolve(&e);
      *named = nullptr;
    }
  }
  if (r.deriv != D_FUNCTION) {
    msg_report(MSG_FUNC_REQUIRED);
    *params = nullptr;
    *result = type_simple(B_INT);
    return callee;
  }
  *params = r.params;
  *result = type_function_result(&r);
  uint32_t interrupt = g_qual_bit[RQ_INTERRUPT];
  if (interrupt && ((r.quals | result->quals) & interrupt)) msg_report(MSG_CALL_INTERRUPT);
  return callee;
}

}  // namespace

// A printf_check function whose address is taken may be called through a pointer with any format and
// any arguments, none of which its calls by name show: the library's printf is built with every
// feature an unknown format may need (`(*fp)(buf, "%.0f", 5.0)` with fp = &sprintf printed nothing).
void printf_address_taken(symbol* s) {
  if (!s || !(s->flags & SF_PRINTF)) return;
  s->printf_mask |= UNKNOWN_FORMAT_FEATURES;
}

// After "(": the arguments up to ")" and the call node.
node* expr_call(node* callee) {
  const param_list* p = nullptr;
  type_desc result;
  symbol* named = nullptr;
  callee = callee_of(callee, &p, &result, &named);
  if (named && named->name) fi_call(named->name, g_line);
  bool proto = p && !p->old_style;
  bool no_args = proto && type_param_is_void(p);
  int n_fixed = proto ? p->count : 0;
  bool variadic = proto && n_fixed && p->types[n_fixed - 1].kind == B_ELLIPSIS;
  if (variadic) n_fixed--;
  format_state fmt;
  fmt.active = named && (named->flags & SF_PRINTF) && variadic && n_fixed >= 1;
  int list_format = takes_list(named, p, proto, variadic) ? p->count - 2 : -1;
  arg_list args;
  bool reported = false;
  if (lex_peek() != T_RPAREN) {
    for (;;) {
      node* a = expr_argument();
      int i = args.n;
      if (no_args && !reported) { msg_report(MSG_NO_ARGS); reported = true; }
      if (proto && !no_args && i < n_fixed) {
        a = expr_convert_mode(a, &p->types[i], CV_ASSIGN);
        if (fmt.active && i == n_fixed - 1) start_format(&fmt, a);
        if (i == list_format) named->printf_mask |= list_format_features(a);
      } else {
        if (proto && !no_args && !variadic && !reported) { msg_report(MSG_TOO_MANY_ARGS); reported = true; }
        a = default_promotion(a);
        if (fmt.active) {
          a = format_qualified(a, named->format_quals);
          check_argument(&fmt, a);
          if (!fmt.analysable) fmt.mask |= features_of(a);
        }
        if (variadic && args.first_variadic < 0) args.first_variadic = i;
      }
      args.push(a);
      int t = lex_next();
      if (t == T_COMMA) continue;
      if (t != T_RPAREN) { msg_report(MSG_RPAREN_EXPECTED); lex_push_back(t); }
      break;
    }
  } else {
    lex_next();
  }
  if (proto && !no_args && args.n < n_fixed) msg_report(MSG_TOO_FEW_ARGS);
  if (fmt.active) {
    if (fmt.analysable && !fmt.stopped) {
      int rest = fmt_next();
      if (rest == FA_ERROR) msg_report(MSG_PRINTF_ERROR);
      else if (rest != FA_END) msg_report(MSG_PRINTF_TOO_FEW);
    }
    named->printf_mask |= fmt.mask;
  }
  node* call = node_binary(T_LPAREN, callee, argument_tree(&args, p));
  call->type = result;
  free(args.items);
  return call;
}
