/* The cases of strtol.c and strtoul.c: signs, white space, every base form,
   digits the base lacks, no digits at all, and the bounds of 32 bits and
   just beyond them. The host's long is wider than the target's: on the host
   the results are brought to 32 bits as a 32-bit C library gives them (out
   of range: the nearest bound). */

#ifndef E2E_TARGET
#include <errno.h>
#include <ctype.h>
static long strtol32(const char *s, char **end, int base)
{
  long v = strtol(s, end, base);
  if (v > 0x7FFFFFFFL) return 0x7FFFFFFFL;
  if (v < -0x7FFFFFFFL - 1) return -0x7FFFFFFFL - 1;
  return v;
}
static unsigned long strtoul32(const char *s, char **end, int base)
{
  const char *p = s;
  unsigned long v, m;
  int negative;
  errno = 0;
  v = strtoul(s, end, base);
  while (isspace((unsigned char)*p)) p++;
  negative = *p == '-';
  if (errno == ERANGE) return 0xFFFFFFFFUL;
  m = negative ? 0 - v : v;
  if (m > 0xFFFFFFFFUL) return 0xFFFFFFFFUL;
  return negative ? (0 - m) & 0xFFFFFFFFUL : m;
}
#define strtol strtol32
#define strtoul strtoul32
#endif

/* The texts lie in RAM, one after the other, each ended by its zero (a
   pointer that may reach RAM and ROM is not compiled yet); bases[i] is the
   base of the i-th. */
char texts[] = "0\0" "  \t\n+42xyz\0" "-42\0" "- 1\0" "\0" "   \0"
  "0x1fG\0" "0X1F\0" "0x\0" "0xg\0" "0755\0" "0789\0"
  "-0b101\0" "1012\0" "zz\0" "Zz9\0"
  "2147483647\0" "2147483648\0" "-2147483648\0" "-2147483649\0"
  "4294967295\0" "4294967296\0" "-4294967295\0" "99999999999999999999\0"
  "7fffffff\0" "-80000000\0" "0xffffffff\0" "-1";
i8 bases[] = { 10, 10, 10, 10, 10, 0, 16, 0, 16, 0, 0, 0, 2, 2, 36, 36, 10, 10, 10, 10, 10, 0, 10, 10, 16, 16, 0, 10 };
#define N_CASES sizeof bases

/* The text after s. */
static char *next_text(char *s)
{
  while (*s)
    s++;
  return s + 1;
}
