// A small program built on prog_start for the tests of how every program
// starts: it prints the arguments left after the shared options, then
// reports the messages its arguments ask for ("E<n>": error n, "W<n>":
// warning n) and exits as a tool does.
#include <cstdio>
#include <cstdlib>

#include "msg.h"
#include "os.h"
#include "prog.h"

void prog_exit(int status) { os_exit(status); }

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "probe", "probe", PROG_PROMPT);
  for (int i = 1; i < argc; i++) printf("[%s]", argv[i]);
  printf(" argc=%d\n", argc);
  fflush(stdout);
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == 'E') msg_report_text(atoi(argv[i] + 1), "E", "error %s", argv[i]);
    if (argv[i][0] == 'N') msg_report(atoi(argv[i] + 1), "a", "b");
  }
  return msg_failed() ? 1 : 0;
}
