; An example program for the driver: _main counts in a RAM variable that the
; start-up code cleared, starting from the first byte of a table that the
; start-up code copied from program memory.
;   quil18 --chip=18F452 --runtime=-clib --output=intel count.as
	GLOBAL	_main
	psect	text,class=CODE,delta=1,reloc=2
	psect	bigdata,class=BIGRAM,space=1
	psect	ibigdata,class=CODE,space=0,reloc=2
	psect	bss,class=RAM,space=1
	psect	rparam,class=COMRAM,space=1
	FNCONF	rparam,??,?
	PSECT	bigdata
table:	ds	4
	PSECT	ibigdata
	db	10h,20h,30h,40h
	PSECT	bss
count:	ds	1
	PSECT	text
_main:
	movlb	high count
	movff	table,count
loop:
	incf	count,f,b
	goto	loop
	END
