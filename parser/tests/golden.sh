#!/usr/bin/env bash
# Golden intermediate code: each tests/golden/<case>.pre is parsed with the
# options the driver gives parsel (or those of <case>.opts when there is
# one); the output must equal <case>.parsel and pass the intermediate-code
# checker.
# No outside tool reads the intermediate code. What it means is checked
# elsewhere against outside references: constants.sh and wide.sh compare
# parsel's values with avr-gcc's and gcc's, and the end-to-end kernels
# (tests/e2e) run the compiled programs in gpsim against their host builds.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
parsel=$QUIL18_STAGE/bin/parsel
check=${1:?icode_check path}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
opts=(-v -Gstrings,const -M -B -Y -r -J -Z1,2,2,3,4,2,3,3 -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3
      -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent)
fail=0
for pre in "$here"/golden/*.pre; do
  name=$(basename "$pre" .pre)
  case_opts=("${opts[@]}")
  if [ -f "$here/golden/$name.opts" ]; then read -r -a case_opts <"$here/golden/$name.opts"; fi
  (cd "$here/golden" && "$parsel" "${case_opts[@]}" "$name.pre" "$tmp/$name.parsel" 2>"$tmp/$name.err")
  if [ $? -ne 0 ]; then echo "FAIL $name: exit status"; cat "$tmp/$name.err"; fail=1; continue; fi
  if ! "$check" "$tmp/$name.parsel"; then fail=1; fi
  if [ "${UPDATE_GOLDEN:-}" = 1 ]; then cp "$tmp/$name.parsel" "$here/golden/$name.parsel"; fi
  if ! diff -u "$here/golden/$name.parsel" "$tmp/$name.parsel"; then echo "FAIL $name: output differs"; fail=1; fi
done
exit $fail
