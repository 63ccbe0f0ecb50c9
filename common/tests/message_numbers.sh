#!/usr/bin/env bash
# Every message number the programs report has an entry in the English
# message file, and every line of that file parses (number, kind, text),
# ends in CR LF and gives a number not given before.
set -euo pipefail
src=${QUIL18_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
file=$src/dat/en_msgs.txt

# The file's form: every line ends in CR LF (the last one too), and no
# number is given twice (0355 and 355 are the same number); prints what is wrong.
check_form() {
  local f=$1
  [ -s "$f" ] || { echo "$f is empty"; return; }
  [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] || echo "the last line does not end in CR LF"
  awk '{ if (!/\r$/ || /\r.*\r$/) print NR ": not CR LF" }' "$f"
  tr -d '\r' <"$f" | awk -F'\t' '
    /^#/ { next }
    !($1 ~ /^[0-9]+$/ && $1 <= 10000 && $2 ~ /^([FEM]|-?[0-9]+)$/ && NF >= 3 && length($3) > 0) { print NR ": malformed: " $0; next }
    { k = $1 + 0; if (k in first) print NR ": number " k " given twice (first on line " first[k] ")"; else first[k] = NR }'
}

# The check itself: each of these broken files must be refused.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
printf '1\tE\tone\r\n2\tE\ttwo\n' >"$tmp/lf_line"
printf '1\tE\tone\r\n2\tE\ttwo' >"$tmp/no_final_newline"
printf '1\tE\tone\r\n2\tE\ttwo\r\r\n' >"$tmp/stray_cr"
printf '355\t0\tone\r\n2\tE\ttwo\r\n0355\tE\tagain\r\n' >"$tmp/twice"
for bad in lf_line no_final_newline stray_cr twice; do
  [ -n "$(check_form "$tmp/$bad")" ] || { echo "the form check passes a broken file: $bad"; exit 1; }
done
printf '# comment\r\n1\tE\tone\r\n2\t-3\ttwo\r\n' >"$tmp/good"
[ -z "$(check_form "$tmp/good")" ] || { echo "the form check refuses a good file"; exit 1; }

bad=$(check_form "$file")
if [ -n "$bad" ]; then echo "en_msgs.txt:"; echo "$bad"; exit 1; fi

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
