// Test helper: writes the large inputs of the linker's stress test, each
// made so that a scan per name would make the link's work grow with the
// square of its size.
//
//   stress_objects locals <n> <folder>    one module, n local labels l<k> = 2k in text
//   stress_objects merge <n> <folder>     n modules m<i>, each 1 + 7i % 4 bytes of local
//                                         psect lp (at most 4 bytes a group), a global g<i> in it
//   stress_objects classes <n> <folder>   one module: n psects p<c> of classes C<c>,
//                                         10 globals s<c>_<k> = k in each
//   stress_objects indirect <n> <folder>  chain.obj: s<k> = 1 + s<k+1>, s<n> = T = 100h;
//                                         cycle.obj: c0 -> c1 -> c0 and d -> c0
//   stress_objects with <n> <folder>      with.obj: psects w<i> of 2 bytes "with" hd (each
//                                         pairing named twice), all of class CODE, v<i> in w<i>
//   stress_objects hostile <n> <folder>   hostile.obj: psects p0..p<n> of class CODE, p<i+1>
//                                         "with" p<i>, 2 bytes each but p<n> of 64 bytes
//   stress_objects undef <n> <folder>     undef.obj: n local undefined names u<k>, then each
//                                         defined locally at 2k in text (2n bytes)
//   stress_objects segments <n> <folder> gaps.obj: psects q<i> of class CODE aligned to 2, of
//                                         1 byte each, g<i> in q<i>
//   stress_objects library <n> <folder>   chain.lib of n modules, module k defining the
//                                         two-character name of k at 0 in its 2 bytes of
//                                         text and referring to that of k - 1; main.obj
//                                         refers to that of n - 1; chain.expect lists
//                                         every name with its address 2k (hex)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libarchive.h"

#include "objrec.h"
#include "os.h"

void prog_exit(int status) { os_exit(status); }

namespace {

const char* folder = ".";
bool failed = false;

struct out_file {
  FILE* f = nullptr;
  obj_writer w;
  explicit out_file(const char* name) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    f = fopen(path, "wb");
    if (!f) {
      failed = true;
      f = fopen("/dev/null", "wb");
    }
    obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, f);
    obj_write_ident(&w, "PIC18", true, 3, 5);
  }
  ~out_file() {
    obj_flush(&w);
    obj_write_end(&w);
    obj_writer_finish(&w);
    if (fclose(f) != 0 || w.failed || w.overflow) failed = true;
  }
};

void xpsect(obj_writer* w, const char* name, const char* cls, uint32_t max_size, const char* with,
            uint32_t alignment = 1) {
  obj_xpsect x;
  x.alignment = alignment, x.max_size = max_size, x.name = name, x.class_name = cls, x.with = with;
  obj_write_xpsect(w, &x);
}

const uint8_t ZERO[2] = {0, 0};

void locals(int n) {
  out_file o("loc.obj");
  obj_add_psect(&o.w, 0x10, "text");
  xpsect(&o.w, "text", "CODE", 0, nullptr);
  obj_write_text(&o.w, static_cast<uint32_t>(2 * n), "text", ZERO, 2);
  char name[32];
  for (int k = 0; k < n; k++) {
    snprintf(name, sizeof name, "l%d", k);
    obj_add_sym(&o.w, static_cast<uint32_t>(2 * k), 0x00, "text", name);
  }
  obj_add_sym(&o.w, 0, 0x10, "text", "g");
}

void merge(int n) {
  char name[32];
  for (int i = 0; i < n; i++) {
    snprintf(name, sizeof name, "m%d.obj", i);
    out_file o(name);
    obj_add_psect(&o.w, 0x00, "lp");
    xpsect(&o.w, "lp", "DATA", 4, nullptr);
    static const uint8_t bytes[4] = {};
    obj_write_text(&o.w, 0, "lp", bytes, 1 + (7 * static_cast<size_t>(i)) % 4);
    snprintf(name, sizeof name, "g%d", i);
    obj_add_sym(&o.w, 0, 0x10, "lp", name);
  }
}

void classes(int n) {
  out_file o("cls.obj");
  char name[32], cls[32];
  for (int c = 0; c < n; c++) {
    snprintf(name, sizeof name, "p%d", c);
    snprintf(cls, sizeof cls, "C%d", c);
    obj_add_psect(&o.w, 0x10, name);
    xpsect(&o.w, name, cls, 0, nullptr);
    obj_write_text(&o.w, 0, name, ZERO, 2);
  }
  for (int c = 0; c < n; c++)
    for (int k = 0; k < 10; k++) {
      char psect[32];
      snprintf(psect, sizeof psect, "p%d", c);
      snprintf(name, sizeof name, "s%d_%d", c, k);
      obj_add_sym(&o.w, static_cast<uint32_t>(k), 0x10, psect, name);
    }
}

void indirect(int n) {
  char name[32], target[32];
  {
    out_file o("chain.obj");
    obj_add_sym(&o.w, 0x100, 0x10, "", "T");
    for (int k = 0; k < n; k++) {
      snprintf(name, sizeof name, "s%d", k);
      if (k + 1 < n) snprintf(target, sizeof target, "s%d", k + 1);
      else snprintf(target, sizeof target, "T");
      obj_add_sym(&o.w, 1, 0x18, target, name);
    }
  }
  out_file o("cycle.obj");
  obj_add_sym(&o.w, 0, 0x18, "c1", "c0");
  obj_add_sym(&o.w, 0, 0x18, "c0", "c1");
  obj_add_sym(&o.w, 0, 0x18, "c0", "d");
}

void with(int n) {
  out_file o("with.obj");
  char name[32];
  obj_add_psect(&o.w, 0x10, "hd");
  xpsect(&o.w, "hd", "CODE", 0, nullptr);
  obj_write_text(&o.w, 0, "hd", ZERO, 2);
  for (int copy = 0; copy < 2; copy++)   // every pairing named twice
    for (int i = 0; i < n; i++) {
      snprintf(name, sizeof name, "w%d", i);
      obj_add_psect(&o.w, 0x10, name);
      xpsect(&o.w, name, "CODE", 0, "hd");
    }
  for (int i = 0; i < n; i++) {
    snprintf(name, sizeof name, "w%d", i);
    obj_write_text(&o.w, 0, name, ZERO, 2);
    char sym[32];
    snprintf(sym, sizeof sym, "v%d", i);
    obj_add_sym(&o.w, 0, 0x10, name, sym);
  }
}

void hostile(int n) {
  out_file o("hostile.obj");
  char name[32], prev[32];
  static const uint8_t big[64] = {};
  for (int i = 0; i <= n; i++) {
    snprintf(name, sizeof name, "p%d", i);
    obj_add_psect(&o.w, 0x10, name);
    xpsect(&o.w, name, "CODE", 0, i ? prev : nullptr);
    snprintf(prev, sizeof prev, "%s", name);
  }
  for (int i = 0; i <= n; i++) {
    snprintf(name, sizeof name, "p%d", i);
    obj_write_text(&o.w, 0, name, big, i < n ? 2 : sizeof big);
  }
}

void segments(int n) {
  out_file o("gaps.obj");
  char name[32], sym[32];
  for (int i = 0; i < n; i++) {
    snprintf(name, sizeof name, "q%d", i);
    obj_add_psect(&o.w, 0x10, name);
    xpsect(&o.w, name, "CODE", 0, nullptr, 2);
  }
  for (int i = 0; i < n; i++) {
    snprintf(name, sizeof name, "q%d", i);
    obj_write_text(&o.w, 0, name, ZERO, 1);
    snprintf(sym, sizeof sym, "g%d", i);
    obj_add_sym(&o.w, 0, 0x10, name, sym);
  }
}

void undef(int n) {
  out_file o("undef.obj");
  obj_add_psect(&o.w, 0x10, "text");
  xpsect(&o.w, "text", "CODE", 0, nullptr);
  obj_write_text(&o.w, static_cast<uint32_t>(2 * n), "text", ZERO, 2);
  char name[32];
  for (int k = 0; k < n; k++) {
    snprintf(name, sizeof name, "u%d", k);
    obj_add_sym(&o.w, 0, 0x06, "", name);
  }
  for (int k = 0; k < n; k++) {
    snprintf(name, sizeof name, "u%d", k);
    obj_add_sym(&o.w, static_cast<uint32_t>(2 * k), 0x07, "text", name);
  }
}

// Two characters for k < 62 * 62: a directory of 3,000 modules must stay
// within 65,535 bytes.
std::string short_name(int k) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return std::string{digits[k / 62 % 62], digits[k % 62]};
}

void library(int n) {
  std::vector<obj_bytes> bodies(static_cast<size_t>(n));
  std::vector<lib_entry> entries(static_cast<size_t>(n));
  char path[4096];
  snprintf(path, sizeof path, "%s/chain.expect", folder);
  FILE* expect = fopen(path, "w");
  if (!expect) failed = true;
  for (int k = 0; k < n; k++) {
    std::string own = short_name(k);
    obj_writer w;
    obj_writer_init(&w, &OBJ_LITTLE_ENDIAN);
    obj_write_ident(&w, "PIC18", true, 3, 5);
    obj_add_psect(&w, 0x10, "text");
    xpsect(&w, "text", "CODE", 0, nullptr);
    obj_write_text(&w, 0, "text", ZERO, 2);
    obj_add_sym(&w, 0, 0x10, "text", own.c_str());
    lib_entry& e = entries[static_cast<size_t>(k)];
    lib_entry_add_symbol(&e, LIB_DEFINED, own.c_str());
    if (k) {
      std::string before = short_name(k - 1);
      obj_add_sym(&w, 0, 0x16, "", before.c_str());
      lib_entry_add_symbol(&e, LIB_REFERENCED, before.c_str());
    }
    obj_flush(&w);
    obj_write_end(&w);
    obj_writer_finish(&w);
    if (w.overflow) failed = true;
    bodies[static_cast<size_t>(k)] = w.bytes;
    e.name = "";
    e.body = w.bytes.data;
    e.length = static_cast<uint32_t>(w.bytes.n);
    if (expect) fprintf(expect, "%s %X\n", own.c_str(), 2 * k);
  }
  if (expect && fclose(expect) != 0) failed = true;
  obj_bytes out;
  if (lib_build(&out, entries.data(), entries.size()) != LIB_WRITE_OK) failed = true;
  snprintf(path, sizeof path, "%s/chain.lib", folder);
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(out.data, 1, out.n, f) != out.n) failed = true;
  if (f && fclose(f) != 0) failed = true;
  obj_bytes_free(&out);
  for (obj_bytes& b : bodies) obj_bytes_free(&b);
  for (lib_entry& e : entries) obj_bytes_free(&e.symbols);
  out_file o("main.obj");
  obj_add_sym(&o.w, 0, 0x16, "", short_name(n - 1).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int n = atoi(argv[2]);
  folder = argv[3];
  if (!strcmp(argv[1], "locals")) locals(n);
  else if (!strcmp(argv[1], "merge")) merge(n);
  else if (!strcmp(argv[1], "classes")) classes(n);
  else if (!strcmp(argv[1], "indirect")) indirect(n);
  else if (!strcmp(argv[1], "with")) with(n);
  else if (!strcmp(argv[1], "hostile")) hostile(n);
  else if (!strcmp(argv[1], "undef")) undef(n);
  else if (!strcmp(argv[1], "segments")) segments(n);
  else if (!strcmp(argv[1], "library") && n > 0 && n <= 62 * 62) library(n);
  else return 2;
  return failed ? 1 : 0;
}
