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

expand_state xp;

// ---- the run ------------------------------------------------------------------------

// The description's templates and operand strings read into their parts once: the marks of every
// text of the pool, by the pool offset, for templates and for operand strings apart.
static void mark_pool(const md_table_set* md) {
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
  xp.marks_tpl = tpl;
  xp.marks_str = str;
  xp.marks_pool = md->text;
  xp.marks_n = md->n_text;
}

// The marks of a text: from the pool when it lies there, else read now into *own (freed by the caller).
static const uint8_t* marks_of(const char* text, bool is_string, uint8_t** own) {
  const uint8_t* pool = is_string ? xp.marks_str : xp.marks_tpl;
  *own = nullptr;
  const md_table_set* md = xp.setup.md;
  bool is_marked = pool && md && md->text == xp.marks_pool && md->n_text == xp.marks_n;   // the pool as read
  if (is_marked && text >= xp.marks_pool && text < xp.marks_pool + xp.marks_n) return pool + (text - xp.marks_pool);
  *own = static_cast<uint8_t*>(xalloc(strlen(text) + 1));
  xp_mark_text(text, is_string, *own);
  return *own;
}

void xp_begin_run(const expand_setup& setup, uint32_t highest_label) {
  xp_end_run();
  xp.setup = setup;
  // Escape labels start above every label read (relocated module labels included) and count
  // in 32 bits, so they never meet a label of the input.
  uint32_t read = rd.max_label > 0 ? (uint32_t)rd.max_label : 0;
  xp.label_counter = highest_label > read ? highest_label : read;
  xp.used = bs_new();
  mark_pool(setup.md);
}

void xp_begin_function(cg_symbol* func, int level) {
  xp.setup.func = func;
  xp.setup.level = level;
  xp.stack_offset = xp.stack_max = xp.stack_lowest = 0;
  xp.is_bank_suspended = false;
  xp.is_wreg_busy = false;
  xp.uses_table_pointer = false;
  xp.deferred = nullptr;
  bs_clear(xp.used);
}

void xp_end_run() {
  free(xp.line);
  free(const_cast<uint8_t*>(xp.marks_tpl));
  free(const_cast<uint8_t*>(xp.marks_str));
  free(xp.parts);
  free(xp.op_starts);
  if (xp.used) bs_free(xp.used);
  xp = expand_state();
}

uint32_t xp_new_label() { return ++xp.label_counter; }

uint32_t xp_node_label(node* n) {
  if (n->extra == 0) n->extra = (intptr_t)xp_new_label();
  return (uint32_t)n->extra;
}

const char* xp_label_prefix() {
  static char prefix[16];
  if (xp.setup.level <= 0) return "";
  snprintf(prefix, sizeof prefix, "i%d", xp.setup.level);
  return prefix;
}

// ---- the line buffer and its record ---------------------------------------------------------
// Each character goes into the line's text; the field the writers named says where it goes in the
// record: the mnemonic, the current operand (blanks left out), the label, or nowhere (indentation,
// comments). A line ends at '\n' and leaves as its text and its record.

static void parts_store(char c) {
  if (xp.parts_length + 2 >= xp.parts_capacity) {
    xp.parts_capacity = xp.parts_capacity ? 2 * xp.parts_capacity : 256;
    xp.parts = static_cast<char*>(xrealloc(xp.parts, xp.parts_capacity));
  }
  xp.parts[xp.parts_length++] = c;
  xp.parts[xp.parts_length] = 0;
}

static void open_operand() {
  if (xp.n_ops == xp.ops_capacity) {
    xp.ops_capacity = xp.ops_capacity ? 2 * xp.ops_capacity : 8;
    xp.op_starts = static_cast<uint32_t*>(xrealloc(xp.op_starts, sizeof(uint32_t) * (size_t)xp.ops_capacity));
  }
  parts_store(0);   // ends the mnemonic or the operand before
  xp.op_starts[xp.n_ops++] = xp.parts_length;
}

static void reset_parts() {
  xp.field = XF_NONE;
  xp.parts_length = 0;
  xp.n_ops = 0;
  xp.is_label = xp.is_label_broken = xp.is_unknown = false;
}

static void field_store(char c) {
  bool is_blank = c == ' ' || c == '\t';
  switch (xp.field) {
    case XF_NONE: if (is_blank) xp.field = XF_INDENT; else if (!xp.foreign_depth) xp.is_unknown = true; return;
    case XF_INDENT: if (!is_blank && !xp.foreign_depth) xp.is_unknown = true; return;
    case XF_MNEMONIC: if (is_blank) xp.is_unknown = true; else parts_store(c); return;
    case XF_OPERAND: if (!is_blank) parts_store(c); return;
    case XF_COLUMN0:
      if (is_blank || xp.is_label) xp.is_label_broken = true;
      parts_store(c);
      return;
    default: return;
  }
}

static void line_store(char c) {
  if (xp.length + 1 >= xp.capacity) {
    xp.capacity += 256;
    xp.line = static_cast<char*>(xrealloc(xp.line, xp.capacity));
  }
  xp.line[xp.length++] = c;
  xp.line[xp.length] = 0;
}

// The record of the ended line, as its writers built it.
static void send_line() {
  if (!xp.setup.sink.put_record) {
    if (xp.setup.sink.put_line) xp.setup.sink.put_line(xp.setup.sink.context, xp.line, xp.length);
    return;
  }
  if (xp.foreign_depth) {
    xp.setup.sink.put_record(xp.setup.sink.context, nullptr, xp.line, xp.length - 1);
    return;
  }
  const char* ops[64];
  rec_parts parts;
  parts.text = xp.line;
  parts.length = xp.length - 1;
  if (xp.is_unknown || xp.n_ops > 64) {
    parts.kind = RK_OTHER;
  } else if (xp.field == XF_MNEMONIC || xp.field == XF_OPERAND || (xp.field == XF_TAIL && xp.parts_length)) {
    parts.kind = RK_INSN;
    parts.mnemonic = xp.parts;
    for (int i = 0; i < xp.n_ops; i++) ops[i] = xp.parts + xp.op_starts[i];
    parts.ops = ops;
    parts.n_ops = xp.n_ops == 1 && !ops[0][0] ? 0 : xp.n_ops;   // "\tretfie\t" has no operand
  } else if (xp.field == XF_COLUMN0) {
    bool is_label = xp.is_label && !xp.is_label_broken && xp.parts_length;
    parts.kind = is_label ? RK_LABEL : RK_OTHER;
    parts.label = xp.parts;
  } else {
    parts.kind = RK_PASSIVE;
  }
  xp.setup.sink.put_record(xp.setup.sink.context, &parts, xp.line, xp.length - 1);
}

void xp_put(char c) {
  if (c == '\r') c = '\n';
  line_store(c);
  if (c != '\n') {
    field_store(c);
    return;
  }
  if (!xp.setup.is_suppressed) send_line();
  xp.length = 0;
  xp.line[0] = 0;
  reset_parts();
}

static void put_raw(char c) { line_store(c); }

void xp_begin_mnemonic() {
  if (xp.field == XF_NONE || xp.field == XF_INDENT) xp.field = XF_MNEMONIC;
}

void xp_begin_operands(char blank) {
  if (blank) put_raw(blank);
  if (xp.field != XF_MNEMONIC) return;
  xp.field = XF_OPERAND;
  open_operand();
}

void xp_next_operand() {
  if (xp.field == XF_OPERAND) open_operand();
  else field_store(',');
  put_raw(',');
}

void xp_begin_tail() {
  if (xp.field == XF_COLUMN0) {   // "name: ;..." is no label of its own
    xp.is_label_broken = true;
    return;
  }
  if (xp.field == XF_NONE || xp.field == XF_INDENT) xp.parts_length = 0;
  xp.field = XF_TAIL;
}

void xp_begin_column0() {
  if (xp.field == XF_NONE) xp.field = XF_COLUMN0;
}

void xp_end_label() {
  if (xp.field == XF_COLUMN0 && !xp.is_label) xp.is_label = true;
  else field_store(':');
  put_raw(':');
}

void xp_begin_passive() {
  if (xp.field == XF_NONE || xp.field == XF_INDENT) xp.field = XF_PASSIVE;
}

void xp_insn(const char* mnemonic, std::initializer_list<const char*> ops, const char* tail) {
  xp_put('\t');
  xp_begin_mnemonic();
  xp_write(mnemonic);
  bool is_first = true;
  for (const char* op : ops) {
    if (is_first) xp_begin_operands('\t');
    else xp_next_operand();
    is_first = false;
    xp_write(op);
  }
  if (tail) {
    xp_begin_tail();
    xp_write(tail);
  }
  xp_put('\n');
}

void xp_label_line(const char* name) {
  xp_begin_column0();
  xp_write(name);
  xp_end_label();
  xp_put('\n');
}

void xp_passive_line(const char* text) {
  xp_begin_passive();
  xp_write(text);
  xp_put('\n');
}

void xp_foreign_text(const char* text) {
  xp.foreign_depth++;
  xp_write(text);
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != '\n') xp_put('\n');
  xp.foreign_depth--;
}

void xp_write(const char* text) {
  while (*text) xp_put(*text++);
}

void xp_printf(const char* format, ...) {
  char buffer[4096];   // a longer write is cut to 4095 characters
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  xp_write(buffer);
}

void xp_end_line() {
  if (xp.pending_comment) {
    xp_begin_tail();
    xp_printf("\t;%s", xp.pending_comment);
    xp.pending_comment = nullptr;
  }
  xp_put('\n');
}

bool xp_line_is_blank() {
  for (uint32_t i = 0; i < xp.length; i++)
    if (xp.line[i] != '\t' && xp.line[i] != ' ') return false;
  return true;
}

void xp_clear_line() {
  xp.length = 0;
  if (xp.line) xp.line[0] = 0;
  reset_parts();
}

void xp_finish_template() {
  if (xp_line_is_blank()) {
    xp_clear_line();
    xp.pending_comment = nullptr;
    return;
  }
  xp_end_line();
}

// Ends an output line at a template line end; a line holding only indentation is dropped.
static void end_output_line(bool with_comment) {
  if (xp_line_is_blank()) {
    xp_clear_line();
  } else if (with_comment) {
    xp_end_line();
  } else {
    xp_put('\n');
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
static void expand_operand_string(const xp_part& part) {
  static int depth = 0;
  int pattern = element_pattern(part.e);
  if (!xp.setup.md) return;
  if (depth >= 64) {
    depth = 0;
    msg_report(MSG_MATCH_ERROR, "operand strings name each other in a circle");
    return;
  }
  const uint32_t* rec = md_pattern(xp.setup.md, (uint32_t)pattern);
  xp_frame sub;
  sub.e = part.e;
  if (rec[MDW_N_STRINGS] >= 2) {
    sub.text = md_operand_string(xp.setup.md, (uint32_t)pattern, part.w ? part.p / part.w : 0);
  } else {
    sub.text = md_operand_string(xp.setup.md, (uint32_t)pattern, 0);
    sub.base_p = sub.start_p = part.p;
    sub.base_w = sub.start_w = part.w;
    sub.is_base_set = part.is_explicit;
  }
  uint8_t* own = nullptr;
  sub.marks = marks_of(sub.text, true, &own);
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

static void write_value(const xp_part& part) {
  const node* n = part.e.n;
  if (!n) return;
  if (n->op == OP_FCONST) {
    uint32_t bits = packed_float(n->fvalue, xp_node_size(n));
    uint64_t v = part.p >= 4 ? 0 : (uint64_t)(bits >> (8 * part.p));
    if (part.w < 4) v &= (1ull << (8 * part.w)) - 1;
    xp_printf("0x%" PRIx64, v);
    return;
  }
  int64_t value = (int64_t)n->value;
  int64_t v = part.p >= 8 ? (value < 0 ? -1 : 0) : value >> (8 * part.p);
  if (part.w < 8) v &= (int64_t)((1ull << (8 * part.w)) - 1);
  if (v < 1 || opt.is_decimal)
    xp_printf("%" PRId64, v);
  else
    xp_printf("0%" PRIX64 "h", (uint64_t)v);
}

static void write_symbol_value(const xp_part& part) {
  const node* n = part.e.n;
  if (!n) return;
  switch (n->op) {
    case OP_CONST: xp_printf("%ld", (long)n->value); return;
    case OP_FCONST: {
      double v = n->fvalue;   // the largest doubles (and infinities) are written as the largest the assembler reads
      if (v >= DBL_MAX)
        xp_write("1.797693134862316e+308");
      else if (v <= -DBL_MAX)
        xp_write("-1.797693134862316e+308");
      else
        xp_printf("%#.17g", v);
      return;
    }
    case OP_REG: xp_write(reg_name(n->value)); return;
    case OP_LITERAL: xp_write(n->text ? n->text : ""); return;
    case OP_CALL: {
      const node* callee = n->left;
      if (callee && callee->op == OP_ID && callee->sym) xp_write(level_symbol_name(callee->sym));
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
    xp_write(reg_name(r));
    return;
  }
  // An absolute far object is its address; any other is its name (the linker places farbss).
  if ((type_quals(s->type) & Q_FAR) && (s->flags & SF_ABSOLUTE)) {
    xp_printf("%lu", (unsigned long)s->abs_addr);
    return;
  }
  xp_write(level_symbol_name(s));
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
const char* level_symbol_name(const cg_symbol* s) {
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
  if ((s->storage == SC_AUTO || s->storage == SC_PARAM) && xp.setup.func) return level_name(xp.setup.func, name);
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

static void mark_used(int r) {
  if (!xp.used || r <= 0) return;
  if (r >= REG_MEMORY) {
    bs_add(xp.used, (uint32_t)r);
    return;
  }
  bs_union(xp.used, reg_cell_set(reg_cells(r)));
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

static void write_register(const xp_part& part, const tpl_escape& esc, bool is_silent) {
  int r = element_register(part, esc.letter);
  if (r <= 0) {
    if (esc.letter == 'G') msg_report(MSG_MATCH_BAD_GN);
    return;
  }
  if (r >= REG_MEMORY) {   // a memory temporary in the function's frame
    mark_used(r);
    const cg_symbol* f = xp.setup.func;
    if (!is_silent && f)
      xp_printf("??%s+%u", print_name(f), f->auto_size + (uint32_t)(r - REG_MEMORY) + part.p);
    return;
  }
  for (int i = 0; i < esc.n_comp && r > REG_LAST_CELL && r <= REG_LAST; i++) {
    int next = reg_table[r].parts[esc.comp[i] < 12 ? esc.comp[i] : 11];
    if (!next) break;
    r = next;
  }
  if (esc.n_comp == 0 && part.is_explicit) r = register_byte(r, part.p);
  mark_used(r);
  if (is_silent) return;
  if (esc.is_fsr_form && r >= REG_FSR0 && r <= REG_FSR2)
    xp_printf("%d", r - REG_FSR0);
  else if (esc.is_fsr_form && r >= REG_FSR0L && r <= REG_FSR2H)   // a byte of a pair names the pair too
    xp_printf("%d", (r - REG_FSR0L) / 2);
  else
    xp_write(reg_name(r));
}

static void write_part_prefix(const xp_part& part) {
  uint32_t size = xp_node_size(part.e.n);
  if (part.w >= size) {
    xp_write("(");
  } else if (part.w == 1) {
    static const char* const bytes[4] = {"low(", "high(", "low highword(", "high highword("};
    xp_write(part.p < 4 ? bytes[part.p] : "(");
  } else if (part.w == 2) {
    xp_write(part.p == 2 ? "highword(" : "(");
  } else {
    xp_write("(");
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
    xp_printf("%d", n->member->offset);
  } else if (n->op == OP_ID && n->sym && (n->sym->storage == SC_PARAM || n->sym->storage == SC_AUTO) &&
             !is_register_held(n)) {
    xp_printf("%ld", (long)n->sym->frame_offset);
  } else if (single_bit(n) >= 0) {
    f->pending_add = (uint32_t)single_bit(n) / 8;
  }
}

// D: the part's byte offset; D+ writes "+p" for p > 0 only; DD only keeps the base.
static void write_part_offset(const tpl_escape& esc, const xp_part& part) {
  if (esc.selector == 'D') return;
  if (esc.alternate > 0) {
    if (part.p > 0) xp_printf("+%u", part.p);
  } else {
    xp_printf("%u", part.p);
  }
}

// S: the symbol or value; S1 of a float constant its number among the constants written.
static void write_symbol(const tpl_escape& esc, const xp_part& part) {
  const node* n = part.e.n;
  if (esc.has_index && esc.index == 1 && n->op == OP_FCONST)
    xp_printf("e%u", float_constant(n->fvalue, xp_node_size(n)));
  else
    write_symbol_value(part);
}

// T: a bit-field's width, or the bit of a one-bit constant within its byte.
static void write_width(const node* n) {
  if (n->op == OP_BITFIELD && n->member)
    xp_printf("%d", n->member->width);
  else if (single_bit(n) >= 0)
    xp_printf("%d", single_bit(n) % 8);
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
    {'~', true, [](F, X, P part, bool) { expand_operand_string(part); }},
    {'E', true, [](F, X esc, P part, bool) { esc_run(&xp, esc.number, part.e, part.p, part.w); }},
    {'G', true, [](F, X esc, P part, bool is_silent) { write_register(part, esc, is_silent); }},
    {'X', true, [](F, X esc, P part, bool is_silent) { write_register(part, esc, is_silent); }},
    {'Y', true, [](F, X esc, P part, bool is_silent) { write_register(part, esc, is_silent); }},
    {'N', true, [](F, X, P part, bool is_silent) {
       uint32_t label = part.e.n ? xp_node_label(part.e.n) : 0;
       if (!is_silent) xp_printf("%u", label);
     }},
    {'A', false, [](F, X, P part, bool) { xp_write(xp_type_stem(part.e.n)); }},
    {'C', false, [](F f, X, P part, bool) { write_offset(f, part.e.n); }},
    {'D', false, [](F, X esc, P part, bool) { write_part_offset(esc, part); }},
    {'H', false, [](F, X, P part, bool) { write_part_prefix(part); }},
    {'O', false, [](F, X, P part, bool) { xp_write(op_text(part.e.n, false, part.p)); }},
    {'Q', false, [](F, X, P part, bool) { xp_write(op_text(part.e.n, true, part.p)); }},
    {'S', false, [](F, X esc, P part, bool) { write_symbol(esc, part); }},
    {'T', false, [](F, X, P part, bool) { write_width(part.e.n); }},
    {'V', false, [](F, X, P part, bool) { write_value(part); }},
    {'W', false, [](F, X, P part, bool) { xp_write(xp_size_letter(part.e.n)); }},
    {'Z', false, [](F, X, P part, bool) { xp_printf("%lu", (unsigned long)xp_node_size(part.e.n)); }},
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
      end_output_line(true);
      xp_put('\t');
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
        xp.deferred = f->text + *pos;
        xp.deferred_length = end - *pos;
        xp.deferred_node = f->e.n;
        xp.deferred_index = f->e.index;
        *pos = end;
        return;
      }
      default: {
        if (!xp.deferred) return;
        char* text = xstrndup(xp.deferred, xp.deferred_length);
        xp.deferred = nullptr;
        xp_expand(xp.deferred_node, xp.deferred_index, text);
        free(text);
        return;
      }
    }
  }
  if (is_line_escape(esc) && xp_line_is_blank()) {
    char indent[64];
    uint32_t n = xp.length < sizeof indent - 1 ? xp.length : sizeof indent - 1;
    memcpy(indent, xp.line, n);
    indent[n] = 0;
    xp_clear_line();
    run_letter(f, esc);
    if (xp.length == 0) xp_write(indent);   // the line the escape wrote is out; indent again
    return;
  }
  run_letter(f, esc);
}

// What a template's mark says of the token it stands on; true when the mark wrote the token's
// character itself (the comma between operands, the label's colon).
static bool apply_mark(uint8_t mark) {
  switch (mark) {
    case XM_MNEMONIC: xp_begin_mnemonic(); return false;
    case XM_OPERANDS: xp_begin_operands(0); return false;   // the blank token writes its blank
    case XM_NEXT_OPERAND: xp_next_operand(); return true;
    case XM_TAIL: xp_begin_tail(); return false;
    case XM_COLUMN0: xp_begin_column0(); return false;
    case XM_LABEL_END: xp_end_label(); return true;
    default: return false;
  }
}

static void expand_range(xp_frame* f, uint32_t from, uint32_t to) {
  tpl_token t;
  bool is_blank_seen = false;
  bool is_line_start = from == 0 || f->text[from - 1] == '\n';
  for (uint32_t pos = from; pos < to && !f->is_stopped;) {
    pos = tpl_lex(f->text, pos, &t);
    if (f->marks && apply_mark(f->marks[t.pos])) {   // the mark wrote the token's character
      is_line_start = false;
      continue;
    }
    switch (t.kind) {
      case TPL_END: return;
      case TPL_CHAR: xp_put(t.ch); break;
      case TPL_BAD: for (uint32_t i = 0; i < t.len; i++) xp_put(f->text[t.pos + i]); break;
      case TPL_BLANK:
        xp_put(is_blank_seen ? ' ' : '\t');
        is_blank_seen = true;
        break;
      case TPL_BACKSPACE: break;
      case TPL_STOP: f->is_stopped = true; return;
      case TPL_SEMI_STOP:
        xp_put(';');
        f->is_stopped = true;
        return;
      case TPL_CR:
      case TPL_NEWLINE: {
        end_output_line(t.kind == TPL_NEWLINE);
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
          xp_put('\t');
        is_line_start = true;
        continue;
      }
      case TPL_ESCAPE: run_escape(f, t.esc, &pos, to, is_line_start); break;
    }
    is_line_start = false;
  }
}

void xp_expand(node* n, int index, const char* text) {
  if (!text) return;
  xp_frame f;
  f.e = xp_element{n, index};
  f.text = text;
  uint8_t* own = nullptr;
  f.marks = marks_of(text, false, &own);
  expand_range(&f, 0, (uint32_t)strlen(text));
  free(own);
}
