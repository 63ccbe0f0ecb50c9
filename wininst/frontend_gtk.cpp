// The wizard window in GTK 3: one top-level window with a text area, the
// links, the build number and three buttons, and the controls of the pages
// placed where their dialog units say, scaled by the font's average character
// width and height. The window shows the model W: each refresh makes the
// widgets of new controls and copies every control's text and state; a
// user's change goes back into the model and to the page as a command. Boxes
// are modal message dialogs. Long work pumps the events, so the window stays
// alive. Closing the window is the Cancel button.
#include <gtk/gtk.h>

#include <cstring>
#include <map>
#include <string>

#include "installer.h"
#include "texts.h"

namespace {

GtkWidget* window = nullptr;
GtkWidget* fixed = nullptr;
GtkWidget* text_area = nullptr;
GtkWidget* buttons[3] = {nullptr, nullptr, nullptr};   // Back, Next, Cancel
std::map<int, GtkWidget*> widgets;                      // control id -> widget
std::map<int, GtkWidget*> no_choice;                    // per radio group (id / 100): a hidden member
bool updating = false;                                  // refresh in progress: ignore signals
double unit_x = 1.75, unit_y = 1.875;                   // pixels per dialog unit
bool with_transcript = false;
std::string screenshots;                                // folder for a PNG per page, when asked
int shot_page = -2;
bool shot_done = false;                                 // the picture of the ended copy is taken
bool drawn = false;                                     // the window has been drawn once
GdkPixbuf* background = nullptr;                        // the BACKGROUND picture, when it loads

gboolean on_drawn(GtkWidget*, cairo_t*, gpointer) {
  drawn = true;
  return FALSE;
}

// The background picture under the controls: its right-hand part, from
// its width less the window's width, so that a picture wider than the window
// shows its right edge.
gboolean on_draw_background(GtkWidget* w, cairo_t* cr, gpointer) {
  if (!background) return FALSE;
  int offset = gdk_pixbuf_get_width(background) - gtk_widget_get_allocated_width(w);
  gdk_cairo_set_source_pixbuf(cr, background, -offset, 0);
  cairo_paint(cr);
  return FALSE;
}

// The window's picture and icon: the files the resources BACKGROUND and ICON
// were extracted to. One that is missing or does not load leaves the window
// without it.
void load_pictures() {
  if (const char* path = var_get("BACKGROUND")) background = gdk_pixbuf_new_from_file(path, nullptr);
  if (const char* path = var_get("ICON")) gtk_window_set_icon_from_file(GTK_WINDOW(window), path, nullptr);
  // The page text and the build number in grey 5A5A5A.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "label.page-text { color: #5A5A5A; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

int px(int du) { return (int)(du * unit_x); }
int py(int du) { return (int)(du * unit_y); }

// The dialog units of the window's font: average width of the alphabet / 4,
// line height / 8.
void measure_units() {
  PangoLayout* l = gtk_widget_create_pango_layout(window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int w = 0, h = 0;
  pango_layout_get_pixel_size(l, &w, &h);
  g_object_unref(l);
  if (w > 0) unit_x = w / 52.0 / 4.0;
  if (h > 0) unit_y = h / 8.0;
}

// "&Remove" is the mnemonic of the underlined letter: GTK writes it "_Remove".
std::string mnemonic(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '_') out += "__";
    else out += c == '&' ? '_' : c;
  }
  return out;
}

control* model_of(GtkWidget* w) { return ctl_find(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "id"))); }

void on_toggled(GtkToggleButton* b, gpointer) {
  control* c = model_of(GTK_WIDGET(b));
  if (updating || !c) return;
  bool now = gtk_toggle_button_get_active(b);
  if (c->kind == CK_RADIO && !now) return;   // the radio switched off follows the one switched on
  if (c->kind == CK_RADIO)
    for (control& r : W.controls)
      if (r.kind == CK_RADIO && r.id / 100 == c->id / 100) r.checked = r.id == c->id;
  c->checked = now;
  wizard_command(c->id);
}

void on_changed(GtkEditable* e, gpointer) {
  control* c = model_of(GTK_WIDGET(e));
  if (updating || !c) return;
  c->text = gtk_entry_get_text(GTK_ENTRY(e));
  wizard_command(c->id);
}

void on_combo(GtkComboBox* b, gpointer) {
  control* c = model_of(GTK_WIDGET(b));
  if (updating || !c) return;
  c->selected = gtk_combo_box_get_active(b);
  wizard_command(c->id);
}

void on_button(GtkButton*, gpointer id) { wizard_command(GPOINTER_TO_INT(id)); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  if (W.cancel_enabled || W.current == N_PAGES - 1) wizard_quit_request();
  if (W.current == N_PAGES - 1 && !W.quit) end_run(0);
  return TRUE;
}

// The log keeps its last line in view: whenever its lines have been laid
// out anew, it is scrolled to the end.
void on_log_grew(GtkAdjustment* a, gpointer) {
  gtk_adjustment_set_value(a, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
}

GtkWidget* text_view(bool scroll_to_end) {
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(sw), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(sw), view);
  gtk_widget_show(view);   // the frame's visibility is the control's; the view inside is always shown
  g_object_set_data(G_OBJECT(sw), "view", view);
  if (scroll_to_end)
    g_signal_connect(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw)), "changed", G_CALLBACK(on_log_grew), nullptr);
  return sw;
}

// The widget of a control, made on its first refresh.
GtkWidget* make_widget(const control& c) {
  GtkWidget* w = nullptr;
  switch (c.kind) {
    case CK_FRAME: w = gtk_frame_new(c.text.empty() ? nullptr : c.text.c_str()); break;
    case CK_STATIC: w = gtk_label_new(c.text.c_str()); gtk_label_set_xalign(GTK_LABEL(w), 0); break;
    case CK_CHECK: w = gtk_check_button_new_with_mnemonic(mnemonic(c.text).c_str()); break;
    case CK_RADIO: {
      // A group always has one member on: a hidden one stands for "none chosen yet".
      GtkWidget*& none = no_choice[c.id / 100];
      if (!none) none = GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
      w = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(none), mnemonic(c.text).c_str());
      break;
    }
    case CK_EDIT: w = gtk_entry_new(); break;
    case CK_TEXT: w = text_view(false); break;
    case CK_LOG: w = text_view(true); break;
    case CK_PROGRESS: w = gtk_progress_bar_new(); break;
    default: {
      w = gtk_combo_box_text_new();
      for (const std::string& item : c.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), item.c_str());
    }
  }
  g_object_set_data(G_OBJECT(w), "id", GINT_TO_POINTER(c.id));
  if (c.kind == CK_CHECK || c.kind == CK_RADIO) g_signal_connect(w, "toggled", G_CALLBACK(on_toggled), nullptr);
  if (c.kind == CK_EDIT) g_signal_connect(w, "changed", G_CALLBACK(on_changed), nullptr);
  if (c.kind == CK_COMBO) g_signal_connect(w, "changed", G_CALLBACK(on_combo), nullptr);
  gtk_widget_set_size_request(w, px(c.w), c.kind == CK_FRAME || c.kind == CK_TEXT || c.kind == CK_LOG ? py(c.h) : -1);
  gtk_fixed_put(GTK_FIXED(fixed), w, px(c.x), py(c.y));
  return w;
}

void gtk_pump();

void set_view_text(GtkWidget* sw, const std::string& text) {
  GtkTextView* view = GTK_TEXT_VIEW(g_object_get_data(G_OBJECT(sw), "view"));
  GtkTextBuffer* buf = gtk_text_view_get_buffer(view);
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(buf, &a, &b);
  gchar* old = gtk_text_buffer_get_text(buf, &a, &b, FALSE);
  std::string shown;
  for (char ch : text) if (ch != '\r') shown += ch;
  if (shown != old) {
    gtk_text_buffer_set_text(buf, shown.c_str(), -1);
  }
  g_free(old);
}

// Copies one control's text and state into its widget.
void update_widget(GtkWidget* w, const control& c) {
  gtk_widget_set_sensitive(w, c.enabled || c.kind == CK_EDIT);
  if (c.kind == CK_EDIT) {
    gtk_editable_set_editable(GTK_EDITABLE(w), c.enabled);
    if (c.text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), c.text.c_str());
  }
  if (c.kind == CK_CHECK || (c.kind == CK_RADIO && c.checked)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.checked);
  if (c.kind == CK_RADIO && !c.checked && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(no_choice[c.id / 100]), TRUE);
  if (c.kind == CK_TEXT || c.kind == CK_LOG) set_view_text(w, c.text);
  if (c.kind == CK_PROGRESS) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), c.selected / 100.0);
  if (c.kind == CK_COMBO) gtk_combo_box_set_active(GTK_COMBO_BOX(w), c.selected);
  if (c.kind == CK_STATIC) gtk_label_set_text(GTK_LABEL(w), c.text.c_str());
  gtk_widget_set_visible(w, c.visible);
}

// A picture of the window for each page shown, for tests, and one of the
// Copyfiles page when its run has ended (its log full).
void save_screenshot() {
  int shown = W.entering >= 0 ? W.entering : W.current;
  bool done_shot = W.work_done && !shot_done && shown >= 0 && strcmp(PAGES[shown].name, "Copyfiles") == 0;
  if (screenshots.empty() || shown < 0 || (shown == shot_page && !done_shot)) return;
  shot_done = shot_done || done_shot;
  shot_page = shown;
  for (int i = 0; !drawn && i < 300; i++) {
    gtk_pump();
    g_usleep(10000);
  }
  // A few rounds, so that a log scrolled to its end is laid out and scrolled.
  for (int i = 0; i < (done_shot ? 10 : 1); i++) {
    gtk_pump();
    if (done_shot) g_usleep(20000);
  }
  gtk_container_check_resize(GTK_CONTAINER(window));
  int w = gtk_widget_get_allocated_width(window), h = gtk_widget_get_allocated_height(window);
  if (w <= 1 || h <= 1) return;
  // Drawn into a picture of its own, so that what is not yet on the screen is in it too.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(window, cr);
  cairo_destroy(cr);
  std::string path = screenshots + "/" + std::to_string(shown) + "-" + PAGES[shown].name + (done_shot ? "-done" : "") + ".png";
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

// The focus a page asked for (on entering it, or after a refused folder);
// a refresh while the user types leaves the focus where it is.
void give_focus() {
  int id = W.focus;
  W.focus = 0;
  GtkWidget* w = id == ID_NEXT ? buttons[1] : widgets.count(id) ? widgets[id] : nullptr;
  if (w && GTK_IS_SCROLLED_WINDOW(w)) w = GTK_WIDGET(g_object_get_data(G_OBJECT(w), "view"));
  if (w && gtk_widget_is_sensitive(w)) gtk_widget_grab_focus(w);
}

void gtk_refresh() {
  if (!window) return;
  updating = true;
  std::string text = W.page_text;
  gtk_label_set_text(GTK_LABEL(text_area), text.c_str());
  for (const control& c : W.controls) {
    GtkWidget*& w = widgets[c.id];
    if (!w) w = make_widget(c);
    update_widget(w, c);
  }
  gtk_widget_set_sensitive(buttons[0], W.back_enabled);
  gtk_widget_set_sensitive(buttons[1], W.next_enabled);
  gtk_widget_set_sensitive(buttons[2], W.cancel_enabled);
  gtk_button_set_label(GTK_BUTTON(buttons[1]), ("_" + W.next_text).c_str());
  give_focus();
  updating = false;
  if (with_transcript) transcript_snapshot();
  save_screenshot();
}

void gtk_pump() {
  for (int i = 0; i < 100 && gtk_events_pending(); i++) gtk_main_iteration_do(FALSE);
}

void gtk_run() {
  while (!W.quit) gtk_main_iteration_do(TRUE);
  gtk_widget_hide(window);
  gtk_pump();
}

bool gtk_box(int kind, const char* caption, const char* text) {
  GtkMessageType type = kind == BOX_RETRY ? GTK_MESSAGE_WARNING : kind == BOX_YESNO ? GTK_MESSAGE_QUESTION
                        : kind == BOX_ERROR || kind == BOX_FATAL ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  GtkButtonsType bt = kind == BOX_YESNO ? GTK_BUTTONS_YES_NO : kind == BOX_RETRY ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK;
  GtkWidget* d = gtk_message_dialog_new(window && gtk_widget_get_visible(window) ? GTK_WINDOW(window) : nullptr,
                                        GTK_DIALOG_MODAL, type, bt, "%s", text);
  if (kind == BOX_RETRY) gtk_dialog_add_buttons(GTK_DIALOG(d), "_Retry", GTK_RESPONSE_OK, "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_window_set_title(GTK_WINDOW(d), caption);
  int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  bool answer = r == GTK_RESPONSE_YES || r == GTK_RESPONSE_OK;
  if (with_transcript) transcript_box(kind, caption, text, answer);
  return answer;
}

void gtk_open(const char* path) {
  gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
  if (uri) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
}

void gtk_log(const char* line) {
  if (with_transcript) transcript_note(std::string("log: ") + line);
}

const front_end WINDOW = {"gtk", gtk_box, gtk_refresh, gtk_pump, gtk_run, gtk_open, gtk_log};

void place_button(int index, const char* label, int id, int x) {
  buttons[index] = gtk_button_new_with_mnemonic(label);
  gtk_widget_set_size_request(buttons[index], px(40), py(15));
  gtk_fixed_put(GTK_FIXED(fixed), buttons[index], px(x), py(250));
  g_signal_connect(buttons[index], "clicked", G_CALLBACK(on_button), GINT_TO_POINTER(id));
}

void place_link(const char* variable, const char* label, int y) {
  const char* uri = var_get(variable);
  if (!uri) return;
  GtkWidget* link = gtk_link_button_new_with_label(uri, label);
  gtk_fixed_put(GTK_FIXED(fixed), link, px(25), py(y) - 4);
}

}  // namespace

// The integrity splash: a small borderless window in the middle of the
// screen while the payload is checked.
void gtk_splash(bool show) {
  static GtkWidget* splash = nullptr;
  if (the_front_end != &WINDOW) return;
  if (!show) {
    if (splash) gtk_widget_destroy(splash);
    splash = nullptr;
    return;
  }
  splash = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_default_size(GTK_WINDOW(splash), 150, 40);
  gtk_window_set_position(GTK_WINDOW(splash), GTK_WIN_POS_CENTER);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), gtk_label_new(TXT_VERIFYING));
  gtk_container_add(GTK_CONTAINER(splash), frame);
  gtk_widget_show_all(splash);
  gtk_pump();
}

bool gtk_front_end(const char* transcript, const char* shots) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  if (transcript && *transcript) with_transcript = transcript_open(transcript);
  if (shots) screenshots = shots;
  the_front_end = &WINDOW;
  W.has_window = true;
  return true;
}

// The window itself, once the manifest has been read (its title and links
// come from the variables).
void gtk_make_window() {
  if (window || the_front_end != &WINDOW) return;
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), ("Installing " + std::string(var_get("Description") ? var_get("Description") : "")).c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  measure_units();
  gtk_window_set_default_size(GTK_WINDOW(window), px(400), py(300));
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect_after(window, "draw", G_CALLBACK(on_drawn), nullptr);
  load_pictures();
  fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  g_signal_connect(fixed, "draw", G_CALLBACK(on_draw_background), nullptr);
  gtk_widget_set_size_request(fixed, px(400), py(300));
  text_area = gtk_label_new("");
  gtk_style_context_add_class(gtk_widget_get_style_context(text_area), "page-text");
  gtk_label_set_line_wrap(GTK_LABEL(text_area), TRUE);
  gtk_label_set_xalign(GTK_LABEL(text_area), 0);
  gtk_label_set_yalign(GTK_LABEL(text_area), 0);
  gtk_widget_set_size_request(text_area, px(350), py(175));
  gtk_label_set_max_width_chars(GTK_LABEL(text_area), 1);
  gtk_fixed_put(GTK_FIXED(fixed), text_area, px(25), py(75));
  place_link("InstallerHelp", "On-line help", 248);
  place_link("OrderingURL", "Ordering Information", 258);
  if (const char* build = var_get("BuildNo")) {
    GtkWidget* label = gtk_label_new(build);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "page-text");
    gtk_fixed_put(GTK_FIXED(fixed), label, px(25), py(272));
  }
  place_button(0, "< _Back", ID_BACK, 244);
  place_button(1, "_Next >", ID_NEXT, 285);
  place_button(2, "_Cancel", ID_CANCEL, 335);
  gtk_widget_set_can_default(buttons[1], TRUE);
  gtk_window_set_default(GTK_WINDOW(window), buttons[1]);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(buttons[1]);
  gtk_pump();
}
