// ICOFF: a big-endian COFF with its own 18-byte symbol entry (name offset,
// value, a word not used, 32-bit section number, class, type byte), its own
// storage classes, 6-byte line entries and a string table that runs from
// the end of the symbol table to the end of the file. It carries segments,
// data, the global and local symbols of each file and line numbers; no
// scopes. Its row (coff_icoff_flavour) is read and dumped by the shared COFF
// code and its symbol and line entries, string table and headers placed by
// the writers' shared parts; here are what ICOFF has of its own: the
// sections made from segments with their data, the symbols from the model's
// files, and the texts of its dump.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "coff.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

constexpr uint32_t MAX_FILES = 8192;

// ---- the writer ----------------------------------------------------------------------------

struct icoff_writer {
  const coff_flavour& fl = coff_icoff_flavour;
  uint32_t n_segments = 0;
  coff_bytes o;
  size_t offset = 0;                                   // the end of what is placed
  std::vector<coff_section> sections;                  // one a segment
  std::vector<uint32_t> file_entry;                    // by model file: its symbol index
  uint32_t count = 0;                                  // symbol entries
  coff_strings strings;                                // every name, sorted by byte value
};

// A segment's blocks at their place within it; the section flags.
void place_segment_data(icoff_writer* w, uint32_t i, const std::vector<const model_data*>& blocks) {
  const model_segment* s = model_segment_get(i);
  coff_section& sec = w->sections[i - 1];
  sec.scnptr = static_cast<uint32_t>(w->offset);
  bool wrote = false;
  for (const model_data* d : blocks) {
    if (d->address < s->start || !d->length) continue;
    uint64_t place = w->offset + static_cast<uint64_t>(d->address - s->start);
    if (place + d->length > (1ull << 31)) continue;
    memcpy(w->o.at(place, d->length), d->bytes, d->length);
    wrote = true;
  }
  if (!wrote) {
    sec.flags = 0x4080;
    return;
  }
  w->offset = std::max<size_t>(w->o.size(), w->offset + s->length);
  w->o.at(w->offset, 0);
  sec.flags = strstr_nocase(s->name, "text") ? 0x4020 : 0x4040;
}

// The sections: one a segment, its raw data its blocks at their place within it.
void place_raw_data(icoff_writer* w) {
  std::vector<std::vector<const model_data*>> blocks(w->n_segments + 1);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    if (d->segment >= 1 && d->segment <= w->n_segments) blocks[d->segment].push_back(d);
  }
  w->offset = w->o.size();
  for (uint32_t i = 1; i <= w->n_segments; i++) {
    const model_segment* s = model_segment_get(i);
    coff_section& sec = w->sections[i - 1];
    sec.name = s->name;
    sec.paddr = s->start;
    sec.size = s->length;
    place_segment_data(w, i, blocks[i]);
  }
}

// Symbols: each file with symbols, its entry then its symbols; their indexes,
// and every name in the string table in byte order.
void count_symbols(icoff_writer* w) {
  std::set<std::string> names;
  w->file_entry.assign(vec_size(model.files) + 1, 0);
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    w->file_entry[f] = w->count;
    w->count += 1 + file->n_symbols;
    names.insert(file->name);
    for (uint32_t k = 0; k < file->n_symbols; k++) names.insert(file->symbols[k]->name);
  }
  w->strings.base = 1;                                 // offsets count from the table's zero byte
  for (const std::string& s : names) w->strings.add(s);
}

// Line numbers per section, each file's run after an entry naming it; at most 65535.
void place_lines(icoff_writer* w) {
  std::vector<std::vector<std::pair<uint32_t, const model_line*>>> by_segment(w->n_segments + 1);
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t k = 0; k < file->n_lines; k++)
      if (file->lines[k]->segment >= 1 && file->lines[k]->segment <= w->n_segments)
        by_segment[file->lines[k]->segment].emplace_back(f, file->lines[k]);
  }
  for (uint32_t i = 1; i <= w->n_segments; i++) {
    coff_section& sec = w->sections[i - 1];
    sec.lnnoptr = static_cast<uint32_t>(w->offset);
    coff_line_writer lw{&w->fl, &w->o, &w->offset, w->fl.line_size};
    uint32_t last_file = 0;
    for (const auto& [f, l] : by_segment[i]) {
      if (f != last_file) {
        lw.put(0, 0, w->file_entry[f], 0);
        last_file = f;
      }
      lw.put(0, l->number, l->start, 0);
    }
    sec.nlnno = lw.n;
    if (!lw.n) sec.lnnoptr = 0;
  }
}

// Each file with symbols: its file-name entry (55), then globals (1) and locals (2).
void place_symbols(icoff_writer* w) {
  auto put = [w](const char* name, uint32_t value, int32_t section, uint8_t cls, uint8_t type) {
    const coff_symbol e{name, value, section, type, cls, false};
    coff_put_symbol(w->fl, &w->strings, w->o.at(w->offset, w->fl.symbol_size), e);
    w->offset += w->fl.symbol_size;
  };
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    put(file->name, 0, 0, 55, 0);
    for (uint32_t k = 0; k < file->n_symbols; k++) {
      const model_symbol* s = file->symbols[k];
      int32_t section = (s->flags & MS_ABSOLUTE) ? -1 : static_cast<int32_t>(s->segment);
      put(s->name, s->value, section, (s->flags & MS_LOCAL) ? 2 : 1, (s->flags & 4) ? 0x1C : 0);
    }
  }
}

// ---- the dump's texts ----------------------------------------------------------------------

const char* class_text(uint32_t cls) {
  static const std::map<uint32_t, const char*> texts = {
      {1, "global symbol "}, {2, "non-global symbol "}, {3, "label "}, {4, "physical end of function "},
      {5, "function entry point "}, {6, "function exit point "}, {7, "block begin "}, {8, "block end "},
      {9, "section size symbol "}, {20, "simple type "}, {21, "subrange type "}, {22, "enumeration type "},
      {23, "array of . . . "}, {24, "pointer to . . . "}, {25, "tag type "}, {26, "set of "}, {27, "type of "},
      {28, "function or procedure "}, {29, "record type "}, {30, "union type "}, {31, "C array type "},
      {50, "local variable "}, {51, "parameter "}, {52, "record member "}, {53, "bit field "},
      {54, "enumeration literal "}, {55, "file name "}};
  auto it = texts.find(cls);
  return it == texts.end() ? nullptr : it->second;
}

std::string type_text(uint32_t type) {
  static const char* const names[16] = {"", "char", "uchar", "signed_8", "signed_16", "signed_32", "unsigned_8",
                                        "unsigned_16", "unsigned_32", "float", "double", "??type", "??type",
                                        "??type", "??type", "??type"};
  static const char* const bits[4] = {"register  function begin", "VAR parameter  weak definition",
                                      "ALIAS parameter ", "used internally "};
  std::string t = names[type & 15];
  for (int b = 0; b < 4; b++)
    if (type & (0x10u << b)) t += std::string(" ") + bits[b];
  return t;
}

void dump_header(FILE* out, const coff_file& f, int) {
  std::string date = coff_date_text(f.stamp);
  fprintf(out, "COFF header:\n\tMagic:\t0%o\n\tSections:\t%u\n\tDated:\t%s\tSymptr:\t%lX\n\tNsyms:\t%ld\n\tOpthdr:\t%u\n\tFlags:\t0x%X",
          coff_icoff_flavour.magic, f.nsec, date.c_str(), static_cast<unsigned long>(f.symptr), static_cast<long>(f.nsyms), f.opt,
          f.flags);
  coff_dump_flag_names(out, f.flags);
}

// A section header's line (sections counted from 0).
void dump_section(FILE* out, const coff_file& f, const coff_flavour& fl, uint32_t i, const uint8_t* s) {
  fprintf(out, "Section %u: %s: @%lX size %lX lines %u flags %lX\n", i, coff_section_name(f, fl, i + 1).c_str(),
          static_cast<unsigned long>(get_u32(s + 8)), static_cast<unsigned long>(get_u32(s + 16)), get_u16(s + 34),
          static_cast<unsigned long>(get_u32(s + 36)));
}

void dump_strings_heading(FILE* out, const coff_file& f) {
  fprintf(out, "String table: %ld bytes\n", static_cast<long>(f.strings_size));
}

// What follows the class text of one symbol.
void dump_symbol_body(FILE* out, const coff_file& f, const coff_flavour& fl, const coff_dumped_symbol& d) {
  std::string where = coff_section_name(f, fl, d.section);
  unsigned long v = d.value;
  const char* name = d.name.c_str();
  const int cls = d.cls;
  if (cls >= 1 && cls <= 3) fprintf(out, "%s = %lX:%s %s\n", name, v, where.c_str(), type_text(d.type).c_str());
  else if (cls >= 4 && cls <= 8) fprintf(out, "%s = %lX:%s\n", name, v, where.c_str());
  else if (cls == 9) fprintf(out, "%s, value=%lX, section=%ld\n", name, v, static_cast<long>(d.section));
  else if (cls == 20) fprintf(out, "%s %s\n", name, type_text(d.type).c_str());
  else if (cls == 50 || cls == 51) fprintf(out, "%s = %lX:%s\n", name, v, type_text(d.type).c_str());
  else if (cls == 55) {
    if (d.files > MAX_FILES) msg_report(625);
    fprintf(out, "%s\n", name);
  } else fputc('\n', out);
}

void dump_symbol(FILE* out, const coff_file& f, const coff_flavour& fl, int, const coff_dumped_symbol& d) {
  const char* text = class_text(static_cast<uint32_t>(d.cls));
  fprintf(out, "%5u: %5u:\t%20.20s\t", d.index, get_u32(d.entry), text ? text : "??Unknown");
  dump_symbol_body(out, f, fl, d);
}

void dump_lines_heading(FILE* out, uint32_t i, uint32_t, uint32_t) { fprintf(out, "Section %u line numbers:\n", i); }

}  // namespace

const coff_dump_row coff_icoff_dump = {dump_header, dump_section, dump_strings_heading, true, "",
                                       dump_symbol, dump_lines_heading, false};

bool icoff_check(src_file* in) {
  if (in->size < 20 || (in->data[0] << 8 | in->data[1]) != coff_icoff_flavour.magic) return false;
  byte_order = 1;
  const uint8_t* h = in->data;
  if (get_u16(h + 2) > 1000 || static_cast<int32_t>(get_u32(h + 8)) < 0 || static_cast<int32_t>(get_u32(h + 12)) < 0)
    return false;
  icoff_target_number = 1;
  return true;
}

bool icoff_read(src_file* in) { return coff_read_flavour(in, coff_icoff_flavour); }

// Headers, raw data by segment, line entries, symbols by file, strings.
bool icoff_write(FILE* out, const char* path) {
  if (!icoff_target_number) icoff_target_number = 1;
  byte_order = 1;
  icoff_writer w;
  w.n_segments = vec_size(model.segments);
  w.sections.resize(w.n_segments);
  w.o.at(0, 20 + 40ull * w.n_segments);
  place_raw_data(&w);
  count_symbols(&w);
  place_lines(&w);
  const uint32_t symptr = static_cast<uint32_t>(w.offset);
  place_symbols(&w);
  std::vector<std::array<uint8_t, 8>> names = coff_place_strings(w.fl, &w.strings, w.sections, &w.o, w.offset);
  coff_place_headers(w.fl, &w.o, w.fl.magic, w.fl.header_flags, symptr, w.count, w.sections, names);
  if (w.n_segments > 0xFFFF || fwrite(w.o.b.data(), 1, w.o.size(), out) != w.o.size()) msg_report(MSG_WRITE_ERROR, path);
  return true;
}
