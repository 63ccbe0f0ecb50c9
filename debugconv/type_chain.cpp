// Type chains: a C type as a base (basic type, enum or structure) followed
// by the derivations applied to it, the last element outermost (a pointer
// to an array of 4 int is int, [4], *). Writers that number distinct types
// keep them in a type table keyed by chains, with a hash and a structural
// equality that also looks into structures. Two guard sets keep that
// comparison finite on self-referencing structures: a structure met again
// during one top-level comparison counts as different.
#include <cstring>
#include <unordered_set>

#include "hash.h"
#include "msg.h"
#include "msg_numbers.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {
// struct_equal fills both sets and only type_equal empties them, so a comparison that should start
// without earlier structures has to enter through type_equal.
std::unordered_set<const scope_node*> guard_a, guard_b;   // structures met on each side
}

// Makes room for one more element and leaves count for the caller to raise. A full chain moves to
// a new block three elements larger (3, then 6) and the old one is freed, so the caller must go on
// with the returned pointer and drop the one passed in.
type_chain* type_chain_grow(type_chain* chain) {
  if (!chain) {
    chain = xnew<type_chain>();
    chain->capacity = 3;
    chain->elems = xnew_array<type_elem>(3);
    return chain;
  }
  if (chain->count < chain->capacity) return chain;
  type_chain* grown = xnew<type_chain>();
  grown->capacity = chain->capacity + 3;
  grown->count = chain->count;
  grown->elems = xnew_array<type_elem>(grown->capacity);
  memcpy(grown->elems, chain->elems, sizeof(type_elem) * chain->count);
  free(chain->elems);
  free(chain);
  return grown;
}

// The elements are copied but their node pointers still refer to the same scope nodes. An empty
// chain gets capacity 1, so the array is never requested with zero elements.
type_chain* type_chain_copy(const type_chain* chain) {
  if (!chain) return nullptr;
  type_chain* c = xnew<type_chain>();
  c->capacity = chain->count ? chain->count : 1;
  c->count = chain->count;
  c->elems = xnew_array<type_elem>(c->capacity);
  if (chain->count) memcpy(c->elems, chain->elems, sizeof(type_elem) * chain->count);
  return c;
}

type_elem* type_last(type_chain* chain) {
  return chain && chain->count ? &chain->elems[chain->count - 1] : nullptr;
}

// Runs from the outermost element to the base, adding up as it goes. A pointer to a signed 2-byte
// basic type gives 3 * 256 + 1 + 2 = 771. Array dimensions are left out, so [4] and [5] collide
// and the equality function has to separate them.
uint32_t type_hash(const type_chain* chain) {
  uint32_t h = 0;
  for (uint32_t i = chain ? chain->count : 0; i-- > 0;) {
    const type_elem& e = chain->elems[i];
    switch (e.kind) {
      case TK_FUNCTION: case TK_POINTER: case TK_ARRAY: h += e.kind * 256u; break;
      case TK_QUALIFIER: h += 7 * 256u + e.value; break;
      // Only the kind counts here: two different structure nodes can still be equal by content,
      // and equal keys must have equal hashes.
      case TK_ENUM: case TK_STRUCT: return h + e.kind * 256u;
      // The size is masked to its low byte exactly as in type_chain_equal, which keeps hash and
      // equality in agreement.
      case TK_BASIC: return h + e.value + (e.size & 0xFF);
      default: msg_report(MSG_TYPE_HASH); return h;
    }
  }
  return h;
}

// From the last elements backwards while the kinds agree.
bool type_chain_equal(const type_chain* a, const type_chain* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  uint32_t i = a->count, k = b->count;
  while (i > 0 && k > 0) {
    const type_elem& x = a->elems[--i];
    const type_elem& y = b->elems[--k];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case TK_BASIC: return x.value == y.value && (x.size & 0xFF) == (y.size & 0xFF);
      case TK_FUNCTION: case TK_POINTER: break;
      case TK_ENUM: return x.node == y.node;
      case TK_STRUCT: return x.node == y.node || struct_equal(x.node, y.node);
      case TK_ARRAY: case TK_QUALIFIER:
        if (x.value != y.value) return false;
        break;
      default: msg_report(MSG_TYPE_COMPARE); return false;
    }
  }
  // Reached when no base element decided the result; the chains match only if both ran out
  // together, as two empty ones do.
  return i == 0 && k == 0;
}

// Two missing names match, but a missing name differs from an empty one.
static bool same_text(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return strcmp(a, b) == 0;
}

static bool members_equal(const struct_member& x, const struct_member& y) {
  if (!same_text(x.name, y.name) || x.size != y.size || x.offset != y.offset || x.bits[0] != y.bits[0] ||
      x.bits[1] != y.bits[1])
    return false;
  const type_elem* bx = x.type && x.type->count ? &x.type->elems[0] : nullptr;
  const type_elem* by = y.type && y.type->count ? &y.type->elems[0] : nullptr;
  bool sx = bx && bx->kind == TK_STRUCT, sy = by && by->kind == TK_STRUCT;
  if (sx && sy && bx->node == by->node) return true;
  // Stops the recursion: a list node whose member points back to its own structure finds that
  // structure already in the set.
  if ((sx && guard_a.count(bx->node)) || (sy && guard_b.count(by->node))) return false;
  return type_chain_equal(x.type, y.type);
}

bool struct_equal(const scope_node* a, const scope_node* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->struct_size != b->struct_size || a->members.size() != b->members.size()) return false;
  if (!same_text(a->tag_text, b->tag_text)) return false;
  // Both nodes must be entered before the members are compared, or a self-reference would recurse
  // without end.
  guard_a.insert(a);
  guard_b.insert(b);
  for (size_t i = 0; i < a->members.size(); i++)
    if (!members_equal(a->members[i], b->members[i])) return false;
  return true;
}

// Returns 0 for equal and 1 for different, the reverse of the bool functions it calls.
int type_equal(const type_chain* a, const type_chain* b) {
  guard_a.clear();
  guard_b.clear();
  return type_chain_equal(a, b) ? 0 : 1;
}

// From the last element inwards, past qualifiers.
static const type_elem* first_unqualified(const type_chain* chain) {
  for (uint32_t i = chain ? chain->count : 0; i-- > 0;)
    if (chain->elems[i].kind != TK_QUALIFIER) return &chain->elems[i];
  return nullptr;
}

// A pointer to a function is not a function here, because its outermost element is the pointer.
bool type_is_function(const type_chain* chain) {
  const type_elem* e = first_unqualified(chain);
  return e && e->kind == TK_FUNCTION;
}

bool type_is_bit(const type_chain* chain) {
  const type_elem* e = first_unqualified(chain);
  return e && e->kind == TK_BASIC && e->value == BC_BIT;
}

// The readable form, from the last element backwards.
void type_print(FILE* out, const type_chain* chain) {
  // Indexed by basic_class, so the order of the letters must follow that enum.
  static const char class_letters[] = "viufb";
  for (uint32_t i = chain ? chain->count : 0; i-- > 0;) {
    const type_elem& e = chain->elems[i];
    switch (e.kind) {
      case TK_FUNCTION: fputc('(', out); break;
      case TK_POINTER: fputc('*', out); break;
      case TK_STRUCT: fprintf(out, "struct %s", e.node && e.node->tag_text ? e.node->tag_text : e.node ? e.node->name : ""); return;
      case TK_ENUM: fprintf(out, "enum %s", e.node && e.node->second_name ? e.node->second_name : e.node ? e.node->name : ""); return;
      case TK_ARRAY: fprintf(out, "[%lu]", static_cast<unsigned long>(e.value)); break;
      case TK_QUALIFIER:
        // Qualifier names come from the selected machine; with none selected, nothing is printed
        // for them.
        for (const qualifier_row* q = current_machine ? current_machine->qualifiers : nullptr; q && q->letter; q++)
          if (e.value & q->bit) fprintf(out, "%s ", q->name);
        break;
      case TK_BASIC:
        // A signed basic type of size 2 prints as i2, so a pointer to an array of 4 of them reads
        // *[4]i2. Void has no size after its letter.
        fputc(e.value < 5 ? class_letters[e.value] : '?', out);
        if (e.value != BC_VOID) fprintf(out, "%lu", static_cast<unsigned long>(e.size));
        return;
      default: fputs("Unknown type", out); break;
    }
  }
}

// ---- the type table ------------------------------------------------------------

namespace {
uint32_t key_hash(const void* key) { return type_hash(static_cast<const type_chain*>(key)); }
int key_equal(const void* a, const void* b) {
  return type_equal(static_cast<const type_chain*>(a), static_cast<const type_chain*>(b));
}
int free_value(void*, const void*, void* value) {
  free(value);
  return 0;
}
// Each entry gets a newly allocated number, so the two tables can free their values independently.
int copy_entry(void* ctx, const void* key, void* value) {
  uint32_t* v = xnew<uint32_t>();
  *v = *static_cast<uint32_t*>(value);
  hash_insert(static_cast<hash_table*>(ctx), key, v);
  return 0;
}
}  // namespace

hash_table* type_table_new() { return hash_new(123, key_hash, key_equal); }

void type_table_add(hash_table* table, const type_chain* key, uint32_t value) {
  uint32_t* v = xnew<uint32_t>();
  *v = value;
  // A value that was not inserted belongs to no table and is freed at once; the others stay
  // allocated until type_table_clear.
  if (!hash_insert(table, key, v)) free(v);
}

// The result points at the table's own number and is dangling once type_table_clear has run.
const uint32_t* type_table_find(const hash_table* table, const type_chain* key) {
  return static_cast<const uint32_t*>(hash_lookup(table, key));
}

hash_table* type_table_copy(const hash_table* table) {
  hash_table* copy = type_table_new();
  hash_foreach(table, copy, copy_entry);
  return copy;
}

void type_table_clear(hash_table* table) {
  // The values have to go first, while the entries can still be walked to reach them.
  hash_foreach(table, nullptr, free_value);
  hash_clear(table);
}

void type_table_free(hash_table* table) {
  type_table_clear(table);
  hash_free(table);
}
