#!/usr/bin/env bash
# Every module the project's own tests hold (the parser's golden modules and
# sources, the code generator's test modules and sources) is compiled with a
# chip line: coriant
# either writes an assembly file that asteron accepts, or stops with a
# numbered message and leaves no file; it never crashes. The counts are
# printed.
#   corpus_assembly.sh [<folder of .parsel, .pre or .c files>...]
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("$QUIL18_SOURCE/parser/tests/golden" "$QUIL18_SOURCE/codegen/tests/data"
                                      "$QUIL18_SOURCE/codegen/tests/emit" "$QUIL18_SOURCE/tests/e2e/A")
n=0 n_ok=0 n_stopped=0
for folder in "${folders[@]}"; do
  for input in "$folder"/*.parsel "$folder"/*.pre "$folder"/*.c; do
    [ -f "$input" ] || continue
    name=$(basename "${input%.*}")
    module=$input
    if [[ $input == *.c ]]; then
      module=$dir/$name.c.parsel
      e2e_parse "$input" "$module" 2>/dev/null || continue
    elif [[ $input == *.pre ]]; then
      module=$dir/$name.pre.parsel
      (cd "$folder" && ASAN_OPTIONS=detect_leaks=0 "$bin/parsel" "${e2e_parsel_opts[@]}" "$input" "$module") 2>/dev/null || continue
    fi
    n=$((n + 1))
    rm -f "$dir/$name.as"
    e2e_coriant "$dir/$name.as" -W9 "$module" >/dev/null 2>"$dir/err"
    status=$?
    if [ $status -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$dir/err"; then
      echo "FAIL $name: crash (status $status)"; head -5 "$dir/err"; fail=1
    elif [ $status -eq 1 ]; then
      n_stopped=$((n_stopped + 1))
      grep -qE '\([0-9]+\)' "$dir/err" || { echo "FAIL $name: stopped without a numbered message"; fail=1; }
      [ -e "$dir/$name.as" ] && { echo "FAIL $name: output left after errors"; fail=1; }
    elif "$bin/asteron" "-o$dir/$name.obj" "$dir/$name.as" 2>"$dir/aerr"; then
      n_ok=$((n_ok + 1))
    else
      echo "FAIL $name: asteron rejects the output: $(head -1 "$dir/aerr")"; fail=1
    fi
  done
done
echo "modules $n, assembled $n_ok, stopped with a message $n_stopped"
exit $fail
