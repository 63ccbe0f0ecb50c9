#!/usr/bin/env bash
# The call graph: argument and auto areas laid out in one psect so that
# functions never active together share space, the area symbols, the printed
# graph with its depth estimate in the map (-Cs, -Cf, -Cc, -Cn), recursion
# (471), a function in two call graphs (472), never-called functions (520),
# alignment groups (aligned again until nothing moves; 1238), indirect calls,
# -K, the call-depth limit (521) and the graph carried over into relocatable
# output (-R).
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
src=$QUIL18_SOURCE/linker/tests/callgraph
cd "$dir"
for m in overlay recursion align align_moves align_chain; do
  "$bin/asteron" -o$m.obj "$src/$m.as" || { echo "FAIL: asteron $m"; exit 1; }
done
place=(-ACOMRAM=0-7Fh -ACODE=0-7FFFh -Pcstack=COMRAM)

# sym <name>: its value in l.sym.
sym() { awk -v s="$1" '$1 == s { print $2; exit }' l.sym; }
# graph: the call-graph block of l.map.
graph() { sed -n '/^Call graph/,/Name          Link/p' l.map | sed '$d'; }

# _main calls _f and _g: their argument areas start together after _main's autos.
expect_status "overlay" 0 "" "$bin/bindle" "${place[@]}" -H+l.sym -Ml.map overlay.obj
check "overlay: areas" "0 2 3 2 4 8" "$(sym ??_main) $(sym ?a_f) $(sym ??_f) $(sym ?a_g) $(sym ??_g) $(sym __Hcstack)"
check "overlay: short form" "Call graph: (short form)

*_main size 0,2 offset 0
     _f size 1,3 offset 2
*    _g size 2,4 offset 2

Estimated maximum call depth: 1" "$(graph)"
expect_status "overlay -Cc" 0 "" "$bin/bindle" "${place[@]}" -Cc -H+l.sym -Ml.map overlay.obj
check "overlay: critical paths" "Call graph (critical paths only):

*_main size 0,2 offset 0
*    _g size 2,4 offset 2

Estimated maximum call depth: 1" "$(graph)"
expect_status "overlay -Cn" 0 "" "$bin/bindle" "${place[@]}" -Cn -H+l.sym -Ml.map overlay.obj
check "overlay: suppressed" "Call graph suppressed" "$(graph)"
check "overlay: -Cn still lays out" "4 8" "$(sym ??_g) $(sym __Hcstack)"
# -K: calls ignored, every function with sizes is a root; roots never overlap.
expect_status "overlay -K" 0 "" "$bin/bindle" "${place[@]}" -K -H+l.sym -Ml.map overlay.obj
check "-K: roots one after another" "0 2 3 6 8 C" "$(sym ??_main) $(sym ?a_f) $(sym ??_f) $(sym ?a_g) $(sym ??_g) $(sym __Hcstack)"

# Recursion and a function called from two roots.
expect_status "recursion" 1 "(471) recursive function calls: r -> r" "$bin/bindle" "${place[@]}" -H+l.sym recursion.obj
check_contains "two call graphs" err.txt \
  '(472) non-reentrant function "h" appears in multiple call graphs: rooted at "main" and "isr"'
check "recursion reported once" 1 "$(grep -c '(471)' err.txt)"

# Alignment groups: _f and _k start their arguments at one offset; _u is
# never called (520, shown at warning level -3) and gets areas at 0.
expect_status "align" 0 "" "$bin/bindle" "${place[@]}" -H+l.sym align.obj
check "align: common offset" "8 8 B" "$(sym ?a_f) $(sym ?a_k) $(sym __Hcstack)"
check "align: never called" "0 2" "$(sym ?a_u) $(sym ??_u)"
expect_status "never called" 0 '(520) function "u" is never called' "$bin/bindle" -W-3 "${place[@]}" -H+l.sym align.obj
# Aligning one group moves a member of a group aligned before: both hold at
# the end. A group whose member calls another of it cannot hold: 1238.
expect_status "align moves" 0 "" "$bin/bindle" "${place[@]}" -H+l.sym align_moves.obj
check "align moves: both groups" "8 8 5 5" "$(sym ?a_p) $(sym ?a_q) $(sym ?a_x) $(sym ?a_y)"
expect_status "align chain" 1 "(1238) FNALIGN failure on _b" "$bin/bindle" "${place[@]}" -H+l.sym align_chain.obj

# Objects written record by record: the call-depth limit of FNCONF, indirect
# calls and the -R round trip. str: a name as bytes; u16, u32: little-endian.
str() { printf '0x%s00' "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"; }
u16() { printf '%d %d' $(($1 & 255)) $(($1 >> 8)); }
u32() { printf '%d %d %d %d' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $(($1 >> 24)); }
size() { echo "5 $(str $1) $(u32 $2) $(u32 $3)"; }
call() { echo "1 $(str $1) $(str $2)"; }
cat >chain.txt <<EOF2
ident le PIC18 3 5
psect 0x10 text
psect 0x10 cstack
text 0 text 0 0 0 0 0 0 0 0
sym 0 0x10 text _main
sym 2 0x10 text _a
sym 4 0x10 text _b
sym 6 0x10 text _c
sym 6 0x10 text _p
sym 0 0x16 - ??_c
sym 0 0x16 - ?a_p
raw 13 $(str cstack) $(str '??') $(str '?a') $(u16 2)
raw 12 $(size _main 1 0) $(size _a 1 0) $(size _b 1 0) $(size _c 1 0) $(call _main _a) $(call _a _b) $(call _b _c) 6 $(str _main)
raw 12 $(size _p 2 1) 3 $(str _main) $(u16 7) 3 $(str _a) $(u16 9) 4 $(str _p)
raw 11 $(u16 9) $(str _p)
end
EOF2
$mkobj chain.txt chain.obj || { echo "FAIL: mkobj"; exit 1; }
expect_status "chain" 0 '(521) call depth exceeded by function "c"' \
  "$bin/bindle" -ACOMRAM=0-7Fh -Pcstack=COMRAM -H+l.sym -Ml.map chain.obj
check "chain: graph" "Call graph: (short form)

*_main size 0,1 offset 0
*    _a size 0,1 offset 1
         _b size 0,1 offset 2
             _c size 0,1 offset 3 *** OVERDEEP ***
*        INDIRECT 9
*            _p size 1,2 offset 2
     INDIRECT 7

Estimated maximum call depth: 3
	indeterminate indirect call(s) detected -- this may increase call depth" "$(graph)"
check "chain: areas" "3 2" "$(sym ??_c) $(sym ?a_p)"
chain_graph=$(graph)
# -R carries the graph (sizes, calls, indirect calls, address-taken
# functions, roots, the depth limit) into the output: linked again, it gives
# the same areas.
expect_status "relocatable" 0 "" "$bin/bindle" -R -or.obj chain.obj
expect_status "relinked" 0 '(521) call depth exceeded by function "c"' \
  "$bin/bindle" -ACOMRAM=0-7Fh -Pcstack=COMRAM -H+l.sym -Ml.map -ol2.obj r.obj
check "relinked: areas" "3 2" "$(sym ??_c) $(sym ?a_p)"
check "relinked: graph" "$chain_graph" "$(graph)"
exit $fail
