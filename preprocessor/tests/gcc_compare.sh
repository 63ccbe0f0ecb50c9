#!/usr/bin/env bash
# Outside reference: premac and gcc -E -std=c89 must give the same tokens for
# the standard C cases of the case table (line markers and white space aside).
set -u
premac="$QUIL18_STAGE/bin/premac"
here=$(cd "$(dirname "$0")" && pwd)
source "$QUIL18_SOURCE/tests/need.sh"
need gcc python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/cases/." "$work/"
cd "$work"
export ASAN_OPTIONS=detect_leaks=0 SOURCE_DATE_EPOCH=86400
failed=0
# -N255: names are compared on all their characters, as gcc does.
for c in c_standard_examples markers_include blank_lines chars macro_edges line_directive crlf long_line nested_args nested_macros wide_literals; do
  "$premac" -N255 "$c.c" a.pre 2>/dev/null
  gcc -E -std=c89 -undef -nostdinc "$c.c" -o b.pre 2>/dev/null
  python3 "$here/../bench/tokcmp.py" a.pre b.pre >result || { echo "FAIL $c"; cat result; failed=1; }
done
exit $failed
