// Library archives: the checked directory reader and the archive builder.
#include "libarchive.h"

#include <cstdlib>
#include <cstring>

#include "xalloc.h"

// Reads and writes archives laid out as a head, a directory and module bodies. lib_read fills one
// lib_module per directory entry, pointing names, symbol lists and bodies into the caller's bytes,
// so those bytes must outlive the lib_archive. Symbol lists are walked with a cursor, which the
// reader also uses to check them. For writing, symbols are first gathered into each lib_entry,
// then lib_build emits everything in one go.
static uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A NUL-terminated name inside [p, end): its end (past the NUL), or null.
static const uint8_t* name_end(const uint8_t* p, const uint8_t* end) {
  const void* nul = memchr(p, 0, static_cast<size_t>(end - p));
  return nul ? static_cast<const uint8_t*>(nul) + 1 : nullptr;
}

// True when the list holds its count of symbols within its size.
static bool symbols_fit(const lib_module* m) {
  // The cursor stops both at the end of the list and at a damaged symbol; only left tells them
  // apart. A count of 3 over two complete symbols stops with left at 1, so the entry is refused.
  lib_symbol_cursor c = lib_symbols(m);
  lib_symbol s;
  while (lib_next_symbol(&c, &s)) {
  }
  return c.left == 0;
}

// One directory entry at *p; false when it does not fit in [*p, end).
static bool read_entry(const uint8_t** p, const uint8_t* end, lib_module* m) {
  const uint8_t* q = *p;
  if (end - q < LIB_ENTRY_FIXED) return false;
  m->list_size = le16(q);
  m->n_symbols = le16(q + 2);
  m->length = le32(q + 4);
  const uint8_t* after_name = name_end(q + LIB_ENTRY_FIXED, end);
  if (!after_name) return false;
  m->name = reinterpret_cast<const char*>(q + LIB_ENTRY_FIXED);
  if (end - after_name < m->list_size) return false;
  m->symbols = after_name;
  *p = after_name + m->list_size;
  return symbols_fit(m);
}

lib_status lib_read(lib_archive* a, const uint8_t* data, size_t size) {
  *a = lib_archive{};
  a->data = data;
  a->size = size;
  if (size < LIB_HEAD_SIZE) return LIB_SHORT_HEAD;
  a->dir_size = le16(data);
  a->n_modules = le16(data + 2);
  // The head check above keeps this subtraction from wrapping.
  if (size - LIB_HEAD_SIZE < a->dir_size) return LIB_SHORT_DIRECTORY;
  // This array stays allocated when a later check fails, so lib_free is needed after an error too.
  a->modules = xnew_array<lib_module>(a->n_modules ? a->n_modules : 1);
  const uint8_t* p = data + LIB_HEAD_SIZE;
  const uint8_t* end = p + a->dir_size;
  for (uint16_t i = 0; i < a->n_modules; i++)
    if (!read_entry(&p, end, &a->modules[i])) return LIB_BAD_ENTRY;
  // Bodies follow the directory in its order.
  uint64_t offset = LIB_HEAD_SIZE + static_cast<uint64_t>(a->dir_size);
  lib_status status = LIB_OK;
  for (uint16_t i = 0; i < a->n_modules; i++) {
    lib_module* m = &a->modules[i];
    m->offset = static_cast<size_t>(offset < size ? offset : size);
    // The 64-bit sum cannot wrap, even with 65535 maximal lengths. With size 100, offset 90 and
    // length 20, body stays null and the next module's offset is clamped from 110 to 100.
    if (offset + m->length <= size)
      m->body = data + offset;
    else
      status = LIB_SHORT_MODULE;
    offset += m->length;
  }
  return status;
}

void lib_free(lib_archive* a) {
  free(a->modules);
  *a = lib_archive{};
}

lib_symbol_cursor lib_symbols(const lib_module* m) {
  lib_symbol_cursor c;
  c.p = m->symbols;
  c.end = m->symbols ? m->symbols + m->list_size : nullptr;
  c.left = m->n_symbols;
  return c;
}

bool lib_next_symbol(lib_symbol_cursor* c, lib_symbol* out) {
  // The shortest symbol is two bytes: a flag and the NUL of an empty name. On failure the cursor
  // does not move.
  if (c->left == 0 || !c->p || c->end - c->p < 2) return false;
  const uint8_t* after = name_end(c->p + 1, c->end);
  if (!after) return false;
  out->flag = c->p[0];
  out->name = reinterpret_cast<const char*>(c->p + 1);
  c->p = after;
  c->left--;
  return true;
}

// ---- writing ---------------------------------------------------------------

void lib_entry_add_symbol(lib_entry* e, uint8_t flag, const char* name) {
  size_t n = strlen(name) + 1;
  // With 65530 bytes stored, a four-letter name needs 1 + 5 more, making 65536, so it is refused
  // whole. The flag set here later makes lib_build fail.
  if (e->n_symbols == UINT16_MAX || e->symbols.n + 1 + n > UINT16_MAX) {
    e->list_overflow = true;
    return;
  }
  obj_bytes_add(&e->symbols, &flag, 1);
  obj_bytes_add(&e->symbols, name, n);
  e->n_symbols++;
}

static void add16(obj_bytes* out, uint32_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  obj_bytes_add(out, b, 2);
}

static void add32(obj_bytes* out, uint32_t v) {
  add16(out, v & 0xFFFF);
  add16(out, v >> 16);
}

lib_write_status lib_build(obj_bytes* out, const lib_entry* entries, size_t n) {
  // Every limit is tested before the first append, so a failed build leaves out unchanged.
  if (n > UINT16_MAX) return LIB_TOO_MANY_MODULES;
  size_t dir = 0;
  for (size_t i = 0; i < n; i++) {
    if (entries[i].list_overflow) return LIB_LIST_TOO_BIG;
    dir += LIB_ENTRY_FIXED + strlen(entries[i].name) + 1 + entries[i].symbols.n;
  }
  if (dir > UINT16_MAX) return LIB_DIRECTORY_TOO_BIG;
  add16(out, static_cast<uint32_t>(dir));
  add16(out, static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; i++) {
    const lib_entry* e = &entries[i];
    add16(out, static_cast<uint32_t>(e->symbols.n));
    add16(out, e->n_symbols);
    add32(out, e->length);
    add32(out, 0);
    obj_bytes_add(out, e->name, strlen(e->name) + 1);
    obj_bytes_add(out, e->symbols.data, e->symbols.n);
  }
  // Bodies must follow entry order, because lib_read finds each one by adding up the lengths
  // before it.
  for (size_t i = 0; i < n; i++) obj_bytes_add(out, entries[i].body, entries[i].length);
  return LIB_WRITE_OK;
}
