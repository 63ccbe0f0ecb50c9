#!/usr/bin/env bash
# Every chip section of dat/quil-18.ini loads without a message, and for one
# chip of each family (and a few option variants) the driver's class and
# placement options link, with bindle, a program that declares the psects the
# placement options name: the link succeeds without a message, the reset
# vector sits at the code base and the ramtop psect at the -pramtop address.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/driver/tests/empty_program.sh"
bin=$QUIL18_STAGE/bin
ini=$QUIL18_SOURCE/dat/quil-18.ini
export QUIL18_REGISTRY=$dir/registry
unset QUIL18_OPTIONS
cd "$dir"

# ---- every section loads
n=0
for chip in $(awk '/^\[/ { gsub(/[][]/, ""); print }' "$ini"); do
  if ! "$bin/quil18" --chip="$chip" --dump x.c >dump.txt 2>err.txt || [ -s err.txt ]; then
    echo "FAIL load $chip"; cat err.txt; fail=1
  fi
  n=$((n + 1))
done
check "sections loaded" 294 "$n"

# link <name> <chip> <driver options...>: the empty program links.
link() {
  local name=$1 chip=$2; shift 2
  "$bin/quil18" --chip="$chip" --dump x.c "$@" >dump.txt 2>err.txt || { echo "FAIL $name: driver"; cat err.txt; fail=1; return; }
  local banks is_j=0 ramtop base
  banks=$(awk -F'\t' '$1 == "chip" && $2 ~ /^banks / { sub(/banks /, "", $2); print $2 }' dump.txt)
  case $chip in *J*) is_j=1 ;; esac
  mapfile -t args < <(awk -F'\t' '$1 == "link" { print $2 }' dump.txt)
  empty_program "$chip" "$banks" "$is_j" >e.as
  if ! "$bin/asteron" -"$chip" -C"$ini" -oe.obj e.as >out.txt 2>&1; then echo "FAIL $name: asteron"; cat out.txt; fail=1; return; fi
  rm -f l.obj l.sym
  expect_status "$name: bindle" 0 "" "$bin/bindle" -h+l.sym -z -Q"$chip" -ol.obj -Ml.map "${args[@]}" e.obj
  ramtop=$(awk -F'\t' '$1 == "link" && $2 ~ /^-pramtop=/ { v = $2; sub(/-pramtop=0/, "", v); sub(/h$/, "", v); print v }' dump.txt)
  base=$(awk -F'\t' '$1 == "link" && $2 ~ /^-preset_vec=/ { v = $2; sub(/-preset_vec=0/, "", v); sub(/h,.*/, "", v); print v }' dump.txt)
  check "$name: reset_vec" "$base" "$(awk '$1 == "__Lreset_vec" { print toupper($2) }' l.sym)"
  check "$name: ramtop" "$ramtop" "$(awk '$1 == "__Lramtop" { print toupper($2) }' l.sym)"
}

# One chip of each family, the first in the file.
for chip in $(awk '/^\[/ { gsub(/[][]/, ""); name = $0 } /^FAMILY=/ { f = substr($0, 8); if (!(f in seen)) { seen[f] = 1; print name } }' "$ini"); do
  link "family of $chip" "$chip"
done

# Option variants: a code offset, the 4000h erratum, a debugger's reserves,
# off-chip RAM, a serial number and a checksum.
link offset 18F452 --codeoffset=200
link errata_4000 18F452 --errata=+4000
link icd2 18F4520 --debugger=icd2
link farram 18F8722 --ram=default,+100000-10FFFF
link rom_ranges 18F4620 --rom=0-7FFF,8000-BFFF
link j_part 18F67J60 --debugger=icd3

exit $fail
