// The edits applied after the inputs are read: find / replace / delete,
// serial numbers, strings and fills. Searches and data-only fills walk the
// blocks that exist, so a wide range costs no more than the data it holds.
#include <cstdio>
#include <cstring>

#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"

// ---- find / replace / delete -----------------------------------------------

// The width cells from a, first the most significant; false when one is
// missing or holds neither input nor forced data.
static bool read_code_at(uint32_t a, int width, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < width; i++) {
    const cell* c = find_cell(&R.img, a + static_cast<uint32_t>(i));
    if (!c || c->attr < KIND_INPUT) return false;
    v = v << 8 | c->data;
  }
  *value = v;
  return true;
}

static void store_code_at(uint32_t a, int width, uint64_t value, uint8_t attr) {
  for (int i = 0; i < width; i++)
    store_byte(static_cast<uint8_t>(value >> (8 * (width - 1 - i))), a + static_cast<uint32_t>(i), attr);
}

static uint32_t low_bits(uint64_t v, int width) {
  return width >= 4 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(v & ((1u << (8 * width)) - 1));
}

// One try at a; a hit is warned about, logged and replaced or deleted.
static void try_find(find_spec* f, uint32_t a, FILE* log) {
  uint64_t value = 0;
  if (!read_code_at(a, f->width, &value)) return;
  if ((low_bits(value, f->width) & f->mask) != (f->code & f->mask)) return;
  f->hits++;
  int digits = 2 * f->width;
  if (f->warn) msg_report(MSG_FOUND, f->title, digits, static_cast<unsigned long>(value), static_cast<unsigned long>(a));
  if (log) fprintf(log, "\n  found (%0*lXh) at address %lXh", digits, static_cast<unsigned long>(value), static_cast<unsigned long>(a));
  if (f->replace_mask) {
    // Only the low 32 bits take part; wider codes keep their upper bytes.
    uint32_t low = (low_bits(value, f->width) & ~f->replace_mask) | (f->replace & f->replace_mask);
    uint64_t keep = f->width > 4 ? value & ~static_cast<uint64_t>(0xFFFFFFFF) : 0;
    uint64_t now = keep | low_bits(low, f->width);
    store_code_at(a, f->width, now, KIND_REPLACED);
    if (log) fprintf(log, ", replaced with (%0*lXh)", digits, static_cast<unsigned long>(now));
  } else if (f->is_delete) {
    store_code_at(a, f->width, 0, KIND_DELETED);
    if (log) fprintf(log, " and deleted");
  }
}

// Tries every aligned address of the range whose code lies wholly inside it,
// block by block (an address no block holds cannot match).
static void run_find(find_spec* f, FILE* log) {
  if (log)
    fprintf(log, "\n Search results for %s (%0*lXh & %0*lXh):", f->title, 2 * f->width,
            static_cast<unsigned long>(f->code), 2 * f->width, static_cast<unsigned long>(f->mask));
  uint64_t align = f->align;
  uint64_t first = (f->start + align - 1) / align * align;
  uint64_t end = static_cast<uint64_t>(f->end) + 1;   // one past the range
  uint64_t width = static_cast<uint64_t>(f->width);
  uint64_t last = end >= width ? end - width : 0;
  for (uint64_t a = first; end >= width && a <= last;) {
    block* b = image_next_block(&R.img, static_cast<uint32_t>(a));
    if (!b) break;
    if (b->base > a) {
      a = first + (b->base - first + align - 1) / align * align;
      continue;
    }
    uint64_t block_end = static_cast<uint64_t>(b->base) + BLOCK_SIZE;
    for (; a < block_end && a <= last; a += align) try_find(f, static_cast<uint32_t>(a), log);
  }
  if (log && f->hits == 0) fprintf(log, "\n  No occurances found.");
}

void run_finds(FILE* log) {
  if (log) fprintf(log, "### OP Code find / replace / delete results ###");
  for (int i = R.n_finds - 1; i >= 0; i--) run_find(&R.finds[i], log);
  if (log) fprintf(log, "\n\n");
}

// ---- serial numbers and strings --------------------------------------------

void run_serials() {
  for (int i = R.n_serials - 1; i >= 0; i--) {
    const serial_spec* s = &R.serials[i];
    uint32_t address = s->address;
    uint64_t value = s->value;
    for (uint32_t r = 0; r < s->repetitions; r++) {
      store_code_at(address, s->width, value, static_cast<uint8_t>(KIND_SERIAL | s->forced));
      address += static_cast<uint32_t>(s->interval);
      value += static_cast<uint64_t>(s->increment);
    }
  }
}

// -STRING: each character and the closing NUL, each followed by the trailing code.
static void store_string(const string_spec* s) {
  uint32_t a = s->address;
  uint8_t forced = s->flags & ATTR_FORCED;
  size_t n = strlen(s->text);
  for (size_t i = 0; i <= n; i++) {
    store_byte(static_cast<uint8_t>(s->text[i]), a++, static_cast<uint8_t>(KIND_STRING | forced));
    store_code_at(a, s->n_trailing, s->trailing, static_cast<uint8_t>(KIND_TRAILING | forced));
    a += static_cast<uint32_t>(s->n_trailing);
  }
}

// -STRPACK: two characters to a 14-bit word c1 << 7 | c2, low byte first; the
// NUL ends the string (a pair beginning with it becomes a zero word).
static void store_packed(const string_spec* s) {
  uint32_t a = s->address;
  uint8_t attr = static_cast<uint8_t>(KIND_STRING | s->flags);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(s->text);
  for (size_t i = 0;; i += 2) {
    unsigned c1 = t[i], c2 = c1 ? t[i + 1] : 0;
    unsigned word = c1 << 7 | (c2 & 0x7F);
    store_byte(static_cast<uint8_t>(word), a++, attr);
    store_byte(static_cast<uint8_t>(word >> 8), a++, attr);
    if (c1 == 0 || c2 == 0) break;
  }
}

void run_strings() {
  for (int i = R.n_strings - 1; i >= 0; i--) {
    if (R.strings[i].flags & ATTR_PACKED)
      store_packed(&R.strings[i]);
    else
      store_string(&R.strings[i]);
  }
}

// ---- fills -----------------------------------------------------------------

static void fill_span(const pattern_range* f, uint64_t from, uint64_t to) {
  for (uint64_t a = from; a <= to; a++)
    store_byte(f->bytes[a % static_cast<uint64_t>(f->length)], static_cast<uint32_t>(a), KIND_FILL);
}

// True when a cell of [from, to] holds something other than a fill or a deletion.
static bool chunk_has_data(uint64_t from, uint64_t to) {
  for (uint64_t a = from; a <= to; a++) {
    const cell* c = find_cell(&R.img, static_cast<uint32_t>(a));
    if (c && c->attr != KIND_UNUSED && c->attr != KIND_FILL && c->attr != KIND_DELETED) return true;
  }
  return false;
}

// ",data": record-sized chunks from the start rounded down; a chunk holding
// data is filled up to the range end.
static void fill_data_only(const pattern_range* f) {
  uint64_t len = static_cast<uint64_t>(R.record_length);
  for (uint64_t c = f->start / len * len; c <= f->end;) {
    block* b = image_next_block(&R.img, static_cast<uint32_t>(c));
    if (!b || b->base > f->end) break;
    if (b->base > c + len - 1) {
      c = b->base / len * len;
      continue;
    }
    uint64_t to = c + len - 1 < f->end ? c + len - 1 : f->end;
    if (chunk_has_data(c, to)) fill_span(f, c, to);
    c += len;
  }
}

void run_fills() {
  for (int i = 0; i < R.n_fills; i++) {
    const pattern_range* f = &R.fills[i];
    if (f->data_only)
      fill_data_only(f);
    else
      fill_span(f, f->start, f->end);
  }
}
