// The page table and its navigation. Pages are Welcome, Licence, Installdir,
// Configuration, Copyfiles and Complete; each answers an enter and a leave
// notification and may refuse the leave, ask to be skipped or lock Back. A
// headless run walks the same table: every page skips itself, the
// Configuration page writes its choices with their headless defaults, the
// Copyfiles page does the work, and the walk falls off the end, which ends
// the run with 0.
#include <cstring>

#include "installer.h"
#include "registry.h"
#include "texts.h"

namespace {

struct page {
  bool enabled;
  const char* name;
  int (*proc)(int message, bool forward);
};

// The greatest version installed under the product's key (compared by
// numeric components), or empty.
std::string newest_installed() {
  std::string key = var_expand(var_get("Edition") ? "SOFTWARE\\[Manufacturer]\\[Product]\\[Edition]"
                                                  : "SOFTWARE\\[Manufacturer]\\[Product]");
  vec* names = reg_subkeys(REG_HKLM, key.c_str());
  std::string best;
  for (uint32_t i = 0; i < vec_size(names); i++) {
    const char* n = static_cast<const char*>(vec_get(names, i));
    if (strlen(n) <= 9 && (best.empty() || version_compare(n, best.c_str()) > 0)) best = n;
  }
  vec_free(names);
  return best;
}

// A newer version already installed: ask; a headless run answers No.
void check_installed_version() {
  std::string newest = newest_installed();
  std::string base = var_base_version();
  if (newest.empty() || version_compare(newest.c_str(), base.c_str()) <= 0) return;
  const char* product = var_get("Product") ? var_get("Product") : "";
  if (!ask_yes_no(TXT_NEWER_CAPTION, TXT_NEWER, newest.c_str(), product, base.c_str()) || is_headless()) end_run(1);
}

int welcome(int message, bool) {
  if (message == PAGE_ENTER && var_is_true("Install") && var_is_true("CheckInstalledVersions"))
    check_installed_version();
  if (is_headless() || var_is_true("DoProceed")) return PAGE_SKIP;
  return 0;
}

int licence(int, bool) { return var_is_true("Remove") || is_headless() ? PAGE_SKIP : 0; }

int installdir(int, bool) { return is_headless() || !var_is_true("Install") ? PAGE_SKIP : 0; }

int configuration(int message, bool) {
  if (is_headless()) {
    if (message == PAGE_ENTER && !var_is_true("Remove")) headless_configuration();
    return PAGE_SKIP;
  }
  return var_is_true("Remove") ? PAGE_SKIP : 0;
}

int copyfiles(int message, bool) {
  if (message == PAGE_ENTER) {
    run_work();
    return PAGE_SKIP | PAGE_LOCK_BACK;
  }
  if (is_headless()) {
    var_remove("ReadQuickstart");
    var_remove("ReadPDFs");
  }
  return PAGE_LOCK_BACK;
}

int complete(int, bool) {
  if (is_headless() || (var_is_true("Remove") && var_is_true("DoProceed"))) return PAGE_SKIP;
  return 0;
}

const page PAGES[] = {
    {true, "Welcome", welcome},         {true, "Licence", licence},   {true, "Installdir", installdir},
    {true, "Configuration", configuration}, {true, "Copyfiles", copyfiles}, {true, "Complete", complete},
};
constexpr int N_PAGES = (int)(sizeof PAGES / sizeof PAGES[0]);
static_assert(N_PAGES == 6, "six pages");

int current = -1;
bool back_locked = false;

}  // namespace

void pages_goto(int target) {
  if (target < 0) return;
  while (target < N_PAGES) {
    bool forward = current < target;
    if (current >= 0 && (PAGES[current].proc(PAGE_LEAVE, forward) & PAGE_STAY)) return;
    int r = PAGES[target].proc(PAGE_ENTER, forward);
    if (r & PAGE_LOCK_BACK) back_locked = true;
    int previous = current;
    current = target;
    if (!(r & PAGE_SKIP)) return;
    target += previous < target ? 1 : -1;
    if (target < 0) return;
  }
  end_run(0);
}

// The Configuration page's work in a headless run: the message language (the
// variable Language when it names one, else the value already stored, else
// English) and the programs' folder on the PATH unless DontAddPath. A repair
// of a moved installation takes the old folder's PATH entry out.
void headless_configuration() {
  int language = lang_default();
  uint32_t stored = 0;
  const char* named = var_get("Language");
  if (named && lang_by_name(named) != LANG_INSTALLED) language = lang_by_name(named);
  else if (reg_get_dword(REG_HKLM, key_product().c_str(), "language", &stored) == REG_OK) language = (int)stored;
  bool ok = false;
  std::string old = reg_read_string(REG_HKLM, key_release(), "InstDir", &ok);
  if (var_is_true("Repair") && ok && old != var_get("InstDir")) path_list_remove(old + "/bin");
  configure_run(language, !var_is_true("DontAddPath"));
}
