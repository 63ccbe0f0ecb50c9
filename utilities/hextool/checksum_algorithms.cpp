// The sixteen checksum algorithms of -CK: byte and word sums added or
// subtracted (1..4 and -1..-4), two CRC forms (±5, ±6) and two Fletcher-style
// sums of bytes (±7) and of 16-bit words (±8); the positive forms of 7 and 8
// fold their sums every 256 steps, the negative ones never. All arithmetic is
// 32-bit unsigned.
#include "checksum_algorithms.h"

static bool is_crc(int alg) { return alg == 5 || alg == -5 || alg == 6 || alg == -6; }
static bool is_fletcher(int alg) { return alg == 7 || alg == -7 || alg == 8 || alg == -8; }

void ck_begin(ck_state* st, int algorithm, uint32_t offset) {
  *st = ck_state();
  st->algorithm = algorithm;
  if (is_crc(algorithm))
    st->poly = offset;
  else if (!is_fletcher(algorithm))
    st->g = offset;
}

// One step of a CRC: the conditional XOR, then the algorithm's own shift.
static void crc_step(ck_state* st) {
  if (st->poly <= 0xFFFF && (st->g & 1)) st->g ^= st->poly;
  switch (st->algorithm) {
    case 5: st->g <<= 1; if (st->g & 0x1000000) st->g |= 1; break;
    case 6: st->g = st->g << 1 | st->g >> 31; break;
    default: st->g >>= 1; break;   // -5, -6
  }
}

static void crc_steps(ck_state* st, int n) {
  for (int i = 0; i < n; i++) crc_step(st);
}

static uint32_t fold8(uint32_t x) { return (x & 0xFF) + ((x >> 8) & 0xFF); }
static uint32_t fold16(uint32_t x) { return (x & 0xFFFF) + (x >> 16); }

void ck_update(ck_state* st, uint8_t b, uint32_t a) {
  uint32_t v = b;
  switch (st->algorithm) {
    case 1: case 2: case 3: case 4: st->g += v << (8 * (a % static_cast<uint32_t>(st->algorithm))); break;
    case -1: case -2: case -3: case -4: st->g -= v << (8 * (a % static_cast<uint32_t>(-st->algorithm))); break;
    case 5: case -5: st->g |= v << 16; crc_steps(st, 8); break;
    case 6: case -6: {
      bool high = (a % 2 == 0) == (st->algorithm == 6);
      st->g |= v << (high ? 24 : 16);
      if (a % 2) crc_steps(st, 16);
      break;
    }
    case 7: case -7:
      st->n++;
      st->g += v;
      st->s += st->g;
      if (st->n == 256 && st->algorithm == 7) st->s = fold8(st->s), st->g = fold8(st->g), st->n = 0;
      break;
    case 8: case -8:
      st->g += v << (8 * (a % 2));
      if (a % 2 == 0) break;
      st->n++;
      st->s += st->g;
      if (st->n == 256 && st->algorithm == 8) st->s = fold16(st->s), st->g = fold16(st->g), st->n = 0;
      break;
    default: break;   // an unknown algorithm (reported) leaves the value alone
  }
}

uint32_t ck_finish(ck_state* st) {
  switch (st->algorithm) {
    case 5: case -5: case 6: case -6: crc_steps(st, 15); return st->g;
    case 7:
      if (st->n) st->s = fold8(st->s), st->g = fold8(st->g);
      st->s = fold8(st->s), st->g = fold8(st->g);
      return st->s << 8 | (st->g & 0xFF);
    case -7: return st->s << 8 | (st->g & 0xFF);
    case 8:
      if (st->n) st->s = fold16(st->s), st->g = fold16(st->g);
      st->s = fold16(st->s), st->g = fold16(st->g);
      return st->s << 16 | (st->g & 0xFFFF);
    case -8: return st->s << 16 | (st->g & 0xFFFF);
    default: return st->g;
  }
}

