// The predicates of code selection: small tests on a tree node that a
// pattern may require before it is used (its size, type class, signedness,
// the value of a constant, the kind of a pointer, the bank of a variable, a
// property of an operand). Each predicate is one row of predicate_table.h
// (name, number, meaning, test), which makes the table below. A pattern
// names up to two predicates, each possibly negated by bit 15.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"

pred_setup pred_env;

namespace {

using N = const node*;

// ---- what the tests read ----------------------------------------------------------------

cg_type* type_of(N n) { return n ? n->type : nullptr; }
uint32_t size(N n) { return n && n->type ? type_size(n->type) : 0; }
int klass(N n) { return n && n->type ? (int)type_arith(n->type) : 0; }
bool is_float(N n) { return klass(n) == AK_FLOAT; }
bool is_ptr(N n) { return n && type_is_pointer(n->type); }
bool is_struct(N n) { return n && type_is_struct(n->type); }
N L(N n) { return n ? n->left : nullptr; }
N R(N n) { return n && op_is_binary(n->op) ? n->right : nullptr; }
uint32_t quals(N n) { return n && n->type ? type_quals(n->type) : 0; }

// The constant of a CONST node; other nodes read as 0.
int32_t con(N n) { return n && n->op == OP_CONST ? n->value : 0; }
uint32_t ucon(N n) { return (uint32_t)con(n); }
bool is_con(N n) { return n && n->op == OP_CONST; }
uint32_t size_mask(N n) {
  uint32_t s = size(n);
  return s >= 4 || s == 0 ? 0xFFFFFFFFu : (1u << (8 * s)) - 1;
}
int bits_set(uint32_t v) { return __builtin_popcount(v); }
bool one_bit(uint32_t v) { return bits_set(v) == 1; }

bool is_volatile(N n) {
  if (!n) return false;
  if (quals(n) & Q_VOLATILE) return true;
  return n->op == OP_ID && n->sym && (n->sym->flags & SF_VOLATILE);
}

// The register a value lives in: a REG node, or a register-held variable.
int held_in(N n) {
  if (!n) return 0;
  if (n->op == OP_REG) return n->value;
  if (n->op == OP_ID && n->sym && (n->sym->flags & SF_REG_RESIDENT)) return n->sym->reg;
  return 0;
}

// The pointer type of a node (qualifiers stripped), or null.
cg_type* ptr_type(N n) {
  if (!is_ptr(n)) return nullptr;
  return type_strip(n->type);
}
uint32_t ptr_word(N n) {
  cg_type* t = ptr_type(n);
  return t ? t->ptr_word : 0;
}
uint32_t ptr_size(N n) {
  cg_type* t = ptr_type(n);
  return t ? t->ptr_size : 0;
}
constexpr uint32_t PC_RAM = PC_ACCESS | PC_BANKED;
bool to_ram(N n) { return is_ptr(n) && (ptr_word(n) & PC_RAM) && !(ptr_word(n) & (PC_CONST | PC_FAR)); }
// Autos and parameters (PC_UNKNOWN) lie in RAM: a pointer that may reach
// them and constants is a mixed one, never one to program memory alone.
bool to_code(N n) { return is_ptr(n) && (ptr_word(n) & PC_CONST) && !(ptr_word(n) & (PC_RAM | PC_UNKNOWN)); }
bool to_mixed(N n) { return is_ptr(n) && (ptr_word(n) & PC_CONST) && (ptr_word(n) & (PC_RAM | PC_UNKNOWN)); }
bool to_far(N n) { return is_ptr(n) && (ptr_word(n) & PC_FAR); }
// The 16-bit index type, which the front end gives a pointer difference's
// operands (a program's own conversions name int or unsigned).
bool is_index_type(N n) { return n && n->type && type_strip(n->type) == base.x; }
// A 3-byte pointer to program memory, or to RAM and program memory (bit 23
// marking RAM); not far data, not a function.
bool data_24_ptr(N n) {
  return is_ptr(n) && ptr_size(n) == 3 && (ptr_word(n) & PC_CONST) && !(ptr_word(n) & (PC_FAR | PC_FUNCTION)) &&
         !type_is_function_pointer(n->type);
}
// Autos and parameters (PC_UNKNOWN) lie in access RAM unless the compiled
// stack may lie in a banked psect.
// A pointer that never holds an object's address (null alone) is sized as an
// access pointer, and reads and writes through it as one.
bool to_access(N n) {
  uint32_t w = ptr_word(n);
  if (!pt_frames_banked && (w & PC_UNKNOWN)) w |= PC_ACCESS;
  if (!(w & ~PC_NULL) && ptr_size(n) == 1) w |= PC_ACCESS;
  return is_ptr(n) && (w & PC_ACCESS) && !(w & (PC_BANKED | PC_CONST | PC_FAR));
}

// The BITFIELD under a node's chain of unary and binary nodes.
const bit_member* bitfield(N n) {
  for (int guard = 0; n && guard < 64; guard++, n = n->left)
    if (n->op == OP_BITFIELD) return n->member;
  return nullptr;
}
int bit_offset(N n) { return bitfield(n) ? bitfield(n)->offset : -1; }
int bit_width(N n) { return bitfield(n) ? bitfield(n)->width : -1; }

// A call of the routine named (its intermediate-code name, or that name with one more "_").
bool calls(N n, const char* name) {
  if (!n || n->op != OP_CALL) return false;
  N f = n->left;
  if (f && f->op == OP_ADDR) f = f->left;
  if (!f || f->op != OP_ID || !f->sym || !f->sym->name) return false;
  const char* s = f->sym->name;
  return strcmp(s, name) == 0 || (s[0] == '_' && strcmp(s + 1, name) == 0);
}

// The loop count of a delay: the first constant down the right operand, through the argument
// store a lowered call holds.
uint32_t delay_count(N n) {
  N r = R(n);
  for (int guard = 0; r && r->op != OP_CONST && guard < 16; guard++) {
    if (r->op == OP_CALLARGS)
      r = r->operands && vec_size(r->operands) ? static_cast<N>(vec_get(r->operands, 0)) : nullptr;
    else
      r = r->op == OP_ASSIGN ? R(r) : r->left;
  }
  return is_con(r) ? ucon(r) : 0xFFFFFFFFu;
}

// ---- banks ----------------------------------------------------------------


bool in_access(uint32_t a) { return a <= pred_env.access_top || (a >= 0xF01 + pred_env.access_top && a <= 0xFFF); }

int address_bank(uint32_t lo, uint32_t hi) {
  if (in_access(lo) && in_access(hi)) return BANK_ACCESS;
  if ((lo >> 8) != (hi >> 8)) return BANK_SPANS;
  return (int)(lo >> 8);
}

int symbol_bank(const cg_symbol* s, N n) {
  if (s->flags & SF_REG_RESIDENT) return BANK_ACCESS;
  if (s->storage == SC_PARAM || s->storage == SC_AUTO)
    return pred_env.frame_bank && s->owner ? pred_env.frame_bank(s->owner) : pred_env.param_bank;
  if (s->flags & SF_ABSOLUTE) {
    uint32_t bytes = size(n) ? size(n) : 1;
    bool is_bit = klass(n) == AK_BIT;
    uint32_t lo = is_bit ? s->abs_addr / 8 : s->abs_addr;
    return address_bank(lo, is_bit ? lo : lo + bytes - 1);
  }
  return pred_env.symbol_bank ? pred_env.symbol_bank(s) : BANK_UNPLACED;
}

// The RAM bank of an operand: -1 access memory, -2 across banks, -3 unknown.
int bank(N n) {
  if (!n) return BANK_UNPLACED;
  if (held_in(n) && held_in(n) != REG_CSTACK) return BANK_ACCESS;
  if (n->op == OP_ID && n->sym) return symbol_bank(n->sym, n);
  if (n->op == OP_DEREF && n->left && n->left->op == OP_CONST) {
    uint32_t bytes = size(n) ? size(n) : 1;
    return address_bank(ucon(n->left), ucon(n->left) + bytes - 1);
  }
  if (n->op == OP_CONV || n->op == OP_DEREF || n->op == OP_ADDR || (n->op == OP_ADD && is_ptr(n))) return bank(n->left);
  return BANK_UNPLACED;
}

// The object of an ID, or of *U of a constant address: what the bank predicates test.
bool names_object(N n) { return n && (n->op == OP_ID || (n->op == OP_DEREF && n->left && n->left->op == OP_CONST)); }

// A const automatic variable or parameter (or a part of one) lives in the
// compiled stack in RAM like any other: const there places nothing in
// program memory.
static bool on_compiled_stack(N n) {
  if (n && n->op == OP_DEREF) {
    n = n->left;
    if (n && n->op == OP_ADD && n->right && n->right->op == OP_CONST) n = n->left;
    if (!n || n->op != OP_ADDR) return false;
    n = n->left;
  }
  if (!n || n->op != OP_ID || !n->sym) return false;
  // A parameter block (?f) holds the parameters in RAM, const ones too: the
  // caller stores its arguments there.
  if ((n->sym->flags & SF_MADE) && n->sym->name[0] == '?') return true;
  return n->sym->storage == SC_AUTO || n->sym->storage == SC_PARAM;
}

bool in_program_memory(N n) {
  cg_type* t = type_of(n);
  if (on_compiled_stack(n) && !(quals(n) & Q_FAR)) return false;
  if (quals(n) & (Q_CONST | Q_FAR)) return true;
  return t && (type_strip(t)->flags & TF_PROGMEM);
}

bool is_ram(N n) {
  if (held_in(n)) return true;
  return names_object(n) && !in_program_memory(n);
}

// The address of an object in RAM, plus constants: &x, &x + c. With a size, the bytes reached must lie
// within the object (beyond it, they may lie in another bank).
bool ram_address(N n, uint32_t reach = 0) {
  int64_t offset = 0;
  for (int guard = 0; n && guard < 16; guard++) {
    if (n->op == OP_ADDR) {
      if (!n->left || n->left->op != OP_ID || !is_ram(n->left)) return false;
      // The compiled stack's blocks (?f, ??f) lie in one bank whole.
      const cg_symbol* o = n->left->sym;
      bool is_block = o && o->name && o->name[0] == '?';
      return reach == 0 || is_block || (offset >= 0 && offset + reach <= size(n->left));
    }
    if (n->op == OP_ADD && n->right && n->right->op == OP_CONST) {
      offset += n->right->value;
      n = n->left;
    } else if (n->op == OP_CONV) {
      n = n->left;
    } else {
      return false;
    }
  }
  return false;
}

// ---- operands that meet ----------------------------------------------------------------

// An address within one named object: &x plus or less any index (C keeps
// the sum within x), through conversions.
bool within_object(N a) {
  for (int guard = 0; a && guard < 16; guard++) {
    if (a->op == OP_ADDR) return a->left && a->left->op == OP_ID;
    if (a->op == OP_CONV) a = a->left;
    else if ((a->op == OP_ADD || a->op == OP_SUB) && a->left && is_ptr(a->left)) a = a->left;
    else if (a->op == OP_ADD && a->right && is_ptr(a->right)) a = a->right;
    else return false;
  }
  return false;
}

bool derefs_unknown(N n) {
  if (!n) return false;
  if (n->op == OP_DEREF && !(n->left && n->left->op == OP_CONST) && !within_object(n->left)) return true;
  if (n->op == OP_CALL) return derefs_unknown(n->left);
  return derefs_unknown(n->left) || (op_is_binary(n->op) && derefs_unknown(n->right));
}

bool absolute_overlap(N a, N b) {
  if (!a || !b) return false;
  if (a->op == OP_ID && a->sym && (a->sym->flags & SF_ABSOLUTE)) {
    for (N x : {b->left, op_is_binary(b->op) ? b->right : nullptr})
      if (absolute_overlap(a, x)) return true;
    if (b->op == OP_ID && b->sym && (b->sym->flags & SF_ABSOLUTE) && b->sym != a->sym) {
      uint32_t a0 = a->sym->abs_addr, a1 = a0 + (size(a) ? size(a) : 1);
      uint32_t b0 = b->sym->abs_addr, b1 = b0 + (size(b) ? size(b) : 1);
      return a0 < b1 && b0 < a1;
    }
    return false;
  }
  return absolute_overlap(a->left, b) || (op_is_binary(a->op) && absolute_overlap(a->right, b));
}

// R's code may read a byte of L: through the same symbol, an overlapping
// absolute range, or a dereference that can reach L.
bool overlap(N n) {
  N l = L(n), r = R(n);
  if (!l || !r) return false;
  if (tree_operands_overlap(n)) return true;
  if (absolute_overlap(l, r)) return true;
  if (held_in(l)) return false;
  return derefs_unknown(r) || (derefs_unknown(l) && !is_con(r));
}

// x = (x << 4) | (x >> 4) and the like, on a byte.
bool nibble_swap(N n) {
  N r = R(n);
  if (!r || (r->op != OP_OR && r->op != OP_ADD) || size(n) != 1) return false;
  auto half = [&](N s, int op) {
    while (s && s->op == OP_CONV) s = s->left;
    if (!s || s->op != op || !is_con(s->right) || con(s->right) != 4) return false;
    N x = s->left;
    while (x && x->op == OP_CONV) x = x->left;
    return tree_equal(x, L(n));
  };
  return (half(r->left, OP_SHL) && half(r->right, OP_SHR)) || (half(r->left, OP_SHR) && half(r->right, OP_SHL));
}

bool shift_into_itself(N n) {
  if (size(n) != 1) return false;
  if ((n->op == OP_ASSHL || n->op == OP_ASSHR) && is_con(R(n))) return true;
  N r = R(n);
  return n->op == OP_ASSIGN && r && (r->op == OP_SHL || r->op == OP_SHR) && is_con(r->right) &&
         tree_equal(r->left, L(n));
}

bool x_eq_const_op_x(N n) {
  N r = R(n);
  if (!r || !op_is_binary(r->op)) return false;
  return (is_con(r->left) && tree_equal(r->right, L(n))) || (is_con(r->right) && tree_equal(r->left, L(n)));
}

bool conv_sizes(N n, uint32_t from, uint32_t to) { return size(L(n)) == from && size(n) == to && !is_float(L(n)); }
bool signed_size(N n, uint32_t s) { return klass(n) == AK_SIGNED && size(n) == s; }
bool unsigned_size(N n, uint32_t s) { return klass(n) == AK_UNSIGNED && size(n) == s; }
bool float_size(N n, uint32_t s) { return is_float(n) && size(n) == s; }

// A word product of two bytes widened (signed or unsigned), or of one and a
// constant of -256..255, or of an unsigned one and any constant, or of a
// word and a constant below 256: one mulwf (mullw), or two for a constant's
// two bytes or a word's, and a subtraction from the high byte for each
// negative factor, shorter than a call of ___wmul.
bool byte_product(N n) {
  if (n && n->op == OP_MUL && size(n) == 2 && size(L(n)) == 2 && is_con(R(n)) && ucon(R(n)) < 256) return true;
  auto widened = [](N s) {
    return s && s->op == OP_CONV && size(s) == 2 && size(L(s)) == 1 && !is_ptr(L(s)) &&
           (klass(L(s)) == AK_UNSIGNED || klass(L(s)) == AK_SIGNED);
  };
  auto byte_con = [](N c) { return is_con(c) && (ucon(c) < 256 || (con(c) >= -256 && con(c) <= -1)); };
  if (!n || n->op != OP_MUL || size(n) != 2 || !widened(L(n))) return false;
  return widened(R(n)) || byte_con(R(n)) || (is_con(R(n)) && klass(L(L(n))) == AK_UNSIGNED);
}

// An absolute object in the register half of the access bank.
bool is_sfr_object(N n) {
  if (!n || n->op != OP_ID || !n->sym || !(n->sym->flags & SF_ABSOLUTE)) return false;
  return n->sym->abs_addr >= 0xF01 + pred_env.access_top && n->sym->abs_addr <= 0xFFF;
}

// A pointer converted from one of the same class, neither a function pointer.
bool same_data_class(N n) {
  return is_ptr(n) && is_ptr(L(n)) && ptr_word(n) == ptr_word(L(n)) && !type_is_function_pointer(n->type) &&
         !type_is_function_pointer(L(n)->type);
}

// x = x op y: the left operand is the variable the right operand's left operand names.
bool same_variable(N n) {
  N r = R(n);
  return L(n) && L(n)->op == OP_ID && r && r->left && r->left->op == OP_ID && r->left->sym == L(n)->sym;
}

bool same_bank(N n) {
  int a = bank(L(n)), b = bank(R(n));
  return a == BANK_ACCESS || b == BANK_ACCESS || (a >= 0 && a == b);
}

// Also the address of such an object (plus constants) and what it reaches, so RAM addresses and
// operands never take one in program memory; bit variables are no byte operands (their symbols are
// bit addresses).
bool ram_operand(N n) {
  if (klass(n) == AK_BIT) return false;
  return is_ram(n) || ram_address(n) || (n && n->op == OP_DEREF && ram_address(n->left, size(n) ? size(n) : 1));
}

// A comparison has the truth type: its operands' signedness is tested.
bool signed_operands(N n) { return klass(n && (op_flags(n->op) & OPF_TRUTH) && n->left ? n->left : n) == AK_SIGNED; }

bool names_wreg(N n) { return n && n->op == OP_ID && n->sym && n->sym->name && strcmp(n->sym->name, "_WREG") == 0; }

bool is_zero(N n) { return n && ((n->op == OP_FCONST && n->fvalue == 0.0) || (is_con(n) && con(n) == 0)); }

bool con_is(N n, int32_t v) { return is_con(n) && con(n) == v; }

// ---- the table ----------------------------------------------------------------

struct pred_row {
  int number;
  bool (*test)(N n);
};

constexpr pred_row pred_rows[] = {
#define PRED(name, number, meaning, test) {number, []([[maybe_unused]] N n) -> bool { return test; }},
#include "predicate_table.h"
};

constexpr bool rows_in_order() {
  if (sizeof pred_rows / sizeof pred_rows[0] != (size_t)MD_PRED_COUNT) return false;
  for (int i = 0; i < MD_PRED_COUNT; i++)
    if (pred_rows[i].number != i + 1 || !pred_rows[i].test) return false;
  return true;
}
static_assert(rows_in_order(), "one predicate row per number, in number order");

}  // namespace

int pred_address_bank(uint32_t lo, uint32_t hi) { return address_bank(lo, hi); }

// An in-line delay that the loops cannot build: a count that is no constant,
// or one beyond what two nested loops reach. The numbered message names the
// limit; false for any other node (the caller reports the match failure).
bool delay_report_range(const node* n) {
  const char* name = calls(n, "___delay") ? "__delay" : calls(n, "___delay3") ? "__delay3" : nullptr;
  if (!name) return false;
  uint32_t count = delay_count(n);
  if (count == 0xFFFFFFFFu) msg_report(MSG_DELAY_NOT_CONSTANT, name);
  else msg_report(MSG_DELAY_TOO_LONG, name, (unsigned long)count, (unsigned long)DELAY_LIMIT);
  return true;
}

bool pred_eval(int number, const node* n) {
  if (number < 1 || number > MD_PRED_COUNT) {
    // The name table has no entry for such a number: the message names the number itself.
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    msg_report(MSG_UNKNOWN_PREDICATE, text);
    return false;
  }
  return pred_rows[number - 1].test(n);
}

bool pred_pattern_ok(const md_table_set* t, uint32_t pattern, const node* n) {
  const uint32_t* w = md_pattern(t, pattern);
  for (int i = MDW_PRED1; i <= MDW_PRED2; i++) {
    uint32_t word = w[i];
    if (!word) continue;
    bool holds = pred_eval((int)(word & ~MD_PRED_NEGATE), n);
    if (holds == ((word & MD_PRED_NEGATE) != 0)) return false;
  }
  return true;
}
