// ICOFF: a big-endian COFF with its own 18-byte symbol entry (name offset,
// value, a word not used, 32-bit section number, class, type byte), its own
// storage classes, 6-byte line entries and a string table that runs from
// the end of the symbol table to the end of the file. It carries segments,
// data, the global and local symbols of each file and line numbers; no
// scopes. Its row (coff_icoff_flavour) is read by the shared COFF reader;
// the writer and the dump are here. Every count and offset read is checked
// against the file.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include "coff.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

constexpr uint32_t MAX_FILES = 8192;
constexpr uint32_t SYMBOL_SIZE = 18, LINE_SIZE = 6;

// ---- the writer ----------------------------------------------------------------------------

struct icoff_writer {
  uint32_t n_segments = 0;
  std::vector<uint8_t> o;
  size_t offset = 0;                                   // the end of what is placed
  std::vector<uint32_t> raw, flags, lnnoptr, nlnno;    // by 1-based segment
  std::vector<uint32_t> file_entry;                    // by model file: its symbol index
  std::set<std::string> names;
  uint32_t count = 0;                                  // symbol entries
  std::unordered_map<std::string, uint32_t> string_offset;
  uint8_t* at(size_t where, size_t n) {
    if (o.size() < where + n) o.resize(where + n, 0);
    return o.data() + where;
  }
};

// A segment's blocks at their place within it; the section flags.
void place_segment_data(icoff_writer* w, uint32_t i, const std::vector<const model_data*>& blocks) {
  const model_segment* s = model_segment_get(i);
  w->raw[i] = static_cast<uint32_t>(w->offset);
  bool wrote = false;
  for (const model_data* d : blocks) {
    if (d->address < s->start || !d->length) continue;
    uint64_t place = w->offset + static_cast<uint64_t>(d->address - s->start);
    if (place + d->length > (1ull << 31)) continue;
    memcpy(w->at(place, d->length), d->bytes, d->length);
    wrote = true;
  }
  if (!wrote) {
    w->flags[i] = 0x4080;
    return;
  }
  w->offset = std::max<size_t>(w->o.size(), w->offset + s->length);
  w->at(w->offset, 0);
  w->flags[i] = strstr_nocase(s->name, "text") ? 0x4020 : 0x4040;
}

// Raw data: each segment's blocks at their place within it.
void place_raw_data(icoff_writer* w) {
  std::vector<std::vector<const model_data*>> blocks(w->n_segments + 1);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    if (d->segment >= 1 && d->segment <= w->n_segments) blocks[d->segment].push_back(d);
  }
  w->offset = w->o.size();
  for (uint32_t i = 1; i <= w->n_segments; i++) place_segment_data(w, i, blocks[i]);
}

// Symbols: each file with symbols, its entry then its symbols; their indexes and names.
void count_symbols(icoff_writer* w) {
  w->file_entry.assign(vec_size(model.files) + 1, 0);
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    w->file_entry[f] = w->count;
    w->count += 1 + file->n_symbols;
    w->names.insert(file->name);
    for (uint32_t k = 0; k < file->n_symbols; k++) w->names.insert(file->symbols[k]->name);
  }
}

void put_line(icoff_writer* w, uint32_t address, uint32_t line) {
  uint8_t* p = w->at(w->offset, LINE_SIZE);
  put_u32(p, address);
  put_u16(p + 4, line);
  w->offset += LINE_SIZE;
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
    w->lnnoptr[i] = static_cast<uint32_t>(w->offset);
    uint32_t n = 0, last_file = 0;
    for (const auto& [f, l] : by_segment[i]) {
      if (n >= 0xFFFF) break;
      if (f != last_file) {
        put_line(w, w->file_entry[f], 0);
        n++;
        last_file = f;
      }
      put_line(w, l->start, l->number);
      n++;
    }
    w->nlnno[i] = std::min<uint32_t>(n, 0xFFFF);
  }
}

// Strings sorted by byte value after a zero byte; an entry stores its offset.
std::string string_table(icoff_writer* w) {
  std::string table(1, '\0');
  for (const std::string& s : w->names) {
    w->string_offset[s] = static_cast<uint32_t>(table.size());
    table += s;
    table.push_back('\0');
  }
  return table;
}

void put_symbol(icoff_writer* w, const std::string& name, uint32_t value, int32_t section, uint8_t cls, uint8_t type) {
  uint8_t* p = w->at(w->offset, SYMBOL_SIZE);
  put_u32(p, w->string_offset[name]);
  put_u32(p + 4, value);
  put_u32(p + 12, static_cast<uint32_t>(section));
  p[16] = cls;
  p[17] = type;
  w->offset += SYMBOL_SIZE;
}

// Each file with symbols: its file-name entry (55), then globals (1) and locals (2).
void place_symbols(icoff_writer* w) {
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    put_symbol(w, file->name, 0, 0, 55, 0);
    for (uint32_t k = 0; k < file->n_symbols; k++) {
      const model_symbol* s = file->symbols[k];
      int32_t section = (s->flags & MS_ABSOLUTE) ? -1 : static_cast<int32_t>(s->segment);
      put_symbol(w, s->name, s->value, section, (s->flags & MS_LOCAL) ? 2 : 1, (s->flags & 4) ? 0x1C : 0);
    }
  }
}

void place_headers(icoff_writer* w, uint32_t symptr) {
  const coff_flavour& fl = coff_icoff_flavour;
  uint8_t* h = w->at(0, 20);
  put_u16(h, fl.magic);
  put_u16(h + 2, w->n_segments);
  put_u32(h + 4, coff_time_stamp());
  put_u32(h + 8, symptr);
  put_u32(h + 12, w->count);
  put_u16(h + 16, fl.optional_size);
  put_u16(h + 18, fl.header_flags);
  for (uint32_t i = 1; i <= w->n_segments; i++) {
    const model_segment* s = model_segment_get(i);
    uint8_t* p = w->at(20 + 40ull * (i - 1), 40);
    memcpy(p, s->name, std::min<size_t>(8, strlen(s->name)));
    put_u32(p + 8, s->start);
    put_u32(p + 12, s->start);
    put_u32(p + 16, s->length);
    put_u32(p + 20, w->raw[i]);
    put_u32(p + 28, w->nlnno[i] ? w->lnnoptr[i] : 0);
    put_u16(p + 34, w->nlnno[i]);
    put_u32(p + 36, w->flags[i]);
  }
}

// ---- the dump ------------------------------------------------------------------------------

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

const uint8_t* section_header(const coff_file& f, uint32_t i) {
  return f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
}

std::string section_name(const uint8_t* s) {
  size_t n = 0;
  while (n < 8 && s[n]) n++;
  return std::string(reinterpret_cast<const char*>(s), n);
}

void dump_header(FILE* out, const coff_file& f) {
  std::string date = coff_date_text(f.stamp);
  fprintf(out, "COFF header:\n\tMagic:\t0%o\n\tSections:\t%u\n\tDated:\t%s\tSymptr:\t%lX\n\tNsyms:\t%ld\n\tOpthdr:\t%u\n\tFlags:\t0x%X",
          coff_icoff_flavour.magic, f.nsec, date.c_str(), static_cast<unsigned long>(f.symptr), static_cast<long>(f.nsyms), f.opt,
          f.flags);
  coff_dump_flag_names(out, f.flags);
}

// The section lines; false after the message when the file does not hold a header.
bool dump_sections(FILE* out, const coff_file& f, std::vector<std::string>* sections) {
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = section_header(f, i);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    sections->push_back(section_name(s));
    fprintf(out, "Section %u: %s: @%lX size %lX lines %u flags %lX\n", i, sections->back().c_str(),
            static_cast<unsigned long>(get_u32(s + 8)), static_cast<unsigned long>(get_u32(s + 16)), get_u16(s + 34),
            static_cast<unsigned long>(get_u32(s + 36)));
  }
  return true;
}

void dump_strings(FILE* out, const coff_file& f) {
  fprintf(out, "String table: %ld bytes\n", static_cast<long>(f.strings_size));
  if (run.verbose < 2) return;
  for (size_t at = 0; at < f.strings_size;) {
    std::string s = coff_string_at(f, static_cast<uint32_t>(at));
    fprintf(out, "%5d:\t%s\n", static_cast<int>(at), s.c_str());
    at += s.size() + 1;
  }
  fputc('\n', out);
}

// What follows the class text of one symbol.
void dump_symbol_body(FILE* out, const std::vector<std::string>& sections, const uint8_t* e, const std::string& name,
                      uint32_t* files) {
  uint32_t value = get_u32(e + 4), cls = e[16], type = e[17];
  int32_t section = static_cast<int32_t>(get_u32(e + 12));
  std::string where = section >= 1 && static_cast<uint32_t>(section) <= sections.size() ? sections[section - 1] : "(abs)";
  unsigned long v = value;
  if (cls >= 1 && cls <= 3) fprintf(out, "%s = %lX:%s %s\n", name.c_str(), v, where.c_str(), type_text(type).c_str());
  else if (cls >= 4 && cls <= 8) fprintf(out, "%s = %lX:%s\n", name.c_str(), v, where.c_str());
  else if (cls == 9) fprintf(out, "%s, value=%lX, section=%ld\n", name.c_str(), v, static_cast<long>(section));
  else if (cls == 20) fprintf(out, "%s %s\n", name.c_str(), type_text(type).c_str());
  else if (cls == 50 || cls == 51) fprintf(out, "%s = %lX:%s\n", name.c_str(), v, type_text(type).c_str());
  else if (cls == 55) {
    if (++*files > MAX_FILES) msg_report(625);
    fprintf(out, "%s\n", name.c_str());
  } else fputc('\n', out);
}

void dump_symbols(FILE* out, const coff_file& f, const std::vector<std::string>& sections) {
  uint32_t files = 0;
  for (uint32_t k = 0; k < f.nsyms; k++) {
    const uint8_t* e = f.v.data + f.symptr + static_cast<uint64_t>(SYMBOL_SIZE) * k;   // inside: the strings follow
    uint32_t name_at = get_u32(e);
    const char* text = class_text(e[16]);
    fprintf(out, "%5u: %5u:\t%20.20s\t", k, name_at, text ? text : "??Unknown");
    dump_symbol_body(out, sections, e, coff_string_at(f, name_at), &files);
  }
  for (uint32_t i = 0; i < f.nsec; i++)
    if (get_u16(section_header(f, i) + 34)) fprintf(out, "Section %u line numbers:\n", i);
}

}  // namespace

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
  w.at(0, 20 + 40ull * w.n_segments);
  for (auto* v : {&w.raw, &w.flags, &w.lnnoptr, &w.nlnno}) v->assign(w.n_segments + 1, 0);
  place_raw_data(&w);
  count_symbols(&w);
  place_lines(&w);
  std::string table = string_table(&w);
  const uint32_t symptr = static_cast<uint32_t>(w.offset);
  place_symbols(&w);
  memcpy(w.at(w.offset, table.size()), table.data(), table.size());
  place_headers(&w, symptr);
  if (w.n_segments > 0xFFFF || fwrite(w.o.data(), 1, w.o.size(), out) != w.o.size()) msg_report(MSG_WRITE_ERROR, path);
  return true;
}

bool icoff_dump(src_file* in, FILE* out) {
  coff_file f;
  if (!coff_open(in, coff_icoff_flavour, &f, false)) return false;
  dump_header(out, f);
  std::vector<std::string> sections;
  if (!dump_sections(out, f, &sections)) return false;
  dump_strings(out, f);
  if (run.verbose == 0) return true;
  dump_symbols(out, f, sections);
  return true;
}
