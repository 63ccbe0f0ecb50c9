// Type descriptors. A descriptor holds one level of derivation (array or
// function, the outermost), then pointer levels, then the qualifiers of the
// base, then the base kind; a type that needs more levels chains through an
// anonymous derived-type symbol. Here: sizes, equality, the type string the
// intermediate code carries, the C declaration text of the prototype file
// and the English description used in messages.
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "msg_numbers.h"
#include "parsel.h"
#include "xalloc.h"

// char short int int24 long index float double: the target's own sizes, those
// the code generator gives each type by default (24-bit float and double), so
// a sizeof that parsel folds (array dimension, case label, enumeration value)
// agrees with the storage even when no -Z list is given; -Z replaces them
// (the driver passes the sizes of the chosen double width).
size_row g_sizes[8] = {{B_CHAR, 1, 127},       {B_SHORT, 2, 32767},  {B_INT, 2, 32767},
                       {B_INT24, 3, 8388607},  {B_LONG, 4, 2147483647}, {B_INDEX, 2, 32767},
                       {B_FLOAT, 3, 0},        {B_DOUBLE, 3, 0}};
int g_pointer_size = 0;

namespace {

const size_row* row_of(int kind) {
  int even = kind & ~1;
  for (const size_row& r : g_sizes)
    if (r.kind == even) return &r;
  return nullptr;
}

}  // namespace

int type_size_of_kind(int kind) {
  int even = kind & ~1;
  if (even == B_LLONG) return 2 * type_size_of_kind(B_LONG);
  if (even == B_BIT) return 1;
  if (even == B_ENUM) return type_size_of_kind(B_INT);
  const size_row* r = row_of(kind);
  return r ? r->size : 0;
}

int32_t type_max_of_kind(int kind) {
  const size_row* r = row_of(kind);
  return r ? r->max : 0x7FFFFFFF;
}

int pointer_levels(uint16_t mask) {
  int n = 0;
  for (; mask; mask >>= 1) n++;
  return n;
}

static int pointer_size() { return g_pointer_size ? g_pointer_size : type_size_of_kind(B_INDEX); }

type_desc type_simple(int kind) {
  type_desc t;
  t.kind = (uint8_t)kind;
  return t;
}

// The type a derived reference stands for, when nothing lies above it.
type_desc type_resolve(const type_desc* t) {
  type_desc r = *t;
  for (int guard = 0; guard < 1000 && r.kind == B_DERIVED && r.deriv == D_NONE && r.ptr_mask == 0 && r.ref;
       guard++) {
    uint32_t q = r.quals;
    r = r.ref->type;
    // Qualifiers of a pointer object itself are not part of its value's type.
    if (r.deriv == D_NONE && r.ptr_mask == 0) r.quals |= q;
  }
  return r;
}

bool type_is_pointer(const type_desc* t) {
  type_desc r = type_resolve(t);
  return r.deriv == D_NONE && r.ptr_mask != 0;
}

bool type_is_function(const type_desc* t) { return type_resolve(t).deriv == D_FUNCTION; }
bool type_is_array(const type_desc* t) { return type_resolve(t).deriv == D_ARRAY; }

static bool plain(const type_desc* r) { return r->deriv == D_NONE && r->ptr_mask == 0; }

bool type_is_integral(const type_desc* t) {
  type_desc r = type_resolve(t);
  return plain(&r) && ((r.kind >= B_BIT && r.kind <= B_INDEX + 1) || r.kind == B_ENUM);
}

bool type_is_arith(const type_desc* t) {
  type_desc r = type_resolve(t);
  return type_is_integral(&r) || (plain(&r) && (r.kind == B_FLOAT || r.kind == B_DOUBLE));
}

bool type_is_scalar(const type_desc* t) { return type_is_arith(t) || type_is_pointer(t); }

bool type_is_void(const type_desc* t) {
  type_desc r = type_resolve(t);
  return plain(&r) && r.kind == B_VOID;
}

bool type_is_struct(const type_desc* t) {
  type_desc r = type_resolve(t);
  return plain(&r) && (r.kind == B_STRUCT || r.kind == B_UNION);
}

bool type_param_is_void(const param_list* p) {
  return p && p->count == 1 && type_is_void(&p->types[0]) && p->types[0].kind == B_VOID;
}

// Members follow one another without gaps; consecutive bit-fields share a
// storage unit while their widths fit in it.
static int64_t struct_size(const symbol* tag, bool is_union) {
  int64_t s = 0;
  int unit = 0, used = 0;
  for (int i = 0; i < tag->n_members; i++) {
    const symbol* m = tag->member_list[i];
    int64_t ms = type_size_wide(&m->type);
    if (m->bit_width >= 0 && !is_union) {
      if (m->bit_width == 0) { unit = 0; continue; }
      if (unit == ms && used + m->bit_width <= unit * 8) { used += m->bit_width; continue; }
      unit = (int)ms;
      used = m->bit_width;
    } else {
      unit = 0;
    }
    if (is_union) s = ms > s ? ms : s;
    else s += ms;
    if (s > (int64_t)1 << 62) s = (int64_t)1 << 62;   // reported as too large, never wrapped
  }
  return s;
}

// The size in bytes, exact up to 2^62 (a declaration may ask for more than
// a size holds; it is reported, never reduced).
int64_t type_size_wide(const type_desc* t) {
  constexpr int64_t huge = (int64_t)1 << 62;
  int64_t n = 1;
  type_desc cur = *t;
  for (int guard = 0; guard < 1000; guard++) {
    if (cur.deriv == D_ARRAY && cur.count > 0) n = n > huge / cur.count ? huge : n * cur.count;
    if (cur.deriv == D_FUNCTION) return 0;
    if (cur.ptr_mask) return n > huge / 4 ? huge : n * pointer_size();
    if (cur.kind == B_DERIVED && cur.ref) { cur = cur.ref->type; continue; }
    int64_t unit = (cur.kind == B_STRUCT || cur.kind == B_UNION) && cur.ref ? struct_size(cur.ref, cur.kind == B_UNION)
                                                                           : type_size_of_kind(cur.kind);
    if (unit > huge) unit = huge;
    return unit && n > huge / unit ? huge : n * unit;
  }
  return 0;
}

int32_t type_size(const type_desc* t) {
  int64_t n = type_size_wide(t);
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)n;
}

// Objects and types hold at most as many bytes as a size and an index (16
// bits) can count: more is a numbered error naming the real size (name:
// the object, or none for a type). A structure or union too large itself
// was reported when its members closed; objects of it are not reported again.
bool type_check_size(const type_desc* t, const char* name) {
  int64_t n = type_size_wide(t);
  if (n <= MAX_OBJECT_BYTES) return true;
  type_desc base = *t;
  for (int guard = 0; base.kind == B_DERIVED && base.ref && !base.ptr_mask && guard < 1000; guard++) base = base.ref->type;
  bool is_record = !base.ptr_mask && (base.kind == B_STRUCT || base.kind == B_UNION) && base.ref;
  if (is_record && struct_size(base.ref, base.kind == B_UNION) > MAX_OBJECT_BYTES) return false;
  if (name) msg_report(MSG_OBJECT_TOO_LARGE, name, (unsigned long)n, (unsigned long)MAX_OBJECT_BYTES);
  else msg_report(MSG_TYPE_TOO_LARGE, (unsigned long)n, (unsigned long)MAX_OBJECT_BYTES);
  return false;
}

// A structure or union too large (unless a member too large was reported).
void type_check_record_size(const symbol* tag, bool is_union) {
  for (int i = 0; i < tag->n_members; i++)
    if (type_size_wide(&tag->member_list[i]->type) > MAX_OBJECT_BYTES) return;
  int64_t n = struct_size(tag, is_union);
  if (n > MAX_OBJECT_BYTES) msg_report(MSG_TYPE_TOO_LARGE, (unsigned long)n, (unsigned long)MAX_OBJECT_BYTES);
}

// ---- building types --------------------------------------------------------------------

symbol* type_derive(const type_desc* t) {
  symbol* s = sym_new_temp();
  s->kind = S_TYPEDEF;
  s->type = *t;
  return s;
}

bool type_add_pointer(type_desc* t) {
  if (t->deriv != D_NONE) {
    symbol* d = type_derive(t);
    *t = type_desc();
    t->kind = B_DERIVED;
    t->ref = d;
  }
  if (t->ptr_mask & 0x8000) {
    msg_report(MSG_TOO_MUCH_INDIRECTION);
    return false;
  }
  t->ptr_mask = (uint16_t)(t->ptr_mask * 2 + 1);
  return true;
}

// Puts the level `outer` (deriv, count, dim, params of outer) above inner.
void type_push_level(type_desc* outer, const type_desc* inner) {
  type_desc r = *inner;
  if (r.deriv != D_NONE) {
    symbol* d = type_derive(&r);
    r = type_desc();
    r.kind = B_DERIVED;
    r.ref = d;
  }
  r.deriv = outer->deriv;
  r.count = outer->count;
  r.dim = outer->dim;
  r.params = outer->params;
  *outer = r;
}

// Removes the outermost level: array element, function result or pointee.
bool type_remove_level(type_desc* t) {
  if (t->deriv != D_NONE) {
    t->deriv = D_NONE;
    t->count = -1;
    t->dim = nullptr;
    t->params = nullptr;
  } else if (t->ptr_mask) {
    t->ptr_mask >>= 1;
  } else if (t->kind == B_DERIVED && t->ref) {
    uint32_t q = t->quals;
    *t = t->ref->type;
    t->quals |= q;
    return type_remove_level(t);
  } else {
    return false;
  }
  if (t->deriv == D_NONE && t->ptr_mask == 0 && t->kind == B_DERIVED && t->ref && t->quals == 0)
    *t = t->ref->type;
  return true;
}

type_desc type_element(const type_desc* t) {
  type_desc r = type_resolve(t);
  if (!type_remove_level(&r)) msg_report(MSG_POINTER_REQUIRED);
  return r;
}

type_desc type_function_result(const type_desc* t) {
  type_desc r = type_resolve(t);
  if (r.deriv == D_NONE && r.ptr_mask) type_remove_level(&r);   // through a function pointer
  r = type_resolve(&r);
  if (r.deriv == D_FUNCTION) type_remove_level(&r);
  return r;
}

// Qualifiers added to a type's base: duplicates and far with near are reported.
void type_add_quals(type_desc* t, uint32_t quals) {
  if (t->quals & quals) msg_report(MSG_DUPLICATE_QUAL);
  t->quals |= quals;
  uint32_t far = g_qual_bit[RQ_FAR], near = g_qual_bit[RQ_NEAR];
  if (far && near && far != near && (t->quals & far) && (t->quals & near)) msg_report(MSG_FAR_AND_NEAR);
}

// ---- equality -----------------------------------------------------------------------------

static bool params_equal(const param_list* a, const param_list* b, bool loose) {
  if (!a || !b) return loose || a == b;
  if (a->count != b->count) return false;
  for (int i = 0; i < a->count; i++)
    if (!type_equal(&a->types[i], &b->types[i], false)) return false;
  return true;
}

bool type_equal(const type_desc* a, const type_desc* b, bool loose) {
  for (int guard = 0; guard < 1000; guard++) {
    if (a == b) return true;
    if (a->deriv != b->deriv || a->kind != b->kind) return false;
    if (a->ptr_mask != b->ptr_mask) return false;
    if (a->ptr_mask && a->quals != b->quals) return false;
    if (a->deriv == D_FUNCTION) {
      if (a->quals != b->quals) return false;
      if (!params_equal(a->params, b->params, loose)) return false;
    }
    if (a->kind == B_DERIVED) {
      if (!a->ref || !b->ref) return a->ref == b->ref;
      a = &a->ref->type;
      b = &b->ref->type;
      continue;
    }
    if (a->kind == B_STRUCT || a->kind == B_UNION || a->kind == B_ENUM) return a->ref == b->ref;
    return true;
  }
  return false;
}

// ---- type strings ----------------------------------------------------------------------------

static void quals_text(std::string* out, uint32_t quals) {
  for (int i = 0; i < 32; i++) {
    if (!(quals & (1u << i))) continue;
    char c = qual_letter(i);
    if (c) *out += c;
  }
}

static bool written_by_name(const symbol* s) { return s && s->type.deriv == D_ARRAY; }

static void base_text(std::string* out, const type_desc* t) {
  static const char letters[] = "?bcsimloxfd?v";
  char buf[32];
  switch (t->kind) {
    case B_ENUM:
      if (t->ref && t->ref->label) { snprintf(buf, sizeof buf, "E%u", t->ref->label); *out += buf; }
      break;
    case B_DERIVED: *out += t->ref ? sym_asm_name(t->ref) : "?"; break;
    case B_ELLIPSIS: *out += "..."; break;
    case B_STRUCT:
    case B_UNION:
      snprintf(buf, sizeof buf, "S%u", t->ref ? t->ref->label : 0);
      *out += buf;
      break;
    default:
      if (t->kind & 1) *out += 'u';
      if ((t->kind >> 1) < (int)sizeof letters - 1) *out += letters[t->kind >> 1];
      break;
  }
}

char* type_string(const type_desc* t) {
  std::string out = "`";
  const type_desc* cur = t;
  for (int guard = 0; guard < 1000; guard++) {
    if (cur->deriv == D_FUNCTION) out += '(';
    for (int i = pointer_levels(cur->ptr_mask); i > 0; i--) out += '*';
    quals_text(&out, cur->quals);
    if (cur->kind == B_DERIVED && cur->ref && !written_by_name(cur->ref)) {
      cur = &cur->ref->type;
      continue;
    }
    break;
  }
  base_text(&out, cur);
  return xstrdup(out.c_str());
}

// ---- texts for people ------------------------------------------------------------------------

static const char* base_word(int kind) {
  switch (kind & ~1) {
    case B_BIT: return "bit";
    case B_CHAR: return "char";
    case B_SHORT: return "short";
    case B_INT: return "int";
    case B_INT24: return "short long";
    case B_LONG: return "long";
    case B_LLONG: return "long long";
    case B_INDEX: return "int";
    case B_FLOAT: return "float";
    case B_DOUBLE: return "double";
    case B_VOID: return "void";
    case B_ELLIPSIS: return "...";
    default: return "???";
  }
}

static std::string tag_text(const type_desc* t) {
  const char* word = t->kind == B_ENUM ? "enum " : t->kind == B_UNION ? "union " : "struct ";
  std::string s = word;
  if (t->ref && t->ref->name && !(t->ref->flags & SF_TEMP)) s += t->ref->name;
  else s += "S" + std::to_string(t->ref ? t->ref->label : 0);
  return s;
}

static std::string base_name_text(const type_desc* t) {
  if (t->kind == B_ENUM || t->kind == B_STRUCT || t->kind == B_UNION) return tag_text(t);
  if (t->kind == B_ELLIPSIS) return "...";
  std::string s;
  if ((t->kind & 1) && t->kind < B_FLOAT) s = "unsigned ";
  return s + base_word(t->kind);
}

static std::string qual_words(uint32_t quals) {
  std::string s;
  for (int i = 0; i < 32; i++)
    if (quals & (1u << i)) { s += qual_name(i); s += ' '; }
  return s;
}

static std::string params_c_text(const param_list* p, bool proto_style);

// The C declaration of `decl` with type t, levels taken from the outside in.
static std::string c_decl(const type_desc* t, std::string decl, bool proto_style) {
  type_desc cur = *t;
  for (int guard = 0; guard < 1000; guard++) {
    if (cur.deriv != D_NONE) {
      if (!decl.empty() && decl[0] == '*') decl = "(" + decl + ")";
      if (cur.deriv == D_ARRAY) decl += cur.count >= 0 ? "[" + std::to_string(cur.count) + "]" : "[]";
      else decl += "(" + params_c_text(cur.params, proto_style) + ")";
    }
    decl = std::string((size_t)pointer_levels(cur.ptr_mask), '*') + decl;
    if (cur.kind == B_DERIVED && cur.ref) {
      type_desc in = cur.ref->type;
      if (in.deriv == D_NONE && in.ptr_mask == 0) in.quals |= cur.quals;
      else if (cur.quals) decl = qual_words(cur.quals) + decl;
      cur = in;
      continue;
    }
    break;
  }
  std::string base = qual_words(cur.quals) + base_name_text(&cur);
  return decl.empty() ? base : base + " " + decl;
}

static std::string params_c_text(const param_list* p, bool proto_style) {
  if (!p || (p->old_style && !proto_style)) return "";
  if (p->count == 0) return proto_style ? "void" : "";
  std::string s;
  for (int i = 0; i < p->count; i++) {
    if (i) s += ", ";
    s += c_decl(&p->types[i], "", true);
  }
  return s;
}

char* type_c_text(const type_desc* t, const char* name) {
  return xstrdup(c_decl(t, name ? name : "", !g_opt.proto_no_params).c_str());
}

static std::string english(const type_desc* t) {
  std::string s;
  type_desc cur = *t;
  for (int guard = 0; guard < 1000; guard++) {
    if (cur.deriv == D_FUNCTION) {
      s += "function";
      if (type_param_is_void(cur.params)) s += " with no arguments";
      else if (cur.params) {
        s += " with arguments(";
        for (int i = 0; i < cur.params->count; i++) s += (i ? ", " : "") + english(&cur.params->types[i]);
        s += ")";
      }
      s += " returning ";
    } else if (cur.deriv == D_ARRAY) {
      s += "array";
      if (cur.count >= 0) s += "[" + std::to_string(cur.count) + "]";
      s += " of ";
    }
    for (int i = pointer_levels(cur.ptr_mask); i > 0; i--) s += "pointer to ";
    s += qual_words(cur.quals);
    if (cur.kind == B_DERIVED && cur.ref) { cur = cur.ref->type; continue; }
    break;
  }
  return s + base_name_text(&cur);
}

char* type_english(const type_desc* t) { return xstrdup(english(t).c_str()); }

void type_describe_pair(const type_desc* a, const type_desc* b, const char* separator) {
  std::string s = english(a) + (separator ? separator : " / ") + english(b) + "\n";
  fputs(s.c_str(), stderr);
}
