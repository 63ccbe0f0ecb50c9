// Message numbers of objdump18.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,       // unknown option "%s"
  MSG_WRITE_ERROR = 413,          // write error on "%s"
  MSG_UNEXPECTED_EOF = 300,       // unexpected end of file
  MSG_MODULE_EOF = 507,           // unexpected end of file in object file
};
