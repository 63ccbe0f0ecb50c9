#!/usr/bin/env bash
# Golden files of what the driver hands its passes for four chips (18F452,
# 18F4520, 18F8722 and 18F67J60, a J part whose configuration words live in
# flash): the chip record, the memory classes, the linker's class and
# placement options and the pass option strings, from --dump. Beside the
# comparison, the classes are checked against gpasm's own description of each
# chip (program size, access split, ID, configuration and EEPROM ranges).
# And the help texts: --help, and --help=<option> for every option listed
# (the driver's own words: no outside reference exists for them).
# UPDATE=1 rewrites the golden files.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
golden=$QUIL18_SOURCE/driver/tests/golden
export QUIL18_REGISTRY=$dir/registry
unset QUIL18_OPTIONS
cd "$dir"
command -v gpasm >/dev/null || { echo "gpasm is missing"; exit 1; }

# compare <golden name> <file>
compare() {
  if [ -n "${UPDATE:-}" ]; then cp "$2" "$golden/$1"; return; fi
  if ! diff -u "$golden/$1" "$2" >diff.txt; then echo "FAIL golden $1"; head -40 diff.txt; fail=1; fi
}

# The class's range text "NAME=0lo h-0hi h" as "lo hi" (hex, upper case, first and last range).
class_bounds() {
  awk -F'\t' -v c="$2" '$1 == "class" && $3 == c {
      t = $4; sub(/^[^=]*=0/, "", t); lo = t; sub(/h.*/, "", lo)
      n = split(t, parts, "-0"); hi = parts[n]; sub(/h.*/, "", hi); print lo, hi }' "$1"
}
hex() { printf '%X' "$1"; }

for chip in 18F452 18F4520 18F8722 18F67J60; do
  "$Q" --chip=$chip --dump x.c >dump.txt 2>err.txt || { echo "FAIL $chip: driver"; cat err.txt; fail=1; continue; }
  grep -vE '^(option|source|intermediate|output)'$'\t' dump.txt | sed "s#$QUIL18_STAGE#<stage>#g" >"$chip.txt"
  compare "$chip.txt" "$chip.txt"

  gpasm -s -p "p${chip,,}" >gp.txt 2>&1
  range() { awk -F': *' -v k="$1" '$1 ~ "^" k { split($2, r, " - "); printf "%X %X\n", hexval(r[1]), hexval(r[2]) }
    function hexval(s,  i, v, c) { s = toupper(s); sub(/^0X/, "", s); v = 0
      for (i = 1; i <= length(s); i++) { c = index("0123456789ABCDEF", substr(s, i, 1)) - 1; v = v * 16 + c }; return v }' gp.txt; }
  size=$(awk -F': *' '/^Program Size/ { print $2 + 0 }' gp.txt)
  split=$(range "Access Split" | awk '{ print $1 }')
  read -r lo hi <<<"$(class_bounds dump.txt CODE)"
  check "$chip: CODE top + 1 = gpasm program size" "$(hex "$size")" "$(hex $((16#$hi + 1)))"
  read -r lo hi <<<"$(class_bounds dump.txt COMRAM)"
  check "$chip: COMRAM top + 1 = gpasm access split" "$(awk -F': *' '/^Access Split/ { print toupper($2) }' gp.txt | sed 's/^0X//')" "$(hex $((16#$hi + 1)))"
  read -r clo chi <<<"$(range "Config Range")"
  read -r lo hi <<<"$(class_bounds dump.txt CONFIG)"
  if (( 16#$clo < 16#$lo || 16#$chi > 16#$hi )); then echo "FAIL $chip: config words $clo-$chi outside CONFIG $lo-$hi"; fail=1; fi
  [[ $chip == *J* ]] && check "$chip: CONFIG ends in flash" "$(hex $(( (16#$lo | 0x3FF) )))" "$hi"
  if grep -q '^EEPROM Range' gp.txt; then check "$chip: EEDATA" "$(range "EEPROM Range")" "$(class_bounds dump.txt EEDATA)"; fi
  if grep -q '^Idlocs Range' gp.txt; then check "$chip: IDLOC" "$(range "Idlocs Range")" "$(class_bounds dump.txt IDLOC)"; fi
done

# Help: the list, then each option's own text.
"$Q" --help >help.txt 2>err.txt
check "help: status and messages" "" "$(cat err.txt)"
compare help.txt help.txt
: >help_options.txt
n=0
for opt in $(awk '$1 ~ /^-/ { print $1 } $1 == "!" && $2 ~ /^-/ { print $2 }' help.txt); do
  if [[ $opt == --* ]]; then opt=${opt%%[<=]*}; else opt=${opt:0:2}; fi
  name=${opt#-}; name=${name#-}
  n=$((n + 1))
  "$Q" --help="$name" >one.txt 2>&1
  line2=$(sed -n 3p one.txt)
  case $line2 in "$opt"*) ;; *) echo "FAIL help $opt: third line is: $line2"; fail=1 ;; esac
  cat one.txt >>help_options.txt
done
check "help: options listed" 62 "$n"
compare help_options.txt help_options.txt
exit $fail
