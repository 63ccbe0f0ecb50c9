// Where the installer may write and delete. An installation folder must be a
// folder of its own: not the root, a system folder, the home folder, or a
// folder above one of them. Every path written below a folder is checked
// component by component, so that a link met on the way (a folder of the
// installation replaced by a link to elsewhere) never carries a write or a
// deletion out of it. Removal deletes only what lies inside the folders an
// installation writes to: the installation folder, the resources folder and
// the shortcut folder.
#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "msg.h"
#include "os.h"
#include "wininst_msg_numbers.h"

namespace {

// Folders of the system: an installation into one of them (or into a folder
// above one) would mix the product with the system's own files.
const char* const SYSTEM_FOLDERS[] = {
    "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/media", "/mnt", "/opt", "/proc",
    "/root", "/run", "/sbin", "/snap", "/srv", "/sys", "/tmp", "/usr", "/var", "/usr/bin", "/usr/sbin", "/usr/lib",
    "/usr/lib32", "/usr/lib64", "/usr/libx32", "/usr/libexec", "/usr/include", "/usr/share", "/usr/src", "/usr/games",
    "/usr/local", "/usr/local/bin", "/usr/local/sbin", "/usr/local/lib", "/usr/local/include", "/usr/local/share",
    "/usr/local/src", "/usr/local/etc", "/usr/local/games", "/usr/local/man", "/var/lib", "/var/log", "/var/cache",
    "/var/tmp", "/var/spool", "/var/mail", "/var/opt", "/var/run", "/var/lock", "/var/backups", "/var/local",
};

// Folders of the user's that are as much the system's to the user: the home
// folder and the places the desktop keeps its data.
const char* const USER_FOLDERS[] = {"", "/.local", "/.local/share", "/.local/bin", "/.config", "/.cache", "/Desktop"};

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string normalised(const std::string& path) {
  char* p = os_path_absolute(path.c_str());
  std::string s = p ? p : path;
  free(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folders that are never an installation folder, each as its real path.
std::vector<std::string> protected_folders() {
  std::vector<std::string> out = {"/"};
  for (const char* f : SYSTEM_FOLDERS) out.push_back(path_real(f));
  const char* home = os_getenv("HOME");
  if (home && *home && path_real(home) != "/")
    for (const char* f : USER_FOLDERS) out.push_back(path_real(std::string(home) + f));
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "TEMP", "TMP"})
    if (const char* v = os_getenv(name); v && *v) out.push_back(path_real(v));
  if (const char* pf = var_get("ProgramFiles")) out.push_back(path_real(pf));
  std::string menu = plat_start_menu_base();
  if (!menu.empty()) out.push_back(path_real(menu));
  return out;
}

}  // namespace

// The real path of a folder, made or not: the part that exists with its links
// resolved, the rest as written, "." and ".." taken out.
std::string path_real(const std::string& path) {
  std::string p = normalised(path);
  std::string rest;
  while (true) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf)) {
      std::string r = buf;
      if (rest.empty()) return r;
      return normalised((r == "/" ? "" : r) + rest);
    }
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || p == "/") return normalised(path);
    rest = p.substr(slash) + rest;
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
}

// True when path lies below folder (not the folder itself), judged by text.
bool path_below(const std::string& folder, const std::string& path) {
  std::string f = normalised(folder), p = normalised(path);
  if (f == "/") return p.size() > 1 && p[0] == '/';
  return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

// Every folder between folder and path (path itself too when with_last) that
// exists is a folder and not a link. The folder itself may be anything.
bool path_components_are_folders(const std::string& folder, const std::string& path, bool with_last) {
  std::string f = normalised(folder), p = normalised(path);
  if (!path_below(f, p)) return false;
  size_t at = f == "/" ? 0 : f.size();
  while (true) {
    size_t next = p.find('/', at + 1);
    if (next == std::string::npos && !with_last) return true;
    std::string part = p.substr(0, next);
    if (is_link(part) || (plat_exists(part) && !plat_is_folder(part))) return false;
    if (next == std::string::npos) return true;
    at = next;
  }
}

// The root, a system folder, the home folder or a folder above one of them.
bool folder_is_protected(const std::string& folder) {
  std::string real = path_real(folder);
  for (const std::string& p : protected_folders())
    if (real == p || path_below(real, p)) return true;
  return false;
}

bool folder_is_empty(const std::string& folder) {
  std::vector<std::string> names;
  return !plat_list_folder(folder, &names) || names.empty();
}

// A folder an installation was made in: its installer copy and manifest.
bool folder_has_installation(const std::string& folder) {
  std::string res = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + "resources/";
  return plat_exists(res + "setup") || plat_exists(res + "manifest");
}

// The text of a numbered message of the message file, with its number (from
// the message file of the chosen language, else the English texts built into
// the program). Such a message never ends the run, however many are made.
std::string message_vtext(int number, va_list args) {
  static std::string line;
  line.clear();
  msg_set_emax(INT_MAX);
  msg_set_sink([](const char* text) { line += text; });
  msg_vreport(number, args);
  msg_set_sink(nullptr);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const char* kinds[] = {"Error: ", "Warning: ", "Advisory: "};
  for (const char* k : kinds)
    if (line.compare(0, strlen(k), k) == 0) line.erase(0, strlen(k));
  return line;
}

std::string message_text(int number, ...) {
  va_list a;
  va_start(a, number);
  std::string text = message_vtext(number, a);
  va_end(a);
  return text;
}

// The installation folder (and the resources folder's parent, when it is
// elsewhere) refused before anything is written: a numbered fatal message.
void install_folder_refuse_protected() {
  for (const char* name : {"InstDir", "ResDir"}) {
    const char* f = var_get(name);
    if (f && folder_is_protected(f)) fatal_error("%s", message_text(MSG_SYSTEM_FOLDER, f).c_str());
  }
}
