	GLOBAL	more
	psect	rbit,class=COMRAM,bit,space=1
	PSECT	rbit
more:	ds	10
	END
