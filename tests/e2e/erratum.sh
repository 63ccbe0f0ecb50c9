#!/usr/bin/env bash
# The table-read erratum: with its bit (8h) in the errata word every table
# read of the generated code is followed by the erratum word (0FFFFh, which
# runs as a no-operation). The ROM-table kernel and the 1-byte switch kernel
# are built with it, run in gpsim against their host builds, and gpdasm's
# listing of the linked program shows the word after every tblrd.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gpdasm srec_cat gcc
export E2E_ERRATA=8
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
for k in C/romtab E/switch8; do
  name=$(basename "$k")
  e2e_parse "$e2e_src/$k.c" "$dir/$name.parsel" || { echo "FAIL $name: parse"; fail=1; continue; }
  e2e_parse "$e2e_src/target_support.c" "$dir/support.parsel" || { echo "FAIL support: parse"; fail=1; continue; }
  e2e_coriant "$dir/$name.as" "$dir/$name.parsel" "$dir/support.parsel" "$QUIL18_STAGE/lib/c.lpp" \
    2>"$dir/$name.err" || { echo "FAIL $name: coriant"; tail -3 "$dir/$name.err"; fail=1; continue; }
  e2e_link "$name" "$dir/$name.as" >"$dir/$name.link" 2>&1 || { echo "FAIL $name: build"; fail=1; continue; }
  got=$(e2e_run "$name" 200) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$e2e_src/$k.c" 200) || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
  # Every table read of the generated code (above the start-up module's init psect, which copies the
  # data image with a read of its own) is followed by the word 0FFFFh, and there are table reads.
  gpdasm -p p18f452 "$dir/$name.hex" >"$dir/$name.dis" 2>&1 || { echo "FAIL $name: gpdasm"; fail=1; continue; }
  report=$(awk "$awk_hex"'
                { a = $1; sub(/:$/, "", a) }
                tolower($0) ~ /tblrd/ && hex(a) >= hex(init) { reads++; pending = 1; next }
                pending { pending = 0; if ($2 != "ffff") bad++ }
                END { printf "%d %d\n", reads, bad + 0 }' init="$(e2e_sym "$name" __Hinit)" "$dir/$name.dis")
  reads=${report% *} bad=${report#* }
  [ "$reads" -gt 0 ] || { echo "FAIL $name: no table reads in the listing"; fail=1; }
  check "$name: table reads without the erratum word" 0 "$bad"
done
exit $fail
