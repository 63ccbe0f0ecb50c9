/* sprintf's float conversions on the target against the host's snprintf:
   %e, %f, %g (and %E, %G) with flags, widths and precisions, for a CRC-16 of
   the 40-byte buffer a case. The values are exact in the target's 3-byte
   double (16 significant bits), so both sides print the same number; halves
   at the last digit (0.125 to two places) round to even, as the host does.
   With 32-bit doubles (E2E_DOUBLE4) more values follow, rounded to binary32
   on the host as on the target, printed to all their digits. */
#include <stdio.h>
#include "e2e.h"

#ifndef E2E_TARGET
#include <stdarg.h>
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
void putch(char c)
{
  (void)c;
}
#endif

char buf[40];
double vals[8] = { 1234.5, -0.0078125, 65504.0, 0.125, 1099511627776.0, 3.140625, -2.5, 0.0 };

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
#if defined(E2E_DOUBLE4) && !defined(E2E_TARGET)
#define V(x) ((double)(float)(x))
#else
#define V(x) (x)
#endif

void main(void)
{
  u8 i;
  for (i = 0; i < 8; i++) {
    T1("%f", vals[i]);
    T1("%e", vals[i]);
    T1("%g", vals[i]);
  }
  T1("[%.2f]", 0.125);
  T1("[%.2f]", 0.375);
  T1("[%.0f]", 2.5);
  T1("[%.0f]", 3.5);
  T1("[%10.3f]", -3.140625);
  T1("[%-10.1f]", 1234.5);
  T1("[%+.1e]", 1234.5);
  T1("[%012.4f]", -2.5);
  T1("[% .3E]", 65504.0);
  T1("[%#.0f]", 7.0);
  T1("[%#g]", 0.5);
  T1("[%G]", 1099511627776.0);
  T1("[%.10g]", 3.140625);
  T1("[%.1g]", 0.0078125);
  T1("[%g]", 100000.0);
  T1("[%g]", 1000000.0);
  T1("[%.20f]", 0.0078125);
  T2("[%*.2e]", 12, -2.5);
#ifdef E2E_DOUBLE4
#ifdef E2E_TARGET
  CHECK8(sizeof(double));
#else
  CHECK8(4);
#endif
  T1("%.9e", V(0.1));
  T1("%.12f", V(2.0 / 3.0));
  T1("%g", V(3.4e38));
  T1("%e", V(1.17549435e-38));
  T1("%.8g", V(16777215.0));
  T1("%f", V(16777217.0));
  T1("%.3e", V(9.9995e-5));
  T1("%G", V(1e-10));
#endif
  done();
}
