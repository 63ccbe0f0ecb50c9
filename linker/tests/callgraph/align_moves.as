; Alignment groups that depend on each other: _x and _y share an offset;
; _y lies deeper (under _z), so _x moves up, and with it its callee _p,
; which must then move _q, aligned with _p before: the groups are aligned
; again until nothing moves.
	psect	text,class=CODE,reloc=2
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_x,_y,_z,_p,_q
	GLOBAL	?a_x,?a_y,?a_p,?a_q
	FNCONF	cstack,??,?a
	FNSIZE	_main,2,0
	FNSIZE	_z,3,0
	FNSIZE	_x,1,2
	FNSIZE	_y,1,2
	FNSIZE	_p,1,1
	FNSIZE	_q,1,1
	FNCALL	_main,_x
	FNCALL	_main,_z
	FNCALL	_main,_q
	FNCALL	_z,_y
	FNCALL	_x,_p
	FNROOT	_main
	FNALIGN	_p,_q
	FNALIGN	_x,_y
	PSECT	text
_main:	call	_x
	call	_z
	call	_q
	goto	$
_z:	call	_y
	return
_x:	movwf	?a_x,a
	call	_p
	return
_y:	movwf	?a_y,a
	return
_p:	movwf	?a_p,a
	return
_q:	movwf	?a_q,a
	return
	END	_main
