// mkobj: a test helper that writes an object file from a line-per-record
// description, so that tests can make exactly the objects they need, good or
// damaged.
//
//   mkobj <description> <object>
//
// Numbers are in C notation (0x1F hex, 017 octal, 15 decimal); "-" stands for
// an empty name; '#' starts a comment. Lines:
//   ident le|be [<machine> [<major> <minor>]]   machine PIC18 when left out
//   psect <flags> <name>
//   text <address> <psect> <bytes>
//   reloc <offset> <type> <name>
//   sym <value> <flags> <psect> <name>
//   xsym <value> <flags> <selector> <psect> <name>
//   segment <length> <load> <selector> <link> <name>
//   start <address> [<psect>]
//   segstart <address> [<psect>]
//   end
//   raw <type> <bytes>                 any record, its length the bytes' count
//   rawlen <length> <type> <bytes>     a header with any length, then the bytes
//   bytes <bytes>                      bytes written as they are
// <bytes> is any number of words: each one byte, except that a 0x word with
// more than two hex digits is a run of bytes in the order written
// (0x00EF00F0 is 00 EF 00 F0).
//
// A line that is not understood is reported with its line number, and then no
// object is written.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "objrec.h"
#include "os.h"
#include "prog.h"

namespace {

os_out_file the_output;

// The words of one description line.
struct desc_line {
  std::vector<char*> w;
};

// Word i as a number no larger than max; 0 (and a message) when it is not.
uint32_t num(const desc_line* l, size_t i, uint32_t max) {
  const char* s = l->w[i];
  char* end = nullptr;
  errno = 0;
  unsigned long long v = isdigit(static_cast<unsigned char>(s[0])) ? strtoull(s, &end, 0) : 0;
  if (!end || *end || errno || v > max) {
    msg_report(MSG_BAD_WORD, s);
    return 0;
  }
  return static_cast<uint32_t>(v);
}
uint8_t num8(const desc_line* l, size_t i) { return static_cast<uint8_t>(num(l, i, 0xFF)); }
uint16_t num16(const desc_line* l, size_t i) { return static_cast<uint16_t>(num(l, i, 0xFFFF)); }
uint32_t num32(const desc_line* l, size_t i) { return num(l, i, 0xFFFFFFFF); }
const char* name(const char* s) { return strcmp(s, "-") == 0 ? "" : s; }
// The optional psect name of start and segstart.
const char* psect_at(const desc_line* l, size_t i) { return l->w.size() > i ? name(l->w[i]) : ""; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The bytes of words first..end.
std::vector<uint8_t> bytes_from(const desc_line* l, size_t first) {
  std::vector<uint8_t> b;
  for (size_t i = first; i < l->w.size(); i++) {
    const char* s = l->w[i];
    size_t len = strlen(s);
    if (len <= 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
      b.push_back(num8(l, i));
      continue;
    }
    bool ok = len % 2 == 0;
    for (size_t k = 2; ok && k < len; k += 2) {
      int hi = hex_digit(s[k]), lo = hex_digit(s[k + 1]);
      ok = hi >= 0 && lo >= 0;
      if (ok) b.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    if (!ok) msg_report(MSG_BAD_WORD, s);
  }
  return b;
}

void put_ident(obj_writer* w, const desc_line* l) {
  size_t n = l->w.size();
  if (strcmp(l->w[1], "le") != 0 && strcmp(l->w[1], "be") != 0) {
    msg_report(MSG_BAD_WORD, l->w[1]);
    return;
  }
  if (n == 4) {
    msg_report(MSG_MISSING_WORD, l->w[0]);
    return;
  }
  uint8_t major = n == 5 ? num8(l, 3) : 0, minor = n == 5 ? num8(l, 4) : 0;
  obj_flush(w);
  w->order = strcmp(l->w[1], "be") == 0 ? OBJ_BIG_ENDIAN : OBJ_LITTLE_ENDIAN;
  obj_write_ident(w, n >= 3 ? l->w[2] : "PIC18", n == 5, major, minor);
}

void put_psect(obj_writer* w, const desc_line* l) { obj_add_psect(w, num16(l, 1), name(l->w[2])); }

void put_text(obj_writer* w, const desc_line* l) {
  std::vector<uint8_t> b = bytes_from(l, 3);
  obj_write_text(w, num32(l, 1), name(l->w[2]), b.data(), b.size());
}

void put_reloc(obj_writer* w, const desc_line* l) {
  obj_add_reloc(w, num16(l, 1), num8(l, 2), name(l->w[3]));
}

void put_sym(obj_writer* w, const desc_line* l) {
  obj_add_sym(w, num32(l, 1), num16(l, 2), name(l->w[3]), name(l->w[4]));
}

void put_xsym(obj_writer* w, const desc_line* l) {
  obj_add_xsym(w, num32(l, 1), num16(l, 2), num16(l, 3), name(l->w[4]), name(l->w[5]));
}

void put_segment(obj_writer* w, const desc_line* l) {
  obj_segment s;
  s.length = num32(l, 1);
  s.load = num32(l, 2);
  s.selector = num16(l, 3);
  s.link = num32(l, 4);
  s.name = name(l->w[5]);
  obj_add_segment(w, &s);
}

void put_start(obj_writer* w, const desc_line* l) { obj_write_start(w, num32(l, 1), psect_at(l, 2)); }
void put_segstart(obj_writer* w, const desc_line* l) { obj_write_segstart(w, num32(l, 1), psect_at(l, 2)); }

void put_end(obj_writer* w, const desc_line*) { obj_write_end(w); }

// raw, rawlen and bytes: a header (none for bytes) and the bytes, past the
// writer's checks.
void put_bytes(obj_writer* w, const desc_line* l) {
  const char* k = l->w[0];
  bool has_header = k[0] == 'r', has_len = strcmp(k, "rawlen") == 0;
  size_t first = has_header ? (has_len ? 3 : 2) : 1;
  uint32_t len = has_len ? num16(l, 1) : 0;
  uint8_t type = has_header ? num8(l, first - 1) : 0;
  std::vector<uint8_t> b = bytes_from(l, first);
  if (!has_len) len = static_cast<uint32_t>(b.size());
  uint8_t head[3] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), type};
  obj_flush(w);
  if (has_header) obj_bytes_add(&w->bytes, head, 3);
  obj_bytes_add(&w->bytes, b.data(), b.size());
}

struct line_kind {
  const char* word;
  size_t min_words, max_words;   // the kind's word included
  void (*put)(obj_writer* w, const desc_line* l);
};
constexpr size_t ANY = SIZE_MAX;
const line_kind LINE_KINDS[] = {
    {"ident", 2, 5, put_ident},     {"psect", 3, 3, put_psect},
    {"text", 3, ANY, put_text},     {"reloc", 4, 4, put_reloc},
    {"sym", 5, 5, put_sym},         {"xsym", 6, 6, put_xsym},
    {"segment", 6, 6, put_segment}, {"start", 2, 3, put_start},
    {"segstart", 2, 3, put_segstart}, {"end", 1, 1, put_end},
    {"raw", 2, ANY, put_bytes},     {"rawlen", 3, ANY, put_bytes},
    {"bytes", 1, ANY, put_bytes},
};

// One description line; a line that is not understood is reported.
void one_line(obj_writer* w, const desc_line* l) {
  const char* k = l->w[0];
  size_t n = l->w.size();
  for (const line_kind& kind : LINE_KINDS) {
    if (strcmp(k, kind.word) != 0) continue;
    if (n < kind.min_words) msg_report(MSG_MISSING_WORD, k);
    else if (n > kind.max_words) msg_report(MSG_TOO_MANY_WORDS, k);
    else kind.put(w, l);
    return;
  }
  msg_report(MSG_UNKNOWN_LINE, k);
}

}  // namespace

void prog_exit(int status) {
  if (the_output.stream) os_out_abandon(&the_output);
  os_exit(status);
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "mkobj", "mkobj", 0);
  if (argc != 3) {
    msg_report(MSG_UNKNOWN_OPTION, argc > 1 ? argv[1] : "");
    return 1;
  }
  FILE* in = fopen(argv[1], "r");
  if (!in) msg_report(MSG_CANT_OPEN, "input", argv[1]);
  int line_number = 0;
  msg_set_position(argv[1], &line_number, nullptr, nullptr);
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
  char buf[16384];
  while (fgets(buf, sizeof buf, in)) {
    line_number++;
    desc_line l;
    for (char* t = strtok(buf, " \t\r\n"); t && t[0] != '#'; t = strtok(nullptr, " \t\r\n")) l.w.push_back(t);
    if (!l.w.empty()) one_line(&w, &l);
  }
  fclose(in);
  msg_set_position(nullptr, nullptr, nullptr, nullptr);
  obj_writer_finish(&w);
  if (!msg_failed()) {
    if (!os_out_open(&the_output, argv[2], true)) msg_report(MSG_CANT_CREATE, "output", argv[2]);
    if (w.bytes.n) fwrite(w.bytes.data, 1, w.bytes.n, the_output.stream);
    if (!os_out_commit(&the_output)) msg_report(MSG_CANT_CREATE, "output", argv[2]);
  }
  obj_bytes_free(&w.bytes);
  return msg_failed() ? 1 : 0;
}
