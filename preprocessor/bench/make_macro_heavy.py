#!/usr/bin/env python3
"""Writes macro_heavy.c for the preprocessor benchmark: C89 code that leans on
macros the way driver code for a microcontroller does - register access,
bit fields, nested MIN/MAX/CLAMP calls, token pasting for generated names,
stringizing, chains of object-like constants and conditional groups - about
73,000 lines. Usage: make_macro_heavy.py OUT_FILE [UNITS]"""
import sys

HEAD = r"""/* Macro-heavy C for the preprocessor benchmark. */
#define REG8(a) (*(volatile unsigned char *)(a))
#define REG16(a) (*(volatile unsigned short *)(a))
#define BIT(n) (1u << (n))
#define MASK(w) (BIT(w) - 1u)
#define FIELD_GET(r, s, w) (((r) >> (s)) & MASK(w))
#define FIELD_SET(r, s, w, v) ((r) = ((r) & ~(MASK(w) << (s))) | (((v) & MASK(w)) << (s)))
#define BIT_SET(r, n) ((r) |= BIT(n))
#define BIT_CLR(r, n) ((r) &= ~BIT(n))
#define BIT_TST(r, n) (((r) & BIT(n)) != 0)
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP(x, lo, hi) MIN(MAX(x, lo), hi)
#define ABS(x) ((x) < 0 ? -(x) : (x))
#define GLUE(a, b) a##b
#define XGLUE(a, b) GLUE(a, b)
#define STR(x) #x
#define XSTR(x) STR(x)
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#define HANDLER(n) void GLUE(handler_, n)(void)
#define COUNTER(n) XGLUE(count_, n)
#define BASE_ADDR 0xF00
#define PORT_OFFSET 0x80
#define PORT_ADDR(p) (BASE_ADDR + PORT_OFFSET + (p))
#define PORT(p) REG8(PORT_ADDR(p))
#define TRIS(p) REG8(PORT_ADDR(p) + 0x12)
#define LAT(p) REG8(PORT_ADDR(p) + 0x09)
#define DEBOUNCE(x, y) CLAMP(ABS((x) - (y)), 0, MAX(x, y))
#define SCALE(v, num, den) (((v) * (num) + (den) / 2) / (den))
#define VERSION_MAJOR 3
#define VERSION_MINOR 14
#define VERSION_TEXT XSTR(VERSION_MAJOR) "." XSTR(VERSION_MINOR)
const char version[] = VERSION_TEXT;
"""

UNIT = r"""
/* unit {n} */
#define UNIT_{n}_PORT {port}
#define UNIT_{n}_PIN {pin}
#define UNIT_{n}_LIMIT (UNIT_{n}_PIN * 10 + {n} % 97)
#if UNIT_{n}_PIN > 3
#define UNIT_{n}_HIGH 1
#else
#define UNIT_{n}_HIGH 0
#endif
static unsigned char COUNTER({n});
HANDLER({n})
{{
    unsigned char v = PORT(UNIT_{n}_PORT);
    int d = DEBOUNCE(v, COUNTER({n}));
    if (BIT_TST(v, UNIT_{n}_PIN)) {{
        BIT_SET(LAT(UNIT_{n}_PORT), UNIT_{n}_PIN);
        COUNTER({n}) = CLAMP(COUNTER({n}) + 1, 0, UNIT_{n}_LIMIT);
    }} else {{
        BIT_CLR(LAT(UNIT_{n}_PORT), UNIT_{n}_PIN);
        COUNTER({n}) = MAX(COUNTER({n}) - 1, 0);
    }}
    FIELD_SET(TRIS(UNIT_{n}_PORT), UNIT_{n}_PIN, 1, UNIT_{n}_HIGH);
#if UNIT_{n}_HIGH
    d = SCALE(d, MIN(UNIT_{n}_LIMIT, 200), MAX(UNIT_{n}_PIN, 1));
#else
    d = SCALE(d, 3, 2) + FIELD_GET(REG16(PORT_ADDR(UNIT_{n}_PORT)), 4, 3);
#endif
    REG8(0x{addr:X}) = (unsigned char)MIN(MAX(d, ABS(d - 10)), CLAMP(d, 1, 250));
}}
static const char name_{n}[] = XSTR(XGLUE(unit_, {n})) " on port " XSTR(UNIT_{n}_PORT);
"""


def main():
    out = sys.argv[1]
    units = int(sys.argv[2]) if len(sys.argv) > 2 else 2300
    parts = [HEAD]
    for n in range(units):
        parts.append(UNIT.format(n=n, port=n % 5, pin=n % 8, addr=0xF60 + n % 64))
    with open(out, "w") as f:
        f.write("".join(parts))


main()
