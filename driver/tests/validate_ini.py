#!/usr/bin/env python3
# Copied from the chip data (its tools/validate_ini.py), written apart from the driver.
"""Check a quil-18.ini against the reading and validation rules of the driver quil18,
then run a few plausibility checks of our own (marked "extra").

usage: validate_ini.py FILE.ini
Exit status 0 when no rule of the driver is broken.
"""
import re, sys

KNOWN = ["SFRFILE", "MODULE", "JARS", "MANUFACTURER", "COMPILER", "DEBUGGER", "DEFAULTMEM",
         "DEFAULTREG", "ARCHCLASS", "MAKE", "ROMSIZE", "RAMSIZE", "EXTMEM", "EEPROMSIZE", "COMMON",
         "ICD2RAM", "ICD2ROM", "PROCID", "START", "LIB", "ERRATA", "FAMILY", "INSTR", "FLASH_EW",
         "PERIPH", "ARCH"]
SIZE_KEYS = {"ROMSIZE", "RAMSIZE", "EXTMEM", "EEPROMSIZE"}
RANGE_KEYS = {"COMMON", "ICD2RAM", "ICD2ROM"}
HEX = re.compile(r"[0-9A-Fa-f]+")

errors, warnings, extras = [], [], []

def fatal(num, text, line):
    errors.append(f"line {line}: ({num}) {text}")

def parse_ranges(val):
    out = []
    for part in filter(None, re.split(r"[,=\s]+", val)):
        m = re.fullmatch(r"([0-9A-Fa-f]+)-([0-9A-Fa-f]+)", part)
        if not m:
            return None
        lo, hi = int(m.group(1), 16), int(m.group(2), 16)
        if hi < lo:
            return None
        out.append((lo, hi))
    return out or None

def read(path):
    raw = open(path, "rb").read().decode("latin-1")
    if not raw:
        fatal(920, "empty chipinfo file", 0)
        return {}, {}, []
    defaults, sections, order = {}, {}, []
    cur, cur_name, arch_seen = defaults, None, {None: False}
    for n, line in enumerate(raw.split("\n"), 1):
        if len(line) > 255:
            fatal("len", "line longer than 255 characters", n)
        s = line.lstrip(" \t").rstrip("\r")
        if not s or s.startswith("#"):
            continue
        if s.startswith("["):
            m = re.match(r"\[([^\]]*)\]", s)
            if not m or not m.group(1):
                fatal(1024, "syntax error in chipinfo file (section header)", n)
                continue
            cur_name = m.group(1)
            if cur_name.upper() in (x.upper() for x in order):
                warnings.append(f"line {n}: section {cur_name} appears twice (the first one wins)")
            order.append(cur_name)
            cur = sections.setdefault(cur_name, {})
            arch_seen[cur_name] = False
            continue
        in_defaults = cur_name is None
        m = re.match(r"([^=\s:]+)" if not in_defaults else r"([^=\s:]+)", s)
        key = m.group(1) if m else ""
        rest = s[len(key):]
        if rest.startswith(":") and not in_defaults:
            fatal(1020, f'unknown attribute "{key}:" (KEY:VALUE only allowed in the defaults)', n)
            continue
        rest = rest[1:] if rest[:1] in ("=", ":") else rest
        rest = rest.lstrip(" \t")
        vm = re.match(r"[^:=\s]*", rest)
        val = vm.group(0)
        if key.upper() not in KNOWN:
            fatal(1020, f'unknown attribute "{key}"', n)
            continue
        key = key.upper()
        if key == "ARCH":
            if not val:
                fatal(1024, "ARCH without value", n)
                continue
            if val.upper() != "PIC18":
                fatal(1025, f"unknown architecture {val}", n)
                continue
            if arch_seen[cur_name]:
                fatal(816, "duplicate ARCH specification", n)
            arch_seen[cur_name] = True
        if key in SIZE_KEYS and not HEX.fullmatch(val):
            fatal(1021, f'syntax error reading "{key}" value', n)
            continue
        if key in RANGE_KEYS and parse_ranges(val) is None:
            fatal(1022, f'syntax error reading "{key}" range', n)
            continue
        cur.setdefault(key, []).append((val, n))
    return defaults, sections, order

def lookup(order, name):
    """How the driver finds a chip by name."""
    cand = None
    for sec in order:
        if name == "" or name.upper() == sec.upper():
            return sec
        if len(name) < len(sec) and sec.upper().endswith(name.upper()):
            if cand is not None:
                return None
            cand = sec
    return cand

def build(defaults, sec_vals, name):
    def lst(k):
        return sec_vals.get(k) or defaults.get(k) or []
    line = (sec_vals.get("ROMSIZE") or [("", 0)])[0][1]
    if not lst("ARCH"):
        fatal(1026, f"missing architecture for {name}", line)
    rec = {"name": name}
    for k in ("RAMSIZE", "ROMSIZE", "COMMON"):
        v = lst(k)
        if not v:
            fatal(1015, f'missing "{k}" specification for {name}', line)
        elif len(v) == 2:
            fatal(1019, f'duplicate "{k}" specification for {name}', v[1][1])
        elif len(v) != 1:
            fatal(1018, f'illegal number of "{k}" specifications ({len(v)} found; 1 expected) for {name}', v[0][1])
    v = lst("EEPROMSIZE")
    if len(v) == 2:
        fatal(1019, f'duplicate "EEPROMSIZE" specification for {name}', v[1][1])
    elif len(v) > 2:
        fatal(1018, f'illegal number of "EEPROMSIZE" specifications for {name}', v[0][1])
    for k in ("RAMSIZE", "ROMSIZE", "EEPROMSIZE", "EXTMEM"):
        v = lst(k)
        rec[k] = int(v[0][0], 16) if v else None
    com = [r for val, _ in lst("COMMON") for r in parse_ranges(val)]
    if len(com) > 1:
        fatal(919, f"Too many COMMON RAM ranges defined for chip {name}", lst("COMMON")[0][1])
    if com and (com[0][0] >= 0x100 or com[0][1] >= 0x100):
        fatal(919, f"Invalid COMMON limits for chip {name}", lst("COMMON")[0][1])
    rec["COMMON"] = com[0] if com else None
    for k, txt in (("ICD2RAM", "RAM"), ("ICD2ROM", "ROM")):
        rr = [r for val, _ in lst(k) for r in parse_ranges(val)]
        if len(rr) > 4:
            fatal(919, f"Too many {txt} ranges specified for icd for chip {name}", lst(k)[0][1])
        rec[k] = rr
    per = []
    for val, ln in lst("PERIPH")[:4]:
        nm, _, r = val.partition("@")
        rr = parse_ranges(r)
        if rr is None:
            fatal(1022, f'syntax error reading "PERIPH" range for {name}', ln)
        per.append((nm[:9], rr))
    rec["PERIPH"] = per
    ew = lst("FLASH_EW")
    rec["FLASH_EW"] = (0, 0)
    if ew:
        parts = ew[0][0].split(",")
        vals = []
        for p in parts[:2]:
            try:
                x = int(p, 16)
            except ValueError:
                x = 0
            if x & (x - 1):
                warnings.append(f"{name}: FLASH_EW part {p} is not a power of two (kept as 0)")
                x = 0
            vals.append(x)
        while len(vals) < 2:
            vals.append(0)
        rec["FLASH_EW"] = tuple(vals)
    for k in ("PROCID", "FAMILY", "ERRATA"):
        v = lst(k)
        rec[k] = v[0][0] if v else None
    return rec

def main():
    path = sys.argv[1]
    defaults, sections, order = read(path)
    recs = {}
    for name in order:
        recs[name] = build(defaults, sections[name], name)
    # every section must be found by its own name
    for name in order:
        if lookup(order, name) != name:
            errors.append(f"lookup of {name} does not return its own section")
    # extra plausibility checks (not rules of the driver)
    for name, r in recs.items():
        rom, ram, com = r["ROMSIZE"], r["RAMSIZE"], r["COMMON"]
        if not rom or not ram:
            extras.append(f"{name}: zero ROMSIZE or RAMSIZE")
            continue
        if com and com[1] >= ram:
            extras.append(f"{name}: COMMON reaches beyond RAMSIZE")
        for lo, hi in r["ICD2ROM"]:
            if hi >= rom:
                extras.append(f"{name}: ICD2ROM {lo:X}-{hi:X} outside ROM")
        for lo, hi in r["ICD2RAM"]:
            if hi >= ram:
                extras.append(f"{name}: ICD2RAM {lo:X}-{hi:X} outside RAM")
        if not r["FAMILY"]:
            extras.append(f"{name}: no FAMILY (library names would be incomplete)")
        if "J" in name.upper():
            e = r["FLASH_EW"][0]
            if not e:
                extras.append(f"{name}: 'J' chip without a flash erase size (jflash_buffer)")
            else:
                buf = rom - 2 * e + 8
                if buf % 0x400:
                    extras.append(f"{name}: jflash_buffer at {buf:X} (the driver's formula) is not a multiple of 400h")
    # short-name lookups (informative): how many sections a digits-only name finds
    amb = [n for n in order if lookup(order, re.sub(r"^18L?[CF]", "", n)) != n]
    print(f"{len(order)} sections, {len(errors)} rule violations, {len(warnings)} warnings, "
          f"{len(extras)} extra findings")
    for x in errors + warnings:
        print("  ", x)
    for x in extras:
        print("   extra:", x)
    print(f"   informative: {len(amb)} sections are not reached by their name without the "
          f"18F/18LF/18C prefix (e.g. {', '.join(amb[:6])})")
    return 1 if errors else 0

sys.exit(main())
