#!/usr/bin/env bash
# The lfsr erratum: with --errata=lfsr no lfsr instruction may reach the
# chip (on the parts it names, lfsr can corrupt memory). Kernels that load
# many addresses into file-select pairs (whole objects indexed by bytes above
# 127, constant addresses, held pointers, stores through RAM/ROM pointers into
# __mxsink, indexes that a routine call computes, autos larger than a bank,
# string routines of the library) are built by the driver for the 18F4620
# with 32-bit doubles and --errata=lfsr, run in gpsim against their host
# builds, and gpdasm's listing of each whole program (start-up code, library
# routines, the kernel) holds no lfsr; built without the erratum the same
# kernels do use lfsr, so the listing check can tell.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gpdasm srec_cat gcc
export E2E_CHIP=18F4620 E2E_IEEE_DBL=1
lfsr_count() { gpdasm -p p18f4620 "$dir/$1.hex" 2>&1 | awk 'tolower($0) ~ /[ \t]lfsr[ \t]/ { n++ } END { print n + 0 }'; }
for k in C/ptrwalk C/mixstore C/strings C/heldpair C/romobj C/index A/divmod D/bigauto; do
  name=$(basename "$k")
  e2e_quil18 "$name" "$e2e_src/$k.c" "$e2e_src/target_support.c" --errata=lfsr ||
    { echo "FAIL $name: quil18"; fail=1; continue; }
  got=$(e2e_run "$name" 200) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$e2e_src/$k.c" 200) || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
  check "$name: lfsr instructions with the erratum" 0 "$(lfsr_count "$name")"
  e2e_quil18 "${name}_plain" "$e2e_src/$k.c" "$e2e_src/target_support.c" ||
    { echo "FAIL $name: quil18 without the erratum"; fail=1; continue; }
  [ "$(lfsr_count "${name}_plain")" -gt 0 ] || { echo "FAIL $name: no lfsr without the erratum either"; fail=1; }
done
exit $fail
