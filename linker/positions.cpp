// Psect positioning by -P options. Each option is a list of items
//
//   <name>[+<name2>...][=[-]<link>][+<min>][%<align>][/<load>[+<min>]]
//
// placed one after another from running link and load positions that carry
// on from item to item and from option to option; an item without '=' follows
// on from the one before (Catenate). Each positioned psect joins a segment and
// its load span leaves the free ranges.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "xalloc.h"

place_position pos;

namespace {

enum place_kind : uint8_t { PK_UNKNOWN, PK_CATENATE, PK_EXPLICIT, PK_INCLASS, PK_AFTERPSECT, PK_ASLINK, PK_DOTLINK };
const char* const kind_names[] = {"Unknown", "Catenate", "Explicit", "InClass", "AfterPsect", "AsLink", "=."};

// State carried across items and options.
place_kind link_kind = PK_EXPLICIT, load_kind = PK_EXPLICIT;

// One item as read.
struct item {
  entry* ps = nullptr;           // the psect named, or
  entry* cls = nullptr;          // the class named
  bool top = false;              // T
  uint32_t size_before = 0;      // S: the previous item's size in words
  uint32_t min_link = 0;         // M
  uint32_t min_load = 0;         // O
  entry* link_cls = nullptr;     // InClass link
  entry* link_ps = nullptr;      // AfterPsect link
  entry* load_cls = nullptr;     // InClass load
  entry* load_ps = nullptr;      // AfterPsect load
  uint32_t d0 = 0;               // D after alignment
  bool has_slash = false;        // a load part follows
};

bool name_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

uint64_t round_up(uint64_t v, uint64_t a) { return a ? (v + a - 1) / a * a : v; }

char* read_name(const char** p, const char* stops) {
  const char* s = *p;
  while (**p && !strchr(stops, **p)) (*p)++;
  return xstrndup(s, static_cast<size_t>(*p - s));
}

char* read_ident(const char** p) {
  const char* s = *p;
  while (name_char(**p)) (*p)++;
  return xstrndup(s, static_cast<size_t>(*p - s));
}


// A psect that may be positioned: 492 for an absolute one, 493 when placed.
bool positionable(entry* ps) {
  if (ps->flags & EF_ABS_ADDR) {
    msg_report(MSG_POSITION_ABSOLUTE, ps->name);
    return false;
  }
  if (ps->attr->state != PS_UNPLACED) {
    msg_report(MSG_ORIGIN_TWICE, ps->name);
    return false;
  }
  return true;
}

// Joined psects: name+name2+...; each follows the first inside it.
void join_psects(item* it, const char** p) {
  while (**p == '+' && name_start((*p)[1])) {
    (*p)++;
    char* name = read_ident(p);
    entry* other = psect_global(name);
    if (!other) msg_report(MSG_NEVER_DEFINED, name);
    free(name);
    if (!positionable(other)) continue;
    psect_attr* first = it->ps->attr;
    other->attr->link_offset = first->size;
    first->size += other->attr->size;
    other->alias = it->ps;
    other->attr->is_joined = true;
    other->attr->state = PS_PLACED;
  }
}

// A number or a class or psect name of the link or load part; returns the
// kind it gives, PK_UNKNOWN when none of them is there.
place_kind place_target(const char** p, uint32_t* number, entry** cls, entry** ps) {
  if (name_start(**p)) {
    const char* s = *p;
    char* name = read_ident(p);
    *cls = class_global(name);
    if (!*cls) *ps = psect_global(name);
    free(name);
    if (*cls) return PK_INCLASS;
    if (*ps) return PK_AFTERPSECT;
    *p = s;
    return PK_UNKNOWN;
  }
  const char* before = *p;
  if (number_read(p, number)) return PK_EXPLICIT;
  if (*p != before) return PK_CATENATE;   // malformed number
  return PK_UNKNOWN;
}

// The '=' part.
void link_part(item* it, const char** p) {
  (*p)++;
  if (**p == '-') it->top = true, (*p)++;
  if (**p == '.') {
    (*p)++;
    link_kind = PK_DOTLINK;
    return;
  }
  uint32_t n = 0;
  place_kind k = place_target(p, &n, &it->link_cls, &it->link_ps);
  if (k == PK_UNKNOWN || k == PK_CATENATE) msg_report(MSG_P_ORIGIN);
  link_kind = k;
  if (!it->has_slash) load_kind = k;
  // A bit psect's address counts bits; it loads at the byte that holds its first bit.
  if (k == PK_EXPLICIT) pos.link = n, pos.load = n / pos.scale;
}

// '+<min>' after the link part.
void minimum_part(item* it, const char** p) {
  (*p)++;
  uint32_t m = 0;
  if (!number_read(p, &m)) msg_report(MSG_P_MINIMUM);
  if (pos.link < m) {
    pos.link = m;
    if (!it->has_slash && pos.load < m) pos.load = m;
  }
  it->min_link = m;
  if (!it->has_slash) it->min_load = m;
}

// '%<n>' after the link part.
void align_part(item* it, const char** p, const psect_attr* a) {
  (*p)++;
  uint32_t n = 0;
  if (!number_read(p, &n) || n == 0) msg_report(MSG_P_ALIGN);
  pos.link = static_cast<uint32_t>(round_up(pos.link, static_cast<uint64_t>(a->delta) * n));
  pos.load = pos.link;
  link_kind = PK_CATENATE;
  if (!it->has_slash) load_kind = PK_CATENATE;
}

// The '/' part.
void load_part(item* it, const char** p, entry* named, const psect_attr* a) {
  (*p)++;
  load_kind = PK_CATENATE;
  named->is_load_given = true;
  if (**p == '%') {
    (*p)++;
    uint32_t n = 0;
    if (!number_read(p, &n) || n == 0) msg_report(MSG_P_ALIGN);
    pos.load = static_cast<uint32_t>(round_up(it->d0, static_cast<uint64_t>(a->delta) * n));
  } else if (**p == '.') {
    (*p)++;
    if (link_kind == PK_DOTLINK) msg_report(MSG_P_BOTH_DOT);
    load_kind = PK_ASLINK;
    named->is_load_given = false;
  } else {
    uint32_t n = 0;
    place_kind k = place_target(p, &n, &it->load_cls, &it->load_ps);
    if (k == PK_INCLASS || k == PK_AFTERPSECT) load_kind = k;
    else if (k == PK_EXPLICIT) pos.load = n, load_kind = PK_EXPLICIT;
    else pos.load = it->d0;
  }
  if (**p == '+') {
    (*p)++;
    uint32_t m = 0;
    if (!number_read(p, &m)) msg_report(MSG_P_MINIMUM);
    it->min_load = m;
    if (pos.load < m) pos.load = m;
  }
}

// A new segment, or the last one extended when it continues it.
size_t segment_for(entry* ps, uint32_t align, uint32_t length, bool may_extend, bool check_contiguous) {
  psect_attr* a = ps->attr;
  if (may_extend && !segments.empty()) {
    segment& s = segments.back();
    uint32_t e = static_cast<uint32_t>(round_up(s.length, align ? align : 1));
    if (!check_contiguous || s.load + e == a->load) {
      s.length = e + length;
      trace(1, "Extend seg: %s to %lX/%X", s.name, static_cast<unsigned long>(s.length), a->delta);
      return segments.size() - 1;
    }
  }
  segment s;
  s.length = length, s.load = a->load, s.link = a->link, s.name = ps->name;
  s.space = a->cls ? a->cls->attr->space : a->space;
  s.delta = a->delta;
  s.cls = a->cls ? a->cls->name : "";
  s.selector = selector_for(segments.size(), a, a->load, a->link);
  segments.push_back(s);
  return segments.size() - 1;
}

// A link address off the psect's alignment (455). A bit psect's alignment
// counts bytes; the default of one byte leaves a bit psect at any bit it is
// given, so that bit variables can follow each other across psects and modules.
bool link_misaligned(const entry* e, uint32_t link) {
  const psect_attr* a = e->attr;
  if (!a->align || (e->flags & EF_ALIGN64K) || (a->scale > 1 && a->align == 1)) return false;
  return link % (a->align * a->scale) != 0;
}

bool class_has_ranges(const entry* cls) { return cls && cls->attr->ranges && (cls->flags & EF_RANGES); }

// Step 8: every unplaced psect of a class, in psect-list order.
void place_class_item(item* it) {
  trace(1, "CLASS %s", it->cls->name);
  for (entry* e : L.psect_list) {
    if (!is_psect(e) || e->attr->cls != it->cls || e->attr->state != PS_UNPLACED || (e->flags & EF_ABS_ADDR)) continue;
    psect_attr* a = e->attr;
    uint32_t A = a->align;
    uint32_t units = static_cast<uint32_t>(round_up(psect_units(a), A ? A : 1));
    uint32_t bytes = a->scale * units;
    bool from_class = false;
    if (link_kind == PK_INCLASS) {
      uint32_t link, load;
      from_class = place_in_class(it->link_cls, e, it->min_link, it->top, &link, &load);
      pos.link = a->link;
      if (load_kind == PK_INCLASS && !it->load_cls) pos.load = a->load;
    } else {
      pos.link = static_cast<uint32_t>(round_up(pos.link, static_cast<uint64_t>(a->scale) * (A ? A : 1)));
    }
    if (link_misaligned(e, pos.link)) msg_report(MSG_P_LINK_BOUNDARY, e->name, A);
    a->link = pos.link;
    if (link_kind != PK_INCLASS) pos.link += bytes;
    if (class_has_ranges(it->load_cls)) {
      uint32_t link, load;
      place_in_class(it->load_cls, e, it->min_load, it->top, &link, &load);
      pos.load = a->load;
      a->link = link * a->delta;
    }
    if (A && !(e->flags & EF_ALIGN64K)) pos.load = static_cast<uint32_t>(round_up(pos.load, A));
    a->load = pos.load;
    if (!from_class) {
      bool cat = link_kind == PK_CATENATE && load_kind == PK_CATENATE;
      size_t s = segment_for(e, A, a->delta * units, cat, false);
      a->selector = segments[s].selector;
    }
    pos.load += units;
    a->state = PS_PLACED;
    subtract_psect(a);
    if (a->link + bytes > pos.high_link) pos.high_link = a->link + bytes;
    // The next psect of the class follows this one.
    if (link_kind == PK_EXPLICIT) link_kind = PK_CATENATE;
    if (load_kind == PK_EXPLICIT) load_kind = PK_CATENATE;
  }
}

// Step 9: one psect.
void place_psect_item(item* it) {
  entry* ps = it->ps;
  psect_attr* a = ps->attr;
  uint32_t A = a->align;
  uint32_t units = psect_units(a);
  uint32_t bytes = a->scale * units;
  uint32_t W = units / (a->delta ? a->delta : 1);
  bool from_class = false;
  a->chain_total = a->size;
  for (entry* m : a->with) a->chain_total += m->attr->size;
  if (link_kind == PK_INCLASS) {
    if (!class_has_ranges(it->link_cls)) {
      msg_report(MSG_EMPTY_LINK_CLASS, ps->name);
      return;
    }
    if (pos.link < it->min_link) pos.link = it->min_link;
    uint32_t link, load;
    from_class = place_in_class(it->link_cls, ps, it->min_link, it->top, &link, &load);
    pos.link = a->link;
    if (load_kind == PK_INCLASS && !it->load_cls) pos.load = a->load / a->delta;
  } else if (link_kind == PK_AFTERPSECT) {
    psect_attr* o = it->link_ps->attr;
    uint64_t l = std::max<uint64_t>(static_cast<uint64_t>(o->link) + o->size, it->min_link);
    pos.link = static_cast<uint32_t>(round_up(l, static_cast<uint64_t>(a->scale) * (A ? A : 1)));
  }
  if (link_misaligned(ps, pos.link)) msg_report(MSG_P_LINK_BOUNDARY, ps->name, A);
  if (it->top && link_kind != PK_INCLASS) pos.link = pos.link - W * a->delta - it->size_before;
  a->link = pos.link;
  if (load_kind == PK_INCLASS && class_has_ranges(it->load_cls)) {
    if (!a->with.empty()) msg_report(MSG_WITH_AND_INCLASS);
    uint32_t link, load;
    if (place_in_class(it->load_cls, ps, it->min_load, it->top, &link, &load)) from_class = true;
    pos.load = a->load / a->delta;
    a->link = pos.link;
  } else if (load_kind == PK_AFTERPSECT) {
    psect_attr* o = it->load_ps->attr;
    uint64_t d = std::max<uint64_t>(static_cast<uint64_t>(o->load) + psect_units(o), it->min_load);
    pos.load = static_cast<uint32_t>(round_up(d, A ? A : 1));
  } else if (load_kind == PK_ASLINK) {
    pos.load = pos.link / a->scale;   // the byte that holds the first bit of a bit psect
  }
  if (A && !(ps->flags & EF_ALIGN64K) && pos.load % A) msg_report(MSG_P_LOAD_BOUNDARY, ps->name, A);
  if (load_kind == PK_EXPLICIT || load_kind == PK_INCLASS) pos.load *= a->delta;
  if (it->top && load_kind != PK_INCLASS) pos.load = pos.load - a->delta * W - it->size_before;
  if (link_kind == PK_DOTLINK) a->link = pos.load;
  a->load = pos.load;
  trace(1, "%s: %s: %lX/%lX (%lX)", ps->name, kind_names[link_kind], static_cast<unsigned long>(a->link / a->delta),
        static_cast<unsigned long>(a->load / a->delta), static_cast<unsigned long>(W));
  if (!from_class) {
    bool cat = link_kind == PK_CATENATE && load_kind == PK_CATENATE;
    size_t s = segment_for(ps, A, a->delta * W, cat, true);
    a->selector = segments[s].selector;
  }
  pos.load = a->load + a->delta * W;
  pos.link = a->link + bytes;
  if (pos.link > pos.high_link) pos.high_link = pos.link;
  a->state = PS_PLACED;
  if (!from_class) subtract_psect(a);
  it->size_before = W;
}

// One item at *p; false when the option ends here.
bool one_item(const char* spec, const char** p, item* it) {
  const char* end = strchr(*p, ',');
  const char* slash = strchr(*p, '/');
  it->has_slash = slash && (!end || slash < end);
  static char* name = nullptr;     // kept until the next item: 450 is fatal and may not return
  free(name);
  name = read_name(p, "=,/+%");
  if (!*name) {
    msg_report(MSG_BAD_P_FORMAT, spec, *p);
    return false;
  }
  it->ps = psect_global(name);
  it->cls = it->ps ? nullptr : class_global(name);
  if (!it->ps && !it->cls) msg_report(MSG_NEVER_DEFINED, name);
  entry* named = it->ps ? it->ps : it->cls;
  if (it->ps && !positionable(it->ps)) {
    while (**p && **p != ',') (*p)++;
    return true;
  }
  if (it->ps) join_psects(it, p);
  psect_attr* a = named->attr;
  uint32_t A = it->ps ? a->align : 0;
  if (a->scale != pos.scale) pos.scale = a->scale, pos.link = pos.scale * pos.load;
  if (A) {
    pos.link = static_cast<uint32_t>(round_up(pos.link, static_cast<uint64_t>(a->scale) * A));
    if (!(named->flags & EF_ALIGN64K)) pos.load = static_cast<uint32_t>(round_up(pos.load, A));
  }
  it->d0 = pos.load;
  if (**p == '=') link_part(it, p);
  if (**p == '+') minimum_part(it, p);
  if (**p == '%') align_part(it, p, a);
  if (**p == '/') load_part(it, p, named, a);
  if (it->cls) place_class_item(it);
  else place_psect_item(it);
  if (link_kind == PK_EXPLICIT || link_kind == PK_AFTERPSECT) link_kind = PK_CATENATE;
  if (load_kind == PK_EXPLICIT || load_kind == PK_AFTERPSECT) load_kind = PK_CATENATE;
  return true;
}

}  // namespace

void positions_apply() {
  link_kind = load_kind = PK_EXPLICIT;
  for (const char* spec : opt.positions) {
    const char* p = spec;
    uint32_t size_before = 0;
    bool top = false;
    for (;;) {
      item it;
      it.size_before = size_before;
      it.top = top;
      if (!one_item(spec, &p, &it)) return;
      size_before = it.size_before;
      top = it.top;
      if (!*p) break;
      if (*p != ',') {
        msg_report(MSG_BAD_P_FORMAT, spec, p);
        break;
      }
      p++;
    }
  }
}
