// Running programs and fetching them: a program is started and waited for
// while the window stays alive (its events pumped, the progress bar moving
// once a second); a sub-installer named by an http URL is downloaded into the
// temporary folder first, with the rate shown in the copy log. Downloads by
// ftp and proxy authentication are not supported on this system and say so.
// The Java check reads the runtimes registered in the store.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer.h"
#include "os.h"
#include "registry.h"
#include "texts.h"
#include "wininst_msg_numbers.h"

namespace {

constexpr size_t BLOCK = 16384;
constexpr size_t HEADER_LIMIT = 65536;

std::string progress_name;        // the file being fetched, for the rate lines
uint64_t rate_start = 0, rate_bytes = 0;

// Header lines after the status line, with their names in lower case.
std::string header_value(const std::string& head, const char* name) {
  size_t pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    size_t colon = head.find(':', pos), end = head.find("\r\n", pos);
    if (colon == std::string::npos || colon > end) continue;
    if (strncasecmp(head.c_str() + pos, name, strlen(name)) != 0 || colon - pos != strlen(name)) continue;
    size_t v = head.find_first_not_of(' ', colon + 1);
    return v > end ? "" : head.substr(v, end - v);
  }
  return "";
}

// A file name from the server or the URL, kept inside the folder.
std::string safe_name(const std::string& name) {
  std::string n = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  return n.empty() || n == "." || n == ".." ? "download" : n;
}

void download_progress(uint64_t so_far, uint64_t total) {
  int percent = (int)(so_far * 100 / total);
  uint64_t now = plat_now_ms();
  if (!rate_start) rate_start = now;
  if (now - rate_start < 3000) {
    show_progress(percent, nullptr);
    return;
  }
  double rate = (double)(so_far - rate_bytes) * 1000.0 / (double)(now - rate_start);
  rate_start = now;
  rate_bytes = so_far;
  const char* name = progress_name.c_str();
  if (rate < 1024) show_progress(percent, TXT_RATE_BYTES, name, (unsigned)rate, percent);
  else if (rate > 1048575) show_progress(percent, TXT_RATE_MB, name, rate / 1048576, percent);
  else show_progress(percent, TXT_RATE_KB, name, rate / 1024, percent);
}

// The status line and headers; false after an information box.
bool read_head(int fd, std::string* head, std::string* body_start, int* status) {
  char buf[BLOCK];
  size_t end;
  while ((end = head->find("\r\n\r\n")) == std::string::npos) {
    long n = head->size() < HEADER_LIMIT ? plat_receive(fd, buf, sizeof buf) : -1;
    if (n <= 0) {
      info_box(TXT_STATUS_FAILED, n < 0 ? errno : 0);
      return false;
    }
    head->append(buf, (size_t)n);
  }
  *body_start = head->substr(end + 4);
  head->resize(end + 2);
  if (head->compare(0, 5, "HTTP/") != 0 || head->find(' ') == std::string::npos) {
    info_box(TXT_STATUS_FAILED, 0);
    return false;
  }
  *status = atoi(head->c_str() + head->find(' ') + 1);
  return true;
}

bool write_body(int fd, int out, std::string data, uint64_t total, bool progress) {
  char buf[BLOCK];
  uint64_t so_far = 0;
  rate_start = rate_bytes = 0;
  for (;;) {
    if (!data.empty()) {
      if (write(out, data.data(), data.size()) != (ssize_t)data.size()) return false;
      so_far += data.size();
      if (progress && total) download_progress(so_far, total);
    }
    long n = plat_receive(fd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    data.assign(buf, (size_t)n);
  }
}

}  // namespace

bool run_and_wait(const std::string& program, const std::string& arguments) {
  long pid = plat_start(program, split_arguments(arguments));
  if (pid < 0) return false;
  int status = -1, step = 1;
  uint64_t last = plat_now_ms();
  while (!plat_wait_some(pid, 200, &status)) {
    window_pump();
    if (plat_now_ms() - last > 1000) {
      last = plat_now_ms();
      show_progress(step, nullptr);
      if (step < 98) step++;
    }
  }
  show_progress(100, nullptr);
  return status == 0;
}

// Fetches url into folder: the path of the file, or empty after a box.
std::string url_download(const std::string& url, const std::string& folder, bool progress) {
  bool ftp = url.compare(0, 6, "ftp://") == 0;
  if (!ftp && url.compare(0, 7, "http://") != 0) return info_box("%s", TXT_URL_SCHEME), "";
  size_t host_at = ftp ? 6 : 7, slash = url.find('/', host_at);
  if (slash == std::string::npos) return info_box("%s", TXT_URL_HOST), "";
  if (ftp) return message_box(MSG_FTP_UNSUPPORTED, url.c_str()), "";
  std::string host = url.substr(host_at, slash - host_at), port = "80", path = url.substr(slash);
  if (size_t colon = host.rfind(':'); colon != std::string::npos) port = host.substr(colon + 1), host.resize(colon);
  int error = 0;
  int fd = plat_tcp_connect(host, port, &error);
  if (fd < 0) return info_box(TXT_CONNECT_FAILED, error), "";
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: URL_download\r\n\r\n";
  std::string head, body;
  int status = 0;
  if (!plat_send_all(fd, request)) {
    plat_close(fd);
    return info_box(TXT_SEND_FAILED, errno), "";
  }
  bool ok = read_head(fd, &head, &body, &status);
  if (ok && status == 407) message_box(MSG_PROXY_AUTH_UNSUPPORTED, url.c_str()), ok = false;
  else if (ok && status > 299) info_box(TXT_SERVER_ERROR, status), ok = false;
  std::string name = safe_name(url.substr(url.find_last_of('/') + 1));
  std::string disposition = header_value(head, "Content-Disposition");
  if (size_t f = disposition.find("filename=\""); f != std::string::npos) {
    size_t close = disposition.find('"', f + 10);
    name = safe_name(disposition.substr(f + 10, close == std::string::npos ? std::string::npos : close - f - 10));
  }
  uint64_t total = strtoull(header_value(head, "Content-Length").c_str(), nullptr, 10);
  std::string target = folder + "/" + name, temp;
  int out = ok ? plat_create_temp_beside(target, &temp, &error) : -1;
  if (ok && out < 0) info_box(TXT_DOWNLOAD_CREATE, target.c_str(), error), ok = false;
  if (ok) {
    cleanup_add(temp);
    ok = write_body(fd, out, body, total, progress);
    ok = plat_commit_file(out, temp, target, 0700) && ok;
  }
  plat_close(fd);
  return ok ? target : "";
}

// A runtime registered in the store whose version begins with a line of the
// compatibility list, and that has a JavaHome.
bool java_compatible() {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!var_get("JCOMPAT") || !os_read_file(var_get("JCOMPAT"), &data, &size)) return false;
  std::string text(reinterpret_cast<char*>(data), size);
  free(data);
  const char* key = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
  vec* versions = reg_subkeys(REG_HKLM, key);
  bool found = false;
  size_t pos = 0;
  while (!found && pos < text.size() && vec_size(versions)) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string best;
    for (uint32_t i = 0; i < vec_size(versions); i++) {
      const char* v = static_cast<const char*>(vec_get(versions, i));
      bool home = false;
      reg_read_string(REG_HKLM, std::string(key) + "\\" + v, "JavaHome", &home);
      if (strncmp(v, line.c_str(), line.size()) == 0 && home && (best.empty() || version_compare(v, best.c_str()) > 0))
        best = v;
    }
    found = !best.empty();
  }
  free_names(versions);
  return found;
}

void set_progress_name(const std::string& name) { progress_name = name; }
