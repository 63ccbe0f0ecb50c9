#!/usr/bin/env bash
# build_host_lib.sh <cc> <library sources> <work folder> <output object>
# Compiles the library's C sources for the host, with the host's fixed-width
# types in place of the target's and double as the 32-bit float (so the
# routines of the 32-bit format run on host floats), links them into one
# object and renames every name it defines, and putch, with the prefix q_,
# so that a test can call them beside the host's C library. The routines of
# the 24-bit format are compiled with float as a 3-byte object (f24.h) and
# the host's double, whose low three bytes carry the argument; their *p op= v
# forms and the register-level flash_read are left out.
set -euo pipefail
cc=$1 src=$2 work=$3 out=$4
host=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"; mkdir -p "$work"
flags=(-std=gnu11 -O1 -fno-builtin -ffreestanding -fno-stack-protector -fno-strict-aliasing -fwrapv -w
       "-I$host" "-I$src/../include")
objects=()
for c in "$src"/*.c; do
  name=$(basename "$c" .c)
  case $name in
    __asft*|flash_read|putch) continue ;;
    __ft*|__*toft)
      "$cc" "${flags[@]}" -include "$host/f24.h" -Dfloat=__f24host -c "$c" -o "$work/$name.o" ;;
    doprnt)
      "$cc" "${flags[@]}" -DSPCSIGN -DMANSIGN -DFILL -DLEFT -DLONG -DALTERN -DUPCASE -DTEN -DEIGHT -DCOUNT \
        -DUNSIGN -DEFMT -DGFMT -DFFMT -DPOINTER -DWIDTH -DPRECISION -DSTAR -DSTRING -DCHAR -DPERCPERC \
        -DHEXUPCASE -DHEXLOWCASE -DCUSTOM_PRINTF -DRETVALUE -c "$c" -o "$work/$name.o" ;;
    *) "$cc" "${flags[@]}" -Ddouble=float -fsingle-precision-constant -c "$c" -o "$work/$name.o" ;;
  esac
  objects+=("$work/$name.o")
done
ld -r -o "$work/all.o" "${objects[@]}"
{ nm -g --defined-only "$work/all.o" | awk '{ print $3, "q_" $3 }'; echo "putch q_putch"; } >"$work/names"
objcopy --redefine-syms="$work/names" "$work/all.o" "$out"
