// The hex tool's Intel HEX writer. Cells that hold data are written in
// address order, a record of up to the -FORMAT length ending at a cell
// without data, at a break between blocks, at each 64 KB boundary and at
// each -BREAK address. INHX8M stops below 64 KB; the other formats write an
// extended linear address record whenever bits 16-31 change (INHX032 also
// before the first record).
#include "ferrin.h"
#include "ihex.h"

namespace {

struct hex_writer {
  FILE* out = nullptr;
  uint32_t upper = 0;             // bits 16-31 of the last address record
  bool first = true;              // no record written yet
  uint32_t address = 0;           // address of the open record
  int count = 0;                  // bytes in it
  uint8_t data[128] = {};         // its bytes
  bool breaks_used[MAX_BREAKS] = {};
  bool ok = true;                 // no write failed
};

void flush(hex_writer* w) {
  if (w->count == 0) return;
  uint32_t upper = w->address >> 16;
  if (R.format != FORMAT_INHX8M && (upper != w->upper || (w->first && R.format == FORMAT_INHX032))) {
    w->ok &= ihex_write_linear(w->out, static_cast<uint16_t>(upper));
    w->upper = upper;
  }
  w->first = false;
  w->ok &= ihex_write(w->out, IHEX_DATA, static_cast<uint16_t>(w->address), w->data, static_cast<uint8_t>(w->count));
  w->count = 0;
}

// True (once) when a is a -BREAK address.
bool take_break(hex_writer* w, uint32_t a) {
  for (int i = 0; i < R.n_breaks; i++)
    if (!w->breaks_used[i] && R.breaks[i] == a) return w->breaks_used[i] = true;
  return false;
}

void add_cell(hex_writer* w, uint32_t a, uint8_t data) {
  if (w->count > 0 && (a != w->address + static_cast<uint32_t>(w->count) || w->count >= R.record_length ||
                       (a & 0xFFFF) == 0 || take_break(w, a)))
    flush(w);
  if (w->count == 0) w->address = a;
  w->data[w->count++] = data;
}

}  // namespace

bool write_hex(FILE* out) {
  hex_writer w;
  w.out = out;
  for (block* b = image_next_block(&R.img, 0); b; b = image_after(&R.img, b)) {
    for (uint32_t i = 0; i < BLOCK_SIZE; i++) {
      uint32_t a = b->base + i;
      const cell* c = &b->cells[i];
      if ((c->attr & KIND_MASK) == KIND_UNUSED || c->attr == KIND_DELETED) {
        flush(&w);
        continue;
      }
      if (R.format == FORMAT_INHX8M && a > 0xFFFF) goto done;
      add_cell(&w, a, c->data);
    }
  }
done:
  flush(&w);
  if (fputs(":00000001FF\n", out) < 0) w.ok = false;
  return w.ok && fflush(out) == 0 && !ferror(out);
}
