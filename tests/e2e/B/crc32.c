/* CRC-32 (reflected, polynomial 0xEDB88320) over a message, bit by bit and
 * through a 16-entry table of 32-bit words indexed by nibbles. */
#include "e2e.h"

u8 msg[9] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };

u32 table[16] = {
  0x00000000, 0x1DB71064, 0x3B6E20C8, 0x26D930AC, 0x76DC4190, 0x6B6B51F4, 0x4DB26158, 0x5005713C,
  0xEDB88320, 0xF00F9344, 0xD6D6A3E8, 0xCB61B38C, 0x9B64C2B0, 0x86D3D2D4, 0xA00AE278, 0xBDBDF21C
};

u32 crc32_bits(const u8 *p, u8 n)
{
  u32 crc = 0xFFFFFFFF;
  u8 i;
  while (n-- != 0) {
    crc ^= *p++;
    for (i = 0; i < 8; i++) {
      if (crc & 1)
        crc = (crc >> 1) ^ 0xEDB88320;
      else
        crc >>= 1;
    }
  }
  return ~crc;
}

u32 crc32_nibbles(const u8 *p, u8 n)
{
  u32 crc = 0xFFFFFFFF;
  while (n-- != 0) {
    crc ^= *p++;
    crc = table[U8(crc) & 15] ^ (crc >> 4);
    crc = table[U8(crc) & 15] ^ (crc >> 4);
  }
  return ~crc;
}

void main(void)
{
  CHECK32(crc32_bits(msg, 9));
  CHECK32(crc32_nibbles(msg, 9));
  CHECK32(crc32_bits(msg, 0));
  CHECK32(crc32_nibbles(msg + 3, 6));
  CHECK32(crc32_bits(msg + 3, 6));
  done();
}
