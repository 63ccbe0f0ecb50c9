// Message numbers of purlow.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,       // unknown option "%s"
  MSG_MISSING_W = 393,            // missing argument to -W
  MSG_OUTPUT_IS_INPUT = 398,      // output file can't be also an input file
  MSG_BAD_F = 402,                // bad argument to -F
  MSG_BAD_E = 403,                // bad -E option: "%s"
  MSG_BAD_LENGTH = 404,           // bad maximum length value to -<digits>
  MSG_BAD_ROUNDING = 405,         // bad record size rounding value to -<digits>
  MSG_BAD_A = 406,                // bad argument to -A
  MSG_BAD_U = 407,                // bad argument to -U
  MSG_BAD_B = 408,                // bad argument to -B
  MSG_BAD_P = 409,                // bad argument to -P
  MSG_BAD_COMBINATION = 410,      // bad combination of options
  MSG_TEXT_NOT_AT_0 = 412,        // text does not start at 0
  MSG_WRITE_ERROR = 413,          // write error on "%s"
  MSG_COFF_TEXT_OFFSET = 415,     // text offset too low in COFF file
  MSG_BAD_TEKHEX_CHAR = 416,      // bad character (0%d) in extended TEKHEX line
  MSG_IMAGE_TOO_BIG = 418,        // image too big
  MSG_NOT_ABSOLUTE = 419,         // object file is not absolute
  MSG_TOO_MANY_RELOCS = 420,      // too many relocation items
  MSG_TOO_MANY_SEGMENTS = 421,    // too many segments
  MSG_NO_END_RECORD = 422,        // no end record
  MSG_BAD_RECORD_TYPE = 423,      // illegal record type
  MSG_RECORD_TOO_LONG = 424,      // record too long
  MSG_INCOMPLETE_RECORD = 425,    // incomplete record
  MSG_CHECKSUM_SYNTAX = 427,      // syntax error in checksum list
  MSG_TOO_MANY_FIXUPS = 428,      // too many segment fixups
  MSG_BAD_FIXUPS = 429,           // bad segment fixups
  MSG_BAD_CHECKSUM_SPEC = 430,    // bad checksum specification
  MSG_BAD_W_LEVEL = 523,          // argument to -W option (%d) illegal and ignored
  MSG_USAGE = 529,                // usage: purlow [-Ssymfile] [object-file [hex-file]]
  MSG_MISSING_FILENAME = 673,     // missing filename after %s option
  MSG_CLOSE_ERROR = 739,          // error closing output file
  MSG_CHECKSUM_PLACED = 940,      // %d-bit checksum %02lX placed at %04lX
  MSG_OVERWRITTEN = 1343,         // hexfile data at address 0x%lX (0x%2.2X) overwritten with 0x%2.2X
};
