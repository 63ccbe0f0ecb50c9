#!/usr/bin/env bash
# Bit variables of two modules whose bit psect starts at an odd bit address
# (1F9h: bit 1 of byte 3Fh). The linker places the second module's bits
# right after the first's (more = 1FCh); the start-up module clears the two
# bytes that hold bits 1F9h-205h, and nothing around them. In gpsim the
# powerup routine fills RAM with FFh first, and _main sets bit more+1 by its
# bit address (bit 5 of 3Fh) before it stops.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/run"
cd "$dir/run"
for tool in gpsim srec_cat; do command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }; done
cp "$QUIL18_SOURCE/driver/tests/roads/bits_main.as" main.as
cp "$QUIL18_SOURCE/driver/tests/roads/bits_more.as" more.as

expect_status "compile" 0 "" "$Q" -Q --chip=18F452 --runtime=-clib --output=intel -L-prbit=1F9h main.as more.as
sym() { awk -v s="$1" '$1 == s { print $2; exit }' main.sym; }
check "second module's bits" "1FC" "$(sym more)"
check "bit psect" "1F9 206" "$(sym __Lrbit) $(sym __Hrbit)"
check "cleared bytes" "$(printf '\tclrf\t64,c\n\tclrf\t63,c')" "$(grep 'clrf' main.startup.as)"

srec_cat main.hex -intel -fill 0xFF -within main.hex -intel -range-pad 2 -o padded.hex -intel
done_at=$(sym done)
printf 'load p18f452 %s/padded.hex\nbreak e 0x%s\nrun\ndump r\nquit\n' "$PWD" "$done_at" >run.stc
timeout 60 gpsim -i -c run.stc </dev/null >gpsim.txt 2>&1
check "gpsim stopped in _main" "pc = 0x$(printf '%x' $((16#$done_at / 2)))" "$(grep '^pc = ' gpsim.txt | tail -1)"
ram() { awk -v a="$1" 'BEGIN { row = substr(a, 1, length(a) - 1) "0"; col = index("0123456789abcdef", substr(a, length(a), 1)) + 1 }
  $1 == row ":" { print $col; exit }' gpsim.txt; }
for cell in 003e=ff 003f=20 0040=00 0041=ff 0000=ff; do
  check "RAM ${cell%=*}" "${cell#*=}" "$(ram "${cell%=*}")"
done
exit $fail
