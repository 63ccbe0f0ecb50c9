// Scanning p-code libraries. A pass walks every library in command-line
// order and pulls each module that defines a needed name; passes repeat
// until one pulls nothing, so a module pulled late can supply names that
// modules of earlier libraries need. No module is read twice.
#include "coriant.h"

#include <cstdlib>
#include <cstring>

#include "bitset.h"
#include "libarchive.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

// The integer run-time routines that code selection's rewrites call
// (products, quotients and remainders the description does not put in
// line). The rewrites run after the libraries are read, so their modules are
// pulled whenever a library defines them; a routine no code calls is never
// reached and so never generated.
static bool is_integer_routine(const char* name) {
  static const char* const routines[] = {
      "___bmul", "___lbmul", "___wmul", "___tmul", "___lmul", "___aslmul",
      "___abdiv", "___abmod", "___lbdiv", "___lbmod", "___awdiv", "___awmod", "___lwdiv", "___lwmod",
      "___atdiv", "___atmod", "___ltdiv", "___ltmod", "___aldiv", "___almod", "___lldiv", "___llmod"};
  for (const char* r : routines)
    if (strcmp(name, r) == 0) return true;
  return false;
}

// The float routines the rewrites call: the operations, comparisons,
// negations and conversions of both formats (___ft… 3 bytes, ___fl… 4), and
// the compound assignments through an address (___as…). They are pulled
// once a module read (the program's or a library's) has a node with a float
// value or a float constant: only such a node is rewritten to a call of one.
// Declarations cannot tell, since every library module declares float types.
// A module read in a pass sets the mark for the passes after it, and a pass
// that read a module is always followed by another.
static bool is_float_routine(const char* name) {
  static const char* const routines[] = {
      "___ftadd", "___ftsub", "___ftmul", "___ftdiv", "___ftneg", "___ftge", "___fttol",
      "___fladd", "___flsub", "___flmul", "___fldiv", "___flneg", "___flge", "___fltol",
      "___asftadd", "___asftsub", "___asftmul", "___asftdiv", "___asfladd", "___asflsub", "___asflmul", "___asfldiv",
      "___lbtoft", "___abtoft", "___lwtoft", "___awtoft", "___lltoft", "___altoft",
      "___lbtofl", "___abtofl", "___lwtofl", "___awtofl", "___lltofl", "___altofl"};
  for (const char* r : routines)
    if (strcmp(name, r) == 0) return true;
  return false;
}

static bool pcode_pull_test(const char* name) {
  cg_symbol* s = sym_find(name);
  if (s) return (s->flags & SF_NO_STORAGE) != 0;
  return option_is_wanted(name) || is_integer_routine(name) || (rd.has_float && is_float_routine(name));
}

static void read_library_module(const lib_module* m) {
  input_source src;
  src.text = m->body;
  src.length = m->length;
  src.budget = m->length;
  src.is_scrambled = true;
  src.is_library = true;
  read_module(&src);
  rd.string_base = rd.max_string;
  rd.label_base = rd.max_label;
}

// The first symbol of a module that it defines and the program needs.
static bool module_is_needed(const lib_module* m) {
  lib_symbol_cursor c = lib_symbols(m);
  lib_symbol sym;
  while (lib_next_symbol(&c, &sym))
    if (sym.flag == LIB_DEFINED && pcode_pull_test(sym.name)) return true;
  return false;
}

// One library in one pass; returns the number of modules read.
static int scan_library(const char* path, bitset* done, bool* reported) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(path, &data, &size)) {
    if (!opt.is_feature_run && !*reported) {
      msg_set_position(nullptr, nullptr, nullptr, nullptr);   // not the last module's line: the library has none
      msg_report(MSG_CANT_OPEN_INPUT, "library", path);
      msg_set_position(rd.file, &rd.line, nullptr, nullptr);
    }
    *reported = true;
    return 0;
  }
  lib_archive a;
  lib_status status = lib_read(&a, data, size);
  if (status != LIB_OK && status != LIB_SHORT_MODULE) {
    lib_free(&a);
    free(data);
    msg_report(MSG_UNEXPECTED_EOF);
    return 0;
  }
  int pulled = 0;
  for (uint32_t k = 0; k < a.n_modules; k++) {
    const lib_module* m = &a.modules[k];
    if (bs_member(done, k) || !module_is_needed(m)) continue;
    bs_add(done, k);
    if (!m->body) {
      lib_free(&a);
      free(data);
      msg_report(MSG_UNEXPECTED_EOF);
      return pulled;
    }
    read_library_module(m);
    pulled++;
  }
  lib_free(&a);
  free(data);
  return pulled;
}

void pcode_scan_libraries(vec* paths) {
  uint32_t n = vec_size(paths);
  if (n == 0) return;
  bitset** done = static_cast<bitset**>(calloc(n, sizeof(bitset*)));
  bool* reported = static_cast<bool*>(calloc(n, sizeof(bool)));
  for (uint32_t i = 0; i < n; i++) done[i] = bs_new();
  for (int pulled = 1; pulled;) {
    pulled = 0;
    for (uint32_t i = 0; i < n; i++)
      pulled += scan_library(static_cast<const char*>(vec_get(paths, i)), done[i], &reported[i]);
  }
  for (uint32_t i = 0; i < n; i++) bs_free(done[i]);
  free(done);
  free(reported);
}
