#!/usr/bin/env bash
# An f operand written with the access bank (",c") of an address the linker
# places must lie in the access bank: access RAM below the split, or the
# special function registers from 0xF00 + split to 0xFFF. Elsewhere the
# instruction reaches another byte (the access-bank byte with the same low
# 8 bits), so the link is error 1465 naming the operand and the module, and
# no object stays. The assembler writes the check into the field's
# expression with the chip's split (0x80 on the 18F452, 0x60 without a
# chip). The operands the check passes are stored as before: the linked
# image equals gpasm's absolute assembly of the same code at the addresses
# of the symbol file.
source "$QUIL18_SOURCE/tests/testlib.sh"
need gpasm srec_cat
bin=$QUIL18_STAGE/bin
cd "$dir"
asm() { "$bin/asteron" "$@" || { echo "FAIL: asteron $*"; exit 1; }; }
chip=(-C"$QUIL18_STAGE/dat/quil-18.ini" -18F452)
link=(-ACODE=0-7FFFh -ACOMRAM=0-7Fh -ABANK1=100h-1FFh -pcomram=COMRAM,bank1=BANK1 -Ptext=0)
cat >data.as <<'ASM'
	psect	comram,class=COMRAM,space=1
	global	_near,_mid
_near:	ds	0x70
_mid:	ds	1
	psect	bank1,class=BANK1,space=1
	global	_far
_far:	ds	2
	global	_LATX,_high
_LATX	equ	0F8Ah
_high	equ	090h
ASM
asm "${chip[@]}" -odata.obj data.as

# case | instruction | chip options of the assembler ("chip" or "none") | expected message ("" when none)
while IFS='|' read -r name insn how text; do
  [ -z "$name" ] && continue
  printf '\tpsect\ttext,class=CODE,delta=2\n\tglobal\t_near,_mid,_far,_LATX,_high\nstart:\t%s\n\treturn\n\tend\tstart\n' "$insn" >code.as
  if [ "$how" = chip ]; then asm "${chip[@]}" -ocode.obj code.as; else asm -ocode.obj code.as; fi
  rm -f l.obj
  if [ -n "$text" ]; then
    expect_status "$name" 1 "$text" "$bin/bindle" "${link[@]}" -ol.obj data.obj code.obj
    [ ! -e l.obj ] || { echo "FAIL $name: object left"; fail=1; }
  else
    expect_status "$name" 0 "" "$bin/bindle" "${link[@]}" -ol.obj data.obj code.obj
  fi
done <<'CASES'
banked object through the access bank|movwf _far,c|chip|(1465) "_far" (0x100) is used through the access bank but lies outside it (below 0x80, or 0xF80 to 0xFFF) at 0x0 (code.obj)
second byte, bit form|bsf _far+1,3,c|chip|(1465) "_far+1" (0x101) is used through the access bank but lies outside it
address above the split|btg _high,0,a|chip|(1465) "_high" (0x90) is used through the access bank but lies outside it (below 0x80
access RAM of the 18F452|movwf _mid,c|chip|
access RAM without a chip (split 0x60)|movwf _mid,c|none|(1465) "_mid" (0x70) is used through the access bank but lies outside it (below 0x60, or 0xF60 to 0xFFF)
special function register|movf _LATX,w,c|chip|
banked object with the bank|movwf _far,b|chip|
masked address|movwf (_far)&0ffh,c|chip|
CASES

# The operands the check passes keep their values: the same code assembled
# by gpasm at the linked addresses gives the same image.
printf '\tpsect\ttext,class=CODE,delta=2\n\tglobal\t_near,_mid,_far,_LATX\nstart:\n' >good.as
printf '\tmovwf\t_near,c\n\tmovwf\t_mid+1-1,c\n\tmovf\t_LATX,w,c\n\tclrf\t_near+5,c\n\tmovwf\t_far,b\n\treturn\n\tend\tstart\n' >>good.as
asm "${chip[@]}" -ogood.obj good.as
"$bin/bindle" "${link[@]}" -H+l.sym -C0 -ol.bin data.obj good.obj 2>err.txt || { echo "FAIL: good link"; cat err.txt; fail=1; }
near=$(awk '$1 == "_near" { print $2 }' l.sym) mid=$(awk '$1 == "_mid" { print $2 }' l.sym)
far=$(awk '$1 == "_far" { print $2 }' l.sym)
cat >g.asm <<ASM
	processor p18f452
	org	0
	movwf	0x$near, 0
	movwf	0x$mid, 0
	movf	0xF8A, 0, 0
	clrf	0x$near + 5, 0
	movwf	0x$far & 0xFF, 1
	return	0
	end
ASM
gpasm -p p18f452 -a inhx32 -o g.hex g.asm >gpasm.txt 2>&1 || { echo "FAIL: gpasm"; cat gpasm.txt; exit 1; }
srec_cat g.hex -intel -o g.bin -binary
check "image equals gpasm's" "$(od -An -tx1 g.bin)" "$(od -An -tx1 l.bin)"
exit $fail
