; A program whose powerup routine fills RAM with 5Ah before the start-up code
; runs: afterwards bss, rbss and the bit psect hold zeros, bigdata, data0 and
; data1 their initial values (the images of data0 and data1 lie one after
; another in idata), everything else still 5Ah.
	GLOBAL	_main,powerup,start
postinc0	equ	0FEEh
fsr0h	equ	0FEAh
	psect	powerup,class=CODE,delta=1,reloc=2
	psect	text,class=CODE,delta=1,reloc=2
	psect	bigdata,class=BIGRAM,space=1
	psect	ibigdata,class=CODE,space=0,reloc=2
	psect	data0,class=BANK2,space=1
	psect	data1,class=BANK3,space=1
	psect	idata,class=CODE,space=0,reloc=2
	psect	bss,class=RAM,space=1
	psect	rbss,class=COMRAM,space=1
	psect	rbit,class=COMRAM,bit,space=1
	psect	rparam,class=COMRAM,space=1
	FNCONF	rparam,??,?
	PSECT	bigdata
table:	ds	4
	PSECT	ibigdata
	db	11h,22h,33h,44h
	PSECT	data0
one:	ds	1
	PSECT	data1
two:	ds	2
	PSECT	idata
	db	99h
	db	0A1h,0A2h
	PSECT	bss
zero:	ds	7
	PSECT	rbss
near:	ds	2
	PSECT	rbit
flags:	ds	7
	PSECT	powerup
powerup:
	lfsr	0,0
fill:	movlw	5Ah
	movwf	postinc0,c
	movf	fsr0h,w,c
	xorlw	6
	bnz	fill
	goto	start
	PSECT	text
_main:
	goto	_main
	END
