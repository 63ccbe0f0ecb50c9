// objdump18: prints object files and library archives record by record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Prints the records of one module (up to its END); false when reading
// stopped on a damaged record (the numbered message has been reported).
bool dump_module(FILE* out, const uint8_t* data, size_t size, const char* indent);
// Prints a library archive: directory entries, symbols and every module.
bool dump_library(FILE* out, const uint8_t* data, size_t size);
// Prints a p-code module body unscrambled, one line per text line.
void dump_pcode(FILE* out, const uint8_t* body, size_t size, const char* indent);
