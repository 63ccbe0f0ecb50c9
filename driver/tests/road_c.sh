#!/usr/bin/env bash
# The road from C, run whole: quil18 compiles a C program with the run-time
# libraries of the installation, links it with its own start-up module and
# leaves the hex, symbol, debug and listing files. In gpsim (after a powerup
# routine has filled RAM with 5Ah) the start-up code has cleared the
# uninitialised and zero-initialised variables and copied the initialised
# ones; with --runtime=-clear the code generator is told (-R) that RAM stays
# uncleared, so a zero-initialised variable still reads 0 while an
# uninitialised one keeps what RAM held. The README's example runs too.
source "$QUIL18_SOURCE/tests/testlib.sh"
need gpsim
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w"
cd "$dir/w"
cp "$QUIL18_SOURCE/driver/tests/roads/fill_ram.as" .
cat >main.c <<'C'
volatile unsigned char z = 0;
volatile unsigned char zz[3] = {0, 0, 0};
volatile unsigned char seven = 7;
volatile unsigned char u;
volatile unsigned char results[4];
void done(void) {}
void main(void)
{
	results[0] = z;
	results[1] = zz[2];
	results[2] = seven;
	results[3] = u;
	done();
	for (;;)
		;
}
C

# run <name>: <name>.hex in gpsim to _done; the four bytes at _results.
run() {
  local at res
  [ -f "$1.sym" ] || { echo "no $1.sym"; return; }
  at=$(awk '$1 == "_done" { print $2 }' "$1.sym")
  res=$(awk '$1 == "_results" { print $2 }' "$1.sym")
  [ -n "$at" ] && [ -n "$res" ] || { echo "no _done or _results in $1.sym"; return; }
  printf 'load p18f452 %s\np18f452.CONFIG2H = 0xfc\nbreak e 0x%s\nbreak c 1000000\nrun\npc\ndump r\nquit\n' \
    "$PWD/$1.hex" "$at" >"$dir/run.stc"
  timeout 60 gpsim -i -c "$dir/run.stc" </dev/null >"$dir/gpsim.txt" 2>&1
  grep -q "^pc = 0x$(printf '%x' $((16#$at / 2)))\$" "$dir/gpsim.txt" || { echo "did not reach _done"; return; }
  awk -v r=$((16#$res)) '
    /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:/ {
      base = 0; h = substr($1, 1, 4)
      for (i = 1; i <= 4; i++) base = base * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
      for (k = 2; k <= 17; k++) if (base + k - 2 >= r && base + k - 2 < r + 4) out = out (out == "" ? "" : " ") $k
    }
    END { print out }' "$dir/gpsim.txt"
}

# -R goes to the code generator exactly when the start-up module will not clear RAM.
for row in ":" "--runtime=-clear:-R" "--runtime=+no_startup:-R" "--runtime=-clear,-init:-R" "--runtime=+clear:"; do
  opts=${row%%:*} want=${row#*:}
  got=$("$Q" -V --noexec --chip=18F452 $opts main.c 2>&1 | grep '^coriant' | grep -c -- ' -R ')
  check "-R with '$opts'" "$([ -n "$want" ] && echo 2 || echo 0)" "$got"
done
"$Q" -V --noexec --chip=18F452 main.c >"$dir/out_V.txt" 2>&1
rm -f main.startup.as

# One C file: everything a user keeps is left; the object (with its debug
# records), the preprocessed text, the intermediate code and the temporaries
# are not.
expect_status "compile" 0 "" "$Q" -Q --chip=18F452 main.c
# The kept start-up module is assembled as a user's source (-v), and the
# assembler writes nothing for it: no line of the build names it.
check "start-up assembled with -v" "2" "$(grep -c '^asteron .* -v .*/q18[A-Za-z0-9]*\.startup\.as$' "$dir/out_V.txt")"
check "compile: no assembler lines" "" "$(grep -i 'asteron\|startup\.as\|pass [12]' "$dir/out.txt")"
check "compile: files left" "fill_ram.as main.c main.cof main.hex main.hxl main.lst \
main.startup.as main.sym" "$(ls | tr '\n' ' ' | sed 's/ $//')"
check "compile: temporaries removed" "" "$(ls "$TMPDIR")"
# Each road leaves what it was asked for: -S the assembly, -C the object and
# the debug records a later link reads beside it; --nodel keeps every step.
mkdir -p roads
for row in "-S:main.as main.c main.lst" "-C:main.c main.lst main.obj main.sdb" \
  "-S --nodel:main.as main.c main.lst main.parsel main.pre main.sdb"; do
  opts=${row%%:*} want=${row#*:}
  rm -rf roads/* "$TMPDIR"/*
  cp main.c roads/
  (cd roads && "$Q" -Q --chip=18F452 $opts main.c >/dev/null 2>&1) || { echo "FAIL $opts: status"; fail=1; }
  left=$(ls roads | tr '\n' ' ' | sed 's/ $//')
  case $opts in *--nodel*) left=$(ls roads | grep -v '^q18' | tr '\n' ' ' | sed 's/ $//') ;; esac
  check "$opts: files left" "$want" "$left"
done
rm -rf roads "$TMPDIR"/*
# The code generator's feature-list run comes only when a module calls a
# function with a format (then doprnt.c is compiled with the features found).
mkdir -p fmt
printf '#include <stdio.h>\nint main(void) { printf("%%d\\n", 5); return 0; }\n' >fmt/p.c
cp main.c fmt/
(cd fmt && "$Q" -V -Q --chip=18F452 --output=intel main.c) >fmt/v1.txt 2>&1 || { echo "FAIL no format: status"; fail=1; }
check "no format: one code generator run" "0 1" "$(grep -c '^coriant.* -fp ' fmt/v1.txt) $(grep -c '^coriant' fmt/v1.txt)"
(cd fmt && "$Q" -V -Q --chip=18F452 --output=intel p.c) >fmt/v2.txt 2>&1 || { echo "FAIL printf: status"; fail=1; }
check "printf: feature list, then code" "1 2" "$(grep -c '^coriant.* -fp ' fmt/v2.txt) $(grep -c '^coriant' fmt/v2.txt)"
check_contains "printf: doprnt.c compiled with its features" fmt/v2.txt "doprnt.c" "-DPRINTF -DTEN -DCUSTOM_PRINTF"
rm -rf fmt "$TMPDIR"/*
check_contains "compile: start-up module from the real link" main.startup.as \
  "; Auto-generated runtime startup code for final link stage." "goto	_main"

# In gpsim, over RAM filled with 5Ah.
rm -f main.hex main.sym
expect_status "clear" 0 "" "$Q" -Q --chip=18F452 --output=intel main.c fill_ram.as
check "clear: z zz[2] seven u" "00 00 07 00" "$(run main)"
rm -f main.hex main.sym
expect_status "no clear" 0 "" "$Q" -Q --chip=18F452 --output=intel --runtime=-clear main.c fill_ram.as
check "no clear: z zz[2] seven u" "00 00 07 5a" "$(run main)"

# A library function over plain char: program and library agree that plain
# char is unsigned (both parsed with -u), so their declarations of strlen match.
mkdir -p "$dir/lib" && cd "$dir/lib"
cat >main.c <<'C'
#include <string.h>
char s[6] = "hello";
volatile unsigned char results[4];
void done(void) {}
void main(void)
{
	size_t n;
	n = strlen(s);
	results[0] = (unsigned char)n;
	done();
	for (;;)
		;
}
C
"$Q" -Q --chip=18F452 --output=intel main.c >"$dir/out.txt" 2>&1
check "library call: status" 0 $?
check "library call: strlen" "05 00 00 00" "$(run main)"

# Quotients and remainders call the run-time routines, which come from the
# library the driver names: 1000 / 7 = 142, 1000 % 7 = 6, 100000 / 7 = 14285.
mkdir -p "$dir/div" && cd "$dir/div"
cat >main.c <<'C'
unsigned int a = 1000, b = 7;
unsigned long c = 100000, d = 7;
volatile unsigned char results[4];
void done(void) {}
void main(void)
{
	unsigned long q;
	results[0] = (unsigned char)(a / b);
	results[1] = (unsigned char)(a % b);
	q = c / d;
	results[2] = (unsigned char)q;
	results[3] = (unsigned char)(q >> 8);
	done();
	for (;;)
		;
}
C
"$Q" -Q --chip=18F452 --output=intel main.c >"$dir/out.txt" 2>&1
check "routines from the library: status" 0 $?
check "routines from the library: results" "8e 06 cd 37" "$(run main)"

# The README's example: count.c adds up its table into sum and shows it on port B.
mkdir -p "$dir/example" && cd "$dir/example"
expect_status "example" 0 "" "$Q" -Q --chip=18F452 "$QUIL18_SOURCE/driver/examples/count.c"
printf 'load p18f452 %s/count.hex\np18f452.CONFIG2H = 0xfc\nbreak c 2000\nrun\ndump r\nquit\n' "$PWD" >"$dir/run.stc"
timeout 60 gpsim -i -c "$dir/run.stc" </dev/null >"$dir/gpsim.txt" 2>&1
sum=$(awk '$1 == "_sum" { print $2 }' count.sym)
byte() { awk -v a="$1" 'BEGIN { row = substr(a, 1, length(a) - 1) "0"; col = index("0123456789abcdef", substr(a, length(a), 1)) + 1 }
  $1 == row ":" { print $col; exit }' "$dir/gpsim.txt"; }
check "example: sum" a0 "$(byte "$(printf '%04x' $((16#${sum:-0})))")"
check "example: port B" a0 "$(byte 0f81)"
exit $fail
