#!/usr/bin/env bash
# Whether two builds of vantrel write, read and dump the COFF family the same
# way, and dump the record formats (UBROF, DBG, OMF-51) the same way (a check
# for changes that must leave every output alone, such as the layout of the
# COFF code or of a dump's record table; not a test of its own, since it needs
# a second build):
#
#   debugconv/bench/compare_outputs.sh <stage before> <stage after> [kernels, default all]
#
# The inputs are made once with the "before" stage: the converter tests' real
# program (debugconv/tests/real_program.sh: l.sym, lines.sym, l.hex and its SDB
# file), the fuzz seeds (the linker's and code generator's files of a small
# program; the COFF seeds, among them tests/coff.sh's generic COFF file
# built byte by byte from the layout), the bit-variable program of
# tests/coff.sh, and every C kernel of tests/e2e/A-G (or the first N) built by
# quil18 for the 18F452, whose symbol and SDB files stay beside the hex file.
#
# Each input goes through both builds' vantrel to every output that takes the
# COFF code: the PIC COFF (mcoff) for the PIC18, PIC16, PIC14 and PIC12
# families, as the driver runs it (-k -m) and plainly; the generic COFF for
# each of its eleven targets, with and without -m; ICOFF. Every written file
# is then dumped (-d, -v -d, -vv -d), read back into a symbol file and
# written again in its own form; the files of the real program are also cut
# and damaged byte by byte and dumped and read. For every run the written
# bytes, the standard output, the messages and the exit status are kept.
# Each input is also written as ELF (the DWARF dumper), DBG, extended OMF-51,
# OMF-51 and COD, and dumped.
# The record formats: the seeds of fuzz_vantrel_omf (OMF-51, extended
# OMF-51, DBG, UBROF files with every record kind) and the DBG files of the
# real program, the seed program and each kernel are dumped (-d, -v -d,
# -vv -d, and -vv -d with the format named) whole, and all but the kernels'
# also cut and with a byte set, as the damaged COFF files are.
#
# What it proves: where it prints "0 differ", every one of those runs gave
# the same bytes, texts and status with both builds: the COFF writers,
# readers and dumps behave alike on these inputs byte for byte. What no input
# reaches it does not see. Prints one line per difference and the counts;
# exits 1 when anything differs. KEEP=1 keeps the work folder.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
[ $# -ge 2 ] || { echo "usage: compare_outputs.sh <stage before> <stage after> [kernels]" >&2; exit 2; }
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) max_kernels=${3:-100000}
dir=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"' EXIT
export SOURCE_DATE_EPOCH=1765497600 TZ=UTC ASAN_OPTIONS=detect_leaks=0
mkdir -p "$dir/in"

# ---- the inputs (with the "before" stage) --------------------------------------------------
bin=$before/bin
corpus=$src/debugconv/tests/corpus
(mkdir -p "$dir/in/prog" && cd "$dir/in/prog" && source "$src/debugconv/tests/real_program.sh" >/dev/null 2>&1) ||
  { echo "the real program did not build" >&2; exit 1; }
mkdir -p "$dir/in/seed" "$dir/in/small" "$dir/in/bits" "$dir/in/read"
cp "$corpus/fuzz_vantrel_symfile/program.sym" "$corpus/fuzz_vantrel_symfile/program.sdb" "$dir/in/seed/"
cp "$corpus/fuzz_vantrel_images/program.hex" "$dir/in/seed/"
cp "$corpus/fuzz_vantrel_symfile/small.sym" "$dir/in/small/"
cp "$corpus"/fuzz_vantrel_coff/*.cof "$dir/in/read/"
mkdir -p "$dir/in/records"
cp "$corpus"/fuzz_vantrel_omf/* "$dir/in/records/"
printf '_x 10 0 RAM\n%%locals\nm.obj\n_f0 400 0 RAM\n_f1 401 0 RAM\n_f5 405 0 RAM\n' >"$dir/in/bits/m.sym"
printf '[p AUTOSTATIC ]\n"1 m.c\n[v _f0 `b  1 e 1 0 ]\n[v _f1 `b  1 e 1 0 ]\n[v _f5 `b  1 e 1 0 ]\n' >"$dir/in/bits/m.sdb"
n_kernels=0
for k in "$src"/tests/e2e/[A-G]/*.c; do
  [ "$n_kernels" -lt "$max_kernels" ] || break
  name=$(basename "$(dirname "$k")")_$(basename "$k" .c)
  mkdir -p "$dir/in/k_$name"
  if (cd "$dir/in/k_$name" && "$bin/quil18" -Q --chip=18F452 --output=intel "-I$src/tests/e2e" -DE2E_TARGET \
        --outdir=. --objdir=. --nodel "-O$name.hex" "$k" "$src/tests/e2e/target_support.c" >quil18.txt 2>&1) &&
     [ -s "$dir/in/k_$name/$name.sym" ]; then
    n_kernels=$((n_kernels + 1))
  else
    rm -rf "$dir/in/k_$name"
  fi
done

# ---- the runs ------------------------------------------------------------------------------
# Each line of the case list: a case name, the input folder, the symbol file,
# the hex file (or -), then the vantrel options that write.
pic_families=("18F452,452F,PIC18" "16F877,877,PIC16" "16F84,84,PIC14" "12F675,675,PIC12")
generic=(68K Tower H8/300 H8/300H SH PIC30 PIC24 PIC12 PIC14 PIC16 PIC18)
cases=$dir/cases.txt
: >"$cases"
add_inputs() {   # label folder sym hex all: the outputs of one input; all=0 for the kernels' smaller set
  local label=$1 folder=$2 sym=$3 hex=$4 all=$5 p t n=0
  for p in "${pic_families[@]}"; do
    [ "$all" = 1 ] || [ "$p" = "${pic_families[0]}" ] || continue
    echo "$label.mcoff.$n $folder $sym $hex -k -m -p$p -nCODE -omcoff" >>"$cases"
    echo "$label.mcoffplain.$n $folder $sym $hex -p$p -nCODE,text -omcoff" >>"$cases"
    n=$((n + 1))
  done
  for t in "${generic[@]}"; do
    [ "$all" = 1 ] || [ "$t" = PIC18 ] || [ "$t" = PIC24 ] || [ "$t" = 68K ] || continue
    echo "$label.coff.$n $folder $sym $hex -m -p$t,PIC18 -nCODE -ocoff" >>"$cases"
    echo "$label.coffplain.$n $folder $sym $hex -p$t -nCODE,text -ocoff" >>"$cases"
    n=$((n + 1))
  done
  echo "$label.icoff.$n $folder $sym $hex -p18F452 -oicoff" >>"$cases"
  echo "$label.elf.$n $folder $sym $hex -m -p18F452,PIC18 -oelf" >>"$cases"
  echo "$label.htk.$n $folder $sym $hex -p18F452,PIC18 -ohtk" >>"$cases"
  echo "$label.eomf.$n $folder $sym $hex -p18F452,PIC18 -oeomf51" >>"$cases"
  echo "$label.omf.$n $folder $sym $hex -p18F452,PIC18 -oomf51" >>"$cases"
  echo "$label.cod.$n $folder $sym $hex -m -p18F452,PIC18 -ocod" >>"$cases"
}
add_inputs lines prog lines.sym l.hex 1
add_inputs prog prog l.sym l.hex 1
add_inputs seed seed program.sym program.hex 1
add_inputs small small small.sym - 1
add_inputs bits bits m.sym - 1
for k in "$dir"/in/k_*; do
  name=$(basename "$k"); name=${name#k_}
  add_inputs "k_$name" "k_$name" "$name.sym" "$name.hex" 0
done

# run_one <stage> <out folder> <case line>: the write, the dumps, the read back, the round trip.
run_one() {
  local stage=$1 out=$2 name folder sym hex vt opts p
  shift 2
  name=$1 folder=$2 sym=$3 hex=$4
  shift 4
  vt=$stage/bin/vantrel
  mkdir -p "$out/$name"
  cd "$dir/in/$folder" || return
  local inputs=("$sym")
  [ "$hex" = - ] || inputs+=("$hex")
  local o=$out/$name
  local form=${*: -1}
  # Written beside the inputs under a name of the case (a COD file names itself), then moved.
  "$vt" "${@:1:$#-1}" "${inputs[@]}" "$form" "$name.out" >"$o/write.out" 2>&1
  echo "status $?" >>"$o/write.out"
  [ -f "$name.out" ] || return 0
  mv "$name.out" "$o/out.cof"
  p=()
  for opt in "$@"; do case $opt in -p*|-n*) p+=("$opt") ;; esac; done
  run_reads "$vt" "$o" out.cof "$form" "${p[@]}"
}
# run_reads <vantrel> <out folder> <file> <-oform> <options>...: dumps, read back, round trip; the
# file named from the out folder, so that no message names the side.
run_reads() {
  local vt=$1 o=$2 f=$3 form=$4 v
  shift 4
  cd "$o" || return
  for v in d vd vvd; do
    case $v in d) "$vt" -d "$f" ;; vd) "$vt" -v -d "$f" ;; vvd) "$vt" -v -v -d "$f" ;; esac >"$o/$v.out" 2>&1
    echo "status $?" >>"$o/$v.out"
  done
  "$vt" "$@" "$f" -omorvel back.sym >read.out 2>&1
  echo "status $?" >>read.out
  "$vt" "$@" "$f" "$form" again.cof >again.out 2>&1
  echo "status $?" >>again.out
}
export -f run_one run_reads
export dir

# The damaged files: the real program's three COFF forms and its COD file, the COFF seeds and the
# record files, cut and with a byte set.
damaged_cases() {
  local side=$1 stage=$2 f size n at
  for f in "$dir/$side/lines.mcoff.0/out.cof" "$dir/$side/lines.coff.14/out.cof" "$dir/$side/lines.icoff.15/out.cof" \
           "$dir/$side/lines.cod.15/out.cof" \
           "$dir/in/read/fixture.cof" "$dir"/in/read/program.*.cof "$dir"/in/records/*; do
    [ -f "$f" ] || { echo "missing $f" >&2; continue; }
    case $f in */k_*.dbg) continue ;; esac   # the kernels' DBG files only whole
    size=$(stat -c %s "$f")
    for n in 0 1 19 20 37 38 59 60 61 100 $((size / 2)) $((size - 5)) $((size - 1)); do
      [ "$n" -lt "$size" ] || continue
      mkdir -p "$dir/$side/dmg/$(basename "$(dirname "$f")").$(basename "$f").cut$n"
      head -c "$n" "$f" >"$dir/$side/dmg/$(basename "$(dirname "$f")").$(basename "$f").cut$n/in.cof"
    done
    for at in 2 3 8 9 11 12 15 16 17 22 30 40 44 50 56 60 70 80 90 100 120 140 200 300; do
      [ "$at" -lt "$size" ] || continue
      local d=$dir/$side/dmg/$(basename "$(dirname "$f")").$(basename "$f").set$at
      mkdir -p "$d"
      cp "$f" "$d/in.cof"
      printf '\377' | dd of="$d/in.cof" bs=1 seek="$at" conv=notrunc 2>/dev/null
    done
  done
  for d in "$dir/$side"/dmg/*/; do
    echo "$stage ${d%/}"
  done
}
# The DBG file of each input with an SDB file, as a record file of its own.
dbg_files() {
  local k name
  (cd "$dir/in/prog" && "$before/bin/vantrel" -p18F452,PIC18 lines.sym l.hex -ohtk "$dir/in/records/lines.dbg" >/dev/null 2>&1)
  (cd "$dir/in/seed" && "$before/bin/vantrel" -p18F452,PIC18 program.sym program.hex -ohtk "$dir/in/records/seed.dbg" >/dev/null 2>&1)
  for k in "$dir"/in/k_*; do
    name=$(basename "$k"); name=${name#k_}
    (cd "$k" && "$before/bin/vantrel" -p18F452,PIC18 "$name.sym" "$name.hex" -ohtk "$dir/in/records/k_$name.dbg" >/dev/null 2>&1)
  done
}
dbg_files

# The COFF files read as given (the seeds, the fixture): dumps, read, and each written again in the three forms.
read_cases() {
  local side=$1 stage=$2 f
  for f in "$dir"/in/read/*.cof; do
    mkdir -p "$dir/$side/read.$(basename "$f")"
    cp "$f" "$dir/$side/read.$(basename "$f")/in.cof"
    echo "$stage $dir/$side/read.$(basename "$f")"
  done
}
run_read_case() {
  local stage=$1 o=$2 form
  case $o in *.cof.cut*|*.cof.set*|*/read.*) ;; *) run_dumps "$stage/bin/vantrel" "$o"; return ;; esac
  for form in -omcoff -ocoff -oicoff; do
    mkdir -p "$o/$form"
    run_reads "$stage/bin/vantrel" "$o/$form" ../in.cof "$form" -p18F452,452F,PIC18 -nCODE,_text0,text
  done
}
# A record file, whole or damaged: its dumps.
run_dumps() {
  local vt=$1 o=$2 v
  cd "$o" || return
  for v in d vd vvd; do
    case $v in d) "$vt" -d in.cof ;; vd) "$vt" -v -d in.cof ;; vvd) "$vt" -v -v -d in.cof ;; esac >"$v.out" 2>&1
    echo "status $?" >>"$v.out"
  done
  local key=
  case $o in *.dbg.*) key=htk ;; *.d43.*|*.bin.*) key=ubrof ;; *.omf.*) key=omf51 ;; *.abs.*) key=eomf51 ;; esac
  [ -n "$key" ] || return 0
  "$vt" -v -v "-i$key" -d in.cof >forced.out 2>&1   # a damaged file the check would not recognise
  echo "status $?" >>forced.out
}
export -f run_read_case run_dumps
# The record files whole, beside the damaged ones.
record_cases() {
  local side=$1 stage=$2 f
  for f in "$dir"/in/records/*; do
    mkdir -p "$dir/$side/dmg/records.$(basename "$f").whole"
    cp "$f" "$dir/$side/dmg/records.$(basename "$f").whole/in.cof"
  done
}

for side in before after; do
  stage=$before; [ $side = after ] && stage=$after
  mkdir -p "$dir/$side"
  xargs -P4 -L1 bash -c 'run_one "$@"' _ "$stage" "$dir/$side" <"$cases"
  record_cases $side "$stage"
  { damaged_cases $side "$stage"; read_cases $side "$stage"; } | xargs -P4 -L1 bash -c 'run_read_case "$@"' _
done

# ---- the comparison --------------------------------------------------------------------------
n_runs=$(cd "$dir/before" && find . -type f | wc -l)
n_diff=0
while read -r line; do
  echo "DIFFERS $line"
  n_diff=$((n_diff + 1))
done < <(diff -rq "$dir/before" "$dir/after" | sed "s|$dir/||g")
echo "$n_kernels kernels, $(wc -l <"$cases") write cases, $n_runs files compared: $n_diff differ"
[ "$n_diff" = 0 ]
