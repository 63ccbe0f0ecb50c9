// Checked allocation and formatted strings: every block is zeroed and never
// null, and formatted strings are allocated at exactly their length, however
// long the text is.
#include "xalloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"

// Fatal 294 through the message system, so that the program's exit routine
// removes its temporary and half-written files; when reporting needs memory
// that is not there either, the plain text.
[[noreturn]] static void out_of_memory(size_t size) {
  static bool is_reporting = false;
  if (!is_reporting) {
    is_reporting = true;
    msg_report(MSG_CANT_ALLOCATE, static_cast<unsigned>(size));
  }
  fprintf(stderr, "can't allocate %u bytes of memory\n", (unsigned)size);
  fflush(stderr);
  os_exit(1);
}

// The standard containers allocate through operator new: without exceptions
// a failure there would abort; it ends in the same message instead.
void* operator new(size_t size) {
  void* p = malloc(size ? size : 1);
  if (!p) out_of_memory(size);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new(size_t size, std::align_val_t align) {
  size_t a = static_cast<size_t>(align);
  void* p = aligned_alloc(a, (size + a - 1) / a * a);
  if (!p) out_of_memory(size);
  return p;
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
// Every form of delete frees: all the forms of new above take their memory from malloc.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

void* xalloc(size_t size) {
  void* p = calloc(size ? size : 1, 1);
  if (!p) out_of_memory(size);
  return p;
}

void* xrealloc(void* block, size_t size) {
  void* p = realloc(block, size ? size : 1);
  if (!p) out_of_memory(size);
  return p;
}

char* xstrdup(const char* text) { return xstrndup(text, strlen(text)); }

char* xstrndup(const char* text, size_t n) {
  size_t len = strnlen(text, n);
  char* p = static_cast<char*>(xalloc(len + 1));
  memcpy(p, text, len);
  return p;
}

// Formats once into a small buffer and, when the text is longer, once more
// into a block of its exact size: the text is never cut.
char* xvsprintf(const char* format, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(small, sizeof small, format, args);
  if (n < 0) n = 0;
  char* p = static_cast<char*>(xalloc((size_t)n + 1));
  if ((size_t)n < sizeof small)
    memcpy(p, small, (size_t)n + 1);
  else
    vsnprintf(p, (size_t)n + 1, format, again);
  va_end(again);
  return p;
}

char* xsprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* p = xvsprintf(format, args);
  va_end(args);
  return p;
}

char* xstrcat(const char* a, const char* b) {
  size_t la = strlen(a), lb = strlen(b);
  char* p = static_cast<char*>(xalloc(la + lb + 1));
  memcpy(p, a, la);
  memcpy(p + la, b, lb);
  return p;
}

char* xstrcat_free(char* a, const char* b) {
  char* p = xstrcat(a, b);
  free(a);
  return p;
}

void assert_fail(const char* condition, const char* file, int line) {
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  fflush(stderr);
  abort();
}
