// The symbol table: symbols, psects and classes in three name spaces of one
// open-addressed table of 60493 slots (the slot order is the order in which
// the global symbols and psects are written), plus each module's own list of
// local psects and local symbols. Definitions follow the rules of passes 0
// and 1: the second pass defines everything again with the module offsets it
// has then measured.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "xalloc.h"

entry** symtab_slots = nullptr;


uint32_t symtab_hash(const char* name) {
  uint32_t h = 0;
  for (uint32_t i = 0; name[i]; i++) h += static_cast<uint32_t>(static_cast<unsigned char>(name[i])) << (i % 16);
  return h % SYMTAB_SLOTS;
}

namespace {

uint32_t n_global = 0;

// The table's slots follow open addressing with linear probing from the
// name's hash; that order is what the outputs show. Names are found through an
// index, and the first empty slot at or after a hash through a chain of
// "next free slot" links with path compression, so that crowded hash values
// (similar names sum to nearby values) never make the work quadratic.
std::unordered_map<std::string, entry*>* index_of = nullptr;
uint32_t* next_free = nullptr;   // SYMTAB_SLOTS + 1 links; the last one wraps
std::vector<uint32_t>* used_slots = nullptr;   // slots in use, sorted when read
bool used_sorted = true;

std::string index_key(const char* name, uint32_t space) {
  std::string k(1, space == EF_CLASS ? 'c' : space == EF_PSECT ? 'p' : 's');
  return k += name;
}

uint32_t free_slot_from(uint32_t i) {
  uint32_t root = i;
  while (next_free[root] != root) root = next_free[root];
  while (next_free[i] != root) {
    uint32_t n = next_free[i];
    next_free[i] = root;
    i = n;
  }
  return root;
}

// The entry of that name and space, or null.
entry* indexed(const char* name, uint32_t space) {
  auto it = index_of->find(index_key(name, space));
  return it == index_of->end() ? nullptr : it->second;
}

// The empty slot a new name takes; SYMTAB_SLOTS when the table is full.
uint32_t slot_for_new(const char* name) {
  if (n_global >= SYMTAB_SLOTS) return SYMTAB_SLOTS;
  uint32_t i = free_slot_from(symtab_hash(name));
  if (i == SYMTAB_SLOTS) i = free_slot_from(0);
  return i;
}

uint32_t space_of_flags(uint32_t flags) {
  if (flags & EF_CLASS) return EF_CLASS;
  if (flags & EF_PSECT) return EF_PSECT;
  return 0;
}

psect_attr* attr_new(entry* e) {
  psect_attr* a = new psect_attr;
  a->sym = e;
  a->scale = (e->flags & EF_BIT) ? 8 : 1;
  e->attr = a;
  a->list_index = static_cast<uint32_t>(L.psect_list.size());
  L.psect_list.push_back(e);
  return a;
}

entry* entry_new(const char* name, uint32_t flags) {
  entry* e = new entry;
  e->name = xstrdup(name);
  e->flags = flags;
  return e;
}

void undefined_more(entry* e) {
  L.n_undefined++;
  if (opt.debug >= 3) msg_print("nundef++: %s", e->name);
}

void undefined_less(entry* e) {
  L.n_undefined--;
  if (opt.debug >= 3) msg_print("nundef-- == %u: %s", L.n_undefined, e->name);
}

// The current module's local entry of that name space, through the module's
// index of each list (a module may hold many thousands of local names).
entry* module_find(const char* name, uint32_t space) {
  module_rec* m = L.module;
  if (!m) return nullptr;
  const auto& index = space == EF_PSECT ? m->psect_index : m->symbol_index;
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

bool locals_in_module() { return L.module && L.module->version >= obj_version(3, 0); }

entry* global_enter(const char* name, uint32_t flags, uint32_t space) {
  entry* e = indexed(name, space);
  if (e) return e;
  uint32_t i = slot_for_new(name);
  if (i >= SYMTAB_SLOTS) msg_report(MSG_TOO_MANY_SYMBOLS, static_cast<int>(SYMTAB_SLOTS));
  n_global++;
  e = entry_new(name, (flags & ~EF_KIND) | (space ? 0 : K_UNDEF));
  symtab_slots[i] = e;
  next_free[i] = i + 1;
  used_slots->push_back(i);
  used_sorted = false;
  (*index_of)[index_key(name, space)] = e;
  if (space) attr_new(e);
  else undefined_more(e);
  e->input = L.cur_input;
  e->module = L.n_module - 1;
  return e;
}

}  // namespace

void symtab_init() {
  symtab_slots = xnew_array<entry*>(SYMTAB_SLOTS);
  next_free = xnew_array<uint32_t>(SYMTAB_SLOTS + 1);
  for (uint32_t i = 0; i <= SYMTAB_SLOTS; i++) next_free[i] = i;
  index_of = new std::unordered_map<std::string, entry*>;
  used_slots = new std::vector<uint32_t>;
  used_sorted = true;
}

const std::vector<uint32_t>& symtab_used_slots() {
  if (!used_sorted) std::sort(used_slots->begin(), used_slots->end());
  used_sorted = true;
  return *used_slots;
}

entry* psect_new_local(const char* name, const entry* global) {
  entry* e = entry_new(name, (global ? global->flags & ~(EF_GLOBAL | EF_KIND) : 0) | EF_PSECT);
  e->is_local = true;
  psect_attr* a = attr_new(e);
  if (global) a->scale = global->attr->scale;
  a->first_module = L.n_module - 1;
  L.module->psects.push_back(e);
  L.module->psect_index.emplace(e->name, e);
  return e;
}

entry* psect_local(const char* name) { return module_find(name, EF_PSECT); }

entry* sym_find(const char* name, uint32_t flags) {
  uint32_t space = space_of_flags(flags);
  if (space != EF_CLASS) {
    entry* e = module_find(name, space);
    if (e) return (space == EF_PSECT && e->alias && !e->attr) ? e->alias : e;
  }
  return indexed(name, space);
}

entry* sym_lookup_symbol(const char* name) { return sym_find(name, 0); }

entry* sym_enter(const char* name, uint32_t flags) {
  uint32_t space = space_of_flags(flags);
  bool global = (flags & EF_GLOBAL) != 0;
  entry* e = nullptr;
  if (space == EF_PSECT || (space == 0 && !global)) e = module_find(name, space);
  if (!e && !global && L.module && (space == EF_PSECT || (space == 0 && locals_in_module()))) {
    if (space == EF_PSECT) {
      e = psect_new_local(name, nullptr);
      e->flags |= flags & ~EF_KIND;
      e->attr->scale = (e->flags & EF_BIT) ? 8 : 1;
    } else {
      e = entry_new(name, (flags & ~EF_KIND) | K_UNDEF);
      e->is_local = true;
      L.module->symbols.push_back(e);
      L.module->symbol_index.emplace(e->name, e);
      undefined_more(e);
    }
    return e;
  }
  if (!e) e = global_enter(name, flags, space);
  e->flags |= flags & ~EF_KIND;
  if (space == EF_PSECT && e->attr && (e->flags & EF_BIT)) e->attr->scale = 8;
  return e;
}

entry* psect_global(const char* name) { return indexed(name, EF_PSECT); }

entry* class_global(const char* name) { return indexed(name, EF_CLASS); }

entry* class_enter(const char* name) { return sym_enter(name, EF_CLASS | EF_GLOBAL); }

// ---------------------------------------------------------------- definitions

const char* module_name(const entry* e) {
  static char text[128];
  if (e->module < 0 || e->module >= static_cast<int32_t>(L.modules.size())) {
    if (e->input >= 0 && e->input < static_cast<int32_t>(L.inputs.size()))
      snprintf(text, sizeof text, "%s", L.inputs[e->input].path);
    else
      text[0] = 0;
    return text;
  }
  const module_rec* m = L.modules[e->module];
  if (m->member >= 0) snprintf(text, sizeof text, "%s: %s", L.inputs[m->input].path, m->name);
  else snprintf(text, sizeof text, "%s", L.inputs[m->input].path);
  return text;
}

// Makes e the definition given.
static void define_now(entry* e, entry* ps, uint32_t value, uint32_t flags) {
  uint8_t kind = static_cast<uint8_t>(flags & EF_KIND);
  if (entry_kind(e) == K_UNDEF) {
    undefined_less(e);
    if (!(flags & EF_GLOBAL)) e->flags &= ~EF_GLOBAL;
  }
  e->psect = ps;
  if (kind != K_COMMON && kind != K_INDIRECT && ps && ps->attr && !(ps->flags & EF_ABS)) value += ps->attr->offset;
  e->value = value;
  e->input = L.cur_input;
  e->module = L.n_module - 1;
  e->flags = (e->flags & ~EF_KIND) | kind;
  if (L.pass == 1) e->state |= ST_DEFINED_1;
}

entry* sym_define(const char* name, entry* ps, uint32_t value, uint32_t flags) {
  entry* e = sym_enter(name, flags);
  uint8_t kind = static_cast<uint8_t>(flags & EF_KIND);
  uint8_t old = entry_kind(e);
  if (kind == K_COMMON && old == K_COMMON) {
    if (value > e->value) e->value = value;
    if (e->psect != ps) msg_report(MSG_COMMON_CONFLICT, name);
    return e;
  }
  bool redefine = old == K_UNDEF || old == K_COMMON || (old == kind && !(e->flags & EF_GLOBAL)) ||
                  (L.pass == 1 && !(e->state & ST_DEFINED_1));
  if (redefine) {
    define_now(e, ps, value, flags);
    return e;
  }
  if (kind == K_COMMON || !(e->flags & EF_GLOBAL)) return e;
  uint32_t v = value;
  if (kind != K_INDIRECT && ps && ps->attr && !(ps->flags & EF_ABS)) v += ps->attr->offset;
  if (e->psect == ps && e->value == v) return e;
  if (L.pass == 0) msg_report(MSG_MULTIPLY_DEFINED, name, module_name(e));   // once, though pass 1 defines again
  return e;
}

entry* sym_define_if_undefined(const char* name, entry* ps, uint32_t value, uint32_t flags) {
  entry* e = sym_find(name, flags & EF_SPACE_MASK);
  if (e && entry_kind(e) != K_UNDEF) return e;
  e = sym_enter(name, flags);
  define_now(e, ps, value, flags);
  return e;
}

// Each indirect symbol takes the value and psect at the end of its chain,
// plus the values of the indirect symbols on the way. Every chain is walked
// once: the outcome of each indirect symbol met is kept, so that symbols
// sharing a tail (or a cycle) do not walk it again.
void sym_resolve_indirect_all() {
  enum : uint8_t { WALKING, RESOLVED, CIRCULAR, DANGLING };
  struct outcome {
    uint8_t state = WALKING;
    uint32_t value = 0;
    entry* psect = nullptr;
  };
  std::unordered_map<const entry*, outcome> known;
  std::vector<entry*> path;
  symtab_each([&](entry* e) {
    if (!is_symbol(e) || entry_kind(e) != K_INDIRECT) return;
    path.clear();
    entry* t = e;
    while (t && entry_kind(t) == K_INDIRECT && known.find(t) == known.end()) {
      known[t] = outcome{};
      path.push_back(t);
      t = t->alias;
    }
    outcome end;
    if (!t) end.state = DANGLING;
    else if (entry_kind(t) != K_INDIRECT) end.state = RESOLVED, end.value = t->value, end.psect = t->psect;
    else end = known[t].state == WALKING ? outcome{CIRCULAR, 0, nullptr} : known[t];
    for (size_t k = path.size(); k-- > 0;) {
      if (end.state == RESOLVED) end.value += path[k]->value;
      known[path[k]] = end;
    }
    const outcome& o = known[e];
    if (o.state == CIRCULAR) {
      msg_report(MSG_CIRCULAR_INDIRECT, e->name);
    } else if (o.state == RESOLVED) {
      e->value = o.value;
      e->psect = o.psect;
      e->flags = (e->flags & ~EF_KIND) | K_LABEL;
    }
  });
}

// A local name whose first character is one of "klfLSuh" and whose other
// characters are all digits.
bool is_generated_label(const char* name) {
  if (!name[0] || !strchr("klfLSuh", name[0])) return false;
  for (const char* p = name + 1; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

void entry_free(entry* e) {
  if (e->attr) delete e->attr->ranges;
  delete e->attr;
  free(e->name);
  delete e;
}

void symtab_reset() {
  // Only slots in use have an entry or a link of their own: clearing them
  // leaves the tables as new.
  if (!used_slots) return symtab_init();
  for (uint32_t k : *used_slots) entry_free(symtab_slots[k]), symtab_slots[k] = nullptr, next_free[k] = k;
  used_slots->clear();
  used_sorted = true;
  index_of->clear();
  n_global = 0;
}

uint32_t psect_size(const psect_attr* p) { return p->size; }
uint32_t psect_units(const psect_attr* p) { return (p->size + p->scale - 1) / p->scale; }
