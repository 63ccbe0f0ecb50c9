// ferrin's option table: name, syntax, help and example of each option, as
// -HELP prints them and as a bad option quotes them back.
#include <cstdio>
#include <cstring>

#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"

// Holds the wording of the command line in one table and prints it in two ways: as the usage part
// of a fatal message and as help on standard output. The option parsers name a row by its ROW_
// constant when they call usage_error, so the order here and the order of those constants must
// change together. help_option serves -HELP: with a name it goes through help_row to
// print_one_row, without one it prints the banner and walks the whole table. Both usage_error and
// help_option end the run instead of returning to the parser.
const option_row OPTION_ROWS[N_ROWS] = {
    {"file.hex", "[r[start]-[end]][sOffset],",
     "Specify a hex input file. Optionally restrict input to r[start]-[end] range. Optionally address-shift code "
     "by [Offset]",
     "r0-1FFs1F00,"},
    {"-ADDRESSING", "=addrFormat",
     "Specify the native input format for all address components in ferrin options. (1 = byte address, 2 = word "
     "address)",
     "=1"},
    {"-BREAK", "=addr1[,addr2,...,addr10]",
     "Continuous data will break and recommence with a new record at these addresses.", "=4000,8000"},
    {"-CK", "=start-end@dest[+offset][wWidth][tCode][gAlgorithm]",
     "Calculate a checksum between start and end addresses, store result at destination address.\n"
     "\tOptional controls are '+' add initial offset,\n"
     "\t'w' set byte-width of result (use negative width for little-endian result),\n"
     "\t't' specify trailing hexcode for each byte in result,\n"
     "\t'g' select which algorithm to use when calculating checksum.\n",
     "=0-1FFF@5FFC+1234w-2t34w2"},
    {",DELETE", "",
     "Only used in conjunction with -FIND and not with any other specification. If the find code is found, "
     "delete it\n\tSee also -FIND",
     "=5200FFFFMFF00FFFF"},
    {"-FILL", "=hexcode@start-end[,data]",
     "Specify a hexadecimal code for filling unused memory locations within an address range.\n"
     "\tOptionally adding \",data\" will only fill records within range that contain data.\n"
     "\tOmitting \",data\" will fill all records within the address range.",
     "=FFFF@0-1FFF,data"},
    {"-FIND", "=findcode[Mbitmask]@start-end[/align][w][tTitle]([,REPLACE=...]|[,DELETE])",
     "Find occurances of an opcode within an address range, optionally masked with Mbitmask.\n"
     "\tThe numeral following the '/' specifies the X byte boundary that matching op-codes must align with.\n"
     "\tBy adding 'w' ferrin will issue a warning each time the opcode is found.\n"
     "\tText trailing the optional 't' is an explanitory title for this search. (Titles make warnings/logs more "
     "descriptive)\n"
     "\t-FIND can be trailed with a ,REPLACE or DELETE specification.",
     "=C000FFE8MF000F000@0-FFFF/2wt\"ADD Instruction\",REPLACE..."},
    {"-FORMAT", "=INHXtype[,reclength]",
     "Specify what type of Intel HEX file to generate [INHX8M/INHX32/INHX032] and maximum number of bytes per "
     "record",
     "=INHX8M,16"},
    {"-HELP", "=option", "Display all command line options, or show usage of one specific option.", "=CK"},
    {"-LOGFILE", "=filename", "Save a descriptive report to this file", "=logfile.txt"},
    {"-MASK", "=hexcode@start-end",
     "This hexadecimal mask will be logically ANDed with data in the address range given", "=3FFF@0-1FFF"},
    {"-O", "filename", "Save the output to the file specified", "output.hex"},
    {"-SERIAL", "=value[+/-incr]@address[+/-interval][r<repetitions>]",
     "Store a hex code (or series of codes) at a fixed address. Eg. serial number", "=1234@3000"},
    {"-SIZE", "", "Calculate the total data size of the HEX file", ""},
    {"-STRING", "@address[tCode]=\"Some string\"",
     "Embed an ASCII string at a fixed address Eg. time stamp. Optional 't' control = trail each byte in string "
     "with this hexcode",
     "@3000=\"My favourite string\\n\""},
    {"-STRPACK", "@address=\"Some string\"", "Embed and string-pack an ASCII string at a fixed address",
     "@3000=\"My favourite packed string\\n\""},
    {",REPLACE", "=replacecode[Mbitmask]",
     "Only used in conjunction with -FIND and not with any other specification. If the find code is found, "
     "replace it with this code\n\tSee also -FIND",
     "=5200FFFFMFF00FFFF"},
    {"-W", "level[!]", "Adjust the sensitivity of warnings, add '!' to stop on warnings", "9!"},
    {"+", "<argument>",
     "Prepend an argument with '+' to use forced storage ie. Any overlapping data will be overwritten",
     "input.hex +-SERIAL=1234@1000"},
};

// Fatal 941 quoting the row's name and syntax (the input row puts its syntax first).
void usage_error(int row) {
  // Name and syntax are printed with nothing between them, so a row's syntax must bring its own
  // '=' or '@'. The -O row gives "-Ofilename", the input row "[r[start]-[end]][sOffset],file.hex".
  const option_row* r = &OPTION_ROWS[row];
  if (row == ROW_INPUT)
    msg_report(MSG_BAD_ASSIGNMENT, r->name, r->syntax, r->name);
  else
    msg_report(MSG_BAD_ASSIGNMENT, r->name, r->name, r->syntax);
  // The parsers use this call as a guard and go on as if the text were well formed, so it must not
  // return: expect would otherwise step past a character that did not match, even the closing NUL.
  msg_exit(1);
}

void print_banner() {
  // Fills the %i of the banner, which then reads "Build 1.128".
  msg_report(MSG_BANNER, 128);
  msg_report(MSG_USAGE, R.invocation);
}

// A name matches a row with or without the row's first character, case-blind.
static int help_row(const char* name) {
  // Compares whole names, unlike the prefix match of the parser: "CK" and "-ck" both find -CK,
  // while "C" finds nothing. The first hit in table order wins, and -1 means no row.
  for (int i = 0; i < N_ROWS; i++) {
    const char* n = OPTION_ROWS[i].name;
    // The n[1] test skips the shortened form of the row "+": its remainder is empty and would
    // match the empty name of a bare "-HELP=".
    if (os_stricmp(name, n) == 0 || (n[1] && os_stricmp(name, n + 1) == 0)) return i;
  }
  return -1;
}

static void print_one_row(int i) {
  const option_row* r = &OPTION_ROWS[i];
  // Range and offset are typed ahead of the file name, so the example comes out as
  // "r0-1FFs1F00,file.hex"; other rows lead with the name, as in "-MASK=3FFF@0-1FFF".
  if (i == ROW_INPUT) {
    printf(" %s : %s\n  USAGE: %s%s\n", r->name, r->help, r->syntax, r->name);
    printf("  Example: %s%s\n", r->example, r->name);
  } else {
    printf(" %s : %s\n  USAGE: %s%s\n", r->name, r->help, r->name, r->syntax);
    printf("  Example: %s%s\n", r->name, r->example);
  }
}

// -HELP lists every option; -HELP=<name> shows one. Both end the run.
void help_option(const char* arg) {
  const char* eq = strchr(arg, '=');
  if (eq) {
    int row = help_row(eq + 1);
    if (row < 0) {
      msg_report(MSG_UNKNOWN_HELP, eq + 1);
      msg_exit(1);
    }
    print_one_row(row);
  } else {
    print_banner();
    msg_report(MSG_HELP_HINT);
    msg_report(MSG_OPTIONS_HEADING);
    // Pushes out what stderr still holds before the table goes to stdout, which keeps the order
    // when both share a terminal.
    fflush(stderr);
    // The width pads short names but cuts none: "-CK" is filled up to 9 columns, while
    // "-ADDRESSING" takes its 11 and moves the colon right.
    for (const option_row& r : OPTION_ROWS) printf("  %-*s : %s\n", 9, r.name, r.help);
  }
  fflush(stdout);
  msg_exit(0);
}
