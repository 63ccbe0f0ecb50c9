// Message numbers used by the common library. Each program keeps its own in a
// header of the same shape; a test checks every number against dat/en_msgs.txt.
#pragma once

enum : int {
  MSG_TOO_MANY_ERRORS = 1,        // too many errors (%u)
  MSG_MALFORMED_MSG_LINE = 3,     // Malformed error information on line %u, in file %s
  MSG_BAD_ALLOC_ACTION = 10,      // Illegal action in memory allocation
  MSG_BAD_RANGE_SPEC = 11,        // Bad spec in memory range option
  MSG_MISSING_RANGE_ADDRESS = 12, // Missing address in memory range option
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_CANT_ALLOCATE = 294,        // can't allocate %u bytes of memory
  MSG_NO_NEWLINE = 337,           // line does not have a newline on the end
  MSG_BAD_LOW_ADDRESS = 443,      // bad low address "%s" in -A spec
  MSG_EXPECTED_DASH = 444,        // expected "-" in -A spec
  MSG_BAD_HIGH_ADDRESS = 445,     // bad high address "%s" in -A spec
  MSG_BAD_REPEAT = 448,           // bad repeat count "%s" in -A spec
  MSG_A_SPEC_SYNTAX = 449,        // syntax error in -A spec: %s
  MSG_ARG_TOO_LONG = 917,         // argument too long
};
