#!/usr/bin/env bash
# Runs premac on every case of the table below (inputs in cases/) and
# compares its output, its messages and its exit status with the expected
# files: <case>.out (standard output), <case>.err (messages, when present) and
# for cases that write a list, <case>.<list>.expected beside the list file.
set -u
premac="$QUIL18_STAGE/bin/premac"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/cases/." "$work/"
cd "$work"
export SOURCE_DATE_EPOCH=86400 ASAN_OPTIONS=detect_leaks=0
unset MVC_ERR_FORMAT MVC_WARN_FORMAT MVC_MSG_FORMAT
failed=0
fail() { echo "FAIL $1: $2"; failed=1; }

# case                 status  arguments
while read -r name status args; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  eval "set -- $args"
  timeout 60 "$premac" "$@" >"$name.got" 2>"$name.gotmsg"
  rc=$?
  [[ "$rc" == "$status" ]] || fail "$name" "exit status $rc, expected $status"
  if [[ -f "$name.out" ]]; then
    cmp -s "$name.got" "$name.out" || { fail "$name" "output differs"; diff "$name.out" "$name.got" | head -20; }
  fi
  if [[ -f "$name.err" ]]; then
    cmp -s "$name.gotmsg" "$name.err" || { fail "$name" "messages differ"; diff "$name.err" "$name.gotmsg" | head -20; }
  fi
  for want in "$name".*.expected; do
    [[ -f "$want" ]] || continue
    list=${want#"$name."}
    list=${list%.expected}
    cmp -s "$list" "$want" || { fail "$name" "$list differs"; diff "$want" "$list" | head -5; }
  done
done <<'TABLE'
markers_include      0  markers_include.c
blank_lines          0  blank_lines.c
asm_block            0  asm_block.c
deps                 0  -LM-dep.d deps.c
deps_backslash       0  '-LM-dep2.d' 'src\main.c'
list_file            0  -Llist.txt include_search.c -Iinc/
list_stdout          0  -L include_search.c -Iinc
no_line              0  -N -N no_line.c
no_stdc              0  -N no_line.c
if_values            0  -S1,2,2,3,4,3,3 -SP1,1,1,1,1,1,1 if_values.c
sizes                1  -S1,2,2,3,4,3,3 sizes.c
sizes_options        0  -S1,2,3 -S1,2,2,3,4,3,3,9,9 -SP2 -S1,2,2,4,4,8 sizes_options.c
macro_edges          0  macro_edges.c
chars                0  chars.c
keep_comments        0  -C keep_comments.c
line_directive       0  line_directive.c
include_search       0  include_search.c -Iinc/
include_missing      1  include_missing.c
defines              0  -DONE -DTWO=2 -UONE -UNEVER '-DSTR="s"' -Fshown.c defines.c
crlf                 0  crlf.c
echo_mode1           1  -E1 echo.c
echo_mode0           1  echo.c
echo_mode2           1  -E2 echo.c
err_unterminated_if  1  err_unterminated_if.c
err_recursive_include 1 err_recursive_include.c
err_macro_depth      1  err_macro_depth.c
err_long_define      1  err_long_define.c
long_line            0  long_line.c
err_32_args          1  err_32_args.c
err_32_params        1  err_32_params.c
err_open_comment     1  err_open_comment.c
err_directives       1  err_directives.c
bad_options          1  -X --nope --disl=163 a b c
no_input             1  missing.c
output_file          0  markers_include.c out.pre
output_after_fatal   1  err_32_args.c out2.pre
TABLE

# A fatal error leaves no output file behind.
[[ ! -e out2.pre ]] || fail output_after_fatal "out2.pre was written"
exit $failed
