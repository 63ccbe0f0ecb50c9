// The SDB debug file, read by the debug file converter: a header with the
// mode words, the chip and the version; position lines; type names,
// structures and enumerations as their records are read; then the record
// of every function with its block of parameters and autos, and of every
// variable of the data classes. Also the list of printf features (-F) and
// the use marks that decide which locals are written.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "os.h"
#include "regs.h"

void sdb_header() {
  if (!opt.sdb) return;
  fprintf(opt.sdb, "[p ");
  for (int bit = 0; bit < MODE_COUNT; bit++)
    if (mode_is_set(bit) && mode_names[bit][0]) fprintf(opt.sdb, "%s ", mode_names[bit]);
  fprintf(opt.sdb, "]\n");
  fprintf(opt.sdb, "[d version %u.%u ]\n", 1u, 1u);
  fprintf(opt.sdb, "[d edition %s ]\n", "pro");
  fprintf(opt.sdb, "[d chip %s ]\n", opt.chip_name ? opt.chip_name : "");
}

void sdb_position() {
  if (!opt.sdb) return;
  if (!rd.sdb_file || strncmp(rd.sdb_file, rd.file, 255) != 0) {
    fprintf(opt.sdb, "\"%d %s\n", (int)rd.line, rd.file);
    rd.sdb_file = rd.file;
    rd.sdb_line = rd.line;
  } else if (rd.sdb_line != rd.line) {
    fprintf(opt.sdb, "\"%d\n", (int)rd.line);
    rd.sdb_line = rd.line;
  }
}

// A function pointer takes the code-address width; a data pointer the
// letter of its class once the points-to analysis has run, before that
// none is known (M).
static char pointer_letter(cg_type* p) {
  if (type_is_function_pointer(p)) return sym_code_width == 3 ? 'F' : 'f';
  if (!pt_is_done() || !(p->flags & TF_CLASSED)) return 'M';
  return pt_class_letter(p->ptr_word);
}

void sdb_type_string(cg_type* t) { write_type_string(opt.sdb, t); }

void write_type_string(FILE* out, cg_type* t) {
  FILE* saved = opt.sdb;
  opt.sdb = out;
  fputc('`', opt.sdb);
  for (; t; t = t->sub) {
    switch (t->kind) {
      case TK_POINTER: fprintf(opt.sdb, "*.%c", pointer_letter(t)); continue;
      case TK_FUNCTION: fputc('(', opt.sdb); continue;
      case TK_ARRAY: fprintf(opt.sdb, "[%lu]", (unsigned long)t->count); continue;
      case TK_QUALIFIED:
        for (const qualifier_row& q : qualifier_table)
          if (t->quals & q.flag) fputc(q.letter, opt.sdb);
        continue;
      case TK_BASE: fprintf(opt.sdb, "%s", t->name); break;
      case TK_STRUCT: fprintf(opt.sdb, "S%u", t->tag ? t->tag->number : 0); break;
      case TK_ENUM: fprintf(opt.sdb, "%s", t->tag ? t->tag->asm_name : "E0"); break;
      default: break;
    }
    break;
  }
  fputc(' ', opt.sdb);
  opt.sdb = saved;
}

static bool is_written_local(const cg_symbol* s) {
  if (s->storage > SC_REGISTER) return true;
  return (s->flags & (SF_USED | SF_REG_RESIDENT)) != 0;
}

static void write_location(const cg_symbol* s) {
  switch (s->storage) {
    case SC_PARAM:
    case SC_AUTO:
      if (s->flags & SF_REG_RESIDENT) fprintf(opt.sdb, "%s ]\n", reg_name(s->reg));
      else fprintf(opt.sdb, "%ld ]\n", (long)s->frame_offset);
      break;
    case SC_REGISTER: fprintf(opt.sdb, "%s ]\n", reg_name(s->reg)); break;
    case SC_EXTERN:
      if (s->flags & SF_ABSOLUTE) fprintf(opt.sdb, "@%lu ]\n", (unsigned long)s->abs_addr);
      else fprintf(opt.sdb, "0 ]\n");
      break;
    case SC_STATIC:
      if (s->flags & SF_ABSOLUTE) fprintf(opt.sdb, "@%lu ]\n", (unsigned long)s->abs_addr);
      else fprintf(opt.sdb, "%s ]\n", s->asm_name && s->asm_name[0] ? s->asm_name : "0");
      break;
    default: fprintf(opt.sdb, "]\n"); break;
  }
}

static void sdb_write_variable(cg_symbol* s) {
  if (!opt.sdb || (s->flags & SF_HIDDEN) || !is_written_local(s)) return;
  rd.file = s->file ? s->file : rd.file;
  rd.line = s->line;
  sdb_position();
  fprintf(opt.sdb, "[v %s ", s->c_name);
  sdb_type_string(s->type);
  bool holds_param = s->storage == SC_AUTO && s->owner && s->owner->params && vec_find(s->owner->params, s) >= 0;
  char letter = holds_param ? 'p' : sdb_class_letters[s->storage < 6 ? s->storage : 0];
  fprintf(opt.sdb, " 1 %c %ld ", letter, (long)type_size(s->type));
  write_location(s);
  s->flags |= SF_WRITTEN;
}

static void write_function(cg_func* f) {
  cg_symbol* s = f->sym;
  sdb_write_variable(s);
  fprintf(opt.sdb, "{\n");
  for (uint32_t i = 0; s->autos && i < vec_size(s->autos); i++)
    sdb_write_variable(static_cast<cg_symbol*>(vec_get(s->autos, i)));
  for (uint32_t i = 0; s->params && i < vec_size(s->params); i++)
    sdb_write_variable(static_cast<cg_symbol*>(vec_get(s->params, i)));
  rd.line = s->end_line;
  sdb_position();
  uint32_t auto_size = 0;
  for (uint32_t i = 0; s->autos && i < vec_size(s->autos); i++)
    auto_size += type_size(static_cast<cg_symbol*>(vec_get(s->autos, i))->type);
  fprintf(opt.sdb, "} %u\n", auto_size);
}

// Functions first; then by source file name, case-blind; then by line.
static int compare_records(const void* a, const void* b) {
  cg_symbol* x = *static_cast<cg_symbol* const*>(a);
  cg_symbol* y = *static_cast<cg_symbol* const*>(b);
  bool fx = x->func != nullptr, fy = y->func != nullptr;
  if (fx != fy) return fx ? -1 : 1;
  int c = os_stricmp(x->file ? x->file : "", y->file ? y->file : "");
  if (c) return c;
  if (x->line != y->line) return x->line < y->line ? -1 : 1;
  return x->number < y->number ? -1 : x->number > y->number;
}

void sdb_write_program() {
  if (!opt.sdb) return;
  vec* all = vec_new();
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) vec_push(all, static_cast<cg_func*>(vec_get(rd.functions, i))->sym);
  for (vec* v : rd.classes) vec_append(all, v);
  vec_sort(all, compare_records);
  for (uint32_t i = 0; i < vec_size(all); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    if (s->func) write_function(s->func);
    else sdb_write_variable(s);
  }
  vec_free(all);
}

// ---- printf features ------------------------------------------------------------------

// The called function of a call node (its ID, or the ID under an address).
static cg_symbol* callee_of(const node* n) {
  const node* f = n->left;
  if (f && f->op == OP_ADDR) f = f->left;
  return f && f->op == OP_ID ? f->sym : nullptr;
}

// The printf user of that name (its feature record may have been read before
// the declaration that the calls refer to): it returns the count it printed.
static void mark_returns_count(const cg_symbol* f) {
  for (uint32_t i = 0; f && i < vec_size(rd.printf_users); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.printf_users, i));
    if (s->printf_mask && strcmp(s->name, f->name) == 0) s->printf_mask |= 0x1000000;
  }
}

// Whether the value of each printf-family call is used: a call that is a
// whole statement, the operand of a cast to void or the left side of a comma
// operator (";" in the intermediate code; "," joins arguments) is not; one in
// an assignment, a condition, an argument or a return is.
// The function then returns the count it printed (feature 0x1000000).
static void mark_result_uses(node* n, bool is_used) {
  while (n) {
    if (n->op == OP_CALL && is_used) mark_returns_count(callee_of(n));
    if (n->op == OP_CONV && n->type && type_strip(n->type) == base.v) {
      n = n->left;
      is_used = false;
      continue;
    }
    if (n->op == OP_SEQ) {
      mark_result_uses(n->left, false);
      n = n->right;
      continue;
    }
    bool keeps = n->op == OP_QUEST || n->op == OP_COLON;   // the arms give the value the ? gives
    if (n->left) mark_result_uses(n->left, keeps && n->op == OP_COLON ? is_used : true);
    n = n->right;
    is_used = keeps ? is_used : true;
  }
}

static void mark_printf_results() {
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_func* f = static_cast<cg_func*>(vec_get(rd.functions, i));
    for (uint32_t k = 0; f->as_read && k < vec_size(f->as_read); k++)
      mark_result_uses(static_cast<node*>(vec_get(f->as_read, k)), false);
  }
}

// Every function that uses printf features, static ones included, in the
// order their feature records were read: "%s\t%lu" with name and mask.
void list_printf_features() {
  mark_printf_results();
  for (uint32_t i = 0; i < vec_size(rd.printf_users); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.printf_users, i));
    if (!s->printf_mask) continue;
    if (s->decl_flags & DF_UPPER_CASE) s->printf_mask |= 0x1000000;
    fprintf(rd.out, "%s\t%lu\n", s->asm_name, (unsigned long)s->printf_mask);
  }
}

// ---- use marks ------------------------------------------------------------------

static node* mark_use(void*, node* n, bool, bool, bool) {
  if (n->op == OP_ID && n->sym) {
    n->sym->flags |= SF_USED;
  }
  return n;
}

void mark_used_symbols() {
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_func* f = static_cast<cg_func*>(vec_get(rd.functions, i));
    func_unpack_as_read(f);
    for (uint32_t k = 0; k < vec_size(f->as_read); k++)
      tree_walk(WALK_NLR, nullptr, static_cast<node*>(vec_get(f->as_read, k)), mark_use);
    func_drop_unpacked(f);
  }
}
