// Message numbers that the code generator reports. Every number has an entry
// in dat/en_msgs.txt (a test checks it); the comment repeats its text.
#pragma once

enum : int {
  MSG_CANT_OPEN_INPUT = 140,            // can't open %s file "%s": %m (error)
  MSG_CANT_OPEN_FATAL = 141,            // can't open %s file "%s": %m (fatal)
  MSG_FUNC_REDEFINED = 237,             // function "%s" redefined
  MSG_TOO_MANY_INIT = 240,              // too many initializers
  MSG_BAD_STORAGE_CLASS = 267,          // bad storage class
  MSG_UNEXPECTED_EOF = 300,             // unexpected end of file
  MSG_CANT_CREATE_FATAL = 378,          // can't create %s file "%s"
  MSG_CANT_CREATE = 461,                // can't create %s file "%s"
  MSG_NEVER_CALLED = 520,               // function "%s" is never called
  MSG_ONE_LEVEL = 692,                  // interrupt function "%s" may only have one interrupt level
  MSG_UNKNOWN_PREDICATE = 689,          // unknown predicate "%s" (fatal; the number when it has no name)
  MSG_ENUM_TRUNCATED = 700,             // truncation of enumerated value
  MSG_MATCH_DEPTH = 701,                // unreasonable matching depth (fatal)
  MSG_MATCH_BAD_GN = 703,               // bad GN (fatal): result kind 5 on a node without a register
  MSG_MATCH_BAD_RET_MASK = 704,         // bad RET_MASK (fatal): result kind 7
  MSG_BAD_CODE = 714,                   // bad intermediate code
  MSG_BAD_PRAGMA = 715,                 // bad pragma "%c"
  MSG_BAD_M_OPTION = 716,               // bad argument to -M option "%s"
  MSG_ILLEGAL_SWITCH = 717,             // illegal switch "%c"
  MSG_BAD_VERSION = 718,                // incompatible intermediate code version; should be %d.%d
  MSG_COUNT_NOT_CONST = 721,            // element count must be constant expression
  MSG_BAD_VAR_SYNTAX = 722,             // bad variable syntax in intermediate code
  MSG_BAD_OP = 730,                     // bad op "%s"
  MSG_BAD_PSECT_PRAGMA = 733,           // bad string "%s" in pragma "psect"
  MSG_TOO_MANY_PSECTS = 734,            // too many "psect" pragmas
  MSG_BAD_STACK_PRAGMA = 735,           // bad string "%s" in pragma "stack_size"
  MSG_BOTH_STACK_MODES = 736,           // specification of both SYS_MODE and USR_MODE stack is illegal
  MSG_BAD_SWITCH_PRAGMA = 737,          // unknown argument "%s" to pragma "switch"
  MSG_BAD_RETURN_OFFSET = 738,          // unreasonable return offset (%d) specified with pragma "return_offset"
  MSG_CLOSE_OUTPUT = 739,               // error closing output file
  MSG_BITFIELD_TOO_LARGE = 741,         // bitfield too large (%d bits)
  MSG_DIVIDE_BY_ZERO_ERROR = 743,       // divide by zero (error)
  MSG_CONST_NOT_INIT = 746,             // object "%s" qualified const, but not initialized
  MSG_BAD_Z_OPTION = 747,               // unrecognized option "%c" to -Z
  MSG_UNKNOWN_REGISTER = 749,           // unknown register name "%s" used with pragma
  MSG_CONST_LOGICAL = 750,              // constant operand to || or &&
  MSG_ARITH_OVERFLOW = 751,             // arithmetic overflow in constant expression
  MSG_SHORTER_TYPE = 752,               // conversion to shorter data type
  MSG_UNDEFINED_SHIFT = 753,            // undefined shift (%ld bits)
  MSG_BITFIELD_COMPARE = 754,           // bitfield comparison out of range
  MSG_DIVIDE_BY_ZERO = 755,             // divide by zero (warning)
  MSG_CONST_BRANCH = 757,               // constant conditional branch
  MSG_ASSIGN_IN_CONDITION = 758,        // constant conditional branch: possible use of "=" instead of "=="
  MSG_NO_CODE = 759,                    // expression generates no code
  MSG_NO_EFFECT = 760,                  // portion of expression has no effect
  MSG_SIZEOF_ZERO = 761,                // sizeof yields 0
  MSG_BITFIELD_ASSIGN_TRUNCATED = 762,  // constant truncated when assigned to bitfield
  MSG_CONST_QUESTION = 763,             // constant left operand to "? :" operator
  MSG_MISMATCHED_COMPARISON = 764,      // mismatched comparison
  MSG_DEGENERATE_UNSIGNED = 765,        // degenerate unsigned comparison
  MSG_DEGENERATE_SIGNED = 766,          // degenerate signed comparison
  MSG_CONST_TO_BITFIELD = 767,          // constant truncated to bitfield width
  MSG_CONST_RELATIONAL = 768,           // constant relational expression
  MSG_ASSERTION = 1058,                 // assertion
  MSG_PERSISTENT_INIT = 1081,           // static initialization of persistent variable "%s"
  MSG_ZERO_ELEMENT = 1082,              // size of initialized array element is zero
  MSG_RECURSIVE = 1089,                 // recursive function call to "%s"
  MSG_NOT_USED = 1090,                  // variable "%s" is not used
  MSG_BAD_DERIVED = 1094,               // bad derived type
  MSG_BAD_TYPESUB = 1095,               // bad call to typeSub()
  MSG_SHOULD_BE_UNQUALIFIED = 1096,     // type should be unqualified
  MSG_UNKNOWN_TYPE_STRING = 1097,       // unknown type string "%s"
  MSG_CONFLICTING_DECL = 1098,          // conflicting declarations for variable "%s" (%s:%d)
  MSG_UNQUALIFIED_ERROR = 1104,         // unqualified error
  MSG_BAD_J_PATH = 1118,                // bad string "%s" in getexpr(J)
  MSG_BAD_PATH = 1119,                  // bad string "%s" in getexpr(LRN)
  MSG_EXPRESSION_ERROR = 1121,          // expression error
  MSG_LEVEL_TOO_HIGH = 1179,            // interrupt level for function "%s" may not exceed %d
  MSG_UNINITIALISED_POINTER = 1230,     // dereferencing uninitialized pointer "%s"
  MSG_NEVER_GIVEN_VALUE = 1257,         // local variable "%s" is used but never given a value
  MSG_UNSAFE_POINTER = 1264,            // unsafe pointer conversion
};
