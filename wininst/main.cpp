// installer: installs, repairs and removes the tool chain from the payload
// appended to this program, or, as the copy left in an installation's
// resources folder, from the installed manifest beside it.
//
//   installer [--dir=<folder>] ["--I agree to the terms of the licence"]
//             [--subinstall] [--remove] [--remove-silently] [--no-<component>]
//             [--setTrue-<variable>] [--setVariable-<variable>=<value>]
//             [--allow-non-empty]
//
// With a folder and the licence switch the run is headless: no window, every
// page skips itself and the Copyfiles page does the work. The installed copy
// run the same way repairs; --remove-silently removes without any page. The
// root, a system folder or the home folder is never an installation folder;
// a folder that holds other files and no earlier installation is installed
// into only with --allow-non-empty (the wizard asks).
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"

namespace {

const char* const LICENCE_SWITCH = "--I agree to the terms of the licence";
bool dir_given = false;
std::string test_script, test_transcript;   // the scripted front end's files
std::string test_screenshots;                // a folder for a picture of each page
bool dump_manifest = false;                  // the hidden --dump-manifest

bool prefix_nocase(const char* s, const char* prefix) { return strncasecmp(s, prefix, strlen(prefix)) == 0; }

std::string absolute(const char* path) {
  char* p = os_path_absolute(path);
  std::string s = p ? p : path;
  free(p);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// One word of the command line; the first rule that matches applies.
void command_word(const char* w) {
  if (prefix_nocase(w, "--dir=")) {
    var_set("InstDir", absolute(w + 6).c_str());
    dir_given = true;
  } else if (strcasecmp(w, "--subinstall") == 0) {
    var_set_flag("SubInstall", true);
  } else if (strcasecmp(w, "--remove") == 0) {
    var_set_flag("Remove", true);
  } else if (strcasecmp(w, "--remove-silently") == 0) {
    var_set_flag("Remove", true);
    var_set_flag("HeadlessInstall", true);
  } else if (strcasecmp(w, "--no-talora") == 0) {
    S.dropped.push_back("TAL-ORA");
  } else if (prefix_nocase(w, "--no-")) {
    S.dropped.push_back(w + 5);
  } else if (prefix_nocase(w, "--setTrue-")) {
    if (strlen(w) > 10) var_set_flag(w + 10, true);
  } else if (prefix_nocase(w, "--setVariable-")) {
    const char* eq = strchr(w + 14, '=');
    if (eq && eq > w + 14) var_set(std::string(w + 14, eq).c_str(), eq + 1);
  } else if (strcasecmp(w, "--allow-non-empty") == 0) {
    S.allow_non_empty = true;
  } else if (strcasecmp(w, LICENCE_SWITCH) == 0) {
    var_set_flag("LicenceAgreed", true);
  } else if (strncmp(w, "--test-script=", 14) == 0) {
    test_script = absolute(w + 14);
  } else if (strncmp(w, "--test-transcript=", 18) == 0) {
    test_transcript = absolute(w + 18);
  } else if (strcmp(w, "--dump-manifest") == 0) {
    dump_manifest = true;
    var_set_flag("HeadlessInstall", true);
  } else if (strncmp(w, "--test-screenshots=", 19) == 0) {
    test_screenshots = absolute(w + 19);
  }
}

void read_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; i++) command_word(argv[i]);
  if (var_is_true("LicenceAgreed") && dir_given) var_set_flag("HeadlessInstall", true);
}

void enter_own_folder() {
  std::string self = plat_self_path();
  size_t slash = self.find_last_of('/');
  if (slash != std::string::npos && chdir(self.substr(0, slash ? slash : 1).c_str()) != 0) {
    // The folder stays the one the run started in; every path used is absolute.
  }
}

// Whoever may write the registry store may install: a probe value written
// under a key of its own and taken away again with that key.
bool is_administrator() {
  const char* probe = "QUIL-18 installer probe";
  if (reg_set_string(REG_HKLM, probe, "CheckAdminPrivs", "yes") != REG_OK) return false;
  reg_delete_tree(REG_HKLM, probe);
  return true;
}

// The front end: the scripted one when a test names its script; none for a
// headless run; the window when the build has one and there is a display;
// none for a removal that asks nothing (--remove with DoProceed, as a newer
// installer starts an old one); else the run cannot go on.
void choose_front_end() {
  if (!test_script.empty()) {
    if (!script_front_end(test_script.c_str(), test_transcript.c_str())) fatal_error(TXT_CANT_OPEN, test_script.c_str(), "");
    return;
  }
  if (is_headless()) return;
#ifdef QUIL18_HAVE_GTK
  if (gtk_front_end(test_transcript.c_str(), test_screenshots.empty() ? nullptr : test_screenshots.c_str())) return;
#endif
  if (var_is_true("Remove") && var_is_true("DoProceed")) {
    var_set_flag("HeadlessInstall", true);
    return;
  }
  fatal_error("%s", TXT_NO_WINDOW);
}

}  // namespace

// The exit routine of the common library: its fatal paths end here too.
void prog_exit(int status) {
  cleanup_run();
  os_exit(status);
}

int main(int argc, char** argv) {
  // The command line, and the program's own folder as the current folder.
  read_command_line(argc, argv);
  enter_own_folder();
  // Only one installer window at a time: a sub-installer that finds one gives way.
  if (var_is_true("SubInstall") && !plat_take_instance_lock(false)) os_exit(0);
  // The front end: a window, or none for a headless run.
  choose_front_end();
  if (is_headless()) catch_ending_signals();
  if (W.has_window) plat_take_instance_lock(true);
#ifdef QUIL18_HAVE_GTK
  gtk_splash(true);
#endif
  // The payload, its digest and the manifest (or the installed manifest).
  read_payload();
  // The hidden dump of what the manifest made.
  if (dump_manifest) manifest_dump(), end_run(0);
  // The registry store must be writable.
  if (!is_administrator()) fatal_error("%s", TXT_NOT_ADMIN);
#ifdef QUIL18_HAVE_GTK
  // The window, titled from the manifest, in place of the splash.
  gtk_splash(false);
  gtk_make_window();
#endif
  // The installed copy run headless without --remove-silently repairs.
  if (is_headless() && !var_is_true("Install") && !var_is_true("Remove")) var_set_flag("Repair", true);
  // The pages from the first: headless, every one skips itself and the
  // Copyfiles page does the work; with a window, the events drive them.
  pages_goto(0);
  the_front_end->run();
  // What the Complete page offered and the user ticked.
  after_the_wizard();
  os_exit(W.quit_code);
}
