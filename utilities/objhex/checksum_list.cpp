// The checksum list of -C: entries "start -end dest [-dest_end] [+initial]"
// in hex, separated by white space and comments. Each sums the image bytes
// from start to end (unwritten ones with the fill pattern) onto the initial
// value and stores the 8-, 16- or 32-bit sum at the destination.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "purlow.h"
#include "xalloc.h"

namespace {

struct checksum_entry {
  uint32_t start = 0, end = 0;     // bytes summed
  uint32_t dest = 0, dest_end = 0; // where the sum goes: 1, 2 or 4 bytes
  uint32_t initial = 0;            // added to the sum
};

checksum_entry* entries = nullptr;
size_t n_entries = 0;

// White space and comments between "/*" and "*/".
const char* skip_blank(const char* p) {
  for (;;) {
    while (isspace(static_cast<unsigned char>(*p))) p++;
    if (p[0] != '/' || p[1] != '*') return p;
    const char* e = strstr(p + 2, "*/");
    p = e ? e + 2 : p + strlen(p);
  }
}

bool hex_field(const char** p, uint32_t* v) {
  const char* s = skip_blank(*p);
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  char* end = nullptr;
  unsigned long x = strtoul(s, &end, 16);
  if (end == s) return false;
  *v = static_cast<uint32_t>(x);
  *p = end;
  return true;
}

// An optional field introduced by a sign character.
bool signed_field(const char** p, char sign, uint32_t* v) {
  const char* s = skip_blank(*p);
  if (*s != sign) return false;
  s++;
  if (!hex_field(&s, v)) {
    msg_report(MSG_CHECKSUM_SYNTAX);
    msg_exit(1);
  }
  *p = s;
  return true;
}

void add_entry(const checksum_entry& e) {
  entries = static_cast<checksum_entry*>(xrealloc(entries, (n_entries + 1) * sizeof e));
  entries[n_entries++] = e;
}

void parse_list(const char* text) {
  const char* p = text;
  while (*(p = skip_blank(p))) {
    checksum_entry e;
    bool ok = hex_field(&p, &e.start) && signed_field(&p, '-', &e.end) && hex_field(&p, &e.dest);
    if (!ok) {
      msg_report(MSG_CHECKSUM_SYNTAX);
      msg_exit(1);
    }
    e.dest_end = e.dest;
    signed_field(&p, '-', &e.dest_end);
    signed_field(&p, '+', &e.initial);
    add_entry(e);
  }
}

}  // namespace

void read_checksum_list() {
  if (!P.set.has_checksums) return;
  unsigned char* data = nullptr;
  size_t size = 0;
  if (P.set.checksum_file) {
    if (!os_read_file(P.set.checksum_file, &data, &size)) {
      msg_report(MSG_CANT_OPEN, "checksum", P.set.checksum_file);
      msg_exit(1);
    }
  } else {
    size_t cap = 0;
    for (int c; (c = getchar()) != EOF;) {
      if (size + 1 >= cap) data = static_cast<unsigned char*>(xrealloc(data, cap = cap * 2 + 256));
      data[size++] = static_cast<unsigned char>(c);
    }
  }
  char* text = xstrndup(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const unsigned char*>("")), size);
  free(data);
  parse_list(text);
  free(text);
}

void apply_checksum_list() {
  for (size_t i = 0; i < n_entries; i++) {
    const checksum_entry& e = entries[i];
    uint64_t size = static_cast<uint64_t>(e.dest_end) - e.dest + 1;
    if (e.dest_end < e.dest || (size != 1 && size != 2 && size != 4)) {
      msg_report(MSG_BAD_CHECKSUM_SPEC);
      msg_exit(1);
    }
    uint32_t sum = e.initial;
    for (uint64_t a = e.start; a <= e.end; a++) sum += image_byte(static_cast<uint32_t>(a));
    uint8_t bytes[4] = {static_cast<uint8_t>(sum)};
    if (size == 2) put_word(bytes, static_cast<uint16_t>(sum));
    if (size == 4) put_long(bytes, sum);
    uint32_t kept = size == 4 ? sum : sum & ((1u << (8 * size)) - 1);
    store_bytes(bytes, e.dest, static_cast<uint32_t>(size));
    msg_report(MSG_CHECKSUM_PLACED, static_cast<int>(8 * size), static_cast<unsigned long>(kept),
               static_cast<unsigned long>(e.dest));
  }
}
