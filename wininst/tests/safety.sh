#!/usr/bin/env bash
# Where the installer writes and what it removes, with payloads packed by our
# own payload_pack: the root, system folders and the home folder refused with
# a numbered message before anything is written (headless and in the wizard);
# a folder holding other files installed into only when the user says so;
# hostile manifests (a shortcut name with "../", [Files], [Folders] and
# [Previous] in an installer's manifest, a link standing in for a folder)
# refused with nothing written outside; an installed manifest that names
# files outside, or a folder replaced by a link, removes nothing outside; a
# failed installation leaves the store as it was; removal after two
# installations into one folder and after changed files takes away all the
# installations made, and the store is as before the first installation, the
# manifest's own registry values included.
# Run as root, the installer runs as nobody, so that no fault can write into a
# real system folder; HOME, the XDG folders and the store are temporary.
#   safety.sh <installer> <payload_pack>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2
agree="--I agree to the terms of the licence"
export ASAN_OPTIONS=detect_leaks=0
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY ProgramFiles
mkdir -p "$HOME" "$dir/tmp" "$dir/xdg/applications" "$dir/config" "$dir/outside" "$dir/reg"
echo "[Desktop Entry]" > "$dir/xdg/applications/other.desktop"
echo precious > "$dir/outside/victim.txt"
echo "[Desktop Entry]" > "$dir/outside/victim.desktop"
mkdir "$dir/outside/emptydir"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "FAIL setpriv is not installed"; exit 1; }
  chmod 755 "$dir"
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  own() { chown -R 65534:65534 "$@"; }
else
  as_user() { "$@"; }
  own() { :; }
fi

tree=$dir/tree
mkdir -p "$tree"/{bin/sub,dat,lib,include,help,sources,resources}
cp "$QUIL18_STAGE/bin/lisker" "$tree/bin/"
echo hello > "$tree/bin/hello.txt"
echo sub > "$tree/bin/sub/s.txt"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
echo '#define A 1' > "$tree/include/a.h"
echo 'documentation' > "$tree/help/doc.txt"
echo 'int x;' > "$tree/sources/x.c"
: > "$tree/lib/empty.lib"

# make_setup <out> <manifest> [pack options]
make_setup() {
  local out=$1 manifest=$2; shift 2
  "$pack" --installer="$installer" --manifest="$manifest" --tree="$tree" \
    --resources="$QUIL18_SOURCE/wininst/resources" --output="$out" "$@" || { echo "FAIL packing $out"; fail=1; }
}
# with_lines <manifest> <after section line> <lines...>: the small manifest with lines added.
with_lines() {
  local out=$1 after=$2; shift 2
  A="$after" L="$(printf '%s\n' "$@")" awk '{ print } $0 == ENVIRON["A"] { print ENVIRON["L"] }' \
    tests/small.manifest > "$out"
}
# with_registry <manifest> <lines...>: a [Registry] section put in before [Components].
with_registry() {
  local m=$1; shift
  L="$(printf '%s\n' '[Registry]' "$@")" awk '$0 == "[Components]" { print ENVIRON["L"] } { print }' "$m" > "$m.new"
  mv "$m.new" "$m"
}
regval() {
  K="[$1]" N="$2" awk -F '\t' '/^\[/ { cur = tolower($0) == tolower(ENVIRON["K"]); next }
    cur && tolower($1) == tolower(ENVIRON["N"]) { v = $3; sub(/\\x00$/, "", v); print v }' "$QUIL18_REGISTRY/HKLM.reg"
}
release='SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2'
envkey='SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment'
# The store before any run: an unrelated value the manifest's registry lines
# will replace, and a PATH of the user's.
original_store() {
  rm -rf "$QUIL18_REGISTRY"; mkdir -p "$QUIL18_REGISTRY"
  printf '%s\n' '[Software]' '[Software\\Other]' 'Thing	sz	kept\x00' '[SYSTEM]' '[SYSTEM\\CurrentControlSet]' \
    '[SYSTEM\\CurrentControlSet\\Control]' '[SYSTEM\\CurrentControlSet\\Control\\Session Manager]' \
    '[SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]' 'PATH	sz	/usr/local/bin\x00' \
    > "$QUIL18_REGISTRY/HKLM.reg"
  own "$QUIL18_REGISTRY"
}
# The store's contents, each root's file that holds anything.
store_state() {
  local f
  for f in "$QUIL18_REGISTRY"/*.reg; do [ -s "$f" ] && { echo "== ${f##*/}"; cat "$f"; }; done
}
original_store
store_orig=$(store_state)
store_same() { check "$1: the store as before" "$store_orig" "$(store_state)"; }
outside_same() {
  check "$1: nothing outside touched" "emptydir victim.desktop victim.txt precious" \
    "$(ls "$dir/outside" | tr '\n' ' ')$(cat "$dir/outside/victim.txt")"
}
menu_same() { check "$1: menu as before" "other.desktop" "$(ls "$dir/xdg/applications")"; }
absent() { check "$1" "no" "$([ -e "$2" ] || [ -L "$2" ] && echo yes || echo no)"; }
temp_left() { check "$1: no temporary left" "" "$(ls "$TMPDIR" | grep -v '\.lock$')"; }

make_setup "$dir/setup" tests/small.manifest
own "$dir"

# --- the root, system folders, the home folder and a folder above it: refused, nothing written
ln -s /usr "$dir/link-to-usr"
for f in / /usr /bin /etc /lib /usr/local/bin /usr/local/../bin "$HOME" "$dir" "$XDG_DATA_HOME" "$dir/link-to-usr"; do
  shown=$f; [ "$f" = /usr/local/../bin ] && shown=/usr/bin
  expect_status "refused $f" 1 "Fatal error: (1662) $shown is the root, a system folder or the home folder" \
    as_user "$dir/setup" --dir="$f" "$agree"
  store_same "refused $f"
  menu_same "refused $f"
  temp_left "refused $f"
done
check "refused: the home folder untouched" "" "$(ls -A "$HOME")"
# In the wizard: the box, the page stays, and another folder goes on.
printf '%s\n' next "click 302" next "type 201 /usr" next "type 201 $HOME" next "type 201 $dir/wiz" next next next \
  > "$dir/refuse.script"
expect_status "wizard refusal" 0 "" as_user "$dir/setup" --test-script="$dir/refuse.script" \
  --test-transcript="$dir/refuse.txt"
check_contains "wizard refusal" "$dir/refuse.txt" \
  "box Bad installation folder: (1662) /usr is the root, a system folder or the home folder and cannot be the installation folder -> ok" \
  "box Bad installation folder: (1662) $HOME is the root, a system folder or the home folder" \
  "text: Congratulations!"
check "wizard refusal: installed where typed" "yes" "$([ -f "$dir/wiz/bin/hello.txt" ] && echo yes || echo no)"
check "wizard refusal: the store names the typed folder" "$dir/wiz" "$(regval "$release" InstDir)"
expect_status "remove wiz" 0 "" as_user "$dir/wiz/resources/setup" --remove-silently
store_same "remove wiz"

# Configuration left with Back, then Cancel: the choices were only kept, the store is untouched.
original_store
printf '%s\n' next "click 302" next "type 201 $dir/never" next "click 303" "select 311 2" back "answer yes" cancel \
  > "$dir/cancel.script"
expect_status "wizard cancelled after Configuration" 1 "" as_user "$dir/setup" --test-script="$dir/cancel.script" \
  --test-transcript="$dir/cancel.txt"
check_contains "wizard cancelled after Configuration" "$dir/cancel.txt" "== page Configuration" \
  "box Cancel setup: Setup is not complete;\nare you sure you want to quit? -> yes"
store_same "wizard cancelled after Configuration"
absent "wizard cancelled after Configuration: nothing installed" "$dir/never"

# --- a folder holding other files: only with --allow-non-empty (the wizard asks)
mkdir -p "$dir/full" && echo mine > "$dir/full/user.txt" && own "$dir/full"
expect_status "non-empty refused" 1 "Fatal error: (1663) $dir/full is not empty and holds no earlier installation" \
  as_user "$dir/setup" --dir="$dir/full" "$agree"
check "non-empty refused: folder as it was" "user.txt" "$(ls "$dir/full")"
store_same "non-empty refused"
expect_status "non-empty allowed" 0 "" as_user "$dir/setup" --dir="$dir/full" "$agree" --allow-non-empty
check "non-empty allowed: installed" "yes" "$([ -f "$dir/full/bin/hello.txt" ] && echo yes || echo no)"
expect_status "non-empty removed" 0 "" as_user "$dir/full/resources/setup" --remove-silently
check "non-empty removed: the user's folder and file stay" "user.txt" "$(ls "$dir/full")"
store_same "non-empty removed"
mkdir -p "$dir/full2" && echo mine > "$dir/full2/user.txt" && own "$dir/full2"
printf '%s\n' next "click 302" next "type 201 $dir/full2" "answer no" next "answer yes" next next next > "$dir/full.script"
expect_status "wizard non-empty" 0 "" as_user "$dir/setup" --test-script="$dir/full.script" --test-transcript="$dir/full.txt"
check "wizard non-empty: asked twice" "2" "$(grep -c "^box Folder not empty: The folder $dir/full2 is not empty" "$dir/full.txt")"
check_contains "wizard non-empty" "$dir/full.txt" "holds no earlier installation.\nDo you want to install into it all the same? -> no" \
  "Do you want to install into it all the same? -> yes"
check "wizard non-empty: installed" "yes" "$([ -f "$dir/full2/bin/hello.txt" ] && echo yes || echo no)"
expect_status "remove full2" 0 "" as_user "$dir/full2/resources/setup" --remove-silently
check "full2: the user's file stays" "user.txt" "$(ls "$dir/full2")"

# --- hostile manifests: refused, nothing outside written, nothing installed
hostile() {  # hostile <name> <message> <manifest> [installer options]
  local name=$1 message=$2 manifest=$3; shift 3
  make_setup "$dir/hostile" "$manifest"; own "$dir/hostile"
  original_store
  expect_status "$name" 1 "Fatal error: $message" as_user "$dir/hostile" --dir="$dir/h" "$agree" "$@"
  outside_same "$name"; store_same "$name"; menu_same "$name"; temp_left "$name"
}
with_lines "$dir/m1" "[Shortcuts]" "../../../../outside/victim=bin/hello.txt"
hostile "shortcut name with ../" '(1664) shortcut name "../../../../outside/victim" would leave the shortcut folder' "$dir/m1"
absent "shortcut name with ../: nothing installed" "$dir/h"
with_lines "$dir/m2" "[Shortcuts]" "a/b=bin/hello.txt"
hostile "shortcut name with a folder" '(1664) shortcut name "a/b" would leave the shortcut folder' "$dir/m2"
sed 's/^ShortcutFolderName=.*/ShortcutFolderName=..\/..\/..\/outside/' tests/small.manifest > "$dir/m3"
hostile "shortcut folder with ../" '(1668) shortcut folder "../../../outside" would leave' "$dir/m3"
for section in Files Folders Previous; do
  line=$dir/outside/victim.txt
  [ $section = Folders ] && line=$dir/outside/emptydir
  [ $section = Previous ] && line=$(printf 'V\t4\tSoftware\\Other\tThing\t1\t41')
  with_lines "$dir/m4" "Uninstall=resources/setup>--remove" "[$section]" "$line"
  hostile "[$section] in an installer's manifest" "(1665) [$section] lists what an installation made" "$dir/m4"
  absent "[$section]: nothing installed" "$dir/h"
done
# A link where a folder of the installation belongs: on the way, or the folder itself.
printf '%s\n' '[Variables]' 'Manufacturer=MOR-VEL Software' 'Product=QUIL-18' 'Edition=pro' 'Version=9.63' \
  'PatchLevel=PL2' 'Description=QUIL-18 test' '[Features]' 'Feature=F' 'bin/sub/' 's.txt' \
  '[Components]' 'Component=C' 'F' '[Run]' > "$dir/m5"
mkdir -p "$dir/h" && ln -s "$dir/outside" "$dir/h/bin" && own "$dir/h"
hostile "a link on the way" "(1666) $dir/h/bin/sub: a link or a file stands where a folder" "$dir/m5" --allow-non-empty
sed 's/^bin\/sub\/$/bin\//; s/^s.txt$/hello.txt/' "$dir/m5" > "$dir/m6"
hostile "a link for the folder" "(1666) $dir/h/bin: a link or a file stands where a folder" "$dir/m6" --allow-non-empty
rm -rf "$dir/h"
# The menu's folder for the maker a link to elsewhere: no shortcut written through it.
ln -s "$dir/outside" "$dir/xdg/applications/MOR-VEL Software"
original_store
expect_status "a link in the menu" 1 \
  "Fatal error: (1666) $dir/xdg/applications/MOR-VEL Software/QUIL-18 test: a link or a file stands" \
  as_user "$dir/setup" --dir="$dir/h" "$agree"
outside_same "a link in the menu"; store_same "a link in the menu"; temp_left "a link in the menu"
rm "$dir/xdg/applications/MOR-VEL Software"
rm -rf "$dir/h"

# --- an installed manifest naming files outside, a folder replaced by a link: nothing outside removed
original_store
expect_status "install for removal" 0 "" as_user "$dir/setup" --dir="$dir/inst" "$agree"
sed -i "s|^\[Files\]\$|[Files]\n$dir/outside/victim.txt\n%InstDir%/../outside/victim.desktop|;
        s|^\[Folders\]\$|[Folders]\n$dir/outside/emptydir|" "$dir/inst/resources/manifest"
mkdir -p "$dir/outside2/x" && echo precious > "$dir/outside2/doc.txt" && own "$dir/outside2"
rm -rf "$dir/inst/help" && ln -s "$dir/outside2" "$dir/inst/help"
expect_status "removal around hostile records" 0 "(1667) $dir/outside/victim.txt lies outside the installation and is not removed" \
  as_user "$dir/inst/resources/setup" --remove-silently
check_contains "removal around hostile records" "$dir/err.txt" "(1667) $dir/inst/../outside/victim.desktop lies outside" \
  "(1667) $dir/outside/emptydir lies outside" "(1667) $dir/inst/help/doc.txt lies outside"
outside_same "removal around hostile records"
check "removal: the linked folder's files stay" "doc.txt x" "$(ls "$dir/outside2" | tr '\n' ' ' | sed 's/ $//')"
check "removal: only the link stayed" "./help" "$(cd "$dir/inst" && find . -mindepth 1 | sort | tr '\n' ' ' | sed 's/ $//')"
rm -rf "$dir/inst"
store_same "removal around hostile records"

# --- a failed installation leaves the store as it was, and the tools find the good one
sed 's/^@tree sources$/sources\/\nx.c\t5/' tests/small.manifest > "$dir/mismatch.manifest"
make_setup "$dir/mismatch" "$dir/mismatch.manifest" --keep-sizes; own "$dir/mismatch"
original_store
expect_status "failed install" 1 "File size does not match" as_user "$dir/mismatch" --dir="$dir/bad" "$agree"
store_same "failed install"
expect_status "good install" 0 "" as_user "$dir/setup" --dir="$dir/good" "$agree"
good_store=$(store_state)
rm -rf "$dir/bad"
expect_status "failed install over a good one" 1 "File size does not match" as_user "$dir/mismatch" --dir="$dir/bad" "$agree"
check "failed install: the store as the good one left it" "$good_store" "$(store_state)"
check "failed install: InstDir" "$dir/good" "$(regval "$release" InstDir)"
check "failed install: PATH" "/usr/local/bin;$dir/good/bin" "$(regval "$envkey" PATH)"
mkdir -p "$dir/else/bin"; cp "$dir/good/bin/lisker" "$dir/else/bin/"
sed -i 's/^141\tF\tcan.t open/141\tF\tGOOD-TEXT/' "$dir/good/dat/en_msgs.txt"
expect_status "a tool after the failed install" 1 "GOOD-TEXT input file" "$dir/else/bin/lisker" "$dir/none.c"
expect_status "remove good" 0 "" as_user "$dir/good/resources/setup" --remove-silently
rm -rf "$dir/bad"
# A failure after the registration began (a plug-in that does not load): its values go too.
with_lines "$dir/plugin.manifest" "BuildNo=4044" "InstallMPLABPlugin=yes" "MPLABPluginVer=9.0"
with_registry "$dir/plugin.manifest" 'HKLM\Software\Other\Thing="replaced"' 'HKCU\Software\QTest\Name=0x5'
make_setup "$dir/plugin-setup" "$dir/plugin.manifest"; own "$dir/plugin-setup"
original_store
expect_status "failed registration" 1 "Failure: Could not load MPLAB plugin" as_user "$dir/plugin-setup" --dir="$dir/pl" "$agree"
store_same "failed registration"
rm -rf "$dir/pl"

# --- two installations into one folder, changed files, the manifest's registry values: all undone
cp tests/small.manifest "$dir/reg.manifest"
with_registry "$dir/reg.manifest" 'HKLM\Software\Other\Thing="replaced"' 'HKLM\Software\QTest\Sub\Count=0x5' \
  'HKCU\Software\QTest\Name="x"'
make_setup "$dir/reg-setup" "$dir/reg.manifest"; own "$dir/reg-setup"
original_store
expect_status "first install" 0 "" as_user "$dir/reg-setup" --dir="$dir/two" "$agree" --no-Sources --no-Documentation
check "registry line written" "replaced" "$(regval 'Software\\Other' Thing)"
expect_status "second install" 0 "" as_user "$dir/reg-setup" --dir="$dir/two" "$agree"
check "second install: sources made" "yes" "$([ -f "$dir/two/sources/x.c" ] && echo yes || echo no)"
echo changed >> "$dir/two/help/doc.txt"
rm "$dir/two/bin/hello.txt" && ln -s "$dir/outside/victim.txt" "$dir/two/bin/hello.txt"
expect_status "removal after two installs" 0 "" as_user "$dir/two/resources/setup" --remove-silently
absent "removal after two installs: the folder is gone" "$dir/two"
outside_same "removal after two installs"
store_same "removal after two installs"
menu_same "removal after two installs"
temp_left "removal after two installs"
exit $fail
