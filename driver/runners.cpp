// Running the passes: every pass is a program of the installation's bin
// folder, started with its command line (the common prefix, then the
// runner's own arguments), after --getoption and --setoption have had their
// say; the driver waits for it, and a pass has succeeded when its exit status
// is 0. The runners build each pass's arguments; the two-stage link writes
// the start-up module, links once to learn which psects the program uses, and
// links again with start-up code that clears and copies exactly those.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "registry.h"
#include "xalloc.h"

namespace {

// --getoption: the configurable arguments go to the pass's file; no pass runs.
void write_options(const pass_command& c) {
  const std::string& file = dopt.getoption[c.pass];
  if (file.empty()) return;
  FILE* f = fopen(file.c_str(), "w");
  if (!f) msg_report(MSG_CANT_OPEN_OPTION_FILE, file.c_str(), PASSES[c.pass].program);
  for (const pass_arg& a : c.args)
    if (a.is_configurable) fprintf(f, "%s\n", a.text.c_str());
  fclose(f);
}

// --setoption: the file's lines replace the configurable arguments in order.
void read_options(pass_command* c) {
  const std::string& file = dopt.setoption[c->pass];
  std::vector<std::string> lines;
  if (!read_text_lines(file, &lines)) msg_report(MSG_CANT_OPEN_OPTION_FILE, file.c_str(), PASSES[c->pass].program);
  std::vector<pass_arg> out;
  size_t next = 0, last = std::string::npos;
  for (const pass_arg& a : c->args) {
    if (!a.is_configurable) {
      out.push_back(a);
      continue;
    }
    if (next < lines.size()) out.push_back({lines[next++], true}), last = out.size();
  }
  std::vector<pass_arg> rest;
  for (; next < lines.size(); next++) rest.push_back({lines[next], true});
  out.insert(last == std::string::npos ? out.end() : out.begin() + (long)last, rest.begin(), rest.end());
  c->args = out;
}

void echo_command(const std::string& path, const std::vector<std::string>& argv) {
  printf("%s", dopt.verbose > 1 ? path.c_str() : os_basename(path.c_str()));
  for (size_t i = 1; i < argv.size(); i++) {
    char* q = os_quote_arg(argv[i].c_str());
    printf(" %s", q);
    free(q);
  }
  printf("\n");
  fflush(stdout);
}

std::string program_path(int pass) {
  char* p = reg_install_path(DIR_BIN, PASSES[pass].program);
  std::string s = p ? p : PASSES[pass].program;
  free(p);
  return s;
}

}  // namespace

int n_failed_passes = 0;

bool run_pass(pass_command* c) {
  if (dopt.has_getoption) {
    write_options(*c);
    return true;
  }
  const std::string& set = dopt.setoption[c->pass];
  if (dopt.has_setoption && !set.empty()) {
    if (os_stricmp(set.c_str(), "off") == 0) return true;
    read_options(c);
  }
  stage_enter(PASSES[c->pass].stage);
  std::vector<std::string> argv = {PASSES[c->pass].program};
  if (dopt.warn) argv.push_back(strf("-W%d", dopt.warn));
  argv.push_back(strf("--edf=%s", msg_file_name() ? msg_file_name() : ""));
  if (!dopt.msgdisable.empty()) argv.push_back("--msgdisable=" + dopt.msgdisable);
  if (dopt.has_errors) argv.push_back(strf("--emax=%d", dopt.errors));
  for (const pass_arg& a : c->args) argv.push_back(a.text);
  std::string path = program_path(c->pass);
  if (dopt.verbose) echo_command(path, argv);
  if (dopt.noexec) return true;
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  int status = os_spawn(path.c_str(), raw.data());
  if (status < 0) msg_report(MSG_EXEC_FAILED, path.c_str());
  if (status == 0) return true;
  n_failed_passes++;
  if (!dopt.is_ide) msg_report(MSG_EXIT_STATUS, status);
  return false;
}

// ---------------------------------------------------------------- runners

bool run_listing(const std::string& file, const std::string& base) {
  pass_command c{PASS_LISKER, {}};
  pass_add(&c, file);
  pass_add(&c, base + "lst");
  return run_pass(&c);
}

bool run_preprocess(const std::string& file, const std::string& base, bool is_asm) {
  pass_command c{PASS_PREMAC, {}};
  for (const std::string& w : drv.pp_options) pass_add(&c, w);
  if (dopt.is_ide) pass_add(&c, "-E1");
  if (dopt.ide == 1) pass_add(&c, "-LM-" + base + "d");
  else if (dopt.scandep) pass_add(&c, "-L");
  for (const char* w : {"-D_PANO_CODE_", "-D_MVC_VER_MAJOR_=9", "-D_MVC_VER_MINOR_=63", "-D_MVC_VER_PATCH_=2",
                        "-D_MVC_EDITION_=2"})
    pass_add(&c, w);
  if (dopt.ident_length != 31) pass_add(&c, strf("-N%d", dopt.ident_length));
  else if (is_asm) pass_add(&c, "-N255");
  pass_premac_predefines(&c);
  char* full = os_path_absolute(file.c_str());
  pass_add(&c, dopt.ide == 2 ? full : file);
  free(full);
  pass_add(&c, base + (dopt.scandep && dopt.ide != 1 ? "dep" : "pre"));
  return run_pass(&c);
}

bool run_parse(const std::string& base) {
  pass_command c{PASS_PARSEL, {}};
  pass_add(&c, "-v");
  if (dopt.ident_length != 31) pass_add(&c, strf("-N%d", dopt.ident_length));
  if (dopt.is_ide) pass_add(&c, "-E1");
  if (dopt.asm_only || dopt.asmlist) pass_add(&c, "-S");
  if (dopt.has_cr) pass_add(&c, "-c" + drv.xref_temp);
  if (dopt.is_strict) pass_add(&c, "-strict");
  if (dopt.proto) pass_add(&c, "-p" + base + "pro");
  pass_add(&c, "-u");
  pass_add(&c, "-fp");
  if (dopt.ide == 1) pass_add(&c, "--fipath=" + drv.object_dir);
  pass_parsel_options(&c);
  pass_add(&c, base + "pre");
  pass_add(&c, base + "parsel");
  pass_add(&c, drv.temp_names[2]);
  bool ok = run_pass(&c);
  if (ok && dopt.proto && !dopt.has_getoption && !dopt.noexec) rewrite_prototypes(base);
  return ok;
}

// user: a user's assembly file (else code the driver made); output: the object (or .as with -S).
bool run_assemble(const std::string& input, const std::string& base, const std::string& output, bool user) {
  pass_command c{PASS_ASTERON, {}};
  if (user) pass_add(&c, "-v");
  if (dopt.strip_locals) pass_add(&c, "-x");
  if (dopt.is_ide) pass_add(&c, "-E1");
  if (dopt.asm_only) pass_add(&c, "-a");
  if ((user && (dopt.opt & 0x2)) || (!user && (dopt.opt & 0x1))) pass_add(&c, "-o");
  pass_add(&c, "-C" + drv.chip_file);
  pass_add(&c, "-ver=V" + drv.version);
  pass_asteron_chip_options(&c);
  if (dopt.asmlist) pass_add(&c, "-l" + base + "lst");
  pass_add(&c, "-o" + output);
  pass_add(&c, input);
  bool ok = run_pass(&c);
  if (!ok && !dopt.asm_only) delete_file(output);
  return ok;
}

// ---------------------------------------------------------------- the link

namespace {

uint32_t final_psect_size(const char* psect) { return symt_psect_size(psect); }
bool final_symbol(const char* name, uint32_t* value) {
  if (!symt_has_symbol(name)) return false;
  *value = symt_value(name);
  return true;
}
const link_facts FINAL_FACTS = {final_psect_size, final_symbol};

// The start-up module: a comment header with the options, then the code.
void write_startup(const std::string& path, bool prelink) {
  os_out_file f;
  if (!os_out_open(&f, path.c_str(), false)) msg_report(MSG_CANT_OPEN_FILE, "runtime startup", path.c_str());
  fprintf(f.stream, "\t; QUIL-18 C Compiler PRO Edition V%s\n\t; Copyright (C) 2009 MOR-VEL Software\n",
          drv.version.c_str());
  fprintf(f.stream, "\n\t; Auto-generated runtime startup code for %s stage.\n\n\t;\n\t; Compiler options:\n\t;\n\t;",
          prelink ? "prelink" : "final link");
  size_t width = 0;
  for (size_t i = 1; i < drv.args.size(); i++) {
    if (width > 70) fprintf(f.stream, " \\\n\t;"), width = 0;
    fprintf(f.stream, " %s", drv.args[i].c_str());
    width += drv.args[i].size() + 1;
  }
  fprintf(f.stream, "\n\t;\n\n\n%s", gen_startup().c_str());
  if (!os_out_commit(&f)) msg_report(MSG_CANT_OPEN_FILE, "runtime startup", path.c_str());
}

// runtime keep: the final start-up source beside the objects, named after
// the output like the run's other outputs. A file the user named on the
// command line is never written over.
void keep_startup(const std::string& as) {
  if (!(dopt.runtime & 0x10)) return;
  std::string kept = name_in_dir(drv.output_name, "startup.as", drv.object_dir);
  for (const std::string& f : drv.files)
    if (os_same_file(f.c_str(), kept.c_str())) return;
  unsigned char* data = nullptr;
  size_t size = 0;
  os_out_file out;
  bool ok = os_read_file(as.c_str(), &data, &size) && os_out_open(&out, kept.c_str(), false);
  if (ok) {
    fwrite(data, 1, size, out.stream);
    ok = os_out_commit(&out);
  }
  free(data);
  if (!ok) msg_report(MSG_CANT_OPEN_FILE, "runtime startup", kept.c_str());
}

void linker_user_options(pass_command* c) {
  for (const std::string& w : dopt.linker_options) {
    size_t eq = w.find('=');
    if (eq == std::string::npos) pass_add(c, w);
    else if (eq + 1 < w.size()) pass_add_config(c, w);
  }
}

void link_libraries(pass_command* c) {
  if (!(dopt.runtime & 0x4)) return;
  std::vector<std::string> libs;
  libraries_object(&libs);
  for (const std::string& l : libs) pass_add(c, l);
}

}  // namespace

bool run_link_stage(bool prelink, const std::string& startup_base) {
  symt_release();
  symt_reset();
  pass_command c{PASS_BINDLE, {}};
  const char* const callgraph[] = {"-cs", "-cn", "-cc", "-cf"};
  pass_add(&c, callgraph[dopt.callgraph & 3]);
  pass_add(&c, "-h+" + drv.sym_file);
  pass_add(&c, "-z");
  if (prelink) {
    pass_add(&c, "-w9");
    if (!dopt.is_debug) pass_add(&c, "--norlf");
  }
  pass_add(&c, "-Q" + the_chip->name);
  pass_add(&c, "-o" + drv.link_object);   // the prelink too: no l.obj in the current folder
  linker_user_options(&c);
  pass_add(&c, "-M" + drv.map_file);
  if (dopt.is_ide) pass_add(&c, "-E1");
  std::string ver = "QUIL-18 PRO  V" + drv.version;
  for (char& ch : ver)
    if (ch == ' ') ch = '#';
  pass_add(&c, "-ver=" + ver);
  memory_class_options(&c);
  bool has_startup = dopt.runtime && !(dopt.runtime & 0x20);
  if (!prelink) symt_read(drv.sym_file.c_str(), drv.function_list);
  if (dopt.runtime & 0x20) {
    memory_placement_options(&c, &FINAL_FACTS);
  } else {
    std::string as = startup_base + "as", obj = startup_base + "obj";
    os_register_temp(as.c_str());
    os_register_temp(obj.c_str());
    if (prelink) os_remove_output(drv.sym_file.c_str());
    write_startup(as, prelink);
    if (!run_assemble(as, startup_base, obj, (dopt.runtime & 0x10) != 0)) msg_exit(1);
    memory_placement_options(&c, prelink ? nullptr : &FINAL_FACTS);
    if (has_startup) pass_add(&c, obj);
  }
  for (const std::string& o : drv.objects) pass_add(&c, o);
  link_libraries(&c);
  return run_pass(&c);
}

// The start-up module is written, assembled and linked under names of this
// run alone (concurrent builds in one folder each link their own); with keep
// the final one is copied to <output>.startup.as when the link succeeds.
// The prelink writes the symbol file and the map that the final link writes
// again: a run ended between the two (a signal) leaves neither.
bool run_two_stage_link() {
  std::string base = object_temp(".startup.");   // q18XXXXXX.startup.as: messages about it say what it is
  hold_output(drv.sym_file);
  if (dopt.has_map) hold_output(drv.map_file);
  bool linked = ((dopt.runtime & 0x20) || run_link_stage(true, base)) && run_link_stage(false, base);
  release_output(drv.sym_file);
  if (dopt.has_map) release_output(drv.map_file);
  if (!linked) return false;
  if (!(dopt.runtime & 0x20)) keep_startup(base + "as");
  return true;
}

// purlow: the linked object to a hex (or other) file; ferrin follows Intel hex.
bool run_convert(const std::string& output, int32_t bit) {
  pass_command c{PASS_PURLOW, {}};
  const char* format = "-i";
  if ((bit & 0x10) || has_suffix(output, ".ubr")) format = "-ub";
  else if (bit & 0x2) format = "-t";
  else if (bit & 0x4) format = "-ma";
  else if (bit & 0x8) format = "-m";
  else if (bit & 0x20040) format = "-h";
  else if (bit & 0x20) format = "-b";
  pass_add(&c, format);
  if (bit & 0x80000D) pass_add(&c, "-16,2");
  pass_purlow_fill_option(&c, bit);
  pass_add(&c, drv.link_object);
  pass_add(&c, output);
  bool is_merged = (bit & 0x800001) || strcmp(format, "-i") == 0;
  if (!is_merged) return run_pass(&c);
  // The hex file is whole once merged: a run ended before (a signal, a failed merge) leaves none.
  hold_output(output);
  bool ok = run_pass(&c) && run_merge_hex(output);
  if (ok) release_output(output);
  return ok;
}

bool run_merge_hex(const std::string& hex) {
  pass_command c{PASS_FERRIN, {}};
  pass_add(&c, hex);
  for (const std::string& h : drv.hexes) pass_add(&c, h);
  if (dopt.is_ide) pass_add(&c, "-E1");
  pass_add(&c, "-O" + hex);
  pass_add(&c, "-logfile=" + name_in_output_dir("hxl"));
  if (dopt.output & 0x800000) pass_add(&c, "-format=INHX032");
  pass_add(&c, "-addressing=1");
  if (!dopt.serial.empty()) pass_add(&c, "-serial=" + dopt.serial);
  bool has_fill = !dopt.fill.empty() && os_stricmp(dopt.fill.c_str(), "off") != 0;
  if (has_fill && dopt.fill.find('@') != std::string::npos) {
    pass_add(&c, "-fill=" + dopt.fill);
  } else if (has_fill) {
    mem_class* code = class_named("CODE");
    if (!code || !code->defined) msg_report(MSG_BAD_ASSIGNMENT, "--FILL", "--FILL", "=hexcode@start-end");
    for (mem_range* r = code->defined; r; r = r->next) pass_add(&c, strf("-fill=%s@%X-%X", dopt.fill.c_str(), r->lo, r->hi));
  }
  const checksum_spec& k = dopt.checksum;
  if (k.is_given) pass_add(&c, strf("-ck=%X-%X@%X+%Xw%dg%d", k.start, k.end, k.dest, k.offset, k.width, k.algorithm));
  pass_ferrin_errata_options(&c);
  return run_pass(&c);
}

// shelvan r: a p-code library of the modules, or an object library of the objects.
bool run_library(bool is_pcode) {
  pass_command c{PASS_SHELVAN, {}};
  pass_add(&c, "r");
  pass_add(&c, name_in_output_dir(is_pcode ? "lpp" : "lib"));
  for (const std::string& f : is_pcode ? drv.intermediates : drv.objects) pass_add(&c, f);
  return run_pass(&c);
}

// scrivet: the cross-reference listing of the raw file the parser wrote.
bool run_xref() {
  pass_command c{PASS_SCRIVET, {}};
  if (!dopt.cr_file.empty()) pass_add(&c, "-o" + dopt.cr_file);
  pass_add(&c, "-h" + name_in_output_dir("crf"));
  pass_add(&c, drv.xref_temp);
  return run_pass(&c);
}

namespace {

// The old-style form: the parameter list before the final ";" becomes "()".
std::string old_style(const std::string& line) {
  size_t semi = line.rfind(';');
  if (semi == std::string::npos || semi == 0 || line[semi - 1] != ')') return line + "\n";
  int depth = 0;
  size_t open = semi - 1;
  for (size_t i = semi; i-- > 0;) {
    if (line[i] == ')') depth++;
    if (line[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  return line.substr(0, open) + "();\n";
}

void prototype_block(FILE* f, const std::vector<std::string>& lines) {
  fprintf(f, "#if        PROTOTYPES\n");
  for (const std::string& l : lines) fprintf(f, "%s\n", l.c_str());
  fprintf(f, "#else /* PROTOTYPES */\n");
  for (const std::string& l : lines) fprintf(f, "%s", old_style(l).c_str());
  fprintf(f, "#endif /* PROTOTYPES */\n\n");
}

}  // namespace

// The parser's prototype file, sorted, in a new-style and an old-style form.
void rewrite_prototypes(const std::string& base) {
  std::string path = base + "pro";
  std::vector<std::string> lines;
  if (!read_text_lines(path, &lines)) return (void)printf("%s: %s\n", path.c_str(), strerror(errno));
  std::erase_if(lines, [](const std::string& l) { return l.empty(); });
  std::sort(lines.begin(), lines.end());
  size_t first_static = 0;
  while (first_static < lines.size() && lines[first_static][0] != 's') first_static++;
  std::vector<std::string> externs(lines.begin(), lines.begin() + (long)first_static);
  std::vector<std::string> statics(lines.begin() + (long)first_static, lines.end());
  std::string name = base.substr(0, base.size() - 1);
  os_out_file f;
  if (!os_out_open(&f, path.c_str(), false)) return (void)printf("%s: %s\n", path.c_str(), strerror(errno));
  fprintf(f.stream, "/* Prototypes from %s.c */\n\n/* extern functions - include these in a header file */\n\n",
          name.c_str());
  prototype_block(f.stream, externs);
  if (!statics.empty()) {
    fprintf(f.stream, "/* static functions - include these in %s.c only */\n\n", name.c_str());
    prototype_block(f.stream, statics);
  }
  if (!os_out_commit(&f)) printf("%s: %s\n", path.c_str(), strerror(errno));
}
