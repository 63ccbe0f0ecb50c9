// The records that describe names: IDENT, PSECT, XPSECT, PSECTLIM,
// PSECTBOUND, SPACEUSED, SPACELIMIT, SIGNAT and SYM in the pass that reads
// them, and END, which moves each psect's module offset on by the module's
// extent. Bodies were checked before they get here (obj_check_body).
#include <algorithm>
#include <cctype>
#include <string>
#include <cstring>
#include <unordered_set>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"

namespace {

// The psect a SYM or TEXT names; null for an empty name.
entry* psect_named(const char* name) { return *name ? sym_enter(name, EF_PSECT | EF_GLOBAL) : nullptr; }

bool named_in_positions(const char* name);

// The -P names: every -P text split at '+', ',' and '='; pieces that start
// with a digit are dropped; each is cut at its first character that cannot
// be in a name. Sorted for lookup.
std::vector<std::string>* position_names = nullptr;
// Holds only the pointer, not a copy, so the name must stay readable until END clears it. Clearing
// there keeps line entries of the next module from being filed under this module's source.
const char* current_file = nullptr;   // the module's source file (SYM kind 5)

// Each "with" pairing (head, member) once, however many modules repeat it.
struct with_pair_hash {
  size_t operator()(const std::pair<const entry*, const entry*>& p) const {
    return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
  }
};
// Built on first use by rec_xpsect and dropped by records_reset. Pairs are compared by entry
// address, so the entries must stay where they are while the set lives.
std::unordered_set<std::pair<const entry*, const entry*>, with_pair_hash>* with_pairs = nullptr;

// For example, "data=text+10h,bss" gives data, text and bss, with 10h dropped for its digit,
// sorted as bss, data, text. A name given twice stays twice, which does the lookup no harm.
void position_names_make() {
  position_names = new std::vector<std::string>;
  for (const char* spec : opt.positions) {
    const char* p = spec;
    while (*p) {
      size_t n = strcspn(p, "+,=");
      // k stays 0 for an empty piece or one that starts with a digit, and such a piece adds no
      // name.
      size_t k = 0;
      if (!(p[0] >= '0' && p[0] <= '9'))
        while (k < n && (isalnum(static_cast<unsigned char>(p[k])) || p[k] == '_')) k++;
      if (k) position_names->push_back(std::string(p, k));
      p += n;
      // Steps over the separator, but not over the terminating null when this was the last piece.
      if (*p) p++;
    }
  }
  std::sort(position_names->begin(), position_names->end());
}

// The list is built at the first question, so opt.positions must be complete by then; names added
// later are not seen until records_reset drops the list.
bool named_in_positions(const char* name) {
  if (!position_names) position_names_make();
  return std::binary_search(position_names->begin(), position_names->end(), std::string(name));
}

// Attaches the class to the psect (484 when it has another one).
void psect_take_class(entry* ps, entry* cls) {
  psect_attr* a = ps->attr;
  if (!a->cls) a->cls = cls;
  else if (a->cls != cls) msg_report(MSG_TWO_CLASSES, ps->name, a->cls->name, cls->name);
}

// The class's limits pass to the psect.
void psect_inherit_class(psect_attr* a, const obj_xpsect& x, uint16_t version) {
  // Needs a->cls to be set. Zero means no maximum, so the smaller nonzero size wins, while the
  // larger alignment wins: a psect maximum of 200h under a class maximum of 100h becomes 100h.
  psect_attr* c = a->cls->attr;
  if (c->max_size && (!a->max_size || c->max_size < a->max_size)) a->max_size = c->max_size;
  if (c->align > a->align) a->align = c->align;
  // The space goes the other way, from psect to class, because the range code takes a range's
  // space from its class. After a mismatch is reported the class takes the space of the latest
  // psect.
  if (version >= obj_version(3, 3)) {
    if (c->has_space && c->space != a->space)
      msg_report(MSG_CLASS_SPACE_REDEFINED, a->cls->name, c->space, a->space);
    c->space = a->space, c->has_space = true;
  }
  (void)x;
}

// Merges one record into what earlier records of the psect left. Sizes and alignments combine to
// the strictest value; selector, type, space and delta should agree, and the newest value is
// stored after a conflict is reported.
void xpsect_attributes(entry* ps, const obj_xpsect& x, uint16_t version, uint16_t flags) {
  psect_attr* a = ps->attr;
  if (x.max_size && (!a->max_size || x.max_size < a->max_size)) a->max_size = x.max_size;
  // With the flag set the record counts alignment in 64K units, so 2 stands for 20000h.
  uint32_t align = (flags & EF_ALIGN64K) ? static_cast<uint32_t>(x.alignment) * 0x10000 : x.alignment;
  if (align > a->align) a->align = align;
  if (x.selector) {
    if (a->selector && a->selector != x.selector) msg_report(MSG_SELECTOR_REDEFINED, ps->name);
    a->selector = x.selector;
  }
  if (x.psect_type) {
    if (a->type && a->type != x.psect_type) msg_report(MSG_TYPE_REDEFINED, ps->name, a->type, x.psect_type);
    a->type = x.psect_type;
  }
  // Zero is a usable space number, so has_space, not the value, tells whether one was given.
  if (version >= obj_version(3, 3)) {
    if (a->has_space && a->space != x.space) msg_report(MSG_SPACE_REDEFINED, ps->name, a->space, x.space);
    a->space = x.space, a->has_space = true;
  }
  if (version >= obj_version(3, 4)) {
    uint8_t d = x.delta ? x.delta : 1;
    // A stored delta of 1 counts as not yet chosen: 1 followed by 2 passes without a message, 2
    // followed by 1 is reported.
    if (a->delta != 1 && a->delta != d) msg_report(MSG_DELTA_REDEFINED, ps->name, a->delta, d);
    a->delta = d;
  }
}

}  // namespace

// The pointers go back to null so that the next use builds both tables anew; deleting one that was
// never built does nothing.
void records_reset() {
  delete position_names;
  position_names = nullptr;
  delete with_pairs;
  with_pairs = nullptr;
  current_file = nullptr;
}

// ---------------------------------------------------------------- IDENT

void rec_ident(const obj_record* r) {
  obj_ident id;
  obj_decode_ident(r, &id);
  // The first IDENT fixes the byte orders that L.order supplies to the number readers and writers.
  // Each later module must list the same orders, since its fields are read and patched with the
  // first one's.
  if (!L.has_ident) {
    L.has_ident = true;
    L.order = id.order;
    memcpy(L.ident_body, r->body, r->length);
    L.ident_length = r->length;
    if (map_out && (id.major || id.minor)) map_printf("Object code version is %d.%d\n\n", id.major, id.minor);
    if (map_out) map_printf("Machine type is %s\n\n", opt.machine ? opt.machine : id.machine);
    output_ident();
  } else {
    for (int k = 0; k < 4; k++)
      if (id.order.order4[k] != L.order.order4[k]) msg_report(MSG_IDENT_MISMATCH);
    for (int k = 0; k < 2; k++)
      if (id.order.order2[k] != L.order.order2[k]) msg_report(MSG_IDENT_MISMATCH);
  }
  if (obj_version(id.major, id.minor) > obj_version(3, 10)) msg_report(MSG_VERSION_TOO_NEW, 3, 10);
  snprintf(L.machine, sizeof L.machine, "%s", id.machine);
}

// ---------------------------------------------------------------- psect records

void rec_psect(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_psect p;
  while (obj_next_psect(&c, &p)) {
    entry* ps = sym_enter(p.name, EF_PSECT | (p.flags & 0x7FF));
    // A negative first_module means no module has named the psect yet, so the first one to do so
    // stays recorded.
    if (ps->attr->first_module < 0) ps->attr->first_module = L.n_module - 1;
    // A -C class is only a default here: it is looked up for global psects, and a class attached
    // earlier is kept.
    if ((ps->flags & EF_GLOBAL) && !ps->attr->cls) {
      const char* cls = class_for_psect(p.name);
      if (cls) ps->attr->cls = class_enter(cls);
    }
  }
}

void rec_xpsect(const obj_record* r) {
  obj_xpsect x;
  obj_decode_xpsect(r, &x);
  uint16_t version = r->version;
  entry* ps = sym_enter(x.name, EF_PSECT | EF_GLOBAL);
  if (ps->attr->first_module < 0) ps->attr->first_module = L.n_module - 1;
  entry* cls = (x.class_name && *x.class_name) ? class_enter(x.class_name) : nullptr;
  // A class given ranges by -A has its global, relocatable psects handled through a local entry,
  // linked to the global one by whole. Psects named in a -P option are left out and keep the
  // global entry.
  if (cls && (cls->flags & EF_RANGES) && !ps->is_local && (ps->flags & EF_GLOBAL) && !(ps->flags & EF_ABS) &&
      !named_in_positions(x.name)) {
    entry* local = psect_local(x.name);
    if (!local) {
      local = psect_new_local(x.name, ps);
      local->attr->whole = ps;
    }
    // From here on the class, the pairing and the attributes all go to the local entry, not to the
    // global one.
    ps = local;
  }
  if (cls) psect_take_class(ps, cls);
  if (x.with && *x.with) {
    // This looks the head up without entering it, so a psect has to be known before another can
    // name it as its "with" partner.
    entry* head = sym_find(x.with, EF_PSECT);
    if (!head || !head->attr) msg_report(MSG_UNKNOWN_WITH, x.name);
    else if (head != ps) {
      if (!with_pairs) with_pairs = new std::unordered_set<std::pair<const entry*, const entry*>, with_pair_hash>;
      // insert reports true only for a new pair, so the head's list keeps the order of first
      // appearance without repeats.
      if (with_pairs->insert({head, ps}).second) head->attr->with.push_back(ps);
    }
  }
  xpsect_attributes(ps, x, version, static_cast<uint16_t>(ps->flags));
  // This module's part of a global psect starts on this module's alignment.
  if (x.alignment > 1 && !ps->is_local && (ps->flags & EF_GLOBAL) && !(ps->flags & (EF_ABS | EF_ALIGN64K)))
    L.module->aligned.push_back({ps, static_cast<uint32_t>(x.alignment) * ps->attr->scale});
  // Must follow xpsect_attributes, because the class takes over the space which that call has just
  // stored in the psect.
  if (ps->attr->cls) psect_inherit_class(ps->attr, x, version);
}

void rec_psectlim(const obj_record* r) {
  obj_psectlim p;
  obj_decode_psectlim(r, &p);
  entry* ps = sym_enter(p.name, EF_PSECT | EF_GLOBAL);
  psect_attr* a = ps->attr;
  // Zero means no limit, and the smallest nonzero one wins. With 400h from the record and a class
  // limit of 300h the psect ends at 300h. The class limit counts only if the class is already
  // attached.
  if (p.limit && (!a->limit || p.limit < a->limit)) a->limit = p.limit;
  if (a->cls) {
    uint32_t cl = a->cls->attr->class_limit;
    if (cl && (!a->limit || cl < a->limit)) a->limit = cl;
  }
}

void rec_psectbound(const obj_record* r) {
  obj_psectbound b;
  if (!obj_decode_psectbound(r, &b)) return report_malformed(r);
  entry* ps = sym_enter(b.psect, EF_PSECT | EF_GLOBAL);
  if ((ps->flags & (EF_ABS | EF_ABS_ADDR)) != (EF_ABS | EF_ABS_ADDR)) return;
  psect_attr* a = ps->attr;
  // EF_BOUNDED tells that low and high hold real values, so the first record stores its own. The
  // flag also makes rec_text_2 leave link and load out of the psect's text addresses.
  if (!(ps->flags & EF_BOUNDED)) {
    a->low = b.low, a->high = b.high;
    ps->flags |= EF_BOUNDED;
    return;
  }
  a->low = std::min(a->low, b.low);
  a->high = std::min(a->high, b.high);
}

// The spans are only gathered here; build_master_list carves them out of the free ranges, so these
// records must be read before it runs.
void rec_spaceused(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_space s;
  while (obj_next_spaceused(&c, &s)) spaces_used.push_back({s.space, s.start, s.length});
}

void rec_spacelimit(const obj_record* r) {
  obj_space s;
  obj_decode_spacelimit(r, &s);
  // The limit arrives in the start field. Ranges that -A entered before the limit was known are
  // still cut to it when build_master_list adds them to the master list.
  space_limit_add(s.space, s.start);
}

void rec_signat(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_signat s;
  while (obj_next_signat(&c, &s)) {
    entry* e = sym_enter(s.name, EF_GLOBAL);
    // The flag, not a nonzero value, marks a signature as present. The first one seen is kept and
    // later ones are checked against it.
    if (!(e->flags & EF_SIGNAT)) {
      e->signature = s.signature;
      e->flags |= EF_SIGNAT;
    } else if (e->signature != s.signature) {
      msg_report(MSG_SIGNATURES, s.name, module_name(e), s.signature, e->signature);
    }
  }
}

// ---------------------------------------------------------------- SYM

namespace {

// Pass 0 and pass 1 definitions.
void sym_entry_define(const obj_sym& s) {
  uint8_t kind = static_cast<uint8_t>(s.flags & EF_KIND);
  bool global = (s.flags & EF_GLOBAL) != 0;
  if (kind > K_INDIRECT) {
    msg_report(MSG_SYMBOL_TYPE, static_cast<unsigned>(kind));
    return;
  }
  if (kind == K_INDIRECT) {
    if (!global) return;
    entry* target = sym_enter(s.psect, EF_GLOBAL);
    // The target may not be defined yet; without a psect to ask, its delta counts as 1.
    uint8_t delta = (target->psect && target->psect->attr) ? target->psect->attr->delta : 1;
    entry* e = sym_define(s.name, nullptr, s.value * delta, s.flags);
    // sym_define can hand back an entry of another kind, and that one must not be turned into an
    // alias.
    if (entry_kind(e) == K_INDIRECT) e->alias = target;
    return;
  }
  entry* ps = psect_named(s.psect);
  // Record values count the psect's address units and are stored multiplied by its delta: 10h with
  // delta 2 is kept as 20h. symbol_value divides by the delta again when an expression uses the
  // symbol.
  uint32_t value = s.value * (ps ? ps->attr->delta : 1);
  switch (kind) {
    case K_LABEL:
      // Local labels are passed over here; rec_sym_2 computes and writes them in pass 2.
      if (global) sym_define(s.name, ps, value, s.flags);
      break;
    case K_COMMON: sym_define(s.name, ps, value, s.flags); break;
    case K_DEFINED_GLOBAL: sym_define(s.name, ps, value, s.flags & EF_GLOBAL); break;
    case K_UNDEF: sym_enter(s.name, s.flags & ~EF_KIND); break;
    default:
      if (global) msg_report(MSG_CANT_BE_GLOBAL, s.name);
      break;
  }
}


}  // namespace

void rec_sym_0(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_sym s;
  while (obj_next_sym(&c, &s, false)) sym_entry_define(s);
}

void rec_sym_1(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_sym s;
  while (obj_next_sym(&c, &s, false)) {
    uint8_t kind = static_cast<uint8_t>(s.flags & EF_KIND);
    if (kind == K_FILE) current_file = s.name;
    // A line entry that comes before any file entry of its module has no source to belong to and
    // is dropped.
    if (kind == K_LINE && current_file) lines_add(psect_named(s.psect), s.value, s.name, current_file);
    if (kind == K_UNDEF || kind == K_FILE || kind == K_LINE) continue;
    sym_entry_define(s);
  }
}

// Pass 2: the module's local, stack, register, line and file entries go to
// the symbol file and the output.
void rec_sym_2(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_sym s;
  while (obj_next_sym(&c, &s, false)) {
    uint8_t kind = static_cast<uint8_t>(s.flags & EF_KIND);
    if (kind == K_COMMON || kind == K_UNDEF || kind == K_DEFINED_GLOBAL || kind == K_INDIRECT || kind > K_INDIRECT)
      continue;
    if (kind == K_LABEL && (s.flags & EF_GLOBAL)) continue;
    entry* ps = *s.psect ? sym_find(s.psect, EF_PSECT) : nullptr;
    uint32_t value = s.value * ((ps && ps->attr) ? ps->attr->delta : 1);
    if ((kind == K_LABEL || kind == K_LINE) && ps && ps->attr) {
      // The offset is still this module's, since END moves it on only afterwards. With value 10h,
      // delta 2, offset 40h and link 1000h the result is 20h + 40h + 1000h = 1060h.
      if (!(ps->flags & EF_ABS)) value += ps->attr->offset;
      if (!opt.relocatable && !(ps->flags & EF_ABS_ADDR)) value += ps->attr->link;
    }
    if (opt.no_locals || opt.no_symbols) continue;
    if (opt.no_generated && is_generated_label(s.name)) continue;
    write_symbol(s.name, value, s.flags, ps);
  }
}

// Pass 2 module start: an object file's module line, whether or not local
// symbols follow (the debug converter reads the module's SDB file beside
// the object it names), then the module's own local symbols. A library
// member's line comes only before its first local symbol.
void module_start_2() {
  if (L.module->member < 0) symfile_module_line();
  if (opt.no_locals || opt.no_symbols) return;
  for (entry* e : L.module->symbols) {
    if (entry_kind(e) == K_UNDEF) continue;
    if (opt.no_generated && is_generated_label(e->name)) continue;
    uint32_t value = e->value;
    entry* ps = e->psect;
    // Unlike rec_sym_2 this adds no module offset; reloc_relocatable likewise treats the offset as
    // already part of a stored symbol value.
    if (ps && ps->attr && !opt.relocatable && !(ps->flags & EF_ABS_ADDR)) value += ps->attr->link;
    write_symbol(e->name, value, e->flags, ps);
  }
}

// ---------------------------------------------------------------- END

void rec_end_1(const obj_record*) {
  // L.extended lists the psects whose extent text_extent raised from zero. Extents of 20h and 30h
  // in two modules move a relocatable psect's offset to 50h, but an absolute one's only to 30h, as
  // its modules share the same addresses.
  for (entry* e : L.extended) {
    psect_attr* a = e->attr;
    if (!a->extent) continue;
    if (e->flags & EF_ABS) a->offset = std::max(a->offset, a->extent);
    else a->offset += a->extent;
    // Back to zero, so that the next module's first text enters the psect in L.extended again.
    a->extent = 0;
  }
  L.extended.clear();
  current_file = nullptr;
}

void rec_end_2(const obj_record* r) {
  // The map comes first because rec_end_1 wipes this module's extents and moves the offsets on to
  // the next module.
  if (map_out) map_module(L.module);
  rec_end_1(r);
}
