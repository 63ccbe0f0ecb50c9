#!/usr/bin/env bash
# A program of 20 C files built with make -j8 (tests/make20/Makefile): the
# dependencies from `quil18 --scandep`, `quil18 --pass1` per file, then one
# `quil18` over the .parsel files. The hex equals the one a single quil18 call
# over the 20 C files makes; it runs in gpsim to the results the host build of
# the same sources prints; the dependencies rebuild what a header touches.
source "$QUIL18_SOURCE/tests/testlib.sh"
need make gcc gpsim
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/mk" "$dir/one"
cp "$QUIL18_SOURCE"/driver/tests/make20/* "$dir/mk/"
cd "$dir/mk"
# Modules 02 to 20: an initialised byte each and a call back into main.c.
{
  echo '/* The modules m02 ... m20 and the calls main makes. */'
  for i in $(seq 2 20); do printf 'u8 f%02d(u8 x);\n' "$i"; done
  printf '#define ALL_CALLS'
  for i in $(seq 2 20); do printf ' \\\n\tresults[%d] = f%02d(%d);' $((i - 1)) "$i" "$i"; done
  echo
} >mods.h
for i in $(seq 2 20); do
  printf '#include "common.h"\n\nu8 d%02d = %d;\n\nu8 f%02d(u8 x)\n{\n\treturn (u8)(step(x) ^ d%02d);\n}\n' \
    "$i" $((i * 7)) "$i" "$i" >"$(printf 'm%02d.c' "$i")"
done
sources=$(echo main.c m[0-9]*.c)
cp $sources *.h "$dir/one/"

make -j8 QUIL18="$Q" >"$dir/make.txt" 2>&1
check "make: status" 0 $?
check "make: 20 modules parsed" 20 "$(ls *.parsel | wc -l)"
check "make: dependencies" "main.parsel main.d:mods.h common.h " "$(cat main.d)"
check "temporaries removed" "" "$(ls "$TMPDIR")"

# One call over the 20 C files gives the same hex.
(cd "$dir/one" && "$Q" -Q --chip=18F452 --output=intel -Oprog.hex $sources) >"$dir/one.txt" 2>&1
check "one call: status" 0 $?
cmp -s prog.hex "$dir/one/prog.hex" || { echo "FAIL make and one call give different hex files"; fail=1; }

# The program in gpsim against its host build.
gcc -std=c99 -w -o "$dir/host" $sources && want=$("$dir/host")
at=$(awk '$1 == "_done" { print $2 }' prog.sym) res=$(awk '$1 == "_results" { print $2 }' prog.sym)
printf 'load p18f452 %s/prog.hex\np18f452.CONFIG2H = 0xfc\nbreak e 0x%s\nbreak c 1000000\nrun\npc\ndump r\nquit\n' \
  "$PWD" "$at" >run.stc
timeout 60 gpsim -i -c run.stc </dev/null >gpsim.txt 2>&1
check "gpsim: stopped at _done" "pc = 0x$(printf '%x' $((16#${at:-0} / 2)))" "$(grep '^pc = ' gpsim.txt | tail -1)"
got=$(awk -v r=$((16#${res:-0})) '
  /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ {
    base = 0; h = substr($1, 1, 4)
    for (i = 1; i <= 4; i++) base = base * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
    for (k = 2; k <= 17; k++) if (base + k - 2 >= r && base + k - 2 < r + 20) print $k
  }' gpsim.txt)
check "gpsim: results" "$want" "$got"

# The dependencies: a touched header rebuilds the modules that include it.
rebuilt() { make -n QUIL18="$Q" 2>/dev/null | grep -o '[a-z0-9]*\.c$\|-Oprog.hex' | tr '\n' ' '; }
check "up to date" "" "$(rebuilt)"
touch -d '+1 second' mods.h
check "mods.h touched" "main.c -Oprog.hex " "$(rebuilt)"
touch -d '+2 seconds' common.h
check "common.h touched" "$sources -Oprog.hex " "$(rebuilt)"
exit $fail
