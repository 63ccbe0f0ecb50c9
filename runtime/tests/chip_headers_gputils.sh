#!/usr/bin/env bash
# The generated chip headers against gputils' own processor include files,
# for every chip with data:
# each bit object and each bit-field member stands at the bit and register
# address where the include file's Bits section of that register puts it;
# each register of a header stands in the include file at the same address,
# and each configuration setting macro has the value of the include file's
# _<SETTING>_<VALUE>_<byte> entry.
source "$QUIL18_SOURCE/tests/testlib.sh"
inc=/usr/share/gputils/header
[ -d "$inc" ] || { echo "FAIL gputils headers missing ($inc): install gputils"; exit 1; }
table=$QUIL18_SOURCE/runtime/chipdata/chips.tsv
chips=$(awk -F'\t' 'NR > 1 && $23 != "" { print $1 }' "$table")
n=0
settings=0
bits=0
for chip in $chips; do
  lower=$(echo "$chip" | tr 'A-Z' 'a-z')
  h=$QUIL18_STAGE/include/pic$lower.h
  i=$inc/p$lower.inc
  [ -f "$i" ] || { echo "FAIL no gputils include file for $chip"; fail=1; continue; }
  n=$((n + 1))
  # NAME ADDRESS (upper-case hex without leading zeros) from both files
  tr -d '\r' <"$i" | awk '$2 == "EQU" && $3 ~ /^H'"'"'/ { v = $3; gsub(/H|'"'"'/, "", v); sub(/^0+/, "", v); print $1, v }' \
    | sort -u >"$dir/inc.txt"
  awk '/^volatile unsigned char [A-Za-z_0-9]+ @ 0x/ { v = $6; sub(/^0x/, "", v); sub(/;$/, "", v); sub(/^0+/, "", v); print $4, v }' "$h" \
    | sort -u >"$dir/regs.txt"
  missing=$(comm -23 "$dir/regs.txt" "$dir/inc.txt")
  [ -s "$dir/regs.txt" ] || { echo "FAIL $chip: no registers"; fail=1; }
  [ -z "$missing" ] || { echo "FAIL $chip: registers not in $i:"; echo "$missing" | head -5; fail=1; }
  # bits: ADDRESS NAME BIT from the include file's Bits sections and from the
  # header's bit objects and bit-field members
  tr -d '\r' <"$i" | awk -v regs="$dir/inc.txt" '
    BEGIN { while ((getline line < regs) > 0) { split(line, f, " "); addr[f[1]] = f[2] } }
    /^;----- .* Bits -/ { reg = $2; next }
    /^;-----/ { reg = ""; next }
    reg != "" && $2 == "EQU" && (reg in addr) { v = $3; gsub(/H|'"'"'/, "", v); print addr[reg], $1, v + 0 }' \
    | sort -u >"$dir/incbits.txt"
  awk '
    /^volatile bit / { split($5, f, /[&)]/); reg = f[3]; n = $5; sub(/.*\+/, "", n); sub(/;$/, "", n); print reg, $3, n + 0 }
    /^\tstruct \{/ { fields = fields $0 "\n" }
    /^volatile __[A-Za-z_0-9]+bits_t / {
      reg = $3; sub(/bits$/, "", reg)
      k = split(fields, lines, "\n")
      for (j = 1; j <= k; j++) {
        m = split(lines[j], parts, ";")
        for (b = 1; b < m; b++) { w = split(parts[b], t, " "); if (w >= 3 && t[w - 2] != "unsigned") print reg, t[w - 2], b - 1 }
      }
      fields = "" }' "$h" >"$dir/ourbits0.txt"
  odd=$(awk 'NF != 3' "$dir/ourbits0.txt")
  [ -z "$odd" ] || { echo "FAIL $chip: unreadable bit lines:"; echo "$odd" | head -3; fail=1; }
  # registers to addresses in our own header
  awk 'NR == FNR { a[$1] = $2; next } ($1 in a) { print a[$1], $2, $3 }' "$dir/regs.txt" "$dir/ourbits0.txt" \
    | sort -u >"$dir/ourbits.txt"
  [ -s "$dir/ourbits.txt" ] || { echo "FAIL $chip: no bits"; fail=1; }
  wrong=$(comm -23 "$dir/ourbits.txt" "$dir/incbits.txt")
  [ -z "$wrong" ] || { echo "FAIL $chip: bits not where $i puts them (address name bit):"; echo "$wrong" | head -5; fail=1; }
  bits=$((bits + $(wc -l <"$dir/ourbits.txt")))
  # config: each setting the include file names (_NAME_<byte>) has its value
  awk '/^#define [A-Za-z_0-9]+ 0x[0-9A-F]+ \/\* line/ { v = $3; sub(/^0x/, "", v); sub(/^0+/, "", v); print $2, v }' "$h" \
    | sort -u >"$dir/config.txt"
  [ -s "$dir/config.txt" ] || { echo "FAIL $chip: no configuration settings"; fail=1; }
  awk '$1 ~ /^_/ { name = substr($1, 2); sub(/_[0-9]+[HL]?$/, "", name); print name, $2 }' "$dir/inc.txt" | sort -u >"$dir/incconf.txt"
  join "$dir/config.txt" "$dir/incconf.txt" >"$dir/both.txt"
  bad=$(awk '$2 != $3' "$dir/both.txt")
  [ -z "$bad" ] || { echo "FAIL $chip: settings unlike $i (name ours theirs):"; echo "$bad" | head -5; fail=1; }
  settings=$((settings + $(wc -l <"$dir/both.txt")))
done
[ "$n" -gt 0 ] || { echo "FAIL no chip checked"; fail=1; }
[ "$settings" -gt 100 ] || { echo "FAIL only $settings settings compared"; fail=1; }
echo "$n chips, $bits bits, $settings configuration settings compared"
exit $fail
