#!/usr/bin/env bash
# The product's installer: the whole staged tree packed with the shipped
# manifest, installed headless, compared file by file (bytes and permission
# bits) with the stage, then removed by the installed copy down to the store
# it found.
#   full_tree.sh <installer> <payload_pack>
source "$QUIL18_SOURCE/tests/testlib.sh"
installer=$1 pack=$2
export ASAN_OPTIONS=detect_leaks=0
export HOME=$dir/home QUIL18_REGISTRY=$dir/reg XDG_DATA_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config TMPDIR=$dir/tmp
unset TEMP TMP DISPLAY WAYLAND_DISPLAY
mkdir -p "$dir/home" "$dir/tmp" "$dir/reg"
"$pack" --installer="$installer" --manifest="$QUIL18_SOURCE/wininst/quil18.manifest" --tree="$QUIL18_STAGE" \
  --resources="$QUIL18_SOURCE/wininst/resources" --level=1 --output="$dir/setup" || { echo "FAIL packing"; exit 1; }
expect_status "install" 0 "" "$dir/setup" --dir="$dir/inst" "--I agree to the terms of the licence"
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cmp -s "$QUIL18_STAGE/$f" "$dir/inst/$f" || { echo "FAIL $f differs from the stage"; fail=1; continue; }
  check "mode of $f" "$(stat -c %a "$QUIL18_STAGE/$f")" "$(stat -c %a "$dir/inst/$f")"
done < <(cd "$QUIL18_STAGE" && find . -type f | sort)
check "every staged folder" "$(cd "$QUIL18_STAGE" && find . -type d | sort)" \
  "$(cd "$dir/inst" && find . -type d | sort)"
check "files installed" "yes" "$([ $n -gt 10 ] && echo yes || echo no)"
expect_status "lisker runs" 0 "" "$dir/inst/bin/lisker" "$QUIL18_SOURCE/wininst/main.cpp" "$dir/listing"
expect_status "remove" 0 "" "$dir/inst/resources/setup" --remove-silently
check "removed" "no" "$([ -e "$dir/inst" ] && echo yes || echo no)"
check "store emptied" "" "$(cat "$dir/reg/"*.reg 2>/dev/null)"
check "no temporary left" "" "$(ls "$dir/tmp" | grep -v '\.lock$')"
exit $fail
