// Message numbers of lisker.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,          // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,     // unknown option "%s"
  MSG_CANT_CREATE = 378,        // can't create %s file "%s"
  MSG_OUTPUT_IS_INPUT = 398,    // output file can't be also an input file
  MSG_WRITE_ERROR = 413,        // write error on "%s"
  MSG_BAD_TAB_ARG = 670,        // bad argument to -T
  MSG_TAB_RANGE = 671,          // argument to -T should be in range 1 to 64
  MSG_NUL_IN_LINE = 1620,       // NUL byte in line %u of "%s"
};
