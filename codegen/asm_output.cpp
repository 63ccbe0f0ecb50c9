// The assembly file around the selected code. The -P chip options give the
// processor, the program-memory size, the errata word, the stack depth and
// the RAM classes; the header names the processor and equates the special
// function registers; every line goes through one writer that first writes
// the pending psect switch, so code and data land in the psect chosen last;
// variables get their storage directives by kind; interrupt functions save
// and restore what they use; the module ends with the parameter psect and
// its bounds. While the sizing passes run, nothing is written.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asm_records.h"
#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

chip_model chip;
asm_state as;

// ---- the psect table ------------------------------------------------------------------------

namespace {
struct psect_def {
  const char* name;       // "text%u" is numbered by the function counter
  uint8_t unit;           // 2 byte, 1 bit
  const char* flags;      // written on the first switch
};

constexpr psect_def psects[PS_COUNT] = {
    {"", 2, ""},
    {"farbss", 2, "class=FARRAM,space=0,reloc=2,delta=1"},
    {"fardata", 2, "class=FARRAM,space=0,reloc=2,delta=1"},
    {"ifardata", 2, "class=CODE,space=0,delta=1"},
    {"bss", 2, "class=RAM,space=1"},
    {"text%u", 2, "class=CODE,space=0,reloc=2"},
    {"abstext", 2, "class=CODE,space=0,abs,ovrld,reloc=2"},
    {"data", 2, "class=RAM,space=1"},
    {"idata", 2, "class=CODE,space=0"},
    {"rbss", 2, "class=COMRAM,space=1,common"},
    {"strings", 2, "class=CODE,reloc=2"},
    {"smallconst", 2, "class=SMALLCONST,space=0,reloc=2"},
    {"mediumconst", 2, "class=MEDIUMCONST,space=0,reloc=2"},
    {"const", 2, "class=CODE,space=0,reloc=2"},
    {"switchtable", 2, "class=CODE,space=0"},
    {"nvram", 2, "class=NVRAM,space=1"},
    {"rbit", 1, "class=COMRAM,bit,space=1,common"},
    {"intcode", 2, "class=CODE,space=0,reloc=2"},
    {"intcodelo", 2, "class=CODE,space=0,reloc=2"},
    {"intentry", 2, "class=CODE,space=0,reloc=2"},
    {"rdata", 2, "class=COMRAM,space=1"},
    {"irdata", 2, "class=CODE,space=0"},
    {"intsave_regs", 2, "class=BIGRAM,space=1"},
    {"intret", 2, "class=CODE,space=0,reloc=2"},
    {"bigbss", 2, "class=BIGRAM,space=1"},
    {"bigdata", 2, "class=BIGRAM,space=1"},
    {"ibigdata", 2, "class=CODE,space=0"},
    {"nvrram", 2, "class=COMRAM,space=1,common"},
    {"nvbit", 1, "class=COMRAM,bit,space=1,common"},
};
static_assert(sizeof psects / sizeof psects[0] == PS_COUNT);

struct sfr_def {
  const char* name;
  uint16_t address;
};

// Special-function registers, equated in this order.
constexpr sfr_def sfrs[] = {
    {"porta", 0xF80},   {"portb", 0xF81},    {"portc", 0xF82},    {"portd", 0xF83},    {"porte", 0xF84},
    {"lata", 0xF89},    {"latb", 0xF8A},     {"latc", 0xF8B},     {"latd", 0xF8C},     {"late", 0xF8D},
    {"trisa", 0xF92},   {"trisb", 0xF93},    {"trisc", 0xF94},    {"trisd", 0xF95},    {"trise", 0xF96},
    {"pie1", 0xF9D},    {"pir1", 0xF9E},     {"ipr1", 0xF9F},     {"pie2", 0xFA0},     {"pir2", 0xFA1},
    {"ipr2", 0xFA2},    {"t3con", 0xFB1},    {"tmr3l", 0xFB2},    {"tmr3h", 0xFB3},    {"ccp1con", 0xFBD},
    {"ccpr1l", 0xFBE},  {"ccpr1h", 0xFBF},   {"adcon1", 0xFC1},   {"adcon0", 0xFC2},   {"adresl", 0xFC3},
    {"adresh", 0xFC4},  {"sspcon2", 0xFC5},  {"sspcon1", 0xFC6},  {"sspstat", 0xFC7},  {"sspadd", 0xFC8},
    {"sspbuf", 0xFC9},  {"t2con", 0xFCA},    {"pr2", 0xFCB},      {"tmr2", 0xFCC},     {"t1con", 0xFCD},
    {"tmr1l", 0xFCE},   {"tmr1h", 0xFCF},    {"rcon", 0xFD0},     {"wdtcon", 0xFD1},   {"lvdcon", 0xFD2},
    {"osccon", 0xFD3},  {"t0con", 0xFD5},    {"tmr0l", 0xFD6},    {"tmr0h", 0xFD7},    {"status", 0xFD8},
    {"fsr2", 0xFD9},    {"fsr2l", 0xFD9},    {"fsr2h", 0xFDA},    {"plusw2", 0xFDB},   {"preinc2", 0xFDC},
    {"postdec2", 0xFDD}, {"postinc2", 0xFDE}, {"indf2", 0xFDF},   {"bsr", 0xFE0},      {"fsr1", 0xFE1},
    {"fsr1l", 0xFE1},   {"fsr1h", 0xFE2},    {"plusw1", 0xFE3},   {"preinc1", 0xFE4},  {"postdec1", 0xFE5},
    {"postinc1", 0xFE6}, {"indf1", 0xFE7},   {"wreg", 0xFE8},     {"fsr0", 0xFE9},     {"fsr0l", 0xFE9},
    {"fsr0h", 0xFEA},   {"plusw0", 0xFEB},   {"preinc0", 0xFEC},  {"postdec0", 0xFED}, {"postinc0", 0xFEE},
    {"indf0", 0xFEF},   {"intcon3", 0xFF0},  {"intcon2", 0xFF1},  {"intcon", 0xFF2},   {"prod", 0xFF3},
    {"prodl", 0xFF3},   {"prodh", 0xFF4},    {"tablat", 0xFF5},   {"tblptr", 0xFF6},   {"tblptrl", 0xFF6},
    {"tblptrh", 0xFF7}, {"tblptru", 0xFF8},  {"pcl", 0xFF9},      {"pclat", 0xFFA},    {"pclath", 0xFFA},
    {"pclatu", 0xFFB},  {"stkptr", 0xFFC},   {"tosl", 0xFFD},     {"tosh", 0xFFE},     {"tosu", 0xFFF},
};
static_assert(sizeof sfrs / sizeof sfrs[0] == 95);

// Registers an interrupt function saves, in saving order, with their widths.
struct save_def {
  const char* name;
  int reg;                // register of the model whose use asks for the save (0: always)
  uint8_t size;
  bool is_fast_saved;     // restored by "retfie f" on the high priority
};

constexpr save_def save_table[] = {
    {"status", REG_STATUS_Z, 1, true}, {"wreg", REG_WREG, 1, true},      {"bsr", 0, 1, false},
    {"pclat", REG_PCLAT, 2, false},    {"fsr0l", REG_FSR0L, 1, false},   {"fsr0h", REG_FSR0H, 1, false},
    {"fsr1l", REG_FSR1L, 1, false},    {"fsr1h", REG_FSR1H, 1, false},   {"fsr2l", REG_FSR2L, 1, false},
    {"fsr2h", REG_FSR2H, 1, false},    {"prodl", REG_PRODL, 1, false},   {"prodh", REG_PRODH, 1, false},
    {"tblptrl", REG_TBLPTRL, 1, false}, {"tblptrh", REG_TBLPTRH, 1, false}, {"tblptru", REG_TBLPTRU, 1, false},
    // Every table read loads the table pointer, and its byte arrives in the latch: an interrupt between
    // the main line's tblrd and its move out of tablat must give the latch back.
    {"tablat", REG_TBLPTRL, 1, false},
};
}  // namespace

// ---- chip options -------------------------------------------------------------------------------

static void make_spaces() {
  if (chip.spaces) return;
  mem_space* code = ms_add(&chip.spaces, "code", "Program space", UNIT_BYTE);
  mem_space* data = ms_add(&chip.spaces, "data", "Data space", UNIT_BYTE);
  chip.ram = ms_class(data, "RAM", UNIT_BYTE, -1, 0);
  chip.bigram = ms_class(data, "BIGRAM", UNIT_BYTE, -1, 0);
  chip.comram = ms_class(data, "COMRAM", UNIT_BYTE, -1, 0);
  chip.farram = ms_class(code, "FARRAM", UNIT_BYTE, -1, 0);
}

static uint32_t top_of(const mem_class* c) {
  uint32_t top = 0;
  for (const mem_range* r = c->defined; r; r = r->next)
    if (r->hi + 1 > top) top = r->hi + 1;
  return top;
}

// "PIC<name>,n,code top,errata,stack depth,forcebank".
static void pic_line(const char* text) {
  const char* comma = strchr(text, ',');
  free(chip.processor);
  chip.processor = comma ? xstrndup(text + 3, (size_t)(comma - text - 3)) : xstrdup(text + 3);
  uint32_t fields[5] = {};
  const char* p = comma;
  for (uint32_t& field : fields) {
    char* end = nullptr;
    if (!p || *p != ',' || !(field = (uint32_t)strtoul(p + 1, &end, 0), end != p + 1)) {
      msg_report(MSG_BAD_P_FORMAT);
      return;
    }
    p = end;
  }
  chip.has_pic_line = true;
  chip.code_top = fields[1];
  chip.errata = fields[2];
  chip.stack_depth = fields[3];
  chip.is_forcebank = fields[4] != 0;
  if (chip.is_forcebank) opt.mode |= 1u << MODE_FORCEBANK;
}

bool chip_option(const char* text) {
  make_spaces();
  if (strncmp(text, "PIC", 3) == 0) {
    pic_line(text);
  } else if (strncmp(text, "RAM=", 4) == 0) {
    mc_parse_ranges(chip.ram, text);
    mc_parse_ranges(chip.bigram, text);
    chip.ram_top = top_of(chip.ram);
  } else if (strncmp(text, "COMRAM=", 7) == 0) {
    mc_parse_ranges(chip.comram, text);
    chip.comram_top = top_of(chip.comram);
  } else if (strncmp(text, "FARRAM=", 7) == 0) {
    mc_parse_ranges(chip.farram, text);
  } else if (strncmp(text, "REALICE=", 8) == 0) {
    chip.realice = (int32_t)strtol(text + 8, nullptr, 0);
  } else {
    return false;
  }
  return true;
}

uint32_t program_memory_size() {
  uint32_t top = chip.has_pic_line ? chip.code_top : opt.code_top;
  return top ? top + 1 : 0x10000;
}

// ---- lines and psect switches --------------------------------------------------------------------

void asm_begin(FILE* out) {
  as.out = out;
  as.current = as.written = PS_NONE;
}

void psect_select(int row) {
  as.current = row;
  as.current_name = nullptr;
}

static char current_named[300];   // the absolute function's psect stem of the next line
static char written_named[300];   // ... and of the last switch written

void psect_select_named(const char* name) {
  as.current = PS_ABSTEXT;
  snprintf(current_named, sizeof current_named, "%s", name);
  as.current_name = current_named;
}

static bool switch_pending() {
  if (as.current == PS_NONE) return false;
  if (as.current != as.written) return true;
  if (as.current == PS_TEXT && !as.current_name && as.written_text != as.function_counter) return true;
  if (as.current_name || as.written_name)
    return !as.current_name || !as.written_name || strcmp(as.current_name, as.written_name) != 0;
  return false;
}

// ---- where lines go: the file, or the record list of the body being written ----

// Whether lines have somewhere to go: the file, or a record list.
static bool is_writing() { return as.out || as.records; }

// Text goes to the file. While a body is captured its lines arrive as records (asm_put_record,
// asm_insn) and are never read back from text: text given then is a fault of the writer (a run
// thrown away drops it, as it drops its records).
static void out_vprintf(const char* format, va_list args) {
  if (!as.records) {
    vfprintf(as.out, format, args);
    return;
  }
  if (!as.records->is_thrown_away) msg_report(MSG_ASSERTION);
}

static void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void out_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  out_vprintf(format, args);
  va_end(args);
}

void asm_capture_begin(asm_list* list) { as.records = list; }

void asm_capture_end() { as.records = nullptr; }

void asm_scratch_begin(asm_scratch* s) {
  s->saved = as;
  snprintf(s->named[0], sizeof s->named[0], "%s", current_named);
  snprintf(s->named[1], sizeof s->named[1], "%s", written_named);
  s->list = asm_list{};
  s->list.is_thrown_away = true;   // nothing reads the lines of a run thrown away
  as.records = &s->list;
  as.scratch_depth++;
}

// What the thrown-away lines changed of the output state goes back: the list they went to, the
// psect switches, the text psects' numbers, the source position.
void asm_scratch_end(asm_scratch* s) {
  rec_free_list(&s->list);
  const asm_state& o = s->saved;
  as.records = o.records;
  as.scratch_depth = o.scratch_depth;
  as.current = o.current;
  as.written = o.written;
  as.current_name = o.current_name;
  as.written_name = o.written_name;
  as.function_counter = o.function_counter;
  as.n_texts_declared = o.n_texts_declared;
  as.written_text = o.written_text;
  memcpy(as.is_declared, o.is_declared, sizeof as.is_declared);
  as.position_file = o.position_file;
  as.position_line = o.position_line;
  memcpy(current_named, s->named[0], sizeof current_named);
  memcpy(written_named, s->named[1], sizeof written_named);
}

static void write_switch() {
  const psect_def& d = psects[as.current];
  if (as.current_name) {
    out_printf("        psect   %s_text,%s\n", as.current_name, d.flags);
  } else {
    // Every text<n> is a psect of its own: its first switch writes the flags.
    bool is_new_text = as.current == PS_TEXT && as.function_counter >= as.n_texts_declared;
    char name[64];
    snprintf(name, sizeof name, d.name, as.function_counter);
    out_printf("        psect   %s", name);
    if (!as.is_declared[as.current] || is_new_text) out_printf(",%s", d.flags);
    out_printf("\n");
    if (is_new_text) as.n_texts_declared = as.function_counter + 1;
  }
  bool is_first = !as.is_declared[as.current];
  as.is_declared[as.current] = true;
  if (is_first && as.current == PS_TEXT) out_printf("\n\topt %s\n", "pm");
  if (is_first && as.current == PS_SMALLCONST) out_printf("\tdb\t0\t;reserve\n");
  as.written = as.current;
  as.written_name = nullptr;
  if (as.current_name) {
    snprintf(written_named, sizeof written_named, "%s", as.current_name);
    as.written_name = written_named;
  }
  as.written_text = as.function_counter;
}

void psect_force() {
  if (!is_writing()) return;
  write_switch();
}

void asm_printf(const char* format, ...) {
  if (!is_writing()) return;
  if (switch_pending()) write_switch();
  va_list args;
  va_start(args, format);
  out_vprintf(format, args);
  va_end(args);
}

// In-line assembly from the source: each of its lines is read into a record (text coriant did not write).
void asm_foreign_lines(const char* text) {
  for (const char* at = text;;) {
    const char* end = strchr(at, '\n');
    size_t n = end ? (size_t)(end - at) : strlen(at);
    asm_put_record(nullptr, at, (uint32_t)n);
    if (!end) return;   // a text ending in a line end is followed by an empty line, as written before
    at = end + 1;
  }
}

asm_list* asm_put_record(const rec_parts* parts, const char* text, uint32_t length) {
  if (!is_writing()) return nullptr;
  if (switch_pending()) write_switch();
  if (!as.records) {
    fwrite(text, 1, length, as.out);
    fputc('\n', as.out);
    return nullptr;
  }
  if (as.records->is_thrown_away) return as.records;
  if (parts) rec_add_parts(as.records, *parts);
  else rec_add_text(as.records, text, length);   // text coriant did not write: read
  return as.records;
}

void asm_insn(const char* mnemonic, std::initializer_list<const char*> ops) {
  if (!is_writing()) return;
  if (switch_pending()) write_switch();
  if (as.records) {
    if (!as.records->is_thrown_away) rec_add_insn(as.records, mnemonic, ops.begin(), (int)ops.size());
    return;
  }
  out_printf("\t%s", mnemonic);
  char separator = '\t';
  for (const char* op : ops) out_printf("%c%s", separator, op), separator = ',';
  out_printf("\n");
}

// The source position of what follows: "file" when the file changes,
// "line" when the line does (the assembler makes the debugger's line table
// from them).
void asm_position(const char* file, int32_t line) {
  if (!is_writing() || !file) return;
  if (as.records) as.records->source_line = line;
  if (!as.position_file || strcmp(as.position_file, file) != 0) {
    asm_printf("\tfile\t\"%s\"\n", file);
    as.position_file = file;
    as.position_line = -1;
  }
  if (line != as.position_line) asm_printf("\tline\t%d\n", line);
  as.position_line = line;
}

// ---- header -----------------------------------------------------------------------------------

void asm_header() {
  if (!chip.has_pic_line) return;   // a run without a chip only analyses the program
  opt.mode |= 1u << MODE_AUTOSTATIC;
  if (opt.is_feature_run || !as.out) return;
  fprintf(as.out, "\tprocessor\t%s\n", chip.processor ? chip.processor : (opt.chip_name ? opt.chip_name : ""));
  for (const sfr_def& r : sfrs) fprintf(as.out, "%s\tequ\t0%Xh\n", r.name, r.address);
  fputs("\tglobal\t__ramtop\n\tglobal\t__accesstop\n", as.out);
}

// ---- data ---------------------------------------------------------------------------------------

// Constant data (const objects and string literals) goes to smallconst
// when its total less one is below 253, else to mediumconst when the total
// is below 65535 less the top of RAM, else to const.
int choose_const_psect() {
  uint32_t total = rd.class_sizes[DC_CONST];
  for (uint32_t i = 0; i < vec_size(rd.literals); i++)
    total += static_cast<string_literal*>(vec_get(rd.literals, i))->length;
  if (total == 0 || total - 1 < 253) return PS_SMALLCONST;
  if (total < 65535 - chip.ram_top) return PS_MEDIUMCONST;
  return PS_CONST;
}

static bool is_bit(const cg_symbol* s) { return type_arith(s->type) == AK_BIT; }
static bool is_global(const cg_symbol* s) { return s->storage == SC_EXTERN; }

static void label(const cg_symbol* s) {
  if (is_global(s)) asm_printf("\tglobal\t%s\n", s->asm_name);
  asm_printf("%s:\n", s->asm_name);
}

static void byte_line(uint32_t value) {
  value &= 0xFF;
  if (value >= '0' && value <= 'z') asm_printf("\tdb\t%u\t;'%c'\n", value, (char)value);
  else asm_printf("\tdb\t%u\n", value);
}

// The assembler text of an address constant: &x, &x + k, a string label
// (whole, however long the name).
static bool address_text(const node* n, std::string* out) {
  if (!n) return false;
  switch (n->op) {
    case OP_CONV:
    case OP_UPLUS: return address_text(n->left, out);
    case OP_ADDR:
    case OP_ID:
      if (n->op == OP_ADDR) n = n->left;
      if (!n || n->op != OP_ID || !n->sym) return false;
      *out = n->sym->asm_name ? n->sym->asm_name : n->sym->name;
      return true;
    case OP_ADD:
    case OP_SUB:
      if (!address_text(n->left, out) || !n->right || n->right->op != OP_CONST) return false;
      *out += n->op == OP_ADD ? '+' : '-';
      *out += std::to_string((long)n->right->value);
      return true;
    default: return false;
  }
}

// IEEE binary32 bits of a value; the 3-byte form drops the low byte,
// rounded to nearest even.
static uint32_t float_bits(double v, uint32_t size) {
  float f = (float)v;
  uint32_t bits = 0;
  memcpy(&bits, &f, 4);
  if (size == 3) {
    uint32_t low = bits & 0xFF, kept = bits >> 8;
    if (low > 0x80 || (low == 0x80 && (kept & 1))) kept++;
    return kept;
  }
  return bits;
}

static void write_datum(const init_datum* d) {
  if (d->is_bit_unit) {   // bit-fields of one storage unit: their bits, low byte first
    for (uint32_t i = 0; i < d->size; i++) byte_line(i < 4 ? (d->bits >> (8 * i)) & 0xFF : 0);
    return;
  }
  if (!d->value) {
    for (uint32_t i = 0; i < d->size; i++) byte_line(0);
    return;
  }
  const node* v = d->value;
  if (v->op == OP_CONST || v->op == OP_FCONST) {
    uint32_t bits = v->op == OP_CONST ? (uint32_t)v->value : float_bits(v->fvalue, d->size);
    for (uint32_t i = 0; i < d->size; i++) byte_line(i < 4 ? bits >> (8 * i) : 0);
    return;
  }
  std::string address;
  if (!address_text(v, &address)) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  const char* text = address.c_str();
  // A 1-byte pointer into the small constants holds the offset from their start.
  cg_type* pt = d->type ? type_strip(d->type) : nullptr;
  if (d->size == 1 && pt && pt->kind == TK_POINTER && (pt->flags & TF_CLASSED) && pt_class_letter(pt->ptr_word) == 'c') {
    asm_printf("\tdb\tlow(%s-__smallconst)\n", text);
    return;
  }
  // A RAM object's address in 3 bytes belongs to a pointer that may also
  // reach program memory: bit 23 marks it as a RAM address.
  const node* base = v;
  while (base && (base->op == OP_CONV || base->op == OP_UPLUS || base->op == OP_ADD || base->op == OP_SUB))
    base = base->left;
  if (base && base->op == OP_ADDR) base = base->left;
  bool is_ram = base && base->op == OP_ID && base->sym &&
                (object_class(base->sym) & (PC_ACCESS | PC_BANKED)) && !(object_class(base->sym) & (PC_CONST | PC_FAR));
  for (uint32_t i = 0; i < d->size; i++) {
    if (i == 0) asm_printf("\tdb\tlow(%s)\n", text);
    else if (i == 1) asm_printf("\tdb\thigh(%s)\n", text);
    else if (i == 2 && is_ram) asm_printf("\tdb\t080h\n");
    else if (i == 2) asm_printf("\tdb\tlow highword(%s)\n", text);
    else asm_printf("\tdb\t0\n");
  }
}

// An object's initial bytes: its laid-out items, and zeros wherever no item
// lies (between items, after the last, and the whole of a const object
// declared without an initialiser), so that the image has the object's size
// and the objects after it keep their addresses.
static void write_values(const cg_symbol* s) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < vec_size(s->init_layout); i++) {
    const init_datum* d = static_cast<init_datum*>(vec_get(s->init_layout, i));
    for (; at < d->offset; at++) byte_line(0);
    write_datum(d);
    if (d->offset + d->size > at) at = d->offset + d->size;
  }
  for (uint32_t size = type_size(s->type); at < size; at++) byte_line(0);
}

static void write_literals() {
  for (uint32_t i = 0; i < vec_size(rd.literals); i++) {
    const string_literal* lit = static_cast<string_literal*>(vec_get(rd.literals, i));
    asm_printf("%s:\n", lit->sym->asm_name ? lit->sym->asm_name : lit->sym->name);
    for (uint32_t k = 0; k < lit->length; k++) byte_line(lit->bytes[k]);
  }
  for (uint32_t i = 0; i < vec_size(rd.shared_literals); i++) {
    const string_literal* lit = static_cast<string_literal*>(vec_get(rd.shared_literals, i));
    const cg_symbol* holder = lit->holder ? lit->holder->sym : nullptr;
    if (holder)
      asm_printf("%s\tequ\t%s+%u\n", lit->sym->asm_name ? lit->sym->asm_name : lit->sym->name,
                 holder->asm_name ? holder->asm_name : holder->name, lit->offset);
  }
}

// ---- floating constants --------------------------------------------------------------------------

namespace {
struct float_constant_row {
  double value;
  uint32_t size;      // 3 or 4 bytes
  uint32_t number;    // its label is "e<number>"
};
vec* float_constants = nullptr;   // float_constant_row*, in order of first use
}  // namespace

// The label number of a floating constant, written once with the other
// constants; the same value and width always get the same label.
uint32_t float_constant(double value, uint32_t size) {
  if (!float_constants) float_constants = vec_new();
  for (uint32_t i = 0; i < vec_size(float_constants); i++) {
    const float_constant_row* r = static_cast<float_constant_row*>(vec_get(float_constants, i));
    if (r->size == size && memcmp(&r->value, &value, sizeof value) == 0) return r->number;
  }
  float_constant_row* r = xnew<float_constant_row>();
  *r = float_constant_row{value, size, vec_size(float_constants) + 1};
  vec_push(float_constants, r);
  return r->number;
}

static void write_float_constants() {
  for (uint32_t i = 0; i < vec_size(float_constants); i++) {
    const float_constant_row* r = static_cast<float_constant_row*>(vec_get(float_constants, i));
    if (r->size == 4) asm_printf("\topt double=32\n");
    asm_printf("e%u\n  fcf     %.17g\n", r->number, r->value);
    if (r->size == 4) asm_printf("\topt double=24\n");
  }
}

static void write_constants() {
  as.const_psect = choose_const_psect();
  if (vec_size(float_constants)) {
    psect_select(as.const_psect);
    write_float_constants();
  }
  if (!vec_size(rd.classes[DC_CONST]) && !vec_size(rd.literals)) return;
  psect_select(as.const_psect);
  for (uint32_t i = 0; i < vec_size(rd.classes[DC_CONST]); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.classes[DC_CONST], i));
    if (s->flags & SF_ABSOLUTE) continue;
    label(s);
    write_values(s);
  }
  write_literals();
}

// An absolute object: its equate, and a DABS reservation when it lies in
// general-purpose RAM.
static void write_absolute(const cg_symbol* s) {
  if (is_global(s)) asm_printf("\tglobal\t%s\n", s->asm_name);
  asm_printf("%s  equ     %lu\n", s->asm_name, (unsigned long)s->abs_addr);
  uint32_t byte = is_bit(s) ? s->abs_addr / 8 : s->abs_addr;
  uint32_t size = is_bit(s) ? 1 : type_size(s->type);
  if (chip.bigram && mr_contains(byte, chip.bigram))
    asm_printf("\n\tDABS\t1,%lu,%u\t;%s\n", (unsigned long)byte, size, s->asm_name);
}

static void write_bits(vec* list, int row) {
  for (uint32_t i = 0; i < vec_size(list); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
    if (!is_bit(s) || (s->flags & SF_ABSOLUTE)) continue;
    psect_select(row);
    label(s);
    asm_printf("       ds      1\n");
  }
}

static void write_persistent() {
  for (uint32_t i = 0; i < vec_size(rd.classes[DC_PERSISTENT]); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.classes[DC_PERSISTENT], i));
    if (s->flags & SF_ABSOLUTE) {
      write_absolute(s);
      continue;
    }
    psect_select(is_bit(s) ? PS_NVBIT : (type_quals(s->type) & Q_NEAR) ? PS_NVRRAM : PS_NVRAM);
    label(s);
    if (is_bit(s)) asm_printf("       ds      1\n");
    else asm_printf("       ds      %u\n", type_size(s->type));
  }
}

// One numbered absolute psect per run of objects that follow each other
// without a gap, so every object lies where placement put it. The
// initialised-data block is one run: its gaps (a scalar moved to the next
// bank) are reserved bytes of its psect, as the start-up code copies them.
// Objects that share bytes (autos of functions never live together) lie
// in one run, each from its own org.
static void write_numbered(vec* objects, const char* stem, bool is_one_block) {
  uint32_t number = 0, end = 0, here = 0;   // the run's end, and where the last object ended
  for (uint32_t i = 0; i < vec_size(objects); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(objects, i));
    uint32_t size = type_size(s->type);
    if (i > 0 && is_one_block && s->address > end) asm_printf("\tds\t%u\n", s->address - end);
    else if (i > 0 && s->address <= end) {
      if (s->address != here) asm_printf("\torg\t0%Xh\n", s->address);
    } else {
      const char* cls = s->bank == BANK_ACCESS ? "COMRAM" : "BIGRAM";
      if (is_writing())
        out_printf("\tpsect\t%s%u,class=%s,space=1,abs,ovrld\n\torg\t0%Xh\n", stem, number++, cls, s->address);
      as.written = PS_NONE;
      as.current = PS_NONE;
    }
    label(s);
    asm_printf("\tds\t%u\n", size);
    here = s->address + size;
    if (here > end) end = here;
  }
}

static void write_far(vec* list, int row, bool with_values) {
  for (uint32_t i = 0; i < vec_size(list); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
    if (!(type_quals(s->type) & Q_FAR) || (s->flags & SF_ABSOLUTE)) continue;
    psect_select(row);
    label(s);
    if (with_values) asm_printf("\talign 2\n\tds   %u\n", type_size(s->type));
    else asm_printf("       ds      %u\n", type_size(s->type));
    if (!with_values) continue;
    psect_select(PS_IFARDATA);
    write_values(s);
  }
}

// The initial values of the initialised-data block, in the order of its
// objects, in idata: the start-up code copies them to data0 and onwards.
static void write_data_images() {
  if (!vec_size(plc.data)) return;
  psect_select(PS_IDATA);
  uint32_t end = plc.data_address;
  for (uint32_t i = 0; i < vec_size(plc.data); i++) {
    const cg_symbol* s = static_cast<cg_symbol*>(vec_get(plc.data, i));
    for (; end < s->address; end++) byte_line(0);   // the filler of a gap
    write_values(s);
    end = s->address + type_size(s->type);
  }
}

void asm_write_data() {
  write_constants();
  write_bits(rd.classes[DC_BSS], PS_RBIT);
  write_persistent();
  write_far(rd.classes[DC_BSS], PS_FARBSS, false);
  write_far(rd.classes[DC_INIT], PS_FARDATA, true);
  for (uint32_t i = 0; i < vec_size(rd.classes[DC_BSS]); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.classes[DC_BSS], i));
    if ((s->flags & SF_ABSOLUTE) && !is_bit(s)) write_absolute(s);
  }
  write_numbered(plc.absbss, "absbss", false);
  write_numbered(plc.data, "data", true);
  write_data_images();
}

// ---- function entry and exit ---------------------------------------------------------------------

static bool is_interrupt(const cg_symbol* f) { return (function_quals(f->type) & Q_INTERRUPT) != 0; }
static bool is_low_priority(const cg_symbol* f) { return (function_quals(f->type) & Q_LOW_PRIORITY) != 0; }

// An interrupt function saves what its own code and every function it
// reaches (through pointers too) use: the registers its callees change are
// the interrupted code's as well.
static bool level_uses(const cg_symbol* f, int reg) {
  cg_func* body = f->func;
  if (body && body->used && bs_member(body->used, (uint32_t)reg)) return true;
  cg_graph* g = graph_record(const_cast<cg_symbol*>(f));
  if (!g || !g->node) return false;
  vec* nodes = dag_reachable(g->node, 1, ARC_CALL);
  bool is_used = false;
  for (uint32_t i = 0; i < vec_size(nodes) && !is_used; i++) {
    cg_graph* c = static_cast<cg_graph*>(static_cast<dag_node*>(vec_get(nodes, i))->value);
    cg_func* cb = c && (c->kind & GK_FUNCTION) ? c->sym->func : nullptr;
    is_used = cb && cb->used && bs_member(cb->used, (uint32_t)reg);
  }
  vec_free(nodes);
  return is_used;
}

static bool saves(const cg_symbol* f, const save_def& r) {
  if (!is_low_priority(f) && r.is_fast_saved) return false;
  if (!r.reg) return true;
  if (r.is_fast_saved) return true;   // on the low priority: every function changes wreg and the flags
  return level_uses(f, r.reg);
}

static void write_stack_option(cg_symbol* f) {
  int32_t depth = (int32_t)chip.stack_depth;
  int32_t own = (int32_t)(is_interrupt(f) ? f->level_depth : f->main_depth);
  int32_t others = is_interrupt(f) ? 0 : (int32_t)pg.level_depth;
  if (depth && depth < own + others) {
    at_symbol(f);
    msg_report(MSG_STACK_OVERFLOW, sym_user_name(f));
  }
  int32_t left = depth - own - others;
  asm_printf("\topt stack %d\n", left < 0 ? 0 : left);
}

// The saves into saved_regs<c>; the area's size is the largest any
// function of that priority needs.
static void write_saves(cg_symbol* f, bool is_restore) {
  char c = is_low_priority(f) ? 'l' : 'h';
  uint32_t offset = 0;
  uint32_t n = sizeof save_table / sizeof save_table[0];
  uint32_t offsets[sizeof save_table / sizeof save_table[0]] = {};
  for (uint32_t i = 0; i < n; i++) {
    offsets[i] = offset;
    if (saves(f, save_table[i])) offset += save_table[i].size;
  }
  uint32_t& area = as.saved_size[c == 'h'];
  if (offset > area) area = offset;
  for (uint32_t i = 0; i < n; i++)
    if (strcmp(save_table[i].name, "bsr") == 0 && saves(f, save_table[i])) as.bsr_slot[c == 'h'] = (int32_t)offsets[i];
  for (uint32_t k = 0; k < n; k++) {
    uint32_t i = is_restore ? n - 1 - k : k;
    if (!saves(f, save_table[i])) continue;
    // bsr is saved on both priorities (saved_bsr<c> names its slot); the
    // fast return restores it on the high one.
    if (is_restore && !is_low_priority(f) && strcmp(save_table[i].name, "bsr") == 0) continue;
    for (uint32_t b = 0; b < save_table[i].size; b++) {
      if (is_restore) asm_printf("\tmovff\tsaved_regs%c+%u,%s+%u\n", c, offsets[i] + b, save_table[i].name, b);
      else asm_printf("\tmovff\t%s+%u,saved_regs%c+%u\n", save_table[i].name, b, c, offsets[i] + b);
    }
  }
}

// The number of movff lines the saves take.
static uint32_t save_count(const cg_symbol* f) {
  uint32_t count = 0;
  for (const save_def& r : save_table)
    if (saves(f, r)) count += r.size;
  return count;
}

void asm_function_entry(cg_symbol* f) {
  write_stack_option(f);
  if (is_interrupt(f)) {
    bool low = is_low_priority(f);
    cg_symbol*& owner = as.vector_owner[low ? 0 : 1];
    if (owner && owner != f) {   // one interrupt function per priority: the vector entry exists once
      at_symbol(f);
      msg_report(MSG_SHARED_PRIORITY, sym_user_name(f), sym_user_name(owner));
    }
    owner = f;
    psect_select(low ? PS_INTCODELO : PS_INTCODE);
    asm_printf(low ? "\tglobal\tint_funclo\nint_funclo:\n" : "\tglobal\tint_func\nint_func:\n");
    if (chip.errata & ERRATA_TABLE_READ) asm_printf("\tdw\t0FFFFh\n");
    // The high vector (0x08) has 16 bytes before the low one (0x18): saves that do not fit there
    // run in the function's own psect, entered by a goto, and fall through into the function.
    uint32_t save_bytes = 4 * save_count(f) + 4 + ((chip.errata & ERRATA_TABLE_READ) ? 2 : 0);
    if (!low && !mode_is_set(MODE_FAST_INTS) && save_bytes > 16) {
      asm_printf("\tgoto\tint_func_saves\n");
      psect_select(PS_TEXT);
      asm_printf("int_func_saves:\n");
      write_saves(f, false);
      if (f->flags & SF_ABSOLUTE) asm_printf("\tgoto\t%s\n", print_name(f));
    } else {
      write_saves(f, false);
      if (!low && mode_is_set(MODE_FAST_INTS)) asm_printf("\tcall\t%s,f\t;refresh shadow registers\n", print_name(f));
      else asm_printf("\tgoto\t%s\n", print_name(f));
    }
  }
  if (f->flags & SF_ABSOLUTE) {   // its own absolute psect, at its address
    psect_select_named(print_name(f));
    asm_printf("\torg\t0%Xh\n", f->abs_addr);
  } else {
    psect_select(PS_TEXT);
  }
  uint32_t pad = opt.u_number > 0 ? (uint32_t)opt.u_number : (chip.errata & ERRATA_TABLE_READ) ? 1 : 0;
  for (uint32_t i = 0; i < pad; i++) asm_printf("\tdw\t0FFFFh\n");
}

void asm_function_exit(cg_symbol* f) {
  bool erratum = (chip.errata & ERRATA_TABLE_READ) != 0;
  if (is_interrupt(f)) {
    write_saves(f, true);
    asm_printf(is_low_priority(f) ? "\tretfie\n" : "\tretfie f\n");
    if (erratum) asm_printf("\tdw\t0FFFFh\n");
  } else if (f == pg.root) {
    asm_printf("\tglobal\tstart\n\tgoto\tstart\n");
  } else {
    asm_printf("\treturn\n");
    if (erratum) asm_printf("\tdw\t0FFFFh\n");
  }
  asm_printf("\topt stack 0\n");
}

// ---- module end ---------------------------------------------------------------------------------

// The save areas, and saved_bsr<c> as an equate to the slot bsr was saved in.
static void write_save_areas() {
  bool any = as.saved_size[0] || as.saved_size[1];
  if (!any) return;
  fputs("\tpsect\tintsave_regs,class=BIGRAM,space=1\n", as.out);
  for (int high = 0; high < 2; high++) {
    if (!as.saved_size[high]) continue;
    char c = high ? 'h' : 'l';
    fprintf(as.out, "saved_regs%c:\n\tds\t%u\n\tglobal\tsaved_bsr%c\n", c, as.saved_size[high], c);
    fprintf(as.out, "saved_bsr%c\tequ\tsaved_regs%c+%d\n", c, c, as.bsr_slot[high] < 0 ? 0 : as.bsr_slot[high]);
  }
}

// The interrupt levels whose code calls through a pointer (bit n: level n).
static uint32_t level_pointer_calls = 0;

void note_level_pointer_call(int level) { level_pointer_calls |= 1u << level; }

// A pointer holds the main line's address of its target. A level that calls
// through it jumps to "i<n>fp_map" with that address on the top of the
// return stack and the wreg argument in prodl: the map puts the address of
// the level's own copy there instead (each copy has its own frame), then
// enters it.
static void write_level_maps() {
  uint16_t saved = pg.walk_mask;
  for (int level = 1; level <= 3; level++) {
    if (!(level_pointer_calls & (1u << level))) continue;
    psect_select(PS_TEXT);
    asm_printf("\tglobal\ti%dfp_map\ni%dfp_map:\n", level, level);
    for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
      cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
      if (!(f->flags & SF_CALLED_PTR) || !f->call_count || !(f->reached_levels & (1u << level))) continue;
      pg.walk_mask = (uint16_t)(1u << level);
      const char* copy = print_name(f);
      const char* main_name = f->asm_name ? f->asm_name : f->name;
      if (strcmp(copy, main_name) == 0) continue;
      asm_printf("\tmovlw\tlow(%s)\n\txorwf\ttosl,w,c\n\tbnz\ti%dfp_not%u\n", main_name, level, i);
      asm_printf("\tmovlw\thigh(%s)\n\txorwf\ttosh,w,c\n\tbnz\ti%dfp_not%u\n", main_name, level, i);
      asm_printf("\tmovlw\tlow highword(%s)\n\txorwf\ttosu,w,c\n\tbnz\ti%dfp_not%u\n", main_name, level, i);
      asm_printf("\tmovlw\tlow(%s)\n\tmovwf\ttosl,c\n\tmovlw\thigh(%s)\n\tmovwf\ttosh,c\n", copy, copy);
      asm_printf("\tmovlw\tlow highword(%s)\n\tmovwf\ttosu,c\n\tmovf\tprodl,w,c\n\treturn\n", copy);
      asm_printf("i%dfp_not%u:\n", level, i);
    }
    asm_printf("\tmovf\tprodl,w,c\n\treturn\n");
  }
  pg.walk_mask = saved;
}

// Functions called through a pointer: fp_<name> enters them.
static void write_fp_stubs() {
  bool any = false;
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    if (!(f->flags & SF_CALLED_PTR) || !f->call_count) continue;
    if (!any) fprintf(as.out, "\tfile \"\"\n\tline\t0\n");
    any = true;
    psect_select(PS_TEXT);
    asm_printf("\tglobal\tfp_%s\nfp_%s:\n\tgoto\t%s\n", f->asm_name, f->asm_name, f->asm_name);
    // Called through pointers on interrupt levels only: the address pointers hold is that of the copy of
    // its first level (each level's map enters its own copy).
    if (f->reached_levels && !(f->reached_levels & 1)) {
      uint16_t saved = pg.walk_mask;
      int level = 1;
      while (level < 3 && !(f->reached_levels & (1u << level))) level++;
      pg.walk_mask = (uint16_t)(1u << level);
      const char* copy = print_name(f);
      pg.walk_mask = saved;
      if (strcmp(copy, f->asm_name) != 0) asm_printf("\tglobal\t%s\n%s\tequ\t%s\n", f->asm_name, f->asm_name, copy);
    }
  }
  // A function whose address is taken but that no call reaches (its pointers
  // are only compared or stored) is not generated; its name still stands for
  // an address of its own, a lone return.
  for (uint32_t i = 0; i < vec_size(rd.functions); i++) {
    cg_symbol* f = static_cast<cg_func*>(vec_get(rd.functions, i))->sym;
    if (!(f->flags & SF_ADDRESS_TAKEN) || f->call_count || !body_of(f)) continue;
    if (!any) fprintf(as.out, "\tfile \"\"\n\tline\t0\n");
    any = true;
    psect_select(PS_TEXT);
    asm_printf("\tglobal\t%s\n%s:\n\treturn\n", f->asm_name, f->asm_name);
  }
}

static void write_param_psect() {
  if (plc.param_bank == BANK_ACCESS || plc.param_bank == BANK_UNPLACED) {
    fputs("\tPSECT\trparam,class=COMRAM,space=1\n\tGLOBAL\t__Lrparam\n\tFNCONF\trparam,??,?\n", as.out);
  } else {
    int n = plc.param_bank;
    fprintf(as.out, "\tPSECT\tparam%d,class=BANK%d,space=1\n\tGLOBAL\t__Lparam%d\n\tFNCONF\tparam%d,??,?\n", n, n, n, n);
  }
  write_stack_psects(as.out);
}

static void write_param_bounds() {
  if (plc.param_bank == BANK_ACCESS || plc.param_bank == BANK_UNPLACED) {
    fputs("\tGLOBAL\t__Lparam, __Hparam\n\tGLOBAL\t__Lrparam, __Hrparam\n__Lparam\tEQU\t__Lrparam\n__Hparam\tEQU\t__Hrparam\n",
          as.out);
  } else {
    int n = plc.param_bank;
    fprintf(as.out, "\tGLOBAL\t__Lparam, __Hparam\n\tGLOBAL\t__Lparam%d, __Hparam%d\n__Lparam\tEQU\t__Lparam%d\n__Hparam\tEQU\t__Hparam%d\n",
            n, n, n, n);
  }
}

void asm_module_end() {
  if (!as.out || opt.is_feature_run) return;
  if (as.is_declared[PS_SMALLCONST] || as.is_declared[PS_MEDIUMCONST]) {
    psect_select(PS_CONST);
    asm_printf("\tdb 0\t; dummy byte at the end\n");
  }
  write_fp_stubs();
  write_level_maps();
  write_save_areas();
  if (data_zero_reserved()) fputs("\tpsect\tnullptr0,class=COMRAM,space=1,abs,ovrld\n\torg\t0\n\tds\t1\n", as.out);
  // The RAM that stores through a mixed pointer write when it holds a
  // program-memory address (mixed_store.cpp).
  if (mixed_sink_size) fprintf(as.out, "\tpsect\tmxsink,class=RAM,space=1\n__mxsink:\n\tds\t%u\n", mixed_sink_size);
  write_param_psect();
  as.written = PS_NONE;
  if (chip.realice >= 0) fprintf(as.out, "GLOBAL\t___IT\n___IT\tEQU\t%d\n", chip.realice);
  write_param_bounds();
  fputs("\tend\n", as.out);
}
