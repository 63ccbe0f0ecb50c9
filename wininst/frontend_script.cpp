// The scripted front end: the wizard driven by a script of clicks and box
// answers instead of a user, for tests. Every text the window would show is
// written to a transcript: each page as it becomes current (its text, the
// visible controls, the buttons), every box with the answer taken, every line
// of the copy log and every document opened.
//
// Script lines: "next", "back", "cancel", "click <id>", "type <id> <text>",
// "select <id> <row>", "answer yes|no" (for the next question); "#" comments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "installer.h"
#include "os.h"

namespace {

FILE* transcript = nullptr;
std::string script_text;
std::deque<bool> answers;
std::string last_snapshot;

const char* const KIND_NAMES[] = {"frame", "static", "check", "radio", "edit", "text", "log", "progress", "combo"};

std::string one_line(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("") : std::string(1, c);
  return out;
}

void note(const std::string& line) {
  if (!transcript) return;
  fprintf(transcript, "%s\n", line.c_str());
  fflush(transcript);
}

std::string snapshot() {
  int shown = W.entering >= 0 ? W.entering : W.current;
  std::string s = "== page " + std::string(shown >= 0 ? PAGES[shown].name : "none") + "\n";
  s += "text: " + one_line(W.page_text) + "\n";
  for (const control& c : W.controls) {
    if (!c.visible || c.kind == CK_LOG || c.kind == CK_PROGRESS) continue;
    std::string text = c.kind == CK_TEXT ? one_line(c.text.substr(0, c.text.find('\n'))) : one_line(c.text);
    if (c.kind == CK_COMBO) text = c.items.empty() ? "" : c.items[c.selected < (int)c.items.size() ? c.selected : 0];
    char head[64];
    snprintf(head, sizeof head, "control %d %s", c.id, KIND_NAMES[c.kind]);
    s += std::string(head) + " \"" + text + "\"" + (c.checked ? " checked" : "") + (c.enabled ? "" : " disabled") + "\n";
  }
  s += std::string("buttons: back ") + (W.back_enabled ? "on" : "off") + ", next \"" + W.next_text + "\" " +
       (W.next_enabled ? "on" : "off") + ", cancel " + (W.cancel_enabled ? "on" : "off");
  return s;
}

bool script_box(int kind, const char* caption, const char* text) {
  bool question = kind == BOX_YESNO || kind == BOX_RETRY;
  bool answer = false;
  if (question && !answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  transcript_box(kind, caption, text, answer);
  return answer;
}

void script_refresh() { transcript_snapshot(); }

void script_pump() {}
void script_open(const char* path) { transcript_note(std::string("open ") + path); }
void script_log(const char* line) { transcript_note(std::string("log: ") + one_line(line)); }

// A click on a control: a check box toggles, a radio button is chosen.
void click(int id) {
  control* c = ctl_find(id);
  if (id != ID_NEXT && id != ID_BACK && id != ID_CANCEL) {
    if (!c || !c->visible || !c->enabled) return note("ignored click " + std::to_string(id));
    if (c->kind == CK_CHECK) c->checked = !c->checked;
    if (c->kind == CK_RADIO)
      for (control& r : W.controls)
        if (r.kind == CK_RADIO && r.id / 100 == id / 100) r.checked = r.id == id;
  }
  wizard_command(id);
}

void action(const std::string& line) {
  char word[32] = "";
  int id = 0, n = 0;
  sscanf(line.c_str(), "%31s %d %n", word, &id, &n);
  std::string w = word;
  if (w == "next") wizard_command(ID_NEXT);
  else if (w == "back") wizard_command(ID_BACK);
  else if (w == "cancel") wizard_command(ID_CANCEL);
  else if (w == "click") click(id);
  else if (w == "answer") answers.push_back(line.find("yes") != std::string::npos);
  else if ((w == "type" || w == "select") && ctl_find(id) && n > 0) {
    if (w == "type") ctl_find(id)->text = line.substr((size_t)n);
    else ctl_find(id)->selected = atoi(line.c_str() + n);
    wizard_command(id);
  }
}

// The event loop: one script line after another until the run ends; a
// script that ends first closes the window.
void script_run() {
  size_t pos = 0;
  while (!W.quit && pos < script_text.size()) {
    size_t end = script_text.find('\n', pos);
    std::string line = script_text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? script_text.size() : end + 1;
    if (line.empty() || line[0] == '#') continue;
    note("> " + line);
    action(line);
    script_refresh();
  }
  if (!W.quit) {
    note("window closed");
    end_run(0);
  }
}

}  // namespace

// The transcript, shared with the window's front end when a test asks for one.
bool transcript_open(const char* path) {
  transcript = path && *path ? fopen(path, "w") : stdout;
  return transcript != nullptr;
}

void transcript_note(const std::string& line) { note(line); }

void transcript_snapshot() {
  std::string s = snapshot();
  if (s == last_snapshot) return;
  last_snapshot = s;
  note(s);
}

void transcript_box(int kind, const char* caption, const char* text, bool answer) {
  bool question = kind == BOX_YESNO || kind == BOX_RETRY;
  const char* shown = !question ? "ok" : answer ? (kind == BOX_RETRY ? "retry" : "yes") : (kind == BOX_RETRY ? "cancel" : "no");
  note(std::string("box ") + caption + ": " + one_line(text) + " -> " + shown);
}

namespace {

const front_end SCRIPTED = {"script", script_box, script_refresh, script_pump, script_run, script_open, script_log};

}  // namespace

// The scripted front end with its script and transcript; false when either
// file cannot be used.
bool script_front_end(const char* script, const char* transcript_path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(script, &data, &size)) return false;
  script_text.assign(reinterpret_cast<char*>(data), size);
  free(data);
  if (!transcript_open(transcript_path)) return false;
  the_front_end = &SCRIPTED;
  W.has_window = true;
  return true;
}
