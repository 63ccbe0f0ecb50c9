// Sub-installers: a feature that is a separate product names its installer by
// a path (relative to the installer's own folder), a variable or a URL, with
// alternates. The first usable source is run with its arguments and waited
// for; then the registry is asked again whether the feature is installed.
// Downloads are not supported on this system: a URL source is said so and
// the next entry is tried.
#include <strings.h>

#include <cstring>

#include "installer.h"
#include "texts.h"

namespace {

constexpr size_t LINE_LIMIT = 8192;
constexpr size_t WORD_LIMIT = 255;

bool is_url(const std::string& s) {
  return strncasecmp(s.c_str(), "http://", 7) == 0 || strncasecmp(s.c_str(), "ftp://", 6) == 0;
}

std::string program_folder() {
  size_t slash = S.self_path.find_last_of('/');
  return slash == std::string::npos ? "." : S.self_path.substr(0, slash);
}

}  // namespace

// Splits an argument text into words: blanks separate, double quotes group.
// A text that fills the line buffer or a word over 255 characters ends the run.
std::vector<std::string> split_arguments(const std::string& text) {
  if (text.size() >= LINE_LIMIT - 1) fatal_error(TXT_ERROR_NUMBER, 337);
  std::vector<std::string> words;
  std::string w;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') { quoted = !quoted; any = true; continue; }
    if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(w);
      w.clear();
      any = false;
      continue;
    }
    w += c;
    any = true;
    if (w.size() > WORD_LIMIT) fatal_error(TXT_ERROR_NUMBER, 917);
  }
  if (any) words.push_back(w);
  return words;
}

bool run_sub_installers(feature& f) {
  if (!f.selected || f.installed) return false;
  bool ran = false, gave_up = false;
  for (const installer_entry& e : f.installers) {
    std::string source = installer_source(e);
    if (source.empty()) {
      if (!ask_yes_no(TXT_NO_INSTALLER_CAPTION, TXT_NO_INSTALLER, f.description.c_str(), f.errmess.c_str()))
        fatal_error(TXT_PLEASE_INSTALL, f.description.c_str());
      gave_up = true;
      break;
    }
    if (var_get(source.c_str())) {
      source = var_get(source.c_str());
      cleanup_add(source);
    }
    set_progress_name(source.substr(source.find_last_of('/') + 1));
    if (is_url(source)) {
      show_progress(-1, nullptr);
      show_busy(TXT_DOWNLOADING, f.description.c_str());
      show_progress(-2, "%s", source.substr(source.find_last_of('/') + 1).c_str());
      source = url_download(source, var_get("TmpDir") ? var_get("TmpDir") : ".", true);
      show_busy(nullptr);
      if (source.empty()) continue;
      cleanup_add(source);
      show_progress(-1, nullptr);
      set_progress_name("");
    }
    if (source[0] != '/') source = program_folder() + "/" + source;
    show_busy("%s", TXT_INSTALLING_COMPONENTS);
    ran = run_and_wait(source, var_expand(e.arguments.c_str()));
    show_busy(nullptr);
    if (ran) break;
  }
  if (ran || gave_up) return feature_check_installed(f);
  if (!ask_yes_no(TXT_INSTALL_FAILED_CAPTION, TXT_INSTALL_FAILED, f.description.c_str(), f.errmess.c_str()))
    fatal_error(TXT_SUGGEST_INSTALL, f.description.c_str());
  return false;
}
