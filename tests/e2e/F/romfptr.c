/* Stage F: function pointers in program memory and in records: a const
   table of pointers read through table reads and called, a state machine
   that dispatches through a ROM table indexed by its state, pointers as
   structure members (in RAM and in a const table of records), as arguments
   and as results. */
#include "e2e.h"

typedef u8 (*op_fn)(u8 a, u8 b);

static u8 op_add(u8 a, u8 b) { return U8(a + b); }
static u8 op_sub(u8 a, u8 b) { return U8(a - b); }
static u8 op_or(u8 a, u8 b) { return a | b; }
static u8 op_mul(u8 a, u8 b) { return U8(a * b); }

static const op_fn ops[4] = {op_add, op_sub, op_or, op_mul};

/* A state machine: each state is a handler in a ROM table that takes the
   input and returns the next state; state 5 is the end. */
typedef u8 (*state_fn)(u8 in);
static u8 acc;
static u8 st_idle(u8 in) { acc = 0; return in == 'S' ? 1 : 0; }
static u8 st_num(u8 in) {
  if (in >= '0' && in <= '9') { acc = U8(acc * 10 + (in - '0')); return 1; }
  return in == '+' ? 2 : in == 'E' ? 4 : 3;
}
static u8 st_plus(u8 in) { acc = U8(acc + in); return 1; }
static u8 st_error(u8 in) { acc = U8(acc ^ in); return 0; }
static u8 st_end(u8 in) { acc = U8(acc - in); return 5; }
static const state_fn machine[5] = {st_idle, st_num, st_plus, st_error, st_end};
static const char input[] = "S12+3x7S45E!";

/* Word-wide handlers in records: a name byte, a pointer and a scale. */
typedef u16 (*wop_fn)(u16 a, u8 k);
static u16 w_shl(u16 a, u8 k) { return U16(a << k); }
static u16 w_mulk(u16 a, u8 k) { return U16(a * k); }
static u16 w_neg(u16 a, u8 k) { return U16(k - a); }
struct handler { u8 tag; wop_fn fn; u8 k; };
static const struct handler rom_handlers[3] = {{'s', w_shl, 3}, {'m', w_mulk, 200}, {'n', w_neg, 7}};
static struct handler ram_handler;

/* Records copied whole: the copy's pointer reaches the targets the table's
   pointers reach (these functions are called through the copy only). */
typedef u8 (*cell_fn)(u8 a, u8 b);
static u8 c_inc(u8 a, u8 b) { return U8(a + b + 1); }
static u8 c_dbl(u8 a, u8 b) { return U8(a * 2 - b); }
struct cell { cell_fn f; u8 a; u8 b; };
static const struct cell cells[2] = {{c_inc, 5, 9}, {c_dbl, 100, 3}};
static struct cell cur;

/* Handlers without a result, from a ROM table: they act on a variable. */
typedef void (*act_fn)(u8 v);
static u16 total;
static void act_add(u8 v) { total = U16(total + v); }
static void act_shift(u8 v) { total = U16((total << 1) ^ v); }
static const act_fn acts[2] = {act_add, act_shift};

/* SDCC, the bench's peer, does not assemble its own copies of whole records
   from program memory (___memcpy is never declared): it copies the members. */
#ifdef __SDCC
#define COPY_HANDLER(d, s) ((d).tag = (s).tag, (d).fn = (s).fn, (d).k = (s).k)
#define COPY_CELL(d, s) ((d).f = (s).f, (d).a = (s).a, (d).b = (s).b)
#else
#define COPY_HANDLER(d, s) ((d) = (s))
#define COPY_CELL(d, s) ((d) = (s))
#endif

/* A pointer as an argument and as a result. */
static u8 fold(const u8* p, u8 n, op_fn f) {
  u8 r = *p++;
  while (--n) r = f(r, *p++);
  return r;
}
static op_fn pick(u8 i) { return ops[i & 3]; }
static wop_fn wpick(char tag) {
  u8 i;
  for (i = 0; i < 3; i++)
    if (rom_handlers[i].tag == tag) return rom_handlers[i].fn;
  return w_neg;
}
static const u8 data[5] = {7, 11, 200, 3, 96};

void main(void) {
  u8 i, s;
  op_fn f;
  for (i = 0; i < 4; i++) {
    CHECK8(ops[i](0xC5, 0x3A));
    f = ops[i];
    CHECK8(f(19, 7));
  }
  s = 0;
  for (i = 0; input[i] && s != 5; i++) {
    s = machine[s](U8(input[i]));
    CHECK8(s);
    CHECK8(acc);
  }
  CHECK8(i);
  for (i = 0; i < 3; i++) {
    CHECK8(rom_handlers[i].tag);
    CHECK16(rom_handlers[i].fn(0x1234, rom_handlers[i].k));
    COPY_HANDLER(ram_handler, rom_handlers[i]);
    CHECK16(ram_handler.fn(40000u, ram_handler.k));
  }
  ram_handler.fn = w_mulk;
  ram_handler.k = 3;
  CHECK16(ram_handler.fn(999, ram_handler.k));
  for (i = 0; i < 4; i++) {
    CHECK8(fold(data, 5, ops[i]));
    CHECK8(pick(i)(100, 28));
  }
  for (i = 0; i < 2; i++) {
    COPY_CELL(cur, cells[i]);
    CHECK8(cur.f(cur.a, cur.b));
  }
  cur.f = c_inc;
  CHECK8(cur.f(40, 2));
  for (i = 0; i < 6; i++) acts[i & 1](U8(i * 37));
  CHECK16(total);
  /* Pointers compared with each other and with null. */
  f = 0;
  CHECK8(f == 0);
  f = ops[2];
  CHECK8(f == op_or);
  CHECK8(f != ops[1]);
  CHECK8(f != 0);
  CHECK8(pick(6) == op_or);
  CHECK16(wpick('m')(300, 9));
  CHECK16(wpick('?')(5, 2));
  CHECK16(wpick('s')(1, 15));
  done();
}
