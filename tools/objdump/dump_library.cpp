// Library archives: the head, each directory entry with its symbols, and
// each module's body: object records, or for a p-code module (a body that
// starts with its plain version line) the unscrambled text.
#include <cstring>

#include "libarchive.h"
#include "msg.h"
#include "msg_numbers.h"
#include "objdump.h"

static bool is_pcode(const lib_module* m) { return m->length >= 8 && memcmp(m->body, "Version ", 8) == 0; }

static void dump_entry(FILE* out, const lib_module* m) {
  fprintf(out, "module \"%s\" length %u at 0x%zX symbols %u (%u bytes)\n", m->name, m->length, m->offset,
          m->n_symbols, m->list_size);
  lib_symbol_cursor c = lib_symbols(m);
  lib_symbol s;
  while (lib_next_symbol(&c, &s)) fprintf(out, "    %s %s\n", s.flag == LIB_DEFINED ? "defines" : "uses   ", s.name);
}

bool dump_library(FILE* out, const uint8_t* data, size_t size) {
  lib_archive a;
  lib_status s = lib_read(&a, data, size);
  if (s != LIB_OK && s != LIB_SHORT_MODULE) {
    lib_free(&a);
    msg_report(MSG_UNEXPECTED_EOF);
    return false;
  }
  fprintf(out, "library: %u modules, directory %u bytes\n", a.n_modules, a.dir_size);
  bool ok = true;
  for (uint16_t i = 0; i < a.n_modules; i++) {
    const lib_module* m = &a.modules[i];
    dump_entry(out, m);
    if (!m->body) {
      msg_report(MSG_MODULE_EOF);
      ok = false;
    } else if (is_pcode(m)) {
      dump_pcode(out, m->body, m->length, "    ");
    } else if (!dump_module(out, m->body, m->length, "    ")) {
      ok = false;
    }
  }
  lib_free(&a);
  return ok;
}
