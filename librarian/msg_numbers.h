// Message numbers of shelvan.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,             // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,        // unknown option "%s"
  MSG_UNEXPECTED_EOF = 300,        // unexpected end of file
  MSG_CANT_CREATE = 378,           // can't create %s file "%s"
  MSG_OUTPUT_IS_INPUT = 398,       // output file can't be also an input file
  MSG_WRITE_ERROR = 413,           // write error on "%s"
  MSG_USAGE = 1500,                // usage: shelvan [-Wlevel] r library file... | o library module...
  MSG_NO_SUCH_MODULE = 1501,       // module "%s" not found in library "%s"
  MSG_LIBRARY_TOO_LARGE = 1502,    // library "%s" too large for its directory
};
