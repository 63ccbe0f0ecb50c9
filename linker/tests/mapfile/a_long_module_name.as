	psect	text,class=CODE,reloc=2
	psect	flags,class=BITS,bit,space=1
	psect	data,class=RAM,space=1
	psect	smallconst_table,class=SMALLCONST_CLASS
	GLOBAL	_main,f_one,v_data
	PSECT	text
_main:	nop
	goto	$
	PSECT	flags
f_one:	ds	3
	PSECT	data
v_data:	ds	2
	PSECT	smallconst_table
	db	1
	DABS	1,60h,4
	END	_main
