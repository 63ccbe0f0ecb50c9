; btemp.as - the scratch bytes btemp (8) and xbtemp (1) in the overlaid
; access-RAM psect temp, for assembly code that names them.
	psect	temp,global,ovrld,class=COMRAM,space=1
	global	btemp,xbtemp
btemp:	ds	8
xbtemp:	ds	1
	end
