// Test helper: writes an object file from a line-by-line description, so
// that the tests can give purlow any object, good or damaged.
//
//   make_object <description> <object>
//
// Lines (numbers in hex, "#" starts a comment):
//   ident le|be <machine>             IDENT with the byte orders
//   text <address> <psect> <bytes>    TEXT, bytes as one hex string
//   reloc <offset> <type> <name>      RELOC entry for the TEXT before it
//   sym <value> <flags> <psect|-> <name>
//   xsym <value> <flags> <selector> <psect|-> <name>
//   segment <length> <load> <selector> <link> <name>
//   start <address> | segstart <address>
//   end
//   raw <hex bytes>                   bytes written as they are
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objrec.h"

void prog_exit(int status) { exit(status); }

static uint32_t hex(const char* s) { return static_cast<uint32_t>(strtoul(s, nullptr, 16)); }

static std::vector<uint8_t> bytes_of(const char* s) {
  std::vector<uint8_t> v;
  for (size_t i = 0; s[i] && s[i + 1]; i += 2) {
    char b[3] = {s[i], s[i + 1], 0};
    v.push_back(static_cast<uint8_t>(strtoul(b, nullptr, 16)));
  }
  return v;
}

static const char* psect_of(const char* s) { return strcmp(s, "-") == 0 ? "" : s; }

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* in = fopen(argv[1], "r");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out) return 2;
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, out);
  char line[4096];
  while (fgets(line, sizeof line, in)) {
    char* words[8] = {};
    int n = 0;
    for (char* t = strtok(line, " \t\r\n"); t && n < 8 && t[0] != '#'; t = strtok(nullptr, " \t\r\n")) words[n++] = t;
    if (n == 0) continue;
    std::string k = words[0];
    if (k == "ident") {
      obj_flush(&w);
      w.order = strcmp(words[1], "be") == 0 ? OBJ_BIG_ENDIAN : OBJ_LITTLE_ENDIAN;
      obj_write_ident(&w, n > 2 ? words[2] : "PIC18", false, 0, 0);
    } else if (k == "text") {
      std::vector<uint8_t> b = n > 3 ? bytes_of(words[3]) : std::vector<uint8_t>();
      obj_write_text(&w, hex(words[1]), words[2], b.data(), b.size());
    } else if (k == "reloc") {
      obj_add_reloc(&w, static_cast<uint16_t>(hex(words[1])), static_cast<uint8_t>(hex(words[2])), words[3]);
    } else if (k == "sym") {
      obj_add_sym(&w, hex(words[1]), static_cast<uint16_t>(hex(words[2])), psect_of(words[3]), words[4]);
    } else if (k == "xsym") {
      obj_add_xsym(&w, hex(words[1]), static_cast<uint16_t>(hex(words[2])), static_cast<uint16_t>(hex(words[3])),
                   psect_of(words[4]), words[5]);
    } else if (k == "segment") {
      obj_segment s;
      s.length = hex(words[1]);
      s.load = hex(words[2]);
      s.selector = static_cast<uint16_t>(hex(words[3]));
      s.link = hex(words[4]);
      s.name = words[5];
      obj_add_segment(&w, &s);
    } else if (k == "start") {
      obj_write_start(&w, hex(words[1]), "");
    } else if (k == "segstart") {
      obj_write_segstart(&w, hex(words[1]), "");
    } else if (k == "end") {
      obj_write_end(&w);
    } else if (k == "raw") {
      obj_flush(&w);
      std::vector<uint8_t> b = bytes_of(words[1]);
      fwrite(b.data(), 1, b.size(), out);
    } else {
      fprintf(stderr, "make_object: unknown line %s\n", words[0]);
      return 2;
    }
  }
  obj_writer_finish(&w);
  return fclose(out) == 0 && !w.failed ? 0 : 1;
}
