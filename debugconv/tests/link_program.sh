# Sourced by the converter's tests (in their folder, with $bin set) after
# they wrote prog.as, the program's object: a start-up module, both
# assembled by asteron, linked by bindle for the 18F452 into l.obj with the
# symbol file l.sym (-h+: its first line an absolute global), and l.hex
# by purlow. Ends the script with a failure when a step fails.
cat >startup.as <<'EOS'
	psect	init,class=CODE,delta=1,reloc=2
	GLOBAL	_main,start
	PSECT	init
start:
reset_pos:	goto	_main
EOS
for m in startup prog; do "$bin/asteron" -o$m.obj $m.as || { echo "FAIL: asteron $m"; exit 1; }; done
"$bin/bindle" -h+l.sym -Q18F452 -ACODE=00h-07FFFh -ACOMRAM=00h-07Fh -ARAM=080h-0FFh -Pcstack=COMRAM -Pbss=RAM \
  -Pinit=CODE,text=CODE -ol.obj startup.obj prog.obj 2>/dev/null || { echo "FAIL: bindle"; exit 1; }
"$bin/purlow" l.obj l.hex || { echo "FAIL: purlow"; exit 1; }
