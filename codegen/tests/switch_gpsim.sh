#!/bin/bash
# Switch code run on the chip model: for each switch (selector size,
# signedness, strategy, small or large chip, case values) the code generator's
# switch code is wrapped into a program that calls it once per test selector
# value and stores which case it reached; gpasm assembles it and gpsim runs
# it. The stored answers must equal the answers a plain model of C's switch
# gives: compare chains, jump tables with both range checks, wide switches
# over runs and groups, signed and unsigned, a low case below zero with a
# span of 128 or more, and 4-byte values ordered unsigned. Our own assembler
# must take each text as it is.
source "$QUIL18_SOURCE/tests/testlib.sh"
gen=$1
need gpasm gpsim python3
cd "$dir"

# run_case <name> <chip> <size> <signed> <strategy> <large> <case values...>
run_case() {
  local name=$1 chip=$2 size=$3 signed=$4 strategy=$5 large=$6; shift 6
  if ! "$gen" switch "$size" "$signed" "$strategy" "$large" "$@" >"$name.sw" 2>"$name.err"; then
    echo "FAIL $name: switch code not written"; cat "$name.err"; fail=1; return
  fi
  # our own assembler takes the text as the code generator writes it
  { printf '\tprocessor\t%s\n\tpsect\ttext0,class=CODE,space=0,reloc=2\n_sel\tequ\t0x20\n' "${chip^^}"
    sed 's/^; psect 14/\tpsect\tswitchtable,class=CODE,space=0/; s/^; psect 0/\tpsect\ttext0/' "$name.sw"
    for ((k = 1; k <= $#; k++)); do printf 'l%d:\treturn\n' $k; done
    printf 'l999:\treturn\n\tend\n'; } >"$name.as"
  "$QUIL18_STAGE/bin/asteron" -o"$name.obj" "$name.as" >"$name.asteron" 2>&1 ||
    { echo "FAIL $name: asteron"; head -3 "$name.asteron"; fail=1; }
  python3 - "$name" "$chip" "$size" "$signed" "$@" <<'EOF' || { echo "FAIL $name: wrapper"; fail=1; return; }
import sys, random
name, chip, size, signed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
cases = [int(v, 0) for v in sys.argv[5:]]
mask = (1 << (8 * size)) - 1
if size == 1:
    tests = list(range(256))
else:
    random.seed(size * 7 + signed)
    tests = {0, mask, mask >> 1, (mask >> 1) + 1, 1, 0x80, 0xFF, 0x100}
    for c in cases:
        for d in (-257, -256, -255, -1, 0, 1, 255, 256, 257, 65536, -65536):
            tests.add((c + d) & mask)
    tests |= {random.randrange(mask + 1) for _ in range(40)}
    tests = sorted(tests)[:1000]
expect = [next((k + 1 for k, c in enumerate(cases) if c & mask == t), 255) for t in tests]
out = ["\tlist p=%s, r=dec" % chip, "\tinclude <p%s.inc>" % chip, "\tconfig WDT=OFF, OSC=HS, LVP=OFF",
       "w\tequ\t0", "f\tequ\t1", "_sel\tequ\t0x20"]
out += ["%s\tequ\t%s" % (r, r.upper()) for r in
        "prodl prodh tblptrl tblptrh tblptru tablat pclath pclatu pcl status wreg".split()]
out += [ "\torg\t0", "\tgoto\tmain", "\torg\t0x40", "main:", "\tlfsr\t0, 0x100"]
for t in tests:
    for b in range(size):
        out += ["\tmovlw\t0x%02x" % ((t >> 8 * b) & 255), "\tmovwf\t_sel+%d, 0" % b]
    out += ["\tcall\tdispatch", "\tmovwf\tPOSTINC0, 0"]
out += ["done:\tbra\tdone", "dispatch:"]
if size == 1:
    out += ["\tmovf\t_sel, w, 0"]
# The generated code, in gpasm's spelling: ",c" is the access bank; "low highword" is upper;
# table bytes are paired into words, since gpasm pads each db to a word.
pending = []
for line in open(name + ".sw").read().splitlines():
    line = line.replace(",c", ",0").replace("low highword(", "upper(")
    w = line.split("\t")
    if len(w) == 3 and w[1] == "db":
        v = w[2].replace("low highword ", "upper ")
        op, arg = v.split(" ", 1)
        pending.append("%s(%s)" % (op, arg))
        if len(pending) == 2:
            out.append("\tdb\t" + ", ".join(pending))
            pending = []
        continue
    if pending:
        out.append("\tdb\t" + ", ".join(pending + ["0"]))
        pending = []
    out.append(line)
if pending:
    out.append("\tdb\t" + ", ".join(pending + ["0"]))
for k in range(len(cases)):
    out.append("l%d:\tretlw\t%d" % (k + 1, k + 1))
out += ["l999:\tretlw\t0xFF", "\tend"]
open(name + ".asm", "w").write("\n".join(out) + "\n")
open(name + ".expect", "w").write(" ".join("%02x" % e for e in expect) + "\n")
open(name + ".count", "w").write("%d\n" % len(tests))
EOF
  if ! gpasm -q "$name.asm" >"$name.gpasm" 2>&1; then
    echo "FAIL $name: gpasm"; grep -i error "$name.gpasm" | head -5; fail=1; return
  fi
  printf 'load %s/%s.cod\nbreak c 4000000\nrun\ndump r\nquit\n' "$dir" "$name" >"$name.stc"
  timeout 120 gpsim -i -c "$dir/$name.stc" </dev/null >"$name.sim" 2>&1
  local n got
  n=$(cat "$name.count")
  got=$(awk -v n="$n" '
    /^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]:/ {
      a = 0; h = substr($1, 1, 4)
      for (i = 1; i <= 4; i++) a = a * 16 + index("0123456789abcdef", tolower(substr(h, i, 1))) - 1
      for (i = 2; i <= NF && i <= 17; i++) if (a + i - 2 >= 256 && a + i - 2 < 256 + n) v[a + i - 2] = tolower($i)
    }
    END { s = ""; for (k = 256; k < 256 + n; k++) s = s (k > 256 ? " " : "") v[k]; print s }' "$name.sim")
  check "$name: the case reached for each selector value" "$(cat "$name.expect")" "$got"
}

dense() { local i; for ((i = $1; i <= $2; i += ${3:-1})); do printf '%d ' "$i"; done; }

# ---- one byte ---------------------------------------------------------------------------------------
run_case chain3        18f452  1 0 0 0  1 2 3
run_case table_low     18f452  1 0 0 0  $(dense 10 40)
run_case table_high    18f452  1 0 0 0  $(dense 120 160)
run_case table_top     18f452  1 0 0 0  $(dense 230 255)
run_case signed_wide   18f452  1 1 0 0  $(dense -70 70)
run_case signed_direct 18f452  1 1 3 0  -100 -50 0 1 2 3 27
run_case direct_span   18f452  1 0 3 0  0 5 200
run_case signed_chain  18f452  1 1 0 0  -128 -1 0 127
run_case large_table   18f4620 1 1 0 1  $(dense -70 70)
run_case large_high    18f4620 1 0 0 1  $(dense 120 160 2) 161 163
# ---- two bytes ----------------------------------------------------------------------------------------
run_case word_sparse   18f452  2 0 0 0  1 300 301 302 1000 65535
run_case word_signed   18f452  2 1 0 0  -32768 -1000 -1 0 5 32767
run_case word_dense    18f452  2 0 0 0  $(dense 256 300) 7 9
run_case word_large    18f4620 2 1 3 1  -300 -2 -1 0 1 2 3 258
# ---- four bytes ---------------------------------------------------------------------------------------
run_case long_unsigned 18f452  4 0 0 0  1 0x10000 0x10001 0x7FFFFFFF 0x80000000 0xFFFFFFFF
run_case long_signed   18f452  4 1 0 0  -2147483648 -70000 -1 0 70000 2147483647
run_case long_dense    18f4620 4 1 0 1  $(dense -20 20) 0x12340000
run_case long_udirect  18f452  4 0 3 0  1 0x7FFFFFFF 0x80000000 0xFFFFFFFF 0xFFFFFF00
run_case long_sdirect  18f452  4 1 3 0  -2147483648 -1 1 2147483647
run_case word_udirect  18f452  2 0 3 0  1 0x7FFF 0x8000 0xFFFF
exit $fail
