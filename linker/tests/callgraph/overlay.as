	psect	text,class=CODE,reloc=2
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_f,_g
	GLOBAL	??_main,?a_f,??_f,?a_g,??_g
	FNCONF	cstack,??,?a
	FNSIZE	_main,2,0
	FNSIZE	_f,3,1
	FNSIZE	_g,4,2
	FNCALL	_main,_f
	FNCALL	_main,_g
	FNROOT	_main
	PSECT	text
_main:	movwf	??_main,a
	movwf	?a_f,a
	movwf	?a_g,a
	call	_f
	call	_g
	goto	$
_f:	movwf	??_f,a
	return
_g:	movwf	??_g,a
	return
	END	_main
