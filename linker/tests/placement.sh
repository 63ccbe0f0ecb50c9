#!/usr/bin/env bash
# Placement: -P positioning (explicit, catenated, top-down, load addresses),
# automatic allocation in classes (several ranges, alignment, overrun, TOP
# ranges, bit psects, overlaid psects, a psect that fits nowhere), and the
# failures of bad links: each case names the symbols it expects in the symbol
# file, or the message and exit status, and a failed link leaves no output
# object.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"

# asm <name>: assembles standard input into <name>.obj.
asm() { cat >"$1.as"; "$bin/asteron" -o"$1.obj" "$1.as" || { echo "FAIL: asteron $1"; exit 1; }; }
# expect <case> <symbol=value>... -- <bindle arguments>: a good link and its symbols.
expect() {
  local name=$1; shift
  local want=()
  while [ "$1" != "--" ]; do want+=("$1"); shift; done
  shift
  rm -f l.obj l.sym
  if ! "$bin/bindle" -H+l.sym "$@" >out.txt 2>&1; then echo "FAIL: $name: bindle failed"; cat out.txt; fail=1; return; fi
  for w in "${want[@]}"; do
    local s=${w%%=*} v=${w#*=}
    check "$name: $s" "$v" "$(awk -v s="$s" '$1 == s { print $2; exit }' l.sym)"
  done
}
# refuse <case> <message number> -- <bindle arguments>: exit 1, the message, no output.
refuse() {
  local name=$1 number=$2; shift 3
  rm -f l.obj
  expect_status "$name" 1 "($number)" "$bin/bindle" "$@"
  check "$name: no output" "" "$(ls l.obj 2>/dev/null)"
}
# warn <case> <message number> -- <bindle arguments>: exit 0 with the warning.
warn() {
  local name=$1 number=$2; shift 3
  expect_status "$name" 0 "($number)" "$bin/bindle" "$@"
}

asm ab <<'AS'
	psect	a,class=CODE,reloc=2
	psect	b,class=CODE,reloc=2
	psect	c,class=CODE,reloc=100h
	GLOBAL	in_a,in_b,in_c
	PSECT	a
in_a:	ds	10h
	PSECT	b
in_b:	ds	20h
	PSECT	c
in_c:	db	1,2,3,4,5,6,7,8
	END
AS
asm ram <<'AS'
	psect	big,class=RAM,space=1
	psect	small,class=RAM,space=1
	psect	flags,class=RAM,bit,space=1
	GLOBAL	v_big,v_small,v_flag
	PSECT	big
v_big:	ds	90h
	PSECT	small
v_small:	ds	70h
	PSECT	flags
v_flag:	ds	11
	END
AS
asm wide <<'AS'
	psect	wide,class=X
	GLOBAL	v_wide
	PSECT	wide
v_wide:	ds	180h
	END
AS
asm start <<'AS'
	psect	text,class=CODE,reloc=2
	GLOBAL	_main,undefined_one
	PSECT	text
_main:	call	undefined_one
	END	_main
AS
asm dup <<'AS'
	psect	text,class=CODE,reloc=2
	GLOBAL	_main
	PSECT	text
_main:	nop
	END
AS

# Two modules contribute to one overlaid psect (ovrld, object flag 0x40): both
# parts start at its beginning, its size is the larger part, and it is placed
# in its class like any other psect (here after nothing, before rbss).
asm ov1 <<'AS'
	psect	temp,ovrld,class=COMRAM,space=1
	psect	rbss,class=COMRAM,space=1
	GLOBAL	t_one,r_one
	PSECT	rbss
r_one:	ds	2
	PSECT	temp
t_one:	ds	4
	END
AS
asm ov2 <<'AS'
	psect	temp,ovrld,class=COMRAM,space=1
	GLOBAL	t_two,t_two_end
	PSECT	temp
t_two:	ds	5
t_two_end:	ds	1
	END
AS

# -P: explicit, catenated, top-down, load addresses.
expect explicit-catenate __La=100 __Lb=110 __Lc=200 -- -Pa=100h,b,c ab.obj
expect top-down __La=7FF0 __Lb=7FD0 -- -Pa=-8000h,b,c=1000h ab.obj
expect load-address __La=1000 __Ba=2000 __Lb=1010 __Bb=2010 -- -Pa=1000h/2000h,b,c ab.obj
expect load-given __La=100 __Ba=100 -- -Pa=100h/100h,b,c ab.obj
expect joined __La=100 in_b=110 __Lc=200 -- -Pa+b=100h,c ab.obj
expect minimum __La=400 -- -Pa=0+400h,b,c ab.obj
# Automatic allocation: the larger psect first, each in the first range it fits.
expect several-ranges v_big=100 v_small=80 -- -ARAM=080h-0FFh,0100h-01FFh -Pa=0,b,c ab.obj ram.obj
# A bit psect counts bits: its link address is 8 times its load address.
expect bit-psect v_flag=780 -- -ARAM=080h-0FFh,0100h-01FFh -Pa=0,b,c ab.obj ram.obj
# Alignment: c (reloc=100h) goes to the next multiple of 100h.
expect alignment in_c=300 -- -ACODE=0210h-0FFFh -Pa=0,b ab.obj
# Overrun: 180h bytes in 0-FFh with room up to 1FFh end at 1FFh.
expect overrun v_wide=80 -- -AX=0-0FFh-01FFh wide.obj
# TOP: a range whose start another class's range overlaps fills from its top.
expect top-range in_a=7FF0 -- -ACODE=0-7FFFh -ACONST=0-0FFh -Pb=0,c ab.obj
# Overlaid psects: placed by class, each module's part at offset 0.
expect overlaid t_one=20 t_two=20 t_two_end=25 __Ltemp=20 __Htemp=26 r_one=26 -- -ACOMRAM=20h-7Fh ov1.obj ov2.obj
expect overlaid-positioned t_one=40 t_two=40 __Htemp=46 -- -ACOMRAM=20h-7Fh -Ptemp=40h ov1.obj ov2.obj
"$bin/bindle" -ACOMRAM=20h-7Fh -Ml.map ov1.obj ov2.obj >/dev/null 2>&1
check "overlaid: map lines at offset 0" "ov1.obj         temp            20       20        4      20     1
ov2.obj         temp            20       20        6      20     1" "$(grep -E '^ov[12].obj' l.map)"
# A psect that fits nowhere: 593, then catenated; the link fails.
refuse fits-nowhere 593 -- -ARAM=080h-0FFh -Pa=0,b,c ab.obj ram.obj
refuse undefined 499 -- -ACODE=0-7FFFh start.obj
refuse defined-twice 482 -- -ACODE=0-7FFFh -Uundefined_one start.obj dup.obj
refuse never-defined 450 -- -Pnothing=100h ab.obj
refuse positioned-twice 493 -- -Pa=100h,a=200h ab.obj
refuse bad-a-spec 444 -- -ACODE=0,100h ab.obj
refuse bad-p-origin 451 -- -Pa=*,b ab.obj
refuse below-binary-base 989 -- -C1000h -Pa=100h,b,c ab.obj
refuse binary-with-r 616 -- -C0 -R ab.obj
refuse no-input 397 --
refuse output-is-input 398 -- -oab.obj ab.obj
refuse missing-input 141 -- nothing.obj
# "with" chains: p<k> goes with p<k-1>; a chain of 17 levels is one too
# deep, and two psects each with the other are circular (1462, before any
# placement walks them). A chain of 16 levels is placed.
# xpsect <name> <with>: the XPSECT record of a CODE psect.
hexname() { printf '0x%s00' "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"; }
xpsect() { echo "raw 8 0 0 0 0 2 0 0 0 0 1 0 0 $(hexname $1) $(hexname CODE) $(hexname $2)"; }
chain() {   # chain <levels>: p0 ... p<levels>, each 1 byte
  echo "ident le PIC18 3 5"
  for k in $(seq 0 $1); do echo "psect 0x10 p$k"; done
  echo "$(xpsect p0 '')" | sed 's/ 0x00$//'
  for k in $(seq 1 $1); do xpsect p$k p$((k - 1)); done
  for k in $(seq 0 $1); do echo "text 0 p$k $k"; done
  echo end
}
chain 16 >chain16.txt && $mkobj chain16.txt chain16.obj && chain 17 >chain17.txt && $mkobj chain17.txt chain17.obj ||
  { echo "FAIL: mkobj chains"; fail=1; }
printf 'ident le PIC18 3 5\npsect 0x10 a\npsect 0x10 b\n%s\n%s\ntext 0 a 1\nend\n' "$(xpsect a b)" "$(xpsect b a)" >circle.txt
$mkobj circle.txt circle.obj || { echo "FAIL: mkobj circle"; fail=1; }
expect chain-of-16 p16=0 -- -ACODE=0-0FFh -Pp16=CODE chain16.obj
refuse chain-of-17 1462 -- -ACODE=0-0FFh -Pp17=CODE chain17.obj
refuse circular-chain 1462 -- -ACODE=0-0FFh -Pa=CODE,b=CODE circle.obj
warn not-positioned 526 -- ab.obj
warn no-start 528 -- -Pa=0,b,c ab.obj
expect symbols-only _main=100 -- -F -I -ACODE=100h-7FFFh -Uundefined_one start.obj
# Bit variables of two modules: the second module's bits follow the first's
# bit by bit, also when the psect is given an odd bit address (its load is the
# byte of its first bit, and the bytes its bits span are taken from the
# class: a byte psect placed after it starts behind them). A bit psect with a
# two-byte alignment still has to start on it.
asm bits1 <<'AS'
	psect	bits,class=COMRAM,bit,space=1
	psect	wide,class=COMRAM,bit,space=1,reloc=2
	psect	near,class=COMRAM,space=1
	GLOBAL	b1,n1
	PSECT	bits
b1:	ds	3
	PSECT	near
n1:	ds	1
AS
asm bits2 <<'AS'
	psect	bits,class=COMRAM,bit,space=1
	GLOBAL	b2
	PSECT	bits
b2:	ds	10
AS
expect bits-two-modules b1=1F9 b2=1FC __Lbits=1F9 __Hbits=206 n1=41 -- -ACOMRAM=3Fh-7Fh -Pbits=1F9h,near=COMRAM bits1.obj bits2.obj
expect bits-after-bits b1=1F9 b2=1FC -- -ACOMRAM=3Fh-7Fh -Pbits=1F9h/3Fh bits1.obj bits2.obj
refuse bits-aligned 455 -- -ACOMRAM=0-7Fh -Pwide=1F9h bits1.obj bits2.obj

# A module's part of a psect starts on the alignment that module declares,
# after an odd-sized part of an earlier module without it.
asm odd <<'AS'
	psect	pieces,class=CODE,space=0
	PSECT	pieces
	db	1,2,3
AS
asm even <<'AS'
	psect	pieces,class=CODE,space=0,reloc=2
	GLOBAL	word
	PSECT	pieces
word:	dw	1234h
AS
expect module-alignment word=104 __Hpieces=106 -- -Ppieces=100h odd.obj even.obj
expect module-alignment-first word=100 __Hpieces=105 -- -Ppieces=100h even.obj odd.obj
exit $fail
