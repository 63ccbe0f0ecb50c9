// What the OMF-51 and extended OMF-51 handlers share: reading a checksummed
// record from an input, bounded reads of a record's body, and the writer's
// record and debug-item builder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vantrel.h"

struct omf_record {
  size_t offset = 0;                   // where the record begins
  uint8_t type = 0;
  uint32_t length = 0;                 // the length field: body and checksum
  const uint8_t* body = nullptr;       // inside the input
  uint32_t size = 0;                   // body bytes without the checksum
};

struct omf_kind {
  uint8_t type;
  const char* name;
};
const omf_kind* omf_kind_of(uint8_t type, const omf_kind* table, size_t n);

// One record; false at the end of the input, at a short record (1041) or at
// a bad checksum (1040), the messages only when report is set.
bool omf_read_record(src_file* in, omf_record* r, bool report);

// A read position inside one record's body.
struct omf_cursor {
  const uint8_t* body;
  uint32_t at;
  uint32_t end;
};
// A length byte and that many characters; false when the body ends first.
bool omf_name(omf_cursor* c, std::string* out);
// n bytes; false when the body ends first.
bool omf_bytes(omf_cursor* c, uint32_t n, const uint8_t** out);

struct omf_writer {
  FILE* out;
  const char* path;
  std::vector<uint8_t> body;           // the record being built
  uint8_t open_type = 0;               // the open debug-item record, 0 when none
  void record(uint8_t type);           // writes the body as one record (fatal 413 when it fails)
  void open_item(uint8_t type, uint8_t kind);
  void flush_item();
  void name(const std::string& text, size_t limit = 40);   // upper-cased, cut to limit
  void u16(uint32_t v);                // little-endian, low 16 bits
  void content();                      // every data block, 256 bytes a record
};
uint8_t omf_segment_kind(const model_symbol* s);
std::string omf_module_name(const char* file);
void omf_dump_debug_item(FILE* out, omf_cursor c, bool extended);
// Reading and dumping with a table of record kinds (OMF-51 or extended).
bool omf_read_records(src_file* in, const omf_kind* table, size_t n_kinds, const char* format);
bool omf_dump_records(src_file* in, FILE* out, const char* title, const omf_kind* table, size_t n_kinds, bool extended);
// The extended records' parts of the dump (fmt_eomf51.cpp).
std::string eomf_type_name(uint32_t index, bool in_symbol);
void eomf_dump_typedefs(FILE* out, omf_cursor c);
void eomf_dump_info(FILE* out, omf_cursor c);
