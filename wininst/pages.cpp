// The six pages: Welcome, Licence, Installdir, Configuration, Copyfiles and
// Complete. Each answers enter and leave, makes its controls on its first
// enter (positions in dialog units), sets the page text and stores the
// user's choices in variables. In a headless run every page skips itself; the
// Configuration page writes its choices with their headless defaults and the
// Copyfiles page does the work.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"
#include "wininst_msg_numbers.h"

namespace {

// ---- shared ----

std::string expanded(const char* templ) { return var_expand(templ); }

bool is_pl0() { return var_is_value("PatchLevel", "PL0"); }

void show_all(std::initializer_list<int> ids, bool visible) {
  for (int id : ids) ctl_show(id, visible);
}

bool checked(int id) {
  control* c = ctl_find(id);
  return c && c->checked;
}

// ---- Welcome ----

// The version installed: for the plug-in product the registered plug-in's,
// else the greatest sub-key of the product's key (by numeric components).
std::string newest_installed() {
  const char* product = var_get("Product");
  if (product && strcmp(product, "MPLAB Plugin") == 0) {
    bool ok = false;
    std::string v = reg_read_string(REG_HKLM, expanded("SOFTWARE\\[Manufacturer]\\MPLAB Plugin"), "currentVer", &ok);
    return ok ? v : "";
  }
  std::string key = expanded(var_get("Edition") ? "SOFTWARE\\[Manufacturer]\\[Product]\\[Edition]"
                                                : "SOFTWARE\\[Manufacturer]\\[Product]");
  vec* names = reg_subkeys(REG_HKLM, key.c_str());
  std::string best;
  for (uint32_t i = 0; i < vec_size(names); i++) {
    const char* n = static_cast<const char*>(vec_get(names, i));
    if (strlen(n) <= 9 && (best.empty() || version_compare(n, best.c_str()) > 0)) best = n;
  }
  free_names(names);
  return best;
}

// A newer version already installed: ask; a headless run answers No.
bool installed_version_ok() {
  std::string newest = newest_installed();
  std::string base = var_base_version();
  if (newest.empty() || version_compare(newest.c_str(), base.c_str()) <= 0) return true;
  const char* product = var_get("Product") ? var_get("Product") : "";
  return ask_yes_no(TXT_NEWER_CAPTION, TXT_NEWER, newest.c_str(), product, base.c_str()) && !is_headless();
}

void welcome_controls() {
  if (var_is_true("Install")) {
    set_page_text(expanded(is_pl0() ? TXT_WELCOME_INSTALL_PL0 : TXT_WELCOME_INSTALL));
    return;
  }
  bool remove = var_is_true("Remove");
  ctl_add(600, CK_FRAME, "", 25, remove ? 220 : 205, 350, remove ? 20 : 35);
  if (!remove) ctl_add(602, CK_RADIO, TXT_REPAIR_BUTTON, 30, 210, 340, 10);
  ctl_add(601, CK_RADIO, TXT_REMOVE_BUTTON, 30, 225, 340, 10)->checked = remove;
  set_page_text(expanded(remove ? TXT_WELCOME_REMOVE : TXT_WELCOME_CHOOSE));
}

void welcome_next() { W.next_enabled = var_is_true("Install") || checked(601) || checked(602); }

int welcome(int message, int param) {
  static bool made = false;
  static std::string text;
  if (message == PAGE_ENTER && var_is_true("Install") && var_is_true("CheckInstalledVersions") &&
      !installed_version_ok()) {
    end_run(1);
    return PAGE_SKIP;
  }
  if (is_headless() || var_is_true("DoProceed")) return PAGE_SKIP;
  if (message == PAGE_ENTER) {
    if (!made) welcome_controls();
    if (!made) text = W.page_text;
    made = true;
    show_all({600, 601, 602}, true);
    set_page_text(text);
    welcome_next();
    return 0;
  }
  if (message == PAGE_COMMAND && (param == 601 || param == 602)) {
    welcome_next();
    return 0;
  }
  if (message != PAGE_LEAVE) return 1;
  var_set_flag("Remove", checked(601));
  var_set_flag("Repair", !checked(601));
  if (checked(601) && !ask_yes_no(TXT_REMOVE_CAPTION, TXT_REMOVE_SURE, var_get("Description") ? var_get("Description") : "",
                                  var_get("Version") ? var_get("Version") : ""))
    return PAGE_STAY;
  show_all({600, 601, 602}, false);
  set_page_text("");
  return 0;
}

// ---- Licence ----

int licence(int message, int param) {
  if (var_is_true("Remove") || is_headless()) return PAGE_SKIP;
  if (message == PAGE_ENTER) {
    if (!ctl_find(301)) {
      const char* file = var_get("LICENCE");
      unsigned char* data = nullptr;
      size_t size = 0;
      if (!file || !os_read_file(file, &data, &size)) fatal_error("%s", TXT_NO_LICENCE);
      std::string text(reinterpret_cast<char*>(data), size < 16384 ? size : 16384);
      free(data);
      ctl_add(301, CK_TEXT, text.c_str(), 25, 75, 350, 150);
      ctl_add(302, CK_CHECK, TXT_ACCEPT, 25, 230, 350, 10);
    }
    show_all({301, 302}, true);
    W.next_enabled = checked(302);
    W.focus = 301;
    return 0;
  }
  if (message == PAGE_COMMAND && param == 302) {
    W.next_enabled = checked(302);
    if (W.next_enabled) W.focus = ID_NEXT;
    return 0;
  }
  if (message != PAGE_LEAVE) return 1;
  set_page_text("");
  show_all({301, 302}, false);
  return 0;
}

// ---- Installdir ----

// The components shown: counted in order up to the first without a description.
int shown_components() {
  int n = 0;
  while (n < (int)S.components.size() && !S.components[n].description.empty()) n++;
  return n;
}

bool component_has_content(const component& c) {
  for (int i : c.features)
    if (!S.features[i].installers.empty() || !S.features[i].folders.empty()) return true;
  return false;
}

bool component_needs_download(const component& c) {
  for (int i : c.features)
    for (const installer_entry& e : S.features[i].installers) {
      std::string src = installer_source(e);
      if (strncasecmp(src.c_str(), "http://", 7) == 0 || strncasecmp(src.c_str(), "ftp://", 6) == 0) return true;
    }
  return false;
}

void refresh_space() {
  for (size_t i = 0; i < S.components.size(); i++)
    if (control* c = ctl_find(250 + (int)i)) S.components[i].selected = S.components[i].required || c->checked;
  control* folder = ctl_find(201);
  std::string f = folder ? folder->text.substr(0, 2048) : "";
  char buf[128];
  snprintf(buf, sizeof buf, TXT_SPACE_AVAILABLE, (unsigned long)free_space_mb(f));
  ctl_find(211)->text = buf;
  snprintf(buf, sizeof buf, TXT_SPACE_REQUIRED, (double)required_space_kb() / 1024);
  ctl_find(210)->text = buf;
}

void installdir_controls() {
  int n = shown_components() >= 2 ? shown_components() : 0, k = 0, downloads = 0;
  ctl_add(200, CK_FRAME, "", 25, 205 - 15 * n, 350, 15 * n + 35);
  ctl_add(210, CK_EDIT, "", 30, 225, 170, 10)->enabled = false;
  ctl_add(211, CK_EDIT, "", 205, 225, 165, 10)->enabled = false;
  for (int i = 0; i < n; i++) {
    const component& c = S.components[i];
    if (!component_has_content(c)) continue;
    std::string label = c.installed ? c.description + " (installed)" : c.description;
    if (!c.installed && component_needs_download(c)) label = "** " + c.description, downloads++;
    control* box = ctl_add(250 + i, CK_CHECK, label.c_str(), 30, 205 - 15 * n + 15 * k++ + 5, 340, 10);
    box->checked = c.required || c.selected;
    box->enabled = c.available && !c.required;
  }
  ctl_add(201, CK_EDIT, var_get("InstDir") ? var_get("InstDir") : "", 30, 210, 340, 10);
  set_page_text(n == 0 ? TXT_FOLDER_ONLY : downloads ? TXT_COMPONENTS_DOWNLOAD : TXT_COMPONENTS);
}

void installdir_show(bool visible) {
  for (control& c : W.controls)
    if ((c.id >= 200 && c.id <= 211) || (c.id >= 250 && c.id <= 260)) c.visible = visible;
}

// Leaving forward: the root, a system folder or the home folder is refused;
// into a folder with an installation: remove it first, or overwrite; into
// a folder that holds other things: only when the user says so.
bool installdir_folder_ok(const std::string& folder, bool forward) {
  if (!forward) return true;
  if (folder.empty() || folder_is_protected(folder)) {
    error_box(TXT_BAD_FOLDER_CAPTION, "%s", message_text(MSG_SYSTEM_FOLDER, folder.c_str()).c_str());
    W.focus = 201;
    return false;
  }
  if (plat_exists(folder) && !plat_is_folder(folder)) {
    error_box(TXT_BAD_FOLDER_CAPTION, "%s", TXT_BAD_FOLDER);
    W.focus = 201;
    return false;
  }
  std::string old = folder + (folder.back() != '/' ? "/" : "") + "resources/setup";
  if (!plat_exists(old)) {
    return !plat_is_folder(folder) || folder_is_empty(folder) || folder_has_installation(folder) ||
           ask_yes_no(TXT_NOT_EMPTY_CAPTION, TXT_NOT_EMPTY, folder.c_str());
  }
  if (ask_yes_no(TXT_PREVIOUS_CAPTION, "%s", TXT_PREVIOUS_REMOVE)) {
    run_and_wait(old, "--remove --setTrue-DoProceed");
    return true;
  }
  return ask_yes_no(TXT_PREVIOUS_CAPTION, "%s", TXT_PREVIOUS_OVERWRITE);
}

// A headless installation: the same folder checks, before anything is
// written; a folder that holds other things only with --allow-non-empty.
void headless_folder_check() {
  install_folder_refuse_protected();
  const char* folder = var_get("InstDir");
  const char* res = var_get("ResDir");
  if (!folder || !plat_is_folder(folder) || folder_is_empty(folder) || folder_has_installation(folder) ||
      (res && folder_has_installation(res)))
    return;
  if (!S.allow_non_empty) fatal_error("%s", message_text(MSG_FOLDER_NOT_EMPTY, folder).c_str());
}

int installdir(int message, int param) {
  static std::string text;
  if (!var_is_true("Install")) return PAGE_SKIP;
  if (is_headless()) {
    if (message == PAGE_ENTER) headless_folder_check();
    return PAGE_SKIP;
  }
  if (message == PAGE_ENTER) {
    if (!ctl_find(201)) installdir_controls(), text = W.page_text;
    installdir_show(true);
    set_page_text(text);
    refresh_space();
    return 0;
  }
  if (message == PAGE_COMMAND && param >= 201 && param <= 260) {
    refresh_space();
    return 0;
  }
  if (message != PAGE_LEAVE) return 1;
  if (var_is_true("InstallMPLABPlugin")) mplab_index_find();
  std::string folder = ctl_find(201)->text;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!folder.empty() && folder[0] != '/') {
    char* abs = os_path_absolute(folder.c_str());
    folder = abs ? abs : folder;
    free(abs);
  }
  if (!installdir_folder_ok(folder, param != 0)) return PAGE_STAY;
  var_set("InstDir", folder.c_str());
  set_page_text("");
  installdir_show(false);
  return 0;
}

// ---- Configuration ----

struct language_row {
  int id;
  const char* names;   // as shown, in UTF-8
};
const language_row LANGUAGE_ROWS[] = {{7, "German;Deutsch"}, {9, "English"}, {12, "French;Fran\xC3\xA7" "ais"}};

int configuration(int message, int param) {
  if (is_headless()) {
    if (message == PAGE_ENTER && !var_is_true("Remove")) headless_configuration();
    return PAGE_SKIP;
  }
  if (var_is_true("Remove")) return PAGE_SKIP;
  bool with_path = !var_is_true("DontAddPath");
  if (message == PAGE_ENTER) {
    set_page_text(with_path ? TXT_CONFIGURE : TXT_CONFIGURE_NO_PATH);
    ctl_add(310, CK_FRAME, TXT_LANGUAGE_FRAME, 25, 206, 350, 35)->visible = true;
    control* combo = ctl_add(311, CK_COMBO, "", 30, 216, 96, 9);
    for (const language_row& r : LANGUAGE_ROWS) combo->items.push_back(r.names);
    combo->selected = 1;
    combo->visible = true;
    if (with_path) ctl_add(303, CK_CHECK, TXT_ADD_PATH, 175, 220, 96, 9)->visible = true;
    W.next_enabled = true;
    return 0;
  }
  if (message != PAGE_LEAVE) return message == PAGE_COMMAND && (param == 303 || param == 311) ? 0 : 1;
  control* combo = ctl_find(311);
  int row = combo && combo->selected >= 0 && combo->selected < 3 ? combo->selected : 1;
  S.configured = true;
  S.language = LANGUAGE_ROWS[row].id;
  S.add_path = with_path && checked(303);
  set_page_text("");
  show_all({303, 310, 311}, false);
  return 0;
}

// ---- Copyfiles ----

int copyfiles(int message, int) {
  if (message == PAGE_ENTER) {
    if (!is_headless()) {
      set_page_text(var_is_true("Remove") ? TXT_UNCOPYING : TXT_COPYING);
      if (!ctl_find(501)) {
        ctl_add(501, CK_LOG, "", 25, 162, 350, 62);
        ctl_add(502, CK_PROGRESS, "", 25, 230, 350, 10);
      }
      ctl_find(501)->text.clear();
      show_all({501, 502}, true);
      W.next_enabled = W.back_enabled = false;
      window_refresh();
    }
    run_work();
    W.work_done = true;
    window_refresh();
    return PAGE_SKIP | PAGE_LOCK_BACK;
  }
  if (message != PAGE_LEAVE) return 1;
  if (is_headless()) {
    var_remove("ReadQuickstart");
    var_remove("ReadPDFs");
  } else {
    show_all({501, 502}, false);
    set_page_text("");
  }
  return PAGE_LOCK_BACK;
}

// ---- Complete ----

struct document {
  std::string title, path;
};
std::vector<document> documents;   // offered on the Complete page, newest first

// ReadPDFs: names of variables, each holding "path|title".
void add_documents(int* slot) {
  std::string list = var_get("ReadPDFs");
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find('|', start);
    std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? list.size() + 1 : end + 1;
    if (name.empty()) continue;
    const char* v = var_get(name.c_str());
    if (!v) fatal_error(TXT_NO_PDF_VARIABLE, name.c_str());
    const char* bar = strchr(v, '|');
    if (!bar) fatal_error(TXT_PDF_SYNTAX, name.c_str());
    documents.insert(documents.begin(), {bar + 1, std::string(var_get("InstDir")) + "/" + std::string(v, bar)});
  }
  for (size_t i = 0; i < documents.size(); i++)
    ctl_add(720 + (int)i, CK_CHECK, documents[i].title.c_str(), 29, 227 - 14 * (*slot)++, 200, 10)->visible = true;
  ctl_add(719, CK_STATIC, TXT_READ_THE, 29, 227 - 14 * (*slot)++, 200, 10)->visible = true;
}

void complete_offers() {
  int slot = 0;
  if (var_get("TaloraOnly")) S.ide_program = expanded("[InstDir]/bin/talora");
  if (!S.ide_program.empty() && !manifest_is_dropped("TAL-ORA")) {
    bool java_ok = !var_get("JAVA") || java_compatible();
    control* c = ctl_add(java_ok ? 701 : 702, CK_CHECK, java_ok ? TXT_RUN_IDE : TXT_RUN_JAVA, 29, 227 - 14 * slot++,
                         java_ok ? 85 : 220, 10);
    c->checked = !java_ok;
    c->visible = true;
  }
  if (var_get("ReadQuickstart") && !var_is_true("DoProceed")) {
    control* c = ctl_add(703, CK_CHECK, TXT_READ_QUICKSTART, 29, 227 - 14 * slot++, 120, 10);
    c->checked = c->visible = true;
  }
  if (var_get("ReadPDFs") && !var_is_true("DoProceed")) add_documents(&slot);
  if (slot) ctl_add(700, CK_FRAME, "", 25, 236 - 14 * slot, 350, 14 * slot + 4)->visible = true;
}

int complete(int message, int param) {
  if (is_headless() || (var_is_true("Remove") && var_is_true("DoProceed"))) return PAGE_SKIP;
  if (message == PAGE_ENTER) {
    const char* templ = var_is_true("Remove")    ? TXT_DONE_REMOVE
                        : var_is_true("Install") ? (is_pl0() ? TXT_DONE_INSTALL_PL0 : TXT_DONE_INSTALL)
                                                 : TXT_DONE_REPAIR;
    set_page_text(expanded(templ));
    if (!var_is_true("Remove") && !ctl_find(700) && !ctl_find(701) && !ctl_find(702) && !ctl_find(703)) complete_offers();
    W.next_enabled = true;
    return 0;
  }
  if (message == PAGE_LEAVE) set_page_text("");
  if (message == PAGE_LEAVE) return 0;
  return message == PAGE_COMMAND && param >= 700 && param < 800 ? 0 : 1;
}

}  // namespace

const page PAGES[] = {
    {"Welcome", welcome},         {"Licence", licence},     {"Installdir", installdir},
    {"Configuration", configuration}, {"Copyfiles", copyfiles}, {"Complete", complete},
};
const int N_PAGES = (int)(sizeof PAGES / sizeof PAGES[0]);
static_assert(sizeof PAGES / sizeof PAGES[0] == 6, "six pages");

// The Configuration page's choices in a headless run: the message language
// (the variable Language when it names one, else the value already stored,
// else English) and the programs' folder on the PATH unless DontAddPath. A
// repair of a moved installation takes the old folder's PATH entry out.
void headless_configuration() {
  int language = lang_default();
  uint32_t stored = 0;
  const char* named = var_get("Language");
  if (named && lang_by_name(named) != LANG_INSTALLED) language = lang_by_name(named);
  else if (reg_get_dword(REG_HKLM, key_product().c_str(), "language", &stored) == REG_OK) language = (int)stored;
  bool ok = false;
  std::string old = reg_read_string(REG_HKLM, key_release(), "InstDir", &ok);
  if (var_is_true("Repair") && ok && old != var_get("InstDir")) S.moved_from = old;
  S.configured = true;
  S.language = language;
  S.add_path = !var_is_true("DontAddPath");
}

// The choices of the Configuration page, written by the run once the files
// are in place, so that a cancelled or failed run leaves the store alone.
void apply_configuration() {
  if (!S.configured) return;
  if (!S.moved_from.empty()) path_list_remove(S.moved_from + "/bin");
  configure_run(S.language, S.add_path);
}

// After the window has closed: the documents and programs ticked on the
// Complete page.
void after_the_wizard() {
  if (control* c = ctl_find(703); c && c->checked && var_get("ReadQuickstart")) {
    std::string path = expanded("[InstDir]/") + var_get("ReadQuickstart");
    if (plat_exists(path)) the_front_end->open_document(path.c_str());
    else error_box(TXT_QUICKSTART_CAPTION, TXT_NO_QUICKSTART, path.c_str());
  }
  for (size_t i = 0; i < documents.size(); i++) {
    control* c = ctl_find(720 + (int)i);
    if (!c || !c->checked) continue;
    if (plat_exists(documents[i].path)) the_front_end->open_document(documents[i].path.c_str());
    else error_box(TXT_PDF_CAPTION, TXT_NO_PDF, documents[i].title.c_str(), documents[i].path.c_str());
  }
  if (control* java = ctl_find(702); java && java->checked && var_get("JAVA")) run_and_wait(var_get("JAVA"), "");
  else if (control* ide = ctl_find(701); ide && ide->checked && !S.ide_program.empty()) run_and_wait(S.ide_program, "");
}
