#!/usr/bin/env bash
# The guide's examples run in gpsim: blink.c toggles RB0 every 100 ms of a
# 20 MHz crystal (500,000 instruction cycles), ticks.c counts both timers at
# their rates, report.c sends its text through the serial port (sprintf's
# count included), places.c counts a warm start across a reset in a
# persistent variable, the two-file example greets on the serial port, and
# the guide's debugging session runs as it says.
source "$QUIL18_SOURCE/tests/testlib.sh"
need gpsim srec_cat llvm-dwarfdump
q=$QUIL18_STAGE/bin/quil18
ex=$QUIL18_STAGE/help/examples

# build <name> <chip> <file>...: one quil18 run in its own folder.
build() {
  local name=$1 chip=$2; shift 2
  mkdir -p "$dir/$name" && (cd "$dir/$name" && "$q" --chip="$chip" -Q -O"$name" "$@" >out.txt 2>&1) ||
    { echo "FAIL $name does not build:"; cat "$dir/$name/out.txt"; fail=1; return 1; }
  # gpsim loads configuration bytes right only in whole words.
  srec_cat "$dir/$name/$name.hex" -intel -fill 0xFF -within "$dir/$name/$name.hex" -intel -range-pad 2 \
    -o "$dir/$name/padded.hex" -intel
}

# simulate <name> <chip> <commands>: gpsim runs the commands on the program
# (the watchdog off); its output in <name>/gpsim.txt.
simulate() {
  printf 'load p%s %s\np%s.CONFIG2H = 0xfc\n%s\nquit\n' "$2" "$dir/$1/padded.hex" "$2" "$3" >"$dir/$1/run.stc"
  timeout 60 gpsim -i -c "$dir/$1/run.stc" </dev/null >"$dir/$1/gpsim.txt" 2>&1
}

# ram <name> <symbol> <count>: the bytes at a symbol in the last `dump r`, low first, as one number.
ram() {
  local at
  at=$(awk -v s="$2" '$1 == s { print $2; exit }' "$dir/$1/$1.sym")
  [ -n "$at" ] || { echo "no $2"; return; }
  awk -v at="$at" -v n="$3" "$awk_hex"'
    /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ { row = hex(substr($1, 1, 4)); for (k = 0; k < 16; k++) mem[row + k] = $(k + 2) }
    END { a = hex(at); v = 0; for (k = n - 1; k >= 0; k--) v = v * 256 + hex(mem[a + k]); print v }' "$dir/$1/gpsim.txt"
}

# serial <name>: the characters the program wrote to TXREG (the gpsim log).
serial() {
  awk "$awk_hex"' /Wrote: 0x[0-9A-Fa-f]+ to txreg/ { printf "%c", hex(substr($2, 3)) }' "$dir/$1/serial.log"
}

if build report 18F452 "$ex/report.c"; then
  simulate report 18f452 "log on $dir/report/serial.log
log w 0xFAD
break c 1500000
run"
  check "report.c on the serial port" "$(printf 'count 0\r\ncount 1\r\ncount 2\r\n1234 mV is 7 characters\r\n')" \
    "$(serial report)"
fi

if build multi 18F452 "$ex/multi/main.c" "$ex/multi/uart.c"; then
  simulate multi 18f452 "log on $dir/multi/serial.log
log w 0xFAD
break c 200000
run"
  check "multi/ greets" "ready" "$(serial multi | head -1 | tr -d '\r')"
fi

if build ticks 18F4620 "$ex/ticks.c"; then
  simulate ticks 18f4620 "break c 1000000
run
dump r"
  # Timer 0 overflows every 256 cycles, timer 1 every 65,536.
  fast=$(ram ticks _fast_ticks 2) slow=$(ram ticks _slow_ticks 2)
  [ "$fast" -ge 3800 ] && [ "$fast" -le 3910 ] || { echo "FAIL ticks.c: $fast fast ticks in 1,000,000 cycles"; fail=1; }
  [ "$slow" -ge 14 ] && [ "$slow" -le 15 ] || { echo "FAIL ticks.c: $slow slow ticks in 1,000,000 cycles"; fail=1; }
fi

if build blink 18F452 "$ex/blink.c"; then
  simulate blink 18f452 "log on $dir/blink/serial.log
log w 0xF8A
break c 2100000
run"
  # The cycle of each write to LATB after the first; each step is ten delays of 10 ms plus the loop's
  # few cycles.
  steps=$(awk "$awk_hex"' /^0x[0-9A-Fa-f]+ p18f452 .*latb/ { c = hex(substr($1, 3)); if (last != "") printf "%d ", c - last; last = c }' \
    "$dir/blink/serial.log")
  n=0
  for s in $steps; do
    n=$((n + 1))
    [ "$s" -ge 500000 ] && [ "$s" -le 500200 ] || { echo "FAIL blink.c: a step of $s cycles (expected 500000 and a few)"; fail=1; }
  done
  [ "$n" -ge 3 ] || { echo "FAIL blink.c: $n steps in 2,100,000 cycles"; fail=1; }
fi

if build places 18F452 "$ex/places.c"; then
  simulate places 18f452 "break c 20000
run
reset
break c 40000
run
dump r"
  check "places.c: magic after a warm start" 42330 "$(ram places _magic 2)"
  check "places.c: warm starts" 1 "$(ram places _warm_starts 2)"
fi
# The debugging session of the guide: gpsim given the COD file of ticks.c on
# the 18F4620 stops at high_isr by name, lists its C line, and knows the
# global fast_ticks at the symbol file's address; the ELF names them too.
if mkdir -p "$dir/debug" && (cd "$dir/debug" && cp "$ex/ticks.c" . &&
     "$q" --chip=18F4620 -Q --output=+cod,+elf ticks.c >out.txt 2>&1); then
  printf 'break e high_isr\nrun\nlist\nstep\nfast_ticks\nreg(fast_ticks)\nquit\n' |
    (cd "$dir/debug" && timeout 60 gpsim -i ticks.cod) 2>&1 | tr -d '\000' >"$dir/debug/session.txt"
  check_contains "gpsim session" "$dir/debug/session.txt" "Hit a Breakpoint!" "==>	if (TMR0IF) {"
  at=$(awk '$1 == "_fast_ticks" { print $2 }' "$dir/debug/ticks.sym")
  check "gpsim: fast_ticks at its address" "\$$(printf '%02X' $((16#$at)))" \
    "$(grep -o '^\$[0-9A-Fa-f]*$' "$dir/debug/session.txt" | head -1 | tr 'a-f' 'A-F')"
  check_contains "gpsim: reg(fast_ticks)" "$dir/debug/session.txt" "REG$(printf '%03X' $((16#$at)))"
  llvm-dwarfdump "$dir/debug/ticks.elf" >"$dir/debug/dwarf.txt" 2>&1
  check_contains "the ELF's C names" "$dir/debug/dwarf.txt" '"high_isr"' '"fast_ticks"' '"ticks.c"'
else
  echo "FAIL ticks.c with COD and ELF does not build:"; cat "$dir/debug/out.txt"; fail=1
fi
exit $fail
