/* sprintf on the target against the host's snprintf over a table of integer,
   character and string conversions with their flags, widths and precisions
   (fixed and taken from the arguments): for each case a CRC-16 of the 40-byte
   buffer, which holds the text, its ending zero and the marks the text did
   not overwrite. (The count sprintf returns is the program's only when it
   asks for the RETVALUE feature; it is not compared.) Arguments keep to what
   the target's 16-bit int and 32-bit long hold, so that both sides print the
   same digits. Strings printed with %s lie in RAM and in program memory
   (string literals and a const array), so the engine's string pointer reaches
   both. */
#include <stdio.h>
#include "e2e.h"

#ifndef E2E_TARGET
#include <stdarg.h>
#include <string.h>
static int host_sprintf(char *b, const char *f, ...)
{
  va_list ap;
  int n;
  va_start(ap, f);
  n = vsnprintf(b, 40, f, ap);
  va_end(ap);
  return n;
}
#define sprintf host_sprintf
#else
/* The formatting engine also writes through putch (printf); sprintf never
   calls it, but the program supplies it as every printf user does. */
void putch(char c)
{
  (void)c;
}
#endif

char buf[40];
char s_abc[] = "abc";
char s_empty[] = "";
char s_ab[] = "ab";
char s_x[] = "x";
const char r_word[] = "program";

static u16 crc16(const u8 *p, u8 n)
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

static void clear(void)
{
  u8 i;
  for (i = 0; i < sizeof buf; i++) buf[i] = '#';
}

static void report(void)
{
  CHECK16(crc16((const u8 *)buf, sizeof buf));
}

#define T1(f, a) (clear(), sprintf(buf, f, a), report())
#define T2(f, a, b) (clear(), sprintf(buf, f, a, b), report())
#define T3(f, a, b, c) (clear(), sprintf(buf, f, a, b, c), report())

void main(void)
{
  int i = -42;
  long l = -2147483647L - 1;
  clear();
  sprintf(buf, "plain text");
  report();
  T1("%d", 0);
  T1("%d", 42);
  T1("%d", i);
  T1("%i", 32767);
  T1("%d", -32767 - 1);
  T1("[%5d]", 42);
  T1("[%-5d]", i);
  T1("[%05d]", i);
  T1("[%+d]", 42);
  T1("[% d]", 42);
  T1("[%+ d]", i);
  T1("[%.3d]", 7);
  T1("[%.0d]", 0);
  T1("[%8.3d]", -7);
  T1("[%-+6d]", 5);
  T1("%u", 65535u);
  T1("%x", 0xBEEFu);
  T1("%X", 0xBEEFu);
  T1("[%#x]", 0x1Fu);
  T1("[%#X]", 0xABCu);
  T1("[%#x]", 0u);
  T1("%o", 8u);
  T1("[%#o]", 8u);
  T1("[%#o]", 0u);
  T1("[%08x]", 0xFACEu);
  T1("%ld", 2147483647L);
  T1("%ld", l);
  T1("%lu", 4294967295UL);
  T1("%lx", 0xDEADBEEFUL);
  T1("%lX", 0xDEADBEEFUL);
  T1("%lo", 0xFFFFFFFFUL);
  T1("[%12ld]", -123456789L);
  T1("[%-12lu]", 123456789UL);
  T1("[%c]", 'A');
  T1("[%3c]", 'b');
  T1("[%-3c]", 'c');
  T1("[%s]", s_abc);
  T1("[%s]", s_empty);
  T1("[%.2s]", s_abc);
  T1("[%6s]", s_abc);
  T1("[%-6s]", s_abc);
  T1("[%%%d%%]", 9);
  T2("[%*d]", 6, 42);
  T2("[%-*d]", 6, 42);
  T2("[%.*d]", 4, 42);
  T2("[%*s]", -5, s_ab);
  T3("[%s=%d%c]", s_x, 12, ';');
  T1("[%s]", "literal");
  T1("[%-9s]", r_word);
  T1("[%.3s]", r_word);
  T2("[%*s]", 9, "lit");
  T2("[%s|%s]", r_word, s_abc);
  done();
}
