#!/usr/bin/env bash
# The SDB file of the declaration set matches its golden file; its header
# lists only the set mode names; a feature-list run writes no SDB file.
set -euo pipefail
cor=$QUIL18_STAGE/bin/coriant
data=$(cd "$(dirname "$0")/data" && pwd)
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
cp "$data/decls.parsel" "$d/"
cd "$d"
# Every variable is named a root, so that none is swept as unused.
keep="-B_ci -B_cp -B_pc -B_vp -B_arr -B_bank -B_pt -B_un -B_col -B_zero -B_init -B_czero -B_msg -B_str -B_pinit -BF12"
$cor $keep -MAUTOSTATIC -PPIC18F452,1,32767,0,31,0 -Ddecls.sdb decls.parsel >/dev/null 2>&1
diff -u "$data/decls.sdb" decls.sdb
[ "$(head -1 decls.sdb)" = "[p AUTOSTATIC ]" ]
$cor -F -Dfeat.sdb decls.parsel >out 2>/dev/null
[ ! -e feat.sdb ] || { echo "feature run wrote an SDB file"; exit 1; }
! grep -q 'opt subtitle' out
# -D before -F: the file opened is closed unwritten.
$cor -Dfeat2.sdb -F decls.parsel >/dev/null 2>&1
[ ! -e feat2.sdb ]
echo ok
