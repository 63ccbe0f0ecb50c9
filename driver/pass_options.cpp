// The chip- and option-dependent part of each pass's arguments: the
// predefined macros and type sizes for premac, the qualifier bindings for
// parsel, the chip line and mode words for coriant, the assembler's chip
// options, the errata options for ferrin, the fill option of purlow and the
// first option of vantrel; the names of the run-time libraries; and the
// translation of old-style options into current ones. Each text here is one
// argument, added in the order given.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "os.h"
#include "registry.h"
#include "xalloc.h"

namespace {

// Bits of the settings read here.
constexpr int32_t OPT_ASM = 0x1, OPT_SPEED = 0x20000, OPT_SPACE = 0x40000;
constexpr int32_t ERR_4000 = 0x1, ERR_LFSR = 0x4, ERR_MINUS40 = 0x8, ERR_BSR15 = 0x20, ERR_EEDAT = 0x80;
constexpr int32_t RT_CLEAR = 0x2, RT_NO_STARTUP = 0x20, RT_STACKWARN = 0x10000, RT_DOWNLOAD = 0x20000, RT_PLIB = 0x40000;
constexpr int32_t DBG_ICD2 = 2, DBG_REALICE = 4, DBG_ICD3 = 8, DBG_PICKIT2 = 0x10, DBG_PICKIT3 = 0x20;
constexpr int32_t OUT_BIN = 0x20, OUT_MCOF = 0x1000;

bool is_double32() { return dopt.dbl == 2; }

// One configurable argument, formatted.
#define add(c, ...) pass_add_config(c, strf(__VA_ARGS__))

const char* chip_name() { return the_chip ? the_chip->name.c_str() : ""; }

void debugger_macros(pass_command* c) {
  chip_range rom;
  if (the_chip && !the_chip->icd_rom.empty()) rom = the_chip->icd_rom[0];
  const char* start_end = nullptr;
  switch (dopt.debugger) {
    case DBG_ICD2: add(c, "-DMPLAB_ICD=2"), add(c, "-D__MPLAB_ICD__=2"), start_end = "ICDROM"; break;
    case DBG_ICD3: add(c, "-DMPLAB_ICD=3"), add(c, "-D__MPLAB_ICD__=3"), start_end = "ICDROM"; break;
    case DBG_REALICE: add(c, "-D__MPLAB_REALICE__=1"), start_end = "REALICEROM"; break;
    case DBG_PICKIT2: add(c, "-D__MPLAB_PICKIT__=2"), start_end = "PICKITROM"; break;
    case DBG_PICKIT3: add(c, "-D__MPLAB_PICKIT__=3"), start_end = "PICKITROM"; break;
    default: return;
  }
  add(c, "-D_%s_START=%u", start_end, rom.lo);
  add(c, "-D_%s_END=%u", start_end, rom.hi);
}

mem_class* code_class() { return class_named("CODE"); }

// The fill code of a binary output: up to its '@', without a "0x".
std::string fill_code() {
  std::string f = dopt.fill.substr(0, dopt.fill.find('@'));
  if (f.size() >= 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) f.erase(0, 2);
  return f;
}

std::string library_path(const std::string& name) {
  char* path = reg_install_path(DIR_LIB, name.c_str());
  std::string p = path ? path : name;
  free(path);
  return p;
}

}  // namespace

void pass_premac_predefines(pass_command* c) {
  add(c, "-D__QUIL18__");
  add(c, "-D_%s", chip_name());
  add(c, "-D__%s", chip_name());
  add(c, "-D_MPC_");
  add(c, "-D_PIC18");
  add(c, (dopt.opt & OPT_SPEED) ? "-D__OPTIMIZE_SPEED__" : "-D__OPTIMIZE_SIZE__");
  add(c, is_double32() ? "-S1,2,2,3,4,3,4" : "-S1,2,2,3,4,3,3");
  debugger_macros(c);
  const chip_record* chip = the_chip;
  add(c, "-D_ROMSIZE=%u", chip ? chip->rom_size : 0);
  add(c, "-D_RAMSIZE=%u", chip ? chip->ram_size : 0);
  add(c, "-D_EEPROMSIZE=%u", chip ? chip->eeprom_size : 0);
  add(c, "-D_FLASH_ERASE_SIZE=%u", chip ? chip->flash_erase : 0);
  add(c, "-D_FLASH_WRITE_SIZE=%u", chip ? chip->flash_write : 0);
  if (dopt.errata & ERR_4000) add(c, "-DERRATA_4000_BOUNDARY");
  add(c, "-D_ERRATA_TYPES=%d", dopt.errata);
  if (dopt.runtime & RT_PLIB) add(c, "-D_PLIB");
}

// The parser's qualifiers and the code generator's type sizes (-Z: char,
// short, int, short long, long, pointer, float, double).
void pass_parsel_options(pass_command* c) {
  for (const char* w : {"-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"}) add(c, "%s", w);
  add(c, is_double32() ? "-Z1,2,2,3,4,2,3,4" : "-Z1,2,2,3,4,2,3,3");
  if (dopt.debugger == DBG_REALICE) add(c, "-RI");
  for (const char* w : {"-QL,low_priority", "-QX,bank1", "-QY,bank2", "-QZ,bank3", "-QB,bdata", "-QCu,const",
                        "-QFu,far", "-QN,near", "-QI,interrupt", "-QS,persistent"})
    add(c, "%s", w);
}

void pass_coriant_chip_options(pass_command* c) {
  if (!(dopt.errata & ERR_LFSR)) add(c, "-MLFSROK");
  if (is_double32()) add(c, "-MIEEE_DBL");
  if (dopt.opt & OPT_SPEED) add(c, "-MSPEEDOPT");
  else if (dopt.opt & OPT_SPACE) add(c, "-MSPACEOPT");
  mem_class* code = code_class();
  add(c, "-PPIC%s,1,%u,%u,%u,%d", chip_name(), code ? mc_top(code) : 0, (uint32_t)dopt.errata,
      (dopt.runtime & RT_STACKWARN) ? 31u : 0u, dopt.forcebank ? 1 : 0);
  for (const char* name : {"COMRAM", "RAM", "FARRAM"}) {
    mem_class* cls = class_named(name);
    if (!cls) continue;
    char* text = mc_format(cls, "-P", name);
    if (*text) pass_add_config(c, text);
    free(text);
  }
  if (dopt.debugger == DBG_REALICE) add(c, "-PREALICE=%s", "257");
  // The start-up module will not clear RAM: zero-initialised variables stay initialised data.
  if (!(dopt.runtime & RT_CLEAR) || (dopt.runtime & RT_NO_STARTUP)) add(c, "-R");
}

void pass_asteron_chip_options(pass_command* c) {
  if (!(dopt.errata & ERR_4000)) add(c, "-n");
  add(c, "-%s", chip_name());
  if (dopt.opt & OPT_ASM) {
    if (dopt.opt & OPT_SPEED) add(c, "--opt=speed");
    else if (dopt.opt & OPT_SPACE) add(c, "--opt=space");
  }
}

void pass_ferrin_errata_options(pass_command* c) {
  uint32_t rom = the_chip ? the_chip->rom_size : 0;
  uint32_t top = rom - 1;
  mem_class* code = code_class();
  if (code && mc_highest_free(code) > rom) top = mc_highest_free(code);
  if (dopt.errata & ERR_BSR15) add(c, "-find=0F01@0-0x%X/2wt\"Movlb_15\"", top);
  if (dopt.runtime & RT_DOWNLOAD) add(c, "-FILL=FF@0-%X,data", top);
  if (the_chip && chip_is_j(the_chip)) add(c, "-break=%X", rom);
  else add(c, "-break=300000");
}

void pass_purlow_fill_option(pass_command* c, int32_t bit) {
  if (!(bit & OUT_BIN)) return;
  bool has_fill = !dopt.fill.empty() && os_stricmp(dopt.fill.c_str(), "off") != 0;
  if (!has_fill) add(c, "-F0FFFFh");
  else add(c, "-F0%sh", fill_code().c_str());
}

void pass_vantrel_first_options(pass_command* c, int32_t bit) {
  if (bit & OUT_MCOF) add(c, "-k");
}

// ---------------------------------------------------------------- libraries

std::string library_prefix() {
  int digit = ((dopt.errata & ERR_LFSR) ? 0 : 2) + ((dopt.errata & ERR_4000) ? 4 : 0);
  char kind = is_double32() ? 'd' : (dopt.dbl & 0x100) ? 'f' : '-';
  char* text = xsprintf("pic8%Xl%c", digit, kind);
  std::string p = text;
  free(text);
  return p;
}

std::string library_object_name(const std::string& name) {
  if (name == "c") return is_double32() ? "pic80ldc" : "pic80l-c";
  return library_prefix() + name;
}

// The p-code libraries of the final link around the user's and the C
// library: the family's errata variants first, plib and REAL ICE last.
void libraries_pcode(std::vector<std::string>* first, std::vector<std::string>* second) {
  std::string family = the_chip ? the_chip->family : "";
  first->push_back(library_path("pic" + family + ((dopt.errata & ERR_EEDAT) ? "-1e.lpp" : "-0e.lpp")));
  first->push_back(library_path("pic" + family + ((dopt.errata & ERR_MINUS40) ? "-2f.lpp" : "-0f.lpp")));
  if (dopt.runtime & RT_PLIB) second->push_back(library_path("plib-" + std::string(chip_name()) + ".lpp"));
  if (dopt.debugger == DBG_REALICE) second->push_back(library_path("pic-rip.lpp"));
}

// The object libraries of the final link: -L names, the C library, REAL ICE.
void libraries_object(std::vector<std::string>* libs) {
  for (const std::string& name : dopt.libraries) libs->push_back(library_path(library_object_name(name) + ".lib"));
  libs->push_back(library_path(library_object_name("c") + ".lib"));
  if (dopt.debugger == DBG_REALICE) libs->push_back(library_path("pic-rio.lib"));
}

// ---------------------------------------------------------------- old options

namespace {

struct old_option {
  const char* given;     // compared case-blind, whole word
  const char* becomes;
};

const old_option OLD_OPTIONS[] = {
    {"-MPLAB", "--ide=mplab"},     {"-AAHEX", "--output=aahex"}, {"-CP24", "--cp=24"},
    {"-CP16", "--cp=16"},          {"-ICD", "--debugger=icd2"},  {"-NOERRATA", "--errata=none"},
    {"-NFI", "--errata=+fastints"}, {"-NODEL", "--nodel"},        {"-XBYTE", "--emi=bytewrite"},
};

bool all_hex(const char* s) {
  if (!*s) return false;
  for (; *s; s++)
    if (!isxdigit((unsigned char)*s)) return false;
  return true;
}

// The rewritten word, or the word itself.
std::string rewrite_one(const std::string& w, bool* is_old) {
  for (const old_option& o : OLD_OPTIONS)
    if (os_stricmp(w.c_str(), o.given) == 0) return *is_old = true, o.becomes;
  if (w.size() > 2 && w[0] == '-' && toupper((unsigned char)w[1]) == 'A' && all_hex(w.c_str() + 2)) {
    std::string n = w.substr(2);
    for (char& ch : n) ch = (char)toupper((unsigned char)ch);
    return *is_old = true, "--codeoffset=" + n;
  }
  if (os_strnicmp(w.c_str(), "-XDATA", 6) == 0 && w.size() > 6) return *is_old = true, "--ram=default,+" + w.substr(6);
  if (w.size() > 1 && w[0] == '-' && isdigit((unsigned char)w[1])) return *is_old = true, "--chip=" + w.substr(1);
  return w;
}

// With -MPLAB an output name with an extension other than .obj becomes .hex.
void mplab_output_names(std::vector<std::string>* args) {
  for (size_t i = 1; i < args->size(); i++) {
    std::string& w = (*args)[i];
    if (w.size() < 3 || w[0] != '-' || toupper((unsigned char)w[1]) != 'O') continue;
    const char* base = os_basename(w.c_str() + 2);
    const char* dot = strrchr(base, '.');
    if (!dot || os_stricmp(dot, ".obj") == 0) continue;
    w = w.substr(0, (size_t)(dot - w.c_str())) + ".hex";
  }
}

}  // namespace

// Returns through dopt.is_obsolete whether any old form was met.
void rewrite_old_options(std::vector<std::string>* args) {
  bool is_mplab = false;
  for (size_t i = 1; i < args->size(); i++) {
    std::string& w = (*args)[i];
    if (os_stricmp(w.c_str(), "-MPLAB") == 0) is_mplab = true;
    bool is_old = false;
    w = rewrite_one(w, &is_old);
    if (is_old) dopt.is_obsolete = true;
  }
  if (is_mplab) mplab_output_names(args);
}
