#!/usr/bin/env bash
# The wizard driven by the scripted front end: Welcome, Licence, Installdir,
# Configuration, Copyfiles, Complete; the installation it leaves is the
# headless run's, with the language chosen and one PATH entry in the store.
# Back and the licence box lock what they should; Cancel asks; the installed
# copy repairs and removes through its Welcome page. Sub-installers are
# fetched from a local HTTP server (python3 -m http.server), where a 404 is a
# server error and the next entry is tried.
#   wizard.sh <installer> <payload_pack>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2
agree="--I agree to the terms of the licence"
export ASAN_OPTIONS=detect_leaks=0
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY
mkdir -p "$dir/home" "$dir/tmp" "$dir/reg"
tree=$dir/tree
mkdir -p "$tree"/{bin,dat,lib,include,help,sources,resources}
cp "$QUIL18_STAGE/bin/lisker" "$tree/bin/"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
echo 'documentation' > "$tree/help/doc.txt"
echo 'int x;' > "$tree/sources/x.c"
"$pack" --installer="$installer" --manifest=tests/small.manifest --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/setup" || { echo "FAIL packing"; exit 1; }
regval() {
  K="[$1]" N="$2" awk -F '\t' '/^\[/ { cur = tolower($0) == tolower(ENVIRON["K"]); next }
    cur && tolower($1) == tolower(ENVIRON["N"]) { v = $3; sub(/\\x00$/, "", v); print v }' "$QUIL18_REGISTRY/HKLM.reg"
}
product='SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63'
envkey='SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment'
# wizard <name> <status> <program> <script lines...>: a scripted run, its transcript in $dir/<name>.txt.
wizard() {
  local name=$1 status=$2 program=$3; shift 3
  printf '%s\n' "$@" > "$dir/$name.script"
  expect_status "$name" "$status" "" "$program" --test-script="$dir/$name.script" --test-transcript="$dir/$name.txt"
}
files_of() { (cd "$1" && find . | grep -v '^./resources' | sort); }

# --- the headless run, for comparison
expect_status "headless" 0 "" "$dir/setup" --dir="$dir/headless" "$agree" --no-Sources --setTrue-DontAddPath
rm -rf "$dir/reg"; mkdir -p "$dir/reg"

# --- the six pages, forward, with Back from Installdir to Welcome on the way
wizard install 0 "$dir/setup" next next "click 302" next "type 201 $dir/inst" back back next next \
  "click 252" next "click 303" "select 311 2" next next
t=$dir/install.txt
check_contains "pages" "$t" "== page Welcome" "== page Licence" "== page Installdir" "== page Configuration" \
  "== page Copyfiles" "== page Complete"
check_contains "welcome text" "$t" 'text: This program will install\nQUIL-18 C compiler for PIC18 version 9.63PL2.\nPress Next to continue.'
check_contains "licence locks Next" "$t" 'control 302 check "I &accept the terms of the licence agreement"' \
  'buttons: back on, next "Next" off, cancel on'
check_contains "components" "$t" 'control 250 check "Compiler, libraries and headers" checked disabled' \
  'control 251 check "Documentation" checked' 'control 252 check "Library sources" checked' \
  'text: Please select components to install, and choose the installation folder, then click Next to complete the installation.'
check_contains "the folder kept after Back" "$t" "control 201 edit \"$dir/inst\""
check "folder shown after Back and Next again" "3" "$(grep -c "control 201 edit \"$dir/inst\"" "$t")"
check_contains "configuration" "$t" 'control 311 combo "French;Français"' 'control 303 check "Add to environment path" checked'
check_contains "copy log" "$t" "log:  Installing Compiler programs and message files" "log:         Copying file lisker" \
  "log: Copying resources"
check_contains "complete" "$t" 'text: Congratulations!\nQUIL-18 C compiler for PIC18 version 9.63PL2 has been successfully installed' \
  'buttons: back off, next "Finish" on, cancel off'
check "same installation as headless" "$(files_of "$dir/headless")" "$(files_of "$dir/inst")"
check "language chosen" "0000000C" "$(regval "$product" language)"
check "one PATH entry" "$dir/inst/bin" "$(regval "$envkey" PATH)"

# --- the documents offered on the Complete page, opened after the window closes
awk '/^\[Variables\]/ { print; print "ReadQuickstart=help/doc.txt"; print "ReadPDFs=DOC1|DOC2";
  print "DOC1=help/doc.txt|User guide"; print "DOC2=help/missing.pdf|Missing guide"; next } { print }' \
  tests/small.manifest > "$dir/docs.manifest"
"$pack" --installer="$installer" --manifest="$dir/docs.manifest" --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/docs-setup" || { echo "FAIL packing"; fail=1; }
wizard documents 0 "$dir/docs-setup" next "click 302" next "type 201 $dir/docs" next next "click 720" "click 721" next
check_contains "offers" "$dir/documents.txt" 'control 703 check "Read quickstart guide now ?" checked' \
  'control 720 check "Missing guide"' 'control 721 check "User guide"' 'control 719 static "Would you like to read the"'
check_contains "opened" "$dir/documents.txt" "open $dir/docs/help/doc.txt" \
  "box Read PDF: Could not locate the \"Missing guide\":\n $dir/docs/help/missing.pdf -> ok"
check "quick-start and guide opened" "2" "$(grep -c "^open $dir/docs/help/doc.txt" "$dir/documents.txt")"
expect_status "remove docs" 0 "" "$dir/docs/resources/setup" --remove-silently

# --- the plug-in's MPLAB index moves from another patch level in the same folder
sed 's/^BuildNo=4044$/BuildNo=4044\nInstallMPLABPlugin=yes/' tests/small.manifest > "$dir/mp.manifest"
"$pack" --installer="$installer" --manifest="$dir/mp.manifest" --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/mp-setup" || { echo "FAIL packing"; fail=1; }
printf '%s\n' '[SOFTWARE]' '[SOFTWARE\\MOR-VEL Software]' '[SOFTWARE\\MOR-VEL Software\\QUIL-18]' \
  '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro]' '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63]' \
  '[SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL1]' "InstDir	sz	$dir/mp\\x00" 'MPIndex	dword	00000005' \
  > "$QUIL18_REGISTRY/HKLM.reg"
printf '%s\n' next "click 302" next next next next > "$dir/mp.script"
expect_status "MPLAB index" 0 "" "$dir/mp-setup" --dir="$dir/mp" --test-script="$dir/mp.script" --test-transcript="$dir/mp.txt"
check "index moved here" "00000005" "$(regval 'SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2' MPIndex)"
check "index gone there" "" "$(regval 'SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL1' MPIndex)"
check_contains "plug-in missing" "$dir/mp.txt" "box MPLAB plugin installation: Failure: Could not load MPLAB plugin:"
expect_status "remove mp" 0 "" "$dir/mp/resources/setup" --remove-silently
rm -rf "$dir/reg"; mkdir -p "$dir/reg"

# --- Cancel asks; No stays, Yes ends with 1 and nothing made
wizard cancel 1 "$dir/setup" next cancel "answer yes" cancel
check_contains "cancel asked" "$dir/cancel.txt" \
  'box Cancel setup: Setup is not complete;\nare you sure you want to quit? -> no' \
  'box Cancel setup: Setup is not complete;\nare you sure you want to quit? -> yes'
check "cancel: no temporary left" "" "$(ls "$dir/tmp" | grep -v '\.lock$')"

# --- the installed copy: repair, then remove through the Welcome page
wizard repair 0 "$dir/inst/resources/setup" "click 602" next "click 302" next "select 311 0" next next
check_contains "repair" "$dir/repair.txt" \
  'text: This program will repair or remove\nQUIL-18 C compiler for PIC18 version 9.63PL2.\nSelect an option and press Next to continue.' \
  'control 602 radio "Repair the installation" checked' \
  'text: QUIL-18 C compiler for PIC18 version 9.63PL2 has been successfully repaired.'
check "repair: language" "00000007" "$(regval "$product" language)"
wizard remove 0 "$dir/inst/resources/setup" next "click 601" next "answer yes" next next
check_contains "remove" "$dir/remove.txt" \
  'box Remove installation: Are you sure you want to completely remove\nQUIL-18 C compiler for PIC18 V9.63? -> no' \
  'text: QUIL-18 C compiler for PIC18 V9.63PL2 has been successfully uninstalled.'
check "removed" "no" "$([ -e "$dir/inst" ] && echo yes || echo no)"
check "remove: PATH entry gone" "" "$(regval "$envkey" PATH)"

# --- a previous installation in the chosen folder: removed by its own copy first
expect_status "previous" 0 "" "$dir/setup" --dir="$dir/prev" "$agree" --no-Documentation
wizard previous 0 "$dir/setup" next "click 302" next "type 201 $dir/prev" "answer yes" next next next
check_contains "previous asked" "$dir/previous.txt" \
  'box Previous Installation: There is a previous installation in that location.\nDo you want to remove it (recommended)? -> yes'
check "previous replaced" "yes yes" "$([ -f "$dir/prev/help/doc.txt" ] && echo yes) $([ -f "$dir/prev/resources/setup" ] && echo yes)"
check "previous: one PATH entry" "" "$(regval "$envkey" PATH)"
expect_status "remove previous" 0 "" "$dir/prev/resources/setup" --remove-silently
check "previous removed" "no" "$([ -e "$dir/prev" ] && echo yes || echo no)"

# --- sub-installers fetched over HTTP: a 404, then the next entry
mkdir -p "$dir/www"
printf '#!/bin/sh\necho "$(basename "$0") $*" > "%s/sub-args"\nstat -c %%a "$(dirname "$0")" > "%s/sub-folder"\n' "$dir" "$dir" > "$dir/www/sub.sh"
command -v python3 >/dev/null || { echo "FAIL python3 is not installed"; exit 1; }
# The server names the file it sends (Content-Disposition) and its length.
cat > "$dir/server.py" <<'PY'
import http.server, os, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.endswith("/proxy.sh"):
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()
    def end_headers(self):
        if self.path.endswith("/sub.sh"):
            self.send_header("Content-Disposition", 'attachment; filename="real.sh"')
        super().end_headers()
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
server.serve_forever()
PY
(cd "$dir/www" && exec python3 -u "$dir/server.py" > "$dir/http.log" 2>&1) &
server=$!
trap 'kill $server 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$dir"' EXIT
for i in $(seq 50); do grep -q 'port [0-9]' "$dir/http.log" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$dir/http.log" | head -n1)
awk -v p="$port" '/^\[Features\]/ { print; print "Feature=Outside"; print "Installer=http://127.0.0.1:" p "/missing.sh";
  print "Installer=http://127.0.0.1:" p "/sub.sh"; print "Arguments=--target [InstDir]"; next }
  /^Component=Compiler/ { print; getline; print; print "Outside"; next } { print }' tests/small.manifest > "$dir/http.manifest"
"$pack" --installer="$installer" --manifest="$dir/http.manifest" --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/http-setup" || { echo "FAIL packing"; fail=1; }
expect_status "download" 0 "Error: Server error 404 while downloading" "$dir/http-setup" --dir="$dir/inst" "$agree"
check "downloaded sub-installer ran, under the server's name" "real.sh --target $dir/inst" "$(cat "$dir/sub-args" 2>/dev/null)"
"$dir/inst/resources/setup" --remove-silently >/dev/null 2>&1
expect_status "download, messages suppressed" 0 "" "$dir/http-setup" --dir="$dir/inst" "$agree" --setTrue-SuppressMessages
check "the temporary folder is private" "700" "$(cat "$dir/sub-folder" 2>/dev/null)"
check_contains "both fetched" "$dir/http.log" '"GET /missing.sh HTTP/1.0" 404' '"GET /sub.sh HTTP/1.0" 200'
check "download: no temporary left" "" "$(ls "$dir/tmp" | grep -v '\.lock$')"

# ftp and proxy authentication: numbered messages of the message file, and
# the next entry is tried.
"$dir/inst/resources/setup" --remove-silently >/dev/null 2>&1
awk -v p="$port" '/^\[Features\]/ { print; print "Feature=Outside"; print "Installer=ftp://127.0.0.1:" p "/sub.sh";
  print "Installer=http://127.0.0.1:" p "/proxy.sh"; print "Installer=http://127.0.0.1:" p "/sub.sh";
  print "Arguments=--target [InstDir]"; next }
  /^Component=Compiler/ { print; getline; print; print "Outside"; next } { print }' tests/small.manifest > "$dir/ftp.manifest"
"$pack" --installer="$installer" --manifest="$dir/ftp.manifest" --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/ftp-setup" || { echo "FAIL packing"; fail=1; }
rm -f "$dir/sub-args"
expect_status "download: ftp" 0 \
  "Error: (1660) downloads by ftp are not supported on this system: ftp://127.0.0.1:$port/sub.sh" \
  "$dir/ftp-setup" --dir="$dir/inst" "$agree"
check_contains "download: proxy authentication" "$dir/err.txt" \
  "Error: (1661) proxy authentication is not supported on this system: http://127.0.0.1:$port/proxy.sh"
check "download: the next entry ran" "real.sh --target $dir/inst" "$(cat "$dir/sub-args" 2>/dev/null)"
check_contains "download: the proxy was asked" "$dir/http.log" '"GET /proxy.sh HTTP/1.0" 407'
exit $fail
