#!/usr/bin/env bash
# The UBROF dump: a file built byte by byte from the record table, its CRC
# records computed here by an awk CRC of its own (16 bits, 0x8005, each
# byte from its least significant bit), is dumped (golden); a second CRC
# record covers only the bytes after the first. A wrong CRC, a bad time
# stamp, an unknown record and every cut give numbered messages.
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
golden=$QUIL18_SOURCE/debugconv/tests/golden
cd "$dir"

# crc HEX...: the CRC of the bytes, as four hex digits.
crc() {
  printf '%s\n' "$@" | awk '
    function hex(h,   v, i) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(h, i, 1))) - 1; return v }
    function bit_xor(a, b,   r, k) { r = 0; for (k = 1; k < 65536; k *= 2) if ((int(a / k) % 2) != (int(b / k) % 2)) r += k; return r }
    { b = hex($1); for (i = 0; i < 8; i++) { fb = (int(b / 2 ^ i) % 2) != (int(c / 32768) % 2); c = (c * 2) % 65536; if (fb) c = bit_xor(c, 32773) } }
    END { printf "%02X %02X", int(c / 256), c % 256 }'
}
source "$QUIL18_SOURCE/debugconv/tests/record_bytes.sh"   # rec, name, unhex

check "CRC of 80" "80 05" "$(crc 80)"
check "CRC of 01" "83 03" "$(crc 01)"
check "CRC of abc" "1C E9" "$(crc 61 62 63)"

part1="A5 1E 0F 0A 0C 0C 7E
BD 06 00 00 05 BA 02 BE FF BF 02 C0 FF C1 05
01 03 03 10 0C 0C 7E $(name m.c)
01 00 00 00 00 $(name CODE) 01 01 00 00 01 00 00 00 00 04
51 01 00 00 01 00
39 04 DE AD BE EF
47 00 05 00 01 00 06 00 00 00
4C 01 00 01 00 00 01 00 $(name main) 00 00 00
52 00 B9 00 00 00 $(name m.c) 1E 0F 0A 0C 0C 7E
53 01 02
54 00 05 $(name cc)
4A 00 00 11 $(name x)
C0 01 02 03 04 05 06
3F"
part2="39 02 AA BB
3F"
{ echo "$part1 $(crc $part1)"; echo "$part2 $(crc $part2) FF"; } | unhex >fixture.d43
check "fixture is the fuzz seed" "same" "$(cmp -s fixture.d43 "$QUIL18_SOURCE/debugconv/tests/corpus/fuzz_vantrel_omf/records.d43" && echo same)"
check "fixture recognised" "==> Confirmed as UBROF" "$("$vt" -c fixture.d43 2>&1 | grep Confirmed)"
"$vt" -v -d fixture.d43 >fixture.txt 2>/dev/null
# The dump is golden: no tool of the Debian packages reads UBROF; the fixture's bytes, CRCs
# included, are built here from the record layout, not by the program.
check "fixture dump" "$(cat "$golden/ubrof_fixture.txt")" "$(cat fixture.txt)"

# A wrong CRC, bad stamps and dates, an unknown tag, cuts.
printf '%s' "$part1 00 00 FF" | unhex >badcrc.d43
expect_status "wrong CRC" 1 "(1049) wrong CRC on 0x" "$vt" -d badcrc.d43
printf 'A5 3C 00 00 01 01 00 FF' | unhex >sixty.d43
expect_status "60 seconds: not UBROF" 1 "(605)" "$vt" -d sixty.d43
expect_status "60 seconds" 1 "(1048) bad time/date stamp" "$vt" -iubrof -d sixty.d43
printf 'A5 00 00 00 01 0D 00 FF' | unhex >month.d43
expect_status "13th month" 1 "(605)" "$vt" -d month.d43
printf 'A5 00 00 00 01 01 00 01 03 03 10 0C 0D 7E 00 FF' | unhex >date.d43
expect_status "bad program date" 1 "(1051) bad date in 0x01 record" "$vt" -d date.d43
printf 'A5 00 00 00 01 01 00 52 00 B9 00 00 00 00 00 00 18 01 01 00 FF' | unhex >stamp52.d43
expect_status "bad debug record stamp" 1 "(1050) bad date in 0x52 record" "$vt" -d stamp52.d43
printf 'A5 00 00 00 01 01 00 77 FF' | unhex >tag.d43
expect_status "unknown record" 1 "(1052) unknown record type" "$vt" -d tag.d43
: >empty.d43
expect_status "empty" 1 "(1044) end of file encountered" "$vt" -iubrof -d empty.d43
size=$(stat -c %s fixture.d43)
for n in $(seq 7 $((size - 1))); do
  head -c "$n" fixture.d43 >cut.d43
  "$vt" -d cut.d43 >/dev/null 2>err_cut.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_cut.txt || [ "$rc" != 1 ] || ! grep -q '(104[456])' err_cut.txt; then
    echo "FAIL: cut at $n: status $rc"; head -n 3 err_cut.txt; fail=1
  fi
done
exit $fail
