// Small tests on the shape of trees and on variables, shared by the
// simplifier, the statement rewriter and the register allocation of
// variables: comparison swapping, the operand-chain test, constant
// addresses, the addressing kind of an operand, the increment-by-one shape,
// the register a parameter travels in and the register class of a variable.
#include "coriant.h"
#include "regs.h"

bool type_is_pointer(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_POINTER;
}

bool type_is_struct(cg_type* t) {
  t = type_strip(t);
  return t && t->kind == TK_STRUCT;
}

// a > b becomes b < a, a <= b becomes b >= a.
node* comparison_swap(node* n) {
  if (!n || (n->op != OP_GT && n->op != OP_LE)) return n;
  node* l = n->left;
  n->left = n->right;
  n->right = l;
  n->op = n->op == OP_GT ? OP_LT : OP_GE;
  return n;
}

static bool is_float_node(const node* n) { return n && type_arith(n->type) == AK_FLOAT; }

static bool chain_stops(const node* n) {
  switch (n->op) {
    case OP_MOD:
    case OP_MUL:
    case OP_ID:
    case OP_CALL:
    case OP_DIV:
    case OP_CALLRESULT: return true;
    default: return is_float_node(n);
  }
}

// Whether an operation can be done in place through its left operand chain.
bool operand_chain(const node* n) {
  if (!n) return false;
  uint32_t size = type_size(n->type);
  if ((n->op == OP_ADD || n->op == OP_SUB) && size == 4 && !is_float_node(n)) return true;
  if ((n->op == OP_SHL || n->op == OP_SHR) && size == 1 && n->right && n->right->op == OP_CONST && n->right->value == 1)
    return true;
  if (n->op == OP_MOD || n->op == OP_MUL || n->op == OP_DIV) return false;
  if (size == 1 || is_float_node(n)) return false;
  for (const node* p = n->left; p; p = op_is_leaf(p->op) ? nullptr : p->left) {
    if (chain_stops(p)) return false;
    if (op_is_leaf(p->op)) break;
  }
  return true;
}

bool constant_address(const node* n) { return tree_is_constant(n); }

int addressing_kind(const node* n) {
  if (!n) return 0;
  if (n->op == OP_CONV && n->left && n->right) {
    cg_type* to = n->right->type;
    if (type_arith(to) == type_arith(n->left->type) && type_size(to) <= type_size(n->left->type))
      return addressing_kind(n->left);
  }
  if (n->op == OP_ADDR && n->left && n->left->op == OP_ID) return 12;
  if (op_flags(n->op) & OPF_CONST_LEAF) return 0;
  if (n->op == OP_ID || n->op == OP_REG) return 1;
  if (n->op == OP_DEREF && n->left && n->left->op == OP_ADD && n->left->left && n->left->left->op == OP_REG &&
      n->left->right && n->left->right->op == OP_CONST)
    return 2;
  return (int)(op_flags(n->op) & OPF_ARITY);
}

bool increment_by_one(const node* n) {
  if (!n || !op_is_binary(n->op) || !n->left || !n->right) return false;
  const node* l = n->left;
  bool in_register = l->op == OP_ID && l->sym && (l->sym->flags & SF_REG_RESIDENT);
  return l->op == OP_ID && !in_register && n->right->op == OP_CONST && n->right->value == 1;
}

int register_candidate(const cg_symbol* s, int position) {
  if (!s || position != 0) return REG_NONE;
  return type_size(s->type) == 1 ? REG_WREG : REG_NONE;
}

// Register classes: 58 byte registers, 55 file-select pairs, 56 word
// registers, 57 long registers.
// A 1-byte access pointer whose values all lie in the compiled stack in access
// RAM (or are null) travels in a file-select pair like a 2-byte RAM pointer:
// the pair's high byte is 0 for every such address.
bool access_pointer_in_pair(const cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  if (!t || t->kind != TK_POINTER || type_is_function_pointer(t) || !pt_is_done() || pt_frames_banked) return false;
  if (t->ptr_size && t->ptr_size != 1) return false;
  uint32_t word = pt_class_word(const_cast<cg_symbol*>(s));
  return word && !(word & ~(PC_UNKNOWN | PC_NULL)) && !pt_reaches_made_address(const_cast<cg_symbol*>(s));
}

int variable_register_class(const cg_symbol* s) {
  if (!s || (s->flags & SF_ABSOLUTE) || (type_quals(s->type) & Q_NEAR)) return 0;
  switch (type_size(s->type)) {
    case 1: return access_pointer_in_pair(s) ? 55 : 58;
    case 2: {   // a data pointer into RAM only travels in a file-select pair
      cg_type* t = type_strip(s->type);
      if (!t || t->kind != TK_POINTER || type_is_function_pointer(t) || !pt_is_done()) return 56;
      if (t->ptr_size && t->ptr_size != 2) return 0;   // a 1-byte access pointer's slot holds the low byte alone
      uint32_t word = pt_class_word(const_cast<cg_symbol*>(s));
      // The stack, access or banked RAM, never an integer made into any address (a pair holds 12 bits).
      bool ram_only = word && !(word & ~(PC_UNKNOWN | PC_ACCESS | PC_BANKED | PC_NULL)) &&
                      !pt_reaches_made_address(const_cast<cg_symbol*>(s));
      return ram_only ? 55 : 56;
    }
    case 4: return 57;
    default: return 0;
  }
}
