// Printing: identifiers sorted by name, each identifier's mentions sorted by
// file name and line, on pages of the chosen length and width.
//
// A page begins with two line ends, "Cross reference listing: <heading>",
// "Page" right-aligned in a field of width - heading length - 38, a blank,
// the page number ("%3d") and three line ends: five lines. Every later line
// end counts one; when the count reaches the page length - 5 a form feed
// ends the page. Blocks of identifiers are separated by a blank line.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "crossref.h"

namespace {

const char* const PAGE_HEAD = "\n\nCross reference listing: %s%*s %3d\n\n\n";
const int PAGE_HEAD_LINES = 5;
const int FOOT_LINES = 5;
const char* const NUMBER = "%5d%c";

struct pager {
  FILE* out = nullptr;
  const xref* x = nullptr;
  int page = 0;
  int lines = 0;              // lines used on the open page
  bool page_open = false;
  size_t column = 0;          // of the current output line
};

void page_head(pager* p) {
  const char* h = p->x->heading ? p->x->heading : "";
  p->page++;
  fprintf(p->out, PAGE_HEAD, h, p->x->page_width - static_cast<int>(strlen(h)) - 38, "Page", p->page);
  p->lines = PAGE_HEAD_LINES;
  p->page_open = true;
}

// Every output line starts on an open page.
void line_start(pager* p) {
  if (!p->page_open) page_head(p);
}

void line_end(pager* p) {
  putc('\n', p->out);
  p->column = 0;
  if (++p->lines >= p->x->page_length - FOOT_LINES) {
    putc('\f', p->out);
    p->page_open = false;
  }
}

void put_padded(pager* p, const char* text, size_t width) {
  fprintf(p->out, "%-*s", static_cast<int>(width), text);
  p->column += std::max(width, strlen(text));
}

const char* file_name(const xref_ref& r) { return r.file ? r.file->name : ""; }

bool ref_before(const xref_ref& a, const xref_ref& b) {
  int c = strcmp(file_name(a), file_name(b));
  return c != 0 ? c < 0 : a.line < b.line;
}

// -X: the pattern is a prefix of the name, a digit in it matching any digit.
bool matches_pattern(const char* name, const char* pattern) {
  for (; *pattern; pattern++, name++) {
    if (!*name) return false;
    bool digit = isdigit(static_cast<unsigned char>(*pattern));
    if (digit ? !isdigit(static_cast<unsigned char>(*name)) : *name != *pattern) return false;
  }
  return true;
}

bool is_listed(const xref* x, const xref_name* e) {
  if (e->kind != XK_IDENT || e->is_stop || e->refs.empty()) return false;
  for (const char* pattern : x->omit_idents)
    if (matches_pattern(e->name, pattern)) return false;
  return true;
}

// One file's line of an identifier block (with its continuation lines).
// Equal numbers are printed once, marked '#' when any of them is a definition.
// The width is checked before every number, the first included: names too
// wide for the page leave their numbers to the continuation lines.
void file_refs(pager* p, const char* ident, const xref_ref* r, size_t n) {
  size_t name_width = p->x->longest_name + 2, numbers = name_width + p->x->longest_file + 2;
  line_start(p);
  put_padded(p, ident, name_width);
  put_padded(p, file_name(r[0]), p->x->longest_file + 2);
  for (size_t i = 0; i < n; i++) {
    uint8_t flags = r[i].flags;
    while (i + 1 < n && r[i + 1].line == r[i].line) flags |= r[++i].flags;
    if (p->column + 8 > static_cast<size_t>(p->x->page_width)) {
      line_end(p);
      line_start(p);
      put_padded(p, "", numbers);
    }
    fprintf(p->out, NUMBER, r[i].line, flags & XREF_DEFINITION ? '#' : ' ');
    p->column += 6;
  }
  line_end(p);
}

void ident_block(pager* p, xref_name* e) {
  std::stable_sort(e->refs.begin(), e->refs.end(), ref_before);
  const xref_ref* r = e->refs.data();
  size_t n = e->refs.size();
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && r[j].file == r[i].file) j++;
    file_refs(p, i == 0 ? e->name : "", r + i, j - i);
    i = j;
  }
}

}  // namespace

void xref_print(xref* x, FILE* out) {
  std::vector<xref_name*> names;
  for (uint32_t b = 0; b < XREF_BUCKETS; b++)
    for (xref_name* e = x->buckets[b]; e; e = e->next)
      if (is_listed(x, e)) names.push_back(e);
  std::sort(names.begin(), names.end(), [](const xref_name* a, const xref_name* b) {
    return strcmp(a->name, b->name) < 0;
  });
  pager p;
  p.out = out;
  p.x = x;
  for (xref_name* e : names) {
    if (p.page_open) {       // a blank line between blocks
      line_start(&p);
      line_end(&p);
    }
    ident_block(&p, e);
  }
  if (p.page_open) putc('\f', out);
}
