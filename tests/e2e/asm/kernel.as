; A hand-written kernel in the shape the compiler's kernels take: start-up
; clears the results, _main stores four results, counts them, calls _done
; and idles. Expected results: 4660 (1234h), 5, 65535, 258 (0102h).
	psect	reset_vec,class=CODE,delta=1,reloc=2
	psect	text,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	rbss,class=COMRAM,space=1
	GLOBAL	_main,_done,_results,_n_results
	PSECT	reset_vec
reset_pos:
	goto	_main
	PSECT	bss
_results:
	ds	16
	PSECT	rbss
_n_results:
	ds	1
	PSECT	text
_main:
	clrf	_n_results,a
	lfsr	0,_results
	movlw	034h
	movwf	0FEEh,a
	movlw	012h
	movwf	0FEEh,a
	movlw	5
	movwf	0FEEh,a
	clrf	0FEEh,a
	setf	0FEEh,a
	setf	0FEEh,a
	movlw	2
	movwf	0FEEh,a
	movlw	1
	movwf	0FEEh,a
	movlw	4
	movwf	_n_results,a
	call	_done
idle:
	bra	idle
_done:
	return
	END	reset_pos
