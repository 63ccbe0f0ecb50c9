// Message numbers that mdgen reports. Every number has an entry in
// dat/en_msgs.txt (a test checks it); the comment repeats its text.
#pragma once

enum : int {
  MSG_MD_CANT_CREATE = 378,        // can't create %s file "%s"
  MSG_MD_CANT_OPEN = 1600,         // can't open machine description "%s"
  MSG_MD_SYNTAX = 1601,            // syntax error: %s
  MSG_MD_UNKNOWN = 1602,           // unknown %s "%s"
  MSG_MD_DUPLICATE = 1603,         // duplicate %s "%s"
  MSG_MD_ARITY = 1604,             // operator "%s" takes %d operands, not %d
  MSG_MD_GOAL = 1605,              // goal "%s": %s
  MSG_MD_NO_PRODUCER = 1606,       // goal "%s" is asked for but no pattern produces it
  MSG_MD_CHAIN_CYCLE = 1607,       // chain patterns go round in a cycle through goal "%s"
  MSG_MD_PATTERN = 1608,           // pattern: %s
  MSG_MD_TEMPLATE = 1609,          // template "%s": %s
  MSG_MD_REWRITE = 1610,           // rewrite pattern: %s
  MSG_MD_CAPACITY = 1611,          // table capacity exceeded: %s
  MSG_MD_UNUSED_GOAL = 1612,       // goal "%s" is declared but never asked for (warning)
  MSG_MD_SHADOWED = 1613,          // pattern is shadowed by the pattern at line %d (warning)
  MSG_MD_LOAD = 1614,              // transition table %u%% full (longest probe %u) (warning)
  MSG_MD_USAGE = 1615,             // usage: mdgen [-n name] [-o base] [--dump] description.md
  MSG_MD_TEMPLATE_WARNING = 1616,  // template "%s": %s (warning)
};
