/* String literals walked through pointers that one function reads in two
 * ways: a test through the pointer and a copy through it (`*out++ = *in++`)
 * must both read program memory, and a string compared with the literals
 * another function is also given RAM strings for must take the dispatch
 * between the two memories at every read. The 18F452's RAM ends at 0600h,
 * where the constants begin, so a constant read from RAM gives other bytes. */
#include "e2e.h"

static const char *scan(const char *in, char *out) {
  while (1) {
    if (*in == 'a') {
      const char *p = in + 1;
      while (*p == 'x') ++p;
      if (*p == 'b') return p;
      while (in < p) *out++ = *in++;
    } else {
      *out++ = *in++;
    }
  }
}

static i16 compare(const char *a, const char *b) {
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return (i16)(u8)*a - (i16)(u8)*b;
}

u8 standalone;

/* *c of an array is its first element, a byte, compared as one (its
 * neighbour is not 0). */
u8 check_next(const char *f) {
  static char c[3] = "bq";
  u8 n = 0;
  if (*f != *c) n |= 1;
  if (f[1] != c[1]) n |= 2;
  c[0]++;
  return n;
}

const char *server_type(char *arg) {
  if (!compare(arg, "inetd"))
    standalone = 0;
  else if (!compare(arg, "standalone"))
    standalone = 1;
  else
    return "must be inetd or standalone";
  return 0;
}

void main(void) {
  char out[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  char ram[12] = "inetd";
  const char *r;
  char *lp;
  u8 i;
  r = scan("aab", out);
  CHECK8(r[0]);
  CHECK8(r[-1]);
  r = scan("qaxxab", out + 2);
  CHECK8(r[0]);
  for (i = 0; i < 8; i++) CHECK8(out[i]);
  standalone = 9;
  r = server_type("standalone");
  CHECK8(r == 0);
  CHECK8(standalone);
  r = server_type(ram);
  CHECK8(r == 0);
  CHECK8(standalone);
  r = server_type("neither");
  CHECK8(r != 0);
  if (r) CHECK8(r[5]);
  ram[0] = 's';
  r = server_type(ram);
  CHECK8(r != 0);
  CHECK16(compare(ram, "snetd"));
  CHECK16(compare("standalone", ram));
  /* A pointer that only reaches the local array (1 byte while the compiled
   * stack lies in access RAM) handed on as a 2-byte one. */
  lp = &ram[1];
  CHECK16(compare(lp, "netd"));
  CHECK16(compare("netd", lp));
  CHECK16(compare(lp + 1, "etc"));
  i = check_next("bq");
  CHECK8(i);
  i = check_next("cq");
  CHECK8(i);
  i = check_next("dz");
  CHECK8(i);
  done();
}
