// Memory classes and address ranges: the class options (-A, -S, -D, -C), each
// class's list of ranges, and the free-range list that placement carves
// occupied spans out of. Range numbers are in the class's address units.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "xalloc.h"

range_list free_ranges;
std::vector<space_used> spaces_used;

namespace {

struct space_limit_rec {
  uint8_t space;
  uint32_t limit;
};
std::vector<space_limit_rec> space_limits;

struct psect_class_pair {
  char* psect;
  char* cls;
};
std::vector<psect_class_pair> psect_classes;

// The class named by text up to '=' (fatal `missing` without '=').
entry* class_before_equals(const char* text, const char** rest, int missing, bool text_arg) {
  const char* eq = strchr(text, '=');
  if (!eq) {
    if (text_arg) msg_report(missing, text);
    else msg_report(missing);
    return nullptr;
  }
  char* name = xstrndup(text, static_cast<size_t>(eq - text));
  entry* cls = class_enter(name);
  free(name);
  *rest = eq + 1;
  return cls;
}

// One number of an -A spec; fatal `number` when malformed.
uint32_t a_number(const char** p, int number, const char* cls) {
  uint32_t v = 0;
  const char* before = *p;
  if (!number_read(p, &v) || *p == before) msg_report(number, cls);
  return v;
}

// One spec: low-high[-overrun][/load][*count].
void a_spec(entry* cls, const char** cursor) {
  const char* p = *cursor;
  uint32_t low = a_number(&p, MSG_A_BAD_LOW, cls->name);
  if (*p != '-') msg_report(MSG_A_EXPECTED_DASH, cls->name);
  p++;
  uint32_t high = a_number(&p, MSG_A_BAD_HIGH, cls->name);
  uint32_t over = high, load = low, count = 1;
  bool has_load = false;
  if (*p == '-') p++, over = a_number(&p, MSG_A_BAD_OVERRUN, cls->name);
  if (*p == '/') p++, load = a_number(&p, MSG_A_BAD_LOAD, cls->name), has_load = true;
  if (*p == '*' || *p == 'x' || *p == 'X') p++, count = a_number(&p, MSG_A_BAD_REPEAT, cls->name);
  *cursor = p;
  if (!cls->attr->ranges) {
    cls->attr->ranges = new std::vector<range>;
    L.classes_ranged.push_back(cls);
  }
  uint32_t span = over - low + 1;
  for (uint32_t k = 0; k < count; k++) {
    add_range(cls->attr->ranges, cls, low, high - low + 1, over - high, load, false, 0);
    load += span;
    if (!has_load) low += span, high += span, over += span;
  }
}

}  // namespace

void class_option_a(const char* text) {
  const char* p;
  entry* cls = class_before_equals(text, &p, MSG_BAD_A_SPEC, true);
  cls->flags |= EF_RANGES;
  for (;;) {
    if (!*p) msg_report(MSG_A_MISSING_ADDRESS);
    a_spec(cls, &p);
    if (!*p) return;
    if (*p != ',') msg_report(MSG_A_SYNTAX, p);
    p++;
  }
}

void class_option_s(const char* text) {
  const char* p;
  entry* cls = class_before_equals(text, &p, MSG_MISSING_EQUALS, false);
  psect_attr* a = cls->attr;
  uint32_t v;
  if (*p && *p != ',') {
    if (!number_read(&p, &v) || !v) msg_report(MSG_BAD_S_SIZE);
    if (!a->max_size || v < a->max_size) a->max_size = v;
  }
  if (*p == ',') {
    p++;
    if (*p && *p != ',' && number_read(&p, &v) && v > a->align) a->align = v;
    if (*p == ',') {
      p++;
      if (number_read(&p, &v) && v > a->class_limit) a->class_limit = v;
    }
  }
}

void class_option_d(const char* text) {
  const char* p;
  entry* cls = class_before_equals(text, &p, MSG_BAD_D_SPEC, true);
  uint32_t v = 0;
  if (!number_read(&p, &v) || *p || v == 0 || v > 255) msg_report(MSG_BAD_DELTA);
  cls->attr->delta = static_cast<uint8_t>(v);
  opt.delta_flag = true;
}

void class_option_c(const char* text) {
  const char* eq = strchr(text, '=');
  if (!eq) msg_report(MSG_MISSING_EQUALS);
  char* ps = xstrndup(text, static_cast<size_t>(eq - text));
  for (const psect_class_pair& pc : psect_classes) {
    if (strcmp(pc.psect, ps) != 0) continue;
    if (strcmp(pc.cls, eq + 1) != 0) msg_report(MSG_TWO_CLASSES, ps, pc.cls, eq + 1);
    free(ps);
    return;
  }
  psect_classes.push_back({ps, xstrdup(eq + 1)});
}

const char* class_for_psect(const char* psect) {
  for (const psect_class_pair& pc : psect_classes)
    if (strcmp(pc.psect, psect) == 0) return pc.cls;
  return nullptr;
}

void ranges_reset() {
  free_ranges = range_list{};
  spaces_used.clear();
  space_limits.clear();
  psect_classes.clear();
}

// ---------------------------------------------------------------- space limits

uint32_t space_limit(uint8_t space) {
  for (const space_limit_rec& s : space_limits)
    if (s.space == space) return s.limit;
  return 0;
}

void space_limit_add(uint8_t space, uint32_t limit) {
  for (space_limit_rec& s : space_limits)
    if (s.space == space) {
      if (limit && (!s.limit || limit < s.limit)) s.limit = limit;
      return;
    }
  space_limits.push_back({space, limit});
}

// ---------------------------------------------------------------- range primitives

static uint8_t range_space(const range& r) { return r.cls->attr->space; }

void add_range(std::vector<range>* list, entry* cls, uint32_t low, uint32_t length, uint32_t overrun,
               uint32_t load, bool insert_before, size_t after) {
  range r;
  r.low = low, r.length = length, r.overrun = overrun, r.load = load, r.cls = cls;
  if (insert_before) {
    list->insert(list->begin() + static_cast<ptrdiff_t>(after), r);
    return;
  }
  for (const range& o : *list) {
    if (o.cls != cls || o.load - o.low != load - low) continue;
    if (o.low <= low && static_cast<uint64_t>(o.low) + o.length >= static_cast<uint64_t>(low) + length &&
        o.overrun >= overrun)
      return;
  }
  uint32_t limit = space_limit(cls->attr->space);
  if (limit) {
    if (low >= limit) return;
    if (static_cast<uint64_t>(low) + length > limit) r.length = limit - low, r.overrun = 0;
  }
  list->push_back(r);
}

namespace {

// Takes the span [start, end) out of range r. True when r is split in two: it
// keeps its lower part, and *upper is the part above the span.
bool subtract_one(range& r, uint32_t start, uint32_t end, range* upper) {
  uint64_t s = start, t = end;
  if (opt.delta_flag) {
    uint8_t d = r.cls->attr->delta ? r.cls->attr->delta : 1;
    s /= d, t /= d;
  }
  uint64_t e = r.load, h = static_cast<uint64_t>(r.load) + r.length, o = r.overrun;
  if (s <= e && t >= h) {
    r.length = 0, r.overrun = 0;
  } else if (s <= e && e < t && t < h) {
    uint32_t moved = static_cast<uint32_t>(t - e);
    r.low += moved, r.load += moved, r.length = static_cast<uint32_t>(h - t);
  } else if (e < s && s < h && h <= t) {
    r.length = static_cast<uint32_t>(s - e), r.overrun = 0;
  } else if (e < s && t < h) {
    uint32_t moved = static_cast<uint32_t>(t - e);
    *upper = r;
    upper->low += moved, upper->load += moved, upper->length = static_cast<uint32_t>(h - t);
    r.length = static_cast<uint32_t>(s - e), r.overrun = 0;
    return true;
  } else if (h <= s && s < h + o) {
    r.overrun = static_cast<uint32_t>(s - h);
  }
  return false;
}

}  // namespace

void subtract_range(std::vector<range>* list, uint32_t start, uint32_t end, uint8_t space) {
  for (size_t i = 0; i < list->size(); i++) {
    range& r = (*list)[i];
    if (range_space(r) != space) continue;
    range upper;
    if (!subtract_one(r, start, end, &upper)) continue;
    add_range(list, upper.cls, upper.low, upper.length, upper.overrun, upper.load, true, i);
    (*list)[i].is_top = upper.is_top;
    i++;
  }
}

// ---------------------------------------------------------------- the free-range list

// The index of a space and delta is a treap keyed by (load, id) whose nodes
// also hold the highest end (load + length + overrun) below them. A range
// with neither length nor overrun left is never changed again and leaves the
// index. For start <= end a range is changed only when its load is at most
// end and its end at least start (both divided by its delta), so only those
// are looked at.
namespace {

using rnode = range_list::node;
constexpr uint32_t NONE = range_list::NONE;

uint32_t priority(uint32_t id) {
  uint32_t x = (id + 1) * 0x9E3779B1u;
  x ^= x >> 15, x *= 0x85EBCA77u, x ^= x >> 13;
  return x;
}

bool key_less(const range_list* l, uint32_t a, uint32_t b) {
  const rnode& x = l->nodes[a];
  const rnode& y = l->nodes[b];
  return x.low != y.low ? x.low < y.low : a < b;
}

void pull(range_list* l, uint32_t t) {
  rnode& n = l->nodes[t];
  n.max_high = n.high;
  if (n.left != NONE) n.max_high = std::max(n.max_high, l->nodes[n.left].max_high);
  if (n.right != NONE) n.max_high = std::max(n.max_high, l->nodes[n.right].max_high);
}

// Splits tree t into the keys below id's (*a) and the rest (*b).
void tree_split(range_list* l, uint32_t t, uint32_t id, uint32_t* a, uint32_t* b) {
  if (t == NONE) {
    *a = *b = NONE;
    return;
  }
  if (key_less(l, t, id)) {
    tree_split(l, l->nodes[t].right, id, &l->nodes[t].right, b);
    *a = t;
  } else {
    tree_split(l, l->nodes[t].left, id, a, &l->nodes[t].left);
    *b = t;
  }
  pull(l, t);
}

uint32_t tree_merge(range_list* l, uint32_t a, uint32_t b) {   // every key of a below those of b
  if (a == NONE) return b;
  if (b == NONE) return a;
  if (priority(a) > priority(b)) {
    l->nodes[a].right = tree_merge(l, l->nodes[a].right, b);
    pull(l, a);
    return a;
  }
  l->nodes[b].left = tree_merge(l, a, l->nodes[b].left);
  pull(l, b);
  return b;
}

uint32_t tree_insert(range_list* l, uint32_t t, uint32_t id) {
  if (t == NONE) return id;
  if (priority(id) > priority(t)) {
    tree_split(l, t, id, &l->nodes[id].left, &l->nodes[id].right);
    pull(l, id);
    return id;
  }
  if (key_less(l, id, t)) l->nodes[t].left = tree_insert(l, l->nodes[t].left, id);
  else l->nodes[t].right = tree_insert(l, l->nodes[t].right, id);
  pull(l, t);
  return t;
}

uint32_t tree_erase(range_list* l, uint32_t t, uint32_t id) {
  if (t == NONE) return NONE;
  if (t == id) return tree_merge(l, l->nodes[t].left, l->nodes[t].right);
  if (key_less(l, id, t)) l->nodes[t].left = tree_erase(l, l->nodes[t].left, id);
  else l->nodes[t].right = tree_erase(l, l->nodes[t].right, id);
  pull(l, t);
  return t;
}

// The ranges of tree t whose load is at most t_end and whose end is at least s.
void tree_collect(const range_list* l, uint32_t t, uint64_t s, uint64_t t_end, std::vector<uint32_t>* out) {
  while (t != NONE) {
    const rnode& n = l->nodes[t];
    if (n.max_high < s) return;
    tree_collect(l, n.left, s, t_end, out);
    if (n.low > t_end) return;
    if (n.high >= s) out->push_back(t);
    t = n.right;
  }
}

uint32_t range_delta(const range& r) {
  return opt.delta_flag && r.cls->attr->delta ? r.cls->attr->delta : 1;
}

void index_add(range_list* l, uint32_t id) {
  const range& r = l->items[id];
  if (!r.length && !r.overrun) return;
  uint8_t space = range_space(r);
  uint32_t d = range_delta(r);
  uint32_t g = 0;
  while (g < l->groups.size() && (l->groups[g].space != space || l->groups[g].delta != d)) g++;
  if (g == l->groups.size()) l->groups.push_back({space, d, NONE});
  rnode& n = l->nodes[id];
  n.low = r.load;
  n.high = n.max_high = static_cast<uint64_t>(r.load) + r.length + r.overrun;
  n.left = n.right = NONE;
  n.group = g;
  n.indexed = true;
  l->groups[g].root = tree_insert(l, l->groups[g].root, id);
}

void index_remove(range_list* l, uint32_t id) {
  rnode& n = l->nodes[id];
  if (!n.indexed) return;
  n.indexed = false;
  l->groups[n.group].root = tree_erase(l, l->groups[n.group].root, id);
}

uint32_t list_append(range_list* l, const range& r) {
  uint32_t id = static_cast<uint32_t>(l->items.size());
  l->items.push_back(r);
  l->next.push_back(NONE);
  l->prev.push_back(NONE);
  l->nodes.emplace_back();
  return id;
}

}  // namespace

void range_list_assign(range_list* list, const std::vector<range>& ranges) {
  *list = range_list{};
  for (const range& r : ranges) {
    uint32_t id = list_append(list, r);
    list->prev[id] = list->tail;
    if (list->tail != NONE) list->next[list->tail] = id;
    else list->head = id;
    list->tail = id;
    index_add(list, id);
  }
}

void subtract_range(range_list* list, uint32_t start, uint32_t end, uint8_t space) {
  std::vector<uint32_t> hit;
  if (start <= end) {
    for (const range_list::group& g : list->groups)
      if (g.space == space) tree_collect(list, g.root, start / g.delta, end / g.delta, &hit);
  } else {   // a reversed span: every range of the space, as the plain walk does
    for (uint32_t id = list->head; id != NONE; id = list->next[id])
      if (range_space(list->items[id]) == space) hit.push_back(id);
  }
  for (uint32_t id : hit) {
    range upper;
    index_remove(list, id);
    bool split = subtract_one(list->items[id], start, end, &upper);
    index_add(list, id);
    if (!split) continue;
    uint32_t u = list_append(list, upper);   // goes just before the lower part
    list->prev[u] = list->prev[id];
    list->next[u] = id;
    if (list->prev[id] != NONE) list->next[list->prev[id]] = u;
    else list->head = u;
    list->prev[id] = u;
    index_add(list, u);
  }
}

void subtract_psect(const psect_attr* p) {
  // A bit psect takes every byte that holds one of its bits: from the byte of
  // its first bit, as many as its bits span counted from there.
  uint32_t units = p->scale > 1 ? (p->link % p->scale + p->size + p->scale - 1) / p->scale : psect_units(p);
  uint32_t d = opt.delta_flag ? 1 : (p->delta ? p->delta : 1);
  uint8_t space = p->cls ? p->cls->attr->space : p->space;
  subtract_range(&free_ranges, p->load / d, static_cast<uint32_t>((static_cast<uint64_t>(p->load) + units) / d), space);
}

// TOP marking: a range is allocated from its top end when the load end of
// another range of its space lies strictly inside it. With the ends of each
// space sorted, each range looks up the first end above its load.
void mark_top_ranges(std::vector<range>* master) {
  std::vector<range>& m = *master;
  if (opt.debug >= 1) {   // the trace names every pair that sets a mark
    for (size_t i = 0; i < m.size(); i++)
      for (size_t j = i + 1; j < m.size(); j++) {
        range& p = m[i];
        range& q = m[j];
        if (range_space(p) != range_space(q)) continue;
        uint64_t pe = static_cast<uint64_t>(p.load) + p.length, qe = static_cast<uint64_t>(q.load) + q.length;
        if (q.load < pe && pe < qe) {
          q.is_top = true;
          trace(1, "Set TOP on %s - inside %s", q.cls->name, p.cls->name);
        } else if (p.load < qe && qe < pe) {
          p.is_top = true;
          trace(1, "Set TOP on %s - inside %s", p.cls->name, q.cls->name);
        }
      }
    return;
  }
  struct space_end {
    uint8_t space;
    uint64_t end;
    bool operator<(const space_end& o) const { return space != o.space ? space < o.space : end < o.end; }
  };
  std::vector<space_end> ends;
  ends.reserve(m.size());
  for (const range& r : m) ends.push_back({range_space(r), static_cast<uint64_t>(r.load) + r.length});
  std::sort(ends.begin(), ends.end());
  for (range& r : m) {
    uint8_t space = range_space(r);
    auto it = std::upper_bound(ends.begin(), ends.end(), space_end{space, r.load});
    if (it != ends.end() && it->space == space && it->end < static_cast<uint64_t>(r.load) + r.length) r.is_top = true;
  }
}

void build_master_list() {
  trace(1, "Building master list");
  std::vector<range> master;
  for (entry* cls : L.classes_ranged)
    for (const range& r : *cls->attr->ranges)
      add_range(&master, cls, r.low, r.length, r.overrun, r.load, false, 0);
  mark_top_ranges(&master);
  range_list_assign(&free_ranges, master);
  for (const space_used& u : spaces_used)
    subtract_range(&free_ranges, u.start, u.start + u.length, u.space);
}
