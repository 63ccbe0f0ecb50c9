#!/usr/bin/env bash
# A real program's debug inputs: two C modules go through premac, parsel
# and coriant -A -D (one SDB file for the program), and the program's
# object with a start-up module through asteron and bindle -H+ (the symbol
# file, whose first line is an absolute global). vantrel finds the symbol
# file unaided, reads the program's SDB file beside its object and prints
# the scope tree with every variable, type, structure and function; the
# start-up module, which has no SDB file, gets an empty scope; the symbol
# file vantrel writes reads back to itself.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
vt=$bin/vantrel
cd "$dir"

cat >a.c <<'EOF'
struct node { struct node *next; int val; unsigned char tag; };
enum colour { red = -1, green, blue = 200 };
struct node head;
int count;
static long total;
extern int add(int a, int b);
int main(void) {
  static int calls;
  int i;
  struct node *p = &head;
  for (i = 0; i < 3; i++) { int t = add(i, count); total += t; calls++; }
  p->val = (int)total;
  return calls;
}
EOF
cat >b.c <<'EOF'
union u { char c; long l; };
int add(int a, int b) { float f = a; int r; { char inner = 1; f += inner; } r = (int)f; return a + b + r; }
EOF
for m in a b; do
  "$bin/premac" $m.c $m.pre && "$bin/parsel" $m.pre $m.parsel 2>/dev/null || { echo "FAIL: parse $m.c"; exit 1; }
done
"$bin/coriant" -A -MAUTOSTATIC -PPIC18F452,1,32767,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh,0100h-01FFh,0200h-02FFh,0300h-03FFh,0400h-04FFh,0500h-05FFh -Dprog.sdb a.parsel b.parsel >prog1.as 2>/dev/null \
  || { echo "FAIL: coriant"; exit 1; }

# The program's object, defining the symbols the code generator's assembly
# defines, and a start-up module.
cat >prog.as <<'EOF'
	psect	text,class=CODE,delta=1,reloc=2
	psect	bss,class=RAM,space=1
	psect	cstack,class=COMRAM,space=1
	GLOBAL	_main,_add,_head,_count,?_add,??_main,??_add
	PSECT	cstack
??_main:	ds	6
?_add:	ds	4
??_add:	ds	4
	PSECT	bss
_head:	ds	5
_count:	ds	2
_total:	ds	4
F16calls:	ds	2
	PSECT	text
_main:	movlw	1
	movwf	?_add,a
	call	_add
	return
_add:
add_body:	movf	?_add,w,a
	return
EOF
source "$QUIL18_SOURCE/debugconv/tests/link_program.sh"   # startup.as, l.obj, l.sym, l.hex
check "the symbol file begins with an absolute global" "2" "$(head -n 1 l.sym | wc -w)"

expect_status "read" 0 "==> Confirmed as MOR-VEL Software" "$vt" -v -v -p18F452,PIC18 l.sym l.hex -omorvel out.sym
cp "$dir/err.txt" tree.txt
check_contains "scope tree" tree.txt \
  'typedef: uc `u1 0' \
  '"startup.obj" 1-1' \
  'module: "prog.obj" ' \
  '    filename: "a.c"' \
  '    struct: S21(node) = { next `*struct node val `i2 tag `u1 }' \
  '    enum: E2(colour) = { red=-1 green=0 blue=200 }' \
  '    filename: "b.c"' \
  '    struct: S38(u) = { c `i1 l `i4 }' \
  '    extern: _main `(i2 7' \
  '    func: _main() 7-14' \
  '        auto: _i `i2 9' \
  '        auto: _p `*struct node 10' \
  '        auto: _t `i2 11' \
  '    extern: _add `(i2 2' \
  '    func: _add() 2-2' \
  '        auto: _f `f3 2' \
  '        auto: _inner `i1 2' \
  '        param: _a `i2 2' \
  '        param: _b `i2 2' \
  '    extern: _head `struct node 3' \
  '    extern: _count `i2 4' \
  '    static: _total `i4 5' \
  '    static: _calls `i2 F16calls 8'
# The model: symbols of each file with their segments, the image's block, the segments.
check_contains "model" tree.txt \
  "File: prog.obj" $'\tRAM    87       _total' $'\tRAM    8B       F16calls' $'\tCODE   E        add_body' \
  "File: startup.obj" "Data blocks: 1, total size"
# The symbol file written reads back to the same file.
mkdir again && cp out.sym again/l.sym
(cd again && "$vt" -p18F452 l.sym -omorvel back.sym) || fail=1
check "symbol file round trip" "$(cat out.sym)" "$(cat again/back.sym)"
check_contains "written symbols" out.sym "_total 87 " "__S0 " "add_body E "

# The COD file of the same program, read back by gputils' gpvc: the code
# image equals the hex file's bytes, the symbols carry the linker's values.
# gpvc 1.4's symbol listing (-s, part of -a) stops on the float type code
# of add's local f (its table ends at code 153), so it reads the symbols of
# a COD file of the same program written without the SDB file, and the
# locals are read by the own dump (debugconv.locals reads them with gpvc).
command -v gpvc >/dev/null || { echo "FAIL: gpvc is not installed (scripts/install-deps.sh)"; exit 1; }
expect_status "cod" 0 "" "$vt" -p18F452 l.sym l.hex -ocod
gpvc -d -r l.cod >gpvc.txt 2>&1 || { echo "FAIL: gpvc"; cat gpvc.txt; fail=1; }
check_contains "gpvc directory" gpvc.txt "Processor:                18f452" "Compiler:                 MOR-VEL" \
  "000000-0001ff: 2" "using ROM 000000 to 000011"
mkdir nosdb && cp l.sym l.hex nosdb/
(cd nosdb && "$vt" -p18F452 l.sym l.hex -ocod && gpvc -s l.cod) >gpvc_s.txt 2>&1 || { echo "FAIL: gpvc -s"; cat gpvc_s.txt; fail=1; }
check_contains "gpvc symbols" gpvc_s.txt "_main = 4, type = func_void_none" "_add = e, type = func_void_none" \
  "_head = 80, type = c_short" "start = 0, type = func_void_none"
srec_cat l.hex -intel -o image.bin -binary
n=$(stat -c %s image.bin)
awk '/^[0-9a-f]+:  / { for (i = 2; i <= NF; i++) print substr($i, 3, 2) "\n" substr($i, 1, 2) }' gpvc.txt \
  | head -n "$n" >cod_bytes.txt
od -An -tx1 -v image.bin | tr -s ' ' '\n' | grep . >hex_bytes.txt
check "COD image equals the hex" "$(cat hex_bytes.txt)" "$(cat cod_bytes.txt)"
# Line numbers of a.c in the CODE segment: gpvc lists them with their addresses.
{ cat l.sym; printf 'a.c\n7 4 0 CODE\n9 6 0 CODE\n12 8 0 CODE\n'; } >lines.sym
expect_status "cod with lines" 0 "" "$vt" -p18F452 lines.sym l.hex -ocod lines.cod
gpvc -l lines.cod >gpvc_lines.txt 2>&1 || { echo "FAIL: gpvc lines"; cat gpvc_lines.txt; fail=1; }
check "gpvc line table" "7 000004 80|8 000000 90|9 000006 80|10 000000 90|11 000000 90|12 000008 80" \
  "$(awk '$6 == "a.c" && $2 >= 7 { printf "%s %s %s|", $2, $3, $4 }' gpvc_lines.txt | sed 's/|$//')"
"$vt" -d lines.cod >dump.txt 2>/dev/null
check_contains "own dump" dump.txt "Compiler: MOR-VEL" "Code: 00h at block 2" "	_main          (func_void_none)       0004" \
  "Block: 0x4-0x9" "Block: 0xE-0xE" "	_f             (float24)              000C" \
  "	_head          (c_struct)             0080" "	_i             (c_int)                0002" "	    9 80 0006 a.c"

# ELF with DWARF of the same program, read by readelf and llvm-dwarfdump.
command -v llvm-dwarfdump >/dev/null && command -v readelf >/dev/null \
  || { echo "FAIL: readelf or llvm-dwarfdump is not installed (scripts/install-deps.sh)"; exit 1; }
expect_status "elf" 0 "" "$vt" -p18F452 lines.sym l.hex -oelf
readelf -h -S -s lines.elf >readelf.txt 2>&1
check_contains "readelf" readelf.txt "Class:                             ELF32" "little endian" "EXEC (Executable file)" \
  " init              PROGBITS        00000000 000034 000012" " bss               NOBITS          00000080" \
  "FUNC    GLOBAL DEFAULT    3 _main" "OBJECT  LOCAL  DEFAULT    2 _total" "NOTYPE  GLOBAL DEFAULT  ABS __S0" \
  ".debug_info" ".debug_line" ".debug_abbrev"
check "segment contents equal the hex" "$(od -An -tx1 -v image.bin | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" \
  "$(readelf -x init lines.elf | awk '/^  0x/ { for (i = 2; i <= 5; i++) if ($i ~ /^[0-9a-f]+$/) printf "%s", $i }' \
     | sed 's/../& /g; s/ $//')"
llvm-dwarfdump --verify lines.elf >verify.txt 2>&1 || { echo "FAIL: llvm-dwarfdump --verify"; cat verify.txt; fail=1; }
check_contains "dwarf verifies" verify.txt "No errors."
llvm-dwarfdump --debug-info --debug-line lines.elf >dwarf.txt 2>/dev/null
check_contains "dwarf" dwarf.txt 'DW_AT_producer	("Vantrel - MOR-VEL Software")' 'DW_AT_name	("prog.obj")' \
  'DW_AT_name	("_main")' 'DW_AT_low_pc	(0x0004)' 'DW_AT_name	("colour")' 'DW_AT_name	("node")' \
  'DW_AT_type	(0x000000cf "node *")' 'DW_AT_type	(0x000001dc "long int")' 'DW_AT_location	(DW_OP_addr 0x87)' \
  'DW_AT_name	("_b")' 'DW_AT_frame_base	(DW_OP_addr 0xa)' 'DW_AT_location	(DW_OP_addr 0xf)'
check "line rows" "0x0004 7|0x0006 9|0x0008 12|0x0009 12 end" \
  "$(awk '/^0x0000000000/ { printf "0x%s %s%s|", substr($1, 15), $2, ($NF == "end_sequence" ? " end" : "") }' dwarf.txt | sed 's/|$//')"
# Big-endian: EI_DATA 2, and the DWARF still verifies.
expect_status "elf -b" 0 "" "$vt" -b -p18F452 lines.sym l.hex -oelf big.elf
check_contains "big-endian" <(readelf -h big.elf 2>&1) "big endian"
llvm-dwarfdump --verify big.elf 2>&1 | grep -q "No errors." || { echo "FAIL: big-endian DWARF"; fail=1; }

# Without -p the mode words of the SDB file fit several machines: error 669, no output.
expect_status "no machine" 1 "(669) prefix list matched more than one SDB type" "$vt" l.sym -omorvel none
[ ! -e none.sym ] || { echo "FAIL: output left after 669"; fail=1; }
exit $fail
