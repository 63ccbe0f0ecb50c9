#!/usr/bin/env bash
# Autos larger than a bank become objects of their own, and those of
# functions never active together share RAM (codegen/large_autos.cpp). Both
# kernels are built by the driver for the 18F452 (1536 bytes of RAM) and run
# in gpsim against their host builds:
#   D/bigfive.c  five sibling functions with a 300-byte array each: the RAM
#                the map shows (the data-space psects) must show the arrays
#                sharing (less than 600 bytes with results[] and the stack;
#                the arrays alone took 1500 bytes before, which left no room
#                for results[]);
#   D/bigseq.c   from the symbol file: the objects of one call chain (c1,
#                c2, c3, and leaf and viaptr below c3) lie apart, objects of
#                functions never live together share bytes, and the object
#                that fits a bank (pair@x) lies within one;
#   H/biggaps.c  objects of up to 230 bytes, each within a bank: the moved
#                objects (class BIGRAM in the symbol file) of functions live
#                together lie apart, and one of leaf7's lies below chain2's
#                (in a gap its callers left before a bank boundary).
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_CHIP=18F452
for k in D/bigfive D/bigseq H/biggaps; do
  name=$(basename $k)
  k=$e2e_src/$k.c
  e2e_quil18 $name "$k" "$e2e_src/target_support.c" || { echo "FAIL $name: quil18"; fail=1; continue; }
  got=$(e2e_run $name 200) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$k" 200) || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
done
# The RAM the program takes, from the map: the lengths of the psects of the
# data space (space 1) in its list by class.
used=$(awk "$awk_hex"'$1 == "TOTAL" { on = 1; next } $1 == "SEGMENTS" { on = 0 }
  on && NF == 5 && $5 == 1 { n += hex($4) } END { print n + 0 }' "$dir/bigfive.map" 2>/dev/null)
if [ -z "$used" ] || [ "$used" -eq 0 ]; then echo "FAIL bigfive: no RAM figure in the map"; fail=1
elif [ "$used" -ge 600 ]; then echo "FAIL bigfive: $used bytes of RAM, the arrays do not share"; fail=1
else echo "bigfive: $used bytes of RAM"
fi
# The objects of D/bigseq.c (their sizes as the kernel declares them), the
# pairs live together (which must lie apart) and the pairs never live together
# that the layout puts over each other.
if [ -s "$dir/bigseq.sym" ]; then
  awk "$awk_hex"'
    BEGIN {
      n = split("c1@a 260 c2@b 260 c3@c 270 leaf@a 260 viaptr@a 260 pair@x 230 sib_words@w 250 sib_recs@r 252", t, " ")
      for (i = 1; i < n; i += 2) size[t[i]] = t[i + 1]
      apart = "c1@a,c2@b c1@a,c3@c c2@b,c3@c c1@a,leaf@a c2@b,leaf@a c3@c,leaf@a c1@a,viaptr@a c2@b,viaptr@a c3@c,viaptr@a c1@a,pair@x c1@a,sib_recs@r"
      over = "sib_words@w,c1@a pair@x,c2@b leaf@a,viaptr@a"
    }
    $1 in size { at[$1] = hex($2) }
    function meet(a, b) { return at[a] < at[b] + size[b] && at[b] < at[a] + size[a] }
    END {
      for (s in size) if (!(s in at)) { printf "FAIL bigseq: %s not in the symbol file\n", s; bad = 1 }
      if (bad) exit 1
      n = split(apart, p, " ")
      for (i = 1; i <= n; i++) { split(p[i], q, ","); if (meet(q[1], q[2])) { printf "FAIL bigseq: %s at %X and %s at %X live together but meet\n", q[1], at[q[1]], q[2], at[q[2]]; bad = 1 } }
      n = split(over, p, " ")
      for (i = 1; i <= n; i++) { split(p[i], q, ","); if (!meet(q[1], q[2])) { printf "FAIL bigseq: %s at %X and %s at %X do not share\n", q[1], at[q[1]], q[2], at[q[2]]; bad = 1 } }
      if (int(at["pair@x"] / 256) != int((at["pair@x"] + 229) / 256)) { printf "FAIL bigseq: pair@x at %X crosses a bank\n", at["pair@x"]; bad = 1 }
      exit bad
    }' "$dir/bigseq.sym" || fail=1
fi
# H/biggaps.c: the functions live together (callers and callees), and each
# moved object's size by its function (leaf7's arrays are all 40 bytes).
if [ -s "$dir/biggaps.sym" ]; then
  awk "$awk_hex"'
    BEGIN {
      size["chain1"] = 200; size["chain2"] = 120; size["side"] = 230; size["leaf7"] = 40
      n = split("chain1,chain2 chain1,leaf7 chain1,side chain2,leaf7", p, " ")
      for (i = 1; i <= n; i++) { split(p[i], q, ","); live[q[1], q[2]] = 1; live[q[2], q[1]] = 1 }
    }
    $4 == "BIGRAM" && $1 ~ /^(chain1|chain2|side|leaf7)@[a-g]$/ {
      split($1, q, "@"); m++; obj[m] = $1; fn[m] = q[1]; lo[m] = hex($2); hi[m] = lo[m] + size[q[1]]; count[q[1]]++
      if (int(lo[m] / 256) != int((hi[m] - 1) / 256)) { printf "FAIL biggaps: %s at %X crosses a bank\n", $1, lo[m]; bad = 1 }
    }
    END {
      for (f in size) if (!count[f]) { printf "FAIL biggaps: no moved object of %s in the symbol file\n", f; bad = 1 }
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++)
        if ((fn[i] == fn[j] || (fn[i], fn[j]) in live) && lo[i] < hi[j] && lo[j] < hi[i]) {
          printf "FAIL biggaps: %s at %X and %s at %X are live together but meet\n", obj[i], lo[i], obj[j], lo[j]; bad = 1 }
      below = 0
      for (i = 1; i <= m; i++) if (fn[i] == "chain2") b2 = lo[i]
      for (i = 1; i <= m; i++) if (fn[i] == "leaf7" && lo[i] < b2) below = 1
      if (!below) { print "FAIL biggaps: no object of leaf7 lies in a gap below chain2@b"; bad = 1 }
      exit bad
    }' "$dir/biggaps.sym" || fail=1
fi
exit $fail
