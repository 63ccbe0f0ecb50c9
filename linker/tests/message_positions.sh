#!/usr/bin/env bash
# Messages about a field of the code name the source file and line of the
# line-number entry at the field's address, or of the nearest one below it in
# the same module and psect; without one, the module with the psect in
# parentheses.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
cat >a.as <<'EOA'
	psect	text,class=CODE,reloc=2
	psect	far,class=FAR,reloc=2
	global	_main,_far
	psect	text
	file	"prog.c"
	line	10
_main:	nop
	line	12
	bra	_far
	nop
	rcall	_far
	line	20
	bz	_far
	psect	far
	bra	_main
_far:	return
	end	_main
EOA
printf '\tpsect\ttext,class=CODE,reloc=2\n\tglobal\t_far\n\tpsect\ttext\n\tbra\t_far\n' >b.as
"$bin/asteron" -oa.obj a.as && "$bin/asteron" -ob.obj b.as || { echo "FAIL: asteron"; exit 1; }
expect_status "far branches" 1 "(478)" "$bin/bindle" -ACODE=0-0FFFh -AFAR=6000h-6FFFh a.obj b.obj
check "positions" 'prog.c: 12: (478) bra _far range check failed (location 0x2 (0x0+2), value 0x33FF > limit 0x7FF)
prog.c: 12: (478) rcall _far range check failed (location 0x6 (0x0+6), value 0x33FD > limit 0x7FF)
prog.c: 20: (478) bz _far range check failed (location 0x8 (0x0+8), value 0x307C > limit 0xFF)
a.obj(far): (478) bra _main range check failed (location 0x6000 (0x6000+0), value 0x7FFFD3FF > limit 0x7FF)
b.obj(text): (478) bra _far range check failed (location 0xA (0xA+0), value 0x33FB > limit 0x7FF)' "$(cat err.txt)"
exit $fail
