#!/usr/bin/env bash
# Speed of purlow against srec_cat (srecord) writing Intel HEX for a 2 MB
# image: purlow reads an object of 256-byte text records (made by the test
# helper mkobj from seeded random bytes), srec_cat the same bytes as a binary
# file. The two results are first compared with srec_cmp, then both are
# timed with the timer given as $TIMER (a command that runs "A" against
# "B", e.g. one that takes --vs 'B' -- A), or with /usr/bin/time when none
# is given. Not run by CI.
#   bench.sh <purlow> <mkobj> [work folder]
set -euo pipefail
purlow=${1:?usage: bench.sh <purlow> <mkobj> [work folder]}
mkobj=${2:?usage: bench.sh <purlow> <mkobj> [work folder]}
work=${3:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
command -v srec_cat >/dev/null || { echo "srec_cat (package srecord) is needed"; exit 77; }
python3 - <<'PY'
import random
r = random.Random(18)
img = bytes(r.getrandbits(8) for _ in range(2 << 20))
open("img.bin", "wb").write(img)
with open("prog.txt", "w") as f:
    f.write("ident le PIC18\n")
    for a in range(0, len(img), 256):
        f.write("text 0x%X text 0x%s\n" % (a, img[a:a + 256].hex().upper()))
    f.write("start 0\nend\n")
PY
"$mkobj" prog.txt prog.obj
ls -l prog.obj img.bin

# Same image first.
"$purlow" -i prog.obj prog.hex
srec_cat img.bin -binary -o ref.hex -intel
srec_cmp prog.hex -intel ref.hex -intel && echo "images equal"

# Then the times.
A="$purlow -i $work/prog.obj $work/prog.hex"
B="srec_cat $work/img.bin -binary -o $work/ref.hex -intel"
if [ -n "${TIMER:-}" ]; then
  $TIMER --vs "$B" -- $A
else
  /usr/bin/time -f "purlow   %e s %M KB" $A
  /usr/bin/time -f "srec_cat %e s %M KB" $B
fi
