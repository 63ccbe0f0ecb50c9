// The English message texts built into every program (generated from
// dat/en_msgs.txt at build time). The table ends with a null text.
#pragma once

struct msg_builtin_entry {
  int number;
  const char* kind;     // "F", "E", "M" or a warning level
  const char* text;
};
extern const msg_builtin_entry msg_builtin_table[];
