#!/usr/bin/env bash
# Runs premac over the C90 cases of the mcpp validation suite (its test-t
# folder, from the Debian source package mcpp: "apt-get source mcpp") and
# compares each n_*.t result token by token with gcc -E -std=c89; for the
# e_*.t cases (inputs a preprocessor must reject) it checks that premac
# reports a numbered error or warning. Usage: mcpp_suite.sh PREMAC TEST_T_DIR
set -u
premac=$1
suite=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$suite/." "$work/"
cd "$work"
export ASAN_OPTIONS=detect_leaks=0
agree=0 differ=0
for t in n_[0-9]*.t; do
  "$premac" "$t" a.pre 2>a.msg
  if ! gcc -E -std=c89 -undef -nostdinc -I. -x c "$t" -o b.pre 2>b.msg; then
    echo "== $t: gcc itself fails: $(grep -m1 error b.msg)"
    continue
  fi
  if out=$(python3 "$here/tokcmp.py" a.pre b.pre); then
    agree=$((agree + 1))
  else
    differ=$((differ + 1))
    echo "== $t differs from gcc:"
    echo "$out" | sed 's/^/   /'
  fi
done
echo "n_*.t: $agree agree with gcc, $differ differ"
caught=0 missed=0
for t in e_[0-9]*.t e_std.t; do
  "$premac" "$t" a.pre >/dev/null 2>a.msg
  rc=$?
  if grep -q '([0-9]*)' a.msg; then
    caught=$((caught + 1))
    [[ $rc == 0 ]] && echo "== $t: only warnings: $(grep -o '([0-9]*)' a.msg | sort -u | tr '\n' ' ')"
  else
    missed=$((missed + 1))
    echo "== $t: no message"
  fi
done
echo "e_*.t: $caught with a message, $missed without"
