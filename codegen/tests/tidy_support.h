// What the tidying tests share: the setup code selection gives a small
// function "f" (its memory temporaries follow ??_f from byte 2, its
// compiled stack lies in the access bank) and the text a pass writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "asm_records.h"
#include "coriant.h"

inline tidy_setup test_tidy_setup() {
  tidy_setup setup;
  setup.temp_base = "??_f";
  setup.first_temp = 2;
  setup.is_stack_access = true;
  return setup;
}

// What write(out) puts on a stream, as a string.
template <typename F>
std::string written_text(F write) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  write(out);
  fclose(out);
  std::string result(text, length);
  free(text);
  return result;
}

// A body written by hand, read into records, tidied under a setup and printed.
inline std::string tidy_text(const std::string& body, const tidy_setup& setup) {
  asm_list list;
  rec_add_lines(&list, body.data(), body.size());
  tidy_records(&list, setup);
  std::string result = written_text([&](FILE* out) { rec_print_list(&list, out); });
  rec_free_list(&list);
  return result;
}

// A body read into records, changed by pass(list), printed and freed.
template <typename F>
std::string list_pass_text(const std::string& body, F pass) {
  asm_list list;
  rec_add_lines(&list, body.data(), body.size());
  pass(&list);
  std::string result = written_text([&](FILE* out) { rec_print_list(&list, out); });
  rec_free_list(&list);
  return result;
}
