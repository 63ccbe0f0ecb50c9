#!/usr/bin/env bash
# The matcher's work grows linearly with the tree: a generated expression
# list of 12,500 to 100,000 nodes is labelled, and the matcher calls and
# candidates per node stay the same at every size. The times are printed
# for a reader; nothing here depends on them.
source "$QUIL18_SOURCE/tests/testlib.sh"
bench=$1
"$bench" 12500 25000 50000 100000 >"$dir/bench.txt" || { echo "FAIL: the benchmark failed"; exit 1; }
cat "$dir/bench.txt"
awk '{ if ($4 != 0) bad = 1; per = $6 / $2; cand = $8 / $2
       if (NR > 1 && (per > first * 1.01 || cand > firstc * 1.01)) bad = 1
       if (NR == 1) { first = per; firstc = cand } }
     END { exit bad }' "$dir/bench.txt" || { echo "FAIL: the work per node grows with the tree"; fail=1; }
exit $fail
