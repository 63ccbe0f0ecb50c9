// shelvan: the librarian. Builds object libraries (.lib) from objects and
// p-code libraries (.lpp) from intermediate-code files, and reorders the
// modules of a library.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "libarchive.h"

// The global symbols one module defines and references, each once, the
// definitions first, each group in the order first met.
struct module_symbols {
  std::vector<std::string> defined;                   // in the order first defined
  std::vector<std::string> referenced;                // in the order first referenced
  std::unordered_map<std::string, bool> state;        // every name met: true when defined
};
void symbols_define(module_symbols* s, const char* name);
void symbols_reference(module_symbols* s, const char* name);
// Fills a directory entry's symbol list: flag 0 per definition, 1 per reference.
void symbols_to_entry(const module_symbols* s, lib_entry* e);

// An object module: checks its records (reporting damage with numbered
// messages) and collects its symbols; returns the length through END.
uint32_t object_symbols(const uint8_t* data, size_t size, module_symbols* out);
// An intermediate-code module: the externals its [v records define or use.
void pcode_symbols(const uint8_t* data, size_t size, module_symbols* out);

// The commands: r writes a library anew from files, o rewrites one in the
// order of the module names given.
void library_build(const char* library, char** files, int n_files);
void library_reorder(const char* library, char** names, int n_names);
// --dump: the directory of the library written goes to standard output.
extern bool library_dump;
// The library file while it is being written (removed by a fatal exit).
extern struct os_out_file* library_output;
