// The format table: one row per file format the converter knows, with its
// check, read, write and dump operations, name, key, output extension and
// whether it is binary. Rows are numbered 1 to 15 in table order, which is
// also the order in which an input's format is detected. An operation a
// format lacks is left empty: an empty check never accepts, an empty read
// adds nothing, an empty write leaves an empty file and an empty dump fails.
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"

const format_desc format_table[FORMAT_COUNT] = {
    {symfile_check, symfile_read, symfile_write, nullptr, "MOR-VEL Software", "morvel", "sym", false},
    {pe_check, pe_read, pe_write, nullptr, "P&E", "pe", "pe", true},
    {eomf51_check, eomf51_read, eomf51_write, eomf51_dump, "Extended OMF-51", "eomf51", "abs", true},
    {omf51_check, omf51_read, omf51_write, omf51_dump, "OMF-51", "omf51", "omf", true},
    {ihex_check, ihex_read, ihex_write_model, nullptr, "Intel HEX", "ihex", "hex", false},
    {srec_check, srec_read, srec_write, nullptr, "Motorola HEX", "s19", "hex", false},
    {cod_check, nullptr, cod_write, cod_dump, ".COD", "cod", "cod", true},
    {mcoff_check, mcoff_read, mcoff_write, mcoff_dump, "Microchip COFF", "mcoff", "cof", true},
    {coff_check, coff_read, coff_write, coff_dump, "COFF", "coff", "cof", true},
    {icoff_check, icoff_read, icoff_write, icoff_dump, "ICOFF", "icoff", "cof", true},
    {elf_check, nullptr, elf_write, elf_dump, "ELF/DWARF", "elf", "elf", true},
    {ubrof_check, ubrof_read, ubrof_write, ubrof_dump, "UBROF", "ubrof", "d43", true},
    {holtek_dbg_check, holtek_dbg_read, holtek_dbg_write, holtek_dbg_dump, "Holtek DBG", "htk", "dbg", true},
    {holtek_tsk_check, holtek_tsk_read, holtek_tsk_write, holtek_tsk_dump, "Holtek TSK", "tsk", "tsk", true},
    {titxt_check, nullptr, titxt_write, titxt_dump, "TI-.TXT", "titxt", "txt", false},
};

const format_desc* format_get(int number) {
  return number >= 1 && number <= FORMAT_COUNT ? &format_table[number - 1] : nullptr;
}

// An exact key wins at once; otherwise the one row whose key begins with it.
int format_lookup(const char* key) {
  if (!key || !*key) msg_report(MSG_NULL_FORMAT);
  int found = 0;
  size_t n = strlen(key);
  for (int i = 0; i < FORMAT_COUNT; i++) {
    if (strcmp(format_table[i].key, key) == 0) return i + 1;
    if (strncmp(format_table[i].key, key, n) == 0) {
      if (found) msg_report(MSG_AMBIGUOUS_FORMAT, key);
      found = i + 1;
    }
  }
  if (!found) msg_report(MSG_UNKNOWN_FORMAT, key);
  return found;
}

void format_print_list(FILE* out) {
  fputs("Formats available are:\n\nKey        Name\n\n", out);
  for (const format_desc& f : format_table) fprintf(out, "%-10s %s\n", f.key, f.name);
  fputs("\nKeys may be unambiguously abbreviated.\n", out);
}
