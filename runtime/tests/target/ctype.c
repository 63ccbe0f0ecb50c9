/* The character classes on the target against the host C library (the "C"
   locale) over all 256 values of unsigned char: for each class the number
   of members (2 bytes) and a CRC-16 of its 256 answers as bits (2 bytes);
   for toupper and tolower a CRC-16 of the 256 results. */
#include <ctype.h>
#include "e2e.h"

#ifndef E2E_TARGET
#define isascii(c) (((c) & ~0x7F) == 0)
#endif

static u16 crc;
static void crc_bit(u8 b)
{
  crc = ((crc ^ b) & 1) ? U16((crc >> 1) ^ 0xA001) : U16(crc >> 1);
}

static void crc_byte(u8 v)
{
  u8 k;
  for (k = 0; k < 8; k++) {
    crc_bit(v & 1);
    v >>= 1;
  }
}

#define CLASS(f) \
  do { \
    u16 c, n = 0; \
    crc = 0xFFFF; \
    for (c = 0; c < 256; c++) { \
      u8 in = f(c) != 0; \
      n += in; \
      crc_bit(in); \
    } \
    CHECK16(n); \
    CHECK16(crc); \
  } while (0)

#define MAP(f) \
  do { \
    u16 c; \
    crc = 0xFFFF; \
    for (c = 0; c < 256; c++) crc_byte(U8(f(c))); \
    CHECK16(crc); \
  } while (0)

void main(void)
{
  CLASS(isalpha);
  CLASS(isupper);
  CLASS(islower);
  CLASS(isdigit);
  CLASS(isxdigit);
  CLASS(isspace);
  CLASS(ispunct);
  CLASS(isalnum);
  CLASS(isprint);
  CLASS(isgraph);
  CLASS(iscntrl);
  CLASS(isascii);
  MAP(toupper);
  MAP(tolower);
  CHECK8(toupper(-1) == -1);
  CHECK8(isalpha(-1) != 0);
  done();
}
