#!/usr/bin/env bash
# The bad-input sweep of one program: its fixtures (made here by the staged
# programs themselves) are handed over missing, as a folder, empty, with a
# NUL byte, cut at every byte, with random bytes changed, with standard
# output on a full disk, with an output in a folder that does not exist and
# with the output naming the input. Every run must end without a crash or
# a sanitizer report; bad input must end with a numbered message and a
# non-zero status; an input is never changed, and a failed run leaves no
# output behind.
# Then the cases of size and of the system around the program: large and
# deeply nested inputs, an output file on a full disk (a file size limit)
# and one behind a link to /dev/full, an output folder it may not write
# (as root the program runs as nobody), TERM, INT and HUP while it runs (no
# temporary, no half output left), eight runs at once in one folder (each
# output equal to its lone run), outputs named like a file the program
# writes beside its output, the good fixtures with leak detection on (a leak
# report fails), and an exit-0 run's output read by an outside tool where
# one reads it (srec_cat, gpdasm, gpvc).
#
#   sweep.sh <program>
# With SWEEP_DEBUG set it prints the time at each section and how many of
# the signals caught a run.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
asan_plain=detect_leaks=0:exitcode=99
export ASAN_OPTIONS=$asan_plain UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp
unset QUIL18_OPTIONS TEMP TMP
program=$1
mkdir -p "$TMPDIR" "$QUIL18_REGISTRY"
chmod 755 "$dir"
cd "$dir"

# The program table: kind of input (text or binary), where the output goes
# (a file, standard output: "-", or the input itself: "self"), whether the output may rewrite the input
# in place (temporary file and rename; "inplace"), and the command line with
# @IN@ and @OUT@ in place of the names, @PEER@ for the files that go with
# the input (see peer) and @CORIANT@/@LPP@ for the code generator's options
# and libraries as the driver passes them.
row() {
  case $1 in
    premac)    echo "text file no @IN@ @OUT@" ;;
    parsel)    echo "text file no @IN@ @OUT@" ;;
    asteron)   echo "text file no -o@OUT@ @IN@" ;;
    lisker)    echo "text file no @IN@ @OUT@" ;;
    scrivet)   echo "text file no -o@OUT@ @IN@" ;;
    ferrin)    echo "text file inplace @IN@ -O@OUT@" ;;
    bindle)    echo "binary file no -o@OUT@ @IN@" ;;
    purlow)    echo "binary file no @IN@ @OUT@" ;;
    shelvan)   echo "binary file no r @OUT@ @IN@" ;;
    objdump18) echo "binary - no @IN@" ;;
    dellor)    echo "binary self inplace -_f @IN@" ;;
    quil18)    echo "text file no --chip=18F452 -Q --output=intel -O@OUT@ @PEER@ @IN@" ;;
    coriant)   echo "text file no @CORIANT@ -A@OUT@ @IN@ @LPP@" ;;
    vantrel)   echo "binary file no -P18F452,452F,PIC18 @IN@ @PEER@ -ocod @OUT@" ;;
    *) echo "FAIL unknown program $1" >&2; exit 1 ;;
  esac
}
read -r kind dest inplace template <<<"$(row "$program")"
# The command line of a program that can also write standard output.
stdout_row() {
  case $1 in
    premac|lisker|scrivet) echo "@IN@" ;;
    shelvan) echo "--dump o @IN@" ;;
  esac
}
# The files that go with an input: the driver links a module or a library
# with a main program; the debug converter reads the hex file with the
# symbol file.
peer() {
  case $program:$1 in
    quil18:*.c) ;;
    quil18:*)   echo main.c ;;
    vantrel:*.hex) echo f.sym ;;
    vantrel:*)     echo f.hex ;;
  esac
}
# How many cut and changed copies of each fixture: the driver and the code
# generator start many programs or read the libraries on every run.
case $program in
  quil18)  cuts=8 flips=4 ;;
  coriant) cuts=40 flips=20 ;;
  vantrel) cuts=40 flips=12 ;;
  *)       cuts=150 flips=40 ;;
esac

# ---- fixtures ----------------------------------------------------------------
printf '#define N 3\n/* a comment */\nint a[N];\nint f(int x) { return x + N; }\n' >f.c
printf '\tpsect text,class=CODE,delta=2\n\tglobal _f\n_f:\tmovlw 3\n\treturn\n' >f.as
"$bin/premac" f.c f.pre 2>/dev/null || echo "FAIL fixture f.pre"
"$bin/asteron" -of.obj f.as 2>/dev/null || echo "FAIL fixture f.obj"
"$bin/bindle" -ACODE=0-7FFh -ol.obj f.obj >/dev/null 2>&1 || echo "FAIL fixture l.obj"
"$bin/shelvan" r f.lib f.obj 2>/dev/null || echo "FAIL fixture f.lib"
printf ':0400000001020304F2\n:02001000AABB89\n:00000001FF\n' >f.hex
printf '~f.c\n#a 3\n#f 4\nx 4\nf 4\n~g.c\nf 9\n' >f.xrf
# The driver's fixtures: a program, an assembler module, an object and a
# library linked with a main program; the passes' command lines as the driver
# runs them.
if [ "$program" = quil18 ] || [ "$program" = coriant ] || [ "$program" = vantrel ]; then
  printf 'int a[3];\nint f(int x) { return x + 3; }\nvoid main(void) { a[1] = f(2); }\n' >q.c
  printf 'void main(void) { }\n' >main.c
  printf 'int g(int x) { return x * 5; }\n' >g.c
  cp f.as q.as
  "$bin/quil18" --chip=18F452 -Q -C g.c >/dev/null 2>&1 && mv g.obj q.obj || echo "FAIL fixture q.obj"
  "$bin/shelvan" r q.lib q.obj 2>/dev/null || echo "FAIL fixture q.lib"
  # One build that keeps its intermediate files: the parser's output, the
  # symbol, SDB and hex files; the code generator's line, its input and output
  # put back as @IN@ and @OUT@.
  mkdir build && cp q.c build/ &&
    (cd build && "$bin/quil18" -v --nodel --chip=18F452 --output=intel --objdir=. --outdir=. q.c) >build.txt 2>&1 ||
    echo "FAIL fixture build"
  line=$(grep '^coriant ' build.txt | head -1)
  coriant_opts=$(echo "$line" | tr ' ' '\n' | grep -E '^-' | grep -vE '^-A' | sed "s|^-D.*|-Dq.sdb|" | tr '\n' ' ')
  coriant_lpp=$(echo "$line" | tr ' ' '\n' | grep -E '\.lpp$' | tr '\n' ' ')
  template=${template//@CORIANT@/$coriant_opts}
  template=${template//@LPP@/$coriant_lpp}
  cp build/q.parsel build/q.sdb build/q.sym build/q.hex . 2>/dev/null
  if [ "$program" = vantrel ]; then cp q.hex f.hex; cp q.sym f.sym; fi
fi
case $program in
  premac|lisker) fixtures="f.c" ;;
  parsel)        fixtures="f.pre" ;;
  asteron)       fixtures="f.as" ;;
  scrivet)       fixtures="f.xrf" ;;
  ferrin)        fixtures="f.hex" ;;
  bindle)        fixtures="f.obj f.lib" ;;
  purlow)        fixtures="l.obj" ;;
  shelvan|dellor) fixtures="f.obj" ;;
  objdump18)     fixtures="f.obj f.lib" ;;
  quil18)        fixtures="q.c q.as q.obj q.lib" ;;
  coriant)       fixtures="q.parsel" ;;
  vantrel)       fixtures="f.sym f.hex" ;;
esac
for f in $fixtures; do [ -s "$f" ] || { echo "FAIL fixture $f missing"; exit 1; }; done
mkdir adir

# ---- one run -------------------------------------------------------------------
# command_line <input> <output>: the program's arguments.
command_line() {
  local args=${template//@IN@/$1}
  args=${args//@OUT@/$2}
  echo "${args//@PEER@/$(peer "$1")}"
}
# attempt <case name> <bad: 1 when the run must fail> <input> <output>
# (the run's prefix in $runner, e.g. a file size limit)
attempt() {
  local name=$1 bad=$2 in=$3 out=$4 rc sum_before sum_after args
  [ "$out" = SELF ] && out=$in
  args=$(command_line "$in" "$out")
  sum_before=$( { cksum <"$in"; } 2>/dev/null)
  [ "$dest" = "-" ] || [ "$out" = "$in" ] || rm -f "$out"
  # shellcheck disable=SC2086
  if [ "$dest" = "-" ] && [ "$out" = "/dev/full" ]; then
    timeout 30 "$bin/$program" $args </dev/null >/dev/full 2>err.txt; rc=$?
  elif [ -n "${runner:-}" ]; then
    # Messages through a pipe: a file size limit holds for files only.
    { timeout 30 $runner "$bin/$program" $args </dev/null 2>&1 >/dev/null; echo "status $?" >status.txt; } | cat >err.txt
    rc=$(sed 's/status //' status.txt)
  else
    timeout 30 "$bin/$program" $args </dev/null >out.txt 2>err.txt; rc=$?
  fi
  sum_after=$( { cksum <"$in"; } 2>/dev/null)
  if [ "$rc" -gt 1 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL $program $name: crash or sanitizer report (status $rc)"; head -5 err.txt; fail=1; return
  fi
  if [ "$bad" = 1 ] && [ "$rc" -eq 0 ]; then echo "FAIL $program $name: exit 0 on bad input"; fail=1; fi
  if { [ "$bad" = 1 ] || [ "$rc" -ne 0 ]; } && ! grep -qE '\([0-9]+\)' err.txt; then
    echo "FAIL $program $name: no numbered message"; head -3 err.txt; fail=1
  fi
  if [ "$sum_before" != "$sum_after" ] && ! { [ "$inplace" = inplace ] && [ "$out" = "$in" ] && [ "$rc" -eq 0 ]; }; then
    echo "FAIL $program $name: the input changed"; fail=1
  fi
  if [ "$rc" -ne 0 ] && [ "$dest" != "-" ] && [ "$out" != "$in" ] && [ -e "$out" ]; then
    echo "FAIL $program $name: output left after a failure"; fail=1
  fi
  # (an empty input may make an empty output)
  if [ "$rc" -eq 0 ] && [ "$dest" = file ] && [ -s "$in" ] && ! valid_output "$out"; then
    echo "FAIL $program $name: exit 0 with an output the outside tool does not read"; fail=1
  fi
  if [ -n "$(ls "$TMPDIR")" ]; then echo "FAIL $program $name: temporaries left: $(ls "$TMPDIR")"; rm -f "$TMPDIR"/*; fail=1; fi
  return 0
}
# valid_output <file>: an outside tool reads the output (where there is one).
valid_output() {
  case $program in
    # (srec_cat calls a file of an end record alone one with no data)
    ferrin|purlow|quil18) srec_cat "$1" -intel -o /dev/null 2>&1 | grep -v 'file contains no data' | grep -q . && return 1
                          [ -s "$1" ] ;;
    vantrel) gpvc "$1" >/dev/null 2>&1 ;;
    *) return 0 ;;
  esac
}

out=o.out
[ "$program" = quil18 ] && out=o.hex
[ "$dest" = "-" ] && out=-
[ "$dest" = self ] && out=SELF
attempt missing 1 missing.in "$out"
# (the driver knows a file by its extension)
if [ "$program" = quil18 ]; then mkdir adir.c; attempt directory 1 adir.c "$out"; else attempt directory 1 adir "$out"; fi
grep -q 'Is a directory' err.txt || { echo "FAIL $program directory: the message does not say so"; head -3 err.txt; fail=1; }
: >empty.in
# An empty file is no object, library or hex image; dellor copies the records
# it finds, none here, and leaves the file as it was. The driver needs a file
# of a kind it knows (.c, .as, ...).
empty_bad=0
{ [ "$kind" = binary ] && [ "$program" != dellor ]; } && empty_bad=1
[ "$program" = quil18 ] && : >empty.c && attempt "empty C file" 0 empty.c "$out"
attempt empty "$empty_bad" empty.in "$out"
for f in $fixtures; do
  cp "$f" "w.$f"
  attempt "$f as it is" 0 "w.$f" "$out"
  [ "$dest" = file ] && cp "$out" "clean.$f.out" 2>/dev/null
  if [ "$kind" = text ]; then
    { head -c 20 "$f"; printf '\0'; tail -c +21 "$f"; } >"nul.$f"
    attempt "$f with a NUL byte" 1 "nul.$f" "$out"
  fi
  size=$(wc -c <"$f")
  step=$(( size > cuts ? size / cuts : 1 ))
  for ((n = 0; n < size; n += step)); do
    head -c $n "$f" >"cut.$f"
    attempt "$f cut at $n" 0 "cut.$f" "$out"
  done
  # The changed copies flip<k>.<fixture>, all made by one run of python (a
  # start of python per copy was a good part of the sweep's time on a busy machine).
  python3 - "$f" "$flips" <<'EOF'
import random, sys
original = open(sys.argv[1], 'rb').read()
for k in range(1, int(sys.argv[2]) + 1):
    data = bytearray(original)
    r = random.Random(k)
    for _ in range(r.randint(1, 4)):
        data[r.randrange(len(data))] = r.randrange(256)
    open('flip%d.%s' % (k, sys.argv[1]), 'wb').write(data)
EOF
  for ((k = 1; k <= flips; k++)); do
    attempt "$f with bytes changed (seed $k)" 0 "flip$k.$f" "$out"
  done
  if [ "$dest" = "-" ]; then
    attempt "$f, standard output on a full disk" 1 "w.$f" /dev/full
  elif [ "$dest" != self ]; then
    attempt "$f, output in a missing folder" 1 "w.$f" "nodir/o.out"
    # (the driver puts the format's extension on the output's name: covered by its own tests)
    if [ "$inplace" != inplace ] && [ "$program" != quil18 ]; then
      attempt "$f, output naming the input" 1 "w.$f" "w.$f"
      cmp -s "$f" "w.$f" || { echo "FAIL $program $f: output naming the input changed it"; fail=1; cp "$f" "w.$f"; }
    fi
  fi
done

# Standard output on a full disk: a write error, not exit 0.
stdout_template=$(stdout_row "$program")
if [ -n "$stdout_template" ]; then
  f=${fixtures%% *}
  [ "$program" = shelvan ] && f=f.lib
  cp "$f" "w.$f"
  template=$stdout_template dest=- attempt "$f, standard output on a full disk" 1 "w.$f" /dev/full
fi

source "$QUIL18_SOURCE/tests/sweep_system.sh"
exit $fail
