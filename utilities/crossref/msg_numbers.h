// Message numbers of scrivet.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_TOO_MANY_SYMBOLS = 309,     // too many symbols
  MSG_OUTPUT_IS_INPUT = 398,      // output file can't be also an input file
  MSG_WRITE_ERROR = 413,          // write error on "%s"
  MSG_TOO_MANY_REFS = 674,        // too many references to "%s"
  MSG_NUL_IN_LINE = 1620,         // NUL byte in line %u of "%s"
};
