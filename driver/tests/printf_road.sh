#!/usr/bin/env bash
# The printf road with a stand-in code generator: in feature mode it lists
# the printf features the program uses; the driver turns them into macros and
# compiles the library's doprnt.c with them, through the real preprocessor
# and parser, before the code generator's run over every module. A mask of 0
# compiles no doprnt.c.
source "$QUIL18_SOURCE/tests/testlib.sh"
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp
unset QUIL18_OPTIONS
inst=$dir/inst
mkdir -p "$inst/bin" "$inst/dat" "$inst/lib" "$inst/include" "$TMPDIR" "$dir/w"
for p in quil18 premac parsel lisker; do cp "$QUIL18_STAGE/bin/$p" "$inst/bin/"; done
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$QUIL18_STAGE/dat/quil-18.ini" "$inst/dat/"
printf '#ifdef SPCSIGN\nint spcsign;\n#endif\nint doprnt(void) { return 0; }\n' >"$inst/lib/doprnt.c"
# The stand-in: in feature mode the list named by -A gets $FEATURES; in code
# mode it records its arguments and fails.
cat >"$inst/bin/coriant" <<'SH'
#!/bin/sh
out=""; feature=0
for a in "$@"; do case $a in -fp) feature=1 ;; -A*) out=${a#-A} ;; esac; done
if [ $feature = 1 ]; then printf "$FEATURES" >"$out"; exit 0; fi
echo "$@" >"$CODE_RUN"; exit 1
SH
chmod +x "$inst/bin/coriant"
cd "$dir/w"
printf 'int main(void) { return 0; }\n' >x.c
export CODE_RUN=$dir/code_run.txt

FEATURES='_printf\t8388609\n' "$inst/bin/quil18" -V --nodel --chip=18F452 x.c >out.txt 2>err.txt
check "features: status" 1 "$?"
check_contains "features: doprnt preprocessed with the feature macros" out.txt "-DPRINTF -DSPCSIGN -DCUSTOM_PRINTF"
# The library's source takes a stem of the run, so builds beside it never share its steps.
doprnt=$(grep -o "$dir/w/q18[A-Za-z0-9]*\.doprnt\.parsel" out.txt | head -1)
check_contains "features: doprnt parsed" out.txt "$dir/w/q18"
check_contains "features: every module to the code generator" "$CODE_RUN" "$dir/w/x.parsel $doprnt"
check_contains "features: the stand-in's failure" err.txt "(908) exit status = 1"
grep -q 'spcsign' "$doprnt" || { echo "FAIL features: doprnt.parsel lacks the SPCSIGN variable"; fail=1; }

rm -f "$CODE_RUN" ./*doprnt.*
FEATURES='_puts\t0\n' "$inst/bin/quil18" -V --chip=18F452 x.c >out.txt 2>err.txt
check "no features: doprnt not compiled" "" "$(ls ./*doprnt.* 2>/dev/null)"
if grep -q 'doprnt' "$CODE_RUN"; then echo "FAIL no features: doprnt given to the code generator"; fail=1; fi
exit $fail
