; The end-to-end tests' own start-up module: it clears the data memory of
; the 18F452 (0x000-0x5FF), copies the initialised-data image from idata to
; __Ldata, where the code generator placed the data block, and enters _main.
	psect	reset_vec,class=CODE,delta=1,reloc=2
	psect	init,class=CODE,delta=1,reloc=2
	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	psect	mediumconst,class=MEDIUMCONST,delta=1,reloc=2
	psect	const,class=CODE,delta=1,reloc=2
	psect	idata,class=CODE,space=0
	psect	intcode,class=CODE,space=0,reloc=2
	psect	intcodelo,class=CODE,space=0,reloc=2
	psect	rparam,class=COMRAM,space=1
	psect	param0,class=BANK0,space=1
	psect	param1,class=BANK1,space=1
	psect	param2,class=BANK2,space=1
	psect	param3,class=BANK3,space=1
	psect	param4,class=BANK4,space=1
	psect	param5,class=BANK5,space=1
	global	start,_main,__Ldata,__Lidata,__Hidata
; As the driver's start-up module: one past access RAM, and the top of RAM
; rounded up to 256, below which the constant psects are not placed.
	global	__accesstop,__ramtop
__accesstop	equ	128
__ramtop	equ	0600h
fsr0h	equ	0FEAh
fsr1l	equ	0FE1h
fsr1h	equ	0FE2h
postinc0	equ	0FEEh
postdec1	equ	0FE5h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h
wreg	equ	0FE8h

	global	intlevel0,intlevel1,intlevel2,intlevel3
	psect	reset_vec
reset_pos:
	goto	start

	psect	init
start:
	lfsr	0,0
clear:
	clrf	postinc0,c
	movlw	6
	cpfseq	fsr0h,c
	bra	clear
	movlw	low(__Lidata)
	movwf	tblptrl,c
	movlw	high(__Lidata)
	movwf	tblptrh,c
	movlw	low highword(__Lidata)
	movwf	tblptru,c
	lfsr	0,__Ldata
	lfsr	1,__Hidata-__Lidata
copy:
	movf	fsr1l,w,c
	iorwf	fsr1h,w,c
	bz	copied
	tblrd	*+
	movff	tablat,postinc0
	movf	postdec1,w,c
	bra	copy
copied:
	goto	_main
intlevel0:
intlevel1:
intlevel2:
intlevel3:
	END	reset_pos
