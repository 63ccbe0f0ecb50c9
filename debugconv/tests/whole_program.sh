#!/usr/bin/env bash
# A whole C program built by the driver (several functions, printf with its
# library, string constants) to ELF and COD, read by outside tools:
# - readelf: every section with data holds exactly the hex file's bytes at
#   its addresses (srec_cat), also where one hex record runs from the end of
#   one psect into the next (the program has such records);
# - llvm-dwarfdump: the subprograms and variables carry their C names (the
#   symbol file holds them with the assembler's '_'), and the compile unit
#   is named after the C file;
# - gputils: the COD file names the processor as gpasm names it;
# - gpsim: loads the COD file, stops at a function named by the COD symbol
#   table, lists the function's C source line and finds a variable by name,
#   whose value in RAM is the one the program stored.
source "$QUIL18_SOURCE/tests/testlib.sh"
need readelf srec_cat llvm-dwarfdump gpasm gpvc gpsim timeout
cd "$dir"
cat >prog.c <<'EOF'
#include <stdio.h>
static const char greet[] = "hello, world";
int counter;
unsigned char table[8];
int add(int a, int b) { return a + b; }
void show(const char *s) {
  printf("%s %d\n", s, counter);
}
long twice(long v) { counter++; return v * 2; }
void main(void) {
  unsigned char i;
  for (i = 0; i < 8; i++) table[i] = (unsigned char)add(i, 3);
  counter = 0x1234;
  show(greet);
  show("second string constant");
  counter = (int)twice(counter + 1);
  printf("done %u\n", table[3]);
}
EOF
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$QUIL18_STAGE/bin/quil18" --chip=18F452 \
  --output=elf,cod --outdir=. --objdir=. prog.c >build.txt 2>&1 || { echo "FAIL: quil18"; cat build.txt; exit 1; }

# ---- ELF sections against the hex file, for this program and for one of
# two C files on another chip.
sections_match_hex() {   # <program>
  readelf -SW "$1.elf" 2>/dev/null | awk '/\] / { sub(/^.*\] /, ""); if ($2 == "PROGBITS" && $7 ~ /A/) print $1, $3, $5 }' \
    >"$1.sections"
  check "$1: sections with data" "yes" "$([ "$(wc -l <"$1.sections")" -ge 4 ] && echo yes)"
  local name addr size a e want got
  while read -r name addr size; do
    a=$((16#$addr)) e=$((16#$addr + 16#$size))
    want=$(srec_cat "$1.hex" -intel -crop "$a" "$e" -fill 0x00 "$a" "$e" -offset "-$a" -o - -binary | od -An -v -tx1 | tr -d ' \n')
    got=$(readelf -x "$name" "$1.elf" 2>/dev/null | awk '/^  0x/ { s = substr($0, 14, 36); gsub(/ /, "", s); printf "%s", s }')
    check "$1: section $name at $addr" "$want" "$got"
  done <"$1.sections"
  # The case that lost bytes: hex records that run across a section's start or end.
  check "$1: records across section bounds" "yes" "$(awk "$awk_hex"'
    FNR == NR { lo[++n] = hex($2); hi[n] = hex($2) + hex($3); next }
    /^:/ { len = hex(substr($0, 2, 2)); type = substr($0, 8, 2)
      if (type == "04") base = hex(substr($0, 10, 4)) * 65536
      if (type != "00") next
      at = base + hex(substr($0, 4, 4))
      for (i = 1; i <= n; i++) if ((at < lo[i] && at + len > lo[i]) || (at < hi[i] && at + len > hi[i])) crossing++ }
    END { print (crossing >= 2) ? "yes" : "no: " crossing + 0 }' "$1.sections" "$1.hex")"
}
sections_match_hex prog
cat >two_a.c <<'EOF'
extern const char *pick(unsigned char n);
extern unsigned int total(const char *s);
unsigned int sum;
void main(void) {
  unsigned char n;
  for (n = 0; n < 3; n++) sum += total(pick(n));
}
EOF
cat >two_b.c <<'EOF'
static const char *const words[] = {"alpha", "beta and gamma", "a longer third string constant"};
const char *pick(unsigned char n) { return words[n % 3]; }
unsigned int total(const char *s) {
  unsigned int t = 0;
  while (*s) t += (unsigned char)*s++;
  return t;
}
EOF
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$QUIL18_STAGE/bin/quil18" --chip=18F4520 \
  --output=elf --outdir=. --objdir=. two_a.c two_b.c >build_two.txt 2>&1 || { echo "FAIL: quil18 two files"; cat build_two.txt; fail=1; }
sections_match_hex two_a

# ---- DWARF names: "<tag> <name>" of the compile units, subprograms and variables
llvm-dwarfdump --debug-info prog.elf 2>/dev/null | awk '
  /DW_TAG/ { tag = $2; sub(/^DW_TAG_/, "", tag); next }
  /DW_AT_language/ { lang = $2 }
  /DW_AT_name/ && tag ~ /^(compile_unit|subprogram|variable|formal_parameter)$/ {
    n = $0; sub(/.*\("/, "", n); sub(/"\).*/, "", n)
    if (tag == "compile_unit") print tag, n, lang; else print tag, n }' >names.txt
llvm-dwarfdump --verify prog.elf >verify.txt 2>&1
check_contains "DWARF verified" verify.txt "No errors."
check "C compile unit" "compile_unit prog.c (DW_LANG_C89)" "$(grep '^compile_unit .*C89' names.txt | grep 'prog')"
check "no C compile unit named after an object" "" "$(grep '^compile_unit .*\.obj (DW_LANG_C89)' names.txt)"
check_contains "C names" names.txt "subprogram main" "subprogram show" "subprogram add" "subprogram twice" \
  "subprogram printf" "variable counter" "variable table" "variable greet" "formal_parameter a" "formal_parameter b" \
  "formal_parameter v"
# Every subprogram and global is the symbol file's name without its '_'.
check "subprograms and globals by C name" "" "$(awk '
  FNR == NR { sym[$1] = 1; next }
  $1 == "subprogram" && !(("_" $2) in sym) { print "no symbol _" $2 }
  $1 == "variable" && ($2 == "counter" || $2 == "table" || $2 == "greet") && !(("_" $2) in sym) { print "no symbol _" $2 }
  $1 != "compile_unit" && $2 ~ /^_(main|show|add|twice|printf|counter|table|greet|a|b|v|s|i)$/ { print "assembler name", $0 }' \
  prog.sym names.txt)"

# ---- COD: the processor as gpasm writes it
printf '\tprocessor p18f452\n\tnop\n\tend\n' >ref.asm
gpasm ref.asm >/dev/null 2>&1 || { echo "FAIL: gpasm"; fail=1; }
check "processor as gpasm names it" "$(gpvc ref.cod | grep 'Processor:')" "$(gpvc prog.cod | grep 'Processor:')"

# ---- gpsim: load the COD file, stop at show, list its line, read counter
cat >run.stc <<EOF
load $dir/prog.cod
p18f452.CONFIG2H = 0xfc
break e show
break c 2000000
run
list
counter
dump r
quit
EOF
timeout 60 gpsim -i -c run.stc </dev/null >gpsim.txt 2>&1
check "gpsim knows the processor" "" "$(grep -i 'not a valid processor' gpsim.txt)"
show=$(awk '$1 == "_show" { print tolower($2) }' prog.sym | sed 's/^0*//')
check_contains "gpsim stops at show" gpsim.txt "Hit a Breakpoint!" "(0x$show)"
check_contains "gpsim lists the C line" gpsim.txt "==>void show(const char *s) {"
at=$(awk '/^\$[0-9a-f]+$/ { print substr($1, 2); exit }' gpsim.txt)
check "gpsim finds counter at its symbol file address" "$(awk '$1 == "_counter" { print tolower($2) }' prog.sym | sed 's/^0*//')" "$at"
check "counter's value in gpsim" "34 12" "$(awk -v at="${at:-0}" "$awk_hex"'
  BEGIN { a = hex(at) }
  /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]:  / { row = hex(substr($1, 1, 4))
    for (i = 0; i < 16; i++) if (row + i == a || row + i == a + 1) v = v (v == "" ? "" : " ") $(i + 2) }
  END { print v }' gpsim.txt)"

# ---- gpsim loads the COD file of a 64 KiB part: a symbol past the register
# file (__ramtop at 1000h, a constant in program memory) is an address, not
# a register, which gpsim would look for past its data memory and crash.
mkdir big && cat >big/big.c <<'EOF'
const int limit = 300;
const unsigned char steps[4] = {1, 2, 4, 8};
unsigned char i, x;
void main(void) { x = steps[i & 3] + (unsigned char)limit; for (;;) ; }
EOF
(cd big && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$QUIL18_STAGE/bin/quil18" --chip=18F4620 \
  --output=cod big.c >build.txt 2>&1) || { echo "FAIL: quil18 for the 18F4620"; cat big/build.txt; fail=1; }
printf 'load %s/big/big.cod\nbreak e main\nrun\nquit\n' "$PWD" >big/run.stc
timeout 60 gpsim -i -c big/run.stc </dev/null >big/gpsim.txt 2>&1
check "gpsim loads the 18F4620's COD file" 0 "$?"
check_contains "gpsim runs it to main" big/gpsim.txt "Hit a Breakpoint!"
check "__ramtop is an address" "__ramtop = 1000, type = address" "$(gpvc big/big.cod | grep -m1 '^__ramtop =' | sed 's/ *$//')"
exit $fail
