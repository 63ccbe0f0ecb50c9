// Library archives: the one container of object libraries (.lib, modules of
// object records) and p-code libraries (.lpp, scrambled intermediate-code
// modules). All numbers are little-endian:
//
//   2  directory size D        2  module count M
//   D  directory: per module   2 symbol-list size S, 2 symbol count,
//                              4 module length, 4 zero bytes, module name,
//                              S bytes of symbols: flag (0 = defined here,
//                              1 = referenced) and name
//   module bodies, one after the other in directory order, from 4 + D.
//
// The reader checks every entry against the directory and every body against
// the file before anything uses them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objrec.h"

constexpr int LIB_HEAD_SIZE = 4;
constexpr int LIB_ENTRY_FIXED = 12;       // the fixed fields of a directory entry
constexpr uint8_t LIB_DEFINED = 0;        // symbol flags
constexpr uint8_t LIB_REFERENCED = 1;

// One module as the directory describes it; pointers into the archive bytes.
struct lib_module {
  const char* name = "";
  uint16_t list_size = 0;               // S
  uint16_t n_symbols = 0;
  uint32_t length = 0;                  // bytes of the body
  const uint8_t* symbols = nullptr;     // the S bytes of the symbol list
  size_t offset = 0;                    // of the body in the archive
  const uint8_t* body = nullptr;        // null when the body lies past the end of the archive
};

struct lib_archive {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint16_t dir_size = 0;                // D
  uint16_t n_modules = 0;               // M
  lib_module* modules = nullptr;        // M entries (xalloc)
};

enum lib_status : uint8_t {
  LIB_OK = 0,
  LIB_SHORT_HEAD,         // fewer than 4 bytes
  LIB_SHORT_DIRECTORY,    // fewer than D bytes after the head
  LIB_BAD_ENTRY,          // an entry, name or symbol runs past the directory or its list
  LIB_SHORT_MODULE,       // a module body runs past the end of the archive (the directory is good)
};
// Reads the head and the directory. With LIB_SHORT_MODULE the modules are
// filled in, and each one whose body is missing has body == nullptr.
lib_status lib_read(lib_archive* a, const uint8_t* data, size_t size);
void lib_free(lib_archive* a);

// Walks a module's symbol list.
struct lib_symbol {
  uint8_t flag = 0;
  const char* name = "";
};
struct lib_symbol_cursor {
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint16_t left = 0;
};
lib_symbol_cursor lib_symbols(const lib_module* m);
bool lib_next_symbol(lib_symbol_cursor* c, lib_symbol* out);

// Writing: a module to put in an archive, and its symbol list being built.
struct lib_entry {
  const char* name = "";
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  obj_bytes symbols;                    // flag and name per symbol
  uint16_t n_symbols = 0;
  bool list_overflow = false;           // the list passed 65535 bytes or symbols
};
void lib_entry_add_symbol(lib_entry* e, uint8_t flag, const char* name);

enum lib_write_status : uint8_t {
  LIB_WRITE_OK = 0,
  LIB_TOO_MANY_MODULES,      // more than 65535
  LIB_DIRECTORY_TOO_BIG,     // the directory passes 65535 bytes
  LIB_LIST_TOO_BIG,          // a symbol list passes 65535 bytes or symbols
};
// Appends the whole archive to out.
lib_write_status lib_build(obj_bytes* out, const lib_entry* entries, size_t n);
