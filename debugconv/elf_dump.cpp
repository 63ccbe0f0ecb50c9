// The ELF dump (-d on an ELF file): header, string table, sections with
// their symbol tables, program headers, then the DWARF sections. Every
// table is read against the end of the file; a header table that does not
// fit is error 1037 and ends the dump.
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

namespace {

// Dumps a 32-bit ELF file as text. elf_dump checks the header and both header tables against the
// file size, fills one elf_dump_state with pointers into the loaded file, and then runs the
// printers, which take what they need from that state. Coded values become words through the
// constant tables, with the bare number as the usual fallback, and run.verbose decides how many
// columns and bytes appear. The section-name table has to be loaded before a section can be found
// by name, so the setup order in elf_dump matters.
struct code_text {
  uint32_t code;
  const char* text;
};

constexpr code_text classes[] = {{0, "Invalid class"}, {1, "32-bit objects"}, {2, "64-bit objects"}};
constexpr code_text encodings[] = {{0, "Invalid data encoding"}, {1, "2's complement, little endian"},
                                   {2, "2's complement, big endian"}};
// The codes have gaps (5 is absent, 12 is followed by 97), so the tables are searched by code and
// not indexed.
constexpr code_text abis[] = {{0, "UNIX System V Revision 4"}, {1, "HP-UX"}, {2, "NetBSD"}, {3, "Linux"}, {4, "Hurd"},
                              {6, "Solaris"}, {7, "AIX"}, {8, "IRIX"}, {9, "FreeBSD"}, {10, "TRU64 UNIX"},
                              {11, "Novell Modesto"}, {12, "OpenBSD"}, {97, "ARM"}, {255, "Standalone (embedded)"}};
constexpr code_text types[] = {{0, "ET_NONE"}, {1, "ET_REL"}, {2, "ET_EXEC"}, {3, "ET_DYN"}, {4, "ET_CORE"}};
constexpr code_text section_types[] = {
    {0, "Unused"}, {1, "Program data"}, {2, "Symbol table"}, {3, "String table"}, {4, "Reloc entries with addends"},
    {5, "Symbol hash table"}, {6, "Dynamic linking information"}, {7, "Notes"}, {8, "Prog space without data (bss)"},
    {9, "Reloc entries, no addends"}, {10, "Reserved"}, {11, "Dynamic linker symbol table"},
    {0x60000000, "Start OS-specific"}, {0x6FFFFFFB, "Sun-specific low bound. "}, {0x6FFFFFFD, "Version definition section. "},
    {0x6FFFFFFE, "Version needs section. "}, {0x6FFFFFFF, "Version symbol table. "},
    {0x70000000, "Start of processor-specific"}, {0x7FFFFFFF, "End of processor-specific"},
    {0x80000000, "Start of application-specific"}, {0x8FFFFFFF, "End of application-specific"}};
constexpr code_text program_types[] = {{0, "Unused"}, {1, "Loadable program segment"}, {2, "Dynamic linking information"},
                                       {3, "Program interpreter"}, {4, "Auxiliary information"}, {5, "Reserved"},
                                       {6, "Program header table"}};
constexpr code_text symbol_types[] = {{0, "unspecified"}, {1, "data object"}, {2, "code object"},
                                      {3, "associated with a section"}, {4, "file name"}};
constexpr code_text bindings[] = {{0, "Local symbol"}, {1, "Global symbol"}, {2, "Weak symbol"}};

// The array length is deduced from the argument, so a table can grow without a count to update. A
// code without an entry gives null, and each caller picks its own fallback: hex for most fields,
// "?" for symbols.
template <size_t N> const char* text_of(const code_text (&table)[N], uint32_t code) {
  for (const code_text& c : table)
    if (c.code == code) return c.text;
  return nullptr;
}

// A coded value: its text (with the code at verbosity above 2), or the code in hex.
void print_coded(FILE* out, const char* text, uint32_t code) {
  // Class 1 prints as "32-bit objects", and as "32-bit objects (0x1)" at verbosity 3. An unlisted
  // code prints in hex at any verbosity.
  if (!text) fprintf(out, "0x%X", code);
  else if (run.verbose > 2) fprintf(out, "%s (0x%X)", text, code);
  else fputs(text, out);
}

// A name at an offset of a loaded string table, or "(unknown)".
const char* name_at(const elf_dump_state* e, bool section_names, uint32_t offset) {
  const uint8_t* table = section_names ? e->shstr : e->str;
  size_t size = section_names ? e->shstr_size : e->str_size;
  // The offset is compared first so that size - offset cannot wrap. The search for a zero byte
  // then proves that the name ends inside the table, which lets callers use strcmp and %s on the
  // result.
  if (!table || offset >= size || !memchr(table + offset, 0, size - offset)) return "(unknown)";
  return reinterpret_cast<const char*>(table + offset);
}

// The bytes of a section or segment at its file offset, when the file holds them.
const uint8_t* bytes_at(const elf_dump_state* e, uint32_t offset, uint32_t size) {
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and is
  // refused, where a 32-bit sum would wrap to 0x10 and pass.
  if (static_cast<uint64_t>(offset) + size > e->size) return nullptr;
  return e->data + offset;
}

void first_bytes(FILE* out, const elf_dump_state* e, uint32_t offset, uint32_t size) {
  if (run.verbose <= 2) return;
  // Only the bytes shown have to be in the file, so a section that runs past the end still gets
  // its line if its first 16 bytes are there.
  uint32_t n = size < 16 ? size : 16;
  const uint8_t* p = bytes_at(e, offset, n);
  if (!p) return;
  fprintf(out, "\n\t%4lX: ", static_cast<unsigned long>(offset));
  for (uint32_t i = 0; i < n; i++) fprintf(out, " %2.2X", p[i]);
}

// Relies on the 52-byte size check in elf_dump. The entry sizes come straight from the header, so
// they can be smaller than the raised ones used to walk the tables.
void print_header(FILE* out, const elf_dump_state* e) {
  const uint8_t* h = e->data;
  fputs("ELF header:\n\tClass:   \t", out);
  print_coded(out, text_of(classes, h[4]), h[4]);
  fputs("\n\tData:   \t", out);
  print_coded(out, text_of(encodings, h[5]), h[5]);
  fprintf(out, "\n\tVersion:\t0x%X\n\tOS ABI:\t\t", h[6]);
  print_coded(out, text_of(abis, h[7]), h[7]);
  fputs("\n\tType:   \t", out);
  print_coded(out, text_of(types, get_u16(h + 16)), get_u16(h + 16));
  fputs("\n\tMachine:\t", out);
  print_coded(out, elf_machine_text(get_u16(h + 18)), get_u16(h + 18));
  fprintf(out, "\n\tProg hdrs:\t%d [0x%X]", get_u16(h + 44), get_u16(h + 42));
  if (run.verbose > 1) fprintf(out, " (@ 0x%lX)", static_cast<unsigned long>(get_u32(h + 28)));
  fprintf(out, "\n\tSec hdrs:\t%d [0x%X]", get_u16(h + 48), get_u16(h + 46));
  if (run.verbose > 1) fprintf(out, " (@ 0x%lX)", static_cast<unsigned long>(get_u32(h + 32)));
  fprintf(out, "\n\tStrtab:\t\t0x%X\n\tStart addr:\t0x%lX\n\n", get_u16(h + 50), static_cast<unsigned long>(get_u32(h + 24)));
}

void print_strings(FILE* out, const uint8_t* table, size_t size) {
  for (size_t at = 0; table && at < size;) {
    const void* end = memchr(table + at, 0, size - at);
    // A last string without a terminator runs to the end of the table, and the precision in the
    // format keeps the print within it.
    size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (table + at)) : size - at;
    fprintf(out, "%08lX: %.*s\n", static_cast<unsigned long>(at), static_cast<int>(n), reinterpret_cast<const char*>(table + at));
    // Steps over the terminator too. In the 7-byte table "\0.text\0" the strings start at 0
    // (empty) and 1, and the next position, 7, ends the loop.
    at += n + 1;
  }
}

void print_symbols(FILE* out, const elf_dump_state* e, const uint8_t* sh) {
  uint32_t offset = get_u32(sh + 16), size = get_u32(sh + 20), entsize = get_u32(sh + 36);
  fprintf(out, "Section header entry size: 0x%X\nSymbol Table\n", entsize);
  const uint8_t* p = bytes_at(e, offset, size);
  // The loop reads bytes 0 to 15 of each entry, so a smaller entry size would read beyond it, and
  // a size of zero would not advance at all.
  if (!p || entsize < 16) return;
  for (uint32_t i = 0; i + entsize <= size; i += entsize) {
    const uint8_t* s = p + i;
    // The low four bits are the type and the high four the binding: 0x12 prints as "Global
    // symbol/code object".
    uint8_t info = s[12];
    const char* type = text_of(symbol_types, info & 0xF);
    const char* bind = text_of(bindings, info >> 4);
    char both[64];
    snprintf(both, sizeof both, "%s/%s", bind ? bind : "?", type ? type : "?");
    // Names are looked up in the .strtab table that elf_dump loaded, so without one they print as
    // "(unknown)".
    fprintf(out, "\t%-20s  0x%08lX  %-5ld", name_at(e, false, get_u32(s)), static_cast<unsigned long>(get_u32(s + 4)),
            static_cast<long>(get_u32(s + 8)));
    fprintf(out, "  %-26s  0x%02X  0x%04X\n", both, s[13], get_u16(s + 14));
  }
}

void print_sections(FILE* out, const elf_dump_state* e) {
  fputs("\nString table:\n", out);
  print_strings(out, e->str, e->str_size);
  if (run.verbose > 2) print_strings(out, e->shstr, e->shstr_size);
  fputs("\nSections:\n\nNo.   Name                 Type                           Address  Size     Link     ", out);
  if (run.verbose > 1) fputs("Offset   Info     Align    ", out);
  fputs("Flags\n", out);
  for (uint32_t i = 0; i < e->shnum; i++) {
    const uint8_t* sh = e->sections + static_cast<size_t>(i) * e->shentsize;
    uint32_t type = get_u32(sh + 4), flags = get_u32(sh + 8), size = get_u32(sh + 20);
    const char* tt = text_of(section_types, type);
    char coded[48];
    if (tt) snprintf(coded, sizeof coded, "%s", tt);
    else snprintf(coded, sizeof coded, "0x%X", type);
    // Width and precision are equal, so a long name is cut as well as a short one padded, and the
    // columns stay aligned.
    fprintf(out, "%4.4X  %-20.20s %-30.30s", i, name_at(e, true, get_u32(sh)), coded);
    fprintf(out, " %08lX %08lX %08lX", static_cast<unsigned long>(get_u32(sh + 12)), static_cast<unsigned long>(size),
            static_cast<unsigned long>(get_u32(sh + 24)));
    if (run.verbose > 1)
      fprintf(out, " %08lX %08lX %08lX", static_cast<unsigned long>(get_u32(sh + 16)),
              static_cast<unsigned long>(get_u32(sh + 28)), static_cast<unsigned long>(get_u32(sh + 32)));
    if (flags & 1) fputs(" WRITE", out);
    if (flags & 2) fputs(" ALLOC", out);
    if (flags & 4) fputs(" EXECINSTR", out);
    // Type 8 (bss) takes no room in the file, so the bytes at its offset would belong to something
    // else.
    if (size && (flags & 2) && type != 8) first_bytes(out, e, get_u32(sh + 16), size);
    fputc('\n', out);
    // Symbols follow the section's finished row. Type 11, the dynamic symbol table, gets its row
    // only.
    if (run.verbose >= 1 && type == 2) print_symbols(out, e, sh);
  }
}

void print_programs(FILE* out, const elf_dump_state* e) {
  fputs("\nProgram Headers:\n\nNo.   Type                                 Virtual  Physical ", out);
  fputs("Filesize Memsize  Flg ", out);
  if (run.verbose > 1) fputs("Align    ", out);
  fputc('\n', out);
  for (uint32_t i = 0; i < e->phnum; i++) {
    const uint8_t* ph = e->programs + static_cast<size_t>(i) * e->phentsize;
    uint32_t type = get_u32(ph), flags = get_u32(ph + 24), filesz = get_u32(ph + 16);
    const char* tt = text_of(program_types, type);
    char coded[48];
    if (tt) snprintf(coded, sizeof coded, "%s", tt);
    else snprintf(coded, sizeof coded, "0x%X", type);
    fprintf(out, "%4.4X  %-36.36s", i, coded);
    // These offsets are the virtual address, physical address, file size and memory size, in the
    // order of the heading.
    for (int k : {8, 12, 16, 20}) fprintf(out, " %08lX", static_cast<unsigned long>(get_u32(ph + k)));
    // Segment flags number their bits differently from section flags: here 1 is execute and 4 is
    // read, so 5 prints as "r-x".
    fprintf(out, " %c%c%c", (flags & 4) ? 'r' : '-', (flags & 2) ? 'w' : '-', (flags & 1) ? 'x' : '-');
    if (run.verbose > 1) fprintf(out, " %08lX", static_cast<unsigned long>(get_u32(ph + 28)));
    if (filesz) first_bytes(out, e, get_u32(ph + 4), filesz);
    fputc('\n', out);
  }
}

// A table of count entries of size bytes at offset, when the file holds it.
const uint8_t* table_at(const src_file* in, uint32_t offset, uint32_t count, uint32_t size, const char* what) {
  // Widened before multiplying and adding: offset 0xFFFFFFE0 with two 40-byte entries ends at
  // 0x100000030, not at 0x30.
  uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * size;
  if (end > in->size) {
    msg_report(MSG_SHORT_READ, what);
    return nullptr;
  }
  return in->data + offset;
}

}  // namespace

// Returns false when a check fails, before anything is written to out, since printing starts only
// after both tables are accepted.
bool elf_dump(src_file* in, FILE* out) {
  // 52 bytes is the whole 32-bit ELF header, and the fields read below reach up to its last byte.
  if (in->size < 52) {
    msg_report(MSG_SHORT_READ, "ELF header");
    return false;
  }
  if (!elf_check(in)) return false;
  elf_dump_state e;
  e.data = in->data;
  e.size = in->size;
  const uint8_t* h = in->data;
  e.shnum = get_u16(h + 48), e.shentsize = get_u16(h + 46), e.phnum = get_u16(h + 44), e.phentsize = get_u16(h + 42);
  if (e.shnum) {
    // The printers read up to byte 39 of an entry, so a smaller stated size, zero included, is
    // raised before the table is measured. A larger one is kept as the stride.
    if (e.shentsize < 40) e.shentsize = 40;
    e.sections = table_at(in, get_u32(h + 32), e.shnum, e.shentsize, "ELF section headers");
    if (!e.sections) return false;
    uint16_t shstrndx = get_u16(h + 50);
    // Must come before the index is used to reach an entry of the section table.
    if (shstrndx >= e.shnum) {
      msg_report(MSG_ELF_STRING_INDEX);
      return false;
    }
    const uint8_t* sh = e.sections + static_cast<size_t>(shstrndx) * e.shentsize;
    // Has to be set before the loop below, which finds .strtab by name. If the table lies outside
    // the file, the pointer is null, the size 0 and every section name "(unknown)".
    e.shstr = bytes_at(&e, get_u32(sh + 16), get_u32(sh + 20));
    e.shstr_size = e.shstr ? get_u32(sh + 20) : 0;
    // The loop does not stop at a match, so with several .strtab sections the last one is used.
    for (uint32_t i = 0; i < e.shnum; i++) {
      const uint8_t* s = e.sections + static_cast<size_t>(i) * e.shentsize;
      if (strcmp(name_at(&e, true, get_u32(s)), ".strtab") != 0) continue;
      e.str = bytes_at(&e, get_u32(s + 16), get_u32(s + 20));
      e.str_size = e.str ? get_u32(s + 20) : 0;
    }
  }
  if (e.phnum) {
    // The last field read from a program header is the alignment at bytes 28 to 31, hence the
    // minimum of 32.
    if (e.phentsize < 32) e.phentsize = 32;
    e.programs = table_at(in, get_u32(h + 28), e.phnum, e.phentsize, "ELF program headers");
    if (!e.programs) return false;
  }
  print_header(out, &e);
  if (e.shnum) print_sections(out, &e);
  // Called even when there are no program headers, in which case only the heading appears.
  print_programs(out, &e);
  if (e.shnum) dwarf_dump(&e, out);
  return true;
}

// Gives code outside this file access to name_at. The result points into the loaded file or to a
// literal, so the caller must not free it or keep it longer than the file data.
const char* elf_section_name(const elf_dump_state* e, uint32_t offset) { return name_at(e, true, offset); }
