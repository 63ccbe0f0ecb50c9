#!/usr/bin/env bash
# A build ended by a signal. A program of 1600 functions keeps the code
# generator busy for a while (above a second even in a release build); once it runs, the driver is sent SIGTERM,
# SIGHUP, SIGINT or SIGPIPE. The driver stops the running pass and waits for
# it, removes every temporary, and ends: with status 2 after an interrupt,
# else by the signal. Nothing is left in TMPDIR or the output folder but the
# source and its listing, and the pass is no longer running. The same holds
# when standard output and error go to a pipe that closes early
# (`quil18 a.c big.c 2>&1 | head -1`).
# Then a signal just as each pass ends (each run of a pass in turn, the pass
# wrapped in an installation of links to the staged one): the driver ends by
# the signal, and every file left beside the source is one a whole build
# leaves, with its bytes (no step such as the preprocessed text, the object
# and debug records of a one-file program, the prelink's symbol file or the
# hex before the merge); TMPDIR is empty.
source "$QUIL18_SOURCE/tests/testlib.sh"
need env awk
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
awk -v n=1600 'BEGIN {
  for (i = 0; i < n; i++) {
    printf "volatile unsigned int v%d;\n", i
    printf "unsigned int f%d(unsigned int a, unsigned int b) { unsigned int r = a * b + v%d;", i, i
    printf " if (r > a) r -= b; else r += a * 3; v%d = r ^ b; return r; }\n", i
  }
  printf "void main(void) {\n"
  for (i = 0; i < n; i++) printf "  v%d = f%d(v%d, %d);\n", (i + 1) % n, i, i, i
  printf "}\n"
}' >"$dir/big.c"

# The children of a process: "pid (name)" lines from /proc.
children() { awk -v p="$1" '$4 == p { print $1, $2 }' /proc/[0-9]*/stat 2>/dev/null; }

for sig in TERM HUP INT PIPE; do
  out=$dir/out_$sig tmp=$dir/tmp_$sig
  mkdir -p "$out" "$tmp" && cp "$dir/big.c" "$out/"
  # A background job of a script starts with SIGINT ignored: env gives it back.
  (cd "$out" && TMPDIR=$tmp exec env --default-signal=INT "$Q" --chip=18F4620 big.c >"$dir/log_$sig" 2>&1) &
  pid=$! pass=
  for _ in $(seq 1 600); do
    pass=$(children $pid | awk '$2 == "(coriant)" { print $1 }')
    [ -n "$pass" ] && break
    sleep 0.05
  done
  check "$sig: the code generator ran" yes "$([ -n "$pass" ] && echo yes)"
  sleep 0.1
  kill -s "$sig" $pid
  wait $pid
  status=$?
  want=$((128 + $(kill -l "$sig")))
  [ "$sig" = INT ] && want=2
  check "$sig: exit status" "$want" "$status"
  check "$sig: the pass stopped" gone "$([ -n "$pass" ] && [ -d "/proc/$pass" ] && echo running || echo gone)"
  check "$sig: output folder" "big.c big.lst" "$(ls "$out" | tr '\n' ' ' | sed 's/ $//')"
  check "$sig: TMPDIR" "" "$(ls "$tmp")"
done

out=$dir/out_pipe tmp=$dir/tmp_pipe
mkdir -p "$out" "$tmp" && cp "$dir/big.c" "$out/"
printf 'int a(int x) { return x + 1; }\n' >"$out/a.c"
first=$(cd "$out" && TMPDIR=$tmp "$Q" --chip=18F4620 a.c big.c 2>&1 | head -1)
check "pipe: first line" "a.c:" "$first"
check "pipe: output folder" "a.c a.lst big.c" "$(ls "$out" | tr '\n' ' ' | sed 's/ $//')"
check "pipe: TMPDIR" "" "$(ls "$tmp")"

small=$dir/small.c
printf 'int a[3];\nint f(int x) { return x + 3; }\nvoid main(void) { a[1] = f(2); }\n' >"$small"
mkdir -p "$dir/whole" "$dir/tmp_whole" && cp "$small" "$dir/whole/"
(cd "$dir/whole" && TMPDIR=$dir/tmp_whole "$Q" --chip=18F452 --output=intel small.c >/dev/null 2>&1)
check "whole build: its files" "small.c small.hex small.hxl small.lst small.startup.as small.sym" \
  "$(ls "$dir/whole" | tr '\n' ' ' | sed 's/ $//')"
# A file's text with its folder and the driver's temporary names made alike.
unfold() { sed -e "s#$1/#<run>/#g" -e 's#q18[A-Za-z0-9]\{6\}#q18<tmp>#g' "$1/$2"; }
# <pass> <which run of it>: the driver's runs of each pass in a build of one C file.
for at in lisker:1 premac:1 parsel:1 coriant:1 asteron:1 asteron:2 asteron:3 bindle:1 bindle:2 purlow:1 ferrin:1; do
  pass=${at%:*} nth=${at#*:} inst=$dir/inst_$pass$nth out=$dir/out_$pass$nth tmp=$dir/tmp_$pass$nth
  mkdir -p "$inst/bin" "$out" "$tmp" && cp "$small" "$out/"
  for d in "$QUIL18_STAGE"/*; do [ "${d##*/}" = bin ] || ln -s "$d" "$inst/"; done
  for b in "$QUIL18_STAGE"/bin/*; do [ "${b##*/}" = "$pass" ] || ln -s "$b" "$inst/bin/"; done
  # The wrapped pass counts its runs; after its <nth> run it signals the driver and waits.
  printf '#!/bin/sh\nn=$(($(cat %s/runs 2>/dev/null || echo 0) + 1)); echo $n >%s/runs\n' "$inst" "$inst" >"$inst/bin/$pass"
  printf '"%s" "$@"; rc=$?\n[ $n = %s ] && kill -TERM $PPID && exec sleep 30\nexit $rc\n' \
    "$QUIL18_STAGE/bin/$pass" "$nth" >>"$inst/bin/$pass"
  chmod +x "$inst/bin/$pass"
  QUIL18_REGISTRY=$dir/registry_$pass$nth "$Q" --setup="$inst" >/dev/null 2>&1
  (cd "$out" && QUIL18_REGISTRY=$dir/registry_$pass$nth TMPDIR=$tmp "$Q" --chip=18F452 --output=intel small.c \
     >"$dir/log_$pass$nth" 2>&1)
  status=$?
  check "signal after $pass run $nth: the pass ran" "$nth" "$(cat "$inst/runs" 2>/dev/null)"
  check "signal after $pass run $nth: exit status" 143 "$status"
  left=$(cd "$out" && for f in *; do
    [ "$f" = small.c ] || cmp -s <(unfold "$out" "$f") <(unfold "$dir/whole" "$f" 2>/dev/null) || echo "$f"
  done)
  check "signal after $pass run $nth: nothing but a whole build's files" "" "$left"
  check "signal after $pass run $nth: TMPDIR" "" "$(ls "$tmp")"
done 2>/dev/null   # (not the shell's notes of the ended runs)
exit $fail
