; The data kernel: the objects of data.data.c, placed by coriant and set up
; by the start-up code (initial values copied, the rest cleared), are copied
; byte by byte to results[], then _done. Its host twin is data.c.
; results: 19
	global	_main,_results,_done,_bytes,_word,_table,_zeros,_banked
	psect	ktext,class=CODE,reloc=2
_main:
	movff	_bytes+0,_results+0
	movff	_bytes+1,_results+1
	movff	_bytes+2,_results+2
	movff	_bytes+3,_results+3
	movff	_word+0,_results+4
	movff	_word+1,_results+5
	movff	_table+0,_results+6
	movff	_table+1,_results+7
	movff	_table+2,_results+8
	movff	_table+3,_results+9
	movff	_table+4,_results+10
	movff	_table+5,_results+11
	movff	_zeros+0,_results+12
	movff	_zeros+1,_results+13
	movff	_zeros+2,_results+14
	movff	_banked+0,_results+15
	movff	_banked+1,_results+16
	movff	_banked+2,_results+17
	movff	_banked+149,_results+18
	call	_done
halt:
	bra	halt
	end
