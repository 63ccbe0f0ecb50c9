// The installed manifest, removal and repair. An installation leaves a copy
// of the installer without its payload in resources/ and a manifest beside it
// that records the variables, every file and folder made and the shortcuts,
// with the installation folder written as "%InstDir%" so that the record
// still holds when the folder is moved. Removal deletes what the manifest
// lists, directly: the running copy can be deleted too, a folder that still
// holds something of the user's stays, and whatever could not be removed
// after a bounded number of tries is reported, never waited for.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"
#include "xalloc.h"

namespace {

constexpr int REMOVE_TRIES = 3;
const char* const ENV_KEY = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string marked(const std::string& s) { return var_mark_instdir(s.c_str()); }

std::string res_folder() {
  const char* res = var_get("ResDir") ? var_get("ResDir") : var_get("InstDir");
  return std::string(res) + "/resources";
}

void write_sections(FILE* f) {
  fprintf(f, "%s\n[Variables]\n", S.signature.c_str());
  // Resources elsewhere: the copy cannot learn the folder from where it lies.
  if (var_get("ResDir")) fprintf(f, "InstDir=%s\n", var_get("InstDir"));
  for (const std::string& n : S.variable_names) {
    const char* v = var_get(n.c_str());
    if (v) fprintf(f, "%s=%s\n", n.c_str(), marked(v).c_str());
  }
  for (const resource& r : S.resources)
    if (!r.variable.empty() && var_get(r.variable.c_str()))
      fprintf(f, "%s=%s\n", r.variable.c_str(), marked(var_get(r.variable.c_str())).c_str());
  fprintf(f, "[Files]\n");
  for (const std::string& p : S.installed_files) fprintf(f, "%s\n", marked(p).c_str());
  fprintf(f, "[Folders]\n");
  for (size_t i = S.installed_folders.size(); i-- > 0;) fprintf(f, "%s\n", marked(S.installed_folders[i]).c_str());
  std::string inst = var_get("InstDir");
  if (S.installed_folders.empty() || S.installed_folders[0].size() > inst.size())
    fprintf(f, "%s\n", marked(inst).c_str());
  fprintf(f, "[Shortcuts]\n");
  for (const shortcut& s : S.shortcuts)
    fprintf(f, "%s=%s%s%s%s%s\n", s.name.c_str(), marked(s.target).c_str(), s.arguments.empty() ? "" : ">",
            s.arguments.c_str(), s.icon.empty() ? "" : ",", s.icon.c_str());
  fprintf(f, "[Run]\n");
}

// Deletes each path that is left, up to REMOVE_TRIES passes; returns what stayed.
std::vector<std::string> remove_bounded(std::vector<std::string> left, bool folders, int* done, int total) {
  for (int attempt = 0; attempt < REMOVE_TRIES && !left.empty(); attempt++) {
    std::vector<std::string> again;
    for (const std::string& p : left) {
      if (attempt == 0) show_progress(-2, folders ? TXT_LOG_RMDIR : TXT_LOG_DELETE, p.c_str());
      bool ok = folders ? plat_remove_folder(p) : plat_remove_file(p);
      if (!ok) again.push_back(p);
      if (attempt == 0 && total) show_progress((int)((total - ++*done) * 100 / total), nullptr);
    }
    left = again;
  }
  return left;
}

bool key_exists_empty(int root, const std::string& key, bool* exists) {
  vec* values = vec_new();
  uint32_t rc = reg_enum_values(values, root, key.c_str());
  *exists = rc == REG_OK;
  uint32_t n_values = vec_size(values);
  vec_free(values);
  if (!*exists) return false;
  vec* subs = reg_subkeys(root, key.c_str());
  uint32_t n_subs = vec_size(subs);
  vec_free(subs);
  return n_values == 0 && n_subs == 0;
}

}  // namespace

void write_installed_manifest() {
  std::string path = res_folder() + "/manifest";
  os_out_file f;
  if (!os_out_open(&f, path.c_str(), false)) fatal_error("%s", TXT_MANIFEST_WRITE);
  S.installed_files.push_back(path);
  write_sections(f.stream);
  if (!os_out_commit(&f)) fatal_error("%s", TXT_MANIFEST_WRITE);
}

void remove_files() {
  int total = (int)(S.installed_files.size() + S.installed_folders.size()), done = 0;
  std::vector<std::string> stayed = remove_bounded(S.installed_files, false, &done, total);
  std::vector<std::string> folders;
  for (const std::string& p : S.installed_folders)
    if (plat_exists(p)) folders.push_back(p);
  for (const std::string& p : remove_bounded(folders, true, &done, total)) stayed.push_back(p);
  S.left_behind = stayed;
  if (stayed.empty()) return;
  std::string list;
  for (const std::string& p : stayed) list += "  " + p + "\n";
  note_box(TXT_REMOVE_CAPTION, TXT_LEFT_BEHIND, list.c_str());
}

// Deletes empty keys from key upwards: the parents the store made for the
// installer's keys go with them, a key that holds anything stays.
void reg_prune_empty(int root, const std::string& key) {
  std::string k = key;
  while (!k.empty()) {
    bool exists = false;
    bool empty = key_exists_empty(root, k, &exists);
    if (exists && !empty) return;
    if (exists) reg_delete_tree(root, k.c_str());
    size_t slash = k.find_last_of('\\');
    k = slash == std::string::npos ? "" : k.substr(0, slash);
  }
}

// Takes one entry out of the PATH list the store keeps; the value goes when
// nothing is left in it.
bool path_list_remove(const std::string& entry) {
  bool ok = false;
  std::string path = reg_read_string(REG_HKLM, ENV_KEY, "PATH", &ok);
  if (!ok) return false;
  std::string kept;
  bool changed = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string item = path.substr(start, end - start);
    if (strcasecmp(item.c_str(), entry.c_str()) == 0) changed = true;
    else if (!item.empty()) kept += (kept.empty() ? "" : ";") + item;
    start = end + 1;
  }
  if (!changed) return false;
  if (kept.empty()) reg_delete_value(REG_HKLM, ENV_KEY, "PATH");
  else reg_set_string(REG_HKLM, ENV_KEY, "PATH", kept.c_str());
  reg_prune_empty(REG_HKLM, ENV_KEY);
  return true;
}

// The release key; the product key when no other release is left under it;
// the uninstall entry; and what points into the removed folder: the PATH
// entry and the App Paths entry.
void remove_keys() {
  reg_delete_tree(REG_HKLM, key_release().c_str());
  vec* others = reg_subkeys(REG_HKLM, key_product().c_str());
  if (vec_size(others) == 0) reg_delete_tree(REG_HKLM, key_product().c_str());
  vec_free(others);
  reg_delete_tree(REG_HKLM, key_uninstall().c_str());
  if (var_get("Appname")) {
    std::string app = var_expand("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\[Appname]");
    reg_delete_tree(REG_HKLM, app.c_str());
    reg_prune_empty(REG_HKLM, app);
  }
  path_list_remove(var_expand("[InstDir]/bin"));
  reg_prune_empty(REG_HKLM, key_release());
  reg_prune_empty(REG_HKLM, key_uninstall());
}
