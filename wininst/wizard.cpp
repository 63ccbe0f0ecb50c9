// The wizard window as a model: the page text, the controls the pages make
// (positions in dialog units), the three buttons, the current page and the
// Back lock. Navigation sends each page an enter and a leave; a page can
// refuse the leave, ask to be skipped or lock Back. A front end shows the
// model and turns the user's clicks into wizard_command; a headless run walks
// the same navigation with no front end at all.
#include <cstring>

#include "installer.h"
#include "texts.h"

wizard_window W;

control* ctl_find(int id) {
  for (control& c : W.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// A control made by a page; made again (in place) when its id exists.
control* ctl_add(int id, int kind, const char* text, int x, int y, int w, int h) {
  control* c = ctl_find(id);
  if (!c) {
    W.controls.push_back(control());
    c = &W.controls.back();
  }
  *c = control();
  c->id = id;
  c->kind = kind;
  c->text = text;
  c->x = x, c->y = y, c->w = w, c->h = h;
  return c;
}

void ctl_show(int id, bool visible) {
  if (control* c = ctl_find(id)) c->visible = visible;
}

void set_page_text(const std::string& text) { W.page_text = text; }

void window_refresh() {
  if (W.has_window) the_front_end->refresh();
}

void window_pump() {
  if (W.has_window) the_front_end->pump();
}

// The buttons after a page has become current.
static void page_became_current() {
  bool last = W.current == N_PAGES - 1;
  W.next_text = last ? "Finish" : "Next";
  W.cancel_enabled = !last;
  W.back_enabled = !last && W.current > 0 && !W.back_locked;
  // The focus moves when a page is entered, never while the user types.
  if (!W.focus) W.focus = ID_NEXT;
  window_refresh();
}

// Goes to a page: the current page is asked to leave, the target to enter;
// a page that skips itself passes the move on in the same direction. Past
// the last page the run ends with 0.
void pages_goto(int target) {
  if (target < 0) return;
  while (target < N_PAGES && !W.quit) {
    bool forward = W.current < target;
    if (W.current >= 0 && (PAGES[W.current].proc(PAGE_LEAVE, forward) & PAGE_STAY)) {
      window_refresh();   // the page stays, with the focus where it asked for it
      return;
    }
    if (W.quit) return;
    if (!is_headless()) W.next_enabled = true;
    W.entering = target;
    W.focus = 0;
    int r = PAGES[target].proc(PAGE_ENTER, forward);
    W.entering = -1;
    if (r & PAGE_LOCK_BACK) W.back_locked = true;
    int previous = W.current;
    W.current = target;
    if (W.quit) return;
    if (!(r & PAGE_SKIP)) {
      page_became_current();
      return;
    }
    target += previous < target ? 1 : -1;
    if (target < 0) return;
  }
  if (!W.quit) end_run(0);
}

// Cancel: on the last page at once, elsewhere after a question.
void wizard_quit_request() {
  bool last = W.current == N_PAGES - 1;
  if (!last && !ask_yes_no(TXT_CANCEL_CAPTION, "%s", TXT_CANCEL)) return;
  journal_rollback();
  cleanup_run();
  W.quit_code = 1;
  W.quit = true;
}

// A click: the page first (0: handled), then the buttons.
void wizard_command(int id) {
  if (W.quit) return;
  if (W.current >= 0 && PAGES[W.current].proc(PAGE_COMMAND, id) == 0) {
    window_refresh();
    return;
  }
  if (id == ID_CANCEL && W.cancel_enabled) {
    wizard_quit_request();
  } else if (id == ID_NEXT && W.next_enabled) {
    pages_goto(W.current + 1);
  } else if (id == ID_BACK && W.back_enabled) {
    pages_goto(W.current > 0 ? W.current - 1 : 0);
  }
}
