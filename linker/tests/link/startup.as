; Start-up module: every psect the placement options name, the reset vector,
; clearing of the RAM variables, then a jump to _main.
	psect	reset_vec,class=CODE,delta=1,reloc=2
	psect	intcode,class=CODE,delta=1,reloc=2
	psect	intcodelo,class=CODE,delta=1,reloc=2
	psect	powerup,class=CODE,delta=1,reloc=2
	psect	init,class=CODE,delta=1,reloc=2
	psect	end_init,class=CODE,delta=1,reloc=2
	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	psect	mediumconst,class=MEDIUMCONST,delta=1,reloc=2
	psect	const,class=CONST,delta=1,reloc=2
	psect	idata,class=CODE,delta=1,reloc=2
	psect	irdata,class=CODE,delta=1,reloc=2
	psect	ibigdata,class=CODE,delta=1,reloc=2
	psect	ifardata,class=CODE,delta=1,reloc=2
	psect	rdata,class=COMRAM,space=1
	psect	nvrram,class=COMRAM,space=1
	psect	nvbit,class=COMRAM,bit,space=1
	psect	rbss,class=COMRAM,space=1
	psect	rbit,class=COMRAM,bit,space=1
	psect	rparam,class=COMRAM,space=1
	psect	param0,class=BANK0,space=1
	psect	param1,class=BANK1,space=1
	psect	farbss,class=FARRAM,space=0,reloc=2
	psect	fardata,class=FARRAM,space=0,reloc=2
	psect	intsave_regs,class=BIGRAM,space=1
	psect	bigbss,class=BIGRAM,space=1
	psect	bigdata,class=BIGRAM,space=1
	psect	bss,class=RAM,space=1
	psect	data,class=RAM,space=1
	psect	ramtop,class=RAM,space=1
	psect	text,class=CODE,delta=1,reloc=2
	GLOBAL	_main,start,__Lbss,__Hbss
	PSECT	reset_vec
reset_pos:
	goto	start
	PSECT	init
start:
	lfsr	0,__Lbss
	movlw	low(__Hbss-__Lbss)
	movwf	0FE8h,a
clear_bss:
	clrf	0FEEh,a
	decfsz	0FE8h,f,a
	bra	clear_bss
	PSECT	end_init
end_init_pos:
	goto	_main
	END	reset_pos
