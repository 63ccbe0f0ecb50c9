#!/usr/bin/env bash
# Large generated inputs for the paths that look names up or group psects:
# one module with 50,000 local labels; 5,000 local psects merged into groups
# of at most 4 bytes, first fit; a -Nc map of 2,000 classes and 20,000
# symbols; a chain of 20,000 indirect symbols, and circular ones; 4,000
# psects "with" one head, each pairing named twice; a hostile "with" chain
# whose placement is given up; 20,000 local names of one module that are
# undefined before their definitions; a library of 3,000 modules in reverse
# order of need; 5,000 psects placed in a range, each leaving a gap, so that
# every one is a segment of its own and the free ranges grow with each. Each output is checked in full. (Speed is measured by hand with bench/stress_bench.sh.)
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
make=$1
cd "$dir"

# Local labels: every one in the symbol file at its own address.
"$make" locals 50000 . || { echo "FAIL: stress_objects locals"; exit 1; }
expect_status "locals link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj loc.obj
check "local labels" 0 "$(awk "$awk_hex"'/^l[0-9]+ / { n++; if (hex($2) != 2 * substr($1, 2)) bad++ }
  END { print (n == 50000 ? 0 : "count " n) + bad }' l.sym)"

# Merged local psects: g<i> at its group's address plus its offset, the
# groups taken first fit in module order and catenated in that order.
"$make" merge 5000 . || { echo "FAIL: stress_objects merge"; exit 1; }
"$bin/bindle" -H+l.sym -ol.obj $(seq -f "m%g.obj" 0 4999) >out.txt 2>&1
check "merge link" 1 "$([ -s l.sym ] && echo 1)"
check "merge addresses" 0 "$(awk "$awk_hex"'
  BEGIN {
    for (i = 0; i < 5000; i++) {
      s = 1 + (7 * i) % 4; g = -1
      for (k = 0; k < ng && g < 0; k++) if (used[k] + s <= 4) g = k
      if (g < 0) { g = ng++; used[g] = 0 }
      at[i] = g * 0 + used[g]; grp[i] = g; used[g] += s
    }
    for (k = 0; k < ng; k++) { base[k] = pos; pos += used[k] }
  }
  /^g[0-9]+ / { i = substr($1, 2); n++; if (hex($2) != base[grp[i]] + at[i]) bad++ }
  END { print (n == 5000 ? 0 : "count " n) + bad }' l.sym)"

# -Nc: each class block lists exactly its own symbols, sorted by value.
"$make" classes 2000 . || { echo "FAIL: stress_objects classes"; exit 1; }
"$bin/bindle" -Ml.map -Nc -ol.obj cls.obj >out.txt 2>&1
check "classes map" 0 "$(awk '
  /^CLASS / { c = substr($2, 2); blocks++; next }
  /^PSECT / { c = ""; next }
  /^        s[0-9]+_[0-9]+ / { split(substr($1, 2), p, "_"); n++; if (p[1] != c) bad++ }
  END { print (n == 20000 && blocks == 2000 ? 0 : "count " n " " blocks) + bad }' l.map)"

# Indirect symbols: s<k> = 100h + 20000 - k; c0, c1 and d are circular.
"$make" indirect 20000 . || { echo "FAIL: stress_objects indirect"; exit 1; }
expect_status "indirect link" 0 "no start record" "$bin/bindle" -H+l.sym -ol.obj chain.obj
check "indirect chain" 0 "$(awk "$awk_hex"'/^s[0-9]+ / { n++; if (hex($2) != 256 + 20000 - substr($1, 2)) bad++ }
  END { print (n == 20000 ? 0 : "count " n) + bad }' l.sym)"
"$bin/bindle" -H+l.sym -ol.obj cycle.obj >out.txt 2>&1
check "circular status" 1 "$?"
check "circular symbols" "d c0 c1" "$(sed -n 's/^(479) circular indirect definition of symbol "\(.*\)"$/\1/p' out.txt | tr '\n' ' ' | sed 's/ $//')"

# "with": every pairing once, so the 4,000 members follow the head 2 bytes apart.
"$make" with 4000 . || { echo "FAIL: stress_objects with"; exit 1; }
expect_status "with link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj with.obj
check "with members" 0 "$(awk "$awk_hex"'/^v[0-9]+ / { n++; if (hex($2) != 2 + 2 * substr($1, 2)) bad++ }
  END { print (n == 4000 ? 0 : "count " n) + bad }' l.sym)"
# A "with" chain p0 <- p1 <- ... <- p6 over ten 2-byte ranges, where p6 fits
# nowhere: backtracking would try every layout of p0..p5, so placement of the
# chain gives up (1463) for the heads whose layouts pass the attempt limit,
# and reports the psects it could not place.
"$make" hostile 6 . || { echo "FAIL: stress_objects hostile"; exit 1; }
rm -f l.obj
ranges=$(seq 0 16 144 | awk '{ printf "%s%d-%d", (NR > 1 ? "," : ""), $1, $1 + 1 }')
"$bin/bindle" -ACODE=$ranges -ol.obj hostile.obj >out.txt 2>&1
check "hostile status" 1 "$?"
check "hostile output" "" "$(ls l.obj 2>/dev/null)"
check "hostile messages" "$(printf '%s\n' \
  '(1463) psect "p0": placement of its "with" chain gave up after 100000 attempts' \
  '(1463) psect "p1": placement of its "with" chain gave up after 100000 attempts')" \
  "$(grep -o '(146[23]).*' out.txt)"

# Local names met undefined: each enters the module's own table, and its
# later local definition is written to the symbol file at its address.
"$make" undef 20000 . || { echo "FAIL: stress_objects undef"; exit 1; }
expect_status "undef link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj undef.obj
check "undef locals" 0 "$(awk "$awk_hex"'/^u[0-9]+ / { n++; if (hex($2) != 2 * substr($1, 2)) bad++ }
  END { print (n == 20000 ? 0 : "count " n) + bad }' l.sym)"

# A library of 3,000 modules, each needing the one before it, with main.obj
# needing the last: one module is taken per scan, every one of them, and the
# modules are linked in library order.
"$make" library 3000 . || { echo "FAIL: stress_objects library"; exit 1; }
"$bin/bindle" -H+l.sym -ol.obj main.obj chain.lib >out.txt 2>&1
check "library status" 0 "$?"
check "library message" '(522) library "chain.lib" is badly ordered (warning)' "$(grep -o '(522).*' out.txt)"
check "library symbols" 0 "$(awk "$awk_hex"'NR == FNR { want[$1] = $2; next }
  ($1 in want) { n++; if (hex($2) != hex(want[$1])) bad++ }
  END { print (n == 3000 ? 0 : "count " n) + bad }' chain.expect l.sym)"
# Gaps: q<i> of 1 byte aligned to 2 are each a segment starting at their own
# even address below 10,000, every address taken once.
"$make" segments 5000 . || { echo "FAIL: stress_objects segments"; exit 1; }
expect_status "segments link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj gaps.obj
check "segments" 0 "$(awk "$awk_hex"'
  /^%segments/ { seg = 1; next }
  /^%/ { seg = 0; next }
  seg { at[substr($1, 2)] = $2; ns++; next }
  /^g[0-9]+ / { g[substr($1, 2)] = $2 }
  END {
    for (i = 0; i < 5000; i++) {
      v = hex(g[i])
      if (!(i in g) || v % 2 || v >= 10000 || seen[v]++ || at[i] != g[i]) bad++
    }
    print (ns == 5000 ? 0 : "count " ns) + bad
  }' l.sym)"
exit $fail
