// An input held whole in memory with a read cursor. Every handler reads
// through these two functions, which never read past the file's end and
// never write past the caller's buffer: a text line that does not fit is
// reported as incomplete, and a binary read that wants more than remains
// reads nothing and says so.
#include <cstring>

#include "vantrel.h"

void src_init(src_file* f, const char* path, const uint8_t* data, size_t size) {
  f->path = path;
  f->data = data;
  f->size = size;
  f->pos = 0;
}

bool src_line(src_file* f, char* line, size_t size, bool* complete) {
  *complete = false;
  if (size == 0) return false;
  line[0] = 0;
  if (f->pos >= f->size) return false;
  size_t n = 0;
  while (f->pos < f->size && n + 1 < size) {
    char c = static_cast<char>(f->data[f->pos++]);
    line[n++] = c;
    if (c == '\n') {
      *complete = true;
      break;
    }
  }
  line[n] = 0;
  if (*complete && n >= 2 && line[n - 2] == '\r') {
    line[n - 2] = '\n';
    line[n - 1] = 0;
  }
  return true;
}

bool src_bytes(src_file* f, void* out, size_t n) {
  if (n > f->size - f->pos) return false;
  memcpy(out, f->data + f->pos, n);
  f->pos += n;
  return true;
}
