// Small helpers: file names in the output and object folders, file kinds by
// extension, deleting temporaries, and the linker's placement options added
// without overriding what the user's own -L linker options decide.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "os.h"
#include "xalloc.h"

std::string strf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* t = xvsprintf(format, args);
  va_end(args);
  std::string s = t;
  free(t);
  return s;
}

bool read_text_lines(const std::string& path, std::vector<std::string>* lines) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (os_is_directory(path.c_str()) || !os_read_file(path.c_str(), &data, &size)) return false;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(p, e - p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
    p = e + 1;
  }
  return true;
}

bool has_suffix(const std::string& name, const char* suffix) {
  size_t n = strlen(suffix);
  return name.size() >= n && os_stricmp(name.c_str() + name.size() - n, suffix) == 0;
}

bool is_assembly_file(const std::string& name) { return has_suffix(name, ".as") || has_suffix(name, ".asm"); }

std::string replace_extension(const std::string& name, const std::string& extension) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "." + extension;
  return name.substr(0, dot + 1) + extension;
}

std::string name_in_dir(const std::string& name, const std::string& extension, const std::string& dir) {
  std::string base = replace_extension(os_basename(name.c_str()), extension);
  if (dir.empty()) return base;
  char* joined = os_path_join(dir.c_str(), base.c_str());
  char* normal = os_path_normalise(joined);
  std::string path = normal;
  free(joined);
  free(normal);
  return path;
}

std::string name_in_output_dir(const std::string& extension) {
  return name_in_dir(drv.output_name, extension, drv.output_dir);
}

std::string name_in_object_dir(const std::string& file, const std::string& extension) {
  return name_in_dir(file, extension, drv.object_dir);
}

void delete_file(const std::string& name) {
  if (dopt.nodel || name.empty()) return;
  if (dopt.verbose) printf("del %s\n", name.c_str());
  os_remove_output(name.c_str());
}

void hold_output(const std::string& name) { os_register_output(name.c_str()); }

void release_output(const std::string& name) { os_forget_temp(name.c_str()); }

namespace {

bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_' || c == '$' || c == '.' || c == '?'; }

// The name that begins at s (a run of name characters).
std::string name_at(const char* s) {
  size_t n = 0;
  while (is_name_char(s[n])) n++;
  return std::string(s, n);
}

// Whether the user's option (after "-L") names the same letter and, in its
// comma list, the name given.
bool user_names(const std::string& user, char letter, const std::string& name) {
  if (user.size() < 2 || tolower((unsigned char)user[1]) != tolower((unsigned char)letter)) return false;
  size_t p = 2;
  while (p <= user.size()) {
    size_t end = user.find(',', p);
    if (end == std::string::npos) end = user.size();
    std::string entry = name_at(user.c_str() + p);
    if (entry.size() == name.size() && os_stricmp(entry.c_str(), name.c_str()) == 0) return true;
    p = end + 1;
  }
  return false;
}

bool any_user_names(char letter, const std::string& name) {
  for (const std::string& u : dopt.linker_options)
    if (user_names(u, letter, name)) return true;
  return false;
}

}  // namespace

// -pname=addr,name2=addr or -ACLASS=ranges: a -p option is cut before the
// first entry the user places himself; one whose first name the user gives is
// dropped.
void add_placement_option(pass_command* c, const std::string& option) {
  if (option.find('=') == std::string::npos || dopt.linker_options.empty() || option.size() < 2) {
    pass_add_config(c, option);
    return;
  }
  char letter = option[1];
  size_t entry = 2;
  while (entry < option.size()) {
    if (any_user_names(letter, name_at(option.c_str() + entry))) break;
    if (tolower((unsigned char)letter) != 'p') {
      entry = option.size();
      break;
    }
    size_t comma = option.find(',', entry);
    entry = comma == std::string::npos ? option.size() : comma + 1;
  }
  std::string kept = entry >= option.size() ? option : option.substr(0, entry == 2 ? 2 : entry - 1);
  if (kept.size() <= 2) return;
  pass_add_config(c, kept);
}
