// Operating-system services on a POSIX system. This is the one file of the
// tool chain that talks to the system directly: temporary files, running
// programs, the environment, the clock, file tests, and files written through
// a temporary beside them so that a failure never leaves half a file.
#include "os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xalloc.h"

extern char** environ;

namespace {

struct temp_file {
  char* path = nullptr;
  temp_file* next = nullptr;
};

temp_file* temps = nullptr;    // newest first
bool keep_temps = false;
bool exit_handler_installed = false;

void remove_temps_at_exit() { os_remove_temps(); }

// The signals that end a program, and what a program caught by one does.
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};
volatile sig_atomic_t running_child = 0;     // the program os_spawn waits for, 0 when none
volatile sig_atomic_t interrupt_status = -1; // exit status after an interrupt; -1: end by the signal
volatile sig_atomic_t is_ending = 0;         // the clean-up has begun

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : ENDING_SIGNALS) sigaddset(&set, s);
  return set;
}

// Holds the ending signals while a temporary file is made and registered:
// a signal between the two would leave the file behind, and one during the
// registration would find the list half-linked.
struct signals_held {
  sigset_t old;
  signals_held() {
    sigset_t hold = ending_signals();
    sigprocmask(SIG_BLOCK, &hold, &old);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Runs in the signal handler: only calls that are safe there. The child gets
// the same signal (its own handler cleans up after it) and is waited for, so
// that nothing writes after the temporaries are gone.
void on_ending_signal(int sig) {
  if (!is_ending) {
    is_ending = 1;
    pid_t child = (pid_t)running_child;
    if (child > 0) {
      kill(child, sig);
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    if (!keep_temps)
      for (temp_file* t = temps; t; t = t->next) unlink(t->path);
  }
  if (sig == SIGINT && interrupt_status >= 0) _exit(interrupt_status);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// The temporary folder: TEMP, else TMP, else TMPDIR, else /tmp; a variable
// that is set but empty means the current folder.
std::string temp_folder() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* v = getenv(name);
    if (v) return *v ? v : ".";
  }
  return "/tmp";
}

}  // namespace

void os_register_temp(const char* path) {
  signals_held held;
  temp_file* t = xnew<temp_file>();
  t->path = xstrdup(path);
  t->next = temps;
  temps = t;
  if (!exit_handler_installed) {
    exit_handler_installed = true;
    atexit(remove_temps_at_exit);
  }
}

void os_register_output(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 || S_ISREG(st.st_mode)) os_register_temp(path);
}

void os_forget_temp(const char* path) {
  signals_held held;
  for (temp_file** at = &temps; *at;) {
    temp_file* t = *at;
    if (strcmp(t->path, path) != 0) {
      at = &t->next;
      continue;
    }
    *at = t->next;
    free(t->path);
    free(t);
  }
}

char* os_temp_name_in(const char* folder) {
  std::string pattern = folder && *folder ? folder : ".";
  if (!os_is_separator(pattern.back())) pattern += '/';
  pattern += "q18XXXXXX";
  char* path = xstrdup(pattern.c_str());
  signals_held held;
  int fd = mkstemp(path);
  if (fd < 0) {
    free(path);
    return os_temp_name();
  }
  close(fd);
  os_register_temp(path);
  return path;
}

char* os_temp_name() {
  std::string folder = temp_folder();
  if (!folder.empty() && !os_is_separator(folder.back()) && folder.back() != ':') folder += '/';
  std::string pattern = folder + "q18XXXXXX";
  char* path = xstrdup(pattern.c_str());
  signals_held held;
  int fd = mkstemp(path);
  if (fd < 0) {
    // The folder cannot be written: fall back to the current one.
    free(path);
    path = xstrdup("q18XXXXXX");
    fd = mkstemp(path);
  }
  if (fd >= 0) close(fd);
  os_register_temp(path);
  return path;
}

void os_keep_temps(bool keep) { keep_temps = keep; }

void os_remove_temps() {
  while (temps) {
    temp_file* t = temps;
    temps = t->next;
    if (!keep_temps) unlink(t->path);
    free(t->path);
    free(t);
  }
}

void os_catch_signals(int status) {
  interrupt_status = status;
  struct sigaction caught {};
  caught.sa_handler = on_ending_signal;
  caught.sa_mask = ending_signals();
  for (int s : ENDING_SIGNALS) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;   // nohup, background jobs
    sigaction(s, &caught, nullptr);
  }
}

// The ending signals are held while the child starts, so that one arriving
// then still finds it in running_child; the child starts with the mask the
// program had.
int os_spawn(const char* program, char* const* argv) {
  pid_t pid;
  fflush(stdout);
  fflush(stderr);
  sigset_t hold = ending_signals(), old;
  sigprocmask(SIG_BLOCK, &hold, &old);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &old);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  int rc = strchr(program, '/') ? posix_spawn(&pid, program, nullptr, &attr, argv, environ)
                                : posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc == 0) running_child = pid;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) return -1;
  int status = 0;
  int waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
  running_child = 0;
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 && access(program, X_OK) != 0 ? -1 : WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

char* os_quote_arg(const char* arg) {
  if (*arg && strpbrk(arg, " \t\n\r\v\f")) return xsprintf("\"%s\"", arg);
  return xstrdup(arg);
}

int os_setenv(const char* name, const char* value) {
  if (!name || !*name) return 0;
  return setenv(name, value ? value : "", 1);
}

const char* os_getenv(const char* name) { return getenv(name); }

// SOURCE_DATE_EPOCH, when set, stands for the current time so that outputs
// can be reproduced. Local time stays the user's own.
time_t os_time() {
  const char* epoch = getenv("SOURCE_DATE_EPOCH");
  if (epoch && *epoch) return (time_t)strtoll(epoch, nullptr, 10);
  return time(nullptr);
}

char* os_program_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return xstrdup("");
  buf[n] = 0;
  return xstrdup(buf);
}

bool os_is_separator(char c) { return c == '/' || c == '\\'; }

char* os_path_join(const char* folder, const char* name) {
  if (!folder || !*folder) return nullptr;
  std::string f = folder;
  while (f.size() > 1 && os_is_separator(f.back())) f.pop_back();
  while (os_is_separator(*name)) name++;
  if (!os_is_separator(f.back())) f += '/';
  return xstrdup((f + name).c_str());
}

// Runs of separators become one, "." goes, ".." takes the component before
// it, and a trailing separator goes (but not the root's, nor "C:\"'s).
char* os_path_normalise(const char* path) {
  std::string out;
  const char* p = path;
  if (p[0] && p[1] == ':') { out.append(p, 2); p += 2; }
  if (os_is_separator(*p)) { out += *p; while (os_is_separator(*p)) p++; }
  size_t root = out.size();
  std::string comp;
  std::vector<size_t> starts;
  while (*p) {
    comp.clear();
    while (*p && !os_is_separator(*p)) comp += *p++;
    char sep = *p;
    while (os_is_separator(*p)) p++;
    if (comp == ".") continue;
    if (comp == ".." && !starts.empty()) {
      out.resize(starts.back());
      starts.pop_back();
      continue;
    }
    if (comp == ".." && root > 0) continue;
    if (comp != "..") starts.push_back(out.size());
    out += comp;
    if (sep) out += sep;
  }
  if (out.size() >= 3 && os_is_separator(out.back()) && out[out.size() - 2] != ':') out.pop_back();
  return xstrdup(out.c_str());
}

bool os_path_is_absolute(const char* path) {
  if (!path || !*path) return false;
  return os_is_separator(path[0]) || path[1] == ':';
}

char* os_path_absolute(const char* path) {
  if (os_path_is_absolute(path)) return os_path_normalise(path);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return os_path_normalise(path);
  char* joined = os_path_join(cwd, path);
  char* result = os_path_normalise(joined);
  free(joined);
  return result;
}

char* os_path_relative(const char* path) {
  char* abs = os_path_absolute(path);
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return abs;
  size_t n = strlen(cwd);
  if (strncmp(abs, cwd, n) != 0 || (abs[n] && !os_is_separator(abs[n]) && !os_is_separator(cwd[n - 1])))
    return abs;
  const char* rest = abs + n;
  if (os_is_separator(*rest)) rest++;
  char* result = xstrdup(*rest ? rest : ".");
  free(abs);
  return result;
}

// The last separator of a path: a slash or a backslash, whichever comes
// last; else the colon after a drive letter. Null when there is none.
static const char* last_separator(const char* path) {
  const char* s = nullptr;
  for (const char* p = path; *p; p++)
    if (os_is_separator(*p)) s = p;
  return s ? s : strrchr(path, ':');
}

const char* os_basename(const char* path) {
  const char* s = last_separator(path);
  return s ? s + 1 : path;
}

char* os_dirname(const char* path) {
  const char* s = last_separator(path);
  return s ? xstrndup(path, (size_t)(s - path)) : nullptr;
}

bool os_file_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool os_is_directory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) == 0 && stat(b, &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  char* na = os_path_normalise(a);
  char* nb = os_path_normalise(b);
  bool same = strcmp(na, nb) == 0;
  free(na);
  free(nb);
  return same;
}

bool os_stdout_ok() {
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  return ok;
}

bool os_file_exists_case(const char* path) {
  if (!os_file_exists(path)) return false;
  char* dir = os_dirname(path);
  DIR* d = opendir(dir ? (*dir ? dir : "/") : ".");
  free(dir);
  if (!d) return false;
  const char* name = os_basename(path);
  bool found = false;
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, name) == 0) { found = true; break; }
  closedir(d);
  return found;
}

bool os_dir_names(const char* dir, void (*each)(void* ctx, const char* name), void* ctx) {
  DIR* d = opendir(*dir ? dir : ".");
  if (!d) return false;
  while (struct dirent* e = readdir(d)) each(ctx, e->d_name);
  closedir(d);
  return true;
}

// Iterative quicksort over an explicit stack of ranges, partitioned around a
// copy of the middle element; the larger part waits on the stack and the
// smaller is sorted next. Equal keys end in the order this gives.
void os_qsort(void* vbase, size_t count, size_t size, int (*cmp)(const void*, const void*)) {
  if (count < 2) return;
  if (!vbase) assert_fail("vbase", __FILE__, __LINE__);
  char* base = static_cast<char*>(vbase);
  char local[800];
  char* pivot = size < sizeof local ? local : static_cast<char*>(xalloc(size));
  struct range { ptrdiff_t lo, hi; };
  range stack[2 * 8 * sizeof(size_t)];
  int top = 0;
  ptrdiff_t lo = 0, hi = (ptrdiff_t)count - 1;
  auto at = [&](ptrdiff_t i) { return base + i * (ptrdiff_t)size; };
  for (;;) {
    memcpy(pivot, at(lo + (hi - lo) / 2), size);
    ptrdiff_t i = lo, j = hi;
    while (i <= j) {
      while (cmp(at(i), pivot) < 0) i++;
      while (cmp(pivot, at(j)) < 0) j--;
      if (i <= j) {
        char* a = at(i++);
        char* b = at(j--);
        for (size_t k = 0; k < size; k++) { char t = a[k]; a[k] = b[k]; b[k] = t; }
      }
    }
    ptrdiff_t left_n = j - lo + 1, right_n = hi - i + 1;
    if (left_n > 1 && right_n > 1) {
      if (left_n > right_n) { stack[top++] = {lo, j}; lo = i; }
      else { stack[top++] = {i, hi}; hi = j; }
    } else if (left_n > 1) {
      hi = j;
    } else if (right_n > 1) {
      lo = i;
    } else if (top > 0) {
      top--;
      lo = stack[top].lo;
      hi = stack[top].hi;
    } else {
      break;
    }
  }
  if (pivot != local) free(pivot);
}

void* os_bsearch(const void* key, const void* vbase, size_t count, size_t size,
                 int (*cmp)(const void*, const void*)) {
  const char* base = static_cast<const char*>(vbase);
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const char* e = base + mid * size;
    int c = cmp(key, e);
    if (c == 0) return const_cast<char*>(e);
    if (c < 0) hi = mid; else lo = mid + 1;
  }
  return nullptr;
}

char* os_strlwr(char* s) {
  for (char* p = s; *p; p++) if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
  return s;
}

char* os_strupr(char* s) {
  for (char* p = s; *p; p++) if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
  return s;
}

int os_stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
int os_strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

char16_t* os_wcscpy(char16_t* to, const char16_t* from) {
  char16_t* t = to;
  while ((*t++ = *from++)) {}
  return to;
}

size_t os_wcslen(const char16_t* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

char16_t* os_wcsdup(const char16_t* s) {
  size_t n = os_wcslen(s);
  char16_t* p = xnew_array<char16_t>(n + 1);
  memcpy(p, s, n * sizeof(char16_t));
  return p;
}

int os_wcscmp(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) { a++; b++; }
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}

const char* os_version_text() {
  static std::string text;
  if (text.empty()) {
    struct utsname u;
    text = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine : "POSIX";
  }
  return text.c_str();
}

// This platform keeps its settings the way the NT line does (in the registry
// store), so it reports that family.
uint32_t os_version_flags() { return OS_ALWAYS | OS_NT; }

bool os_is_terminal(int fd) { return isatty(fd) != 0; }

void os_exit(int status) {
  fflush(stdout);
  fflush(stderr);
  exit(status);
}

void os_remove_output(const char* path) {
  struct stat st;
  if (lstat(path, &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) unlink(path);
}

bool os_out_open(os_out_file* f, const char* path, bool binary) {
  (void)binary;
  *f = os_out_file();
  f->path = xstrdup(path);
  // A name that is no regular file (a device such as /dev/null or /dev/full,
  // a pipe) is written directly: renaming a file over it would replace it.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    f->stream = fopen(path, "wb");
    if (!f->stream) { free(f->path); *f = os_out_file(); return false; }
    return true;
  }
  f->temp = xsprintf("%s.q18XXXXXX", path);
  signals_held held;
  int fd = mkstemp(f->temp);
  if (fd < 0) { free(f->temp); free(f->path); *f = os_out_file(); return false; }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0644 & ~mask);
  os_register_temp(f->temp);
  f->stream = fdopen(fd, "wb");
  return f->stream != nullptr;
}

int os_lock_file(const char* path) {
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) { close(fd); return -1; }
  }
  return fd;
}

void os_unlock_file(int handle) {
  if (handle >= 0) close(handle);
}

bool os_out_commit(os_out_file* f) {
  bool ok = f->stream && fflush(f->stream) == 0 && !ferror(f->stream);
  if (f->stream && fclose(f->stream) != 0) ok = false;
  f->stream = nullptr;
  if (f->temp) {
    if (ok && rename(f->temp, f->path) != 0) ok = false;
    if (!ok) unlink(f->temp);
  }
  free(f->temp);
  free(f->path);
  *f = os_out_file();
  return ok;
}

void os_out_abandon(os_out_file* f) {
  if (f->stream) fclose(f->stream);
  if (f->temp) unlink(f->temp);
  free(f->temp);
  free(f->path);
  *f = os_out_file();
}

bool os_read_file(const char* path, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  FILE* fp = fopen(path, "rb");
  if (!fp) return false;
  size_t cap = 4096, n = 0;
  unsigned char* buf = static_cast<unsigned char*>(xalloc(cap));
  size_t got;
  while ((got = fread(buf + n, 1, cap - n, fp)) > 0) {
    n += got;
    if (n == cap) { cap *= 2; buf = static_cast<unsigned char*>(xrealloc(buf, cap)); }
  }
  bool ok = !ferror(fp);
  fclose(fp);
  if (!ok) { free(buf); return false; }
  *data = buf;
  *size = n;
  return true;
}

bool os_make_folder(const char* path) {
  std::string cur;
  for (const char* p = path;; p++) {
    if ((*p == 0 || os_is_separator(*p)) && !cur.empty() && !os_is_directory(cur.c_str()))
      if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (!*p) break;
    cur += *p == '\\' ? '/' : *p;
  }
  return os_is_directory(path);
}
