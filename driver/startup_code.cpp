// The run-time start-up module written before each link stage: the psect
// declarations every program needs, the register equates, the reset vector,
// and the code that runs before _main: copying initialised data from program
// memory into RAM and clearing uninitialised RAM, on and off the chip. What
// it writes depends on which psects the previous link placed and how large
// they are (the symbol table of the prelink); the prelink sees none.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "xalloc.h"

namespace {

constexpr int32_t RT_INIT = 0x1, RT_CLEAR = 0x2, RT_DOWNLOAD = 0x20000;
constexpr int32_t ERR_4000 = 0x1, ERR_LFSR = 0x4, ERR_RESET = 0x10;

struct startup_state {
  std::string text;
  bool has_powerup = false;
  uint32_t int_bits = 0;
  int n_blocks = 0;
  bool is_clear_ram_needed = false, is_copy_data_needed = false;
  mem_space* clear_space = nullptr;   // "clear": the RAM ranges to clear
  mem_class* clear = nullptr;
};
startup_state S;

// Text of the module, formatted.
#define emit(...) (void)(S.text += strf(__VA_ARGS__))

bool has_errata(int32_t bit) { return (dopt.errata & bit) != 0; }
void reset_nop() {
  if (has_errata(ERR_RESET)) emit("\tnop\t; NOP for reset vector (precedes GOTO instruction)\n");
}
void fetch_nop() {
  if (has_errata(ERR_4000)) emit("\tdw 0xffff\t; NOP required for 4000/FETCH errata workaround\n");
}

void fsr_number(int n, uint32_t v) {
  if (!has_errata(ERR_LFSR)) return emit("\tlfsr\t%d,%u\n", n, v);
  emit("\tmovlw\tlow(%u)\n\tmovwf\tfsr%dl\n\tmovlw\thigh(%u)\n\tmovwf\tfsr%dh\n", v, n, v, n);
}
void fsr0_symbol(const std::string& s) {
  if (!has_errata(ERR_LFSR)) return emit("\tlfsr\t0,%s\n", s.c_str());
  emit("\tmovlw\tlow(%s)\n\tmovwf\tfsr0l\n\tmovlw\thigh(%s)\n\tmovwf\tfsr0h\n", s.c_str(), s.c_str());
}
void fsr_count(int n, uint32_t c) {
  if (!has_errata(ERR_LFSR)) return emit("\tlfsr\t%d,%u\t; loop variable\n", n, c);
  emit("\tmovlw\tlow(%u)\t; loop variable\n\tmovwf\tfsr%dl\n", c, n);
  if (c < 256) emit("\tclrf\tfsr%dh\n", n);
  else emit("\tmovlw\thigh(%u)\n\tmovwf\tfsr%dh\n", c, n);
}

// TBLPTR := a psect bound symbol (__L<psect> or __Li<psect>), plus an
// offset; the psect's address.
uint32_t tblptr_symbol(const std::string& symbol, uint32_t offset = 0) {
  std::string s = offset ? symbol + "+" + std::to_string(offset) : symbol;
  emit("\t; load TBLPTR registers with %s\n\tmovlw\tlow (%s)\n\tmovwf\ttblptrl\n\tmovlw\thigh(%s)\n\tmovwf\ttblptrh\n",
       s.c_str(), s.c_str(), s.c_str());
  std::string psect = symbol.substr(3);
  uint32_t address = symt_has_psect(psect.c_str()) ? symt_psect_low(psect.c_str()) : 0;
  if (symt_has_psect(psect.c_str()) && (address + offset > 0xFFFF || dopt.cp == 2))
    emit("\tmovlw\tlow highword(%s)\n\tmovwf\ttblptru\n", s.c_str());
  return address;
}

const char* const FIXED_PSECTS[] = {
    "config,class=CONFIG,delta=1", "idloc,class=IDLOC,delta=1", "eeprom_data,class=EEDATA,delta=1",
    "const,class=CODE,delta=1,reloc=2", "smallconst,class=SMALLCONST,delta=1,reloc=2",
    "mediumconst,class=MEDIUMCONST,delta=1,reloc=2", "rbss,class=COMRAM,space=1", "bss,class=RAM,space=1",
    "rdata,class=COMRAM,space=1", "irdata,class=CODE,space=0,reloc=2", "bss,class=RAM,space=1",
    "data,class=RAM,space=1", "idata,class=CODE,space=0,reloc=2", "nvram,class=NVRAM,space=1",
    "nvrram,class=COMRAM,space=1", "nvbit,class=COMRAM,bit,space=1", "temp,ovrld,class=COMRAM,space=1",
    "struct,ovrld,class=COMRAM,space=1", "rbit,class=COMRAM,bit,space=1", "bigbss,class=BIGRAM,space=1",
    "bigdata,class=BIGRAM,space=1", "ibigdata,class=CODE,space=0,reloc=2",
    "farbss,class=FARRAM,space=0,reloc=2,delta=1", "fardata,class=FARRAM,space=0,reloc=2,delta=1",
    "ifardata,class=CODE,space=0,reloc=2,delta=1",
};
const char* const VECTOR_PSECTS[] = {"reset_vec", "powerup", "intcode", "intcodelo", "intret", "intentry"};

void psect_block() {
  for (const char* p : FIXED_PSECTS) emit("\tpsect\t%s\n", p);
  emit("\n");
  for (const char* p : VECTOR_PSECTS) emit("\tpsect\t%s,class=CODE,delta=1,reloc=2\n", p);
  emit("\n");
  emit("\tpsect\tintsave_regs,class=BIGRAM,space=1\n");
  emit("\tpsect\tinit,class=CODE,delta=1,reloc=2\n");
  emit("\tpsect\ttext,class=CODE,delta=1,reloc=2\n");
  emit("GLOBAL\tintlevel0,intlevel1,intlevel2\nintlevel0:\nintlevel1:\nintlevel2:\nGLOBAL\tintlevel3\nintlevel3:\n");
  emit("\tpsect\tend_init,class=CODE,delta=1,reloc=2\n");
  emit("\tpsect\tclrtext,class=CODE,delta=1,reloc=2\n\n");
  emit("\tpsect\trparam,class=COMRAM,space=1\n");
  for (uint32_t i = 0; i < the_chip->bank_count; i++) emit("\tpsect\tparam%u,class=BANK%u,space=1\n", i, i);
}

void register_equates() {
  const char* const regs[][2] = {
      {"wreg", "0FE8"},     {"fsr0l", "0FE9"},    {"fsr0h", "0FEA"},    {"fsr1l", "0FE1"},
      {"fsr1h", "0FE2"},    {"fsr2l", "0FD9"},    {"fsr2h", "0FDA"},    {"postinc0", "0FEE"},
      {"postdec0", "0FED"}, {"postinc1", "0FE6"}, {"postdec1", "0FE5"}, {"postinc2", "0FDE"},
      {"postdec2", "0FDD"}, {"tblptrl", "0FF6"},  {"tblptrh", "0FF7"},  {"tblptru", "0FF8"},
  };
  for (const auto& r : regs) emit("%s\tEQU\t%sh\n", r[0], r[1]);
  emit("tablat\t\tEQU\t0FF5h\n\n");
  mem_class* com = class_named("COMRAM");
  emit("\tGLOBAL __accesstop\n__accesstop EQU %u\n", (com ? mc_top(com) : 0) + 1);
  // ramtop carries space=1 like every other psect of class RAM, as the linker
  // keeps one space per class.
  emit("\tPSECT\tramtop,class=RAM,space=1\n\tGLOBAL\t__S1\t\t\t; top of RAM usage\n\tGLOBAL\t__ramtop\n"
       "\tGLOBAL\t__LRAM,__HRAM\n__ramtop:\n\n");
  if (dopt.checksum.is_given) emit("\tPSECT\tchecksum,class=CODE,space=0\n\tGLOBAL\t__checksum0\n__checksum0:\n\n");
  if (!dopt.serial.empty()) emit("\tPSECT\tserial,class=CODE,space=0\n\tGLOBAL\t__serial0\n__serial0:\n\n");
}

void reset_vector() {
  emit("\tPSECT\treset_vec\nreset_pos:\n");
  if (S.has_powerup) {
    emit("\tGLOBAL\tpowerup\n");
    reset_nop();
    emit("\tgoto\tpowerup\n");
  } else if (S.int_bits) {
    reset_nop();
    emit("\tgoto\tstart\n");
  }
  emit("\n\tPSECT\tinit\nstart:\n_exit:\n");
  fetch_nop();
  if (dopt.runtime & RT_DOWNLOAD) emit("\tclrf\ttblptru ; bootloader safety check\n");
}

// Off-chip initialised data: the image goes through a RAM buffer (from rbss
// up to nvram, or to the top of RAM without nvram) to the external memory.
// Data larger than the buffer moves in blocks, each with its own source and
// destination address, since TBLPTR serves both the read and the write.
void far_block(uint32_t k, uint32_t offset, uint32_t n, uint32_t rb, uint32_t b) {
  if (k) tblptr_symbol("__Lifardata", offset), fsr0_symbol("__Lrbss");
  fsr_count(1, n);
  emit("\tcall\tcopy_data\n\t; At this point data image is held in RAM\n\t; now copy this image to external memory\n");
  tblptr_symbol("__Lfardata", offset);
  if (rb) fsr_number(1, rb);
  std::string label = k ? "far_copy_loop_" + std::to_string(k) : "far_copy_loop";
  emit("%s:\n\tmovff\tpostinc1,tablat\n\ttblwt\t*+\n\tmovf\tfsr1l,w\n\txorwf\tfsr0l,w\n\tbnz\t%s\n", label.c_str(),
       label.c_str());
  if (b > 255) emit("\tmovf\tfsr1h,w\n\txorwf\tfsr0h,w\n\tbnz\t%s\n", label.c_str());
}

void far_data() {
  uint32_t s = symt_psect_size("fardata");
  emit("; fardata psect  - %u bytes to load\n", s);
  if (!s) return emit("\n");
  emit("GLOBAL\t__Lfardata,__Hfardata,__Lifardata,__Lrbss\n");
  uint32_t rb = symt_psect_low("rbss"), nv = symt_psect_low("nvram");
  uint32_t b = symt_has_psect("nvram") && nv > rb ? nv - rb : memory_ram_top() > rb ? memory_ram_top() - rb : 0;
  if (b == 0) b = 1;
  tblptr_symbol("__Lifardata", 0);
  fsr0_symbol("__Lrbss");
  for (uint32_t k = 0, done = 0; done < s; k++, done += b) far_block(k, done, s - done < b ? s - done : b, rb, b);
  emit("\n");
  S.is_copy_data_needed = true;
  S.n_blocks++;
}

// Off-chip uninitialised data: TBLWT of zeros, in loops of at most the RAM
// size each; every loop after the first counts a whole RAM size again.
void far_clear() {
  uint32_t n = symt_psect_size("farbss");
  emit("; farbss psect  - %u bytes to clear\n", n);
  if (!n) return emit("\n");
  emit("GLOBAL\t__Lfarbss,__Hfarbss\n");
  tblptr_symbol("__Lfarbss", 0);
  emit("\tclrf\ttablat\n");
  if (n <= 8) {
    for (uint32_t i = 0; i < n; i++) emit("\ttblwt *+\n");
  } else {
    uint32_t r = the_chip->ram_size ? the_chip->ram_size : n;
    uint32_t first = n % r ? n % r : r, more = (n - first) / r;
    if (more) fsr_count(2, more);
    fsr_count(1, first);
    emit("far_clear_loop:\n\ttblwt *+\n\tmovf\tpostdec1,w\t; check if end-limit reached\n\tmovf\tfsr1l,w\n"
         "\tbnz\tfar_clear_loop\n");
    if (first > 255 || (more && r > 255)) emit("\tmovf\tfsr1h,w\n\tbnz\tfar_clear_loop\n");
    if (more) {
      fsr_count(1, r);
      emit("\tmovf\tpostdec2,w\t; decrement counter\n\tmovf\tfsr2l,w\t; check if end-limit reached\n"
           "\tbnz\tfar_clear_loop\n");
      if (more > 255) emit("\tmovf\tfsr2h,w\n\tbnz\tfar_clear_loop\n\n");
    }
  }
  emit("\n");
  S.n_blocks++;
}

struct kind_row {
  const char* name;
  int action;        // 0 nothing, 1 copy, 2 clear
  bool is_numbered;
  bool is_bits;
};
const kind_row KINDS[] = {
    {"bss", 2, false, false},    {"rbss", 2, false, false},   {"rbit", 2, false, true},
    {"bigbss", 2, false, false}, {"absbss", 2, true, false},  {"bigdata", 1, false, false},
    {"data", 1, true, false},    {"nvbit", 0, false, true},   {"nvram", 0, false, false},
};

// The psects of a row: its name, or name0, name1, ... while present.
std::vector<std::string> row_psects(const kind_row& k) {
  if (!k.is_numbered) return {k.name};
  std::vector<std::string> names;
  for (int i = 0;; i++) {
    std::string n = k.name + std::to_string(i);
    if (!symt_has_psect(n.c_str())) break;
    names.push_back(n);
  }
  return names;
}

// Bit psects count bits: bytes A/8 to (A+Z-1)/8 hold them.
void clear_row(const kind_row& k) {
  for (const std::string& p : row_psects(k)) {
    uint32_t a = symt_psect_low(p.c_str()), z = symt_psect_size(p.c_str());
    if (!z) continue;
    uint32_t lo = k.is_bits ? a / 8 : a, hi = k.is_bits ? (a + z - 1) / 8 : a + z - 1;
    mc_add_range(S.clear, SEL_DEFINED, lo, hi, 0);
  }
}

// Numbered psects (data0, data1, ...) share one image psect, their images
// one after another: each loads from its own offset in it.
void copy_row(const kind_row& k) {
  uint32_t offset = 0;
  for (const std::string& p : row_psects(k)) {
    uint32_t z = symt_psect_size(p.c_str());
    emit("; %s psect - %u bytes to load\n", p.c_str(), z);
    if (!z) {
      emit("\n");
      continue;
    }
    emit("GLOBAL\t__L%s,__Li%s\n", p.c_str(), k.name);
    fsr0_symbol("__L" + p);
    uint32_t image = tblptr_symbol(std::string("__Li") + k.name, offset) + offset;
    offset += z;
    if (z > 1) fsr_count(1, z), emit("\tcall\tcopy_data\n");
    else emit("\ttblrd\t*+\n\tmovff\ttablat,postinc0\n");
    if ((uint64_t)image + z > 0xFFFF && dopt.cp == 1)
      emit("\tclrf\ttblptru\t; Upper address will now be non-zero, maintain clear in cp16 mode\n");
    emit("\n");
    S.n_blocks++;
    S.is_copy_data_needed = true;
  }
}

void ram_clears() {
  mem_class* com = class_named("COMRAM");
  uint32_t com_top = com && com->defined ? mc_top(com) : 0;
  int j = 0;
  for (mem_range* r = S.clear->defined; r; r = r->next) {
    j++;
    uint32_t lo = r->lo, hi = r->hi, n = hi - lo + 1;
    bool is_access = com && com->defined && lo <= com_top;
    bool is_crossing = lo / 256 != hi / 256 || (is_access && hi > com_top);
    if (n <= 6 && !is_crossing) {
      if (!is_access) emit("\tmovlb\t%u\n", lo / 256);
      for (uint32_t a = hi + 1; a-- > lo;) emit("\tclrf\t%u,%c\n", a & 0xFF, is_access ? 'c' : 'b');
    } else if (n <= 6) {
      fsr_number(1, lo);
      for (uint32_t i = 0; i < n; i++) emit("\tclrf\tpostinc1,c\n");
    } else if (n <= 255) {
      fsr_number(0, lo);
      emit("\tmovlw\t%u\t; loop counter\nclear_%d:\n\tclrf\tpostinc0,c\t; clear, increment FSR0\n"
           "\tdecf\twreg,c\t; decrement loop counter\n\tbnz\tclear_%d\n", n, j, j);
    } else {
      fsr_number(0, lo);
      fsr_number(1, n);
      emit("\tcall\tclear_ram\n");
      S.is_clear_ram_needed = true;
    }
    S.n_blocks++;
  }
}

void table_pointer_preset() {
  if (!symt_has_symbol("__activetblptr")) return;
  uint32_t v = symt_value("__activetblptr");
  if (v == 1)
    emit("\tGLOBAL\t__Lsmallconst\n\tmovlw\tlow highword(__Lsmallconst)\n\tmovwf\ttblptru\n"
         "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh\n");
  else if (v == 2) emit("\tGLOBAL\t__Lmediumconst\n\tmovlw\tlow highword(__Lmediumconst)\n\tmovwf\ttblptru\n");
  else if (v != 0 && v != 3) msg_report(MSG_BAD_TBLPTR_SIZE, (unsigned long)v);
}

void routines() {
  if (S.is_clear_ram_needed)
    emit("; Clear these memory locations\nclear_ram:\n\tclrf\tpostinc0\t;clear, increment FSR0\n"
         "\tmovf\tpostdec1,w\t;decrement loop variable\n\tmovf\tfsr1l,w\n\tbnz\tclear_ram\n\tmovf\tfsr1h,w\n"
         "\tbnz\tclear_ram\n\treturn\n");
  if (!S.is_copy_data_needed) return;
  if (the_chip->ram_size > 256)
    emit("; Copy the ROM data image to destination in RAM\ncopy_data:\n\ttblrd\t*+\n\tmovff\ttablat,postinc0\n"
         "\tmovf\tpostdec1,w\t;decrement loop variable\n\tmovf\tfsr1l,w\n\tbnz\tcopy_data\n\tmovf\tfsr1h,w\n"
         "\tbnz\tcopy_data\n");
  else
    emit("; Copy the ROM data image to destination in RAM\ncopy_data:\n\ttblrd\t*+\n\tmovff\ttablat,postinc0\n"
         "\tdecf\tfsr1l,f\t;decrement loop variable\n\tbnz\tcopy_data\n");
  emit("\treturn\n");
}

}  // namespace

// The start-up module's body for one link stage, from the symbol table.
std::string gen_startup() {
  S = startup_state();
  S.int_bits = (symt_psect_size("intcode") ? 1 : 0) | (symt_psect_size("intcodelo") ? 2 : 0);
  S.has_powerup = symt_psect_size("powerup") != 0;
  dopt.startup_int_bits = S.int_bits;
  ms_add(&S.clear_space, "clear", "space to clear", UNIT_BYTE);
  ms_add(&S.clear_space, "copy", "space to copy", UNIT_BYTE);
  S.clear = ms_class(S.clear_space, "CLEAR", UNIT_BYTE, -1, 0);
  emit("\tGLOBAL\t_main,start,_exit\n\tFNROOT\t_main\n\n\tpic18cxx\tequ\t1\n\n");
  if (dopt.is_fast_lookup) emit("\tpsect\tfstlkup,class=CODE,reloc=2,limit=0ffffh\n");
  if (chip_is_j(the_chip)) emit("\tpsect\tjflash_buffer,class=CODE,reloc=0x400,space=0\n");
  psect_block();                                     // every psect a program may use
  register_equates();                                // SFRs, __accesstop, ramtop, checksum, serial
  reset_vector();                                    // reset_vec and the start of init
  if (dopt.runtime & RT_INIT) far_data();            // off-chip initialised data
  if (dopt.runtime & RT_CLEAR) far_clear();          // off-chip uninitialised data
  for (const kind_row& k : KINDS) {                  // clears collected, copies written
    if (k.action == 2 && (dopt.runtime & RT_CLEAR)) clear_row(k);
    if (k.action == 1 && (dopt.runtime & RT_INIT)) copy_row(k);
  }
  ram_clears();                                      // the collected RAM ranges
  if (S.n_blocks) emit("\tPSECT\tend_init\n");
  table_pointer_preset();                            // __activetblptr
  if (!S.has_powerup && !S.int_bits && !S.n_blocks) reset_nop();
  emit("\tgoto\t_main\t\t;go do the main stuff\n");
  routines();                                        // clear_ram, copy_data
  emit("\n\tEND\treset_pos\n");
  ms_free_list(S.clear_space);
  return S.text;
}
