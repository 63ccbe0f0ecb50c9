// The end of pass 1: every psect gets its link and load address. Psects named
// in -P options are positioned first (positions.cpp); the psects of classes
// with address ranges are then allocated, largest chain first, by a
// recursive chain allocation over the free ranges; everything else is
// catenated at the running positions. Then the bound symbols are defined, the
// symbols relocated, undefined ones reported, and the symbol file written.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <cstdlib>
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "xalloc.h"

std::vector<segment> segments;

namespace {

struct space_mark {
  uint8_t space;
  uint32_t high;
};
std::vector<space_mark> space_table;

uint64_t round_up(uint64_t v, uint64_t a) { return a ? (v + a - 1) / a * a : v; }
uint32_t units_of(const psect_attr* a) { return psect_units(a); }
uint8_t delta_of(const psect_attr* a) { return a->delta ? a->delta : 1; }
uint8_t class_space(const psect_attr* a) { return a->cls ? a->cls->attr->space : a->space; }

void space_mark_raise(uint8_t space, uint32_t high) {
  for (space_mark& s : space_table)
    if (s.space == space) {
      if (high > s.high) s.high = high;
      return;
    }
  if (space_table.size() >= 16) {
    msg_report(MSG_TOO_MANY_SPACES, static_cast<unsigned>(space));
    return;
  }
  space_table.push_back({space, high});
}

// ---------------------------------------------------------------- chain allocation

int depth = 0;   // trace indentation

void unroll(entry* ps) {
  psect_attr* a = ps->attr;
  if (a->state == PS_TENTATIVE) {
    a->state = PS_UNPLACED;
    trace(1, "Unroll %s", ps->name);
  }
  for (entry* m : a->with) unroll(m);
}

bool alloc_chain(range_list* free_list, entry* ps, uint32_t lo, uint32_t hi, bool forced);

// The members of a chain inside the block of the head's load address.
bool alloc_members(range_list* copy, entry* head, uint32_t block_start, bool forced, bool reverse) {
  psect_attr* h = head->attr;
  uint32_t G = h->max_size, H = delta_of(h);
  uint32_t lo = G ? block_start * H : 0;
  uint32_t hi = G ? static_cast<uint32_t>((static_cast<uint64_t>(block_start) + G - 1) * H) : 0xFFFFFFFF;
  size_t n = h->with.size();
  for (size_t k = 0; k < n; k++) {
    entry* m = h->with[reverse ? n - 1 - k : k];
    if (!alloc_chain(copy, m, lo, hi, forced)) return false;
  }
  return true;
}

// A psect placed before: its span must lie in the bounds, and its members fit.
bool alloc_placed(range_list* free_list, entry* ps, uint32_t lo, uint32_t hi, bool forced) {
  psect_attr* a = ps->attr;
  uint64_t last = static_cast<uint64_t>(a->load) + units_of(a) - (units_of(a) ? 1 : 0);
  if (a->load < lo || last > hi) return false;
  if (a->with.empty()) {   // no members: nothing to try, nothing to take back
    trace(1, "%*s  %d:Already %s: %lX/%lX", depth * 4, "", depth, ps->name, static_cast<unsigned long>(a->link),
          static_cast<unsigned long>(a->load));
    return true;
  }
  uint32_t G = a->max_size;
  uint32_t block = G ? a->load / delta_of(a) / G * G : 0;
  range_list copy = *free_list;
  if (!alloc_members(&copy, ps, block, forced, false)) {
    unroll(ps);
    trace(1, "%*s%s: UNROLL", depth * 4, "", ps->name);
    return false;
  }
  *free_list = copy;
  trace(1, "%*s  %d:Already %s: %lX/%lX", depth * 4, "", depth, ps->name, static_cast<unsigned long>(a->link),
        static_cast<unsigned long>(a->load));
  return true;
}

// Where in range r a block of t units goes; false when it does not fit.
bool fit_in_range(const range& r, const psect_attr* a, uint32_t t, uint64_t m, uint64_t o, bool forced,
                  uint64_t* v_out, uint64_t* b_out) {
  uint64_t low = r.low, load = r.load, length = r.length, over = r.overrun;
  uint32_t A = a->align;
  bool top;
  if ((forced || r.is_top) && over < t) top = true;
  else if (!forced && !r.is_top && over > 0 && over < t) top = true;
  else top = length <= t;
  uint64_t v, B;
  if (!top) {
    v = low, B = load;
    if (A && v % A) {
      uint64_t pad = A - v % A;
      if (t + pad > length + over) return false;
      v += pad, B += pad;
    }
    if (B < m) v += m - B, B = m;
  } else {
    if (length + over < t) return false;
    v = low + length + over - t, B = load + length + over - t;
    if (t != 0 && B >= load + length) v = low + length - 1, B = load + length - 1;
    if (load < o && o - load + 1 >= t && B + t - 1 > o) {
      uint64_t nb = o - t + 1;
      v -= B - nb, B = nb;
    }
    if (A) {
      uint64_t cut = v % A;
      if (v < low + cut || B < load + cut) return false;
      v -= cut, B -= cut;
    }
    if (B < m) return false;
  }
  if (t != 0 && B + t - 1 > o) return false;
  if (v < low) return false;
  if (t != 0 && v + t > low + length + over) return false;   // a psect may reach into the overrun area
  *v_out = v, *b_out = B;
  return true;
}

// Backtracking over a chain's members can try exponentially many layouts on
// hostile input (each level tries its members forward, then backward): the
// attempts for one chain are counted, and past CHAIN_ATTEMPTS_MAX placement
// of that chain gives up with error 1463.
constexpr uint32_t CHAIN_ATTEMPTS_MAX = 100000;
uint32_t chain_attempts = 0;

bool alloc_top(range_list* free_list, entry* ps, uint32_t lo, bool forced, bool* gave_up) {
  chain_attempts = 0;
  bool ok = alloc_chain(free_list, ps, lo, 0xFFFFFFFF, forced);
  *gave_up = !ok && chain_attempts > CHAIN_ATTEMPTS_MAX;
  if (*gave_up) msg_report(MSG_CHAIN_GAVE_UP, ps->name, static_cast<unsigned>(CHAIN_ATTEMPTS_MAX));
  return ok;
}

bool alloc_chain(range_list* free_list, entry* ps, uint32_t lo, uint32_t hi, bool forced) {
  if (++chain_attempts > CHAIN_ATTEMPTS_MAX) return false;
  psect_attr* a = ps->attr;
  if (a->state == PS_PLACED || a->state == PS_FINAL) return alloc_placed(free_list, ps, lo, hi, forced);
  uint32_t units = units_of(a);
  trace(1, "%*s%s(%s): chain: 0x%lX words (0x%lX withtotal) in %s, bounds %lX-%lX", depth * 4, "", ps->name,
        a->cls ? a->cls->name : "", static_cast<unsigned long>(units), static_cast<unsigned long>(a->chain_total),
        a->cls ? a->cls->name : "", static_cast<unsigned long>(lo), static_cast<unsigned long>(hi));
  if (static_cast<uint64_t>(hi) < static_cast<uint64_t>(lo) + units) return false;
  uint32_t d = delta_of(a);
  for (uint32_t i = free_list->first(); i != range_list::NONE; i = free_list->next[i]) {
    const range r = free_list->items[i];
    if (opt.delta_flag) d = r.cls->attr->delta ? r.cls->attr->delta : 1;
    uint64_t m = lo / d, o = m + (static_cast<uint64_t>(hi) - lo) / d;
    uint32_t t = (units + d - 1) / d;
    if (r.cls != a->cls) continue;
    if (t != 0 && static_cast<uint64_t>(r.length) + r.overrun < t) continue;
    trace(1, "%*s   Range: %s %lX-%lX-%lX/%lX space %d%s%s", depth * 4, "", r.cls->name,
          static_cast<unsigned long>(r.low), static_cast<unsigned long>(r.low + r.length),
          static_cast<unsigned long>(r.overrun), static_cast<unsigned long>(r.load), r.cls->attr->space,
          r.is_top ? " TOP" : "", forced ? " TOP (forced)" : "");
    uint64_t v, B;
    if (!fit_in_range(r, a, t, m, o, forced, &v, &B)) continue;
    // A psect with members works on a copy of the free ranges, which stays
    // unused when its members do not fit; one without goes straight in.
    bool leaf = a->with.empty();
    range_list copy;
    if (!leaf) copy = *free_list;
    range_list* list = leaf ? free_list : &copy;
    uint32_t mult = opt.delta_flag ? d : 1;
    subtract_range(list, static_cast<uint32_t>(B * mult), static_cast<uint32_t>((B + t) * mult), r.cls->attr->space);
    space_mark_raise(r.cls->attr->space, static_cast<uint32_t>(B + t));
    a->state = PS_TENTATIVE;
    uint32_t G = a->max_size;
    uint32_t block = G ? static_cast<uint32_t>(B / G * G) : 0;
    depth++;
    bool ok = leaf || alloc_members(&copy, ps, block, forced, false);
    if (!ok) {
      unroll(ps);
      trace(1, "%*s%s: UNROLL", depth * 4, "", ps->name);
      a->state = PS_TENTATIVE;
      copy = *free_list;
      subtract_range(&copy, static_cast<uint32_t>(B * mult), static_cast<uint32_t>((B + t) * mult),
                     r.cls->attr->space);
      ok = alloc_members(&copy, ps, block, forced, true);
    }
    depth--;
    if (!ok) {
      unroll(ps);
      continue;
    }
    a->link = static_cast<uint32_t>(d * v * a->scale);
    a->load = static_cast<uint32_t>(d * B);
    a->placed_words = t;
    trace(1, "%*s  %d:Alloced %s: %lX/%lX", depth * 4, "", depth, ps->name, static_cast<unsigned long>(a->link),
          static_cast<unsigned long>(a->load));
    if (!leaf) *free_list = std::move(copy);
    return true;
  }
  return false;
}

// The segments by space, delta, class and end load address, so that a
// psect finds the segment it continues without a search of the list. The
// -P options add segments and extend the last one, so the segments added since
// the last look and the last one are indexed again before each look; an
// entry whose segment no longer ends there is dropped when met.
struct segment_key {
  uint8_t space, delta;
  std::string_view cls;
  uint32_t end;
  bool operator==(const segment_key&) const = default;
};
struct segment_key_hash {
  size_t operator()(const segment_key& k) const {
    return std::hash<std::string_view>()(k.cls) ^ (static_cast<size_t>(k.end) * 0x9E3779B97F4A7C15u) ^
           (static_cast<size_t>(k.space) << 8 | k.delta);
  }
};
std::unordered_map<segment_key, std::set<size_t>, segment_key_hash> segment_index;
size_t segments_indexed = 0;

segment_key key_of(const segment& s) { return {s.space, s.delta, s.cls, s.load + s.length}; }

void segment_index_add(size_t i) { segment_index[key_of(segments[i])].insert(i); }

// The first segment of that space, delta and class that ends at load, else
// segments.size().
size_t segment_ending(uint8_t space, uint8_t delta, const char* cls, uint32_t load) {
  for (; segments_indexed < segments.size(); segments_indexed++) segment_index_add(segments_indexed);
  if (!segments.empty()) segment_index_add(segments.size() - 1);
  segment_key key{space, delta, cls, load};
  auto it = segment_index.find(key);
  if (it == segment_index.end()) return segments.size();
  std::set<size_t>& at = it->second;
  while (!at.empty()) {
    size_t i = *at.begin();
    if (i < segments.size() && key_of(segments[i]) == key) return i;
    at.erase(at.begin());
  }
  return segments.size();
}

void finish_chain(entry* ps) {
  psect_attr* a = ps->attr;
  if (a->state != PS_TENTATIVE) return;
  if (a->cls && a->placed_words) {
    psect_attr* c = a->cls->attr;
    uint32_t end = a->link + a->placed_words;
    if (c->low > c->high) c->low = a->link, c->high = end;
    else c->low = std::min(c->low, a->link), c->high = std::max(c->high, end);
  }
  a->state = PS_FINAL;
  uint8_t space = class_space(a);
  uint32_t units = units_of(a);
  const char* cls = a->cls ? a->cls->name : "";
  size_t found = segment_ending(space, a->delta, cls, a->load);
  if (found < segments.size()) {
    segments[found].length += units;
    segment_index_add(found);
  } else {
    segment s;
    s.length = units, s.load = a->load, s.link = a->link, s.name = ps->name, s.space = space, s.delta = a->delta;
    s.cls = a->cls ? a->cls->name : "";
    s.selector = selector_for(segments.size(), a, a->load, a->link);
    segments.push_back(s);
    segment_index_add(segments.size() - 1);
  }
  if (!a->selector) a->selector = segments[found < segments.size() ? found : segments.size() - 1].selector;
  for (entry* m : a->with) finish_chain(m);
}

}  // namespace

// Chains of "with" psects are walked recursively by placement, each level
// trying its members forward and then backward: a circular chain would never
// end, and a very deep or widely shared one would take the program's stack or
// time. Every chain is checked once, before placement: circular, deeper than
// CHAIN_DEPTH_MAX or with more than CHAIN_PSECTS_MAX psects when its shared
// members are counted at each place is error 1462, which ends the link.
constexpr uint32_t CHAIN_DEPTH_MAX = 16;
constexpr uint32_t CHAIN_PSECTS_MAX = 4096;

void chains_check() {
  enum : uint8_t { NEW, OPEN, DONE };
  struct mark {
    uint8_t state = NEW;
    uint32_t depth = 0, count = 1;     // levels and psects of its chain, itself included
  };
  std::unordered_map<const entry*, mark> marks;
  struct frame { entry* ps; size_t next; };
  for (entry* top : L.psect_list) {
    if (top->attr->with.empty() || marks[top].state != NEW) continue;
    std::vector<frame> stack{{top, 0}};
    marks[top].state = OPEN;
    while (!stack.empty()) {
      frame& f = stack.back();
      std::vector<entry*>& with = f.ps->attr->with;
      if (f.next < with.size()) {
        entry* m = with[f.next];
        mark& mm = marks[m];
        if (mm.state == NEW) {
          mm.state = OPEN;
          stack.push_back({m, 0});
          continue;
        }
        f.next++;
        mark& fm = marks[f.ps];
        if (mm.state == OPEN || mm.depth + 1 > CHAIN_DEPTH_MAX || fm.count + mm.count > CHAIN_PSECTS_MAX) {
          msg_report(MSG_BAD_CHAIN, f.ps->name, static_cast<int>(CHAIN_DEPTH_MAX), static_cast<int>(CHAIN_PSECTS_MAX));
          with.erase(with.begin() + static_cast<std::ptrdiff_t>(f.next - 1));   // never walked again
          f.next--;
          continue;
        }
        fm.depth = std::max(fm.depth, mm.depth + 1);
        fm.count += mm.count;
        continue;
      }
      marks[f.ps].state = DONE;
      stack.pop_back();
    }
  }
}

void placement_reset() {
  segments.clear();
  segment_index.clear();
  segments_indexed = 0;
  space_table.clear();
  pos = place_position{};
}

bool place_in_class(entry* cls, entry* ps, uint32_t lower, bool forced, uint32_t* link, uint32_t* load) {
  psect_attr* a = ps->attr;
  entry* own = a->cls;
  a->cls = cls;
  bool gave_up = false;
  bool ok = alloc_top(&free_ranges, ps, lower, forced, &gave_up);
  if (ok) {
    finish_chain(ps);
  } else {
    if (!gave_up) msg_report(MSG_CANT_FIND_WORDS, static_cast<unsigned>(a->size / delta_of(a)), ps->name, cls->name);
    a->is_failed = true;
    ps->state |= ST_FAILED;
  }
  a->cls = own;
  *link = a->link / delta_of(a);
  *load = a->load / delta_of(a);
  return ok;
}

void default_catenate(entry* ps) {
  psect_attr* a = ps->attr;
  if (a->state != PS_UNPLACED) msg_report(MSG_REORGED, ps->name);
  if (!(ps->flags & EF_ABS_ADDR)) {
    if (a->size && !a->is_failed) {
      const char* first = "";
      if (a->first_module >= 0 && a->first_module < static_cast<int32_t>(L.modules.size()))
        first = L.modules[a->first_module]->name;
      msg_report(MSG_NOT_IN_P, ps->name, first);
    }
    if (a->scale != pos.scale) pos.scale = a->scale, pos.link = pos.scale * pos.load;
    if (a->align) {
      pos.link = static_cast<uint32_t>(round_up(pos.link, static_cast<uint64_t>(a->scale) * a->align));
      if (!(ps->flags & EF_ALIGN64K)) pos.load = static_cast<uint32_t>(round_up(pos.load, a->align));
    }
    a->link = pos.link, a->load = pos.load;
    trace(1, "%s: DefCat: %lX/%lX (%lX)", ps->name, static_cast<unsigned long>(a->link),
          static_cast<unsigned long>(a->load), static_cast<unsigned long>(a->size));
    pos.link += a->size;
    pos.load += units_of(a);
  }
  if (a->link + a->size > pos.high_link) pos.high_link = a->link + a->size;
  a->state = PS_PLACED;
  subtract_psect(a);
}

uint32_t selector_for(size_t number, const psect_attr* a, uint32_t load, uint32_t link) {
  if (a->selector) return a->selector;
  if (!opt.selector_spec) return a->align ? load / a->align : load;
  uint32_t v = 0;
  const char* p = opt.selector_spec;
  while (*p) {
    char c = *p++;
    uint32_t n = 0;
    switch (c) {
      case 'A': case 'a': v = load; continue;
      case 'K': case 'k': v = link; continue;
      case 'N': case 'n': v = static_cast<uint32_t>(number); continue;
      case '*': case 'x': case 'X': case '+': case '-': case '/': break;
      default: msg_report(MSG_BAD_SELECTOR, opt.selector_spec); return 0;
    }
    if (!number_read(&p, &n) || (c == '/' && n == 0)) {
      msg_report(MSG_BAD_SELECTOR, opt.selector_spec);
      return 0;
    }
    if (c == '+') v += n;
    else if (c == '-') v -= n;
    else if (c == '/') v /= n;
    else v *= n;
  }
  return v;
}

const char* psect_label(const entry* ps) { return (ps && *ps->name) ? ps->name : "(abs)"; }

// ---------------------------------------------------------------- the steps

namespace {

// Step 3: common symbols get room after their psect's contents.
void place_commons() {
  symtab_each([](entry* e) {
    if (!is_symbol(e) || entry_kind(e) != K_COMMON || !e->psect || !e->psect->attr) return;
    psect_attr* a = e->psect->attr;
    bool wide = (e->psect->flags & EF_ALIGN64K) != 0;
    if (!a->common && a->align && !wide) a->size = static_cast<uint32_t>(round_up(a->size, a->align));
    uint32_t align = wide ? 0 : a->align;
    if (e->value && (!align || e->value < align)) align = e->value;
    uint32_t off = static_cast<uint32_t>(round_up(a->common, align ? align : 1));
    uint32_t size = e->value;
    e->value = a->size + off;
    e->flags = (e->flags & ~EF_KIND) | EF_GLOBAL | K_LABEL;
    a->common = off + size;
  });
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    if (!a->common) continue;
    if (e->flags & EF_ABS) a->size = std::max(a->size, a->common);
    else a->size += a->common;
  }
}

// Leftmost-fit over a growing list of groups: the first group whose room is
// at least a size, found in logarithmic time through a tree of maxima.
struct first_fit {
  std::vector<int64_t> tree;   // leaves at cap + i; unused leaves INT64_MIN
  size_t cap = 0, n = 0;
  void set(size_t i, int64_t room) {
    i += cap;
    tree[i] = room;
    for (i /= 2; i; i /= 2) tree[i] = std::max(tree[2 * i], tree[2 * i + 1]);
  }
  void push(int64_t room) {
    if (n == cap) {
      size_t old = cap;
      cap = cap ? 2 * cap : 1;
      std::vector<int64_t> t(2 * cap, INT64_MIN);
      for (size_t i = 0; i < n; i++) t[cap + i] = tree[old + i];
      for (size_t i = cap - 1; i; i--) t[i] = std::max(t[2 * i], t[2 * i + 1]);
      tree.swap(t);
    }
    set(n++, room);
  }
  size_t find(int64_t need) const {   // n when none has the room
    if (!n || tree[1] < need) return n;
    size_t i = 1;
    while (i < cap) i = tree[2 * i] >= need ? 2 * i : 2 * i + 1;
    return i - cap;
  }
};

// A global psect of a class with address ranges is read as one piece per
// module, and each piece is allocated on its own wherever it fits. A program
// that uses the psect's bounds (__L<name>, __H<name>) copies or clears it as
// one block from its low to its high bound, so then its pieces are joined, in
// module order and each at its own alignment, and the joined psect is
// allocated as one. Pieces of another class, delta or scale than the first,
// and the pieces of "with" chains, stay apart.
bool bounds_used(const entry* ps) {
  for (const char* prefix : {"__L", "__H"}) {
    char* name = xsprintf("%s%s", prefix, ps->name);
    entry* s = sym_find(name, 0);
    free(name);
    if (s) return true;
  }
  return false;
}

void pieces_join() {
  std::unordered_set<const entry*> in_chains;
  for (entry* e : L.psect_list)
    if (!e->attr->with.empty()) {
      in_chains.insert(e);
      for (entry* m : e->attr->with) in_chains.insert(m);
    }
  struct whole_state {
    bool used;
    entry* first;
  };
  std::unordered_map<const entry*, whole_state> wholes;
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    if (!a->whole || e->alias || in_chains.count(e)) continue;
    auto it = wholes.find(a->whole);
    if (it == wholes.end()) it = wholes.emplace(a->whole, whole_state{bounds_used(a->whole), nullptr}).first;
    whole_state& w = it->second;
    if (!w.used) continue;
    if (!w.first) {
      w.first = e;
      continue;
    }
    psect_attr* g = w.first->attr;
    if (a->cls != g->cls || a->delta != g->delta || a->scale != g->scale) continue;
    uint64_t at = round_up(g->size, static_cast<uint64_t>(a->align) * a->scale);
    if (at + a->size > UINT32_MAX) continue;   // no room in 32 bits: it stays apart
    a->link_offset = static_cast<uint32_t>(at);
    g->size = a->link_offset + a->size;
    g->align = std::max(g->align, a->align);
    if (a->max_size && (!g->max_size || a->max_size < g->max_size)) g->max_size = a->max_size;
    if (a->limit && (!g->limit || a->limit < g->limit)) g->limit = a->limit;
    e->alias = w.first;
    a->state = PS_PLACED;
  }
}

// Step 4: deltas, limits, and local psects of classes without ranges merged
// into groups of the same name. A psect joins the first group (in creation
// order) of its name, class, maximum size and alignment that has room for it;
// the groups of one such key are found through an index.
void merge_locals() {
  struct group_list {
    std::vector<entry*> groups;
    first_fit room;              // max_size - size of each group (with a maximum size)
  };
  std::unordered_map<std::string, group_list> keyed;
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    if (!a->delta) a->delta = 1;
    uint32_t sl = space_limit(class_space(a));
    if (sl && (!a->limit || sl < a->limit)) a->limit = sl;
    if (!e->is_local || is_class(e) || e->alias) continue;
    if (a->cls && (a->cls->flags & EF_RANGES)) continue;
    char tail[64];
    snprintf(tail, sizeof tail, "%c%p %x %x", 0, static_cast<const void*>(a->cls), a->max_size, a->align);
    std::string key = e->name;
    key.append(tail, 1 + strlen(tail + 1));
    group_list& k = keyed[key];
    size_t at = k.groups.empty() ? 0 : a->max_size ? k.room.find(a->size) : 0;
    if (at >= k.groups.size()) {
      k.groups.push_back(e);
      k.room.push(static_cast<int64_t>(a->max_size) - a->size);
      continue;
    }
    entry* group = k.groups[at];
    a->link_offset = group->attr->size;
    group->attr->size += a->size;
    k.room.set(at, static_cast<int64_t>(a->max_size) - group->attr->size);
    e->alias = group;
    a->state = PS_PLACED;
  }
  if (!opt.relocatable) pieces_join();
}

// Step 5: the free ranges, less the spans of bounded absolute psects.
void free_ranges_make() {
  build_master_list();
  for (entry* e : L.psect_list)
    if (e->flags & EF_BOUNDED) subtract_range(&free_ranges, e->attr->low, e->attr->high, class_space(e->attr));
}

int alloc_order(const void* x, const void* y) {
  const psect_attr* a = (*static_cast<entry* const*>(x))->attr;
  const psect_attr* b = (*static_cast<entry* const*>(y))->attr;
  bool pa = a->state == PS_PLACED, pb = b->state == PS_PLACED;
  if (pa != pb) return pa ? -1 : 1;
  if (a->is_member != b->is_member) return a->is_member ? 1 : -1;
  bool ma = !a->with.empty(), mb = !b->with.empty();
  if (ma != mb) return ma ? -1 : 1;
  if (a->chain_total != b->chain_total) return a->chain_total > b->chain_total ? -1 : 1;
  if (a->with.size() != b->with.size()) return a->with.size() > b->with.size() ? -1 : 1;
  return 0;
}

uint32_t chain_total_of(entry* ps) {
  psect_attr* a = ps->attr;
  uint32_t t = a->size;
  for (entry* m : a->with) {
    m->attr->is_member = true;
    t += chain_total_of(m);
  }
  return a->chain_total = t;
}

// Step 7: automatic allocation of the psects of classes with ranges.
void allocate_automatic() {
  std::vector<entry*> list;
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    if (!is_psect(e) || (e->flags & EF_ABS_ADDR) || e->alias) continue;
    bool chain = !a->with.empty() && a->state != PS_FINAL;
    bool ranged = a->state == PS_UNPLACED && a->cls && (a->cls->flags & EF_RANGES);
    if (!chain && !ranged) continue;
    trace(1, "Add_alloc: %s %lX", e->name, static_cast<unsigned long>(a->size));
    list.push_back(e);
  }
  for (entry* e : list) chain_total_of(e);
  if (list.size() > 1) os_qsort(list.data(), list.size(), sizeof(entry*), alloc_order);
  for (entry* e : list) {
    psect_attr* a = e->attr;
    if ((a->state == PS_PLACED && a->with.empty()) || a->state == PS_FINAL) continue;
    if (!a->cls) continue;
    bool gave_up = false;
    if (alloc_top(&free_ranges, e, 0, false, &gave_up)) {
      finish_chain(e);
      continue;
    }
    if (!gave_up) msg_report(MSG_CANT_FIND_WITHTOTAL, static_cast<unsigned>(a->size / delta_of(a)),
               static_cast<unsigned>(a->chain_total / delta_of(a)), e->name, a->cls->name);
    a->is_failed = true;
    e->state |= ST_FAILED;
  }
}

// Step 9.3: everything not placed yet is catenated. The psects of each class
// are gathered once, in table order.
void catenate_rest() {
  std::unordered_map<const entry*, std::vector<entry*>> of_class;
  for (entry* p : L.psect_list)
    if (is_psect(p) && p->attr->cls) of_class[p->attr->cls].push_back(p);
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    if (is_class(e)) {
      if (e->flags & EF_RANGES) continue;
      auto it = of_class.find(e);
      if (it == of_class.end()) continue;
      for (entry* p : it->second)
        if (p->attr->cls == e && p->attr->state == PS_UNPLACED && !p->alias) default_catenate(p);
      continue;
    }
    if (a->state != PS_UNPLACED || e->alias) continue;
    if ((e->flags & EF_ABS) && (e->flags & EF_BOUNDED)) {
      a->link = a->load = a->low;
      a->size = a->high - a->low;
      a->state = PS_PLACED;
      continue;
    }
    if (a->cls && !(a->cls->flags & EF_RANGES)) continue;
    default_catenate(e);
  }
  for (entry* e : L.psect_list)     // psects of classes without ranges met after their class
    if (is_psect(e) && e->attr->state == PS_UNPLACED && !e->alias) default_catenate(e);
}

// Joined and merged psects lie inside the psect they are an alias of.
void aliases_place() {
  for (entry* e : L.psect_list) {
    if (!e->alias || !e->attr || !e->alias->attr) continue;
    psect_attr* a = e->attr;
    const psect_attr* h = e->alias->attr;
    a->link = h->link + a->link_offset;
    a->load = h->load + (a->link_offset + h->scale - 1) / h->scale;
    a->selector = h->selector;
    a->state = PS_PLACED;
  }
}

// The bound symbols of a psect: __L<name> at its low bound, __H<name> at its
// high bound (one past its last address) and, when it is loaded elsewhere
// than it is linked, __B<name> at its load address. A psect read in pieces
// (one per module, placed by its class) is bounded by the lowest and the
// highest of its pieces that have contents, and the symbols lie in those
// pieces, so they take their class. The addresses in a psect of absolute
// addresses are absolute already: its bounds are its link address and that
// plus its size.
void bounds_define(entry* e, const std::vector<entry*>* pieces) {
  psect_attr* a = e->attr;
  entry* low = e;
  entry* high = e;
  if (pieces) {
    auto end_of = [](const entry* p) { return static_cast<uint64_t>(p->attr->link) + p->attr->size; };
    bool any = a->size != 0;
    for (entry* p : *pieces) {
      if (!p->attr->size) continue;
      if (!any || p->attr->link < low->attr->link) low = p;
      if (!any || end_of(p) > end_of(high)) high = p;
      any = true;
    }
  }
  uint32_t base = (e->flags & EF_ABS_ADDR) ? a->link : 0;
  char* name = xsprintf("__L%s", e->name);
  char* top = xsprintf("__H%s", e->name);
  char* load = xsprintf("__B%s", e->name);
  sym_define_if_undefined(name, low, base, EF_GLOBAL);
  sym_define_if_undefined(top, high, base + high->attr->size, EF_GLOBAL);
  const psect_attr* l = low->attr;
  if (l->link != l->load * l->scale || e->is_load_given)
    sym_define_if_undefined(load, low, base + l->load - l->link, EF_GLOBAL);
  free(name), free(top), free(load);
}

// Steps 9.1, 9.2, 9.4, 9.5 for every psect.
void psects_finish() {
  std::unordered_map<const entry*, std::vector<entry*>> pieces;
  for (entry* e : L.psect_list) {
    e->attr->offset = 0;    // pass 2 measures the module offsets again
    if (e->attr->whole) pieces[e->attr->whole].push_back(e);
  }
  for (entry* e : L.psect_list) {
    psect_attr* a = e->attr;
    uint8_t d = delta_of(a);
    if (is_psect(e)) {
      if (a->max_size && a->max_size < a->size / d) {
        msg_report(MSG_MAX_SIZE, e->name, static_cast<unsigned long>(a->size / d),
                   static_cast<unsigned long>(a->max_size));
        L.is_suppressed = true;
      }
      if (a->limit && a->limit < (static_cast<uint64_t>(a->link) + a->size) / d)
        msg_report(MSG_ADDRESS_LIMIT, e->name, static_cast<unsigned long>((a->link + a->size) / d),
                   static_cast<unsigned long>(a->limit));
      if (opt.relocatable) {
        uint8_t body[OBJ_BODY_MAX];
        put_u32(&L.order, body, a->size);
        size_t n = strlen(e->name);
        if (n + 5 <= OBJ_BODY_MAX) {
          memcpy(body + 4, e->name, n + 1);
          out_write_record(rec::TEXT, body, static_cast<uint16_t>(n + 5));
        }
      }
    }
    if (!opt.symbols_only && !e->is_local && e != L.abs_psect && *e->name) {
      if (is_psect(e)) {
        auto it = pieces.find(e);   // a relocatable output keeps its bounds in the psect itself
        bounds_define(e, it == pieces.end() || opt.relocatable ? nullptr : &it->second);
        continue;
      }
      char* name = xsprintf("__L%s", e->name);
      char* high = xsprintf("__H%s", e->name);
      char* base = xsprintf("__B%s", e->name);
      bool empty = a->low > a->high;
      entry* s = sym_find(name, 0);
      if (s) sym_define_if_undefined(name, L.abs_psect, empty ? 0 : a->low, EF_GLOBAL);
      s = sym_find(high, 0);
      if (s) sym_define_if_undefined(high, L.abs_psect, empty ? 0 : a->high, EF_GLOBAL);
      s = sym_find(base, 0);
      if (s) sym_define_if_undefined(base, L.abs_psect, empty ? 0 : a->low, EF_GLOBAL);
      free(name), free(high), free(base);
    }
  }
}

// Step 11: undefined symbols, then every symbol moves by its psect's link address.
void symbols_relocate() {
  if (!opt.relocatable) {
    // Counted first and listed in a second walk: the report may end the run (an error limit), so nothing is
    // held on the heap across it.
    uint32_t n_undefined = 0;
    symtab_each([&](entry* e) {
      if (is_symbol(e) && entry_kind(e) == K_UNDEF) n_undefined++;
    });
    if (n_undefined) {
      bool one = n_undefined == 1;
      int number = opt.undefined_warn ? (one ? MSG_UNDEFINED_SYMBOL_W : MSG_UNDEFINED_SYMBOLS_W)
                                      : (one ? MSG_UNDEFINED_SYMBOL : MSG_UNDEFINED_SYMBOLS);
      msg_report(number);
      symtab_each([&](entry* e) {
        if (!is_symbol(e) || entry_kind(e) != K_UNDEF) return;
        msg_append_line(1, "%s (%s)", e->name, module_name(e));
        e->psect = L.abs_psect;
      });
    }
  }
  symtab_each([](entry* e) {
    if (!is_symbol(e) || entry_kind(e) == K_UNDEF || entry_kind(e) == K_INDIRECT) return;
    entry* ps = e->psect;
    if (ps && ps->attr && !(ps->flags & EF_ABS_ADDR) && !opt.relocatable) e->value += ps->attr->link;
  });
  sym_resolve_indirect_all();
}

void segments_write() {
  if (opt.selector_spec) {
    for (const segment& s : segments) {
      if (!s.length) continue;
      size_t n = strlen(s.name);
      uint8_t* p = out_open_record(rec::SEGMENT, static_cast<uint16_t>(17 + n));
      if (!p) continue;
      put_u32(&L.order, p, s.length);
      put_u32(&L.order, p + 4, s.load);
      put_u16(&L.order, p + 8, static_cast<uint16_t>(s.selector));
      put_u16(&L.order, p + 10, 0);
      put_u32(&L.order, p + 12, s.link);
      memcpy(p + 16, s.name, n + 1);
      out_advance(static_cast<uint16_t>(17 + n));
    }
    out_flush_open();
  }
  if (symfile_space_form()) {
    for (const segment& s : segments)
      if (s.length)
        symfile_printf("SG %s %s:%lX %lX\n", s.name, space_of(s.name), static_cast<unsigned long>(s.link),
                       static_cast<unsigned long>(s.link + s.length - 1));
  } else if (symfile_full() && opt.sym_classes) {
    symfile_printf("%%segments\n");
    for (const segment& s : segments)
      if (s.length)
        symfile_printf("%s %lX %lX %s %lX\n", s.name, static_cast<unsigned long>(s.link),
                       static_cast<unsigned long>(s.link + s.length - 1), s.cls, static_cast<unsigned long>(s.load));
  }
  if (symfile_full() && !symfile_space_form()) symfile_printf("%%locals\n");
}

// Step 16: overlapping segments of one space, each pair once.
void segments_check() {
  std::vector<size_t> order;
  for (size_t i = 0; i < segments.size(); i++)
    if (segments[i].length) order.push_back(i);
  std::sort(order.begin(), order.end(), [](size_t x, size_t y) {
    const segment& a = segments[x];
    const segment& b = segments[y];
    if (a.space != b.space) return a.space < b.space;
    if (a.load != b.load) return a.load < b.load;
    return x < y;
  });
  // Sorted by space and load: each segment is compared with the later ones
  // that start before it ends.
  for (size_t i = 0; i < order.size(); i++) {
    const segment& a = segments[order[i]];
    uint64_t a_end = static_cast<uint64_t>(a.load) + a.length;
    for (size_t j = i + 1; j < order.size(); j++) {
      const segment& b = segments[order[j]];
      if (b.space != a.space || b.load >= a_end) break;
      msg_report(MSG_SEGMENT_OVERLAP, a.name, static_cast<unsigned long>(a.load),
                 static_cast<unsigned long>(a_end - 1), b.name, static_cast<unsigned long>(b.load),
                 static_cast<unsigned long>(b.load + b.length - 1));
    }
  }
}

}  // namespace

void end_of_pass_1() {
  for (entry* e : L.psect_list) e->attr->size = e->attr->offset;
  callgraph_layout();                                   // 1: argument and auto areas
  if (opt.avmap) avmap_read(L.machine, opt.avmap);      // 2: address-space names
  place_commons();                                      // 3
  merge_locals();                                       // 4
  free_ranges_make();                                   // 5
  pos = place_position{};                               // 6: -P options
  if (!opt.relocatable) positions_apply();
  if (!opt.relocatable) allocate_automatic();           // 7
  if (!opt.relocatable) catenate_rest();                // 9.3
  aliases_place();
  psects_finish();                                      // 9.1, 9.2, 9.4, 9.5
  for (const space_mark& s : space_table) {             // 10
    char* name = xsprintf("__S%u", s.space);
    sym_define_if_undefined(name, L.abs_psect, s.high, EF_GLOBAL);
    free(name);
  }
  symbols_relocate();                                   // 11
  write_global_symbols();                               // 12
  if (opt.relocatable || opt.symbols_only) write_signatures();
  lines_finish();                                       // 13: message positions
  segments_write();                                     // 14, 15
  segments_check();                                     // 16
  if (map_out) map_module_header();                     // 17
}
