/* Flag words in bit-fields (single bits and fields of 2 to 8 bits at every
 * offset within a byte), read, written, tested and updated, and bit
 * variables used as flags in conditions. */
#include "e2e.h"

struct status {
  unsigned ready : 1;
  unsigned mode : 3;
  unsigned error : 1;
  unsigned level : 3;
  unsigned count : 5;
  unsigned spare : 2;
  unsigned last : 1;
  unsigned byte : 8;
};

struct status st;
#ifdef E2E_TARGET
bit flag_a, flag_b;
#else
u8 flag_a, flag_b;
#endif

u8 pack(void)
{
  return U8(st.ready | (st.mode << 1) | (st.error << 4) | (st.level << 5));
}

void main(void)
{
  u8 i, n = 0;
  st.ready = 1;
  st.mode = 5;
  st.level = 6;
  st.count = 17;
  st.byte = 0xA5;
  st.last = 1;
  CHECK8(pack());
  CHECK8(st.mode);
  CHECK8(st.level);
  CHECK8(st.count);
  CHECK8(st.byte);
  CHECK8(st.last);
  st.mode++;
  st.count += 20;
  st.error = st.ready;
  CHECK8(pack());
  CHECK8(st.count);
  st.ready = 0;
  if (st.ready)
    CHECK8(1);
  if (st.error)
    CHECK8(2);
  if (st.level == 6)
    CHECK8(3);
  flag_a = 1;
  flag_b = 0;
  for (i = 0; i < 5; i++) {
    if (flag_a)
      n++;
    if (!flag_b)
      n += 2;
    flag_b = !flag_b;
  }
  CHECK8(n);
  CHECK8(flag_b);
  done();
}
