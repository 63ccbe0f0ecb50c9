// The memory-usage summaries printed after a link and by --memmap: the
// linker's map file is read, every psect is filed under its class in the
// driver's memory spaces, and the summaries --summary chooses are printed
// (psect usage, class usage, the overall memory summary, and the hex usage
// map copied from the hex tool's log), with `file` also into files.
#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "xalloc.h"

namespace {

// Bits of dopt.summary, which combine freely. SUM_FILE selects no summary itself but sends the
// chosen ones to files too: 0x9 prints the psect usage and also writes its .pum file.
constexpr int32_t SUM_PSECT = 0x1, SUM_MEM = 0x2, SUM_HEX = 0x4, SUM_FILE = 0x8, SUM_CLASS = 0x10;

// Set only while print_summaries runs a printer for a file. The line function tests it on each
// call, so it must be null again before anything is meant for the screen.
FILE* sink = nullptr;      // the summary file being written, or none (the screen)

void line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* t = xvsprintf(format, args);
  va_end(args);
  // An open summary file takes the text whatever the IDE or quiet setting. Without one, ide 2
  // prints plainly, while ide 1 and quiet drop the text.
  if (sink) fprintf(sink, "%s\n", t);
  else if (dopt.ide == 2) printf("%s\n", t);
  else if (dopt.ide != 1 && !dopt.quiet) msg_print("%s\n", t);
  free(t);
}

// Carriage returns count as blanks and empty words are not stored, so a blank line gives an empty
// list. The map reader relies on that to see where a class block ends.
std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> w;
  size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r')) p++;
    size_t b = p;
    while (p < s.size() && s[p] != ' ' && s[p] != '\t' && s[p] != '\r') p++;
    if (p > b) w.push_back(s.substr(b, p - b));
  }
  return w;
}

bool starts(const std::string& w, const char* prefix) { return w.compare(0, strlen(prefix), prefix) == 0; }

int unit_size(int unit) { return unit == UNIT_WORD ? 2 : 1; }

// A psect's length in its class's unit.
uint32_t length_in_class(int psect_unit, int class_unit, uint32_t length) {
  // Divisions round up so that a partly used unit counts whole: 9 bits take (9+7)/8 = 2 bytes, 17
  // bits take 2 words, and 3 bytes take 2 words. Other pairs of units keep the length as it is.
  if (psect_unit == UNIT_BIT && class_unit == UNIT_BYTE) return (length + 7) / 8;
  if (psect_unit == UNIT_BIT && class_unit == UNIT_WORD) return (length + 15) / 16;
  if (psect_unit == UNIT_BYTE && class_unit == UNIT_WORD) return (length + 1) / 2;
  return length;
}

// A class the driver does not know goes into the space OTHER, made on first need, so its psects
// still appear in the psect map. The class usage leaves that space out.
mem_class* class_for(const std::string& name) {
  mem_class* c = ms_find_class(drv.spaces, name.c_str());
  if (c) return c;
  mem_space* other = ms_find(drv.spaces, "OTHER");
  if (!other) other = ms_add(&drv.spaces, "OTHER", "", UNIT_BYTE);
  return ms_class(other, name.c_str(), UNIT_BYTE, -1, 0);
}

// The psects of a class, indexed by name, so that filing a map's psects stays
// linear: the last entry of each name, the list's tail, and the descriptions
// the class had before the map was read.
struct class_psects {
  std::unordered_map<std::string, psect_info*> by_name;
  psect_info* tail = nullptr;
  std::vector<const psect_info*> described;
};
std::unordered_map<const mem_class*, class_psects> psect_index;

// The index of a class is built on the first request and reused afterwards, so later additions to
// its list must go through file_psect to keep the tail and names right. The returned reference
// survives later insertions, because an unordered_map does not move its elements.
class_psects& psects_of(mem_class* c) {
  auto found = psect_index.find(c);
  if (found != psect_index.end()) return found->second;
  class_psects& x = psect_index[c];
  for (psect_info* p = c->psects; p; p = p->next) {
    x.by_name[p->name] = p;
    x.tail = p;
    if (p->description) x.described.push_back(p);
  }
  return x;
}

// The description of a psect of the family name (its trailing digits dropped
// unless they follow "_").
const char* family_description(const class_psects& x, const std::string& name) {
  // For "text12" n becomes 4 and the first described psect beginning with "text" supplies the
  // description. "text_12" and a name made only of digits are compared at full length.
  size_t n = name.size();
  while (n > 0 && isdigit((unsigned char)name[n - 1])) n--;
  if (n == 0 || name[n - 1] == '_') n = name.size();
  for (const psect_info* p : x.described)
    if (strncmp(p->name, name.c_str(), n) == 0) return p->description;
  return nullptr;
}

// One psect line: a new entry, or the registered one of that name filled in.
void file_psect(mem_class* c, const std::vector<std::string>& w, const int pos[4]) {
  // The caller has checked that all four columns exist in w. The numbers in the map are read as
  // hexadecimal.
  const std::string& name = w[(size_t)pos[0]];
  uint32_t link = (uint32_t)strtoul(w[(size_t)pos[1]].c_str(), nullptr, 16);
  uint32_t load = (uint32_t)strtoul(w[(size_t)pos[2]].c_str(), nullptr, 16);
  uint32_t length = (uint32_t)strtoul(w[(size_t)pos[3]].c_str(), nullptr, 16);
  class_psects& x = psects_of(c);
  auto found = x.by_name.find(name);
  psect_info* p = found == x.by_name.end() ? nullptr : found->second;
  int unit = p && p->unit ? p->unit : c->unit;
  // A name seen before gets another entry when both the old and the new length are nonzero, so
  // each piece keeps its own address and is counted. Otherwise the registered entry is filled in.
  if (!p || (p->length && length)) {
    psect_info* q = xnew<psect_info>();
    q->name = xstrdup(name.c_str());
    const char* d = family_description(x, name);
    q->description = d ? xstrdup(d) : nullptr;
    (x.tail ? x.tail->next : c->psects) = q;
    x.tail = q;
    x.by_name[name] = q;
    p = q;
  }
  if (!p->unit) p->unit = (uint8_t)unit;
  // A line of length zero leaves the entry's addresses and length untouched, so it cannot wipe out
  // values filed earlier.
  if (!length) return;
  p->length = length_in_class(unit, c->unit, length);
  p->link = link;
  p->load = load;
}

}  // namespace

// The index refers to the classes of the spaces: it goes when they go.
void map_reset() { psect_index.clear(); }

// Reads the class blocks of the map file into the spaces; false when it cannot be read.
bool map_read(const char* path) {
  std::vector<std::string> lines;
  if (!read_text_lines(path, &lines)) return false;
  size_t i = 0;
  int pos[4] = {-1, -1, -1, -1};
  const char* const heads[4] = {"Name", "Link", "Load", "Length"};
  for (; i < lines.size(); i++) {
    std::vector<std::string> w = words_of(lines[i]);
    // Everything before the column heading is skipped. If no heading is found, the second loop has
    // nothing left to read and the function still returns true.
    if (w.empty() || !starts(w[0], "TOTAL") || lines[i].find("Name") == std::string::npos) continue;
    // The heading begins with TOTAL, which has no counterpart in the psect lines, hence k - 1.
    // "TOTAL Name Link Load Length" gives columns 0, 1, 2 and 3. The first match for a column is
    // kept.
    for (size_t k = 1; k < w.size(); k++)
      for (int h = 0; h < 4; h++)
        if (pos[h] < 0 && starts(w[k], heads[h])) pos[h] = (int)k - 1;
    i++;
    break;
  }
  // Null means the reader stands between class blocks and expects a CLASS line; otherwise lines
  // are psects of this class.
  mem_class* cls = nullptr;
  for (; i < lines.size(); i++) {
    std::vector<std::string> w = words_of(lines[i]);
    if (!cls) {
      // The blank line that ends a block is consumed below, so a blank line met here is a further
      // one and ends the reading.
      if (w.empty() || starts(w[0], "SEGMENTS") || starts(w[0], "NON-CLASSED")) break;
      if (w[0] != "CLASS" || w.size() < 2) {
        msg_report(MSG_WARNING_TEXT, lines[i].c_str());
        msg_report(MSG_MAP_NO_CLASS);
        continue;
      }
      cls = class_for(w[1]);
      continue;
    }
    if (w.empty()) {
      cls = nullptr;
      continue;
    }
    const int numbers[4] = {MSG_MAP_NO_NAME, MSG_MAP_NO_LINK, MSG_MAP_NO_LOAD, MSG_MAP_NO_LENGTH};
    int missing = -1;
    // Finds the first column that is absent from the heading or lies beyond the words of this
    // line, so file_psect never indexes past the end.
    for (int h = 0; h < 4 && missing < 0; h++)
      if (pos[h] < 0 || (size_t)pos[h] >= w.size()) missing = h;
    if (missing >= 0) {
      msg_report(MSG_WARNING_TEXT, lines[i].c_str());
      // Columns are reported counting from 1; one that the heading lacked shows as 0.
      msg_report(numbers[missing], (unsigned)(pos[missing] + 1));
      if (missing >= 2) cls = nullptr;
      continue;
    }
    file_psect(cls, w, pos);
  }
  return true;
}

namespace {

std::string units_word(int unit, uint64_t count) {
  std::string u = unit_name(unit);
  return count == 1 ? u : u + "s";
}

// Runs over the psects twice: first to measure the column widths, then to print, since the heading
// needs the widths before any row.
void psect_usage() {
  size_t wn = 5, wc = 8;
  uint64_t top = 0, big = 0;
  for (mem_space* s = drv.spaces; s; s = s->next)
    for (mem_class* c = s->classes; c; c = c->next)
      for (psect_info* p = c->psects; p; p = p->next) {
        // Besides hiding empty psects, this keeps link + length - 1 from falling below the start
        // address.
        if (!p->length) continue;
        wn = std::max(wn, strlen(p->name));
        wc = std::max(wc, p->description ? strlen(p->description) : 0);
        top = std::max(top, (uint64_t)p->link + p->length - 1);
        big = std::max(big, (uint64_t)p->length);
      }
  // Longer names and descriptions are cut to these limits by the precision in the row format.
  wn = std::min(wn, (size_t)10), wc = std::min(wc, (size_t)34);
  char* digits = xsprintf("%llX", (unsigned long long)top);
  // Addresses take 4 to 8 digits: a top of 7FFF needs 4, and 1FFFF needs 5.
  int wa = std::max(4, std::min(8, (int)strlen(digits)));
  free(digits);
  int ws = std::max(1, std::min(5, (int)std::to_string(big).size()));
  line("\nPsect Usage Map:\n");
  // Two addresses, an "h" after each and " - " between them: with 4 digits that is 2 * 4 + 5 = 13
  // characters.
  int wr = 2 * wa + 5;
  line(" %-*.*s | %-*.*s | %-*.*s | Size", (int)wn, (int)wn, "Psect", (int)wc, (int)wc, "Contents", wr, wr, "Memory Range");
  std::string rule = " " + std::string(wn, '-') + "-|-" + std::string(wc, '-') + "-|-" + std::string((size_t)wr, '-') +
                     "-|-" + std::string((size_t)ws + 8, '-');
  std::string blank = " " + std::string(wn, ' ') + " | " + std::string(wc, ' ') + " | " + std::string((size_t)wr, ' ') + " |";
  line("%s", rule.c_str());
  for (mem_space* s = drv.spaces; s; s = s->next) {
    bool any = false;
    for (mem_class* c = s->classes; c; c = c->next) {
      // Sorting a list of pointers leaves the class's own chain, and the tail kept in the index,
      // undisturbed. The stable sort keeps psects with equal link addresses in their filed order.
      std::vector<const psect_info*> by_address;
      for (const psect_info* p = c->psects; p; p = p->next) by_address.push_back(p);
      std::stable_sort(by_address.begin(), by_address.end(),
                       [](const psect_info* a, const psect_info* b) { return a->link < b->link; });
      bool in_class = false;
      for (const psect_info* p : by_address) {
        if (!p->length) continue;
        // A blank row goes before the first printed psect of a class, but only when an earlier
        // class of the same space has printed something.
        if (any && !in_class) line("%s", blank.c_str());
        in_class = any = true;
        line(" %-*.*s | %-*.*s | %*.*Xh - %*.*Xh | %*u %-7.7s", (int)wn, (int)wn, p->name, (int)wc, (int)wc,
             p->description ? p->description : "", wa, wa, p->link, wa, wa, p->link + p->length - 1, ws, p->length,
             units_word(c->unit, p->length).c_str());   // lengths are counted in the class's unit
      }
    }
    if (any) line("%s", rule.c_str());
  }
  line("%s", "");
}

// The class usage (shown when asked) and the memory summary lines of the spaces.
std::vector<std::string> class_usage(bool show) {
  // The summary lines are built whether or not the class table is shown; memory_summary passes
  // false just to collect them.
  std::vector<std::string> summary;
  line("%s", "");
  if (show) line("Memory Class Usage:\n");
  for (mem_space* s = drv.spaces; s; s = s->next) {
    if (strcmp(s->name, "OTHER") == 0) continue;
    if (show) line("%s:", *s->description ? s->description : "Extra space");
    if (show && !s->classes) line("                         None available");
    // The space's total is taken from this one list of all its classes' ranges, not from adding up
    // the class sizes.
    mem_range* merged = nullptr;
    uint64_t used = 0;
    for (mem_class* c = s->classes; c; c = c->next) {
      for (mem_range* r = c->defined; r; r = r->next) mr_add(&merged, r->lo, r->hi, 0, true);
      uint64_t sums[N_UNITS] = {};
      uint64_t u = psect_count_units(c, sums);
      used += u;
      uint64_t size = 0;
      // Both ends belong to the range, so 0-7FFF counts 8000h. Widening first lets a full 32-bit
      // range fit.
      for (mem_range* r = c->defined; r; r = r->next) size += (uint64_t)r->hi - r->lo + 1;
      int us = unit_size(c->unit);
      if (show && size)
        line("    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)", c->name, (unsigned long)(u / us), (long)(u / us),
             (unsigned long)(size / us), units_word(c->unit, size / us).c_str(), percent_of((double)u, (double)size));
    }
    if (show) line("%s", "");
    uint64_t total = 0;
    for (mem_range* r = merged; r; r = r->next) total += (uint64_t)r->hi - r->lo + 1;
    mr_free(merged);
    char* t = total ? xsprintf("    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)", s->description,
                               (unsigned long)used, (long)used, (unsigned long)(total / unit_size(s->unit)),
                               units_word(s->unit, total / unit_size(s->unit)).c_str(), percent_of((double)used, (double)total))
                    : xsprintf("    %-20.20s None available", s->description);
    summary.push_back(t);
    free(t);
  }
  return summary;
}

void memory_summary() {
  std::vector<std::string> lines = class_usage(false);
  line(dopt.ide == 1 ? "Summary:" : "Memory Summary:");
  for (const std::string& l : lines) line("%s", l.c_str());
  line("%s", "");
}

void hex_usage() {
  std::string log = name_in_output_dir("hxl");
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_file_exists(log.c_str()) || !os_read_file(log.c_str(), &data, &size)) return;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  // The legend counts only at the start of a line. The search includes the preceding newline,
  // which at++ then steps over; a legend opening the file is tested separately.
  size_t at = text.find("\n Legend:");
  if (text.compare(0, 8, " Legend:") == 0) at = 0;
  else if (at != std::string::npos) at++;
  if (at == std::string::npos) return;
  line("HEX File Usage Map:\n");
  std::string rest = text.substr(at);
  // The line function adds its own newline, so the final one is dropped.
  if (!rest.empty() && rest.back() == '\n') rest.pop_back();
  line("%s", rest.c_str());
  line("%s", "");
}

// After a failed link the class and memory figures are withheld, while the psect and hex maps are
// still tried.
void summaries(bool failed) {
  if (dopt.summary & SUM_PSECT) psect_usage();
  if ((dopt.summary & SUM_CLASS) && !failed) class_usage(true);
  if ((dopt.summary & SUM_MEM) && !failed) memory_summary();
  if (dopt.summary & SUM_HEX) hex_usage();
}

}  // namespace

void print_summaries(bool failed) {
  summaries(failed);
  if (!(dopt.summary & SUM_FILE) || failed) return;
  // Ties each summary bit to its file extension, its message and its printer. The class printer
  // needs a lambda because class_usage takes an argument and returns a value.
  struct kind { int32_t bit; const char* ext; int msg; void (*print)(); };
  const kind kinds[] = {
      {SUM_PSECT, "pum", MSG_CANT_OPEN_PUM, psect_usage},
      {SUM_CLASS, "mcu", MSG_CANT_OPEN_PUM, [] { class_usage(true); }},
      {SUM_MEM, "mum", MSG_CANT_OPEN_MUM, memory_summary},
      {SUM_HEX, "hum", MSG_CANT_OPEN_HUM, hex_usage},
  };
  for (const kind& k : kinds) {
    if (!(dopt.summary & k.bit)) continue;
    std::string path = name_in_output_dir(k.ext);
    // From here the same printers that served the screen write to the file. If it cannot be
    // opened, sink stays null and the next kind is tried.
    sink = fopen(path.c_str(), "w");
    if (!sink) {
      msg_report(k.msg, path.c_str());
      continue;
    }
    k.print();
    fclose(sink);
    sink = nullptr;
  }
}
