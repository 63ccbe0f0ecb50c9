#!/usr/bin/env bash
# D/datagap.c (initialised pointers) and D/datarec.c (initialised records)
# built by the driver for the 18F4620 with NPAD 76 to 88, each run in gpsim
# against its host build. The pad shifts the initialised-data block so that
# for some NPAD one of its pointers or records would cross into the next
# bank: placement starts it at the bank instead (a gap in the block), which
# the symbol file shows as an address ending in 00h; without such an NPAD
# the kernel no longer tests the gap and the test fails. (Before, such an
# object crossed the banks: no instruction pattern reaches it whole (1137), and
# for NPAD 86 the code's temporaries changed with the layout round by round
# until coriant gave up with "Looping around MACH_ALLOC".)
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
E2E_CHIP=18F4620
# kernel and the symbols one of which some NPAD must start at a bank
for kernel in "datagap _bp _p70 _pp69 _ipp _ppp" "datarec _ra _rb _rc"; do
  set -- $kernel
  base=$1 k=$e2e_src/D/$1.c gapped=0
  shift
  for n in $(seq 76 88); do
    name=${base}_$n
    e2e_quil18 "$name" "-DNPAD=$n" "$k" "$e2e_src/target_support.c" || { echo "FAIL $name: quil18"; fail=1; continue; }
    for s in "$@"; do
      case $(e2e_sym "$name" "$s") in *00) gapped=1 ;; esac
    done
    got=$(e2e_run "$name" 64) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
    gcc -std=c99 -O0 -w "-I$e2e_src" "-DNPAD=$n" -o "$dir/host" "$k" "$e2e_src/host_main.c" -lm &&
      want=$("$dir/host" 64) || { echo "FAIL $name: host build"; fail=1; continue; }
    check "$name: results" "$want" "$got"
  done
  [ $gapped = 1 ] || { echo "FAIL $base: no NPAD starts one of $* at a bank"; fail=1; }
done
exit $fail
