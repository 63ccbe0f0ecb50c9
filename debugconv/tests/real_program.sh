# Sourced by the converter's tests (in their folder, with $bin set): a C
# program with a struct used twice, a 2 x 3 array, a long name and two
# functions goes through premac, parsel and coriant -A -D (its SDB file),
# asteron, bindle and purlow. Leaves l.sym (the symbol file), lines.sym
# (with line records of a.c), l.hex and prog.sdb.
cat >a.c <<'EOF'
struct point { int x; int y; };
struct point origin, corner;
int table[2][3];
unsigned char a_rather_long_name;
int sum(int n) {
  int i, s = 0;
  for (i = 0; i < n; i++) { int t = table[0][i]; s += t; }
  return s;
}
int main(void) {
  corner.x = sum(3);
  a_rather_long_name = 1;
  return origin.y;
}
EOF
"$bin/premac" a.c a.pre && "$bin/parsel" a.pre a.parsel 2>/dev/null || { echo "FAIL: parse"; exit 1; }
"$bin/coriant" -A -MAUTOSTATIC -PPIC18F452,1,32767,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh,0100h-01FFh,0200h-02FFh,0300h-03FFh,0400h-04FFh,0500h-05FFh -Dprog.sdb a.parsel >prog1.as 2>/dev/null \
  || { echo "FAIL: coriant"; exit 1; }
cat >prog.as <<'EOF'
	psect	text,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_sum,_origin,_corner,_table,_a_rather_long_name,?_sum,??_sum,??_main,__end_of_sum
	PSECT	cstack
??_main:	ds	2
?_sum:	ds	2
??_sum:	ds	6
	PSECT	bss
_origin:	ds	4
_corner:	ds	4
_table:	ds	12
_a_rather_long_name:	ds	1
	PSECT	text
_main:	movlw	3
	movwf	?_sum,a
	call	_sum
	return
_sum:
sum_body:	movf	?_sum,w,a
	addwf	??_sum,f,a
	return
__end_of_sum:
EOF
# (sourced by its full path, also where QUIL18_SOURCE is not set: the bench scripts)
source "$(dirname "${BASH_SOURCE[0]}")/link_program.sh"   # startup.as, l.obj, l.sym, l.hex
{ cat l.sym; printf 'a.c\n5 E 0 CODE\n7 10 0 CODE\n8 12 0 CODE\n10 4 0 CODE\n11 6 0 CODE\n12 A 0 CODE\n'; } >lines.sym

