// The chip configuration file quil-18.ini: everything the driver knows about a
// processor. Lines before the first "[section]" are defaults for every chip;
// a chip's section replaces a default key's whole list of values. Every key
// line is checked while it is read, and the chip record is built from the
// section (or, for --chipinfo, from every section in turn). Lines, names and
// values of any length are kept whole.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"

const char* const CHIP_KEY_NAMES[N_CHIP_KEYS] = {
    "SFRFILE", "MODULE", "JARS", "MANUFACTURER", "COMPILER", "DEBUGGER", "DEFAULTMEM", "DEFAULTREG", "ARCHCLASS",
    "MAKE", "ROMSIZE", "RAMSIZE", "EXTMEM", "EEPROMSIZE", "COMMON", "ICD2RAM", "ICD2ROM", "PROCID", "START", "LIB",
    "ERRATA", "FAMILY", "INSTR", "FLASH_EW", "PERIPH", "ARCH",
};

chip_record* the_chip = nullptr;

namespace {

struct ini_file {
  std::string path;
  std::vector<std::string> lines;     // line n of the file is lines[n - 1]
};

void read_ini(const char* path, ini_file* f) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (os_is_directory(path) || !os_read_file(path, &data, &size)) msg_report(MSG_CANT_OPEN_FILE, "chip info", path);
  if (size == 0) {
    free(data);
    msg_report(MSG_EMPTY_CHIPINFO);
  }
  f->path = path;
  std::string line;
  for (size_t i = 0; i < size; i++) {
    if (data[i] != '\n') {
      line += (char)data[i];
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f->lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) f->lines.push_back(line);
  free(data);
}

const char* skip_blanks(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

// Hexadecimal digits only, of any length, with a value that fits 32 bits.
bool is_hex_text(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (!isxdigit((unsigned char)c)) return false;
    v = v * 16 + (uint64_t)(isdigit((unsigned char)c) ? c - '0' : toupper((unsigned char)c) - 'A' + 10);
    if (v > 0xFFFFFFFFu) return false;
  }
  *out = (uint32_t)v;
  return true;
}

// A list of lo-hi pairs separated by ","; false when one is bad.
bool parse_ranges(const std::string& value, std::vector<chip_range>* out) {
  size_t start = 0;
  bool any = false;
  while (start <= value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    std::string item = value.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    size_t dash = item.find('-');
    chip_range r;
    if (dash == std::string::npos || !is_hex_text(item.substr(0, dash), &r.lo) ||
        !is_hex_text(item.substr(dash + 1), &r.hi) || r.hi < r.lo)
      return false;
    if (out) out->push_back(r);
    any = true;
  }
  return any;
}

int key_index(const std::string& key) {
  for (int i = 0; i < N_CHIP_KEYS; i++)
    if (os_stricmp(key.c_str(), CHIP_KEY_NAMES[i]) == 0) return i;
  return -1;
}

bool is_size_key(int k) { return k == CK_ROMSIZE || k == CK_RAMSIZE || k == CK_EXTMEM || k == CK_EEPROMSIZE; }
bool is_range_key(int k) { return k == CK_COMMON || k == CK_ICD2RAM || k == CK_ICD2ROM; }

// The value of ARCH: PIC18 or nothing else; one per defaults or section.
void check_arch(const ini_file& f, int n, const std::string& value, bool* arch_seen) {
  if (value.empty()) msg_report(MSG_CHIP_SYNTAX, f.path.c_str(), n);
  if (os_stricmp(value.c_str(), "PIC18") != 0) msg_report(MSG_CHIP_UNKNOWN_ARCH, f.path.c_str(), n);
  if (*arch_seen) msg_report(MSG_DUPLICATE_ARCH, f.path.c_str(), n);
  *arch_seen = true;
}

// KEY=VALUE (or KEY VALUE; KEY:VALUE in the defaults): checked and stored.
void read_key_line(const ini_file& f, int n, bool in_defaults, chip_values* into, bool* arch_seen) {
  const char* s = skip_blanks(f.lines[(size_t)n - 1].c_str());
  size_t k = strcspn(s, in_defaults ? "= \t:" : "= \t");
  static std::string key, value;   // static: a fatal message may end the read here
  key.assign(s, k);
  int index = key_index(key);
  if (index < 0) msg_report(MSG_CHIP_UNKNOWN_KEY, key.c_str(), f.path.c_str(), n);
  const char* v = skip_blanks(s + k);
  if (*v == '=' || (in_defaults && *v == ':')) v = skip_blanks(v + 1);
  value.assign(v, strcspn(v, ":= \t\n"));
  const char* name = CHIP_KEY_NAMES[index];
  uint32_t number;
  if (is_size_key(index) && !is_hex_text(value, &number)) msg_report(MSG_CHIP_BAD_VALUE, name, f.path.c_str(), n);
  if (is_range_key(index) && !parse_ranges(value, nullptr)) msg_report(MSG_CHIP_BAD_RANGE, name, f.path.c_str(), n);
  if (index == CK_ARCH) check_arch(f, n, value, arch_seen);
  (*into)[index].push_back({value, n});
}

bool is_header(const std::string& line) { return *skip_blanks(line.c_str()) == '['; }
bool is_ignored(const std::string& line) {
  const char* s = skip_blanks(line.c_str());
  return !*s || *s == '#';
}

// The name of the section a header line opens.
std::string header_name(const ini_file& f, int n) {
  const char* s = skip_blanks(f.lines[(size_t)n - 1].c_str()) + 1;
  const char* close = strchr(s, ']');
  if (!close || close == s) msg_report(MSG_CHIP_SYNTAX, f.path.c_str(), n);
  return std::string(s, close);
}

// Reads key lines from line n up to the next header; returns that header's line (or 0).
int read_block(const ini_file& f, int n, bool in_defaults, chip_values* into) {
  bool arch_seen = false;
  for (; n <= (int)f.lines.size(); n++) {
    const std::string& line = f.lines[(size_t)n - 1];
    if (is_ignored(line)) continue;
    if (is_header(line)) return n;
    read_key_line(f, n, in_defaults, into, &arch_seen);
  }
  return 0;
}

int next_header(const ini_file& f, int n) {
  for (; n <= (int)f.lines.size(); n++)
    if (!is_ignored(f.lines[(size_t)n - 1]) && is_header(f.lines[(size_t)n - 1])) return n;
  return 0;
}

// ---------------------------------------------------------------- the record

void chipinfo_limit(const chip_record* c, const ini_file& f, const char* text, int line) {
  static std::string t;   // static: the message is fatal
  t = text;
  if (!c->name.empty()) t += " for chip " + c->name;
  msg_report(MSG_CHIPINFO, t.c_str(), f.path.c_str(), line);
}

// A key that wants exactly one value (or, when optional, at most one).
void check_count(const chip_record* c, const ini_file& f, int key, bool is_optional) {
  const std::vector<chip_value>& list = chip_list(c, key);
  const char* name = CHIP_KEY_NAMES[key];
  if (list.empty() && !is_optional) msg_report(MSG_CHIP_MISSING_KEY, name, f.path.c_str(), c->line);
  if (list.size() == 2) msg_report(MSG_CHIP_DUPLICATE_KEY, name, f.path.c_str(), list[1].line);
  if (list.size() > 2)
    msg_report(MSG_CHIP_KEY_COUNT, name, "s", (unsigned)list.size(), 1u, f.path.c_str(), list[0].line);
}

uint32_t size_of(const chip_record* c, int key) {
  const char* v = chip_get(c, key);
  uint32_t n = 0;
  return v && is_hex_text(v, &n) ? n : 0;
}

void build_ranges(chip_record* c, const ini_file& f) {
  const std::vector<chip_value>& common = chip_list(c, CK_COMMON);
  std::vector<chip_range> r;
  parse_ranges(common[0].text, &r);
  if (r.size() > 1) chipinfo_limit(c, f, "Too many COMMON RAM ranges defined", common[0].line);
  if (r[0].lo >= 0x100 || r[0].hi >= 0x100) chipinfo_limit(c, f, "Invalid COMMON limits", common[0].line);
  c->has_common = true;
  c->common = r[0];
  for (const chip_value& v : chip_list(c, CK_ICD2RAM)) parse_ranges(v.text, &c->icd_ram);
  if (c->icd_ram.size() > 4) chipinfo_limit(c, f, "Too many RAM ranges specified for icd", chip_list(c, CK_ICD2RAM)[0].line);
  for (const chip_value& v : chip_list(c, CK_ICD2ROM)) parse_ranges(v.text, &c->icd_rom);
  if (c->icd_rom.size() > 4) chipinfo_limit(c, f, "Too many ROM ranges specified for icd", chip_list(c, CK_ICD2ROM)[0].line);
}

// PERIPH name@lo-hi, the first four values.
void build_periph(chip_record* c, const ini_file& f) {
  const std::vector<chip_value>& list = chip_list(c, CK_PERIPH);
  for (size_t i = 0; i < list.size() && i < 4; i++) {
    size_t at = list[i].text.find('@');
    static std::vector<chip_range> r;   // static: the message is fatal
    r.clear();
    if (at == std::string::npos || !parse_ranges(list[i].text.substr(at + 1), &r))
      msg_report(MSG_CHIP_BAD_RANGE, "PERIPH", f.path.c_str(), list[i].line);
    c->periph.push_back({list[i].text.substr(0, at), r[0].lo, r[0].hi});
  }
}

uint32_t power_of_two_or_zero(const std::string& s) {
  uint32_t v = 0;
  if (!is_hex_text(s, &v) || (v & (v - 1))) return 0;
  return v;
}

void build_flash(chip_record* c) {
  const char* ew = chip_get(c, CK_FLASH_EW);
  if (!ew) return;
  std::string text = ew;
  size_t comma = text.find(',');
  c->flash_erase = power_of_two_or_zero(text.substr(0, comma));
  if (comma != std::string::npos) c->flash_write = power_of_two_or_zero(text.substr(comma + 1));
}

void build_record(chip_record* c, const ini_file& f) {
  if (chip_list(c, CK_ARCH).empty()) msg_report(MSG_CHIP_NO_ARCH, f.path.c_str(), c->line);
  c->architecture = 1;
  if (const char* v = chip_get(c, CK_PROCID)) c->procid = v;
  if (const char* v = chip_get(c, CK_ERRATA)) c->errata = v;
  if (const char* v = chip_get(c, CK_FAMILY)) c->family = v;
  check_count(c, f, CK_RAMSIZE, false);
  check_count(c, f, CK_ROMSIZE, false);
  check_count(c, f, CK_COMMON, false);
  check_count(c, f, CK_EEPROMSIZE, true);
  c->rom_size = size_of(c, CK_ROMSIZE);
  c->ram_size = size_of(c, CK_RAMSIZE);
  c->eeprom_size = size_of(c, CK_EEPROMSIZE);
  c->has_extmem = chip_get(c, CK_EXTMEM) != nullptr;
  build_ranges(c, f);
  build_periph(c, f);
  build_flash(c);
}

bool ends_with_blind(const std::string& s, const std::string& tail) {
  return tail.size() < s.size() && os_stricmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

const std::vector<chip_value>& chip_list(const chip_record* chip, int key) {
  return chip->section[key].empty() ? chip->defaults[key] : chip->section[key];
}

const char* chip_get(const chip_record* chip, int key) {
  const std::vector<chip_value>& list = chip_list(chip, key);
  return list.empty() ? nullptr : list[0].text.c_str();
}

const char* chip_arch_name(int architecture) { return architecture == 1 ? "PIC18" : nullptr; }

bool chip_is_j(const chip_record* chip) { return chip->name.find_first_of("Jj") != std::string::npos; }

namespace {
// The file and the record are held here while they are read, so that a fatal
// message leaves nothing unreachable (chip_reset frees them).
ini_file chip_reading;
chip_record* chip_building = nullptr;
}  // namespace

void chip_reset() {
  chip_reading = ini_file{};
  delete chip_building;
  chip_building = nullptr;
}

// The section named exactly (case-blind), else the one section whose name
// ends with the name given; two such sections: the chip is not present.
chip_record* chip_find(const char* file, const char* name) {
  chip_reset();
  ini_file& f = chip_reading;
  read_ini(file, &f);
  chip_record* c = chip_building = new chip_record;
  int n = read_block(f, 1, true, &c->defaults);
  int chosen = 0, candidate = 0;
  for (; n && !chosen; n = next_header(f, n + 1)) {
    static std::string section;   // static: a fatal message may end the search
    section = header_name(f, n);
    if (!*name || os_stricmp(section.c_str(), name) == 0) chosen = n;
    else if (ends_with_blind(section, name) && candidate) msg_report(MSG_CHIP_NOT_PRESENT, name, file);
    else if (ends_with_blind(section, name)) candidate = n;
  }
  if (!chosen) chosen = candidate;
  if (!chosen) msg_report(MSG_CHIP_NOT_PRESENT, name, file);
  c->name = header_name(f, chosen);
  c->line = chosen;
  read_block(f, chosen + 1, false, &c->section);
  build_record(c, f);
  chip_building = nullptr;
  chip_reading = ini_file{};
  return c;
}

// Every section in file order, each built, checked and handed to the callback.
void chip_enumerate(const char* file, int (*callback)(chip_record* chip, void* context), void* context) {
  ini_file f;
  read_ini(file, &f);
  chip_values defaults;
  int n = read_block(f, 1, true, &defaults);
  while (n) {
    chip_record* c = new chip_record;
    for (int k = 0; k < N_CHIP_KEYS; k++) c->defaults[k] = defaults[k];
    c->name = header_name(f, n);
    c->line = n;
    int next = read_block(f, n + 1, false, &c->section);
    build_record(c, f);
    int stop = callback(c, context);
    delete c;
    if (stop) return;
    n = next;
  }
}
