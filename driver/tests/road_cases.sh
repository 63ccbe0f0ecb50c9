#!/usr/bin/env bash
# The command lines the driver gives its passes, shown by -V with --noexec
# for a set of option combinations, against a golden file (UPDATE=1 rewrites
# it); the files the --pre and --pass1 roads leave; --getoption and
# --setoption; and a pass that fails or cannot be started, through stand-in
# programs in a copied installation tree.
# The command lines are the driver's own to its own passes, which no outside
# tool reads; that the passes take them is shown by every build the driver
# makes in the end-to-end tests (E2E_DRIVER=1), run in gpsim.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
golden=$QUIL18_SOURCE/driver/tests/golden
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w"
cd "$dir/w"
printf 'int g = 3;\nint main(void) { return g; }\n' >x.c
printf '\tEND\n' >y.as

# ---- -V command lines
: >../commands.txt
show() {
  { echo "== $*"; "$Q" -V --noexec "$@" 2>&1; echo "== status $?"; } |
    sed -e "s#$QUIL18_STAGE#<stage>#g" -e "s#$dir#<dir>#g" -e 's/q18[A-Za-z0-9]\{6\}/q18XXXXXX/g' >>../commands.txt
}
show --chip=18F452 --runtime=-clib x.c y.as
show --chip=18F4520 --opt=speed --double=32 --debugger=icd2 -Dx=1 -Iinc --errata=+4000 --output=intel,bin x.c
show --chip=18F452 -V --ide=mplab --warn=3 --msgdisable=1208 --errors=5 -C x.c
show --chip=18F8722 --pre -P x.c y.as
show --chip=18F452 --pass1 --proto --strict --cr -N40 x.c
show --chip=18F67J60 -S --asmlist -X x.c
show --chip=18F452 --scandep x.c
show --chip=18F452 --runtime=-clib,no_startup,-keep -L-pmine=100h -Lfoo y.as
show --chip=18F452 --runtime=-clib --fill=FF --serial=1234@7000 --checksum=0-7FFF@7FF0,width=2 --output=intel y.as
rm -f ./*.startup.as   # --noexec still writes the kept start-up module
if [ -n "${UPDATE:-}" ]; then cp ../commands.txt "$golden/commands.txt"
elif ! diff -u "$golden/commands.txt" ../commands.txt >../diff.txt; then echo "FAIL golden commands.txt"; head -60 ../diff.txt; fail=1; fi

# ---- --pre and --pass1 leave what their passes wrote (--pass1 not the preprocessed text)
expect_status pre 0 "" "$Q" --chip=18F452 --pre x.c
check "pre: files" "x.c x.lst x.pre y.as" "$(ls | tr '\n' ' ' | sed 's/ $//')"
expect_status pass1 0 "" "$Q" --chip=18F452 --pass1 x.c
check "pass1: files" "x.c x.lst x.parsel y.as" "$(ls | tr '\n' ' ' | sed 's/ $//')"
check_contains "pass1: module" x.parsel "main"
rm -f x.lst x.pre x.parsel
mkdir -p objs
expect_status objdir 0 "" "$Q" --chip=18F452 --pass1 --objdir=objs x.c
check "objdir: files" "x.lst x.parsel" "$(ls objs | tr '\n' ' ' | sed 's/ $//')"
check "temporaries removed" "" "$(ls "$TMPDIR")"

# ---- the prototype file, sorted, in both styles
printf 'static int s(int a, char *b) { return a; }\nint main(void) { return s(1, 0); }\nlong f(long (*g)(int), int x) { return x; }\n' >p.c
expect_status proto 0 "" "$Q" --chip=18F452 --pass1 --proto p.c
check "proto: file" "/* Prototypes from $dir/w/p.c */

/* extern functions - include these in a header file */

#if        PROTOTYPES
extern int main(void);
extern long f(long (*)(int), int);
#else /* PROTOTYPES */
extern int main();
extern long f();
#endif /* PROTOTYPES */

/* static functions - include these in $dir/w/p.c only */

#if        PROTOTYPES
static int s(int, unsigned char *);
#else /* PROTOTYPES */
static int s();
#endif /* PROTOTYPES */" "$(cat p.pro)"

# ---- libraries instead of a link
expect_status output_lpp 0 "" "$Q" --chip=18F452 --output=lpp p.c
[ -s p.lpp ] || { echo "FAIL output_lpp: no p.lpp"; fail=1; }
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\tfoo\n\tPSECT\ttext\nfoo:\treturn\n\tEND\n' >lib1.as
expect_status output_lib 0 "" "$Q" -Q --chip=18F452 --output=lib lib1.as
[ -s lib1.lib ] && [ ! -e lib1.hex ] || { echo "FAIL output_lib: no lib1.lib or a hex"; fail=1; }
rm -f p.* lib1.*

# ---- objects read before the link: absolute psects reserve their memory,
# globals that assembly references reach the code generator as -B, a damaged
# module is reported once
printf '\tpsect\tfixed,abs,class=CODE,delta=1\n\tPSECT\tfixed\n\torg\t1000h\n\tdb\t1,2,3,4\n\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\t_foo\n\tPSECT\ttext\n\tcall\t_foo\n\tEND\n' >a1.as
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\t_foo,_main\n\tpsect\trparam,class=COMRAM,space=1\n\tFNCONF\trparam,??,?\n\tPSECT\ttext\n_foo:\treturn\n_main:\tcall\t_foo\n\tgoto\t_main\n\tEND\n' >a2.as
"$Q" -V --chip=18F452 --runtime=-clib a1.as a2.as >out.txt 2>&1
check "absolute psect reserved" " -ACODE=00h-0FFFh,01004h-07FFFh " "$(grep '^bindle' out.txt | head -1 | grep -o ' -ACODE=[^ ]* ')"
[ -s a1.hex ] || { echo "FAIL objects: no hex"; fail=1; }
"$Q" -V --chip=18F452 x.c a1.as >out.txt 2>&1
check "called from assembly" " -B_foo" "$(grep '^coriant' out.txt | head -1 | grep -o ' -B[^ ]*')"
head -c 40 a2.obj >cut.obj
expect_status damaged_object 1 "(1044) end of file encountered" "$Q" -Q --chip=18F452 --runtime=-clib a1.as cut.obj
check "damaged object: one message" 1 "$(grep -c . "$dir/err.txt")"
rm -f a1.* a2.* cut.obj *.startup.as x.lst x.pre x.parsel

# A library whose modules come before those that reference them is rewritten
# (shelvan o) with each referencing module first; one in a good order is left alone.
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\tfb\n\tPSECT\ttext\nfb:\treturn\n\tEND\n' >mb.as
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\tfa,fb\n\tPSECT\ttext\nfa:\tcall\tfb\n\treturn\n\tEND\n' >ma.as
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\tfc\n\tPSECT\ttext\nfc:\treturn\n\tEND\n' >mc.as
printf '\tpsect\ttext,class=CODE,reloc=2\n\tGLOBAL\t_main,fa\n\tpsect\trparam,class=COMRAM,space=1\n\tFNCONF\trparam,??,?\n\tPSECT\ttext\n_main:\tcall\tfa\n\tgoto\t_main\n\tEND\n' >mm.as
for m in ma mb mc; do "$QUIL18_STAGE/bin/asteron" -18F452 -o$m.obj $m.as >/dev/null; done
"$QUIL18_STAGE/bin/shelvan" r bad.lib mb.obj ma.obj mc.obj
"$QUIL18_STAGE/bin/shelvan" r good.lib ma.obj mb.obj mc.obj
"$Q" -V --chip=18F452 --runtime=-clib --output=intel mm.as bad.lib good.lib >out.txt 2>&1
check "library order: one rewrite" "shelvan o bad.lib ma.obj mb.obj mc.obj" "$(grep '^shelvan' out.txt | sed 's/--edf=[^ ]* //')"
check "library order: new directory" "ma.obj mb.obj mc.obj" "$("$QUIL18_STAGE/bin/shelvan" --dump o bad.lib ma.obj mb.obj mc.obj | awk '$1 == "module" { sub(/:$/, "", $2); printf "%s%s", sep, $2; sep = " " }')"
[ -s mm.hex ] || { echo "FAIL library order: no hex"; fail=1; }
rm -f ma.* mb.* mc.* mm.* bad.lib good.lib *.startup.as

# ---- --getoption writes the configurable arguments and runs nothing
expect_status getoption 0 "" "$Q" --chip=18F452 --getoption=parsel,opts.txt x.c
check "getoption: file" "$(printf '%s\n' -Gstrings,const -M -B -Y -r -J -Z1,2,2,3,4,2,3,3 -QL,low_priority -QX,bank1 \
  -QY,bank2 -QZ,bank3 -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent)" "$(cat opts.txt)"
check "getoption: nothing run" "" "$(ls objs/.. | grep -e '^x\.pre$' -e '^x\.lst$')"

# ---- --setoption: lines replace the configurable arguments; "off" skips the pass
printf 'a\nb\nc\nd\n' >set.txt
"$Q" -V --noexec --chip=18F452 --setoption=asteron,set.txt y.as >out.txt 2>&1
check_contains "setoption: extra lines follow the last replaced one" out.txt "-ver=V9.63PL2 a b c d -o"
"$Q" -V --noexec --chip=18F452 --runtime=-clib --setoption=bindle,off y.as >out.txt 2>&1
if grep -q '^bindle' out.txt; then echo "FAIL setoption off: bindle ran"; fail=1; fi

# ---- the start-up module's header lists the options, a line broken once its words pass 70 characters
"$Q" --noexec --chip=18F452 --runtime=-clib -DALPHA=1 -DBETA=2 -DGAMMA=3 -DDELTA=4 -DEPSILON=5 -DZETA=6 -DETA=7 y.as >/dev/null 2>&1
check "start-up header" "	; Compiler options:
	;
	; --noexec --chip=18F452 --runtime=-clib -DALPHA=1 -DBETA=2 -DGAMMA=3 -DDELTA=4 \\
	; -DEPSILON=5 -DZETA=6 -DETA=7 y.as
	;" "$(awk '/Compiler options:/ { n = 5 } n-- > 0' y.startup.as)"
rm -f y.startup.as

# ---- --time
"$Q" --time --chip=18F452 --pre x.c >out.txt 2>&1
check_contains "time" out.txt "Compilation stage times:" "Preprocessor" "TOTAL"
check "time: total line" 1 "$(grep -cE '^TOTAL +[0-9]+\.[0-9]{2} secs$' out.txt)"
rm -f x.lst x.pre

# ---- stand-in passes: one that fails, one that is missing
inst=$dir/inst
mkdir -p "$inst/bin" "$inst/dat"
cp "$Q" "$inst/bin/"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$QUIL18_STAGE/dat/quil-18.ini" "$inst/dat/"
printf '#!/bin/sh\nexit 0\n' >"$inst/bin/lisker"
printf '#!/bin/sh\nexit 3\n' >"$inst/bin/premac"
chmod +x "$inst/bin/lisker" "$inst/bin/premac"
expect_status failing_pass 1 "(908) exit status = 3" "$inst/bin/quil18" --chip=18F452 --pre x.c
expect_status failing_pass_ide 1 "" "$inst/bin/quil18" --chip=18F452 --pre --ide=mplab x.c
expect_status missing_pass 1 "(900) exec failed: $inst/bin/asteron" "$inst/bin/quil18" --chip=18F452 y.as

# An interrupt ends the run with status 2 and removes the temporaries.
printf '#!/bin/sh\nsleep 3\n' >"$inst/bin/premac"
set -m
"$inst/bin/quil18" --chip=18F452 --pre x.c >/dev/null 2>&1 &
pid=$!
sleep 1
kill -INT $pid
wait $pid
check "interrupt: status" 2 "$?"
set +m
check "interrupt: temporaries removed" "" "$(ls "$TMPDIR")"
exit $fail
