// purlow's memory image: 1 KB pages of data and written-flags, at most 4000
// of them, all held in memory. New pages start with the fill pattern;
// store_bytes warns once per page piece when it changes a written byte.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "purlow.h"
#include "xalloc.h"

void image_reset(image* img) {
  for (uint32_t i = 0; i < img->n_pages; i++) free(img->pages[i]);
  for (uint16_t*& t : img->index) {
    free(t);
    t = nullptr;
  }
  img->n_pages = 0;
  img->top = 0;
}

page* find_page(const image* img, uint32_t number) {
  const uint16_t* t = img->index[number >> 10];
  return t && t[number & 1023] ? img->pages[t[number & 1023] - 1] : nullptr;
}

// The fill pattern: the fill value laid out as a number in the object's
// order (16-bit when it fits 16 bits, else 32-bit), repeated.
uint8_t fill_byte(uint32_t address) {
  uint32_t v = P.set.fill;
  if (v <= 0xFF) return static_cast<uint8_t>(v);
  if (v <= 0xFFFF) return static_cast<uint8_t>(v >> (P.order.order2[1] == (address & 1) ? 8 : 0));
  for (int k = 0; k < 4; k++)
    if (P.order.order4[k] == (address & 3)) return static_cast<uint8_t>(v >> (8 * k));
  return 0;
}

static page* new_page(uint32_t number) {
  image* img = &P.img;
  if (img->n_pages >= MAX_PAGES) {
    msg_report(MSG_IMAGE_TOO_BIG);
    msg_exit(1);
  }
  page* p = xnew<page>();
  p->number = number;
  p->low = (number + 1) * PAGE_SIZE;
  p->high = number * PAGE_SIZE;
  for (uint32_t i = 0; i < PAGE_SIZE; i++) p->data[i] = fill_byte(number * PAGE_SIZE + i);
  uint16_t*& t = img->index[number >> 10];
  if (!t) t = xnew_array<uint16_t>(1024);
  img->pages[img->n_pages++] = p;
  t[number & 1023] = static_cast<uint16_t>(img->n_pages);
  return p;
}

// One piece within a page.
static void store_piece(page* p, const uint8_t* data, uint32_t address, uint32_t count) {
  uint32_t at = address - p->number * PAGE_SIZE;
  for (uint32_t i = 0; i < count; i++) {
    if (p->written[at + i] && p->data[at + i] != data[i]) {
      msg_report(MSG_OVERWRITTEN, static_cast<unsigned long>(address + i), p->data[at + i], data[i]);
      break;
    }
  }
  memcpy(p->data + at, data, count);
  memset(p->written + at, 1, count);
  if (address < p->low) p->low = address;
  if (address + count > p->high) p->high = address + count;
}

void store_bytes(const uint8_t* data, uint32_t address, uint32_t count) {
  if (count == 0) return;
  if (static_cast<uint64_t>(address) + count > 0x100000000ull) {
    msg_report(MSG_IMAGE_TOO_BIG);
    msg_exit(1);
  }
  while (count > 0) {
    uint32_t number = address / PAGE_SIZE;
    uint32_t room = (number + 1) * PAGE_SIZE - address;
    uint32_t n = count < room ? count : room;
    page* p = find_page(&P.img, number);
    if (!p) p = new_page(number);
    store_piece(p, data, address, n);
    if (static_cast<uint64_t>(address) + n > P.img.top) P.img.top = static_cast<uint64_t>(address) + n;
    data += n;
    address += n;
    count -= n;
  }
}

uint8_t image_byte(uint32_t address) {
  const page* p = find_page(&P.img, address / PAGE_SIZE);
  return p ? p->data[address % PAGE_SIZE] : fill_byte(address);
}

static int by_number(const void* a, const void* b) {
  uint32_t x = (*static_cast<page* const*>(a))->number, y = (*static_cast<page* const*>(b))->number;
  return x < y ? -1 : x > y;
}

// Sorts the pages by number and rebuilds the index to match.
void sort_pages(image* img) {
  qsort(img->pages, img->n_pages, sizeof img->pages[0], by_number);
  for (uint32_t i = 0; i < img->n_pages; i++) {
    uint32_t n = img->pages[i]->number;
    img->index[n >> 10][n & 1023] = static_cast<uint16_t>(i + 1);
  }
}

uint32_t start_address() { return P.start != 0xFFFFFFFF ? P.start : lowest_written(); }

uint32_t lowest_written() {
  uint32_t low = 0xFFFFFFFF;
  for (uint32_t i = 0; i < P.img.n_pages; i++)
    if (P.img.pages[i]->low < low) low = P.img.pages[i]->low;
  return low == 0xFFFFFFFF ? 0 : low;
}

void put_word(uint8_t* p, uint16_t v) { put_u16(&P.out_order, p, v); }
void put_long(uint8_t* p, uint32_t v) { put_u32(&P.out_order, p, v); }
