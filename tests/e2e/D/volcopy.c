/* Records copied through volatile pointer objects of different classes, as
 * csmith writes them: `(*g_986) = (*g_229);` with g_986 a `struct S0 *const
 * volatile` (a pointer object in program memory) and g_229 a `const struct
 * S0 *volatile` (in RAM, reaching RAM or program memory). A record of more
 * than 20 bytes read from a RAM/ROM source fills the statement's memory
 * temporaries, and the destination's pointer, read from program memory,
 * found none left (1137). Each size from 1 to 40 bytes, with volatile
 * members and without, is copied from RAM, from program memory, through
 * volatile pointers in RAM and in program memory, a RAM/ROM pointer and a
 * call's RAM/ROM result, into records reached through a const volatile
 * pointer in program memory, a volatile pointer in RAM and by name; each
 * copy's bytes are hashed into the results. */
#include "e2e.h"

/* The host lays the records out without padding, as the target does. */
#ifdef E2E_TARGET
#define PACKED
#else
#define PACKED __attribute__((packed))
#endif

u8 sel;

static void take(const volatile void *p, u8 n)
{
  const volatile u8 *b = (const volatile u8 *)p;
  u16 h = 0;
  while (n--)
    h = (u16)(h * 31u + *b++);
  CHECK16(h);
}

#define SHAPE(N, T, I0, I1) \
  struct T ram_##N[3]; \
  struct T src_##N[2] = {I0, I1}; \
  const struct T rom_##N[2] = {I1, I0}; \
  static const struct T *volatile vs_##N = &src_##N[1]; \
  static const struct T *volatile vr_##N = &rom_##N[0]; \
  static const struct T *volatile vm_##N; \
  static const struct T *const volatile vrr_##N = &rom_##N[1]; \
  static struct T *const volatile vd_##N = &ram_##N[2]; \
  static struct T *volatile vd2_##N = &ram_##N[0]; \
  static const struct T *pick_##N(u8 k) { return k ? &rom_##N[0] : &src_##N[1]; } \
  static void copy_##N(void) \
  { \
    vm_##N = sel ? &rom_##N[1] : &src_##N[0]; \
    (*vd_##N) = (*vs_##N); \
    take(&ram_##N[2], sizeof ram_##N[2]); \
    (*vd_##N) = (*vr_##N); \
    take(&ram_##N[2], sizeof ram_##N[2]); \
    *vd_##N = *vm_##N; \
    take(&ram_##N[2], sizeof ram_##N[2]); \
    *vd_##N = *pick_##N(1); \
    take(&ram_##N[2], sizeof ram_##N[2]); \
    *vd2_##N = *vrr_##N; \
    take(&ram_##N[0], sizeof ram_##N[0]); \
    ram_##N[1] = *vs_##N; \
    take(&ram_##N[1], sizeof ram_##N[1]); \
    *vd_##N = rom_##N[0]; \
    take(&ram_##N[2], sizeof ram_##N[2]); \
    *vd_##N = *vrr_##N; \
    take(&ram_##N[2], sizeof ram_##N[2]); \
  }

struct PACKED S1 { u8 a; };
struct PACKED S2 { u8 a; volatile u8 b; };
struct PACKED S3 { u8 a; u16 b; };
struct PACKED S5 { u8 a; u32 b; };
struct PACKED S8 { u32 a; volatile i16 b; u8 c; u8 d; };
struct PACKED S19 { u8 a[19]; };
/* csmith's struct S0 of seed 9898: 21 bytes. */
struct PACKED S21 { i32 f0; volatile u8 f1; volatile i32 f2; u32 f3; u32 f4; u8 f5; volatile i16 f6; i8 f7; };
struct PACKED S24 { u32 a[6]; };
struct PACKED S25 { u8 a; volatile u32 b[6]; };
struct PACKED S40 { u16 a[20]; };

#define A1 {0x11}
#define B1 {0x22}
#define A2 {0x11, 0x12}
#define B2 {0x21, 0x22}
#define A3 {0x11, 0x1312}
#define B3 {0x21, 0x2322}
#define A5 {0x11, 0x15141312}
#define B5 {0x21, 0x25242322}
#define A8 {0x14131211, -2, 0x17, 0x18}
#define B8 {0x24232221, 0x2625, 0x27, 0x28}
#define A19 {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}
#define B19 {{91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109}}
#define A21 {1, 2, 3, 4, 5, 6, 7, 8}
#define B21 {-1, 0xEE, 0x6841EEF5, 4294967286U, 1U, 0x5C, 0x77D8, 0x50}
#define A24 {{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314, 0x15161718}}
#define B24 {{0xA1A2A3A4, 0xA5A6A7A8, 0xA9AAABAC, 0xADAEAFB0, 0xB1B2B3B4, 0xB5B6B7B8}}
#define A25 {0x55, {1, 2, 3, 4, 5, 0x66666666}}
#define B25 {0xAA, {0x10000001, 0x20000002, 0x30000003, 0x40000004, 0x50000005, 0x60000006}}
#define A40 {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}
#define B40 {{0x101, 0x202, 0x303, 0x404, 0x505, 0x606, 0x707, 0x808, 0x909, 0xA0A, 0xB0B, 0xC0C, 0xD0D, 0xE0E, 0xF0F, 0x1010, 0x1111, 0x1212, 0x1313, 0x1414}}

SHAPE(1, S1, A1, B1)
SHAPE(2, S2, A2, B2)
SHAPE(3, S3, A3, B3)
SHAPE(5, S5, A5, B5)
SHAPE(8, S8, A8, B8)
SHAPE(19, S19, A19, B19)
SHAPE(21, S21, A21, B21)
SHAPE(24, S24, A24, B24)
SHAPE(25, S25, A25, B25)
SHAPE(40, S40, A40, B40)

void main(void)
{
  copy_1();
  copy_2();
  copy_3();
  copy_5();
  copy_8();
  copy_19();
  copy_21();
  copy_24();
  copy_25();
  copy_40();
  sel = 1;
  copy_21();
  copy_40();
  done();
}
