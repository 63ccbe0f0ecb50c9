/* Strings in RAM (2-byte pointers to RAM): strlen, strcpy, strcmp and memcmp written as kernels,
 * over pointers stepping through arrays, pointer differences and
 * comparisons. */
#include "e2e.h"

char buf[24];
char hello[] = "hello, world";
char other[] = "hello, there";
char there[] = "there";
char short_hello[] = "hello";
char empty[] = "";
/* The first four bytes match those of more; index 4 decides (5 against 6), and index 5 differs the
   other way round. */
u8 bytes[6] = { 1, 2, 3, 4, 5, 250 };
u8 more[6] = { 1, 2, 3, 4, 6, 0 };

u8 my_strlen(const char *s)
{
  const char *p = s;
  while (*p)
    p++;
  return U8(p - s);
}

char *my_strcpy(char *d, const char *s)
{
  char *r = d;
  /* The terminator is copied before the test ends the loop, so d needs room for the length plus
     one. */
  while ((*d++ = *s++) != 0)
    ;
  return r;
}

i8 my_strcmp(const char *a, const char *b)
{
  /* Testing *a alone is enough: if b ends first, its 0 differs from *a and stops the loop. */
  while (*a && *a == *b) {
    a++;
    b++;
  }
  if (U8(*a) < U8(*b)) return -1;
  if (U8(*a) > U8(*b)) return 1;
  return 0;
}

i8 my_memcmp(const u8 *a, const u8 *b, u8 n)
{
  /* With n equal to 0 nothing is read and the result is 0. */
  while (n--) {
    if (*a != *b)
      return *a < *b ? -1 : 1;
    a++;
    b++;
  }
  return 0;
}

void main(void)
{
  char *e;
  CHECK8(my_strlen(hello));
  CHECK8(my_strlen(empty));
  my_strcpy(buf, hello);
  CHECK8(my_strlen(buf));
  CHECK8(buf[4]);
  CHECK8(buf[12]);
  CHECK8(my_strcmp(buf, hello));
  CHECK8(my_strcmp(hello, other));
  CHECK8(my_strcmp(other, hello));
  CHECK8(my_strcmp(hello, short_hello));
  CHECK8(my_memcmp(bytes, more, 4));
  CHECK8(my_memcmp(bytes, more, 6));
  CHECK8(my_memcmp(more, bytes, 6));
  e = buf + 7;
  CHECK8(*e);
  CHECK8(e > buf);
  CHECK8(e == buf + 7);
  CHECK8(U8(e - buf));
  /* Overwrites "world" from index 7, terminator included, so buf now equals other and the
     comparison gives 0. */
  my_strcpy(buf + 7, there);
  CHECK8(my_strcmp(buf, other));
  done();
}
