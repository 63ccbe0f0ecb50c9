// The address-space map: which named address space each psect and class
// belongs to, read from a file of blocks, one per machine. The block of the
// objects' machine gives pairs {entry, space name}; "-" names the unnamed
// absolute psect and is the default for every other name.
#include <cctype>
#include <cstring>
#include <string>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "os.h"

namespace {

struct avmap_pair {
  std::string key;
  std::string space;
};
std::vector<avmap_pair> pairs;   // grows as needed (no fixed room to overrun)
size_t default_pair = 0;

// Splits a line into up to three words at blanks and tabs.
int words(const char* s, std::string* w, int max) {
  int n = 0;
  while (*s && n < max) {
    while (*s == ' ' || *s == '\t') s++;
    if (!*s) break;
    const char* b = s;
    while (*s && *s != ' ' && *s != '\t') s++;
    w[n++].assign(b, static_cast<size_t>(s - b));
  }
  return n;
}

void add_pair(const std::string& key, const std::string* space, bool has_space) {
  if (!has_space) {
    msg_report(MSG_AVMAP_NO_MEMORY_KEY);
    return;
  }
  if (key != "-" && !psect_global(key.c_str()) && !class_global(key.c_str())) return;
  if (key == "-") default_pair = pairs.size();
  pairs.push_back({key, *space});
}

}  // namespace

void avmap_read(const char* machine, const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) msg_report(MSG_CANT_OPEN_FILE, "avmap", path);
  char line[256];
  bool in_block = false;
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] == '#') continue;
    const char* s = line;
    while (*s == ' ') s++;
    if (!*s || strspn(s, " \t") == strlen(s)) continue;
    bool continuation = *s == '\t';
    std::string w[3];
    if (continuation) {
      int n = words(s, w, 2);
      if (in_block) add_pair(w[0], &w[1], n >= 2);
      continue;
    }
    if (in_block) break;
    int n = words(s, w, 3);
    if (os_stricmp(w[0].c_str(), machine) != 0) continue;
    in_block = true;
    if (n >= 2) add_pair(w[1], &w[2], n >= 3);
  }
  fclose(f);
  if (!in_block) msg_report(MSG_AVMAP_NO_KEY);
}

const char* space_of(const char* name) {
  if (pairs.empty()) return "";
  std::string key = *name ? name : "-";
  for (const avmap_pair& p : pairs)
    if (p.key == key) return p.space.c_str();
  return pairs[default_pair].space.c_str();
}
