#!/usr/bin/env bash
# The dump of a set of declarations, structures, unions, enumerations,
# functions, initialisers and string literals matches its golden file.
# The dump is the code generator's own view of its tables, which no outside
# tool reads; the layout it shows is checked in gpsim by the end-to-end
# kernels (tests/e2e), whose data the compiled code reads and writes.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
data=$QUIL18_SOURCE/codegen/tests/data
cp "$data/decls.parsel" "$dir/"
# Every variable is named a root, so that none is swept as unused.
keep="-B_ci -B_cp -B_pc -B_vp -B_arr -B_bank -B_pt -B_un -B_col -B_zero -B_init -B_czero -B_msg -B_str -B_pinit -BF12"
(cd "$dir" && $cor $keep --dump decls.parsel >dump 2>err)
diff -u "$data/decls.dump" "$dir/dump" || { echo "FAIL dump differs from decls.dump"; fail=1; }
# The two uninitialised const objects are reported at their declarations.
check "746 count" 2 "$(grep -c '(746)' "$dir/err")"
check_contains "746 position" "$dir/err" 'decls.c: 3: (746) object "ci"'
exit $fail
