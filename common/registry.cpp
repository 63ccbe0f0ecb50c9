// The registry store: keys and typed values under four roots, kept in one
// text file per root in the store folder ($QUIL18_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/quil18/registry). Key and value names
// compare without regard to case and keep the case they were written with.
// Every change rewrites the root's file through a temporary and a rename,
// holding the store's lock file (".lock" in the store folder) from reading the
// file to its rename, so that programs changing the store at once lose none
// of each other's changes.
//
// File layout: a line "[key]" opens a key; each value is a line
// "name<TAB>type<TAB>data" (name "@" for the default value; type sz, expand_sz,
// binary or dword; data escaped with \\, \t, \n, \r and \xHH, binary data as
// hexadecimal pairs, dwords as eight hexadecimal digits).
#include "registry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os.h"
#include "xalloc.h"

// Keeps no copy of the store in memory: a read parses the root's whole file into a map sorted by
// lower-cased key path and picks one value out of it. A change takes the store lock, loads the
// same map, edits it and writes it all back, so load and save must stay exact mirrors of each
// other, escapes included. Typed getters and setters are thin layers over read_value and
// write_value, which hold values as raw bytes beside a type code. The installation folder and the
// system environment list are ordinary values reached through the same functions.
const char* const REG_PRODUCT_KEY = "Software\\MOR-VEL Software\\QUIL-18\\pro\\9.63";
const char* const REG_RELEASE_KEY = "Software\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2";

namespace {

// The single-value getters refuse longer data with REG_E_MORE_DATA, while reg_enum_values cuts it
// to this length and reports success.
constexpr uint32_t MAX_VALUE = 2048;      // bytes a read returns
// The terminating zero counts, so an expanded string has at most 4099 characters.
constexpr uint32_t MAX_EXPANDED = 4100;   // bytes of an expanded string

// An empty name is the key's default value. A dword is held as its four bytes in the machine's own
// order; only the file has it as hexadecimal text.
struct reg_val {
  std::string name;
  uint32_t type = REG_T_NONE;
  std::string data;    // bytes; strings with their terminating zero
};

struct reg_key {
  // The full path from the root, not just the last part; subkey_names cuts the last part out of
  // it.
  std::string name;            // as written
  std::vector<reg_val> values;
};

// Folds only ASCII letters and leaves other bytes alone, so the length never changes. subkey_names
// depends on that when it maps a position in the folded path to the written one.
std::string lower(std::string s) {
  for (char& c : s) if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// Keys by their lower-cased path; separators "\" (a "/" is taken as one too).
typedef std::map<std::string, reg_key> reg_store;

// Brings a caller's path to the form used in the map: "/Software/Abc/" becomes "Software\Abc".
// Null, "" and "\" all give the empty path. Case is kept here, so lookups still pass the result
// through lower.
std::string clean_key(const char* key) {
  std::string k = key ? key : "";
  for (char& c : k) if (c == '/') c = '\\';
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  return k;
}

// An unknown root code falls to the HKCR file instead of failing.
const char* root_file(int root) {
  switch (root) {
    case REG_HKCC: return "HKCC.reg";
    case REG_HKCU: return "HKCU.reg";
    case REG_HKLM: return "HKLM.reg";
    default: return "HKCR.reg";
  }
}

// A variable that is set but empty counts as not set. Without HOME the store goes below the
// current folder.
std::string store_folder() {
  const char* v = os_getenv("QUIL18_REGISTRY");
  if (v && *v) return v;
  const char* xdg = os_getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/quil18/registry";
  const char* home = os_getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/quil18/registry";
}

std::string store_path(int root) { return store_folder() + "/" + root_file(root); }

// Keeps a key or value on one line with its tabs as separators. "[" is written as \x5B so that a
// value line can never start like a key line. A string's terminating zero is escaped too: the
// bytes of "C:\A" with their zero come out as C:\\A\x00.
std::string escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7F || c == '[' ) { out += "\\x"; out += hex[c >> 4]; out += hex[c & 15]; }
    else out += (char)c;
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses escape and is lenient with hand-edited text: a backslash at the very end stays, and one
// before an unknown letter or an incomplete \x is dropped while the character after it is kept.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '\\' || i + 1 >= s.size()) { out += s[i]; continue; }
    char c = s[++i];
    if (c == 't') out += '\t';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 'x' && i + 2 < s.size() + 0 && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += (char)(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

const char* type_word(uint32_t t) {
  switch (t) {
    case REG_T_SZ: return "sz";
    case REG_T_EXPAND_SZ: return "expand_sz";
    case REG_T_BINARY: return "binary";
    case REG_T_DWORD: return "dword";
    default: return "none";
  }
}

// Tries the codes from REG_T_SZ to REG_T_DWORD, so a new type needs a word in type_word and a code
// within this range. The word "none" is not matched and gives REG_T_NONE, which makes load drop
// the line.
uint32_t type_of_word(const std::string& w) {
  for (uint32_t t = REG_T_SZ; t <= REG_T_DWORD; t++)
    if (w == type_word(t)) return t;
  return REG_T_NONE;
}

std::string decode_data(uint32_t type, const std::string& field) {
  if (type == REG_T_DWORD) {
    // Text that is not hexadecimal gives 0, as strtoul does, so a damaged dword reads as zero
    // instead of being skipped.
    uint32_t v = (uint32_t)strtoul(field.c_str(), nullptr, 16);
    return std::string(reinterpret_cast<const char*>(&v), 4);
  }
  if (type != REG_T_BINARY) return unescape(field);
  std::string out;
  // Steps by whole pairs: a pair with a bad digit is left out and an odd last digit is ignored, so
  // "4A6" gives the one byte 4A.
  for (size_t i = 0; i + 1 < field.size(); i += 2)
    if (hex_digit(field[i]) >= 0 && hex_digit(field[i + 1]) >= 0)
      out += (char)(hex_digit(field[i]) * 16 + hex_digit(field[i + 1]));
  return out;
}

std::string encode_data(const reg_val& v) {
  char buf[16];
  if (v.type == REG_T_DWORD) {
    uint32_t d = 0;
    // Fewer than four bytes leave the rest of d zero and surplus bytes are not written, so the
    // file always gets eight digits.
    memcpy(&d, v.data.data(), v.data.size() < 4 ? v.data.size() : 4);
    snprintf(buf, sizeof buf, "%08X", d);
    return buf;
  }
  if (v.type != REG_T_BINARY) return escape(v.data);
  std::string out;
  for (unsigned char c : v.data) { snprintf(buf, sizeof buf, "%02X", c); out += buf; }
  return out;
}

// Reads a root's file; a missing or unreadable file is an empty store. Lines
// that do not parse are skipped.
reg_store load(int root) {
  reg_store st;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(store_path(root).c_str(), &data, &size)) return st;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  // Points into the map, whose elements do not move when other keys are inserted.
  reg_key* cur = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // Accepts files with CR LF line ends. No data is lost by it, because escape writes a carriage
    // return inside a value as \r.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Two characters are enough: "[]" is the line of the empty path.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string name = unescape(line.substr(1, line.size() - 2));
      // A key that appears twice in the file is merged: its values are appended to the same entry,
      // and the later spelling of the name wins.
      cur = &st[lower(name)];
      cur->name = name;
      continue;
    }
    size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    // Values before the first key line have no owner and are skipped, as are lines with fewer than
    // two tabs.
    if (!cur || t2 == std::string::npos) continue;
    reg_val v;
    std::string n = line.substr(0, t1);
    v.name = n == "@" ? "" : unescape(n);
    v.type = type_of_word(line.substr(t1 + 1, t2 - t1 - 1));
    if (v.type == REG_T_NONE) continue;
    v.data = decode_data(v.type, line.substr(t2 + 1));
    cur->values.push_back(v);
  }
  return st;
}

// Held around each read-change-write of the store; nested holds in one
// process share the one lock. A store whose lock file cannot be made is
// changed without it (the rename still keeps each file whole).
int lock_depth = 0, lock_handle = -1;

// Only the outermost hold touches the lock file. The depth rises even when the folder or lock
// cannot be made, so each take still needs its own drop.
void take_store_lock() {
  if (lock_depth++ > 0) return;
  std::string folder = store_folder();
  if (os_make_folder(folder.c_str())) lock_handle = os_lock_file((folder + "/.lock").c_str());
}

// Unlocks when the last hold ends; a drop without a matching take does nothing.
void drop_store_lock() {
  if (lock_depth == 0 || --lock_depth > 0) return;
  os_unlock_file(lock_handle);
  lock_handle = -1;
}

// Ties a hold to a scope, so the early "not found" returns of the delete functions release the
// lock as well.
class store_lock {
 public:
  store_lock() { take_store_lock(); }
  ~store_lock() { drop_store_lock(); }
  store_lock(const store_lock&) = delete;
  store_lock& operator=(const store_lock&) = delete;
};

// Writes the complete root, since the new file replaces the old one: a key missing from st is gone
// afterwards. On false the caller's change has not been confirmed as stored, which the writers
// report as REG_E_ACCESS.
bool save(int root, const reg_store& st) {
  std::string folder = store_folder();
  if (!os_make_folder(folder.c_str())) return false;
  os_out_file f;
  if (!os_out_open(&f, store_path(root).c_str(), true)) return false;
  for (const auto& [lname, key] : st) {
    fprintf(f.stream, "[%s]\n", escape(key.name).c_str());
    for (const reg_val& v : key.values)
      fprintf(f.stream, "%s\t%s\t%s\n", v.name.empty() ? "@" : escape(v.name).c_str(), type_word(v.type),
              encode_data(v).c_str());
  }
  return os_out_commit(&f);
}

// Null and "" both mean the default value. The result points into the key's vector and is invalid
// once a value is added or erased; with duplicate names the first one is found.
reg_val* find_value(reg_key* k, const char* name) {
  std::string n = lower(name ? name : "");
  for (reg_val& v : k->values)
    if (lower(v.name) == n) return &v;
  return nullptr;
}

// Reads one value of a key: REG_OK, or not found.
uint32_t read_value(int root, const char* key, const char* name, reg_val* out) {
  reg_store st = load(root);
  auto it = st.find(lower(clean_key(key)));
  if (it == st.end()) return REG_E_NOT_FOUND;
  reg_val* v = find_value(&it->second, name);
  if (!v) return REG_E_NOT_FOUND;
  *out = *v;
  return REG_OK;
}

// Creates the key and its parents when needed and stores the value.
uint32_t write_value(int root, const char* key, const char* name, uint32_t type, const std::string& data) {
  store_lock lock;
  reg_store st = load(root);
  std::string k = clean_key(key);
  // Visits each prefix that ends at a separator, and the whole path at i == k.size(): "A\B\C"
  // creates "A", "A\B" and "A\B\C". subkey_names lists only keys with an entry of their own, so
  // parents must not be left out.
  for (size_t i = 0; i <= k.size(); i++) {
    if (i < k.size() && k[i] != '\\') continue;
    reg_key& parent = st[lower(k.substr(0, i))];
    // An existing key keeps the spelling it already has; only a new entry takes the caller's.
    if (parent.name.empty()) parent.name = k.substr(0, i);
  }
  reg_key& rk = st[lower(k)];
  reg_val* v = find_value(&rk, name);
  if (!v) {
    rk.values.push_back(reg_val());
    v = &rk.values.back();
    v->name = name ? name : "";
  }
  // An existing value is replaced in type and data but keeps its place in the file and the case of
  // its name.
  v->type = type;
  v->data = data;
  return save(root, st) ? REG_OK : REG_E_ACCESS;
}

// %NAME% references replaced by the environment's values (left as they are
// when the variable is not set).
std::string expand_env(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    // A "%" with no partner is copied as plain text.
    size_t end = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
    if (end == std::string::npos) { out += s[i]; continue; }
    std::string name = s.substr(i + 1, end - i - 1);
    const char* v = name.empty() ? nullptr : os_getenv(name.c_str());
    // Copies just the "%" and goes on behind it, so the closing one may still open a real
    // reference. In "100% of %HOME%" the first pair encloses " of ", which is not set, and %HOME%
    // is then still found.
    if (!v) { out += s[i]; continue; }
    out += v;
    // Continues after the closing "%", so percent signs inside the inserted value are not expanded
    // again.
    i = end;
  }
  return out;
}

// Makes the caller's copy, a new block to be freed by the caller. A zero is added when the stored
// bytes lack one, so the result is a valid C string and size counts that zero.
reg_value string_result(const reg_val& v) {
  reg_value r;
  std::string data = v.data;
  if (data.empty() || data.back() != 0) data += '\0';
  if (v.type == REG_T_EXPAND_SZ) {
    // c_str() ends the text at its first zero, so the stored terminator does not land in the
    // middle of the expanded string.
    data = expand_env(std::string(data.c_str())) + '\0';
    if (data.size() > MAX_EXPANDED) { r.error = REG_E_MORE_DATA; return r; }
  }
  r.data = static_cast<char*>(xalloc(data.size()));
  memcpy(r.data, data.data(), data.size());
  r.size = (uint32_t)data.size();
  return r;
}

std::vector<std::string> subkey_names(int root, const char* key) {
  std::vector<std::string> names;
  reg_store st = load(root);
  std::string k = lower(clean_key(key));
  if (!st.count(k)) return names;
  std::string prefix = k.empty() ? "" : k + "\\";
  for (const auto& [lname, rk] : st) {
    // The separator in the prefix keeps "abcd" from counting as below "abc", and the size test
    // leaves out the key itself.
    if (lname.size() <= prefix.size() || lname.compare(0, prefix.size(), prefix) != 0) continue;
    // A further separator means a grandchild; only direct children are listed.
    if (lname.find('\\', prefix.size()) != std::string::npos) continue;
    // Takes the last part in its written case, counted from the end. For "software\abc" under
    // "software" the sizes are 12 and 9, so the last 3 characters of the stored name are used.
    names.push_back(rk.name.substr(rk.name.size() - (lname.size() - prefix.size())));
  }
  return names;
}

}  // namespace

const char* reg_root_name(int root) {
  switch (root) {
    case REG_HKCC: return "HKEY_CURRENT_CONFIG";
    case REG_HKCU: return "HKEY_CURRENT_USER";
    case REG_HKLM: return "HKEY_LOCAL_MACHINE";
    default: return "HKEY_CLASSES_ROOT";
  }
}

// The rights are accepted but have no effect. On an error *out is left untouched, so a caller may
// set its default beforehand.
uint32_t reg_get_dword_ex(int root, const char* key, const char* name, uint32_t* out, uint32_t rights) {
  (void)rights;
  reg_val v;
  uint32_t err = read_value(root, key, name, &v);
  if (err) return err;
  if (v.type != REG_T_DWORD || v.data.size() != 4) return REG_E_TYPE;
  memcpy(out, v.data.data(), 4);
  return REG_OK;
}

uint32_t reg_get_dword(int root, const char* key, const char* name, uint32_t* out) {
  return reg_get_dword_ex(root, key, name, out, 0);
}

uint32_t reg_product_get_dword(const char* name, uint32_t* out) {
  return reg_get_dword(REG_HKLM, REG_PRODUCT_KEY, name, out);
}

// The type is checked before the length, and the length limit applies to the stored bytes; an
// expandable string is measured again after expansion. Each error leaves data null.
reg_value reg_get_string_ex(int root, const char* key, const char* name, uint32_t rights) {
  (void)rights;
  reg_value r;
  reg_val v;
  r.error = read_value(root, key, name, &v);
  if (r.error) return r;
  if (v.type != REG_T_SZ && v.type != REG_T_EXPAND_SZ) { r.error = REG_E_TYPE; return r; }
  if (v.data.size() > MAX_VALUE) { r.error = REG_E_MORE_DATA; return r; }
  return string_result(v);
}

reg_value reg_get_string(int root, const char* key, const char* name) {
  return reg_get_string_ex(root, key, name, 0);
}

// Drops the error code: null stands for a missing value, a wrong type and a string that is too
// long alike.
char* reg_product_get_string(const char* name) {
  return reg_get_string(REG_HKLM, REG_PRODUCT_KEY, name).data;
}

reg_value reg_get_binary(int root, const char* key, const char* name) {
  reg_value r;
  reg_val v;
  r.error = read_value(root, key, name, &v);
  if (r.error) return r;
  if (v.type != REG_T_BINARY) { r.error = REG_E_TYPE; return r; }
  if (v.data.size() > MAX_VALUE) { r.error = REG_E_MORE_DATA; return r; }
  r.data = static_cast<char*>(xalloc(v.data.size()));
  memcpy(r.data, v.data.data(), v.data.size());
  r.size = (uint32_t)v.data.size();
  return r;
}

// An absent key gives an empty vector, the same as a key without subkeys; reg_enum_keys tells the
// two apart.
vec* reg_subkeys(int root, const char* key) {
  vec* out = vec_new();
  for (const std::string& n : subkey_names(root, key)) vec_push(out, xstrdup(n.c_str()));
  return out;
}

// key and names are allocated before the lookup, so the caller has them to free even when error is
// REG_E_NOT_FOUND.
reg_key_list reg_enum_keys(int root, const char* key) {
  reg_key_list r;
  r.root = root;
  r.key = xstrdup(key ? key : "");
  r.names = vec_new();
  reg_store st = load(root);
  if (!st.count(lower(clean_key(key)))) { r.error = REG_E_NOT_FOUND; return r; }
  for (const std::string& n : subkey_names(root, key)) vec_push(r.names, xstrndup(n.c_str(), 127));
  r.count = vec_size(r.names);
  return r;
}

// Appends new entries to out without clearing it. Expandable strings are delivered as stored, with
// their %NAME% references unexpanded.
uint32_t reg_enum_values(vec* out, int root, const char* key) {
  reg_store st = load(root);
  auto it = st.find(lower(clean_key(key)));
  if (it == st.end()) return REG_E_NOT_FOUND;
  for (const reg_val& v : it->second.values) {
    reg_value_entry* e = xnew<reg_value_entry>();
    e->name = xstrndup(v.name.c_str(), 128);
    size_t n = v.data.size() < MAX_VALUE ? v.data.size() : MAX_VALUE;
    e->data = static_cast<char*>(xalloc(n + 1));
    memcpy(e->data, v.data.data(), n);
    e->size = (uint32_t)n;
    e->type = v.type;
    vec_push(out, e);
  }
  return REG_OK;
}

// Stores the four bytes in the machine's order, which reg_get_dword_ex copies straight back.
uint32_t reg_set_dword(int root, const char* key, const char* name, uint32_t value) {
  return write_value(root, key, name, REG_T_DWORD, std::string(reinterpret_cast<const char*>(&value), 4));
}

uint32_t reg_set_binary(int root, const char* key, const char* name, const void* data, uint32_t size) {
  return write_value(root, key, name, REG_T_BINARY, std::string(static_cast<const char*>(data), size));
}

// Null is stored as the empty string. The appended zero becomes part of the stored data, as string
// values expect.
uint32_t reg_set_string(int root, const char* key, const char* name, const char* value) {
  return write_value(root, key, name, REG_T_SZ, std::string(value ? value : "") + '\0');
}

uint32_t reg_set_expand_string(int root, const char* key, const char* name, const char* value) {
  return write_value(root, key, name, REG_T_EXPAND_SZ, std::string(value ? value : "") + '\0');
}

uint32_t reg_product_set_dword(const char* name, uint32_t value) {
  return reg_set_dword(REG_HKLM, REG_PRODUCT_KEY, name, value);
}

// A key stays in the store when its last value goes. When nothing matches, the file is not
// rewritten.
uint32_t reg_delete_value(int root, const char* key, const char* name) {
  store_lock lock;
  reg_store st = load(root);
  auto it = st.find(lower(clean_key(key)));
  if (it == st.end()) return REG_E_NOT_FOUND;
  std::vector<reg_val>& vals = it->second.values;
  std::string n = lower(name ? name : "");
  for (size_t i = 0; i < vals.size(); i++) {
    if (lower(vals[i].name) != n) continue;
    // The erase shifts the later values down, which does no harm because the function returns at
    // once.
    vals.erase(vals.begin() + (long)i);
    return save(root, st) ? REG_OK : REG_E_ACCESS;
  }
  return REG_E_NOT_FOUND;
}

// Deletes the key with every key below it.
uint32_t reg_delete_tree(int root, const char* key) {
  store_lock lock;
  reg_store st = load(root);
  std::string k = lower(clean_key(key));
  if (!st.count(k)) return REG_E_NOT_FOUND;
  // With the separator added, deleting "abc" removes "abc\x" but leaves "abcd" alone.
  std::string prefix = k + "\\";
  for (auto it = st.begin(); it != st.end();) {
    bool below = it->first == k || it->first.compare(0, prefix.size(), prefix) == 0;
    // erase returns the next element; the erased iterator itself must not be advanced.
    it = below ? st.erase(it) : std::next(it);
  }
  return save(root, st) ? REG_OK : REG_E_ACCESS;
}

// Must be paired with reg_release_store, as the lock stays held until the depth is back at zero.
// Setters called in between only raise and lower the depth.
void reg_hold_store() { take_store_lock(); }

void reg_release_store() { drop_store_lock(); }

// Indexed by inst_dir, so the order must match that enum and the range check in reg_install_dir
// must cover its last entry.
static const char* const SUB_FOLDERS[] = {"", "bin", "lib", "help", "include", "dat", "sources", "resources"};

// The installation folder: the instdir value of the release key, else the
// running program's path less its file and its folder.
char* reg_install_dir(int kind) {
  if (kind < 0 || kind > DIR_RESOURCES) return nullptr;
  reg_value v = reg_get_string(REG_HKLM, REG_RELEASE_KEY, "instdir");
  // Takes over the block from the lookup; an empty instdir counts as missing.
  char* folder = v.error == REG_OK && v.data && *v.data ? v.data : nullptr;
  if (!folder) {
    free(v.data);
    char* program = os_program_path();
    // Two steps up: /opt/q/bin/prog gives /opt/q/bin and then /opt/q.
    char* bin = os_dirname(program);
    folder = bin ? os_dirname(bin) : nullptr;
    free(program);
    free(bin);
    if (!folder) return nullptr;
  }
  if (kind == DIR_INST) return folder;
  char* path = os_path_join(folder, SUB_FOLDERS[kind]);
  free(folder);
  return path;
}

// The result is a new string in both cases, so the caller can always free it; null means that no
// installation folder was found.
char* reg_install_path(int kind, const char* name) {
  if (os_path_is_absolute(name)) return xstrdup(name);
  char* dir = reg_install_dir(kind);
  if (!dir) return nullptr;
  char* path = os_path_join(dir, name);
  free(dir);
  return path;
}

uint32_t reg_set_install_dir(const char* folder) {
  return reg_set_string(REG_HKLM, REG_RELEASE_KEY, "instdir", folder);
}

static const char* const ENV_KEY = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

static bool contains_nocase(const char* hay, const char* needle) {
  size_t n = strlen(needle);
  for (const char* p = hay; *p; p++)
    if (os_strnicmp(p, needle, n) == 0) return true;
  return n == 0;
}

// Adds value to a list variable (mode 0) or sets the variable (mode 1) in the
// system environment the store keeps.
int reg_env_add(int mode, const char* variable, const char* value) {
  if (mode != 0 && mode != 1) return 0;
  if (!(os_version_flags() & OS_NT)) return 0;
  // Starts as the bare value, which is what gets written in mode 1 and when the variable does not
  // exist yet.
  std::string result = value;
  // Covers the read and the write together, so no entry added by another program is lost between
  // them; the lock inside reg_set_string nests in this one.
  store_lock lock;
  if (mode == 0) {
    reg_value old = reg_get_string(REG_HKLM, ENV_KEY, variable);
    if (old.error == REG_OK && old.data) {
      if (contains_nocase(old.data, value)) { free(old.data); return 1; }
      std::string o = old.data;
      // Adds ";" only where one is needed: "a" and "a;" both become "a;c" when "c" is added, and
      // an empty list becomes "c".
      result = o + (o.empty() || o.back() == ';' ? "" : ";") + value;
    }
    free(old.data);
  }
  return reg_set_string(REG_HKLM, ENV_KEY, variable, result.c_str()) == REG_OK ? 1 : 0;
}
