// The installed manifest, removal and repair. An installation leaves a copy
// of the installer without its payload in resources/ and a manifest beside it
// that records the variables, every file and folder made and the shortcuts,
// with the installation folder written as "%InstDir%" so that the record
// still holds when the folder is moved. Removal deletes what the manifest
// lists, directly: the running copy can be deleted too, a folder that still
// holds something of the user's stays, and whatever could not be removed
// after a bounded number of tries is reported, never waited for. Removal
// deletes only what lies inside the folders an installation writes to.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"
#include "wininst_msg_numbers.h"
#include "xalloc.h"

namespace {

constexpr int REMOVE_TRIES = 3;
const char* const ENV_KEY = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string marked(const std::string& s) { return var_mark_instdir(s.c_str()); }

// The entries of a list, each once, in the order they first appear.
std::vector<std::string> unique(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& p : list)
    if (seen.insert(p).second) out.push_back(p);
  return out;
}

// The folders an installation writes to: the installation folder, the
// resources folder's parent when it lies elsewhere, the shortcut folder. A
// manifest that names the root or a system folder as one of them names none.
std::vector<std::string> installation_roots() {
  std::vector<std::string> roots;
  for (const char* name : {"InstDir", "ResDir", "ShortcutFolder"})
    if (const char* v = var_get(name); v && *v && !folder_is_protected(v)) roots.push_back(v);
  return roots;
}

// A recorded file removal may delete: inside one of the roots, with no link
// or file standing in for a folder on the way.
bool removable_file(const std::vector<std::string>& roots, const std::string& path) {
  for (const std::string& root : roots)
    if (path_components_are_folders(root, path, false)) return true;
  return false;
}

// A recorded folder removal may take away when it is empty: one of the roots,
// a folder inside one, or a folder above one (made as its parent; a folder
// is only ever removed when nothing is left in it).
bool removable_folder(const std::vector<std::string>& roots, const std::string& path) {
  for (const std::string& root : roots)
    if (path == root || path_below(path, root) || path_components_are_folders(root, path, true)) return true;
  return false;
}

// The recorded paths removal may touch; the others are reported and left.
std::vector<std::string> removable(const std::vector<std::string>& list, bool folders) {
  std::vector<std::string> out;
  std::vector<std::string> roots = installation_roots();
  for (const std::string& p : list) {
    if (folders ? removable_folder(roots, p) : removable_file(roots, p)) out.push_back(p);
    else message_box(MSG_REMOVE_OUTSIDE, p.c_str());
  }
  return out;
}

// The lines of one section of a manifest text, "%InstDir%" marks replaced.
std::vector<std::string> section_lines(const std::string& text, const char* section) {
  std::vector<std::string> out;
  bool in = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      in = strcasecmp(line.c_str(), (std::string("[") + section + "]").c_str()) == 0;
      continue;
    }
    if (in) out.push_back(var_expand_instdir_mark(line.c_str()));
  }
  return out;
}

std::string slashes(std::string s) {
  for (char& c : s) if (c == '\\') c = '/';
  return s;
}

std::string res_folder() {
  const char* res = var_get("ResDir") ? var_get("ResDir") : var_get("InstDir");
  return std::string(res) + "/resources";
}

void write_sections(FILE* f) {
  fprintf(f, "%s\n[Variables]\n", S.signature.c_str());
  // Resources elsewhere: the copy cannot learn the folder from where it lies.
  if (var_get("ResDir")) fprintf(f, "InstDir=%s\nResDir=%s\n", var_get("InstDir"), var_get("ResDir"));
  for (const std::string& n : S.variable_names) {
    const char* v = var_get(n.c_str());
    if (v) fprintf(f, "%s=%s\n", n.c_str(), marked(v).c_str());
  }
  for (const resource& r : S.resources)
    if (!r.variable.empty() && var_get(r.variable.c_str()))
      fprintf(f, "%s=%s\n", r.variable.c_str(), marked(var_get(r.variable.c_str())).c_str());
  fprintf(f, "[Files]\n");
  for (const std::string& p : unique(S.installed_files)) fprintf(f, "%s\n", marked(p).c_str());
  // Innermost first. The installation folder is among them when an
  // installation made it; one that was there before is not the product's.
  fprintf(f, "[Folders]\n");
  std::vector<std::string> folders = unique(S.installed_folders);
  for (size_t i = folders.size(); i-- > 0;) fprintf(f, "%s\n", marked(folders[i]).c_str());
  fprintf(f, "[Shortcuts]\n");
  for (const shortcut& s : S.shortcuts)
    fprintf(f, "%s=%s%s%s%s%s\n", s.name.c_str(), marked(s.target).c_str(), s.arguments.empty() ? "" : ">",
            s.arguments.c_str(), s.icon.empty() ? "" : ",", s.icon.c_str());
  journal_write(f);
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
  free_names(subs);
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

// An installation into a folder that holds an earlier one: what the earlier
// installations made (inside the folders an installation writes to) and the
// store values they found are kept in the new installed manifest, so that
// removal takes away everything the installations made, and only that.
void previous_install_load() {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file((res_folder() + "/manifest").c_str(), &data, &size)) return;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  std::vector<std::string> files, folders;
  for (const std::string& p : section_lines(text, "Files")) files.push_back(slashes(p));
  for (const std::string& p : section_lines(text, "Folders")) folders.push_back(slashes(p));
  files = removable(files, false);
  folders = removable(folders, true);
  S.installed_files.insert(S.installed_files.begin(), files.begin(), files.end());
  // The installed manifest lists folders innermost first; the list runs outermost first.
  S.installed_folders.insert(S.installed_folders.begin(), folders.rbegin(), folders.rend());
  for (const std::string& line : section_lines(text, "Previous")) journal_read_line(line);
}

void remove_files() {
  std::vector<std::string> files = removable(S.installed_files, false);
  std::vector<std::string> folders;
  for (const std::string& p : removable(S.installed_folders, true))
    if (plat_exists(p)) folders.push_back(p);
  // Deeper folders first, whatever order the installations recorded them in.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  folders = unique(folders);
  int total = (int)(files.size() + folders.size()), done = 0;
  std::vector<std::string> stayed = remove_bounded(files, false, &done, total);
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
  if (kept.empty()) jreg_delete_value(REG_HKLM, ENV_KEY, "PATH");
  else jreg_set_string(REG_HKLM, ENV_KEY, "PATH", kept);
  reg_prune_empty(REG_HKLM, ENV_KEY);
  return true;
}

// The release key; the product key when no other release is left under it;
// the uninstall entry; and what points into the removed folder: the PATH
// entry and the App Paths entry. Then the values the manifest's own registry
// lines and the plug-in replaced, as they were before the first installation,
// and the keys the installations made.
void remove_keys() {
  reg_delete_tree(REG_HKLM, key_release().c_str());
  vec* others = reg_subkeys(REG_HKLM, key_product().c_str());
  if (vec_size(others) == 0) reg_delete_tree(REG_HKLM, key_product().c_str());
  free_names(others);
  reg_delete_tree(REG_HKLM, key_uninstall().c_str());
  if (var_get("Appname")) {
    std::string app = var_expand("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\[Appname]");
    reg_delete_tree(REG_HKLM, app.c_str());
    reg_prune_empty(REG_HKLM, app);
  }
  path_list_remove(var_expand("[InstDir]/bin"));
  reg_prune_empty(REG_HKLM, key_release());
  reg_prune_empty(REG_HKLM, key_uninstall());
  journal_restore_for_removal();
}
