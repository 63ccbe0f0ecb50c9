/* Null arguments reached through a comma, a ?: whose arms are both null
 * and casts, passed to pointer parameters into program memory when the
 * constants do not fit the small constants (pointers to them take two
 * bytes), as the first parameter and a later one, beside ones into RAM or
 * program memory; each callee also returns the parameter after its
 * pointer. D/nullarg holds the other classes. */
#include "e2e.h"

const u8 big_tab[300] = {0x81, 0x82, 0x83};
u8 bank_arr[2] = {0x41, 0x42};
volatile u8 vz = 0, vo = 1;

static u8 rom_first(const u8 *p, u8 after) { return (u8)((p ? *p : 0xCD) ^ after); }
static u8 rom_second(u8 k, const u8 *p, u8 after) { return (u8)(k + (p ? *p : 0xC1) + 11 * after); }
static u8 mixed_first(const u8 *p, u8 after) { return (u8)((p ? *p : 0xBE) ^ after); }
static u8 null_rom(const u8 *p, u8 after) { return (u8)(16 * (p == 0) + after); }

void main(void)
{
  CHECK8(rom_first(&big_tab[2], 0x51));
  CHECK8(rom_first((0, (void *)0), 0x52));
  CHECK8(rom_first(vz ? (const u8 *)0 : (void *)0, 0x53));
  CHECK8(rom_first((const u8 *)(0, (void *)0), 0x54));
  CHECK8(rom_second(1, &big_tab[1], 2));
  CHECK8(rom_second(2, (0, (void *)0), 3));
  CHECK8(rom_second(3, (vo, (const u8 *)(void *)0), 4));
  CHECK8(mixed_first(&big_tab[0], 0x41));
  CHECK8(mixed_first(&bank_arr[1], 0x42));
  CHECK8(mixed_first((0, (void *)0), 0x43));
  CHECK8(null_rom((0, (const void *)0), 5));
  CHECK8(null_rom(vo ? (void *)0 : (const u8 *)0, 6));
  done();
}
