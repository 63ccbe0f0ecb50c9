// Message numbers of asteron.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,             // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,        // unknown option "%s"
  MSG_DIGIT_RANGE = 223,           // digit out of range
  MSG_CHAR_CONST_LONG = 226,       // char const too long
  MSG_ILLEGAL_CHAR = 228,          // illegal character (0x%X)
  MSG_CANT_CREATE = 378,           // can't create %s file "%s"
  MSG_OUTPUT_IS_INPUT = 398,       // output file can't be also an input file
  MSG_WRITE_ERROR = 413,           // write error on "%s"
  MSG_TOO_MANY_INPUTS = 611,       // too many input files
  MSG_NO_INPUT = 614,              // no input files specified
  MSG_UNKNOWN_OP = 1400,           // unknown instruction or directive "%s"
  MSG_MISSING_OPERAND = 1401,      // missing operand for "%s"
  MSG_BAD_OPERAND = 1402,          // illegal operand "%s"
  MSG_TOO_MANY_OPERANDS = 1403,    // too many operands for "%s"
  MSG_OUT_OF_RANGE = 1404,         // value %lld out of range (%lld to %lld)
  MSG_UNTERMINATED_STRING = 1405,  // unterminated string
  MSG_EXPR_SYNTAX = 1406,          // expression syntax error at "%s"
  MSG_MULTIPLE_DEF = 1407,         // symbol "%s" is defined more than once
  MSG_DIV_ZERO = 1408,             // division by zero
  MSG_BRANCH_RANGE = 1409,         // branch target out of range (%lld words)
  MSG_NOT_ABSOLUTE = 1410,         // "%s" needs an absolute value known in the first pass
  MSG_BAD_PSECT_FLAG = 1413,       // bad psect flag "%s"
  MSG_PSECT_CONFLICT = 1414,       // psect "%s" declared with another %s
  MSG_CIRCULAR = 1415,             // circular definition of symbol "%s"
  MSG_NEEDS_NAME = 1416,           // "%s" needs a name
  MSG_NOT_A_LABEL = 1417,          // "%s" is not a label of this module
  MSG_NO_SETTLE = 1418,            // code size does not settle after %d passes
  MSG_BAD_NUMBER = 1419,           // bad floating constant "%s"
  MSG_NAME_TOO_LONG = 1420,        // name of %u characters is too long (at most %u)
};
