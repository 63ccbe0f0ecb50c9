#!/usr/bin/env bash
# The real window under Xvfb, driven by keyboard events (xdotool) through
# Welcome, Licence (the accept box by its mnemonic), Installdir, Configuration,
# Copyfiles and Complete; a picture of each page is kept as a test artefact.
# The pages show the texts the scripted front end records for the same run,
# and the installation is made.
#   gtk_window.sh <installer> <payload_pack> <artefact folder>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2 artefacts=$3
for tool in Xvfb xdotool xprop python3; do command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }; done
export ASAN_OPTIONS=detect_leaks=0
export QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg TMPDIR=$dir/tmp
unset TEMP TMP WAYLAND_DISPLAY
mkdir -p "$dir/tmp" "$dir/reg" "$dir/shots"
tree=$dir/tree
mkdir -p "$tree"/{bin,dat,lib,include,help,sources,resources}
cp "$QUIL18_STAGE/bin/lisker" "$tree/bin/"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$tree/dat/"
"$pack" --installer="$installer" --manifest=tests/small.manifest --tree="$tree" \
  --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/setup" || { echo "FAIL packing"; exit 1; }

# The scripted run of the same clicks, for the texts.
printf '%s\n' next "click 302" next next next next > "$dir/script"
"$dir/setup" --dir="$dir/scripted" --test-script="$dir/script" --test-transcript="$dir/scripted.txt" </dev/null \
  || { echo "FAIL the scripted run"; fail=1; }
rm -rf "$dir/reg"; mkdir -p "$dir/reg"

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb $run 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$dir"' EXIT
for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$dir/display")
"$dir/setup" --dir="$dir/inst" --test-transcript="$dir/window.txt" --test-screenshots="$dir/shots" \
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
wait_page Welcome
# The window's icon is the ICON resource (48 by 48 pixels), as the X server has it.
check_contains "window icon" <(xprop -id "$(xdotool search --name "Installing QUIL-18" | head -n1)" _NET_WM_ICON) \
  "Icon (48 x 48):"
key Return
wait_page Licence && key alt+a && sleep 0.3 && key Return
wait_page Installdir && key Return
wait_page Configuration && key Return
wait_page Complete && key Return
for i in $(seq 100); do kill -0 $run 2>/dev/null || break; sleep 0.1; done
wait $run; rc=$?
check "window run ends with 0" "0" "$rc"
check "pictures of the pages" "0-Welcome.png 1-Licence.png 2-Installdir.png 3-Configuration.png 4-Copyfiles-done.png 4-Copyfiles.png 5-Complete.png" \
  "$(ls "$dir/shots" | sort | tr '\n' ' ' | sed 's/ $//')"
mkdir -p "$artefacts" && cp "$dir/shots/"*.png "$artefacts/" 2>/dev/null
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
check "installed" "yes" "$([ -f "$dir/inst/bin/lisker" ] && [ -f "$dir/inst/resources/setup" ] && echo yes || echo no)"

# The installed copy in the window: Remove chosen by its mnemonic, the
# question answered Yes by keyboard.
rm -rf "$dir/shots"; mkdir -p "$dir/shots"
"$dir/inst/resources/setup" --test-transcript="$dir/remove.txt" --test-screenshots="$dir/shots" </dev/null >"$dir/run.out" 2>&1 &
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
check "removed" "no" "$([ -e "$dir/inst" ] && echo yes || echo no)"
cp "$dir/shots/0-Welcome.png" "$artefacts/remove-0-Welcome.png" 2>/dev/null
cp "$dir/shots/5-Complete.png" "$artefacts/remove-5-Complete.png" 2>/dev/null
exit $fail
