// Checked allocation and formatted strings. Every block comes back zeroed and
// never null: when memory runs out the program ends with "can't allocate %u
// bytes of memory". Callers own what these return and release it with free().
#pragma once
#include <cstdarg>
#include <cstddef>

void* xalloc(size_t size);                     // zero-filled block of size bytes
void* xrealloc(void* block, size_t size);      // grow a block (new bytes are not zeroed)
char* xstrdup(const char* text);               // new copy of text
char* xstrndup(const char* text, size_t n);    // new copy of at most n characters
char* xvsprintf(const char* format, va_list args);
char* xsprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* xstrcat(const char* a, const char* b);   // new string a followed by b
char* xstrcat_free(char* a, const char* b);    // the same; a is freed

// Typed helpers for C++ records: a zeroed T, or an array of n zeroed Ts.
template <typename T> T* xnew() { return static_cast<T*>(xalloc(sizeof(T))); }
template <typename T> T* xnew_array(size_t n) { return static_cast<T*>(xalloc(sizeof(T) * n)); }

// Conditions input cannot reach (a missing vector, a bucket count of 0, an
// inverted range) stop the program with an assertion that names the condition.
[[noreturn]] void assert_fail(const char* condition, const char* file, int line);
#define QASSERT(cond) ((cond) ? (void)0 : assert_fail(#cond, __FILE__, __LINE__))
