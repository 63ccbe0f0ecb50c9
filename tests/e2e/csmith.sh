#!/usr/bin/env bash
# Random programs from csmith, each built by one `quil18 --chip=18F4620
# --double=32` call and run in gpsim, checked against an outside oracle: the
# same program built by avr-gcc (int 16 bits, long 32, as here) at -O0 and at
# -Os and run in simavr (an ATmega1284P: 16 KB of RAM).
#   csmith.sh [first] [count]        seeds first .. first+count-1 (1 and 20)
# csmith generates for a 16-bit int and 16-bit pointers (platform.info) with
# the options of csmith_opts below: no long long, no bit-fields, no packed
# structures, no argc, no floats, at most 4 functions besides main, arrays of
# at most 2 dimensions of 5 elements. Every program includes csmith/csmith.h,
# our run-time header (see there): a CRC-32 of the globals ends in the
# volatile global csmith_checksum, set before the empty csmith_done(); gpsim
# stops at _csmith_done and dumps RAM, and the four bytes at
# _csmith_checksum are the result; on the AVR the header sends "C=<hex>"
# through USART0, which simavr prints, and sleeps with interrupts off, which
# ends simavr's run. The safe arithmetic wrappers are csmith's own
# safe_math.h (/usr/include/csmith, Debian's libcsmith-dev) kept to the 8-,
# 16- and 32-bit functions, with the shift counts of 8- and 16-bit operands
# bounded by the 16-bit int (csmith_safe_math.h, written once per run).
#
# Each seed is one of:
#   PASS         the checksums agree
#   MISMATCH     the checksums differ (want avr-gcc's, got ours)
#   CRASH        a tool stopped on a signal or a sanitizer report, quil18
#                failed without a numbered message, or the assembler or linker
#                refused the compiler's output
#   REFUSAL      quil18 stopped with a numbered compile-time message (the
#                numbers and the first message's text are recorded)
#   TIMEOUT      gpsim did not reach _csmith_done within CSMITH_CYCLES (or
#                stopped early because the program counter left program
#                memory: "ran wild", or at a store into an unimplemented
#                register: "a store into an unimplemented register")
#   ORACLE-SKIP  no oracle, not counted: avr-gcc -O0 and -Os disagree
#                (undefined or unspecified behaviour csmith did not rule out),
#                the AVR program did not finish within CSMITH_AVR_TICKS
#                overflows of Timer1 (4.19 s of a 16 MHz AVR each: the bound is
#                simulated time, not the machine's; CSMITH_AVR_SECONDS of wall
#                time, 300, is only a backstop), avr-gcc refused the program,
#                or the program needs more than CSMITH_RAM bytes of RAM as
#                reckoned below (the 18F4620 has 3968)
# The RAM a program needs is reckoned our way from avr-gcc's -O0 build (one
# object file, -fstack-usage): its .data and .bss (const objects, which the
# AVR copies to RAM, lie in program memory here), plus the frames along the
# deepest call chain from main (the compiled stack holds every block that
# may be live at once, overlaying the others), each counted up to 180 bytes,
# plus what the functions along the call chain with the most beyond 180 bytes
# have beyond it (autos a bank cannot hold in the compiled stack become
# objects of their own, which share RAM with those of functions never live
# together, as blocks do). The call chains come from the object's call
# relocations.
# A MISMATCH, CRASH, REFUSAL or TIMEOUT fails the run unless csmith_known.txt
# lists the seed with that class (and, for a refusal, that message number);
# a known seed that passes is reported so its line can go.
# Environment: CSMITH_JOBS programs side by side (2); CSMITH_WORK a folder
# that keeps every failing seed's files (the program, the logs, the hex, the
# symbol file; default: a temporary folder, removed); CSMITH_KEEP_ALL=1
# keeps the passing seeds' files too; CSMITH_CYCLES (200000000),
# CSMITH_AVR_TICKS (4), CSMITH_RAM (3850); CSMITH_KNOWN another list;
# CSMITH_EXTRA further csmith options; CSMITH_QUIL18_OPTS further quil18 options (words; the
# harness's own test gives -DCSMITH_CHECKSUM_XOR=1, which changes our checksum only); CSMITH_CHIP
# the chip of the build and of gpsim (18F4620; set CSMITH_RAM to its RAM less about 120 bytes);
# CSMITH_GPSIM_CHIP gpsim's model when gpsim lacks the chip (p18f4620 for the 18F8722, whose
# program stays below 64 KB); CSMITH_ORACLE a folder that keeps each seed's oracle (avr-gcc's
# checksum or why there is none) for later runs of the same seeds with other chips or options.
set -u
csmith_opts=(--no-longlong --no-math64 --no-bitfields --no-packed-struct --no-argc --max-funcs 4
             --max-array-dim 2 --max-array-len-per-dim 5)
# CSMITH_EXTRA: further csmith options (words) for exploring, such as --no-consts; they change the
# programs, so csmith_known.txt (made with none) does not hold for them.
csmith_opts+=(${CSMITH_EXTRA:-})
avr_mcu=atmega1284p

if [ "${1:-}" = --one ]; then
  # One seed: prints "<class> <seed> <detail>".
  seed=$2 work=$3 cycles=$4 avr_secs=$5 ram=$6 avr_ticks=$7
  w=$work/$seed; rm -rf "$w"; mkdir -p "$w"
  source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"   # the gpsim run
  hdr=$QUIL18_SOURCE/tests/e2e/csmith
  printf 'integer size = 2\npointer size = 2\n' >"$w/platform.info"
  if ! (cd "$w" && timeout 60 csmith --seed "$seed" "${csmith_opts[@]}" -o p.c >csmith.log 2>&1); then
    echo "ORACLE-SKIP $seed csmith failed"; exit 0
  fi
  # The RAM the program needs, reckoned as the header says.
  if ! avr-gcc "-mmcu=$avr_mcu" -O0 -w -fstack-usage "-DCSMITH_AVR_TICKS=$avr_ticks" "-I$hdr" "-I$work" -c -o "$w/ram.o" "$w/p.c" >"$w/ram.log" 2>&1; then
    echo "ORACLE-SKIP $seed avr-gcc -O0 refused the program"; exit 0
  fi
  if [ ! -s "$w/ram.su" ] || ! avr-objdump -dr "$w/ram.o" >"$w/ram.dis"; then
    echo "ORACLE-SKIP $seed no stack usage or disassembly of the -O0 object to reckon its RAM"; exit 0
  fi
  globals=$(avr-size -A "$w/ram.o" | awk '$1 == ".data" || $1 == ".bss" { n += $2 } END { print n + 0 }')
  set -- $(awk -v cap=180 '
    BEGIN { FS = "\t" }
    FNR == NR { n = split($1, p, ":"); frame[p[n]] = $2 + 0; next }
    /^[0-9a-f]+ <[^>]*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn)
                            a = $0; sub(/ .*/, "", a); sub(/^0+/, "", a); at[a] = fn; next }
    /R_AVR_CALL/ { c = $NF; if (!((fn, c) in seen)) { seen[fn, c] = 1; calls[fn] = calls[fn] " " c } }
    # A static callee is named by its section and offset: the function that starts there.
    function callee(c,   a) { if (c !~ /^\.text\+0x/) return c; a = substr(c, 9); sub(/^0+/, "", a); return (a in at) ? at[a] : c }
    # The chain below f with the largest frames (each up to cap), and in over[f] the one with the most beyond cap.
    function chain(f,   best, most, k, n, c, d, own) {
      if (f in memo) return memo[f]
      if (busy[f]) return 0
      busy[f] = 1; best = 0; most = 0
      n = split(calls[f], c, " ")
      for (k = 1; k <= n; k++) { d = chain(callee(c[k])); if (d > best) best = d; if (over[callee(c[k])] > most) most = over[callee(c[k])] }
      busy[f] = 0
      own = frame[f] + 0
      if (own > cap) { most += own - cap; own = cap }
      over[f] = most
      memo[f] = best + own
      return memo[f]
    }
    END { d = chain("main"); print d, over["main"] + 0 }' "$w/ram.su" "$w/ram.dis")
  need=$((globals + $1 + $2))
  [ "$need" -le "$ram" ] ||
    { echo "ORACLE-SKIP $seed RAM of about $need bytes (globals $globals, call chain $1, autos past a bank $2)"; exit 0; }
  # The oracle: -O0 and -Os must agree. A kept oracle holds for the same csmith options and AVR bound.
  want= key="${csmith_opts[*]} ticks $avr_ticks"
  memo=${CSMITH_ORACLE:+$CSMITH_ORACLE/$seed}
  if [ -n "$memo" ] && [ -f "$memo" ] && [ "$(head -1 "$memo")" = "$key" ]; then
    want=$(sed -n 2p "$memo")
    case $want in ORACLE-SKIP*) echo "$want"; exit 0 ;; esac
  fi
  [ -z "$want" ] && for o in O0 Os; do
    if ! avr-gcc "-mmcu=$avr_mcu" "-$o" -w "-DCSMITH_AVR_TICKS=$avr_ticks" "-I$hdr" "-I$work" -o "$w/avr-$o.elf" "$w/p.c" >"$w/avr-$o.log" 2>&1; then
      echo "ORACLE-SKIP $seed avr-gcc -$o refused the program"; exit 0
    fi
    got=$(timeout "$avr_secs" simavr -m "$avr_mcu" -f 16000000 "$w/avr-$o.elf" 2>&1 </dev/null |
          grep -aoE 'C=[0-9A-F]{8}|T=timeout' | head -1)
    skip=
    [ "$got" != T=timeout ] || skip="ORACLE-SKIP $seed the AVR built at -$o runs longer than $avr_ticks ticks"
    [ -n "$got" ] || { echo "ORACLE-SKIP $seed simavr gave no checksum at -$o within $avr_secs s"; exit 0; }
    [ -n "$skip" ] || [ -z "$want" ] || [ "$want" = "$got" ] || skip="ORACLE-SKIP $seed avr-gcc -O0 ${want#C=}, -Os ${got#C=}"
    if [ -n "$skip" ]; then
      [ -z "$memo" ] || { printf '%s\n%s\n' "$key" "$skip" >"$memo.$$" && mv "$memo.$$" "$memo"; }
      echo "$skip"; exit 0
    fi
    want=$got
  done
  want=${want#C=}
  [ -z "$memo" ] || { printf '%s\n%s\n' "$key" "$want" >"$memo.$$" && mv "$memo.$$" "$memo"; }
  chip=${CSMITH_CHIP:-18F4620}
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout 300 "$bin/quil18" -Q "--chip=$chip" --double=32 \
    ${CSMITH_QUIL18_OPTS:-} --output=intel "-I$hdr" "-I$work" "--outdir=$w" "--objdir=$w" -Op.hex "$w/p.c" >"$w/quil18.log" 2>&1
  verdict=$(e2e_build_verdict "$w/quil18.log" $? "$w/errors")
  case $verdict in
    CRASH*) echo "CRASH $seed ${verdict#CRASH }"; exit 0 ;;
    REFUSAL*) v=${verdict#REFUSAL }; echo "REFUSAL $seed ${v%% | *} ${v#* | }"; exit 0 ;;
  esac
  done_at=$(awk '$1 == "_csmith_done" { print $2; exit }' "$w/p.sym" 2>/dev/null)
  sum_at=$(awk '$1 == "_csmith_checksum" { print $2; exit }' "$w/p.sym" 2>/dev/null)
  if [ -z "$done_at" ] || [ -z "$sum_at" ]; then echo "CRASH $seed no _csmith_done or _csmith_checksum symbol"; exit 0; fi
  e2e_gpsim_run "${CSMITH_GPSIM_CHIP:-p$(printf '%s' "$chip" | tr 'A-Z' 'a-z')}" "$w/p.hex" "$done_at" "$cycles" 600 "$w/gpsim.log"
  if ! e2e_gpsim_stopped_at "$w/gpsim.log" "$done_at"; then
    # gpsim stops early when the program counter leaves program memory (a wild return or jump).
    wild=$(grep -m1 'new_address PC=\|jump PC=.*>= memory size' "$w/gpsim.log")
    # gpsim sets no break beyond its model's program memory (an 18F8722 program above 64 KB on the 18F4620).
    grep -q 'Breakpoint not set' "$w/gpsim.log" &&
      { echo "TIMEOUT $seed no stop at _csmith_done: gpsim set no break at $done_at"; exit 0; }
    # gpsim also stops at a store into an unimplemented register (a wrong bank or access-bank form).
    bad=$(grep -m1 -A1 'attempt write to invalid file register' "$w/gpsim.log" | tail -1 | tr -s ' \t' ' ')
    if [ -n "$wild" ]; then echo "TIMEOUT $seed no stop at _csmith_done: the program ran wild ($wild)"
    elif [ -n "$bad" ]; then echo "TIMEOUT $seed no stop at _csmith_done: a store into an unimplemented register ($bad)"
    else echo "TIMEOUT $seed no stop at _csmith_done within $cycles cycles"; fi
    exit 0
  fi
  # The checksum, most significant byte last.
  bytes=($(e2e_gpsim_ram "$w/gpsim.log" "$sum_at" 4))
  got="bytes ${bytes[*]}"
  [[ " ${bytes[*]} " == *" missing "* ]] ||
    got=$(printf '%02X%02X%02X%02X' "${bytes[3]}" "${bytes[2]}" "${bytes[1]}" "${bytes[0]}")
  if [ "$got" = "$want" ]; then
    echo "PASS $seed"
    [ -n "${CSMITH_KEEP_ALL:-}" ] || rm -rf "$w"
  else
    echo "MISMATCH $seed want $want got $got"
  fi
  exit 0
fi

source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
for t in csmith avr-gcc avr-size avr-objdump simavr gpsim; do
  command -v "$t" >/dev/null || { echo "FAIL: $t is not installed (scripts/install-deps.sh installs it)"; exit 1; }
done
safe_math=/usr/include/csmith/safe_math.h
[ -r "$safe_math" ] || { echo "FAIL: $safe_math is missing (libcsmith-dev)"; exit 1; }
first=${1:-1} count=${2:-20}
jobs=${CSMITH_JOBS:-2} cycles=${CSMITH_CYCLES:-200000000} avr_secs=${CSMITH_AVR_SECONDS:-300} ram=${CSMITH_RAM:-3850}
avr_ticks=${CSMITH_AVR_TICKS:-4}
known_file=${CSMITH_KNOWN:-$e2e_src/csmith_known.txt}
work=${CSMITH_WORK:-$dir/work}; mkdir -p "$work"
[ -z "${CSMITH_ORACLE:-}" ] || mkdir -p "$CSMITH_ORACLE"
# csmith's wrappers kept to the integer widths of the target, shift counts bounded by the int's width.
awk '/^STATIC / { blk = $0 "\n"; inb = 1; next }
     inb { blk = blk $0 "\n"
           if ($0 ~ /^}/) { inb = 0
             if (blk ~ /int64|float|double/) next
             if (blk ~ /FUNC_NAME\([a-z_]*_u?int(8|16)_t_/) gsub(/>= 32\)/, ">= CSMITH_INT_BITS)", blk)
             printf "%s\n", blk } }' "$safe_math" >"$work/csmith_safe_math.h"
grep -q 'CSMITH_INT_BITS' "$work/csmith_safe_math.h" || { echo "FAIL: $safe_math has no shift wrappers to bound"; exit 1; }

start=$(date +%s)
seq "$first" $((first + count - 1)) |
  xargs -P "$jobs" -I{} bash "$0" --one {} "$work" "$cycles" "$avr_secs" "$ram" "$avr_ticks" >"$dir/results"
secs=$(( $(date +%s) - start ))
count_of() { grep -c "^$1 " "$dir/results"; }
n_pass=$(count_of PASS) n_mis=$(count_of MISMATCH) n_crash=$(count_of CRASH) n_ref=$(count_of REFUSAL)
n_time=$(count_of TIMEOUT) n_skip=$(count_of ORACLE-SKIP)
# Known failures: "<seed> <class> [message number] <note>"; a refusal matches when its message numbers include it.
n_known=0 n_new=0
while read -r class seed rest; do
  k=$(awk -v s="$seed" '$1 == s && $1 !~ /^#/ { print $2, $3; exit }' "$known_file")
  ok=0
  if [ -n "$k" ] && [ "${k%% *}" = "$class" ]; then
    if [ "$class" = REFUSAL ]; then
      case " $rest " in *" ${k#* } "*) ok=1 ;; esac
    else ok=1; fi
  fi
  if [ $ok = 1 ]; then echo "KNOWN $class $seed $rest"; n_known=$((n_known + 1))
  else echo "$class $seed $rest"; n_new=$((n_new + 1)); fi
done < <(grep -vE '^(PASS|ORACLE-SKIP) ' "$dir/results" | sort -k2n)
grep '^ORACLE-SKIP ' "$dir/results" | sort -k2n
for seed in $(awk '$1 == "PASS" { print $2 }' "$dir/results"); do
  awk -v s="$seed" '$1 == s { f = 1 } END { exit !f }' "$known_file" &&
    echo "NOTE seed $seed passes now: remove it from $(basename "$known_file")"
done
echo "seeds $first-$((first + count - 1)): passed $n_pass, mismatch $n_mis, crash $n_crash, refusal $n_ref," \
     "timeout $n_time, oracle-skip $n_skip ($n_known of the failures known); $secs s with $jobs jobs"
[ $n_new -eq 0 ]
