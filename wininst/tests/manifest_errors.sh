#!/usr/bin/env bash
# The table of manifest errors (manifest_errors.txt): each manifest is packed
# and the installer run headless on it; each must end with status 1 and its
# message, with nothing installed and no temporary left. Then the two
# failures of the installed copy: no manifest beside it, and a manifest whose
# signature line is not the program's.
#   manifest_errors.sh <installer> <payload_pack>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2
agree="--I agree to the terms of the licence"
export ASAN_OPTIONS=detect_leaks=0
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY
mkdir -p "$dir/home" "$dir/tmp" "$dir/tree"
rows=0
while IFS=$'\t' read -r message body; do
  case $message in ''|'#'*) continue ;; esac
  rows=$((rows + 1))
  tr '|' '\n' <<<"$body" > "$dir/m.manifest"
  "$pack" --installer="$installer" --manifest="$dir/m.manifest" --tree="$dir/tree" \
    --resources="$QUIL18_SOURCE/wininst/resources" --output="$dir/setup" --loose || { echo "FAIL packing row $rows"; fail=1; }
  expect_status "row $rows ($message)" 1 "Fatal error: $message" "$dir/setup" --dir="$dir/inst" "$agree"
  check "row $rows: nothing installed" "no" "$([ -e "$dir/inst" ] && echo yes || echo no)"
  check "row $rows: no temporary left" "" "$(ls "$dir/tmp")"
done < tests/manifest_errors.txt
check "rows read" "yes" "$([ $rows -ge 38 ] && echo yes || echo no)"

# The installed copy: the manifest beside it, checked against its own signature.
mkdir -p "$dir/copy/resources"
cp "$installer" "$dir/copy/resources/setup"
expect_status "no manifest" 1 "Fatal error: Can't find the manifest" "$dir/copy/resources/setup" --remove-silently
printf '00000000000000000000000000000000\n[Run]\n' > "$dir/copy/resources/manifest"
expect_status "bad signature" 1 "Fatal error: Invalid manifest signature" "$dir/copy/resources/setup" --remove-silently
check "no temporary left" "" "$(ls "$dir/tmp")"
exit $fail
