#!/usr/bin/env bash
# Speed of ferrin against srec_cat (srecord) on 2 MB images: a merge of two
# 1 MB halves, and a fill of the gaps of an image that holds data in the
# first 1 KB of every 2 KB. The inputs are made by srec_cat from seeded
# random bytes; each result is first checked against srec_cat's with
# srec_cmp, then both are timed with the timer given as $TIMER (a command
# that runs "A" against "B", e.g. one that takes --vs 'B' -- A), or with
# /usr/bin/time when none is given. Not run by CI.
#   bench.sh <ferrin> [work folder]
set -euo pipefail
ferrin=${1:?usage: bench.sh <ferrin> [work folder]}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
command -v srec_cat >/dev/null || { echo "srec_cat (package srecord) is needed"; exit 77; }
python3 -c 'import random; r = random.Random(18); open("img.bin", "wb").write(bytes(r.getrandbits(8) for _ in range(2 << 20)))'
srec_cat img.bin -binary -crop 0 0x100000 -o lo.hex -intel
srec_cat img.bin -binary -crop 0x100000 0x200000 -o hi.hex -intel
holes=()
for ((a = 0; a < 0x200000; a += 0x800)); do holes+=("$a" "$((a + 0x400))"); done
srec_cat img.bin -binary -crop "${holes[@]}" -o sparse.hex -intel
ls -l lo.hex hi.hex sparse.hex

# Same images first.
"$ferrin" lo.hex hi.hex -Omerge.hex
srec_cat lo.hex -intel hi.hex -intel -o merge-ref.hex -intel
srec_cmp merge.hex -intel merge-ref.hex -intel && echo "merge: images equal"
"$ferrin" sparse.hex -FILL=FF@0-1FFFFF -Ofill.hex
srec_cat sparse.hex -intel -fill 0xFF 0 0x200000 -o fill-ref.hex -intel
srec_cmp fill.hex -intel fill-ref.hex -intel && echo "fill: images equal"

# Then the times.
run() {   # run <name> <ferrin arguments> -- <srec_cat arguments>
  local name=$1; shift
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  echo "== $name"
  if [ -n "${TIMER:-}" ]; then
    $TIMER --vs "srec_cat ${b[*]}" -- "$ferrin" "${a[@]}"
  else
    /usr/bin/time -f "ferrin   %e s %M KB" "$ferrin" "${a[@]}"
    /usr/bin/time -f "srec_cat %e s %M KB" srec_cat "${b[@]}"
  fi
}
run merge lo.hex hi.hex -Omerge.hex -- lo.hex -intel hi.hex -intel -o "$work/merge-ref.hex" -intel
run fill sparse.hex -FILL=FF@0-1FFFFF -Ofill.hex -- sparse.hex -intel -fill 0xFF 0 0x200000 -o "$work/fill-ref.hex" -intel
