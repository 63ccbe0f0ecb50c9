#!/usr/bin/env bash
# How every program starts: argument files, the prompt on standard input,
# the shared long options, the error limit and the exit status.
probe=$1
source "$QUIL18_SOURCE/tests/testlib.sh"
# A registry store naming the staged tree as the installation.
mkdir -p "$dir/reg"
printf '[Software\\\\MOR-VEL Software\\\\QUIL-18\\\\pro\\\\9.63\\\\PL2]\ninstdir\tsz\t%s\\x00\n' "$QUIL18_STAGE" >"$dir/reg/HKLM.reg"
export QUIL18_REGISTRY=$dir/reg

check "plain arguments" "[a][b c] argc=3" "$("$probe" a "b c")"

printf -- "-x 'y z'\n-w\n" >"$dir/args"
check "argument file" "[-x][y z][-w] argc=4" "$("$probe" "@$dir/args")"

out=$("$probe" "@$dir/missing" 2>&1); rc=$?
check "missing argument file exits 1" "1" "$rc"
case $out in *"can't open command file"*) ;; *) echo "FAIL missing argument file message: $out"; fail=1 ;; esac

check "arguments from a pipe" "[p][q][r] argc=4" "$(printf 'p q\nr\n' | "$probe")"

check "shared options are taken away" "[k] argc=2" "$("$probe" --emax=5 k --msgdisable=1,2)"

ver=$("$probe" --ver)
check "--ver block" "
Product:	QUIL-18
Edition:	PRO
Component:	probe
Version:	9.63
Build date:	Feb  3 2009
Release:	PL2
Build number:	4044" "$ver"

out=$("$probe" --emax=2 E900 E901 E902 E903 2>&1 >/dev/null); rc=$?
check "error limit exit" "1" "$rc"
check "error limit output" "(900) error E900
(901) error E901
too many errors (3)" "$out"

out=$("$probe" --edf="$dir/nonexistent.txt" x 2>&1); rc=$?
check "--edf= of a missing file is said and the run goes on" "0" "$rc"
check "--edf= of a missing file" "Could not open error description file $dir/nonexistent.txt
[x] argc=2" "$out"

printf '141\tF\tSONDERFALL %%s %%s\r\n' >"$dir/fr.txt"
out=$("$probe" --edf="$dir/fr.txt" N141 2>&1); rc=$?
check "--edf= text used" "1" "$rc"
case $out in *"(141) SONDERFALL a b"*) ;; *) echo "FAIL --edf text: $out"; fail=1 ;; esac

out=$(MVC_ERR_FILE="$dir/fr.txt" "$probe" N141 2>&1)
case $out in *"(141) can't open a file"*) ;; *) echo "FAIL MVC_ERR_FILE is only a last resort: $out"; fail=1 ;; esac

exit $fail
