#!/usr/bin/env bash
# The guide's examples, built from the staged help/ folder as the guide shows
# them: every example compiles with no message at all, the configuration
# bytes land where the data sheets put them (read back from the HEX file by
# srecord), the two-file example builds with make one file at a time, and
# the commands of the guide's messages and dependency sections print what it
# says they print.
source "$QUIL18_SOURCE/tests/testlib.sh"
need srec_cat make
q=$QUIL18_STAGE/bin/quil18
ex=$QUIL18_STAGE/help/examples

# Every example file the guide names is staged.
for f in $(grep -o 'examples/[a-z_/]*[a-z]\(\.c\)\?' "$QUIL18_STAGE/help/guide.md" | sort -u); do
  [ -e "$QUIL18_STAGE/help/$f" ] || { echo "FAIL the guide names $f, which is not staged"; fail=1; }
done

# build <name> <chip> <file>: one quil18 run in its own folder; no message at all.
build() {
  mkdir -p "$dir/$1" && (cd "$dir/$1" && "$q" --chip="$2" -Q "$3" >out.txt 2>&1)
  local status=$?
  check "$1: exit status" 0 "$status"
  check "$1: messages" "" "$(cat "$dir/$1/out.txt")"
}

build blink 18F452 "$ex/blink.c"
build ticks 18F4620 "$ex/ticks.c"
build report 18F452 "$ex/report.c"
build places 18F452 "$ex/places.c"

# Configuration bytes 300000h-300007h of config.c, as srec_cat reads them
# from the HEX file ("--" where the program sets no byte).
config_bytes() {
  srec_cat "$dir/$1/config.hex" -intel -crop 0x300000 0x300008 -o - -hex-dump 2>/dev/null |
    awk '{ for (i = 2; i <= 9 && i <= NF; i++) if ($i ~ /^[0-9A-F][0-9A-F]$/) s = s (s == "" ? "" : " ") $i }
         END { print s }'
}
#            chip     1H (oscillator: HS)  2L (power-up timer, brown-out)  2H (watchdog off)  3H (PBADEN off)  4L (LVP off)
while read -r chip bytes; do
  build "config_$chip" "$chip" "$ex/config.c"
  check "config.c on the $chip" "$bytes" "$(config_bytes "config_$chip")"
done <<'TABLE'
18F452 FF FA FE FE FB FF
18F4620 FF F2 FA FE FF FD FB FF
18F45K22 FF F2 FA FC FF FD FB FF
18F4550 FF FC FE FE FF FD FB FF
TABLE

# The two-file example, built by its makefile one file at a time.
cp -r "$ex/multi" "$dir/multi"
make -s -C "$dir/multi" QUIL18="$q" >"$dir/make.txt" 2>&1
check "make of multi/" 0 "$?"
check "make of multi/: messages" "" "$(cat "$dir/make.txt")"
[ -s "$dir/multi/report.hex" ] || { echo "FAIL make of multi/ wrote no report.hex"; fail=1; }
check "multi/: main.parsel and uart.parsel" "main.parsel uart.parsel" "$(cd "$dir/multi" && echo *.parsel)"

# --scandep prints the headers a file includes.
(cd "$dir/multi" && "$q" --chip=18F452 -Q --scandep main.c >scandep.txt 2>&1)
check_contains "--scandep lists the chip header" "$dir/multi/scandep.txt" "pic18f452.h" "uart.h"

# The message forms of the guide's messages section (the column is where the
# parser stood when it found the fault).
printf 'void main(void)\n{\n\tcount = 1;\n}\n' >"$dir/bad.c"
(cd "$dir" && "$q" --chip=18F452 -Q --errformat='%f:%l:%c: error: (%n) %s' bad.c >errformat.txt 2>&1)
check "--errformat" 'bad.c:3:7: error: (192) undefined identifier "count"' "$(cat "$dir/errformat.txt")"
exit $fail
