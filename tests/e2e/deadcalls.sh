#!/usr/bin/env bash
# D/deadcalls.c built by the driver for the 18F4620 and run in gpsim against
# its host build; the linker's symbol file must name every live_* function
# of the kernel and no dead_* one (each is called only on a path the
# compiler folded away: the functions written are those the kept code
# calls), and comma_const's size must show its dead loops unwritten.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_DRIVER=1 E2E_CHIP=18F4620 E2E_IEEE_DBL=1
k=D/deadcalls
KEEP=1 bash "$e2e_src/run_kernel.sh" "$e2e_src/$k.c" 200 >"$dir/run.log" 2>&1
status=$?
[ $status = 77 ] && exit 77
work=$(sed -n 's/^keeping //p' "$dir/run.log")
if [ $status != 0 ]; then
  echo "FAIL $k"; grep -v '^\s*\^\|(355)\|(75[0-9])\|^keeping' "$dir/run.log" | tail -5; fail=1
fi
sym=$work/deadcalls.sym
if [ ! -s "$sym" ]; then
  echo "FAIL $k: no symbol file"; fail=1
else
  for f in $(sed -n 's/^static [a-z0-9]* \(\(live\|dead\)_[a-z]*\)(.*/\1/p' "$e2e_src/$k.c"); do
    linked=$(awk -v s="_$f" '$1 == s { print "yes" }' "$sym")
    case $f:$linked in
      dead_*:yes) echo "FAIL $k: $f is linked, though no kept code calls it"; fail=1 ;;
      live_*:) echo "FAIL $k: $f is not linked"; fail=1 ;;
    esac
  done
  # The dead side of comma_const (two nested loops and a while loop, some 90 bytes) is not written:
  # its live code is some 50 bytes.
  size=$(awk '$1 == "__size_of_comma_const" { print $2 }' "$sym")
  [ -n "$size" ] && [ $((16#$size)) -le 80 ] ||
    { echo "FAIL $k: comma_const takes ${size:-?}h bytes (at most 80 without its dead loops)"; fail=1; }
  n=$(grep -c '^static [a-z0-9]* \(live\|dead\)_' "$e2e_src/$k.c")
  [ "$n" -ge 8 ] || { echo "FAIL $k: only $n functions found in the kernel"; fail=1; }
fi
[ -n "$work" ] && rm -rf "$work"
exit $fail
