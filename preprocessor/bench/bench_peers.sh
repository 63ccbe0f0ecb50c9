#!/usr/bin/env bash
# Speed of premac beside sdcpp (SDCC's preprocessor, Debian package sdcc)
# and gcc -E on two inputs: the staged chip headers, included one after
# another up to about 119,000 lines (their redefined configuration macros
# are warnings that every preprocessor is told to keep quiet), and the
# 71,000 lines of macro-heavy C that make_macro_heavy.py writes. The outputs
# are first compared token by token (tokcmp.py), then premac and sdcpp are
# timed with the timer given as $TIMER (a command that runs "A" against "B",
# e.g. one that takes --vs 'B' -- A), or with /usr/bin/time, and gcc -E with
# /usr/bin/time. Not run by CI.
#   bench_peers.sh <premac> <staged include folder> [work folder]
set -euo pipefail
premac=${1:?usage: bench_peers.sh <premac> <include folder> [work folder]}
inc=$(cd "${2:?usage: bench_peers.sh <premac> <include folder> [work folder]}" && pwd)
work=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
command -v sdcpp >/dev/null || { echo "sdcpp (package sdcc) is needed"; exit 77; }
mkdir -p "$work"
cd "$work"
lines=0
: >chips.c
for h in "$inc"/pic18*.h; do
  case $(basename "$h") in pic18.h | pic18chip.h) continue ;; esac
  [ "$lines" -gt 117000 ] && break
  echo "#include <$(basename "$h")>" >>chips.c
  lines=$((lines + $(wc -l <"$h")))
done
python3 "$here/make_macro_heavy.py" macro_heavy.c
echo "chips.c: $(wc -l <chips.c) headers, $lines lines; macro_heavy.c: $(wc -l <macro_heavy.c) lines"

compare() {   # compare <name> <premac args> -- <sdcpp and gcc args>
  local name=$1; shift
  local a=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  "$premac" "${a[@]}" p.pre
  sdcpp "$@" -o s.pre
  gcc -E -std=c89 -undef -nostdinc "$@" -o g.pre
  echo "$name: premac and sdcpp: $(python3 "$here/tokcmp.py" p.pre s.pre); premac and gcc -E: $(python3 "$here/tokcmp.py" p.pre g.pre)"
}
compare chips --disl=111 -I"$inc" chips.c -- -w -I"$inc" chips.c
compare macro_heavy macro_heavy.c -- macro_heavy.c

time_pair() {   # time_pair <premac args> -- <sdcpp args>
  local a=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  if [ -n "${TIMER:-}" ]; then
    $TIMER --vs "sdcpp $* -o $work/s.pre" -- "$premac" "${a[@]}" "$work/p.pre"
  else
    /usr/bin/time -f "premac %e s %M KB" "$premac" "${a[@]}" p.pre
    /usr/bin/time -f "sdcpp  %e s %M KB" sdcpp "$@" -o s.pre
  fi
  /usr/bin/time -f "gcc -E %e s %M KB" gcc -E -std=c89 -undef -nostdinc "$@" -o g.pre 2>&1 | tail -1
}
echo "== chip headers"
time_pair --disl=111 -I"$inc" chips.c -- -w -I"$inc" chips.c
echo "== macro-heavy C"
time_pair macro_heavy.c -- macro_heavy.c
