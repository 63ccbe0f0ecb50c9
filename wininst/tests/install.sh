#!/usr/bin/env bash
# The installer run headless on a small fixture tree, packed by payload_pack:
# every file arrives byte-identical with its permission bits, the registry
# store gets the installation folder, the language, the uninstall entry and
# the PATH entry, an installed tool finds its installation through the store,
# and the installed copy removes every file and key the run made and nothing
# else. Then a changed byte, a truncated file and a size mismatch; the
# switches; a moved installation repaired; an installed feature's records
# drained; a newer installed version; the plug-in; a sub-installer; the
# single-window rule. The payload's layout is checked with gzip and md5sum.
#   install.sh <installer> <payload_pack> <test plug-in>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2 plugin=$3
agree="--I agree to the terms of the licence"
export ASAN_OPTIONS=detect_leaks=0
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY
mkdir -p "$dir/home" "$dir/tmp" "$dir/xdg/applications"
echo "[Desktop Entry]" > "$dir/xdg/applications/other.desktop"

# The fixture tree: a real program, the message file, files of several modes.
tree=$dir/tree
mkdir -p "$tree"/{bin,dat,lib,include/sub,help,sources,resources}
cp "$QUIL18_STAGE/bin/lisker" "$tree/bin/"
printf '#!/bin/sh\necho tool\n' > "$tree/bin/tool.sh"; chmod 755 "$tree/bin/tool.sh"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
echo '#define A 1' > "$tree/include/sub/a.h"
echo 'documentation' > "$tree/help/doc.txt"; chmod 640 "$tree/help/doc.txt"
echo 'int x;' > "$tree/sources/x.c"; chmod 600 "$tree/sources/x.c"
: > "$tree/lib/empty.lib"

# The store before any run: an unrelated key and a PATH of the user's.
original_store() {
  rm -rf "$QUIL18_REGISTRY"; mkdir -p "$QUIL18_REGISTRY"
  printf '%s\n' '[Software]' '[Software\\Other]' 'Thing	sz	kept\x00' '[SYSTEM]' '[SYSTEM\\CurrentControlSet]' \
    '[SYSTEM\\CurrentControlSet\\Control]' '[SYSTEM\\CurrentControlSet\\Control\\Session Manager]' \
    '[SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]' 'PATH	sz	/usr/local/bin\x00' \
    > "$QUIL18_REGISTRY/HKLM.reg"
  cp "$QUIL18_REGISTRY/HKLM.reg" "$dir/store.orig"
}
# regval <key> <value>: a value of the local-machine store (strings without their zero).
regval() {
  K="[$1]" N="$2" awk -F '\t' '/^\[/ { cur = tolower($0) == tolower(ENVIRON["K"]); next }
    cur && tolower($1) == tolower(ENVIRON["N"]) { v = $3; sub(/\\x00$/, "", v); print v }' "$QUIL18_REGISTRY/HKLM.reg"
}
release='SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2'
product='SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63'
uninstall='SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QUIL-18 9.63PL2'
envkey='SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment'

# make_setup <out> <manifest> [pack options]: the installer of the fixture tree.
make_setup() {
  local out=$1 manifest=$2; shift 2
  "$pack" --installer="$installer" --manifest="$manifest" --tree="$tree" \
    --resources="$QUIL18_SOURCE/wininst/resources" --output="$out" "$@" \
    || { echo "FAIL packing $out"; fail=1; }
}
# same_tree <installed folder> [skipped top folders, as "a|b"]: every fixture file, bytes and bits.
same_tree() {
  local f
  for f in $(cd "$tree" && find . -type f | grep -Ev "^\./(${2:-none-skipped})/" | sort); do
    cmp -s "$tree/$f" "$1/$f" || { echo "FAIL $f differs from the fixture"; fail=1; continue; }
    check "mode of $f" "$(stat -c %a "$tree/$f")" "$(stat -c %a "$1/$f")"
  done
}
temp_left() { check "$1: no temporary left" "" "$(ls "$TMPDIR" | grep -v '\.lock$')"; }

make_setup "$dir/setup" tests/small.manifest

# --- the payload's layout, read with gzip and md5sum
size=$(stat -c %s "$dir/setup")
isize=$(stat -c %s "$installer")
header=$(( (isize + 1023) / 1024 * 1024 )); [ $header -lt 204800 ] && header=204800
check "magic at the header" "a3a2a1a09f9e9d9c" "$(od -An -tx1 -j$header -N8 "$dir/setup" | tr -d ' \n')"
check "setup length" "$isize" "$(od -An -tu4 -j$((header + 8)) -N4 "$dir/setup" | tr -d ' ')"
clen=$(od -An -tu4 -j$((header + 12)) -N4 "$dir/setup" | tr -d ' ')
check "check start" "1024" "$(od -An -tu4 -j$((header + 16)) -N4 "$dir/setup" | tr -d ' ')"
check "digest and tail end the file" "$size" "$((1024 + clen + 20))"
check "MD5 of the stretch" "$(tail -c +1025 "$dir/setup" | head -c "$clen" | md5sum | cut -c1-32)" \
  "$(od -An -tx1 -j$((1024 + clen)) -N16 "$dir/setup" | tr -d ' \n')"
tail -c +$((header + 21)) "$dir/setup" | head -c $((1024 + clen - header - 20)) | gzip -dc > "$dir/stream" 2>/dev/null
gzip -t < <(tail -c +$((header + 21)) "$dir/setup" | head -c $((1024 + clen - header - 20))) \
  || { echo "FAIL the record stream is not one gzip stream"; fail=1; }
mlen=$(od -An -tu4 -N4 "$dir/stream" | tr -d ' ')
tail -c +5 "$dir/stream" | head -c "$mlen" > "$dir/manifest.packed"
check "signature line" "$(od -An -tx1 -j23040 -N16 "$installer" | tr -d ' \n' | tr a-f A-F)" "$(head -n1 "$dir/manifest.packed")"
check_contains "packed file lines" "$dir/manifest.packed" "$(printf 'tool.sh\t20\t755')" "$(printf 'x.c\t7\t600')"

# --- the manifest's records, as the hidden dump shows them
expect_status "dump" 0 "" "$dir/setup" --dump-manifest --no-Sources
check_contains "dump" "$dir/out.txt" 'variable Greeting=a=b=c' 'resource SETUP setup' 'resource LICENCE licence.txt 292' \
  'feature Programs "Compiler programs and message files" folders 2 files 3 installers 0 available' \
  'component Compiler "Compiler, libraries and headers" selected required available Programs Libraries' \
  'shortcut Uninstall resources/setup>--remove,'
check "dump: --no-Sources" "" "$(grep '^component Sources' "$dir/out.txt")"

# --- a headless installation
original_store
inst=$dir/inst
expect_status "install" 0 "" "$dir/setup" --dir="$inst" "$agree"
same_tree "$inst"
cmp -s "$installer" "$inst/resources/setup" || { echo "FAIL resources/setup is not the program image"; fail=1; }
check "setup runs" "755" "$(stat -c %a "$inst/resources/setup")"
check "store: instdir" "$inst" "$(regval "$release" instdir)"
check "store: BuildNo" "00000FCC" "$(regval "$release" BuildNo)"
check "store: language" "00000009" "$(regval "$product" language)"
check "store: PATH" "/usr/local/bin;$inst/bin" "$(regval "$envkey" PATH)"
check "store: uninstall" "\"$inst/resources/setup\" --remove" "$(regval "$uninstall" UninstallString)"
check "store: display name" "QUIL-18 C compiler for PIC18 V9.63PL2" "$(regval "$uninstall" DisplayName)"
desktop="$dir/xdg/applications/MOR-VEL Software/QUIL-18 test/Uninstall.desktop"
check_contains "shortcut" "$desktop" "Exec=$inst/resources/setup --remove" "Path=$inst/resources"
check_contains "installed manifest" "$inst/resources/manifest" "Greeting=a=b=c" "%InstDir%/bin/lisker" \
  "Uninstall=resources/setup>--remove"
temp_left install

# An installed tool finds its installation through the store: a copy of it
# elsewhere reports with the installed message file.
mkdir -p "$dir/else/bin"; cp "$inst/bin/lisker" "$dir/else/bin/"
sed -i 's/^141\tF\tcan.t open/141\tF\tINSTALLED-TEXT/' "$inst/dat/en_msgs.txt"
expect_status "lisker through the store" 1 "INSTALLED-TEXT input file" "$dir/else/bin/lisker" "$dir/none.c"
QUIL18_REGISTRY=$dir/empty-store expect_status "lisker without the store" 1 "can't open input file" \
  "$dir/else/bin/lisker" "$dir/none.c"

# --- removal by the installed copy: every file and key made, nothing else
expect_status "remove" 0 "" "$inst/resources/setup" --remove-silently
check "install folder gone" "no" "$([ -e "$inst" ] && echo yes || echo no)"
cmp -s "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg" || { echo "FAIL the store differs after removal"; diff "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg"; fail=1; }
check "menu after removal" "other.desktop" "$(ls "$dir/xdg/applications")"
temp_left remove

# --- a file of the user's keeps its folder: removal says what stayed and ends
original_store
expect_status "install again" 0 "" "$dir/setup" --dir="$inst" "$agree"
echo mine > "$inst/help/user.txt"
expect_status "remove around a user's file" 0 "These could not be removed:" "$inst/resources/setup" --remove-silently
check_contains "what stayed" "$dir/err.txt" "  $inst/help" "  $inst"
check "only the user's file stayed" "./help ./help/user.txt" "$(cd "$inst" && find . -mindepth 1 | sort | tr '\n' ' ' | sed 's/ $//')"
cmp -s "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg" || { echo "FAIL the store differs after a partial removal"; fail=1; }
rm -rf "$inst"

# --- a changed byte, a truncated file, a size mismatch: nothing written
corrupt() {  # corrupt <name> <file> <message>
  original_store
  expect_status "$1" 1 "$3" "$2" --dir="$inst" "$agree"
  check "$1: nothing installed" "no" "$([ -e "$inst" ] && echo yes || echo no)"
  cmp -s "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg" || { echo "FAIL $1: the store changed"; fail=1; }
  temp_left "$1"
}
for at in $((header + 40)) $((1024 + clen - 30)) $((header - 10)); do
  cp "$dir/setup" "$dir/bad"
  byte=$(od -An -tu1 -j$at -N1 "$dir/bad" | tr -d ' ')
  printf "\\$(printf %03o $(( (byte + 1) % 256 )))" | dd of="$dir/bad" bs=1 seek=$at conv=notrunc status=none
  corrupt "byte $at changed" "$dir/bad" "Installer is corrupt or truncated"
done
cp "$dir/setup" "$dir/bad"; truncate -s $((size - 10)) "$dir/bad"
corrupt "digest cut" "$dir/bad" "Can't read filecheck: 10"
cp "$dir/setup" "$dir/bad"; truncate -s $((size - 5000)) "$dir/bad"
corrupt "stream cut" "$dir/bad" "Can't read entire filecheck: "
sed 's/^@tree sources$/sources\/\nx.c\t5/' tests/small.manifest > "$dir/mismatch.manifest"
make_setup "$dir/mismatch" "$dir/mismatch.manifest" --keep-sizes
original_store
expect_status "size mismatch" 1 "File size does not match - file 9:$inst/sources/x.c 5/7" \
  "$dir/mismatch" --dir="$inst" "$agree"
check "mismatch: no half file" "" "$(ls -A "$inst/sources")"
rm -rf "$inst"

# --- switches: --no-, --setVariable-, --setTrue-
original_store
expect_status "switches" 0 "" "$dir/setup" --dir="$inst" "$agree" --no-Sources --NO-documentation \
  --setVariable-ResDir="$dir/res" --setVariable-Language=French --setTrue-DontAddPath --setTrue-
same_tree "$inst" "sources|help"
check "--no-Sources" "no" "$([ -e "$inst/sources" ] && echo yes || echo no)"
check "--no-documentation" "no" "$([ -e "$inst/help" ] && echo yes || echo no)"
check "ResDir" "yes" "$([ -f "$dir/res/resources/setup" ] && [ -f "$dir/res/resources/manifest" ] && echo yes || echo no)"
check "Language" "0000000C" "$(regval "$product" language)"
check "DontAddPath" "/usr/local/bin" "$(regval "$envkey" PATH)"
expect_status "remove with ResDir" 0 "" "$dir/res/resources/setup" --remove-silently
check "removed with ResDir" "no no" "$([ -e "$inst" ] && echo yes || echo no) $([ -e "$dir/res" ] && echo yes || echo no)"
cmp -s "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg" || { echo "FAIL the store differs after removal with ResDir"; fail=1; }

# --- a moved installation repairs
original_store
expect_status "install A" 0 "" "$dir/setup" --dir="$dir/A" "$agree"
mv "$dir/A" "$dir/B"
expect_status "repair in B" 0 "" "$dir/B/resources/setup" --dir="$dir/B" "$agree"
check "repair: instdir" "$dir/B" "$(regval "$release" instdir)"
check "repair: PATH" "/usr/local/bin;$dir/B/bin" "$(regval "$envkey" PATH)"
check "repair: uninstall" "\"$dir/B/resources/setup\" --remove" "$(regval "$uninstall" UninstallString)"
check_contains "repair: shortcut" "$desktop" "Exec=$dir/B/resources/setup --remove"
sed -i 's/^141\tF\tcan.t open/141\tF\tMOVED-TEXT/' "$dir/B/dat/en_msgs.txt"
expect_status "lisker after the move" 1 "MOVED-TEXT input file" "$dir/else/bin/lisker" "$dir/none.c"
expect_status "remove B" 0 "" "$dir/B/resources/setup" --remove-silently
check "B gone" "no" "$([ -e "$dir/B" ] && echo yes || echo no)"
cmp -s "$dir/store.orig" "$QUIL18_REGISTRY/HKLM.reg" || { echo "FAIL the store differs after removing B"; fail=1; }

# --- an installed feature with folders: skipped, its records drained
mkdir -p "$tree/extra"; echo extra > "$tree/extra/e.txt"
awk '/^\[Features\]/ { print; print "Feature=Extra"; print "Regkey=SOFTWARE\\Other\\Extra"; print "@tree extra"; next }
     /^Component=Compiler/ { print; print "Extra"; next } { print }' tests/small.manifest > "$dir/extra.manifest"
make_setup "$dir/extra-setup" "$dir/extra.manifest"
original_store
printf '%s\n' '[Software\\Other\\Extra]' "InstallLocation	sz	$dir/else\\x00" >> "$QUIL18_REGISTRY/HKLM.reg"
expect_status "installed feature drained" 0 "" "$dir/extra-setup" --dir="$inst" "$agree"
check "installed feature not extracted" "no" "$([ -e "$inst/extra" ] && echo yes || echo no)"
same_tree "$inst" extra
expect_status "remove after drain" 0 "" "$inst/resources/setup" --remove-silently
rm -rf "$tree/extra"

# --- a newer version installed: a headless run declines (versions compare by number)
sed 's/^BuildNo=4044$/BuildNo=4044\nCheckInstalledVersions=yes/' tests/small.manifest > "$dir/check.manifest"
make_setup "$dir/check-setup" "$dir/check.manifest"
original_store
printf '%s\n' '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro]' '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\10.0]' 'x	sz	y\x00' >> "$QUIL18_REGISTRY/HKLM.reg"
expect_status "newer installed" 1 "A newer version (10.0) of QUIL-18, is already installed." \
  "$dir/check-setup" --dir="$inst" "$agree"
check "newer: nothing installed" "no" "$([ -e "$inst" ] && echo yes || echo no)"
original_store
printf '%s\n' '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro]' '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.7]' 'x	sz	y\x00' >> "$QUIL18_REGISTRY/HKLM.reg"
expect_status "older installed" 0 "" "$dir/check-setup" --dir="$inst" "$agree"
rm -rf "$inst"

# --- the IDE plug-in: registered through its entry, unless a newer one is registered elsewhere
cp "$plugin" "$tree/bin/MVWARE.so"
sed 's/^BuildNo=4044$/BuildNo=4044\nInstallMPLABPlugin=yes\nMPLABPluginVer=9.0/' tests/small.manifest > "$dir/plugin.manifest"
make_setup "$dir/plugin-setup" "$dir/plugin.manifest"
original_store
QUIL18_TEST_PLUGIN_MARK=$dir/mark expect_status "plug-in" 0 "" "$dir/plugin-setup" --dir="$inst" "$agree"
check "plug-in registered" "registered" "$(cat "$dir/mark" 2>/dev/null)"
check "plug-in version" "9.0" "$(regval 'SOFTWARE\\MOR-VEL Software\\MPLAB Plugin' currentVer)"
check "plug-in path" "$inst/bin/MVWARE.so" "$(regval 'SOFTWARE\\MOR-VEL Software\\MPLAB Plugin' currentPath)"
rm -rf "$inst" "$dir/mark"
original_store
printf '%s\n' '[SOFTWARE\\MOR-VEL Software\\MPLAB Plugin]' "currentPath	sz	$plugin\\x00" 'currentVer	sz	10.0\x00' \
  >> "$QUIL18_REGISTRY/HKLM.reg"
QUIL18_TEST_PLUGIN_MARK=$dir/mark expect_status "newer plug-in elsewhere" 0 "" "$dir/plugin-setup" --dir="$inst" "$agree"
check "newer plug-in kept" "" "$(cat "$dir/mark" 2>/dev/null)"
rm -rf "$inst" "$tree/bin/MVWARE.so"

# --- the referral tail and the IDE found through its own key
sed 's/^BuildNo=4044$/BuildNo=4044\nOrderingURL=http:\/\/order.example\/q\nTALORAShortCut=3.15/' tests/small.manifest > "$dir/ref.manifest"
make_setup "$dir/ref-setup" "$dir/ref.manifest" --referral=77
original_store
rm -rf "$dir/xdg/applications/MOR-VEL Software"   # left by the runs above that were not removed
printf '%s\n' '[Software\\MOR-VEL Software\\TAL-ORA\\3.15\\PL0]' 'InstDir	sz	/opt/talora\x00' >> "$QUIL18_REGISTRY/HKLM.reg"
expect_status "referral" 0 "" "$dir/ref-setup" --dir="$inst" "$agree"
check_contains "referral" "$inst/resources/manifest" "OrderingURL=http://order.example/q?referrer=77" \
  "TAL-ORA Integrated Development Environment=/opt/talora/bin/talora"
check_contains "IDE shortcut" "$dir/xdg/applications/MOR-VEL Software/QUIL-18 test/TAL-ORA Integrated Development Environment.desktop" \
  "Exec=/opt/talora/bin/talora"
expect_status "remove after referral" 0 "" "$inst/resources/setup" --remove-silently
check_contains "no referral without a tail" "$dir/manifest.packed" "BuildNo=4044"
check "menu after the IDE shortcut" "other.desktop" "$(ls "$dir/xdg/applications")"

# --- the Holtek IDE hook: its settings file names the compiler, and it gets a shortcut
mkdir -p "$dir/holtek/bin"
printf '[General]\r\nx=1\r\n[mor-vel]\r\nCOMPILER=old\r\n\r\n[Last]\r\ny=2\r\n' > "$dir/holtek/bin/ht-ide3000.ini"
sed 's/^BuildNo=4044$/BuildNo=4044\nEditHoltekIDE=yes/' tests/small.manifest > "$dir/holtek.manifest"
make_setup "$dir/holtek-setup" "$dir/holtek.manifest"
original_store
printf '%s\n' '[SOFTWARE\\Holtek Inc.]' '[SOFTWARE\\Holtek Inc.\\HT-IDE3000]' '[SOFTWARE\\Holtek Inc.\\HT-IDE3000\\V7]' \
  "Dir	sz	$dir/holtek\\x00" >> "$QUIL18_REGISTRY/HKLM.reg"
expect_status "Holtek hook" 0 "" "$dir/holtek-setup" --dir="$inst" "$agree"
check "Holtek settings" "$(printf '[General]\nx=1\n[mor-vel]\nCOMPILER="%s/bin/mvkc"\n\n[Last]\ny=2' "$inst")" \
  "$(cat "$dir/holtek/bin/ht-ide3000.ini")"
check_contains "Holtek shortcut" "$dir/xdg/applications/MOR-VEL Software/QUIL-18 test/HT-IDE3000.desktop" \
  "Exec=$dir/holtek/bin/ht-ide3000"
expect_status "remove after Holtek" 0 "" "$inst/resources/setup" --remove-silently
check "menu after the Holtek shortcut" "other.desktop" "$(ls "$dir/xdg/applications")"

# --- a sub-installer, found beside the installer and run with its arguments
printf '#!/bin/sh\necho "$@" > "%s/sub-args"\n' "$dir" > "$dir/sub.sh"; chmod 755 "$dir/sub.sh"
awk '/^\[Features\]/ { print; print "Feature=Outside"; print "Installer=sub.sh"; print "Arguments=--target \"[InstDir]\""; next }
     /^Component=Compiler/ { print; print "Outside"; next } { print }' tests/small.manifest > "$dir/sub.manifest"
make_setup "$dir/sub-setup" "$dir/sub.manifest"
original_store
expect_status "sub-installer" 0 "" "$dir/sub-setup" --dir="$inst" "$agree"
check "sub-installer arguments" "--target $inst" "$(cat "$dir/sub-args" 2>/dev/null)"
rm -rf "$inst"

# --- a store that cannot be written: not an administrator, after the check, before any page
: > "$dir/not-a-folder"
QUIL18_REGISTRY=$dir/not-a-folder/reg expect_status "not an administrator" 1 \
  "Fatal error: This program requires Administrator privileges" "$dir/setup" --dir="$inst" "$agree"
check "not an administrator: nothing installed" "no" "$([ -e "$inst" ] && echo yes || echo no)"
temp_left "not an administrator"

# --- an error box ends a headless run: the plug-in library is missing
make_setup "$dir/noplugin-setup" "$dir/plugin.manifest"
original_store
expect_status "error box headless" 1 "MPLAB plugin installation: Failure: Could not load MPLAB plugin:" \
  "$dir/noplugin-setup" --dir="$inst" "$agree"
temp_left "error box headless"
"$inst/resources/setup" --remove-silently >/dev/null 2>&1; rm -rf "$inst"

# --- one installer window at a time; no window in this build
flock -n "$TMPDIR/quil18-installer-$(id -u).lock" \
  "$dir/setup" --subinstall --dir="$inst" "$agree" </dev/null >/dev/null 2>&1
check "second sub-installer gives way" "0 no" "$? $([ -e "$inst" ] && echo yes || echo no)"
expect_status "no window" 1 "window cannot be shown" "$dir/setup"
temp_left "no window"
exit $fail
