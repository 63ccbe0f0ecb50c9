#!/usr/bin/env bash
# The real window under Xvfb, driven by keyboard and mouse events (xdotool)
# through Welcome, Licence (the accept box by its mnemonic), Installdir (a
# folder typed key by key, selected and replaced, cut and pasted),
# Configuration, Copyfiles and Complete; a picture of each page is kept as a
# test artefact. The licence's text and the copy log are read off the screen
# (xwd, tesseract; the log's picture taken by a sub-installer while the copy
# runs) and off the window's own pictures; the pages
# show the texts the scripted front end records for the same run, and the
# installation is made in the folder typed, which the store names.
#   gtk_window.sh <installer> <payload_pack> <artefact folder>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2 artefacts=$3
need Xvfb xdotool xprop xwd tesseract python3
export ASAN_OPTIONS=detect_leaks=0 OMP_THREAD_LIMIT=1
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP WAYLAND_DISPLAY
mkdir -p "$dir/tmp" "$dir/reg" "$dir/shots" "$HOME"
tree=$dir/tree
mkdir -p "$tree"/{bin,dat,lib,include,help,sources,resources}
cp "$QUIL18_STAGE/bin/lisker" "$tree/bin/"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
# A sub-installer run while the copy log shows the first files: it takes a
# picture of the screen, as it is at that moment.
printf '#!/bin/sh\nsleep 1\n[ -n "$DISPLAY" ] && xwd -root -silent > "%s/copylog-screen.xwd"\nexit 0\n' "$dir" > "$dir/snap.sh"
chmod 755 "$dir/snap.sh"
awk '{ print } /^@tree dat$/ { print "Feature=Snapshot"; print "Installer=snap.sh" }
     /^Libraries$/ { print "Snapshot" }' tests/small.manifest > "$dir/gtk.manifest"
"$pack" --installer="$installer" --manifest="$dir/gtk.manifest" --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/setup" || { echo "FAIL packing"; exit 1; }
# Run as root, the installer runs as nobody: a folder typed wrongly can never
# reach a real system folder.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "FAIL setpriv is not installed"; exit 1; }
  chmod 755 "$dir"; chown -R 65534:65534 "$dir"
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
else
  as_user() { "$@"; }
fi

# The scripted run of the same clicks, for the texts.
printf '%s\n' next "click 302" next next next next > "$dir/script"
as_user "$dir/setup" --dir="$dir/scripted" --test-script="$dir/script" --test-transcript="$dir/scripted.txt" </dev/null \
  || { echo "FAIL the scripted run"; fail=1; }
rm -rf "$dir/reg"; as_user mkdir -p "$dir/reg"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb $run 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$dir"' EXIT
for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$dir/display")
as_user "$dir/setup" --dir="$dir/inst" --test-transcript="$dir/window.txt" --test-screenshots="$dir/shots" \
  </dev/null >"$dir/run.out" 2>&1 &
run=$!
# wait_page <name>: the window shows that page (a picture of it is saved).
wait_page() {
  for i in $(seq 300); do ls "$dir/shots" | grep -q -- "-$1.png" && return 0; sleep 0.1; done
  echo "FAIL the window never showed $1"; fail=1; return 1
}
key() {
  local w
  w=$(xdotool search --name "Installing QUIL-18" | head -n1)
  xdotool windowfocus --sync "$w" 2>/dev/null; sleep 0.2
  xdotool key "$@"
}
# The whole screen as the X server has it, as a PPM picture (xwd's dump read here).
cat >"$dir/xwd2ppm.py" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, fmt, depth, w, hgt = h[0], h[2], h[3], h[4], h[5]
order, bpp, stride, masks, ncolors = h[7], h[11], h[12], h[14:17], h[19]
assert fmt == 2 and depth == 24, "a 24-bit screen is expected: %r" % (h,)
step = h[11] // 8
pix = data[size + 12 * ncolors:]
shift = [(m & -m).bit_length() - 1 for m in masks]
out = bytearray()
for y in range(hgt):
    row = pix[y * stride:y * stride + w * step]
    for x in range(w):
        b = row[x * step:x * step + step]
        v = int.from_bytes(b, "little" if order == 0 else "big")
        out += bytes((v & masks[i]) >> shift[i] for i in range(3))
open(sys.argv[2], "wb").write(b"P6\n%d %d\n255\n" % (w, hgt) + bytes(out))
PY
# read_screen <name>: the text tesseract reads off the screen, in $dir/<name>.txt.
read_screen() {
  sleep 0.5
  xwd -root -silent > "$dir/$1.xwd" && python3 "$dir/xwd2ppm.py" "$dir/$1.xwd" "$dir/$1.ppm" \
    && tesseract "$dir/$1.ppm" "$dir/$1" >/dev/null 2>&1 || { echo "FAIL reading the screen ($1)"; fail=1; }
}
# read_picture <png> <name>: the text tesseract reads off one of the window's pictures.
read_picture() { tesseract "$1" "$dir/$2" >/dev/null 2>&1 || { echo "FAIL reading $1"; fail=1; }; }
wait_page Welcome
# The window's icon is the ICON resource (48 by 48 pixels), as the X server has it.
check_contains "window icon" <(xprop -id "$(xdotool search --name "Installing QUIL-18" | head -n1)" _NET_WM_ICON) \
  "Icon (48 x 48):"
key Return
wait_page Licence
# The licence's first lines, on the screen and in the window's picture (the
# screen read again while the window may still be painting).
for i in 1 2 3 4 5; do
  read_screen licence-screen
  grep -qF "By installing this software" "$dir/licence-screen.txt" && break
done
read_picture "$dir/shots/1-Licence.png" licence-picture
for seen in licence-screen licence-picture; do
  check_contains "the licence is painted ($seen)" "$dir/$seen.txt" "microcontrollers - licence agreement" \
    "By installing this software you agree to the terms under which it was"
done
key alt+a && sleep 0.3 && key Return
wait_page Installdir
# The folder field, clicked and typed into key by key: a folder typed over
# the proposed one (all of it selected), then selected and replaced, then cut
# and pasted back with more typed after it. Every key reaches the field.
w=$(xdotool search --name "Installing QUIL-18" | head -n1)
eval "$(xdotool getwindowgeometry --shell "$w")"
xdotool mousemove --window "$w" $((WIDTH / 4)) $((HEIGHT * 218 / 300)) click 1; sleep 0.3
# field <name> <text>: the folder field (as the window's transcript records it) comes to hold the text.
field() {
  local now
  for i in $(seq 50); do
    now=$(sed -n 's/^control 201 edit "\(.*\)"$/\1/p' "$dir/window.txt" | tail -n1)
    [ "$now" = "$2" ] && return 0; sleep 0.1
  done
  check "$1" "$2" "$now"
}
xdotool key ctrl+a; xdotool type --delay 40 "$dir/first"
field "typed key by key" "$dir/first"
xdotool key ctrl+a; xdotool type --delay 40 "$dir/typed"
field "selected and replaced" "$dir/typed"
xdotool key ctrl+a ctrl+x; field "cut" ""; xdotool key ctrl+v; xdotool type --delay 40 "_pasted"
typed=$dir/typed_pasted
field "pasted" "$typed"
xdotool key alt+n
wait_page Configuration && key Return
wait_page Complete && key Return
for i in $(seq 100); do kill -0 $run 2>/dev/null || break; sleep 0.1; done
wait $run; rc=$?
check "window run ends with 0" "0" "$rc"
check "pictures of the pages" "0-Welcome.png 1-Licence.png 2-Installdir.png 3-Configuration.png 4-Copyfiles-done.png 4-Copyfiles.png 5-Complete.png" \
  "$(ls "$dir/shots" | sort | tr '\n' ' ' | sed 's/ $//')"
mkdir -p "$artefacts" && cp "$dir/shots/"*.png "$artefacts/" 2>/dev/null
# The copy log on the screen while the copy runs, and when it has ended: its
# lines name the files copied.
python3 "$dir/xwd2ppm.py" "$dir/copylog-screen.xwd" "$dir/copylog-screen.ppm" \
  && tesseract "$dir/copylog-screen.ppm" "$dir/copylog-screen" >/dev/null 2>&1 || { echo "FAIL reading the screen (copy log)"; fail=1; }
check_contains "the copy log is painted (screen)" "$dir/copylog-screen.txt" "Creating folder bin" "Copying file lisker" \
  "Installing Snapshot"
read_picture "$dir/shots/4-Copyfiles-done.png" copylog
check_contains "the copy log is painted (picture)" "$dir/copylog.txt" "Copying resources" "Copying file licence.txt"
# The background picture shows in every page: its right-hand part, so the
# chip drawn 76 to 139 pixels left of the picture's right edge lies as far from
# the window's right edge (dark body, 34 38 46), and the band above the text
# is dark blue at the left.
cat >"$dir/pixel.py" <<'PY'
import struct, sys, zlib
def pixel(path, x, y):
    data = open(path, "rb").read()
    pos, idat, head = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR": head = struct.unpack(">IIBBBBB", data[pos + 8:pos + 21])
        if kind == b"IDAT": idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    w, h, depth, ctype = head[:4]
    bpp = {2: 3, 6: 4}[ctype]
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for r in range(h):
        f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c][f]
            line[i] = (line[i] + pred) & 0xFF
        rows.append(line); prev = line
    x = x if x >= 0 else w + x
    return " ".join(str(v) for v in rows[y][x * bpp:x * bpp + 3])
print(pixel(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
PY
for shot in "$dir/shots/"*.png; do
  check "background: chip in $(basename "$shot")" "34 38 46" "$(python3 "$dir/pixel.py" "$shot" -100 60)"
  band=$(python3 "$dir/pixel.py" "$shot" 10 10)
  set -- $band
  check "background: band in $(basename "$shot")" "blue" "$([ "$3" -gt $(($1 + 40)) ] && echo blue || echo "$band")"
done
check "the window's texts are the scripted run's" "$(grep '^text: .' "$dir/scripted.txt" | uniq)" \
  "$(grep '^text: .' "$dir/window.txt" | uniq)"
check "installed where typed" "yes" "$([ -f "$typed/bin/lisker" ] && [ -f "$typed/resources/setup" ] && echo yes || echo no)"
check "nothing made elsewhere" "no no no" \
  "$(for f in "$dir/inst" "$dir/first" "$dir/typed"; do [ -e "$f" ] && echo -n "yes " || echo -n "no "; done | sed 's/ $//')"
regval() {
  K="[$1]" N="$2" awk -F '\t' '/^\[/ { cur = tolower($0) == tolower(ENVIRON["K"]); next }
    cur && tolower($1) == tolower(ENVIRON["N"]) { v = $3; sub(/\\x00$/, "", v); print v }' "$QUIL18_REGISTRY/HKLM.reg"
}
check "the store names the typed folder" "$typed" "$(regval 'SOFTWARE\\MOR-VEL Software\\QUIL-18\\pro\\9.63\\PL2' InstDir)"
check_contains "the installed manifest names the typed folder" "$typed/resources/manifest" "%InstDir%/bin/lisker"

# The installed copy in the window: Remove chosen by its mnemonic, the
# question answered Yes by keyboard.
rm -rf "$dir/shots"; as_user mkdir -p "$dir/shots"
as_user "$typed/resources/setup" --test-transcript="$dir/remove.txt" --test-screenshots="$dir/shots" </dev/null >"$dir/run.out" 2>&1 &
run=$!
wait_page Welcome && key alt+r && sleep 0.3 && key Return
for i in $(seq 100); do grep -q '^box Remove installation' "$dir/remove.txt" 2>/dev/null && break
  xdotool search --name "Remove installation" >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5; xdotool key alt+y
wait_page Complete && key Return
for i in $(seq 100); do kill -0 $run 2>/dev/null || break; sleep 0.1; done
wait $run; rc=$?
check "removal in the window ends with 0" "0" "$rc"
check_contains "removal texts" "$dir/remove.txt" \
  'box Remove installation: Are you sure you want to completely remove\nQUIL-18 C compiler for PIC18 V9.63? -> yes' \
  'text: QUIL-18 C compiler for PIC18 V9.63PL2 has been successfully uninstalled.'
check "removed" "no" "$([ -e "$typed" ] && echo yes || echo no)"
cp "$dir/shots/0-Welcome.png" "$artefacts/remove-0-Welcome.png" 2>/dev/null
cp "$dir/shots/5-Complete.png" "$artefacts/remove-5-Complete.png" 2>/dev/null
exit $fail
