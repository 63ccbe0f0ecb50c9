// Message numbers of ferrin.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,            // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,       // unknown option "%s"
  MSG_CANT_ALLOCATE = 294,        // can't allocate %u bytes of memory
  MSG_CANT_CREATE = 378,          // can't create %s file "%s"
  MSG_WRITE_ERROR = 413,          // write error on "%s"
  MSG_HEX_CHECKSUM = 636,         // checksum error in Intel HEX file "%s" on line %d
  MSG_MISSING_ARGUMENT = 924,     // missing argument to "%s" option
  MSG_BAD_OPTION_VALUE = 928,     // bad "%s" option value
  MSG_BAD_OPTION_SPEC = 930,      // bad "%s" option specification
  MSG_BAD_ASSIGNMENT = 941,       // bad "%s" assignment; USAGE: %s%s
  MSG_BAD_HEX_CHARACTER = 942,    // illegal character in hex file
  MSG_DATA_CONFLICT = 944,        // data conflict at address %Xh between %s and %s
  MSG_INDETERMINATE = 945,        // checksum range (%Xh to %Xh) contained an indeterminate value
  MSG_CK_WIDTH = 948,             // checksum result width must be between 1 and 4 bytes
  MSG_CK_RANGE = 949,             // start of checksum range must be less than end of range
  MSG_FILL_RANGE = 951,           // start of fill range must be less than end of range
  MSG_UNKNOWN_HELP = 953,         // unknown -HELP sub-option: %s
  MSG_SERIAL_WIDTH = 956,         // -SERIAL value must be between 1 and %d bytes long
  MSG_TOO_MANY_INPUTS = 958,      // too many input files specified; %d file maximum
  MSG_RECORD_TYPE = 960,          // unexpected record type (%X) on line %d of "%s"
  MSG_FORCED_CONFLICT = 962,      // forced data conflict at address %Xh between %s and %s
  MSG_CK_VOIDS = 963,             // checksum range includes voids or unspecified memory locations
  MSG_NO_END_RECORD = 966,        // no END record for HEX file "%s"
  MSG_BANNER = 1030,              // FERRIN - Intel hex editing utility (Build 1.%i)
  MSG_USAGE = 1031,               // USAGE: %s [input1.hex] [input2.hex]... [inputN.hex] [options]
  MSG_HELP_HINT = 1032,           // use --HELP=<option> for usage of these command line options
  MSG_OPTIONS_HEADING = 1033,     // available command-line options:
  MSG_TYPE_FOR_OPTIONS = 1034,    // type "%s" for available options
  MSG_TOO_MANY = 1198,            // too many "%s" specifications; %d maximum
  MSG_FIND_WIDTHS = 1201,         // all FIND/REPLACE code specifications must be of equal width
  MSG_UNKNOWN_FORMAT = 1202,      // unknown format requested in -FORMAT: %s
  MSG_UNPAIRED_NIBBLE = 1203,     // unpaired nibble in %s value will be truncated
  MSG_CODE_WIDTH = 1204,          // %s value must be between 1 and %d bytes long
  MSG_FOUND = 1212,               // Found %s (%0*lXh) at address %lXh
  MSG_UNKNOWN_ALGORITHM = 1240,   // unknown checksum algorithm type (%i)
  MSG_NEED_POSITIVE = 1245,       // value greater than zero required for %s
};
