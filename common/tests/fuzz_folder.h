// Shared by the fuzz targets that hand their input to a reader as a file: a
// folder of the process's own, made under $TMPDIR (else /tmp) at first use and
// removed with the files in it when the process ends, so that a run leaves
// nothing behind and two runs at once never share a file.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_folder_detail {
inline std::string& folder() {
  static std::string path;
  return path;
}
// The files the harness wrote, then the folder itself.
inline void remove_all() {
  const std::string& path = folder();
  if (path.empty()) return;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        unlink((path + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(path.c_str());
}
}  // namespace fuzz_folder_detail

// The folder (no separator at the end); the process stops if none can be made.
inline const std::string& fuzz_folder() {
  std::string& path = fuzz_folder_detail::folder();
  if (path.empty()) {
    const char* base = getenv("TMPDIR");
    std::string folder = base && *base ? base : "/tmp";
    mkdir(folder.c_str(), 0700);   // the test's TMPDIR may not exist yet
    std::string pattern = folder + "/quil18-fuzzXXXXXX";
    if (!mkdtemp(pattern.data())) {
      perror("fuzz folder");
      abort();
    }
    path = pattern;
    atexit(fuzz_folder_detail::remove_all);
  }
  return path;
}

// The full name of a file in the folder.
inline std::string fuzz_path(const char* name) { return fuzz_folder() + "/" + name; }

// Writes the bytes to the named file of the folder; its full name, or "" when it cannot be written.
inline std::string fuzz_write_file(const char* name, const uint8_t* data, size_t size) {
  std::string path = fuzz_path(name);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "";
  bool ok = fwrite(data, 1, size, f) == size;
  if (fclose(f) != 0 || !ok) return "";
  return path;
}
