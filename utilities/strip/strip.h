// dellor: turns chosen global symbols of object files into local ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vec.h"

// The names given on the command line (char*, in order).
struct strip_names {
  vec* names = nullptr;
};

// True when a symbol of this name is to be made local: its name is a listed
// name, or '_' followed by one.
bool strip_matches(const strip_names* s, const char* symbol);
// Rewrites one object in place: every record up to END copied, SYM records
// with the global bit of matching symbols cleared. Failures are fatal.
void strip_object(const strip_names* s, const char* path);
