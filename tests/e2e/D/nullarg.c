/* Null arguments reached through a comma, a ?: whose arms are both null
 * and casts, passed to pointer parameters of every class the points-to
 * analysis may give them: null-only (one byte, in wreg as the first
 * parameter, in the block as a later one), 1-byte access RAM, 2-byte RAM,
 * program memory and RAM or program memory. The constant kept the 2-byte
 * type it had before the classes were known, and `f((0, (void *)0), x)`
 * stopped with 1137 (csmith seed 6027); in the parameter block a wider
 * constant would overwrite the next parameter, so each callee also
 * returns the parameter after its pointer. */
#include "e2e.h"

#ifndef E2E_TARGET
#define near
#endif

near u8 near_v;   /* set by main */
u8 bank_arr[4] = {0x41, 0x42, 0x43, 0x44};
const u8 rom_tab[3] = {0x71, 0x72, 0x73};
volatile u8 vz = 0, vo = 1;
u8 seen;

/* Null-only, never read (the shape of the csmith program). */
static void unused_first(u16 *p, u32 x) { seen = (u8)(seen + (u8)x); }

/* Null-only, read, first and later parameter. */
static u8 null_first(u16 *p, u32 x) { return (u8)((p == 0) + (u8)(x << 1)); }
static u8 null_second(u8 k, u16 *p, u8 after) { return (u8)(k + 16 * (p == 0) + 2 * after); }

/* 1-byte access pointer, or null. */
static u8 access_first(u8 *p, u8 after) { return (u8)((p ? *p : 0xEE) ^ after); }
static u8 access_second(u8 k, u8 *p, u8 after) { return (u8)(k + (p ? *p : 0xE0) + 3 * after); }

/* 2-byte RAM pointer, or null. */
static u8 ram_first(u8 *p, u8 after) { return (u8)((p ? *p : 0xDE) ^ after); }
static u8 ram_second(u8 k, u8 *p, u8 after) { return (u8)(k + (p ? *p : 0xD0) + 5 * after); }

/* Program memory, or null. */
static u8 rom_first(const u8 *p, u8 after) { return (u8)((p ? *p : 0xCE) ^ after); }
static u8 rom_second(u8 k, const u8 *p, u8 after) { return (u8)(k + (p ? *p : 0xC0) + 7 * after); }

/* RAM or program memory, or null. */
static u8 mixed_first(const u8 *p, u8 after) { return (u8)((p ? *p : 0xBE) ^ after); }
static u8 mixed_second(u8 k, const u8 *p, u8 after) { return (u8)(k + (p ? *p : 0xB0) + 9 * after); }

void main(void)
{
  u32 l_5 = 8;
  near_v = 0x35;
  unused_first((0, (void *)0), l_5);
  unused_first(vo ? (void *)0 : 0, 3);
  unused_first((u16 *)(u8 *)(void *)0, 5);
  CHECK8(seen);

  CHECK8(null_first((0, (void *)0), l_5));
  CHECK8(null_first((vz, (u16 *)0), 9));
  CHECK8(null_first(vz ? (u16 *)0 : (void *)0, 11));
  CHECK8(null_first((u16 *)(u8 *)(void *)0, 13));
  CHECK8(null_first(((void)0, 0, (void *)0), 15));
  CHECK8(null_first((0, (0, (u16 *)(void *)0)), 17));
  CHECK8(null_second(1, (0, (void *)0), 3));
  CHECK8(null_second(2, vo ? (void *)0 : (u16 *)(void *)0, 4));
  CHECK8(null_second(3, (vo, (u16 *)(void *)0), 5));

  CHECK8(access_first(&near_v, 0x11));
  CHECK8(access_first((0, (void *)0), 0x12));
  CHECK8(access_first(vz ? (u8 *)0 : (void *)0, 0x13));
  CHECK8(access_first((u8 *)(u16 *)(void *)0, 0x14));
  CHECK8(access_second(1, &near_v, 2));
  CHECK8(access_second(2, (0, (void *)0), 3));
  CHECK8(access_second(3, vo ? (void *)0 : 0, 4));
  CHECK8(access_second(4, (vz, (u8 *)(void *)0), 5));

  CHECK8(ram_first(&bank_arr[1], 0x21));
  CHECK8(ram_first((0, (void *)0), 0x22));
  CHECK8(ram_first((0, vo ? (void *)0 : 0), 0x23));
  CHECK8(ram_second(1, &bank_arr[2], 2));
  CHECK8(ram_second(2, (0, (void *)0), 3));
  CHECK8(ram_second(3, vz ? (u8 *)0 : (void *)0, 4));
  CHECK8(ram_second(4, (u8 *)(u16 *)(void *)0, 5));

  CHECK8(rom_first(&rom_tab[0], 0x31));
  CHECK8(rom_first((0, (void *)0), 0x32));
  CHECK8(rom_first((const u8 *)(0, (void *)0), 0x33));
  CHECK8(rom_second(1, &rom_tab[1], 2));
  CHECK8(rom_second(2, (0, (void *)0), 3));
  CHECK8(rom_second(3, vo ? (const u8 *)0 : (void *)0, 4));
  CHECK8(rom_second(4, (vz, (const u8 *)(void *)0), 5));

  CHECK8(mixed_first(&rom_tab[2], 0x41));
  CHECK8(mixed_first(&bank_arr[0], 0x42));
  CHECK8(mixed_first((0, (void *)0), 0x43));
  CHECK8(mixed_second(1, &rom_tab[2], 2));
  CHECK8(mixed_second(2, &bank_arr[3], 3));
  CHECK8(mixed_second(3, (0, (void *)0), 4));
  CHECK8(mixed_second(4, vz ? (void *)0 : (const u8 *)0, 5));
  CHECK8(mixed_second(5, (const u8 *)(u16 *)(void *)0, 6));
  done();
}
