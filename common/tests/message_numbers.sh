#!/usr/bin/env bash
# Every message number the programs report has an entry in the English
# message file, and every line of that file parses (number, kind, text).
set -euo pipefail
src=${QUIL18_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
file=$src/dat/en_msgs.txt

# Each non-comment line: a number 0-10000, a kind (F, E, M or a level), a text.
bad=$(tr -d '\r' <"$file" | awk -F'\t' '
  /^#/ { next }
  !($1 ~ /^[0-9]+$/ && $1 <= 10000 && $2 ~ /^([FEM]|-?[0-9]+)$/ && NF >= 3 && length($3) > 0) { print NR ": " $0 }')
if [ -n "$bad" ]; then echo "malformed lines in en_msgs.txt:"; echo "$bad"; exit 1; fi
dups=$(tr -d '\r' <"$file" | awk -F'\t' '!/^#/ { n[$1]++ } END { for (k in n) if (n[k] > 1) print k }')
if [ -n "$dups" ]; then echo "numbers given twice: $dups"; exit 1; fi

known=$(tr -d '\r' <"$file" | awk -F'\t' '!/^#/ { print $1 }' | sort -u)

# Numbers named in the programs: the constants of every msg_numbers.h, and
# literal numbers passed straight to the reporting calls.
cd "$src"
files=$(git ls-files -co --exclude-standard '*.h' '*.cpp' 2>/dev/null | grep -v '/tests/' || true)
used=$( { for f in $files; do
            case $f in
              *msg_numbers.h) grep -oE '= *[0-9]+' "$f" || true ;;
              *) grep -oE 'msg_report(_once)?\( *[0-9]+' "$f" || true ;;
            esac
          done; } | grep -oE '[0-9]+$' | sort -u)
missing=$(comm -23 <(echo "$used") <(echo "$known") | grep . || true)
if [ -n "$missing" ]; then echo "message numbers used but not in en_msgs.txt: $missing"; exit 1; fi
echo "$(echo "$used" | grep -c .) numbers used, all present"
