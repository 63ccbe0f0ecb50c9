; The program: a 16-bit addition from the library, a table summed with
; table reads, results stored banked, through movff and through FSR2.
	psect	text,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	rbss,class=COMRAM,space=1
	psect	bigbss,class=BIGRAM,space=1
	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	GLOBAL	_main,_add16,acc,result,big
	PSECT	text
_main:
	movlw	034h
	movwf	acc,a
	movlw	012h
	movwf	acc+1,a
	call	_add16
	movff	acc,result
	movff	acc+1,result+1
	rcall	sum_table
	movlb	high(result)
	movwf	result+2,b
	lfsr	2,big
	movlw	05Ah
	movwf	0FDEh,a
	movlw	0A5h
	movwf	0FDEh,a
	movlw	low(big)
	movff	0FE8h,result+3
	goto	finish
sum_table:
	movlw	low(table)
	movwf	0FF6h,a
	movlw	high(table)
	movwf	0FF7h,a
	clrf	0FF8h,a
	movlw	4
	movwf	cnt,a
	clrf	sum,a
sum_loop:
	tblrd	*+
	movf	0FF5h,w,a
	addwf	sum,f,a
	decfsz	cnt,f,a
	bra	sum_loop
	movf	sum,w,a
	return
finish:
	bra	finish
	PSECT	bss
result:
	ds	4
	PSECT	rbss
cnt:
	ds	1
sum:
	ds	1
	PSECT	bigbss
big:
	ds	2
	PSECT	smallconst
table:
	db	1,2,3,4
