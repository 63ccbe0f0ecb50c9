#!/usr/bin/env bash
# The bound symbols __L<psect> and __H<psect> of psects placed by their class,
# of an absolute psect with an org, and of a psect that modules declare with
# and without an alignment. For every psect of every link the symbol file
# agrees with the map's per-module psect lines (__L the lowest link address of
# its pieces, __H the highest end), and srecord's crop of the image between
# the bounds holds the psect's bytes, in module order.
source "$QUIL18_SOURCE/tests/testlib.sh"
need srec_cat
bin=$QUIL18_STAGE/bin
src=$QUIL18_SOURCE/linker/tests/bounds
cd "$dir"

for m in startup m1 m2; do "$bin/asteron" -o$m.obj "$src/$m.as" || { echo "FAIL: asteron $m"; exit 1; }; done
cat >repro.as <<'AS'
	psect	reset_vec,global,class=CODE,delta=1,reloc=2
	psect	text,global,class=CODE,delta=1,reloc=2
	psect	idata,global,class=CODE,delta=1
	psect	data0,global,class=BANK0,space=1,abs,ovrld
	PSECT	reset_vec
	goto	start
	PSECT	text
start:
	movlw	1
	movlw	2
	bra	start
	PSECT	idata
	db	1,2,3,4
	PSECT	data0
	org	0x80
x:	ds	4
	END
AS
"$bin/asteron" -orepro.obj repro.as || { echo "FAIL: asteron repro"; exit 1; }

classes=(-ACODE=00h-07FFFh -ARAM=0100h-01FFh -ABANK0=080h-0FFh)

# sym value: the value of a symbol in l.sym.
sym() { awk -v n="$1" '$1 == n { print $2; exit }' l.sym; }

# Each case: name, the psects and their bytes between __L and __H (a byte the
# image leaves out, the padding before an aligned piece, reads as FF), the
# extra options, the inputs. Both modules' bss is 8 bytes.
cases=(
  "repro|idata=01 02 03 04;text=01 0E 02 0E FD D7|-preset_vec=00h|repro.obj"
  "class-placed|idata=11 22 33 44 55 66 77;bss=|-preset_vec=00h|startup.obj m1.obj m2.obj"
  "aligned piece second|idata=55 66 77 FF 11 22 33 44;bss=|-preset_vec=00h|startup.obj m2.obj m1.obj"
  "named in -p|idata=11 22 33 44 55 66 77;bss=|-preset_vec=00h -pidata=CODE,bss=RAM|startup.obj m1.obj m2.obj"
  "bounds unused||-ACOMRAM=0-7Fh|m2.obj m1.obj"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want extra inputs <<<"$c"
  rm -f l.obj l.sym l.map
  # shellcheck disable=SC2086
  "$bin/bindle" -h+l.sym -Ml.map "${classes[@]}" $extra -ol.obj $inputs 2>err.txt
  if [ ! -s l.obj ]; then echo "FAIL $name: bindle"; cat err.txt; fail=1; continue; fi
  # The map's per-module psect lines: each psect's lowest link and highest
  # end over its lines of non-zero length, against its symbols.
  bad=$(awk "$awk_hex"'
    NR == FNR { v[$1] = hex($2); next }
    /Selector Space/ { on = 1; next }
    /^TOTAL/ { on = 0 }
    on && NF >= 6 {
      p = $(NF - 5); at = hex($(NF - 4)); n = hex($(NF - 2))
      if (!n) next
      if (!(p in lo) || at < lo[p]) lo[p] = at
      if (!(p in hi) || at + n > hi[p]) hi[p] = at + n
    }
    END {
      for (p in lo) {
        if (!(("__L" p) in v)) { print p ": no __L"; continue }
        if (v["__L" p] != lo[p] || v["__H" p] != hi[p])
          printf "%s: __L %X __H %X, map %X-%X\n", p, v["__L" p], v["__H" p], lo[p], hi[p]
      }
    }' l.sym l.map)
  check "$name: bounds agree with the map" "" "$bad"
  "$bin/purlow" l.obj l.hex 2>>err.txt || { echo "FAIL $name: purlow"; fail=1; continue; }
  IFS=';' read -r -a psects <<<"$want"
  for pw in "${psects[@]}"; do
    p=${pw%%=*} bytes=${pw#*=}
    lo=$(sym "__L$p") hi=$(sym "__H$p")
    if [ -z "$lo" ] || [ -z "$hi" ]; then echo "FAIL $name: no bounds for $p"; fail=1; continue; fi
    if [ "$p" = bss ]; then
      check "$name: bss holds the variables of both modules" 8 $((0x$hi - 0x$lo)); continue
    fi
    [ -z "$bytes" ] && continue
    # A byte the image leaves out (alignment padding) reads as ff.
    got=$(srec_cat l.hex -intel -crop 0x$lo 0x$hi -offset -0x$lo -fill 0xFF 0 $((0x$hi - 0x$lo)) -o - -binary |
      od -An -v -tx1 | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
    check "$name: $p bytes between __L$p and __H$p" "$(echo "$bytes" | tr 'A-F' 'a-f')" "$got"
  done
done

# The brief's own link, as the symbol file shows it: bounds in the class of
# the psect, the absolute psect at its org.
"$bin/bindle" -h+l.sym -ACODE=00h-07FFFh -ABANK0=080h-0FFh -preset_vec=00h -ol.obj repro.obj 2>/dev/null
check "symbol file lines" "__Htext A 0 CODE
__Ltext 4 0 CODE
__Hdata0 84 0 BANK0
__Ldata0 80 0 BANK0
__Hidata E 0 CODE
__Lidata A 0 CODE" "$(grep -E '^__[LH](text|idata|data0) ' l.sym)"
exit $fail
