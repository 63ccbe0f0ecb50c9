/* The library's string routines given pointers of every class: string
 * literals held in 1-byte pointers to the small constants (which the
 * routines' 2-byte parameters must take as whole addresses), RAM strings
 * in autos and globals, and pointers that hold either. Each result is read
 * through and measured from the start of its string. */
#include "e2e.h"
#include <string.h>

char gram[16];
const char *gp;

u8 at(const char *s, const char *p) { return p ? (u8)(p - s) : 0xEE; }

void main(void) {
  const char *a = "test";
  const char *b = "hello, world";
  char ram[10];
  const char *m;
  u8 i;
  CHECK8(*strchr(a, 's'));
  CHECK16(strchr(a, 's') - a);
  CHECK8(strchr(a, 'q') == 0);
  CHECK8(*strpbrk(a, "xs"));
  CHECK16(strpbrk(a, "xs") - a);
  CHECK8(at(b, strrchr(b, 'o')));
  CHECK8(at(b, strstr(b, "wor")));
  CHECK8(strspn(b, "ehl"));
  CHECK8(strcspn(b, ",w"));
  CHECK8(strlen(a) + strlen(b));
  CHECK8(strcmp(a, "tess") > 0);
  CHECK8(at(b, memchr(b, 'w', 12)));
  strcpy(ram, "abcab");
  CHECK8(at(ram, strchr(ram, 'c')));
  CHECK8(at(ram, strrchr(ram, 'b')));
  CHECK8(at(ram, strpbrk(ram, "xcb")));
  strcpy(gram, b);
  CHECK8(at(gram, strchr(gram, 'w')));
  CHECK8(*strchr(gram, ','));
  for (i = 0; i < 2; i++) {
    m = i ? (const char *)ram : a;
    CHECK8(at(m, strchr(m, 'b')));
    CHECK8(at(m, strpbrk(m, "st")));
    gp = i ? b : (const char *)gram;
    CHECK8(at(gp, strchr(gp, 'o')));
  }
  {
    /* A pointer copied into another by memcpy with the declared size. */
    int x = 5, y = 9, *p = &x, *q = &y;
    u8 guard = 0x5A;
    memcpy(&q, &p, sizeof(int *));
    CHECK8(*q); CHECK8(guard); CHECK8(p == q);
    memset(&p, 0, sizeof(int *));
    CHECK8(p == 0); CHECK8(y); CHECK8(guard);
  }
  done();
}
