#!/usr/bin/env bash
# Large generated inputs for the paths that look names up or group psects:
# one module with 50,000 local labels; 5,000 local psects merged into groups
# of at most 4 bytes, first fit; a -Nc map of 2,000 classes and 20,000
# symbols; a chain of 20,000 indirect symbols, and circular ones; 4,000
# psects "with" one head, each pairing named twice. Each output is checked
# in full. (Speed is measured by hand with bench/stress_bench.sh.)
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
make=$1
cd "$dir"

# Local labels: every one in the symbol file at its own address.
"$make" locals 50000 . || { echo "FAIL: stress_objects locals"; exit 1; }
expect_status "locals link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj loc.obj
check "local labels" 0 "$(awk '/^l[0-9]+ / { n++; if (strtonum("0x" $2) != 2 * substr($1, 2)) bad++ }
  END { print (n == 50000 ? 0 : "count " n) + bad }' l.sym)"

# Merged local psects: g<i> at its group's address plus its offset, the
# groups taken first fit in module order and catenated in that order.
"$make" merge 5000 . || { echo "FAIL: stress_objects merge"; exit 1; }
"$bin/bindle" -H+l.sym -ol.obj $(seq -f "m%g.obj" 0 4999) >out.txt 2>&1
check "merge link" 1 "$([ -s l.sym ] && echo 1)"
check "merge addresses" 0 "$(awk '
  BEGIN {
    for (i = 0; i < 5000; i++) {
      s = 1 + (7 * i) % 4; g = -1
      for (k = 0; k < ng && g < 0; k++) if (used[k] + s <= 4) g = k
      if (g < 0) { g = ng++; used[g] = 0 }
      at[i] = g * 0 + used[g]; grp[i] = g; used[g] += s
    }
    for (k = 0; k < ng; k++) { base[k] = pos; pos += used[k] }
  }
  /^g[0-9]+ / { i = substr($1, 2); n++; if (strtonum("0x" $2) != base[grp[i]] + at[i]) bad++ }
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
check "indirect chain" 0 "$(awk '/^s[0-9]+ / { n++; if (strtonum("0x" $2) != 256 + 20000 - substr($1, 2)) bad++ }
  END { print (n == 20000 ? 0 : "count " n) + bad }' l.sym)"
"$bin/bindle" -H+l.sym -ol.obj cycle.obj >out.txt 2>&1
check "circular status" 1 "$?"
check "circular symbols" "d c0 c1" "$(sed -n 's/^(479) circular indirect definition of symbol "\(.*\)"$/\1/p' out.txt | tr '\n' ' ' | sed 's/ $//')"

# "with": every pairing once, so the 4,000 members follow the head 2 bytes apart.
"$make" with 4000 . || { echo "FAIL: stress_objects with"; exit 1; }
expect_status "with link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -H+l.sym -ol.obj with.obj
check "with members" 0 "$(awk '/^v[0-9]+ / { n++; if (strtonum("0x" $2) != 2 + 2 * substr($1, 2)) bad++ }
  END { print (n == 4000 ? 0 : "count " n) + bad }' l.sym)"
exit $fail
