// ICOFF: a big-endian COFF with its own 18-byte symbol entry (name offset,
// value, a word not used, 32-bit section number, class, type byte), its own
// storage classes, 6-byte line entries and a string table that runs from
// the end of the symbol table to the end of the file. It carries segments,
// data, the global and local symbols of each file and line numbers; no
// scopes. Every count and offset read is checked against the file.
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

constexpr uint16_t MAGIC = 0x0181;
constexpr uint32_t PIECE = 0x4000;
constexpr uint32_t MAX_FILES = 8192;

struct icoff_file : coff_header {
  coff_view v;
  const uint8_t* strings = nullptr;
  size_t strings_size = 0;
};

bool open_file(src_file* in, icoff_file* f) {
  byte_order = 1;
  f->v = {in->data, in->size};
  const uint8_t* h = f->v.at(0, 20);
  if (!h) {
    msg_report(MSG_SHORT_READ, "COFF header");
    return false;
  }
  static_cast<coff_header&>(*f) = coff_read_header(h);
  uint64_t at = f->symptr + 18ull * f->nsyms;
  if (at > f->v.size) {
    msg_report(MSG_SHORT_READ, "COFF string table");
    return false;
  }
  f->strings = f->v.data + at;
  f->strings_size = f->v.size - at;
  return true;
}

std::string string_at(const icoff_file& f, uint32_t offset) {
  if (offset >= f.strings_size) return "";
  const void* end = memchr(f.strings + offset, 0, f.strings_size - offset);
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (f.strings + offset)) : f.strings_size - offset;
  return std::string(reinterpret_cast<const char*>(f.strings + offset), n);
}

std::string section_name(const uint8_t* s) {
  size_t n = 0;
  while (n < 8 && s[n]) n++;
  return std::string(reinterpret_cast<const char*>(s), n);
}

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
  std::string t = names[type & 15];
  if (type & 0x10) t += std::string(" ") + "register " + " " + "function begin";
  if (type & 0x20) t += std::string(" ") + "VAR parameter " + " " + "weak definition";
  if (type & 0x40) t += std::string(" ") + "ALIAS parameter ";
  if (type & 0x80) t += std::string(" ") + "used internally ";
  return t;
}

}  // namespace

bool icoff_check(src_file* in) {
  if (in->size < 20 || (in->data[0] << 8 | in->data[1]) != MAGIC) return false;
  byte_order = 1;
  const uint8_t* h = in->data;
  if (get_u16(h + 2) > 1000 || static_cast<int32_t>(get_u32(h + 8)) < 0 || static_cast<int32_t>(get_u32(h + 12)) < 0)
    return false;
  icoff_target_number = 1;
  return true;
}

bool icoff_read(src_file* in) {
  icoff_file f;
  if (!open_file(in, &f)) return false;
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    uint32_t address = get_u32(s + 8), size = get_u32(s + 16);
    model_add_segment(section_name(s).c_str(), address, size, address, i);
    if ((get_u32(s + 36) & 0x80) || !size) continue;
    const uint8_t* data = f.v.at(get_u32(s + 20), size);
    if (!data) {
      msg_report(MSG_SHORT_READ, "COFF data");
      return false;
    }
    for (uint32_t done = 0; done < size; done += PIECE)
      model_add_data(address + done, std::min(PIECE, size - done), data + done, i + 1);
  }
  std::unordered_map<uint32_t, uint32_t> file_entries;
  const uint32_t own = model_add_file(in->path);          // symbols and lines before any file entry
  uint32_t current = own;
  for (uint32_t k = 0; k < f.nsyms; k++) {
    const uint8_t* e = f.v.data + f.symptr + 18ull * k;   // inside: the string table begins after them
    int32_t section = static_cast<int32_t>(get_u32(e + 12));
    uint32_t cls = e[16];
    std::string name = string_at(f, get_u32(e));
    if (cls >= 1 && cls <= 3) {
      model_add_symbol(name.c_str(), get_u32(e + 4), section < 0 ? 0 : static_cast<uint32_t>(section), current, 0);
    } else if (cls == 55) {
      current = model_add_file(name.c_str());
      file_entries.emplace(k, current);
    } else if (!((cls >= 4 && cls <= 9) || (cls >= 20 && cls <= 31) || (cls >= 50 && cls <= 54))) {
      msg_report(633, static_cast<int>(cls));
    }
  }
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    uint32_t at = get_u32(s + 28), count = get_u16(s + 34);
    current = own;
    for (uint32_t j = 0; j < count; j++) {
      const uint8_t* l = f.v.at(at + 6ull * j, 6);
      if (!l) {
        msg_report(MSG_SHORT_READ, "COFF line number");
        return false;
      }
      uint32_t address = get_u32(l), line = get_u16(l + 4);
      if (line) {
        model_add_line(line, address, 0, current, 0);
      } else {
        auto it = file_entries.find(address);
        if (it != file_entries.end()) current = it->second;
      }
    }
  }
  return true;
}

bool icoff_write(FILE* out, const char* path) {
  if (!icoff_target_number) icoff_target_number = 1;
  byte_order = 1;
  const uint32_t n_segments = vec_size(model.segments);
  std::vector<uint8_t> o(20 + 40ull * n_segments, 0);
  auto at = [&](size_t offset, size_t n) {
    if (o.size() < offset + n) o.resize(offset + n, 0);
    return o.data() + offset;
  };
  // Raw data: each segment's blocks at their place within it.
  std::vector<std::vector<const model_data*>> blocks(n_segments + 1);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    if (d->segment >= 1 && d->segment <= n_segments) blocks[d->segment].push_back(d);
  }
  size_t offset = o.size();
  std::vector<uint32_t> raw(n_segments + 1, 0), flags(n_segments + 1, 0);
  for (uint32_t i = 1; i <= n_segments; i++) {
    const model_segment* s = model_segment_get(i);
    raw[i] = static_cast<uint32_t>(offset);
    bool wrote = false;
    for (const model_data* d : blocks[i]) {
      if (d->address < s->start || !d->length) continue;
      uint64_t place = offset + static_cast<uint64_t>(d->address - s->start);
      if (place + d->length > (1ull << 31)) continue;
      memcpy(at(place, d->length), d->bytes, d->length);
      wrote = true;
    }
    if (wrote) {
      offset = std::max<size_t>(o.size(), offset + s->length);
      at(offset, 0);
      flags[i] = strstr_nocase(s->name, "text") ? 0x4020 : 0x4040;
    } else {
      flags[i] = 0x4080;
    }
  }
  // Symbols: each file with symbols, its entry then its symbols.
  std::vector<uint32_t> file_entry(vec_size(model.files) + 1, 0);
  std::set<std::string> names;
  uint32_t count = 0;
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    file_entry[f] = count;
    count += 1 + file->n_symbols;
    names.insert(file->name);
    for (uint32_t k = 0; k < file->n_symbols; k++) names.insert(file->symbols[k]->name);
  }
  // Line numbers per section.
  std::vector<uint32_t> lnnoptr(n_segments + 1, 0), nlnno(n_segments + 1, 0);
  std::vector<std::vector<std::pair<uint32_t, const model_line*>>> by_segment(n_segments + 1);
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t k = 0; k < file->n_lines; k++)
      if (file->lines[k]->segment >= 1 && file->lines[k]->segment <= n_segments)
        by_segment[file->lines[k]->segment].emplace_back(f, file->lines[k]);
  }
  for (uint32_t i = 1; i <= n_segments; i++) {
    lnnoptr[i] = static_cast<uint32_t>(offset);
    uint32_t n = 0, last_file = 0;
    for (const auto& [f, l] : by_segment[i]) {
      if (n >= 0xFFFF) break;
      {
        if (f != last_file) {
          uint8_t* p = at(offset, 6);
          put_u32(p, file_entry[f]);
          put_u16(p + 4, 0);
          offset += 6;
          n++;
          last_file = f;
        }
        uint8_t* p = at(offset, 6);
        put_u32(p, l->start);
        put_u16(p + 4, l->number);
        offset += 6;
        n++;
      }
    }
    nlnno[i] = std::min<uint32_t>(n, 0xFFFF);
  }
  // Strings sorted by byte value; an entry stores its offset + 1.
  std::unordered_map<std::string, uint32_t> string_offset;
  std::string table(1, '\0');
  for (const std::string& s : names) {
    string_offset[s] = static_cast<uint32_t>(table.size());
    table += s;
    table.push_back('\0');
  }
  const uint32_t symptr = static_cast<uint32_t>(offset);
  auto symbol = [&](const std::string& name, uint32_t value, int32_t section, uint8_t cls, uint8_t type) {
    uint8_t* p = at(offset, 18);
    put_u32(p, string_offset[name]);
    put_u32(p + 4, value);
    put_u32(p + 12, static_cast<uint32_t>(section));
    p[16] = cls;
    p[17] = type;
    offset += 18;
  };
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_symbols) continue;
    symbol(file->name, 0, 0, 55, 0);
    for (uint32_t k = 0; k < file->n_symbols; k++) {
      const model_symbol* s = file->symbols[k];
      int32_t section = (s->flags & MS_ABSOLUTE) ? -1 : static_cast<int32_t>(s->segment);
      symbol(s->name, s->value, section, (s->flags & MS_LOCAL) ? 2 : 1, (s->flags & 4) ? 0x1C : 0);
    }
  }
  memcpy(at(offset, table.size()), table.data(), table.size());
  uint8_t* h = at(0, 20);
  put_u16(h, MAGIC);
  put_u16(h + 2, n_segments);
  put_u32(h + 4, coff_time_stamp());
  put_u32(h + 8, symptr);
  put_u32(h + 12, count);
  put_u16(h + 16, 0);
  put_u16(h + 18, 0x1003);
  for (uint32_t i = 1; i <= n_segments; i++) {
    const model_segment* s = model_segment_get(i);
    uint8_t* p = at(20 + 40ull * (i - 1), 40);
    memcpy(p, s->name, std::min<size_t>(8, strlen(s->name)));
    put_u32(p + 8, s->start);
    put_u32(p + 12, s->start);
    put_u32(p + 16, s->length);
    put_u32(p + 20, raw[i]);
    put_u32(p + 28, nlnno[i] ? lnnoptr[i] : 0);
    put_u16(p + 34, nlnno[i]);
    put_u32(p + 36, flags[i]);
  }
  if (n_segments > 0xFFFF || fwrite(o.data(), 1, o.size(), out) != o.size()) msg_report(MSG_WRITE_ERROR, path);
  return true;
}

bool icoff_dump(src_file* in, FILE* out) {
  icoff_file f;
  if (!open_file(in, &f)) return false;
  time_t stamp = f.stamp;
  char date[64];
  struct tm tm {};
  if (!localtime_r(&stamp, &tm) || !strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &tm)) snprintf(date, sizeof date, "?\n");
  fprintf(out, "COFF header:\n\tMagic:\t0%o\n\tSections:\t%u\n\tDated:\t%s\tSymptr:\t%lX\n\tNsyms:\t%ld\n\tOpthdr:\t%u\n\tFlags:\t0x%X",
          MAGIC, f.nsec, date, static_cast<unsigned long>(f.symptr), static_cast<long>(f.nsyms), f.opt, f.flags);
  for (int b = 0; b < 13; b++)
    if (f.flags & (1u << b)) fprintf(out, " %s", coff_header_flag_names[b]);
  fputs("\n\n", out);
  std::vector<std::string> sections;
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    sections.push_back(section_name(s));
    fprintf(out, "Section %u: %s: @%lX size %lX lines %u flags %lX\n", i, sections.back().c_str(),
            static_cast<unsigned long>(get_u32(s + 8)), static_cast<unsigned long>(get_u32(s + 16)), get_u16(s + 34),
            static_cast<unsigned long>(get_u32(s + 36)));
  }
  fprintf(out, "String table: %ld bytes\n", static_cast<long>(f.strings_size));
  if (run.verbose >= 2) {
    for (size_t at = 0; at < f.strings_size;) {
      std::string s = string_at(f, static_cast<uint32_t>(at));
      fprintf(out, "%5d:\t%s\n", static_cast<int>(at), s.c_str());
      at += s.size() + 1;
    }
    fputc('\n', out);
  }
  if (run.verbose == 0) return true;
  uint32_t files = 0;
  for (uint32_t k = 0; k < f.nsyms; k++) {
    const uint8_t* e = f.v.data + f.symptr + 18ull * k;
    uint32_t name_at = get_u32(e), value = get_u32(e + 4), cls = e[16], type = e[17];
    int32_t section = static_cast<int32_t>(get_u32(e + 12));
    std::string name = string_at(f, name_at);
    const char* text = class_text(cls);
    fprintf(out, "%5u: %5u:\t%20.20s\t", k, name_at, text ? text : "??Unknown");
    auto section_text = [&](int32_t n) { return n >= 1 && static_cast<uint32_t>(n) <= sections.size() ? sections[n - 1] : std::string("(abs)"); };
    if (cls >= 1 && cls <= 3)
      fprintf(out, "%s = %lX:%s %s\n", name.c_str(), static_cast<unsigned long>(value), section_text(section).c_str(),
              type_text(type).c_str());
    else if (cls >= 4 && cls <= 8)
      fprintf(out, "%s = %lX:%s\n", name.c_str(), static_cast<unsigned long>(value), section_text(section).c_str());
    else if (cls == 9)
      fprintf(out, "%s, value=%lX, section=%ld\n", name.c_str(), static_cast<unsigned long>(value), static_cast<long>(section));
    else if (cls == 20) fprintf(out, "%s %s\n", name.c_str(), type_text(type).c_str());
    else if (cls == 50 || cls == 51)
      fprintf(out, "%s = %lX:%s\n", name.c_str(), static_cast<unsigned long>(value), type_text(type).c_str());
    else if (cls == 55) {
      if (++files > MAX_FILES) msg_report(625);
      fprintf(out, "%s\n", name.c_str());
    } else fputc('\n', out);
  }
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    if (get_u16(s + 34)) fprintf(out, "Section %u line numbers:\n", i);
  }
  return true;
}
