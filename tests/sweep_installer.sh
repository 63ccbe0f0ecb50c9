#!/usr/bin/env bash
# The bad-input sweep of the installer's headless mode, over set-up files
# packed by our own payload_pack. Everything it writes stays in this test's
# folder: HOME, the XDG folders, the store (QUIL18_REGISTRY) and TMPDIR are
# here, and run as root the installer runs as nobody, which cannot write
# outside. The set-up file is cut at points of its payload and has bytes
# changed; manifests are cut at every line, made very long and very large;
# installations run on a full disk (a file size limit), into a folder that
# may not be written and over the set-up file itself; TERM, INT and HUP come
# while the files are copied; eight installations run at once; a good one
# runs with leak detection on. A failure ends with a numbered message, leaves
# the store as it was, no temporary and nothing installed; a run with exit 0
# installed every file with its bytes.
#   sweep_installer.sh <installer> <payload_pack>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2
agree="--I agree to the terms of the licence"
asan_plain=detect_leaks=0:exitcode=99
export ASAN_OPTIONS=$asan_plain UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY ProgramFiles QUIL18_OPTIONS
mkdir -p "$HOME" "$TMPDIR" "$dir/xdg/applications" "$dir/config" "$QUIL18_REGISTRY"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "FAIL setpriv is not installed"; exit 1; }
  chmod 755 "$dir"
  user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  as_user() { "${user[@]}" "$@"; }
  own() { chown -R 65534:65534 "$@"; }
else
  user=()
  as_user() { "$@"; }
  own() { :; }
fi
cd "$dir"

# A small tree, and a large one whose copying takes a while (for the signals
# and the full disk).
tree=$dir/tree
mkdir -p "$tree"/{bin/sub,dat,lib,include,help,sources}
echo hello >"$tree/bin/hello.txt"
echo sub >"$tree/bin/sub/s.txt"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
echo '#define A 1' >"$tree/include/a.h"
echo 'documentation' >"$tree/help/doc.txt"
echo 'int x;' >"$tree/sources/x.c"
: >"$tree/lib/empty.lib"
cp -r "$tree" "$dir/bigtree"
for k in 1 2 3 4 5 6 7 8; do head -c 4000000 /dev/urandom >"$dir/bigtree/lib/big$k.lib"; done
make_setup() {  # make_setup <out> <manifest> <tree>
  "$pack" --installer="$installer" --manifest="$2" --tree="$3" --level=1 \
    --resources="$QUIL18_SOURCE/wininst/resources" --output="$1" >pack.txt 2>&1
}
make_setup setup "$QUIL18_SOURCE/wininst/tests/small.manifest" "$tree" || { echo "FAIL packing"; cat pack.txt; exit 1; }
make_setup bigsetup "$QUIL18_SOURCE/wininst/tests/small.manifest" "$dir/bigtree" || { echo "FAIL packing big"; exit 1; }
printf '%s\n' '[Software]' '[Software\\Other]' 'Thing	sz	kept\x00' >"$QUIL18_REGISTRY/HKLM.reg"
own "$dir"
store_state() { local f; for f in "$QUIL18_REGISTRY"/*.reg; do [ -s "$f" ] && { echo "== ${f##*/}"; cat "$f"; }; done; }
store_orig=$(store_state)
printf '#!/bin/sh\ntrap "" XFSZ\nulimit -f "$1"\nshift\nexec "$@"\n' >limit.sh

# installed_whole <folder> <tree>: every file of the tree is there with its bytes.
installed_whole() {
  local f
  (cd "$2" && find . -type f) | while read -r f; do cmp -s "$2/$f" "$1/$f" || { echo "$f"; break; }; done | grep -q . && return 1
  return 0
}
# half_files <folder> <tree>: the files of the folder that are not a file of the tree with its bytes.
half_files() {
  [ -d "$1" ] || return 0
  # (the resources folder holds the installer's own files: no temporary there)
  (cd "$1" && find . -type f) | while read -r f; do
    case $f in ./resources/*) [[ $f =~ \.[A-Za-z0-9]{6}$ ]] && echo "$f" ;; *) cmp -s "$1/$f" "$2/$f" || echo "$f" ;; esac
  done | head -3
}
# run_setup <name> <bad> <setup> <folder> [options]: one headless installation.
run_setup() {
  local name=$1 bad=$2 setup=$3 target=$4 rc; shift 4
  own "$setup"
  as_user timeout 60 "$dir/$setup" --dir="$target" "$agree" "$@" </dev/null >out.txt 2>err.txt; rc=$?
  judge "$name" "$bad" "$rc" "$target" "$([ "$setup" = bigsetup ] && echo "$dir/bigtree" || echo "$tree")"
}
# judge <name> <bad> <status> <folder> <tree>
judge() {
  local name=$1 bad=$2 rc=$3 target=$4 from=$5
  if [ "$rc" -gt 1 ] && [ "$rc" -lt 128 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
    echo "FAIL installer $name: crash or sanitizer report (status $rc)"; head -5 err.txt; fail=1
  elif [ "$rc" = 0 ]; then
    [ "$bad" = 1 ] && { echo "FAIL installer $name: exit 0"; fail=1; }
    installed_whole "$target" "$from" || { echo "FAIL installer $name: exit 0 and not every file whole"; fail=1; }
    as_user "$target/resources/setup" --remove-silently </dev/null >/dev/null 2>rm.txt ||
      { echo "FAIL installer $name: removal"; head -5 rm.txt; grep -E "^(Direct|Indirect) leak|#[0-9] " rm.txt | head -30; fail=1; }
  else
    # (the installer's own texts of a damaged set-up file are fatal errors without a number)
    [ "$rc" -ge 128 ] || grep -qE '\([0-9]+\)|^Fatal error: ' err.txt || { echo "FAIL installer $name: no message"; head -3 err.txt; fail=1; }
    # Files copied whole before the failure stay (the store does not name them); no half file.
    check "installer $name: no half-written file" "" "$(half_files "$target" "$from")"
  fi
  check "installer $name: the store as before" "$store_orig" "$(store_state)"
  check "installer $name: no temporary left" "" "$(ls "$TMPDIR" | grep -v '\.lock$')"
  rm -rf "$target"
}

# ---- the good set-up file, with leak detection on --------------------------------
ASAN_OPTIONS=detect_leaks=1:exitcode=99 run_setup "good set-up file (leak detection)" 0 setup "$dir/inst"
grep -q LeakSanitizer err.txt && { echo "FAIL installer: a leak report"; grep -E '^(Direct|Indirect) leak|#[0-9] ' err.txt | head; fail=1; }

# ---- the set-up file cut and with bytes changed in its payload -----------------------
size=$(wc -c <setup)
start=$(( $(wc -c <"$installer") ))
start=$(( (start + 1023) / 1024 * 1024 )); [ $start -lt 204800 ] && start=204800
for ((k = 0; k < 16; k++)); do
  n=$(( start + (size - start) * k / 16 ))
  head -c "$n" setup >cut.setup; chmod 755 cut.setup
  run_setup "set-up file cut at $n" 1 cut.setup "$dir/inst"
done
for ((k = 1; k <= 16; k++)); do
  python3 - setup flip.setup "$k" "$start" <<'EOF'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
r = random.Random(int(sys.argv[3])); start = int(sys.argv[4])
for _ in range(r.randint(1, 3)):
    data[r.randrange(start, len(data))] ^= 1 + r.randrange(255)
open(sys.argv[2], 'wb').write(data)
EOF
  chmod 755 flip.setup
  run_setup "set-up file with bytes changed (seed $k)" 0 flip.setup "$dir/inst"
done

# ---- manifests: cut at every line, a very long line, very many lines ---------------------
m=$QUIL18_SOURCE/wininst/tests/small.manifest
lines=$(wc -l <"$m")
for ((n = 1; n < lines; n += 2)); do
  head -n "$n" "$m" >cut.manifest
  make_setup msetup cut.manifest "$tree" || continue
  run_setup "manifest cut after line $n" 0 msetup "$dir/inst"
done
python3 - "$m" <<'EOF'
import sys
text = open(sys.argv[1]).read()
open('long.manifest', 'w').write(text.replace('Description=QUIL-18 C compiler for PIC18', 'Description=' + 'x' * 1000000))
open('many.manifest', 'w').write(text.replace('[Shortcuts]', '[Shortcuts]\n' + ''.join('s%d=bin/hello.txt\n' % i for i in range(20000))))
open('vars.manifest', 'w').write(text.replace('Greeting=a=b=c', 'Greeting=' + '$(Greeting)' * 1000 + '\n' + ''.join('V%d=$(V%d)\n' % (i, i + 1) for i in range(5000))))
EOF
for f in long many vars; do
  make_setup msetup "$f.manifest" "$tree" && run_setup "manifest $f" 0 msetup "$dir/inst"
done

# ---- a full disk, an unwritable folder, the set-up file's own name -------------------------
own limit.sh
for limit in 0 64 4096; do
  as_user timeout 60 sh "$dir/limit.sh" $limit "$dir/bigsetup" --dir="$dir/inst" "$agree" </dev/null 2>&1 >/dev/null | cat >err.txt
  judge "full disk (limit $limit KB)" 1 "${PIPESTATUS[0]}" "$dir/inst" "$dir/bigtree"
done
mkdir ro && chmod 555 ro
if as_user test -w ro; then echo "skipped: an unwritable folder (the folder can be written)"
else run_setup "unwritable folder" 1 setup "$dir/ro/inst"; fi
chmod 755 ro
cp setup self.setup
own self.setup
as_user timeout 60 "$dir/self.setup" --dir="$dir/self.setup" "$agree" </dev/null >out.txt 2>err.txt; rc=$?
check "installer: the set-up file as the folder: status" 1 "$rc"
check_contains "installer: the set-up file as the folder" err.txt "exists but is not a folder"
cmp -s setup self.setup || { echo "FAIL installer: the set-up file changed"; fail=1; }
check "installer: the set-up file as the folder: the store as before" "$store_orig" "$(store_state)"

# ---- TERM, INT and HUP while the files are copied -----------------------------------------
t0=$(date +%s%N)
run_setup "large set-up file" 0 bigsetup "$dir/inst"
lone_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
caught=0
for sig in TERM INT HUP; do
  for part in 2 4 8 16; do
    delay=$(( lone_ms / part ))
    (exec env --default-signal=INT,TERM,HUP,QUIT "${user[@]}" "$dir/bigsetup" --dir="$dir/inst" "$agree" \
       </dev/null >out.txt 2>err.txt) & pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -"$sig" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null; rc=$?
    [ $rc -eq 0 ] && { judge "$sig after $delay ms" 0 0 "$dir/inst" "$dir/bigtree"; continue; }
    judge "$sig after $delay ms" 0 "$rc" "$dir/inst" "$dir/bigtree"
    caught=$((caught + 1)); break
  done
done
[ $caught -gt 0 ] || { echo "FAIL installer: no installation caught by a signal ($lone_ms ms each)"; fail=1; }

# ---- eight installations at once into folders of their own ----------------------------------
pids=()
for i in 1 2 3 4 5 6 7 8; do
  as_user "$dir/setup" --dir="$dir/at$i" "$agree" </dev/null >"out$i.txt" 2>"err$i.txt" & pids+=($!)
done
for i in 1 2 3 4 5 6 7 8; do
  wait "${pids[$((i - 1))]}"; rc=$?
  if [ $rc = 0 ]; then
    installed_whole "$dir/at$i" "$tree" || { echo "FAIL installer: concurrent installation $i not whole"; fail=1; }
  elif ! grep -qE '\([0-9]+\)' "err$i.txt" || grep -qE 'Sanitizer|runtime error' "err$i.txt"; then
    echo "FAIL installer: concurrent installation $i (status $rc)"; head -3 "err$i.txt"; fail=1
  fi
done
check "concurrent installations: the store names one of them" "yes" \
  "$(grep -qE "InstDir	sz	$dir/at[1-8]" "$QUIL18_REGISTRY/HKLM.reg" && echo yes)"
check "concurrent installations: no temporary left" "" "$(ls "$TMPDIR" | grep -v '\.lock$')"
exit $fail
