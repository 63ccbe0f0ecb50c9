// The roads of a compilation after the set-up: each source file through its
// passes (listing, preprocessor and parser for C; the assembler for assembly
// sources), the whole-program code generation, the two-stage link and the
// output conversions; the temporary files of the run, and the stage clock of
// --time.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "registry.h"
#include "usbdesc.h"
#include "xalloc.h"

namespace {

struct stage_time {
  std::string name;
  double ms = 0;
};
std::vector<stage_time> stages;
int current_stage = -1;
double stage_start = 0, run_start = 0;

double now_ms() {
  using namespace std::chrono;
  return (double)duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() / 1000.0;
}

bool has_errors() { return msg_error_count() > 0 || n_failed_passes > 0; }

std::string base_of(const std::string& file) { return name_in_object_dir(file, ""); }

// A file that only the next pass reads: removed at exit (unless --nodel),
// so a build leaves what was asked for. The preprocessed text is the output
// of --pre, the intermediate code that of --pass1; otherwise both are steps.
// A step is registered before the pass that writes it: a signal just after
// that pass ends must not leave it behind.
void intermediate(const std::string& name) { os_register_temp(name.c_str()); }

// A C file: listing, preprocessor, parser. A descriptor file is first
// translated into the descriptor C file, which then takes the C road under
// the descriptor file's base name (without a listing).
void compile_c(const std::string& file, const std::string& own_base = "") {
  std::string base = own_base.empty() ? base_of(file) : own_base;
  std::string source = file;
  if (has_suffix(file, ".usb")) {
    source = drv.temp_names[1];
    if (!dopt.noexec && !dopt.has_getoption && !usb_compile(file.c_str(), source.c_str())) return;
  } else if (!dopt.asmlist && !run_listing(file, base)) {
    return;
  }
  bool has_steps = !dopt.is_pre && !dopt.scandep;
  if (has_steps) intermediate(base + "pre");
  if (has_steps && !dopt.is_pass1) intermediate(base + "parsel");
  if (!run_preprocess(source, base, false) || !has_steps) return;
  run_parse(base);
}

// An assembly file: assembled (through the preprocessor with -P).
void compile_asm(const std::string& file) {
  if (dopt.asm_only) return;
  std::string base = base_of(file);
  if (dopt.asm_pp || dopt.is_pre) {
    bool has_steps = !dopt.is_pre && !dopt.scandep;
    if (has_steps) intermediate(base + "pre");
    if (!run_preprocess(file, base, true) || !has_steps) return;
    run_assemble(base + "pre", base, base + "obj", true);
    return;
  }
  if (!dopt.scandep) run_assemble(file, base, base + "obj", true);
}

const char* const PRINTF_FEATURES[25] = {
    "SPCSIGN", "MANSIGN", "FILL",      "LEFT",       "LONG",       "ALTERN",  "UPCASE",
    "TEN",     "EIGHT",   "COUNT",     "UNSIGN",     "EFMT",       "GFMT",    "FFMT",
    "POINTER", "WIDTH",   "PRECISION", "STAR",       "STRING",     "CHAR",    "PERCPERC",
    "HEXUPCASE", "HEXLOWCASE", "CUSTOM_PRINTF", "RETVALUE",
};

std::string library_file(const std::string& name) {
  char* p = reg_install_path(DIR_LIB, name.c_str());
  std::string path = p ? p : name;
  free(p);
  return path;
}

// coriant's arguments: the level, the mode, the chip, the output, the
// modules' facts, the modules and the libraries.
pass_command coriant_command(bool is_feature_run, const std::string& output) {
  pass_command c{PASS_CORIANT, {}};
  int level = 0;
  for (int l = 9; l >= 1 && !level; l--)
    if (dopt.opt & (0x80 << l)) level = l;
  if (level) pass_add(&c, "-Og" + std::to_string(level) + ((dopt.opt & 0x40000) ? "s" : (dopt.opt & 0x20000) ? "f" : ""));
  if (dopt.is_ide) pass_add(&c, "-E1");
  if (is_feature_run) pass_add(&c, "-w9");
  else pass_add(&c, "-D" + name_in_output_dir("") + "sdb");
  pass_coriant_chip_options(&c);
  if (is_feature_run) pass_add(&c, "-fp");
  pass_add(&c, "-A" + output);
  for (const std::string& s : drv.called_from_assembly) pass_add(&c, "-B" + s);
  for (const std::string& s : drv.function_sizes) pass_add(&c, "-N" + s);
  for (const std::string& s : drv.function_calls) pass_add(&c, "-Q" + s);
  for (const std::string& f : drv.intermediates) pass_add(&c, f);
  for (const std::string& f : drv.lpps) pass_add(&c, f);
  if (dopt.is_pass1) return c;
  std::vector<std::string> first, second;
  libraries_pcode(&first, &second);
  for (const std::string& l : first) pass_add(&c, l);
  if (dopt.runtime & 0x4) {
    for (const std::string& l : dopt.libraries) pass_add(&c, library_file(l + ".lpp"));
    pass_add(&c, library_file("c.lpp"));
  }
  for (const std::string& l : second) pass_add(&c, l);
  return c;
}

bool is_space(unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// Whether the intermediate code holds a printf feature record ("[p f name
// mask ]", written by the parser for a call with a format). A file that cannot
// be read counts as holding one: the code generator then reports it.
bool has_feature_record(const std::string& path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path.c_str(), &data, &size)) return true;
  bool found = false;
  for (size_t i = 0; i + 2 < size && !found; i++) {
    if (data[i] != '[' || data[i + 1] != 'p' || (i > 0 && !is_space(data[i - 1])) || !is_space(data[i + 2])) continue;
    size_t k = i + 2;
    while (k < size && is_space(data[k])) k++;
    found = k + 1 < size && data[k] == 'f' && is_space(data[k + 1]);
  }
  free(data);
  return found;
}

// The feature-list run of the code generator is needed only when some module
// or library it would read calls a function with a format: without a feature
// record its list is empty and doprnt.c is not compiled, so the run is skipped.
bool needs_feature_run(const pass_command& c) {
  if (dopt.noexec || dopt.has_getoption || dopt.has_setoption) return true;   // the run as the options show it
  for (const pass_arg& a : c.args) {
    if (a.text.empty() || a.text[0] == '-') continue;
    if ((has_suffix(a.text, ".parsel") || has_suffix(a.text, ".lpp")) && has_feature_record(a.text)) return true;
  }
  return false;
}

// The printf features the program uses: each becomes a macro, and doprnt.c
// is compiled with them. False when code generation is not to follow.
bool custom_printf() {
  if (!(dopt.runtime & 0x4)) return true;
  std::string list = object_temp(".fpl");
  pass_command c = coriant_command(true, list);
  if (!needs_feature_run(c)) return true;
  if (!run_pass(&c)) return false;
  if (dopt.noexec || dopt.has_getoption) return true;
  std::vector<std::string> lines;
  if (!read_text_lines(list, &lines)) msg_report(MSG_CANT_OPEN_FILE, "temp", list.c_str());
  uint32_t mask = 0;
  for (const std::string& line : lines) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    size_t b = line.find_first_of(" \t", a);
    std::string name = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
    for (char& ch : name) ch = (char)toupper((unsigned char)ch);
    if (name[0] == '_') name.erase(0, 1);
    drv.pp_options.push_back("-D" + name);
    if (b != std::string::npos) mask |= (uint32_t)strtoul(line.c_str() + b, nullptr, 10);
  }
  if (!mask) return true;
  for (int i = 0; i < 25; i++)
    if (mask & (1u << i)) drv.pp_options.push_back(std::string("-D") + PRINTF_FEATURES[i]);
  // The library's source is compiled under a stem of this run, so that builds
  // beside it in the folder never share its steps; it is no file of the
  // user's, so a one-file program still leaves no object.
  std::string doprnt = library_file("doprnt.c"), base = object_temp(".doprnt.");
  intermediate(base + "lst");
  drv.intermediates.push_back(base + "parsel");
  compile_c(doprnt, base);
  return !has_errors();
}

// --runtime=plib names a peripheral library per chip; the tool chain ships
// none, so a missing one is said plainly before any pass looks for it.
bool has_peripheral_library() {
  const int32_t plib_bit = 0x40000;
  if (!(dopt.runtime & plib_bit) || dopt.noexec || dopt.has_getoption || !the_chip) return true;
  std::string plib = library_file("plib-" + the_chip->name + ".lpp");
  if (os_file_exists(plib.c_str())) return true;
  msg_report(MSG_NO_PERIPHERAL_LIBRARY, the_chip->name.c_str());
  return false;
}

// Whole-program code generation: coriant on every module, then the assembler.
void generate_code() {
  if (!has_peripheral_library() || !custom_printf() || has_errors()) return;
  bool direct = dopt.asm_only && !(dopt.opt & 0x1);
  std::string out = name_in_output_dir("");
  pass_command c = coriant_command(false, direct ? out + "as" : drv.temp_names[0]);
  if (dopt.asm_only) intermediate(out + "sdb");   // no object, so no link reads its debug records
  if (!run_pass(&c) || direct) return;
  if (dopt.asm_only) run_assemble(drv.temp_names[0], out, out + "as", false);
  else run_assemble(drv.temp_names[0], out, name_in_output_dir("obj"), false);
}

// The debug format of an --output bit, or none.
const char* debug_kind(int32_t bit) {
  const struct { int32_t bit; const char* kind; } kinds[] = {
      {0x400, "cod"}, {0x800, "cof"}, {0x1000, "mcof"}, {0x4000, "elf"}, {0x8000, "omf"}, {0x10000, "eomf"},
      {0x20000, "htk"},
  };
  for (const auto& k : kinds)
    if (k.bit == bit) return k.kind;
  return nullptr;
}

// The outputs of a successful link: the hex file, then other formats.
void convert_outputs() {
  std::string hex = name_in_output_dir("hex");
  if (!run_convert(hex, 0x1)) return;
  for (int32_t bit = 0x400; bit <= 0x80000; bit <<= 1) {
    if (!(dopt.output & bit)) continue;
    pass_command c{PASS_VANTREL, {}};
    const char* kind = debug_kind(bit);
    if (!kind) continue;
    pass_vantrel_first_options(&c, bit);
    if (bit & 0x18000) {
      pass_add(&c, "-e");
    } else {
      pass_add(&c, "-m");
      if (bit == 0x1000) pass_add(&c, "-P" + the_chip->name + "," + the_chip->procid + ",PIC18");
      else pass_add(&c, "-P" + the_chip->name + ",PIC18");
      std::string names;
      for (mem_class* k = space_code()->classes; k; k = k->next) names += (names.empty() ? "" : ",") + std::string(k->name);
      pass_add(&c, "-N" + names);
    }
    pass_add(&c, hex);
    pass_add(&c, drv.sym_file);
    pass_add(&c, std::string("-o") + kind);
    if (dopt.is_ide) pass_add(&c, "-E1");
    if (bit & 0x18000) pass_add(&c, name_in_output_dir("omf"));
    run_pass(&c);
  }
  const int32_t others[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x800000};
  const char* const exts[] = {"tek", "aahex", "s19", "ubr", "bin", "hex", "hex", "hex", "hex", "hex"};
  for (size_t i = 0; i < sizeof others / sizeof others[0]; i++)
    if (dopt.output & others[i]) run_convert(name_in_output_dir(exts[i]), others[i]);
}

}  // namespace

// A temporary name in the object folder, removed at exit (unless --nodel):
// its stem is a file made for this run alone, so concurrent builds and the
// user's own files never meet it.
std::string object_temp(const char* suffix) {
  char* t = os_temp_name_in(drv.object_dir.c_str());
  std::string name = std::string(t) + suffix;
  free(t);
  if (*suffix) os_register_temp(name.c_str());
  return name;
}

void stage_enter(const char* stage) {
  if (!stage) return;
  double t = now_ms();
  if (current_stage >= 0) stages[(size_t)current_stage].ms += t - stage_start;
  stage_start = t;
  for (size_t i = 0; i < stages.size(); i++)
    if (stages[i].name == stage) {
      current_stage = (int)i;
      return;
    }
  stages.push_back({stage, 0});
  current_stage = (int)stages.size() - 1;
}

void stage_report() {
  if (!dopt.time) return;
  double t = now_ms();
  if (current_stage >= 0) stages[(size_t)current_stage].ms += t - stage_start;
  int width = 5;
  for (const stage_time& s : stages) width = std::max(width, (int)s.name.size());
  printf("Compilation stage times:\n");
  for (const stage_time& s : stages) printf("%-*s%9.2f\n", width, s.name.c_str(), s.ms / 1000.0);
  printf("%-*s%9.2f secs\n", width, "TOTAL", (t - run_start) / 1000.0);
}

void roads_start_clock() { run_start = now_ms(); }

// Temporary names, the raw cross-reference file, and every road in turn.
void run_roads() {
  for (int i = 0; i < 3; i++) drv.temp_names[i] = object_temp(i == 1 ? ".c" : "");   // [1]: the descriptor C file
  drv.xref_temp = object_temp(".xrf");
  drv.link_object = object_temp("l.obj");
  drv.function_list = object_temp(".fnl");
  if (dopt.has_cr) fclose(fopen(drv.xref_temp.c_str(), "w"));
  if (has_errors()) return;
  drv.pp_options.push_back(drv.include_option);
  for (const std::string& f : drv.sources) {                 // the per-file road
    if (drv.sources.size() > 1 && !dopt.quiet && !dopt.is_ide) printf("%s:\n", f.c_str());
    if (is_assembly_file(f)) compile_asm(f);
    else compile_c(f);
  }
  if (dopt.output & 0x400000) {                              // --output=lpp: a p-code library
    if (!has_errors()) run_library(true);
    return;
  }
  if (!drv.objects.empty() && !has_errors() && !dopt.noexec) objects_read();   // definitions, references, absolute psects
  bool generate = !has_errors() && !dopt.is_pre && !dopt.scandep && !drv.intermediates.empty();
  if (generate && !dopt.is_pass1) {
    // A one-file program's object and debug records are steps (removed at the
    // end, below), registered before the passes write them: a signal while the
    // assembler or the link runs leaves neither behind.
    bool is_one_file = drv.sources.size() == 1 && drv.file_count == 1 && drv.objects.empty() &&
                       !(dopt.output & 0x200000) && !dopt.asm_only && !dopt.compile_only;
    if (is_one_file) intermediate(name_in_output_dir("obj"));
    if (is_one_file) intermediate(name_in_output_dir("sdb"));
    generate_code();
    drv.objects.insert(drv.objects.begin(), name_in_output_dir("obj"));
  }
  if (dopt.output & 0x200000) {                              // --output=lib: an object library
    run_library(false);
    return;
  }
  if (has_errors() || dopt.asm_only || dopt.compile_only || dopt.scandep) return;
  bool single = drv.sources.size() == 1 && drv.file_count == 1 && drv.objects.size() == 1;
  if (single) {   // the files removed at the end go too when a signal ends the run (unless --nodel)
    os_register_temp(drv.objects[0].c_str());
    std::string out = name_in_output_dir("");
    if (!drv.intermediates.empty() && drv.objects[0] == out + "obj") os_register_temp((out + "sdb").c_str());
  }
  drv.sym_file = dopt.sym_file.empty() ? name_in_output_dir("sym") : dopt.sym_file;
  drv.map_file = dopt.has_map ? (dopt.map_file.empty() ? name_in_output_dir("map") : dopt.map_file) : object_temp(".map");
  bool linked = run_two_stage_link();
  if (linked) convert_outputs();
  if (single) {
    delete_file(drv.objects[0]);
    // The code generator's debug records go with the object they describe.
    std::string out = name_in_output_dir("");
    if (!drv.intermediates.empty() && drv.objects[0] == out + "obj") delete_file(out + "sdb");
  }
  delete_file(drv.link_object);
  if (!linked || dopt.has_getoption) return;
  if (!dopt.noexec && !map_read(drv.map_file.c_str())) msg_report(MSG_CANT_OPEN_FILE, "map", drv.map_file.c_str());
  if (!dopt.noexec) print_summaries(n_failed_passes > 0);
  if (dopt.has_cr && !dopt.cr_file.empty()) run_xref();
}

bool roads_failed() { return has_errors(); }
