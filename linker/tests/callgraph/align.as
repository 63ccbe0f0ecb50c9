; Two roots; _f under _main and _k under _isr must start their arguments at
; one offset (FNALIGN); _u is never called.
	psect	text,class=CODE,reloc=2
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_f,_isr,_k,_u
	GLOBAL	?a_f,?a_k,?a_u,??_u
	FNCONF	cstack,??,?a
	FNSIZE	_main,4,0
	FNSIZE	_f,1,2
	FNSIZE	_isr,1,0
	FNSIZE	_k,1,2
	FNSIZE	_u,3,2
	FNCALL	_main,_f
	FNCALL	_isr,_k
	FNROOT	_main
	FNROOT	_isr
	FNALIGN	_f,_k
	PSECT	text
_main:	call	_f
	goto	$
_f:	movwf	?a_f,a
	return
_isr:	call	_k
	retfie
_k:	movwf	?a_k,a
	return
_u:	movwf	?a_u,a
	movwf	??_u,a
	return
	END	_main
