// Test helper: writes n object modules for the linker benchmark. Module i
// defines 40 global functions f<i>_<k>, each a call to f<i-1>_<k>, and one
// byte of RAM v<i>: 500 modules make 20,000 global functions.
//
//   bench_objects <n> <folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objrec.h"
#include "os.h"

void prog_exit(int status) { os_exit(status); }

namespace {

constexpr int FUNCTIONS = 40;
constexpr int PER_TEXT = 8;    // calls per TEXT record: their RELOC entries fit one record

// The call's two fields: the low byte of the word address, and its upper 12 bits.
void call_relocs(obj_writer* w, uint16_t at, const char* target) {
  obj_body_buf b;
  obj_body_init(&b, w);
  body_u8(&b, EXPR_CONST), body_u32(&b, 1), body_u8(&b, EXPR_SYMBOL), body_name(&b, target);
  body_u8(&b, 9), body_u8(&b, 1), body_u8(&b, 0);
  obj_add_reloc_expr(w, at, 0x31, b.bytes, b.n);
  obj_body_init(&b, w);
  body_u8(&b, EXPR_CONST), body_u32(&b, 9), body_u8(&b, EXPR_SYMBOL), body_name(&b, target);
  body_u8(&b, 9), body_u8(&b, 0);
  obj_add_reloc_expr(w, static_cast<uint16_t>(at + 2), 0xFC, b.bytes, b.n);
}

void module(obj_writer* w, int i) {
  obj_write_ident(w, "PIC18", true, 3, 5);
  obj_add_psect(w, 0x10, "text");
  obj_xpsect x;
  x.alignment = 2, x.name = "text", x.class_name = "CODE";
  obj_write_xpsect(w, &x);
  obj_add_psect(w, 0x10, "bss");
  obj_xpsect y;
  y.alignment = 1, y.space = 1, y.name = "bss", y.class_name = "RAM";
  obj_write_xpsect(w, &y);
  char name[32];
  for (int k = 0; k < FUNCTIONS; k += PER_TEXT) {
    uint8_t code[4 * PER_TEXT];
    for (int c = 0; c < PER_TEXT; c++) memcpy(code + 4 * c, i ? "\x00\xEC\x00\xF0" : "\x00\x00\x00\x00", 4);
    obj_write_text(w, static_cast<uint32_t>(4 * k), "text", code, sizeof code);
    for (int c = 0; i && c < PER_TEXT; c++) {
      snprintf(name, sizeof name, "f%d_%d", i - 1, k + c);
      call_relocs(w, static_cast<uint16_t>(4 * c), name);
    }
    obj_flush(w);
  }
  obj_write_text(w, 1, "bss", nullptr, 0);
  for (int k = 0; k < FUNCTIONS; k++) {
    snprintf(name, sizeof name, "f%d_%d", i, k);
    obj_add_sym(w, static_cast<uint32_t>(4 * k), 0x10, "text", name);
    if (i) {
      snprintf(name, sizeof name, "f%d_%d", i - 1, k);
      obj_add_sym(w, 0, 0x16, "", name);
    }
  }
  snprintf(name, sizeof name, "v%d", i);
  obj_add_sym(w, 0, 0x10, "bss", name);
  obj_flush(w);
  obj_write_end(w);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int n = atoi(argv[1]);
  for (int i = 0; i < n; i++) {
    char file[4096];
    snprintf(file, sizeof file, "%s/m%d.obj", argv[2], i);
    FILE* f = fopen(file, "wb");
    if (!f) return 1;
    obj_writer w;
    obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, f);
    module(&w, i);
    obj_writer_finish(&w);
    if (fclose(f) != 0 || w.failed || w.overflow) return 1;
  }
  return 0;
}
