// The installer: its records and the functions its files share. The
// installer carries the tool chain as a payload behind its own program image,
// checks it, installs, registers, repairs and removes. Everything it knows
// lives in one store of named text variables; paths, key names and texts are
// templates with [Name] references expanded from that store.
#pragma once
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "vec.h"

// ---- variables.cpp: the variable store and expansion ----
void var_set(const char* name, const char* value);      // fatal for a null value
const char* var_get(const char* name);                   // null when undefined
void var_remove(const char* name);
void var_set_flag(const char* name, bool on);
bool var_is_true(const char* name);                      // "yes" or "true", any case
bool var_is_value(const char* name, const char* text);
std::string var_expand(const char* templ);               // one pass of [Name] references
std::string var_expand_instdir_mark(const char* line);   // "%InstDir%" -> InstDir
std::string var_mark_instdir(const char* text);          // InstDir -> "%InstDir%"
std::string var_base_version();
const std::string& key_product();
const std::string& key_release();
const std::string& key_uninstall();
std::string key_maker();
void var_init_locations();
int version_compare(const char* a, const char* b);       // numeric by component
void var_reset_for_tests();

// ---- boxes.cpp: message boxes, the clean-up list and the ways out ----
enum box_kind : int { BOX_RETRY, BOX_YESNO, BOX_NOTE, BOX_ERROR, BOX_INFO, BOX_FATAL };
// A front end shows the boxes and the wizard window (the model W below). The
// headless one writes boxes on standard error and answers every question with
// No (Cancel for a retry), so a run without a window never goes on past a
// question nobody answered; it has no window.
struct front_end {
  const char* name;                                              // "headless", "script", ...
  bool (*box)(int kind, const char* caption, const char* text);  // true: Yes / Retry
  void (*refresh)();                  // the window model changed: show it (null: no window)
  void (*pump)();                     // handle one pending event, if any
  void (*run)();                      // the event loop, until W.quit
  void (*open_document)(const char* path);   // open with the desktop's program
  void (*log_line)(const char* line);        // a line put into the copy log
};
extern const front_end* the_front_end;
bool ask_retry(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool ask_yes_no(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
void note_box(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error_box(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
void info_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message_box(int number, ...);   // a numbered message of the message system, in an information box
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void cleanup_add(const std::string& path);
void cleanup_run();
void end_run(int code);                 // headless: exits; with a window: ends the loop
void catch_ending_signals();            // headless: TERM, INT and HUP noted, acted on by stop_if_signalled
void stop_if_signalled();               // after one of them: store put back, temporaries gone, ended by it
bool is_headless();
void show_progress(int percent, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show_busy(const char* format, ...) __attribute__((format(printf, 1, 2)));   // null hides it

// ---- platform_linux.cpp: the system services behind the installer ----
std::string plat_make_temp_folder();                      // mkdtemp; empty on failure
std::string plat_self_path();
bool plat_exists(const std::string& path);
bool plat_is_folder(const std::string& path);
bool plat_make_one_folder(const std::string& path);
bool plat_list_folder(const std::string& path, std::vector<std::string>* names);
// A file is written under a temporary name beside its final one and renamed
// over it when complete, with its permission bits (0: the usual ones).
int plat_create_temp_beside(const std::string& path, std::string* temp, int* error);   // fd or -1
bool plat_commit_file(int fd, const std::string& temp, const std::string& path, uint32_t mode);
bool plat_remove_file(const std::string& path);
bool plat_remove_folder(const std::string& path);
uint64_t plat_free_bytes(const std::string& folder, uint32_t* cluster);
bool plat_take_instance_lock(bool wait_free);             // false when another holds it
std::string plat_start_menu_base();                       // empty when unknown
std::string plat_error_text(int error);
int plat_run_and_wait(const std::string& program, const std::vector<std::string>& args);
// A started program: its id, -1 when it could not start. plat_wait_some waits up
// to ms for it; true when it ended, with its exit status.
long plat_start(const std::string& program, const std::vector<std::string>& args);
bool plat_wait_some(long pid, int ms, int* status);
int plat_tcp_connect(const std::string& host, const std::string& port, int* error);   // fd or -1
bool plat_send_all(int fd, const std::string& data);
long plat_receive(int fd, char* buf, size_t n);       // 0 at the end, -1 on error
void plat_close(int fd);
uint64_t plat_now_ms();
// Loads a library and calls its "DllRegisterServer"; 0 ok, 1 cannot load, 2 no entry,
// else 3 with *result set.
int plat_register_library(const std::string& path, std::string* error, long* result);
bool plat_write_desktop_entry(const std::string& link, const std::string& name, const std::string& target,
                              const std::string& args, const std::string& folder, const std::string& icon);

// ---- payload.cpp: the payload and its integrity check ----
constexpr uint32_t PAYLOAD_SIGNATURE_AT = 23040;
constexpr uint32_t PAYLOAD_FIRST_HEADER = 204800;
constexpr uint32_t PAYLOAD_STEP = 1024;
constexpr uint32_t PAYLOAD_HEADER_SIZE = 20;
void payload_magic(unsigned char out[8]);
struct payload_reader;                                    // the open record stream
enum payload_status : int { PL_OK, PL_CORRUPT, PL_NO_HEADER, PL_SHORT_CHECK, PL_SHORT_DIGEST, PL_SEEK, PL_SIZE };
struct payload_info {
  uint64_t header_at = 0;       // offset of the magic
  uint32_t setup_length = 0;    // bytes of the program image
  uint32_t check_length = 0;    // bytes under the digest
  uint32_t check_start = 0;     // where the digested stretch begins
  long detail = 0;              // bytes still to read / read, for the messages
};
std::string payload_signature(int fd, payload_status* st);
payload_status payload_find(int fd, payload_info* info);
payload_status payload_verify(int fd, const payload_info& info);
payload_reader* payload_open_stream(int fd, const payload_info& info);
bool payload_read_u32(payload_reader* r, uint32_t* out);
bool payload_read_bytes(payload_reader* r, void* buf, uint32_t n);
void payload_close(payload_reader* r);
void read_payload();                                     // the start-up step
void extract_record(const std::string* path, uint32_t size, uint32_t mode);
void close_payload_stream();
void read_referral_tail();
std::string the_signature();

// ---- manifest.cpp: the manifest's records and its reader ----
struct installer_entry {
  std::string path;                     // path, variable name or URL
  std::vector<std::string> alternates;  // more places to find it, in order
  std::string arguments;                // its command line, expanded when run
};
struct file_entry {
  std::string name;
  uint32_t size = 8192;
  uint32_t mode = 0;                    // permission bits; 0: the usual ones
};
struct folder_entry {
  std::string path;                     // relative to the installation folder, "/" separated
  std::vector<file_entry> files;
};
struct feature {
  std::string name;
  std::string description;              // the name when none is given
  std::string errmess;
  bool selected = false, installed = false, available = false, upgradable = false;
  std::string regkey, hkcr, maxversion, minversion;
  std::string uninstall;                // uninstall command found in the registry
  std::vector<folder_entry> folders;
  std::vector<installer_entry> installers;
  std::vector<std::string> requires_names;  // as written
  std::vector<int> prerequisites;           // indexes of the prerequisite features
  std::string driver_inf, driver_device;
  uint32_t installer_size = 0;
};
struct component {
  std::string name, description;
  bool selected = true, required = false, installed = false, available = false, java = false;
  std::vector<int> features;            // indexes into the feature list
  std::vector<std::string> alternates;  // names of stand-in components
};
struct registry_line {
  int root = 0;
  std::string key, name;
  bool is_dword = false;
  std::string text;
  uint32_t dword = 0;
};
struct shortcut {
  std::string name, target, arguments, icon;
};
struct resource {
  std::string name, source, variable;
  uint32_t size = 0;
  uint32_t mode = 0644;
};
struct installer_state {
  std::vector<resource> resources;      // setup first, then [Resources]
  std::vector<std::string> variable_names;   // [Variables] names in order
  bool has_features = false, has_components = false;
  std::vector<feature> features;
  std::vector<component> components;
  std::vector<registry_line> registry;
  std::vector<shortcut> shortcuts;
  std::vector<std::string> installed_files;    // creation order
  std::vector<std::string> installed_folders;  // creation order
  std::vector<std::string> dropped;            // --no- components
  std::string signature;
  std::string self_path;
  uint32_t cluster = 4096;
  uint64_t progress_unit = 0, progress_count = 0;
  bool is_installed_copy = false;              // read the installed manifest
  std::vector<std::string> left_behind;        // what removal could not delete
  std::string ide_program;                     // the IDE offered at the end, when known
  // The Configuration page's choices, applied by the run once the files are in place.
  bool configured = false, add_path = false;
  bool allow_non_empty = false;                // --allow-non-empty: a headless run may install among other files
  int language = 9;
  std::string moved_from;                      // a repair of a moved installation: the old folder
};
extern installer_state S;
void manifest_read(const std::string& text);
bool manifest_is_dropped(const std::string& component);
void manifest_dump();

// ---- features.cpp ----
bool feature_check_installed(feature& f);
void components_resolve();
void features_select();
uint64_t required_space_kb();
uint64_t free_space_mb(const std::string& folder);
bool feature_check_prerequisites(feature& f);
std::string installer_source(const installer_entry& e);

// ---- install_files.cpp ----
void install_files();
void copy_file_progress(const std::string& from, const std::string& to, uint64_t length, uint32_t mode);
void make_folder(const std::string& path);
void make_folder_within(const std::string& root, const std::string& path);
void progress_add(uint64_t bytes);
void run_work();

// ---- registration.cpp ----
std::string reg_read_string(int root, const std::string& key, const char* name, bool* ok);
void write_install_values();
void write_registration();
void make_shortcuts();
void configure_run(int language, bool add_path);
void apply_configuration();              // the Configuration page's choices, in the run
void register_plugin();
void mplab_index_find();
bool ini_write(const std::string& path, const std::string& section, const std::string& key, const std::string& value);

// ---- removal.cpp ----
void write_installed_manifest();
void remove_files();
void remove_keys();
void reg_prune_empty(int root, const std::string& key);
bool path_list_remove(const std::string& entry);
void previous_install_load();            // what an earlier installation in the folder made

// ---- subinstall.cpp, download.cpp ----
bool run_sub_installers(feature& f);
bool run_and_wait(const std::string& program, const std::string& arguments);
std::string url_download(const std::string& url, const std::string& folder, bool progress);
bool java_compatible();
void set_progress_name(const std::string& name);
std::vector<std::string> split_arguments(const std::string& text);

// ---- wizard.cpp: the window model and the page navigation ----
// Page notifications and their answers: on leave bit 0 stays on the page; on
// enter bit 1 skips the page, bit 2 locks Back from then on. A control's
// notification is PAGE_COMMAND with its id; 0 means handled.
enum : int { PAGE_ENTER = 0x466, PAGE_LEAVE = 0x467, PAGE_COMMAND = 0x111 };
enum : int { PAGE_STAY = 1, PAGE_SKIP = 2, PAGE_LOCK_BACK = 4 };
enum : int { ID_CANCEL = 2, ID_NEXT = 101, ID_BACK = 102 };
enum control_kind : int { CK_FRAME, CK_STATIC, CK_CHECK, CK_RADIO, CK_EDIT, CK_TEXT, CK_LOG, CK_PROGRESS, CK_COMBO };
struct control {
  int id = 0;
  int kind = CK_STATIC;
  std::string text;                 // label, or the contents of an edit or log
  std::vector<std::string> items;   // a combo's rows
  int selected = 0;                 // a combo's chosen row; a progress bar's position
  bool checked = false, enabled = true, visible = false;
  int x = 0, y = 0, w = 0, h = 0;   // dialog units
};
struct page {
  const char* name;
  int (*proc)(int message, int param);   // param: forward (enter, leave) or control id
};
struct wizard_window {
  std::string page_text;
  std::vector<control> controls;
  std::string next_text = "Next >";
  bool next_enabled = true, back_enabled = false, cancel_enabled = true;
  int current = -1;                 // page index; -1 before the first
  int entering = -1;                // the page being entered, while it is
  bool back_locked = false;
  bool quit = false;                // the loop ends
  int quit_code = 0;
  bool has_window = false;          // a front end shows the model
  int focus = 0;                    // a control (or button) to give the focus at the next refresh; 0: none
  bool work_done = false;           // the Copyfiles page's run has ended
};
extern wizard_window W;
extern const page PAGES[];
extern const int N_PAGES;
control* ctl_find(int id);
control* ctl_add(int id, int kind, const char* text, int x, int y, int w, int h);
void ctl_show(int id, bool visible);
void set_page_text(const std::string& text);
void pages_goto(int index);
void wizard_command(int id);       // a click on a control or button
void wizard_quit_request();
void window_refresh();
void window_pump();

// ---- frontend_script.cpp, frontend_gtk.cpp ----
bool script_front_end(const char* script, const char* transcript);
bool transcript_open(const char* path);
void transcript_note(const std::string& line);
void transcript_snapshot();
void transcript_box(int kind, const char* caption, const char* text, bool answer);
// The window (GTK 3, when the build has it): false when there is no display.
bool gtk_front_end(const char* transcript, const char* screenshots);
void gtk_make_window();
void gtk_splash(bool show);

// ---- paths.cpp: where the installer may write and delete ----
std::string path_real(const std::string& path);
bool path_below(const std::string& folder, const std::string& path);
bool path_components_are_folders(const std::string& folder, const std::string& path, bool with_last);
bool folder_is_protected(const std::string& folder);
bool folder_is_empty(const std::string& folder);
bool folder_has_installation(const std::string& folder);
std::string message_vtext(int number, va_list args);
std::string message_text(int number, ...);
void install_folder_refuse_protected();

// ---- store_journal.cpp: the store as it was before the run ----
// Every value the installer writes to the store is noted with what it held
// before (and every key with whether it existed). A failed run puts the store
// back; the installed manifest keeps the notes of the first installation, so
// that removal gives back what the manifest's own registry lines replaced.
void journal_begin();
void journal_end();                       // the run succeeded: nothing to put back
void free_names(vec* names);              // a list of key names (reg_subkeys) with its names
void journal_rollback();                  // a failed run: the store as it was
uint32_t jreg_set_string(int root, const std::string& key, const char* name, const std::string& value);
uint32_t jreg_set_dword(int root, const std::string& key, const char* name, uint32_t value);
uint32_t jreg_delete_value(int root, const std::string& key, const char* name);
void jreg_env_add(const std::string& entry);
void journal_write(FILE* f);              // the [Previous] lines
void journal_read_line(const std::string& line);
void journal_restore_for_removal();

// ---- pages.cpp: the six pages ----
void headless_configuration();
void after_the_wizard();
