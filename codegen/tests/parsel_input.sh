#!/usr/bin/env bash
# What parsel writes, coriant reads: small C sources go through the staged
# parsel and then coriant, whose dump shows how each form was taken.
source "$QUIL18_SOURCE/tests/testlib.sh"
parsel=$QUIL18_STAGE/bin/parsel
cor=$QUIL18_STAGE/bin/coriant
export ASAN_OPTIONS=detect_leaks=0
# through <case>: $dir/<case>.c (already written) parsed and read; the dump
# in $dir/<case>.dump, coriant's messages in $dir/<case>.err.
through() {
  cp "$dir/$1.c" "$dir/$1.pre"
  if ! (cd "$dir" && $parsel "$1.pre" "$1.parsel" 2>"$1.perr"); then
    echo "FAIL $1: parsel"; cat "$dir/$1.perr"; fail=1; return
  fi
  (cd "$dir" && $cor --dump "$1.parsel" >"$1.dump" 2>"$1.err")
  check "$1: coriant status" 0 "$?"
  if grep -q '(7[0-9][0-9])\|(1098)\|(1121)' "$dir/$1.err"; then echo "FAIL $1: errors"; cat "$dir/$1.err"; fail=1; fi
}

# A plain stack size is written under the name stack_size; a name and a
# size under that name.
cat >"$dir/stack.c" <<'EOF'
#pragma stack_size 40
#pragma stack_size USR_MODE 80
int main(void) { return 0; }
EOF
through stack
check_contains "plain stack size" "$dir/stack.dump" $'\tGLOBAL __stack_size' $'\t__stack_size\tEQU 040h' \
  $'\tGLOBAL __USR_MODE' $'\t__USR_MODE\tEQU 080h'

# Bit-fields lie within a byte: a field that does not fit in the rest of
# one starts the next; a field wider than 8 bits (in a structure or a union)
# is error 741, named with its width, and nothing is written. An unnamed
# field holds nothing: its bits are skipped, however many.
cat >"$dir/bits.c" <<'EOF'
struct S { unsigned a : 3; unsigned b : 6; unsigned c : 4; unsigned d : 8; } s = {5, 0x3F, 3, 0xAB};
union U { unsigned w : 7; char c; } u;
struct P { unsigned : 12; unsigned f : 4; } p;
int main(void) { s.b = 0x21; p.f = 9; return s.b + s.d + u.w + p.f; }
EOF
through bits
check_contains "bit-fields within bytes" "$dir/bits.dump" 'struct S1 S size 4' '  a offset 0 bits 0:3 ' \
  '  b offset 1 bits 0:6 ' '  c offset 2 bits 0:4 ' '  d offset 3 bits 0:8 ' 'union S2 U size 1' \
  '(BITFIELD 0:6 (*U (+ (&U _s) 1)))' '(BITFIELD 0:8 (*U (+ (&U _s) 3)))' 'struct S3 P size 2' \
  '  f offset 1 bits 4:4 '
check_contains "bit-field initialiser" "$dir/bits.dump" '  0+1 bits 0x5' '  1+1 bits 0x3f' '  3+1 bits 0xab'
cat >"$dir/wide.pre" <<'EOF'
struct S { unsigned a : 3; unsigned b : 9; unsigned c : 4; unsigned d : 16; } s = {5, 0x1FF, 3, 0xABCD};
union U { unsigned w : 12; char c; } u;
int main(void) { return s.b + s.d + u.w; }
EOF
(cd "$dir" && $parsel wide.pre wide.parsel 2>/dev/null) || { echo "FAIL wide: parsel"; fail=1; }
expect_status "wide bit-fields" 1 '(741) bitfield too large (9 bits)' $cor -A "$dir/wide.as" "$dir/wide.parsel"
check_contains "wide bit-fields, each" "$dir/err.txt" '(741) bitfield too large (16 bits)' \
  '(741) bitfield too large (12 bits)'
[ -e "$dir/wide.as" ] && { echo "FAIL wide bit-fields: output left"; fail=1; }

# The operand of a sizeof is not evaluated: a pointer nothing gives a value
# and an auto never set, named only there, draw no warning.
cat >"$dir/szop.c" <<'EOF'
struct n { struct n *next; const char *s; };
const char **gp;
int main(void) { const char **lp; struct n *np; return sizeof *lp + sizeof np->next + sizeof *gp + sizeof gp[1]; }
EOF
through szop
if grep -q '(1230)\|(1257)' "$dir/szop.err"; then echo "FAIL sizeof operand: warning"; cat "$dir/szop.err"; fail=1; fi

# A function declared without a prototype and defined with one.
cat >"$dir/proto.c" <<'EOF'
int f();
int g(int, int);
int main(void) { return f(1) + g(2, 3); }
int f(int a) { return a; }
int g(int a, int b) { return a - b; }
EOF
through proto
check_contains "list-less declaration" "$dir/proto.dump" 'function _f asm _f params 2' 'cg function _main count 1 depth 0/0 calls _f _g'

# Members of unnamed members, and arrays and structures assigned whole.
cat >"$dir/members.c" <<'EOF'
struct T { int x; struct { int y; char z; }; union { char p; int q; }; int w; } t;
struct V { char a; struct { char b; }; } v;
int main(void) {
  int arr[3] = {1, 2, 3};
  struct { char c[2]; } st = {{4, 5}};
  return t.y + t.z + t.q + t.w + v.b + arr[2] + st.c[1];
}
EOF
through members
check_contains "unnamed members" "$dir/members.dump" '(*U (+ (&U _t) 2))' '(*U (+ (&U _t) 4))' \
  '(*U (+ (&U _t) 5))' '(*U (+ (&U _t) 7))' '(*U (+ (&U _v) 1))'
if grep '^  lowered' "$dir/members.dump" | grep -q '(\. '; then echo "FAIL unnamed members: a member left unresolved"; fail=1; fi
check_contains "whole copies" "$dir/members.dump" 'lowered (= _arr F' 'lowered (= _st F'

# An array of pointers copied whole passes on the pointers, not its own
# address.
cat >"$dir/copy.c" <<'EOF'
char x, y;
char *q;
int main(void) { char *p[2] = {&x, &y}; q = p[1]; return *q; }
EOF
through copy
check_contains "whole array copy" "$dir/copy.dump" 'pt _q class 20000 size 2 letter b targets _x _y'

# A logical or conditional value stored into a volatile object goes through
# a plain temporary (once through a volatile conversion type, it was lowered
# into a volatile temporary again and again).
cat >"$dir/volatile.parsel" <<'EOF'
Version 3.2 MOR-VEL Software Intermediate Code
[v _b `Vi 1 e ]
[v _e `i 1 e ]
[v _c `i 1 e ]
[v _main `(i 1 e ]
{
[e :U _main ]
[f ]
[e = _b -> && != _e -> 0 `i != _c -> 0 `i `Vi ]
[e = _b -> || _e _c `Vi ]
[e = _b -> ? _e : _c -> 2 `i `Vi ]
[e ) -> 0 `i ]
[e $UE 1 ]
[e :UE 1 ]
}
EOF
(cd "$dir" && timeout 60 $cor --dump volatile.parsel >volatile.dump 2>volatile.err)
check "volatile target: status" 0 "$?"
check "volatile target: stores" 3 "$(grep -c 'lowered (= _b _main\$[0-9]*)' "$dir/volatile.dump")"
if grep -q "auto .*type \`V" "$dir/volatile.dump"; then echo "FAIL volatile target: a volatile temporary"; fail=1; fi
# A function with a two-dimensional array parameter, declared, then defined:
# parsel writes the declaration in the first body that calls it, with a type
# name of that body for the parameter's array type, and the definition names
# the same type name after the body; it stays known, so the two agree.
cat >"$dir/twodim.c" <<'EOF'
int sum(int a[][3], int n);
int g[2][3];
int main(void) { return sum(g, 2); }
int sum(int a[][3], int n) { return a[1][2] + n; }
EOF
through twodim
check "two-dimensional parameter: no messages" "" "$(cat "$dir/twodim.err")"
check_contains "two-dimensional parameter" "$dir/twodim.dump" '_sum object extern size 2 type `(i'
# The points-to result does not depend on the order of the modules: a
# pointer declared in one module and given a string in a later one points to
# the string either way (once a repeated declaration had shifted the symbol
# numbers, the later module's objects were lost).
cat >"$dir/q_use.c" <<'EOF'
extern const char *q;
int main(void) { return *q; }
EOF
cat >"$dir/q_set.c" <<'EOF'
const char *q;
void setq(void) { q = "hello"; }
EOF
for m in q_use q_set; do (cd "$dir" && $parsel $m.c $m.parsel 2>/dev/null) || { echo "FAIL $m: parsel"; fail=1; }; done
for order in "q_use q_set" "q_set q_use"; do
  set -- $order
  (cd "$dir" && $cor -B_setq --dump -A q.as $1.parsel $2.parsel >q.dump 2>q.err)
  check "module order $order: status" 0 "$?"
  check "module order $order" "pt _q class 40000 size 1 letter c targets STR_1" "$(grep '^pt _q ' "$dir/q.dump")"
done
# A pointer parameter of a function without a body takes any value its
# declared type allows (RAM, and program memory for a pointer to const), so
# it is 2 bytes wide and goes to the parameter block, never to wreg.
cat >"$dir/xput.c" <<'EOF'
extern void xput(const char *p);
extern void yput(char *p, char n);
char ram[200];
int main(void) { xput(ram); yput(ram, 3); return 0; }
EOF
through xput
check_contains "bodiless pointer parameter" "$dir/xput.dump" 'lowered (( _xput (CALLARGS (= ?_xput (-> (&U _ram)' \
  'lowered (( _yput (CALLARGS (= (*U (+ (&U ?_yput) 2)) 3) (= ?_yput (&U _ram))))' \
  'pt _xput$0 class 60000 size 2 ' 'pt _yput$0 class 20000 size 2 '
exit $fail
