// The driver's whole command-line vocabulary: one table of option rows (the
// engine in option_engine.cpp applies them by priority), the sub-option lists,
// the help texts, the defaults and the handlers. The settings land in `dopt`;
// the chip's memory is set up from them after all options are read.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "registry.h"
#include "xalloc.h"

// Connects the words of the command line to settings: a row either points at a variable that the
// engine fills by itself, or at a handler defined here. options_set_defaults has to run before the
// parse, because "default" and a leading "+" in a list build on the values and marks it leaves.
// Handlers pass results to each other through the shared state: on_set_up stores the chip file
// path, on_chip uses it to find the chip, and on_errata_defaults reads that chip. Rows without a
// name run unasked when their priority is reached and do the steps between options. Changing a
// priority therefore changes which data a handler finds ready.
driver_options dopt;
driver_state drv;

namespace {

// ---------------------------------------------------------------- sub-option lists

sub_option SUMMARY[] = {
    {0x1, "psect", "Displays memory psect usage"},
    {0x10, "class", "Displays memory class usage"},
    {0x2, "mem", "Displays overall memory usage", nullptr, 1},
    {0x4, "hex", "Displays HEX file usage"},
    {0x8, "file", "Summary information is put into a file as well as on screen"},
    {},
};

// Matched by apply_by_name, which takes the first entry whose names contain the argument, so a
// part is enough: --ide=tal gives 1. The values 1 and 2 are tested as numbers in on_ide_templates
// and must change together with it.
sub_option IDE[] = {
    {1, "talora", "MOR-VEL Software TAL-ORA"},
    {2, "mplab", "Microchip MPLAB"},
    {},
};

// The row is of the one-of kind, for which the engine does not strip a leading sign. --warn=-9
// therefore looks up the name "-9" and stores -9 instead of removing level 9. Just one entry may
// carry the mark, since marked values are combined with OR to form the default.
sub_option WARN[] = {
    {-9, "-9", "Level -9"}, {-8, "-8", "Level -8"}, {-7, "-7", "Level -7"}, {-6, "-6", "Level -6"},
    {-5, "-5", "Level -5"}, {-4, "-4", "Level -4"}, {-3, "-3", "Level -3"}, {-2, "-2", "Level -2"},
    {-1, "-1", "Level -1"}, {0, "0", "Level 0", nullptr, 1}, {1, "1", "Level 1"}, {2, "2", "Level 2"},
    {3, "3", "Level 3"}, {4, "4", "Level 4"}, {5, "5", "Level 5"}, {6, "6", "Level 6"},
    {7, "7", "Level 7"}, {8, "8", "Level 8"}, {9, "9", "Level 9"}, {},
};

// Levels are separate bits, not a number. The marked entries give 0x10000 | 0x1 | 0x40000 =
// 0x50001. --opt=speed clears that first and leaves 0x20000, while --opt=+speed gives 0x70001.
// Adding a level with "+" does not clear the level bit already set: --opt=+3 leaves 0x50401.
sub_option OPT[] = {
    {0x100, "1", "level 1"}, {0x200, "2", "level 2"}, {0x400, "3", "level 3"},
    {0x800, "4", "level 4"}, {0x1000, "5", "level 5"}, {0x2000, "6", "level 6"},
    {0x4000, "7", "level 7"}, {0x8000, "8", "level 8"}, {0x10000, "9", "level 9", nullptr, 1},
    {0x1, "asm", "Optimize asm code generated from C", nullptr, 1},
    {0x2, "asmfile", "Optimize assembler files"},
    {0x20000, "speed", "Favor code generation for speed over space"},
    {0x40000, "space", "Favor code generation for space over speed", nullptr, 1},
    {},
};

// Names separated by ";" are equal spellings, each compared whole and without regard to case, so
// --output=s19 and --output=mot both give 0x8. No entry is marked here; options_set_defaults sets
// the marks. With its value 0x1001, --output=+elf gives 0x5001 and --output=elf gives 0x4000.
sub_option OUTPUT[] = {
    {0x1, "intel;inhx32", "Intel Hex"},
    {0x2, "tek;tektronic", "Tektronic Hex"},
    {0x4, "aahex", "American Automation Hex"},
    {0x8, "mot;motorola;s19", "Motorola Hex"},
    {0x10, "ubrof", "UBROF"},
    {0x20, "bin;binary", "Binary"},
    {0x4000, "elf", "ELF/DWARF"},
    {0x400, "cod", ".COD"},
    {0x1000, "mcof;mcoff;mpcoff", "Microchip PIC COFF"},
    {0x800, "cof;coff", "Common Object File Format"},
    {0x200000, "lib", "library file"},
    {0x400000, "lpp", "p-code library file"},
    {0x800000, "inhx032", "Intel Hex, extend address zero"},
    {},
};

// With no entry marked, options_set_defaults leaves the variable at 0, and --char=default gives 0
// too, which is neither of the two listed values.
sub_option CHAR[] = {{1, "unsigned", "char type is unsigned"}, {2, "signed", "char type is signed"}, {}};

// The default has the value 0, so the variable is the same whether the option is absent, empty or
// "std". "none" is an entry of its own with the value 1; the engine's built-in "none" applies to
// bit sets only.
sub_option CALLGRAPH[] = {
    {0, "std", "Short form", nullptr, 1},
    {2, "crit", "Critical paths only"},
    {3, "full", "Fully expanded"},
    {1, "none", "None"},
    {},
};

sub_option DOUBLE[] = {{1, "24", "Double type is 24-bits"}, {2, "32", "Double type is 32-bits"}, {}};

// Each value is a single bit, which opt_set_value needs in order to move the default marks.
// on_errata_defaults compares the chip's words with the first name of an entry, so a new spelling
// belongs after a ";" and not before the existing name.
sub_option ERRATA[] = {
    {0x1, "4000", "Address 4000h boundary"},
    {0x2, "fastints", "Corrupted fast interrupt shadow registers"},
    {0x4, "lfsr", "LFSR instruction memory corruption"},
    {0x8, "minus40", "Faulty table reads at -40 degrees C"},
    {0x10, "reset", "GOTO instruction at reset vector must be preceded by NOP"},
    {0x20, "bsr15", "Peripherals can misbehave if BSR = 15"},
    {0x40, "daw", "DAW instruction may improperly clear CARRY bit"},
    {0x80, "eedat", "Read EEDAT immediately after setting RD bit"},
    {0x100, "eeadr", "Don't set RD immediately after loading EEADR"},
    {0x200, "eelvd", "Internal VRef must be enabled to write EEPROM"},
    {0x400, "fllvd", "Internal VRef must be enabled to write flash"},
    {0x800, "tblwtint", "Specifically disable interrupt sources during tblwt instruction"},
    {0x1000, "FW4000", "Writes to flash must target opposite side of 4000h boundary"},
    {0x2000, "resetram", "Data in RAM location can be corrupted if async. reset occurs during write"},
    {},
};

// The marks given here hold only until options_set_defaults, which sets 0x10017 and thereby moves
// them.
sub_option RUNTIME[] = {
    {0x1, "init", "Initialization of data psects", nullptr, 1},
    {0x2, "clear", "Clearing of bss psects", nullptr, 1},
    {0x4, "clib", "Link in C Libraries", nullptr, 1},
    {0x10, "keep", "Keep generated runtime startup code as <output>.startup.as", nullptr, 1},
    {0x20, "no_startup", "Do not link in default startup module"},
    {0x10000, "stackwarn", "Enable stack checking"},
    {0x20000, "download", "Compile a program that will be downloaded via a bootloader"},
    {0x40000, "plib", "Link in Peripheral Libraries (none are shipped)", nullptr, 1},
    {},
};

// Single-bit values again, though only one can be chosen: opt_set_value skips any value that is
// not a power of two, and a value such as 3 could never receive the default mark.
sub_option DEBUGGER[] = {
    {1, "none", "no debugger"},
    {2, "icd2", "MPLAB ICD2"},
    {8, "icd3", "MPLAB ICD3"},
    {4, "realice", "MPLAB REAL ICE"},
    {0x10, "pickit2", "MPLAB PICKit 2"},
    {0x20, "pickit3", "MPLAB PICKit 3"},
    {},
};

sub_option EMI[] = {
    {1, "bytewrite", "byte write mode"},
    {2, "byteselect", "byte select mode"},
    {4, "wordwrite", "word write mode"},
    {},
};

sub_option MODEL[] = {{1, "s;small", "Small memory model"}, {2, "l;large", "Large memory model"}, {}};
sub_option CP[] = {{1, "16", "16 bit"}, {2, "24", "24 bit"}, {}};

// ---------------------------------------------------------------- small helpers

bool banner_done = false;

// The formats go to two places: the environment, which processes started later inherit, and this
// process's own message code. All three are sent after any change, so the two places keep the same
// set.
void export_formats() {
  os_setenv("MVC_ERR_FORMAT", dopt.err_format.c_str());
  os_setenv("MVC_WARN_FORMAT", dopt.warn_format.c_str());
  os_setenv("MVC_MSG_FORMAT", dopt.msg_format.c_str());
  msg_set_formats(dopt.err_format.c_str(), dopt.warn_format.c_str(), dopt.msg_format.c_str());
  msg_use_formats(true);
}

// Set by --ide, by -E and by the three format options, even where the option then changes nothing
// else, as with "-E+" or a format option without a text.
void set_ide_flag() { dopt.is_ide = true; }

bool folder_exists(const char* path) { return os_is_directory(path); }

// ---------------------------------------------------------------- handlers

void on_lang(option_row*, const char* a) {
  // The row's priority -2 is the largest of all when compared unsigned, so the language is chosen
  // before any other row can report something. Without an argument the language stays as it is.
  if (a) msg_open_language(lang_by_name(a));
}

// --setup[=DIR]: show or record the installation folder.
void on_setup(option_row*, const char* a) {
  driver_banner();
  if (!a) {
    // Nothing is printed when the value is absent or empty, yet the exit status is still 0. The
    // data is freed on both paths.
    reg_value v = reg_get_string(REG_HKLM, REG_RELEASE_KEY, "instdir");
    if (v.error == REG_OK && v.data && *v.data) printf("%s\n", v.data);
    free(v.data);
    msg_exit(0);
  }
  // A missing folder produces two messages, its own and the general failure, and then exit status
  // 8. The path stays null in that case, and the "||" below keeps it from being handed to
  // reg_set_install_dir.
  bool exists = folder_exists(a);
  if (!exists) msg_report_text(MSG_NO_DIRECTORY, "E", "Directory \"%s\" does not exist.", a);
  char* full = exists ? os_path_absolute(a) : nullptr;
  if (!exists || reg_set_install_dir(full) != REG_OK) {
    msg_report_text(MSG_SETUP_FAILED, "E", "Setup failed.");
    msg_exit(8);
  }
  free(full);
  // The use count tells whether --lang was given. It is final at this point because --lang (-2) is
  // applied before --setup (-5); without it the closing message is put in English.
  option_row* lang = opt_find_id(DRIVER_OPTIONS, 58);
  if (!lang || !lang->uses) msg_open_language(LANG_ENGLISH);
  msg_report(MSG_SETUP_DONE);
  msg_exit(0);
}

// The set-up row: runs after --lang and --setup and before every other option.
void on_set_up(option_row*, const char*) {
  os_catch_signals(2);   // the running pass stopped, temporaries removed; status 2 after an interrupt
  char* inst = reg_install_dir(DIR_INST);
  // The null test comes first because reg_install_dir may yield no path, and a folder that is
  // recorded but no longer exists is reported in the same way.
  if (!inst || !os_is_directory(inst)) msg_report(MSG_NO_INSTALL_DIR);
  free(inst);
  char* chip_file = reg_install_path(DIR_DAT, "quil-18.ini");
  char* include = reg_install_dir(DIR_INCLUDE);
  // A std::string must not be built from a null pointer, so a path that could not be made becomes
  // an empty text. The strings copy the paths, which is why the originals can be freed right
  // after.
  drv.chip_file = chip_file ? chip_file : "";
  drv.include_option = std::string("-I") + (include ? include : "");
  free(chip_file);
  free(include);
  // These two are the first entries of the list, since on_set_up runs at -11 and the rows of -D,
  // -I and -U only at 1000. The user's words therefore follow them.
  drv.pp_options.push_back("-DMOR_VEL_C");
  drv.pp_options.push_back("-SP1,1,1,1,1,1,1");
  // Has to come before on_chip, --rom and --ram, which work on the memory description at
  // priorities 1990 and 1980.
  memory_reset();
}

// Runs at 9993, just after --ide (9995) has stored its value and before the format options (9970
// and 9960), so an explicit --errformat replaces the template while the other two templates
// remain. Without --ide nothing is exported and the defaults stay.
void on_ide_templates(option_row*, const char*) {
  if (dopt.ide == 1) {
    dopt.err_format = "Error #%n: %f; %l: %s";
    dopt.warn_format = "Warning #%n: %f; %l: %s";
    dopt.msg_format = "Advisory #%n: %f; %l: %s";
  } else if (dopt.ide == 2) {
    dopt.err_format = "Error[%n] %f %l : %s";
    dopt.warn_format = "Warning[%n] %f %l : %s";
    dopt.msg_format = "Advisory[%n] %f %l : %s";
  } else {
    return;
  }
  set_ide_flag();
  export_formats();
}

// -E<file>: messages to a file, "+<file>" appended to it.
void on_errors_file(option_row*, const char* a) {
  set_ide_flag();
  // "-E+" without a name only sets the flag and leaves stderr where it was.
  if (strcmp(a, "+") == 0) return;
  bool append = a[0] == '+';
  const char* path = append ? a + 1 : a;
  // The trial opening does two jobs. Mode "w" empties or creates the file, and a path that cannot
  // be opened is found while stderr still works, since freopen closes the old stream before it
  // tries the new file. stderr is then opened with "a" in both cases, so that every write goes to
  // the end of the file.
  FILE* f = fopen(path, append ? "a" : "w");
  if (!f) msg_report(MSG_CANT_OPEN_FILE, "error", path);
  fclose(f);
  dopt.err_file = path;
  if (!freopen(path, "a", stderr)) msg_report(MSG_CANT_OPEN_FILE, "error", path);
}

// The priority 9974 lies below that of -Q (9980), so the quiet flag is already known when opt_help
// asks for the banner.
void on_help(option_row*, const char* a) { opt_help(DRIVER_OPTIONS, &DRIVER_PROGRAM_INFO, a); }

// The argument is optional for the engine, so its absence is reported here. With several
// --msgdisable words each list is handed to msg_disable, but dopt keeps only the text of the last.
void on_msgdisable(option_row* r, const char* a) {
  if (!a) msg_report(MSG_BAD_MEMORY_SPEC, opt_text(r).c_str());
  dopt.msgdisable = a;
  msg_disable(a);
}

// The pointer names one of the three format strings in dopt, so the new text is in place before
// export_formats sends all of them. Without an argument only the flag is set.
void set_format(std::string* which, const char* a) {
  set_ide_flag();
  if (!a) return;
  *which = a;
  export_formats();
}
void on_errformat(option_row*, const char* a) { set_format(&dopt.err_format, a); }
void on_warnformat(option_row*, const char* a) { set_format(&dopt.warn_format, a); }
void on_msgformat(option_row*, const char* a) { set_format(&dopt.msg_format, a); }

// Needs the chip file path that on_set_up stored. At 2000 it runs, and stops the parse, before
// on_errata_defaults (1985) would demand a chip.
void on_chipinfo(option_row*, const char*) {
  printf(";name:romsize:ramsize\n");
  chip_enumerate(drv.chip_file.c_str(), chip_info_line, nullptr);
  fflush(stdout);
}

void on_ver(option_row*, const char*) { driver_banner(); }

// --memmap=file: the memory summary of a map file, on the screen only. The
// chip is the one the map names ("Machine type is ..."), so that its classes
// are known without --chip.
void on_memmap(option_row*, const char* a) {
  // A directory is refused before the read, and the bytes are copied with their length because the
  // buffer need not end in a zero.
  unsigned char* data = nullptr;
  size_t size = 0;
  if (os_is_directory(a) || !os_read_file(a, &data, &size)) msg_report(MSG_CANT_OPEN_FILE, "map", a);
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  size_t at = text.find("Machine type is ");
  if (at != std::string::npos) {
    // The marker is 16 characters long, so the name starts at at + 16 and runs to the end of that
    // line. When no line end follows, the length comes out larger than the rest of the text and
    // substr cuts it there.
    std::string chip = text.substr(at + 16, text.find_first_of("\r\n", at) - at - 16);
    the_chip = chip_find(drv.chip_file.c_str(), chip.c_str());
    // The chip's memory has to be built before map_read is called below, so that the classes are
    // known. A map without the marker is read without this step.
    memory_build();
  }
  map_read(a);
  dopt.memmap = a;
  // Bit 0x2 is the "mem" entry of SUMMARY. It overrides whatever --summary chose, since that row
  // (2005) has already been applied, and the user's choice is put back after printing.
  int32_t summary = dopt.summary;
  dopt.summary = 0x2;
  print_summaries(false);
  dopt.summary = summary;
}

// --getoption/--setoption=APP,file: APP is found in the pass table's names.
void pass_file_option(option_row* r, const char* a, int last_pass, std::string* files) {
  // Only the first comma separates, so the file name may itself contain commas. For
  // --getoption=bindle,link.txt the application is "bindle" and the file "link.txt".
  const char* comma = strchr(a, ',');
  if (!comma) msg_report(MSG_BAD_OPTION_FORMAT, opt_text(r).c_str());
  std::string app(a, comma);
  for (char& c : app) c = (char)tolower((unsigned char)c);
  // The lower-cased word needs only to be part of a program name, and the first pass that contains
  // it wins. The table's names must be in lower case to match. last_pass bounds both the search
  // and the index into files, so a pass beyond it is reported as unknown.
  for (int i = 0; i <= last_pass; i++) {
    // strstr finds an empty text in every string, so without this test ",file" would pick the
    // first pass.
    if (app.empty() || !strstr(PASSES[i].program, app.c_str())) continue;
    files[i] = comma + 1;
    return;
  }
  msg_report(MSG_BAD_APPLICATION, opt_text(r).c_str());
}
// The quiet flag is set after -Q was handled, at 2000, and silences the banner if it has not been
// printed yet. The two options differ in the last pass they accept.
void on_getoption(option_row* r, const char* a) {
  pass_file_option(r, a, PASS_SCRIVET, dopt.getoption);
  dopt.has_getoption = true;
  dopt.quiet = 1;
}
void on_setoption(option_row* r, const char* a) {
  pass_file_option(r, a, PASS_SHELVAN, dopt.setoption);
  dopt.has_setoption = true;
}

// --chip=name: the chip's section of the chip configuration file.
void on_chip(option_row*, const char* a) {
  // The spaces are cleared on each use, so when --chip is given twice nothing of the first chip
  // stays in them and the last name counts. The lookup needs the path from on_set_up.
  for (mem_space* s = drv.spaces; s; s = s->next) ms_clear(s);
  the_chip = chip_find(drv.chip_file.c_str(), a);
  dopt.chip_name = a;
}

// The chip's ERRATA words become the --errata defaults, which a later
// --errata list replaces or, with "+" and "-", adjusts.
void on_errata_defaults(option_row*, const char*) {
  // This row has no name and therefore runs in every parse that gets as far as 1985. Options meant
  // to work without a chip, such as --chipinfo, stop the parse at a larger priority.
  if (!the_chip) msg_report(MSG_NO_CHIP, "QUIL18");
  option_row* errata = opt_find_id(DRIVER_OPTIONS, 1026);
  int32_t word = 0;
  std::string words = the_chip->errata;
  size_t start = 0;
  // Splits at "," or ";". With "4000,daw" the two rounds add 0x1 and 0x40, giving 0x41. The last
  // word sets start to one past the length, which ends the loop; an empty list never enters it and
  // gives 0.
  while (start <= words.size() && !words.empty()) {
    size_t end = words.find_first_of(",;", start);
    if (end == std::string::npos) end = words.size();
    std::string w = words.substr(start, end - start);
    for (const sub_option* s = errata->subs; s->names; s++) {
      std::string first = s->names;
      // Only the first spelling of an entry counts. A word that matches no entry is passed over
      // without a message.
      first = first.substr(0, first.find(';'));
      if (!w.empty() && os_stricmp(first.c_str(), w.c_str()) == 0) word |= s->value;
    }
    start = end + 1;
  }
  // Sets the value and moves the marks, so that the row applied next, at 1984, starts from the
  // chip's set. From 0x41, --errata=+lfsr gives 0x45, --errata=lfsr gives 0x4, and
  // --errata=default,lfsr gives 0x45 again.
  opt_set_value(errata, word);
}

// The flag is separate from the name because the file is optional: with --cr alone the listing is
// wanted but no name is stored.
void on_cr(option_row*, const char* a) {
  dopt.has_cr = true;
  if (a) dopt.cr_file = a;
}

void on_symbols(option_row*, const char* a) {
  // The last -G decides. "off" in any case of letters clears the flag and is never stored as a
  // file name.
  dopt.has_symbols = !(a && os_stricmp(a, "off") == 0);
  if (a && dopt.has_symbols) dopt.sym_file = a;
}

// Both this and on_pass1 also set the flag of -C, so code that asks only whether to link needs no
// test for these two modes.
void on_pre(option_row*, const char*) {
  dopt.is_pre = true;
  dopt.compile_only = 1;
}
void on_pass1(option_row*, const char*) {
  dopt.is_pass1 = true;
  dopt.compile_only = 1;
}

void on_define(option_row*, const char* a) {
  drv.pp_options.push_back(std::string("-D") + a);
  // Compares the first 7 characters only, so __DEBUG, __DEBUG=1 and longer names that begin with
  // it all set the flag.
  if (strncmp(a, "__DEBUG", 7) == 0) dopt.is_debug = true;
}
void on_include(option_row*, const char* a) { drv.pp_options.push_back(std::string("-I") + a); }
void on_undefine(option_row*, const char* a) { drv.pp_options.push_back(std::string("-U") + a); }

// The argument's first character decides: "-L-p" adds "-p" to the linker's options, "-Lfoo" adds
// "foo" to the libraries. Each list keeps the order of the words.
void on_linker(option_row*, const char* a) {
  if (a && a[0] == '-') dopt.linker_options.push_back(a);
  else dopt.libraries.push_back(a ? a : "");
}

void on_map(option_row*, const char* a) {
  dopt.has_map = true;
  if (a) dopt.map_file = a;
}

// The output directory: it must exist, and only one may be named.
void set_output_dir(const char* dir) {
  // Shared by -O and --outdir. Absolute paths are compared, so a relative and a full spelling of
  // one folder can agree. The comparison is by exact text, and the first folder named is the one
  // later ones are measured against.
  if (!folder_exists(dir)) msg_report(MSG_NO_DIRECTORY, dir);
  char* full = os_path_absolute(dir);
  if (!drv.output_dir.empty() && drv.output_dir != full) msg_report(MSG_OUTDIR_CONFLICT);
  drv.output_dir = full;
  free(full);
}

void on_output_name(option_row*, const char* a) {
  const char* base = os_basename(a);
  // os_basename returns a pointer into its argument, so a difference means that a folder part
  // exists. For "out/prog.hex" the part is "out/" and loses its separator; a part of one
  // character, as in "/prog.hex", is kept, because removing it would leave no folder at all.
  if (base != a) {
    std::string dir(a, base);
    if (dir.size() > 1) dir.pop_back();
    set_output_dir(dir.c_str());
  }
  drv.output_name = base;
  dopt.has_output_name = true;
}

void on_outdir(option_row*, const char* a) { set_output_dir(a); }

// Unlike the output folder, a second --objdir simply replaces the first.
void on_objdir(option_row*, const char* a) {
  if (!folder_exists(a)) msg_report(MSG_NO_DIRECTORY, a);
  char* full = os_path_absolute(a);
  drv.object_dir = full;
  free(full);
}

void on_strict(option_row* r, const char*) {
  dopt.is_strict = true;
  msg_report(MSG_STRICT, opt_text(r).c_str());
}

void on_verbose(option_row*, const char*) { dopt.verbose++; }
// Runs without being asked, right after --warn (2010), so the message code receives the level
// whether it was given or is the default. It comes before the chip is read at 1990.
void on_warning_level(option_row*, const char*) { msg_set_warn_level(dopt.warn); }
// Runs after --errors has been applied (1980 against 1975). The use count, not the value, tells
// whether the user set a limit, so --errors=0 counts as given and without the option the limit in
// the message code is left alone.
void on_error_limit(option_row*, const char*) {
  option_row* errors = opt_find_id(DRIVER_OPTIONS, 59);
  dopt.has_errors = errors && errors->uses;
  if (dopt.has_errors) msg_set_emax(dopt.errors);
}
void on_post_chip(option_row*, const char*) {}

// --rom and --ram: checked now, applied when the chip's memory is set up.
void range_option(option_row* r, const char* a, bool is_rom) {
  // The text is parsed here only to report mistakes under the option's own name; a tag filled in
  // by the parser selects the more precise message. Each accepted use is appended, so several
  // --rom and --ram words add up in the order given.
  range_spec spec{is_rom, a};
  std::string tag;
  if (!memory_parse_range_spec(spec, &tag)) {
    if (!tag.empty()) msg_report(MSG_UNKNOWN_SPACE_TAG, tag.c_str(), opt_text(r).c_str());
    msg_report(MSG_BAD_MEMORY_SPEC, opt_text(r).c_str());
  }
  dopt.ranges.push_back(spec);
}
void on_rom(option_row* r, const char* a) { range_option(r, a, true); }
void on_ram(option_row* r, const char* a) { range_option(r, a, false); }

void on_fill(option_row*, const char* a) { dopt.fill = a; }

// --serial=code[@address]: the code's length is half its leading hex digits.
void on_serial(option_row* r, const char* a) {
  // For "1234AB@100" the six leading hex digits give 3 bytes and the address is 0x100. The whole
  // text is kept as well.
  dopt.serial = a;
  size_t digits = 0;
  while (isxdigit((unsigned char)a[digits])) digits++;
  dopt.serial_bytes = (uint32_t)(digits / 2);
  const char* at = strchr(a, '@');
  // Without "@" the address flag is not set, which keeps a missing address distinct from address
  // 0.
  if (!at) return;
  char* end = nullptr;
  unsigned long v = strtoul(at + 1, &end, 16);
  // At least one digit must follow the "@", nothing may follow the number, and it must fit 32
  // bits. The size test matters where unsigned long has 64 bits.
  if (end == at + 1 || *end || v > 0xFFFFFFFFul) msg_report(MSG_BAD_ARGUMENT, opt_text(r).c_str(), a);
  dopt.serial_address = (uint32_t)v;
  dopt.has_serial_address = true;
}

bool read_hex_word(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  unsigned long v = strtoul(s.c_str(), &end, 16);
  // strtoul by itself accepts leading blanks and a sign, so the first character must be a hex
  // digit. A "0x" prefix still passes. On failure the target keeps its old value.
  if (*end || v > 0xFFFFFFFFul || !isxdigit((unsigned char)s[0])) return false;
  *out = (uint32_t)v;
  return true;
}

// Base 0 follows the C notation: "16" is 16, "0x10" is 16 and "010" is 8. A sign is allowed,
// unlike in read_hex_word.
bool read_int_word(const std::string& s, int32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 0);
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int32_t)v;
  return true;
}

// --checksum=start-end@dest[,width=w][,algorithm=a][,offset=o]
void on_checksum(option_row*, const char* a) {
  // Works on a fresh local that is copied to dopt at the end, so a later --checksum replaces an
  // earlier one entirely and does not inherit its width or offset.
  checksum_spec c;
  c.is_given = true;
  std::string text = a;
  size_t comma = text.find(',');
  std::string head = text.substr(0, comma);
  // In "0-7FFD@7FFE,width=-2" the dash is at 1 and the "@" at 6, so the end is the 4 characters
  // from position 2, "7FFD", and the destination is "7FFE". All three numbers are hexadecimal. The
  // "@" must come after the dash, or the end is reported as bad.
  size_t dash = head.find('-'), at = head.find('@');
  if (dash == std::string::npos || !read_hex_word(head.substr(0, dash), &c.start))
    msg_report(MSG_BAD_START, "--checksum");
  else if (at == std::string::npos || at < dash || !read_hex_word(head.substr(dash + 1, at - dash - 1), &c.end))
    msg_report(MSG_BAD_END, "--checksum");
  else if (!read_hex_word(head.substr(at + 1), &c.dest))
    msg_report(MSG_BAD_DEST, "--checksum");
  // Each round handles the text between two commas, and keys may come in any order. A trailing
  // comma gives an empty word without "=", which is reported like an unknown key.
  while (comma != std::string::npos) {
    size_t next = text.find(',', comma + 1);
    std::string w = text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    size_t eq = w.find('=');
    std::string key = w.substr(0, eq), value = eq == std::string::npos ? "" : w.substr(eq + 1);
    bool ok = eq != std::string::npos;
    // Width and algorithm are read in C notation but the offset is always hexadecimal, so
    // offset=10 means 16 while width=10 means 10.
    if (ok && os_stricmp(key.c_str(), "width") == 0) ok = read_int_word(value, &c.width);
    else if (ok && os_stricmp(key.c_str(), "algorithm") == 0) ok = read_int_word(value, &c.algorithm);
    else if (ok && os_stricmp(key.c_str(), "offset") == 0) ok = read_hex_word(value, &c.offset);
    else ok = false;
    if (!ok) msg_report(MSG_BAD_ARGUMENT, "--checksum", w.c_str());
    comma = next;
  }
  dopt.checksum = c;
}

// The engine has already parsed the number as hexadecimal. The flag keeps an offset of 0 distinct
// from none given.
void on_codeoffset(option_row*, uint32_t v) {
  dopt.codeoffset = v;
  dopt.has_codeoffset = true;
}

// ---------------------------------------------------------------- help texts

const char* const H_LANG = "Selects the language of the messages: en (English), de (German) or fr (French).\n";
// The engine prints a help text as it stands and puts the sub-option list straight after it, so
// every text has to end with a line break.
const char* const H_SETUP =
    "Without an argument, shows the installation folder; --setup=DIR records DIR\n"
    "as the folder the compiler is installed in.\n";
const char* const H_IDE =
    "Shapes the messages of every pass for the development environment named.\n";
const char* const H_E =
    "Writes the messages to the file named, or appends them to it when the name\n"
    "is preceded by \"+\" (-E+errors.txt).\n";
const char* const H_Q = "Suppresses the banner and the informational messages.\n";
const char* const H_HELP =
    "Lists the options; --help=option explains the option named.\n";
const char* const H_MSGDISABLE =
    "Disables the messages numbered in the comma-separated list; \"0\" disables\n"
    "every warning, and a number followed by \":off\" disables an error too.\n";
const char* const H_ERRFORMAT =
    "Sets the shape of error messages: %f file, %l line, %c column, %n number,\n"
    "%s text.\n";
const char* const H_WARNFORMAT =
    "Sets the shape of warning messages: %f file, %l line, %c column, %n number,\n"
    "%s text.\n";
const char* const H_MSGFORMAT =
    "Sets the shape of advisory messages: %f file, %l line, %c column, %n number,\n"
    "%s text.\n";
const char* const H_CHIPINFO = "Lists the chips the compiler knows, with their ROM and RAM sizes.\n";
const char* const H_VER = "Shows the compiler's version.\n";
const char* const H_SUMMARY = "Selects the memory summaries printed after a link.\n";
const char* const H_MEMMAP = "Shows the memory summary of the map file named.\n";
const char* const H_GETOPTION =
    "Writes the configurable options of a pass to a file instead of running it:\n"
    "--getoption=APP,filename, for example --getoption=bindle,link.txt\n";
const char* const H_SETOPTION =
    "Replaces the configurable options of a pass by the lines of a file:\n"
    "--setoption=APP,filename, for example --setoption=bindle,link.txt;\n"
    "the file name \"off\" skips the pass.\n";
const char* const H_CHIP = "Selects the processor the program is compiled for (see --chipinfo).\n";
const char* const H_CR = "Makes a cross reference listing, in the file named.\n";
const char* const H_C = "Compiles to an object file and stops before linking.\n";
const char* const H_G =
    "Writes the symbol file for debuggers, in the file named; -Goff turns it off.\n";
const char* const H_NOEXEC = "Shows the passes without running them.\n";
const char* const H_ECHO = "Prints the command line before compiling.\n";
const char* const H_NODEL = "Keeps the temporary files.\n";
const char* const H_ASMLIST = "Makes an assembler listing of each module.\n";
const char* const H_TIME = "Reports the time each stage of the compilation took.\n";
const char* const H_PROTO = "Writes the prototypes of each C file's functions into a .pro file.\n";
const char* const H_SCANDEP = "Writes the dependencies of each source file into a .dep file.\n";
const char* const H_N =
    "This option allows the C identifier length to be increased from the default\n"
    "value of 31. Valid sizes are from 32 to 255.\n";
const char* const H_O = "Names the output file; a folder in the name becomes the output folder.\n";
const char* const H_OUTDIR = "Writes the output files into the folder named.\n";
const char* const H_OBJDIR = "Writes the intermediate and object files into the folder named.\n";
const char* const H_P = "Runs assembler source files through the C preprocessor.\n";
const char* const H_STRICT = "Makes the non-standard keywords begin with two underscores.\n";
const char* const H_X = "Leaves local symbols out of the object files.\n";
// The level names and their default mark are not repeated here, because help_sub_options prints
// them from the WARN list; the same holds for the other rows with a list.
const char* const H_WARN = "Sets the level below which warnings are not shown.\n";
const char* const H_OPT = "Selects the optimizations.\n";
const char* const H_OUTPUT = "Selects the formats of the output files.\n";
const char* const H_CHAR = "Accepted for compatibility; char is always unsigned.\n";
const char* const H_CALLGRAPH =
    "Selects the style of the call graph in the map file - choose from:\n"
    "std: (default) shows the functions called by each function only once;\n"
    "crit: shows critical paths only, i.e. those functions that determine the max depth;\n"
    "full: expands the graph in full - can be quite large!;\n"
    "none: suppresses the call graph entirely from the map file\n";
const char* const H_DOUBLE = "Selects the size of the double type.\n";
const char* const H_ERRATA =
    "Selects the work-arounds for chip errata; the chip's own errata are the\n"
    "defaults, which \"+\" and \"-\" adjust.\n";
const char* const H_ERRORS = "Sets the number of errors after which the compilation stops.\n";
const char* const H_L =
    "-L-option passes the option to the linker; -Lname links the library name.\n";
const char* const H_S = "Compiles to assembly source and stops.\n";
const char* const H_V = "Shows each pass's command line; -V twice shows full program paths.\n";
const char* const H_RUNTIME = "Selects what the run-time start-up code does.\n";
const char* const H_PRE = "Preprocesses the C files and stops.\n";
const char* const H_D = "Defines a preprocessor symbol: -Dname or -Dname=value.\n";
const char* const H_I = "Adds a folder to the include search path.\n";
const char* const H_M = "Writes the linker's map file, in the file named.\n";
const char* const H_U = "Undefines a preprocessor symbol.\n";
// The words after the option are read by memory_parse_range_spec, so a change of its syntax must
// be carried over to these examples and to those of --ram.
const char* const H_ROM =
    "Specifies the program memory the linker may use, for example:\n"
    "--rom=0-7FF,1000-1FFF    ignore on-chip ROM, use only specified ranges;\n"
    "--rom=default,3000-3FFF  use default on-chip ROM, plus an additional range;\n"
    "--rom=default,-7F0-7FF   use default ROM, but reserve 16 bytes at 7F0.\n";
const char* const H_RAM =
    "Specifies the data memory the linker may use, for example:\n"
    "--ram=default,-100-1FF   use default on-chip RAM, but reserve 100-1FF;\n"
    "--ram=0-2FF              ignore on-chip RAM, use only the range given.\n";
const char* const H_FILL =
    "Fills unused program memory with a code: --fill=code[@start-end]; \"off\"\n"
    "fills nothing.\n";
const char* const H_SERIAL =
    "Inserts a hexadecimal code or serial number: --serial=code@address.\n";
const char* const H_CHECKSUM =
    "Calculates a checksum of a range and stores it:\n"
    "--checksum=start-end@destination[,width=w][,algorithm=a][,offset=o]\n";
const char* const H_CODEOFFSET = "Moves the program's reset and interrupt vectors to the address given.\n";
const char* const H_DEBUGGER = "Reserves the memory the debugger named needs.\n";
const char* const H_FORCEBANK = "Places all variables where the access bank reaches them.\n";
const char* const H_EMI = "Selects the mode of the external memory interface.\n";
const char* const H_B = "Accepted for compatibility; the large model is always used.\n";
const char* const H_CP = "Accepted for compatibility; code pointers are always 16 bits wide.\n";

}  // namespace

// The table, in table order. Priorities decide the order in which the rows
// are applied (the engine's comment tells how).
option_row DRIVER_OPTIONS[] = {
    {58, "lang", -2, OF_OPTIONAL, OK_HANDLER, on_lang, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Specify Language", H_LANG},
    {2, "setup", -5, OF_OPTIONAL | OF_STOP, OK_HANDLER, on_setup, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Setup the product", H_SETUP},
    {0, nullptr, -11, 0, OK_HANDLER, on_set_up},
    {49, "ide", 9995, OF_REQUIRED, OK_BY_NAME, nullptr, &dopt.ide, nullptr, nullptr, nullptr, IDE,
     "Set development environment", H_IDE},
    {0, nullptr, 9993, 0, OK_HANDLER, on_ide_templates},
    {3, "E", 9990, OF_REQUIRED, OK_HANDLER, on_errors_file, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Redirect compile errors", H_E},
    {4, "Q", 9980, 0, OK_BOOLEAN, nullptr, &dopt.quiet, nullptr, nullptr, nullptr, nullptr, "Quiet mode", H_Q},
    {9, "help", 9974, OF_OPTIONAL | OF_STOP, OK_HANDLER, on_help, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Help", H_HELP},
    {5, "msgdisable", 9970, OF_OPTIONAL, OK_HANDLER, on_msgdisable, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Disable warning messages", H_MSGDISABLE},
    {6, "errformat", 9970, OF_OPTIONAL, OK_HANDLER, on_errformat, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Error format", H_ERRFORMAT},
    {7, "warnformat", 9960, OF_OPTIONAL, OK_HANDLER, on_warnformat, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Warning format", H_WARNFORMAT},
    {8, "msgformat", 9960, OF_OPTIONAL, OK_HANDLER, on_msgformat, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Message format", H_MSGFORMAT},
    {10, "chipinfo", 2000, OF_STOP, OK_HANDLER, on_chipinfo, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Chip information", H_CHIPINFO},
    {12, "ver", 2000, OF_STOP, OK_HANDLER, on_ver, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Version information", H_VER},
    {45, "summary", 2005, OF_OPTIONAL, OK_BITSET, nullptr, &dopt.summary, nullptr, nullptr, nullptr, SUMMARY,
     "Summary options", H_SUMMARY},
    {13, "memmap", 2000, OF_REQUIRED | OF_STOP, OK_HANDLER, on_memmap, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Display memory map", H_MEMMAP},
    {14, "getoption", 2000, OF_REQUIRED, OK_HANDLER, on_getoption, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Get advanced options", H_GETOPTION},
    {15, "setoption", 2000, OF_REQUIRED, OK_HANDLER, on_setoption, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Set advanced options", H_SETOPTION},
    {16, "chip", 1990, OF_REQUIRED, OK_HANDLER, on_chip, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Select processor", H_CHIP},
    {0, nullptr, 1985, 0, OK_HANDLER, on_errata_defaults},
    {17, "cr", 1000, OF_OPTIONAL, OK_HANDLER, on_cr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Generate cross reference file", H_CR},
    {18, "C", 1010, 0, OK_BOOLEAN, nullptr, &dopt.compile_only, nullptr, nullptr, nullptr, nullptr,
     "Compile to object file", H_C},
    {19, "G", 1010, OF_OPTIONAL, OK_HANDLER, on_symbols, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Generate symbolic debug information", H_G},
    {26, "noexec", 1000, 0, OK_BOOLEAN, nullptr, &dopt.noexec, nullptr, nullptr, nullptr, nullptr,
     "Do not execute", H_NOEXEC},
    {61, "echo", 1000, 0, OK_BOOLEAN, nullptr, &dopt.echo, nullptr, nullptr, nullptr, nullptr,
     "Echo command line", H_ECHO},
    {27, "nodel", 1000, 0, OK_BOOLEAN, nullptr, &dopt.nodel, nullptr, nullptr, nullptr, nullptr,
     "Do not remove temporary files", H_NODEL},
    {28, "asmlist", 1000, 0, OK_BOOLEAN, nullptr, &dopt.asmlist, nullptr, nullptr, nullptr, nullptr,
     "Generate assembler listing", H_ASMLIST},
    {29, "time", 1000, 0, OK_BOOLEAN, nullptr, &dopt.time, nullptr, nullptr, nullptr, nullptr,
     "Report compilation times", H_TIME},
    {30, "proto", 1000, 0, OK_BOOLEAN, nullptr, &dopt.proto, nullptr, nullptr, nullptr, nullptr,
     "Generate function prototypes", H_PROTO},
    {31, "scandep", 1000, 0, OK_BOOLEAN, nullptr, &dopt.scandep, nullptr, nullptr, nullptr, nullptr,
     "Scan for dependencies", H_SCANDEP},
    {32, "N", 1000, OF_REQUIRED, OK_INTEGER, nullptr, &dopt.ident_length, nullptr, nullptr, nullptr, nullptr,
     "Identifier length", H_N},
    {33, "O", 1000, OF_REQUIRED, OK_HANDLER, on_output_name, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Output file", H_O},
    {34, "outdir", 1000, OF_REQUIRED, OK_HANDLER, on_outdir, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Output directory", H_OUTDIR},
    {60, "objdir", 1000, OF_REQUIRED, OK_HANDLER, on_objdir, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Object files directory", H_OBJDIR},
    {35, "P", 1000, 0, OK_BOOLEAN, nullptr, &dopt.asm_pp, nullptr, nullptr, nullptr, nullptr,
     "Preprocess assembler", H_P},
    {36, "strict", 1000, 0, OK_HANDLER, on_strict, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Strict ANSI keywords", H_STRICT},
    {40, "X", 1000, 0, OK_BOOLEAN, nullptr, &dopt.strip_locals, nullptr, nullptr, nullptr, nullptr,
     "Strip local symbols", H_X},
    {41, "warn", 2010, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.warn, nullptr, nullptr, nullptr, WARN,
     "Warning level", H_WARN},
    {0, nullptr, 2009, 0, OK_HANDLER, on_warning_level},
    {42, "opt", 1000, OF_OPTIONAL, OK_BITSET, nullptr, &dopt.opt, nullptr, nullptr, nullptr, OPT,
     "Optimization options", H_OPT},
    {44, "output", 1000, OF_OPTIONAL, OK_BITSET, nullptr, &dopt.output, nullptr, nullptr, nullptr, OUTPUT,
     "Output formats", H_OUTPUT},
    {46, "char", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.chr, nullptr, nullptr, nullptr, CHAR,
     "Default character type (defunct)", H_CHAR},
    {11, "callgraph", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.callgraph, nullptr, nullptr, nullptr, CALLGRAPH,
     "Style of call graph listing in map file", H_CALLGRAPH},
    {47, "double", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.dbl, nullptr, nullptr, nullptr, DOUBLE,
     "Size of double type", H_DOUBLE},
    {1026, "errata", 1984, OF_OPTIONAL, OK_BITSET, nullptr, &dopt.errata, nullptr, nullptr, nullptr, ERRATA,
     "Specify errata work-arounds", H_ERRATA},
    {0, nullptr, 1983, 0, OK_HANDLER, on_post_chip},
    {59, "errors", 1980, OF_REQUIRED, OK_INTEGER, nullptr, &dopt.errors, nullptr, nullptr, nullptr, nullptr,
     "Maximum number of errors", H_ERRORS},
    {0, nullptr, 1975, 0, OK_HANDLER, on_error_limit},
    {21, "pass1", 1010, 0, OK_HANDLER, on_pass1},
    {24, "L", 1000, OF_OPTIONAL, OK_HANDLER, on_linker, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Set linker option", H_L},
    {37, "S", 1010, 0, OK_BOOLEAN, nullptr, &dopt.asm_only, nullptr, nullptr, nullptr, nullptr,
     "Compile to assembler", H_S},
    {39, "V", 9955, 0, OK_HANDLER, on_verbose, nullptr, nullptr, nullptr, nullptr, nullptr, "Verbose mode", H_V},
    {43, "runtime", 1000, OF_OPTIONAL, OK_BITSET, nullptr, &dopt.runtime, nullptr, nullptr, nullptr, RUNTIME,
     "Run-time options", H_RUNTIME},
    {20, "pre", 1010, 0, OK_HANDLER, on_pre, nullptr, nullptr, nullptr, nullptr, nullptr, "Preprocess only",
     H_PRE},
    {22, "D", 1000, OF_REQUIRED, OK_HANDLER, on_define, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Define preprocessor symbol", H_D},
    {23, "I", 1000, OF_REQUIRED, OK_HANDLER, on_include, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Specify include path", H_I},
    {25, "M", 1000, OF_OPTIONAL, OK_HANDLER, on_map, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Generate map file", H_M},
    {38, "U", 1000, OF_REQUIRED, OK_HANDLER, on_undefine, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Undefine preprocessor symbol", H_U},
    {51, "rom", 1980, OF_REQUIRED, OK_HANDLER, on_rom, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Specify ROM ranges", H_ROM},
    {52, "ram", 1980, OF_REQUIRED, OK_HANDLER, on_ram, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Specify RAM ranges", H_RAM},
    {53, "fill", 1000, OF_REQUIRED, OK_HANDLER, on_fill, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Specify a ROM-fill value for unused memory", H_FILL},
    {54, "serial", 1000, OF_REQUIRED, OK_HANDLER, on_serial, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Insert a hexadecimal code or serial number", H_SERIAL},
    {55, "checksum", 999, OF_REQUIRED, OK_HANDLER, on_checksum, nullptr, nullptr, nullptr, nullptr, nullptr,
     "Calculate a checksum and store the result in program memory", H_CHECKSUM},
    {1024, "codeoffset", 1000, OF_REQUIRED, OK_VALUE, nullptr, nullptr, on_codeoffset, nullptr, nullptr, nullptr,
     "Specify ROM address", H_CODEOFFSET},
    {50, "debugger", 9995, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.debugger, nullptr, nullptr, nullptr, DEBUGGER,
     "Set debugger environment", H_DEBUGGER},
    {1025, "forcebank", 1000, 0, OK_BOOLEAN, nullptr, &dopt.forcebank, nullptr, nullptr, nullptr, nullptr,
     "Force access bank allocation", H_FORCEBANK},
    {1029, "emi", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.emi, nullptr, nullptr, nullptr, EMI,
     "External memory interface mode", H_EMI},
    {1028, "B", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.memory_model, nullptr, nullptr, nullptr, MODEL,
     "Select memory model (defunct)", H_B},
    {1027, "cp", 1000, OF_OPTIONAL, OK_ONE_OF, nullptr, &dopt.cp, nullptr, nullptr, nullptr, CP,
     "Specify pointer size (defunct)", H_CP},
    // Hidden, for developers and tests: the options, the chip record, the
    // memory classes, the placement options and the pass option strings.
    {62, "dump", 1000, 0, OK_BOOLEAN, nullptr, &dopt.dump},
    {},
};

// on_help passes this record on for its banner. The last member is null, while opt_parse calls the
// program's file function for each file name it collected, so a record used for parsing files
// needs that function set.
const opt_program DRIVER_PROGRAM_INFO = {"QUIL18", driver_banner, nullptr};

// The marked defaults, then the driver's own (which move the marks).
void options_set_defaults() {
  // Ends at the row in which id, name, priority and handler are all empty; hidden rows have no id
  // or name either but do have a priority. The kinds from OK_BITSET to OK_BITSET_2 are those whose
  // default is the OR of their marked entries.
  for (option_row* r = DRIVER_OPTIONS; r->id || r->name || r->priority || r->handle; r++)
    if (r->kind >= OK_BITSET && r->kind <= OK_BITSET_2) opt_set_default(r);
  // opt_find_id returns null for an id that is not in the table or whose row has no name, and
  // opt_set_value writes through the result at once. The ids here must therefore stay in step with
  // the table.
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 44), 0x1);
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 47), 1);
  // This call settles the output default: 0x1000 | 0x1 marks "mcof" and "intel", so both files are
  // made unless --output says otherwise.
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 44), 0x1001);
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 1027), 1);
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 1028), 2);
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 1029), 4);
  // 0x10017 is stackwarn (0x10000), keep (0x10), clib (0x4), clear (0x2) and init (0x1). "plib"
  // loses the mark it has in RUNTIME and "stackwarn" gains one, so --runtime=default and the "*"
  // in the help follow this number and not the list.
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 43), 0x10017);
  opt_set_value(opt_find_id(DRIVER_OPTIONS, 50), 1);
  dopt.ident_length = 31;
  // These texts are only stored. They reach the environment and the message code through
  // export_formats, which runs when --ide or a format option changes one of them.
  dopt.err_format = "%f: %l: (%n) %s (error)";
  dopt.warn_format = "%f: %l: (%n) %s (warning)";
  dopt.msg_format = "%f: %l: (%n) %s (advisory)";
}

// The banner: the product line and the maker's line, once per run, never with -Q.
void driver_banner() {
  // Several handlers may ask for the banner, and the flag lets only the first through. A call held
  // back by quiet mode does not count as printed.
  if (banner_done || dopt.quiet) return;
  banner_done = true;
  printf("QUIL-18 C Compiler PRO Edition V%s\n", drv.version.c_str());
  printf("Copyright (C) 2009 MOR-VEL Software\n");
  fflush(stdout);
}
