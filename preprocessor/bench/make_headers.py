#!/usr/bin/env python3
"""Writes a PIC18 chip header set for the preprocessor benchmark: one header
per chip of the shared chip facts (special function registers, their
addresses, bit-field unions and bit macros), a selection header that picks
the chip from its predefined macro, and all_chips.c, which includes every
chip header at once and uses the bit macros. Usage: make_headers.py SFR_DIR OUT_DIR"""
import os
import sys


def bit_names(cell):
    return [] if cell in ("", "-") else cell.split("/")


def header(chip, rows):
    guard = "_PIC%s_H_" % chip
    out = ["/* Special function registers of the PIC%s. */" % chip,
           "#ifndef %s" % guard, "#define %s" % guard, "",
           "#define __SFR(name, addr) extern volatile unsigned char name @ (addr)",
           "#define __BITS(name) name##bits",
           "#define __BITADDR(addr, bit) (((unsigned)(addr) << 3) | (bit))", ""]
    for r in rows:
        name, addr = r["name"], int(r["address"], 16)
        out.append("#define %s_ADDR 0x%X" % (name, addr))
        out.append("__SFR(%s, %s_ADDR);" % (name, name))
        fields = []
        for bit in range(8):
            names = bit_names(r["bit%d" % bit])
            fields.append(names[0] if names else "")
        if any(fields):
            out.append("typedef union {")
            out.append("    struct {")
            for bit, f in enumerate(fields):
                out.append("        unsigned %s:1;" % (f if f else ""))
            out.append("    };")
            out.append("} __BITS(%s)_t;" % name)
            out.append("extern volatile __BITS(%s)_t __BITS(%s) @ %s_ADDR;" % (name, name, name))
            for bit, f in enumerate(fields):
                if f:
                    out.append("#define %s_%s_BIT __BITADDR(%s_ADDR, %d)" % (name, f, name, bit))
                    out.append("#define %s_%s_MASK (1u << %d)" % (name, f, bit))
        out.append("")
    out.append("#endif /* %s */" % guard)
    return "\n".join(out) + "\n"


def main():
    sfr_dir, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    chips = sorted(f[:-4] for f in os.listdir(sfr_dir) if f.endswith(".tsv"))
    for chip in chips:
        with open(os.path.join(sfr_dir, chip + ".tsv")) as f:
            lines = f.read().splitlines()
        cols = lines[0].split("\t")
        rows = [dict(zip(cols, l.split("\t"))) for l in lines[1:] if l]
        with open(os.path.join(out_dir, "pic%s.h" % chip.lower()), "w") as f:
            f.write(header(chip, rows))
    sel = ["/* Picks the chip header from the chip's predefined macro. */"]
    for i, chip in enumerate(chips):
        sel.append("#%s defined(_%s)" % ("if" if i == 0 else "elif", chip))
        sel.append('#include "pic%s.h"' % chip.lower())
    sel.append("#endif")
    with open(os.path.join(out_dir, "pic18.h"), "w") as f:
        f.write("\n".join(sel) + "\n")
    body = ["/* Every chip header at once, then code that uses their macros. */"]
    body += ['#include "pic%s.h"' % c.lower() for c in chips]
    body += ['#define _%s' % chips[0], '#include "pic18.h"',
             "#define SET(reg, mask) ((reg) |= (mask))",
             "#define CLEAR(reg, mask) ((reg) &= ~(mask))",
             "#define TEST(reg, mask) (((reg) & (mask)) != 0)",
             "void use(void) {"]
    for n in range(2000):
        body.append("    if (TEST(PORTB, PORTB_RB%d_MASK)) SET(LATA, LATA_LATA%d_MASK); else CLEAR(LATA, LATA_LATA%d_MASK);"
                    % (n % 8, n % 6, n % 6))
    body.append("}")
    with open(os.path.join(out_dir, "all_chips.c"), "w") as f:
        f.write("\n".join(body) + "\n")


main()
