/* Pointer values carried through casts and copies: a void pointer element
 * (into a string literal) read as a char pointer; a null pointer to const
 * copied into a pointer that also reaches a RAM array, then cast and read;
 * a local array of pointers to string literals handed to a function that
 * tests and reads its elements by a variable index. */
#include "e2e.h"

void *vp[] = {(void *)&("XY"[0]), (void *)&("Z"[0])};

u8 n_reads;

void read_list(const i16 *a) {
  i16 *b = (i16 *)a;
  CHECK16(b[3]);
  CHECK16(b[0] + b[1]);
  n_reads++;
}

void find(const i16 *alistp) {
  const i16 *blist;
  i16 list[8];
  if (alistp)
    blist = alistp;
  else {
    list[0] = 5;
    list[1] = -9;
    list[3] = 42;
    blist = list;
  }
  read_list((const i16 *)blist);
}

const i16 table[] = {100, 200, 300, 400};

u8 o;

u8 walk(u8 argc, char **argv) {
  u8 n = 0;
  if (argc > o && argv[o]) n = (u8)argv[o][0];
  while (++o < argc) {
    if (argv[o] == 0) return 0xEE;
    CHECK8(argv[o][0]);
    CHECK8(argv[o][1]);
  }
  return n;
}

void main(void) {
  char *args[] = {"a", "bc", "d", "ef", "g"};
  u8 n;
  CHECK8(((char *)vp[0])[0]);
  CHECK8(((char *)vp[0])[1]);
  CHECK8(((const char *)vp[1])[0]);
  find(0);
  find(table);
  CHECK8(n_reads);
  o = 1;
  n = walk(5, args);
  CHECK8(n);
  CHECK8(o);
  CHECK8(args[4][0]);
  done();
}
