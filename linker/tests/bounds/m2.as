; The same psects declared without an alignment: three bytes of
; initialised data and three variables.
	psect	idata,class=CODE,delta=1
	psect	bss,class=RAM,space=1
	psect	text,class=CODE,delta=1,reloc=2
	PSECT	text
	nop
	nop
	PSECT	idata
	db	55h,66h,77h
	PSECT	bss
	ds	3
	END
