// How every program starts: the argument file ("@file"), the prompt when a pass
// is started with no arguments, the message file, and the shared long options
// --ver, --edf=, --emax= and --msgdisable=, handled here once for all programs.
#pragma once

enum : unsigned {
  PROG_PROMPT = 1,        // read the arguments after the prompt "%s> " when none are given
  PROG_OWN_VERSION = 2,   // the program prints its own --ver text (leave --ver in argv)
  PROG_KEEP_COMMON = 4,   // leave the shared long options in argv after handling them
};

// Sets the program and component names, reads "@file" or the prompt, opens the
// message file, handles the shared long options and removes them from argv.
// argv stays null-terminated; *argc counts what is left (argv[0] included).
void prog_start(int* argc, char*** argv, const char* name, const char* component, unsigned flags);
const char* prog_name();        // "purlow", ...
const char* prog_component();   // the %a name: "linker", "purlow", ...
// True when --emax= was given: a program whose own error limit differs from
// the message system's sets it only when the user did not.
bool prog_emax_given();
// Handles one shared long option; true when arg was one of them.
bool prog_common_option(const char* arg);
