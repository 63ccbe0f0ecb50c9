// ELF with DWARF ("ELF/DWARF", key elf): the model as a 32-bit ELF
// executable, one section and one loadable program header per placed
// segment, a symbol table with its string table, the DWARF 2 sections of
// the scope tree, and the section-name table. All numbers follow the run's
// byte order (-b for big-endian); EI_DATA says which. The file is built in
// memory and written at once:
//
//   header | segment contents | .strtab | .symtab | DWARF | .shstrtab | section headers | program headers
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

namespace {

// Writes the model as an ELF executable, checks whether a file is ELF of a kind it accepts, and
// maps machine codes to descriptions. elf_write picks the machine code and its extension, then the
// helpers append contents to one byte buffer while headers, symbols and names grow in separate
// tables inside elf_image. A section's index is the value of n_sections just before its header is
// added, so the order of calls fixes the numbers that symbols and links hold. The tables are
// copied behind the contents once complete, and the ELF header, reserved as zeros, is filled in
// last because it needs their offsets and counts.
constexpr uint32_t EHDR_SIZE = 52, SHDR_SIZE = 40, PHDR_SIZE = 32, SYM_SIZE = 16;
// The reserved section index for a symbol whose value belongs to no section; elf_write gives it to
// model symbols without a segment.
constexpr uint16_t SHN_ABS = 0xFFF1;
constexpr uint32_t SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_NOBITS = 8;
constexpr uint32_t PT_LOAD = 1, PT_PHDR = 6;

// The e_machine codes of the ELF standard with their descriptions; a
// processor name or token found in a description chooses that code.
struct machine_row {
  uint16_t code;
  const char* text;
};
// choose_machine takes the first row that matches, so the order of rows decides between
// descriptions that share a word: ARM finds code 40 before it can reach 183.
constexpr machine_row elf_machines[] = {
    {0, "No machine"}, {1, "AT&T WE 32100"}, {2, "SPARC"}, {3, "Intel 80386"}, {4, "Motorola 68000"},
    {5, "Motorola 88000"}, {7, "Intel 80860"}, {8, "MIPS I Architecture"}, {9, "IBM System/370 Processor"},
    {10, "MIPS RS3000 Little-endian"}, {15, "Hewlett-Packard PA-RISC"}, {17, "Fujitsu VPP500"},
    {18, "Enhanced instruction set SPARC"}, {19, "Intel 80960"}, {20, "PowerPC"}, {21, "64-bit PowerPC"},
    {22, "IBM System/390 Processor"}, {36, "NEC V800"}, {37, "Fujitsu FR20"}, {38, "TRW RH-32"},
    {39, "Motorola RCE"}, {40, "Advanced RISC Machines ARM"}, {41, "Digital Alpha"}, {42, "Hitachi SH"},
    {43, "SPARC Version 9"}, {44, "Siemens TriCore embedded processor"},
    {45, "Argonaut RISC Core, Argonaut Technologies Inc."}, {46, "Hitachi H8/300"}, {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"}, {49, "Hitachi H8/500"}, {50, "Intel IA-64 processor architecture"},
    {51, "Stanford MIPS-X"}, {52, "Motorola ColdFire"}, {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA Multimedia Accelerator"}, {55, "Siemens PCP"}, {56, "Sony nCPU embedded RISC processor"},
    {57, "Denso NDR1 microprocessor"}, {58, "Motorola Star*Core processor"}, {59, "Toyota ME16 processor"},
    {60, "STMicroelectronics ST100 processor"}, {61, "Advanced Logic Corp. TinyJ embedded processor family"},
    {62, "AMD x86-64 architecture"}, {63, "Sony DSP Processor"}, {66, "Siemens FX66 microcontroller"},
    {67, "STMicroelectronics ST9+ 8/16 bit microcontroller"}, {68, "STMicroelectronics ST7 8-bit microcontroller"},
    {69, "Motorola MC68HC16 Microcontroller"}, {70, "Motorola MC68HC11 Microcontroller"},
    {71, "Motorola MC68HC08 Microcontroller"}, {72, "Motorola MC68HC05 Microcontroller"},
    {73, "Silicon Graphics SVx"}, {74, "STMicroelectronics ST19 8-bit microcontroller"}, {75, "Digital VAX"},
    {76, "Axis Communications 32-bit embedded processor"}, {77, "Infineon Technologies 32-bit embedded processor"},
    {78, "Element 14 64-bit DSP Processor"}, {79, "LSI Logic 16-bit DSP Processor"},
    {80, "Donald Knuth's educational 64-bit processor"}, {81, "Harvard University machine-independent object files"},
    {82, "SiTera Prism"}, {83, "Atmel AVR 8-bit microcontroller"}, {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"}, {86, "Mitsubishi D30V"}, {87, "NEC v850"}, {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"}, {90, "Matsushita MN10200"}, {91, "picoJava"}, {92, "OpenRISC 32-bit embedded processor"},
    {93, "ARC Cores Tangent-A5"}, {94, "Tensilica Xtensa Architecture"}, {105, "Texas Instruments embedded microcontroller msp430"},
    {118, "Microchip Technology dsPIC30F Digital Signal Controller"}, {165, "Intel 8051 and variants"},
    {183, "ARM 64-bit architecture (AARCH64)"}, {204, "Microchip 8-bit PIC(r) family"},
};

// The file under construction.
struct elf_image {
  std::vector<uint8_t> bytes;           // the file
  // Both string tables start with one zero byte, so that name offset 0 reads as the empty name.
  std::vector<uint8_t> strtab{0};       // symbol names
  std::vector<uint8_t> shstrtab{0};     // section names
  std::vector<uint8_t> symbols;         // .symtab entries
  std::vector<uint8_t> sections;        // section headers
  std::vector<uint8_t> programs;        // program headers
  // n_sections counts the null section too, which makes its current value the index of the next
  // section to be added.
  uint16_t n_sections = 0, n_programs = 0;
  // Set in elf_write before the first segment or symbol is added, since add_symbol and
  // write_segments call through it without a test.
  const elf_extension* ext = nullptr;
};

// Returns the offset at which the name starts, which is what headers and symbols store. Equal
// names are not merged; a second one gets its own offset.
uint32_t add_name(std::vector<uint8_t>* table, const char* name) {
  uint32_t at = static_cast<uint32_t>(table->size());
  table->insert(table->end(), name, name + strlen(name) + 1);
  return at;
}

// Writes at a given offset and grows the vector with zeros when the value would pass its end. A
// width other than 1 or 2 writes four bytes.
void put(std::vector<uint8_t>* v, size_t at, uint32_t value, int width) {
  if (v->size() < at + width) v->resize(at + width, 0);
  if (width == 1) put_u8(v->data() + at, value);
  else if (width == 2) put_u16(v->data() + at, value);
  else put_u32(v->data() + at, value);
}

void append(std::vector<uint8_t>* v, uint32_t value, int width) { put(v, v->size(), value, width); }

// Appends ten 4-byte fields in ELF's order, 40 bytes together, so that SHDR_SIZE times the index
// finds the header again later. The two zeros are the info and alignment fields.
void section_header(elf_image* im, const char* name, uint32_t type, uint32_t flags, uint32_t addr, uint32_t offset,
                    uint32_t size, uint32_t link, uint32_t entsize) {
  std::vector<uint8_t>* s = &im->sections;
  append(s, add_name(&im->shstrtab, name), 4);
  append(s, type, 4);
  append(s, flags, 4);
  append(s, addr, 4);
  append(s, offset, 4);
  append(s, size, 4);
  append(s, link, 4);
  append(s, 0, 4);
  append(s, 0, 4);
  append(s, entsize, 4);
  im->n_sections++;
}

void program_header(elf_image* im, uint32_t type, uint32_t offset, uint32_t addr, uint32_t filesz, uint32_t memsz) {
  // The address goes in twice, as virtual and as physical address; the two closing zeros are the
  // flags and the alignment.
  for (uint32_t v : {type, offset, addr, addr, filesz, memsz, 0u, 0u}) append(&im->programs, v, 4);
  im->n_programs++;
}

// The processor name is tried against the whole table before the first token, so a token counts
// only when the name matches nothing. The search looks for a case-sensitive part of the
// description: 8051 gives 165. With no match the code is 0.
uint16_t choose_machine() {
  std::vector<std::string> texts;
  if (run.processor[0]) texts.push_back(run.processor);
  for (const std::string& t : run.processor_tokens) texts.push_back(t);
  for (const std::string& t : texts)
    for (const machine_row& m : elf_machines)
      if (!t.empty() && strstr(m.text, t.c_str())) return m.code;
  return 0;
}

// The symbol type from the scope node of the same name.
uint8_t symbol_type(const std::unordered_map<std::string, scope_node*>& nodes, const char* name) {
  auto it = nodes.find(name);
  if (it == nodes.end()) return 0;
  const scope_node* n = it->second;
  switch (n->kind) {
    case SK_EXTERN: case SK_GLOBAL: case SK_STATIC: return type_is_function(n->type) ? 2 : 1;
    case SK_AUTO: case SK_PARAM: return 1;
    case SK_MODULE: case SK_NO_SDB: return 3;
    case SK_FUNC: return 2;
    case SK_FILENAME: return 4;
    default: return 0;
  }
}

// Every node of the tree by name, the first in depth-first order.
void index_nodes(scope_node* scope, std::unordered_map<std::string, scope_node*>* out) {
  for (scope_node* c : scope->children) {
    // emplace leaves an existing entry alone, which is what keeps the first node when a name
    // occurs again.
    out->emplace(c->name, c);
    if (scope_is_container(c)) index_nodes(c, out);
  }
}

// Builds one 16-byte entry: name offset, value, a size of 0, the info and other bytes, and the
// section index.
void add_symbol(elf_image* im, const model_symbol* s, uint16_t shndx,
                const std::unordered_map<std::string, scope_node*>& nodes) {
  append(&im->symbols, add_name(&im->strtab, s->name), 4);
  append(&im->symbols, s->value, 4);
  append(&im->symbols, 0, 4);
  uint8_t binding = (s->flags & MS_LOCAL) ? 0 : 1;
  // The info byte holds the binding in its high four bits and the type in its low four: a global
  // function gives 2 + 16 * 1 = 18.
  append(&im->symbols, static_cast<uint32_t>(symbol_type(nodes, s->name) + 16 * binding), 1);
  append(&im->symbols, im->ext->symbol_other(s), 1);
  append(&im->symbols, shndx, 2);
}

std::vector<model_symbol*> all_symbols() {
  std::vector<model_symbol*> out;
  for (uint32_t k = 0; k < vec_size(model.symbols); k++) out.push_back(static_cast<model_symbol*>(vec_get(model.symbols, k)));
  return out;
}

// Step 4: each placed segment's contents, section header, program header and
// symbols. Data blocks are grouped by segment and symbols sorted by value
// once, so each segment finds its own without a walk over all of them.
void write_segments(elf_image* im, const std::unordered_map<std::string, scope_node*>& nodes) {
  std::vector<model_symbol*> syms;
  for (model_symbol* s : all_symbols())
    if (s->segment) syms.push_back(s);
  // The stable sort keeps symbols of equal value in model order.
  std::stable_sort(syms.begin(), syms.end(), [](const model_symbol* a, const model_symbol* b) { return a->value < b->value; });
  std::unordered_map<uint32_t, std::vector<const model_data*>> blocks;
  for (uint32_t d = 0; d < vec_size(model.data); d++) {
    const model_data* b = static_cast<const model_data*>(vec_get(model.data, d));
    blocks[b->segment].push_back(b);
  }
  for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
    model_segment* seg = model_segment_get(k);
    // A segment without a group segment, or one that is its own group, gets no section here. The
    // group segment is what the extension is asked about for the address unit and the section
    // flags.
    model_segment* space = model_segment_get(seg->group);
    if (!space || space == seg) continue;
    uint32_t unit = im->ext->address_divisor(space);
    // The start address is divided by the unit below, so a divisor of 0 is taken as 1.
    if (!unit) unit = 1;
    uint32_t offset = static_cast<uint32_t>(im->bytes.size());
    uint64_t top = seg->load;
    for (const model_data* b : blocks[k]) {
      // A block below the load address has no place in the section, and the unsigned difference in
      // the next line would wrap.
      if (b->address < seg->load) continue;
      size_t at = offset + (b->address - seg->load);
      if (im->bytes.size() < at + b->length) im->bytes.resize(at + b->length, 0);
      memcpy(im->bytes.data() + at, b->bytes, b->length);
      top = std::max<uint64_t>(top, static_cast<uint64_t>(b->address) + b->length);
    }
    // A section with data holds its whole length in the file (zero where no
    // block lies), so that its size never reaches into the next section.
    uint32_t written = static_cast<uint32_t>(top - seg->load);
    if (written && written < seg->length) written = seg->length;
    im->bytes.resize(offset + written, 0);
    // Read before section_header raises the count, so that the symbols added below get this
    // section's own number.
    uint16_t index = static_cast<uint16_t>(im->n_sections);
    // A segment without data becomes a NOBITS section, which has a size but takes no bytes in the
    // file.
    section_header(im, seg->name, written ? SHT_PROGBITS : SHT_NOBITS, im->ext->section_flags(space, written),
                   seg->start / unit, offset, seg->length, 0, 0);
    if (seg->length) program_header(im, PT_LOAD, offset, seg->start / unit, written, seg->length);
    auto first = std::lower_bound(syms.begin(), syms.end(), seg->start,
                                  [](const model_symbol* s, uint32_t v) { return s->value < v; });
    // The 64-bit sum keeps the end of a segment at the top of the address range from wrapping to
    // 0, which would end the loop at once.
    for (auto it = first; it != syms.end() && static_cast<uint64_t>((*it)->value) < static_cast<uint64_t>(seg->start) + seg->length; ++it)
      add_symbol(im, *it, index, nodes);
  }
}

void write_blob(elf_image* im, const char* name, uint32_t type, const std::vector<uint8_t>& data, uint32_t link,
                uint32_t entsize) {
  // Taken before the data goes in, so that it is where the data starts.
  uint32_t offset = static_cast<uint32_t>(im->bytes.size());
  im->bytes.insert(im->bytes.end(), data.begin(), data.end());
  section_header(im, name, type, 0, 0, offset, static_cast<uint32_t>(data.size()), link, entsize);
}

}  // namespace

bool elf_write(FILE* out, const char* path) {
  elf_image im;
  uint16_t machine = choose_machine();
  im.ext = elf_extension_for(machine);
  std::unordered_map<std::string, scope_node*> nodes;
  if (scope_root) index_nodes(scope_root, &nodes);
  im.bytes.resize(EHDR_SIZE, 0);
  // This call serves to count the null section; the header and name byte it adds are replaced by
  // 40 zero bytes and a fresh one-byte name table.
  section_header(&im, "", 0, 0, 0, 0, 0, 0, 0);
  im.sections.assign(SHDR_SIZE, 0);                       // the null section has no name either
  im.shstrtab.assign(1, 0);
  // ELF wants this entry ahead of the loadable ones, but its offset and sizes depend on how many
  // entries follow.
  program_header(&im, PT_PHDR, 0, 0, 0, 0);                // filled in at the end
  // Symbol 0 is the reserved null symbol, 16 zero bytes.
  append(&im.symbols, 0, 4), append(&im.symbols, 0, 4), append(&im.symbols, 0, 4), append(&im.symbols, 0, 4);
  for (const model_symbol* s : all_symbols())             // 3: symbols without a segment
    if (!s->segment) add_symbol(&im, s, SHN_ABS, nodes);
  write_segments(&im, nodes);                              // 4: segments
  // The symbol table names its string table by section index. With two placed segments the null
  // section is 0, the segments are 1 and 2, .strtab is 3 and .symtab 4. Both tables are copied
  // here, so symbols have to be added before this point.
  uint16_t strtab_index = im.n_sections;                   // 6: .strtab and .symtab
  write_blob(&im, ".strtab", SHT_STRTAB, im.strtab, 0, 0);
  write_blob(&im, ".symtab", SHT_SYMTAB, im.symbols, strtab_index, SYM_SIZE);
  for (const dwarf_section& d : dwarf_write())             // 7: DWARF
    write_blob(&im, d.name, im.ext->debug_section_type, d.bytes, 0, 0);
  uint16_t shstrndx = im.n_sections;                       // 8: .shstrtab
  uint32_t shstr_offset = static_cast<uint32_t>(im.bytes.size());
  // The header goes in with size 0 because adding it also adds the section's own name; only then
  // is the length of the name table final.
  section_header(&im, ".shstrtab", SHT_STRTAB, 0, 0, shstr_offset, 0, 0, 0);
  // Byte 20 of a section header is its size field.
  put(&im.sections, static_cast<size_t>(shstrndx) * SHDR_SIZE + 20, static_cast<uint32_t>(im.shstrtab.size()), 4);
  im.bytes.insert(im.bytes.end(), im.shstrtab.begin(), im.shstrtab.end());
  uint32_t shoff = static_cast<uint32_t>(im.bytes.size());  // 9: section and program headers
  im.bytes.insert(im.bytes.end(), im.sections.begin(), im.sections.end());
  uint32_t phoff = static_cast<uint32_t>(im.bytes.size());
  // In the first program header, byte 4 is the file offset and bytes 16 and 20 are the file and
  // memory sizes. With two loadable segments the table has three entries, 3 * 32 = 96 bytes.
  put(&im.programs, 4, phoff, 4);
  put(&im.programs, 16, PHDR_SIZE * im.n_programs, 4);
  put(&im.programs, 20, PHDR_SIZE * im.n_programs, 4);
  im.bytes.insert(im.bytes.end(), im.programs.begin(), im.programs.end());
  // Taken after the last insert, because growing the vector may move its bytes and leave an
  // earlier pointer invalid.
  uint8_t* h = im.bytes.data();                            // 10: the header
  memcpy(h, "\x7F" "ELF", 4);
  // Bytes 4 to 6 are class, byte order and version, with the values that elf_check asks for.
  h[4] = 1;
  h[5] = byte_order ? 2 : 1;
  h[6] = 1;
  h[7] = 255;
  // Type 2 is an executable file.
  put_u16(h + 16, 2);
  put_u16(h + 18, machine);
  put_u32(h + 20, 1);
  put_u32(h + 24, model.has_start ? model.start_address : 0);
  put_u32(h + 28, phoff);
  put_u32(h + 32, shoff);
  uint32_t flags = 0;                                      // the extension's finishing touch
  im.ext->adjust_header(&flags);
  put_u32(h + 36, flags);
  put_u16(h + 40, EHDR_SIZE);
  put_u16(h + 42, PHDR_SIZE);
  put_u16(h + 44, im.n_programs);
  put_u16(h + 46, SHDR_SIZE);
  put_u16(h + 48, im.n_sections);
  put_u16(h + 50, shstrndx);
  if (fwrite(im.bytes.data(), 1, im.bytes.size(), out) != im.bytes.size()) msg_report(MSG_WRITE_ERROR, path);
  return true;
}

// Returns null for a code the table lacks, such as 6.
const char* elf_machine_text(uint16_t code) {
  for (const machine_row& m : elf_machines)
    if (m.code == code) return m.text;
  return nullptr;
}

// An ELF file of 32-bit class and a known byte order; its byte order holds for the run.
bool elf_check(src_file* in) {
  const uint8_t* d = in->data;
  // The size test comes first so that the later ones can read the identification bytes. The reason
  // for a refusal is printed only from verbose level 2 up.
  if (in->size < EHDR_SIZE) {
    if (run.verbose >= 2) fputs("ELF header too short\n", stderr);
    return false;
  }
  if (memcmp(d, "\x7F" "ELF", 4) != 0) {
    if (run.verbose >= 2) fputs("Magic number not ELF\n", stderr);
    return false;
  }
  if (d[4] != 1) {
    if (run.verbose >= 2) fputs("Not 32 bit ELF\n", stderr);
    return false;
  }
  if (d[5] != 1 && d[5] != 2) {
    if (run.verbose >= 2) fprintf(stderr, "Not big or little-endian ELF (%d)\n", d[5]);
    return false;
  }
  if (d[6] != 1) {
    if (run.verbose >= 2) fprintf(stderr, "Unsupported ELF Version %d\n", d[6]);
    return false;
  }
  // Set only after the tests have passed, so that a refused file leaves the run's byte order as it
  // was.
  byte_order = d[5] == 2 ? 1 : 0;
  return true;
}
