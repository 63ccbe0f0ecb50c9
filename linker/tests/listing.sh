#!/usr/bin/env bash
# Final listings from listing-record files written record by record: text
# hidden after a CONDITION whose value is non-zero, fields shown with their
# digit count (4 digits of 0x12345 are 2345; 2 digits show the first byte
# whatever the field's offset), an END record ends the listing, and a missing
# record file is warning 524. (The real listings of assembled modules are
# checked against the linked image in link_gpasm.sh.)
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
# str: a name as bytes (with its NUL); txt: text as bytes (without).
str() { printf '0x%s00' "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"; }
txt() { printf '%s' "$1" | od -An -tu1 | tr -s ' \n' '  '; }
nl=$'\n'
cat >x.txt <<EOF2
ident le
raw 17 $(txt "A$nl")
raw 19 3 1 0 0 0 0
raw 17 $(txt "B$nl")
raw 19 3 0 0 0 0 0
raw 18 0 0 0 0 0 0x34 4 3 0x45 0x23 0x01 0x00 0
raw 17 $(txt "$nl")
raw 18 0x11 0x22 0x33 0x44 2 0x31 2 3 5 0 0 0 0
raw 17 $(txt "$nl")
end
raw 17 $(txt "after the end$nl")
EOF2
$mkobj x.txt x.rlf || { echo "FAIL: mkobj"; exit 1; }
for name in x none; do
  printf 'ident le\nraw 16 %s %s\nend\n' "$(str $name.rlf)" "$(str $name.lst)" >$name-obj.txt
  $mkobj $name-obj.txt $name.obj || { echo "FAIL: mkobj"; exit 1; }
done
expect_status "listing" 0 "no start record" "$bin/bindle" -ol.obj x.obj
check "listing text" "A${nl}2345${nl}11" "$(cat x.lst)"
expect_status "missing record file" 0 '(524) unable to open list file "none.rlf"' "$bin/bindle" -ol.obj none.obj
check "no listing without records" "" "$(ls none.lst 2>/dev/null)"
rm x.lst
expect_status "-R" 0 "" "$bin/bindle" -R -ol.obj x.obj
check "no listing with -R" "" "$(ls x.lst 2>/dev/null)"
exit $fail
