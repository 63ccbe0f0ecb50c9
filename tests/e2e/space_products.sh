#!/usr/bin/env bash
# B/byteprod.c and B/sbyteprod.c (products of unsigned and of signed bytes
# widened to words, mixed, of a byte and a constant of -256..255, kept to a
# byte) built with code space preferred: each runs in gpsim against its host
# build, and the linker's symbol file names no ___wmul (the products are in
# line), while A/mul.c (16x16 products of words) calls it.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_SPACE=1
for k in B/byteprod B/sbyteprod A/mul; do
  KEEP=1 bash "$e2e_src/run_kernel.sh" "$e2e_src/$k.c" 200 >"$dir/run.log" 2>&1 ||
    { echo "FAIL $k"; grep -v '^\s*\^\|(355)\|(75[0-9])\|^keeping' "$dir/run.log" | tail -5; fail=1; continue; }
  work=$(sed -n 's/^keeping //p' "$dir/run.log")
  n=$(basename "$k")
  called=$(awk '$1 == "___wmul" { print "yes" }' "$work/$n.sym")
  rm -rf "$work"
  case $k:$called in
    B/byteprod:yes | B/sbyteprod:yes) echo "FAIL $k: ___wmul linked for byte products"; fail=1 ;;
    A/mul:) echo "FAIL $k: no ___wmul for word products with code space preferred"; fail=1 ;;
  esac
done
exit $fail
