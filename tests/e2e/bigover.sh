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
#                that fits a bank (pair@x) lies within one.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_CHIP=18F452
for name in bigfive bigseq; do
  k=$e2e_src/D/$name.c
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
exit $fail
