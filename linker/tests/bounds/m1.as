; Initialised data at an even address (reloc=2) and five variables.
	psect	idata,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	text,class=CODE,delta=1,reloc=2
	PSECT	text
	nop
	PSECT	idata
	db	11h,22h,33h,44h
	PSECT	bss
	ds	5
	END
