; A hand-written kernel: results[i] = fib(i) modulo 256 for i = 0 .. 12,
; then _done. Its host twin is fib.c.
; results: 13
wreg	equ	0FE8h
plusw0	equ	0FEBh
postinc0	equ	0FEEh
	global	__Ldata
__Ldata	equ	0		; no initialised data (the code generator defines it for C)

	psect	kdata,class=COMRAM,space=1
	global	_results
_results:
	ds	16
kcount:
	ds	1
ktemp:
	ds	1

	psect	ktext,class=CODE,reloc=2
	global	_main,_done
_main:
	clrf	_results,c
	movlw	1
	movwf	_results+1,c
	lfsr	0,_results+2
	movlw	11
	movwf	kcount,c
loop:
	movlw	-1
	movf	plusw0,w,c
	movwf	ktemp,c
	movlw	-2
	movf	plusw0,w,c
	addwf	ktemp,w,c
	movwf	postinc0,c
	decfsz	kcount,f,c
	bra	loop
	call	_done
halt:
	bra	halt
_done:
	return
	end
