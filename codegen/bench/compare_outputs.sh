#!/usr/bin/env bash
# Whether two builds of coriant write the same files (a check for changes
# that must leave the output alone, such as memory and speed work; not a
# test of its own, since it needs a second build):
#
#   codegen/bench/compare_outputs.sh <stage before> <stage after> [random seeds, default 40]
#
# Builds with both stage folders, as the end-to-end tests do
# (tests/e2e/toolchain.sh): every kernel of tests/e2e/A-G with
# target_support.c and the run-time library, the random kernels of
# gen_kernel.awk (seeds 1..N, plain, wide, float, pointer and pair kernels)
# and the benchmark programs of 1000 and 10000 lines, each with an SDB file.
# The assembly, the SDB file, the messages and the exit status must be the
# same byte for byte. Prints one line per difference and a count.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
[ $# -ge 2 ] || { echo "usage: compare_outputs.sh <stage before> <stage after> [seeds]" >&2; exit 2; }
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) seeds=${3:-40}
export QUIL18_SOURCE=$src QUIL18_STAGE=$before
dir=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"' EXIT
source "$src/tests/e2e/toolchain.sh"
mkdir -p "$dir/in"
n_same=0 n_diff=0 n_built=0

# one <name> <parsel>...: coriant of both builds on the modules, compared.
one() {
  local name=$1 side; shift
  for side in before after; do
    local stage=$before; [ $side = after ] && stage=$after
    (cd "$dir" && "$stage/bin/coriant" "${e2e_coriant_chip[@]}" "-D$dir/$side.sdb" "-A$dir/$side.as" "$@" \
       "$stage/lib/c.lpp" >"$dir/$side.out" 2>&1; echo "status $?" >>"$dir/$side.out")
  done
  grep -qx 'status 0' "$dir/before.out" && [ -s "$dir/before.as" ] && n_built=$((n_built + 1))
  if cmp -s "$dir/before.as" "$dir/after.as" && cmp -s "$dir/before.sdb" "$dir/after.sdb" &&
     cmp -s "$dir/before.out" "$dir/after.out"; then
    n_same=$((n_same + 1))
  else
    n_diff=$((n_diff + 1)); echo "DIFFERS $name"
    [ -n "${KEEP:-}" ] && for f in as sdb out; do cp "$dir/before.$f" "$dir/$name.before.$f"; cp "$dir/after.$f" "$dir/$name.after.$f"; done
  fi
  rm -f "$dir"/{before,after}.{as,sdb,out}
}

# parse <file.c> <out.parsel>: with the "before" build's front end (the front ends are not compared).
parse() { bin=$before/bin e2e_parse "$1" "$2" 2>/dev/null; }

parse "$e2e_src/target_support.c" "$dir/in/support.parsel" || { echo "target_support.c does not parse" >&2; exit 1; }
for k in "$e2e_src"/[A-G]/*.c; do
  name=$(basename "$(dirname "$k")")_$(basename "$k" .c)
  parse "$k" "$dir/in/$name.parsel" || continue
  one "$name" "$dir/in/$name.parsel" "$dir/in/support.parsel"
done
for seed in $(seq "$seeds"); do
  for kind in plain wide float ptr pairs; do
    awk -v seed="$seed" -v statements=40 -v wide=$([ $kind = wide ] && echo 1 || echo 0) \
      -v float=$([ $kind = float ] && echo 1 || echo 0) -v ptr=$([ $kind = ptr ] && echo 1 || echo 0) \
      -v pairs=$([ $kind = pairs ] && echo 1 || echo 0) -f "$e2e_src/gen_kernel.awk" >"$dir/in/gen.c"
    parse "$dir/in/gen.c" "$dir/in/gen.parsel" || continue
    one "gen_${kind}_$seed" "$dir/in/gen.parsel" "$dir/in/support.parsel"
  done
done
for lines in 1000 10000; do
  awk -v lines=$lines -v seed=1 -f "$here/gen_program.awk" >"$dir/in/prog$lines.c"
  parse "$dir/in/prog$lines.c" "$dir/in/prog$lines.parsel" || { echo "prog$lines does not parse" >&2; continue; }
  one "prog$lines" "$dir/in/prog$lines.parsel"
done
echo "$n_same same ($n_built of them built without error), $n_diff different"
[ "$n_diff" -eq 0 ]
