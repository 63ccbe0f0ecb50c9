#!/usr/bin/env bash
# A start-up module that knows its data only through the bound symbols: it
# fills bank 1 with 0AAh, copies the initialised-data image from idata (placed
# by its class, in pieces from two modules, one of them aligned) to the
# absolute data0 at 90h, and clears bss (placed by its class, in pieces from
# both modules). gpsim runs the linked program; its RAM must hold the image at
# 90h, zeros exactly from __Lbss to __Hbss and 0AAh around them. Linked twice:
# the psects placed by their class as the modules declare them, and named in
# -p options with their class as the driver names them.
source "$QUIL18_SOURCE/tests/testlib.sh"
need gpsim srec_cat
bin=$QUIL18_STAGE/bin
src=$QUIL18_SOURCE/linker/tests/bounds
cd "$dir"

for m in startup m1 m2; do "$bin/asteron" -o$m.obj "$src/$m.as" || { echo "FAIL: asteron $m"; exit 1; }; done
for placement in "" "-pidata=CODE,bss=RAM"; do
  name=${placement:-by class}
  rm -f l.obj l.sym
  # shellcheck disable=SC2086
  "$bin/bindle" -h+l.sym -ACODE=00h-07FFFh -ARAM=0100h-01FFh -ABANK0=080h-0FFh -preset_vec=00h $placement \
    -ol.obj startup.obj m1.obj m2.obj 2>err.txt || { echo "FAIL $name: bindle"; cat err.txt; fail=1; continue; }
  "$bin/purlow" l.obj raw.hex || { echo "FAIL $name: purlow"; fail=1; continue; }
  # gpsim loads records that begin at an odd address wrongly: whole words only.
  srec_cat raw.hex -intel -fill 0xFF -within raw.hex -intel -range-pad 2 -o l.hex -intel
  sym() { awk -v n="$1" '$1 == n { print $2; exit }' l.sym; }
  finish=$(sym finish) lbss=$(sym __Lbss) hbss=$(sym __Hbss)
  check "$name: data0 at its org" "90 97" "$(sym __Ldata0) $(sym __Hdata0)"
  cat >run.stc <<STC
load p18f452 $dir/l.hex
p18f452.BreakOnInvalidRegisterWrite = false
p18f452.BreakOnInvalidRegisterRead = false
break e 0x$finish
break c 100000
run
dump r
quit
STC
  timeout 60 gpsim -i -c "$dir/run.stc" </dev/null >gpsim.txt 2>&1
  check_contains "$name: the image copied to data0" gpsim.txt "0090:  11 22 33 44 55 66 77 00"
  # Bank 1 byte by byte: 00 from __Lbss up to __Hbss, aa elsewhere.
  bad=$(awk "$awk_hex"'
    $1 ~ /^01[0-9a-f][0-9a-f]:$/ {
      at = hex(substr($1, 1, 4))
      for (i = 0; i < 16; i++) {
        a = at + i; want = (a >= lo && a < hi) ? "00" : "aa"
        if ($(i + 2) != want) printf "%X:%s ", a, $(i + 2)
        seen++
      }
    }
    END { if (seen != 256) print "bank 1 rows missing" }' lo=$((0x${lbss:-0})) hi=$((0x${hbss:-0})) gpsim.txt)
  check "$name: bss cleared from __Lbss to __Hbss, nothing else" "" "$bad"
  check "$name: bss of both modules" 8 $((0x${hbss:-0} - 0x${lbss:-0}))
done
exit $fail
