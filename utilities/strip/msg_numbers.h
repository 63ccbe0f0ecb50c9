// Message numbers of dellor.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_CANT_CREATE = 378,          // can't create %s file "%s"
  MSG_UNKNOWN_RECORD = 380,       // unknown record type (%d)
  MSG_RECORD_TOO_LONG = 381,      // record "%s" too long (%d)
  MSG_INCOMPLETE_RECORD = 382,    // incomplete record: type = %d, length = %d
  MSG_WRITE_ERROR = 413,          // write error on "%s"
  MSG_RENAME_FAILED = 460,        // rename failed, error: %d, %s
};
