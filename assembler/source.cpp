// The source: the whole input file in memory, cut into lines. A line ends at
// LF; a CR before it is dropped, so CR LF and LF files read alike.
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "os.h"
#include "xalloc.h"

bool source_read(asm_source* s, const char* path) {
  unsigned char* data;
  size_t size;
  if (!os_read_file(path, &data, &size)) return false;
  s->name = path;
  s->text = static_cast<char*>(xalloc(size + 1));
  memcpy(s->text, data, size);
  free(data);
  s->size = size;
  uint32_t n = 0;
  for (size_t i = 0; i < size; i++) n += s->text[i] == '\n';
  s->lines = xnew_array<char*>(n + 2);
  s->has_nul = xnew_array<bool>(n + 2);
  char* p = s->text;
  char* end = s->text + size;
  while (p < end) {
    char* nl = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    char* stop = nl ? nl : end;
    size_t len = static_cast<size_t>(stop - p);
    if (len && p[len - 1] == '\r') len--;
    s->has_nul[s->n_lines] = memchr(p, '\0', len) != nullptr;
    *stop = '\0';
    if (stop > p && stop[-1] == '\r') stop[-1] = '\0';
    s->lines[s->n_lines++] = p;
    p = stop + 1;
  }
  return true;
}
