#!/usr/bin/env bash
# Side-by-side speed of premac and gcc -E on a large header set: every PIC18
# chip header made from the chip facts (make_headers.py), all included by one
# file that also uses their macros. Both run RUNS times in turn; the median
# wall and CPU seconds of each are printed, and the outputs are compared
# token by token. Usage: bench.sh PREMAC SFR_DIR [RUNS]
set -u
premac=$1
sfr_dir=$2
runs=${3:-11}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_headers.py" "$sfr_dir" "$work"
cd "$work"
echo "input: $(cat ./*.h all_chips.c | wc -l) lines, $(cat ./*.h all_chips.c | wc -c) bytes"
TIMEFORMAT='%R %U %S'
for ((i = 0; i < runs; i++)); do
  { time "$premac" all_chips.c a.pre 2>/dev/null; } 2>>premac.times
  { time gcc -E -std=c89 -undef -nostdinc all_chips.c -o b.pre 2>/dev/null; } 2>>gcc.times
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for tool in premac gcc; do
  wall=$(awk '{print $1}' $tool.times | median)
  cpu=$(awk '{print $2 + $3}' $tool.times | median)
  echo "$tool: median wall ${wall}s, median cpu ${cpu}s over $runs runs"
done
python3 "$here/tokcmp.py" a.pre b.pre
