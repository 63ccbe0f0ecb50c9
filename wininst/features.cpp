// Features and components. A feature is a unit of installation: folders of
// files from the payload, or a separately installed product reached through a
// sub-installer. A component is what the user chooses: a group of features,
// perhaps required, with alternates that can stand in for it. Before any page
// runs, each feature is checked against the registry (installed? can it be
// installed?) and each component takes its state from its features.
#include <strings.h>

#include <cstring>

#include "installer.h"
#include "registry.h"
#include "texts.h"

namespace {

bool is_url(const std::string& s) {
  return strncasecmp(s.c_str(), "http://", 7) == 0 || strncasecmp(s.c_str(), "ftp://", 6) == 0;
}

// A path-or-URL that can be used: a URL, a defined variable, or an existing
// file (relative paths from the installer's own folder).
bool source_usable(const std::string& s) {
  if (s.empty()) return false;
  // A URL passes without being contacted, so a dead address only shows when the download is tried.
  if (is_url(s) || var_get(s.c_str())) return true;
  if (s[0] == '/') return plat_exists(s);
  std::string self = S.self_path;
  size_t slash = self.find_last_of('/');
  return plat_exists((slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + s);
}

// Minversion a.b as a * 256 + b.
uint32_t required_version(const std::string& v) {
  size_t dot = v.find('.');
  // "1.4" gives 260 and "1.10" gives 266, so minor numbers compare as numbers; "2" without a dot
  // gives 512.
  uint32_t a = (uint32_t)strtoul(v.c_str(), nullptr, 10);
  uint32_t b = dot == std::string::npos ? 0 : (uint32_t)strtoul(v.c_str() + dot + 1, nullptr, 10);
  return a * 256 + b;
}

// Leaves the feature untouched unless InstallLocation names a folder that still exists, so a
// registry key left behind by a deleted product does not count as installed.
void check_regkey(feature& f) {
  bool ok = false;
  std::string where = reg_read_string(REG_HKLM, f.regkey, "InstallLocation", &ok);
  if (!ok) return;
  if (!where.empty() && (where.back() == '\\' || where.back() == '/')) where.pop_back();
  if (!plat_is_folder(where)) return;
  bool has_uninstall = false;
  std::string un = reg_read_string(REG_HKLM, f.regkey, "UninstallString", &has_uninstall);
  if (has_uninstall) f.uninstall = un;
  uint32_t version = 0;
  if (reg_get_dword(REG_HKLM, f.regkey.c_str(), "Version", &version) != REG_OK) version = 0;
  // The high word of Version holds major and minor: 0x01040000 >> 16 is 260, which meets a
  // Minversion of 1.4. A missing Version counts as 0.
  if (f.minversion.empty() || (version >> 16) >= required_version(f.minversion)) f.installed = true;
  else if (has_uninstall) f.upgradable = true;
}

// Rounds up to whole clusters: with 4096, a size of 1 gives 4096, 4097 gives 8192 and 0 stays 0.
uint64_t round_to_cluster(uint64_t size) {
  uint64_t c = S.cluster ? S.cluster : 4096;
  return (size + c - 1) / c * c;
}

// Names match in any letter case. An unknown name ends the run in fatal_error, so callers can use
// the index unchecked.
int find_component(const std::string& name) {
  if (!S.has_components) fatal_error("%s", TXT_NO_COMPONENT_LIST);
  for (size_t i = 0; i < S.components.size(); i++)
    if (strcasecmp(S.components[i].name.c_str(), name.c_str()) == 0) return (int)i;
  fatal_error(TXT_COMPONENT_NOT_IN_MANIFEST, name.c_str());
}

}  // namespace

// The path comes before the alternates, which are tried in order. The entry's own text is
// returned, so a variable comes back as its name, not its value; empty means no source is usable.
std::string installer_source(const installer_entry& e) {
  if (source_usable(e.path)) return e.path;
  for (const std::string& a : e.alternates)
    if (source_usable(a)) return a;
  return "";
}

bool feature_check_installed(feature& f) {
  if (f.installed) return true;
  if (!f.regkey.empty()) check_regkey(f);
  if (!f.hkcr.empty()) {
    bool ok = false;
    std::string v = reg_read_string(REG_HKCR, f.hkcr, "", &ok);
    if (ok && !v.empty()) f.installed = true;
  }
  f.available = true;
  // A feature with folders comes from the payload and needs no source. Otherwise every one of its
  // installers must have one.
  if (!f.installed && f.folders.empty()) {
    if (f.installers.empty()) f.available = false;
    for (const installer_entry& e : f.installers)
      if (installer_source(e).empty()) f.available = false;
  }
  return f.installed;
}

void components_resolve() {
  for (feature& f : S.features) feature_check_installed(f);
  for (component& c : S.components) {
    c.installed = c.available = true;
    for (int i : c.features) {
      if (!S.features[i].installed) c.installed = false;
      if (!S.features[i].available) {
        c.available = false;
        // A required component keeps its selection here, because the second pass may hand it to an
        // alternate.
        if (!c.required) c.selected = false;
      }
    }
  }
  // A separate pass, since an alternate may stand later in the list and its availability must be
  // settled first. With no available alternate the component stays required.
  for (size_t i = 0; i < S.components.size(); i++) {
    component& c = S.components[i];
    if (!c.required || c.available) continue;
    for (const std::string& alt : c.alternates) {
      component& a = S.components[find_component(alt)];
      if (!a.available) continue;
      S.components[i].required = S.components[i].selected = false;
      a.required = a.selected = true;
      break;
    }
  }
}

// Flags are cleared first and then only set, so a feature shared by two components stays selected
// if either is chosen.
void features_select() {
  for (feature& f : S.features) f.selected = false;
  for (const component& c : S.components)
    if (c.selected)
      for (int i : c.features) S.features[i].selected = true;
}

uint64_t required_space_kb() {
  if (S.components.empty() || S.features.empty()) return 0;
  // Starting at 99 makes the division by 100 below round up: 8193 bytes give 8292 / 100 = 82.
  S.progress_unit = 99;
  features_select();
  uint64_t sum = 0;
  for (const feature& f : S.features) {
    if (!f.selected) continue;
    for (const folder_entry& d : f.folders)
      for (const file_entry& e : d.files) {
        sum += round_to_cluster(e.size);
        S.progress_unit += (uint64_t)e.size + 8192;
      }
    if (f.folders.empty() && !f.installed) sum += f.installer_size;
  }
  for (const resource& r : S.resources) {
    sum += round_to_cluster(r.size);
    S.progress_unit += (uint64_t)r.size + 8192;
  }
  S.progress_unit /= 100;
  return (sum + 1023) / 1024;
}

// Also stores the folder's cluster size, which required_space_kb rounds with, so call this first
// for a new folder.
uint64_t free_space_mb(const std::string& folder) {
  uint32_t cluster = 4096;
  uint64_t bytes = plat_free_bytes(folder, &cluster);
  S.cluster = cluster;
  return bytes >> 20;
}

bool feature_check_prerequisites(feature& f) {
  std::string missing;
  for (int i : f.prerequisites) {
    const feature& r = S.features[i];
    // Keeps the list below 4096 characters; the 3 covers the two spaces and the newline.
    if (r.installed || missing.size() + r.name.size() + 3 >= 4096) continue;
    missing += "  " + r.name + "\n";
  }
  if (missing.empty()) return true;
  // Yes returns false to the caller, while No ends the run. A headless run answers No, so it ends
  // here.
  if (ask_yes_no(TXT_PREREQ_CAPTION, TXT_PREREQ, f.name.c_str(), missing.c_str())) return false;
  fatal_error("%s", TXT_PREREQ_END);
}
