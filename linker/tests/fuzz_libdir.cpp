// Fuzz target: any bytes read as a library archive: the directory, every
// symbol list, and every module body present read as records and unscrambled.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "libarchive.h"
#include "objrec.h"
#include "os.h"
#include "scramble.h"

void prog_exit(int status) { os_exit(status); }

static void read_body(const lib_module* m) {
  obj_reader r;
  obj_reader_init(&r, m->body, m->length);
  obj_record rec;
  while (obj_read(&r, &rec) == OBJ_OK) obj_check_body(&rec);
  std::vector<uint8_t> text(m->body, m->body + m->length);
  pcode_scramble_module(text.data(), text.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  lib_archive a;
  lib_status s = lib_read(&a, copy.data(), copy.size());
  if (s == LIB_OK || s == LIB_SHORT_MODULE) {
    for (uint16_t i = 0; i < a.n_modules; i++) {
      lib_symbol_cursor c = lib_symbols(&a.modules[i]);
      lib_symbol sym;
      while (lib_next_symbol(&c, &sym)) {
      }
      if (a.modules[i].body) read_body(&a.modules[i]);
    }
  }
  lib_free(&a);
  return 0;
}
