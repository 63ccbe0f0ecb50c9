// Message numbers of mkobj.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,          // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,     // unknown option "%s"
  MSG_CANT_CREATE = 378,        // can't create %s file "%s"
  MSG_UNKNOWN_LINE = 1400,      // unknown instruction or directive "%s"
  MSG_MISSING_WORD = 1401,      // missing operand for "%s"
  MSG_BAD_WORD = 1402,          // illegal operand "%s"
  MSG_TOO_MANY_WORDS = 1403,    // too many operands for "%s"
};
