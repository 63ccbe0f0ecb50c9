#!/usr/bin/env bash
# build_libs.sh <stage> <library sources> <work folder> <chip list> <stamp>
# Builds the run-time libraries into <stage>/lib with the staged premac,
# parsel, asteron and shelvan:
#   c.lpp                    every C module of the library (the C library,
#                            the run-time routines and the full doprnt.c)
#   pic<FAMILY>-0e.lpp, -1e.lpp, -0f.lpp, -2f.lpp
#                            for every FAMILY of the chip list (empty)
#   pic80l-c.lib, pic80ldc.lib
#                            the btemp/xbtemp module (psect temp)
#   pic-rip.lpp, pic-rio.lib empty
#   doprnt.c                 the formatting source the driver compiles with
#                            the printf features a program uses
# The chip list is the chip configuration file (FAMILY= lines) or the chip
# table (family column). Any message of a pass fails the build; none of
# these files is left in lib/ after a failed build.
set -uo pipefail
export ASAN_OPTIONS=detect_leaks=0
stage=$1 src=$2 work=$3 chips=$4 stamp=$5
rm -f "$stamp"   # written last: a failed build is built again next time
bin=$stage/bin
rm -rf "$work"
mkdir -p "$work/parsel"
# What an earlier build left goes first, so that a failed build leaves no
# library that could be taken for one of this build.
rm -f "$stage/lib/c.lpp" "$stage/lib/pic-rip.lpp" "$stage/lib/pic80l-c.lib" "$stage/lib/pic80ldc.lib" \
  "$stage/lib/pic-rio.lib" "$stage/lib/doprnt.c" "$stage"/lib/pic*-[0-9][ef].lpp
status=0
for tool in premac parsel asteron shelvan; do
  [ -x "$bin/$tool" ] || { echo "build_libs: $bin/$tool is missing" >&2; exit 1; }
done
premac_options=(-D__QUIL18__ -D_MPC_ -D_PIC18 -S1,2,2,3,4,3,3 "-I$stage/include")
# -u as the driver gives it: plain char is unsigned, in the library as in the
# program, so both declare the same types.
parsel_options=(-u -Gstrings,const -M -B -Y -r -J -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3 -QB,bdata
  -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent)
# The full doprnt.c: every feature.
features=(-DSPCSIGN -DMANSIGN -DFILL -DLEFT -DLONG -DALTERN -DUPCASE -DTEN -DEIGHT -DCOUNT -DUNSIGN -DEFMT
  -DGFMT -DFFMT -DPOINTER -DWIDTH -DPRECISION -DSTAR -DSTRING -DCHAR -DPERCPERC -DHEXUPCASE -DHEXLOWCASE
  -DCUSTOM_PRINTF -DRETVALUE)

compile() { # source, output name, extra premac options...
  local c=$1 name=$2 out=$work/parsel/$2; shift 2
  (cd "$src" && "$bin/premac" "${premac_options[@]}" "$@" "$(basename "$c")" "$out.pre") >"$out.msg" 2>&1 &&
    (cd "$work/parsel" && "$bin/parsel" "${parsel_options[@]}" "$name.pre" "$name.parsel") >>"$out.msg" 2>&1
  local rc=$?
  if [ $rc -ne 0 ] || [ -s "$out.msg" ]; then
    echo "build_libs: $c:" >&2; cat "$out.msg" >&2; status=1
  fi
}

modules=()
for c in "$src"/*.c; do
  name=$(basename "$c" .c)
  if [ "$name" = doprnt ]; then compile "$c" "$name" "${features[@]}"; else compile "$c" "$name"; fi
  modules+=("$name.parsel")
done
[ $status -eq 0 ] || exit 1

out=$work/lib
mkdir -p "$out"
shelvan() { "$bin/shelvan" "$@" >"$work/shelvan.msg" 2>&1 || { cat "$work/shelvan.msg" >&2; exit 1; }; }
(cd "$work/parsel" && "$bin/shelvan" r "$out/c.lpp" "${modules[@]}") >"$work/shelvan.msg" 2>&1 ||
  { cat "$work/shelvan.msg" >&2; exit 1; }
if [ "${chips##*.}" = ini ]; then
  families=$(sed -n 's/^FAMILY=\([^[:space:]]*\).*/\1/p' "$chips" | tr -d '\r' | sort -u)
else
  families=$(awk -F'\t' 'NR > 1 && $23 != "" { print $23 }' "$chips" | sort -u)
fi
[ -n "$families" ] || { echo "build_libs: no FAMILY in $chips" >&2; exit 1; }
for f in $families; do
  for v in 0e 1e 0f 2f; do shelvan r "$out/pic$f-$v.lpp"; done
done
shelvan r "$out/pic-rip.lpp"
"$bin/asteron" -18F452 "-o$work/btemp.obj" "$src/btemp.as" >"$work/asteron.msg" 2>&1 && [ ! -s "$work/asteron.msg" ] ||
  { echo "build_libs: $src/btemp.as:" >&2; cat "$work/asteron.msg" >&2; exit 1; }
(cd "$work" && "$bin/shelvan" r "$out/pic80l-c.lib" btemp.obj && "$bin/shelvan" r "$out/pic80ldc.lib" btemp.obj) \
  >"$work/shelvan.msg" 2>&1 || { cat "$work/shelvan.msg" >&2; exit 1; }
shelvan r "$out/pic-rio.lib"
cp "$src/doprnt.c" "$out/doprnt.c"
# All made: move them into the staged lib/.
mkdir -p "$stage/lib"
for f in "$out"/*; do mv -f "$f" "$stage/lib/"; done
touch "$stamp"
