#!/bin/bash
# Escapes that write whole instruction sequences, run on the chip model: the
# in-line delay takes exactly the cycles asked for (gpsim's cycle counter
# between two breakpoints); a multi-byte comparison with a constant leaves Z
# set exactly when the bytes are equal; shifts and rotates by a constant give
# what C gives. gpasm assembles each program, gpsim runs it; our own assembler
# must take each generated text as it is.
source "$QUIL18_SOURCE/tests/testlib.sh"
gen=$1
need gpasm gpsim python3
cd "$dir"

# The generated text in gpasm's spelling: ",c" (the access bank, written before the
# destination) is gpasm's third operand 0, and gpasm wants the include file's register names.
head_asm() {
  printf '\tlist p=18f452, r=dec\n\tinclude <p18f452.inc>\n\tconfig WDT=OFF, OSC=HS, LVP=OFF\n'
  printf 'w\tequ\t0\nf\tequ\t1\n_sel\tequ\t0x20\n'
  for r in wreg status prodl prodh; do printf '%s\tequ\t%s\n' $r "${r^^}"; done
  printf '\torg\t0\n\tgoto\tmain\n\torg\t0x40\nmain:\n'
}
# asteron_ok <name> <file>: our own assembler takes the generated text as it is.
asteron_ok() {
  { printf '\tprocessor\t18F452\n\tpsect\ttext0,class=CODE,space=0,reloc=2\n_sel\tequ\t0x20\n'
    cat "$2"; printf '\tend\n'; } >"$1.as"
  "$QUIL18_STAGE/bin/asteron" -o"$1.obj" "$1.as" >"$1.asteron" 2>&1 ||
    { echo "FAIL $1: asteron"; head -3 "$1.asteron"; fail=1; }
}
gpasm_text() { sed 's/,c,\([wf]\)\b/,\1,0/g; s/,c\b/,0/g; s/\tnop2$/\tbra\t$+2/' "$1"; }   # nop2 is bra $+2

# ---- delays: exact cycle counts ---------------------------------------------------------------
check "delay 0 writes nothing" "" "$("$gen" delay 0)"
for n in 1 2 3 4 5 6 7 8 9 10 11 100 255 768 769 770 771 772 777 778 779 780 1000 5000 197377 200000; do
  if ! "$gen" delay $n >d$n.txt 2>d$n.err; then echo "FAIL delay $n: not written"; fail=1; continue; fi
  asteron_ok d$n d$n.txt
  { head_asm; printf '\tnop\nstart:\n'; gpasm_text d$n.txt; printf 'stop:\tnop\ndone:\tbra\tdone\n\tend\n'; } >d$n.asm
  if ! gpasm -q d$n.asm >d$n.gpasm 2>&1; then echo "FAIL delay $n: gpasm"; head -3 d$n.gpasm; fail=1; continue; fi
  printf 'load %s/d%s.cod\nbreak e start\nbreak e stop\nrun\ncycles\nrun\ncycles\nquit\n' "$dir" $n >d$n.stc
  timeout 60 gpsim -i -c "$dir/d$n.stc" </dev/null >d$n.sim 2>&1
  got=$(grep -o '^\*\*gpsim> [0-9]* = ' d$n.sim | awk '{ c[NR] = $2 } END { print c[2] - c[1] }')
  check "delay $n: cycles" "$n" "$got"
done

# ---- programs that store results at 0x100 -------------------------------------------------------------

# run_results <name> <count>: assembles <name>.asm, runs it, prints the first <count> result bytes.
run_results() {
  if ! gpasm -q "$1.asm" >"$1.gpasm" 2>&1; then echo "FAIL $1: gpasm"; head -3 "$1.gpasm"; fail=1; return; fi
  printf 'load %s/%s.cod\nbreak c 2000000\nrun\ndump r\nquit\n' "$dir" "$1" >"$1.stc"
  timeout 60 gpsim -i -c "$dir/$1.stc" </dev/null >"$1.sim" 2>&1
  awk -v n="$2" '
    /^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]:/ {
      a = 0; h = substr($1, 1, 4)
      for (i = 1; i <= 4; i++) a = a * 16 + index("0123456789abcdef", tolower(substr(h, i, 1))) - 1
      for (i = 2; i <= NF && i <= 17; i++) if (a + i - 2 >= 256 && a + i - 2 < 256 + n) v[a + i - 2] = tolower($i)
    }
    END { s = ""; for (k = 256; k < 256 + n; k++) s = s (k > 256 ? " " : "") v[k]; print s }' "$1.sim"
}

# model <kind> <args...>: the program's test part and the expected bytes (python writes both).
model() {
  python3 - "$@" <<'EOF'
import sys
kind, name = sys.argv[1], sys.argv[2]
if kind == "equal":
    size, c = int(sys.argv[3]), int(sys.argv[4], 0)
    mask = (1 << 8 * size) - 1
    tests = sorted({c & mask, 0, mask} | {(c ^ (1 << 8 * b + k)) & mask for b in range(size) for k in (0, 7)})
    expect = [4 if t == c & mask else 0 for t in tests]
    per_test = lambda t: ["\tcall\tescape_code", "\tmovf\tSTATUS, w, 0", "\tandlw\t4", "\tmovwf\tPOSTINC0, 0"]
else:
    op, size, signed, count = sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    bits = 8 * size
    mask = (1 << bits) - 1
    tests = sorted({0, 1, mask, mask >> 1, (mask >> 1) + 1, 0x5A & mask, 0x81 & mask, (0x12345678 & mask)})
    def shifted(v):
        if op == "<<": return (v << count) & mask
        if op == "rol": return ((v << count) | (v >> (bits - count))) & mask
        if op == "ror": return ((v >> count) | (v << (bits - count))) & mask
        s = v - (1 << bits) if signed and v >> (bits - 1) else v
        return (s >> count) & mask
    expect = [(shifted(t) >> 8 * b) & 255 for t in tests for b in range(size)]
    per_test = lambda t: ["\tcall\tescape_code"] + ["\tmovf\t_sel+%d, w, 0\n\tmovwf\tPOSTINC0, 0" % b for b in range(size)]
out = ["\tlfsr\t0, 0x100"]
for t in tests:
    for b in range(size):
        out += ["\tmovlw\t%d" % ((t >> 8 * b) & 255), "\tmovwf\t_sel+%d, 0" % b]
    out += per_test(t)
out += ["done:\tbra\tdone", "escape_code:"]
open(name + ".body", "w").write("\n".join(out) + "\n")
open(name + ".expect", "w").write(" ".join("%02x" % e for e in expect) + "\n")
open(name + ".count", "w").write("%d\n" % len(expect))
EOF
}

# run_escape <name> <kind> <generator arguments...>
run_escape() {
  local name=$1 kind=$2; shift 2
  if ! "$gen" "$kind" "$@" >"$name.txt" 2>"$name.err"; then echo "FAIL $name: not written"; fail=1; return; fi
  asteron_ok "$name" "$name.txt"
  model "$kind" "$name" "$@" || { echo "FAIL $name: model"; fail=1; return; }
  { head_asm; cat "$name.body"; gpasm_text "$name.txt"; printf '\treturn\n\tend\n'; } >"$name.asm"
  check "$name: results" "$(cat "$name.expect")" "$(run_results "$name" "$(cat "$name.count")")"
}

run_escape eq1_0     equal 1 0
run_escape eq1_ff    equal 1 0xFF
run_escape eq1_5a    equal 1 0x5A
run_escape eq2       equal 2 0x01FF
run_escape eq2_zero  equal 2 0
run_escape eq4       equal 4 0x01FF0012
run_escape eq4_ones  equal 4 0xFFFFFFFF
run_escape shl1_3    shift "<<" 1 0 3
run_escape shl2_1    shift "<<" 2 0 1
run_escape shl4_2    shift "<<" 4 1 2
run_escape shr2_u    shift ">>" 2 0 3
run_escape shr2_s    shift ">>" 2 1 3
run_escape shr1_s    shift ">>" 1 1 1
run_escape shr4_s    shift ">>" 4 1 2
run_escape rol2      shift rol 2 0 3
run_escape ror2      shift ror 2 0 1
run_escape rol1      shift rol 1 0 2
run_escape ror4      shift ror 4 0 2
exit $fail
