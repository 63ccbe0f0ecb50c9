; Start-up module: fills bank 1 with 0AAh, copies the initialised-data image
; from the class-placed idata to the absolute data0, clears the class-placed
; bss, and stops at finish. Only the bound symbols say where and how much.
	psect	reset_vec,class=CODE,delta=1,reloc=2
	psect	text,class=CODE,delta=1,reloc=2
	psect	idata,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	data0,class=BANK0,space=1,abs,ovrld
	GLOBAL	__Lidata,__Hidata,__Ldata0,__Lbss,__Hbss,finish
	PSECT	reset_vec
	goto	start
	PSECT	text
start:
	lfsr	0,100h
	clrf	0,a
fill:
	movlw	0AAh
	movwf	0FEEh,a
	decfsz	0,f,a
	bra	fill
	movlw	low(__Lidata)
	movwf	0FF6h,a
	movlw	high(__Lidata)
	movwf	0FF7h,a
	clrf	0FF8h,a
	lfsr	0,__Ldata0
	movlw	low(__Hidata-__Lidata)
	movwf	0,a
copy:
	tblrd	*+
	movff	0FF5h,0FEEh
	decfsz	0,f,a
	bra	copy
	lfsr	0,__Lbss
	movlw	low(__Hbss-__Lbss)
	movwf	0,a
clear:
	clrf	0FEEh,a
	decfsz	0,f,a
	bra	clear
finish:
	bra	finish
	PSECT	data0
	org	090h
	ds	7
	END	start
