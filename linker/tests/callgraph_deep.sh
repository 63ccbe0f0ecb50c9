#!/usr/bin/env bash
# Call graphs far bigger than any program has. A call chain of 60,000
# functions (120,000 argument and auto areas deep, as many as the symbol table
# allows) is laid out and printed without the linker's own stack growing with
# it; the printout leaves out lines deeper than 100 levels (1460). The same
# chain closed into a cycle is recursion (471). The fully expanded form of a
# lattice with 2^20 paths stops after 100,000 lines (1461).
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
make=$1
cd "$dir"
place=(-ACOMRAM=0-0FFFFh -Pcstack=COMRAM)
sym() { awk -v s="$1" '$1 == s { print $2; exit }' l.sym; }

"$make" chain 60000 chain.obj || { echo "FAIL: callgraph_objects chain"; exit 1; }
expect_status "chain" 0 "(1460) call graph deeper than 100 levels: deeper calls are left out of the map" \
  "$bin/bindle" "${place[@]}" -H+l.sym -Ml.map chain.obj
check "chain: one message" 1 "$(wc -l <err.txt)"
check "chain: last autos" "EA5F EA60" "$(sym ??_f59999) $(sym __Hcstack)"
check "chain: estimate" "Estimated maximum call depth: 59999" "$(grep '^Estimated' l.map)"
check "chain: deepest line printed" "$(printf '*%400s_f100 size 0,1 offset 100' '')" "$(grep '_f100 size' l.map)"
check "chain: nothing deeper" 0 "$(grep -c '_f101 size' l.map)"
# Relocatable output carries the whole graph.
expect_status "-R" 0 "" "$bin/bindle" -R -or.obj chain.obj
expect_status "relinked" 0 "" "$bin/bindle" "${place[@]}" -Cn -H+l.sym r.obj
check "relinked: last autos" "EA5F" "$(sym ??_f59999)"

"$make" cycle 60000 cycle.obj || { echo "FAIL: callgraph_objects cycle"; exit 1; }
expect_status "cycle" 1 "(471) recursive function calls: main -> f1 -> f2 -> " \
  "$bin/bindle" "${place[@]}" -H+l.sym cycle.obj
check "cycle: reported once" 1 "$(grep -c '(471)' err.txt)"

"$make" lattice 20 lattice.obj || { echo "FAIL: callgraph_objects lattice"; exit 1; }
expect_status "lattice -Cf" 0 "(1461) call graph printout stopped after 100000 lines; the depth estimate may be low" \
  "$bin/bindle" "${place[@]}" -Cf -H+l.sym -Ml.map lattice.obj
check "lattice -Cf: lines" 100000 "$(grep -c ' size 0,1 offset ' l.map)"
# The short form expands each function once: one line per call, and _main's.
expect_status "lattice -Cs" 0 "" "$bin/bindle" "${place[@]}" -H+l.sym -Ml.map lattice.obj
check "lattice: short form" 79 "$(grep -c ' size 0,1 offset ' l.map)"
check "lattice: estimate" "Estimated maximum call depth: 20" "$(grep '^Estimated' l.map)"
check "lattice: area size" 15 "$(sym __Hcstack)"
exit $fail
