// Chained hash tables. The bucket count is fixed when a table is made; new
// entries go to the end of their chain, so a walk (bucket 0 first, each chain
// from its head) visits the entries of a chain in insertion order. Entries
// come from one free list shared by every table of the program: a released
// entry is the next one handed out, and entry storage is never given back.
#include "hash.h"

#include <cstdlib>
#include <cstring>

#include "xalloc.h"

static hash_entry* free_entries = nullptr;

static hash_entry* entry_take(const void* key, void* value) {
  hash_entry* e = free_entries;
  if (e)
    free_entries = e->next;
  else
    e = xnew<hash_entry>();
  e->key = key;
  e->value = value;
  e->next = nullptr;
  return e;
}

void hash_entry_release(hash_entry* e) {
  e->key = nullptr;
  e->value = nullptr;
  e->next = free_entries;
  free_entries = e;
}

hash_table* hash_new(uint32_t size, hash_fn hash, hash_cmp compare) {
  QASSERT(size != 0);
  hash_table* t = xnew<hash_table>();
  t->size = size;
  t->hash = hash;
  t->compare = compare;
  t->buckets = xnew_array<hash_entry*>(size);
  return t;
}

// Without a hash function a key's own pointer value is its hash.
static hash_entry** bucket_of(const hash_table* t, const void* key) {
  uint32_t h = t->hash ? t->hash(key) : (uint32_t)(uintptr_t)key;
  return &t->buckets[h % t->size];
}

// Without a compare function keys are equal only when they are the same pointer.
static bool keys_equal(const hash_table* t, const void* key, const void* entry_key) {
  return t->compare ? t->compare(key, entry_key) == 0 : key == entry_key;
}

// The link that points at the entry of an equal key, or the chain's end link.
static hash_entry** find_link(const hash_table* t, const void* key) {
  hash_entry** link = bucket_of(t, key);
  while (*link && !keys_equal(t, key, (*link)->key)) link = &(*link)->next;
  return link;
}

int hash_insert(hash_table* t, const void* key, void* value) {
  hash_entry** link = find_link(t, key);
  if (*link) return 0;
  *link = entry_take(key, value);
  t->count++;
  return 1;
}

void* hash_lookup(const hash_table* t, const void* key) {
  hash_entry* e = *find_link(t, key);
  return e ? e->value : nullptr;
}

void* hash_remove(hash_table* t, const void* key) {
  hash_entry** link = find_link(t, key);
  hash_entry* e = *link;
  if (!e) return nullptr;
  *link = e->next;
  void* value = e->value;
  hash_entry_release(e);
  t->count--;
  return value;
}

uint32_t hash_count(const hash_table* t) { return t->count; }

int hash_foreach(const hash_table* t, void* ctx, int (*fn)(void* ctx, const void* key, void* value)) {
  for (uint32_t b = 0; b < t->size; b++) {
    for (hash_entry* e = t->buckets[b]; e; e = e->next) {
      int r = fn(ctx, e->key, e->value);
      if (r) return r;
    }
  }
  return 0;
}

static int push_value(void* ctx, const void*, void* value) {
  vec_push(static_cast<vec*>(ctx), value);
  return 0;
}

static int push_key(void* ctx, const void* key, void*) {
  vec_push(static_cast<vec*>(ctx), const_cast<void*>(key));
  return 0;
}

vec* hash_values(const hash_table* t) {
  vec* v = vec_new();
  hash_foreach(t, v, push_value);
  return v;
}

vec* hash_keys(const hash_table* t) {
  vec* v = vec_new();
  hash_foreach(t, v, push_key);
  return v;
}

// The walk ends with the last entry: an empty table costs nothing.
void hash_clear(hash_table* t) {
  for (uint32_t b = 0; b < t->size && t->count; b++) {
    hash_entry* e = t->buckets[b];
    while (e) {
      hash_entry* next = e->next;
      hash_entry_release(e);
      t->count--;
      e = next;
    }
    t->buckets[b] = nullptr;
  }
  t->count = 0;
}

void hash_free(hash_table* t) {
  if (!t) return;
  hash_clear(t);
  free(t->buckets);
  free(t);
}

// Copies b's chains into a's empty buckets of the same count, in chain order.
static void copy_entries(hash_table* a, const hash_table* b) {
  for (uint32_t i = 0; i < b->size; i++) {
    hash_entry** link = &a->buckets[i];
    for (const hash_entry* e = b->buckets[i]; e; e = e->next) {
      *link = entry_take(e->key, e->value);
      link = &(*link)->next;
    }
  }
  a->count = b->count;
}

hash_table* hash_dup(const hash_table* t) {
  hash_table* c = hash_new(t->size, t->hash, t->compare);
  copy_entries(c, t);
  return c;
}

hash_table* hash_assign(hash_table* a, const hash_table* b) {
  if (!b) {
    hash_free(a);
    return nullptr;
  }
  if (!a) return hash_dup(b);
  if (a == b) return a;
  hash_clear(a);
  if (a->size != b->size) {
    free(a->buckets);
    a->size = b->size;
    a->buckets = xnew_array<hash_entry*>(b->size);
  }
  a->hash = b->hash;
  a->compare = b->compare;
  copy_entries(a, b);
  return a;
}

// h := 2h + c over the bytes taken as signed, and once more for the
// terminating zero; 32-bit arithmetic that wraps.
uint32_t hash_string(const char* s) {
  uint32_t h = 0;
  for (; *s; s++) h = 2 * h + (uint32_t)(int32_t)(int8_t)*s;
  return 2 * h;
}

uint32_t hash_string_key(const void* key) { return hash_string(static_cast<const char*>(key)); }

int hash_strcmp_key(const void* a, const void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
