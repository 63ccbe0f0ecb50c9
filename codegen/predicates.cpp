// The predicates of code selection: small tests on a tree node that a
// pattern may require before it is used (its size, type class, signedness,
// the value of a constant, the kind of a pointer, the bank of a variable, a
// property of an operand). One table row per predicate number, in number
// order; the names live in md_fixed.h. A pattern names up to two predicates,
// each possibly negated by bit 15.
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

constexpr int BANK_ACCESS = -1, BANK_TRANS = -2, BANK_UNKNOWN = -3;

bool in_access(uint32_t a) { return a <= pred_env.access_top || (a >= 0xF01 + pred_env.access_top && a <= 0xFFF); }

int address_bank(uint32_t lo, uint32_t hi) {
  if (in_access(lo) && in_access(hi)) return BANK_ACCESS;
  if ((lo >> 8) != (hi >> 8)) return BANK_TRANS;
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
  return pred_env.symbol_bank ? pred_env.symbol_bank(s) : BANK_UNKNOWN;
}

// The RAM bank of an operand: -1 access memory, -2 across banks, -3 unknown.
int bank(N n) {
  if (!n) return BANK_UNKNOWN;
  if (held_in(n) && held_in(n) != REG_CSTACK) return BANK_ACCESS;
  if (n->op == OP_ID && n->sym) return symbol_bank(n->sym, n);
  if (n->op == OP_DEREF && n->left && n->left->op == OP_CONST) {
    uint32_t bytes = size(n) ? size(n) : 1;
    return address_bank(ucon(n->left), ucon(n->left) + bytes - 1);
  }
  if (n->op == OP_CONV || n->op == OP_DEREF || n->op == OP_ADDR || (n->op == OP_ADD && is_ptr(n))) return bank(n->left);
  return BANK_UNKNOWN;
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

// ---- the table ----------------------------------------------------------------

struct pred_row {
  int number;
  bool (*test)(N n);
};

constexpr pred_row pred_rows[] = {
    {PRED_ISBYTE, [](N n) { return size(n) == 1; }},
    {PRED_WORD, [](N n) { return size(n) == 2; }},
    {PRED_LONG, [](N n) { return !is_float(n) && size(n) == 4; }},
    {PRED_STRUCTURE, [](N n) { return !(quals(n) & Q_FAR) && !in_program_memory(n) && size(n) > 4 && is_struct(n); }},
    {PRED_BOOLEAN, [](N n) { return klass(n) == AK_BIT; }},
    {PRED_WORD_OR_MORE, [](N n) { return size(n) > 1; }},
    {PRED_DELAY, [](N n) { return calls(n, "___delay"); }},
    {PRED_DELAY3, [](N n) { return calls(n, "___delay3"); }},
    {PRED_TRIWORD, [](N n) { return size(n) == 3; }},
    {PRED_DWORD, [](N n) { return size(n) == 4; }},
    {PRED_BYTE_VOLATILE, [](N n) { return size(n) == 1 && is_volatile(n); }},
    {PRED_OBJ_BIGER_4, [](N n) { return size(n) > 4; }},
    {PRED_LBYTE, [](N n) { return size(L(n)) == 1; }},
    {PRED_LWORD, [](N n) { return size(L(n)) == 2; }},
    {PRED_LLONG, [](N n) { return size(L(n)) == 4; }},
    {PRED_ONEBITF, [](N n) { return bit_width(n) == 1; }},
    {PRED_SAME_SUBTREES, [](N n) { return L(n) && R(n) && tree_equal(L(n), R(n)); }},
    {PRED_ISCOMBIT, [](N n) { return klass(n) == AK_BIT && names_object(n) && bank(n) == BANK_ACCESS; }},
    {PRED_ISQBIT, [](N n) { return pred_env.has_bank15_erratum && klass(n) == AK_BIT && bank(n) != 15; }},
    {PRED_ISBSR15BIT, [](N n) { return pred_env.has_bank15_erratum && klass(n) == AK_BIT && bank(n) == 15; }},
    {PRED_NOVERLAP_NONVOL, [](N n) { return !overlap(n) && !is_volatile(L(n)) && !is_volatile(R(n)); }},
    {PRED_OVERLAP, [](N n) { return overlap(n); }},
    {PRED_RIGHT_NONVOLATILE, [](N n) { return !is_volatile(R(n)); }},
    {PRED_NOTFLOAT, [](N n) { return !is_float(n); }},
    {PRED_BITOFF_0, [](N n) { return bit_offset(n) == 0; }},
    {PRED_BITOFF_1, [](N n) { return bit_offset(n) == 1; }},
    {PRED_BITOFF_2, [](N n) { return bit_offset(n) == 2; }},
    {PRED_BITOFF_3, [](N n) { return bit_offset(n) == 3; }},
    {PRED_BITOFF_4, [](N n) { return bit_offset(n) == 4; }},
    {PRED_BITOFF_5, [](N n) { return bit_offset(n) == 5; }},
    {PRED_BITOFF_6, [](N n) { return bit_offset(n) == 6; }},
    {PRED_BITOFF_7, [](N n) { return bit_offset(n) == 7; }},
    {PRED_BITF_3BIT, [](N n) { return bit_width(n) == 3; }},
    {PRED_BITF_4BIT, [](N n) { return bit_width(n) == 4; }},
    {PRED_BITF_5BIT, [](N n) { return bit_width(n) == 5; }},
    {PRED_BITF_6BIT, [](N n) { return bit_width(n) == 6; }},
    {PRED_BITF_7BIT, [](N n) { return bit_width(n) == 7; }},
    {PRED_BITF_GE_3BIT, [](N n) { return bit_width(n) > 2; }},
    {PRED_BITF_GE_5BIT, [](N n) { return bit_width(n) > 4; }},
    {PRED_TRANSBANK_ID, [](N n) { return names_object(n) && bank(n) == BANK_TRANS; }},
    {PRED_COMMON_ID, [](N n) { return bank(n) == BANK_ACCESS; }},
    {PRED_INTRABANK_ID, [](N n) { return bank(n) >= 0; }},
    {PRED_COMMON_HI_ID, [](N n) {
       return n && n->op == OP_ID && n->sym && (n->sym->flags & SF_ABSOLUTE) && n->sym->abs_addr >= 0xF01 + pred_env.access_top &&
              n->sym->abs_addr <= 0xFFF;
     }},
    {PRED_SAMEPTRFLAGS, [](N n) { return is_ptr(n) && is_ptr(L(n)) && ptr_word(n) == ptr_word(L(n)); }},
    {PRED_CODE_8_PTR, [](N n) { return to_code(n) && ptr_size(n) == 1; }},
    {PRED_SAMENOTFTNPTR, [](N n) {
       return is_ptr(n) && is_ptr(L(n)) && ptr_word(n) == ptr_word(L(n)) && !type_is_function_pointer(n->type) &&
              !type_is_function_pointer(L(n)->type);
     }},
    {PRED_NOTBYTE, [](N n) { return size(n) != 1; }},
    {PRED_HASWREG, [](N n) { return held_in(n) == REG_WREG; }},
    {PRED_NOT_REG_ON_LEFT, [](N n) { return L(n) && !held_in(L(n)); }},
    {PRED_ISLOGICAL, [](N n) { return klass(n) == AK_BIT; }},
    {PRED_SAMESAME, [](N n) { return L(n) && !tree_has_side_effects(L(n)); }},
    {PRED_ZFILL_BYTE_SHIFT, [](N n) { return (size(n) == 1 && klass(n) == AK_UNSIGNED) || (n && (op_flags(n->op) & OPF_SHIFT)); }},
    {PRED_SIGNBYTE, [](N n) { return signed_size(n, 1); }},
    {PRED_LONG_TO_BYTE, [](N n) { return conv_sizes(n, 4, 1); }},
    {PRED_WORD_TO_BYTE, [](N n) { return conv_sizes(n, 2, 1); }},
    {PRED_TRI_TO_BYTE, [](N n) { return conv_sizes(n, 3, 1); }},
    {PRED_LUNSBYTE, [](N n) { return unsigned_size(L(n), 1); }},
    {PRED_NOT_PTR, [](N n) { return !is_ptr(n); }},
    {PRED_UNSWORD, [](N n) { return unsigned_size(n, 2); }},
    {PRED_UNSBYTE, [](N n) { return unsigned_size(n, 1); }},
    {PRED_LSIGNBYTE, [](N n) { return signed_size(L(n), 1); }},
    {PRED_SMALLCONST, [](N n) { return is_con(n) && ucon(n) < 256; }},
    {PRED_SECONDBYTE, [](N n) { return ucon(n) && !(ucon(n) & ~0xFF00u); }},
    {PRED_THIRDBYTE, [](N n) { return ucon(n) && !(ucon(n) & ~0xFF0000u); }},
    {PRED_FOURTHBYTE, [](N n) { return !(ucon(n) & 0xFF000000u); }},
    {PRED_BYTE_FF, [](N n) { return is_con(n) && con(n) == 255; }},
    {PRED_BYTE_FF00, [](N n) { return is_con(n) && con(n) == 65280; }},
    {PRED_BYTE256, [](N n) { return is_con(n) && con(n) == 256; }},
    {PRED_BYTE65536, [](N n) { return is_con(n) && con(n) == 65536; }},
    {PRED_BYTE16777216, [](N n) { return is_con(n) && con(n) == 16777216; }},
    {PRED_WORDCONST, [](N n) { return is_con(n) && con(n) >= 1 && con(n) <= 65535; }},
    {PRED_ISDOUBLE, [](N n) { return float_size(n, 4); }},
    {PRED_TRIFLOAT, [](N n) { return float_size(n, 3); }},
    {PRED_EIGHT, [](N n) { return is_con(n) && con(n) == 8; }},
    {PRED_FIFTEEN, [](N n) { return is_con(n) && con(n) == 15; }},
    {PRED_SIXTEEN, [](N n) { return is_con(n) && con(n) == 16; }},
    {PRED_TWENTYTHREE, [](N n) { return is_con(n) && con(n) == 23; }},
    {PRED_TWENTYFOUR, [](N n) { return is_con(n) && con(n) == 24; }},
    {PRED_THIRTYONE, [](N n) { return is_con(n) && con(n) == 31; }},
    {PRED_THIRTYTWO, [](N n) { return is_con(n) && con(n) == 32; }},
    {PRED_SIXTYTHREE, [](N n) { return is_con(n) && con(n) == 63; }},
    {PRED_SIXTYFOUR, [](N n) { return is_con(n) && con(n) == 64; }},
    {PRED_ONETWENTYEIGHT, [](N n) { return is_con(n) && con(n) == 128; }},
    {PRED_ONETWENTYSEVEN, [](N n) { return is_con(n) && con(n) == 127; }},
    {PRED_TWELVE, [](N n) { return is_con(n) && con(n) == 12; }},
    {PRED_SEVEN, [](N n) { return is_con(n) && con(n) == 7; }},
    {PRED_L_AINT_VOID, [](N n) { return L(n) && klass(L(n)) == AK_VOID; }},
    {PRED_LSIGNWORD, [](N n) { return signed_size(L(n), 2); }},
    {PRED_LUNSWORD, [](N n) { return unsigned_size(L(n), 2); }},
    {PRED_RUNSWORD, [](N n) { return unsigned_size(R(n), 2); }},
    {PRED_LDWORD, [](N n) { return size(L(n)) == 4; }},
    {PRED_LISFARCON_PTR, [](N n) { return is_ptr(L(n)) && (ptr_word(L(n)) & (PC_FAR | PC_CONST)); }},
    {PRED_LUNSLONG, [](N n) { return unsigned_size(L(n), 4); }},
    {PRED_LSIGNLONG, [](N n) { return signed_size(L(n), 4); }},
    {PRED_LTRIWORD, [](N n) { return size(L(n)) == 3; }},
    {PRED_LUNSTRIWORD, [](N n) { return unsigned_size(L(n), 3); }},
    {PRED_LSIGNTRIWORD, [](N n) { return signed_size(L(n), 3); }},
    {PRED_LTRIFLOAT, [](N n) { return float_size(L(n), 3); }},
    {PRED_LDOUBLE, [](N n) { return float_size(L(n), 4); }},
    {PRED_ANY_RAM_PTR, [](N n) { return to_ram(n) && ptr_size(n) <= 2; }},
    {PRED_ISFSR, [](N n) { return held_in(n) >= REG_FSR0 && held_in(n) <= REG_FSR2; }},
    {PRED_FOUR, [](N n) { return is_con(n) && con(n) == 4; }},
    {PRED_FIVE, [](N n) { return is_con(n) && con(n) == 5; }},
    {PRED_SIX, [](N n) { return is_con(n) && con(n) == 6; }},
    {PRED_ONE_TO_THREE, [](N n) { return is_con(n) && con(n) >= 1 && con(n) <= 3; }},
    {PRED_BDIVOP, [](N n) { return calls(n, "___lbdiv"); }},
    {PRED_BMODOP, [](N n) { return calls(n, "___lbmod"); }},
    {PRED_NOT_VA_START, [](N n) { return !calls(n, "___va_start"); }},
    {PRED_BYTESTRUCT, [](N n) { return size(n) == 1 && is_struct(n); }},
    {PRED_SIGNBYTE_TO_LONG, [](N n) { return signed_size(L(n), 1) && size(n) == 4; }},
    {PRED_SIGNWORD_TO_LONG, [](N n) { return signed_size(L(n), 2) && size(n) == 4; }},
    {PRED_ISFLOAT, [](N n) { return is_float(n); }},
    {PRED_LISFLOAT, [](N n) { return is_float(L(n)); }},
    {PRED_UNSLONG, [](N n) { return unsigned_size(n, 4); }},
    {PRED_SIGNLONG, [](N n) { return signed_size(n, 4); }},
    {PRED_TRI_TO_DOUBLE, [](N n) { return float_size(L(n), 3) && float_size(n, 4); }},
    {PRED_UNSIGNED, [](N n) { return klass(n) == AK_UNSIGNED; }},
    {PRED_TRI_TO_LONG, [](N n) { return conv_sizes(n, 3, 4); }},
    {PRED_HASWORDREG, [](N n) { return size(n) == 2 && held_in(n); }},
    {PRED_HASBYTEREG, [](N n) { return size(n) == 1 && held_in(n); }},
    {PRED_LONG_TO_WORD, [](N n) { return conv_sizes(n, 4, 2); }},
    {PRED_USE_SWAPF, [](N n) { return n && n->op == OP_ASSIGN && nibble_swap(n); }},
    {PRED_ALWAYS, [](N) { return true; }},
    {PRED_MIXED_24_PTR, [](N n) { return to_mixed(n) && ptr_size(n) == 3; }},
    {PRED_NONVOLATILE, [](N n) { return !is_volatile(n); }},
    {PRED_SAMEID, [](N n) {
       N r = R(n);
       return L(n) && L(n)->op == OP_ID && r && r->left && r->left->op == OP_ID && r->left->sym == L(n)->sym;
     }},
    {PRED_BSF_SHIFT, [](N n) { return shift_into_itself(n); }},
    {PRED_ISFSR_LEFT, [](N n) { return held_in(L(n)) >= REG_FSR0 && held_in(L(n)) <= REG_FSR2; }},
    {PRED_RWORD, [](N n) { return size(R(n)) == 2; }},
    {PRED_LBYTE_NONVOL, [](N n) { return size(L(n)) == 1 && !is_volatile(L(n)); }},
    {PRED_LWORD_NONVOL, [](N n) { return size(L(n)) == 2 && !is_volatile(L(n)); }},
    {PRED_RIGHT_ACCESS_8_PTR, [](N n) { return to_access(R(n)) && ptr_size(R(n)) == 1; }},
    {PRED_RIGHT_CODE_8_PTR, [](N n) { return to_code(R(n)) && ptr_size(R(n)) == 1; }},
    {PRED_X_EQ_CONST_OP_X, [](N n) { return x_eq_const_op_x(n); }},
    {PRED_LLONGER, [](N n) { return size(L(n)) >= 5 && size(L(n)) <= 254; }},
    {PRED_TRIPTR, [](N n) { return is_ptr(n) && ptr_size(n) == 3; }},
    {PRED_SAMEBANK, [](N n) {
       int a = bank(L(n)), b = bank(R(n));
       return a == BANK_ACCESS || b == BANK_ACCESS || (a >= 0 && a == b);
     }},
    {PRED_ANY_16_PTR, [](N n) { return is_ptr(n) && ptr_size(n) == 2; }},
    {PRED_POWER_OF_TWO, [](N n) { return is_con(n) && con(n) > 0 && one_bit(ucon(n)); }},
    {PRED_ONE_LESS_POWER_OF_TWO, [](N n) { return is_con(n) && one_bit(ucon(n) + 1u); }},
    {PRED_SIGNWORD, [](N n) { return signed_size(n, 2); }},
    // A comparison has the truth type: its operands' signedness is tested.
    {PRED_SIGNED, [](N n) { return klass(n && (op_flags(n->op) & OPF_TRUTH) && n->left ? n->left : n) == AK_SIGNED; }},
    {PRED_RUNSBYTE, [](N n) { return unsigned_size(R(n), 1); }},
    {PRED_RSIGNBYTE, [](N n) { return signed_size(R(n), 1); }},
    {PRED_ISONE, [](N n) { return is_con(n) && con(n) == 1; }},
    {PRED_HEX80, [](N n) { return is_con(n) && con(n) == 128; }},
    {PRED_PTRCONV, [](N n) { return is_ptr(n) && L(n) && size(L(n)) == size(n); }},
    {PRED_MINUS_ONE, [](N n) { return is_con(n) && (ucon(n) & size_mask(n)) == size_mask(n); }},
    {PRED_SMALLNEG, [](N n) { return is_con(n) && con(n) >= -256 && con(n) <= -1; }},
    {PRED_ONEBIT, [](N n) { return is_con(n) && one_bit(ucon(n)); }},
    {PRED_ONEBIT_8, [](N n) { return is_con(n) && one_bit(ucon(n)) && ucon(n) >= 256 && ucon(n) <= 65535; }},
    {PRED_ONEBIT_16, [](N n) { return is_con(n) && one_bit(ucon(n)) && ucon(n) >= 65536 && ucon(n) <= 16777215; }},
    {PRED_ONEBIT_24, [](N n) { return is_con(n) && one_bit(ucon(n)) && ucon(n) > 16777215; }},
    {PRED_ONEBITCOMP, [](N n) { return is_con(n) && bits_set(~ucon(n) & size_mask(n)) == 1; }},
    {PRED_ISTWO, [](N n) { return is_con(n) && con(n) == 2; }},
    {PRED_LLONG_NONVOL, [](N n) { return size(L(n)) == 4 && !is_volatile(L(n)); }},
    {PRED_POSITIVE, [](N n) { return is_con(n) && con(n) >= 0; }},
    {PRED_SIGNCONV, [](N n) { return signed_size(L(n), 1) && size(n) > 1; }},
    {PRED_STARINC, [](N n) { return is_ptr(L(n)) && is_con(R(n)) && ucon(R(n)) == pointee_size(L(n)); }},
    {PRED_R_NULL_PTR, [](N n) { return R(n) && tree_is_zero(R(n)); }},
    {PRED_ISFAR, [](N n) { return !held_in(n) && (quals(n) & Q_FAR); }},
    {PRED_FAR_PTR, [](N n) { return to_far(n); }},
    {PRED_ISCODE, [](N n) { return !held_in(n) && in_program_memory(n) && !(quals(n) & Q_FAR); }},
    {PRED_CODE_PTR, [](N n) { return is_ptr(n) && ((ptr_word(n) & PC_CONST) || type_is_function_pointer(n->type)); }},
    {PRED_BIG_OBJECT, [](N n) { return size(n) > 255; }},
    {PRED_NEAR_STRUCTURE, [](N n) { return (quals(n) & Q_NEAR) && size(n) > 4 && is_struct(n); }},
    {PRED_PTR_TO_STRUCT, [](N n) { return is_ptr(n) && type_is_struct(type_strip(n->type)->sub); }},
    {PRED_SMALLSTRUCT, [](N n) { return size(n) <= 4 && is_struct(n); }},
    // Also the address of such an object (plus constants) and what it reaches, so RAM addresses and
    // operands never take one in program memory; bit variables are no byte operands (their symbols are
    // bit addresses).
    {PRED_ISRAM, [](N n) {
       return klass(n) != AK_BIT && (is_ram(n) || ram_address(n) || (n && n->op == OP_DEREF && ram_address(n->left, size(n) ? size(n) : 1)));
     }},
    {PRED_EVENCONST, [](N n) { return is_con(n) && !(ucon(n) & 1); }},
    {PRED_TBLPTR_1, [](N) { return pred_env.tblptr_width == 1; }},
    {PRED_TBLPTR_2, [](N) { return pred_env.tblptr_width <= 2; }},
    {PRED_TBLPTR_3, [](N) { return pred_env.tblptr_width <= 3; }},
    {PRED_CODE_16_PTR, [](N n) { return to_code(n) && ptr_size(n) == 2; }},
    {PRED_CODE_24_PTR, [](N n) { return to_code(n) && ptr_size(n) == 3; }},
    {PRED_MIXED_16_PTR, [](N n) { return to_mixed(n) && ptr_size(n) == 2; }},
    {PRED_TBLPTRU_IS_ZERO, [](N) { return pred_env.is_tblptru_zero; }},
    {PRED_FAR_16_PTR, [](N n) { return to_far(n) && ptr_size(n) == 2; }},
    {PRED_FAR_24_PTR, [](N n) { return to_far(n) && ptr_size(n) == 3; }},
    {PRED_NOLOOP, [](N n) { return delay_count(n) <= 6; }},
    {PRED_ONELOOP, [](N n) { return delay_count(n) <= 1792; }},
    {PRED_TWOLOOP, [](N n) { return delay_count(n) <= DELAY_LIMIT; }},
    {PRED_ISTHREE, [](N n) { return is_con(n) && con(n) == 3; }},
    {PRED_ISTEN, [](N n) { return is_con(n) && con(n) == 10; }},
    {PRED_LONG_TO_FARPTR, [](N n) { return size(L(n)) == 4 && size(n) == 3 && ((quals(n) & Q_FAR) || to_far(n)); }},
    {PRED_DOUBLE_TO_TRI, [](N n) { return float_size(L(n), 4) && float_size(n, 3); }},
    {PRED_UNSWORD_TO_TRI, [](N n) { return unsigned_size(L(n), 2) && size(n) == 3; }},
    {PRED_SIGNWORD_TO_TRI, [](N n) { return signed_size(L(n), 2) && size(n) == 3; }},
    {PRED_UNSBYTE_TO_TRI, [](N n) { return unsigned_size(L(n), 1) && size(n) == 3; }},
    {PRED_SIGNBYTE_TO_TRI, [](N n) { return signed_size(L(n), 1) && size(n) == 3; }},
    {PRED_NONPTR_TO_PTR, [](N n) { return is_ptr(n) && L(n) && !is_ptr(L(n)); }},
    {PRED_UNSCONV_NOT_PTR, [](N n) { return klass(L(n)) == AK_UNSIGNED && size(n) > size(L(n)) && !is_ptr(n); }},
    {PRED_VA_START, [](N n) { return calls(n, "___va_start"); }},
    {PRED_ISWREG, [](N n) { return n && n->op == OP_ID && n->sym && n->sym->name && strcmp(n->sym->name, "_WREG") == 0; }},
    {PRED_ACCESS_8_PTR, [](N n) { return to_access(n) && ptr_size(n) == 1; }},
    {PRED_LISRAM_PTR, [](N n) { return to_ram(L(n)); }},
    {PRED_LISNEAR_PTR, [](N n) { return to_access(L(n)); }},
    {PRED_UNSWORD_TO_LONG, [](N n) { return unsigned_size(L(n), 2) && size(n) == 4; }},
    {PRED_UNSCONV, [](N n) { return klass(L(n)) == AK_UNSIGNED && size(n) > size(L(n)); }},
    {PRED_SHLONG, [](N n) { return size(n) == 3 && !is_float(n); }},
    {PRED_SAMESIZE, [](N n) { return L(n) && R(n) && size(L(n)) == size(R(n)); }},
    {PRED_PTR_TO_NONPTR, [](N n) { return is_ptr(L(n)) && !is_ptr(n) && size(L(n)) == size(n); }},
    {PRED_TRIPTR_TO_NONPTR, [](N n) { return is_ptr(L(n)) && ptr_size(L(n)) == 3 && !is_ptr(n); }},
    {PRED_TRI_TO_WORD, [](N n) { return conv_sizes(n, 3, 2); }},
    {PRED_ISZERO, [](N n) { return n && ((n->op == OP_FCONST && n->fvalue == 0.0) || (is_con(n) && con(n) == 0)); }},
    {PRED_BYTE_PRODUCT, byte_product},
    {PRED_LDATA_24_PTR, [](N n) { return data_24_ptr(L(n)); }},
    {PRED_RDATA_24_PTR, [](N n) { return data_24_ptr(R(n)); }},
};

constexpr bool rows_in_order() {
  if (sizeof pred_rows / sizeof pred_rows[0] != (size_t)MD_PRED_COUNT) return false;
  for (int i = 0; i < MD_PRED_COUNT; i++)
    if (pred_rows[i].number != i + 1 || !pred_rows[i].test) return false;
  return true;
}
static_assert(rows_in_order(), "one predicate row per number, in number order");

}  // namespace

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
