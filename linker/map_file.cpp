// The map file: banner and command line, the call graph, each module's part
// of each psect, the psects by class (the "TOTAL" table the driver measures
// its columns on), the segments, the unused address ranges and the symbol
// table. Numbers are upper-case hexadecimal, divided by the psect's delta.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bindle.h"
#include "msg.h"

namespace {

// The fixed texts of the map.
const char* const MODULE_HEADER = "                Name          Link     Load   Length Selector Space Scale\n";
const char* const CLASS_HEADER = "TOTAL           Name          Link     Load   Length  Space\n";
const char* const SEGMENT_HEADER = "SEGMENTS        Name           Load    Length   Top     Selector    Space Class";
const char* const INDENT = "                ";

// Addresses are divided by the result, so a delta of 0 counts as 1.
uint32_t delta_of(const psect_attr* a) { return a->delta ? a->delta : 1; }

}  // namespace

void map_banner() {
  if (!map_out) return;
  map_printf("MOR-VEL Software %s ", opt.has_language ? opt.language : "C");
  map_printf("Compiler ");
  if (opt.has_edition) map_printf("%s Edition ", opt.edition);
  if (opt.has_version) map_printf("%s", opt.version);
  map_printf("\n\nLinker command line:\n\n");
  int column = 0;
  for (int i = 0; i < opt.n_args; i++) {
    const char* a = opt.args[i];
    if (strncmp(a, "-B", 2) == 0) continue;
    int n = static_cast<int>(strlen(a));
    // Breaks the command line with a backslash before an argument that would reach the last four
    // columns. With a width of 80, an argument of 20 characters at column 56 gives 76 and wraps.
    // The first argument stays on its line however long it is, since column is still 0.
    if (column && column + n >= opt.width - 4) {
      map_printf("\\\n  ");
      column = 2;
    }
    map_printf("%s ", a);
    column += n + 1;
  }
  map_printf("\n\n");
}

void map_module_header() { map_printf("%s", MODULE_HEADER); }

// One psect line of a module block.
static void module_psect_line(const entry* ps, uint32_t offset, uint32_t length, bool first) {
  const psect_attr* a = ps->attr;
  uint32_t d = delta_of(a);
  // The parts of an EF_ABS psect overlay each other, so each begins at the psect's own start, and
  // the offset passed in is ignored.
  bool overlaid = (ps->flags & EF_ABS) != 0;
  uint32_t off = overlaid ? 0 : offset;
  uint32_t link = off + (opt.relocatable ? 0 : a->link);
  // The offset is converted to load units by rounding up: offset 5 with scale 2 gives (5 + 1) / 2
  // = 3. The scale must not be zero here. In relocatable output only the offset within the psect
  // is shown, as no final base applies.
  uint32_t load = (off + a->scale - 1) / a->scale + (opt.relocatable ? 0 : a->load);
  if (!first) map_printf("%s", INDENT);
  map_printf("%-9s %8lX %8lX %8lX", psect_label(ps), static_cast<unsigned long>(link / d),
             static_cast<unsigned long>(load / d), static_cast<unsigned long>(length / d));
  map_printf("%8lX  %4X", static_cast<unsigned long>(a->selector), a->space);
  if (a->scale != 1) map_printf(" %4X", a->scale);
  map_printf("\n");
}

static void module_name_field(const char* name) {
  // Names of up to 15 characters share the line with the first psect, padded to 16 columns. A
  // longer one takes a line of its own, followed by INDENT, so the psect columns line up either
  // way.
  if (strlen(name) > 15) map_printf("%s\n%s", name, INDENT);
  else map_printf("%-16.15s", name);
}

void map_module(const module_rec* m) {
  module_name_field(L.inputs[static_cast<size_t>(m->input)].kind == IN_LIBRARY ? m->name : m->name);
  bool first = true;
  // The module's psects in table order.
  std::sort(L.extended.begin(), L.extended.end(),
            [](const entry* x, const entry* y) { return x->attr->list_index < y->attr->list_index; });
  // Relies on L.extended holding the psects of the module being reported, with extent as this
  // module's share. The sort above reorders that shared list in place. Psects without an extent
  // are passed over.
  for (entry* e : L.extended) {
    if (!is_psect(e) || !e->attr->extent) continue;
    module_psect_line(e, e->attr->offset, e->attr->extent, first);
    first = false;
  }
  // With no psect printed, the name field still has to be ended, or the next module would continue
  // on the same line.
  if (first) map_printf("\n");
}

void map_common() {
  bool any = false;
  for (entry* e : L.psect_list) {
    if (!is_psect(e) || !e->attr->common) continue;
    if (!any) module_name_field("COMMON");
    // The common part lies at the end of the psect, so its offset is the size less the common
    // length: size 0x50 with 0x10 of common starts at 0x40.
    module_psect_line(e, e->attr->size - e->attr->common, e->attr->common, !any);
    any = true;
  }
}

// ---------------------------------------------------------------- class table

namespace {

void class_psect_line(const entry* ps) {
  const psect_attr* a = ps->attr;
  uint32_t d = delta_of(a);
  map_printf("%s%-9s ", INDENT, psect_label(ps));
  // Blanks replace the link address in relocatable output, keeping the following columns in place.
  if (opt.relocatable) map_printf("        ");
  else map_printf("%8lX", static_cast<unsigned long>(a->link / d));
  map_printf(" %8lX %8lX %5d\n", static_cast<unsigned long>(a->load / d), static_cast<unsigned long>(a->size / d),
             a->cls ? a->cls->attr->space : a->space);
}

// "ABS<digit>" classes first list the memory absolute code took.
void absolute_lines(const entry* cls) {
  const char* n = cls->name;
  // The name must be exactly "ABS" and one digit, which then selects the space. Names such as
  // "ABS12" fail on n[4], and nothing is listed if no space use was recorded.
  if (strncmp(n, "ABS", 3) != 0 || !(n[3] >= '0' && n[3] <= '9') || n[4] || spaces_used.empty()) return;
  uint8_t space = static_cast<uint8_t>(n[3] - '0');
  std::vector<space_used> list;
  for (const space_used& u : spaces_used)
    if (u.space == space) list.push_back(u);
  std::stable_sort(list.begin(), list.end(), [](const space_used& a, const space_used& b) { return a.start < b.start; });
  std::vector<space_used> merged;
  for (const space_used& u : list) {
    // Sorting by start lets each range be compared with just the last merged one. Start 0x10 with
    // length 4 followed by start 0x14 with length 2 becomes one range of length 6. Two ranges with
    // the same start keep the longer length.
    if (!merged.empty() && merged.back().start + merged.back().length == u.start) merged.back().length += u.length;
    else if (!merged.empty() && merged.back().start == u.start) merged.back().length = std::max(merged.back().length, u.length);
    else merged.push_back(u);
  }
  for (const space_used& u : merged)
    map_printf("%sabs_s%-4u %8lX %8lX %8lX %5d\n", INDENT, space, static_cast<unsigned long>(u.start),
               static_cast<unsigned long>(u.start), static_cast<unsigned long>(u.length), space);
}

void class_table() {
  map_printf("\n%s", CLASS_HEADER);
  for (entry* cls : L.psect_list) {
    if (!is_class(cls)) continue;
    map_printf("        CLASS   %-15s", cls->name);
    const psect_attr* c = cls->attr;
    if (opt.debug && c->low <= c->high)
      map_printf(" Bounds: %lX-%lX", static_cast<unsigned long>(c->low), static_cast<unsigned long>(c->high - 1));
    map_printf("\n");
    absolute_lines(cls);
    for (entry* e : L.psect_list)
      if (is_psect(e) && e->attr->cls == cls && !e->alias && (e->attr->size || opt.debug)) class_psect_line(e);
    // Psects with an alias are left out above, since their contents are counted in the psect they
    // were merged into. Empty ones appear only with the debug option.
    map_printf("\n");
  }
  bool header = false;
  for (entry* e : L.psect_list) {
    if (!is_psect(e) || e->attr->cls || !e->attr->size || e->alias) continue;
    // The heading waits for the first psect that qualifies, so it is absent when every such psect
    // belongs to a class.
    if (!header) map_printf("        NON-CLASSED\n");
    header = true;
    class_psect_line(e);
  }
}

void segment_table() {
  std::vector<const segment*> list;
  for (const segment& s : segments)
    if (s.length) list.push_back(&s);
  // The sort moves pointers, leaving segments in its own order for other users. Segments with
  // equal load addresses keep that order.
  std::stable_sort(list.begin(), list.end(), [](const segment* a, const segment* b) { return a->load < b->load; });
  map_printf("\n\n%s%s\n\n", SEGMENT_HEADER, opt.delta_flag ? " Delta" : "");
  for (const segment* s : list) {
    // Addresses and lengths are printed undivided; delta_flag adds the delta as a column of its
    // own. The third number is load plus length, one past the segment's last address.
    map_printf("%s%-15s %6.6lX  %6.6lX  %6.6lX  %8lX     %3d  %-8s", INDENT, s->name,
               static_cast<unsigned long>(s->load), static_cast<unsigned long>(s->length),
               static_cast<unsigned long>(s->load + s->length), static_cast<unsigned long>(s->selector), s->space,
               s->cls);
    if (opt.delta_flag) map_printf("%5u", s->delta);
    map_printf("\n");
  }
  map_printf("\n");
}

// ---------------------------------------------------------------- unused ranges and symbols

int address_digits() {
  // Finds the digits needed for the highest symbol value. For 0x1FFF, the shifts leave 0x1FF,
  // 0x1F, 1 and then 0, giving 4. Raw values are measured, so addresses divided by a delta fit as
  // well. Names starting with "fast_interrupt" are ignored, so they cannot widen the columns.
  uint32_t top = 0;
  symtab_each([&](entry* e) {
    if (is_symbol(e) && strncmp(e->name, "fast_interrupt", 14) != 0 && e->value > top) top = e->value;
  });
  int d = 1;
  while (d < 8 && top >> (4 * d)) d++;   // d < 8 first: a shift by 32 is undefined
  return d;
}

bool is_abs_class(const entry* cls) {
  const char* n = cls->name;
  return strncmp(n, "ABS", 3) == 0 && n[3] >= '0' && n[3] <= '9' && !n[4];
}

void unused_ranges(int D) {
  if (free_ranges.empty()) return;
  std::vector<const range*> list;
  // Free ranges are chained by index rather than stored in order. Ranges of the "ABS" digit
  // classes are dropped once absolute code has recorded its space use.
  for (uint32_t id = free_ranges.first(); id != range_list::NONE; id = free_ranges.next[id])
    if (const range& r = free_ranges.items[id]; r.length && !(is_abs_class(r.cls) && !spaces_used.empty())) list.push_back(&r);
  std::stable_sort(list.begin(), list.end(), [](const range* a, const range* b) {
    // Ordering by class name first brings each class's ranges together, which the grouping loop
    // below depends on; ordering by load then puts adjoining ranges side by side.
    int c = strcmp(a->cls->name, b->cls->name);
    return c ? c < 0 : a->load < b->load;
  });
  map_printf("\nUNUSED ADDRESS RANGES\n\n");
  size_t i = 0;
  while (i < list.size()) {
    const entry* cls = list[i]->cls;
    bool first = true;
    const range* prev = nullptr;
    while (i < list.size() && list[i]->cls == cls) {
      const range* r = list[i++];
      // Skips a range that repeats the load and length of the previous one.
      if (prev && prev->load == r->load && prev->length == r->length) continue;
      // The last address is kept in 64 bits so that adding 1 to 0xFFFFFFFF cannot wrap to 0 and
      // match a range at address 0. Zero lengths were filtered out, so the subtraction holds.
      uint64_t lo = r->load, last = static_cast<uint64_t>(r->load) + r->length - 1;
      uint32_t over = r->overrun;
      // Joins ranges that touch: 0x20 to 0x3F followed by load 0x40 and length 0x10 prints as
      // 20-4F. A range with an overrun is not joined to another, since its overrun is printed
      // after its own end.
      while (!over && i < list.size() && list[i]->cls == cls && !list[i]->overrun && list[i]->load == last + 1) {
        last = static_cast<uint64_t>(list[i]->load) + list[i]->length - 1;
        over = list[i]->overrun;
        prev = list[i++];
      }
      if (first) map_printf("        %-16s ", cls->name);
      else map_printf("%25s", "");
      map_printf("%*.*lX-%*.*lX", D, D, static_cast<unsigned long>(lo), D, D, static_cast<unsigned long>(last));
      if (over) map_printf("+%*.*lX", D, D, static_cast<unsigned long>(over));
      if (opt.delta_flag && first) {
        if (!over) map_printf("%*s", D, "");
        map_printf(" %u", cls->attr->delta);
      }
      map_printf("\n");
      first = false;
      prev = r;
    }
  }
}

struct sym_row {
  const entry* e;
};

void symbol_entry(const entry* e, int N, int P, int D) {
  map_printf("%-*s", N, e->name);
  if (entry_kind(e) == K_UNDEF) {
    // An undefined symbol has no psect or value to show. The padding equals both fields and their
    // two separating blanks, so the next symbol on the line stays aligned.
    map_printf("%*s", D + P + 2, "");
    return;
  }
  // Symbols without a usable psect are labelled "(abs)" and shown undivided.
  const entry* ps = e->psect && e->psect->attr ? e->psect : nullptr;
  const char* pn = ps ? psect_label(ps) : "(abs)";
  uint32_t d = ps ? delta_of(ps->attr) : 1;
  if (opt.map_selector)
    map_printf(" %-*s %4.4lX:%*.*lX", P, pn, static_cast<unsigned long>(ps ? ps->attr->selector : 0), D - 5, D - 5,
               static_cast<unsigned long>(e->value / d));
  else
    map_printf(" %-*s %*.*lX", P, pn, D, D, static_cast<unsigned long>(e->value / d));
}

void symbol_table(int D) {
  // The selector takes four digits and a colon, hence 5 more columns. symbol_entry subtracts the
  // same 5 to get the address digits back, so the two must change together.
  if (opt.map_selector) D += 5;
  std::vector<const entry*> list;
  symtab_each([&](entry* e) {
    if (!is_symbol(e)) return;
    if (opt.order != MO_CLASS && opt.order != MO_SPACE && strncmp(e->name, "fast_interrupt", 14) == 0) return;
    // The class and space listings below read e->psect->attr without a check, so symbols lacking
    // either must be dropped here.
    if ((opt.order == MO_CLASS || opt.order == MO_SPACE) && !(e->psect && e->psect->attr)) return;
    list.push_back(e);
  });
  // Every order but MO_NAME sorts by value, with names settling ties. The grouped listings inherit
  // this order inside each group.
  bool by_value = opt.order != MO_NAME;
  std::stable_sort(list.begin(), list.end(), [by_value](const entry* a, const entry* b) {
    if (by_value && a->value != b->value) return a->value < b->value;
    return strcmp(a->name, b->name) < 0;
  });
  // P starts at 5, the length of "(abs)".
  int N = 0, P = 5;
  for (const entry* e : list) N = std::max(N, static_cast<int>(strlen(e->name)));
  for (const entry* e : L.psect_list) P = std::max(P, static_cast<int>(strlen(e->name)));
  map_printf("\n");
  // Centres the 12-character title: a width of 80 gives 34 leading blanks.
  if (opt.width > 12) map_printf("%*s", (opt.width - 12) / 2, "");
  map_printf("Symbol Table\n\n");
  if (opt.order == MO_CLASS) {
    // The sorted symbols of each class, and of each psect without a class,
    // gathered in one pass.
    std::unordered_map<const entry*, std::vector<const entry*>> of_class, of_psect;
    for (const entry* e : list) {
      if (e->psect->attr->cls) of_class[e->psect->attr->cls].push_back(e);
      else of_psect[e->psect].push_back(e);
    }
    auto rows = [&](const std::unordered_map<const entry*, std::vector<const entry*>>& of, const entry* key) {
      auto it = of.find(key);
      // A class or psect without symbols keeps its heading and gets no rows.
      if (it == of.end()) return;
      for (const entry* e : it->second) map_printf("        "), symbol_entry(e, N, P, D), map_printf("\n");
    };
    for (const entry* c : L.psect_list) {
      if (!is_class(c)) continue;
      map_printf("\nCLASS   %-15s\n", c->name);
      rows(of_class, c);
    }
    for (const entry* p : L.psect_list) {
      if (!is_psect(p) || p->attr->cls || p->alias) continue;
      map_printf("\nPSECT   %-9s\n", psect_label(p));
      rows(of_psect, p);
    }
    return;
  }
  if (opt.order == MO_SPACE) {
    for (int space = 0; space < 256; space++) {
      bool any = false;
      for (const entry* e : list) {
        const psect_attr* a = e->psect->attr;
        // A class's space takes precedence over the psect's own, as in the class table.
        uint8_t s = a->cls ? a->cls->attr->space : a->space;
        if (s != space) continue;
        if (!any) map_printf("\nSPACE   %d\n", space);
        any = true;
        map_printf("        "), symbol_entry(e, N, P, D), map_printf("\n");
      }
      if (!any) return;
    }
    return;
  }
  // The 3 covers the two blanks inside an entry and one more column. A width of 80 with N 12, P 9
  // and D 4 gives 79 / 28 = 2 symbols per line. Very long names can bring this to 0, so it is
  // raised to 1.
  int per_line = (opt.width - 1) / (N + P + D + 3);
  if (per_line < 1) per_line = 1;
  int k = 0;
  for (const entry* e : list) {
    if (k) map_printf("  ");
    symbol_entry(e, N, P, D);
    if (++k == per_line) map_printf("\n"), k = 0;
  }
  // Ends a last line that was not filled; a full one has already been ended and left k at 0.
  if (k) map_printf("\n");
}

}  // namespace

void map_tables() {
  class_table();
  segment_table();
  // Computed once so the unused ranges and the symbol table print addresses with the same number
  // of digits.
  int D = address_digits();
  unused_ranges(D);
  symbol_table(D);
}
