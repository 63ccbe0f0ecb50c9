; Bit variables in two modules; the powerup routine fills RAM with 0FFh
; before the start-up code runs, _main then sets one bit of the second
; module's variables by its bit address.
	GLOBAL	_main,powerup,start,more
postinc0	equ	0FEEh
fsr0h	equ	0FEAh
	psect	powerup,class=CODE,delta=1,reloc=2
	psect	text,class=CODE,delta=1,reloc=2
	psect	rbit,class=COMRAM,bit,space=1
	psect	rparam,class=COMRAM,space=1
	FNCONF	rparam,??,?
	PSECT	rbit
flags:	ds	3
	PSECT	powerup
powerup:
	lfsr	0,0
fill:	setf	postinc0,c
	movf	fsr0h,w,c
	xorlw	6
	bnz	fill
	goto	start
	PSECT	text
_main:
	bsf	(more+1)/8,(more+1)&7,c
done:
	goto	done
	END
