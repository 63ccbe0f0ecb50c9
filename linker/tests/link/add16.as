; Library module: acc += 0x1111, through a helper in a later module.
	psect	text,class=CODE,delta=1,reloc=2
	psect	rbss,class=COMRAM,space=1
	GLOBAL	_add16,_add_high,acc
	PSECT	text
_add16:
	movlw	011h
	addwf	acc,f,a
	call	_add_high
	return
	PSECT	rbss
acc:
	ds	2
