#!/usr/bin/env bash
# Runs premac on every case of the table below (inputs in cases/) and
# compares its output, its messages and its exit status with the expected
# files: <case>.out (standard output), <case>.err (messages, when present) and
# for cases that write a file, <case>.<file>.expected beside the file written.
# Then the limits, on inputs made here.
# The expected files are golden. gcc_compare.sh checks the standard C cases
# against gcc -E and the dependency file against gcc -M; the messages, the
# list and error files and the dialect's own directives have no outside
# reference.
source "$QUIL18_SOURCE/tests/testlib.sh"
premac="$QUIL18_STAGE/bin/premac"
cp -r "$(dirname "$0")/cases/." "$dir/"
cd "$dir"
export SOURCE_DATE_EPOCH=86400 ASAN_OPTIONS=detect_leaks=0
unset MVC_ERR_FORMAT MVC_WARN_FORMAT MVC_MSG_FORMAT
differs() { echo "FAIL $1: $2 differs"; diff "$3" "$4" | head -20; fail=1; }

# case                 status  arguments
while read -r name status args; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  eval "set -- $args"
  "$premac" "$@" >"$name.got" 2>"$name.gotmsg"
  check "$name: exit status" "$status" "$?"
  [[ ! -f "$name.out" ]] || cmp -s "$name.got" "$name.out" || differs "$name" output "$name.out" "$name.got"
  [[ ! -f "$name.err" ]] || cmp -s "$name.gotmsg" "$name.err" || differs "$name" messages "$name.err" "$name.gotmsg"
  for want in "$name".*.expected; do
    [[ -f "$want" ]] || continue
    written=${want#"$name."}
    written=${written%.expected}
    cmp -s "$written" "$want" || differs "$name" "$written" "$want" "$written"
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
# own_rules: where premac differs from gcc on purpose: the right operand of
# ## that names a macro is expanded first (a parameter is pasted as written).
own_rules            1  own_rules.c
err_macros           1  err_macros.c
dump                 0  -N -N --dump -DX=1 dump.c
chars                0  -W-2 chars.c
keep_comments        0  -C keep_comments.c
line_directive       0  line_directive.c
include_search       0  include_search.c -Iinc/
include_missing      1  include_missing.c
defines              0  -DONE -DTWO=2 -UONE -UNEVER '-DSTR="s"' -Fshown.c defines.c
crlf                 0  crlf.c
echo_mode1           1  -E1 echo.c
echo_mode0           1  echo.c
echo_mode2           1  -E2 echo.c
error_file           1  -Emsgs.txt echo.c
error_file_bad       1  -Enone/msgs.txt echo.c
err_unterminated_if  1  err_unterminated_if.c
err_recursive_include 1 err_recursive_include.c
err_macro_depth      1  err_macro_depth.c
many_calls           0  many_calls.c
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

# 1,200 macro calls in one expansion are no recursion (the limit counts nesting).
check "many calls: every one expanded" 1200 "$(grep -o 'x = [0-9+]*' many_calls.got | grep -oE "[0-9]+" | wc -l)"
# A fatal error leaves no output file behind.
[[ ! -e out2.pre ]] || { echo "FAIL output_after_fatal: out2.pre was written"; fail=1; }

# Limits, each a fatal message: nested #if groups, -I folders, the length of
# an include path, the arguments pasted into one expansion, one pasted token.
letters() { head -c "$1" /dev/zero | tr '\0' "$2"; }
for i in $(seq 257); do echo "#if 1"; done >deep_if.c
expect_status "257 nested #if" 1 "(144) too many nested #if blocks" "$premac" deep_if.c
mapfile -t dirs < <(seq -f '-Id%g' 256)
expect_status "256 -I folders" 1 "(147) too many #include directories specified" "$premac" "${dirs[@]}" blank_lines.c
echo "#include \"$(letters 32767 n)\"" >long_include.c
expect_status "long include path" 1 "(146) #include filename too long" "$premac" -Ix long_include.c
printf '#define C(a,b) a##b\nC(%s,%s)\n' "$(letters 5000 a)" "$(letters 5000 b)" >big_paste.c
expect_status "pasted arguments" 1 '(153) out of space in preprocessor macro "C" argument expansion' "$premac" big_paste.c
{ for i in 1 2 3 4 5; do echo "#define A$i $(letters 7000 a) ## A$((i + 1))"; done; echo A1; } >long_token.c
expect_status "pasted token" 1 "(155) work buffer overflow conatenating" "$premac" long_token.c
# Calls nested 1,200 deep inside arguments reach the nesting limit; every
# expansion of the line is given up, and the next line is read as usual.
{ echo '#define F(x) [x]'; printf 'F(%.0s' $(seq 1200); printf 1; printf ')%.0s' $(seq 1200); echo
  echo 'after F(F(x))'; } >deep_args.c
expect_status "calls nested in arguments" 1 '(115) recursive preprocessor macro definition of "F" defined by "F"' "$premac" deep_args.c
check_contains "calls nested in arguments: the next line" "$dir/out.txt" "after [[x]]"
exit $fail
