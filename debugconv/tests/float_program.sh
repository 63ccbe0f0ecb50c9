#!/usr/bin/env bash
# A program using floats, built by the driver with ELF, COD and PIC COFF
# outputs: the code generator describes every routine of the float library
# in the SDB file, also those the linker leaves out. The converter numbers
# every message and warns of none of them; llvm-dwarfdump verifies the DWARF
# without errors or warnings, each function's low_pc and each local's
# address are the symbol file's values, the base type double has the size the
# program gives it; gpvo reads the COFF file and gpvc
# the COD file without complaint.
source "$QUIL18_SOURCE/tests/testlib.sh"
need llvm-dwarfdump gpvo gpvc
cd "$dir"
cat >fl.c <<'EOF'
float as = 1.5, bs = -2.25;
volatile float r1, r2, r3, r4;
void main(void) {
  float t = as;
  r1 = t + bs;
  r2 = as - bs;
  r3 = as * bs;
  r4 = as / bs;
}
EOF
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$QUIL18_STAGE/bin/quil18" --chip=18F452 \
  --output=elf,cod,mcof --outdir=. --objdir=. fl.c >build.txt 2>&1 || { echo "FAIL: quil18"; cat build.txt; exit 1; }
# Warning 1289 (one source line over 255 bytes of code) is the input's own.
check "no message without its number" "" "$(grep '(0)' build.txt)"
check "no DWARF warnings" "" "$(grep 'DWARF:' build.txt)"

llvm-dwarfdump --verify fl.elf >verify.txt 2>&1
check_contains "verify" verify.txt "No errors."
check "verify: no warnings" "" "$(grep -i 'warning' verify.txt)"

# Each subprogram and each of its variables, with low_pc or address, against
# the symbol file: DWARF gives C names, the symbol file the assembler's (a
# function and a global with '_' in front), a local as <function>@<name>
# (with the '_' of the assembler's name where the C name begins with '_':
# ___ftadd@a is a local of __ftadd). The code generator's temporaries (names with '$') have no
# symbol of their own.
llvm-dwarfdump --debug-info fl.elf 2>/dev/null | awk '
  /DW_TAG/ { depth = index($0, "DW_TAG") }
  /DW_TAG_subprogram/ { kind = "f"; fdepth = depth; next }
  /DW_TAG_(variable|formal_parameter)/ { kind = "v"; inside = depth > fdepth && fn != ""; next }
  /DW_TAG/ { kind = ""; if (depth <= fdepth) fn = ""; next }
  kind != "" && /DW_AT_name/ { n = $0; sub(/.*\("/, "", n); sub(/"\).*/, "", n); if (kind == "f") fn = n; else vn = n }
  kind == "f" && /DW_AT_low_pc/ { v = $0; sub(/.*\(0x/, "", v); sub(/\).*/, "", v); print "F", fn, "0x" v; kind = "" }
  kind == "v" && /DW_AT_location/ && /DW_OP_addr/ { v = $0; sub(/.*DW_OP_addr /, "", v); sub(/\).*/, "", v)
    if (vn !~ /[$]/) print "V", (inside ? fn "@" vn : vn), v; kind = "" }' >dies.txt
# Autos and parameters lie in the compiled stack: fixed addresses, no frame offsets.
check "no frame-relative locals" "" "$(llvm-dwarfdump --debug-info fl.elf 2>/dev/null | grep 'DW_OP_fbreg')"
check "functions described" "yes" "$(grep -q '^F main ' dies.txt && grep -q '^F __ftadd ' dies.txt && echo yes)"
check "locals described" "yes" "$(grep -q '^V __ftadd@a ' dies.txt && grep -q '^V as ' dies.txt && echo yes)"
awk "$awk_hex"'
  FNR == NR { if (NF >= 2 && $2 ~ /^[0-9A-F]+$/) sym[$1] = hex($2); next }
  { want = ($3 ~ /^0x/) ? hex(substr($3, 3)) : $3 + 0
    name = $2
    if (!(name in sym)) name = "_" name
    if (!(name in sym)) { print "no symbol: " $0; next }
    if (sym[name] != want) print "differs: " $0 " (symbol file " sym[name] ")" }' fl.sym dies.txt >differ.txt
check "DWARF against the symbol file" "" "$(cat differ.txt)"
# The library's double parameters a and b lie one double apart: the base
# type double has that size (3 bytes unless the program asks for 32-bit ones).
check "double's size" "$(awk "$awk_hex"'$1 == "___ftadd@a" { a = hex($2) } $1 == "___ftadd@b" { b = hex($2) } END { print b - a }' fl.sym)" \
  "$(llvm-dwarfdump --debug-info fl.elf 2>/dev/null | awk '/DW_AT_name/ { n = $0 } /DW_AT_byte_size/ && n ~ /"double"/ { v = $0; sub(/.*\(0x/, "", v); sub(/\).*/, "", v); print v + 0; exit }')"

gpvo fl.cof >gpvo.txt 2>gpvo_err.txt
check "gpvo status" "0" "$?"
check "gpvo: no complaints" "" "$(cat gpvo_err.txt; grep -i 'error\|warning' gpvo.txt)"
check_contains "gpvo symbols" gpvo.txt "_main" "___ftadd"

# gpvc 1.4 reads the directory, the image and the line table; its symbol
# listing knows the type codes up to 153 only (the float codes 166 and 167
# are beyond its table), so the locals are read by the own dump.
for o in -d -r -l; do
  gpvc "$o" fl.cod >"gpvc$o.txt" 2>&1
  check "gpvc $o status" "0" "$?"
done
check_contains "gpvc directory" gpvc-d.txt "Processor:                18f452"
"$QUIL18_STAGE/bin/vantrel" -d fl.cod >cod_dump.txt 2>cod_err.txt
check "COD dump: no messages" "" "$(cat cod_err.txt)"
check_contains "COD locals" cod_dump.txt "(float24)"
exit $fail
