// The rewrite of one object. The whole object is read, every record up to
// and including END is copied to a temporary file beside it (SYM records
// with the chosen symbols made local), and the temporary file is renamed
// over the object in one step: the object is never removed first, so a
// failure at any point leaves it as it was.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "objrec.h"
#include "os.h"
#include "strip.h"

// The object being rewritten, for the clean-up of a fatal message.
os_out_file strip_output;

bool strip_matches(const strip_names* s, const char* symbol) {
  for (uint32_t i = 0; i < vec_size(s->names); i++) {
    const char* name = static_cast<const char*>(vec_get(s->names, i));
    if (strcmp(symbol, name) == 0 || (symbol[0] == '_' && strcmp(symbol + 1, name) == 0)) return true;
  }
  return false;
}

namespace {

// The position of the low byte within a 2-byte field, from the module's IDENT.
struct strip_state {
  const strip_names* names = nullptr;
  uint8_t low_byte = 0;
};

// IDENT: takes the module's byte orders.
void ident_record(strip_state* st, uint8_t* body, uint16_t n) {
  if (n < 6) msg_report(MSG_INCOMPLETE_RECORD, static_cast<int>(rec::IDENT), static_cast<int>(n));
  st->low_byte = body[4] & 1;
}

// SYM: clears the global bit of each matching global definition. A symbol
// whose kind has bit 0x02 or 0x04 (common, line, file, extern ...) keeps it.
void sym_record(strip_state* st, uint8_t* body, uint16_t n) {
  obj_record r;
  r.type = rec::SYM;
  r.length = n;
  r.body = body;
  obj_cursor c = obj_body(&r);
  obj_sym sym;
  for (uint8_t* entry = body; obj_next_sym(&c, &sym, false); entry = const_cast<uint8_t*>(c.p)) {
    uint8_t* low = entry + 4 + st->low_byte;
    if ((*low & 0x16) == 0x10 && strip_matches(st->names, sym.name)) *low &= static_cast<uint8_t>(~0x10);
  }
  if (c.bad) msg_report(MSG_INCOMPLETE_RECORD, static_cast<int>(rec::SYM), static_cast<int>(n));
}

// Reports why reading stopped before a whole record: all fatal.
void read_failure(const obj_reader* r, obj_status s) {
  const uint8_t* h = r->data + r->pos;
  if (s == OBJ_BAD_TYPE) msg_report(MSG_UNKNOWN_RECORD, static_cast<int>(r->bad_type));
  if (s == OBJ_TOO_LONG) msg_report(MSG_RECORD_TOO_LONG, obj_type_name(h[2]), static_cast<int>(r->bad_length));
  if (s == OBJ_SHORT_BODY) msg_report(MSG_INCOMPLETE_RECORD, static_cast<int>(h[2]), static_cast<int>(r->bad_length));
}

void write_record(FILE* out, uint8_t type, const uint8_t* body, uint16_t n) {
  uint8_t head[OBJ_HEADER_SIZE] = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), type};
  fwrite(head, 1, sizeof head, out);
  fwrite(body, 1, n, out);
}

// Copies the records of data to out, rewriting SYM records.
void copy_records(strip_state* st, uint8_t* data, size_t size, FILE* out) {
  obj_reader r;
  obj_reader_init(&r, data, size, OBJ_BODY_MAX_TOOLS);
  obj_record rec;
  obj_status s;
  while ((s = obj_read(&r, &rec)) == OBJ_OK) {
    uint8_t* body = data + rec.offset + OBJ_HEADER_SIZE;   // the same bytes, writable
    if (rec.type == rec::IDENT) ident_record(st, body, rec.length);
    if (rec.type == rec::SYM && vec_size(st->names->names) > 0) sym_record(st, body, rec.length);
    write_record(out, rec.type, body, rec.length);
  }
  // The end of the file, a part of a header, or the bytes after END are not
  // records: they are not copied.
  if (s != OBJ_NO_MORE && s != OBJ_NO_END && s != OBJ_SHORT_HEADER) read_failure(&r, s);
}

}  // namespace

void strip_object(const strip_names* names, const char* path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  msg_set_position(path, nullptr, nullptr, nullptr);
  if (!os_read_file(path, &data, &size)) msg_report(MSG_CANT_OPEN, "input", path);
  if (!os_out_open(&strip_output, path, true)) msg_report(MSG_CANT_CREATE, "temporary", path);
  strip_state st;
  st.names = names;
  copy_records(&st, data, size, strip_output.stream);
  free(data);
  if (fflush(strip_output.stream) != 0 || ferror(strip_output.stream))
    msg_report(MSG_WRITE_ERROR, strip_output.temp);
  if (!os_out_commit(&strip_output)) {
    int e = errno;
    msg_report(MSG_RENAME_FAILED, e, strerror(e));
  }
  strip_output = os_out_file{};
}
