// Message numbers the object-record library reports.
#pragma once

enum : int {
  MSG_OBJ_INCOMPLETE_RECORD = 382,      // incomplete record: type = %d, length = %d
  MSG_OBJ_UNKNOWN_TYPE = 380,           // unknown record type (%d)
  MSG_OBJ_NO_END_RECORD = 505,          // no end record found inobject file
  MSG_OBJ_RECORD_TOO_LONG = 506,        // object file record too long: %d+%d
  MSG_OBJ_END_OF_FILE = 1044,           // end of file encountered
};
