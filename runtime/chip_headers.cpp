// chip_headers: writes the C header of every chip from the chip data, and
// the header that selects one of them from the driver's predefined chip
// macro (_18F452 for the 18F452).
//
//   chip_headers <chipdata folder> <output folder>
//
// The chip list is chips.tsv (rows with a family, i.e. with data); each chip
// reads sfr/<chip>.tsv (registers and their bit names) and config/<chip>.tsv
// (configuration settings). A chip header declares every register as an
// absolute volatile unsigned char, its bits as a union of bit-field
// structures (one per set of alternative names) at the same address and as
// bit objects (each name once per chip), and each configuration setting as a
// macro holding the byte with that setting and every other bit set, so that
// the settings of one byte are combined with &. Every emitted block names the
// line of the data it came from. Nothing is written when the data is bad;
// the same data always gives the same files.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct row {
  std::vector<std::string> cells;  // the tab-separated fields
  int line = 0;                    // line number in its file
};

struct out_file {
  std::string name;  // file name in the output folder
  std::string text;  // its whole contents
};

bool g_bad = false;  // a data file was missing or malformed

void bad(const std::string& file, int line, const char* what) {
  std::fprintf(stderr, "chip_headers: %s:%d: %s\n", file.c_str(), line, what);
  g_bad = true;
}

// Reads a tab-separated file with a header line; rows keep their line numbers.
std::vector<row> read_tsv(const std::string& path, size_t n_columns) {
  std::vector<row> rows;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    bad(path, 0, "cannot be read");
    return rows;
  }
  std::string line;
  int number = 0;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c != '\n' && c != EOF) {
      if (c != '\r') line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() || c != EOF) {
      number++;
      row r;
      r.line = number;
      size_t start = 0;
      for (;;) {
        size_t tab = line.find('\t', start);
        r.cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      if (number > 1) {
        if (r.cells.size() < n_columns) bad(path, number, "too few columns");
        else rows.push_back(r);
      }
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(f);
  return rows;
}

bool is_identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Words of the C dialect that no register or bit may be called.
bool is_reserved(const std::string& s) {
  static const char* const words[] = {
      "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
      "extern", "float", "for", "goto", "if", "int", "long", "register", "return", "short", "signed",
      "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
      "bit", "sbit", "sfr", "sfr16", "asm", "interrupt", "near", "far", "persistent", "bank1", "bank2",
      "bank3", "bdata", "low_priority", "reentrant", "using", "inline"};
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

unsigned long hex_value(const std::string& s, const std::string& file, int line) {
  if (s.empty() || s.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    bad(file, line, "not a hexadecimal number");
    return 0;
  }
  return std::strtoul(s.c_str(), nullptr, 16);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// The alternative names of one bit cell ("RA0/AN0"), without "-".
std::vector<std::string> bit_names(const std::string& cell) {
  std::vector<std::string> names;
  if (cell == "-" || cell.empty()) return names;
  size_t start = 0;
  for (;;) {
    size_t slash = cell.find('/', start);
    names.push_back(cell.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return names;
}

// The union of bit-field structures of one register: structure j holds the
// j-th name of every bit that has one, unnamed fields in the gaps.
void emit_bits_union(std::string& h, const row& r, std::set<std::string>& members) {
  std::vector<std::string> names[8];  // names[b]: alternatives of bit b
  size_t depth = 0;
  for (int b = 0; b < 8; b++) {
    for (const std::string& n : bit_names(r.cells[11 - b]))
      if (is_identifier(n) && !is_reserved(n) && members.insert(n).second) names[b].push_back(n);
    depth = std::max(depth, names[b].size());
  }
  if (depth == 0) return;
  const std::string& reg = r.cells[0];
  h += "typedef union {\n";
  for (size_t j = 0; j < depth; j++) {
    h += "\tstruct {";
    int top = 7;
    while (names[top].size() <= j) top--;
    for (int b = 0; b <= top; b++)
      h += names[b].size() > j ? format(" unsigned %s : 1;", names[b][j].c_str()) : std::string(" unsigned : 1;");
    h += " };\n";
  }
  h += format("} __%sbits_t;\nvolatile __%sbits_t %sbits @ 0x%s;\n", reg.c_str(), reg.c_str(), reg.c_str(),
              r.cells[1].c_str());
}

// Registers, bit-field unions and bit objects of one chip.
void emit_registers(std::string& h, const std::vector<row>& rows, const std::string& file,
                    std::set<std::string>& used) {
  h += "\n/* Special-function registers */\n";
  for (const row& r : rows) {
    const std::string& reg = r.cells[0];
    hex_value(r.cells[1], file, r.line);
    if (!is_identifier(reg) || is_reserved(reg) || !used.insert(reg).second) continue;
    h += format("\n/* %s line %d */\nvolatile unsigned char %s @ 0x%s;\n", file.c_str(), r.line, reg.c_str(),
                r.cells[1].c_str());
    std::set<std::string> members;
    emit_bits_union(h, r, members);
    used.insert(reg + "bits");
  }
  h += "\n/* Bit objects: each bit name once, at its first register */\n";
  for (const row& r : rows) {
    if (!is_identifier(r.cells[0]) || is_reserved(r.cells[0])) continue;
    for (int b = 0; b < 8; b++)
      for (const std::string& n : bit_names(r.cells[11 - b]))
        if (is_identifier(n) && !is_reserved(n) && used.insert(n).second)
          h += format("volatile bit %s @ ((unsigned)&%s)*8+%d;\n", n.c_str(), r.cells[0].c_str(), b);
  }
}

// Configuration settings: <SETTING>_<VALUE> is the byte at its address with
// the setting's field holding the value and every other bit set.
void emit_config(std::string& h, const std::vector<row>& rows, const std::string& file,
                 std::set<std::string>& used) {
  h += "\n/* Configuration settings: combine the settings of one address with & and\n"
       "   give them to __CONFIG with that address */\n";
  unsigned long last = 0;
  for (const row& r : rows) {
    unsigned long address = hex_value(r.cells[0], file, r.line);
    unsigned long mask = hex_value(r.cells[6], file, r.line);
    unsigned long value = hex_value(r.cells[7], file, r.line);
    std::string name = r.cells[4] + "_" + r.cells[5];
    // A setting whose field has no bits in the data would be a macro that
    // changes nothing; it is left out rather than given a wrong value.
    if (mask == 0 || !is_identifier(name) || !used.insert(name).second) continue;
    if (address != last)
      h += format("\n/* %lX%s%s */\n", address, r.cells[1].empty() ? "" : " ", r.cells[1].c_str());
    last = address;
    h += format("#define %s 0x%02lX /* line %d */\n", name.c_str(), (~mask | value) & 0xFFul, r.line);
  }
}

// The header of one chip; config_range is its configuration words' range
// ("300000-30000D"), whose start the configuration bytes are placed from.
out_file chip_header(const std::string& data, const std::string& chip, const std::string& config_range) {
  std::string sfr_file = "sfr/" + chip + ".tsv", config_file = "config/" + chip + ".tsv";
  std::vector<row> sfrs = read_tsv(data + "/" + sfr_file, 12);
  std::vector<row> configs = read_tsv(data + "/" + config_file, 9);
  std::string guard = "_PIC" + chip + "_H_";
  std::string h = format("/* pic%s.h - registers, bits and configuration settings of the %s.\n"
                         "   Generated by chip_headers from %s and %s. */\n#ifndef %s\n#define %s\n",
                         lower(chip).c_str(), chip.c_str(), sfr_file.c_str(), config_file.c_str(), guard.c_str(),
                         guard.c_str());
  std::string base = config_range.substr(0, config_range.find('-'));
  hex_value(base, "chips.tsv", 0);
  h += format("\n/* The first configuration word's address (chips.tsv) */\n#define _CONFIG_BASE 0x%s\n", base.c_str());
  std::set<std::string> used;
  emit_registers(h, sfrs, sfr_file, used);
  emit_config(h, configs, config_file, used);
  h += "\n#endif\n";
  return {"pic" + lower(chip) + ".h", h};
}

// The selecting header: one #if arm per chip, on the macro the driver defines.
out_file chip_selector(const std::vector<std::string>& chips) {
  std::string h =
      "/* pic18chip.h - includes the header of the chip being compiled for, chosen\n"
      "   by the macro the driver defines from the chip name (_18F452).\n"
      "   Generated by chip_headers from chips.tsv. */\n#ifndef _PIC18CHIP_H_\n#define _PIC18CHIP_H_\n\n";
  const char* word = "#if";
  for (const std::string& c : chips) {
    h += format("%s defined(_%s)\n#include <pic%s.h>\n", word, c.c_str(), lower(c).c_str());
    word = "#elif";
  }
  h += "#else\n#error no chip is selected: compile with the driver's chip option\n#endif\n\n#endif\n";
  return {"pic18chip.h", h};
}

bool write_file(const std::string& folder, const out_file& f) {
  std::string path = folder + "/" + f.name, temp = path + ".tmp";
  FILE* o = std::fopen(temp.c_str(), "wb");
  if (!o) return false;
  bool ok = std::fwrite(f.text.data(), 1, f.text.size(), o) == f.text.size();
  ok = std::fclose(o) == 0 && ok;
  return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chip_headers <chipdata folder> <output folder>\n");
    return 1;
  }
  std::string data = argv[1];
  // Chips with data: those chips.tsv gives a family.
  std::vector<std::string> chips;
  std::vector<out_file> files;
  for (const row& r : read_tsv(data + "/chips.tsv", 23))
    if (!r.cells[22].empty()) {
      chips.push_back(r.cells[0]);
      files.push_back(chip_header(data, r.cells[0], r.cells[16]));
    }
  files.push_back(chip_selector(chips));
  if (g_bad || chips.empty()) return 1;
  for (const out_file& f : files)
    if (!write_file(argv[2], f)) {
      std::fprintf(stderr, "chip_headers: cannot write %s/%s\n", argv[2], f.name.c_str());
      return 1;
    }
  return 0;
}
