// The numbered message system every program reports through. A caller names a
// message by number; its text, kind and warning level come from the message
// file of the chosen language ("%s_msgs.txt" in the installation's dat folder,
// or the file MVC_ERR_FILE or --edf= names). The system filters, prints in the
// fixed form or through the three shapes, counts, and ends the program through
// prog_exit after a fatal message or at the error limit.
#pragma once
#include <cstdarg>
#include <cstdint>

// Kinds of a message entry.
enum msg_kind : uint8_t { MK_NONE = 0, MK_FATAL = 1, MK_ADVISORY = 2, MK_ERROR = 3, MK_WARNING = 4 };

// Controls of a message number (msg_control operations 0-4).
enum msg_ctl : uint8_t {
  MC_NONE = 0,
  MC_SUPPRESS = 1,        // drop if warning or advisory
  MC_AS_WARNING = 2,      // report an error as a warning
  MC_AS_ERROR = 3,        // report a warning as an error
  MC_SUPPRESS_ALL = 4,    // drop unless fatal
};
// msg_control operations on the control stack itself.
enum : int { MC_PUSH = 5, MC_POP = 6, MC_ALL_WARNINGS = 7, MC_EMPTY = 8 };

constexpr int MSG_MAX_NUMBER = 10000;
constexpr int MSG_TEXT_SIZE = 512;     // message text buffer, "(%u) " prefix included
constexpr int MSG_LINE_SIZE = 2048;    // output line buffer, line end included

// Supplied by each program: ends it with status after its own clean-up. If it
// returns, the message system ends the program with status 1 itself.
void prog_exit(int status);

void msg_init();
bool msg_open(const char* path);
bool msg_open_language(int language_id);
const char* msg_file_name();
int msg_set_emax(int n);
int msg_set_warn_level(int n);
void msg_set_warnings_fail(bool flag);
void msg_use_formats(bool flag);
void msg_set_formats(const char* error, const char* warning, const char* advisory);
void msg_set_position(const char* file, const int* line, const char* const* line_start,
                      const char* const* position);
void msg_set_component(const char* name);               // the %a name
void msg_set_sink(void (*sink)(const char* line));
void msg_set_hook(void (*hook)(int kind));
void msg_disable(const char* list);
void msg_control(int number, int operation);

int msg_report(int number, ...);
int msg_vreport(int number, va_list args);
int msg_report_once(int number, ...);
int msg_report_text(int number, const char* kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int msg_vreport_text(int number, const char* kind, const char* format, va_list args);
int msg_text(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void msg_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void msg_vprint(const char* format, va_list args);
void msg_append_line(int flush, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool msg_failed();
uint32_t msg_error_count();
uint32_t msg_warning_count();

// Echo of the offending source line with a caret under the column (parser and
// preprocessor): when set, the fixed form of a non-advisory message whose
// position lies inside the current line prints the echo and the caret line.
void msg_set_echo(void (*echo)());

// Ends the program: prog_exit (status), then exit with status 1 if it returns.
[[noreturn]] void msg_exit(int status);

// The entry of a number in the loaded language table (for tests and the
// programs' dump options): kind, level and text; false when there is none.
bool msg_lookup(int number, int* kind, int* level, const char** text);
// Forget every loaded table and all state, as at program start (tests only).
void msg_reset_for_test();
