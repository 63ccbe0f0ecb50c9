#!/usr/bin/env bash
# A build ended by a signal. A program of 1600 functions keeps the code
# generator busy for a while (above a second even in a release build); once it runs, the driver is sent SIGTERM,
# SIGHUP, SIGINT or SIGPIPE. The driver stops the running pass and waits for
# it, removes every temporary, and ends: with status 2 after an interrupt,
# else by the signal. Nothing is left in TMPDIR or the output folder but the
# source and its listing, and the pass is no longer running. The same holds
# when standard output and error go to a pipe that closes early
# (`quil18 a.c big.c 2>&1 | head -1`).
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
exit $fail
