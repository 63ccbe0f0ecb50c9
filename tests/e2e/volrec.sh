#!/usr/bin/env bash
# Volatile records, unions and longs read for their effect alone (D/volrec.c):
# each statement must read every byte of the object it names once, in
# order, and no other byte. Built by the driver for the 18F4620, run in gpsim
# against the host build for the values; then gpsim logs, from the store of
# 1 into mark to the store of 3, every read of the RAM objects' bytes and
# every read of tablat, where each table read brings its byte (`log r`; the
# log also shows the other registers the logged instructions touch). The RAM
# reads between the stores of 1 and 2 must be the addresses listed below, in
# that order; the table reads between the stores of 2 and 3 the bytes listed
# (every byte of an object in program memory holds its offset plus a base,
# so a byte names its place). Each row: object, offset, bytes.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc srec_cat
export E2E_CHIP=18F4620
k=$e2e_src/D/volrec.c
n=25
e2e_quil18 volrec "$k" "$e2e_src/target_support.c" || { echo "FAIL volrec: quil18"; exit 1; }
got=$(e2e_run volrec $n) || { echo "FAIL volrec: run"; echo "$got"; exit 1; }
want=$(e2e_host "$k" $n) || { echo "FAIL volrec: host build"; exit 1; }
check "volrec: results" "$want" "$got"

# vi = 2, vj = 1 and c = 2 pick the elements.
ram_reads="_g 16 8  _g 16 8  _g 8 8  _g2 40 8  _g2 16 8  _r 0 8  _h 1 8  _h 17 8  _u 10 5  _vl 0 4
           _g 24 8  _g 16 8  _g 0 8  _g 24 8  _g 8 8  _ng 8 8  _ng 0 8  _g 8 8  _g 0 8"
# Bases: cg 00h, cg2 40h, ch A0h, cu D0h, cl E0h.
rom_reads="0x00 16 8  0x00 16 8  0x00 8 8  0x40 40 8  0x40 16 8  0xA0 1 8  0xA0 17 8  0xD0 10 5  0xE0 0 4
           0x00 24 8  0x00 16 8  0x00 0 8  0x00 24 8  0x00 8 8  0x00 24 8  0x00 16 8"

main_at=$(e2e_sym volrec _main) done_at=$(e2e_sym volrec _done) mark_at=$(e2e_sym volrec _mark)
[ -n "$main_at" ] && [ -n "$done_at" ] && [ -n "$mark_at" ] || { echo "FAIL volrec: no _main, _done or _mark"; exit 1; }
{
  for o in _g:32 _g2:48 _r:8 _h:25 _u:15 _vl:4 _ng:16; do
    at=$((16#$(e2e_sym volrec "${o%%:*}")))
    for ((b = 0; b < ${o##*:}; b++)); do
      printf 'log r 0x%X\n' $((at + b))
      printf 'REG%03X\n' $((at + b)) >>"$dir/volrec.watched"
    done
  done
  echo "log r 0xFF5"
  printf 'log w 0x%X\n' $((16#$mark_at))
} | e2e_gpsim_log volrec "$main_at" "$done_at" || exit 1
m=$((16#$mark_at))
mark_name=$(printf 'REG%03X(0x%04X)' $m $m)
# The log between the stores into mark: part 1 (RAM) and part 2 (program memory).
awk -v r="$mark_name" 'index($0, "to " r) { part++; next } part == 1 || part == 2 { print part, $0 }' \
  "$dir/volrec.log" >"$dir/volrec.parts"
[ "$(grep -c "to $mark_name" "$dir/volrec.log")" -ge 3 ] || { echo "FAIL volrec: fewer than three stores into mark"; exit 1; }

# RAM: the addresses read, one a line, against the rows.
want=$(set -- $ram_reads
  while [ $# -gt 0 ]; do
    at=$((16#$(e2e_sym volrec "$1") + $2))
    for ((b = 0; b < $3; b++)); do printf 'REG%03X\n' $((at + b)); done
    shift 3
  done)
got=$(awk 'FNR == NR { watched[$1] = 1; next }
  $1 == 1 && $2 == "Read:" && $4 == "from" && (substr($5, 1, 6) in watched) { print substr($5, 1, 6) }' \
  "$dir/volrec.watched" "$dir/volrec.parts")
check "volrec: RAM bytes read" "$want" "$got"

# Program memory: the bytes brought into tablat, one a line.
want=$(set -- $rom_reads
  while [ $# -gt 0 ]; do
    for ((b = 0; b < $3; b++)); do printf '0x%02X\n' $((($1 + $2 + b) & 255)); done
    shift 3
  done)
got=$(awk '$1 == 2 && $2 == "Read:" && $4 == "from" && index($5, "tablat") == 1 { print "0x" toupper(substr($3, 5, 2)) }' \
  "$dir/volrec.parts")
check "volrec: program memory bytes read" "$want" "$got"
exit $fail
