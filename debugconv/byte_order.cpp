// Integers of 1, 2, 4 and 8 bytes in the byte order chosen once per run
// (little-endian unless -b, or an ELF input, says big), and the LEB128
// numbers of DWARF. The two orders are a table of six operations each;
// the generic get_ and put_ functions index it by byte_order.
#include <cstdint>

#include "vantrel.h"

int byte_order = 0;

namespace {

uint16_t le_get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le_get32(const uint8_t* p) { return le_get16(p) | static_cast<uint32_t>(le_get16(p + 2)) << 16; }
uint64_t le_get64(const uint8_t* p) { return le_get32(p) | static_cast<uint64_t>(le_get32(p + 4)) << 32; }
uint16_t be_get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be_get32(const uint8_t* p) { return static_cast<uint32_t>(be_get16(p)) << 16 | be_get16(p + 2); }
uint64_t be_get64(const uint8_t* p) { return static_cast<uint64_t>(be_get32(p)) << 32 | be_get32(p + 4); }

uint8_t* le_put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return p + 2;
}
uint8_t* le_put32(uint8_t* p, uint32_t v) { return le_put16(le_put16(p, v), v >> 16); }
uint8_t* le_put64(uint8_t* p, uint64_t v) {
  return le_put32(le_put32(p, static_cast<uint32_t>(v)), static_cast<uint32_t>(v >> 32));
}
uint8_t* be_put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
  return p + 2;
}
uint8_t* be_put32(uint8_t* p, uint32_t v) { return be_put16(be_put16(p, v >> 16), v); }
uint8_t* be_put64(uint8_t* p, uint64_t v) {
  return be_put32(be_put32(p, static_cast<uint32_t>(v >> 32)), static_cast<uint32_t>(v));
}

struct order_ops {
  uint16_t (*get16)(const uint8_t*);
  uint32_t (*get32)(const uint8_t*);
  uint64_t (*get64)(const uint8_t*);
  uint8_t* (*put16)(uint8_t*, uint32_t);
  uint8_t* (*put32)(uint8_t*, uint32_t);
  uint8_t* (*put64)(uint8_t*, uint64_t);
};

constexpr order_ops orders[2] = {
    {le_get16, le_get32, le_get64, le_put16, le_put32, le_put64},
    {be_get16, be_get32, be_get64, be_put16, be_put32, be_put64},
};

const order_ops& ops() { return orders[byte_order ? 1 : 0]; }

}  // namespace

uint8_t get_u8(const uint8_t* p) { return *p; }
uint8_t* put_u8(uint8_t* p, uint32_t v) {
  *p = static_cast<uint8_t>(v);
  return p + 1;
}
uint16_t get_u16(const uint8_t* p) { return ops().get16(p); }
uint32_t get_u32(const uint8_t* p) { return ops().get32(p); }
uint64_t get_u64(const uint8_t* p) { return ops().get64(p); }
uint8_t* put_u16(uint8_t* p, uint32_t v) { return ops().put16(p, v); }
uint8_t* put_u32(uint8_t* p, uint32_t v) { return ops().put32(p, v); }
uint8_t* put_u64(uint8_t* p, uint64_t v) { return ops().put64(p, v); }

// Returns the number of bytes written minus one (the bytes with the 0x80 bit).
int put_uleb128(uint8_t** cursor, uint64_t v) {
  int n = 0;
  for (; v > 127; v >>= 7, n++) *(*cursor)++ = static_cast<uint8_t>((v & 0x7F) | 0x80);
  *(*cursor)++ = static_cast<uint8_t>(v);
  return n;
}

int put_sleb128(uint8_t** cursor, int64_t v) {
  for (int n = 0;; n++) {
    uint8_t byte = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
    if ((v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40))) {
      *(*cursor)++ = byte;
      return n;
    }
    *(*cursor)++ = static_cast<uint8_t>(byte | 0x80);
  }
}

// Bits shifted past 64 are dropped; a number that runs into end stops there.
static uint64_t leb128(const uint8_t** cursor, const uint8_t* end, bool* ok, unsigned* shift, uint8_t* last) {
  uint64_t v = 0;
  *shift = 0;
  *last = 0;
  *ok = false;
  while (*cursor < end) {
    *last = *(*cursor)++;
    if (*shift < 64) v |= static_cast<uint64_t>(*last & 0x7F) << *shift;
    *shift += 7;
    if (*last < 0x80) {
      *ok = true;
      break;
    }
  }
  return v;
}

uint64_t get_uleb128(const uint8_t** cursor, const uint8_t* end, bool* ok) {
  unsigned shift;
  uint8_t last;
  return leb128(cursor, end, ok, &shift, &last);
}

int64_t get_sleb128(const uint8_t** cursor, const uint8_t* end, bool* ok) {
  unsigned shift;
  uint8_t last;
  uint64_t v = leb128(cursor, end, ok, &shift, &last);
  if (shift < 64 && (last & 0x40)) v |= ~static_cast<uint64_t>(0) << shift;
  return static_cast<int64_t>(v);
}
