// The binary layouts: a plain image (-B) whose first byte is the -B address
// (else the lowest written address), and the image behind the 32-byte "HL"
// header (-H). Gaps between written ranges take the fill pattern with -F,
// else zero bytes; with -F and a fill end the file is padded up to it.
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "purlow.h"

namespace {

uint64_t file_at = 0;   // file offset the next byte goes to
int64_t file_base = 0;  // address of file offset 0

// Gap bytes up to the address a (exclusive).
void gap_to(uint64_t a) {
  uint8_t buf[1024];
  while (file_at < static_cast<uint64_t>(static_cast<int64_t>(a) - file_base)) {
    uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(a) - file_base) - file_at;
    if (n > sizeof buf) n = sizeof buf;
    for (uint64_t i = 0; i < n; i++)
      buf[i] = P.set.has_fill ? fill_byte(static_cast<uint32_t>(file_base + static_cast<int64_t>(file_at + i))) : 0;
    out_bytes(buf, n);
    file_at += n;
  }
}

void run(const page* p, uint32_t from, uint32_t to) {
  if (static_cast<int64_t>(from) < file_base + static_cast<int64_t>(file_at)) {
    msg_report(MSG_IMAGE_TOO_BIG);   // data below the file's first address
    msg_exit(1);
  }
  gap_to(from);
  uint32_t base = p->number * PAGE_SIZE;
  out_bytes(p->data + (from - base), to - from);
  file_at += to - from;
}

}  // namespace

// Writes the image with address a at file offset a - base, from file offset
// `from` on (what lies before it the caller has written): each page from its
// lowest to its highest written byte (unwritten bytes there hold the fill
// pattern, zero without -F), the gaps between pages in the fill pattern.
uint64_t write_binary_from(int64_t base, uint64_t from, bool pad_to_fill_end) {
  file_base = base;
  file_at = from;
  for (uint32_t i = 0; i < P.img.n_pages; i++) run(P.img.pages[i], P.img.pages[i]->low, P.img.pages[i]->high);
  if (pad_to_fill_end && P.set.has_fill && P.set.has_fill_end) gap_to(P.set.fill_end);
  return file_at;
}

void write_binary(int64_t base, bool pad_to_fill_end) { write_binary_from(base, 0, pad_to_fill_end); }

// -B: the file begins at the -B address, else at the lowest written address.
void write_plain_binary() {
  int64_t base = P.set.has_binary_base ? P.set.binary_base : lowest_written();
  write_binary(base, true);
}

// -H: "HL", an identification text, the header length, the image length and the machine name.
void write_hl_header() {
  uint8_t h[32] = {'H', 'L', 'Q', 'U', 'I', 'L', '1', '8'};
  put_long(h + 8, 32);
  uint64_t length = P.img.top;
  if (P.set.has_fill_end && P.set.fill_end > length) length = P.set.fill_end;
  put_long(h + 12, static_cast<uint32_t>(length));
  size_t n = strlen(P.machine);
  memcpy(h + 16, P.machine, n < 15 ? n : 15);
  out_bytes(h, sizeof h);
  write_binary_from(-32, 32, true);
}
