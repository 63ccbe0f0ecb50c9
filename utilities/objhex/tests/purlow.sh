#!/usr/bin/env bash
# purlow against outside references: every text and binary layout of one
# object must give srecord the image the object describes; the Intel HEX
# records of the format's examples byte for byte; -C sums equal srecord's
# checksum filters; a program assembled by gpasm, carried through an object,
# disassembles (gpdasm) into the same instructions and runs in gpsim. Then
# the options and the failures.
source "$QUIL18_SOURCE/tests/testlib.sh"
purlow=$QUIL18_STAGE/bin/purlow
cd "$dir"
obj() {     # obj <name> <description lines...>: an object from its description
  local name=$1; shift
  printf '%s\n' "$@" >"$name.txt"
  "$mkobj" "$name.txt" "$name.obj" || { echo "FAIL mkobj $name"; fail=1; }
}
ref() {     # ref <description> <hex>: the image the TEXT lines describe, as Intel HEX
  python3 - "$1" "$2" <<'EOF'
import sys
image = {}
for line in open(sys.argv[1]):
    w = line.split()
    if w and w[0] == "text":
        # mkobj's byte words: one byte each, or a longer 0x word for a run
        data = b"".join(bytes.fromhex(x[2:]) if x[:2] == "0x" and len(x) > 4 else bytes([int(x, 0)]) for x in w[3:])
        for i, b in enumerate(data):
            image[int(w[1], 0) + i] = b
out, upper = [], None
for a in sorted(image):
    if a >> 16 != upper:
        upper = a >> 16
        r = bytes([2, 0, 0, 4, upper >> 8, upper & 255])
        out.append(":" + (r + bytes([-sum(r) & 255])).hex().upper())
    r = bytes([1, a >> 8 & 255, a & 255, 0, image[a]])
    out.append(":" + (r + bytes([-sum(r) & 255])).hex().upper())
out.append(":00000001FF")
open(sys.argv[2], "w").write("\n".join(out) + "\n")
EOF
}
same() {    # same <name> <file> <format...>: srec_cmp against ref.hex
  local name=$1 file=$2; shift 2
  srec_cmp "$file" "$@" ref.hex -intel >/dev/null 2>&1 || { echo "FAIL $name: image differs"; srec_cmp "$file" "$@" ref.hex -intel -v 2>&1 | head -4; fail=1; }
}
conv() {    # conv args... <object>: purlow's output on standard output
  "$purlow" "$@" o.out && cat o.out
}
run() {     # run <name> <status> <message> args...: status and message (none: silence)
  expect_status "$1" "$2" "$3" "$purlow" "${@:4}"
}

# ---- one object, every layout srecord reads ---------------------------------
obj prog "ident le PIC18" "text 0 text 0x00EF00F012345678" "text 8 text 0x0102030405060708090A0B0C0D0E0F1011121314" \
  "text 0x400 text 0xAABBCC" "text 0x7FFE text 0x5A5A" "text 0x10000 data 0x11223344556677" "text 0x300000 config 0xFF220F0E" \
  "sym 0 0x10 text _main" "start 0" "end"
ref prog.txt ref.hex
"$purlow" prog.obj prog.hex && same "Intel HEX, 02 records" prog.hex -intel
"$purlow" -i prog.obj prog-i.hex && same "Intel HEX, 04 records" prog-i.hex -intel
"$purlow" -16,2 -i prog.obj prog-r.hex && same "Intel HEX -16,2 (pads left out)" prog-r.hex -intel -crop -within ref.hex -intel
srec_cmp prog-r.hex -intel -exclude -within ref.hex -intel <(echo ':00000001FF') -intel >/dev/null 2>&1 &&
  { echo "FAIL -16,2 added no pads"; fail=1; }
check "-16,2 pads are 0xFF" "" "$(srec_cat prog-r.hex -intel -exclude -within ref.hex -intel -o - -intel | grep '^:......00' | grep -v '^:..[0-9A-F]\{4\}00\(FF\)*..$')"
"$purlow" -m prog.obj prog.s19 && same "S-records" prog.s19 -motorola
"$purlow" -ma prog.obj prog-a.s19 && grep -v '^SA ' prog-a.s19 >prog-a2.s19 && same "S-records -MA" prog-a2.s19 -motorola
"$purlow" -tE prog.obj prog.tex && same "extended Tektronix" prog.tex -tektronix-extended
"$purlow" -3,1 -i prog.obj prog-3.hex && same "Intel HEX, 3-byte records" prog-3.hex -intel
obj low "ident le PIC18" "text 0 text 0x00EF00F012345678" "text 0x1C0 text 0x$(printf '%02X' $(seq 1 64))" "text 0x7FFE text 0x5A5A" "start 0" "end"
ref low.txt ref.hex
"$purlow" -t low.obj low.tek && same "Tektronix" low.tek -tektronix
check "Tektronix record length" "30" "$(awk 'length > m { m = length } END { print (m - 11) / 2 }' low.tek)"
srec_cat ref.hex -intel -fill 0 0 0x8000 -o ref.hex -intel
"$purlow" -b low.obj low.bin && same "binary" low.bin -binary
"$purlow" -h low.obj low.h && tail -c +33 low.h >low-h.bin && same "binary behind the HL header" low-h.bin -binary
check "HL header" "484c5155494c31382000000000800000504943313800" "$(head -c 22 low.h | od -An -tx1 | tr -d ' \n')"
obj at100 "ident le PIC18" "text 0x100 text 0x0102" "text 0x120 text 0x0304" "end"
run "data below the -B address" 1 "(418) image too big" -B0x101 at100.obj at100.bin
check "extended Tektronix lines carry their length" "" \
  "$(while read -r l; do [ -z "$l" ] || [ $((16#${l:1:2})) -eq $((${#l} - 1)) ] || echo "$l"; done <prog.tex)"
"$purlow" -ub low.obj low.ubr || { echo "FAIL -UB"; fail=1; }
check "-UB ends in 0xFF" "ff" "$(tail -c 1 low.ubr | od -An -tx1 | tr -d ' ')"

# The executable and debug layouts: each writes its file from a small program.
obj exe "ident le PIC18" "text 0 text 0x00EF00F0" "text 0x40 text 0x2A0EFED7" "sym 8 0x10 text __Htext" "sym 0 0x10 text __Ltext" \
  "sym 0x40 0x10 data __Ldata" "sym 0x44 0x10 data __Hdata" "segment 8 0 0 0 text" "segment 4 0x40 1 0x40 data" "start 0" "end"
for opt in -A -D -U -Ut -x386 -8 -E -P -N -g; do
  run "layout $opt" 0 "" $opt exe.obj exe.out
  [ -s exe.out ] || { echo "FAIL layout $opt: empty file"; fail=1; }
done
check "-P header magic" "1a60" "$(conv -P exe.obj | head -c 2 | od -An -tx1 | tr -d ' ')"
check "-E header magic" "4d5a" "$(conv -E exe.obj | head -c 2 | od -An -tx1 | tr -d ' ')"
check "-U section names" ".text .data .bss" "$(conv -U exe.obj | strings | grep '^\.' | head -3 | tr '\n' ' ' | sed 's/ $//')"
check "-D header text" "MOR-VEL PIC" "$(conv -D exe.obj | head -c 362 | tail -c 11)"

# ---- the Intel HEX records of the format's examples ---------------------------
obj three "ident le PIC18" "text 0x100 text 0x010203" "end"
check "three bytes" ":03010000010203F6" "$(conv three.obj | head -1)"
obj high "ident le PIC18" "text 0x10000 text 0xAA" "end"
check "-I, 64 KB" "$(printf ':020000040001F9\n:01000000AA55\n:020000040000FA\n:00000001FF')" "$(conv -I high.obj | head -4)"
check "02 records" ":020000021000EC" "$(conv high.obj | head -1)"
obj start "ident le PIC18" "text 0x1234 text 0xAA" "start 0x1234" "end"
check "end record with a start address" ":00123401B9" "$(conv start.obj | tail -2 | head -1)"
obj cfg "ident le PIC18" "text 0 text 0x00EF" "text 0x300001 config 0x22" "end"
check "1 MB and above: 04 records without -I" "$(printf ':0200000000EF0F\n:020000040030CA\n:0100010022DC\n:020000040000FA\n:00000001FF')" \
  "$(conv cfg.obj | head -5)"
check "-16,2 pads the single configuration byte with 0xFF" ":02000000FF22DD" "$(conv -16,2 -i cfg.obj | sed -n 3p)"
obj big "ident le PIC18" "text 0 text 0x$(printf '%02X' $(seq 1 40))" "end"
check "-0: 16-byte records" "16 16 8" "$(conv -0 big.obj | grep -v ':00000001FF' | grep . | cut -c2-3 | while read n; do printf '%d ' 0x$n; done | sed 's/ $//')"
obj odd "ident le PIC18" "text 3 text 0x0102030405" "end"
check "-16,4: records at multiples of 4" ":08000000FFFFFF0102030405" "$(conv -16,4 -i odd.obj | head -1 | cut -c1-25)"
obj s2 "ident le PIC18" "text 0x12345 text 0x01" "start 0x12345" "end"
check "S2 records and S804" "$(printf 'S2050123450' ; echo; echo S804)" "$(conv -m s2.obj | sed -n '2p;3p' | cut -c1-11 | sed '2s/\(S804\).*/\1/')"

# ---- checksum list, symbols (the binary layouts: layouts.sh) -------------------------
obj sums "ident le PIC18" "text 0 text 0x$(printf '%02X' $(seq 1 255))" "end"
printf '0 -FF 100\n/* a comment */ 0 -FF 200 -201 +10\n0-FF 300-303\n' >list.txt
"$purlow" -Clist.txt sums.obj sums.hex 2>err.txt || { echo "FAIL -C: status"; fail=1; }
check "-C messages" "$(printf '8-bit checksum 80 placed at 0100\n16-bit checksum 7F90 placed at 0200\n32-bit checksum 7F80 placed at 0300')" "$(cat err.txt)"
for c in "0x100 1 1" "0x300 4 1"; do
  set -- $c
  srec_cat sums.hex -intel -crop 0 0x100 -fill 0 0 0x100 -checksum-positive-le $c -o ref-sum.hex -intel
  srec_cmp sums.hex -intel -crop $1 $(($1 + $2)) ref-sum.hex -intel -crop $1 $(($1 + $2)) >/dev/null 2>&1 ||
    { echo "FAIL -C sum at $1 differs from srecord's"; fail=1; }
done
printf '0 -FF\n' >bad.txt
run "short checksum entry" 1 "(427) syntax error in checksum list" -Cbad.txt sums.obj x.hex
printf '0 -FF 100 -102\n' >bad.txt
run "3-byte destination" 1 "(430) bad checksum specification" -Cbad.txt sums.obj x.hex
obj syms "ident le PIC18" "text 0 text 0x01" "sym 0 0x10 text _main" "sym 0x1F 0 bss _x" "end"
"$purlow" -Ssyms.sym syms.obj syms.hex
check "-S symbol file" "$(printf '0000 _main\n001f _x')" "$(cat syms.sym)"
run "-S without a name" 1 "(673) missing filename after -S option" -S syms.obj syms.hex
run "-S with -MA" 1 "(410) bad combination of options" -Sx.sym -ma syms.obj syms.hex
obj over "ident le PIC18" "text 0 text 0x0102" "text 1 text 0x0203" "text 0 text 0x09" "end"
run "overwritten data" 0 "(1343) hexfile data at address 0x0 (0x01) overwritten with 0x09 (warning)" over.obj over.hex
check "  ... only once per piece" "1" "$(grep -c 1343 err.txt)"
check "  ... the later byte wins, equal bytes stay silent" ":03000000090203EF" "$(head -1 over.hex)"
run "-E<file>: messages appended to the file" 0 "" -Eerr.log over.obj over.hex
check_contains "-E<file>" err.log "(1343) hexfile data at address 0x0"

# ---- bad objects: numbered message, status 1, no output ------------------------
obj good "ident le PIC18" "text 0 text 0x0102" "end"
head -c 12 good.obj >cut.obj
run "truncated" 1 "(425) incomplete record" cut.obj cut.hex
head -c 1 good.obj >cut1.obj
run "no end" 1 "(422) no end record" cut1.obj cut.hex
obj type "ident le PIC18" "raw 0x19" "end"
run "record type 25" 1 "(423) illegal record type" type.obj cut.hex
obj long "ident le PIC18" "rawlen 0x201 1 0" "end"
run "record too long" 1 "(424) record too long" long.obj cut.hex
obj noend "ident le PIC18" "text 0 text 0x01"
run "no END record" 1 "(422) no end record" noend.obj cut.hex
obj reloc "ident le PIC18" "text 0 text 0x0102" "reloc 0 1 text" "end"
run "relocatable object" 1 "(419) object file is not absolute" reloc.obj cut.hex
awk 'BEGIN { print "ident le PIC18"; for (i = 0; i <= 4000; i++) printf "text 0x%X t 0\n", i * 1024; print "end" }' >pages.txt
"$mkobj" pages.txt pages.obj
run "4001 pages" 1 "(418) image too big" pages.obj cut.hex
[ -e cut.hex ] && { echo "FAIL an output file was left after a failure"; fail=1; }
obj hitek "ident le PIC18" "text 0x10000 text 0x01" "end"
run "Tektronix above 64 KB" 1 "(418) image too big" -t hitek.obj cut.hex
run "missing object" 1 "(141) can't open input file \"none.obj\"" none.obj cut.hex
run "three operands" 1 "(529) usage: purlow [-Ssymfile] [object-file [hex-file]]" a b c
run "unknown option" 1 '(168) unknown option "-Q"' -Q good.obj x.hex
run "bad -F" 1 "(402) bad argument to -F" -Fzz good.obj x.hex
run "bad length" 1 "(404) bad maximum length value to -<digits>" -1x good.obj x.hex
run "bad rounding" 1 "(405) bad record size rounding value to -<digits>" -16,3 good.obj x.hex
run "bad -B" 1 "(408) bad argument to -B" -Bxyz good.obj x.hex
run "-W without a level" 1 "(393) missing argument to -W" -W good.obj x.hex
# Options that cannot go together, bad option values, layouts that cannot hold
# the object: name | status | message | arguments.
obj btext "ident le PIC18" "text 0 text 0x01" "sym 0x40 0x10 text __Btext" "end"
obj badgroup "ident le PIC18" "text 0 text 0x0102" "reloc 0 0x82 strings" "end"
while IFS='|' read -r name status message args; do
  run "$name" "$status" "$message" $args
done <<'EOF'
-W below -9|0|(523) argument to -W option (-10) illegal and ignored|-W-10 good.obj x.hex
bad -A|1|(406) bad argument to -A|-Axyz good.obj x.hex
bad -U|1|(407) bad argument to -U|-Uxyz good.obj x.hex
bad -P|1|(409) bad argument to -P|-Pxyz good.obj x.hex
bad -N|1|(409) bad argument to -P|-N1x good.obj x.hex
-E with a file that cannot be opened|1|(403) bad -E option: "no/such/e.log"|-Eno/such/e.log good.obj x.hex
-S with -A|1|(410) bad combination of options|-Sx.sym -A good.obj x.hex
-S with -U|1|(410) bad combination of options|-Sx.sym -U good.obj x.hex
-I with -A|1|(410) bad combination of options|-I -A good.obj x.hex
-8 with -P|1|(410) bad combination of options|-8 -P good.obj x.hex
-E with -N|1|(410) bad combination of options|-E -N good.obj x.hex
-A with -N|1|(410) bad combination of options|-A -N good.obj x.hex
-E: text not at 0|1|(412) text does not start at 0|-E at100.obj x.exe
-N: text not at 0|1|(412) text does not start at 0|-N at100.obj x.exe
-U: __Btext below 168|1|(415) text offset too low in COFF file|-U btext.obj x.cof
-8 -L: an item of neither code nor data|1|(429) bad segment fixups|-8 -L badgroup.obj x.exe
symbol file that cannot be made|1|(141) can't open symbol file "no/such/x.sym"|-Sno/such/x.sym good.obj x.hex
checksum list that cannot be read|1|(141) can't open checksum file "none.txt"|-Cnone.txt good.obj x.hex
output that cannot be made|1|(141) can't open output file "no/such/x.hex"|good.obj no/such/x.hex
EOF
awk 'BEGIN { print "ident le PIC18"; for (i = 0; i <= 128; i++) printf "segment 1 %d 0 0 s%d\n", i, i; print "end" }' >segs.txt
"$mkobj" segs.txt segs.obj && run "129 segments" 1 "(421) too many segments" -g segs.obj x.hex
awk 'BEGIN { print "ident le PIC18\ntext 0 text 0x0102"; for (i = 0; i < 65536; i++) print "reloc 0 2 text"; print "end" }' >relocs.txt
"$mkobj" relocs.txt relocs.obj && run "65536 relocation items" 1 "(420) too many relocation items" -R relocs.obj x.hex
awk 'BEGIN { print "ident le PIC18\ntext 0 text 0x0102"; for (i = 0; i <= 7500; i++) print "reloc 0 0x82 text"; print "end" }' >fixups.txt
"$mkobj" fixups.txt fixups.obj && run "7501 segment fixups" 1 "(428) too many segment fixups" -8 -L fixups.obj x.exe
# Defaults: l.obj into l.hex; -8 alone is a layout, -80 a record length.
cp good.obj l.obj
"$purlow" </dev/null && [ -s l.hex ] || { echo "FAIL l.obj into l.hex"; fail=1; }
check "-80 is a record length" ":020000000102FB" "$(conv -80 good.obj | head -1)"
check "-B with 7 digits is ignored" ":020000000102FB" "$(conv -B1234567 good.obj | head -1)"
"$purlow" -N -Sn.sym syms.obj x.exe && check "-N -S still writes the symbol file" "$(printf '0000 _main\n001f _x')" "$(cat n.sym)"

# ---- a program through an object: gpdasm and gpsim agree ------------------------
cat >prog.asm <<'EOF'
        list p=18f452
        include <p18f452.inc>
        config WDT=OFF, OSC=HS, LVP=OFF
        org 0
        goto main
        org 0x40
main:   movlw 0x2A
        movwf 0x20
        movlw 0x11
        addwf 0x20, f
        clrf 0x21
loop:   incf 0x21, f
        movlw 5
        cpfseq 0x21
        bra loop
done:   bra done
        end
EOF
if gpasm -q prog.asm -o gp.hex >/dev/null 2>&1; then
  python3 - gp.hex prog-gp.txt <<'EOF'
import sys
upper, lines = 0, ["ident le PIC18"]
for l in open(sys.argv[1]):
    l = l.strip()
    n, a, t, d = int(l[1:3], 16), int(l[3:7], 16), int(l[7:9], 16), l[9:9 + 2 * int(l[1:3], 16)]
    if t == 4: upper = int(d, 16) << 16
    if t == 0: lines.append("text 0x%X text 0x%s" % (upper + a, d))
lines += ["start 0", "end"]
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
EOF
  "$mkobj" prog-gp.txt prog-gp.obj
  "$purlow" -i -16,2 prog-gp.obj conv.hex || { echo "FAIL gpasm program: purlow"; fail=1; }
  check "gpdasm of the converted program" "$(gpdasm -p p18f452 gp.hex | grep -v '^;\|^3000')" "$(gpdasm -p p18f452 conv.hex | grep -v '^;\|^3000')"
  srec_cmp conv.hex -intel -crop -within gp.hex -intel gp.hex -intel >/dev/null 2>&1 || { echo "FAIL converted program differs"; fail=1; }
  cat >run.stc <<EOF
load p18f452 $dir/conv.hex
break e 0x52
run
dump r
quit
EOF
  timeout 60 gpsim -i -c "$dir/run.stc" </dev/null >sim.txt 2>&1
  check "gpsim runs the converted program" "3b 05" "$(grep -i '^0020:' sim.txt | awk '{ print tolower($2), tolower($3) }')"
else
  echo "gpasm cannot assemble the test program"; fail=1
fi
exit $fail
