#!/usr/bin/env bash
# Outside reference: premac and gcc -E -std=c89 must give the same tokens for
# the standard C cases of the case table (line markers and white space aside),
# and the dependency file of -LM (cases.sh's golden deps.dep.d.expected) the
# prerequisites gcc -M names, spelt as make reads them.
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
# prerequisites <file>: the words after the first colon, continuation lines joined.
prerequisites() { sed -e ':a' -e '/\\$/N; s/\\\n/ /; ta' "$1" | sed 's/^[^:]*: *//' | tr -s ' \t' '  '; }
"$premac" -LM-dep.d deps.c >/dev/null 2>&1 || { echo "FAIL deps: premac"; failed=1; }
gcc -M -nostdinc deps.c >gcc.d 2>/dev/null || { echo "FAIL deps: gcc -M"; failed=1; }
if [ "$(prerequisites dep.d)" != "$(prerequisites gcc.d)" ]; then
  printf 'FAIL deps: prerequisites\n--- premac\n%s\n--- gcc -M\n%s\n' "$(cat dep.d)" "$(cat gcc.d)"; failed=1
fi
exit $failed
