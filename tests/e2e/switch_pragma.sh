#!/usr/bin/env bash
# #pragma switch: E/switchpragma.c holds the same sparse switch under
# "direct", "simple", "search" and "auto", and a dense one under "auto".
# Its assembly must show a jump table (movwf pcl) in every function under
# "direct" and a compare chain without a table in the sparse ones under the
# other three, a table for the dense one; the kernel runs in gpsim against its
# host build, as the tests build it (18F452) and as the driver builds it for
# the 18F4620 with 32-bit doubles.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
k=$e2e_src/E/switchpragma.c
e2e_parse "$k" "$dir/sw.parsel" || { echo "FAIL: parse"; exit 1; }
e2e_parse "$e2e_src/target_support.c" "$dir/support.parsel" || { echo "FAIL support: parse"; exit 1; }
e2e_coriant "$dir/sw.as" "$dir/sw.parsel" "$dir/support.parsel" "$QUIL18_STAGE/lib/c.lpp" 2>"$dir/sw.err" ||
  { echo "FAIL: coriant"; tail -3 "$dir/sw.err"; exit 1; }
strategies=$(awk '/^_[A-Za-z0-9_]+:$/ { f = substr($1, 2, length($1) - 2) }
                  /movwf[ \t]+pcl/ { t[f]++ } /xorlw/ { c[f]++ }
                  END { n = split("d_sparse d_signed d_word s_sparse r_sparse a_sparse a_dense", fs, " ")
                        for (i = 1; i <= n; i++) printf "%s %s\n", fs[i], (t[fs[i]] > 0 ? "table" : (c[fs[i]] > 0 ? "chain" : "none")) }' "$dir/sw.as")
check "strategies" "d_sparse table
d_signed table
d_word table
s_sparse chain
r_sparse chain
a_sparse chain
a_dense table" "$strategies"
e2e_link sw "$dir/sw.as" >"$dir/sw.link" 2>&1 || { echo "FAIL: build"; exit 1; }
want=$(e2e_host "$k" 200) || { echo "FAIL: host build"; exit 1; }
got=$(e2e_run sw 200) || { echo "FAIL: run"; echo "$got"; exit 1; }
check "results (18F452)" "$want" "$got"
export E2E_CHIP=18F4620 E2E_IEEE_DBL=1
e2e_quil18 swd "$k" "$e2e_src/target_support.c" || { echo "FAIL: quil18"; exit 1; }
got=$(e2e_run swd 200) || { echo "FAIL: run (driver)"; echo "$got"; exit 1; }
check "results (18F4620, driver)" "$want" "$got"
exit $fail
