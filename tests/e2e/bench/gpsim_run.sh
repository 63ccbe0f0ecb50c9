#!/usr/bin/env bash
# Runs a linked end-to-end kernel in gpsim and prints its results, one per
# line, then "cycles N" (instruction cycles from reset to the call of done):
#
#   gpsim_run.sh <image.hex> <symbols.sym> [chip]
#
# The symbol file has a line "name hexaddress ..." for each of _main, _done,
# _results and _n_results (the linker's symbol file, or one made from another
# linker's map).
#
# The hex is padded to whole words first (gpsim misplaces records that start
# on an odd address), the watchdog is turned off after loading, and the run
# stops at _done, whose address the symbol file gives, or after a cycle limit.
# The results are the first _n_results bytes of _results, read from gpsim's
# register dump. A second line "main_cycles N" counts from _main to _done (the
# start-up code left out). E2E_LAX_RAM=1 lets the program touch RAM the chip
# lacks (another compiler's start-up code clears more RAM than the chip has);
# our own start-up code must not, so gpsim stops there by default. Exits 1
# when the kernel does not reach _done.
set -uo pipefail
hex=$1 sym=$2 chip=${3:-18f452}
limit=${E2E_CYCLE_LIMIT:-20000000}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

addr() { awk -v n="$1" '$1 == n { print $2; exit }' "$sym"; }
done_at=$(addr _done) results_at=$(addr _results) count_at=$(addr _n_results) main_at=$(addr _main)
if [ -z "$done_at" ] || [ -z "$results_at" ] || [ -z "$count_at" ] || [ -z "$main_at" ]; then
  echo "gpsim_run: $sym lacks _main, _done, _results or _n_results" >&2
  exit 1
fi
srec_cat "$hex" -intel -fill 0xFF -within "$hex" -intel -range-pad 2 -o "$work/image.hex" -intel ||
  exit 1
lax=""
[ -n "${E2E_LAX_RAM:-}" ] && lax="p$chip.BreakOnInvalidRegisterWrite = false
p$chip.BreakOnInvalidRegisterRead = false"
cat >"$work/run.stc" <<STC
load p$chip $work/image.hex
p$chip.CONFIG2H = 0xfc
$lax
break e 0x$main_at
break c $limit
run
cycles
clear 0
break e 0x$done_at
run
cycles
pc
dump r
quit
STC
timeout 120 gpsim -i -c "$work/run.stc" </dev/null >"$work/gpsim.txt" 2>&1
# The pc line reads "pc = 0x1c" (a break reports where the run stopped).
pc=$(awk 'tolower($0) ~ /^ *pc *= *0x/ { sub(/.*0x/, ""); print tolower($1); exit }' "$work/gpsim.txt")
if [ "$(printf '%x' "0x${pc:-ffffff}")" != "$(printf '%x' "0x$done_at")" ]; then
  echo "gpsim_run: the kernel did not reach _done (pc ${pc:-unknown})" >&2
  tail -5 "$work/gpsim.txt" >&2
  exit 1
fi
# The register dump: rows "0080:  12 34 ..." of 16 bytes each.
awk -v results="$results_at" -v count="$count_at" '
  function hexval(s,   i, c, v) {
    v = 0; s = tolower(s)
    for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", substr(s, i, 1)); v = v * 16 + c - 1 }
    return v
  }
  # "cycles" answers "**gpsim> 22 = 0x00000016": first at _main, then at _done.
  /^\*\*gpsim> [0-9]+ = 0x/ { if (at_main == "") at_main = $2; else cycles = $2 }
  /^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]:/ {
    base = hexval(substr($1, 1, 4))
    for (i = 2; i <= NF && i <= 17; i++) if ($i != "--") ram[base + i - 2] = hexval($i)
  }
  END {
    r = hexval(results); n = ram[hexval(count)]
    for (k = 0; k < n; k++) print ram[r + k]
    print "cycles " cycles
    print "main_cycles " cycles - at_main
  }' "$work/gpsim.txt"
