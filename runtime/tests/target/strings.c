/* The string and memory functions of the library on the target against the
   host C library: lengths 0, 1 and 255, overlapping moves both ways, the
   comparisons' signs, searches that find and miss. Large buffers are
   reported as a CRC-16 of their bytes. Every string the library reads lies
   in RAM (a pointer that may reach RAM and ROM is not compiled yet). */
#include <string.h>
#include "e2e.h"

#ifndef E2E_TARGET
#include <strings.h>
#define stricmp strcasecmp
#define strnicmp strncasecmp
#endif

unsigned char big[300];
unsigned char other[300];
char text[40];
char s_empty[] = "";
char s_abc[] = "abc";
char s_ab[] = "ab";
char s_abcx[] = "abcx";
char s_abcy[] = "abcy";
char s_a[] = "a";
char s_b[] = "b";
char s_q[] = "q";
char s_g[] = "g";
char s_hij[] = "hij";
char s_cdef[] = "cdef";
char s_defghij[] = "defghij";
char s_hi90[] = "a\x90";
char s_hi10[] = "a\x10";
char s_Hello[] = "Hello";
char s_hELLO[] = "hELLO";
char s_help[] = "help";
char s_bracket[] = "[";
char s_ABCd[] = "ABCd";
char s_abce[] = "abce";
char s_hello[] = "hello, world";
char s_wor[] = "wor";
char s_worlds[] = "worlds";
char s_low[] = "lo, w";
char s_ehl[] = "ehl";
char s_commaw[] = ",w";
char s_dw[] = "dw";
char s_xyz[] = "xyz";
char s_tokens[] = ",,one,,two;three;";
char s_seps[] = ",;";
char s_semi[] = ";";

/* The offset of p from base (both pointers into one object). */
static u16 offset(const void *p, const void *base)
{
  return U16((const unsigned char *)p - (const unsigned char *)base);
}

static u16 crc16(const unsigned char *p, u16 n)
{
  u16 crc = 0xFFFF;
  u8 k;
  while (n--) {
    crc ^= *p++;
    for (k = 0; k < 8; k++)
      crc = (crc & 1) ? U16((crc >> 1) ^ 0xA001) : U16(crc >> 1);
  }
  return crc;
}

static void fill(void)
{
  u16 i;
  for (i = 0; i < 300; i++) {
    big[i] = U8(i * 7 + 3);
    other[i] = U8(i ^ 0x5A);
  }
}

static i8 sign(int v)
{
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

static void check_big(void)
{
  CHECK16(crc16(big, 300));
}

void main(void)
{
  char *p;
  /* memcpy: 0, 1, 255 bytes; the result is its first argument. */
  fill();
  CHECK8(memcpy(big + 10, other, 0) == big + 10);
  check_big();
  memcpy(big + 10, other + 3, 1);
  check_big();
  memcpy(big + 20, other + 7, 255);
  check_big();
  /* memmove: overlapping forwards and backwards, 0, 1, 255. */
  fill();
  memmove(big + 1, big, 255);
  check_big();
  fill();
  memmove(big, big + 1, 255);
  check_big();
  fill();
  memmove(big + 30, big + 2, 255);
  CHECK8(memmove(big + 3, big + 3, 0) == big + 3);
  memmove(big + 3, big + 4, 1);
  check_big();
  /* memset: 0, 1, 255; the value is converted to unsigned char. */
  fill();
  memset(big + 5, 0x1AB, 0);
  memset(big + 6, -2, 1);
  memset(big + 40, 0x1C5, 255);
  check_big();
  /* memcmp: equal, first and last bytes differing, 0 bytes, bytes above 127. */
  fill();
  memcpy(other, big, 300);
  CHECK8(sign(memcmp(big, other, 255)));
  CHECK8(sign(memcmp(big, other, 0)));
  other[254] = U8(big[254] + 1);
  CHECK8(sign(memcmp(big, other, 255)));
  CHECK8(sign(memcmp(other, big, 255)));
  CHECK8(sign(memcmp(big, other, 254)));
  other[0] = 0x80;
  big[0] = 0x7F;
  CHECK8(sign(memcmp(big, other, 1)));
  /* memchr: found at 0 and at 254, a byte above 127, missed, 0 bytes. */
  fill();
  CHECK16(offset(memchr(big, big[0], 255), big));
  big[254] = 0xEE;
  CHECK16(offset(memchr(big + 200, 0xEE, 55), big));
  CHECK8(memchr(big + 200, 0xEE, 54) == 0);
  CHECK8(memchr(big, big[0], 0) == 0);
  CHECK16(offset(memchr(big, 0x1EE, 255), big));
  /* strlen of 0, 1 and 255 characters. */
  memset(big, 'a', 300);
  big[255] = 0;
  CHECK16(U16(strlen((char *)big)));
  CHECK16(U16(strlen((char *)big + 254)));
  CHECK16(U16(strlen((char *)big + 255)));
  /* strcpy and strcat up to 255 characters. */
  memset(other, 0, 300);
  CHECK8(strcpy((char *)other, (char *)big) == (char *)other);
  CHECK16(U16(strlen((char *)other)));
  other[100] = 0;
  strcat((char *)other, (char *)big + 100);
  CHECK16(U16(strlen((char *)other)));
  CHECK16(crc16(other, 300));
  strcpy((char *)other, s_empty);
  strcat((char *)other, s_empty);
  CHECK16(U16(strlen((char *)other)));
  /* strncpy pads with zeros and does not terminate a full copy. */
  memset(text, 'x', sizeof text);
  strncpy(text, s_abc, 8);
  CHECK16(crc16((unsigned char *)text, sizeof text));
  strncpy(text, s_defghij, 3);
  CHECK16(crc16((unsigned char *)text, sizeof text));
  strncpy(text, s_q, 0);
  CHECK16(crc16((unsigned char *)text, sizeof text));
  /* strncat copies at most n characters and terminates. */
  strcpy(text, s_ab);
  strncat(text, s_cdef, 2);
  strncat(text, s_g, 5);
  strncat(text, s_hij, 0);
  CHECK16(crc16((unsigned char *)text, sizeof text));
  /* Comparisons: equal, prefixes, bytes above 127 (unsigned), n limits. */
  CHECK8(sign(strcmp(s_abc, s_abc)));
  CHECK8(sign(strcmp(s_ab, s_abc)));
  CHECK8(sign(strcmp(s_abc, s_ab)));
  CHECK8(sign(strcmp(s_empty, s_empty)));
  CHECK8(sign(strcmp(s_hi90, s_hi10)));
  CHECK8(sign(strncmp(s_abcx, s_abcy, 3)));
  CHECK8(sign(strncmp(s_abcx, s_abcy, 4)));
  CHECK8(sign(strncmp(s_a, s_b, 0)));
  CHECK8(sign(strncmp(s_ab, s_ab, 255)));
  CHECK8(sign(stricmp(s_Hello, s_hELLO)));
  CHECK8(sign(stricmp(s_Hello, s_help)));
  CHECK8(sign(stricmp(s_bracket, s_a)));
  CHECK8(sign(strnicmp(s_ABCd, s_abce, 3)));
  CHECK8(sign(strnicmp(s_ABCd, s_abce, 4)));
  /* Searches. */
  strcpy(text, s_hello);
  CHECK8(offset(strchr(text, 'o'), text));
  CHECK8(offset(strchr(text, 0), text));
  CHECK8(strchr(text, 'z') == 0);
  CHECK8(offset(strrchr(text, 'o'), text));
  CHECK8(offset(strrchr(text, 0), text));
  CHECK8(strrchr(text, 'q') == 0);
  CHECK8(offset(strstr(text, s_wor), text));
  CHECK8(offset(strstr(text, s_empty), text));
  CHECK8(strstr(text, s_worlds) == 0);
  CHECK8(offset(strstr(text, s_low), text));
  CHECK8(strspn(text, s_ehl));
  CHECK8(strspn(text, s_empty));
  CHECK8(strcspn(text, s_commaw));
  CHECK8(strcspn(text, s_empty));
  CHECK8(offset(strpbrk(text, s_dw), text));
  CHECK8(strpbrk(text, s_xyz) == 0);
  /* strtok: leading, repeated and trailing separators, then none left. */
  strcpy(text, s_tokens);
  p = strtok(text, s_seps);
  CHECK8(offset(p, text));
  p = strtok(0, s_seps);
  CHECK8(offset(p, text));
  p = strtok(0, s_semi);
  CHECK8(offset(p, text));
  p = strtok(0, s_seps);
  CHECK8(p == 0);
  CHECK16(crc16((unsigned char *)text, 18));
  done();
}
