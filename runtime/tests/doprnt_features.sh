#!/usr/bin/env bash
# The installed doprnt.c compiles through premac and parsel without a message
# with no feature macro, with each of the 25 alone, and with all of them, as
# the driver compiles it for the printf features a program uses; the more
# features, the more code.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/runtime/tests/passes.sh"
features=(SPCSIGN MANSIGN FILL LEFT LONG ALTERN UPCASE TEN EIGHT COUNT UNSIGN EFMT GFMT FFMT POINTER WIDTH
  PRECISION STAR STRING CHAR PERCPERC HEXUPCASE HEXLOWCASE CUSTOM_PRINTF RETVALUE)
check "feature count" 25 "${#features[@]}"
src=$QUIL18_STAGE/lib/doprnt.c
all=""
for f in "" "${features[@]}" ALL; do
  opts="-D_18F452"
  if [ "$f" = ALL ]; then opts="$opts $all"; elif [ -n "$f" ]; then opts="$opts -D$f"; all="$all -D$f"; fi
  if ! compile_c "$src" "$dir/d.parsel" "$opts" || [ -s "$dir/messages" ]; then
    echo "FAIL doprnt.c with ${f:-no feature}"; head -n 5 "$dir/messages"; fail=1
  fi
  size=$(wc -c <"$dir/d.parsel")
  case $f in "") none=$size ;; ALL) full=$size ;; esac
done
[ "$full" -gt "$none" ] || { echo "FAIL all features ($full) not larger than none ($none)"; fail=1; }
exit $fail
