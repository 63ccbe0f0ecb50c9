// Message boxes, the clean-up list and the ways out of a run. Every way out,
// normal or fatal, first deletes what is on the clean-up list (the temporary
// folder and what was extracted or fetched into it), newest first; nothing
// written into the installation folder is touched. The boxes go to the front
// end: the headless one writes them on standard error and answers every
// question with No (Cancel for a retry), so a run without a window never
// goes on past a question nobody answered.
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

void headless_progress(int, const char*) {}

const front_end HEADLESS = {"headless", headless_box, headless_progress};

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

void fatal_error(const char* format, ...) {
  va_list a;
  va_start(a, format);
  show(BOX_FATAL, TXT_FATAL_CAPTION, format, a);
  va_end(a);
  end_run(1);
}

void cleanup_add(const std::string& path) { cleanup_list.push_back(path); }

// Newest first, so the files in the temporary folder go before the folder.
void cleanup_run() {
  while (!cleanup_list.empty()) {
    const std::string& p = cleanup_list.back();
    if (plat_is_folder(p)) plat_remove_folder(p);
    else plat_remove_file(p);
    cleanup_list.pop_back();
  }
}

void end_run(int code) {
  cleanup_run();
  os_exit(code);
}

void show_progress(int percent, const char* format, ...) {
  if (is_headless()) return;
  std::string line;
  if (format) {
    va_list a;
    va_start(a, format);
    line = format_text(format, a);
    va_end(a);
  }
  the_front_end->progress(percent, format ? line.c_str() : nullptr);
}
