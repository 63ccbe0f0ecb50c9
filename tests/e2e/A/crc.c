/* CRC-8 (polynomial 0x07) and CRC-16/CCITT (0x1021) over a message, bit by
 * bit with shifts by one and exclusive or. */
#include "e2e.h"

u8 msg[9] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };

u8 crc8(const u8 *p, u8 n)
{
  u8 crc = 0, i;
  while (n-- != 0) {
    crc ^= *p++;
    for (i = 0; i < 8; i++) {
      if (crc & 0x80)
        crc = U8((crc << 1) ^ 0x07);
      else
        crc = U8(crc << 1);
    }
  }
  return crc;
}

u16 crc16(const u8 *p, u8 n)
{
  u16 crc = 0xFFFF;
  u8 i;
  while (n-- != 0) {
    crc ^= U16(*p++ << 8);
    for (i = 0; i < 8; i++) {
      if (crc & 0x8000)
        crc = U16((crc << 1) ^ 0x1021);
      else
        crc = U16(crc << 1);
    }
  }
  return crc;
}

void main(void)
{
  CHECK16(crc8(msg, 9));
  CHECK16(crc16(msg, 9));
  CHECK16(crc8(msg, 0));
  CHECK16(crc16(msg + 4, 5));
  done();
}
