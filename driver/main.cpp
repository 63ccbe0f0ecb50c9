// quil18: the compiler driver. It reads its options (the option table, the
// QUIL18_OPTIONS environment variable, an option file, the command line or an
// "@file"), reads the chip's section of the chip configuration file, sets up
// the chip's memory, sorts the input files by kind and then runs the passes of
// the tool chain one after another.
//   quil18 [options] files...
#include <cstdlib>
#include <cstring>
#include <map>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "prog.h"
#include "registry.h"
#include "xalloc.h"

namespace {

char stdout_buffer[512], stderr_buffer[512];

void collect_file(const char* name) { drv.files.push_back(name); }

// Names, the message file and the version text, before any option is read.
void start_program(char** argv) {
  int one = 1;
  char* only[] = {argv[0], nullptr};
  char** p = only;
  prog_start(&one, &p, "quil18", "driver", 0);
  char* version = xsprintf("%d.%02dPL%d", 9, 63, 2);
  drv.version = version;
  free(version);
}

// No arguments: at a terminal the user is told how to get help; otherwise
// the arguments are read from standard input.
void no_arguments(int argc) {
  if (argc > 1) return;
  driver_banner();
  if (os_is_terminal(0)) {
    msg_report(MSG_BAD_PARAMETER_COUNT, "QUIL18");
    msg_exit(1);
  }
  printf("Enter QUIL18 --HELP for help\n");
  fflush(stdout);
}

void parse_options(std::vector<std::string>& args) {
  std::vector<char*> words;
  for (std::string& a : args) words.push_back(a.data());
  words.push_back(nullptr);
  opt_program program = DRIVER_PROGRAM_INFO;
  program.file = collect_file;
  if (opt_parse(DRIVER_OPTIONS, &program, (int)args.size(), words.data())) msg_exit(0);
}

void echo_command_line() {
  if (!dopt.echo) return;
  printf("Command line:\n");
  for (const std::string& a : drv.args) printf("%s\n", a.c_str());
}

// speed and space together: --opt=all keeps space.
void check_optimisation() {
  const int32_t speed = 0x20000, space = 0x40000;
  if (!(dopt.opt & speed) || !(dopt.opt & space)) return;
  if (dopt.opt == -1) dopt.opt &= ~speed;
  else msg_report(MSG_SPEED_AND_SPACE);
}

void output_directories() {
  if (drv.output_dir.empty()) {
    char* full = os_path_absolute(".");
    drv.output_dir = full;
    free(full);
  }
  if (drv.object_dir.empty()) drv.object_dir = drv.output_dir;
  if (dopt.ide != 1) return;
  dopt.err_format = "Error #%n: %f; %l: %s (col %c)";
  dopt.warn_format = "Warning #%n: %f; %l: %s (col %c)";
  dopt.msg_format = "Advisory #%n: %f; %l: %s (col %c)";
  os_setenv("MVC_ERR_FORMAT", dopt.err_format.c_str());
  os_setenv("MVC_WARN_FORMAT", dopt.warn_format.c_str());
  os_setenv("MVC_MSG_FORMAT", dopt.msg_format.c_str());
  msg_set_formats(dopt.err_format.c_str(), dopt.warn_format.c_str(), dopt.msg_format.c_str());
}

void set_up_memory() {
  memory_build();
  if (dopt.asm_only || dopt.compile_only || dopt.scandep) return;
  if (!drv.has_data_ranges) msg_report(MSG_NO_DATA_RANGES);
  if (!drv.has_code_ranges) msg_report(MSG_NO_CODE_RANGES);
}

void report_errata() {
  if (dopt.quiet || the_chip->errata.empty() || !dopt.errata) return;
  msg_report(MSG_ERRATA_HEAD, the_chip->name.c_str());
  option_row* errata = opt_find_id(DRIVER_OPTIONS, 1026);
  for (const sub_option* s = errata->subs; s->names; s++)
    if (dopt.errata & s->value) msg_report(MSG_ERRATA_ITEM, s->description);
}

// Each file by its extension; anything unknown stops the run. A descriptor
// file becomes C and then a .parsel file like a C file.
void classify_files() {
  for (const std::string& f : drv.files) {
    if (is_assembly_file(f)) {
      drv.sources.push_back(f);
      drv.objects.push_back(name_in_object_dir(f, "obj"));
    } else if (has_suffix(f, ".c") || has_suffix(f, ".usb")) {
      drv.sources.push_back(f);
      drv.intermediates.push_back(name_in_object_dir(f, "parsel"));
    } else if (has_suffix(f, ".parsel")) {
      drv.intermediates.push_back(f);
    } else if (has_suffix(f, ".lpp")) {
      drv.lpps.push_back(f);
    } else if (has_suffix(f, ".obj") || has_suffix(f, ".lib")) {
      drv.objects.push_back(f);
    } else if (has_suffix(f, ".hex")) {
      drv.hexes.push_back(f);
    } else {
      msg_report(MSG_UNKNOWN_FILE_TYPE, f.c_str());
    }
    drv.file_count++;
  }
  if (!drv.file_count && !dopt.has_setoption) msg_report(MSG_NO_FILES);
  if (dopt.is_obsolete) msg_report(MSG_OBSOLETE_OPTIONS), msg_report(MSG_OBSOLETE_HELP);
}

// The output name: -O, else the first source, intermediate, object or hex
// file, with the extension of what the run makes.
void choose_output_name() {
  if (dopt.ident_length <= 30) dopt.ident_length = 31;
  if (!dopt.has_output_name) {
    const std::vector<std::string>* lists[] = {&drv.sources, &drv.intermediates, &drv.objects, &drv.hexes};
    for (const std::vector<std::string>* l : lists)
      if (drv.output_name.empty() && !l->empty()) drv.output_name = os_basename((*l)[0].c_str());
    if (drv.output_name.empty()) {
      msg_report(MSG_NO_FILES_NAME);
      return;
    }
  }
  if (drv.output_name.back() != '.') drv.output_name = replace_extension(drv.output_name, dopt.compile_only ? "obj" : "hex");
}

// The files this run writes: the steps and outputs of each source file, the
// whole program's object and the link's outputs.
std::vector<std::string> written_files() {
  std::vector<std::string> w;
  for (const std::string& f : drv.sources) {
    std::string base = name_in_object_dir(f, "");
    bool is_asm = is_assembly_file(f);
    if (!is_asm || dopt.asm_pp || dopt.is_pre) w.push_back(base + (dopt.scandep ? "dep" : "pre"));
    if (!is_asm) w.push_back(base + "parsel");
    if (dopt.asmlist || (!is_asm && !has_suffix(f, ".usb"))) w.push_back(base + "lst");
    if (is_asm) w.push_back(base + "obj");
  }
  if (drv.intermediates.empty() || dopt.is_pass1) return w;
  w.push_back(name_in_output_dir(dopt.asm_only ? "as" : "obj"));
  w.push_back(name_in_output_dir("sdb"));
  if (dopt.asm_only || dopt.compile_only) return w;
  for (const char* ext : {"hex", "sym", "hxl", "map"}) w.push_back(name_in_output_dir(ext));
  if (!dopt.sym_file.empty()) w.push_back(dopt.sym_file);
  if (!dopt.map_file.empty()) w.push_back(dopt.map_file);
  return w;
}

// No pass writes over a file the user gave: a run whose output would replace
// one of its inputs stops before any pass starts (398, naming the file).
void protect_inputs() {
  std::map<std::string, const std::string*> inputs;   // full name -> the name as given
  for (const std::string& f : drv.files) {
    char* full = os_path_absolute(f.c_str());
    inputs[full] = &f;
    free(full);
  }
  for (const std::string& w : written_files()) {
    char* full = os_path_absolute(w.c_str());
    auto given = inputs.find(full);
    free(full);
    if (given == inputs.end()) continue;
    msg_set_position(given->second->c_str(), nullptr, nullptr, nullptr);
    msg_report(MSG_OUTPUT_IS_INPUT);
  }
}

// Standard error already goes to the -E file (from that option on, so that
// every message of the run lands there); with an IDE, lines are flushed whole.
void join_messages() {
  if (!dopt.is_ide) return;
  setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
  setvbuf(stderr, stderr_buffer, _IOLBF, sizeof stderr_buffer);
}

}  // namespace

// Fatal messages and the error limit end here; errors turn status 0 into 1.
void prog_exit(int status) {
  static bool exiting = false;
  if (!exiting) {
    exiting = true;
    fflush(stdout);
  }
  if (status == 0 && (msg_error_count() || n_failed_passes)) status = 1;
  os_exit(status);
}

int main(int argc, char** argv) {
  roads_start_clock();                    // the stage clock of --time
  std::vector<std::string> args(argv, argv + argc);
  start_program(argv);                    // names, message file, version text
  rewrite_old_options(&args);             // old option forms, -18F452 as --chip=18F452
  drv.args = args;                        // for --echo and the start-up file
  options_set_defaults();                 // marked defaults and the driver's own
  msg_set_emax(20);
  no_arguments(argc);                     // banner; help hint or arguments from input
  parse_options(args);                    // the option table (and QUIL18_OPTIONS)
  echo_command_line();                    // --echo
  os_keep_temps(dopt.nodel != 0);         // --nodel
  check_optimisation();                   // speed and space
  output_directories();                   // --outdir, --objdir, TAL-ORA shapes
  if (dopt.has_getoption && dopt.has_setoption) msg_report(MSG_GET_AND_SET);
  set_up_memory();                        // classes of the chip, --rom, --ram, reserves
  report_errata();                        // the work-arounds in force
  classify_files();                       // sources, intermediates, objects, libraries, hex
  choose_output_name();                   // -O or the first file
  join_messages();                        // -E file, IDE buffering
  protect_inputs();                       // no output written over an input file
  if (dopt.dump) {                        // --dump: what the passes would be given
    dump_driver(stdout);
    return msg_error_count() ? 1 : 0;
  }
  run_roads();                            // per file, code generation, link, outputs
  stage_report();                         // --time
  prog_exit(0);
}
