# The tool chain as the end-to-end tests run it, for an 18F452: premac and
# parsel per C file, coriant for the program, asteron per assembly file,
# bindle with the tests' own start-up module (startup.as), purlow to Intel HEX
# and srecord to pad the records to whole words (gpsim mis-loads odd ones),
# then gpsim to the program's _done. With E2E_DRIVER=1 a C kernel is built by
# one `quil18 --chip=18F452` call instead (e2e_quil18; E2E_CHIP names another
# chip for the driver and gpsim).
# Sourced after tests/testlib.sh; every function works in $dir.

bin=$QUIL18_STAGE/bin
e2e_src=$QUIL18_SOURCE/tests/e2e

# The chip as the driver describes it to the code generator and the linker
# (E2E_ERRATA: the errata word, 0 by default).
# As the driver does, the constant psects smallconst and mediumconst lie above
# the top of RAM rounded up to 256 (0600h): a 2-byte pointer that may point to
# RAM or to program memory is a RAM address below it.
# The psects whose bounds the start-up code reads are placed by name: the
# linker's bound symbols of psects it places by class alone are not their
# addresses.
e2e_ram_banks=080h-0FFh,0100h-01FFh,0200h-02FFh,0300h-03FFh,0400h-04FFh,0500h-05FFh
e2e_coriant_chip=(-PPIC18F452,1,0x7FFF,${E2E_ERRATA:-0},31,0 -PCOMRAM=0-07Fh "-PRAM=$e2e_ram_banks")
e2e_link_classes=(-ACOMRAM=0-7Fh "-ARAM=$e2e_ram_banks" -ABIGRAM=080h-5FFh -ABANK0=080h-0FFh -ABANK1=0100h-01FFh
                  -ABANK2=0200h-02FFh -ABANK3=0300h-03FFh -ABANK4=0400h-04FFh -ABANK5=0500h-05FFh -ANVRAM=0500h-05FFh
                  -ACODE=0-7FFFh -ASMALLCONST=0600h-7FFFh -AMEDIUMCONST=0600h-7FFFh
                  -preset_vec=0 -pintcode=08h -pintcodelo=018h -pinit,idata,const
                  -psmallconst=SMALLCONST -pmediumconst=MEDIUMCONST -Prparam=COMRAM
                  -Pparam0=BANK0 -Pparam1=BANK1 -Pparam2=BANK2 -Pparam3=BANK3 -Pparam4=BANK4 -Pparam5=BANK5)
e2e_parsel_opts=(-Gstrings,const -M -B -Y -r -J -Z1,2,2,3,4,2,3,3 -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3
                 -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent)
# E2E_CHIP=18F8722: a chip with 128 KiB of program memory (3-byte code
# addresses: function pointers and switch tables carry the upper byte) and
# access RAM 0-5Fh. gpsim models no PIC18 above 64 KiB, so its program runs on
# gpsim's 18F4620 (the same core, 64 KiB) while it lies below 10000h.
# e2e_gpsim_chip is the simulated chip as this file was sourced (e2e_gpsim takes it when the program runs).
e2e_chip=${E2E_CHIP:-18F452} e2e_common=7F
e2e_gpsim_chip=p$(printf '%s' "$e2e_chip" | tr 'A-Z' 'a-z')
if [ "$e2e_chip" = 18F8722 ]; then
  e2e_gpsim_chip=p18f4620 e2e_common=5F
  e2e_ram_banks=060h-0FFh,0100h-01FFh,0200h-02FFh,0300h-03FFh,0400h-04FFh,0500h-05FFh
  e2e_coriant_chip=(-PPIC18F8722,1,0x1FFFF,0,31,0 -PCOMRAM=0-05Fh "-PRAM=$e2e_ram_banks")
  e2e_link_classes=("${e2e_link_classes[@]/#-ACOMRAM=0-7Fh/-ACOMRAM=0-5Fh}")
  e2e_link_classes=("${e2e_link_classes[@]/#-ARAM=*/-ARAM=$e2e_ram_banks}")
  e2e_link_classes=("${e2e_link_classes[@]/#-ABIGRAM=080h-5FFh/-ABIGRAM=060h-5FFh}")
  e2e_link_classes=("${e2e_link_classes[@]/#-ABANK0=080h-0FFh/-ABANK0=060h-0FFh}")
  e2e_link_classes=("${e2e_link_classes[@]/#-ACODE=0-7FFFh/-ACODE=0-0FFFFh}")
  e2e_link_classes=("${e2e_link_classes[@]/#-ASMALLCONST=0-7FFFh/-ASMALLCONST=0-0FFFFh}")
  e2e_link_classes=("${e2e_link_classes[@]/#-AMEDIUMCONST=0-7FFFh/-AMEDIUMCONST=0-0FFFFh}")
fi
# E2E_IEEE_DBL=1: 32-bit doubles, as the driver's -MIEEE_DBL gives them (float stays 3 bytes).
# Kernels see E2E_DOUBLE4 then, on the target and on the host.
e2e_defs=()
if [ "${E2E_IEEE_DBL:-0}" = 1 ]; then
  e2e_parsel_opts=("${e2e_parsel_opts[@]/-Z1,2,2,3,4,2,3,3/-Z1,2,2,3,4,2,3,4}")
  e2e_defs=(-DE2E_DOUBLE4=1)
  e2e_coriant_chip+=(-MIEEE_DBL)
fi

# lfsr is written, as the driver lets coriant write it, unless the errata word holds the lfsr erratum (4).
(( (${E2E_ERRATA:-0} & 4) == 0 )) && e2e_coriant_chip+=(-MLFSROK)

# E2E_SPACE=1: code space preferred, as the driver prefers it by default (16x16 products call ___wmul).
[ "${E2E_SPACE:-0}" = 1 ] && e2e_coriant_chip+=(-MSPACEOPT)
# E2E_CORIANT_OPTS: further coriant options (words), such as an -O letter list.
[ -n "${E2E_CORIANT_OPTS:-}" ] && e2e_coriant_chip+=($E2E_CORIANT_OPTS)

# The start of a kernel with two ROM tables of 30800 bytes, t1 and t2: more constant data than mediumconst
# holds beside the RAM of an 18F4620, so every pointer to them has three bytes.
e2e_rom_tables() {
  awk 'function table(name, n, m,   i, line) {
         printf "const u8 %s[%d] = {\n", name, n
         for (i = 0; i < n; i++) {
           line = line ((i * m + int(i / 256)) % 256) (i < n - 1 ? "," : "")
           if (i % 32 == 31 || i == n - 1) { print line; line = "" }
         }
         print "};"
       }
       BEGIN { print "#include \"e2e.h\""; table("t1", 30800, 7); table("t2", 30800, 13) }'
}

# e2e_rom_kernel <name> <file>: a kernel holding e2e_rom_tables, built by the driver for $E2E_CHIP, run in
# gpsim against its host build (up to 200 results). The const psect is placed at 200h: the linker finds no
# room by class for one this large. Sets fail=1 on a failure.
e2e_rom_kernel() {
  local got want
  e2e_quil18 "$1" "$2" "$e2e_src/target_support.c" -L-pconst=0200h || { echo "FAIL $1: quil18"; fail=1; return 1; }
  got=$(e2e_run "$1" 200) || { echo "FAIL $1: run"; echo "$got"; fail=1; }
  want=$(e2e_host "$2" 200) || { echo "FAIL $1: host build"; fail=1; return 1; }
  check "$1: results" "$want" "$got"
}

# e2e_need <tool>...: need (tests/need.sh): skipped, or failed under QUIL18_REQUIRE_TOOLS=1, when an
# outside tool is missing.
e2e_need() { need "$@"; }

# The programs keep the sanitizer options of the environment (CTest's) and
# add their own after them (the later setting wins).
e2e_asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# e2e_parse <file.c> <out.parsel>: preprocess and parse one C file. A file of
# the harness's own (target_support.c, a kernel) is parsed once per script and
# option set: a later call copies the first result.
e2e_parse() {
  local base=$dir/$(basename "$1" .c) memo=
  case $1 in
    "$e2e_src"/*)
      memo=$dir/.parsed/$(printf '%s\n' "$1" "${e2e_parsel_opts[*]}" "${e2e_defs[*]}" | cksum | tr ' ' -)
      if [ -f "$memo" ]; then cp "$memo" "$2"; return; fi ;;
  esac
  "$bin/premac" "-I$e2e_src" -DE2E_TARGET "${e2e_defs[@]}" "$1" "$base.pre" || return 1
  ASAN_OPTIONS=$e2e_asan "$bin/parsel" "${e2e_parsel_opts[@]}" "$base.pre" "$2" || return
  [ -z "$memo" ] || { mkdir -p "$dir/.parsed" && cp "$2" "$memo"; }
}

# e2e_coriant <out.as> <coriant options and modules...>: the program's assembly.
e2e_coriant() {
  local out=$1; shift
  "$bin/coriant" "${e2e_coriant_chip[@]}" -A "$out" "$@"
}

# e2e_link <name> <file.as>...: assembles each file and the start-up module
# and links them into <name>.abs, <name>.sym, <name>.map and a padded
# <name>.hex.
e2e_link() {
  local name=$1 objs=() f; shift
  # The assembler learns the chip's access bank (0-7Fh on the 18F452) from a chip file.
  printf '[%s]\nCOMMON=0-%s\n' "$e2e_chip" "$e2e_common" >"$dir/chip.ini"
  # The start-up module is assembled once per script and chip, into a folder of its own (a driver run in
  # $dir writes the driver's startup.obj there).
  local startup=$dir/.startup-$e2e_chip-$e2e_common/startup.obj
  if [ ! -f "$startup" ]; then
    mkdir -p "${startup%/*}" &&
      "$bin/asteron" "-C$dir/chip.ini" "-$e2e_chip" "-o$startup.tmp" "$e2e_src/startup.as" &&
      mv "$startup.tmp" "$startup" || return 1
  fi
  for f in "$@"; do
    "$bin/asteron" "-C$dir/chip.ini" "-$e2e_chip" "-o$dir/$(basename "$f" .as).obj" "$f" || return 1
    objs+=("$dir/$(basename "$f" .as).obj")
  done
  # A program with interrupt functions has its vectors at 08h (high) and 18h (low); init follows them.
  local classes=("${e2e_link_classes[@]}")
  # E2E_SMALLCONST=<address>: the small constants placed there instead of at the class's start (a start
  # off a 256-byte boundary shows whether 1-byte const pointers are taken as offsets from it).
  [ -n "${E2E_SMALLCONST:-}" ] && classes=("${classes[@]/#-psmallconst=SMALLCONST/-psmallconst=$E2E_SMALLCONST}")
  if grep -qE '^int_func(lo)?:' "$@"; then
    classes=("${classes[@]/-preset_vec=0,init,/-preset_vec=0 -pintcode=08h -pintcodelo=018h,init,}")
    classes=(${classes[*]})
  fi
  "$bin/bindle" "${classes[@]}" "-H+$dir/$name.sym" "-M$dir/$name.map" "-o$dir/$name.abs" \
    "$startup" "${objs[@]}" || return 1
  "$bin/purlow" -I "$dir/$name.abs" "$dir/$name.raw.hex" || return 1
  srec_cat "$dir/$name.raw.hex" -intel -fill 0xFF -within "$dir/$name.raw.hex" -intel -range-pad 2 \
    -o "$dir/$name.hex" -intel
}

# e2e_quil18 <name> <file.c>...: the program built by the driver in one call,
# as a user builds it (its own start-up module, the run-time libraries), into
# <name>.hex, <name>.sym and <name>.map in $dir. The driver's hex is taken as it
# is: its records already cover whole words.
e2e_quil18() {
  local name=$1 dbl=(); shift
  # E2E_IEEE_DBL=1: the driver's 32-bit doubles.
  [ "${E2E_IEEE_DBL:-0}" = 1 ] && dbl=(--double=32)
  ASAN_OPTIONS=$e2e_asan "$bin/quil18" -Q "--chip=${E2E_CHIP:-18F452}" --output=intel "-I$e2e_src" -DE2E_TARGET \
    "${dbl[@]}" "${e2e_defs[@]}" "--outdir=$dir" "--objdir=$dir" "-O$name.hex" "-M$dir/$name.map" "$@" >"$dir/$name.quil18" 2>&1 ||
    { grep -v '(355)\|(75[0-9])\|^\s' "$dir/$name.quil18" | tail -5; return 1; }
}

# e2e_sym <name> <symbol>: the symbol's value (hexadecimal, no prefix).
e2e_sym() { awk -v s="$2" '$1 == s { print $2; exit }' "$dir/$1.sym"; }

# e2e_build_verdict <log> <status> <errors>: how a quil18 build that wrote
# <log> and ended with <status> went; its numbered messages other than
# warnings and the driver's exit status (908) go to <errors>. Prints nothing
# when it built; "CRASH <detail>" for a tool's signal or sanitizer report, a
# failure without a numbered message, or an assembler or linker refusing the
# compiler's output (not for want of room or for recursion); else
# "REFUSAL <numbers> | <first message>". A message's number stands at the
# start of its line, after "file: line: " or after the caret (or the blanks
# before the text when the caret follows it), and is followed by its text,
# which may begin with any character ('")" expected'); a line of source
# code may hold "(1)" elsewhere.
e2e_build_verdict() {
  local log=$1 rc=$2 errors=$3 nums first
  grep -E '(^|: |\^ |^[[:space:]]+)\([0-9]+\) [^[:space:]]' "$log" | grep -v '(warning)$' | grep -v '(908)' >"$errors"
  if [ "$rc" -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$log"; then
    echo "CRASH compiler status $rc: $(grep -m1 'Sanitizer\|runtime error\|rror' "$log" | cut -c1-160)"
    return
  fi
  [ "$rc" -eq 1 ] || return 0
  nums=$(sed -nE 's/(^|.*: |.*\^ |^[[:space:]]+)\(([0-9]+)\) [^[:space:]].*/\2/p' "$errors" | sort -un | tr '\n' ' ')
  first=$(sed -nE 's/(^|.*: |.*\^ |^[[:space:]]+)(\([0-9]+\) [^[:space:]].*)/\2/p' "$errors" | head -1 | cut -c1-120)
  if [ -z "$nums" ]; then
    echo "CRASH no numbered message: $(grep -v '(908)' "$log" | tail -1 | cut -c1-160)"
  elif ! grep -qE '\.[ch][:" ]|^[^/]*\^' "$errors" && ! grep -qE '\((471|491|497|498|593|124[0-9]|125[0-9])\)' "$errors"; then
    # Only the assembler or linker objected, and not for want of room: the compiler's output is at fault.
    echo "CRASH assembler/linker: $(head -1 "$errors" | cut -c1-160)"
  else
    echo "REFUSAL ${nums% } | $first"
  fi
}

# e2e_gpsim_run <chip> <hex> <stop> <cycles> <seconds> <log>: the one gpsim run
# of the tests (e2e_gpsim, csmith.sh, torture.sh): the hex file (an absolute
# path) on gpsim's <chip> (p18f452, ...) with the watchdog off, until the
# address <stop> (hexadecimal, no prefix) or <cycles> cycles, for at most
# <seconds> of wall time; then the program counter and a dump of RAM, all
# into <log>. The gpsim script stands beside it (<log> with .stc for its
# extension).
e2e_gpsim_run() {
  local chip=$1 hex=$2 stop=$3 cycles=$4 seconds=$5 log=$6
  cat >"${log%.*}.stc" <<EOF
load $chip $hex
$chip.CONFIG2H = 0xfc
break e 0x$stop
break c $cycles
run
pc
dump r
quit
EOF
  timeout "$seconds" gpsim -i -c "${log%.*}.stc" </dev/null >"$log" 2>&1
}

# e2e_gpsim_log <name> <main> <done>: runs $dir/<name>.hex on gpsim's p18f4620
# (watchdog off) to <main>, then logs the accesses that the "log r 0x..." and
# "log w 0x..." lines on standard input ask for until <done> (addresses in
# hexadecimal, no prefix) into $dir/<name>.log; fails when gpsim wrote no log.
e2e_gpsim_log() {
  local name=$1 main_at=$2 done_at=$3
  {
    printf 'load p18f4620 %s\np18f4620.CONFIG2H = 0xfc\nbreak e 0x%s\nrun\nlog on %s\n' \
      "$dir/$name.hex" "$main_at" "$dir/$name.log"
    cat
    printf 'break e 0x%s\nbreak c 20000000\nrun\nlog off\nquit\n' "$done_at"
  } >"$dir/${name}_log.stc"
  timeout 120 gpsim -i -c "$dir/${name}_log.stc" </dev/null >"$dir/${name}_log.out" 2>&1
  [ -s "$dir/$name.log" ] || { echo "FAIL $name: gpsim wrote no log"; tail -5 "$dir/${name}_log.out"; return 1; }
}

# e2e_gpsim_stopped_at <log> <address>: whether the program counter of the
# run in <log> stands at the address (hexadecimal, no prefix).
e2e_gpsim_stopped_at() { grep -qiE "pc[^0-9a-f]*(0x)?0*$2\b" "$1"; }

# e2e_gpsim_ram <log> <address> <count>: the <count> bytes from the address
# (hexadecimal, no prefix) in the RAM dump of the run in <log>, one decimal
# number a line ("missing" for a byte the dump does not hold).
e2e_gpsim_ram() {
  awk -v start=$((16#$2)) -v n="$3" '
    /^[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]:/ {
      base = 0; h = substr($1, 1, 4)
      for (i = 1; i <= 4; i++) base = base * 16 + index("0123456789abcdef", tolower(substr(h, i, 1))) - 1
      for (k = 2; k <= NF && k <= 17; k++) {
        a = base + k - 2
        if (a >= start && a < start + n) {
          v = 0; x = tolower($k)
          for (i = 1; i <= 2; i++) v = v * 16 + index("0123456789abcdef", substr(x, i, 1)) - 1
          byte[a - start] = v
        }
      }
    }
    END { for (i = 0; i < n; i++) print (i in byte) ? byte[i] : "missing" }' "$1"
}

# e2e_gpsim <name> [cycles]: runs <name>.hex in gpsim with the watchdog off
# until _done or the cycle limit (E2E_CYCLES, 20 million by default), then prints the
# program counter and dumps RAM, into <name>.gpsim.
e2e_gpsim() {
  local name=$1 cycles=${2:-${E2E_CYCLES:-20000000}} chip done_at
  # The chip is taken when the program runs: a script may set E2E_CHIP after sourcing this file.
  # gpsim has no PIC18 above 64 KiB: the 18F8722 runs on its 18F4620.
  chip=p$(printf '%s' "${E2E_CHIP:-18F452}" | tr 'A-Z' 'a-z')
  [ "$chip" = p18f8722 ] && chip=p18f4620
  done_at=$(e2e_sym "$name" _done)
  [ -n "$done_at" ] || { echo "no _done in $name.sym"; return 1; }
  e2e_gpsim_run "$chip" "$dir/$name.hex" "$done_at" "$cycles" 120 "$dir/$name.gpsim"
}

# e2e_run <name> <count> [symbol]: runs <name>.hex in gpsim until _done (at
# most E2E_CYCLES, 20 million cycles by default) and prints the <count> bytes
# at _results (or the symbol given), one decimal number a line. Fails when
# _done was not reached.
e2e_run() {
  local name=$1 count=$2 done_at results
  done_at=$(e2e_sym "$name" _done)
  results=$(e2e_sym "$name" "${3:-_results}")
  [ -n "$done_at" ] && [ -n "$results" ] || { echo "no _done or ${3:-_results} in $name.sym"; return 1; }
  e2e_gpsim "$name"
  # The program counter must stand at _done.
  if ! e2e_gpsim_stopped_at "$dir/$name.gpsim" "$done_at"; then
    echo "gpsim did not reach _done (0x$done_at)"; tail -5 "$dir/$name.gpsim"; return 1
  fi
  e2e_gpsim_ram "$dir/$name.gpsim" "$results" "$count"
}

# e2e_host <host.c> <count>: the reference results, built and run on the host.
e2e_host() {
  gcc -std=c99 -O0 -w "-I$e2e_src" "${e2e_defs[@]}" -o "$dir/host" "$1" "$e2e_src/host_main.c" -lm && "$dir/host" "$2"
}

# e2e_check_blocks <name> <file.as> <least blocks> <least banks> [overlaid]: the compiled
# stack of a linked program (<name>.sym) as the linker and coriant laid it out.
# Every function's block (parameters at ?f, autos at ??f) is read from the
# symbol file, its sizes from its FNSIZE line (a block laid out by coriant in
# a psect after the first has the line as a comment), the call arcs from the
# FNCALL lines and the roots (the main line, each interrupt level) from the
# FNROOT lines. No block may share a byte with the block of a function on a
# call path through it (callers and callees are live together), nor with a
# block reached from another root (an interrupt comes at any time), and no
# block may cross a bank (its slots are reached with one bank selected);
# with overlaid=1, blocks of functions never live together must share bytes
# somewhere (the layout overlays them). Prints a line with the counts; fails
# on a fault.
e2e_check_blocks() {
  local name=$1 asm=$2 least=$3 least_banks=$4 overlaid=${5:-0}
  awk -v kernel="$name" -v least="$least" -v least_banks="$least_banks" -v overlaid="$overlaid" -v symfile="$dir/$name.sym" "$awk_hex"'
  BEGIN { while ((getline line < symfile) > 0) { split(line, f, " "); addr[f[1]] = hex(f[2]) } }
  $1 == ";" && $2 == "FNSIZE" { $1 = ""; $0 = $0 }
  $1 == "FNSIZE" { split($2, p, ","); frame[p[1]] = p[2] + 0; args[p[1]] = p[3] + 0; fn[p[1]] = 1; node[p[1]] = 1 }
  $1 == "FNCALL" { split($2, p, ","); calls[p[1], p[2]] = 1; node[p[1]] = 1; node[p[2]] = 1 }
  $1 == "FNROOT" { root[++nroots] = $2; node[$2] = 1 }
  END {
    n = 0
    for (g in fn) {
      lo = 1e9; hi = -1
      if (args[g] > 0 && (("?" g) in addr)) { a = addr["?" g]; if (a < lo) lo = a; if (a + args[g] > hi) hi = a + args[g] }
      if (frame[g] > 0 && (("??" g) in addr)) { a = addr["??" g]; if (a < lo) lo = a; if (a + frame[g] > hi) hi = a + frame[g] }
      if (hi < 0) continue
      blo[g] = lo; bhi[g] = hi; name[++n] = g
      if (int(lo / 256) != int((hi - 1) / 256)) { printf "FAIL %s [%X,%X) crosses a bank\n", g, lo, hi; bad = 1 }
      bank[int(lo / 256)] = 1
    }
    m = 0
    for (g in node) { all[++m] = g; reach[g, g] = 1 }
    for (changed = 1; changed;) { changed = 0
      for (i = 1; i <= m; i++) for (j = 1; j <= m; j++) if ((all[i], all[j]) in calls && !((all[i], all[j]) in reach)) { reach[all[i], all[j]] = 1; changed = 1 }
      for (i = 1; i <= m; i++) for (j = 1; j <= m; j++) if ((all[i], all[j]) in reach) for (k = 1; k <= m; k++)
        if ((all[j], all[k]) in reach && !((all[i], all[k]) in reach)) { reach[all[i], all[k]] = 1; changed = 1 } }
    shared = 0
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
      a = name[i]; b = name[j]
      meet = blo[a] < bhi[b] && blo[b] < bhi[a]
      if (!meet) continue
      live = (a, b) in reach || (b, a) in reach
      for (r = 1; r <= nroots && !live; r++) for (s = 1; s <= nroots && !live; s++)
        if (r != s && (root[r], a) in reach && (root[s], b) in reach) live = 1
      if (live) { printf "FAIL %s [%X,%X) and %s [%X,%X) are live together but overlap\n", a, blo[a], bhi[a], b, blo[b], bhi[b]; bad = 1 }
      else shared++
    }
    banks = 0
    for (k in bank) banks++
    printf "%s: %d blocks in %d banks, %d pairs overlaid, %d roots\n", kernel, n, banks, shared, nroots
    if (n < least) { printf "FAIL fewer than %d blocks\n", least; bad = 1 }
    if (banks < least_banks) { printf "FAIL fewer than %d banks\n", least_banks; bad = 1 }
    if (shared == 0 && overlaid) { print "FAIL no blocks overlaid"; bad = 1 }
    exit bad
  }' "$asm"
}
