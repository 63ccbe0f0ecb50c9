#!/usr/bin/env bash
# Malformed intermediate code gives its numbered message and a failing exit
# status, never a crash, and leaves no output file behind.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
export ASAN_OPTIONS=detect_leaks=1   # under the sanitizers a bad record leaks nothing either
d=$dir
V='Version 3.2 MOR-VEL Software Intermediate Code'
# case name | body after the version line | expected message | expected status
while IFS='|' read -r name body number status; do
  [ -z "$name" ] && continue
  printf '%s\n%b' "$V" "$body" >"$d/in.parsel"
  expect_status "$name" "$status" "($number)" $cor -A "$d/out.as" "$d/in.parsel"
  if [ "$status" != 0 ] && [ -e "$d/out.as" ]; then echo "FAIL $name: output left"; fail=1; fi
  if grep -q 'Sanitizer' "$d/err.txt"; then echo "FAIL $name: sanitizer report"; fail=1; fi
  rm -f "$d/out.as"
done <<'CASES'
unknown record|[x 1 ]\n|714|1
bad type string|[v _x `#i 1 e ]\n|1097|1
unknown base name|[v _x `q 1 e ]\n|1097|1
bad storage class|[v _x `i 1 z ]\n|267|1
count not constant|[v _x `i _y e ]\n|721|1
trailing name on extern|[v _x `i 1 e cnt ]\n|722|1
missing bracket|[v _x `i 1 e\n|714|1
truncated function|[v _f `(v 1 e ]\n{\n[e :U _f ]\n[f ]\n|714|1
statement outside function|[e = _x -> 1 `i ]\n|714|1
bad operator|[v _f `(v 1 e ]\n{\n[f ]\n[e () _x `i ]\n}\n|730|1
record inside expression|[v _f `(v 1 e ]\n{\n[f ]\n[e = _x [e ]\n}\n|1121|1
truncated function declaration|[v _f `(i 1 e2`i`i\n|714|1
truncated member names|[s S1 `i 1 `c 1 ]\n[n S1 pt x|714|1
truncated member names after the tag|[s S1 `i 1 `c 1 ]\n[n S1 pt|714|1
truncated enumerator names|[c E1 -> 1 `i .. ]\n[n E1 col a|714|1
conflicting declarations|[v _x `i 1 e ]\n[v _x `l 1 e ]\n|1098|1
function redefined|[v _f `(v 1 e ]\n{\n[f ]\n}\n[v _f `(v 1 e ]\n{\n[f ]\n}\n|237|1
bad pragma|[p q ]\n|715|1
bad switch pragma|[p w fastest ]\n|737|1
psect pragma without equals|[p s text ]\n|733|1
return offset too large|[p r 300 ]\n|738|1
stack size without separator|[p b USR_MODE ]\n|735|1
both stack modes|[p b USR_MODE,10 ]\n[p b SYS_MODE,10 ]\n|736|1
bitfield too large|[s S1 :9 `uc 1 ]\n|741|1
bitfield wider than its int|[s S1 :17 `ui 1 ]\n|741|1
stack size neither size nor name|[p b stack ]\n|735|1
too many initializers|[v _a `c 2 e ]\n[i _a :U ..\n-> 1 `c\n-> 2 `c\n-> 3 `c\n..\n]\n|240|1
unknown register in pragma|[p v fsr0,bsr ]\n|749|0
enum value truncated|[c E1 -> 70000 `l .. ]\n|700|0
two interrupt levels|[p l 1 ]\n[p l 2 ]\n[v _i `(Iv 1 e ]\n{\n[e :U _i ]\n[f ]\n[e :UE 1 ]\n}\n|692|1
persistent initialised|[v _p `Si 1 e ]\n[i _p -> 1 `i\n]\n|1081|0

CASES
# Versions: 3.5 is read, 3.1 and 4.0 are not (and the file is still read).
for v in 3.1 4.0; do
  printf 'Version %s MOR-VEL Software Intermediate Code\n[x ]\n' "$v" >"$d/in.parsel"
  expect_status "version $v" 1 '(718) incompatible intermediate code version; should be 3.2' $cor "$d/in.parsel"
  check_contains "version $v read on" "$d/err.txt" '(714)'
done
printf 'Version 3.5 MOR-VEL Software Intermediate Code\n[v _x `i 1 e ]\n' >"$d/in.parsel"
expect_status "version 3.5 is read" 0 '(1090) variable "x" is not used' $cor "$d/in.parsel"
# Nesting deeper than the reader follows is an expression error, not a crash.
{ echo "$V"; echo '[v _f `(v 1 e ]'; echo '{'; echo '[f ]'; printf '[e '
  for i in $(seq 5000); do printf -- '-U '; done; echo '1 ]'; echo '}'; } >"$d/in.parsel"
expect_status "deep nesting" 1 '(1121)' $cor "$d/in.parsel"
# An empty file has no version line.
: >"$d/in.parsel"
expect_status "empty file" 1 '(718)' $cor "$d/in.parsel"
exit $fail
