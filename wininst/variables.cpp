// The variable store: named texts, names compared without regard to case,
// filled by the manifest, the command line and the pages. Templates such as
// "[InstDir]/bin" are expanded from it in one pass; the installed manifest
// writes the installation folder as "%InstDir%" so that it still holds when the
// folder moves. The registry key names and the default folders are derived
// here too.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "hash.h"
#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"
#include "wininst_msg_numbers.h"
#include "xalloc.h"

namespace {

constexpr uint32_t N_BUCKETS = 40;
constexpr size_t EXPAND_LIMIT = 8191;
constexpr size_t NAME_LIMIT = 254;

struct variable {
  char* name;    // owned copy
  char* value;   // owned copy, never null
};

hash_table* store = nullptr;
std::string product_key, release_key, uninstall_key;   // expanded once per run
std::string base_version;
bool base_version_done = false;

// The sum of the name's characters, lower-case letters counted as upper case.
uint32_t name_hash(const void* key) {
  uint32_t h = 0;
  for (const char* p = static_cast<const char*>(key); *p; p++) {
    unsigned char c = (unsigned char)*p;
    h += (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  }
  return h;
}

int name_compare(const void* a, const void* b) {
  return strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// ProgramFiles comes first: the environment's, else /opt.
hash_table* the_store() {
  if (store) return store;
  store = hash_new(N_BUCKETS, name_hash, name_compare);
  const char* pf = os_getenv("ProgramFiles");
  var_set("ProgramFiles", pf && *pf ? pf : "/opt");
  return store;
}

void set_full_version() {
  const char* version = var_get("Version");
  const char* patch = var_get("PatchLevel");
  if (!patch || strcasecmp(patch, "PL0") == 0) {
    if (!version) fatal_error(TXT_BAD_SET, "FullVersion");
    var_set("FullVersion", version);
  } else {
    var_set("FullVersion", var_expand("[Version][PatchLevel]").c_str());
  }
}

bool starts_nocase(const char* s, const char* prefix) { return strncasecmp(s, prefix, strlen(prefix)) == 0; }

}  // namespace

void var_set(const char* name, const char* value) {
  if (!value) fatal_error(TXT_BAD_SET, name);
  hash_table* t = the_store();
  var_remove(name);
  variable* v = xnew<variable>();
  v->name = xstrdup(name);
  v->value = xstrdup(value);
  hash_insert(t, v->name, v);
  if (strcasecmp(name, "Version") == 0 || strcasecmp(name, "PatchLevel") == 0) set_full_version();
}

const char* var_get(const char* name) {
  variable* v = static_cast<variable*>(hash_lookup(the_store(), name));
  return v ? v->value : nullptr;
}

void var_remove(const char* name) {
  if (!store) return;
  variable* v = static_cast<variable*>(hash_remove(store, name));
  if (!v) return;
  free(v->name);
  free(v->value);
  free(v);
}

void var_set_flag(const char* name, bool on) { var_set(name, on ? "yes" : "no"); }

bool var_is_true(const char* name) {
  const char* v = var_get(name);
  return v && (strcasecmp(v, "yes") == 0 || strcasecmp(v, "true") == 0);
}

bool var_is_value(const char* name, const char* text) {
  const char* v = var_get(name);
  return v && strcasecmp(v, text) == 0;
}

// One pass: "[Name]" is replaced by the value; an undefined name, a name over
// 254 characters or a value that does not fit yields nothing; an unclosed "["
// drops the rest of the template.
std::string var_expand(const char* templ) {
  std::string out;
  for (const char* p = templ; *p && out.size() < EXPAND_LIMIT;) {
    if (*p != '[') { out += *p++; continue; }
    const char* close = strchr(p + 1, ']');
    if (!close) break;
    std::string name(p + 1, close);
    const char* value = name.size() <= NAME_LIMIT ? var_get(name.c_str()) : nullptr;
    if (value && out.size() + strlen(value) <= EXPAND_LIMIT) out += value;
    p = close + 1;
  }
  return out;
}

std::string var_expand_instdir_mark(const char* line) {
  const char* dir = var_get("InstDir");
  if (!dir) return line;
  std::string out;
  for (const char* p = line; *p && out.size() < EXPAND_LIMIT;) {
    if (starts_nocase(p, "%InstDir%")) { out += dir; p += 9; continue; }
    out += *p++;
  }
  return out.substr(0, EXPAND_LIMIT);
}

// Each place where InstDir stands (first character exact, the rest in any case)
// becomes "%InstDir%".
std::string var_mark_instdir(const char* text) {
  const char* dir = var_get("InstDir");
  size_t n = dir ? strlen(dir) : 0;
  if (n == 0) return text;
  std::string out;
  for (const char* p = text; *p && out.size() < EXPAND_LIMIT;) {
    if (*p == *dir && strncasecmp(p + 1, dir + 1, n - 1) == 0) { out += "%InstDir%"; p += n; continue; }
    out += *p++;
  }
  return out.substr(0, EXPAND_LIMIT);
}

std::string var_base_version() {
  if (base_version_done) return base_version;
  base_version_done = true;
  const char* v = var_get("Version");
  std::string s = v ? v : "";
  size_t pl = s.find("PL");
  base_version = s.substr(0, pl).substr(0, 255);
  return base_version;
}

const std::string& key_product() {
  if (product_key.empty())
    product_key = var_expand(var_get("Edition") ? "SOFTWARE\\[Manufacturer]\\[Product]\\[Edition]\\[Version]"
                                                : "SOFTWARE\\[Manufacturer]\\[Product]\\[Version]");
  return product_key;
}

const std::string& key_release() {
  if (!release_key.empty()) return release_key;
  const char* patch = var_get("PatchLevel");
  if (!patch || !*patch) var_set("PatchLevel", "PL0");
  release_key = (key_product() + "\\" + var_get("PatchLevel")).substr(0, 1023);
  return release_key;
}

const std::string& key_uninstall() {
  if (uninstall_key.empty())
    uninstall_key = var_expand("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[Product] [Version][PatchLevel]");
  return uninstall_key;
}

std::string key_maker() { return var_expand("SOFTWARE\\[Manufacturer]"); }

// Versions compare by their numeric components: "10.0" is newer than "9.63".
// A component's digits compare as a number, other characters as bytes; a
// version that runs out first is the older one.
int version_compare(const char* a, const char* b) {
  while (*a || *b) {
    if (isdigit((unsigned char)*a) && isdigit((unsigned char)*b)) {
      while (*a == '0' && isdigit((unsigned char)a[1])) a++;
      while (*b == '0' && isdigit((unsigned char)b[1])) b++;
      size_t na = 0, nb = 0;
      while (isdigit((unsigned char)a[na])) na++;
      while (isdigit((unsigned char)b[nb])) nb++;
      if (na != nb) return na < nb ? -1 : 1;
      int c = strncmp(a, b, na);
      if (c) return c < 0 ? -1 : 1;
      a += na;
      b += nb;
      continue;
    }
    if (*a != *b) return (unsigned char)*a < (unsigned char)*b ? -1 : 1;
    a++;
    b++;
  }
  return 0;
}

// After [Variables]: the start-menu folder for shortcuts and the installation
// folder (a previous installation of this release, else the default under
// ProgramFiles). The installed copy keeps the folder it lies in.
void var_init_locations() {
  std::string base = plat_start_menu_base();
  if (base.empty()) fatal_error("%s", TXT_NO_START_MENU);
  const char* name = var_get("ShortcutFolderName");
  if (!name) name = var_get("Description");
  for (std::string rest = name ? name : ""; !rest.empty();) {
    size_t slash = rest.find_first_of("/\\");
    if (rest.substr(0, slash) == "..") fatal_error("%s", message_text(MSG_BAD_SHORTCUT_FOLDER, name).c_str());
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  var_set("ShortcutFolder", (base + "/MOR-VEL Software/" + (name ? name : "")).substr(0, 4096).c_str());
  if (S.is_installed_copy) return;
  bool is_default = var_is_value("InstDir", "default");
  if (!is_headless() || is_default) {
    bool ok = false;
    std::string prev = reg_read_string(REG_HKLM, key_release(), "InstDir", &ok);
    if (ok) var_set("InstDir", prev.c_str());
  }
  if (!var_get("InstDir") || var_is_value("InstDir", "default"))
    var_set("InstDir", var_expand(var_get("Edition") ? "[ProgramFiles]/[Manufacturer]/[Product]/[Edition]/[Version]"
                                                     : "[ProgramFiles]/[Manufacturer]/[Product]/[Version]").c_str());
}

void var_reset_for_tests() {
  if (store) hash_free(store);
  store = nullptr;
  product_key.clear();
  release_key.clear();
  uninstall_key.clear();
  base_version_done = false;
}
