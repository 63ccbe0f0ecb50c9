# The sweep's cases of size and of the system around the program (sourced by
# sweep.sh, which sets program, template, dest, fixtures and attempt).

# as_user <command...>: as root the program runs as nobody, so that folder
# permissions hold and nothing can write into a system folder.
if [ "$(id -u)" = 0 ]; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  chmod 1777 "$TMPDIR"
  if ! command -v setpriv >/dev/null || ! as_user test -x "$bin/$program"; then
    echo "skipped: the cases run as nobody (setpriv missing or the staged programs not readable by nobody)"
    as_user() { return 125; }
  fi
else
  as_user() { "$@"; }
fi
first=${fixtures%% *}
clean_out=clean.$first.out

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- large and deeply nested inputs -------------------------------------------
# Each run ends without a crash within the time limit; a refusal is numbered.
python3 - "$program" "$kind" <<'EOF'
import sys
program, kind = sys.argv[1], sys.argv[2]
N = 100000
def put(name, text): open(name, 'w').write(text)
c_like = program in ('premac', 'lisker', 'quil18', 'parsel')
ext = {'premac': 'c', 'lisker': 'c', 'quil18': 'c', 'parsel': 'pre', 'asteron': 'as', 'scrivet': 'xrf',
       'ferrin': 'hex'}.get(program)
if c_like:
    put('big.parens.' + ext, 'int x = ' + '(' * N + '1' + ')' * N + ';\n')
    put('big.braces.' + ext, 'void f(void) ' + '{' * N + '}' * N + '\n')
    put('big.longline.' + ext, 'int x = 1' + ' + 1' * N + ';\n')
    put('big.brackets.' + ext, 'int x = ' + 'a[' * N + '0' + ']' * N + ';\n')
    put('big.unary.' + ext, 'int x = ' + '-' * N + '1;\n')
    put('big.lines.' + ext, ''.join('int v%d = %d;\n' % (i, i) for i in range(N // 4)))
    if program != 'parsel':
        put('self.h', '#include "self.h"\n')
        put('big.include.' + ext, '#include "self.h"\nint z;\n')
        put('big.ifs.' + ext, '#if 1\n' * N + 'int z;\n' + '#endif\n' * N)
        put('big.macros.' + ext, '#define M0 1\n' + ''.join('#define M%d M%d\n' % (i, i - 1) for i in range(1, N))
            + 'int z = M%d;\n' % (N - 1))
        put('big.args.' + ext, '#define F(x) x\nint z = ' + 'F(' * 2000 + '1' + ')' * 2000 + ';\n')
elif program == 'asteron':
    put('big.parens.as', '\tpsect text,class=CODE,delta=2\n\tmovlw ' + '(' * N + '3' + ')' * N + '\n')
    put('big.longline.as', '\tpsect text,class=CODE,delta=2\n\tdb ' + ','.join(['1'] * N) + '\n')
    put('big.lines.as', '\tpsect text,class=CODE,delta=2\n' + '\tnop\n' * N)
    put('big.unary.as', '\tpsect text,class=CODE,delta=2\n\tmovlw ' + '-' * N + '3\n')
    put('big.macro.as', 'm macro\n\tm\n\tendm\n\tpsect text,class=CODE,delta=2\n\tm\n')
elif program == 'scrivet':
    put('big.longline.xrf', '~' + 'a' * (N * 10) + '.c\nx 1\n')
    put('big.lines.xrf', '~f.c\n' + ''.join('v%d %d\n' % (i, i) for i in range(N)))
elif program == 'ferrin':
    put('big.longline.hex', ':' + 'F' * (N * 10) + '\n:00000001FF\n')
    recs = []
    for i in range(N // 4):
        a = (i * 4) & 0xFFFF
        if a == 0: recs.append(':02000004%04X%02X' % (i * 4 >> 16, (-(2 + 4 + (i * 4 >> 24) + (i * 4 >> 16 & 255))) & 255))
        b = [4, a >> 8, a & 255, 0, 1, 2, 3, 4]
        recs.append(':' + ''.join('%02X' % x for x in b) + '%02X' % (-sum(b) & 255))
    put('big.lines.hex', '\n'.join(recs) + '\n:00000001FF\n')
EOF
# The code generator: the parser's output of a sum of 3000 terms (a tree
# that deep) and of 10000 (past the code generator's depth: 1121).
if [ "$program" = coriant ]; then
  for n in 3000 10000; do
    (mkdir -p "deep$n" && cd "deep$n" &&
     python3 -c 'import sys; open("q.c", "w").write("int x;\nvoid main(void) { x = x" + " + x" * int(sys.argv[1]) + "; }\n")' "$n" &&
     "$bin/quil18" --nodel --chip=18F452 -S --objdir=. --outdir=. q.c >/dev/null 2>&1)
    cp "deep$n/q.parsel" "big.sum$n.parsel" 2>/dev/null || echo "FAIL coriant: no parser output of the sum of $n terms"
  done
fi
# The debug converter: a symbol file of 100000 lines, one with a very long
# name, a hex file with a very long line.
if [ "$program" = vantrel ]; then
  python3 - <<'EOF2'
lines = open('f.sym').read().splitlines()
open('big.lines.sym', 'w').write('\n'.join(lines + ['_v%d %X 0 CODE' % (i, i) for i in range(100000)]) + '\n')
open('big.longname.sym', 'w').write('\n'.join(lines + ['_' + 'n' * 1000000 + ' 10 0 CODE']) + '\n')
open('big.longline.hex', 'w').write(':' + 'F' * 1000000 + '\n:00000001FF\n')
EOF2
fi
# The object programs: a module of 12000 instructions.
case $program in
  bindle|objdump18|shelvan|dellor|purlow)
    { cat f.as; for ((k = 0; k < 12000; k++)); do printf '\tmovlw %d\n' $((k % 256)); done; } >big_module.as
    "$bin/asteron" -obig.module.obj big_module.as 2>/dev/null || echo "FAIL $program: the large module"
    [ "$program" = purlow ] && "$bin/bindle" -ACODE=0-7FFFh -obig.module.obj big.module.obj >/dev/null 2>&1 ;;
esac
for f in big.*; do
  [ -e "$f" ] || continue
  attempt "large input $f" 0 "$f" "$out"
done
# Binary inputs: each header word in turn made huge.
if [ "$kind" = binary ]; then
  for f in $fixtures; do
    # huge<at>.<fixture>, all made by one run of python.
    python3 -c 'import sys; o = open(sys.argv[1], "rb").read()
for a in range(0, 64, 4):
    d = bytearray(o); d[a:a + 4] = b"\xff\xff\xff\x7f"; open("huge%d.%s" % (a, sys.argv[1]), "wb").write(d)' "$f"
    for ((at = 0; at < 64; at += 4)); do
      attempt "$f with a huge word at $at" 0 "huge$at.$f" "$out"
    done
  done
fi

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- an output file on a full disk ----------------------------------------------
# A file size limit (SIGXFSZ ignored, so that a write fails with EFBIG) and an
# output named by a link to /dev/full: the run fails with a numbered message
# and leaves nothing, or (a program that writes a temporary and renames it)
# puts a whole output in place of the link.
printf '#!/bin/sh\ntrap "" XFSZ\nulimit -f "$1"\nshift\nexec "$@"\n' >limit.sh
if [ "$dest" != "-" ] && [ -s "$clean_out" ] || [ "$dest" = self ]; then
  for limit in 0 1; do
    cp "$first" "w.$first"
    [ "$dest" = file ] && [ "$(wc -c <"$clean_out")" -le $((limit * 1024)) ] && continue
    runner="sh $dir/limit.sh $limit" attempt "$first, output on a full disk (limit $limit KB)" \
      "$([ "$dest" = file ] && echo 1 || echo 0)" "w.$first" "$out"
  done
fi
# The runs as nobody work in a folder of their own that anyone may write
# (the driver writes its intermediate files into its working folder).
nobody_folder() {
  rm -rf "$dir/nb"; mkdir -m 1777 "$dir/nb"
  cp "$first" "$dir/nb/w.$first"
  cp f.hex f.sym q.sdb main.c "$dir/nb/" 2>/dev/null
  cd "$dir/nb" || exit 1
}
if [ "$dest" = file ]; then
  nobody_folder
  full=full.out; [ "$program" = quil18 ] && full=full.hex   # (the driver's output takes the format's extension)
  ln -sf /dev/full "$full"
  args=$(command_line "w.$first" "$full")
  # shellcheck disable=SC2086
  as_user timeout 30 "$bin/$program" $args </dev/null >out.txt 2>err.txt; rc=$?
  if [ $rc = 125 ]; then :
  elif [ $rc -gt 1 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL $program output linked to /dev/full: crash (status $rc)"; head -5 err.txt; fail=1
  elif [ $rc = 1 ]; then
    grep -qE '\([0-9]+\)' err.txt || { echo "FAIL $program output linked to /dev/full: no numbered message"; fail=1; }
  elif [ -L "$full" ] || ! cmp -s "$full" "$dir/$clean_out"; then
    echo "FAIL $program output linked to /dev/full: exit 0 without the output"; fail=1
  fi
  [ -c /dev/full ] || { echo "FAIL $program: /dev/full is no longer a device"; fail=1; }
  cd "$dir" || exit 1
fi

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- an output folder the program may not write ---------------------------------
if [ "$dest" != "-" ]; then
  nobody_folder
  mkdir ro && chmod 555 ro
  if [ "$dest" = self ]; then
    chmod 755 ro; cp "$dir/$first" "ro/w.$first"; chmod 555 ro; target=ro/w.$first; input=$target
  else
    target=ro/o.out; input=w.$first
  fi
  before=$(cksum <"$input")
  args=$(command_line "$input" "$target")
  [ "$dest" = self ] && args=$(command_line "$input" "$input")
  # shellcheck disable=SC2086
  as_user timeout 30 "$bin/$program" $args </dev/null >out.txt 2>err.txt; rc=$?
  if [ $rc = 125 ]; then echo "skipped: unwritable output folder"
  elif [ $rc -gt 1 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL $program unwritable folder: crash (status $rc)"; head -5 err.txt; fail=1
  elif [ $rc = 0 ] && [ "$dest" = file ]; then echo "FAIL $program unwritable folder: exit 0"; fail=1
  elif [ $rc = 1 ] && ! grep -qE '\([0-9]+\)' err.txt; then
    echo "FAIL $program unwritable folder: no numbered message"; head -3 err.txt; fail=1
  fi
  [ "$before" = "$(cksum <"$input")" ] || [ $rc = 0 ] || { echo "FAIL $program unwritable folder: the input changed"; fail=1; }
  check "$program unwritable folder: nothing written" "$([ "$dest" = self ] && echo "w.$first")" "$(ls -A ro | tr '\n' ' ' | sed 's/ $//')"
  # (the message is about the output folder, not the working folder)
  [ $rc = 1 ] && ! grep -q 'ro/' err.txt && { echo "FAIL $program unwritable folder: the message does not name it"; head -3 err.txt; fail=1; }
  chmod 755 ro; cd "$dir" || exit 1
fi

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- variants: different good inputs for the signals and the concurrent runs ------
# variant <i> <file>: a good input of the program's first fixture's kind.
variant() {
  local i=$1 file=$2
  case $program in
    premac|lisker|quil18) { cat "$first"; printf 'int v%d = %d;\n' "$i" "$i"; } >"$file" ;;
    parsel) { cat "$first"; printf 'int v%d;\n' "$i"; } >"$file" ;;
    coriant) (mkdir -p "var$i" && cd "var$i" && { cat ../q.c; printf 'int v%d = %d;\n' "$i" "$i"; } >q.c &&
               "$bin/quil18" --nodel --chip=18F452 -S --objdir=. --outdir=. q.c >/dev/null 2>&1)
             cp "var$i/q.parsel" "$file" ;;
    scrivet) { cat "$first"; printf '~h%d.c\nv%d 1\n' "$i" "$i"; } >"$file" ;;
    asteron) { cat "$first"; printf '\tglobal _v%d\n_v%d:\tretlw %d\n' "$i" "$i" "$i"; } >"$file" ;;
    ferrin|vantrel)
      python3 -c 'import sys; i = int(sys.argv[1]); b = [1, 0x10, i, 0, i]
lines = open(sys.argv[2]).read().splitlines()
lines.insert(len(lines) - 1, ":" + "".join("%02X" % x for x in b) + "%02X" % (-sum(b) & 255))
open(sys.argv[3], "w").write("\n".join(lines) + "\n")' "$i" "$([ "$program" = ferrin ] && echo "$first" || echo f.hex)" \
        "$([ "$program" = ferrin ] && echo "$file" || echo "$file.hex")"
      [ "$program" = vantrel ] && cp f.sym "$file" ;;
    bindle|objdump18|shelvan|dellor|purlow)
      { cat f.as; printf '\tglobal _v%d\n_v%d:\tretlw %d\n' "$i" "$i" "$i"; } >"v$i.as"
      "$bin/asteron" -o"$file" "v$i.as" 2>/dev/null
      [ "$program" = purlow ] && "$bin/bindle" -ACODE=0-7FFh -o"$file" "$file" >/dev/null 2>&1 ;;
  esac
}
ext=${first##*.}
for i in 1 2 3 4 5 6 7 8; do variant "$i" "c$i.$ext"; done
# vantrel reads the symbol file c<i>.sym with the hex file c<i>.sym.hex.
# The outputs' names: the driver puts the format's extension on its output's name.
oext=out; [ "$program" = quil18 ] && oext=hex
# run_in <folder> <input> <output>: one run in the folder, its messages in <folder>/<input>.err.
run_in() {
  local args
  args=$(command_line "$2" "$3")
  # vantrel reads the symbol file c<i>.sym with the hex file c<i>.sym.hex.
  [ "$program" = vantrel ] && args=${args/ f.hex / $2.hex }
  # shellcheck disable=SC2086
  (cd "$1" && exec env --default-signal=INT,TERM,HUP,QUIT "$bin/$program" $args </dev/null \
     >"$2.stdout" 2>"$2.err")
}
output_of() {  # output_of <folder> <input> <output>
  case $dest in -) echo "$1/$2.stdout" ;; self) echo "$1/$2" ;; *) echo "$1/$3" ;; esac
}
copy_inputs() {  # copy_inputs <folder> <input>
  mkdir -p "$1" && cp "$2" "$1/"
  [ "$program" = vantrel ] && cp "$2.hex" "$1/"
  [ "$program" = vantrel ] && cp q.sdb "$1/"
  [ "$program" = quil18 ] || [ "$program" = vantrel ] || return 0
  cp main.c "$1/" 2>/dev/null; return 0
}

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- eight runs at once in one folder ------------------------------------------
for i in 1 2 3 4 5 6 7 8; do
  copy_inputs "lone$i" "c$i.$ext"
  run_in "lone$i" "c$i.$ext" "c$i.$oext"; rc=$?
  [ $rc = 0 ] || { echo "FAIL $program lone run of variant $i: status $rc"; head -3 "lone$i/c$i.$ext.err"; fail=1; }
  copy_inputs together "c$i.$ext"
done
ls together >before.txt
pids=()
for i in 1 2 3 4 5 6 7 8; do run_in together "c$i.$ext" "c$i.$oext" & pids+=($!); done
for i in 1 2 3 4 5 6 7 8; do
  wait "${pids[$((i - 1))]}"; rc=$?
  [ $rc = 0 ] || { echo "FAIL $program concurrent run $i: status $rc"; head -3 "together/c$i.$ext.err"; fail=1; }
  cmp -s "$(output_of together "c$i.$ext" "c$i.$oext")" "$(output_of "lone$i" "c$i.$ext" "c$i.$oext")" ||
    { echo "FAIL $program concurrent run $i: its output differs from its lone run"; fail=1; }
done
left=$( (cd together && ls) | grep -vxF -f before.txt | grep -vE "^c[1-8]\.($oext|[a-z]+\.(err|stdout))\$" |
  grep -vE '\.(lst|sym|hxl|sdb|startup\.as)$')
check "$program concurrent runs: nothing but the outputs left" "" "$left"
check "$program concurrent runs: no temporary left" "" "$(ls "$TMPDIR")"

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- TERM, INT and HUP while it runs ---------------------------------------------
# A large good input, interrupted at a half, a quarter, ... of a lone run's
# time until a run is caught: the run ends (by the signal or with status 1),
# no temporary is left, and an output is there only after a run that
# finished before the signal, equal to the lone run's. Some run must be
# caught, or the input is too small to show anything.
big_object() {  # big_object <object>: a module of many instructions (6000 times the scale)
  { cat f.as; for ((k = 0; k < 6000 * scale; k++)); do printf '\tmovlw %d\n' $((k % 256)); done; } >big_module.as
  "$bin/asteron" -o"$1" big_module.as 2>/dev/null || echo "FAIL $program: the large module"
}
big_variant() {   # big_variant <file>: a large good input, larger as $scale grows
  case $program in
    premac|lisker|quil18|parsel)
      python3 -c 'import sys; open(sys.argv[1], "w").write(open(sys.argv[2]).read() + "".join(
"int g%d(int x) { return x * %d + 1; }\n" % (i, i) for i in range(int(sys.argv[3]))))' "$1" c1.$ext \
        "$(( $([ "$program" = quil18 ] && echo 300 || echo 20000) * scale ))" ;;
    asteron) { cat c1.as; for ((k = 0; k < 3000 * scale; k++)); do printf '\tmovlw %d\n\tnop\n' $((k % 256)); done; } >"$1" ;;
    scrivet) { cat c1.xrf; for ((k = 0; k < 20000 * scale; k++)); do printf 'v%d %d\n' "$k" "$k"; done; } >"$1" ;;
    ferrin) cp big.lines.hex "$1" ;;
    coriant) (mkdir -p bigc && cd bigc && python3 -c 'import sys; open("q.c", "w").write(open("../q.c").read() + "".join(
"int g%d(int x) { return x * %d + 1; }\n" % (i, i) for i in range(300 * int(sys.argv[1]))))' "$scale" &&
               "$bin/quil18" --nodel --chip=18F452 -S --objdir=. --outdir=. q.c >/dev/null 2>&1)
             cp bigc/q.parsel "$1" ;;
    bindle|objdump18|shelvan) big_object "$1" ;;
    dellor) big_object big_module.obj && for ((k = 0; k < 8 * scale; k++)); do cat big_module.obj; done >"$1" ;;
    purlow) big_object big_module.obj && "$bin/bindle" -ACODE=0-1FFFFFh -o"$1" big_module.obj >/dev/null 2>&1 ;;
    vantrel)
      cp f.sym "$1"
      python3 -c 'import sys; lines = open(sys.argv[1]).read().splitlines()
recs = []
for a in range(0x1000, 0x7000, 4):
    b = [4, a >> 8, a & 255, 0, 1, 2, 3, a & 255]
    recs.append(":" + "".join("%02X" % x for x in b) + "%02X" % (-sum(b) & 255))
open(sys.argv[2], "w").write("\n".join(lines[:-1] + recs + lines[-1:]) + "\n")' f.hex "$1.hex" ;;
  esac
}
# The input grows until a lone run takes a good part of a second, so that a
# signal lands inside the run on a fast machine too.
for scale in 1 4 16; do
  big_variant "s.$ext"
  rm -rf slone; copy_inputs slone "s.$ext"
  t0=$(date +%s%N); run_in slone "s.$ext" "s.$oext"; t1=$(date +%s%N)
  lone_ms=$(( (t1 - t0) / 1000000 ))
  [ $lone_ms -ge 200 ] && break
done
# A file's text with its folder's path and the driver's temporary names (q18 and six characters) made alike.
unfold_names() { LC_ALL=C sed -e "s#$PWD/$1/#<run>/#g" -e 's#q18[A-Za-z0-9]\{6\}#q18<tmp>#g'; }
caught=0
for sig in TERM INT HUP; do
  for part in 2 4 8 16 32; do
    delay=$(( lone_ms / part )); [ $delay -lt 5 ] && delay=5
    rm -rf sig; copy_inputs sig "s.$ext"; ls sig >before.txt
    # The background process execs the program (a signal before that ends it unstarted).
    args=$(command_line "s.$ext" "s.$oext")
    [ "$program" = vantrel ] && args=${args/ f.hex / s.$ext.hex }
    # shellcheck disable=SC2086
    (cd sig && exec env --default-signal=INT,TERM,HUP,QUIT "$bin/$program" $args </dev/null \
       >"s.$ext.stdout" 2>"s.$ext.err") & pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -"$sig" "$pid" 2>/dev/null
    wait "$pid"; rc=$?
    # (the driver ends with status 2 after an interrupt)
    [ "$program:$sig:$rc" = quil18:INT:2 ] && rc=130
    if grep -qE 'Sanitizer|runtime error' "sig/s.$ext.err" || { [ $rc -gt 1 ] && [ $rc -lt 128 ]; }; then
      echo "FAIL $program $sig: crash (status $rc)"; head -3 "sig/s.$ext.err"; fail=1
    fi
    outname=$(output_of sig "s.$ext" "s.$oext")
    # An output renamed into place just before the signal came may stay: whole.
    if [ $rc = 0 ] || { [ "$dest" = file ] && [ -e "$outname" ]; }; then
      cmp -s "$outname" "$(output_of slone "s.$ext" "s.$oext")" ||
        { echo "FAIL $program $sig: status $rc, an output that is not the lone run's"; fail=1; }
    fi
    # A file the run wrote may stay when it is whole: the lone run's (the
    # driver's listing and symbol file, the code generator's SDB file, each
    # renamed into place by its pass before the signal came).
    # (The driver's listing and symbol file name the run's folder and its temporary start-up module.)
    left=$( (cd sig && ls) | grep -vxF -f before.txt | grep -vE '\.(err|stdout)$' |
      while read -r f; do
        cmp -s "sig/$f" "slone/$f" || cmp -s <(unfold_names sig <"sig/$f") <(unfold_names slone <"slone/$f") || echo "$f"
      done)
    check "$program $sig after $delay ms (status $rc): nothing half-written left" "" "$left"
    check "$program $sig: no temporary left" "" "$(ls "$TMPDIR")"
    [ $rc = 0 ] || { caught=$((caught + 1)); break; }
  done
done 2>/dev/null   # (not the shell's notes of the ended jobs)
# A program that ends within some tens of milliseconds even on its largest input (purlow writes 192 KiB of
# hex in 15 ms) is caught only by luck: missing it is a failure only for a run long enough to be hit.
if [ $caught = 0 ]; then
  if [ $lone_ms -ge 100 ]; then echo "FAIL $program: no run caught by a signal (a lone run takes $lone_ms ms)"; fail=1
  else echo "note: $program: no run caught by a signal (a lone run takes $lone_ms ms)"; fi
fi
[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: $caught of 3 signals caught a run of $lone_ms ms"

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- outputs named like a file the program writes beside them -------------------
# Refused with a numbered message, or the output is whole.
clash() {  # clash <name> <output> <arguments...>
  local name=$1 o=$2; shift 2
  timeout 60 "$bin/$program" "$@" </dev/null >out.txt 2>err.txt; rc=$?
  if [ $rc -gt 1 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL $program clash $name: crash (status $rc)"; head -3 err.txt; fail=1
  elif [ $rc = 1 ]; then
    grep -qE '\([0-9]+\)' err.txt || { echo "FAIL $program clash $name: no numbered message"; head -3 err.txt; fail=1; }
  elif ! valid_output "$o" || { [ -n "${want:-}" ] && ! cmp -s "$o" "$want"; }; then
    echo "FAIL $program clash $name: exit 0 and the output is not whole"; fail=1
  fi
}
case $program in
  quil18)
    # The output named as the source (the hex takes its extension) and an
    # assembler module named as the start-up module the driver writes.
    cp q.c x.c
    want=clean.q.c.out clash "-Ox.c x.c" x.hex --chip=18F452 -Q --output=intel -Ox.c x.c
    cmp -s q.c x.c || { echo "FAIL quil18 -Ox.c x.c: the source changed"; fail=1; }
    cp q.as x.startup.as
    clash "a module named as the start-up module" x.hex --chip=18F452 -Q --output=intel -Ox.hex main.c x.startup.as
    cmp -s q.as x.startup.as || { echo "FAIL quil18: the module x.startup.as was written over"; fail=1; } ;;
  coriant)
    # shellcheck disable=SC2086
    clash "output named as the SDB file" q.sdb ${coriant_opts} -Aq.sdb q.parsel ${coriant_lpp}
    [ $rc = 0 ] && { echo "FAIL coriant: exit 0 with the assembly and the SDB file in one file"; fail=1; } ;;
  premac)
    printf '#define H 1\n' >inc.h; printf '#include "inc.h"\nint z = H;\n' >u.c; cp inc.h inc.keep
    clash "output over an included file" inc.h u.c inc.h
    cmp -s inc.h inc.keep || { echo "FAIL premac: the output wrote over a file it includes"; fail=1; } ;;
  vantrel)
    cp f.sym w.f.sym; cp f.hex w.f.hex
    clash "output over the symbol file" w.f.sym -P18F452,452F,PIC18 w.f.hex w.f.sym -ocod w.f.sym
    cmp -s f.sym w.f.sym || { echo "FAIL vantrel: the output wrote over the symbol file"; fail=1; }
    # An input of no known kind (a C source, an object): the message names it.
    for other in f.c q.obj; do
      expect_status "vantrel: $other among the inputs" 1 "$other: (605) did not recognize format of input file" \
        "$bin/vantrel" -P18F452,452F,PIC18 f.sym f.hex "$other" -ocod x.cod
    done ;;
  ferrin)
    cp f.hex w.f.hex
    clash "output named as the log file" x.hex w.f.hex -Ox.hex -logfile=x.hex ;;
  bindle)
    cp f.obj w.f.obj
    clash "object named as the map" x.map -Mx.map -ox.map w.f.obj
    [ $rc = 0 ] && { echo "FAIL bindle: exit 0 with the object and the map in one file"; fail=1; }
    clash "object named as the symbol file" x.sym -hx.sym -ox.sym w.f.obj
    [ $rc = 0 ] && { echo "FAIL bindle: exit 0 with the object and the symbol file in one file"; fail=1; }
    clash "symbol file named as the input" x.obj -hw.f.obj -ox.obj w.f.obj
    cmp -s f.obj w.f.obj || { echo "FAIL bindle: the symbol file wrote over the input"; fail=1; }
    clash "map named as the input" x.obj -Mw.f.obj -ox.obj w.f.obj
    cmp -s f.obj w.f.obj || { echo "FAIL bindle: the map wrote over the input"; fail=1; } ;;
esac

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- the good fixtures with leak detection on -------------------------------------
for f in $fixtures; do
  cp "$f" "w.$f"
  args=$(command_line "w.$f" "$out")
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=1:exitcode=99 timeout 60 "$bin/$program" $args </dev/null >out.txt 2>err.txt; rc=$?
  if grep -q 'LeakSanitizer' err.txt; then
    echo "FAIL $program $f: a leak report"; grep -E '^(Direct|Indirect) leak|#[0-9] ' err.txt | head -12; fail=1
  fi
  check "$program $f with leak detection: status" 0 "$rc"
done

[ -n "${SWEEP_DEBUG:-}" ] && echo "debug: ${SECONDS}s"
# ---- an exit-0 run's output read by an outside tool ---------------------------------
case $program in
  asteron|purlow|bindle)
    # The object's code, linked and made hex by our programs, is the bytes gpasm writes for the same source.
    if command -v gpasm >/dev/null && command -v srec_cat >/dev/null; then
      printf '\tprocessor 18F452\n\torg 0\n\tmovlw 3\n\treturn\n\tend\n' >ref.asm
      gpasm -o ref.hex ref.asm >/dev/null 2>&1 || { echo "FAIL gpasm"; fail=1; }
      "$bin/bindle" -ACODE=0-7FFh -oref.obj "$([ "$program" = asteron ] && echo "$clean_out" || echo f.obj)" >/dev/null 2>&1
      [ "$program" = bindle ] && cp "$clean_out" ref.obj
      "$bin/purlow" -i ref.obj ours.hex 2>/dev/null
      [ "$program" = purlow ] && cp "$clean_out" ours.hex
      check "$program: the code gpasm assembles" \
        "$(srec_cat ref.hex -intel -o - -binary 2>/dev/null | od -An -tx1)" \
        "$(srec_cat ours.hex -intel -o - -binary 2>/dev/null | od -An -tx1)"
    else echo "gpasm or srec_cat missing: skipped"; exit 77; fi ;;
  ferrin)
    check "ferrin: the data srec_cat reads" "$(srec_cat f.hex -intel -o - -hex-dump 2>&1)" \
      "$(srec_cat "$clean_out" -intel -o - -hex-dump 2>&1)" ;;
  quil18)
    need gpdasm
    check_contains "quil18: gpdasm reads the program" <(gpdasm -p18f452 clean.q.c.out 2>&1) "return" ;;
  vantrel)
    need gpvc
    gpvc -s clean.f.sym.out >cod.txt 2>&1
    check_contains "vantrel: gpvc reads the symbols" cod.txt "_main" "_f" ;;
esac
