#!/usr/bin/env bash
# The bad-input sweep of one program: its fixtures (made here by the staged
# programs themselves) are handed over missing, as a folder, empty, with a
# NUL byte, cut at every byte, with random bytes changed, with standard
# output on a full disk, with an output in a folder that does not exist and
# with the output naming the input. Every run must end without a crash or
# a sanitizer report; bad input must end with a numbered message and a
# non-zero status; an input is never changed, and a failed run leaves no
# output behind.
#
#   sweep.sh <program>
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
export ASAN_OPTIONS=detect_leaks=0:exitcode=99 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
program=$1
cd "$dir"

# The program table: kind of input (text or binary), where the output goes
# (a file, standard output: "-", or the input itself: "self"), whether the output may rewrite the input
# in place (temporary file and rename; "inplace"), and the command line with
# @IN@ and @OUT@ in place of the names.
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

# ---- fixtures ----------------------------------------------------------------
printf '#define N 3\n/* a comment */\nint a[N];\nint f(int x) { return x + N; }\n' >f.c
printf '\tpsect text,class=CODE,delta=2\n\tglobal _f\n_f:\tmovlw 3\n\treturn\n' >f.as
"$bin/premac" f.c f.pre 2>/dev/null || echo "FAIL fixture f.pre"
"$bin/asteron" -of.obj f.as 2>/dev/null || echo "FAIL fixture f.obj"
"$bin/bindle" -ACODE=0-7FFh -ol.obj f.obj >/dev/null 2>&1 || echo "FAIL fixture l.obj"
"$bin/shelvan" r f.lib f.obj 2>/dev/null || echo "FAIL fixture f.lib"
printf ':0400000001020304F2\n:02001000AABB89\n:00000001FF\n' >f.hex
printf '~f.c\n#a 3\n#f 4\nx 4\nf 4\n~g.c\nf 9\n' >f.xrf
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
esac
mkdir adir

# ---- one run -------------------------------------------------------------------
# attempt <case name> <bad: 1 when the run must fail> <input> <output>
attempt() {
  local name=$1 bad=$2 in=$3 out=$4 rc sum_before sum_after args
  [ "$out" = SELF ] && out=$in
  args=${template//@IN@/$in}
  args=${args//@OUT@/$out}
  sum_before=$( { cksum <"$in"; } 2>/dev/null)
  [ "$dest" = "-" ] || [ "$out" = "$in" ] || rm -f "$out"
  # shellcheck disable=SC2086
  if [ "$dest" = "-" ] && [ "$out" = "/dev/full" ]; then
    timeout 30 "$bin/$program" $args </dev/null >/dev/full 2>err.txt; rc=$?
  else
    timeout 30 "$bin/$program" $args </dev/null >out.txt 2>err.txt; rc=$?
  fi
  sum_after=$( { cksum <"$in"; } 2>/dev/null)
  if [ $rc -gt 1 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL $program $name: crash or sanitizer report (status $rc)"; head -5 err.txt; fail=1; return
  fi
  if [ "$bad" = 1 ] && [ $rc -eq 0 ]; then echo "FAIL $program $name: exit 0 on bad input"; fail=1; fi
  if [ "$bad" = 1 ] && ! grep -qE '\([0-9]+\)' err.txt; then
    echo "FAIL $program $name: no numbered message"; head -3 err.txt; fail=1
  fi
  if [ "$sum_before" != "$sum_after" ] && ! { [ "$inplace" = inplace ] && [ "$out" = "$in" ] && [ $rc -eq 0 ]; }; then
    echo "FAIL $program $name: the input changed"; fail=1
  fi
  if [ $rc -ne 0 ] && [ "$dest" != "-" ] && [ "$out" != "$in" ] && [ -e "$out" ]; then
    echo "FAIL $program $name: output left after a failure"; fail=1
  fi
}

out=o.out
[ "$dest" = "-" ] && out=-
[ "$dest" = self ] && out=SELF
attempt missing 1 missing.in "$out"
attempt directory 1 adir "$out"
grep -q 'Is a directory' err.txt || { echo "FAIL $program directory: the message does not say so"; head -3 err.txt; fail=1; }
: >empty.in
# An empty file is no object, library or hex image; dellor copies the records
# it finds, none here, and leaves the file as it was.
attempt empty "$([ "$kind" = binary ] && [ "$program" != dellor ] && echo 1 || echo 0)" empty.in "$out"
for f in $fixtures; do
  cp "$f" "w.$f"
  attempt "$f as it is" 0 "w.$f" "$out"
  if [ "$kind" = text ]; then
    { head -c 20 "$f"; printf '\0'; tail -c +21 "$f"; } >"nul.$f"
    attempt "$f with a NUL byte" 1 "nul.$f" "$out"
  fi
  size=$(wc -c <"$f")
  step=$(( size > 150 ? size / 150 : 1 ))
  for ((n = 0; n < size; n += step)); do
    head -c $n "$f" >"cut.$f"
    attempt "$f cut at $n" 0 "cut.$f" "$out"
  done
  for ((k = 1; k <= 40; k++)); do
    python3 - "$f" "flip.$f" "$k" <<'EOF'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
r = random.Random(int(sys.argv[3]))
for _ in range(r.randint(1, 4)):
    data[r.randrange(len(data))] = r.randrange(256)
open(sys.argv[2], 'wb').write(data)
EOF
    attempt "$f with bytes changed (seed $k)" 0 "flip.$f" "$out"
  done
  if [ "$dest" = "-" ]; then
    attempt "$f, standard output on a full disk" 1 "w.$f" /dev/full
  elif [ "$dest" != self ]; then
    attempt "$f, output in a missing folder" 1 "w.$f" "nodir/o.out"
    if [ "$inplace" != inplace ]; then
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
exit $fail
