// Splits an argument text, or whatever arrives on standard input after the
// prompt "%s> ", into an argument vector shaped like a command line.
#pragma once

// New null-terminated array of new strings; element 0 is empty. With a null
// text, reads standard input (prompting with prog_name on a terminal).
char** getargs(const char* text, const char* prog_name);
// Elements before the terminating null of the last getargs result (words + 1).
extern int getargs_count;
void getargs_free(char** args);
