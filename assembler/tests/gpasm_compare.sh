#!/usr/bin/env bash
# Every PIC18 instruction form, assembled by asteron and by gpasm as absolute
# code: the two program memory images must be equal byte for byte. Then gpdasm
# disassembles asteron's image and asteron assembles that listing again to the
# same image.
source "$QUIL18_SOURCE/tests/testlib.sh"
asteron=$QUIL18_STAGE/bin/asteron

# The body both assemblers read: decimal numbers, gpasm's operand spellings.
body() {
  local fda="addwf addwfc andwf comf decf decfsz dcfsnz incf incfsz infsnz iorwf movf rlcf rlncf rrcf rrncf subfwb subwf subwfb swapf xorwf"
  local fa="clrf cpfseq cpfsgt cpfslt movwf mulwf negf setf tstfsz"
  local bits="bcf bsf btfsc btfss btg"
  echo "	org 0x4000"
  echo "back:"
  for m in $fda; do
    for f in 0x00 0x20 0x7F 0x80 0xA5 0xF80 0xFE8 0xFFF; do
      for ops in "" ",w" ",f" ",0" ",1" ",w,0" ",w,1" ",f,0" ",f,1" ",0,0" ",1,1" ",w,a" ",f,b" ",W,A" ",F,B"; do
        echo "	$m $f$ops"
      done
    done
  done
  for m in $fa; do
    for f in 0x00 0x5F 0x80 0x1A5 0xF60 0xFD8; do
      for ops in "" ",0" ",1" ",a" ",b"; do echo "	$m $f$ops"; done
    done
  done
  for m in $bits; do
    for b in 0 1 2 3 4 5 6 7; do
      for ops in "0x10,$b" "0xFD8,$b" "0x90,$b" "0x33,$b,0" "0x33,$b,1" "0x44,$b,b"; do echo "	$m $ops"; done
    done
  done
  for m in addlw andlw iorlw movlw mullw sublw xorlw retlw; do
    for k in 0 1 0x7F 0x80 0xAA 255 "'A'" "low 0x1234" "high 0x1234"; do echo "	$m $k"; done
  done
  for k in 0 1 7 15; do echo "	movlb $k"; done
  for n in 0 1 2; do for k in 0 0x123 0xFFF 0x80; do echo "	lfsr $n,$k"; done; done
  for s in 0x000 0x020 0xFFF 0xF80; do for d in 0x001 0x5FF 0xFE8; do echo "	movff $s,$d"; done; done
  for m in clrwdt daw nop pop push reset sleep; do echo "	$m"; done
  for m in return retfie; do for s in "" " 0" " 1"; do echo "	$m$s"; done; done
  for t in "*" "*+" "*-" "+*"; do echo "	tblrd$t"; echo "	tblwt$t"; echo "	tblrd $t"; echo "	TBLWT $t"; done
  for t in back fwd 0x0 0x7FFE 0x2000 0x1001 "back+0x1000"; do
    echo "	goto $t"; echo "	call $t"; echo "	call $t,0"; echo "	call $t,1"
  done
  for m in bc bn bnc bnn bnov bnz bov bz; do echo "	$m near"; echo "	$m \$"; echo "	$m \$+2"; done
  echo "near:"
  echo "	bra \$-20"
  echo "	rcall \$+30"
  echo "	bra near"
  echo "	rcall near"
  echo "	db 1,2,3,0x80,255,'x'"
  echo "	db \"abc\",0"
  echo "	dw 0x1234,65535,0,back,fwd"
  echo "fwd:"
  echo "	nop"
  echo "	org 0x0100"
  echo "r8:"
  for m in bc bn bnc bnn bnov bnz bov bz; do echo "	$m r8"; done
  echo "	org 0x0100+2+2*127-16"
  for m in bc bn bnc bnn bnov bnz bov bz; do echo "	$m r8"; done
  echo "	org 0x0300"
  echo "	bra r8"
  echo "	org 0x0100+2+2*1023-8"
  echo "	bra r8"
  echo "	rcall r8"
  echo "	org 0x1000"
  echo "	bra \$+2+2*1023"
  echo "	rcall \$+2-2*1024"
  echo "	bc \$+2+2*127"
  echo "	bnz \$+2-2*128"
}

{ echo "	list p=18f452"; echo "	radix dec"; body; echo "	end"; } >"$dir/g.asm"
{ echo "	processor 18F452"; body; echo "	end"; } >"$dir/a.asm"
gpasm -q -a inhx32 -o "$dir/g.hex" "$dir/g.asm" >"$dir/gpasm.log" 2>&1 || { echo "FAIL gpasm"; grep -i error "$dir/gpasm.log" | head; exit 1; }
"$asteron" -C"$PWD/tests/chip.ini" -18F452 --hex="$dir/a.hex" -o"$dir/a.obj" "$dir/a.asm" || { echo "FAIL asteron exit $?"; exit 1; }
if ! srec_cmp "$dir/g.hex" -intel "$dir/a.hex" -intel; then
  echo "FAIL images differ"; fail=1
  srec_cat "$dir/g.hex" -intel -o "$dir/g.txt" -hex_dump; srec_cat "$dir/a.hex" -intel -o "$dir/a.txt" -hex_dump
  diff "$dir/g.txt" "$dir/a.txt" | head -20
fi
echo "compared $(grep -c . "$dir/a.asm") lines"
# Every form of the reference table is among them.
forms=$(awk '!seen[tolower($1)]++ { print tolower($1) }' "$dir/a.asm")
for m in $(awk -F'\t' 'NR > 1 { print $1 }' tests/pic18-isa.tsv); do
  printf '%s\n' "$forms" | grep -qxF -- "$m" || { echo "FAIL $m is not compared with gpasm"; fail=1; }
done

# Lengthened branches: asteron's far branches equal gpasm's hand-written long forms.
far_body() {   # far_body <long>: the same program, branches short (asteron) or long
  echo "	org 0"
  echo "top:"
  for m in bc:bnc bn:bnn bnc:bc bnn:bn bnov:bov bnz:bz bov:bnov bz:bnz; do
    if [ "$1" = long ]; then echo "	${m#*:} \$+6"; echo "	goto far"; else echo "	${m%:*} far"; fi
  done
  if [ "$1" = long ]; then echo "	goto far"; echo "	call far,0"; else echo "	bra far"; echo "	rcall far"; fi
  echo "	bz top"
  echo "	org 0x3000"
  echo "far:"
  if [ "$1" = long ]; then echo "	bnz \$+6"; echo "	goto top"; else echo "	bz top"; fi
  echo "	end"
}
{ echo "	list p=18f452"; echo "	radix dec"; far_body long; } >"$dir/fg.asm"
{ echo "	processor 18F452"; far_body short; } >"$dir/fa.asm"
gpasm -q -a inhx32 -o "$dir/fg.hex" "$dir/fg.asm" >/dev/null 2>&1 || { echo "FAIL gpasm far"; fail=1; }
"$asteron" --hex="$dir/fa.hex" -o"$dir/fa.obj" "$dir/fa.asm" || { echo "FAIL asteron far"; fail=1; }
srec_cmp "$dir/fg.hex" -intel "$dir/fa.hex" -intel || { echo "FAIL lengthened branches differ"; fail=1; }

# gpdasm gives the instructions back, and asteron reads what it writes.
gpdasm -p18f452 -s "$dir/a.hex" >"$dir/d.lst" 2>&1 || { echo "FAIL gpdasm"; fail=1; }
grep -c 'movff' "$dir/d.lst" >/dev/null || { echo "FAIL gpdasm shows no movff"; fail=1; }
# gpdasm -s writes assembly source; drop its gpasm-only header lines.
{ echo "	processor 18F452"; grep -v -i -E '^[[:space:]]*(processor|radix|include)' "$dir/d.lst"; } >"$dir/d.asm"
"$asteron" -C"$PWD/tests/chip.ini" -18F452 --hex="$dir/d.hex" -o"$dir/d.obj" "$dir/d.asm" || { echo "FAIL asteron on gpdasm output"; fail=1; }
srec_cmp "$dir/a.hex" -intel "$dir/d.hex" -intel || { echo "FAIL gpdasm round trip differs"; fail=1; }
exit $fail
