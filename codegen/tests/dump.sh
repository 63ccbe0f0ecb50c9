#!/usr/bin/env bash
# The dump of a set of declarations, structures, unions, enumerations,
# functions, initialisers and string literals matches its golden file.
set -euo pipefail
cor=$QUIL18_STAGE/bin/coriant
data=$(cd "$(dirname "$0")/data" && pwd)
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
# Every variable is named a root, so that none is swept as unused.
keep="-B_ci -B_cp -B_pc -B_vp -B_arr -B_bank -B_pt -B_un -B_col -B_zero -B_init -B_czero -B_msg -B_str -B_pinit -BF12"
(cd "$data" && $cor $keep --dump decls.parsel >"$d/dump" 2>"$d/err")
diff -u "$data/decls.dump" "$d/dump"
# The two uninitialised const objects are reported at their declarations.
[ "$(grep -c '(746)' "$d/err")" = 2 ] || { cat "$d/err"; exit 1; }
grep -q 'decls.c: 3: (746) object "_ci"' "$d/err"
echo ok
