/* A pointer held in a file-select pair whose last use in its block is a
 * branch to the label just after it: `(void)(x || g)` whose right side
 * reads a global alone (csmith seed 8176), an empty `if`, a `&&` and a `?:`
 * with nothing to do, a switch whose cases all break, a `goto` to the next
 * label, a do-while with an empty body. Such a block has one successor, the
 * next block, yet its code branches: the pointer's store into its slot,
 * which the statements after the call need, must come before the branch,
 * not after it where the path that falls through alone runs it. Each
 * function runs with the branch taken and not taken, on different objects,
 * so a slot left over from the run before points elsewhere. Pointers to
 * globals, elements, members, a local array and through a parameter; byte
 * and word targets; pointers set, stepped and assigned in the condition. */
#include "e2e.h"

i16 ga = 0x1C58, gz = 0;
i16 gw[3] = { 1, 0, 0x1409 };
u8 arr[8] = { 3, 0, 7, 0, 11, 13, 9, 0 };
u16 warr[6] = { 0x1111, 0x2222, 0, 0x4444, 0x0001, 0 };
struct rec { u8 a; i16 b; u8 c; } rc[2] = { { 5, 0x3210, 6 }, { 1, 0, 0 } };
i32 gl;
u8 calls;

static u8 id8(u8 a) { calls++; return a; }

/* The seed's shape: a word stored through the pointer and xored with 1 in
   a || whose right side folds away. */
static void or_next(u8 i) {
  i16 *p = &gw[i];
  i16 *q = &ga;
  (void)((*p = (i16)((*q & 0x5589) ^ i)) ^ 1 || gz);
  gl = id8(1);
  *p ^= 1;
}

static void and_next(u8 i) {
  i16 *p = &gw[i];
  (void)(*p && gz);
  gl = id8(2);
  *p += 0x100;
}

static void if_empty(u8 i) {
  u8 *p = &arr[i];
  if (*p) { }
  gl = id8(3);
  *p += 5;
}

static void if_step(u8 i) {
  u8 *p = &arr[i];
  if (*p++ == 3) { }
  gl = id8(4);
  *p = (u8)(*p + 0x44);
}

static void cond_empty(u8 i) {
  i16 *p = &rc[i].b;
  *p ? (void)0 : (void)0;
  gl = id8(5);
  *p -= 0x10;
}

static void switch_breaks(u8 i) {
  u16 *p = &warr[i];
  switch (*p) { case 1: break; case 0x2222: break; default: break; }
  gl = id8(6);
  *p ^= 0xFF;
}

static void goto_next(u8 i) {
  u8 *p = &rc[i].c;
  if (*p == 0) goto next;
next:
  gl = id8(7);
  *p = (u8)(*p * 3 + 1);
}

static u8 local_array(u8 i) {
  u8 buf[4];
  u8 *p = &buf[i];
  buf[0] = 1; buf[1] = 0; buf[2] = 3; buf[3] = 0;
  if (*p++) { }
  gl = id8(8);
  *p = 0x20;
  return (u8)(buf[0] + buf[1] * 3 + buf[2] * 5 + buf[3] * 7);
}

static void param_ptr(u16 *p, u8 i) {
  p += i;
  if (*p != 0) { }
  gl = id8(9);
  *p += 0xABCD;
}

static void assigned_in_cond(u8 i) {
  u8 *p = &arr[0];
  u8 *q = i ? &arr[i] : 0;
  if ((p = q) != 0) { }
  gl = id8(10);
  if (p) *p ^= 0x55;
  else gz += 3;
}

static void assigned_in_branch(u8 i) {
  u8 *p = &arr[6];
  if (arr[i]) p = &arr[i];
  gl = id8(11);
  *p += 0x66;
}

static void walk_then(u8 i) {
  u8 *p = &arr[i];
  do { } while (*p++ != 9);
  gl = id8(12);
  *p += 0x77;
}

static void twice(void) {
  u8 k;
  for (k = 0; k < 8; k++) { CHECK8(arr[k]); }
  for (k = 0; k < 3; k++) { CHECK16(gw[k]); }
  for (k = 0; k < 6; k++) { CHECK16(warr[k]); }
  CHECK16(rc[0].b); CHECK16(rc[1].b); CHECK8(rc[0].c); CHECK8(rc[1].c);
  CHECK16(gz); CHECK32(gl); CHECK8(calls);
}

int main(void) {
  or_next(0); or_next(1);
  and_next(0); and_next(1);
  if_empty(0); if_empty(1);
  if_step(0); if_step(2);
  cond_empty(0); cond_empty(1);
  twice();
  switch_breaks(1); switch_breaks(2);
  goto_next(0); goto_next(1);
  CHECK8(local_array(0)); CHECK8(local_array(1));
  param_ptr(warr, 3); param_ptr(warr, 5);
  assigned_in_cond(4); assigned_in_cond(0); assigned_in_cond(5);
  assigned_in_branch(2); assigned_in_branch(3);
  walk_then(0); walk_then(4);
  twice();
  done();
  return 0;
}
