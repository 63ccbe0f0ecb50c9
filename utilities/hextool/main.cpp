// ferrin: merges up to five Intel HEX files into one image, edits it (masks,
// find / replace / delete, serial numbers, strings, fills, checksums) and
// writes one Intel HEX file and, when asked, a log of the run.
//
//   ferrin [input.hex ...] [options]      (ferrin -HELP lists the options)
//
// A named output is written beside its final name and renamed over it when
// complete, so the output may be one of the inputs, and a failed run leaves
// the old file as it was.
#include <cstdio>

#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"

ferrin_run R;

static os_out_file the_output;   // the named output while it is being written

void prog_exit(int status) {
  if (the_output.stream) os_out_abandon(&the_output);
  image_free(&R.img);
  os_exit(status);
}

static void init_kinds() {
  static const kind_row fixed[KIND_INPUT] = {
      {'-', "Unused memory"},         {'F', "Filled ROM"},
      {'S', "Stored serial code"},    {'A', "Stored ASCII string"},
      {'R', "Reserved for checksum"}, {'C', "Stored checksum result"},
      {'T', "Trailing code"},         {'&', "Find & replace opcode"},
      {'X', "Find & delete opcode"},
  };
  for (int i = 0; i < KIND_INPUT; i++) R.kinds[i] = fixed[i];
  for (int i = 0; i < MAX_INPUTS; i++) R.kinds[KIND_INPUT + i].map_char = static_cast<char>('1' + i);
}

// The output: a named file, standard output, or none at all (bare -O).
static void write_output() {
  if (R.no_output) return;
  FILE* out = stdout;
  if (R.output) {
    if (!os_out_open(&the_output, R.output, false)) {
      msg_report(MSG_CANT_CREATE, "output", R.output);
      msg_exit(1);
    }
    out = the_output.stream;
  }
  bool ok = write_hex(out);
  if (R.output && msg_failed()) {           // after errors no hex file a later step could take as good
    os_out_abandon(&the_output);
    return;
  }
  if (R.output) ok = os_out_commit(&the_output) && ok;
  if (!ok) {
    msg_report(MSG_WRITE_ERROR, R.output ? R.output : "stdout");
    msg_exit(1);
  }
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "ferrin", "ferrin", 0);
  R.invocation = os_basename(argv[0]);
  init_kinds();
  image_init(&R.img);
  parse_arguments(argc, argv);              // inputs are opened, options recorded
  if (R.n_arguments < 1) {                  // nothing to do: the banner and a hint
    print_banner();
    msg_report(MSG_TYPE_FOR_OPTIONS, R.invocation);
    prog_exit(0);
  }
  read_inputs();                            // merge the inputs into the image
  if (R.log_path) log_create();             // stage 1 of the log
  if (R.n_finds) {                          // finds, last given first; stage 2
    FILE* log = R.log_path ? log_append() : nullptr;
    run_finds(log);
    if (log) fclose(log);
  }
  run_serials();                            // serial numbers, last given first
  run_strings();                            // strings, last given first
  reserve_checksums();                      // result cells of -CK
  run_fills();                              // fills, first given first
  run_checksums();                          // checksum passes
  write_output();                           // the hex file
  uint32_t total = count_data_cells(&R.img);
  if (R.size) printf("Total data: %u (%Xh) bytes\n", total, total);
  if (R.log_path) {                         // stage 3 of the log
    FILE* f = log_append();
    log_finish(f, total);
    fclose(f);
  }
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
