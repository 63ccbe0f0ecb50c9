#!/usr/bin/env bash
# Whole programs to assembly and through the linker: coriant's file must
# assemble with asteron and link with bindle, and the linker's symbol file
# must show every placed object and every frame apart from each other (the
# frames of functions never active together overlaid), an object too large
# for one bank across banks, the initialised data's image in program memory
# (read back from the Intel HEX with srecord), FNCALL lines for a callee
# without a body, and a separate frame for a function's interrupt-level copy.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need srec_cat gpdasm
src=$QUIL18_SOURCE/codegen/tests/emit
cd "$dir"

# value <name> <symbol>: the symbol's value in decimal (empty when absent).
value() { local v; v=$(e2e_sym "$1" "$2"); [ -n "$v" ] && echo $((16#$v)); }

# frames <name>: "function args-start args-size autos-start autos-size" per FNSIZE line.
frames() {
  local f frame args
  while IFS=, read -r f frame args; do
    echo "$f $(value "$1" "?$f") $args $(value "$1" "??$f") $frame"
  done < <(sed -n 's/^\tFNSIZE\t//p' "$1.as")
}

# disjoint <label> <lines of "name start size">: no two ranges share a byte.
disjoint() {
  local clash
  clash=$(awk '$3 > 0 { n[NR] = $1; s[NR] = $2; e[NR] = $2 + $3 }
    END { for (i in s) for (j in s) if (i < j && s[i] < e[j] && s[j] < e[i]) print n[i] " overlaps " n[j] }' <<<"$2")
  check "$1: disjoint" "" "$clash"
}

# image <name> <address> <count>: the bytes at a program-memory address, in decimal.
image() {
  srec_cat "$1.hex" -intel -crop "$2" $(($2 + $3)) -offset -"$2" -o - -binary | od -An -tu1 | xargs
}

# ---- layout: placement, initialised data and frames ----
e2e_parse "$src/layout.c" layout.parsel 2>/dev/null || { echo "FAIL layout: parse"; exit 1; }
expect_status "layout: coriant" 0 "" e2e_coriant layout.as -W9 -R layout.parsel
e2e_link layout layout.as "$src/ext.as" 2>link.err || { echo "FAIL layout: link"; cat link.err; exit 1; }

check_contains "layout: callee without a body" layout.as $'\tFNSIZE\t_ext,0,4' $'\tFNCALL\t_main,_ext'
check "layout: no zero-size block" "" "$(grep -E '\?_ext[[:space:]]+set' layout.as)"
check_contains "layout: entry through a pointer" layout.as $'fp__target:\n' $'\tgoto\t_target'
objects="_small 4
_fp 2
_zero 1
_big 300
_mid 200
_init1 1
_init2 2
_init3 4
_str_holder 3"
placed=$(while read -r s n; do echo "$s $(value layout "$s") $n"; done <<<"$objects")
stack="rparam $(value layout __Lrparam) $(($(value layout __Hrparam) - $(value layout __Lrparam)))"
disjoint "layout: objects and the compiled stack" "$placed
$stack"
check "layout: every object in data memory" "" "$(awk '$2 == "" || $2 + $3 > 1536 { print $1 }' <<<"$placed")"
mid=$(value layout _mid)
check "layout: 200 bytes in one bank" "$((mid >> 8))" "$(((mid + 199) >> 8))"
big=$(value layout _big)
check "layout: 300 bytes across banks" "yes" "$([ $((big >> 8)) -ne $(((big + 299) >> 8)) ] && echo yes)"

# The initialised-data block lies at __Ldata; its image at __Lidata.
ldata=$(value layout __Ldata)
lidata=$(value layout __Lidata)
for item in "_init1 5" "_init2 52 18" "_init3 68 51 34 17" "_str_holder 72 105 0" "_zero 0"; do
  set -- $item
  at=$(value layout "$1")
  check "layout: $1 in the data block" "yes" "$([ "$at" -ge "$ldata" ] && echo yes)"
  shift
  check "layout: image of ${item%% *}" "$*" "$(image layout $((lidata + at - ldata)) $#)"
done
check "layout: constants" "7 8 9" "$(image layout "$(value layout _tab)" 3)"

# coriant's placement (its --dump) is where the linked program has the objects.
e2e_coriant dump.as -W9 -R --dump layout.parsel >layout.dump 2>/dev/null
mismatch=$(awk '$1 == "placed" { print $2, $4 }' layout.dump | while read -r s a; do
  [ "$(value layout "$s")" = "$((16#$a))" ] || echo "$s"; done)
check "layout: placement as linked" "" "$mismatch"
check "layout: _big spans banks" "yes" "$(grep -q '^placed _big at [0-9A-F]* bank -2$' layout.dump && echo yes)"

# Frames: a caller and its callee never share a byte; mid1 and mid2 are
# never active together, so the linker overlays them.
frames layout >frames.txt
for pair in $(sed -n 's/^\tFNCALL\t//p' layout.as); do
  caller=${pair%,*} callee=${pair#*,}
  ranges=$(awk -v a="$caller" -v b="$callee" '$1 == a || $1 == b { print $1 "-args", $2, $3; print $1 "-autos", $4, $5 }' frames.txt)
  disjoint "layout: frames of $caller and $callee" "$ranges"
done
check "layout: overlaid frames" "$(awk '$1 == "_mid1" { print $2 }' frames.txt)" "$(awk '$1 == "_mid2" { print $2 }' frames.txt)"

# The debug file gives the autos the offsets of the assembly's equates.
e2e_coriant sdb.as -W9 -R -Dlayout.sdb layout.parsel 2>/dev/null
check_contains "layout: offsets in the debug file" layout.sdb '[v _u `i  1 a 2 0 ]' '[v _v `i  1 a 2 2 ]'
check_contains "layout: offsets in the assembly" layout.as $'leaf2@v\tequ\t??_leaf2+2'

# Without -R the zero initialiser makes _zero uninitialised (the start-up
# code clears RAM).
expect_status "layout: coriant without -R" 0 "" e2e_coriant plain.as -W9 layout.parsel
check "layout: zero initialiser without -R" "" "$(sed -n '/^\tpsect\tdata0/,/^\tpsect/p' plain.as | grep '^_zero:')"

# ---- a deep call tree: no two frames that can be live together overlap ----
e2e_parse "$src/deep.c" deep.parsel 2>/dev/null || { echo "FAIL deep: parse"; exit 1; }
expect_status "deep: coriant" 0 "" e2e_coriant deep.as -W9 deep.parsel
e2e_link deep deep.as 2>link.err || { echo "FAIL deep: link"; cat link.err; fail=1; }
frames deep >frames.txt
# Every pair of a function and one it reaches through calls (the transitive
# closure of the FNCALL lines) may be live together; their areas must not meet.
clash=$(sed -n 's/^\tFNCALL\t//p' deep.as | awk -F, -v frames=frames.txt '
  { callees[$1] = callees[$1] " " $2; names[$1]; names[$2] }
  function reach(f, g,   n, list, i) {
    n = split(callees[f], list, " ")
    for (i = 1; i <= n; i++) if (!((g, list[i]) in seen)) { seen[g, list[i]] = 1; reach(list[i], g) }
  }
  END {
    while ((getline line < frames) > 0) { split(line, w, " "); as[w[1]] = w[2]; an[w[1]] = w[3]; us[w[1]] = w[4]; un[w[1]] = w[5] }
    for (f in names) reach(f, f)
    for (k in seen) {
      split(k, p, SUBSEP); a = p[1]; b = p[2]
      if (a == b) { print "recursion " a; continue }
      if (as[a] == "" || as[b] == "") { print "no area for " a " or " b; continue }
      if (meets(as[a], an[a] + un[a], as[b], an[b] + un[b])) print a " and " b
      pairs++
    }
    print "checked " (pairs >= 20 ? "enough" : pairs) " pairs"
  }
  function meets(s1, n1, s2, n2) { return n1 > 0 && n2 > 0 && s1 < s2 + n2 && s2 < s1 + n1 }' | sort)
check "deep: live frames apart" "checked enough pairs" "$clash"
check "deep: siblings share" "$(value deep ?_l2a)" "$(value deep ?_l2b)"
check "deep: linker's call graph six deep" "yes" "$(grep -q 'Estimated maximum call depth: 5' deep.map && echo yes)"

# ---- levels: a copy per interrupt level ----
e2e_parse "$src/levels.c" levels.parsel 2>/dev/null || { echo "FAIL levels: parse"; exit 1; }
expect_status "levels: coriant" 0 "" e2e_coriant levels.as -W9 levels.parsel
e2e_link levels levels.as 2>link.err || { echo "FAIL levels: link"; cat link.err; exit 1; }
check_contains "levels: the copy" levels.as $'_bump:' $'i1_bump:' $'\tFNBREAK i1_bump,intlevel1' \
  $'\tFNCALL\t_main,_bump' $'\tFNCALL\t_isr,i1_bump' $'\tFNCALL\tintlevel1,_isr' $'\tFNROOT\tintlevel1'
frames levels >frames.txt
disjoint "levels: frames of both copies" "$(awk '$1 ~ /bump$/ { print $1 "-args", $2, $3; print $1 "-autos", $4, $5 }' frames.txt)"
# The low priority returns without the fast registers: it saves status and wreg first.
check_contains "levels: saved bsr" levels.as $'\tmovff\tstatus+0,saved_regsl+0' $'\tmovff\twreg+0,saved_regsl+1' \
  $'\tmovff\tbsr+0,saved_regsl+2' $'saved_bsrl\tequ\tsaved_regsl+2' \
  $'\tmovff\tbsr+0,saved_regsh+0' $'saved_bsrh\tequ\tsaved_regsh+0'
check "levels: saved bsr linked" "yes" "$([ -n "$(value levels saved_bsrl)" ] && echo yes)"
# The first parameter arrives in wreg and is stored to its slot on entry, in each copy.
check_contains "levels: wreg parameter stored" levels.as $'\tmovwf\t(bump@k),c' $'\tmovwf\t(i1bump@k),c'

# ---- a function entered from outside C ----
e2e_parse "$src/outside.c" outside.parsel 2>/dev/null || { echo "FAIL outside: parse"; exit 1; }
expect_status "outside: coriant" 0 "" e2e_coriant outside.as -W9 -B_entry outside.parsel
check_contains "outside: names" outside.as $'_entry:' $'_helper:' $'i3_helper:' $'\tFNCALL\t_entry,i3_helper' \
  $'\tFNCALL\tintlevel3,_entry'
e2e_link outside outside.as 2>link.err || { echo "FAIL outside: link"; cat link.err; fail=1; }

# ---- calls through a pointer ----
e2e_parse "$src/pointers.c" pointers.parsel 2>/dev/null || { echo "FAIL pointers: parse"; exit 1; }
expect_status "pointers: coriant" 0 "" e2e_coriant pointers.as -W9 pointers.parsel
check_contains "pointers: aligned targets" pointers.as $'\tFNALIGN\t_add,_sub' $'sp__op\tequ\t?_add'
e2e_link pointers pointers.as 2>link.err || { echo "FAIL pointers: link"; cat link.err; fail=1; }
check "pointers: one argument block" "$(value pointers ?_add) $(value pointers ?_add)" "$(value pointers ?_sub) $(value pointers sp__op)"

# ---- a function placed at an address ----
e2e_parse "$src/absolute.c" absolute.parsel 2>/dev/null || { echo "FAIL absolute: parse"; exit 1; }
expect_status "absolute: coriant" 0 "" e2e_coriant absolute.as -W9 absolute.parsel
e2e_link absolute absolute.as 2>link.err || { echo "FAIL absolute: link"; cat link.err; fail=1; }
check "absolute: function address" "$((0x200))" "$(value absolute _at200)"

# gpdasm, an outside disassembler, reads the interrupt entry and exits back
# from the linked image.
gpdasm -p18f452 levels.hex >levels.dis
saved=$(printf '%x' $((16#$(e2e_sym levels saved_regsl) + 2)))   # bsr's slot on the low priority
check "levels: bsr saved (gpdasm)" "1" "$(grep -cE "movff +0xfe0, 0x0*$saved\$" levels.dis)"
check "levels: bsr restored (gpdasm)" "1" "$(grep -cE "movff +0x0*$saved, 0xfe0\$" levels.dis)"
for k in bump@k i1bump@k; do
  at=$(e2e_sym levels "$k" | tr 'A-F' 'a-f' | sed 's/^0*//')
  check "levels: $k stored (gpdasm)" "1" "$(grep -cE "movwf +0x0*${at:-0}, 0x0\$" levels.dis)"
done
check "levels: bsr saved on both priorities (gpdasm)" "2" "$(grep -cE 'movff +0xfe0, ' levels.dis)"
check "levels: both returns (gpdasm)" "retfie 0x0
retfie 0x1" "$(grep -oE 'retfie +0x[01]' levels.dis | tr -s ' ' | sort)"

# ---- chip options and placement failures ----
expect_status "bad chip line" 1 "(680) bad format for -P option" "$bin/coriant" -PPIC18F452,1,2 -A bad.as layout.parsel
expect_status "no RAM" 1 "(1246) no RAM defined for variable placement" \
  "$bin/coriant" -PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-7Fh -A none.as layout.parsel
check "no RAM: no output" "" "$(ls none.as 2>/dev/null)"
expect_status "RAM too small" 1 "(1250) could not find space (300 bytes) for variable big" \
  "$bin/coriant" -W9 -PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-7Fh -PRAM=080h-0FFh -A small.as layout.parsel
check "RAM too small: no output" "" "$(ls small.as 2>/dev/null)"
e2e_parse "$src/near.c" near.parsel 2>/dev/null || { echo "FAIL near: parse"; exit 1; }
expect_status "near objects beyond access RAM" 1 "(1249) could not find space (100 bytes) for variable n2 in access bank" \
  e2e_coriant near.as -W9 near.parsel
# The data block finds no run after the array; placed first it leaves the array none: one message, no output.
e2e_parse "$src/bigdata.c" bigdata.parsel 2>/dev/null || { echo "FAIL bigdata: parse"; exit 1; }
expect_status "data block and array beyond RAM" 1 "(1250) could not find space (600 bytes) for variable big" \
  e2e_coriant bigdata.as -W9 bigdata.parsel
check "data block and array beyond RAM: one message" "1" "$(grep -c 'could not find space' "$dir/err.txt")"
check "data block and array beyond RAM: no output" "" "$(ls bigdata.as 2>/dev/null)"
expect_status "stack depth" 0 '(1258) possible stack overflow when calling function "leaf1"' \
  "$bin/coriant" -W-9 -PPIC18F452,1,0x7FFF,0,1,0 -PCOMRAM=0-7Fh "-PRAM=$e2e_ram_banks" -A deep.as layout.parsel
exit $fail
