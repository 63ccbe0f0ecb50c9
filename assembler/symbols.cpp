// The symbol and psect tables: chained hash tables that double when they
// fill, so a source of any size is entered in linear time, and a list of each
// in order of first appearance, which is the order the object lists them in.
#include <cstdlib>
#include <cstring>

#include "asteron.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

namespace {

// FNV-1a over the name's bytes.
uint32_t name_hash(const char* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
  return h;
}

// A table of records that carry name, hash and next (symbol, psect).
template <typename T> struct table {
  T** buckets = nullptr;
  uint32_t n_buckets = 0;
  T** order = nullptr;          // every record in order of entry
  uint32_t count = 0, cap = 0;
};

template <typename T> void table_grow(table<T>* t) {
  uint32_t n = t->n_buckets ? t->n_buckets * 2 : 1024;
  T** b = xnew_array<T*>(n);
  for (uint32_t i = 0; i < t->count; i++) {
    T* r = t->order[i];
    r->next = b[r->hash & (n - 1)];
    b[r->hash & (n - 1)] = r;
  }
  free(t->buckets);
  t->buckets = b;
  t->n_buckets = n;
}

template <typename T> T* table_find(const table<T>* t, const char* name, size_t len, uint32_t h) {
  if (!t->n_buckets) return nullptr;
  for (T* r = t->buckets[h & (t->n_buckets - 1)]; r; r = r->next)
    if (r->hash == h && strncmp(r->name, name, len) == 0 && r->name[len] == '\0') return r;
  return nullptr;
}

template <typename T> T* table_enter(table<T>* t, const char* name, size_t len) {
  uint32_t h = name_hash(name, len);
  T* r = table_find(t, name, len, h);
  if (r) return r;
  if (t->count >= t->n_buckets) table_grow(t);
  r = xnew<T>();
  *r = T();
  r->name = xstrndup(name, len);
  r->hash = h;
  r->index = t->count;
  r->next = t->buckets[h & (t->n_buckets - 1)];
  t->buckets[h & (t->n_buckets - 1)] = r;
  if (t->count == t->cap) {
    t->cap = t->cap ? t->cap * 2 : 256;
    t->order = static_cast<T**>(xrealloc(t->order, sizeof(T*) * t->cap));
  }
  t->order[t->count++] = r;
  return r;
}

table<symbol> symbols;
table<psect> psects;

}  // namespace

// A name goes into the object's records, two to a record at most (a symbol
// and its psect), whose body holds 512 bytes: a longer name is an error of
// its line, not a write error at the end.
static void check_name_length(size_t len) {
  if (len > ASM_NAME_MAX && S.pass == 1)
    msg_report_once(MSG_NAME_TOO_LONG, static_cast<unsigned>(len), static_cast<unsigned>(ASM_NAME_MAX));
}

symbol* sym_lookup(const char* name, size_t len) {
  check_name_length(len);
  return table_enter(&symbols, name, len);
}

symbol* sym_find(const char* name) {
  size_t n = strlen(name);
  return table_find(&symbols, name, n, name_hash(name, n));
}

symbol** sym_all(uint32_t* count) {
  *count = symbols.count;
  return symbols.order;
}

psect* psect_lookup(const char* name, size_t len) {
  check_name_length(len);
  return table_enter(&psects, name, len);
}

psect** psect_all(uint32_t* count) {
  *count = psects.count;
  return psects.order;
}
