#!/usr/bin/env bash
# The SDB file of the declaration set matches its golden file; its header
# lists only the set mode names; a feature-list run writes no SDB file.
# No outside tool reads an SDB file. The debug converter turns the SDB files
# of compiled programs into ELF/DWARF and COD, which llvm-dwarfdump, gpvc and
# gpsim read (debugconv/tests/locals.sh, whole_program.sh, float_program.sh).
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
data=$QUIL18_SOURCE/codegen/tests/data
cp "$data/decls.parsel" "$dir/"
cd "$dir"
# Every variable is named a root, so that none is swept as unused.
keep="-B_ci -B_cp -B_pc -B_vp -B_arr -B_bank -B_pt -B_un -B_col -B_zero -B_init -B_czero -B_msg -B_str -B_pinit -BF12"
$cor $keep -MAUTOSTATIC -PPIC18F452,1,32767,0,31,0 -PCOMRAM=0-7Fh -PRAM=080h-5FFh -Ddecls.sdb decls.parsel >/dev/null 2>&1
diff -u "$data/decls.sdb" decls.sdb || { echo "FAIL decls.sdb differs"; fail=1; }
check "header" "[p AUTOSTATIC ]" "$(head -1 decls.sdb)"
$cor -F -Dfeat.sdb decls.parsel >out 2>/dev/null
[ ! -e feat.sdb ] || { echo "FAIL feature run wrote an SDB file"; fail=1; }
! grep -q 'opt subtitle' out || { echo "FAIL feature run wrote assembly"; fail=1; }
# -D before -F: the file opened is closed unwritten.
$cor -Dfeat2.sdb -F decls.parsel >/dev/null 2>&1
[ ! -e feat2.sdb ] || { echo "FAIL -D before -F wrote an SDB file"; fail=1; }
exit $fail
