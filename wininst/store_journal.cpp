// The store as it was before the run. Every value the installer writes or
// deletes is noted first with what it held (its type and bytes, or that it
// was absent), and every key on its way with whether it existed. A run that
// fails puts each noted value back, newest first, and takes out the keys it
// made that are left empty; a value another program changed after this run
// wrote it (an installation beside this one) is left as that program wrote it: the tools never see an installation folder whose
// files are not in place. The notes of the first installation into a folder
// go into its installed manifest ([Previous]), so that removal gives back the
// values the manifest's own registry lines and the plug-in replaced.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "registry.h"

namespace {

const char* const ENV_KEY = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char* const APP_PATHS = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

struct value_note {
  int root = 0;
  std::string key, name;
  bool existed = false;
  uint32_t type = 0;
  std::string data;
  bool wrote_exists = false;   // what this run's last write left (run notes only)
  uint32_t wrote_type = 0;
  std::string wrote_data;
};
struct key_note {
  int root = 0;
  std::string key;
  bool existed = false;
};

std::vector<value_note> run_values, kept_values;   // this run's; the first installation's
std::vector<key_note> run_keys, kept_keys;
bool active = false;

bool same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

template <typename T> bool has_value(const std::vector<T>& list, int root, const std::string& key, const std::string& name) {
  for (const T& n : list)
    if (n.root == root && same(n.key, key) && same(n.name, name)) return true;
  return false;
}

bool has_key(const std::vector<key_note>& list, int root, const std::string& key) {
  for (const key_note& n : list)
    if (n.root == root && same(n.key, key)) return true;
  return false;
}

bool key_exists(int root, const std::string& key) {
  vec* values = vec_new();
  uint32_t rc = reg_enum_values(values, root, key.c_str());
  for (uint32_t i = 0; i < vec_size(values); i++) {
    reg_value_entry* e = static_cast<reg_value_entry*>(vec_get(values, i));
    free(e->name), free(e->data), free(e);
  }
  vec_free(values);
  return rc == REG_OK;
}

value_note read_value(int root, const std::string& key, const std::string& name) {
  value_note n;
  n.root = root, n.key = key, n.name = name;
  vec* values = vec_new();
  reg_enum_values(values, root, key.c_str());
  for (uint32_t i = 0; i < vec_size(values); i++) {
    reg_value_entry* e = static_cast<reg_value_entry*>(vec_get(values, i));
    if (!n.existed && strcasecmp(e->name, name.c_str()) == 0) {
      n.existed = true;
      n.type = e->type;
      n.data.assign(e->data, e->size);
    }
    free(e->name), free(e->data), free(e);
  }
  vec_free(values);
  return n;
}

// The key and each key above it, as they are before the first write.
void note_keys(int root, const std::string& key) {
  for (size_t i = 0; i <= key.size(); i++) {
    if (i < key.size() && key[i] != '\\') continue;
    std::string k = key.substr(0, i);
    if (k.empty() || has_key(run_keys, root, k)) continue;
    key_note n;
    n.root = root, n.key = k, n.existed = key_exists(root, k);
    run_keys.push_back(n);
    if (!has_key(kept_keys, root, k)) kept_keys.push_back(n);
  }
}

void note_value(int root, const std::string& key, const std::string& name) {
  if (!active) return;
  note_keys(root, key);
  if (has_value(run_values, root, key, name)) return;
  value_note n = read_value(root, key, name);
  run_values.push_back(n);
  if (!has_value(kept_values, root, key, name)) kept_values.push_back(n);
}

// After a journalled write: what the value holds now, as this run left it.
void note_written(int root, const std::string& key, const std::string& name) {
  if (!active) return;
  for (value_note& n : run_values) {
    if (n.root != root || !same(n.key, key) || !same(n.name, name)) continue;
    value_note now = read_value(root, key, name);
    n.wrote_exists = now.existed, n.wrote_type = now.type, n.wrote_data = now.data;
    return;
  }
}

bool still_as_written(const value_note& n) {
  value_note now = read_value(n.root, n.key, n.name);
  if (now.existed != n.wrote_exists) return false;
  return !now.existed || (now.type == n.wrote_type && now.data == n.wrote_data);
}

void put_back(const value_note& n) {
  if (!n.existed) {
    reg_delete_value(n.root, n.key.c_str(), n.name.c_str());
    return;
  }
  std::string text = n.data.substr(0, n.data.find('\0'));
  uint32_t dword = 0;
  switch (n.type) {
    case REG_T_SZ: reg_set_string(n.root, n.key.c_str(), n.name.c_str(), text.c_str()); break;
    case REG_T_EXPAND_SZ: reg_set_expand_string(n.root, n.key.c_str(), n.name.c_str(), text.c_str()); break;
    case REG_T_DWORD:
      memcpy(&dword, n.data.data(), n.data.size() < 4 ? n.data.size() : 4);
      reg_set_dword(n.root, n.key.c_str(), n.name.c_str(), dword);
      break;
    default: reg_set_binary(n.root, n.key.c_str(), n.name.c_str(), n.data.data(), (uint32_t)n.data.size());
  }
}

// The keys that did not exist before, deepest first, when nothing is left in them.
void prune_made_keys(const std::vector<key_note>& keys) {
  std::vector<key_note> made;
  for (const key_note& k : keys)
    if (!k.existed) made.push_back(k);
  std::stable_sort(made.begin(), made.end(), [](const key_note& a, const key_note& b) { return a.key.size() > b.key.size(); });
  for (const key_note& k : made) {
    vec* values = vec_new();
    uint32_t rc = reg_enum_values(values, k.root, k.key.c_str());
    uint32_t n_values = vec_size(values);
    for (uint32_t i = 0; i < n_values; i++) {
      reg_value_entry* e = static_cast<reg_value_entry*>(vec_get(values, i));
      free(e->name), free(e->data), free(e);
    }
    vec_free(values);
    if (rc != REG_OK || n_values) continue;
    vec* subs = reg_subkeys(k.root, k.key.c_str());
    uint32_t n_subs = vec_size(subs);
    free_names(subs);
    if (!n_subs) reg_delete_tree(k.root, k.key.c_str());
  }
}

bool key_at_or_below(const std::string& key, const std::string& top) {
  return key.size() >= top.size() && strncasecmp(key.c_str(), top.c_str(), top.size()) == 0 &&
         (key.size() == top.size() || key[top.size()] == '\\');
}

// What removal undoes by its own rules: the release key, the uninstall entry,
// the App Paths entry, the PATH entry and the product's language.
bool removal_owns(const value_note& n) {
  if (n.root != REG_HKLM) return false;
  if (key_at_or_below(n.key, key_release()) || key_at_or_below(n.key, key_uninstall()) || key_at_or_below(n.key, APP_PATHS))
    return true;
  if (same(n.key, ENV_KEY) && same(n.name, "PATH")) return true;
  return same(n.key, key_product()) && same(n.name, "language");
}

std::string hex(const std::string& data) {
  static const char* const DIGITS = "0123456789abcdef";
  std::string out;
  for (unsigned char c : data) out += DIGITS[c >> 4], out += DIGITS[c & 15];
  return out;
}

std::string unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) out += (char)strtoul(text.substr(i, 2).c_str(), nullptr, 16);
  return out;
}

std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

}  // namespace

void journal_begin() {
  active = true;
  run_values.clear();
  run_keys.clear();
}

void journal_end() {
  active = false;
  run_values.clear();
  run_keys.clear();
}

void journal_rollback() {
  if (!active) return;
  active = false;
  reg_hold_store();
  for (size_t i = run_values.size(); i-- > 0;)
    if (still_as_written(run_values[i])) put_back(run_values[i]);
  prune_made_keys(run_keys);
  reg_release_store();
  run_values.clear();
  run_keys.clear();
}

// Each journalled change notes the value before it and what it left, all
// under one hold of the store.
uint32_t jreg_set_string(int root, const std::string& key, const char* name, const std::string& value) {
  reg_hold_store();
  note_value(root, key, name);
  uint32_t rc = reg_set_string(root, key.c_str(), name, value.c_str());
  note_written(root, key, name);
  reg_release_store();
  return rc;
}

uint32_t jreg_set_dword(int root, const std::string& key, const char* name, uint32_t value) {
  reg_hold_store();
  note_value(root, key, name);
  uint32_t rc = reg_set_dword(root, key.c_str(), name, value);
  note_written(root, key, name);
  reg_release_store();
  return rc;
}

uint32_t jreg_delete_value(int root, const std::string& key, const char* name) {
  reg_hold_store();
  note_value(root, key, name);
  uint32_t rc = reg_delete_value(root, key.c_str(), name);
  note_written(root, key, name);
  reg_release_store();
  return rc;
}

void jreg_env_add(const std::string& entry) {
  reg_hold_store();
  note_value(REG_HKLM, ENV_KEY, "PATH");
  reg_env_add(0, "PATH", entry.c_str());
  note_written(REG_HKLM, ENV_KEY, "PATH");
  reg_release_store();
}

// V<TAB>root<TAB>key<TAB>name<TAB>type or "-"<TAB>bytes in hex; K<TAB>root<TAB>key<TAB>0 or 1.
void journal_write(FILE* f) {
  fprintf(f, "[Previous]\n");
  for (const key_note& k : kept_keys) fprintf(f, "K\t%d\t%s\t%d\n", k.root, k.key.c_str(), k.existed ? 1 : 0);
  for (const value_note& n : kept_values)
    fprintf(f, "V\t%d\t%s\t%s\t%s\t%s\n", n.root, n.key.c_str(), n.name.c_str(),
            n.existed ? std::to_string(n.type).c_str() : "-", hex(n.data).c_str());
}

// One [Previous] line of an installed manifest; the first note of a value wins.
void journal_read_line(const std::string& line) {
  std::vector<std::string> f = tab_fields(line);
  if (f.size() >= 4 && f[0] == "K") {
    key_note k;
    k.root = atoi(f[1].c_str()), k.key = f[2], k.existed = f[3] == "1";
    if (!has_key(kept_keys, k.root, k.key)) kept_keys.push_back(k);
  } else if (f.size() >= 5 && f[0] == "V") {
    value_note n;
    n.root = atoi(f[1].c_str()), n.key = f[2], n.name = f[3];
    n.existed = f[4] != "-";
    n.type = n.existed ? (uint32_t)strtoul(f[4].c_str(), nullptr, 10) : 0;
    n.data = f.size() > 5 ? unhex(f[5]) : "";
    if (!has_value(kept_values, n.root, n.key, n.name)) kept_values.push_back(n);
  }
}

// Removal: the values noted by the first installation put back, except those
// removal undoes by its own rules, then the keys the installations made and
// that are left empty.
void journal_restore_for_removal() {
  for (size_t i = kept_values.size(); i-- > 0;)
    if (!removal_owns(kept_values[i])) put_back(kept_values[i]);
  prune_made_keys(kept_keys);
}

void free_names(vec* names) {
  for (uint32_t i = 0; i < vec_size(names); i++) free(vec_get(names, i));
  vec_free(names);
}
