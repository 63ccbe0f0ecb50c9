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
# stdio.h marks the printf family for format checking: parsel's printf list
# (-fp) gives printf the features of its format, and a program that calls no
# printf-family function has no list at all (so no doprnt.c is compiled).
printf '#include <stdio.h>\nint main(void) { printf("%%5.2f %%x %%s\\n", 1.5, 3, "a"); return 0; }\n' >"$dir/p.c"
printf '#include <stdio.h>\nvoid putch(char c) { (void)c; }\nint main(void) { puts("x"); return 0; }\n' >"$dir/n.c"
parsel_options+=(-fp)
compile_c "$dir/p.c" "$dir/p.parsel" "-D_18F452"
mask=$(sed -n 's/^\[p f _printf \([0-9]*\) \]$/\1/p' "$dir/p.parsel")
# CUSTOM_PRINTF, WIDTH, PRECISION, FFMT, HEXLOWCASE, STRING
want=$((0x800000 | 0x8000 | 0x10000 | 0x2000 | 0x400000 | 0x40000))
check "printf features" "$want" "$mask"
compile_c "$dir/n.c" "$dir/n.parsel" "-D_18F452"
if grep -q '^\[p f' "$dir/n.parsel"; then echo "FAIL a printf list without printf"; fail=1; fi
exit $fail
