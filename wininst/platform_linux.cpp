// The installer's system services on Linux, the one file of the installer that
// talks to the system directly: a temporary folder made with mkdtemp, files
// created with their permission bits, free space from statvfs, the
// single-window rule through flock, the start-menu folder of the freedesktop
// menu, desktop entries for shortcuts, programs run and waited for, and the
// IDE plug-in's registration entry through dlopen and dlsym.
#include <dirent.h>
#include <dlfcn.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "xalloc.h"

extern char** environ;

namespace {

std::string temp_base() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* v = os_getenv(name);
    if (v && *v) return v;
  }
  return "/tmp";
}

// A desktop entry's Exec field: each argument quoted when it needs it, with
// the characters the desktop-entry format reserves escaped.
std::string exec_quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Newlines would end a desktop entry's value.
std::string entry_value(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' || c == '\r' ? ' ' : c;
  return out;
}

}  // namespace

std::string plat_make_temp_folder() {
  std::string pattern = temp_base() + "/mvXXXXXX";
  char* p = xstrdup(pattern.c_str());
  std::string result = mkdtemp(p) ? p : "";
  free(p);
  return result;
}

std::string plat_self_path() {
  char* p = os_program_path();
  std::string s = p ? p : "";
  free(p);
  return s;
}

bool plat_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool plat_is_folder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plat_make_one_folder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

// The names in a folder, "." and ".." left out; false when it cannot be read.
bool plat_list_folder(const std::string& path, std::vector<std::string>* names) {
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names->push_back(e->d_name);
  closedir(d);
  return true;
}

int plat_create_temp_beside(const std::string& path, std::string* temp, int* error) {
  char* p = xstrdup((path + ".XXXXXX").c_str());
  int fd = mkostemp(p, O_CLOEXEC);
  *error = fd < 0 ? errno : 0;
  *temp = p;
  free(p);
  return fd;
}

// Closes the temporary, gives it its bits and renames it over the final name.
bool plat_commit_file(int fd, const std::string& temp, const std::string& path, uint32_t mode) {
  static mode_t mask = 0777;
  if (mask == 0777) {
    mask = umask(022);
    umask(mask);
  }
  bool ok = fchmod(fd, mode ? (mode_t)(mode & 0777) : (mode_t)(0666 & ~mask)) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool plat_remove_file(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }
bool plat_remove_folder(const std::string& path) { return rmdir(path.c_str()) == 0 || errno == ENOENT; }

uint64_t plat_free_bytes(const std::string& folder, uint32_t* cluster) {
  struct statvfs sv;
  std::string f = folder;
  // The nearest folder that exists answers for one still to be made.
  while (statvfs(f.c_str(), &sv) != 0) {
    size_t slash = f.find_last_of('/');
    if (slash == std::string::npos || f.size() <= 1) return 0;
    f = slash == 0 ? "/" : f.substr(0, slash);
  }
  if (cluster && sv.f_frsize) *cluster = (uint32_t)sv.f_frsize;
  return (uint64_t)sv.f_bavail * sv.f_frsize;
}

// One installer window at a time: an exclusive lock on a file in the
// temporary folder, held until the program ends. Without wait_free a lock
// another process holds is only looked at.
bool plat_take_instance_lock(bool wait_free) {
  static int fd = -1;
  if (fd >= 0) return true;
  std::string path = temp_base() + "/quil18-installer-" + std::to_string((unsigned long)getuid()) + ".lock";
  int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (f < 0) return true;
  if (flock(f, LOCK_EX | LOCK_NB) != 0) {
    close(f);
    return false;
  }
  if (wait_free) fd = f;
  else close(f);
  return true;
}

// The per-user menu of the freedesktop menu specification.
std::string plat_start_menu_base() {
  const char* data = os_getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/applications";
  const char* home = os_getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/applications";
  return "";
}

std::string plat_error_text(int error) { return strerror(error); }

int plat_run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return os_spawn(program.c_str(), argv.data());
}

int plat_register_library(const std::string& path, std::string* error, long* result) {
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    *error = e ? e : path;
    return 1;
  }
  typedef long (*entry_fn)();
  entry_fn entry = reinterpret_cast<entry_fn>(dlsym(lib, "DllRegisterServer"));
  if (!entry) {
    dlclose(lib);
    return 2;
  }
  *result = entry();
  dlclose(lib);
  return *result == 0 ? 0 : 3;
}

bool plat_write_desktop_entry(const std::string& link, const std::string& name, const std::string& target,
                              const std::string& args, const std::string& folder, const std::string& icon) {
  os_out_file f;
  if (!os_out_open(&f, link.c_str(), false)) return false;
  fprintf(f.stream, "[Desktop Entry]\nType=Application\nName=%s\nExec=%s%s%s\n", entry_value(name).c_str(),
          exec_quote(target).c_str(), args.empty() ? "" : " ", entry_value(args).c_str());
  if (!folder.empty()) fprintf(f.stream, "Path=%s\n", entry_value(folder).c_str());
  if (!icon.empty()) fprintf(f.stream, "Icon=%s\n", entry_value(icon).c_str());
  fprintf(f.stream, "Terminal=false\n");
  return os_out_commit(&f);
}

long plat_start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  fflush(stdout);
  fflush(stderr);
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return (long)pid;
}

// Waits up to ms for the program, in short steps.
bool plat_wait_some(long pid, int ms, int* status) {
  for (int waited = 0;; waited += 10) {
    int st = 0;
    pid_t r = waitpid((pid_t)pid, &st, WNOHANG);
    if (r == (pid_t)pid) {
      *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      return true;
    }
    if (r < 0 && errno != EINTR) {
      *status = -1;
      return true;
    }
    if (waited >= ms) return false;
    struct timespec ts = {0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
}

int plat_tcp_connect(const std::string& host, const std::string& port, int* error) {
  struct addrinfo hints, *res = nullptr;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0) {
    *error = rc;
    return -1;
  }
  int fd = -1;
  for (struct addrinfo* a = res; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      *error = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  return fd;
}

bool plat_send_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

long plat_receive(int fd, char* buf, size_t n) {
  ssize_t r;
  do r = recv(fd, buf, n, 0);
  while (r < 0 && errno == EINTR);
  return (long)r;
}

void plat_close(int fd) { close(fd); }

uint64_t plat_now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}
