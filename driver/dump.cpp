// The hidden --dump option: the settings the options left, the chip record,
// the memory classes, the placement options of the first link stage, the
// pass option strings and the library names, one item per line as
// "<section>\t<text>", for the tests and for anyone wondering what the driver
// would hand its passes.
#include <cstdlib>

#include "driver.h"
#include "xalloc.h"

namespace {

// Prints only each argument's text under the section's tag, so a command without arguments leaves
// no line at all.
void print_args(FILE* out, const char* section, const pass_command& c) {
  for (const pass_arg& a : c.args) fprintf(out, "%s\t%s\n", section, a.text.c_str());
}

void dump_options(FILE* out) {
  // The table ends at the row whose id, name, priority and handle are all zero. A row with just
  // some of them zero is an ordinary one and must not stop the walk.
  for (option_row* r = DRIVER_OPTIONS; r->id || r->name || r->priority || r->handle; r++) {
    // A row without a variable stores no number that could be shown, and skipping it here keeps
    // the dereference below valid.
    if (!r->name || !r->variable || r->id == 62) continue;
    // The cast shows the bit pattern, so a setting of -1 comes out as 0xFFFFFFFF.
    fprintf(out, "option\t%s\t0x%X\n", opt_text(r).c_str(), (uint32_t)*r->variable);
  }
  fprintf(out, "option\t--codeoffset\t0x%X\n", dopt.codeoffset);
  for (const std::string& w : drv.pp_options) fprintf(out, "ppoption\t%s\n", w.c_str());
  for (const std::string& w : dopt.linker_options) fprintf(out, "linkoption\t%s\n", w.c_str());
  for (const std::string& f : drv.sources) fprintf(out, "source\t%s\n", f.c_str());
  for (const std::string& f : drv.intermediates) fprintf(out, "intermediate\t%s\n", f.c_str());
  for (const std::string& f : drv.objects) fprintf(out, "object\t%s\n", f.c_str());
  for (const std::string& f : drv.lpps) fprintf(out, "pcode\t%s\n", f.c_str());
  for (const std::string& f : drv.hexes) fprintf(out, "hex\t%s\n", f.c_str());
  if (!drv.output_name.empty()) fprintf(out, "output\t%s\n", drv.output_name.c_str());
}

void dump_chip(FILE* out) {
  const chip_record* c = the_chip;
  // Without a chip record the whole section is left out.
  if (!c) return;
  fprintf(out, "chip\tname %s\n", c->name.c_str());
  fprintf(out, "chip\tarchitecture %s\n", chip_arch_name(c->architecture));
  fprintf(out, "chip\tprocid %s\n", c->procid.c_str());
  fprintf(out, "chip\tfamily %s\n", c->family.c_str());
  fprintf(out, "chip\terrata %s\n", c->errata.c_str());
  fprintf(out, "chip\tromsize %X\n", c->rom_size);
  fprintf(out, "chip\tramsize %X\n", c->ram_size);
  fprintf(out, "chip\teepromsize %X\n", c->eeprom_size);
  if (c->has_common) fprintf(out, "chip\tcommon %X-%X\n", c->common.lo, c->common.hi);
  for (const chip_range& r : c->icd_ram) fprintf(out, "chip\ticd2ram %X-%X\n", r.lo, r.hi);
  for (const chip_range& r : c->icd_rom) fprintf(out, "chip\ticd2rom %X-%X\n", r.lo, r.hi);
  for (const chip_periph& p : c->periph) fprintf(out, "chip\tperiph %s %X-%X\n", p.name.c_str(), p.lo, p.hi);
  fprintf(out, "chip\tflash %X,%X\n", c->flash_erase, c->flash_write);
  fprintf(out, "chip\textmem %d\n", c->has_extmem ? 1 : 0);
  fprintf(out, "chip\tbanks %u\n", c->bank_count);
}

void dump_classes(FILE* out) {
  for (mem_space* s = drv.spaces; s; s = s->next)
    for (mem_class* c = s->classes; c; c = c->next) {
      // The text belongs to the caller, who frees it after printing. An empty one is replaced by
      // "(none free)", so the last field of a class line is never blank.
      char* text = mc_format(c, "", c->name);
      fprintf(out, "class\t%s\t%s\t%s\n", s->name, c->name, *text ? text : "(none free)");
      free(text);
    }
}

void dump_libraries(FILE* out) {
  std::vector<std::string> first, second, objects;
  // The two p-code lists keep separate tags, so a reader can tell which list a library came from.
  libraries_pcode(&first, &second);
  libraries_object(&objects);
  for (const std::string& l : first) fprintf(out, "pcodelib\t%s\n", l.c_str());
  for (const std::string& l : second) fprintf(out, "pcodelib2\t%s\n", l.c_str());
  for (const std::string& l : objects) fprintf(out, "objlib\t%s\n", l.c_str());
}

}  // namespace

// Called by main in place of run_roads, once memory is set up and the files are sorted and named.
// The option builders fill local commands, which are printed here.
void dump_driver(FILE* out) {
  dump_options(out);
  dump_chip(out);
  dump_classes(out);
  // Both calls fill the same command, so class and placement options share the "link" tag.
  pass_command link;
  memory_class_options(&link);
  memory_placement_options(&link, nullptr);
  print_args(out, "link", link);
  pass_command premac, parsel, coriant, asteron, ferrin, purlow, vantrel;
  pass_premac_predefines(&premac);
  pass_parsel_options(&parsel);
  pass_coriant_chip_options(&coriant);
  pass_asteron_chip_options(&asteron);
  pass_ferrin_errata_options(&ferrin);
  // The numbers given to this call and the next are fixed here and do not come from a link, so
  // these two sections show the options for just those values.
  pass_purlow_fill_option(&purlow, 0x20);
  pass_vantrel_first_options(&vantrel, 0x1000);
  print_args(out, "premac", premac);
  print_args(out, "parsel", parsel);
  print_args(out, "coriant", coriant);
  print_args(out, "asteron", asteron);
  print_args(out, "ferrin", ferrin);
  print_args(out, "purlow-bin", purlow);
  print_args(out, "vantrel-mcof", vantrel);
  fprintf(out, "libprefix\t%s\n", library_prefix().c_str());
  dump_libraries(out);
  // The stream belongs to the caller, so it is flushed but left open.
  fflush(out);
}
