// lisker: a numbered listing of a text file, tabs expanded.
#pragma once
#include <cstdint>
#include <cstdio>

// The state of one listing run.
struct listing {
  int tab_width = 8;         // -T<n>, 1 to 64
  uint32_t line = 1;         // number of the current line (printed as a signed 32-bit)
  int column = 0;            // characters written for the current line, prefix excluded
  bool at_line_start = true; // no prefix written yet for the current line
  const char* name = "";     // the input's name, for messages
  bool has_nul = false;      // a NUL byte was met (reported once)
};

// Copies in to out, numbering every line and expanding tabs.
void listing_copy(listing* l, FILE* in, FILE* out);
