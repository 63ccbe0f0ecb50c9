// The manifest: the installer's script. After the signature line come
// sections, each opened by its name in brackets: [Resources], [Variables],
// [Features], [Registry], [Components], [Shortcuts] in the payload's
// manifest; [Variables], [Files], [Folders], [Shortcuts] in the installed one;
// [Run] ends it. One reader per section, one table of section readers; every
// grammar error ends the run with its own text. Keys inside a section are
// prefixes matched in any case. A value runs to the end of its line, "="
// signs included.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "texts.h"
#include "wininst_msg_numbers.h"

// Shared by the readers below, which append to its lists. The command line is read first, so
// S.dropped is already filled when [Components] asks which names to skip.
installer_state S;

namespace {

// ---- lines ----
std::vector<std::string> lines;   // the significant lines, trimmed
size_t next_line = 0;

// A line ends at "\r" or "\n", so a "\r\n" pair yields an empty piece between them, which is
// dropped along with blank lines. Stored lines are therefore never empty. A ";" makes a comment
// only as the first character after trimming; further along it belongs to the value.
void split_lines(const std::string& text) {
  lines.clear();
  next_line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    size_t a = pos, b = end;
    while (a < b && isspace((unsigned char)text[a])) a++;
    while (b > a && isspace((unsigned char)text[b - 1])) b--;
    if (a < b && text[a] != ';') lines.push_back(text.substr(a, b - a));
    pos = end + 1;
  }
}

// The next line with its "%InstDir%" marks replaced; false at the end.
bool read_line(std::string* line) {
  if (next_line >= lines.size()) return false;
  *line = var_expand_instdir_mark(lines[next_line++].c_str());
  return true;
}

// Valid only straight after a read_line that returned true. The line is kept in its raw form, so
// reading it again replaces its marks afresh.
void push_back_line() { next_line--; }

// Reads the next line of a section; false at the end or at the next header,
// which is left for the top level.
bool section_line(std::string* line) {
  if (!read_line(line)) return false;
  if ((*line)[0] != '[') return true;
  push_back_line();
  return false;
}

// The key passed in includes its "=", so the rest of the line is the value: "installer=a/b"
// against "Installer=" gives "a/b". On false, value keeps what it held.
bool key_is(const std::string& line, const char* key, std::string* value) {
  size_t n = strlen(key);
  if (strncasecmp(line.c_str(), key, n) != 0) return false;
  *value = line.substr(n);
  return true;
}

std::string slashes(std::string s) {
  for (char& c : s) if (c == '\\') c = '/';
  return s;
}

// A relative path that stays below its folder: no "..", not absolute.
bool path_is_inside(const std::string& p) {
  if (!p.empty() && p[0] == '/') return false;
  size_t start = 0;
  // The test is "<=" so that the piece after the last slash is checked too: "a/.." is cut into "a"
  // and ".." and refused, while "a/..b" passes. An empty path passes as well. Only "/" separates
  // pieces, so callers turn backslashes round first.
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (p.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// "name=value": false when there is no "=" or no name.
bool split_assignment(const std::string& line, std::string* name, std::string* value) {
  // The first "=" divides the line: "A=b=c" gives the name "A" and the value "b=c". Blanks beside
  // the "=" stay in the name or the value.
  size_t eq = line.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = line.substr(0, eq);
  *value = line.substr(eq + 1);
  return true;
}

// %NAME% references to the environment, kept when the variable is not set.
std::string expand_environment(const std::string& s) {
  std::string out;
  // For "%HOME%/x" the name runs between the marks at 0 and 5; i then moves to 5 and the loop's
  // own step passes the closing mark. An unset name, or an empty one as in "%%", copies just the
  // opening mark, so the next mark may open a reference of its own. Text put in from the
  // environment is not expanded again.
  for (size_t i = 0; i < s.size() && out.size() < 4096; i++) {
    size_t end = s[i] == '%' ? s.find('%', i + 1) : std::string::npos;
    const char* v = end != std::string::npos && end > i + 1 ? os_getenv(s.substr(i + 1, end - i - 1).c_str()) : nullptr;
    if (!v) { out += s[i]; continue; }
    out += v;
    i = end;
  }
  // The loop stops once 4096 characters are reached, but the last value added may run past that,
  // so the excess is cut here.
  return out.substr(0, 4096);
}

// ---- sections ----

// NAME=file<TAB>size: the next record goes to [TmpDir]/file.
void read_resources() {
  // Each line takes one record from the payload, so the order of the lines must be the order of
  // the records.
  std::string line, name, value;
  while (section_line(&line)) {
    if (!split_assignment(line, &name, &value)) fatal_error("%s", TXT_BAD_RESOURCES);
    size_t tab = value.find('\t');
    std::string file = value.substr(0, tab);
    // The file must be a bare name with a tab after it; a separator or ".." could otherwise lead
    // the extraction out of TmpDir.
    if (file.empty() || tab == std::string::npos || file.find_first_of("/\\") != std::string::npos || file == "." ||
        file == "..")
      fatal_error("%s", TXT_BAD_RESOURCES);
    std::string size_text = value.substr(tab + 1);
    // Whatever follows a second tab is ignored: "120<TAB>x" leaves "120".
    size_text = size_text.substr(0, size_text.find('\t'));
    char* end = nullptr;
    unsigned long size = strtoul(size_text.c_str(), &end, 10);
    // The whole text must be a number, and it must fit the 32 bits that extract_record is given.
    if (size_text.empty() || *end || size > UINT32_MAX) fatal_error("%s", TXT_BAD_RESOURCES);
    std::string path = std::string(var_get("TmpDir") ? var_get("TmpDir") : ".") + "/" + file;
    // Registered before the extraction, so the path is already on the cleanup list if the
    // extraction ends the run halfway.
    cleanup_add(path);
    extract_record(&path, (uint32_t)size, 0644);
    resource r;
    r.name = file;
    r.source = path;
    r.variable = name;
    r.size = (uint32_t)size;
    S.resources.push_back(r);
    var_set(name.c_str(), path.c_str());
  }
  S.installed_files.clear();
}

void read_variables() {
  std::string line, name, value;
  while (section_line(&line)) {
    if (!split_assignment(line, &name, &value)) fatal_error("%s", TXT_BAD_VARIABLES);
    var_set(name.c_str(), expand_environment(value).c_str());
    bool known = false;
    // A variable set twice is listed once, under its first spelling, as names are compared without
    // regard to case.
    for (const std::string& n : S.variable_names) known = known || strcasecmp(n.c_str(), name.c_str()) == 0;
    if (!known) S.variable_names.push_back(name);
  }
  // Called after the last line, when every value of the section has been set.
  var_init_locations();
}

// Each blank met after at least 60 characters since the last line break
// becomes a line break.
std::string wrap_errmess(const std::string& s) {
  // A blank is overwritten in place, so the length never changes. The counter starts again at each
  // break: a blank with 60 characters before it on its line becomes a break, one with 59 before it
  // is counted and stays.
  std::string out = s;
  size_t since = 0;
  for (char& c : out) {
    if (c == '\n') since = 0;
    else if (c == ' ' && since >= 60) { c = '\n'; since = 0; continue; }
    else since++;
  }
  return out;
}

// Returns f so that a caller can go straight on to a member. fatal_error does not come back, so
// the result is never null.
feature* need_feature(feature* f, const char* key) {
  if (!f) fatal_error(TXT_NO_FEATURE_BEFORE, key);
  return f;
}

// name<TAB>size[<TAB>mode]: a file of the latest folder.
void feature_file(feature* f, const std::string& line) {
  if (!f || f->folders.empty()) fatal_error("%s", TXT_FILE_NO_FOLDER);
  file_entry e;
  // "tool.h<TAB>512<TAB>644" gives size 512 and mode 0644, the mode being read as octal. With
  // parts left out, size and mode keep the defaults of file_entry.
  size_t tab = line.find('\t');
  e.name = line.substr(0, tab);
  if (tab != std::string::npos) {
    std::string rest = line.substr(tab + 1);
    size_t tab2 = rest.find('\t');
    e.size = (uint32_t)strtoul(rest.substr(0, tab2).c_str(), nullptr, 10);
    // The mask keeps the permission bits only, so a manifest cannot ask for set-user-id or the
    // like.
    if (tab2 != std::string::npos) e.mode = (uint32_t)strtoul(rest.substr(tab2 + 1).c_str(), nullptr, 8) & 0777;
  }
  if (e.name.empty() || e.name.find_first_of("/\\") != std::string::npos || e.name == "." || e.name == "..")
    fatal_error("%s", TXT_BAD_FEATURES);
  f->folders.back().files.push_back(e);
}

void feature_folder(feature* f, const std::string& line) {
  need_feature(f, "folder");
  // Backslashes are turned before the check, so "..\x\" is refused just as "../x/" is. "lib\sub\"
  // is stored as "lib/sub".
  std::string p = slashes(line);
  while (!p.empty() && p.back() == '/') p.pop_back();
  if (!path_is_inside(p)) fatal_error("%s", TXT_BAD_FEATURES);
  folder_entry fe;
  fe.path = p;
  f->folders.push_back(fe);
}

// Installer=path-or-URL[<TAB>size], then Alternate= and Arguments= lines.
void feature_installer(feature* f, const std::string& value) {
  installer_entry e;
  size_t tab = value.find_last_of('\t');
  e.path = value.substr(0, value.find('\t'));
  // The size belongs to the feature, not to this installer entry: with several Installer= lines,
  // the last one that gives a size decides.
  if (tab != std::string::npos) f->installer_size = (uint32_t)strtoul(value.substr(tab + 1).c_str(), nullptr, 10);
  f->installers.push_back(e);
}

// Runs after the whole section is read, so Requires= may name a feature that comes further down.
// Prerequisites are indexes into S.features; a name that matches no feature adds none.
void resolve_requires() {
  for (feature& f : S.features) {
    if (f.description.empty()) f.description = f.name;
    for (const std::string& r : f.requires_names)
      for (size_t i = 0; i < S.features.size(); i++)
        if (strcasecmp(S.features[i].name.c_str(), r.c_str()) == 0) f.prerequisites.push_back((int)i);
  }
}

struct feature_key {
  const char* key;
  void (*apply)(feature* f, const std::string& value);
};

// The lambdas capture nothing, which lets them stand as plain function pointers. Each passes f
// through need_feature, since a key may come before the first Feature= line.
const feature_key FEATURE_KEYS[] = {
    {"Errmess=", [](feature* f, const std::string& v) { need_feature(f, "Errmess")->errmess = wrap_errmess(v); }},
    {"Regkey=", [](feature* f, const std::string& v) { need_feature(f, "Regkey")->regkey = v; }},
    {"HKCR=", [](feature* f, const std::string& v) { need_feature(f, "HKCR")->hkcr = v; }},
    {"Minversion=", [](feature* f, const std::string& v) { need_feature(f, "Minversion")->minversion = v; }},
    {"Maxversion=", [](feature* f, const std::string& v) { need_feature(f, "Maxversion")->maxversion = v; }},
    {"Requires=", [](feature* f, const std::string& v) { need_feature(f, "Requires")->requires_names.push_back(v); }},
    {"DriverInf=", [](feature* f, const std::string& v) { need_feature(f, "DriverInf")->driver_inf = v; }},
    {"DriverDevice=", [](feature* f, const std::string& v) { need_feature(f, "DriverDevice")->driver_device = v; }},
};

void read_features() {
  // Set even for an empty section. find_feature insists on it, so [Features] must come before a
  // [Components] section that names features.
  S.has_features = true;
  feature* f = nullptr;
  bool in_installer = false;
  std::string line, value;
  while (section_line(&line)) {
    // Alternate= and Arguments= count only directly after Installer= or after one another; any
    // other line closes the group. Outside a group they match no key and are read as a folder or
    // file line.
    bool was_installer = in_installer;
    in_installer = false;
    if (key_is(line, "Feature=", &value)) {
      // Adding an element may move the whole vector, so f is taken again from back() and no older
      // pointer is used.
      S.features.push_back(feature());
      f = &S.features.back();
      f->name = value;
      continue;
    }
    if (key_is(line, "Description=", &value)) {
      if (!f) fatal_error("%s", TXT_DESC_NO_FEATURE);
      f->description = value;
      continue;
    }
    if (was_installer && key_is(line, "Alternate=", &value)) {
      f->installers.back().alternates.push_back(value);
      in_installer = true;
      continue;
    }
    if (was_installer && key_is(line, "Arguments=", &value)) {
      f->installers.back().arguments = value;
      in_installer = true;
      continue;
    }
    if (key_is(line, "Installer=", &value)) {
      feature_installer(need_feature(f, "Installer"), value);
      in_installer = true;
      continue;
    }
    bool done = false;
    for (const feature_key& k : FEATURE_KEYS)
      if (!done && key_is(line, k.key, &value)) { k.apply(f, value); done = true; }
    if (done) continue;
    // Reached only when no key matched: a trailing separator marks a folder, and anything else is
    // a file of the latest folder.
    if (line.back() == '/' || line.back() == '\\') feature_folder(f, line);
    else feature_file(f, line);
  }
  resolve_requires();
}

component* need_component(component* c, const char* text) {
  if (!c) fatal_error("%s", text);
  return c;
}

// Returns the index of the first match, ignoring case. An unknown name ends the run, so callers
// need not check the result.
int find_feature(const std::string& name) {
  if (!S.has_features) fatal_error("%s", TXT_NO_FEATURE_LIST);
  for (size_t i = 0; i < S.features.size(); i++)
    if (strcasecmp(S.features[i].name.c_str(), name.c_str()) == 0) return (int)i;
  fatal_error(TXT_FEATURE_NOT_IN_MANIFEST, name.c_str());
}

bool yes_prefix(const std::string& v) { return strncasecmp(v.c_str(), "yes", 3) == 0; }

void read_components() {
  S.has_components = true;
  // The lines of a dropped component go through the same checks as the others, so an error in them
  // still ends the run.
  component dropped;             // a component named by a --no- switch: read, not kept
  component* c = nullptr;
  std::string line, value;
  while (section_line(&line)) {
    if (key_is(line, "Component=", &value)) {
      if (manifest_is_dropped(value)) {
        dropped = component();
        c = &dropped;
      } else {
        S.components.push_back(component());
        c = &S.components.back();
      }
      c->name = value;
    } else if (key_is(line, "Description=", &value)) {
      need_component(c, TXT_DESC_NO_COMPONENT)->description = value;
    } else if (key_is(line, "Alternate=", &value)) {
      need_component(c, TXT_ALT_NO_COMPONENT)->alternates.push_back(value);
    } else if (key_is(line, "Selected=", &value)) {
      need_component(c, TXT_SELECTED_NO_COMPONENT)->selected = yes_prefix(value);
    } else if (key_is(line, "Required=", &value)) {
      need_component(c, TXT_REQUIRED_NO_COMPONENT);
      // Required=yes also selects the component; a value that does not start with "yes" changes
      // neither flag.
      if (yes_prefix(value)) c->required = c->selected = true;
    } else if (key_is(line, "Java=", &value)) {
      need_component(c, TXT_JAVA_NO_COMPONENT)->java = yes_prefix(value);
    } else {
      // A line without a known key is the name of a feature already read.
      need_component(c, TXT_FEATURE_UNNAMED_COMPONENT)->features.push_back(find_feature(line));
    }
  }
}

// Codes run from 1 for HKCR to 5 for HKPP, so HKLM is 4. An unknown root gives 0, which
// read_registry stores as it is.
int root_code(const std::string& root) {
  static const char* const ROOTS[] = {"HKCR", "HKCC", "HKCU", "HKLM", "HKPP"};
  for (int i = 0; i < 5; i++)
    if (strcasecmp(root.c_str(), ROOTS[i]) == 0) return i + 1;
  return 0;
}

// ROOT\key\path\name=value: a quoted string, else a hexadecimal DWORD.
void read_registry() {
  std::string line;
  while (section_line(&line)) {
    size_t eq = line.find('=');
    size_t first = line.find('\\');
    // Searching back from the first "=" keeps backslashes in the value out of it.
    // HKLM\Soft\App\Path="a=b" gives the key Soft\App, the name Path and the text a=b. When both
    // searches find the same backslash there is no key, and the line is refused.
    size_t last = eq == std::string::npos ? std::string::npos : line.rfind('\\', eq);
    if (eq == std::string::npos || first == std::string::npos || first >= eq || last == first)
      fatal_error("%s", TXT_BAD_REG);
    registry_line r;
    r.root = root_code(line.substr(0, first));
    r.key = line.substr(first + 1, last - first - 1);
    r.name = line.substr(last + 1, eq - last - 1);
    std::string value = line.substr(eq + 1);
    if (!value.empty() && value[0] == '"') {
      // The last quote closes the string, so quotes inside are kept and text after it is dropped.
      // Position 0 means that the opening quote is the only one.
      size_t close = value.rfind('"');
      if (close == 0) fatal_error("%s", TXT_BAD_REG_STRING);
      r.text = value.substr(1, close - 1);
    } else {
      // The "0x" is optional and the base is 16 either way, so "10" is stored as 16.
      std::string digits = value.compare(0, 2, "0x") == 0 || value.compare(0, 2, "0X") == 0 ? value.substr(2) : value;
      if (digits.empty() || !isxdigit((unsigned char)digits[0])) fatal_error("%s", TXT_BAD_REG_DWORD);
      r.is_dword = true;
      r.dword = (uint32_t)strtoul(digits.c_str(), nullptr, 16);
    }
    S.registry.push_back(r);
  }
}

// Name=target[>arguments][,icon]
void read_shortcuts() {
  std::string line, name, value;
  while (section_line(&line)) {
    if (!split_assignment(line, &name, &value) || value.empty()) fatal_error("%s", TXT_BAD_SHORTCUTS);
    // The name must be a bare one, without a folder part.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
      fatal_error("%s", message_text(MSG_BAD_SHORTCUT_NAME, name.c_str()).c_str());
    shortcut s;
    s.name = name;
    size_t comma = value.rfind(',');
    size_t gt = value.find('>');
    // The last comma starts the icon unless it stands before the ">". "T=a>x,y,i" gives the target
    // "a", the arguments "x,y" and the icon "i"; arguments with a comma but no icon need a closing
    // comma, as in "T=a>x,y,". Cutting the icon off first leaves gt valid, because the comma lies
    // behind it.
    if (comma != std::string::npos && (gt == std::string::npos || comma > gt)) {
      s.icon = value.substr(comma + 1);
      value = value.substr(0, comma);
    }
    if (gt != std::string::npos) {
      s.arguments = value.substr(gt + 1);
      value = value.substr(0, gt);
    }
    s.target = slashes(value);
    // The value was not empty, but one such as ",icon" or ">args" leaves no target.
    if (s.target.empty()) fatal_error("%s", TXT_BAD_SHORTCUTS);
    S.shortcuts.push_back(s);
  }
}

// What an installation made is recorded by the installation itself: an
// installer's own manifest cannot name files for removal to delete or store
// values for it to write.
void only_installed(const char* section) {
  if (var_is_true("Install")) fatal_error("%s", message_text(MSG_INSTALLED_SECTION, section).c_str());
}

void read_folders() {
  only_installed("Folders");
  std::string line;
  while (section_line(&line)) S.installed_folders.push_back(slashes(line));
}

void read_files() {
  only_installed("Files");
  std::string line;
  while (section_line(&line)) S.installed_files.push_back(slashes(line));
}

// The lines go to the journal as they stand, without the turning of backslashes done for files and
// folders.
void read_previous() {
  only_installed("Previous");
  std::string line;
  while (section_line(&line)) journal_read_line(line);
}

struct section_reader {
  const char* name;
  void (*read)();
};

// [Run] is not listed, as it ends the reading in manifest_read. A section may appear more than
// once; its reader then adds to the same lists.
const section_reader SECTIONS[] = {
    {"Resources", read_resources}, {"Variables", read_variables}, {"Features", read_features},
    {"Components", read_components}, {"Folders", read_folders}, {"Files", read_files},
    {"Registry", read_registry}, {"Shortcuts", read_shortcuts}, {"Previous", read_previous},
};

}  // namespace

// Compares whole names without regard to case. The list holds what followed "--no-" on the command
// line, except that "--no-talora" is entered as "TAL-ORA".
bool manifest_is_dropped(const std::string& component) {
  for (const std::string& d : S.dropped)
    if (strcasecmp(d.c_str(), component.c_str()) == 0) return true;
  return false;
}

// The sections after the signature line, up to [Run].
void manifest_read(const std::string& text) {
  split_lines(text);
  std::string line;
  while (read_line(&line)) {
    // Each reader stops before the next header, so a line here without "[" is out of place and,
    // like a text that ends before [Run], leads to the format error below.
    if (line[0] != '[') break;
    size_t close = line.find(']');
    // Text after the "]" is ignored; without a "]" the rest of the line is the name.
    std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (strcasecmp(name.c_str(), "Run") == 0) {
      read_referral_tail();
      // Components are resolved only here, when all sections have been read.
      components_resolve();
      return;
    }
    const section_reader* r = nullptr;
    for (const section_reader& s : SECTIONS)
      if (strcasecmp(s.name, name.c_str()) == 0) r = &s;
    if (!r) fatal_error(TXT_UNKNOWN_SECTION, name.c_str());
    r->read();
  }
  fatal_error("%s", TXT_BAD_FORMAT);
}

// The hidden --dump-manifest: the records the manifest made, one per line.
void manifest_dump() {
  // printf needs a string for "%s", so a variable without a value is printed as empty.
  for (const std::string& n : S.variable_names) printf("variable %s=%s\n", n.c_str(), var_get(n.c_str()) ? var_get(n.c_str()) : "");
  for (const resource& r : S.resources) printf("resource %s %s %u\n", r.variable.c_str(), r.name.c_str(), r.size);
  for (const feature& f : S.features) {
    size_t files = 0;
    for (const folder_entry& d : f.folders) files += d.files.size();
    printf("feature %s \"%s\" folders %zu files %zu installers %zu%s%s\n", f.name.c_str(), f.description.c_str(),
           f.folders.size(), files, f.installers.size(), f.installed ? " installed" : "", f.available ? " available" : "");
  }
  for (const component& c : S.components) {
    printf("component %s \"%s\"%s%s%s%s", c.name.c_str(), c.description.c_str(), c.selected ? " selected" : "",
           c.required ? " required" : "", c.installed ? " installed" : "", c.available ? " available" : "");
    for (int i : c.features) printf(" %s", S.features[i].name.c_str());
    printf("\n");
  }
  // DWORD values are printed in decimal, although the manifest gives them in hexadecimal: 0x10
  // shows as 16.
  for (const registry_line& r : S.registry)
    printf("registry %d %s %s %s\n", r.root, r.key.c_str(), r.name.c_str(), r.is_dword ? std::to_string(r.dword).c_str() : r.text.c_str());
  for (const shortcut& c : S.shortcuts) printf("shortcut %s %s>%s,%s\n", c.name.c_str(), c.target.c_str(), c.arguments.c_str(), c.icon.c_str());
}
