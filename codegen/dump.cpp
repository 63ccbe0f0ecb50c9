// The hidden --dump option: symbols, types, function bodies as trees,
// string literals, initialiser layouts and data classes of a run, in a
// stable text form that the tests compare.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "regs.h"

// ":" and the node's type string after a lowered node, under --dump=types.
static bool show_types = false;

// Appends ":" and the type string to the node just written. The string is built in memory first
// because write_type_string only writes to a FILE, and its first character and closing blank have
// to go. Nodes with no type, or whose type is the very object base.v, get no suffix.
static void dump_node_type(FILE* out, const node* n) {
  if (!show_types || !n->type || n->type == base.v) return;
  char* text = nullptr;
  size_t length = 0;
  FILE* m = open_memstream(&text, &length);
  if (!m) return;
  write_type_string(m, n->type);
  // The stream must be closed before text and length are read; they are only up to date after a
  // flush or close. The buffer then belongs to this function, hence the free below.
  fclose(m);
  // The closing blank would otherwise double the separator that the callers write themselves.
  if (length > 1 && text[length - 1] == ' ') text[length - 1] = 0;
  fprintf(out, ":%s", text + 1);
  free(text);
}

// Writes a tree in prefix form by recursion. Leaves print bare and return early, operators print
// as "(name left right)": an operator named + over x and 3 gives "(+ x 3)". Operands appear in
// left-right order, whatever order emission later chooses for them.
static void dump_tree(FILE* out, const node* n) {
  // A missing operand prints as "?", so the form keeps its shape and the gap shows in a
  // comparison.
  if (!n) {
    fputs("?", out);
    return;
  }
  switch (n->op) {
    case OP_ID:
      fputs(n->sym ? n->sym->name : "?", out);
      dump_node_type(out, n);
      return;
    case OP_CONST:
      fprintf(out, "%ld", (long)n->value);
      dump_node_type(out, n);
      return;
    case OP_FCONST:
      fprintf(out, "%g", n->fvalue);
      dump_node_type(out, n);
      return;
    // Here the type is the operand itself, so it prints whether or not show_types is set.
    case OP_TYPE: {
      write_type_string(out, n->type);
      return;
    }
    case OP_ASM: fprintf(out, "[; %s]", n->text ? n->text : ""); return;
    case OP_LIST_END: fputs("..", out); return;
    default: break;
  }
  if (n->op == OP_REG) {
    fprintf(out, "%s", reg_name(n->value));
    return;
  }
  // Call arguments sit in the operands vector, which may be null, so they are listed here instead
  // of through left and right.
  if (n->op == OP_CALLARGS) {
    fputs("(CALLARGS", out);
    for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++) {
      fputc(' ', out);
      dump_tree(out, static_cast<node*>(vec_get(n->operands, i)));
    }
    fputc(')', out);
    return;
  }
  fprintf(out, "(%s", op_name(n->op));
  dump_node_type(out, n);
  fputc(' ', out);
  // The field's position goes ahead of the operand as offset:width, so a 3-bit field at bit 2
  // shows "2:3".
  if (n->op == OP_BITFIELD && n->member) fprintf(out, "%u:%u ", n->member->offset, n->member->width);
  dump_tree(out, n->left);
  if (op_is_binary(n->op)) {
    fputc(' ', out);
    dump_tree(out, n->right);
  }
  fputc(')', out);
}

// Entry point for a single statement, used when code selection fails on one. The flag is switched
// on only around the walk, so trees dumped afterwards stay without types.
void dump_statement_tree(FILE* out, const node* n) {
  show_types = opt.is_dump_types;
  dump_tree(out, n);
  show_types = false;
}

static const char* storage_name(const cg_symbol* s) {
  // Indexed by the storage value, so the order must follow the SC_ constants; a value of 6 or more
  // prints "?".
  static const char* const names[] = {"typedef", "param", "auto", "register", "extern", "static"};
  return s->storage < 6 ? names[s->storage] : "?";
}

static void dump_flags(FILE* out, const cg_symbol* s) {
  // Flags print in row order, not bit order. A flag without a row is silently left out of the
  // dump.
  static const struct {
    uint32_t flag;
    const char* name;
  } rows[] = {{SF_ABSOLUTE, "absolute"},  {SF_NO_STORAGE, "no-storage"}, {SF_USED, "used"},
              {SF_VOLATILE, "volatile"},  {SF_REG_RESIDENT, "in-reg"},    {SF_INTERRUPT, "interrupt"},
              {SF_REG_PARAM, "reg-param"}, {SF_INLINE, "inline"},       {SF_HAS_BODY, "body"}};
  for (const auto& r : rows)
    if (s->flags & r.flag) fprintf(out, " %s", r.name);
}

static void dump_symbol(FILE* out, const cg_symbol* s, const char* indent) {
  fprintf(out, "%s%s %s %s size %u", indent, s->name, s->kind == 'N' ? "typedef" : "object", storage_name(s),
          type_size(s->type));
  fprintf(out, " type ");
  write_type_string(out, s->type);
  // No blank before "asm", since write_type_string has already ended with one.
  fprintf(out, "asm %s", s->asm_name);
  if (s->flags & SF_ABSOLUTE) fprintf(out, " @%u", s->abs_addr);
  // A parameter always shows where it lives: its register, or its frame offset when reg is 0. An
  // automatic variable shows a register if it has one and otherwise no location.
  if (s->storage == SC_PARAM || (s->storage == SC_AUTO && s->reg)) {
    if (s->reg) fprintf(out, " reg %s", reg_name(s->reg));
    else fprintf(out, " offset %d", (int)s->frame_offset);
  }
  dump_flags(out, s);
  fputc('\n', out);
}

// Relies on dump_run passing only tags whose stripped type is a structure or union, as t->st is
// read unchecked.
static void dump_struct(FILE* out, const cg_symbol* tag) {
  cg_type* t = type_strip(tag->type);
  fprintf(out, "%s %s %s size %u%s\n", t->st->is_union ? "union" : "struct", tag->name, tag->c_name,
          type_size(t), tag->def ? " alias" : "");
  for (uint32_t i = 0; i < vec_size(t->st->members); i++) {
    const cg_symbol* m = static_cast<cg_symbol*>(vec_get(t->st->members, i));
    fprintf(out, "  %s offset %u", m->c_name, m->member_offset);
    if (m->flags & SF_BITFIELD) fprintf(out, " bits %u:%u", m->bit_offset, m->bit_width);
    else fprintf(out, " size %u", type_size(m->type));
    fprintf(out, " asm %s type ", m->asm_name);
    write_type_string(out, m->type);
    fputc('\n', out);
  }
}

static void dump_enum(FILE* out, const cg_symbol* tag) {
  cg_type* t = type_strip(tag->type);
  fprintf(out, "enum %s %s size %u %s", tag->name, tag->c_name, t->size,
          t->arith == AK_SIGNED ? "signed" : "unsigned");
  for (uint32_t i = 0; i < vec_size(t->en->values); i++) {
    // The names vector may be shorter than the values; a value without a name prints as "?=value".
    const char* name = i < vec_size(t->en->names) ? static_cast<char*>(vec_get(t->en->names, i)) : "?";
    // The values are integers kept directly in the vector's pointer slots, not pointers to them.
    fprintf(out, " %s=%ld", name, (long)(intptr_t)vec_get(t->en->values, i));
  }
  fputc('\n', out);
}

static void dump_function(FILE* out, const cg_func* f) {
  const cg_symbol* s = f->sym;
  fprintf(out, "function %s asm %s params %u signat %u lines %d-%d\n", s->name, s->asm_name, s->param_size,
          signature_word(const_cast<cg_symbol*>(s)), (int)s->line, (int)s->end_line);
  for (uint32_t i = 0; s->params && i < vec_size(s->params); i++)
    dump_symbol(out, static_cast<cg_symbol*>(vec_get(s->params, i)), "  param ");
  for (uint32_t i = 0; s->autos && i < vec_size(s->autos); i++)
    dump_symbol(out, static_cast<cg_symbol*>(vec_get(s->autos, i)), "  auto ");
  // Each body is dumped twice: first the statements as read, without types, then the lowered ones,
  // which carry types under --dump=types.
  for (uint32_t i = 0; i < vec_size(f->as_read); i++) {
    fputs("  stmt ", out);
    dump_tree(out, static_cast<node*>(vec_get(f->as_read, i)));
    fputc('\n', out);
  }
  show_types = opt.is_dump_types;
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    fputs("  lowered ", out);
    dump_tree(out, static_cast<node*>(vec_get(f->stmts, i)));
    fputc('\n', out);
  }
  // Initialiser trees go through dump_tree later and must print without types.
  show_types = false;
}

static void dump_initialiser(FILE* out, const cg_symbol* s) {
  fprintf(out, "init %s size %u\n", s->name, s->init_size);
  for (uint32_t i = 0; i < vec_size(s->init_layout); i++) {
    const init_datum* d = static_cast<init_datum*>(vec_get(s->init_layout, i));
    // Offset and size of the datum: "4+2" covers bytes 4 and 5.
    fprintf(out, "  %u+%u ", d->offset, d->size);
    if (d->is_padding) fputs("zero", out);
    else if (d->is_bit_unit) fprintf(out, "bits 0x%x", d->bits);
    else dump_tree(out, d->value);
    fputc('\n', out);
  }
}

static void dump_literals(FILE* out) {
  for (vec* v : {rd.literals, rd.shared_literals})
    for (uint32_t i = 0; i < vec_size(v); i++) {
      const string_literal* l = static_cast<string_literal*>(vec_get(v, i));
      fprintf(out, "string %s length %u", l->sym->name, l->length);
      // A literal with a holder is located as the holder's name plus an offset into it.
      if (l->holder) fprintf(out, " = %s+%u", l->holder->sym->name, l->offset);
      fputc('\n', out);
    }
}

static void dump_classes(FILE* out) {
  // The order must follow the DC_ constants. A surplus name fails to compile, but a missing one
  // leaves a null pointer for the "%s" below.
  static const char* const names[DC_COUNT] = {"const", "init", "persistent", "bss"};
  for (int c = 0; c < DC_COUNT; c++) {
    fprintf(out, "class %s size %u:", names[c], rd.class_sizes[c]);
    for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++)
      fprintf(out, " %s", static_cast<cg_symbol*>(vec_get(rd.classes[c], i))->asm_name);
    fputc('\n', out);
  }
}

// Placement and frames, once a chip line made coriant write code.
static void dump_placement(FILE* out) {
  if (!chip.has_pic_line) return;
  for (int c = 0; c < DC_COUNT; c++)
    for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++) {
      const cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.classes[c], i));
      if (s->is_placed) fprintf(out, "placed %s at %04X bank %d\n", s->asm_name, s->address, s->bank);
    }
  fprintf(out, "stack %u bank %d data %u at %04X\n", plc.param_size, plc.param_bank, plc.data_size, plc.data_address);
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    const cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    const cg_graph* g = static_cast<const cg_graph*>(f->graph);
    // Functions with no counted call or no graph get no line. The arguments are what the block
    // holds beyond the frame: block 7 and frame 5 give args 2.
    if (f->call_count && g) fprintf(out, "frame %s base %u frame %u args %u\n", f->asm_name, g->base, frame_size(f), block_size(f) - frame_size(f));
  }
}

// Writes the whole dump in a fixed order. The symbol table is walked twice so that structures and
// enums come before the symbols whose types may name them.
void dump_run(FILE* out) {
  vec* all = sym_all();
  for (uint32_t i = 0; i < vec_size(all); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    cg_type* t = type_strip(s->type);
    // The tag test passes over a symbol whose type belongs to another tag.
    if (s->kind == 'D' && t && t->kind == TK_STRUCT && t->tag == s) dump_struct(out, s);
    if (s->kind == '>' && t && t->kind == TK_ENUM) dump_enum(out, s);
  }
  for (uint32_t i = 0; i < vec_size(all); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    // Parameters and automatic variables are left out here because dump_function lists them under
    // their function.
    bool is_global = s->storage == SC_EXTERN || s->storage == SC_STATIC || (s->kind == 'N' && !(s->flags & SF_BASE_TYPE));
    if ((s->kind == 'F' || s->kind == 'N') && is_global && !(s->flags & (SF_MEMBER | SF_MADE))) dump_symbol(out, s, "");
  }
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) dump_function(out, static_cast<cg_func*>(vec_get(rd.functions, i)));
  for (uint32_t i = 0; i < vec_size(rd.variables); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    if (s->init_layout) dump_initialiser(out, s);
  }
  dump_literals(out);
  dump_classes(out);
  dump_call_graph(out);
  pt_dump(out);
  dump_placement(out);
}
