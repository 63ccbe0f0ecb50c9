// mkobj: a test helper that writes an object file from a line-per-record
// description, so that tests can make exactly the objects they need.
//
//   mkobj <description> <object>
//
// Lines (numbers in C notation, "-" for an empty name, '#' starts a comment):
//   ident le|be <machine> [<major> <minor>]
//   psect <flags> <name>
//   text <address> <psect> <byte>...
//   reloc <offset> <type> <name>
//   sym <value> <flags> <psect> <name>
//   start <address> <psect>
//   end
//   raw <type> <byte>...          any record, body given byte by byte
//   rawlen <length> <type> <byte>...   a header with any length, then bytes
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

struct line_words {
  std::vector<char*> w;
};

uint32_t num(const char* s) { return static_cast<uint32_t>(strtoul(s, nullptr, 0)); }
const char* name(const char* s) { return strcmp(s, "-") == 0 ? "" : s; }

std::vector<uint8_t> bytes_from(const line_words& l, size_t first) {
  std::vector<uint8_t> b;
  for (size_t i = first; i < l.w.size(); i++) b.push_back(static_cast<uint8_t>(num(l.w[i])));
  return b;
}

// One description line; false when it is not understood.
bool one_line(obj_writer* w, const line_words& l) {
  const char* k = l.w[0];
  size_t n = l.w.size();
  if (strcmp(k, "ident") == 0 && n >= 3) {
    w->order = strcmp(l.w[1], "be") == 0 ? OBJ_BIG_ENDIAN : OBJ_LITTLE_ENDIAN;
    obj_write_ident(w, l.w[2], n >= 5, n >= 5 ? static_cast<uint8_t>(num(l.w[3])) : 0,
                    n >= 5 ? static_cast<uint8_t>(num(l.w[4])) : 0);
  } else if (strcmp(k, "psect") == 0 && n == 3) {
    obj_add_psect(w, static_cast<uint16_t>(num(l.w[1])), name(l.w[2]));
  } else if (strcmp(k, "text") == 0 && n >= 3) {
    std::vector<uint8_t> b = bytes_from(l, 3);
    obj_write_text(w, num(l.w[1]), name(l.w[2]), b.data(), b.size());
  } else if (strcmp(k, "reloc") == 0 && n == 4) {
    obj_add_reloc(w, static_cast<uint16_t>(num(l.w[1])), static_cast<uint8_t>(num(l.w[2])), name(l.w[3]));
  } else if (strcmp(k, "sym") == 0 && n == 5) {
    obj_add_sym(w, num(l.w[1]), static_cast<uint16_t>(num(l.w[2])), name(l.w[3]), name(l.w[4]));
  } else if (strcmp(k, "start") == 0 && n == 3) {
    obj_write_start(w, num(l.w[1]), name(l.w[2]));
  } else if (strcmp(k, "end") == 0 && n == 1) {
    obj_write_end(w);
  } else if ((strcmp(k, "raw") == 0 && n >= 2) || (strcmp(k, "rawlen") == 0 && n >= 3)) {
    bool has_len = k[3] == 'l';
    std::vector<uint8_t> b = bytes_from(l, has_len ? 3 : 2);
    uint32_t len = has_len ? num(l.w[1]) : static_cast<uint32_t>(b.size());
    uint8_t head[3] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                       static_cast<uint8_t>(num(l.w[has_len ? 2 : 1]))};
    obj_flush(w);
    obj_bytes_add(&w->bytes, head, 3);
    obj_bytes_add(&w->bytes, b.data(), b.size());
  } else {
    return false;
  }
  return true;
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
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
  char buf[4096];
  while (fgets(buf, sizeof buf, in)) {
    line_words l;
    for (char* t = strtok(buf, " \t\r\n"); t && t[0] != '#'; t = strtok(nullptr, " \t\r\n")) l.w.push_back(t);
    if (!l.w.empty() && !one_line(&w, l)) msg_report(MSG_UNKNOWN_OPTION, l.w[0]);
  }
  fclose(in);
  obj_writer_finish(&w);
  if (!os_out_open(&the_output, argv[2], true)) msg_report(MSG_CANT_CREATE, "output", argv[2]);
  fwrite(w.bytes.data, 1, w.bytes.n, the_output.stream);
  if (!os_out_commit(&the_output)) msg_report(MSG_CANT_CREATE, "output", argv[2]);
  obj_bytes_free(&w.bytes);
  return msg_failed() ? 1 : 0;
}
