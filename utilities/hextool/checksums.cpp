// -CK: checksums over address ranges of the image, stored into it before the
// output is written. Result cells are reserved first; then every pending
// checksum is computed in passes, so one checksum may cover another's result
// once that has been stored. The algorithms are in checksum_algorithms.cpp.
#include <cstdlib>
#include <cstring>

#include "checksum_algorithms.h"
#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"

// ---- parsing ---------------------------------------------------------------

// The first of c then its upper-case form in text (lower case first).
static const char* find_letter(const char* text, char c) {
  const char* p = strchr(text, c);
  return p ? p : strchr(text, c - 'a' + 'A');
}

static bool hex_after(const char* p, uint32_t* v, int* digits) {
  *v = scan_hex(&p, digits);
  return *digits > 0;
}

// 'w': the result width, negative for least significant byte first.
static void width_control(checksum_spec* c, const char* w) {
  char* end = nullptr;
  long n = strtol(w + 1, &end, 10);
  if (end == w + 1 || n == 0 || n > 4 || n < -4) {
    msg_report(MSG_CK_WIDTH);
    msg_exit(1);
  }
  c->width = static_cast<int>(n < 0 ? -n : n);
  c->big_endian = n > 0;
}

// 'g': the algorithm; ±7 give 2-byte and ±8 4-byte results.
static bool algorithm_control(checksum_spec* c, const char* g) {
  char* end = nullptr;
  long n = strtol(g + 1, &end, 0);
  if (end == g + 1) return false;
  c->algorithm = static_cast<int>(n);
  if (n == 0 || n > 8 || n < -8) msg_report(MSG_UNKNOWN_ALGORITHM, static_cast<int>(n));
  if (n == 7 || n == -7) c->width = 2;
  if (n == 8 || n == -8) c->width = 4;
  return true;
}

// "=start-end@dest[+offset][wWidth][tCode][gAlgorithm][v]"; false on a syntax error.
bool parse_checksum_option(const char* text, uint8_t forced) {
  if (R.n_checksums >= MAX_CHECKSUMS) {
    msg_report(MSG_TOO_MANY, "-CK", MAX_CHECKSUMS);
    msg_exit(1);
  }
  checksum_spec* c = &R.checksums[R.n_checksums];
  *c = checksum_spec();
  c->forced = forced;
  const char* p = text;
  int digits = 0;
  if (*p++ != '=') return false;
  c->start = scan_hex(&p, &digits);
  if (!digits || *p++ != '-') return false;
  c->end = scan_hex(&p, &digits);
  if (!digits || *p++ != '@') return false;
  c->dest = scan_hex(&p, &digits);
  if (!digits) return false;
  const char* at = p;
  if (const char* plus = strchr(at, '+'); plus && !hex_after(plus + 1, &c->offset, &digits)) return false;
  if (const char* w = find_letter(at, 'w')) width_control(c, w);
  if (const char* t = find_letter(at, 't')) {
    if (!hex_after(t + 1, &c->trailing, &digits)) return false;
    c->n_trailing = digits / 2;
  }
  if (const char* g = find_letter(at, 'g'); g && !algorithm_control(c, g)) return false;
  if (find_letter(at, 'v')) c->skip_odd = true;
  c->start = unit_address(c->start);
  c->end = unit_end(c->end);
  c->dest = unit_address(c->dest);
  if (c->end < c->start) {
    msg_report(MSG_CK_RANGE);
    msg_exit(1);
  }
  R.n_checksums++;
  return true;
}

// ---- reservation and passes ------------------------------------------------

void reserve_checksums() {
  for (int i = 0; i < R.n_checksums; i++) {
    const checksum_spec* c = &R.checksums[i];
    uint32_t a = c->dest;
    for (int k = 0; k < c->width; k++) {
      store_byte(0, a++, static_cast<uint8_t>(KIND_RESERVED | c->forced));
      for (int t = c->n_trailing - 1; t >= 0; t--)
        store_byte(static_cast<uint8_t>(c->trailing >> (8 * t)), a++, static_cast<uint8_t>(KIND_TRAILING | c->forced));
    }
  }
}

static uint32_t cut_to_width(uint32_t v, int width) { return width >= 4 ? v : v & ((1u << (8 * width)) - 1); }

static void store_result(checksum_spec* c) {
  for (int i = 0; i < c->width; i++) {
    int shift = 8 * (c->big_endian ? c->width - 1 - i : i);
    uint32_t a = c->dest + static_cast<uint32_t>(i * (c->n_trailing + 1));
    store_byte(static_cast<uint8_t>(c->result >> shift), a, KIND_CHECKSUM);
  }
  c->state = 3;
}

// Walks the cells of the range that blocks hold; false when a result cell
// not yet computed lies in it (the checksum waits for a later pass).
static bool compute(checksum_spec* c) {
  ck_state st;
  ck_begin(&st, c->algorithm, c->offset);
  block* b = image_next_block(&R.img, c->start);
  bool voids = b == nullptr || b->base > c->end;
  for (; b && b->base <= c->end; b = image_after(&R.img, b)) {
    uint64_t from = b->base < c->start ? c->start : b->base;
    uint64_t to = b->base + BLOCK_SIZE - 1ull < c->end ? b->base + BLOCK_SIZE - 1ull : c->end;
    for (uint64_t a = from; a <= to; a++) {
      if (c->skip_odd && (a & 1)) continue;
      const cell* x = &b->cells[a - b->base];
      ck_update(&st, x->data, static_cast<uint32_t>(a));
      if (x->attr == KIND_UNUSED || x->attr == KIND_DELETED) voids = true;
      if (x->attr == KIND_RESERVED) return false;
    }
  }
  if (voids) msg_report(MSG_CK_VOIDS);
  c->result = cut_to_width(ck_finish(&st), c->width);
  store_result(c);
  return true;
}

void run_checksums() {
  for (;;) {
    bool stored = false;
    const checksum_spec* waiting = nullptr;
    for (int i = 0; i < R.n_checksums; i++) {
      checksum_spec* c = &R.checksums[i];
      if (c->state == 3) continue;
      if (compute(c))
        stored = true;
      else if (!waiting)
        waiting = c;
    }
    if (!waiting) return;
    if (!stored) {
      msg_report(MSG_INDETERMINATE, waiting->start, waiting->end);
      msg_exit(1);
    }
  }
}
