#!/usr/bin/env bash
# gcc's c-torture `execute` programs that fit the dialect, each built by one
# `quil18` call and run in gpsim:
#   torture.sh [<part>/<parts>] [name...]
# The programs come from Debian's gcc-12-source (its tarball, or
# TORTURE_TARBALL); the execute folder's *.c files are extracted once into the
# build folder (torture-cache/). A program fits when gcc accepts it as strict
# C90 (no long long, no C99) and avr-gcc (a 16-bit int) does too with
# overflowing constants as errors, it includes only headers the run-time
# library provides, names nothing of the implementation's (__builtin,
# __attribute__, __INT_MAX__, ...), needs no target feature of the test suite
# (dg-require-effective-target) and is not skipped for small or freestanding
# targets, and torture_skip.txt does not list it. Recursion is left to the
# compiler, which stops with a numbered message.
# The program's main is renamed torture_main; torture_support.c calls it and
# maps abort() and exit() onto a code stored in torture_code before done().
# torture_support.c goes through the driver's first pass once per run; each
# program is built with the .parsel file.
# Each program either passes (exit(0)), stops with a numbered compile-time
# message, gives a wrong result (abort or exit(non-zero)), or crashes (a
# signal or sanitizer report in a tool, a fault the assembler or linker finds
# in the compiler's output, or no stop within the cycle limit). A wrong
# result after a numbered warning that the program uses a feature outside
# the dialect (369, signed bit-fields) is counted apart. The counts are
# printed and the failures listed; a wrong result or crash fails unless
# torture_known.txt lists the program as a known fault; a stop fails unless
# torture_stops.txt lists the program with that message number.
# <part>/<parts> runs every <parts>-th fitting program from the <part>-th (1-based).
# TORTURE_JOBS programs run side by side (2); TORTURE_CHIP is the chip
# (18F4620, for its 3968 bytes of RAM); TORTURE_CYCLES the cycle limit.
# Doubles are 32 bits (--double=32) so float programs keep their precision.
set -u
if [ "${1:-}" = --one ]; then
  # One program: prints "<class> <name> <detail>".
  name=$2 src=$3 work=$4 chip=$5 cycles=$6 support=$7
  w=$work/$name; mkdir -p "$w"
  source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"   # the gpsim run
  # abort and exit are declared first: a program may call them undeclared (implicitly int). They are
  # renamed, as the start-up module defines _exit.
  printf 'extern void abort(void);\nextern void exit(int);\n#include "%s"\n' "$src" >"$w/$name.c"
  ASAN_OPTIONS=detect_leaks=0 timeout 300 "$bin/quil18" -Q "--chip=$chip" --double=32 --warn=-1 --output=intel \
    -Dmain=torture_main -Dabort=torture_abort -Dexit=torture_exit "--outdir=$w" "--objdir=$w" "-O$name.hex" \
    "$w/$name.c" "$support" >"$w/quil18.log" 2>&1
  # A build the compiler refused (or that does not fit the chip, or recurses) stops with its message numbers.
  verdict=$(e2e_build_verdict "$w/quil18.log" $? "$w/errors")
  case $verdict in
    CRASH*) echo "CRASH $name ${verdict#CRASH }"; exit 0 ;;
    REFUSAL*) v=${verdict#REFUSAL }; echo "STOP $name ${v%% | *}"; exit 0 ;;
  esac
  sym=$w/$name.sym
  [ -f "$sym" ] || sym=$(ls "$w"/*.sym 2>/dev/null | head -1)
  done_at=$(awk '$1 == "_done" { print $2; exit }' "$sym" 2>/dev/null)
  code_at=$(awk '$1 == "_torture_code" { print $2; exit }' "$sym" 2>/dev/null)
  if [ -z "$done_at" ] || [ -z "$code_at" ]; then echo "CRASH $name no _done or _torture_code symbol"; exit 0; fi
  # The driver's hex is padded to whole words already.
  e2e_gpsim_run "p${chip,,}" "$w/$name.hex" "$done_at" "$cycles" 300 "$w/gpsim.log"
  if ! e2e_gpsim_stopped_at "$w/gpsim.log" "$done_at"; then
    echo "CRASH $name no stop within $cycles cycles"; exit 0
  fi
  code=$(e2e_gpsim_ram "$w/gpsim.log" "$code_at" 1)
  # A program whose compilation drew a numbered warning that a feature is
  # outside the dialect (369: signed bit-fields become unsigned) was told.
  announced=$(grep -oE '\((369)\) [^(]*' "$w/quil18.log" | head -1)
  case $code in
    2) echo "PASS $name"; [ -n "${TORTURE_KEEP:-}" ] || rm -rf "$w" ;;
    1|3) what=abort\(\); [ "$code" = 3 ] && what='exit(non-zero)'
       if [ -n "$announced" ]; then echo "ANNOUNCED $name $what after $announced"
       else echo "WRONG $name $what"; fi ;;
    *) echo "CRASH $name stopped with code '$code'" ;;
  esac
  exit 0
fi

source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc avr-gcc tar xz flock
part=
case ${1:-} in */*) part=$1; shift ;; esac
tarball=${TORTURE_TARBALL:-/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz}
need_file "$tarball" gcc-12-source
chip=${TORTURE_CHIP:-18F4620} cycles=${TORTURE_CYCLES:-400000000} jobs=${TORTURE_JOBS:-2}
cache=$QUIL18_STAGE/../torture-cache
corpus=$cache/execute
# Parts run side by side: the first to take the cache's lock extracts the
# corpus and filters it (two filters at a time), the others wait for it and
# take its result. The extraction goes into a folder of its own, renamed into
# place.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$corpus/.complete" ]; then
  tmp=$cache/tmp.$$; rm -rf "$tmp"; mkdir -p "$tmp"
  tar -xJf "$tarball" -C "$tmp" --wildcards --no-wildcards-match-slash \
    '*/gcc/testsuite/gcc.c-torture/execute/*.c' || { rm -rf "$tmp"; echo "FAIL: cannot extract $tarball"; exit 1; }
  got=$(echo "$tmp"/*/gcc/testsuite/gcc.c-torture/execute)
  touch "$got/.complete" && mv -T "$got" "$corpus" 2>/dev/null
  rm -rf "$tmp"
  [ -f "$corpus/.complete" ] || { echo "FAIL: no corpus in $corpus"; exit 1; }
fi

# The filter, cached by the filter's own text (this script and the skip list).
headers=$(cd "$QUIL18_SOURCE/runtime/include" && ls *.h | tr '\n' ' ')
key=$( (sed -n '/^# FILTER/,/^# END FILTER/p' "$0"; cat "$e2e_src/torture_skip.txt"; echo "$headers") | cksum | cut -d' ' -f1)
fits=$cache/fits-$key.txt
# FILTER
fits_one() {
  local c=$1 inc
  grep -q '__[A-Za-z]' "$c" && return 1
  grep -qE 'dg-require-effective-target|dg-skip-if.*(freestanding|avr|alloca|\*-\*-\*)' "$c" && return 1
  for inc in $(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/p' "$c"); do
    [ -f "$QUIL18_SOURCE/runtime/include/$inc" ] || return 1
  done
  gcc -std=c90 -pedantic-errors -fsyntax-only "$c" >/dev/null 2>&1 || return 1
  avr-gcc -std=c90 -pedantic-errors -Werror=overflow -fsyntax-only "$c" >/dev/null 2>&1 || return 1
}
# END FILTER
if [ ! -f "$fits" ]; then
  export -f fits_one; export QUIL18_SOURCE
  ls "$corpus"/*.c | xargs -P "$jobs" -I{} bash -c 'fits_one "$1" && basename "$1" .c' _ {} | sort >"$dir/fits"
  grep -vE '^[[:space:]]*(#|$)' "$e2e_src/torture_skip.txt" | awk '{ print $1 }' | sort >"$dir/skip"
  comm -23 "$dir/fits" "$dir/skip" >"$fits.$$" && mv "$fits.$$" "$fits"
fi
flock -u 9; exec 9>&-
n_corpus=$(ls "$corpus"/*.c | wc -l)
if [ $# -gt 0 ]; then printf '%s\n' "$@" >"$dir/list"; else cp "$fits" "$dir/list"; fi
if [ -n "$part" ]; then
  awk -v k="${part%/*}" -v n="${part#*/}" '(NR - k) % n == 0' "$dir/list" >"$dir/list.part"; mv "$dir/list.part" "$dir/list"
fi
work=${TORTURE_WORK:-$dir/work}; mkdir -p "$work"
# torture_support.c goes through the driver's first pass once, with the programs' options; every program is
# built with its .parsel file.
ASAN_OPTIONS=$e2e_asan "$bin/quil18" -Q "--chip=$chip" --double=32 --warn=-1 -Dmain=torture_main \
  -Dabort=torture_abort -Dexit=torture_exit "--outdir=$work" "--objdir=$work" --pass1 "$e2e_src/torture_support.c" \
  >"$work/support.log" 2>&1 || { echo "FAIL torture_support.c:"; cat "$work/support.log"; exit 1; }
: >"$dir/results"
awk -v d="$corpus" '{ print $1; print d "/" $1 ".c" }' "$dir/list" |
  xargs -P "$jobs" -n2 sh -c 'bash "$0" --one "$1" "$2" "'"$work"'" "'"$chip"'" "'"$cycles"'" "'"$work/torture_support.parsel"'"' "$0" \
  >>"$dir/results"
n_fits=$(wc -l <"$dir/list")
count() { grep -c "^$1 " "$dir/results"; }
n_pass=$(count PASS) n_stop=$(count STOP) n_told=$(count ANNOUNCED) n_wrong=$(count WRONG) n_crash=$(count CRASH)
n_compiled=$((n_pass + n_told + n_wrong + $(grep -c '^CRASH .* \(no stop\|stopped with\)' "$dir/results")))
# Known faults (torture_known.txt) are listed and counted but do not fail the run.
# A name@CHIP entry is a known fault on that chip only.
grep -vE '^[[:space:]]*(#|$)' "$e2e_src/torture_known.txt" |
  awk -v chip="$chip" '{ n = split($1, p, "@"); if (n == 1 || toupper(p[2]) == toupper(chip)) print p[1] }' | sort >"$dir/known"
n_known=0 n_new=0
while read -r class name rest; do
  if grep -qx "$name" "$dir/known"; then echo "KNOWN $class $name $rest"; n_known=$((n_known + 1))
  else echo "$class $name $rest"; n_new=$((n_new + 1)); fi
done < <(grep -E '^(WRONG|CRASH) ' "$dir/results" | sort -k2)
grep -E '^ANNOUNCED ' "$dir/results" | sort -k2
# The programs expected to stop (torture_stops.txt, "<name>[@chip] <message number>"): a STOP
# with that number is expected; any other STOP fails the run, so a program that compiled cannot
# quietly stop compiling; a listed program that no longer stops is reported so its line can go.
grep -vE '^[[:space:]]*(#|$)' "$e2e_src/torture_stops.txt" |
  awk -v chip="$chip" '{ n = split($1, p, "@"); if (n == 1 || toupper(p[2]) == toupper(chip)) print p[1], $2 }' >"$dir/stops"
n_stop_new=0
while read -r class name rest; do
  want=$(awk -v n="$name" '$1 == n { print $2; exit }' "$dir/stops")
  case " $rest " in
    *" $want "*) [ -n "$want" ] && { [ -n "${TORTURE_VERBOSE:-}" ] && echo "STOP $name $rest"; continue; } ;;
  esac
  if [ -n "$want" ]; then echo "STOP $name $rest (torture_stops.txt expects $want)"
  else echo "STOP $name $rest (not in torture_stops.txt)"; fi
  n_stop_new=$((n_stop_new + 1))
done < <(grep -E '^STOP ' "$dir/results" | sort -k2)
while read -r name want; do
  grep -qE "^[A-Z]+ $name( |\$)" "$dir/results" && ! grep -qE "^STOP $name " "$dir/results" &&
    echo "NOTE $name no longer stops with $want: remove it from torture_stops.txt"
done <"$dir/stops"
n_new=$((n_new + n_stop_new))
for name in $(grep '^PASS ' "$dir/results" | awk '{ print $2 }'); do
  grep -qx "$name" "$dir/known" && echo "NOTE $name passes now: remove it from torture_known.txt"
done
echo "corpus $n_corpus, fits $n_fits, compiled $n_compiled, passed $n_pass, stopped with message $n_stop," \
     "wrong after a numbered warning $n_told, wrong $n_wrong, crash $n_crash ($n_known of them known faults," \
     "$n_stop_new stops not in torture_stops.txt)"
[ $n_new -eq 0 ]
