// Operating-system services. Every program reaches the system only through
// these: temporary files removed at exit, running programs, the environment,
// time, file-name arithmetic, file tests, the sort and search, 16-bit strings.
// Paths accept both "/" and "\" as separators and are written with "/".
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <ctime>

char* os_temp_name();                 // new unique temporary file (created empty), removed at exit
// A new unique file in folder (created empty, so that no other run takes its
// name), removed at exit; the caller may add suffixes to it for names of its own.
char* os_temp_name_in(const char* folder);
void os_keep_temps(bool keep);
void os_remove_temps();
void os_register_temp(const char* path);  // remove this file at exit too
// An output that is a step until a later pass makes it whole: removed at exit
// like a temporary until os_forget_temp. A name that is there and no regular
// file (a device, a link, a pipe) is written in place and never removed.
void os_register_output(const char* path);
void os_forget_temp(const char* path);    // no longer remove this file at exit
int os_spawn(const char* program, char* const* argv);   // exit status, -1 when it cannot start
// The signals that end a program (interrupt, termination, hang-up, broken
// pipe, quit), each unless it was ignored when the program started: the
// program started by os_spawn that is still running is stopped and waited
// for, the registered temporary files are removed (unless kept), and the
// program ends: with interrupt_status after an interrupt when it is not
// negative, else by the signal itself. Each program calls it once at start.
void os_catch_signals(int interrupt_status);
char* os_quote_arg(const char* arg);
int os_setenv(const char* name, const char* value);
const char* os_getenv(const char* name);
time_t os_time();
char* os_program_path();
char* os_path_join(const char* folder, const char* name);
char* os_path_normalise(const char* path);
bool os_path_is_absolute(const char* path);
char* os_path_absolute(const char* path);
char* os_path_relative(const char* path);
const char* os_basename(const char* path);
char* os_dirname(const char* path);
bool os_file_exists(const char* path);
bool os_is_directory(const char* path);
// Removes the file when it is a regular file (a stale output); a device such
// as /dev/null, a pipe or a folder given as an output is left alone.
void os_remove_output(const char* path);
// True when the two names reach one file: the same file on disk when both
// exist (links and "./" spellings included), else the same normalised name.
bool os_same_file(const char* a, const char* b);
// Flushes standard output; false when anything written to it was lost
// (a full disk, a closed pipe), so a program can fail instead of exiting 0.
bool os_stdout_ok();
bool os_file_exists_case(const char* path);
// Calls each(ctx, name) for every name in a folder ("" is the current one);
// false when the folder cannot be read.
bool os_dir_names(const char* dir, void (*each)(void* ctx, const char* name), void* ctx);
bool os_is_separator(char c);
void os_qsort(void* base, size_t count, size_t size, int (*cmp)(const void*, const void*));
void* os_bsearch(const void* key, const void* base, size_t count, size_t size,
                 int (*cmp)(const void*, const void*));
char* os_strlwr(char* s);
char* os_strupr(char* s);
int os_stricmp(const char* a, const char* b);
int os_strnicmp(const char* a, const char* b, size_t n);
char16_t* os_wcscpy(char16_t* to, const char16_t* from);
size_t os_wcslen(const char16_t* s);
char16_t* os_wcsdup(const char16_t* s);
int os_wcscmp(const char16_t* a, const char16_t* b);
const char* os_version_text();
uint32_t os_version_flags();
enum : uint32_t { OS_ALWAYS = 0x10000, OS_9X = 0x10, OS_NT = 0x40 };
bool os_is_terminal(int fd);
void os_exit(int status) __attribute__((noreturn));

// Files that must never be left half-written: open a temporary file beside
// path, write it, then commit (rename over path) or abandon (remove).
struct os_out_file {
  char* path = nullptr;        // the final name
  char* temp = nullptr;        // the temporary beside it
  FILE* stream = nullptr;      // the temporary, open for writing
};
bool os_out_open(os_out_file* f, const char* path, bool binary);
bool os_out_commit(os_out_file* f);    // close and rename; false when writing failed
void os_out_abandon(os_out_file* f);   // close and remove the temporary
// Reads a whole file; false when it cannot be read.
bool os_read_file(const char* path, unsigned char** data, size_t* size);
// Makes a folder and every missing folder above it; true when it exists after.
bool os_make_folder(const char* path);
// An exclusive lock on a file (made when missing), waited for; -1 when the
// file cannot be opened. Released by os_unlock_file or when the process ends.
int os_lock_file(const char* path);
void os_unlock_file(int handle);
