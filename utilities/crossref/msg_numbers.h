// Message numbers of scrivet.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_TOO_MANY_SYMBOLS = 309,     // too many symbols
  MSG_TOO_MANY_REFS = 674,        // too many references to "%s"
};
