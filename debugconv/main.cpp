// vantrel: the debug file converter. It reads the linker's symbol file
// (with the code generator's SDB file of each module), hex files and other
// debug formats into one model, and writes the model in the formats asked:
//
//   vantrel [options] input... -o<key> [output] [-o<key> [output]...]
//
// Each input's format is detected (or given with -i); -c only identifies
// the inputs and -d prints them. Outputs are written to temporary files and
// renamed into place only when the whole run succeeded, so a failed run
// leaves no output behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {

os_out_file outputs[MAX_OUTPUTS];
int n_open_outputs = 0;
// Each input's bytes and each output's name, kept for the whole run (the
// model may point into them) and freed when it ends.
unsigned char* input_bytes[MAX_INPUTS];
char* output_names[MAX_OUTPUTS];

// The input's bytes, or fatal 141.
void load_input(const char* path, src_file* in) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path, &data, &size)) msg_report(MSG_CANT_OPEN, "input", path);
  for (int i = 0; i < run.n_inputs; i++)
    if (!input_bytes[i]) {
      input_bytes[i] = data;
      break;
    }
  src_init(in, path, data, size);
}

// The format of an input: the one given with -i, else the first row that accepts it.
int detect_format(src_file* in) {
  verbose_log("Checking '%s' file type ...", in->path);
  if (run.input_format) {
    verbose_log("Defaulting to %s", format_get(run.input_format)->name);
    return run.input_format;
  }
  for (int k = 1; k <= FORMAT_COUNT; k++) {
    const format_desc* f = format_get(k);
    in->pos = 0;
    if (f->check && f->check(in)) {
      verbose_log("Confirmed as %s", f->name);
      return k;
    }
    verbose_log("Not %s", f->name);
  }
  msg_set_position(in->path, nullptr, nullptr, nullptr);   // the file not recognised, not the first input
  msg_report(MSG_NOT_RECOGNIZED);
  return 0;
}

// Step 5: each input is identified, then dumped or read.
void read_inputs() {
  for (int i = 0; i < run.n_inputs; i++) {
    src_file in;
    load_input(run.inputs[i], &in);
    const format_desc* f = format_get(detect_format(&in));
    in.pos = 0;
    if (run.dump) {
      fflush(stderr);
      if (!f->dump || !f->dump(&in, stdout)) msg_report(MSG_DUMP_ERROR, in.path);
      fputc('\n', stdout);
      fflush(stdout);
    } else if (!run.identify_only) {
      verbose_log("Reading '%s' as %s", in.path, f->name);
      fflush(stderr);
      if (f->read) f->read(&in);
      fflush(stdout);
    }
  }
  verbose_log("Read %d input files", run.n_inputs);
}

// The name of an output: the one given, else the last name used (or the
// first input) with its extension replaced by the format's.
const char* output_name(const output_request& o, const char* last) {
  const format_desc* f = format_get(o.format);
  if (!o.name) {
    char* base = path_cut_extension(last ? last : run.inputs[0]);
    return xstrcat_free(xstrcat_free(base, "."), f->ext);
  }
  const char* base = o.name;
  for (const char* p = o.name; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  if (strchr(base, '.')) return o.name;
  return xstrcat_free(xstrcat(o.name, "."), f->ext);
}

// Step 11: every output to a temporary file beside its name.
void write_outputs() {
  const char* last = nullptr;
  for (int k = 0; k < run.n_outputs; k++) {
    const format_desc* f = format_get(run.outputs[k].format);
    const char* name = output_name(run.outputs[k], last);
    if (name != run.outputs[k].name) output_names[k] = const_cast<char*>(name);
    last = name;
    for (int i = 0; i < run.n_inputs; i++)
      if (os_same_file(name, run.inputs[i])) {   // an output never replaces an input (fatal)
        msg_set_position(run.inputs[i], nullptr, nullptr, nullptr);
        msg_report(MSG_OUTPUT_IS_INPUT);
      }
    os_out_file* out = &outputs[n_open_outputs];
    if (!os_out_open(out, name, f->is_binary)) msg_report(MSG_CANT_CREATE, "output", name);
    n_open_outputs++;
    verbose_log("Writing '%s' as %s", name, f->name);
    fflush(stderr);
    if (f->write) f->write(out->stream, name);
    fflush(out->stream);
  }
  if (run.n_outputs > 1) verbose_log("Wrote %d output files", run.n_outputs);
}

// The outputs are renamed into place only after a run without failure. An
// output whose bytes did not all reach the file is a write error, one that
// can't be renamed into place can't be created; both name the output (the
// commit forgets the name, failed or not), both end the run, and the
// outputs not yet committed are removed.
void commit_outputs() {
  for (int k = 0; k < n_open_outputs; k++) {
    std::string name = outputs[k].path;
    FILE* stream = outputs[k].stream;
    if (!stream || fflush(stream) != 0 || ferror(stream)) msg_report(MSG_WRITE_ERROR, name.c_str());
    if (!os_out_commit(&outputs[k])) msg_report(MSG_CANT_CREATE, "output", name.c_str());
  }
  n_open_outputs = 0;
}

}  // namespace

void prog_exit(int status) {
  for (int k = 0; k < n_open_outputs; k++) os_out_abandon(&outputs[k]);
  n_open_outputs = 0;
  for (unsigned char*& bytes : input_bytes) {
    free(bytes);
    bytes = nullptr;
  }
  for (char*& name : output_names) {
    free(name);
    name = nullptr;
  }
  fflush(stdout);
  os_exit(status);
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "vantrel", "vantrel", PROG_PROMPT);
  model_init();                                        // 1: the empty model
  options_read(argc, argv);                            // 2: the command line
  if (run.n_inputs) msg_set_position(run.inputs[0], nullptr, nullptr, nullptr);   // 3: messages name the first input
  if (!run.n_outputs && !run.dump && !run.identify_only) msg_report(MSG_NO_OUTPUT_FORMAT);   // 4
  if (!run.n_inputs) msg_report(MSG_NO_INPUTS);
  read_inputs();                                       // 5, 6: identify, dump or read each input
  if (run.verbose) scope_print(stderr);                // 7: the scope tree
  if (run.identify_only) prog_exit(0);                 // 8
  model_finish();                                      // 9: post-processing
  if (msg_failed()) prog_exit(1);
  write_outputs();                                     // 11: the outputs
  if (msg_failed()) prog_exit(1);
  commit_outputs();
  prog_exit(msg_failed() ? 1 : 0);                     // 13
}
