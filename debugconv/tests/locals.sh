#!/usr/bin/env bash
# Where a compiled program's locals are. The autos and parameters of a
# function that is not reentrant lie in its blocks of the compiled stack, at
# addresses the linker fixed: llvm-dwarfdump reads each local's location as
# DW_OP_addr of the address that the symbol file and the map file give
# <function>@<name>, and each function's frame base as the address of its
# auto block (??<function>, else its parameter block ?<function>); a
# function without locals has no frame base. A parameter that arrives in
# wreg (the SDB file names the register) is stored into its slot on entry:
# it is a formal parameter at that slot's address. gputils' gpvc reads the COD
# file's local blocks: each spans its function's code, from the function's
# address to the byte before __end_of<function>, in the addresses of the line
# table, and lists the same values.
source "$QUIL18_SOURCE/tests/testlib.sh"
need llvm-dwarfdump gpvc
cd "$dir"
cat >lc.c <<'EOF'
struct pt { char x; int y; };
struct pt gp;
unsigned char buf[4];
static int sum3(int a, char b, unsigned int c) {
  unsigned char u = (unsigned char)b;
  int t = a + u;
  {
    int inner = t * 2;
    t += inner;
  }
  return t + (int)c;
}
int deref(struct pt *p, char *q) {
  char k = *q;
  return p->y + k;
}
void nolocals(void) { buf[0]++; }
void put(unsigned char v) {
  buf[1] = v;
  buf[2] = v + 1;
}
void main(void) {
  int x = 5;
  char c = 3;
  unsigned int w = 9;
  gp.y = sum3(x, c, w);
  gp.x = (char)deref(&gp, (char *)buf);
  nolocals();
  put(c);
}
EOF
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$QUIL18_STAGE/bin/quil18" --chip=18F452 \
  --output=elf,cod --outdir=. --objdir=. --nodel -mlc.map lc.c >build.txt 2>&1 || { echo "FAIL: quil18"; cat build.txt; exit 1; }
check "no DWARF warnings" "" "$(grep 'DWARF:' build.txt)"
llvm-dwarfdump --verify lc.elf >verify.txt 2>&1
check_contains "verify" verify.txt "No errors."

# The values of the symbol file and of the map file's symbol table (name,
# psect, value triples); both must agree.
awk "$awk_hex"'NF >= 2 && $2 ~ /^[0-9A-F]+$/ { print $1, hex($2) }' lc.sym | sort >sym.txt
awk "$awk_hex"'{ for (i = 1; i + 2 <= NF; i += 3) if ($(i + 2) ~ /^[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/) print $i, hex($(i + 2)) }' \
  lc.map | sort -u >map.txt
check "map agrees with the symbol file" "" \
  "$(awk 'FNR == NR { m[$1] = $2; next } ($1 ~ /@/ || $1 ~ /^[?]/) && m[$1] != $2 { print $0, m[$1] }' map.txt sym.txt)"

# Each local and each frame base as llvm-dwarfdump reads them: "L <function>@<name> <location>",
# "B <function> <frame base>" ("none" when there is none).
llvm-dwarfdump --debug-info lc.elf 2>/dev/null | awk '
  function flush() { if (fn != "" && !based) print "B", fn, "none"; based = 1 }
  /DW_TAG/ { depth = index($0, "DW_TAG") }
  /DW_TAG_subprogram/ { flush(); kind = "f"; fdepth = depth; based = 0; next }
  /DW_TAG_(variable|formal_parameter)/ { kind = (depth > fdepth && fn != "") ? "v" : ""; tag = $NF; next }
  /DW_TAG/ { if (depth <= fdepth) { flush(); fn = "" } kind = ""; next }
  /DW_AT_name/ { n = $0; sub(/.*\("/, "", n); sub(/"\).*/, "", n); if (kind == "f") fn = n; else vn = n }
  kind == "f" && /DW_AT_frame_base/ { v = $0; sub(/.*\(/, "", v); sub(/\)$/, "", v); print "B", fn, v; based = 1 }
  kind == "v" && /DW_AT_location/ { v = $0; sub(/.*\(/, "", v); sub(/\)$/, "", v); print "L", fn "@" vn, v, tag; kind = "" }
  END { flush() }' >dies.txt
check "every local by address" "" "$(awk '$1 == "L" && $3 != "DW_OP_addr" { print }' dies.txt)"
check "locals described" "deref@k deref@p deref@q main@c main@w main@x put@v sum3@a sum3@b sum3@c sum3@inner sum3@t sum3@u" \
  "$(awk '$1 == "L" { print $2 }' dies.txt | sort | tr '\n' ' ' | sed 's/ $//')"
check "locals at the map's addresses" "" "$(awk "$awk_hex"'
  FNR == NR { m[$1] = $2; next }
  $1 == "L" { want = ($2 in m) ? m[$2] : "none"; if (hex(substr($4, 3)) != want) print "differs:", $0, "map", want }' map.txt dies.txt)"
check "frame bases" "sum3 DW_OP_addr ??_sum3|deref DW_OP_addr ??_deref|nolocals none|put DW_OP_addr ??_put|main DW_OP_addr ??_main" \
  "$(awk "$awk_hex"'
  FNR == NR { m[$1] = $2; next }
  $1 == "B" { b = $3; if ($3 == "DW_OP_addr") b = b " " (hex(substr($4, 3)) == m["??_" $2] ? "??_" $2 : $4); print $2, b }' \
  sym.txt dies.txt | tr '\n' '|' | sed 's/|$//')"

check "parameters" "deref@p deref@q put@v sum3@a sum3@b sum3@c" \
  "$(awk '$1 == "L" && $5 == "DW_TAG_formal_parameter" { print $2 }' dies.txt | sort | tr '\n' ' ' | sed 's/ $//')"
check "put's v arrives in wreg" '[v _v `uc  1 p 1 wreg ]' "$(awk '/^\[v _put / { f = 1 } f && /^\[v _v / { print; exit }' lc.sdb)"

# The COD file: gpvc lists each local block with its range and variables.
gpvc -s lc.cod >gpvc.txt 2>&1
check "gpvc status" "0" "$?"
awk '/^Local symbols between/ { fn = $7; sub(/^_/, "", fn); hi = $6; sub(/:$/, "", hi); at = $9; sub(/,$/, "", at)
    print "R", fn, $4, hi, at; next }
  fn != "" && / = [0-9a-f]+, type = / { n = $1; sub(/^_/, "", n); v = $3; sub(/,$/, "", v); print "V", fn "@" n, v, $6 }
  /^Source File/ { fn = "" }' gpvc.txt >blocks.txt
check "COD blocks span their functions" "" "$(awk "$awk_hex"'
  FNR == NR { m[$1] = $2; next }
  $1 == "R" { lo = m["_" $2]; hi = m["__end_of_" $2] - 1
    if (hex($3) != lo || hex($4) != hi || hex($5) != lo) print "block of", $2, $3 "-" $4, "function", lo "-" hi }' sym.txt blocks.txt)"
check "COD block count" "5" "$(grep -c '^R' blocks.txt)"
check "COD locals at the map's addresses" "" "$(awk "$awk_hex"'
  FNR == NR { m[$1] = $2; next }
  $1 == "V" { if (!($2 in m) || hex($3) != m[$2]) print "differs:", $0 }' map.txt blocks.txt)"
# The type codes as gpvc names them: 1-byte and 2-byte integers (signed and
# unsigned) and pointers.
check "COD type codes" "deref@k c_ushort|deref@p c_pointer|main@w c_ulong|main@x c_long" \
  "$(awk '$1 == "V" && ($2 == "deref@k" || $2 == "deref@p" || $2 == "main@w" || $2 == "main@x") { print $2, $4 }' blocks.txt | sort | tr '\n' '|' | sed 's/|$//')"
# The globals' codes: a structure and an array of unsigned char, at the
# symbol file's addresses.
check_contains "COD global types" gpvc.txt \
  "_gp = $(awk '$1 == "_gp" { print tolower($2) }' lc.sym), type = c_struct" \
  "_buf = $(awk '$1 == "_buf" { print tolower($2) }' lc.sym), type = u_byte_array"
# The own dump reads the same ranges.
"$QUIL18_STAGE/bin/vantrel" -d lc.cod >dump.txt 2>dump_err.txt
check "dump: no messages" "" "$(cat dump_err.txt)"
check "dump blocks" "$(awk "$awk_hex"'$1 == "R" { printf "Block: 0x%X-0x%X|", hex($3), hex($4) }' blocks.txt)" \
  "$(grep '^Block:' dump.txt | tr '\n' '|')"
exit $fail
