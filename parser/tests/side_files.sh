#!/usr/bin/env bash
# The side files and the command line: the raw cross-reference file (-C),
# the prototype file (-p, -P), the function-information file (--fipath=),
# argument files, and that a failed run leaves no output file behind.
set -uo pipefail
parsel=$QUIL18_STAGE/bin/parsel
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
cd "$tmp"
fail=0
expect() {   # expect <what> <expected file> <actual file>
  if ! diff -u "$2" "$3"; then echo "FAIL $1"; fail=1; fi
}

cat >x.pre <<'SRC'
# 1 "x.c"
struct pt { int a; };
static int helper(char *p, int n) { return n; }
int (*getfn(int k))(long) { return 0; }
int oldf(a) int a; { return a; }
void vf(int a, ...) { }
int main(void) { return 0; }
SRC

# Cross-reference: appended to; file lines, definitions and uses.
echo "~earlier.c" >x.crf
"$parsel" -C x.pre x.parsel 2>/dev/null || { echo "FAIL -C run"; fail=1; }
cat >want <<'X'
~earlier.c
~x.pre
~x.c
pt 1
a 1
#a 1
#pt 1
helper 2
p 2
#p 2
n 2
#n 2
#helper 2
n 2
getfn 3
k 3
#k 3
#getfn 3
oldf 4
a 4
#a 4
#oldf 4
a 4
a 4
vf 5
a 5
#a 5
#vf 5
main 6
#main 6
X
expect "cross-reference file" want x.crf
cp x.pre noext && "$parsel" -C noext noext.parsel 2>/dev/null
[ -f noext.crf ] || { echo "FAIL -C without extension"; fail=1; }

# Prototype file, with and without parameter texts.
"$parsel" -px.pro x.pre x.parsel 2>/dev/null
cat >want <<'X'
static int helper(char *, int);
extern int (*getfn(int))(long);
extern int oldf(int);
extern void vf(int, ...);
extern int main(void);
X
expect "prototype file" want x.pro
"$parsel" -Px.pro x.pre x.parsel 2>/dev/null
cat >want <<'X'
static int helper(char *, int);
extern int (*getfn(int))(long);
extern int oldf();
extern void vf(int, ...);
extern int main(void);
X
expect "prototype file without parameters" want x.pro

# Function-information file: created anew, one line per definition and end.
mkdir fi && echo stale >fi/x.fi
"$parsel" -QI,interrupt --fipath=fi x.pre x.parsel 2>/dev/null
cat >want <<'X'
helper 2 2
2
getfn 3 3
3
oldf 4 4
4
vf 5 5
5
main 6 6
6
X
expect "function-information file" want fi/x.fi
printf '# 1 "i.c"\ninterrupt void isr(void) {\n}\n' >i.pre
"$parsel" -QI,interrupt --fipath=fi i.pre i.parsel 2>/dev/null
printf '!isr 1 1\n2\n' >want
expect "interrupt function line" want fi/i.fi

# An argument file names the options and words.
printf -- '-px.pro\nx.pre\nviaargs.parsel\n' >args
"$parsel" @args 2>/dev/null && [ -s viaargs.parsel ] || { echo "FAIL argument file"; fail=1; }
# The words can be typed at the prompt.
printf -- 'x.pre prompt.parsel\n' | "$parsel" >/dev/null 2>&1 && [ -s prompt.parsel ] || { echo "FAIL prompt"; fail=1; }

# Errors: exit status 1 and no output file.
printf '# 1 "bad.c"\nint a[0];\n' >bad.pre
"$parsel" bad.pre bad.parsel 2>/dev/null && { echo "FAIL error run succeeded"; fail=1; }
[ -e bad.parsel ] && { echo "FAIL output left after errors"; fail=1; }
# Unknown option: status 255, message 168.
"$parsel" -k x.pre out.parsel 2>err; [ $? -eq 255 ] && grep -q '(168)' err || { echo "FAIL unknown option"; fail=1; }
# Input that cannot be opened: 141.
"$parsel" missing.pre out.parsel 2>err; [ $? -eq 1 ] && grep -q '(141)' err || { echo "FAIL missing input"; fail=1; }
# -N: identifiers are cut to the significant length (31 at least).
name=a123456789012345678901234567890123456789
printf '# 1 "n.c"\nint %s;\n' $name >n.pre
"$parsel" -N10 n.pre n.parsel 2>/dev/null
grep -q "\[v _${name:0:31} " n.parsel || { echo "FAIL -N10"; fail=1; }
# Message shapes with -E: the formats of the environment.
printf '# 1 "e.c"\nint a[0];\n' >e.pre
MVC_ERR_FORMAT='%f|%l|%n' "$parsel" -E e.pre e.parsel 2>err
grep -qx 'e.c|1|284' err || { echo "FAIL -E format"; cat err; fail=1; }
# A -G pragma record follows the header line.
printf '# 1 "g.c"\nint x;\n' >g.pre
"$parsel" -Gtext=x g.pre g.parsel 2>/dev/null
"$parsel" '-Gstack_size 20' g.pre g.parsel 2>/dev/null
head -2 g.parsel | tail -1 | grep -qx '\[p b 20 \]' || { echo "FAIL -G after header"; fail=1; }
exit $fail
