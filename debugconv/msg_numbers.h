// Message numbers of vantrel.
#pragma once

enum : int {
  MSG_CANT_OPEN = 141,             // can't open %s file "%s": %m
  MSG_CANT_CREATE = 378,           // can't create %s file "%s"
  MSG_MISSING_W = 393,             // missing argument to -W
  MSG_WRITE_ERROR = 413,           // write error on "%s"
  MSG_BAD_W = 523,                 // argument to -W option (%d) illegal and ignored
  MSG_NULL_FORMAT = 602,           // null file format name
  MSG_AMBIGUOUS_FORMAT = 603,      // ambiguous file format name "%s"
  MSG_UNKNOWN_FORMAT = 604,        // unknown file format name "%s"
  MSG_NOT_RECOGNIZED = 605,        // did not recognize format of input file
  MSG_SYMBOL_TABLES = 606,         // inconsistent symbol tables
  MSG_LINE_TABLES = 607,           // inconsistent line number tables
  MSG_BAD_PATHSPEC = 608,          // bad path specification
  MSG_MISSING_PROCESSOR = 609,     // missing processor spec after -P
  MSG_MISSING_CLASSES = 610,       // missing psect classes after -N
  MSG_TOO_MANY_INPUTS = 611,       // too many input files
  MSG_TOO_MANY_OUTPUTS = 612,      // too many output files
  MSG_NO_OUTPUT_FORMAT = 613,      // no output file format specified
  MSG_NO_INPUTS = 614,             // no input files specified
  MSG_COD_DATA = 618,              // error reading COD file data
  MSG_COD_SYMBOLS = 619,           // I/O error reading symbol table
  MSG_COD_FILE_INDEX = 620,        // filename index out of range in line number record
  MSG_TYPE_HASH = 623,             // bad class in type hashing
  MSG_TYPE_COMPARE = 624,          // bad class in type compare
  MSG_SDB_MISSING = 627,           // missing "%c" in SDB file "%s" line %u column %u
  MSG_SDB_STORAGE = 629,           // bad storage class "%s" in SDB file "%s" line %u column %u
  MSG_SDB_PREFIX = 630,            // invalid syntax for prefix list in SDB file "%s"
  MSG_SDB_SYNTAX = 631,            // syntax error at token "%s" in SDB file "%s" line %u column %u
  MSG_ADDRESS_SIZE = 632,          // can't handle address size (%lu)
  MSG_DUMP_ERROR = 634,            // error dumping "%s"
  MSG_BAD_HEX = 635,               // invalid HEX file "%s" on line %d
  MSG_HEX_CHECKSUM = 636,          // checksum error in Intel HEX file "%s" on line %d
  MSG_UNKNOWN_PREFIX = 637,        // unknown prefix "%s" in SDB file "%s"
  MSG_DWARF_EXT_ZERO = 640,        // zero length on extended opcode
  MSG_DWARF_EXT_ADDRESS = 641,     // can't handle extended address size (%ld)
  MSG_DWARF_EXT_SHORT = 642,       // short length on extended opcode
  MSG_DWARF_EXT_BAD = 643,         // bad length on extended opcode
  MSG_DWARF_LINE_LENGTH = 644,     // invalid length (%lu) should be >= 14
  MSG_DWARF_OP_BASE = 645,         // bad length (op_base)
  MSG_DWARF_INCLUDES = 646,        // bad size (includes)
  MSG_DWARF_PROLOG = 647,          // prolog length was %d not %d
  MSG_DWARF_STMT_OFFSET = 648,     // bad statement list offset: 0x%08lX
  MSG_DWARF_STMT_SIZE = 649,       // bad statement list size: 0x%08lX
  MSG_DWARF_CFA_OP = 650,          // unknown call frame instruction: 0x%02lX
  MSG_DWARF_CIE_LENGTH = 651,      // invalid length (%lu) should be >= 6
  MSG_DWARF_CIE_PAST = 652,        // CIE data runs past end of entry
  MSG_DWARF_FDE_LENGTH = 653,      // invalid length (%lu) should be >= 8
  MSG_DWARF_CIE_OFFSET = 654,      // bad CIE offset: 0x%08lX
  MSG_DWARF_CIE_ID = 655,          // referenced CIE_id not 0x%08lX
  MSG_DWARF_FDE_PAST = 656,        // FDE data runs past end of entry
  MSG_DWARF_ENTRY_SIZE = 657,      // bad entry size (0x%08lX)
  MSG_DWARF_ABBREV_INDEX = 658,    // unknown abbreviation table index
  MSG_DWARF_LENGTH_7 = 659,        // invalid length (%lu); should be >= 7
  MSG_DWARF_ABBREV_OFFSET = 660,   // invalid abbreviation table offset; should be < 0x%08lX
  MSG_DWARF_ADDRESS_SIZE = 661,    // can't handle address size (%u)
  MSG_DWARF_GARBAGE = 662,         // garbage at end of compilation unit
  MSG_DWARF_LENGTH_20 = 663,       // invalid length (%lu); should be >= 20
  MSG_DWARF_LENGTH_10 = 664,       // invalid length (%lu); should be >= 10
  MSG_DWARF_LOC_PAST = 665,        // location expression runs past end of allocated block
  MSG_DWARF_SHORT_READ = 666,      // short read on "%s" (%s)
  MSG_DWARF_NO_ABBREV = 667,       // missing abbreviation table
  MSG_NO_MACHINE = 668,            // prefix list did not match any SDB types
  MSG_MANY_MACHINES = 669,         // prefix list matched more than one SDB type
  MSG_SHORT_READ = 1037,           // short read on %s
  MSG_LINE_RANGE = 1289,           // line range limit exceeded, debugging may be affected
  MSG_PE_FILE_NUMBER = 1600,       // file number %u in P&E map file "%s" names no file
  MSG_PE_TOO_MANY = 1601,          // too many %s for P&E map file "%s" (%u)
  MSG_SDB_NESTING = 1602,          // blocks nested deeper than %d in SDB file "%s" line %u
};
