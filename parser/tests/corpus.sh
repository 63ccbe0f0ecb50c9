#!/usr/bin/env bash
# An outside corpus through premac and parsel: every C file of the folders
# given that gcc accepts as strict C90 (no GNU extensions, no long long, no
# C99 initialisers), that includes no system header and names nothing of the
# implementation's (no __attribute__, __builtin_...) is preprocessed and
# parsed with the options the driver gives parsel, and the intermediate code
# read back by coriant. A crash (a signal or a sanitizer report) or a hang
# (60 s) fails, and so does a record coriant reports as malformed; files
# that draw parsel errors are listed with their messages for review.
#   corpus.sh <stage folder> <folder>...   (e.g. gcc's gcc.c-torture/compile)
set -u
stage=${1:?stage folder}; shift
premac=$stage/bin/premac
parsel=$stage/bin/parsel
coriant=$stage/bin/coriant
# coriant's messages about records it cannot read.
malformed='\((714|715|718|721|722|730|1097|1121|1118|1119)\)'
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
opts=(-v -M -B -Y -r -J -Z1,2,2,3,4,2,3,3 -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3
      -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent -W9)
n_files=0; n_skipped=0; n_ok=0; n_errors=0; n_crash=0; n_premac=0; n_malformed=0
for dir in "$@"; do
  for c in "$dir"/*.c; do
    n_files=$((n_files + 1))
    if grep -q '^[[:space:]]*#[[:space:]]*include\|__[A-Za-z]' "$c" ||
       ! gcc -std=c90 -pedantic-errors -fsyntax-only "$c" >/dev/null 2>&1; then
      n_skipped=$((n_skipped + 1)); continue
    fi
    name=$(basename "$c" .c)
    if ! timeout 60 "$premac" "$c" "$work/$name.pre" 2>"$work/premac.err"; then
      n_premac=$((n_premac + 1)); echo "PREMAC $c: $(head -1 "$work/premac.err")"; continue
    fi
    timeout 60 "$parsel" "${opts[@]}" "$work/$name.pre" "$work/$name.parsel" 2>"$work/err"
    status=$?
    if [ $status -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$work/err"; then
      n_crash=$((n_crash + 1)); echo "CRASH $c (status $status)"; head -5 "$work/err"
    elif [ $status -eq 1 ]; then
      n_errors=$((n_errors + 1))
      echo "ERRORS $c: $(grep -E $'^\t|^[^ ]*: [0-9]+: ' "$work/err" | sed -nE 's/^[^(]*\(([0-9]+)\).*/\1/p' | tr '\n' ' ')"
    else
      n_ok=$((n_ok + 1))
      timeout 60 "$coriant" "$work/$name.parsel" >/dev/null 2>"$work/cerr"
      if [ $? -gt 1 ] || grep -Eq "$malformed|Sanitizer|runtime error" "$work/cerr"; then
        n_malformed=$((n_malformed + 1)); echo "MALFORMED $c"; grep -E "$malformed|Sanitizer|runtime error" "$work/cerr" | head -3
      fi
    fi
    rm -f "$work/$name.pre" "$work/$name.parsel"
  done
done
echo "files $n_files, skipped $n_skipped, premac failures $n_premac, parsed cleanly $n_ok, with errors $n_errors, crashes or hangs $n_crash, read back as malformed $n_malformed"
[ $n_crash -eq 0 ] && [ $n_malformed -eq 0 ]
