	processor	18F452
porta	equ	0F80h
status	equ	0FD8h
fsr0l	equ	0FE9h
fsr0h	equ	0FEAh
wreg	equ	0FE8h
prodl	equ	0FF3h
prodh	equ	0FF4h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h
pcl	equ	0FF9h
pclath	equ	0FFAh
tosl	equ	0FFDh
	global	__ramtop
	global	__accesstop
	opt double=24
        psect   smallconst,class=SMALLCONST,space=0,reloc=2
	db	0	;reserve
	global	_table
_table:
	db	72	;'H'
	db	105	;'i'
	db	0
e30010
  fcf     1.5000000000000000
        psect   rbss,class=COMRAM,space=1,common
	global	_c
_c:
       ds      1
        psect   bss,class=RAM,space=1
	global	_x
_x:
       ds      2
        psect   rbit,class=COMRAM,bit,space=1,common
_flag:
       ds      1
_PORTA  equ     3968

	DABS	1,1280,4	;_buf
_buf  equ     1280
	file	"main.c"
	line	12
        psect   text0,class=CODE,space=0,reloc=2

	opt pm
	opt stack 29
	global	_main
_main:
	__size_of_main	equ	__end_of_main-_main
	line	13
	movlw	5
	movlb	2	; (_main) banked
	addwf	(_x)&0ffh,f
	addwf	(_c),c,f
	movf	(_c),c,w
	movlb	_x>>8	; (_main) unknown bank
	movf	(_x+1)&0ffh,w
	movff	_x,_x+1
	lfsr	0,_buf+2
	movlw	low(_table+2)
	movwf	fsr0l
	movlw	high(_table+2)
	movwf	fsr0h
	movlw	low highword(_table)
	bsf	(_flag/8),(_flag)&7,c
	btfsc	status,2
	btg	status,4
	subwf	(main@i),c,w
	bnc	l30002
	xorlw	5 ^ 0
	bz	l30002
	xorlw	7 ^ 5
	bz	l30003
	goto	l30004
l30002:
	call	_f
	rcall	_g
	movwf	tblptrl
	movlw	3
	cpfslt	tblptrl
	bra	l30004
	mullw	2
	movlw	low(S30005)
	addwf	prodl,w
	movwf	tblptrl
	movlw	high(S30005)
	addwfc	prodh,w
	movwf	tblptrh
	tblrd	*+
	movf	tablat,w,c
	tblrd	*+
	movff	tablat,pclath
	movwf	pcl,c
l30003:
	nop2
	nop
	incf	porta,f
	movf	(?_f+1),c,w
	movwf	(_PORTA),c
	clrf	(??_main+0)&0ffh
l30004:
	line	20
	global	start
	goto	start
	opt stack 0
__end_of_main:
	FNSIZE	_main,2,0
; =============== function _main ends ============

	signat	_main,88
        psect   switchtable,class=CODE,space=0
S30005:
	dw	l30002;
	dw	l30003
	dw	l30004
        psect   intcode,class=CODE,space=0,reloc=2
	global	int_func
int_func:
	movff	fsr0l,saved_regsh+0
	call	_h,f	;refresh shadow registers
	movff	saved_regsh+0,fsr0l
	retfie f
        psect   text0
	tblrd+*
	dw	0FFFFh
	tblwt*-
	return
	psect	intsave_regs,class=BIGRAM,space=1
saved_regsh:
	ds	1
	global	saved_bsrh
main@i	equ	??_main+0
	global	main@i
	FNCALL	_main,_f
	FNCALL	_main,_g
	FNROOT	_main
	FNCALL	intlevel2,_h
	global	intlevel2
	FNROOT	intlevel2
	FNALIGN	_f,_g
	FNBREAK	_h,intlevel2
	PSECT	rparam,class=COMRAM,space=1
	GLOBAL	__Lrparam
	FNCONF	rparam,??,?
;	FNARG	_f,_g
	GLOBAL	__activetblptr
__activetblptr	EQU	1
	GLOBAL	__smallconst,__Lsmallconst
__smallconst	EQU	__Lsmallconst
	psect	const
	db 0	; dummy byte at the end
# 40 "main.c"
	end
