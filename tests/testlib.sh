# The common start of the script tests. A test script begins with
#
#   source "$QUIL18_SOURCE/tests/testlib.sh"
#
# and ends with `exit $fail`. Sourcing sets `set -uo pipefail`, makes a fresh
# temporary folder $dir (removed when the script ends, kept when KEEP is set
# in the environment) and sets fail=0. It leaves the working folder as it is.
# A check that fails prints a report beginning with "FAIL", sets fail=1, and
# the script goes on.
#
#   $mkobj                          the helper that writes an object file from
#                                   a line-per-record description (tools/mkobj)
#   check <name> <expected> <actual>
#                                   the two texts are equal
#   check_contains <name> <file> <text>...
#                                   each text stands in the file (fixed text)
#   expect_status <name> <status> <message> <command> [<argument>...]
#                                   runs the command with standard input from
#                                   /dev/null, its output in $dir/out.txt and
#                                   its messages in $dir/err.txt: the exit
#                                   status is <status>, and <message> stands in
#                                   the messages (an empty one: no messages)
#   need <tool>...                  every tool is installed; else the test is
#   need_file <file> <package>      reported skipped, or fails when
#                                   QUIL18_REQUIRE_TOOLS=1 (tests/need.sh)
#   $awk_hex                        a POSIX awk function hex(s): the value of
#                                   the hexadecimal digits s; put it in front of
#                                   an awk program: awk "$awk_hex"'...'
set -uo pipefail
# Without a scratch folder (a full disk) a test must fail, not write its scratch files where it runs.
dir=$(mktemp -d) && [ -d "$dir" ] || { echo "FAIL: no temporary folder (mktemp -d)"; exit 1; }
if [ -n "${KEEP:-}" ]; then echo "keeping $dir"; else trap 'rm -rf "$dir"' EXIT; fi
fail=0
mkobj=$QUIL18_STAGE/../tests/mkobj

check() {
  if [ "$2" != "$3" ]; then printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"; fail=1; fi
}

check_contains() {
  local name=$1 file=$2 text; shift 2
  for text in "$@"; do
    if ! grep -qF -- "$text" "$file" 2>/dev/null; then
      printf 'FAIL %s: no line with: %s\n--- %s begins\n' "$name" "$text" "$file"
      head -n 10 "$file" 2>/dev/null | cut -c1-300
      fail=1
    fi
  done
}

expect_status() {
  local name=$1 status=$2 message=$3 rc; shift 3
  "$@" </dev/null >"$dir/out.txt" 2>"$dir/err.txt"; rc=$?
  check "$name: status" "$status" "$rc"
  if [ -n "$message" ]; then
    check_contains "$name: message" "$dir/err.txt" "$message"
  elif [ -s "$dir/err.txt" ]; then
    printf 'FAIL %s: unexpected messages\n' "$name"; cat "$dir/err.txt"; fail=1
  fi
}

source "$(dirname "${BASH_SOURCE[0]}")/need.sh"

awk_hex='function hex(s,  i, n) { n = 0; s = toupper(s)
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
  return n }
'
