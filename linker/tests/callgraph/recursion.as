; _r calls itself; _h is called from _main and from the interrupt root _isr.
	psect	text,class=CODE,reloc=2
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_r,_h,_isr
	FNCONF	cstack,??,?a
	FNSIZE	_main,1,0
	FNSIZE	_r,1,1
	FNSIZE	_h,2,0
	FNSIZE	_isr,1,0
	FNCALL	_main,_r
	FNCALL	_r,_r
	FNCALL	_main,_h
	FNCALL	_isr,_h
	FNROOT	_main
	FNROOT	_isr
	PSECT	text
_main:	call	_r
	call	_h
	goto	$
_r:	call	_r
	return
_h:	return
_isr:	call	_h
	retfie
	END	_main
