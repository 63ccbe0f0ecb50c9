#!/usr/bin/env bash
# objdump18 on good, truncated and corrupted objects and libraries: the
# numbered message, a non-zero status, and every input left byte-identical.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"

printf 'ident le PIC18 3 10\npsect 0x10 text\ntext 0 text 1 2\nsym 0 0x10 text _a\nend\n' >a.desc
"$mkobj" a.desc a.obj
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _f `(i 1 e ]\n' >m.parsel
"$bin/shelvan" r a.lib a.obj && "$bin/shelvan" r m.lpp m.parsel || { echo "FAIL making libraries"; fail=1; }
"$bin/objdump18" a.obj a.lib m.lpp >out || { echo "FAIL good files: status $?"; fail=1; }
grep -q '^@000000 IDENT      n=14 order4 0 1 2 3 order2 0 1 machine "PIC18" version 3.10$' out || { echo "FAIL IDENT line"; fail=1; }
grep -q '^    \| \[v _f `(i 1 e \]$' out || { echo "FAIL p-code text"; fail=1; }

# FNCONF: the area psect, both prefixes, and (above version 3.3) the depth limit.
printf 'ident le PIC18 3 10\nraw 13 0x63737461636B00 0x3F3F00 0x3F6100 0x1F 0\nend\n' >c.desc
"$mkobj" c.desc c.obj && "$bin/objdump18" c.obj >out || { echo "FAIL FNCONF object"; fail=1; }
grep -q '^@000011 FNCONF     n=15 psect "cstack" auto "??" arg "?a" limit 31$' out || { echo "FAIL FNCONF line"; cat out; fail=1; }

head -c 30 a.obj >cut.obj
printf 'ident le PIC18\nraw 24\nend\n' >t.desc && "$mkobj" t.desc type.obj
printf 'ident le PIC18\nrawlen 600 1 0\n' >l.desc && "$mkobj" l.desc long.obj
printf 'ident le PIC18\nsym 0 0x10 - _a\n' >n.desc && "$mkobj" n.desc noend.obj
printf 'ident le PIC18\nraw 12 10 0x41 0\nend\n' >f.desc && "$mkobj" f.desc fn.obj
head -c 10 a.lib >cut.lib
head -c $(( $(stat -c %s a.lib) - 3 )) a.lib >body.lib
while read -r file message; do
  cp "$file" keep 2>/dev/null || : >keep
  expect_status "$file" 1 "$message" "$bin/objdump18" "$file"
  [ ! -e "$file" ] || cmp -s keep "$file" || { echo "FAIL $file changed"; fail=1; }
done <<'EOT'
cut.obj (1044) end of file encountered
type.obj (380) unknown record type (24)
long.obj (506) object file record too long: 3+600
noend.obj (505) no end record found inobject file
fn.obj (382) incomplete record: type = 12, length = 3
cut.lib (300) unexpected end of file
body.lib (507) unexpected end of file in object file
missing.obj (141) can't open input file "missing.obj"
EOT
exit $fail
