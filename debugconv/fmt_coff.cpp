// The COFF files: the generic form (key coff, eleven targets) and the PIC
// debuggers' form (key mcoff). Both are recognised by their magic, read
// into the model (sections as segments and data blocks, symbols, line
// entries) and dumped as text; the writer is in coff_writer.cpp. Every
// count, index and offset read is checked against the file: what the file
// does not hold is error 1037 and the reading stops.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "coff.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

const coff_target coff_targets[COFF_TARGET_COUNT] = {
    {"", 0, 0, 0, 'A', 0, 6, 1, 1},
    {"Motorola 68K", 0x0150, 0x200, 1, 'B', 4, 6, 1, 1},
    {"Tower", 0x0198, 0x200, 1, 'B', 4, 6, 1, 1},
    {"Hitachi H8/300", 0x8300, 0x200, 1, 'C', 2, 8, 1, 1},
    {"Hitachi H8/300H", 0x8301, 0x200, 1, 'B', 4, 8, 1, 1},
    {"Hitachi SH", 0x0500, 0x200, 1, 'B', 4, 8, 1, 1},
    {"PIC30", 0x3612, 0x100, 0, 'B', 4, 8, 2, 1},
    {"PIC24", 0x3612, 0x100, 0, 'B', 4, 8, 2, 1},
    {"PIC12", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1},
    {"PIC14", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1},
    {"PIC16", 0x3412, 0x100, 0, 'A', 4, 8, 2, 1},
    {"PIC18", 0x3412, 0x100, 0, 'A', 4, 8, 1, 1},   // byte addresses, as in the PIC18's own COFF
};
int coff_target_number = 0;
int icoff_target_number = 0;

uint32_t coff_basic_table(char sizes, uint32_t basic) {
  static const uint8_t a[16] = {0, 0, 1, 2, 2, 4, 3, 4, 0, 0, 0, 0, 1, 2, 2, 4};
  static const uint8_t b[16] = {0, 0, 1, 2, 4, 4, 4, 8, 0, 0, 0, 0, 1, 2, 4, 4};
  static const uint8_t c[16] = {0, 0, 1, 2, 2, 4, 4, 4, 0, 0, 0, 0, 1, 2, 2, 4};
  if (basic > 15) return 0;
  return sizes == 'B' ? b[basic] : sizes == 'C' ? c[basic] : a[basic];
}

uint32_t coff_strings::add(const std::string& name) {
  auto it = offsets.find(name);
  if (it != offsets.end()) return it->second;
  uint32_t at = base + static_cast<uint32_t>(bytes.size());
  bytes.append(name);
  bytes.push_back('\0');
  offsets.emplace(name, at);
  return at;
}

void coff_name_field(coff_strings* strings, uint8_t* field, const std::string& name) {
  memset(field, 0, 8);
  if (name.size() <= 8) {
    memcpy(field, name.data(), name.size());
    return;
  }
  put_u32(field, 0);
  put_u32(field + 4, strings->add(name));
}

std::string coff_field_name(const uint8_t* field, const uint8_t* strings, size_t size) {
  if (field[0] || field[1] || field[2] || field[3]) {
    size_t n = 0;
    while (n < 8 && field[n]) n++;
    return std::string(reinterpret_cast<const char*>(field), n);
  }
  uint32_t offset = get_u32(field + 4);
  if (!strings || offset >= size) return "";
  const void* end = memchr(strings + offset, 0, size - offset);
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (strings + offset)) : size - offset;
  return std::string(reinterpret_cast<const char*>(strings + offset), n);
}

const char* const coff_header_flag_names[13] = {
    "Stripped", "Executable", "No lines", "No locals", "0x10", "0x20", "0x40", "16 bit little endian",
    "32 bit little endian", "32 bit big endian", "0x400", "0x800", "New style syms"};

const char* coff_class_name(int cls, bool microchip) {
  static const char* const low[21] = {
      "null class", "automatic variable", "external symbol", "static", "register variable", "external definition",
      "label", "undefined label", "member of structure", "function argument", "structure tag", "member of union",
      "union tag", "type definition", "undefined static", "enumeration tag", "member of enumeration",
      "register parameter", "bit field", "auto argument", "dummy entry (end of block)"};
  static const char* const high[10] = {
      ".bb or .eb", ".bf or .ef", "end of structure", "file name", "line # reformatted as symbol table entry",
      "duplicate tag", "ext symbol in dmert public lib", "end of file", "absolute listing toggle", "section"};
  if (cls == -1 || cls == 255) return "physical end of function";
  if (cls >= 0 && cls <= 20) return low[cls];
  if (cls >= 100 && cls <= (microchip ? 109 : 106)) return high[cls - 100];
  if (cls == 127) return "weak symbol (GNU)";
  return nullptr;
}

uint32_t coff_time_stamp() {
  const char* epoch = os_getenv("SOURCE_DATE_EPOCH");
  if (epoch && *epoch) return static_cast<uint32_t>(strtoull(epoch, nullptr, 10));
  return static_cast<uint32_t>(os_time());
}

namespace {

constexpr uint32_t PIECE = 0x4000;

// What both forms of the file differ in.
struct flavour {
  bool mc;
  uint32_t symbol_size;                // 18 or 20
  uint32_t class_at;                   // storage class offset in a symbol
  uint32_t line_size;                  // 6, 8 or 16
};

// The parts of the header both the reader and the dump take.
struct coff_file {
  coff_view v;
  uint16_t magic = 0, nsec = 0, opt = 0, flags = 0;
  uint32_t stamp = 0, symptr = 0, nsyms = 0;
  const uint8_t* strings = nullptr;    // from its length field
  size_t strings_size = 0;
  uint64_t strings_at = 0;
};

bool header_ok(const uint8_t* h, uint16_t* magic) {
  *magic = static_cast<uint16_t>(h[0] << 8 | h[1]);
  return get_u16(h + 2) <= 1000 && static_cast<int32_t>(get_u32(h + 8)) >= 0 &&
         static_cast<int32_t>(get_u32(h + 12)) >= 0;
}

int target_of(uint16_t magic) {
  for (int k = 1; k < COFF_TARGET_COUNT; k++)
    if (coff_targets[k].magic == magic) return k;
  return 0;
}

// The header and the string table; false after the message.
bool open_file(src_file* in, const flavour& fl, coff_file* f, bool string_table_needed) {
  f->v = {in->data, in->size};
  const uint8_t* h = f->v.at(0, 20);
  if (!h) {
    msg_report(MSG_SHORT_READ, "COFF header");
    return false;
  }
  f->magic = static_cast<uint16_t>(h[0] << 8 | h[1]);
  if (fl.mc) {
    byte_order = 0;
  } else {
    int t = coff_target_number ? coff_target_number : target_of(f->magic);
    if (t) byte_order = coff_targets[t].big_endian;
  }
  f->nsec = get_u16(h + 2);
  f->stamp = get_u32(h + 4);
  f->symptr = get_u32(h + 8);
  f->nsyms = get_u32(h + 12);
  f->opt = get_u16(h + 16);
  f->flags = get_u16(h + 18);
  f->strings_at = f->symptr + static_cast<uint64_t>(fl.symbol_size) * f->nsyms;
  if (f->strings_at == f->v.size && !string_table_needed) return true;   // no string table at all
  const uint8_t* len = f->v.at(f->strings_at, 4);
  if (!len) {
    msg_report(MSG_SHORT_READ, "COFF string table size");
    return false;
  }
  uint32_t n = get_u32(len);
  if (n < 4) {
    msg_report(1038);
    return false;
  }
  f->strings = f->v.at(f->strings_at, n);
  if (!f->strings) {
    msg_report(MSG_SHORT_READ, "COFF string table");
    return false;
  }
  f->strings_size = n;
  return true;
}

// The name of an auxiliary file entry.
std::string aux_file_name(const flavour& fl, const coff_file& f, const uint8_t* aux) {
  if (fl.mc) {
    uint8_t field[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    put_u32(field + 4, get_u32(aux));
    return coff_field_name(field, f.strings, f.strings_size);
  }
  if (aux[0] || aux[1] || aux[2] || aux[3]) {
    size_t n = 0;
    while (n < 14 && aux[n]) n++;
    return std::string(reinterpret_cast<const char*>(aux), n);
  }
  return coff_field_name(aux, f.strings, f.strings_size);
}

bool read_flavour(src_file* in, const flavour& fl) {
  coff_file f;
  if (!open_file(in, fl, &f, false)) return false;
  uint32_t unit = 1, segment_unit = 1;
  if (fl.mc) {
    if (f.opt == 18) {
      const uint8_t* o = f.v.at(20, 18);
      if (!o) {
        msg_report(MSG_SHORT_READ, "Microchip optional header");
        return false;
      }
      uint32_t rom = get_u32(o + 10), ram = get_u32(o + 14);
      if (!rom || !ram) msg_report(639);
      unit = rom ? (rom + 7) / 8 : 1;
    } else {
      msg_report(1043);
    }
  } else {
    int t = coff_target_number ? coff_target_number : target_of(f.magic);
    unit = coff_targets[t].data_unit;
    segment_unit = coff_targets[t].segment_unit;
  }
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    std::string name = coff_field_name(s, f.strings, f.strings_size);
    // A section without data stands for a segment: its address counts in segment units.
    bool no_data = (get_u32(s + 36) & 0x80) != 0;
    uint32_t address = get_u32(s + 8) * (no_data && !fl.mc ? segment_unit : unit);
    uint32_t size = get_u32(s + 16), raw = get_u32(s + 20);
    model_add_segment(name.c_str(), address, size, address, i);
    if ((get_u32(s + 36) & 0x80) || !size) continue;
    const uint8_t* data = f.v.at(raw, size);
    if (!data) {
      msg_report(MSG_SHORT_READ, "COFF data");
      return false;
    }
    for (uint32_t done = 0; done < size; done += PIECE)
      model_add_data(address + done, std::min(PIECE, size - done), data + done, i + 1);
  }
  std::unordered_map<uint32_t, uint32_t> file_entries;   // symbol index -> model file
  const uint32_t own = model_add_file(in->path);          // symbols and lines before any file entry
  uint32_t current = own;
  for (uint32_t k = 0; k < f.nsyms; k++) {
    const uint8_t* e = f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * k, fl.symbol_size);
    if (!e) {
      msg_report(MSG_SHORT_READ, "COFF symbol table");
      return false;
    }
    int cls = static_cast<int8_t>(e[fl.class_at]);
    uint32_t n_aux = e[fl.class_at + 1];
    int16_t section = static_cast<int16_t>(get_u16(e + 12));
    std::string name = coff_field_name(e, f.strings, f.strings_size);
    switch (cls) {
      case 2: case 3: case 5: case 6:
        model_add_symbol(name.c_str(), get_u32(e + 8), section < 0 ? 0 : static_cast<uint32_t>(section), current, 0);
        break;
      case 103: {
        const uint8_t* aux = n_aux ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * (k + 1), fl.symbol_size) : nullptr;
        std::string file = aux ? aux_file_name(fl, f, aux) : name;
        current = model_add_file(file.empty() ? name.c_str() : file.c_str());
        file_entries.emplace(k, current);
        break;
      }
      case 0: case 1: case 4: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19:
      case 100: case 101: case 102:
        break;
      case 107: case 108: case 109:
        if (fl.mc) break;
        [[fallthrough]];
      default: msg_report(633, cls); break;
    }
    k += n_aux;
  }
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    uint32_t at = get_u32(s + 28), count = get_u16(s + 34);
    current = own;
    for (uint32_t j = 0; j < count; j++) {
      const uint8_t* l = f.v.at(at + static_cast<uint64_t>(fl.line_size) * j, fl.line_size);
      if (!l) {
        msg_report(MSG_SHORT_READ, "COFF line number");
        return false;
      }
      uint32_t address, line, source = 0;
      if (fl.mc) {
        source = get_u32(l);
        line = get_u16(l + 4);
        address = get_u32(l + 6);
        auto it = file_entries.find(source);
        if (it != file_entries.end()) current = it->second;
      } else {
        address = get_u32(l);
        line = fl.line_size == 6 ? get_u16(l + 4) : get_u32(l + 4);
      }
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

// ---- the dump --------------------------------------------------------------------------

const char* const basic_names[19] = {"null",  "void", "char",  "short", "int",   "long",   "float",
                                     "double", "struct", "union", "enum", "moe", "uchar", "ushort",
                                     "uint",  "ulong", "lngdbl", "slong", "uslong"};

void type_text(FILE* out, const flavour& fl, uint32_t type, const uint8_t* aux) {
  uint32_t shift = fl.mc ? 5 : 4, bits = fl.mc ? 3 : 2, width = fl.mc ? 32 : 16;
  uint32_t basic = type & ((1u << shift) - 1);
  uint32_t dim = 0;
  for (uint32_t at = shift; at + bits <= width; at += bits) {
    uint32_t d = (type >> at) & ((1u << bits) - 1);
    if (d == 1) fputs("pointer to ", out);
    else if (d == 2) {
      fputs("function ", out);
      if (aux) fprintf(out, "[lineptr %lX, endndx %ld] ", static_cast<unsigned long>(get_u32(aux + 4)),
                       static_cast<long>(get_u32(aux + 12)));
      fputs("returning ", out);
    } else if (d == 3) {
      fputs("array", out);
      if (!aux) fputs("[] of ", out);
      else if (dim < 4) fprintf(out, "[%u] of ", get_u16(aux + 8 + 2 * dim++));
      else fputs("[] of ", out);
    }
  }
  if (basic < (fl.mc ? 19u : 16u)) fputs(basic_names[basic], out);
  else fprintf(out, "type 0x%lX", static_cast<unsigned long>(type));
  if ((basic == 8 || basic == 9 || basic == 10) && aux) fprintf(out, " [%lu]", static_cast<unsigned long>(get_u32(aux)));
}

std::string section_name(const coff_file& f, int section) {
  if (section < 1 || section > f.nsec) return "(abs)";
  const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * (section - 1), 40);
  return s ? coff_field_name(s, f.strings, f.strings_size) : "(abs)";
}

bool dump_flavour(src_file* in, FILE* out, const flavour& fl) {
  coff_file f;
  if (!open_file(in, fl, &f, false)) return false;
  int t = fl.mc ? 0 : coff_target_number ? coff_target_number : target_of(f.magic);
  fprintf(out, "COFF header:\n\tMagic:\t\t0x%X", f.magic);
  if (t) fprintf(out, " (%s)", coff_targets[t].name);
  time_t stamp = f.stamp;
  char date[64];
  struct tm tm {};
  if (!localtime_r(&stamp, &tm) || !strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &tm)) snprintf(date, sizeof date, "?\n");
  fprintf(out, "\n\tSections:\t%u\n\tDated:\t\t%s\tSymptr:\t\t0x%lX\n\tNsyms:\t\t%ld\n\tOpthdr:\t\t%u\n\tFlags:\t\t0x%X", f.nsec,
          date, static_cast<unsigned long>(f.symptr), static_cast<long>(f.nsyms), f.opt, f.flags);
  for (int b = 0; b < 13; b++)
    if (f.flags & (1u << b)) fprintf(out, " %s", coff_header_flag_names[b]);
  fputs("\n\n", out);
  if (fl.mc) {
    if (f.opt == 18) {
      const uint8_t* o = f.v.at(20, 18);
      if (!o) {
        msg_report(MSG_SHORT_READ, "optional header");
        return false;
      }
      uint16_t magic = get_u16(o);
      fprintf(out, "Optional header:\n\tMagic:\t\t0x%X", magic);
      if (magic >= 5000 && magic <= 5999) fputs(" (MOR-VEL Software)", out);
      fprintf(out, "\n\tVersion:\t%ld\n\tProcessor:\t0x%lX\n\tROM width:\t%lu\n\tRAM width:\t%lu\n",
              static_cast<long>(get_u32(o + 2)), static_cast<unsigned long>(get_u32(o + 6)),
              static_cast<unsigned long>(get_u32(o + 10)), static_cast<unsigned long>(get_u32(o + 14)));
      if (get_u32(o + 2) != 96302) msg_report(638, 96302);
    } else {
      msg_report(1036, "optional", 18);
    }
  } else if (f.opt && (f.magic == 0x3412 || f.magic == 0x3612)) {
    if (f.opt == 28) {
      const uint8_t* o = f.v.at(20, 28);
      if (!o) {
        msg_report(MSG_SHORT_READ, "AOUT optional header");
        return false;
      }
      fprintf(out, "AOUT optional header:\n\tMagic:\t\t0x%X", get_u16(o));
      fprintf(out, "\n\tVersion:\t0x%X\n\tText size:\t0x%lX\n\tInit. data:\t0x%lX\n\tUninit. data:\t0x%lX\n\tEntry point:\t0x%lX\n"
                   "\tText base:\t0x%lX\n\tData base:\t0x%lX\n",
              get_u16(o + 2), static_cast<unsigned long>(get_u32(o + 4)), static_cast<unsigned long>(get_u32(o + 8)),
              static_cast<unsigned long>(get_u32(o + 12)), static_cast<unsigned long>(get_u32(o + 16)),
              static_cast<unsigned long>(get_u32(o + 20)), static_cast<unsigned long>(get_u32(o + 24)));
    } else {
      msg_report(1036, "AOUT", 28);
    }
  }
  static const char* const section_flags[17] = {
      "dummy", "noload", "group", "padding", "group end", "text", "data", "bss", "romdata", "0x200", "0x400",
      "0x800", "absolute", "shared", "overlaid", "access bank", "activation record"};
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    if (!s) {
      msg_report(MSG_SHORT_READ, "COFF section header");
      return false;
    }
    uint32_t flags = get_u32(s + 36);
    fprintf(out, "Section %u: %s: @%lX", i + 1, coff_field_name(s, f.strings, f.strings_size).c_str(),
            static_cast<unsigned long>(get_u32(s + 8)));
    if (run.verbose >= 2)
      fprintf(out, " scnptr 0x%lX relptr 0x%lX lnnoptr 0x%lX", static_cast<unsigned long>(get_u32(s + 20)),
              static_cast<unsigned long>(get_u32(s + 24)), static_cast<unsigned long>(get_u32(s + 28)));
    fprintf(out, " size 0x%lX lines %u relocs %u flags 0x%lX", static_cast<unsigned long>(get_u32(s + 16)), get_u16(s + 34),
            get_u16(s + 32), static_cast<unsigned long>(flags));
    if (run.verbose >= 2) {
      const char* sep = " ( ";
      for (int b = fl.mc ? 16 : 7; b >= 1; b--)
        if (flags & (1u << b)) {
          fprintf(out, "%s%s", sep, section_flags[b]);
          sep = ", ";
        }
      if (*sep == ',') fputs(" )", out);
    }
    fputc('\n', out);
  }
  fprintf(out, "\nString table: %ld bytes, file offset 0x%lX\n", static_cast<long>(f.strings_size),
          static_cast<unsigned long>(f.strings_at));
  if (run.verbose >= 2)
    for (size_t at = 4; at < f.strings_size;) {
      const void* end = memchr(f.strings + at, 0, f.strings_size - at);
      size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (f.strings + at)) : f.strings_size - at;
      fprintf(out, "%5d:\t%.*s\n", static_cast<int>(at), static_cast<int>(n), f.strings + at);
      at += n + 1;
    }
  if (run.verbose < 1) return true;
  fputs("Symbol table:\n", out);
  for (uint32_t k = 0; k < f.nsyms;) {
    const uint8_t* e = f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * k, fl.symbol_size);
    if (!e) {
      msg_report(MSG_SHORT_READ, "COFF symbol table");
      return false;
    }
    int cls = fl.mc ? e[fl.class_at] : static_cast<int8_t>(e[fl.class_at]);
    uint32_t n_aux = e[fl.class_at + 1];
    if (static_cast<uint64_t>(k) + 1 + n_aux > f.nsyms) {
      msg_report(1039);
      return false;
    }
    const uint8_t* aux = n_aux ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * (k + 1), fl.symbol_size) : nullptr;
    if (n_aux && !aux) {
      msg_report(MSG_SHORT_READ, "COFF symbol table");
      return false;
    }
    uint32_t type = fl.mc ? get_u32(e + 14) : get_u16(e + 14);
    int16_t section = static_cast<int16_t>(get_u16(e + 12));
    uint32_t value = get_u32(e + 8);
    std::string name = coff_field_name(e, f.strings, f.strings_size);
    uint32_t basic = type & (fl.mc ? 31 : 15), outer = (type >> (fl.mc ? 5 : 4)) & (fl.mc ? 7 : 3);
    uint32_t size = aux ? get_u16(aux + 6) : outer == 1 ? (fl.mc ? 2 : coff_targets[t].pointer_size) : coff_basic_table(t ? coff_targets[t].sizes : 'A', basic);
    uint32_t element = 1;
    if (outer == 3 && aux) {
      uint32_t inner = coff_basic_table(t ? coff_targets[t].sizes : 'A', basic);
      element = inner ? size / inner : 1;
    }
    const char* text = coff_class_name(cls, fl.mc);
    char unknown[32];
    if (!text) {
      snprintf(unknown, sizeof unknown, "??Unknown (%u)", static_cast<unsigned>(cls & 0xFF));
      text = unknown;
    }
    if (fl.mc) fprintf(out, "%5u:\t%24.24s %u %lu[%lu]\t", k, text, n_aux, static_cast<unsigned long>(size), static_cast<unsigned long>(element));
    else fprintf(out, "%5u: (%ld)\t%24.24s %u %lu[%lu]\t", k, static_cast<long>(section), text, n_aux,
                 static_cast<unsigned long>(size), static_cast<unsigned long>(element));
    switch (cls) {
      case 1: case 4: case 8: case 9: case 11: case 13: case 16: case 17: case 19:
        fprintf(out, "%s = %lX: ", name.c_str(), static_cast<unsigned long>(value));
        type_text(out, fl, type, aux);
        break;
      case 2: case 3: case 6: case 127:
        fprintf(out, "%s = %lX: %s ", name.c_str(), static_cast<unsigned long>(value), section_name(f, section).c_str());
        type_text(out, fl, type, aux);
        break;
      case 10: case 12: case 15: case 102:
        fputs(name.c_str(), out);
        if (aux) fprintf(out, ": tag %lu, size %u, index %lu", static_cast<unsigned long>(get_u32(aux)), get_u16(aux + 6),
                         static_cast<unsigned long>(get_u32(aux + 12)));
        break;
      case 18:
        fprintf(out, "%s = %lX", name.c_str(), static_cast<unsigned long>(value));
        if (aux) fprintf(out, ": size %u", get_u16(aux + 6));
        break;
      case 100: case 101:
        fprintf(out, "%s = %lX: %s", name.c_str(), static_cast<unsigned long>(value), section_name(f, section).c_str());
        if (aux) fprintf(out, ": line %u, index %lu", get_u16(aux + 4), static_cast<unsigned long>(get_u32(aux + 12)));
        break;
      case 103:
        if (fl.mc) fprintf(out, "%s [%u]", aux ? aux_file_name(fl, f, aux).c_str() : name.c_str(), aux ? get_u16(aux + 4) : 0);
        else fputs(aux ? aux_file_name(fl, f, aux).c_str() : name.c_str(), out);
        break;
      case 108:
        if (fl.mc) {
          fprintf(out, "%s: %lX", name == ".list" ? "ON" : name == ".nolist" ? "OFF" : name.c_str(),
                  static_cast<unsigned long>(value));
          break;
        }
        fputs(name.c_str(), out);
        break;
      case 109:
        if (fl.mc) {
          fprintf(out, "%s = %lX", name.c_str(), static_cast<unsigned long>(value));
          if (aux) fprintf(out, ": size %lX, relocs %d, lines %d", static_cast<unsigned long>(get_u32(aux)), get_u16(aux + 4),
                           get_u16(aux + 6));
          break;
        }
        fputs(name.c_str(), out);
        break;
      default: fputs(name.c_str(), out); break;
    }
    fputc('\n', out);
    k += 1 + n_aux;
  }
  for (uint32_t i = 0; i < f.nsec; i++) {
    const uint8_t* s = f.v.at(20 + static_cast<uint64_t>(f.opt) + 40ull * i, 40);
    uint32_t at = get_u32(s + 28), count = get_u16(s + 34);
    if (!count) continue;
    fprintf(out, "Section %u line numbers: %lu, file offset 0x%lX\n", i, static_cast<unsigned long>(count),
            static_cast<unsigned long>(at));
    for (uint32_t j = 0; j < count; j++) {
      const uint8_t* l = f.v.at(at + static_cast<uint64_t>(fl.line_size) * j, fl.line_size);
      if (!l) {
        msg_report(MSG_SHORT_READ, "COFF line number");
        return false;
      }
      uint32_t line = fl.mc ? get_u16(l + 4) : fl.line_size == 6 ? get_u16(l + 4) : get_u32(l + 4);
      uint32_t address = fl.mc ? get_u32(l + 6) : get_u32(l);
      if (!line) {
        uint32_t index = fl.mc ? get_u32(l) : address;
        const uint8_t* e = index < f.nsyms ? f.v.at(f.symptr + static_cast<uint64_t>(fl.symbol_size) * index, fl.symbol_size) : nullptr;
        fprintf(out, "Symbol: %s (%lu)\n", e ? coff_field_name(e, f.strings, f.strings_size).c_str() : "??",
                static_cast<unsigned long>(index));
      } else if (fl.mc) {
        fprintf(out, "%5.5ld:\tsrcndx: %lu, paddr: 0x%lX, flags 0x%X, fcnndx: %lu\n", static_cast<long>(line),
                static_cast<unsigned long>(get_u32(l)), static_cast<unsigned long>(address), get_u16(l + 10),
                static_cast<unsigned long>(get_u32(l + 12)));
      } else {
        fprintf(out, "%5.5ld:\t%lX\n", static_cast<long>(line), static_cast<unsigned long>(address));
      }
    }
  }
  return true;
}

flavour generic_flavour() {
  int t = coff_target_number ? coff_target_number : 11;
  return {false, 18, 16, coff_targets[t].line_size};
}
const flavour MICROCHIP = {true, 20, 18, 16};

}  // namespace

// ---- the format table's entries ----------------------------------------------------------

bool coff_check(src_file* in) {
  const uint8_t* h = in->size >= 20 ? in->data : nullptr;
  uint16_t magic;
  if (!h) return false;
  int t = target_of(static_cast<uint16_t>(h[0] << 8 | h[1]));
  if (!t) return false;
  byte_order = coff_targets[t].big_endian;
  if (!header_ok(h, &magic)) return false;
  coff_target_number = t;
  return true;
}

bool coff_read(src_file* in) {
  if (!coff_target_number && in->size >= 2) coff_target_number = target_of(static_cast<uint16_t>(in->data[0] << 8 | in->data[1]));
  return read_flavour(in, generic_flavour());
}
bool coff_write(FILE* out, const char* path) { return coff_write_flavour(out, path, false); }
bool coff_dump(src_file* in, FILE* out) {
  if (!coff_target_number && in->size >= 2) coff_target_number = target_of(static_cast<uint16_t>(in->data[0] << 8 | in->data[1]));
  return dump_flavour(in, out, generic_flavour());
}

bool mcoff_check(src_file* in) {
  if (in->size < 20 || in->data[0] != 0x40 || in->data[1] != 0x12) return false;
  byte_order = 0;
  uint16_t magic;
  return header_ok(in->data, &magic);
}
bool mcoff_read(src_file* in) { return read_flavour(in, MICROCHIP); }
bool mcoff_write(FILE* out, const char* path) { return coff_write_flavour(out, path, true); }
bool mcoff_dump(src_file* in, FILE* out) { return dump_flavour(in, out, MICROCHIP); }
