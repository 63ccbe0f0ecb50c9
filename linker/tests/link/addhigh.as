; Library module: the high byte of the addition.
	psect	text,class=CODE,delta=1,reloc=2
	GLOBAL	_add_high,acc
	PSECT	text
_add_high:
	movlw	011h
	addwfc	acc+1,f,a
	return
