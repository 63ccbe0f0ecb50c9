// Small text routines of the converter: hexadecimal digits and bytes in
// record formats, case-blind search, the path substitution of --pathspec
// that the COFF writers apply to source names, and the hex dump layout of
// the binary formats' dump operations.
#include <cctype>
#include <cstring>

#include "vantrel.h"
#include "xalloc.h"

uint32_t hex_digit(const char* p) {
  char c = *p;
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return 0xFFFF;
}

// Two digits; the second is looked at only when the first is a digit, so a
// string that ends after one character is never read past its end.
uint32_t hex_byte(const char* p) {
  uint32_t hi = hex_digit(p);
  if (hi == 0xFFFF) return 0xFFFF;
  uint32_t lo = hex_digit(p + 1);
  if (lo == 0xFFFF) return 0xFFFF;
  return hi << 4 | lo;
}

uint32_t hex_word(const char* p) {
  uint32_t hi = hex_byte(p);
  if (hi == 0xFFFF) return 0xFFFF * 256 + 0xFFFF;
  return hi * 256 + hex_byte(p + 2);
}

size_t trimmed_length(char* line) {
  size_t n = strlen(line);
  while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = 0;
  return n;
}

bool hex_pairs(const char* text, size_t n, uint8_t* bytes) {
  for (size_t i = 0; i < n; i++) {
    uint32_t b = hex_byte(text + 2 * i);
    if (b > 0xFF) return false;
    bytes[i] = static_cast<uint8_t>(b);
  }
  return true;
}

const char* strchr_nocase(const char* text, int c) {
  int u = toupper(static_cast<unsigned char>(c));
  for (; *text; text++)
    if (toupper(static_cast<unsigned char>(*text)) == u) return text;
  return u == 0 ? text : nullptr;
}

const char* strstr_nocase(const char* text, const char* pattern) {
  if (!text) return nullptr;
  size_t n = strlen(pattern);
  if (n == 0) return text;
  for (const char* p = strchr_nocase(text, pattern[0]); p; p = strchr_nocase(p + 1, pattern[0])) {
    size_t i = 0;
    while (i < n && p[i] && toupper(static_cast<unsigned char>(p[i])) == toupper(static_cast<unsigned char>(pattern[i])))
      i++;
    if (i == n) return p;
    if (!p[0]) break;
  }
  return nullptr;
}

char* path_subst(const char* path) {
  if (!run.path_from || !run.path_to || !*run.path_from) return xstrdup(path);
  const char* at = strstr(path, run.path_from);
  if (!at) return xstrdup(path);
  std::string out(path, static_cast<size_t>(at - path));
  out += run.path_to;
  out += at + strlen(run.path_from);
  return xstrdup(out.c_str());
}

char* str_lower(char* text) {
  for (char* p = text; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return text;
}

char* str_upper(char* text) {
  for (char* p = text; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return text;
}

void hex_dump(FILE* out, uint32_t address, int per_line, const uint8_t* bytes, size_t count,
              const char* address_format, bool with_text) {
  if (per_line <= 0) per_line = 16;
  while (count) {
    size_t n = count < static_cast<size_t>(per_line) ? count : static_cast<size_t>(per_line);
    fprintf(out, address_format, static_cast<unsigned long>(address));
    for (size_t i = 0; i < n; i++) fprintf(out, " %02X", bytes[i]);
    if (with_text) {
      for (size_t i = n; i < static_cast<size_t>(per_line); i++) fputs("   ", out);
      fputc(' ', out);
      for (size_t i = 0; i < n; i++) fputc(isprint(bytes[i]) ? bytes[i] : '.', out);
    }
    fputc('\n', out);
    address += static_cast<uint32_t>(n);
    bytes += n;
    count -= n;
  }
}
