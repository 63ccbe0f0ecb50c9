; Library module nobody needs: never taken.
	psect	text,class=CODE,delta=1,reloc=2
	GLOBAL	_unused,_nobody
	PSECT	text
_unused:
	call	_nobody
	return
