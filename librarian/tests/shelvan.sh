#!/usr/bin/env bash
# shelvan: object and p-code libraries built from files, their directories,
# the reordering, and the failures that leave every file as it was.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
# The directory of a library as "module: defines/uses name ..." lines.
directory() {
  "$bin/objdump18" "$1" | awk '/^module/ { if (line) print line; line = $2 ":" } /^    (defines|uses)/ { line = line " " $1 " " $2 } END { if (line) print line }' | tr -d '"'
}
# The records of a module or object, without offsets.
records() { sed -E 's/^ *@[0-9A-F]+ /@ /; s/^ +/  /' ; }

# Three objects: a defines _a and uses _b; b (big-endian) defines _b and _b2
# and uses _c; c defines _c. Locals, commons, line and file entries are not listed.
cat >a.desc <<'EOD'
ident le PIC18 3 10
psect 0x10 text
text 0 text 1 2 3 4
reloc 1 0x22 _b
sym 0 0x10 text _a
sym 0 0x16 - _b
sym 4 0x00 text _local
sym 4 0x12 - _common
sym 4 0x14 text 7
sym 0 0x15 - a.c
end
EOD
cat >b.desc <<'EOD'
ident be PIC18 3 10
sym 0 0x16 - _c
sym 0 0x10 text _b
sym 2 0x10 text _b2
sym 0 0x16 - _b
end
EOD
cat >c.desc <<'EOD'
ident le PIC18
sym 0 0x10 text _c
end
EOD
for m in a b c; do "$mkobj" $m.desc $m.obj; done
"$bin/shelvan" r x.lib a.obj b.obj c.obj; rc=$?
check "r: status" 0 "$rc"
check "r: directory" "a.obj: defines _a uses _b
b.obj: defines _b defines _b2 uses _c
c.obj: defines _c" "$(directory x.lib)"
# Each module holds exactly its object's records.
for m in a b c; do
  "$bin/objdump18" $m.obj | tail -n +2 | records >want
  "$bin/objdump18" x.lib | awk -v m="\"$m.obj\"" '$1 == "module" { on = ($2 == m) } on && (/^    @/ || /^        /)' | records >got
  cmp -s want got || { echo "FAIL r: module $m.obj differs from its object"; diff want got; fail=1; }
done

# o: the named order, unnamed modules after them; the bodies move with their entries.
cp x.lib x.orig
"$bin/shelvan" o x.lib c.obj a.obj; rc=$?
check "o: status" 0 "$rc"
check "o: order" "c.obj: defines _c
a.obj: defines _a uses _b
b.obj: defines _b defines _b2 uses _c" "$(directory x.lib)"
check "o: size" "$(stat -c %s x.orig)" "$(stat -c %s x.lib)"
"$bin/shelvan" o x.lib a.obj b.obj c.obj
cmp -s x.orig x.lib || { echo "FAIL o: back to the first order is not byte-identical"; fail=1; }

# --dump prints the directory as it is written.
"$bin/shelvan" --dump o x.lib c.obj >dump.txt
check "--dump" "library x.lib: 3 modules
module c.obj: length $(stat -c %s c.obj), 1 symbols
    defines _c
module a.obj: length $(stat -c %s a.obj), 2 symbols
    defines _a
    uses _b
module b.obj: length $(stat -c %s b.obj), 3 symbols
    defines _b
    defines _b2
    uses _c" "$(cat dump.txt)"
"$bin/shelvan" o x.lib a.obj b.obj c.obj

# An empty library, and the options the driver puts first.
"$bin/shelvan" -W3 --edf="$QUIL18_STAGE/dat/en_msgs.txt" --msgdisable=1 --emax=10 r e.lib; rc=$?
check "empty library: status" 0 "$rc"
check "empty library: bytes" "00000000" "$(od -An -tx1 e.lib | tr -d ' \n')"

# A p-code library: externals defined (count not zero) and used (count zero);
# statics, locals, parameters and typedefs are not listed.
printf '%s\n' 'Version 3.2 MOR-VEL Software Intermediate Code' \
  '"3 m1.c' \
  '[v _f `(i 1 ef1`i ]' \
  '[v _g `(i 0 ef ]' \
  '[v _count `i 1 e ]' \
  '[v _table `i -> 0 `x e ]' \
  '[v _size `ui -> 4 `ui E ]' \
  '[v _s `i 1 s ]' \
  '[v F12 `i 1 s e ]' \
  '[v _p `i 1 p1 ]' \
  '[v _t `i 0 t ]' \
  '[c _f 1 ]' \
  '[v _g `(i 1 ef ]' >m1.parsel
printf 'Version 3.2 MOR-VEL Software Intermediate Code\r\n[v _h `(v 1 e ]\r\n[v _f `(i 0 e ]\r\n' >m2.parsel
"$bin/shelvan" r p.lpp m1.parsel m2.parsel; rc=$?
check "lpp: status" 0 "$rc"
check "lpp: directory" "m1.parsel: defines _f defines _count defines _size defines _g uses _table
m2.parsel: defines _h uses _f" "$(directory p.lpp)"
# The bodies are scrambled after the version line and read back as the files.
grep -qF '[v _count' p.lpp && { echo "FAIL lpp: module text is not scrambled"; fail=1; }
grep -q 'Version 3.2 MOR-VEL Software Intermediate Code' p.lpp || { echo "FAIL lpp: version line not plain"; fail=1; }
"$bin/objdump18" p.lpp | awk '$1 == "module" { n++ } /^    \| / { sub(/^    \| /, ""); print > ("text" n) }'
cmp -s m1.parsel text1 || { echo "FAIL lpp: m1 does not read back"; fail=1; }
tr -d '\r' <m2.parsel | cmp -s - text2 || { echo "FAIL lpp: m2 does not read back"; fail=1; }

# Failures: numbered message, status 1, and no library written or changed.
fault() {   # fault <name> <message> <shelvan arguments...>
  local name=$1 message=$2; shift 2
  cp x.lib x.before
  expect_status "$name" 1 "$message" "$bin/shelvan" "$@"
  cmp -s x.before x.lib || { echo "FAIL $name: the library changed"; fail=1; }
  ls | grep -q 'q18' && { echo "FAIL $name: a temporary file was left"; fail=1; }
  [ -e new.lib ] && { echo "FAIL $name: new.lib was written"; fail=1; }
}
head -c 20 a.obj >short.obj
printf 'ident le PIC18\nraw 4 0 0 0 0 0x10 0 0 0x5F\nend\n' >bad.desc && "$mkobj" bad.desc bad.obj
printf 'ident le PIC18\nsym 0 0x10 - _x\n' >noend.desc && "$mkobj" noend.desc noend.obj
head -c 30 x.lib >short.lib
fault "usage" "(1500) usage: shelvan"
fault "bad command" "(1500) usage: shelvan" x new.lib a.obj
fault "unknown option" '(168) unknown option "-q"' -q r new.lib a.obj
fault "missing object" "(141) can't open input file \"none.obj\"" r new.lib a.obj none.obj
fault "short body" "(1044) end of file encountered" r new.lib a.obj short.obj
fault "no END" "(505) no end record found inobject file" r new.lib noend.obj
fault "malformed SYM" "(382) incomplete record: type = 4, length = 8" r new.lib bad.obj
fault "over an existing library" "(1044)" r x.lib short.obj
fault "unknown module" "(1501) module \"d.obj\" not found in library \"x.lib\"" o x.lib c.obj d.obj
fault "damaged library" "(300) unexpected end of file" o short.lib a.obj
fault "missing library" "(141) can't open library file \"none.lib\"" o none.lib a.obj

"$bin/shelvan" --ver | grep -q "^Component:	shelvan$" || { echo "FAIL --ver"; fail=1; }
exit $fail
