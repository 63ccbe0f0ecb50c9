#!/usr/bin/env bash
# dellor: which symbols become local, what is copied, and that a failure
# leaves the object byte for byte as it was.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
# The flags of every SYM entry, "name flags" per line.
syms() { "$bin/objdump18" "$1" | sed -n 's/.*flags \(0x[0-9A-F]*\) psect "[^"]*" name "\([^"]*\)"/\2 \1/p'; }

# One object, little- and big-endian, with every kind of symbol.
for order in le be; do
  cat >sym.desc <<EOD
ident $order PIC18 3 10
psect 0x10 text
sym 0x10 0x10 text foo
sym 0x11 0x10 text _foo
sym 0x12 0x10 text __foo
sym 0x13 0x10 text bar
sym 0x14 0x12 - foo2       # global common: kept
sym 0x15 0x14 text 12      # global line-number entry: kept
sym 0x16 0x16 - _ext       # external reference: kept
sym 0x17 0x00 text _local  # already local
sym 0x18 0x17 text _seven  # kind 7
end
EOD
  "$mkobj" sym.desc sym.obj
  cp sym.obj sym.orig
  "$bin/dellor" -foo,foo2 -12,ext,local -seven sym.obj; rc=$?
  check "$order: status" 0 "$rc"
  check "$order: -foo makes foo and _foo local, never __foo" "foo 0x0000
_foo 0x0000
__foo 0x0010
bar 0x0010
foo2 0x0012
12 0x0014
_ext 0x0016
_local 0x0000
_seven 0x0017" "$(syms sym.obj)"
  # Only the flag bytes changed.
  check "$order: bytes changed" 2 "$(cmp -l sym.orig sym.obj | wc -l)"
  cp sym.orig sym.obj
  "$bin/dellor" -_foo sym.obj
  check "$order: -_foo matches only _foo" "_foo 0x0000 foo 0x0010" "$(syms sym.obj | grep -E '^_?foo ' | sort | tr '\n' ' ' | sed 's/ $//')"
  cp sym.orig sym.obj
  "$bin/dellor" sym.obj
  cmp -s sym.orig sym.obj || { echo "FAIL $order: without names the object changed"; fail=1; }
done
# In the big-endian object the byte cleared is the second byte of the flags.
"$bin/dellor" -bar sym.obj
check "big-endian flag byte" "$(cmp -l sym.orig sym.obj | awk '{print $2, $3}')" "20 0"

# Records 18-23 are copied; bytes after END are dropped.
cat >all.desc <<'EOD'
ident le PIC18
raw 18 1 2 3 4 0 0x22 4 0
raw 19 0
raw 20 1 0 0 0 0 0 1 0 0
raw 21 1 0xFF 0 0 0
raw 22 1 0 0x5F 0x66 0
raw 23 11 0x40 0 0 1 0 0 0 2 0 0 0x70 0 0x43 0
sym 0 0x10 - _f
end
raw 1 0 0 0 0 0x74 0
EOD
"$mkobj" all.desc all.obj
head -c $(( $(stat -c %s all.obj) - 9 )) all.obj >all.want     # all.obj less its trailing TEXT
"$bin/dellor" -g all.obj; rc=$?
check "records 18-23: status" 0 "$rc"
cmp -s all.want all.obj || { echo "FAIL records 18-23 copied, bytes after END dropped"; fail=1; }

# An empty object stays empty; with no object named, l.obj is rewritten.
: >empty.obj
"$bin/dellor" -x empty.obj
check "empty object" "0" "$(stat -c %s empty.obj)"
cp sym.orig l.obj
"$bin/dellor" -bar
check "l.obj by default" "bar 0x0000" "$(syms l.obj | grep '^bar ')"

# Arguments after the prompt when none are given.
cp sym.orig p.obj
printf -- '-bar p.obj\n' | "$bin/dellor" >/dev/null
check "arguments after the prompt" "bar 0x0000" "$(syms p.obj | grep '^bar ')"

# More than 99 names are all taken.
names=$(seq -f 'n%g' 1 150 | paste -sd, -)
cp sym.orig many.obj
"$bin/dellor" "-$names,bar" many.obj
check "150 names" "bar 0x0000" "$(syms many.obj | grep '^bar ')"

# Failures: fatal message, status 1, the object unchanged, no file left over.
fault() {   # fault <name> <message> <description lines...>
  local name=$1 message=$2; shift 2
  printf '%s\n' "$@" >bad.desc
  "$mkobj" bad.desc bad.obj
  cp bad.obj bad.orig
  expect_status "$name" 1 "$message" "$bin/dellor" -foo bad.obj
  cmp -s bad.orig bad.obj || { echo "FAIL $name: the object changed"; fail=1; }
  check "$name: files left" "bad.desc bad.obj bad.orig err.txt" "$(ls bad* err.txt | tr '\n' ' ' | sed 's/ $//')"
}
fault "type 24" "(380) unknown record type (24)" "ident le PIC18" "raw 24 0" "end"
fault "type 0" "(380) unknown record type (0)" "ident le PIC18" "raw 0" "end"
fault "too long" '(381) record "TEXT" too long (513)' "ident le PIC18" "rawlen 513 1 0" "end"
fault "short body" "(382) incomplete record: type = 4, length = 40" "ident le PIC18" "rawlen 40 4 0 0 0 0"
fault "SYM entry past its body" "(382) incomplete record: type = 4, length = 8" "ident le PIC18" "raw 4 0 0 0 0 0x10 0 0 0x66" "end"
fault "short IDENT" "(382) incomplete record: type = 7, length = 3" "raw 7 0 1 2" "end"

# A later object that fails leaves the earlier ones rewritten.
cp sym.orig one.obj
"$mkobj" <(printf 'ident le PIC18\nraw 30\n') two.obj
cp two.obj two.orig
"$bin/dellor" -bar one.obj two.obj 2>/dev/null; rc=$?
check "second object fails: status" 1 "$rc"
check "first object rewritten" "bar 0x0000" "$(syms one.obj | grep '^bar ')"
cmp -s two.orig two.obj || { echo "FAIL second object changed"; fail=1; }

expect_status "missing object" 1 "(141) can't open input file \"missing.obj\"" "$bin/dellor" -x missing.obj

"$bin/dellor" --ver | grep -q "^Component:	dellor$" || { echo "FAIL --ver"; fail=1; }
"$bin/dellor" --disl=380 --msgdisable=1 --emax=5 -bar sym.obj || { echo "FAIL common options"; fail=1; }
exit $fail
