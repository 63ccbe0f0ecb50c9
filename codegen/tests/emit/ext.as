; The callee without a body in layout.c, written in assembly.
	psect	text_ext,class=CODE,reloc=2
	global	_ext
_ext:
	return
