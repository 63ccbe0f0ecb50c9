// The tree operators of the parser, once: the text the intermediate code
// spells each with, the number of operands written after it, the precedence
// of the expression parser and its flags. The intermediate-code checker
// (tools/icode_check.cpp) reads the same rows.
#pragma once
#include "parsel.h"

enum op_flag : unsigned {
  OF_BINARY = 0x1,      // takes a left operand (binary operator)
  OF_UNARY_FORM = 0x2,  // has a unary form (code less 12)
  OF_RIGHT = 0x4,       // right-associative
  OF_CONST = 0x8,       // usable in constant expressions
  OF_SHIFT = 0x10,      // the right operand is promoted on its own
  OF_SIGNED = 0x20,     // signedness matters
  OF_BIT_OK = 0x40,     // legal on bit operands
  OF_ASSIGN = 0x80,     // an assignment
  OF_COMPARE = 0x100,   // a comparison (truth-valued result)
  OF_LOGICAL = 0x200,   // && || !
  OF_INTEGRAL = 0x400,  // integral operands only
};

struct op_row {
  int code;             // operator code (token code for operator tokens)
  const char* text;     // spelling in the intermediate code
  int arity;            // operands written after it: 0 leaf, 1, 2
  int prec;             // precedence in the expression parser
  unsigned flags;
};

inline constexpr op_row op_rows[] = {
    {T_LPAREN, "(", 2, 30, OF_BINARY},
    {T_RPAREN, ")", 1, 2, 0},
    {T_LBRACK, "[", 2, 30, OF_BINARY},
    {T_RBRACK, "]", 0, 2, 0},
    {T_DOT, ".", 2, 30, OF_BINARY},
    {T_ARROW, "->", 2, 30, OF_BINARY},
    {T_DEREF, "*U", 1, 28, OF_RIGHT},
    {T_ADDR, "&U", 1, 28, OF_RIGHT},
    {T_NEG, "-U", 1, 28, OF_RIGHT | OF_CONST},
    {T_UPLUS, "+U", 1, 28, OF_RIGHT | OF_CONST},
    {T_NOT, "!", 1, 28, OF_RIGHT | OF_CONST | OF_BIT_OK | OF_LOGICAL},
    {T_TILDE, "~", 1, 28, OF_RIGHT | OF_CONST | OF_INTEGRAL},
    {T_INC, "=+", 2, 28, OF_RIGHT | OF_ASSIGN},
    {T_POSTINC, "++", 2, 30, OF_BINARY | OF_ASSIGN},
    {T_DEC, "=-", 2, 28, OF_RIGHT | OF_ASSIGN},
    {T_POSTDEC, "--", 2, 30, OF_BINARY | OF_ASSIGN},
    {T_SIZEOF, "#", 1, 28, OF_RIGHT | OF_CONST},
    {T_STAR, "*", 2, 26, OF_BINARY | OF_UNARY_FORM | OF_CONST},
    {T_AMP, "&", 2, 17, OF_BINARY | OF_UNARY_FORM | OF_CONST | OF_BIT_OK | OF_INTEGRAL},
    {T_MINUS, "-", 2, 24, OF_BINARY | OF_UNARY_FORM | OF_CONST},
    {T_PLUS, "+", 2, 24, OF_BINARY | OF_UNARY_FORM | OF_CONST},
    {T_DIV, "/", 2, 26, OF_BINARY | OF_CONST | OF_SIGNED},
    {T_MOD, "%", 2, 26, OF_BINARY | OF_CONST | OF_SIGNED | OF_INTEGRAL},
    {T_SHR, ">>", 2, 22, OF_BINARY | OF_CONST | OF_SHIFT | OF_INTEGRAL},
    {T_SHL, "<<", 2, 22, OF_BINARY | OF_CONST | OF_SHIFT | OF_INTEGRAL},
    {T_LT, "<", 2, 20, OF_BINARY | OF_CONST | OF_SIGNED | OF_COMPARE},
    {T_GT, ">", 2, 20, OF_BINARY | OF_CONST | OF_SIGNED | OF_COMPARE},
    {T_LE, "<=", 2, 20, OF_BINARY | OF_CONST | OF_SIGNED | OF_COMPARE},
    {T_GE, ">=", 2, 20, OF_BINARY | OF_CONST | OF_SIGNED | OF_COMPARE},
    {T_EQ, "==", 2, 18, OF_BINARY | OF_CONST | OF_BIT_OK | OF_COMPARE},
    {T_NE, "!=", 2, 18, OF_BINARY | OF_CONST | OF_BIT_OK | OF_COMPARE},
    {T_XOR, "^", 2, 16, OF_BINARY | OF_CONST | OF_BIT_OK | OF_INTEGRAL},
    {T_OR, "|", 2, 15, OF_BINARY | OF_CONST | OF_BIT_OK | OF_INTEGRAL},
    {T_ANDAND, "&&", 2, 14, OF_BINARY | OF_CONST | OF_BIT_OK | OF_LOGICAL},
    {T_OROR, "||", 2, 13, OF_BINARY | OF_CONST | OF_BIT_OK | OF_LOGICAL},
    {T_QUEST, "?", 2, 12, OF_BINARY | OF_RIGHT | OF_CONST},
    {T_COLON, ":", 2, 6, OF_BINARY | OF_RIGHT | OF_CONST},
    {T_ASSIGN, "=", 2, 10, OF_BINARY | OF_RIGHT | OF_BIT_OK | OF_ASSIGN},
    {T_ADD_ASSIGN, "=+", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN},
    {T_SUB_ASSIGN, "=-", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN},
    {T_MUL_ASSIGN, "=*", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN},
    {T_DIV_ASSIGN, "=/", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_SIGNED},
    {T_MOD_ASSIGN, "=%", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_SIGNED | OF_INTEGRAL},
    {T_SHR_ASSIGN, "=>>", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_SHIFT | OF_INTEGRAL},
    {T_SHL_ASSIGN, "=<<", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_SHIFT | OF_INTEGRAL},
    {T_AND_ASSIGN, "=&", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_BIT_OK | OF_INTEGRAL},
    {T_XOR_ASSIGN, "=^", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_BIT_OK | OF_INTEGRAL},
    {T_OR_ASSIGN, "=|", 2, 10, OF_BINARY | OF_RIGHT | OF_ASSIGN | OF_BIT_OK | OF_INTEGRAL},
    {T_COMMA, ";", 2, 7, OF_BINARY},
    {T_IDENT, "", 0, 0, 0},
    {T_ICONST, "", 0, 0, OF_CONST},
    {T_STRING, ":s", 0, 0, 0},
    {T_MEMBER, "", 0, 0, 0},
    {T_FCONST, "", 0, 0, 0},
    {T_ITTYPE, "#T", 1, 28, OF_RIGHT},
    {O_CONV, "->", 2, 0, OF_CONST},
    {O_LABEL, ":U", 1, 0, 0},
    {O_ENDLABEL, ":UE", 1, 0, 0},
    {O_JUMP, "$U", 1, 0, 0},
    {O_CJUMP, "$", 2, 0, 0},
    {O_JUMPEND, "$UE", 1, 0, 0},
    {O_RETVAL, ")", 1, 0, 0},
    {O_ARGC1, "(1", 1, 0, 0},
    {O_ARGC1 + 1, "(2", 1, 0, 0},
    {O_ARGC1 + 2, "(3", 1, 0, 0},
    {O_ARGC1 + 3, "(4", 1, 0, 0},
    {O_VARARG, "(.", 1, 0, 0},
    {O_EMPTY, "..", 0, 0, 0},
    {O_SEQ, ";", 2, 0, 0},
    {O_ARG, ",", 2, 0, 0},
    {O_INIT, ":=", 2, 0, 0},
    {O_SWITCH, "[\\", 2, 0, 0},
    {O_TYPE, "", 0, 0, 0},
    {O_SMALL, "", 0, 0, 0},
    {O_NAME, "", 0, 0, 0},
};

int op_precedence(int op);
unsigned op_flags(int op);
