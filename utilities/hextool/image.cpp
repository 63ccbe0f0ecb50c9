// The hex tool's sparse image: 64-cell blocks found through a two-level table,
// and store_byte, the single way into it, with the rules that decide which
// store wins when two meet at one address.
#include <cstdlib>

#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

constexpr uint32_t N_CHUNKS = 0x10000;

static uint32_t chunk_of(uint32_t address) { return address >> 16; }
static uint32_t slot_of(uint32_t address) { return (address >> 6) & (CHUNK_BLOCKS - 1); }

block* image_block(const image* img, uint32_t base) {
  block_chunk* c = img->chunks[chunk_of(base)];
  return c ? c->slots[slot_of(base)] : nullptr;
}

static block* new_block(image* img, uint32_t base) {
  block_chunk*& c = img->chunks[chunk_of(base)];
  if (!c) c = xnew<block_chunk>();
  block* b = xnew<block>();
  b->base = base;
  c->slots[slot_of(base)] = b;
  img->n_blocks++;
  if (base > img->last_base) img->last_base = base;
  return b;
}

void image_init(image* img) {
  img->chunks = xnew_array<block_chunk*>(N_CHUNKS);
  img->n_blocks = 0;
  img->last_base = 0;
  new_block(img, 0);
}

void image_free(image* img) {
  if (!img->chunks) return;
  for (uint32_t c = 0; c < N_CHUNKS; c++) {
    if (!img->chunks[c]) continue;
    for (uint32_t s = 0; s < CHUNK_BLOCKS; s++) free(img->chunks[c]->slots[s]);
    free(img->chunks[c]);
  }
  free(img->chunks);
  img->chunks = nullptr;
}

block* image_next_block(const image* img, uint32_t base) {
  base &= ~(BLOCK_SIZE - 1);
  if (base > img->last_base) return nullptr;
  for (uint32_t c = chunk_of(base); c < N_CHUNKS; c++) {
    const block_chunk* chunk = img->chunks[c];
    if (chunk) {
      for (uint32_t s = c == chunk_of(base) ? slot_of(base) : 0; s < CHUNK_BLOCKS; s++)
        if (chunk->slots[s]) return chunk->slots[s];
    }
    if (c == N_CHUNKS - 1) break;
  }
  return nullptr;
}

block* image_after(const image* img, const block* b) {
  return b->base >= img->last_base ? nullptr : image_next_block(img, b->base + BLOCK_SIZE);
}

cell* find_cell(const image* img, uint32_t address) {
  block* b = image_block(img, address & ~(BLOCK_SIZE - 1));
  return b ? &b->cells[address & (BLOCK_SIZE - 1)] : nullptr;
}

const char* kind_text(uint8_t attr) {
  const char* t = R.kinds[attr & KIND_MASK].text;
  return t ? t : "";
}

// Masks whose range holds the address AND their pattern byte into the data.
static uint8_t apply_masks(uint8_t data, uint32_t address) {
  for (int i = 0; i < R.n_masks; i++) {
    const pattern_range* m = &R.masks[i];
    if (address >= m->start && address <= m->end) data &= m->bytes[address % m->length];
  }
  return data;
}

// A cell takes the new byte when it was empty, when a checksum result, a
// replaced or deleted opcode arrives, or when the store is forced. Otherwise
// a different byte from anything but a fill is a conflict between the two
// owners, unless the cell's owner was forced.
void store_byte(uint8_t data, uint32_t address, uint8_t attr) {
  data = apply_masks(data, address);
  uint32_t base = address & ~(BLOCK_SIZE - 1);
  block* b = image_block(&R.img, base);
  if (!b) b = new_block(&R.img, base);
  cell* c = &b->cells[address - base];
  uint8_t old = c->attr;
  if ((attr & ATTR_FORCED) && (old & ATTR_FORCED) && c->data != data)
    msg_report(MSG_FORCED_CONFLICT, address, kind_text(old), kind_text(attr));
  if (old == 0 || (attr & KIND_MASK) == KIND_CHECKSUM || attr == KIND_REPLACED || attr == KIND_DELETED ||
      (attr & ATTR_FORCED)) {
    c->data = data;
    c->attr = attr;
    return;
  }
  if (attr != KIND_FILL && !(old & ATTR_FORCED) && c->data != data)
    msg_report(MSG_DATA_CONFLICT, address, kind_text(old), kind_text(attr));
}

// Cells that end up holding data: neither unused nor deleted.
uint32_t count_data_cells(const image* img) {
  uint32_t total = 0;
  for (block* b = image_next_block(img, 0); b; b = image_after(img, b))
    for (const cell& c : b->cells)
      if ((c.attr & KIND_MASK) != KIND_UNUSED && (c.attr & KIND_MASK) != KIND_DELETED) total++;
  return total;
}
