# What a test does when something from outside it compares against is
# missing (a program such as gpsim or gpasm, or a file a Debian package
# installs). Sourced by tests/testlib.sh; a script that does not source
# testlib.sh sources this file alone:
#
#   source "$QUIL18_SOURCE/tests/need.sh"
#
#   need <tool>...                  each tool is a command on the PATH
#   need_file <file> <package>      the file is readable (the package has it)
#   outside_missing <what>          what is missing, in words
#
# A developer's run reports the test skipped: the script ends with status 77,
# which the test's SKIP_RETURN_CODE makes CTest show as skipped. With
# QUIL18_REQUIRE_TOOLS=1 in the environment, as scripts/test.sh (the CI run)
# sets it, the script fails instead, naming what is missing: there every
# outside reference is required, and scripts/install-deps.sh installs them.

outside_missing() {
  if [ "${QUIL18_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "FAIL $1 (QUIL18_REQUIRE_TOOLS=1 requires every outside tool; scripts/install-deps.sh installs it)"
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || outside_missing "$tool is not installed"
  done
}

need_file() {
  [ -r "$1" ] || outside_missing "$1 is missing (Debian package $2)"
}
