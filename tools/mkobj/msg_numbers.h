// Message numbers of mkobj.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,          // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,     // unknown option "%s"
  MSG_CANT_CREATE = 378,        // can't create %s file "%s"
};
