#!/usr/bin/env bash
# The SDB reader on small files: the records and what the scope tree shows
# for them (register locals, dropped module-level autos, -k redefinition
# blocks, tags met before their records, source file markers), the fatal
# syntax messages (no output left), and the symbol-file forms detected
# without -i (a first line of two words, or of a stack or register local).
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
printf '%%locals\nm.obj\n_x 10 0 RAM\n' >m.sym

# tree <name> <sdb text> <args>...: reads m.sym with m.sdb; the tree in $dir/tree.txt.
tree() {
  local name=$1 text=$2; shift 2
  printf '%s' "$text" >m.sdb
  expect_status "$name" 0 "==> Confirmed as MOR-VEL Software" "$@" m.sym -omorvel out
  sed -n '/^Global block/,/^Files:/p' "$dir/err.txt" >tree.txt
}

body='[p AUTOSTATIC ]
[d edition pro ]
"1 m.c
[v _s `S5  1 e 4 0 ]
[s S5 tag 4 `i 1 x 2 0
`*.cS5 1 next 2 2 ]
[v _m `i  1 a 2 0 ]
[v _f `(v  1 e 0 0 ]
{
"3
[v _r `c  1 a 1 w ]
[v _k `i  1 a 2 0 ]
"3 m.c
[v _k `i  1 a 2 4 ]
[v _q `*.bS5  1 p 2 0 ]
"9 other.c
} 4 7 1 2
[v _t `[3]S5  1 t 12 ]
'
tree "records" "$body" "$vt" -v -p18F452 -E0
check_contains "records" tree.txt 'extern: _s `struct tag 1' 'struct: S5(tag) = { x `i2 next `*struct tag }' \
  'func: _f() 9-9' '        reg: _r `i1 w 3' '        auto: _k `i2 3' '        param: _q `*struct tag 3' \
  '        filename: "other.c"' 'typedef: _t `[3]struct tag 9'
check "module-level auto dropped" "" "$(grep '_m ' tree.txt)"
check "one filename for a repeated name" "1" "$(grep -c 'filename: "m.c"' tree.txt)"
check "no faked block without -k" "" "$(grep faked tree.txt)"
check "both _k in the body" "2" "$(grep -c 'auto: _k ' tree.txt)"
tree "records -k" "$body" "$vt" -v -k -p18F452
check_contains "records -k" tree.txt '        block: 3-9 (faked)' '            auto: _k `i2 3'

# An unknown mode word under -p: warning 637, the word skipped.
printf '[p AUTOSTATIC NOSUCH ]\n' >m.sdb
expect_status "prefix" 0 '(637) unknown prefix "NOSUCH" in SDB file "m.sdb"' "$vt" -p18F452 m.sym -omorvel out
# A module without an SDB file: an empty scope with -p, error 669 without.
rm -f m.sdb
expect_status "no sdb, -p" 0 "\"m.obj\" 1-1" "$vt" -v -p18F452 m.sym -omorvel out
expect_status "no sdb" 1 "(669) prefix list matched more than one SDB type" "$vt" m.sym -omorvel out

# Fatal messages of the reader: status 1, and no output file.
deep=$(printf '[p ]\n[v _f `(v 1 e 0 0 ]\n'; for i in $(seq 300); do printf '{\n'; done)
while IFS='|' read -r number text; do
  rm -f out.sym
  printf '%b' "$text" >m.sdb
  expect_status "fatal $number" 1 "($number)" "$vt" -p18F452 m.sym -omorvel out
  [ ! -e out.sym ] || { echo "FAIL fatal $number: output left"; fail=1; }
done <<'EOF'
630|[v _x `i 1 e 2 0 ]\n
630|[pAUTOSTATIC ]\n
631|[p ]\n_x\n
627|[p ]\n[v _x `i 1 e 2 0 junk\n
627|[p ]\n[v _x `i 1 e 2
629|[p ]\n[v _x `i 1 q 2 0 ]\n
631|[p ]\n[e E1 colour a b ]\n
631|[p ]\n"x\n
EOF
printf '%s' "$deep" >m.sdb
expect_status "fatal 1642" 1 '(1642) blocks nested deeper than 200 in SDB file "m.sdb" line 203' "$vt" -p18F452 m.sym -omorvel out
printf '[p ]\n"1 m.c\n[v _x `i 1 e 2 0 ]\n  bad\n' >m.sdb
expect_status "631 position" 1 '(631) syntax error at token "bad" in SDB file "m.sdb" line 4 column 3' "$vt" -p18F452 m.sym -omorvel out
printf '[p ]\n[d version 1.1 x ]\n' >m.sdb
expect_status "malformed define" 1 'malformed define in .SDB file m.sdb' "$vt" -p18F452 m.sym -omorvel out2

# Symbol files detected without -i: first lines of the forms the linker writes.
while IFS='|' read -r first detected; do
  printf '%s\n_y 20 0 RAM\n' "$first" >d.sym
  if [ "$detected" = yes ]; then
    expect_status "detect: $first" 0 "" "$vt" d.sym -omorvel d_out
  else
    expect_status "detect: $first" 1 "(605)" "$vt" d.sym -omorvel d_out
  fi
done <<'EOF'
__S0 8000|yes
_fp stk -4|yes
_r reg 3|yes
%segments|yes
_a 10 0 RAM|yes
lonely|no
_a zz|no
EOF
# A stack or register local adds no symbol; a 300-character line is read whole, and the symbols after it
# stay (it ended the input, and they were lost without a message).
long=$(printf 'x%.0s' $(seq 300))
printf '%%locals\nm.c\n_fp stk -4\n_r reg 3\n_a 10 0 RAM\n%s 10 0 RAM\n_after 20 0 RAM\n' "$long" >s.sym
"$vt" s.sym -omorvel s_out 2>/dev/null
check "stk, reg and the long line" "%locals|m.c|_a 10 1 RAM|$long 10 1 RAM|_after 20 1 RAM|" "$(tr '\n' '|' <s_out.sym)"
exit $fail
