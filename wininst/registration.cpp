// Registration: the installation folder and build number under the release
// key (where every tool of the chain looks its installation up), the
// manifest's own registry lines, the uninstall entry, the message language,
// the PATH entry, the IDE plug-in and the shortcuts. All of it goes into the
// registry store the tools read; shortcuts are freedesktop desktop entries.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"

namespace {

const char* const APP_PATHS = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\[Appname]";

void set_checked(const std::string& key, const char* name, const std::string& value) {
  uint32_t rc = jreg_set_string(REG_HKLM, key.c_str(), name, value.c_str());
  if (rc) fatal_error(TXT_REG_WRITE, (int)rc);
}

// A string value of the uninstall entry, when its text has a value.
void uninstall_string(const char* name, const char* value) {
  if (value) jreg_set_string(REG_HKLM, key_uninstall().c_str(), name, value);
}

uint32_t leading_number(const char* s) { return s && isdigit((unsigned char)*s) ? (uint32_t)strtoul(s, nullptr, 10) : 0; }

void write_uninstall_entry() {
  const std::string& key = key_uninstall();
  uninstall_string("DisplayIcon", var_get("ICON"));
  uninstall_string("DisplayName", var_expand("[Description] V[Version][PatchLEvel]").c_str());
  uninstall_string("DisplayVersion", var_get("Version"));
  uninstall_string("HelpLink", var_get("SupportURL"));
  jreg_set_dword(REG_HKLM, key.c_str(), "NoRepair", 1);
  uninstall_string("Publisher", "MOR-VEL Software");
  if (var_get("SETUP")) uninstall_string("UninstallString", ("\"" + std::string(var_get("SETUP")) + "\" --remove").c_str());
  uninstall_string("InstallLocation", ("\"" + std::string(var_get("InstDir")) + "\"").c_str());
  uninstall_string("HelpTelephone", var_get("PhoneNo"));
  uninstall_string("URLUpdateInfo", var_get("UpdateURL"));
  uninstall_string("Readme", var_get("README"));
  time_t now = os_time();
  char date[16];
  strftime(date, sizeof date, "%Y%m%d", localtime(&now));
  uninstall_string("InstallDate", date);
  const char* version = var_get("Version");
  if (!version) return;
  jreg_set_dword(REG_HKLM, key.c_str(), "VersionMajor", leading_number(version));
  const char* dot = strrchr(version, '.');
  if (dot) jreg_set_dword(REG_HKLM, key.c_str(), "VersionMinor", leading_number(dot + 1));
}

// The plug-in's own values, under the maker's "MPLAB Plugin" key.
std::string plugin_key() { return var_expand("SOFTWARE\\[Manufacturer]\\MPLAB Plugin"); }

bool is_plugin_product() {
  const char* p = var_get("Product");
  return p && strcmp(p, "MPLAB Plugin") == 0;
}

// The IDE of the value TALORAShortCut ("3.15L2": version 3.15, patch 2; no
// "L": patch 0): offered at the end of the run and given a shortcut.
void find_ide() {
  std::string v = var_get("TALORAShortCut");
  size_t l = v.find('L');
  std::string version = v.substr(0, l), patch = l == std::string::npos ? "0" : v.substr(l + 1);
  std::string key = "Software\\MOR-VEL Software\\TAL-ORA\\" + version + "\\PL" + patch;
  bool ok = false;
  std::string folder = reg_read_string(REG_HKLM, key, "InstDir", &ok);
  if (!ok) return;
  S.ide_program = folder + "/bin/talora";
  shortcut s;
  s.name = "TAL-ORA Integrated Development Environment";
  s.target = S.ide_program;
  S.shortcuts.push_back(s);
}

// The Holtek IDE: every "Dir" of the keys two levels below its maker's key
// names an IDE whose settings file gets the compiler's path.
void hook_holtek_ide() {
  const char* maker = "SOFTWARE\\Holtek Inc.";
  vec* products = reg_subkeys(REG_HKLM, maker);
  std::string last;
  for (uint32_t i = 0; i < vec_size(products); i++) {
    std::string product = std::string(maker) + "\\" + static_cast<const char*>(vec_get(products, i));
    vec* versions = reg_subkeys(REG_HKLM, product.c_str());
    for (uint32_t j = 0; j < vec_size(versions); j++) {
      bool ok = false;
      std::string dir = reg_read_string(REG_HKLM, product + "\\" + static_cast<const char*>(vec_get(versions, j)), "Dir", &ok);
      if (!ok) continue;
      last = dir.substr(0, 2016) + "/bin/ht-ide3000.ini";
      ini_write(last, "Mor-Vel", "COMPILER", "\"" + var_expand("[InstDir]/bin/mvkc") + "\"");
    }
    free_names(versions);
  }
  free_names(products);
  if (!last.empty()) var_set("HoltekIDEPath", last.substr(0, last.size() - 4).c_str());
}

int mplab_index = -1;   // the plug-in's index, moved from another patch level in the same folder
std::string mplab_from;  // that patch level's key: the index leaves it when this release is registered

}  // namespace

// The MPLAB index, when the Installdir page is left: taken from another patch
// level of this version installed in the same folder (and deleted there when
// the registration writes it here, once the files are in place).
void mplab_index_find() {
  uint32_t mine = 0;
  if (is_plugin_product() || mplab_index != -1 || reg_get_dword(REG_HKLM, key_release().c_str(), "MPIndex", &mine) == REG_OK)
    return;
  vec* levels = reg_subkeys(REG_HKLM, key_product().c_str());
  for (uint32_t i = 0; i < vec_size(levels) && mplab_index == -1; i++) {
    std::string key = key_product() + "\\" + static_cast<const char*>(vec_get(levels, i));
    bool ok = false;
    uint32_t index = 0;
    if (reg_read_string(REG_HKLM, key, "InstDir", &ok) != var_get("InstDir") || !ok) continue;
    if (reg_get_dword(REG_HKLM, key.c_str(), "MPIndex", &index) != REG_OK) continue;
    mplab_index = (int)index;
    mplab_from = key;
  }
  free_names(levels);
}

std::string reg_read_string(int root, const std::string& key, const char* name, bool* ok) {
  reg_value v = reg_get_string(root, key.c_str(), name);
  *ok = v.error == REG_OK && v.data;
  std::string s = *ok ? v.data : "";
  free(v.data);
  return s;
}

void write_install_values() {
  set_checked(key_release(), "InstDir", var_get("InstDir"));
  if (var_get("BuildNo")) {
    uint32_t rc = jreg_set_dword(REG_HKLM, key_release().c_str(), "BuildNo", leading_number(var_get("BuildNo")));
    if (rc) fatal_error(TXT_REG_WRITE, (int)rc);
  }
  if (!var_get("Appname")) return;
  std::string key = var_expand(APP_PATHS);
  jreg_set_string(REG_HKLM, key.c_str(), "Path", var_expand("[InstDir]/bin").c_str());
  jreg_set_string(REG_HKLM, key.c_str(), "", var_expand("[InstDir]/bin/[Appname]").c_str());
}

void write_registration() {
  write_install_values();
  for (const registry_line& r : S.registry) {
    int root = r.root == REG_HKCC || r.root == REG_HKCU || r.root == REG_HKLM ? r.root : REG_HKCR;
    if (r.is_dword) jreg_set_dword(root, r.key.c_str(), r.name.c_str(), r.dword);
    else jreg_set_string(root, r.key.c_str(), r.name.c_str(), r.text.c_str());
  }
  write_uninstall_entry();
  if (var_is_true("EditHoltekIDE")) hook_holtek_ide();
  if (var_is_true("SetupFASM")) {
    set_checked(key_release(), "fasm", var_expand("[InstDir]/CFASMTools/CFASM"));
    set_checked(key_release(), "fasmsetup", var_expand("[InstDir]/CFASMTools/SimConfigSetup"));
  }
  if (var_is_true("InstallMPLABPlugin") && mplab_index != -1) {
    jreg_set_dword(REG_HKLM, key_release().c_str(), "MPIndex", (uint32_t)mplab_index);
    if (!mplab_from.empty()) jreg_delete_value(REG_HKLM, mplab_from.c_str(), "MPIndex");
  }
  if (var_is_true("InstallMPLABPlugin")) register_plugin();
  if (var_get("TALORAShortCut")) find_ide();
}

// The message language under the product key, and the programs' folder on
// the PATH the store keeps for the system.
void configure_run(int language, bool add_path) {
  jreg_set_dword(REG_HKLM, key_product().c_str(), "language", (uint32_t)language);
  if (add_path) jreg_env_add(var_expand("[InstDir]/bin"));
}

// Loads the plug-in from the installation's bin folder and calls its
// registration entry, unless a newer plug-in is registered elsewhere.
void register_plugin() {
  std::string version = is_plugin_product() ? (var_get("Version") ? var_get("Version") : "")
                                            : (var_get("MPLABPluginVer") ? var_get("MPLABPluginVer") : "");
  std::string library = var_expand("[InstDir]/bin/MVWARE.so");
  bool ok_path = false, ok_ver = false;
  std::string current_path = reg_read_string(REG_HKLM, plugin_key(), "currentPath", &ok_path);
  ok_path = ok_path && plat_exists(current_path);
  std::string current_ver = ok_path ? reg_read_string(REG_HKLM, plugin_key(), "currentVer", &ok_ver) : "";
  if (!version.empty() && (!is_plugin_product() || !var_get("CheckInstalledVersions")) && ok_ver &&
      version_compare(current_ver.c_str(), version.c_str()) > 0 && current_path != library)
    return;
  std::string error;
  long result = 0;
  switch (plat_register_library(library, &error, &result)) {
    case 1: error_box(TXT_PLUGIN_CAPTION, TXT_PLUGIN_LOAD, error.c_str()); return;
    case 2: error_box(TXT_PLUGIN_CAPTION, "%s", TXT_PLUGIN_ENTRY); return;
    case 3: error_box(TXT_PLUGIN_CAPTION, TXT_PLUGIN_FAILED, (unsigned long)result); break;
    default: break;
  }
  if (version.empty()) return;
  jreg_set_string(REG_HKLM, plugin_key().c_str(), "currentVer", version.c_str());
  jreg_set_string(REG_HKLM, plugin_key().c_str(), "currentPath", library.c_str());
}

// Desktop entries in the shortcut folder, each recorded for removal.
void make_shortcuts() {
  if (S.shortcuts.empty()) return;
  std::string folder = var_get("ShortcutFolder") ? var_get("ShortcutFolder") : "";
  make_folder_within(plat_start_menu_base(), folder);
  std::string inst = var_get("InstDir");
  for (const shortcut& s : S.shortcuts) {
    std::string target = s.target[0] == '/' ? s.target : inst + "/" + s.target;
    std::string work = target.substr(0, target.find_last_of('/'));
    std::string link = folder + "/" + s.name + ".desktop";
    plat_remove_file(link);
    const char* icon = s.icon.empty() ? nullptr : var_get(s.icon.c_str());
    if (!plat_write_desktop_entry(link, s.name, target, s.arguments, work, icon ? icon : ""))
      fatal_error(TXT_SHORTCUT_FAILED, -1, 0, target.c_str(), link.c_str(), work.c_str());
    S.installed_files.push_back(link);
  }
  if (const char* ide = var_get("HoltekIDEPath")) {
    std::string link = folder + "/HT-IDE3000.desktop";
    plat_remove_file(link);
    if (!plat_write_desktop_entry(link, "Run Holtek HT-IDE3000", ide, "", "", ""))
      fatal_error(TXT_SHORTCUT_FAILED, -1, 0, ide, link.c_str(), "");
    S.installed_files.push_back(link);
  }
}
