// Shared by the converter's unit tests: the messages a test catches, type
// chains built from their elements, and the whole output of a writer.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "msg.h"
#include "vantrel.h"

namespace {

// The messages since the last clear (msg_set_sink(capture) sends them here).
inline std::vector<std::string> messages;
inline void capture(const char* line) { messages.push_back(line); }

inline type_chain* chain(std::initializer_list<type_elem> elems) {
  type_chain* c = nullptr;
  for (const type_elem& e : elems) {
    c = type_chain_grow(c);
    c->elems[c->count++] = e;
  }
  return c;
}
inline type_elem basic(uint32_t cls, uint32_t size) {
  type_elem e;
  e.kind = TK_BASIC;
  e.value = cls;
  e.size = size;
  return e;
}
inline type_elem derived(uint8_t kind, uint32_t value = 0) {
  type_elem e;
  e.kind = kind;
  e.value = value;
  return e;
}

// The model written in a format, into memory.
inline std::vector<uint8_t> written(bool (*writer)(FILE*, const char*)) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_NE(out, nullptr);
  if (!out) return {};
  writer(out, "mem");
  fclose(out);
  std::vector<uint8_t> bytes(text, text + size);
  free(text);
  return bytes;
}

}  // namespace
