#!/usr/bin/env bash
# A real link: a start-up module, a main module and a library, assembled by
# asteron and linked with the placement options the driver writes for a
# PIC18F452. The raw image (-C0) and the hex made from l.obj by purlow must
# equal gpasm's absolute assembly of the same source (every psect placed where
# the symbol file says); the program then runs in gpsim and its results are
# read back from RAM. The symbol file is checked the way the driver reads it,
# and the final listings (the modules are assembled with -l in a folder of
# their own) against the image.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
src=$QUIL18_SOURCE/linker/tests
cd "$dir"
ok() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

mkdir obj
for m in startup main add16 addhigh unused; do
  (cd obj && "$bin/asteron" -l$m.lst -o$m.obj "$src/link/$m.as") || { echo "FAIL: asteron $m"; exit 1; }
done
(cd obj && "$bin/shelvan" r lib.lib unused.obj add16.obj addhigh.obj) || { echo "FAIL: shelvan"; exit 1; }
opts=(-cs -h+l.sym -z -Q18F452 -Ml.map -E1 -ver=QUIL-18#PRO##V9.63PL2
  -ACODE=00h-07FFFh -ACONST=00h-07FFFh -ASMALLCONST=0600h-06FFhx122 -AMEDIUMCONST=0600h-07FFFh
  -ACOMRAM=00h-07Fh -ARAM=080h-0FFh,0100h-01FFhx5 -ABIGRAM=080h-05FFh -AABS1=00h-05FFh
  -ABANK0=080h-0FFh -ABANK1=0100h-01FFh -ABANK2=0200h-02FFh -ABANK3=0300h-03FFh -ABANK4=0400h-04FFh
  -ABANK5=0500h-05FFh -preset_vec=00h,intcode,intcodelo,powerup,init,end_init -pramtop=0600h
  -psmallconst=SMALLCONST -pmediumconst=MEDIUMCONST -pconst=CONST -prparam=COMRAM -pparam0=BANK0
  -pparam1=BANK1 -AFARRAM=00h-00h -prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM
  -pfarbss=FARRAM,fardata=FARRAM -pintsave_regs=BIGRAM,bigbss=BIGRAM,bigdata=BIGRAM -pbss=RAM
  -pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE)
inputs=(obj/startup.obj obj/main.obj obj/lib.lib)
"$bin/bindle" "${opts[@]}" -ol.obj "${inputs[@]}" 2>err.txt || { echo "FAIL: bindle"; cat err.txt; exit 1; }
"$bin/bindle" "${opts[@]}" --norlf -C0 -ol.bin "${inputs[@]}" 2>>err.txt || { echo "FAIL: bindle -C0"; cat err.txt; exit 1; }
ok "no messages" "[ ! -s err.txt ]"

# gpasm's absolute assembly of the same modules at the linked addresses.
awk -f "$src/to_gpasm.awk" l.sym "$src"/link/{startup,main,add16,addhigh}.as >g.asm || fail=1
gpasm -p p18f452 -a inhx32 -o g.hex g.asm >gpasm.txt 2>&1 || { echo "FAIL: gpasm"; cat gpasm.txt; exit 1; }
srec_cat g.hex -intel -o g.bin -binary
ok "raw image equals gpasm's" "cmp -s g.bin l.bin"
"$bin/purlow" l.obj l.hex || fail=1
ok "purlow's hex of l.obj equals gpasm's" "srec_cmp l.hex -intel g.hex -intel"

# The symbol file as the driver reads it: bounds of every global psect, the
# library module nobody needs left out, locals after %locals.
ok "__L and __H of bss" "grep -qx '__Lbss 80 0 RAM' l.sym && grep -qx '__Hbss 84 0 RAM' l.sym"
ok "__L and __H of every psect" \
  "[ \$(grep -c '^__L' l.sym) -eq \$(grep -c '^__H' l.sym) ] && grep -q '^__Lreset_vec 0 ' l.sym"
ok "unused library module not linked" "! grep -q _unused l.sym"
ok "segments and locals" "grep -qx '%segments' l.sym && grep -qx '%locals' l.sym && grep -qx 'obj/main.obj' l.sym"
ok "map class table" "grep -q '^TOTAL           Name          Link     Load   Length  Space' l.map"

# Run it: acc = 0x1234 + 0x1111, result = acc, the table sum 10, low(big); big = 5A A5.
finish=$(awk '$1 == "finish" { print $2 }' l.sym)
cat >run.stc <<STC
load p18f452 $dir/l.hex
p18f452.BreakOnInvalidRegisterWrite = false
p18f452.BreakOnInvalidRegisterRead = false
break e 0x$finish
break c 100000
run
dump r
quit
STC
timeout 60 gpsim -i -c "$dir/run.stc" </dev/null >gpsim.txt 2>&1
ok "acc in access RAM" "grep -q '^0000:  00 0a 45 23' gpsim.txt"
ok "results in bank 0" "grep -q '^0080:  45 23 0a fe' gpsim.txt"
ok "stores through FSR2" "grep -q '^05f0: .* 5a a5 ' gpsim.txt"

# The map as the driver reads it: the Name, Link, Load and Length columns
# measured on the TOTAL header line, then CLASS blocks of psect lines up to
# an empty line where a CLASS line is expected. A psect named once agrees with
# its __L and __H symbols; the lengths of the program-memory classes add up to
# the bytes of gpasm's image.
awk '
  !cols && $1 ~ /^TOTAL/ && /Name/ {
    for (i = 2; i <= NF; i++) for (w in want) if (index($i, want[w]) == 1) col[want[w]] = i - 1
    cols = 1; next
  }
  BEGIN { want[1] = "Name"; want[2] = "Link"; want[3] = "Load"; want[4] = "Length" }
  !cols { next }
  state == 0 && $1 == "CLASS" { class = $2; state = 1; next }
  state == 0 { exit }
  state == 1 && NF == 0 { state = 0; next }
  state == 1 { print class, $col["Name"], $col["Link"], $col["Load"], $col["Length"] }
' l.map >classes.txt
check "map: header columns" "4" "$(awk '$1 == "CODE"' classes.txt | head -1 | awk '{ print NF - 1 }')"
bad=$(awk "$awk_hex"'NR == FNR { v[$1] = hex($2); next }
  { n[$2]++; line[$2] = $0 }
  END { for (p in n) if (n[p] == 1 && ("__L" p) in v) {
          split(line[p], f, " ")
          if (hex(f[3]) != v["__L" p] || hex(f[5]) != v["__H" p] - v["__L" p]) print p } }' \
  l.sym classes.txt)
check "map: psects agree with the symbol file" "" "$bad"
check "map: psects in the table (names whole)" "bigbss bss end_init init rbss reset_vec smallconst text" \
  "$(awk '{ print $2 }' classes.txt | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')"
code=$(awk "$awk_hex"'$1 ~ /CODE|CONST/ { n += hex($5) } END { print n }' classes.txt)
image=$(awk "$awk_hex"'/^:/ && substr($0, 8, 2) == "00" { n += hex(substr($0, 2, 2)) } END { print n }' g.hex)
check "map: program-memory lengths equal the image's bytes" "$image" "$code"

# The final listings, written beside the objects (the records name no folder):
# every line with an address and code words shows the image's bytes there.
check "listings" "obj/add16.lst obj/addhigh.lst obj/main.lst obj/startup.lst" "$(echo obj/*.lst)"
od -An -v -tx1 -w1 l.bin | tr -d ' ' | tr a-f A-F >image.txt
checked=$(awk "$awk_hex"'
  NR == FNR { byte[NR - 1] = $1; next }
  /^[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F] [0-9A-F][0-9A-F][0-9A-F][0-9A-F] / {
    at = hex(substr($0, 1, 6)); n = split(substr($0, 8, 20), w, " ")
    for (i = 1; i <= n; i++) {
      if (length(w[i]) != 4) next
      if (byte[at] != substr(w[i], 3, 2) || byte[at + 1] != substr(w[i], 1, 2)) { print "bad: " $0; exit }
      at += 2
    }
    lines++
  }
  END { print lines + 0 }' image.txt obj/main.lst obj/startup.lst obj/add16.lst obj/addhigh.lst)
check "listing lines that agree with the image (all with code)" 50 "$checked"
check_contains "listing: call with its linked target" obj/main.lst "ECD3 F03F               15  	call	_add16"
# --norlf: no listings.
rm obj/*.lst
"$bin/bindle" "${opts[@]}" --norlf -ol.obj "${inputs[@]}" 2>/dev/null
check "--norlf writes no listing" "" "$(ls obj/*.lst 2>/dev/null)"
exit $fail
