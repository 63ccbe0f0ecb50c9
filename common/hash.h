// Chained hash tables with a bucket count fixed at creation. Insertion never
// replaces an entry; chains keep insertion order, so iteration (bucket 0 first,
// each chain from its head) is part of the observable behaviour of programs.
#pragma once
#include <cstdint>
#include "vec.h"

typedef uint32_t (*hash_fn)(const void* key);
typedef int (*hash_cmp)(const void* a, const void* b);  // 0 when equal

struct hash_entry {
  void* value = nullptr;
  const void* key = nullptr;
  hash_entry* next = nullptr;
};

struct hash_table {
  uint32_t size = 0;             // bucket count, never 0
  uint32_t count = 0;            // entries
  hash_fn hash = nullptr;        // key -> hash (null: the pointer itself)
  hash_cmp compare = nullptr;    // key, key -> 0 when equal (null: pointer equality)
  hash_entry** buckets = nullptr;
};

hash_table* hash_new(uint32_t size, hash_fn hash, hash_cmp compare);
int hash_insert(hash_table* t, const void* key, void* value);
void* hash_lookup(const hash_table* t, const void* key);
void* hash_remove(hash_table* t, const void* key);
uint32_t hash_count(const hash_table* t);
int hash_foreach(const hash_table* t, void* ctx, int (*fn)(void* ctx, const void* key, void* value));
vec* hash_values(const hash_table* t);
vec* hash_keys(const hash_table* t);
void hash_clear(hash_table* t);
void hash_free(hash_table* t);
hash_table* hash_dup(const hash_table* t);
hash_table* hash_assign(hash_table* a, const hash_table* b);
void hash_entry_release(hash_entry* e);
uint32_t hash_string(const char* s);
// hash_string and strcmp in the shapes hash_new takes.
uint32_t hash_string_key(const void* key);
int hash_strcmp_key(const void* a, const void* b);
