// Message numbers the driver reports (texts in dat/en_msgs.txt).
#pragma once

enum : int {
  MSG_CANT_OPEN_FILE = 141,        // can't open %s file "%s": %m
  MSG_UNKNOWN_OPTION = 168,        // unknown option "%s"
  MSG_DUPLICATE_ARCH = 816,        // duplicate ARCH specification in chipinfo file "%s" at line %d
  MSG_NO_FILES_NAME = 836,         // no file arguments
  MSG_BAD_PARAMETER_COUNT = 880,   // invalid number of parameters. Use "%s --HELP" for help
  MSG_SETUP_DONE = 881,            // setup succeeded
  MSG_SETUP_FAILED = 883,          // Setup failed.
  MSG_UNKNOWN_FILE_TYPE = 894,     // unknown source file type "%s"
  MSG_GET_AND_SET = 895,           // can't request and specify options in the one command
  MSG_NO_DATA_RANGES = 896,        // no memory ranges specified for data space
  MSG_NO_CODE_RANGES = 897,        // no memory ranges specified for program space
  MSG_NO_CHIP = 902,               // no chip name specified; use "%s --CHIPINFO" ...
  MSG_BAD_OPTION_FORMAT = 904,     // illegal format specified in "%s" option
  MSG_BAD_APPLICATION = 905,       // illegal application specified in "%s" option
  MSG_CANT_OPEN_OPTION_FILE = 899, // can't open option file "%s" for application "%s": %m
  MSG_EXEC_FAILED = 900,           // exec failed: %s
  MSG_BAD_MEMORY_SPEC = 906,       // bad "%s" memory option specification
  MSG_UNKNOWN_SPACE_TAG = 907,     // unknown memory space tag "%s" in "%s" option specification
  MSG_EXIT_STATUS = 908,           // exit status = %d
  MSG_STRICT = 913,                // "%s" option may cause compiler errors in some standard header files
  MSG_CHIPINFO = 919,              // %s in chipinfo file "%s" at line %d
  MSG_EMPTY_CHIPINFO = 920,        // empty chipinfo file
  MSG_CHIP_NOT_PRESENT = 922,      // chip "%s" not present in chipinfo file "%s"
  MSG_UNKNOWN_SUBOPTION = 923,     // unknown suboption "%s"
  MSG_MISSING_ARGUMENT = 924,      // missing argument to "%s" option
  MSG_EXTRA_ARGUMENT = 925,        // extraneous argument to "%s" option
  MSG_DUPLICATE_OPTION = 926,      // duplicate "%s" option
  MSG_BAD_OPTION_VALUE = 928,      // bad "%s" option value
  MSG_BAD_OPTION_RANGES = 929,     // bad "%s" option ranges
  MSG_BAD_OPTION_SPEC = 930,       // bad "%s" option specification
  MSG_NO_COMMAND_FILE = 931,       // command file not specified
  MSG_NO_FILES = 939,              // no file arguments
  MSG_BAD_ASSIGNMENT = 941,        // bad "%s" assignment; USAGE: %s%s
  MSG_CHIP_MISSING_KEY = 1015,     // missing "%s" specification in chipinfo file "%s" at line %d
  MSG_CHIP_KEY_COUNT = 1018,       // illegal number of "%s" specification%s (%u found; %u expected) ...
  MSG_CHIP_DUPLICATE_KEY = 1019,   // duplicate "%s" specification in chipinfo file "%s" at line %d
  MSG_CHIP_UNKNOWN_KEY = 1020,     // unknown attribute "%s" in chipinfo file "%s" at line %d
  MSG_CHIP_BAD_VALUE = 1021,       // syntax error reading "%s" value in chipinfo file "%s" at line %d
  MSG_CHIP_BAD_RANGE = 1022,       // syntax error reading "%s" range in chipinfo file "%s" at line %d
  MSG_CHIP_SYNTAX = 1024,          // syntax error in chipinfo file "%s" at line %d
  MSG_CHIP_UNKNOWN_ARCH = 1025,    // unknown architecture in chipinfo file "%s" at line %d
  MSG_CHIP_NO_ARCH = 1026,         // missing architecture in chipinfo file "%s" at line %d
  MSG_NO_DIRECTORY = 1180,         // directory "%s" does not exist
  MSG_OBSOLETE_OPTIONS = 1207,     // some of the command line options you are using are now obsolete
  MSG_OBSOLETE_HELP = 1208,        // use --help option or refer to the user manual for option details
  MSG_MEMORY_TYPE = 1211,          // Memory type "%s" is not valid for this device
  MSG_NO_INSTALL_DIR = 1228,       // unable to locate installation directory
  MSG_ERRATA_HEAD = 1233,          // Employing %s errata work-arounds:
  MSG_ERRATA_ITEM = 1234,          //  * %s
  MSG_BAD_ARGUMENT = 1236,         // invalid argument to %s: %s
  MSG_BAD_START = 1241,            // bad start address in %s
  MSG_BAD_END = 1242,              // bad end address in %s
  MSG_BAD_DEST = 1243,             // bad destination address in %s
  MSG_OUTDIR_CONFLICT = 1255,      // conflicting paths for output directory
  MSG_SPEED_AND_SPACE = 1259,      // can't optimize for both speed and space
  MSG_BAD_TBLPTR_SIZE = 1283,      // illegal table pointer address size %lu (__activetblptr)
};
