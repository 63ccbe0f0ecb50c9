/* The orders C fixes inside one statement, which the passes that collect
 * facts from a statement's tree (references, first and last stores, known
 * values, held pairs, the spills in front of a statement) must keep: the
 * left of a comma before its right, the left of "&&", "||" and "?" before
 * the rest, a call's arguments before its body, a stored value before the
 * store. Each shape stores in one part and reads in a later one (through a
 * call, a local, a pointer held in a pair, a word store read as a value),
 * with and without a local whose value the known-value pass knows, so that
 * decided comparisons leave sequences behind. One row per shape. Two were
 * wrong: a step inside a comma inside a call's argument went in front of
 * the comma's first part (`add8(h + (g = i, i++), 1)` stored the stepped i
 * into g), and, built by the driver (products are calls), the first of two
 * products of a statement whose pointer steps (`*p++ * k + *q * m`) was
 * computed in front of the copy of p it reads. */
#include "e2e.h"

u8 g = 0, h = 0;
u16 gw = 0, hw = 0;
u32 gl = 0;
u8 arr[6] = { 1, 2, 3, 4, 5, 6 };
u16 warr[4] = { 10, 20, 30, 40 };

static u8 rd_g(void) { return g; }
static u16 rd_gw(void) { return gw; }
static u8 id8(u8 a) { return a; }
static u8 add8(u8 a, u8 b) { return (u8)(a + b); }
static u16 twice(u16 a) { return (u16)(a * 2u); }

/* a comma whose left stores what a call on its right reads */
static u8 comma_call(void) { return (u8)((g = 5, rd_g()) + id8(1)); }

/* the same where the right holds two calls, both after the store */
static u16 comma_two_calls(void) { return (u16)((gw = 300, rd_gw()) + twice(rd_gw())); }

/* a decided comparison keeps the call for its effect: the store through
   p inside it comes before the reads of g after it */
static u8 decided_then_read(void) {
  u32 l = 0x12345678ul;
  u8 *p = &g;
  u8 r = (u8)(id8(*p = 9) < l);
  r = (u8)(r + rd_g());
  return (u8)(r + *p);
}

/* the same decided by a constant local beside a word read through p */
static u16 decided_word(void) {
  u16 l = 700;
  u16 *p = &warr[1];
  u16 r = (u16)(id8((u8)(*p = 77)) != l);
  return (u16)(r + *p + warr[1]);
}

/* "&&" and "||" whose left stores what the right reads */
static u8 and_store_left(void) { u8 r = (u8)((g = 3) && (g == 3)); return (u8)(r * 10 + g); }
static u8 or_store_left(void) { u8 r = (u8)(!(h = 0) || (h == 0)); return (u8)(r * 10 + h + 1); }

/* "?:" whose condition stores what both arms read */
static u8 quest_store(u8 k) { return (u8)((g = k) ? g + 1 : g + 7); }

/* call arguments holding commas: each argument's store before its read,
   the call after both */
static u8 args_commas(void) { return add8((g = 4, (u8)(g + 1)), (h = 6, h)); }

/* a word stored and read as a value after a comma that changes its source */
static u16 word_spill(void) {
  u16 a;
  gw = 1;
  a = (gw = 40, hw = (u16)(gw + 2));
  return (u16)(a + hw + gw);
}

/* post-increments inside comma parts */
static u8 steps_in_commas(void) {
  u8 i = 0, j = 2;
  u8 r = (u8)((i++, arr[i]) + (j++, arr[j]));
  return (u8)(r * 4 + i + j);
}

/* a known local changed by the left of a comma and read on its right */
static u8 known_changed(void) {
  u8 loc = 5;
  u8 r = (u8)((loc = 7, id8(loc)) + loc);
  return r;
}

/* a pointer held in a pair stepped in the left of a comma, read on the right */
static u8 pair_step(void) {
  u8 *p = arr;
  u8 s = 0, n;
  for (n = 0; n < 3; n++) s = (u8)(s + (p++, *p));
  return s;
}

/* a long stored in a comma's left, compared on its right, decided by a constant local */
static u8 long_seq(void) {
  u32 l = 0xFFFFFFFFul;
  u8 r = (u8)(((gl = 0x01020304ul), gl) <= l);
  return (u8)(r + (u8)gl);
}

/* a step inside a comma inside a call's argument: the comma's left part
   reads the value before the step */
static u8 arg_step_in_comma(void) {
  u8 i = 3;
  u8 r = add8((u8)(h + (g = i, i++)), 1);
  return (u8)(r * 8 + g + i);
}

static u8 arg_ptr_step_in_comma(void) {
  u8 *p = &arr[2];
  u8 r = add8((u8)(arr[0] + (g = *p, *p++)), 0);
  return (u8)(r + g + *p);
}

/* the same beside a second call, whose result the spills compute first */
static u8 arg_step_two_calls(void) {
  u8 i = 9;
  u8 r = (u8)(add8((g = i, i++), 1) + id8(3));
  return (u8)(r * 2 + g + i);
}

/* products made calls late, of elements read through stepping pointers:
   each step goes in front of its call, and the first call's result is
   computed before the second call after them */
u32 lmul_a[3] = { 3, 5, 7 }, lmul_b[3] = { 11, 13, 17 };
u16 wmul_a[3] = { 300, 500, 700 }, wmul_b[3] = { 11, 13, 17 };
static u32 products_stepping(u32 m, u32 k) {
  u32 *p = lmul_a, *q = lmul_b, x;
  x = *p++ * m + *q++ * k;
  x = x + *p++ * k + *q++ * m;
  return x + (u32)(p - lmul_a) + (u32)(q - lmul_b);
}
static u16 wproducts_stepping(u16 m, u16 k) {
  u16 *p = wmul_a, *q = wmul_b, x;
  x = (u16)(*p++ * m + *q++ * k);
  x = (u16)(x + *p++ * k + *q++ * m);
  return (u16)(x + (u16)(p - wmul_a) + (u16)(q - wmul_b));
}

/* a call inside a comma's second part inside an argument, which goes into a
   temporary in front of the statement: after the comma's first part */
static u16 add16(u16 a, u16 b) { return (u16)(a + b); }
static u8 arg_call_in_comma(void) { return add8(id8(2), (u8)(h + (g = 7, rd_g()))); }
static u16 arg_word_call_in_comma(void) { return add16(add16(1, 2), (u16)(h + (gw = 300, rd_gw()))); }

/* the callee sees a step made in its argument, and a comma's steps in order */
static u8 plus_g(u8 a) { return (u8)(a * 16 + g); }
static u8 step_seen_by_callee(void) {
  u8 r;
  g = 2;
  r = plus_g(g++);
  return (u8)(r + plus_g((g++, g)));
}

void main(void)
{
  CHECK8(comma_call()); CHECK8(g);
  CHECK16(comma_two_calls()); CHECK16(gw);
  g = 0;
  CHECK8(decided_then_read()); CHECK8(g);
  CHECK16(decided_word()); CHECK16(warr[1]);
  CHECK8(and_store_left()); CHECK8(or_store_left());
  CHECK8(quest_store(0)); CHECK8(quest_store(5));
  CHECK8(args_commas()); CHECK8(g); CHECK8(h);
  CHECK16(word_spill()); CHECK16(hw);
  CHECK8(steps_in_commas());
  CHECK8(known_changed());
  CHECK8(pair_step());
  CHECK8(long_seq()); CHECK32(gl);
  h = 2;
  CHECK8(arg_step_in_comma()); CHECK8(g);
  CHECK8(arg_ptr_step_in_comma()); CHECK8(g);
  CHECK8(step_seen_by_callee()); CHECK8(g);
  CHECK8(arg_step_two_calls()); CHECK8(g);
  CHECK32(products_stepping(1000, 70000ul));
  CHECK16(wproducts_stepping(3, 1000));
  CHECK8(arg_call_in_comma()); CHECK16(arg_word_call_in_comma());
  done();
}
