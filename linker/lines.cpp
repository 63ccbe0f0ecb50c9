// Message positions from the line-number entries of the objects. While pass 1
// reads a module, each line-number entry (SYM kind 4) that follows a
// source-file entry (kind 5) is kept with the address of its code; the end of
// pass 1 adds the psect's link address and sorts each module's entries of each
// psect by address. A pass-2 message about a field of the code then names the
// source file and line of the entry at the field's address, or else of the
// nearest entry below it in the same module and psect; without one, the
// position is the module with the psect in parentheses.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "bindle.h"
#include "msg.h"

namespace {

struct line_pos {
  uint32_t address = 0;
  int line = 0;
  const char* file = "";         // in the object's bytes, which live as long as the link
};

// Per module (in reading order), per psect: the entries.
using psect_lines = std::unordered_map<const entry*, std::vector<line_pos>>;
std::vector<psect_lines>* by_module = nullptr;

char position_text[600] = "";
int position_line = 0;

std::vector<psect_lines>& modules() {
  if (!by_module) by_module = new std::vector<psect_lines>;
  return *by_module;
}

// The psect a merged local psect went into, and where in it the module's part lies.
const entry* final_psect(const entry* ps, uint32_t* address) {
  for (int guard = 0; ps->alias && ps->alias->attr && guard < 64; guard++) {
    *address += ps->attr->link_offset;
    ps = ps->alias;
  }
  return ps;
}

}  // namespace

void lines_add(entry* ps, uint32_t value, const char* line, const char* file) {
  if (!ps) ps = L.abs_psect;
  if (!ps || !ps->attr) return;
  char* end = nullptr;
  long n = strtol(line, &end, 10);
  if (end == line || *end || n < 0 || n > 0x7FFFFFFF) return;   // not a decimal line number
  line_pos p;
  p.address = value * ps->attr->delta + ((ps->flags & EF_ABS) ? 0 : ps->attr->offset);
  p.line = static_cast<int>(n);
  p.file = file;
  size_t m = static_cast<size_t>(L.n_module - 1);
  if (modules().size() <= m) modules().resize(m + 1);
  modules()[m][ps].push_back(p);
}

void lines_finish() {
  if (!by_module) return;
  for (psect_lines& m : *by_module) {
    psect_lines done;
    for (auto& [ps, list] : m) {
      uint32_t shift = 0;
      const entry* to = final_psect(ps, &shift);
      bool linked = !opt.relocatable && !(to->flags & EF_BOUNDED);
      std::vector<line_pos>& out = done[to];
      for (line_pos p : list) {
        p.address += shift + (linked ? to->attr->link : 0);
        out.push_back(p);
      }
    }
    for (auto& [ps, list] : done)
      std::stable_sort(list.begin(), list.end(), [](const line_pos& a, const line_pos& b) {
        return a.address != b.address ? a.address < b.address : a.line < b.line;
      });
    m = std::move(done);
  }
}

void lines_position(const entry* ps, uint32_t address) {
  const line_pos* hit = nullptr;
  size_t m = static_cast<size_t>(L.n_module - 1);
  if (by_module && L.module && m < by_module->size()) {
    auto it = (*by_module)[m].find(ps);
    if (it != (*by_module)[m].end()) {
      const std::vector<line_pos>& list = it->second;
      auto after = std::upper_bound(list.begin(), list.end(), address,
                                    [](uint32_t a, const line_pos& p) { return a < p.address; });
      if (after != list.begin()) hit = &*(after - 1);
    }
  }
  if (hit) {
    snprintf(position_text, sizeof position_text, "%s", hit->file);
    position_line = hit->line;
    msg_set_position(position_text, &position_line, nullptr, nullptr);
    return;
  }
  const char* module = L.module ? L.module->name : "";
  const char* psect = ps ? ps->name : "";
  if (*module && *psect) snprintf(position_text, sizeof position_text, "%s(%s)", module, psect);
  else snprintf(position_text, sizeof position_text, "%s", *module ? module : psect);
  msg_set_position(*position_text ? position_text : nullptr, nullptr, nullptr, nullptr);
}

void lines_reset() {
  delete by_module;
  by_module = nullptr;
}
