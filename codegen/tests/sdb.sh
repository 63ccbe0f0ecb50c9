#!/usr/bin/env bash
# The SDB file of the declaration set matches its golden file; its header
# lists only the set mode names; a feature-list run writes no SDB file.
set -euo pipefail
cor=$QUIL18_STAGE/bin/coriant
data=$(cd "$(dirname "$0")/data" && pwd)
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
cp "$data/decls.parsel" "$d/"
cd "$d"
$cor -MAUTOSTATIC -PPIC18F452,1,32767,0,31,0 -Ddecls.sdb decls.parsel >/dev/null 2>&1
diff -u "$data/decls.sdb" decls.sdb
[ "$(head -1 decls.sdb)" = "[p AUTOSTATIC ]" ]
$cor -F -Dfeat.sdb decls.parsel >out 2>/dev/null
[ ! -e feat.sdb ] || { echo "feature run wrote an SDB file"; exit 1; }
! grep -q 'opt subtitle' out
# -D before -F: the file opened is closed unwritten.
$cor -Dfeat2.sdb -F decls.parsel >/dev/null 2>&1
[ ! -e feat2.sdb ]
echo ok
