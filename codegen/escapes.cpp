// The numbered escapes of instruction templates ("E" and a number): bank
// selection around file-register operands, operand suffixes, the parameter
// block, shifts by a constant, multi-byte equality with a constant, the
// in-line delay, table reads with the erratum word, and the small markers
// and comments. The switch statement (escape 9) has a file of its own.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expand.h"
#include "msg.h"
#include "regs.h"
#include "template_lex.h"
#include "xalloc.h"

// The erratum word after a table read: "\tdw\t0FFFFh".
static void erratum_word(expand_state* x) { xp_insn(x, "dw", {"0FFFFh"}); }

// ---- banks ----------------------------------------------------------------------------

// The bank environment (access RAM, the parameter blocks' bank, placement's banks) is the one the
// bank predicates read (pred_address_bank, pred_env), so selection and the code it chose agree.

// The bank of the block of the function being written (its temporaries, its parameter block).
static int own_frame_bank(const expand_state* x) {
  return pred_env.frame_bank && x->setup.func ? pred_env.frame_bank(x->setup.func) : pred_env.param_bank;
}

// A call's result held in the block of the function called (`?f`): that
// function's bank. A call through a pointer leaves it in the block of the
// pointer's targets, which lie in the first psect of the stack.
static int called_block_bank(const node* n) {
  if (!pred_env.frame_bank || plc.stack_count <= 1) return pred_env.param_bank;
  for (int depth = 0; n && depth < 16; depth++, n = n->left)
    if (n->op == OP_CALL) {
      const cg_symbol* f = n->left && n->left->op == OP_ID ? n->left->sym : nullptr;
      return f && type_strip(f->type) && type_strip(f->type)->kind == TK_FUNCTION ? pred_env.frame_bank(f) : pred_env.param_bank;
    }
  return pred_env.param_bank;
}

static int absolute_bank(const cg_symbol* s) {
  uint32_t size = s->type ? type_size(s->type) : 1;
  if (s->type && type_arith(s->type) == AK_BIT) return pred_address_bank(s->abs_addr / 8, s->abs_addr / 8);
  return pred_address_bank(s->abs_addr, s->abs_addr + (size ? size - 1 : 0));
}

// An object that lies in program memory (or far data): no bank reaches it.
static bool outside_data_banks(const cg_symbol* s) {
  if (s->storage == SC_AUTO || s->storage == SC_PARAM || (s->flags & SF_ABSOLUTE) || !s->type) return false;
  if (s->name && s->name[0] == '?') return false;   // a parameter block, in RAM
  return (type_quals(s->type) & (Q_CONST | Q_FAR)) || (type_strip(s->type)->flags & TF_PROGMEM);
}

static int symbol_bank(const cg_symbol* s) {
  if ((s->flags & SF_REG_RESIDENT) && s->reg) return -1;
  if (outside_data_banks(s)) {
    // A bank select for it would name a program-memory address (the linker
    // refuses it, or, low enough, takes it as a bank): no code is written.
    msg_report(MSG_CANT_GENERATE);
    return -1;
  }
  if (s->storage == SC_PARAM || s->storage == SC_AUTO)
    return pred_env.frame_bank && s->owner ? pred_env.frame_bank(s->owner) : pred_env.param_bank;
  if (s->flags & SF_ABSOLUTE) return absolute_bank(s);
  return pred_env.symbol_bank ? pred_env.symbol_bank(s) : -3;
}

// A chain element after the first without a place of its own whose operand string is the element
// before it ("L": c8 <- src over a call's result held in a temporary) stands for that element, for
// its bank as for its operand.
static bool stands_for_previous(const expand_state* x, xp_element e) {
  const chain_element* r = xp_element_record(e);
  if (e.index <= 0 || r->location != 0 || r->pattern <= 0 || !x->setup.md) return false;
  const uint32_t* w = md_pattern(x->setup.md, (uint32_t)r->pattern);
  return w[MDW_N_STRINGS] == 1 && strcmp(md_operand_string(x->setup.md, (uint32_t)r->pattern, 0), "L") == 0;
}

int esc_bank(const expand_state* x, xp_element e) {
  for (int depth = 0; e.n && depth < 1000; depth++) {
    if (stands_for_previous(x, e)) {
      e = xp_previous_element(e);
      continue;
    }
    int loc = xp_element_record(e)->location;
    if (loc >= 1 && loc < REG_MEMORY && loc != REG_CSTACK) return -1;
    if (loc == REG_CSTACK) return called_block_bank(e.n);
    if (loc >= REG_MEMORY) return own_frame_bank(x);
    if (e.n->op == OP_DEREF && e.n->left && e.n->left->op == OP_CONST) {   // *U of a constant address
      uint32_t lo = (uint32_t)e.n->left->value, size = xp_node_size(e.n);
      return pred_address_bank(lo, lo + (size ? size - 1 : 0));
    }
    switch (e.n->op) {
      // An element of a name's chain after the first without a place of its own stands for the one
      // before it (c8 <- src over a constant's byte read into a temporary): the bank is that
      // element's, not the named object's (which may lie in program memory).
      case OP_ID:
        if (e.index > 0) {
          e = xp_previous_element(e);
          break;
        }
        return e.n->sym ? symbol_bank(e.n->sym) : -3;
      case OP_REG: return -1;
      case OP_DEREF: case OP_ADDR: case OP_ADD: case OP_CONV: e = xp_previous_element(e); break;
      // A compound assignment used as a value is its target.
      case OP_ASADD: case OP_ASSUB: case OP_ASAND: case OP_ASOR: case OP_ASXOR: e = xp_previous_element(e); break;
      case OP_SHR: e = xp_previous_element(e); break;   // a word's high byte (shifted by 8) is its operand's
      default: return -3;
    }
  }
  return -3;
}

// The variable an operand reaches, for the comment of an unknown bank.
static const cg_symbol* element_symbol(xp_element e) {
  for (int depth = 0; e.n && depth < 1000; depth++) {
    if (e.n->op == OP_ID) return e.n->sym;
    e = xp_previous_element(e);
  }
  return nullptr;
}

// The function's name as written under the current interrupt level ("i1_f" for a level copy).
static const char* function_name(const expand_state* x) { return x->setup.func ? print_name(x->setup.func) : ""; }

void esc_select_bank(expand_state* x, int bank, const char* name) {
  if (x->is_bank_suspended || bank == -1 || bank == -2) return;
  if (bank < 0) {
    char* op = xsprintf("%s>>8", name);
    char* tail = xsprintf("\t; (%s) unknown bank", function_name(x));
    xp_insn(x, "movlb", {op}, tail);
    free(op);
    free(tail);
    kb_forget(&x->known, KB_BANK);
    return;
  }
  if (kb_all_known(&x->known, KB_BANK) && kb_known_value(&x->known, KB_BANK) == (uint32_t)bank) return;
  char op[16];
  snprintf(op, sizeof op, "%d", bank);
  char* tail = xsprintf("\t; (%s) banked", function_name(x));
  xp_insn(x, "movlb", {op}, tail);
  free(tail);
  kb_set(&x->known, KB_BANK, (uint32_t)bank);
}

// ---- escapes that write instruction lines ----------------------------------------------------

// One instruction line expanded for element e (the template's selectors are e's).
static void template_line(expand_state* x, xp_element e, const char* format, ...) __attribute__((format(printf, 3, 4)));
static void template_line(expand_state* x, xp_element e, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  xp_put(x, '\t');
  xp_expand(x, e.n, e.index, text);
  xp_end_line(x);
}

// Ends a line the template began, so the escape's lines stand on their own.
static void begin_block(expand_state* x) {
  if (xp_line_is_blank(x))
    xp_clear_line(x);
  else
    xp_put(x, '\n');
}

// The cycle count of a delay: the first constant down the right operand's left spine, through the
// argument store a lowered call holds (as the delay predicates read it).
static const node* constant_under(const node* n) {
  const node* r = n ? n->right : nullptr;
  for (int depth = 0; r && r->op != OP_CONST && depth < 16; depth++) {
    if (r->op == OP_CALLARGS)
      r = r->operands && vec_size(r->operands) ? static_cast<const node*>(vec_get(r->operands, 0)) : nullptr;
    else
      r = r->op == OP_ASSIGN ? r->right : r->left;
  }
  return r && r->op == OP_CONST ? r : nullptr;
}

// A rotate in place of a size-byte element by count bits (left when is_left), in the fewest words: whole
// bytes move first when that is shorter (each cycle of the byte permutation through wreg: movf, movff along
// the cycle, movwf, 2 words a byte, whatever the distance), then the bits one at a time in whichever
// direction is shorter (a byte rotates with rlncf/rrncf, by four with swapf). Wreg and the flags change.
static void rotate_in_place(expand_state* x, xp_element e, uint32_t size, int32_t count, bool is_left) {
  uint32_t bits = 8 * size;
  uint32_t c = (uint32_t)count % bits;
  if (!is_left) c = (bits - c) % bits;   // as a left rotate
  if (c == 0) return;
  if (size == 1) {
    bool swap = c >= 3 && c <= 5;   // swapf and at most one bit
    int32_t rest = swap ? (int32_t)c - 4 : c <= 4 ? (int32_t)c : (int32_t)c - 8;
    if (swap) template_line(x, e, "E1Lswapf\t(~0L)E2L,f");
    for (int32_t k = 0; k < (rest < 0 ? -rest : rest); k++)
      template_line(x, e, rest > 0 ? "E1Lrlncf\t(~0L)E2L,f" : "E1Lrrncf\t(~0L)E2L,f");
    return;
  }
  // Candidates: floor(c/8) bytes then the rest to the left, or ceil(c/8) bytes then back to the right.
  uint32_t step = size + 1, down = c / 8, up = (c + 7) / 8;
  uint32_t cost_down = (down % size ? 2 * size : 0) + (c % 8) * step;
  uint32_t cost_up = (up % size ? 2 * size : 0) + (up * 8 - c) * step;
  uint32_t moved = cost_up < cost_down ? up : down;
  int32_t rest = (int32_t)c - (int32_t)(moved * 8);   // > 0 left, < 0 right
  uint32_t k = moved % size;
  if (k) {   // new byte j is old byte j - k
    uint32_t cycles = 0;
    for (uint32_t g = size, h = k; h;) { uint32_t t = g % h; g = h; h = t; cycles = g; }
    for (uint32_t start = 0; start < cycles; start++) {
      template_line(x, e, "E1Lmovf\t(~%uL)E2L,w", start);
      for (uint32_t to = start;;) {
        uint32_t from = (to + size - k) % size;
        if (from == start) {
          template_line(x, e, "E1Lmovwf\t(~%uL)E2L", to);
          break;
        }
        template_line(x, e, "movff\t~%uL,~%uL", from, to);
        to = from;
      }
    }
  }
  for (int32_t n = 0; n < (rest < 0 ? -rest : rest); n++) {
    bool left = rest > 0;
    template_line(x, e, left ? "E1Lrlcf\t(~%uL)E2L,w" : "E1Lrrcf\t(~0L)E2L,w", size - 1);
    for (uint32_t b = 0; b < size; b++)
      template_line(x, e, left ? "E1Lrlcf\t(~%uL)E2L,f" : "E1Lrrcf\t(~%uL)E2L,f", left ? b : size - 1 - b);
  }
}

// Escape 16: shift or rotate the left element in place by the constant count of the right child.
static void shift_in_place(expand_state* x, xp_element e) {
  node* n = e.n;
  if (!n || !n->right || n->right->op != OP_CONST) return;
  xp_element left = xp_previous_element(e);
  uint32_t size = xp_node_size(left.n);
  if (size == 0) return;
  int32_t count = n->right->value;
  bool is_left = n->op == OP_SHL || n->op == OP_ASSHL || n->op == OP_SHL_GE;
  bool is_rotate = n->op == OP_SHL_GE || n->op == OP_SHR_LE;
  bool is_signed = left.n->type && type_arith(left.n->type) == AK_SIGNED;
  begin_block(x);
  if (is_rotate) {
    rotate_in_place(x, e, size, count, is_left);
    return;
  }
  // Whole bytes move first (a shift by 8 or more), with movff, which leaves
  // wreg and the flags alone; the bits that remain are shifted one at a time.
  uint32_t bytes = !is_rotate && count >= 8 ? (uint32_t)count / 8 : 0;
  if (bytes >= size) bytes = size;
  if (bytes) {
    if (!is_left && is_signed) {   // the sign fills the top bytes
      template_line(x, e, "E1Lmovf\t(~%uL)E2L,w", size - 1);   // N = its sign
      template_line(x, e, "movlw\t0");
      template_line(x, e, "btfsc\tstatus,4,c");
      template_line(x, e, "movlw\t255");
    }
    for (uint32_t b = 0; b + bytes < size; b++) {
      uint32_t to = is_left ? size - 1 - b : b, from = is_left ? to - bytes : to + bytes;
      template_line(x, e, "movff\t~%uL,~%uL", from, to);
    }
    for (uint32_t b = 0; b < bytes; b++) {
      uint32_t to = is_left ? b : size - 1 - b;
      if (!is_left && is_signed)
        template_line(x, e, "E1Lmovwf\t(~%uL)E2L", to);
      else
        template_line(x, e, "E1Lclrf\t(~%uL)E2L", to);
    }
    count -= (int32_t)(bytes * 8);
    if (bytes == size) count = 0;
  }
  for (int32_t k = 0; k < count && k < 64; k++) {
    if (is_rotate)
      template_line(x, e, is_left ? "E1Lrlcf\t(~%uL)E2L,w" : "E1Lrrcf\t(~0L)E2L,w", size - 1);
    else if (!is_left && is_signed)
      template_line(x, e, "E1Lrlcf\t(~%uL)E2L,w", size - 1);
    else
      template_line(x, e, "bcf\tstatus,0");
    for (uint32_t b = 0; b < size; b++)
      template_line(x, e, is_left ? "E1Lrlcf\t(~%uL)E2L,f" : "E1Lrrcf\t(~%uL)E2L,f", is_left ? b : size - 1 - b);
  }
}

// Escape 21: Z = 1 when the left element equals the right child's constant, byte by byte.
static void equal_constant(expand_state* x, xp_element e) {
  node* n = e.n;
  xp_element left = xp_previous_element(e);
  uint32_t size = xp_node_size(left.n);
  if (!n || !n->right || n->right->op != OP_CONST || size == 0) return;
  uint32_t value = (uint32_t)n->right->value;
  begin_block(x);
  for (uint32_t b = 0; b < size && b < 4; b++) {
    uint32_t c = (value >> (8 * b)) & 0xFF;
    const char* op = c == 0 ? "movf" : c == 1 ? "decf" : c == 0xFF ? "incf" : "xorwf";
    if (op[0] == 'x') template_line(x, e, "movlw\t%u", c);
    if (b == 0) {
      template_line(x, e, "E1L%s\t(~%u/%uL)E2L,w", op, b, size);
      continue;
    }
    template_line(x, e, "E1Lbtfsc\tstatus,2");   // the bank is selected before the skip
    template_line(x, e, "%s\t(~%u/%uL)E2L,w", op, b, size);
  }
}

// A call of __delay3 (its intermediate-code name, or that name with one more "_").
static bool is_delay3(const node* n) {
  const node* f = n && n->op == OP_CALL ? n->left : nullptr;
  if (f && f->op == OP_ADDR) f = f->left;
  const char* s = f && f->op == OP_ID && f->sym ? f->sym->name : nullptr;
  return s && (strcmp(s, "___delay3") == 0 || strcmp(s, "____delay3") == 0);
}

// Escape 19: exactly n cycles. Inner loop: movlw k, then decfsz/bra (3 cycles a turn,
// 3k in all); outer loop: 771 cycles a turn on prodl.
static void delay_cycles(expand_state* x, xp_element e) {
  const node* c = constant_under(e.n);
  uint32_t n = c ? (uint32_t)c->value : 0;
  if (is_delay3(e.n)) n *= 3;   // __delay3(n): n turns of three cycles
  begin_block(x);
  while (n >= 772 + 6) {
    uint32_t outer = (n - 1) / 771;
    if (outer > 256) outer = 256;
    uint32_t a = xp_new_label(x), b = xp_new_label(x);
    char count[16], label_a[32], label_b[32];
    snprintf(count, sizeof count, "%u", outer & 0xFF);
    snprintf(label_a, sizeof label_a, "%sl%u", xp_label_prefix(x), a);
    snprintf(label_b, sizeof label_b, "%sl%u", xp_label_prefix(x), b);
    xp_insn(x, "movlw", {count});
    xp_insn(x, "movwf", {"prodl", "c"});
    xp_label_line(x, label_a);
    xp_insn(x, "movlw", {"0"});
    xp_label_line(x, label_b);
    xp_insn(x, "decfsz", {"wreg", "f", "c"});
    xp_insn(x, "bra", {label_b});
    xp_insn(x, "decfsz", {"prodl", "f", "c"});
    xp_insn(x, "bra", {label_a});
    bs_union(x->used, reg_cell_set(reg_cells(REG_PRODL)));
    n -= 771 * outer + 1;
  }
  if (n >= 6) {
    uint32_t k = n / 3;
    if (k > 256) k = 256;
    uint32_t b = xp_new_label(x);
    char count[16], label_b[32];
    snprintf(count, sizeof count, "%u", k & 0xFF);
    snprintf(label_b, sizeof label_b, "%sl%u", xp_label_prefix(x), b);
    xp_insn(x, "movlw", {count});
    xp_label_line(x, label_b);
    xp_insn(x, "decfsz", {"wreg", "f", "c"});
    xp_insn(x, "bra", {label_b});
    n -= 3 * k;
  }
  for (; n >= 2; n -= 2) xp_insn(x, "nop2", {});
  if (n) xp_insn(x, "nop", {});
  bs_union(x->used, reg_cell_set(reg_cells(REG_WREG)));
}

// ---- small escapes ----------------------------------------------------------------------

static uint32_t bits_in_byte(const node* n, uint32_t p) {
  if (!n || n->op != OP_BITFIELD || !n->member) return 0;
  uint32_t lo = n->member->offset, hi = lo + n->member->width;
  uint32_t a = lo > 8 * p ? lo : 8 * p, b = hi < 8 * p + 8 ? hi : 8 * p + 8;
  return b > a ? b - a : 0;
}

static uint32_t type_descriptor(const node* n) {
  cg_type* t = n && n->type ? type_strip(n->type) : nullptr;
  if (!t) return 0;
  if (t->kind == TK_POINTER) return 0x20;
  uint32_t d = 0;
  if (type_arith(t) == AK_FLOAT) d |= 0x08;
  if (type_arith(t) != AK_BIT && type_size(t) > 0) d |= type_size(t) - 1;
  return d;
}

static bool is_volatile(const node* n) {
  return n && ((n->type && (type_quals(n->type) & Q_VOLATILE)) || (n->sym && (n->sym->flags & SF_VOLATILE)));
}

// A bank select for the object of the element (E1). A pointer's argument block is the level's own on
// an interrupt level ("i<n>sp_p").
static void select_object_bank(expand_state* x, xp_element e, uint32_t) {
  const cg_symbol* s = element_symbol(e);
  const char* name = s && s->asm_name ? s->asm_name : "";
  if (is_pointer_block(s) || (s && level_object(s) != s)) name = level_symbol_name(x, s);
  int bank = esc_bank(x, e);
  if (bank < -2 && (!s || is_function(s))) {
    // The bank of an operand no object names (a function's address is in program memory):
    // a bank select for it would be wrong code, or one the linker refuses.
    msg_report(MSG_CANT_GENERATE);
    return;
  }
  esc_select_bank(x, bank, name);
}

static void select_frame_bank(expand_state* x, xp_element, uint32_t) {
  char name[256];
  snprintf(name, sizeof name, "?%s", function_name(x));
  esc_select_bank(x, own_frame_bank(x), name);
}

static void stack_settles(expand_state* x, xp_element, uint32_t) {
  if (x->stack_offset < x->stack_lowest) x->stack_lowest = x->stack_offset;
  x->is_wreg_busy = false;
}

static void volatile_comment(expand_state* x, xp_element e, uint32_t) {
  if (is_volatile(e.n) || is_volatile(xp_previous_element(e).n)) x->pending_comment = "volatile";
}

static void constants_symbol(expand_state* x, xp_element, uint32_t) {
  bool is_small = x->setup.const_data_size == 0 || x->setup.const_data_size - 1 < 253;
  xp_write(x, is_small ? "__smallconst" : "__mediumconst");
}

// The jump into a pointer's target: on an interrupt level through the level's map.
static void pointer_jump(expand_state* x, xp_element, uint32_t) {
  int level = walk_level_number();
  xp_begin_mnemonic(x);
  if (level < 1 || level > 3) {
    xp_write(x, "return");
    return;
  }
  note_level_pointer_call(level);
  xp_write(x, "goto");
  xp_begin_operands(x, '\t');
  xp_printf(x, "i%dfp_map", level);
}

static void bank_comment(expand_state* x, xp_element, uint32_t) {
  xp_begin_tail(x);
  xp_write(x, "\t\t; BSR set to: ");
  if (kb_all_known(&x->known, KB_BANK))
    xp_printf(x, "%u\n", kb_known_value(&x->known, KB_BANK));
  else
    xp_write(x, "?\n");
}

static void table_read_write(expand_state* x, xp_element, uint32_t) {
  xp_begin_mnemonic(x);
  xp_write(x, "tblrd+*");
  xp_put(x, '\n');
  if (x->setup.has_tblrd_erratum) erratum_word(x);
  xp_put(x, '\t');
  xp_begin_mnemonic(x);
  xp_write(x, "tblwt*-");
}

// ",c": the access bank as one more operand.
static void access_suffix(expand_state* x) {
  xp_next_operand(x);
  xp_write(x, "c");
}

// ---- the escape table -------------------------------------------------------------------
// One row per escape number, in the order of tpl_escape_rows (template_lex.h), which says what
// each does for the lexer and the description's checker.

struct escape_row {
  int number;
  void (*run)(expand_state* x, xp_element e, uint32_t p);   // x the expander, e the selected element, p the selected byte
};

constexpr escape_row escape_rows[] = {
    {1, select_object_bank},
    {2, [](expand_state* x, xp_element e, uint32_t) { esc_bank(x, e) == -1 ? access_suffix(x) : xp_write(x, "&0ffh"); }},
    {3, select_frame_bank},
    {4, [](expand_state* x, xp_element e, uint32_t) {
       xp_write(x, "&0ffh");
       if (esc_bank(x, e) == -1) access_suffix(x);
     }},
    {5, [](expand_state* x, xp_element, uint32_t) { x->is_bank_suspended = true; }},
    {6, [](expand_state* x, xp_element, uint32_t) { x->is_bank_suspended = false; }},
    {8, stack_settles},
    {9, [](expand_state* x, xp_element e, uint32_t) { switch_emit(x, e); }},
    {10, [](expand_state* x, xp_element, uint32_t) { x->uses_table_pointer = true; }},
    {12, volatile_comment},
    {14, [](expand_state* x, xp_element, uint32_t p) { xp_printf(x, "?%s+%u", function_name(x), p); }},
    {15, [](expand_state* x, xp_element e, uint32_t p) { xp_printf(x, "%u", bits_in_byte(e.n, p)); }},
    {16, [](expand_state* x, xp_element e, uint32_t) { shift_in_place(x, e); }},
    {18, [](expand_state* x, xp_element, uint32_t) { if (x->setup.level > 0) xp_printf(x, "i%d", x->setup.level); }},
    {19, [](expand_state* x, xp_element e, uint32_t) { delay_cycles(x, e); }},
    {21, [](expand_state* x, xp_element e, uint32_t) { equal_constant(x, e); }},
    {22, constants_symbol},
    {23, [](expand_state* x, xp_element e, uint32_t) { xp_printf(x, "%xh", type_descriptor(e.n)); }},
    {24, pointer_jump},
    {25, [](expand_state* x, xp_element e, uint32_t) { if (esc_bank(x, e) == -1) access_suffix(x); }},   // after a bit number
    {30, [](expand_state* x, xp_element e, uint32_t) {
       if (!e.n || !e.n->sym) return;
       xp_put(x, '\t');
       xp_begin_mnemonic(x);
       xp_write(x, "ORG");
       xp_begin_operands(x, ' ');
       xp_printf(x, "%u", e.n->sym->abs_addr);
     }},
    {31, bank_comment},
    {32, [](expand_state* x, xp_element, uint32_t) {
       if (!x->setup.is_fast_ints) return;
       xp_put(x, '\n');
       xp_insn(x, "pop", {}, "\t; remove dummy address from shadow register refresh");
     }},
    {33, [](expand_state* x, xp_element, uint32_t) { if (kb_all_known(&x->known, KB_BANK)) xp_printf(x, "%u", kb_known_value(&x->known, KB_BANK)); }},
    {50, [](expand_state* x, xp_element, uint32_t) { x->is_wreg_busy = true; }},
    {51, [](expand_state* x, xp_element, uint32_t) {
       if (x->is_wreg_busy) return;
       xp_begin_tail(x);
       xp_write(x, "\t;wreg free");
     }},
    {52, [](expand_state* x, xp_element e, uint32_t) { if (e.n) xp_printf(x, "%lu", (unsigned long)(uint32_t)e.n->value); }},
    {61, [](expand_state*, xp_element, uint32_t) {}},
    {62, [](expand_state*, xp_element, uint32_t) {}},
    {98, table_read_write},
    {99, [](expand_state* x, xp_element, uint32_t) { if (x->setup.has_tblrd_erratum) erratum_word(x); }},
};

constexpr bool rows_match_the_lexer() {
  constexpr size_t n = sizeof escape_rows / sizeof escape_rows[0];
  if (n != sizeof tpl_escape_rows / sizeof tpl_escape_rows[0]) return false;
  for (size_t i = 0; i < n; i++)
    if (escape_rows[i].number != tpl_escape_rows[i].number) return false;
  return true;
}
static_assert(rows_match_the_lexer(), "escapes.cpp and template_lex.h list the same escape numbers in one order");

void esc_run(expand_state* x, int number, xp_element e, uint32_t p, uint32_t w) {
  (void)w;
  for (const escape_row& row : escape_rows)
    if (row.number == number) return row.run(x, e, p);
  msg_report(MSG_UNKNOWN_ESCAPE, number);
}
