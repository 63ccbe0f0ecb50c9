// Message boxes, the clean-up list and the ways out of a run. Every way out,
// normal or fatal, first deletes what is on the clean-up list (the temporary
// folder and what was extracted or fetched into it), newest first; nothing
// written into the installation folder is touched. A failed run also puts
// back the store values it wrote. The boxes go to the front
// end: the headless one writes them on standard error and answers every
// question with No (Cancel for a retry), so a run without a window never
// goes on past a question nobody answered.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "installer.h"
#include "os.h"
#include "texts.h"

namespace {

constexpr size_t BOX_LIMIT = 4096;
std::vector<std::string> cleanup_list;   // in the order things were made

std::string format_text(const char* format, va_list args) {
  char buf[BOX_LIMIT + 1];
  vsnprintf(buf, sizeof buf, format, args);
  return buf;
}

bool headless_box(int kind, const char* caption, const char* text) {
  const char* answer = kind == BOX_YESNO ? " [No]" : kind == BOX_RETRY ? " [Cancel]" : "";
  fprintf(stderr, "%s: %s%s\n", caption, text, answer);
  fflush(stderr);
  return false;
}

void headless_refresh() {}
void headless_pump() {}
void headless_run() {}
void headless_open(const char*) {}
void headless_log(const char*) {}

const front_end HEADLESS = {"headless", headless_box, headless_refresh, headless_pump,
                            headless_run, headless_open, headless_log};

bool show(int kind, const char* caption, const char* format, va_list args) {
  std::string text = format_text(format, args);
  return the_front_end->box(kind, caption, text.c_str());
}

}  // namespace

const front_end* the_front_end = &HEADLESS;

bool is_headless() { return var_is_true("HeadlessInstall"); }

bool ask_retry(const char* caption, const char* format, ...) {
  va_list a;
  va_start(a, format);
  bool r = show(BOX_RETRY, caption, format, a);
  va_end(a);
  return r;
}

bool ask_yes_no(const char* caption, const char* format, ...) {
  va_list a;
  va_start(a, format);
  bool r = show(BOX_YESNO, caption, format, a);
  va_end(a);
  return r;
}

void note_box(const char* caption, const char* format, ...) {
  va_list a;
  va_start(a, format);
  show(BOX_NOTE, caption, format, a);
  va_end(a);
}

// In a headless run an error box ends the run; in the wizard the caller goes on.
void error_box(const char* caption, const char* format, ...) {
  va_list a;
  va_start(a, format);
  show(BOX_ERROR, caption, format, a);
  va_end(a);
  if (is_headless()) end_run(1);
}

void info_box(const char* format, ...) {
  if (var_is_true("SuppressMessages")) return;
  va_list a;
  va_start(a, format);
  show(BOX_INFO, TXT_ERROR_CAPTION, format, a);
  va_end(a);
}

// A numbered message in an information box, with its number in front.
void message_box(int number, ...) {
  va_list a;
  va_start(a, number);
  std::string line = message_vtext(number, a);
  va_end(a);
  if (!line.empty()) info_box("%s", line.c_str());
}

void fatal_error(const char* format, ...) {
  va_list a;
  va_start(a, format);
  show(BOX_FATAL, TXT_FATAL_CAPTION, format, a);
  va_end(a);
  journal_rollback();
  cleanup_run();
  os_exit(1);
}

void cleanup_add(const std::string& path) { cleanup_list.push_back(path); }

// TERM, INT and HUP are only noted when they come, and acted on between two
// blocks of work (every block copied or read reports its progress): the
// store is put back, the temporary files and the temporary folder go, and
// the program ends by the signal. A handler that did the work itself could
// run in the middle of a store write or of the clean-up list's change.
namespace {
volatile sig_atomic_t pending_signal = 0;
void note_signal(int s) { pending_signal = s; }
}  // namespace

void catch_ending_signals() {
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    if (signal(s, note_signal) == SIG_IGN) signal(s, SIG_IGN);   // one ignored at the start stays ignored
}

void stop_if_signalled() {
  int s = pending_signal;
  if (!s) return;
  journal_rollback();
  cleanup_run();
  signal(s, SIG_DFL);
  raise(s);
  os_exit(1);
}

// Newest first, so the files in the temporary folder go before the folder.
void cleanup_run() {
  while (!cleanup_list.empty()) {
    const std::string& p = cleanup_list.back();
    if (plat_is_folder(p)) plat_remove_folder(p);
    else plat_remove_file(p);
    cleanup_list.pop_back();
  }
}

// The normal end: the clean-up, then the quit code. Without a window the
// program ends here; with one the event loop ends and the program after it.
void end_run(int code) {
  if (code != 0) stop_if_signalled();
  if (code != 0) journal_rollback();
  cleanup_run();
  if (!W.has_window) os_exit(code);
  if (!W.quit) W.quit_code = code;
  W.quit = true;
}

// The copy log and the progress bar of the Copyfiles page. The log keeps its
// newest lines: past 10000 characters the oldest 5000 go (whole lines). A
// text beginning with CR replaces the last line written.
void show_progress(int percent, const char* format, ...) {
  if (is_headless() || !W.has_window) return;
  control* bar = ctl_find(502);
  if (bar && percent == -1) bar->visible = false;
  else if (bar && percent >= 0) {
    bar->visible = true;
    bar->selected = percent > 100 ? 100 : percent;
  }
  control* log = ctl_find(501);
  if (format && log) {
    va_list a;
    va_start(a, format);
    std::string line = format_text(format, a).substr(0, 2046);
    va_end(a);
    static size_t last_length = 0;
    if (log->text.size() > 10000) {
      size_t cut = log->text.find('\n', 5000);
      log->text.erase(0, cut == std::string::npos ? log->text.size() : cut + 1);
    }
    if (!line.empty() && line[0] == '\r') {
      line.erase(0, 1);
      log->text.erase(log->text.size() - (last_length <= log->text.size() ? last_length : log->text.size()));
    }
    log->text += line + "\r\n";
    last_length = line.size() + 2;
    the_front_end->log_line(line.c_str());
  }
  window_refresh();
  window_pump();
}

// The busy note over the text area: shown with a text, hidden without one.
void show_busy(const char* format, ...) {
  if (!W.has_window) return;
  control* note = ctl_find(900);
  if (!note) note = ctl_add(900, CK_TEXT, "", 25, 75, 175, 60);
  note->visible = format != nullptr;
  if (format) {
    va_list a;
    va_start(a, format);
    note->text = format_text(format, a);
    va_end(a);
  }
  window_refresh();
}
