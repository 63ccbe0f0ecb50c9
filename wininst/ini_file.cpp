// Writes one key of an INI file, as another program's settings file expects:
// the key's line in its section is replaced, or added at the end of the
// section, or the section is added at the end of the file. Section and key
// names compare without regard to case; the file is rewritten through a
// temporary beside it.
#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer.h"
#include "os.h"

namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool is_section(const std::string& line, std::string* name) {
  std::string t = trimmed(line);
  if (t.size() < 2 || t[0] != '[' || t.back() != ']') return false;
  *name = trimmed(t.substr(1, t.size() - 2));
  return true;
}

bool is_key(const std::string& line, const std::string& key) {
  size_t eq = line.find('=');
  return eq != std::string::npos && strcasecmp(trimmed(line.substr(0, eq)).c_str(), key.c_str()) == 0;
}

}  // namespace

bool ini_write(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
  std::vector<std::string> lines;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (os_read_file(path.c_str(), &data, &size)) {
    std::string text(reinterpret_cast<char*>(data), size);
    free(data);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      pos = nl == std::string::npos ? text.size() : nl + 1;
    }
  }
  std::string entry = key + "=" + value, name;
  int in_section = -1, last_of_section = -1;
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; i++) {
    if (is_section(lines[i], &name)) {
      in_section = strcasecmp(name.c_str(), section.c_str()) == 0 ? (int)i : -1;
      if (in_section >= 0) last_of_section = (int)i;
      continue;
    }
    if (in_section < 0) continue;
    if (!trimmed(lines[i]).empty()) last_of_section = (int)i;
    if (is_key(lines[i], key)) lines[i] = entry, done = true;
  }
  if (!done && last_of_section >= 0) lines.insert(lines.begin() + last_of_section + 1, entry);
  if (!done && last_of_section < 0) lines.push_back("[" + section + "]"), lines.push_back(entry);
  os_out_file f;
  if (!os_out_open(&f, path.c_str(), false)) return false;
  for (const std::string& l : lines) fprintf(f.stream, "%s\n", l.c_str());
  return os_out_commit(&f);
}
