#!/usr/bin/env bash
# A call through a 3-byte function pointer reaches code above 64 KiB: F/farcall.c
# is built for an 18F8722 with its function far_mix linked at 12344h. Checks:
# the linker put far_mix there; the ROM table entry holds the three bytes of
# its address; in gpsim (its 18F4620, 64 KiB) the first call through the table
# returns and stores its result, and the second asks for the program counter
# 12344h (word 91A2h), which gpsim reports as past its program memory, from
# the dispatch's return.
export E2E_CHIP=18F8722
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat od
high=12344
e2e_parse "$e2e_src/F/farcall.c" "$dir/farcall.parsel" || { echo "FAIL farcall: parse"; exit 1; }
e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" || { echo "FAIL support: parse"; exit 1; }
e2e_coriant "$dir/farcall.as" "$dir/farcall.parsel" "$dir/target_support.parsel" ||
  { echo "FAIL farcall: coriant"; exit 1; }
# The code psect that holds far_mix, placed high.
psect=$(awk '/^[ \t]*psect[ \t]+text[0-9]+/ { split($2, a, ","); p = a[1] } /^_far_mix:/ { print p; exit }' \
  "$dir/farcall.as")
[ -n "$psect" ] || { echo "FAIL farcall: no code psect for _far_mix"; exit 1; }
e2e_link_classes+=("-p$psect=0${high}h")
e2e_link farcall "$dir/farcall.as" || { echo "FAIL farcall: build"; exit 1; }
check "far_mix linked high" "$high" "$(e2e_sym farcall _far_mix)"

# The table entry of far_mix: low, high and upper byte of its address.
ops=$((16#$(e2e_sym farcall _ops)))
entry=$(srec_cat "$dir/farcall.hex" -intel -crop $((ops + 3)) $((ops + 6)) -offset -$((ops + 3)) \
  -o "$dir/entry.bin" -binary && od -An -tx1 "$dir/entry.bin" | tr -d ' \n')
check "ROM table entry" "4423""01" "$entry"

results=$(e2e_sym farcall _results)
e2e_gpsim farcall 200000
# gpsim names the program counter asked for in words.
check_contains "gpsim is sent to 12344h" "$dir/farcall.gpsim" "new_address PC=0x91a2"
check_contains "from the dispatch's return" "$dir/farcall.gpsim" " return"
# The first call (op_add, low) returned its result 0xC5 + 0x3A = 0xFF into results[0].
first=$(awk -v a=$((16#$results)) '
  /^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]:/ {
    base = 0; h = tolower(substr($1, 1, 4))
    for (i = 1; i <= 4; i++) base = base * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
    if (a >= base && a < base + 16) { print tolower($(a - base + 2)); exit }
  }' "$dir/farcall.gpsim")
check "first result" "ff" "$first"
exit $fail
