// The template expander: turns the instruction template of one chain element
// of a labelled node into assembly text in the output line buffer. Templates
// are read through the shared template lexer; escapes select an element (this
// one, the previous one or a child's last one), a part of its value, and write
// its registers, its value, its operand string or the code of an escape
// number. Whole lines leave through the sink the assembly output handed in.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm_records.h"
#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "template_lex.h"
#include "xalloc.h"

// ---- the run ------------------------------------------------------------------------

// The description's templates and operand strings read into their parts once: the marks of every
// text of the pool, by the pool offset, for templates and for operand strings apart.
static void mark_pool(expand_state* x, const md_table_set* md) {
  if (!md || !md->text || md->n_text == 0) return;
  uint8_t* tpl = static_cast<uint8_t*>(xalloc(md->n_text + 1));
  uint8_t* str = static_cast<uint8_t*>(xalloc(md->n_text + 1));
  auto mark = [&](uint32_t offset, bool is_string) {
    if (offset < md->n_text) xp_mark_text(md->text + offset, is_string, (is_string ? str : tpl) + offset);
  };
  for (uint32_t p = 1; p < md->n_patterns; p++) {
    const uint32_t* w = md->patterns[p];
    mark(w[MDW_TEMPLATE], false);
    mark(w[MDW_TRAIL], false);
    if (w[MDW_N_STRINGS] == 1) mark(w[MDW_STRING], true);
    for (uint32_t i = 0; w[MDW_N_STRINGS] > 1 && i < w[MDW_N_STRINGS]; i++)
      if (w[MDW_STRING] + i < md->n_strlists) mark(md->strlists[w[MDW_STRING] + i], true);
  }
  x->marks_tpl = tpl;
  x->marks_str = str;
  x->marks_pool = md->text;
  x->marks_n = md->n_text;
}

// The marks of a text: from the pool when it lies there, else read now into *own (freed by the caller).
static const uint8_t* marks_of(expand_state* x, const char* text, bool is_string, uint8_t** own) {
  const uint8_t* pool = is_string ? x->marks_str : x->marks_tpl;
  *own = nullptr;
  const md_table_set* md = x->setup.md;
  bool is_marked = pool && md && md->text == x->marks_pool && md->n_text == x->marks_n;   // the pool as read
  if (is_marked && text >= x->marks_pool && text < x->marks_pool + x->marks_n) return pool + (text - x->marks_pool);
  *own = static_cast<uint8_t*>(xalloc(strlen(text) + 1));
  xp_mark_text(text, is_string, *own);
  return *own;
}

void xp_begin_run(expand_state* x, const expand_setup& setup, uint32_t highest_label) {
  xp_end_run(x);
  x->setup = setup;
  // Escape labels start above every label read (relocated module labels included) and count
  // in 32 bits, so they never meet a label of the input.
  uint32_t read = rd.max_label > 0 ? (uint32_t)rd.max_label : 0;
  x->label_counter = highest_label > read ? highest_label : read;
  x->used = bs_new();
  mark_pool(x, setup.md);
}

void xp_begin_function(expand_state* x, cg_symbol* func, int level) {
  x->setup.func = func;
  x->setup.level = level;
  x->stack_offset = x->stack_max = x->stack_lowest = 0;
  x->is_bank_suspended = false;
  x->is_wreg_busy = false;
  x->uses_table_pointer = false;
  x->deferred = nullptr;
  bs_clear(x->used);
}

void xp_end_run(expand_state* x) {
  free(x->line);
  free(const_cast<uint8_t*>(x->marks_tpl));
  free(const_cast<uint8_t*>(x->marks_str));
  free(x->parts);
  free(x->op_starts);
  if (x->used) bs_free(x->used);
  *x = expand_state();
}

uint32_t xp_new_label(expand_state* x) { return ++x->label_counter; }

uint32_t xp_node_label(expand_state* x, node* n) {
  if (n->extra == 0) n->extra = (intptr_t)xp_new_label(x);
  return (uint32_t)n->extra;
}

const char* xp_label_prefix(const expand_state* x) {
  static char prefix[16];
  if (x->setup.level <= 0) return "";
  snprintf(prefix, sizeof prefix, "i%d", x->setup.level);
  return prefix;
}

// ---- the line buffer and its record ---------------------------------------------------------
// Each character goes into the line's text; the field the writers named says where it goes in the
// record: the mnemonic, the current operand (blanks left out), the label, or nowhere (indentation,
// comments). A line ends at '\n' and leaves as its text and its record.

static void parts_store(expand_state* x, char c) {
  if (x->parts_length + 2 >= x->parts_capacity) {
    x->parts_capacity = x->parts_capacity ? 2 * x->parts_capacity : 256;
    x->parts = static_cast<char*>(xrealloc(x->parts, x->parts_capacity));
  }
  x->parts[x->parts_length++] = c;
  x->parts[x->parts_length] = 0;
}

static void open_operand(expand_state* x) {
  if (x->n_ops == x->ops_capacity) {
    x->ops_capacity = x->ops_capacity ? 2 * x->ops_capacity : 8;
    x->op_starts = static_cast<uint32_t*>(xrealloc(x->op_starts, sizeof(uint32_t) * (size_t)x->ops_capacity));
  }
  parts_store(x, 0);   // ends the mnemonic or the operand before
  x->op_starts[x->n_ops++] = x->parts_length;
}

static void reset_parts(expand_state* x) {
  x->field = XF_NONE;
  x->parts_length = 0;
  x->n_ops = 0;
  x->is_label = x->is_label_broken = x->is_unknown = false;
}

static void field_store(expand_state* x, char c) {
  bool is_blank = c == ' ' || c == '\t';
  switch (x->field) {
    case XF_NONE: if (is_blank) x->field = XF_INDENT; else if (!x->foreign_depth) x->is_unknown = true; return;
    case XF_INDENT: if (!is_blank && !x->foreign_depth) x->is_unknown = true; return;
    case XF_MNEMONIC: if (is_blank) x->is_unknown = true; else parts_store(x, c); return;
    case XF_OPERAND: if (!is_blank) parts_store(x, c); return;
    case XF_COLUMN0:
      if (is_blank || x->is_label) x->is_label_broken = true;
      parts_store(x, c);
      return;
    default: return;
  }
}

static void line_store(expand_state* x, char c) {
  if (x->length + 1 >= x->capacity) {
    x->capacity += 256;
    x->line = static_cast<char*>(xrealloc(x->line, x->capacity));
  }
  x->line[x->length++] = c;
  x->line[x->length] = 0;
}

// The record of the ended line, as its writers built it.
static void send_line(expand_state* x) {
  if (!x->setup.sink.put_record) {
    if (x->setup.sink.put_line) x->setup.sink.put_line(x->setup.sink.context, x->line, x->length);
    return;
  }
  if (x->foreign_depth) {
    x->setup.sink.put_record(x->setup.sink.context, nullptr, x->line, x->length - 1);
    return;
  }
  const char* ops[64];
  rec_parts parts;
  parts.text = x->line;
  parts.length = x->length - 1;
  if (x->is_unknown || x->n_ops > 64) {
    parts.kind = RK_OTHER;
  } else if (x->field == XF_MNEMONIC || x->field == XF_OPERAND || (x->field == XF_TAIL && x->parts_length)) {
    parts.kind = RK_INSN;
    parts.mnemonic = x->parts;
    for (int i = 0; i < x->n_ops; i++) ops[i] = x->parts + x->op_starts[i];
    parts.ops = ops;
    parts.n_ops = x->n_ops == 1 && !ops[0][0] ? 0 : x->n_ops;   // "\tretfie\t" has no operand
  } else if (x->field == XF_COLUMN0) {
    bool is_label = x->is_label && !x->is_label_broken && x->parts_length;
    parts.kind = is_label ? RK_LABEL : RK_OTHER;
    parts.label = x->parts;
  } else {
    parts.kind = RK_PASSIVE;
  }
  x->setup.sink.put_record(x->setup.sink.context, &parts, x->line, x->length - 1);
}

void xp_put(expand_state* x, char c) {
  if (c == '\r') c = '\n';
  line_store(x, c);
  if (c != '\n') {
    field_store(x, c);
    return;
  }
  if (!x->setup.is_suppressed) send_line(x);
  x->length = 0;
  x->line[0] = 0;
  reset_parts(x);
}

static void put_raw(expand_state* x, char c) { line_store(x, c); }

void xp_begin_mnemonic(expand_state* x) {
  if (x->field == XF_NONE || x->field == XF_INDENT) x->field = XF_MNEMONIC;
}

void xp_begin_operands(expand_state* x, char blank) {
  if (blank) put_raw(x, blank);
  if (x->field != XF_MNEMONIC) return;
  x->field = XF_OPERAND;
  open_operand(x);
}

void xp_next_operand(expand_state* x) {
  if (x->field == XF_OPERAND) open_operand(x);
  else field_store(x, ',');
  put_raw(x, ',');
}

void xp_begin_tail(expand_state* x) {
  if (x->field == XF_COLUMN0) {   // "name: ;..." is no label of its own
    x->is_label_broken = true;
    return;
  }
  if (x->field == XF_NONE || x->field == XF_INDENT) x->parts_length = 0;
  x->field = XF_TAIL;
}

void xp_begin_column0(expand_state* x) {
  if (x->field == XF_NONE) x->field = XF_COLUMN0;
}

void xp_end_label(expand_state* x) {
  if (x->field == XF_COLUMN0 && !x->is_label) x->is_label = true;
  else field_store(x, ':');
  put_raw(x, ':');
}

void xp_begin_passive(expand_state* x) {
  if (x->field == XF_NONE || x->field == XF_INDENT) x->field = XF_PASSIVE;
}

void xp_insn(expand_state* x, const char* mnemonic, std::initializer_list<const char*> ops, const char* tail) {
  xp_put(x, '\t');
  xp_begin_mnemonic(x);
  xp_write(x, mnemonic);
  bool is_first = true;
  for (const char* op : ops) {
    if (is_first) xp_begin_operands(x, '\t');
    else xp_next_operand(x);
    is_first = false;
    xp_write(x, op);
  }
  if (tail) {
    xp_begin_tail(x);
    xp_write(x, tail);
  }
  xp_put(x, '\n');
}

void xp_label_line(expand_state* x, const char* name) {
  xp_begin_column0(x);
  xp_write(x, name);
  xp_end_label(x);
  xp_put(x, '\n');
}

void xp_passive_line(expand_state* x, const char* text) {
  xp_begin_passive(x);
  xp_write(x, text);
  xp_put(x, '\n');
}

void xp_foreign_text(expand_state* x, const char* text) {
  x->foreign_depth++;
  xp_write(x, text);
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '\n') xp_put(x, '\n');
  x->foreign_depth--;
}

void xp_write(expand_state* x, const char* text) {
  while (*text) xp_put(x, *text++);
}

void xp_printf(expand_state* x, const char* format, ...) {
  char buffer[4096];   // a longer write is cut to 4095 characters
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  xp_write(x, buffer);
}

void xp_end_line(expand_state* x) {
  if (x->pending_comment) {
    xp_begin_tail(x);
    xp_printf(x, "\t;%s", x->pending_comment);
    x->pending_comment = nullptr;
  }
  xp_put(x, '\n');
}

bool xp_line_is_blank(const expand_state* x) {
  for (uint32_t i = 0; i < x->length; i++)
    if (x->line[i] != '\t' && x->line[i] != ' ') return false;
  return true;
}

void xp_clear_line(expand_state* x) {
  x->length = 0;
  if (x->line) x->line[0] = 0;
  reset_parts(x);
}

void xp_finish_template(expand_state* x) {
  if (xp_line_is_blank(x)) {
    xp_clear_line(x);
    x->pending_comment = nullptr;
    return;
  }
  xp_end_line(x);
}

// Ends an output line at a template line end; a line holding only indentation is dropped.
static void end_output_line(expand_state* x, bool with_comment) {
  if (xp_line_is_blank(x)) {
    xp_clear_line(x);
  } else if (with_comment) {
    xp_end_line(x);
  } else {
    xp_put(x, '\n');
  }
}

// ---- tables and elements ----------------------------------------------------------------

uint32_t xp_node_size(const node* n) { return n && n->type ? type_size(n->type) : 0; }

xp_element xp_last_element(node* n) {
  xp_element e;
  e.n = n;
  e.index = n && n->chain ? n->chain->count - 1 : -1;
  return e;
}

xp_element xp_previous_element(xp_element e) {
  if (e.n && e.index > 0) return xp_element{e.n, e.index - 1};
  return xp_last_element(e.n ? e.n->left : nullptr);
}

static int element_pattern(xp_element e) {
  if (!e.n || !e.n->chain || e.index < 0 || e.index >= e.n->chain->count) return 0;
  return e.n->chain->elements[e.index].pattern;
}

const chain_element* xp_element_record(xp_element e) {
  static const chain_element none;
  if (!e.n || !e.n->chain || e.index < 0 || e.index >= e.n->chain->count) return &none;
  return &e.n->chain->elements[e.index];
}

// ---- one expansion ----------------------------------------------------------------------

struct xp_frame {
  expand_state* x = nullptr;       // the expander the text is written into
  xp_element e;                    // the element the template belongs to
  const char* text = nullptr;
  const uint8_t* marks = nullptr;  // the text's marks (xp_mark_text), one per character
  uint32_t base_p = 0;             // the base part: byte offset
  uint32_t base_w = 1;             //   and width
  bool is_base_set = false;        // the base is not the start of the template line's default
  uint32_t start_p = 0, start_w = 1;   // the base each template line returns to
  uint32_t pending_add = 0;        // C on a one-bit constant: bytes added to the next escape's part
  bool is_stopped = false;         // a terminator was read
};

struct xp_part {
  xp_element e;                    // the selected element
  uint32_t p = 0;                  // byte offset
  uint32_t w = 1;                  // width
  bool is_explicit = false;        // the escape or its base chose the part
};

static void expand_range(xp_frame* f, uint32_t from, uint32_t to);

static xp_element select_element(const xp_frame* f, const tpl_escape& esc) {
  switch (esc.selector) {
    case 'L': return xp_previous_element(f->e);
    case 'R': return xp_last_element(f->e.n ? f->e.n->right : nullptr);
    case 'J': {
      xp_element e = f->e;
      for (int i = 0; i < esc.n_path && e.n; i++)
        e = esc.path[i] ? xp_last_element(e.n->right) : xp_previous_element(e);
      return e;
    }
    default: return f->e;
  }
}

static xp_part compute_part(xp_frame* f, const tpl_escape& esc) {
  xp_part part;
  part.e = select_element(f, esc);
  uint32_t size = xp_node_size(part.e.n);
  part.w = f->base_w;
  part.p = f->base_p;
  part.is_explicit = f->is_base_set;
  if (esc.has_divisor) {
    part.w = size / esc.divisor ? size / esc.divisor : 1;
    part.is_explicit = true;
  }
  if (esc.has_index) part.p = (uint32_t)esc.index * part.w;
  if (esc.has_relative) part.p = (uint32_t)((int64_t)f->base_p + (int64_t)esc.relative * part.w);
  if (esc.has_index || esc.has_relative) part.is_explicit = true;
  if (esc.selector == 'S') {
    part.p = 0;
    part.w = size ? size : 1;
  }
  if (esc.selector == 'H') {
    part.p = size ? size - 1 : 0;
    part.w = 1;
    part.is_explicit = true;
  }
  part.p += f->pending_add;
  f->pending_add = 0;
  if (esc.is_keep || (esc.letter == 'D' && esc.selector == 'D')) {
    f->base_p = part.p;
    f->base_w = part.w;
    f->is_base_set = true;
  }
  return part;
}

// The operand string of an element, with the part as its base. Strings name other elements' strings;
// a description whose strings name each other in a circle is fatal 1137 at a fixed depth.
static void expand_operand_string(expand_state* x, const xp_part& part) {
  static int depth = 0;
  int pattern = element_pattern(part.e);
  if (!x->setup.md) return;
  if (depth >= 64) {
    depth = 0;
    msg_report(MSG_MATCH_ERROR, "operand strings name each other in a circle");
    return;
  }
  const uint32_t* rec = md_pattern(x->setup.md, (uint32_t)pattern);
  xp_frame sub;
  sub.x = x;
  sub.e = part.e;
  if (rec[MDW_N_STRINGS] >= 2) {
    sub.text = md_operand_string(x->setup.md, (uint32_t)pattern, part.w ? part.p / part.w : 0);
  } else {
    sub.text = md_operand_string(x->setup.md, (uint32_t)pattern, 0);
    sub.base_p = sub.start_p = part.p;
    sub.base_w = sub.start_w = part.w;
    sub.is_base_set = part.is_explicit;
  }
  uint8_t* own = nullptr;
  sub.marks = marks_of(x, sub.text, true, &own);
  depth++;
  expand_range(&sub, 0, (uint32_t)strlen(sub.text));
  depth--;
  free(own);
}

// ---- the letters ------------------------------------------------------------------------

const char* xp_type_stem(const node* n) {
  cg_type* t = n && n->type ? n->type : nullptr;
  switch (t ? type_arith(t) : AK_VOID) {
    case AK_SIGNED: return "a";
    case AK_UNSIGNED: return "l";
    case AK_FLOAT: return type_size(t) == 3 ? "ft" : "fl";
    default: return "";
  }
}

static bool is_signed(const node* n) { return n && n->type && type_arith(n->type) == AK_SIGNED; }

// The index of a constant's single set bit, or single clear bit within its size; -1 for neither.
static int single_bit(const node* n) {
  if (!n || n->op != OP_CONST) return -1;
  uint32_t size = xp_node_size(n);
  uint32_t mask = size >= 4 || size == 0 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  uint32_t v = (uint32_t)n->value & mask;
  for (int pass = 0; pass < 2; pass++) {
    if (v && (v & (v - 1)) == 0) return __builtin_ctz(v);
    v = ~v & mask;
  }
  return -1;
}

static bool is_register_held(const node* n) {
  return n && n->op == OP_ID && n->sym && (n->sym->flags & SF_REG_RESIDENT) && n->sym->reg;
}

// A float constant packed as the target holds it: binary32, or for 3 bytes binary32 without its low
// byte, each rounded once from the double to nearest even. Zero is always +0, as the library
// never produces -0, so that comparing bytes stays right.
static uint32_t packed_float(double d, uint32_t size) {
  if (d == 0) return 0;
  float f = (float)d;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  if (size != 3) return bits;
  int e = 0;
  double r = nearbyint(ldexp(frexp(fabs(d), &e), 16));   // 16 significant bits, the top one implicit
  if (r >= 65536.0) {
    r = 32768.0;
    e++;
  }
  int biased = e - 1 + 127;
  if (biased < 1 || biased > 254 || d != d)   // subnormal, too large, NaN: from the single
    return (bits + 0x7F + ((bits >> 8) & 1)) >> 8;
  return (d < 0 ? 0x800000u : 0) | (uint32_t)biased << 15 | ((uint32_t)r & 0x7FFF);
}

static void write_value(expand_state* x, const xp_part& part) {
  const node* n = part.e.n;
  if (!n) return;
  if (n->op == OP_FCONST) {
    uint32_t bits = packed_float(n->fvalue, xp_node_size(n));
    uint64_t v = part.p >= 4 ? 0 : (uint64_t)(bits >> (8 * part.p));
    if (part.w < 4) v &= (1ull << (8 * part.w)) - 1;
    xp_printf(x, "0x%" PRIx64, v);
    return;
  }
  int64_t value = (int64_t)n->value;
  int64_t v = part.p >= 8 ? (value < 0 ? -1 : 0) : value >> (8 * part.p);
  if (part.w < 8) v &= (int64_t)((1ull << (8 * part.w)) - 1);
  if (v < 1 || opt.is_decimal)
    xp_printf(x, "%" PRId64, v);
  else
    xp_printf(x, "0%" PRIX64 "h", (uint64_t)v);
}

static void write_symbol_value(expand_state* x, const xp_part& part) {
  const node* n = part.e.n;
  if (!n) return;
  switch (n->op) {
    case OP_CONST: xp_printf(x, "%ld", (long)n->value); return;
    case OP_FCONST: {
      double v = n->fvalue;   // the largest doubles (and infinities) are written as the largest the assembler reads
      if (v >= DBL_MAX)
        xp_write(x, "1.797693134862316e+308");
      else if (v <= -DBL_MAX)
        xp_write(x, "-1.797693134862316e+308");
      else
        xp_printf(x, "%#.17g", v);
      return;
    }
    case OP_REG: xp_write(x, reg_name(n->value)); return;
    case OP_LITERAL: xp_write(x, n->text ? n->text : ""); return;
    case OP_CALL: {
      const node* callee = n->left;
      if (callee && callee->op == OP_ID && callee->sym) xp_write(x, level_symbol_name(x, callee->sym));
      return;
    }
    case OP_ID: break;
    default: return;
  }
  cg_symbol* s = n->sym;
  if (!s) return;
  if (s->flags & SF_REG_RESIDENT) {
    if (!s->reg) msg_report(MSG_BAD_SX);
    int r = s->reg;
    while (r > REG_LAST_CELL && r <= REG_LAST && reg_table[r].parts[0]) r = reg_table[r].parts[0];
    xp_write(x, reg_name(r));
    return;
  }
  // An absolute far object is its address; any other is its name (the linker places farbss).
  if ((type_quals(s->type) & Q_FAR) && (s->flags & SF_ABSOLUTE)) {
    xp_printf(x, "%lu", (unsigned long)s->abs_addr);
    return;
  }
  xp_write(x, level_symbol_name(x, s));
}

// The object that stands for s on the level being written: the level's own
// copy of an auto moved out of the stack, else s.
const cg_symbol* level_object(const cg_symbol* s) {
  int level = walk_level_number();
  if (s && level >= 1 && level <= 3 && s->level_objects[level]) return s->level_objects[level];
  return s;
}

// The argument block "sp_p" of a pointer called through (not an object at an absolute address, which
// is named "sp_<address>" too).
bool is_pointer_block(const cg_symbol* s) {
  const char* name = s ? (s->asm_name ? s->asm_name : s->name) : nullptr;
  return name && strncmp(name, "sp_", 3) == 0 && !(s->flags & SF_ABSOLUTE) && s->owner && !type_is_function(s->owner->type);
}

// A symbol's name as the code on the current interrupt level names it: the
// autos and parameters of a level copy, the functions it calls and their
// parameter blocks (?f, ??f) carry the copy's "i<n>" name.
const char* level_symbol_name(const expand_state* x, const cg_symbol* s) {
  s = level_object(s);   // an auto moved out of the stack: the level's own object
  const char* name = s->asm_name ? s->asm_name : s->name;
  if (!name) return "";
  if (name[0] == '?') {
    const char* rest = name[1] == '?' ? name + 2 : name + 1;
    const cg_symbol* f = s->owner ? s->owner : sym_find(rest);   // a block made for a call knows its function
    if (!f || !(f->flags & SF_HAS_BODY)) return name;
    const char* copy = level_name(f, rest);
    if (copy == rest) return name;
    static char buffer[4][300];
    static int next = 0;
    char* out = buffer[next++ & 3];
    snprintf(out, sizeof buffer[0], "%.*s%s", (int)(rest - name), name, copy);
    return out;
  }
  // The argument block of a call through a pointer, on an interrupt level: the block of the level's
  // copy of the first target, "i<n>sp_p".
  int level = walk_level_number();
  if (is_pointer_block(s) && level >= 1 && level <= 3) {
    static char sp_buffer[4][300];
    static int sp_next = 0;
    char* out = sp_buffer[sp_next++ & 3];
    snprintf(out, sizeof sp_buffer[0], "i%d%s", level, name);
    return out;
  }
  if ((s->storage == SC_AUTO || s->storage == SC_PARAM) && x->setup.func) return level_name(x->setup.func, name);
  if (s->type && type_strip(s->type) && type_strip(s->type)->kind == TK_FUNCTION) return level_name(s, name);
  return name;
}

// The single cell at byte p of register r (through its parts, widths from the table).
static int register_byte(int r, uint32_t p) {
  while (r > REG_LAST_CELL && r <= REG_LAST && reg_table[r].parts[0]) {
    int next = 0;
    for (int i = 0; i < 12 && reg_table[r].parts[i]; i++) {
      int part = reg_table[r].parts[i];
      uint32_t width = reg_table[part].cost ? reg_table[part].cost : 1;
      if (p < width) {
        next = part;
        break;
      }
      p -= width;
    }
    if (!next) break;
    r = next;
  }
  return r;
}

static void mark_used(expand_state* x, int r) {
  if (!x->used || r <= 0) return;
  if (r >= REG_MEMORY) {
    bs_add(x->used, (uint32_t)r);
    return;
  }
  bs_union(x->used, reg_cell_set(reg_cells(r)));
}

static int element_register(const xp_part& part, char letter) {
  const chain_element* rec = xp_element_record(part.e);
  int r = letter == 'X' ? rec->result : letter == 'Y' ? rec->scratch : rec->location;
  // A register leaf is its register, unless a chain above it moved the value
  // elsewhere (a held pointer copied into another pair).
  if (letter == 'G' && r <= 0 && part.e.n && (part.e.n->op == OP_REG || is_register_held(part.e.n)))
    r = part.e.n->op == OP_REG ? part.e.n->value : part.e.n->sym->reg;
  return r;
}

static void write_register(expand_state* x, const xp_part& part, const tpl_escape& esc, bool is_silent) {
  int r = element_register(part, esc.letter);
  if (r <= 0) {
    if (esc.letter == 'G') msg_report(MSG_MATCH_BAD_GN);
    return;
  }
  if (r >= REG_MEMORY) {   // a memory temporary in the function's frame
    mark_used(x, r);
    const cg_symbol* f = x->setup.func;
    if (!is_silent && f)
      xp_printf(x, "??%s+%u", print_name(f), f->auto_size + (uint32_t)(r - REG_MEMORY) + part.p);
    return;
  }
  for (int i = 0; i < esc.n_comp && r > REG_LAST_CELL && r <= REG_LAST; i++) {
    int next = reg_table[r].parts[esc.comp[i] < 12 ? esc.comp[i] : 11];
    if (!next) break;
    r = next;
  }
  if (esc.n_comp == 0 && part.is_explicit) r = register_byte(r, part.p);
  mark_used(x, r);
  if (is_silent) return;
  if (esc.is_fsr_form && r >= REG_FSR0 && r <= REG_FSR2)
    xp_printf(x, "%d", r - REG_FSR0);
  else if (esc.is_fsr_form && r >= REG_FSR0L && r <= REG_FSR2H)   // a byte of a pair names the pair too
    xp_printf(x, "%d", (r - REG_FSR0L) / 2);
  else
    xp_write(x, reg_name(r));
}

static void write_part_prefix(expand_state* x, const xp_part& part) {
  uint32_t size = xp_node_size(part.e.n);
  if (part.w >= size) {
    xp_write(x, "(");
  } else if (part.w == 1) {
    static const char* const bytes[4] = {"low(", "high(", "low highword(", "high highword("};
    xp_write(x, part.p < 4 ? bytes[part.p] : "(");
  } else if (part.w == 2) {
    xp_write(x, part.p == 2 ? "highword(" : "(");
  } else {
    xp_write(x, "(");
  }
}

const char* xp_size_letter(const node* n) {
  static const char* const letters[6] = {"v", "b", "w", "t", "l", ""};
  uint32_t size = xp_node_size(n);
  if (size > 5) {
    msg_report(MSG_BAD_PUTWSIZE);
    return "";
  }
  return letters[size];
}

// The operator texts of templates, one row per operator that has its own: O writes the operator, or
// for a comparison the branch condition on its result (signed operands: o_signed); Q the instruction
// (q_carry for the bytes after the first); a rewrite text's Q the routine's operation and Q9 the plain
// operator of a compound assignment. An empty text is the row's O (Q) or the intermediate-code spelling.
constexpr xp_op_texts op_text_rows[] = {
    // op          O      O signed  Q         Q carry    routine  plain
    {OP_ADD,       "+",   "",       "addwf",  "addwfc",  "add",   ""},
    {OP_ASADD,     "+",   "",       "addwf",  "addwfc",  "add",   "+"},
    {OP_INC,       "+",   "",       "addwf",  "addwfc",  "",      ""},
    {OP_SUB,       "-",   "",       "subwf",  "subwfb",  "sub",   ""},
    {OP_ASSUB,     "-",   "",       "subwf",  "subwfb",  "sub",   "-"},
    {OP_DEC,       "-",   "",       "subwf",  "subwfb",  "",      ""},
    {OP_NEG,       "-",   "",       "",       "",        "neg",   ""},
    {OP_MUL,       "*",   "",       "",       "",        "mul",   ""},
    {OP_ASMUL,     "*",   "",       "",       "",        "mul",   "*"},
    {OP_DIV,       "/",   "",       "",       "",        "div",   ""},
    {OP_ASDIV,     "/",   "",       "",       "",        "div",   "/"},
    {OP_MOD,       "%",   "",       "",       "",        "mod",   ""},
    {OP_ASMOD,     "%",   "",       "",       "",        "mod",   "%"},
    {OP_AND,       "&",   "",       "andwf",  "",        "",      ""},
    {OP_ASAND,     "&",   "",       "andwf",  "",        "",      "&"},
    {OP_OR,        "|",   "",       "iorwf",  "",        "",      ""},
    {OP_ASOR,      "|",   "",       "iorwf",  "",        "",      "|"},
    {OP_XOR,       "^",   "",       "xorwf",  "",        "",      ""},
    {OP_ASXOR,     "^",   "",       "xorwf",  "",        "",      "^"},
    {OP_SHL,       "<<",  "",       "rlcf",   "",        "",      ""},
    {OP_ASSHL,     "<<",  "",       "rlcf",   "",        "",      "<<"},
    {OP_SHL_GE,    "<<",  "",       "rlcf",   "",        "",      ""},
    {OP_SHR,       ">>",  "",       "rrcf",   "",        "",      ""},
    {OP_ASSHR,     ">>",  "",       "rrcf",   "",        "",      ">>"},
    {OP_SHR_LE,    ">>",  "",       "rrcf",   "",        "",      ""},
    {OP_COMPL,     "~",   "",       "comf",   "",        "",      ""},
    {OP_EQ,        "z",   "",       "xorwf",  "",        "",      ""},
    {OP_NE,        "nz",  "",       "xorwf",  "",        "",      ""},
    {OP_LT,        "nc",  "n",      "subwf",  "subwfb",  "",      ""},
    {OP_GT,        "nc",  "n",      "subwf",  "subwfb",  "",      ""},
    {OP_GE,        "c",   "nn",     "subwf",  "subwfb",  "ge",    ""},
    {OP_LE,        "c",   "nn",     "subwf",  "subwfb",  "",      ""},
};

const xp_op_texts* xp_op_texts_of(int op) {
  for (const xp_op_texts& row : op_text_rows)
    if (row.op == op) return &row;
  return nullptr;
}

// O (is_q false) or Q of node n at byte p.
static const char* op_text(const node* n, bool is_q, uint32_t p) {
  const xp_op_texts* row = xp_op_texts_of(n->op);
  if (!row) return op_name(n->op);
  if (is_q && *row->q) return p && *row->q_carry ? row->q_carry : row->q;
  if (*row->o_signed && is_signed(n->left ? n->left : n)) return row->o_signed;
  return row->o;
}

// Z=n, Z!n: when the part differs (or equals), skip to the end of the output line.
static uint32_t skip_rest_of_line(const xp_frame* f, uint32_t pos, uint32_t to) {
  tpl_token t;
  while (pos < to) {
    uint32_t next = tpl_lex(f->text, pos, &t);
    if (t.kind == TPL_END || t.kind == TPL_NEWLINE || t.kind == TPL_CR || t.kind == TPL_STOP ||
        t.kind == TPL_SEMI_STOP)
      return pos;
    pos = next;
  }
  return pos;
}

// The end of the template line from pos: the next newline token, or the end.
static uint32_t line_end(const xp_frame* f, uint32_t pos, uint32_t to) {
  tpl_token t;
  while (pos < to) {
    uint32_t next = tpl_lex(f->text, pos, &t);
    if (t.kind == TPL_END || t.kind == TPL_NEWLINE) return pos;
    pos = next;
  }
  return pos;
}

// C: a bit-field's offset, an auto's or parameter's frame offset, or a one-bit constant's byte
// (added to the next escape's part).
static void write_offset(xp_frame* f, const node* n) {
  if (n->op == OP_BITFIELD && n->member) {
    xp_printf(f->x, "%d", n->member->offset);
  } else if (n->op == OP_ID && n->sym && (n->sym->storage == SC_PARAM || n->sym->storage == SC_AUTO) &&
             !is_register_held(n)) {
    xp_printf(f->x, "%ld", (long)n->sym->frame_offset);
  } else if (single_bit(n) >= 0) {
    f->pending_add = (uint32_t)single_bit(n) / 8;
  }
}

// D: the part's byte offset; D+ writes "+p" for p > 0 only; DD only keeps the base.
static void write_part_offset(expand_state* x, const tpl_escape& esc, const xp_part& part) {
  if (esc.selector == 'D') return;
  if (esc.alternate > 0) {
    if (part.p > 0) xp_printf(x, "+%u", part.p);
  } else {
    xp_printf(x, "%u", part.p);
  }
}

// S: the symbol or value; S1 of a float constant its number among the constants written.
static void write_symbol(expand_state* x, const tpl_escape& esc, const xp_part& part) {
  const node* n = part.e.n;
  if (esc.has_index && esc.index == 1 && n->op == OP_FCONST)
    xp_printf(x, "e%u", float_constant(n->fvalue, xp_node_size(n)));
  else
    write_symbol_value(x, part);
}

// T: a bit-field's width, or the bit of a one-bit constant within its byte.
static void write_width(expand_state* x, const node* n) {
  if (n->op == OP_BITFIELD && n->member)
    xp_printf(x, "%d", n->member->width);
  else if (single_bit(n) >= 0)
    xp_printf(x, "%d", single_bit(n) % 8);
}

// ---- the letter table ----------------------------------------------------------------------
// One row per escape letter. A silent escape (selector D on a letter other than D) only moves the
// base; the rows marked always run for it too (and for an element without a node).

struct letter_row {
  char letter;
  bool is_always;
  void (*run)(xp_frame* f, const tpl_escape& esc, const xp_part& part, bool is_silent);
};

using F = xp_frame*;
using X = const tpl_escape&;
using P = const xp_part&;

constexpr letter_row letter_rows[] = {
    {'~', true, [](F f, X, P part, bool) { expand_operand_string(f->x, part); }},
    {'E', true, [](F f, X esc, P part, bool) { esc_run(f->x, esc.number, part.e, part.p, part.w); }},
    {'G', true, [](F f, X esc, P part, bool is_silent) { write_register(f->x, part, esc, is_silent); }},
    {'X', true, [](F f, X esc, P part, bool is_silent) { write_register(f->x, part, esc, is_silent); }},
    {'Y', true, [](F f, X esc, P part, bool is_silent) { write_register(f->x, part, esc, is_silent); }},
    {'N', true, [](F f, X, P part, bool is_silent) {
       uint32_t label = part.e.n ? xp_node_label(f->x, part.e.n) : 0;
       if (!is_silent) xp_printf(f->x, "%u", label);
     }},
    {'A', false, [](F f, X, P part, bool) { xp_write(f->x, xp_type_stem(part.e.n)); }},
    {'C', false, [](F f, X, P part, bool) { write_offset(f, part.e.n); }},
    {'D', false, [](F f, X esc, P part, bool) { write_part_offset(f->x, esc, part); }},
    {'H', false, [](F f, X, P part, bool) { write_part_prefix(f->x, part); }},
    {'O', false, [](F f, X, P part, bool) { xp_write(f->x, op_text(part.e.n, false, part.p)); }},
    {'Q', false, [](F f, X, P part, bool) { xp_write(f->x, op_text(part.e.n, true, part.p)); }},
    {'S', false, [](F f, X esc, P part, bool) { write_symbol(f->x, esc, part); }},
    {'T', false, [](F f, X, P part, bool) { write_width(f->x, part.e.n); }},
    {'V', false, [](F f, X, P part, bool) { write_value(f->x, part); }},
    {'W', false, [](F f, X, P part, bool) { xp_write(f->x, xp_size_letter(part.e.n)); }},
    {'Z', false, [](F f, X, P part, bool) { xp_printf(f->x, "%lu", (unsigned long)xp_node_size(part.e.n)); }},
};

static void run_letter(xp_frame* f, const tpl_escape& esc) {
  xp_part part = compute_part(f, esc);
  bool is_silent = esc.selector == 'D' && esc.letter != 'D';
  for (const letter_row& row : letter_rows) {
    if (row.letter != esc.letter) continue;
    if (row.is_always || (!is_silent && part.e.n)) row.run(f, esc, part, is_silent);
    return;
  }
}

// The offset in the compiled stack of a function's block on the level being
// written (its copy there), as placement laid it out; false for a function
// without one, on a stack of its own, or not reached from that level. Each
// level is laid out from its own root, so offsets compare within a level.
static bool block_base(const cg_symbol* f, int level, uint32_t* base) {
  if (!f || !f->graph || (f->flags & SF_REENTRANT) || level < 0 || level > 3 || !(f->reached_levels & (1u << level)))
    return false;
  *base = static_cast<const cg_graph*>(f->graph)->level_base[level];
  return true;
}

// A line repeated upwards that only copies bytes (`movff ~R,~L`, or through
// wreg), storing a call's result (at the start of the callee's block) into
// the parameter block of another function (`?g`, or a parameter of g: the
// argument of a call that follows). The two blocks belong to functions never
// active together, which the compiled stack may overlay, each above its
// deepest caller (`?___fladd` at 120, `?___flmul` at 123 for `(a + b) * c`). Where
// the destination lies 1 to size - 1 bytes above the source, an upward copy
// would overwrite bytes it has not read yet; the copy runs downwards then.
// On an interrupt level the offsets are those of the level's copies.
static bool copy_runs_down(const xp_frame* f, uint32_t from, uint32_t to, uint32_t size) {
  static const char* const copies[] = {"movff\t~R,~L", "E1Rmovf\t(~R)E2R,w\rE1Lmovwf\t(~L)E2L"};
  bool is_copy = false;
  for (const char* c : copies)
    if (to - from == strlen(c) && memcmp(f->text + from, c, to - from) == 0) is_copy = true;
  if (!is_copy) return false;
  const node* n = f->e.n;
  if (!n || n->op != OP_ASSIGN) return false;
  const node* l = n->left;
  const node* r = n->right;
  while (r && r->op == OP_CONV && r->left && xp_node_size(r) == xp_node_size(r->left)) r = r->left;
  if (!l || l->op != OP_ID || !l->sym || !l->sym->owner || !r || r->op != OP_CALL || !r->left ||
      r->left->op != OP_ID || !r->left->sym || r->left->sym == l->sym->owner)
    return false;
  const cg_symbol* owner = l->sym->owner;
  uint32_t offset = 0;
  if (owner->params && vec_find(owner->params, l->sym) >= 0) offset = (uint32_t)l->sym->frame_offset;
  else if (l->sym->name[0] != '?') return false;   // not the block `?g` either
  uint32_t src = 0, dst = 0;
  int level = walk_level_number();
  if (!block_base(r->left->sym, level, &src) || !block_base(owner, level, &dst)) return false;
  if (frame_psect(r->left->sym) != frame_psect(owner)) return false;   // psects of a cut stack never overlap
  dst += offset;
  return dst > src && dst - src < size;
}

// V+ or V-: the template line from `from` to `to` once per part of the selected node.
static void repeat_line(xp_frame* f, const tpl_escape& esc, uint32_t from, uint32_t to) {
  xp_element e = select_element(f, esc);
  uint32_t size = xp_node_size(e.n);
  uint32_t w = esc.has_divisor && size / esc.divisor ? size / esc.divisor : 1;
  uint32_t parts = size / w;
  uint32_t first = esc.skip_first, last = parts > esc.skip_last ? parts - esc.skip_last : 0;
  bool is_first = true;
  bool is_up = esc.alternate > 0 && !copy_runs_down(f, from, to, size);
  for (uint32_t k = first; k < last; k++) {
    uint32_t part = is_up ? k : last - 1 - (k - first);
    if (!is_first) {
      end_output_line(f->x, true);
      xp_put(f->x, '\t');
    }
    is_first = false;
    f->base_p = part * w;
    f->base_w = w;
    f->is_base_set = true;
    expand_range(f, from, to);
    if (f->is_stopped) return;
  }
  f->base_p = f->start_p;
  f->base_w = f->start_w;
  f->is_base_set = false;
}

// Escapes that write whole lines (bank selection, the erratum word, switch code, shifts, delays,
// comparisons): at the start of a line the indentation moves after them.
static bool is_line_escape(const tpl_escape& esc) {
  return tpl_escape_traits(esc.letter, esc.number) & (TPL_ESC_BANK | TPL_ESC_BLOCK);
}

static void run_escape(xp_frame* f, const tpl_escape& esc, uint32_t* pos, uint32_t to, bool is_line_start) {
  if (esc.letter == 'V' && esc.alternate != 0) {
    uint32_t end = line_end(f, *pos, to);
    if (is_line_start) repeat_line(f, esc, *pos, end);
    *pos = end;
    return;
  }
  if (esc.letter == 'Z' && esc.z_op) {
    xp_part part = compute_part(f, esc);
    switch (esc.z_op) {
      case '=': if (part.p != (uint32_t)esc.number) *pos = skip_rest_of_line(f, *pos, to); return;
      case '!': if (part.p == (uint32_t)esc.number) *pos = skip_rest_of_line(f, *pos, to); return;
      case '+': {
        uint32_t end = skip_rest_of_line(f, *pos, to);
        f->x->deferred = f->text + *pos;
        f->x->deferred_length = end - *pos;
        f->x->deferred_node = f->e.n;
        f->x->deferred_index = f->e.index;
        *pos = end;
        return;
      }
      default: {
        if (!f->x->deferred) return;
        char* text = xstrndup(f->x->deferred, f->x->deferred_length);
        f->x->deferred = nullptr;
        xp_expand(f->x, f->x->deferred_node, f->x->deferred_index, text);
        free(text);
        return;
      }
    }
  }
  if (is_line_escape(esc) && xp_line_is_blank(f->x)) {
    char indent[64];
    uint32_t n = f->x->length < sizeof indent - 1 ? f->x->length : sizeof indent - 1;
    memcpy(indent, f->x->line, n);
    indent[n] = 0;
    xp_clear_line(f->x);
    run_letter(f, esc);
    if (f->x->length == 0) xp_write(f->x, indent);   // the line the escape wrote is out; indent again
    return;
  }
  run_letter(f, esc);
}

// What a template's mark says of the token it stands on; true when the mark wrote the token's
// character itself (the comma between operands, the label's colon).
static bool apply_mark(expand_state* x, uint8_t mark) {
  switch (mark) {
    case XM_MNEMONIC: xp_begin_mnemonic(x); return false;
    case XM_OPERANDS: xp_begin_operands(x, 0); return false;   // the blank token writes its blank
    case XM_NEXT_OPERAND: xp_next_operand(x); return true;
    case XM_TAIL: xp_begin_tail(x); return false;
    case XM_COLUMN0: xp_begin_column0(x); return false;
    case XM_LABEL_END: xp_end_label(x); return true;
    default: return false;
  }
}

static void expand_range(xp_frame* f, uint32_t from, uint32_t to) {
  tpl_token t;
  bool is_blank_seen = false;
  bool is_line_start = from == 0 || f->text[from - 1] == '\n';
  for (uint32_t pos = from; pos < to && !f->is_stopped;) {
    pos = tpl_lex(f->text, pos, &t);
    if (f->marks && apply_mark(f->x, f->marks[t.pos])) {   // the mark wrote the token's character
      is_line_start = false;
      continue;
    }
    switch (t.kind) {
      case TPL_END: return;
      case TPL_CHAR: xp_put(f->x, t.ch); break;
      case TPL_BAD: for (uint32_t i = 0; i < t.len; i++) xp_put(f->x, f->text[t.pos + i]); break;
      case TPL_BLANK:
        xp_put(f->x, is_blank_seen ? ' ' : '\t');
        is_blank_seen = true;
        break;
      case TPL_BACKSPACE: break;
      case TPL_STOP: f->is_stopped = true; return;
      case TPL_SEMI_STOP:
        xp_put(f->x, ';');
        f->is_stopped = true;
        return;
      case TPL_CR:
      case TPL_NEWLINE: {
        end_output_line(f->x, t.kind == TPL_NEWLINE);
        is_blank_seen = false;
        if (t.kind == TPL_NEWLINE) {
          f->base_p = f->start_p;
          f->base_w = f->start_w;
          f->is_base_set = false;
        }
        if (pos >= to || f->text[pos] == 0) return;
        if (f->text[pos] == '\b')
          pos++;
        else
          xp_put(f->x, '\t');
        is_line_start = true;
        continue;
      }
      case TPL_ESCAPE: run_escape(f, t.esc, &pos, to, is_line_start); break;
    }
    is_line_start = false;
  }
}

void xp_expand(expand_state* x, node* n, int index, const char* text) {
  if (!text) return;
  xp_frame f;
  f.x = x;
  f.e = xp_element{n, index};
  f.text = text;
  uint8_t* own = nullptr;
  f.marks = marks_of(x, text, false, &own);
  expand_range(&f, 0, (uint32_t)strlen(text));
  free(own);
}
