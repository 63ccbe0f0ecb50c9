#!/usr/bin/env bash
# The diagnostics table: each case of diagnostics.txt is parsed on its own;
# the message numbers parsel reports must be the expected ones, in order,
# and the exit status 1 exactly when an error (or fatal message) is among them.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
parsel=$QUIL18_STAGE/bin/parsel
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
opts=(-B -QFu3,far -QN,near -QI,interrupt -QS,persistent -Qs,__sfr -Qu,using -W-9)
errors=" $(tr -d '\r' <"$QUIL18_SOURCE/dat/en_msgs.txt" | awk -F'\t' '$2=="E"||$2=="F"{printf "%s ", $1}')"
fail=0; n=0
run_case() {
  local name=$1 expected=$2 src=$tmp/case.pre
  n=$((n + 1))
  "$parsel" "${opts[@]}" "$src" "$tmp/out.parsel" 2>"$tmp/err"
  local status=$?
  local got
  got=$(grep -E $'^\t|^[^ ]*: [0-9]+: ' "$tmp/err" | sed -nE 's/^[^(]*\(([0-9]+)\).*/\1/p' | tr '\n' ' ' | sed 's/ $//')
  local want_status=0
  for m in $expected; do case "$errors" in *" $m "*) want_status=1 ;; esac; done
  if [ "$got" != "$expected" ] || [ $status -ne $want_status ]; then
    echo "FAIL $name: expected [$expected] status $want_status, got [$got] status $status"
    sed 's/^/    /' "$tmp/err"
    fail=1
  fi
}
name=""; expected=""
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    "#"\ *) continue ;;
    "=== "*)
      [ -n "$name" ] && run_case "$name" "$expected"
      name=${line#=== }; expected=${name#*:}; name=${name%%:*}; expected=$(echo $expected)
      echo "# 1 \"$name.c\"" >"$tmp/case.pre" ;;
    *) echo "$line" >>"$tmp/case.pre" ;;
  esac
done <"$here/diagnostics.txt"
[ -n "$name" ] && run_case "$name" "$expected"
echo "$n cases"
exit $fail
