; A powerup routine that fills RAM 000h-5FFh with 5Ah before the start-up
; code runs, so that a test sees which bytes the start-up code set.
	GLOBAL	powerup,start
postinc0	equ	0FEEh
fsr0h	equ	0FEAh
	psect	powerup,class=CODE,delta=1,reloc=2
powerup:
	lfsr	0,0
fill:	movlw	5Ah
	movwf	postinc0,c
	movf	fsr0h,w,c
	xorlw	6
	bnz	fill
	goto	start
	END
