; An alignment group that cannot hold: _b calls _a, whose area lies above
; _b's, so the two never start their arguments at one offset (1238).
	psect	text,class=CODE,reloc=2
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_a,_b
	GLOBAL	?a_a,?a_b
	FNCONF	cstack,??,?a
	FNSIZE	_main,2,0
	FNSIZE	_a,1,2
	FNSIZE	_b,1,2
	FNCALL	_main,_a
	FNCALL	_main,_b
	FNCALL	_b,_a
	FNROOT	_main
	FNALIGN	_a,_b
	PSECT	text
_main:	call	_a
	call	_b
	goto	$
_a:	movwf	?a_a,a
	return
_b:	movwf	?a_b,a
	call	_a
	return
	END	_main
