#!/usr/bin/env bash
# The linker's errors: a link goes on after an error and reports every error
# of the link up to the limit (--emax= and -J set it); after errors no
# object or symbol file stays, but the map does. Options: -C and -S class
# specs without '=' (437), numbers with both hexadecimal marks, -F output
# that reads back as an object, and the record a bad header begins.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
asm() { cat >"$1.as"; "$bin/asteron" -o"$1.obj" "$1.as" || { echo "FAIL: asteron $1"; exit 1; }; }
asm a <<'EOF'
	psect text,class=CODE,delta=2
	global _main,_dup,_missing
_main:	call _missing
_dup:	return
EOF
asm b <<'EOF'
	psect text,class=CODE,delta=2
	global _dup
_dup:	return
EOF

# A doubly defined symbol and an undefined one: both reported; a stale
# object and symbol file go, the map stays.
echo stale >l.obj; echo stale >l.sym
expect_status "every error" 1 "(482)" "$bin/bindle" -ACODE=0-7FFh -Ml.map -H+l.sym -ol.obj a.obj b.obj
check_contains "every error" err.txt "(499) undefined symbol:"
check "no object, no symbol file" "" "$(ls l.obj l.sym 2>/dev/null)"
check_contains "the map stays" l.map "Linker command line:"

# A mistyped option is counted, and the link still reports its own errors.
expect_status "mistyped option" 1 '(168) unknown option "-b"' "$bin/bindle" -b -ACODE=0-7FFh -ol.obj a.obj
check_contains "mistyped option" err.txt "(499) undefined symbol:"

# The error limit: --emax= reaches the linker, and so does -J.
for k in 1 2 3 4 5 6; do printf '\tpsect text,class=CODE,delta=2\n\tglobal _u%s\n\tcall _u%s\n' $k $k >u$k.as
  "$bin/asteron" -ou$k.obj u$k.as; done
printf '\tpsect text,class=CODE,delta=2\n\tglobal _dup\n_dup:\treturn\n' >d.as
for k in 1 2 3 4 5; do cp b.obj d$k.obj; done
expect_status "--emax=2" 1 "too many errors (3)" "$bin/bindle" --emax=2 -ACODE=0-7FFh -ol.obj b.obj d1.obj d2.obj d3.obj d4.obj d5.obj
check "--emax=2: three errors" 3 "$(grep -c '(482)' err.txt)"
expect_status "-J2" 1 "too many errors (3)" "$bin/bindle" -J2 -ACODE=0-7FFh -ol.obj b.obj d1.obj d2.obj d3.obj d4.obj d5.obj
expect_status "default limit 30" 1 "(482)" "$bin/bindle" -ACODE=0-7FFh -ol.obj b.obj d1.obj d2.obj d3.obj d4.obj d5.obj
check "default limit 30: every error" 5 "$(grep -c '(482)' err.txt)"

# Class specs without '=' are 437; 0x100h is a hexadecimal number.
expect_status "-Ctext" 1 '(437) missing "=" in class spec' "$bin/bindle" -Ctext -ol.obj b.obj
expect_status "-SCODE" 1 '(437) missing "=" in class spec' "$bin/bindle" -SCODE -ol.obj b.obj
expect_status "0x100h" 0 "(528)" "$bin/bindle" -Ptext=0x100h -H+l.sym -ol.obj b.obj
check_contains "0x100h" l.sym "__Ltext 80 100 CODE"

# -F: only the symbols, in an object that reads back (IDENT ... END).
expect_status "-F" 0 "" "$bin/bindle" -F -Ptext=100h -ofsym.obj b.obj
"$bin/objdump18" fsym.obj >dump.txt
check "-F records" "IDENT SYM END" "$(awk '/^@/ { print $2 }' dump.txt | uniq | tr '\n' ' ' | sed 's/ $//')"
expect_status "-F output links again" 0 "(528)" "$bin/bindle" -ol2.obj fsym.obj
expect_status "-F output for purlow" 0 "" "$bin/purlow" fsym.obj fsym.hex

# The map on standard output that cannot be written: a write error, not exit 0.
expect_status "map on a full disk" 1 "(413)" sh -c "\"$bin/bindle\" -M -Ptext=100h -ol.obj b.obj >/dev/full"

# A psect linked in a class without address ranges: a numbered error.
printf '\tpsect text,class=CODE,delta=2\n\tnop\n\tpsect data,class=NOWHERE\n\tdb 1\n' >cls.as
"$bin/asteron" -ocls.obj cls.as
expect_status "empty link class" 1 "(1464) undefined or empty class used to link psect text" "$bin/bindle" -Ptext=NOWHERE -ol.obj cls.obj

# A bad header names the record it begins: the third here (type 0).
cp b.obj bad.obj
third=$(od -An -tu1 -N2 b.obj | awk '{ print 3 + $1 + $2 * 256 }')
third=$((third + $(od -An -tu1 -j"$third" -N2 b.obj | awk '{ print 3 + $1 + $2 * 256 }')))
printf '\001\000\000' | dd of=bad.obj bs=1 seek="$third" conv=notrunc 2>/dev/null
expect_status "bad header" 1 "bad.obj: 3:" "$bin/bindle" -ol.obj bad.obj
exit $fail
